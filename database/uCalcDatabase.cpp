/*
 * Builds and upgrades SQLite calculation files from an sqlx schema document. LoadSchema and
 * LoadSchemaBytes read the document from the resource or a file, unpacking the compressed form.
 * Create runs the generated DDL and the initial rows in one transaction, and CreateFile wraps it
 * around a new file that it removes again on failure. Upgrade drives a TsqlxDDLExec through a
 * callback that maps each step onto the connection: each script is a transaction, a step allowed
 * to fail gets a savepoint, and table steps are written from the live tables. Missing foreign-key
 * indexes are added at the end.
 */
#include "database/uCalcDatabase.h"

#include "database/sqlxDocumenterSQLite.h"
#include "database/ubfwXMLDataset.h"
#include "framework/ubfwCompression.h"
#include "framework/ubfwDebug.h"
#include "platform/data/dataMemTable.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"

#include <QFile>
#include <QFileInfo>

// Resources of a static library need registering by hand.
static void InitCalcSchemaResource()
{
  Q_INIT_RESOURCE(uCalcSchema);
}

namespace {

// No schema document comes near this; a larger one is refused before it is
// unpacked.
constexpr qint64 MaxSchemaBytes = 64 * 1024 * 1024;

// The value of a field as it is bound: dates as ISO text, memos as text,
// Currency as its amount.
QVariant BindValue(const TField &AField)
{
  // Null binds as an invalid QVariant, which the insert loop below also reads as a cue to number
  // an AutoInc column.
  if (AField.IsNull())
    return QVariant();
  switch (AField.DataType()) {
  case ftBoolean: return AField.AsBoolean();
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return DateTimeToQDateTime(AField.AsDateTime());
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
  case ftString:
  case ftWideString:
  case ftGuid: return AField.AsString();
  case ftBlob:
  case ftGraphic:
  case ftTypedBinary: return AField.AsBytes();
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  // Currency and BCD values go through AsFloat, so they bind as double.
  case ftBCD: return AField.AsFloat();
  default:
    // AsLargeInt carries every integer width in one 64-bit value.
    if (IsIntegerType(AField.DataType()))
      return AField.AsLargeInt();
    // Any other type binds as the field's own variant.
    return AField.Value();
  }
}

// Appends the rows of one initial-data element to its table. A row that
// fails ends this table; the rows before it stay.
void AppendInitialRows(TSQLiteConnection &ADB, const TsqlxTables &ATables, const TXMLNode &ADataset)
{
  // Initial data naming a table the schema lacks is skipped without an error.
  const TsqlxTable *Table = ATables.Find(ADataset.Attribute(QStringLiteral("name")));
  if (!Table)
    return;
  // An in-memory table shaped like the schema table lets the XML dataset convert each value to its
  // column's type before it is bound.
  TMemTable Rows;
  QStringList Names, Marks;
  QList<const TsqlxColumn *> Columns;
  for (const auto &C : Table->Columns) {
    Rows.AddField(C->Name, sqlxToFieldType(C->DataType), C->Size);
    Names << QuoteNameSQLite(C->Name);
    Marks << QStringLiteral("?");
    // Columns holds the schema column of each field at the same index, so the loop below can read
    // Columns[i] beside Fields(i).
    Columns << C.get();
  }
  Rows.Open();
  TbfwXMLDataset Data;
  Data.LoadXML(ADataset.XML());
  try {
    Data.SaveToDataset(Rows, nullptr);
  } catch (const std::exception &) {
    // The rows read before the one that did not convert are kept.
    if (Rows.State() != dsBrowse)
      Rows.Cancel();
  }
  // One parameterised statement serves all rows: for columns A and B it reads INSERT INTO <table>
  // (<A>,<B>) VALUES (?,?), with the names quoted.
  const QString Insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(QuoteNameSQLite(Table->Name), Names.join(QLatin1Char(',')),
                                  Marks.join(QLatin1Char(',')));
  for (Rows.First(); !Rows.Eof(); Rows.Next()) {
    QVariantList Values;
    for (int i = 0; i < Rows.FieldCount(); ++i) {
      QVariant V = BindValue(Rows.Fields(i));
      // An AutoInc column that is no key is numbered here: SQLite numbers
      // only the rowid, and a trigger would run after NOT NULL is checked.
      if (!V.isValid() && Columns[i]->DataType == xftAutoInc)
        V = ADB.QueryValue(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2")
                               .arg(QuoteNameSQLite(Columns[i]->Name), QuoteNameSQLite(Table->Name)));
      Values << V;
    }
    if (!ADB.Execute(Insert, Values))
      break;
  }
}

} // namespace

// A resource that cannot be opened gives an empty array, which LoadSchemaBytes refuses.
QByteArray TCalcDatabase::ResourceBytes()
{
  InitCalcSchemaResource();
  QFile F(ResourceName());
  if (!F.open(QIODevice::ReadOnly))
    return {};
  return F.readAll();
}

bool TCalcDatabase::LoadSchemaBytes(TsqlxFile &ASchema, const QByteArray &ABytes)
{
  // Empty input and input above 64 MiB are refused before any parsing.
  if (ABytes.isEmpty() || ABytes.size() > MaxSchemaBytes)
    return false;
  // A three-byte byte-order mark and any leading whitespace are skipped to find the first real
  // character; a '<' there means XML text.
  qsizetype At = ABytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (At < ABytes.size() && QChar::isSpace(uchar(ABytes.at(At))))
    ++At;
  if (At < ABytes.size() && ABytes.at(At) == '<')
    return ASchema.LoadFromBytes(ABytes) && !ASchema.ParseFailed();
  // Otherwise the compressed-stream form: Int32 size, then the LH5 data.
  QByteArray Text;
  try {
    // The unpacked size is capped at the same limit; a damaged or oversized stream throws, which
    // gives False.
    Text = TbfwCompressionStream::UnCompress(ABytes, MaxSchemaBytes);
  } catch (const std::exception &) {
    return false;
  }
  // Unpacked bytes that begin with the same eight bytes as the packed input would send the
  // recursion back into this same case, so they are refused, as is an empty result.
  if (Text.isEmpty() || Text.startsWith(ABytes.left(8)))
    return false;
  // The unpacked bytes go through the same checks, so a packed XML document loads as if it had
  // been stored plainly, and a stream packed twice is unpacked twice.
  return LoadSchemaBytes(ASchema, Text);
}

bool TCalcDatabase::LoadSchema(TsqlxFile &ASchema, const QString &AFileName)
{
  // A name made only of spaces counts as blank and loads the built-in schema.
  if (AFileName.trimmed().isEmpty())
    return LoadSchemaBytes(ASchema, ResourceBytes());
  QFile F(AFileName);
  // The size is checked before reading, so an oversized file is never loaded; directories and
  // missing files give False.
  if (!QFileInfo(AFileName).isFile() || F.size() > MaxSchemaBytes || !F.open(QIODevice::ReadOnly))
    return false;
  return LoadSchemaBytes(ASchema, F.readAll());
}

int TCalcDatabase::Create(TSQLiteConnection &ADB, TsqlxFile &ASchema, QString &AError,
                          const std::function<void()> &AOnData)
{
  // No tables means the document was empty or held no schema; this is reported before the database
  // is touched.
  TsqlxTables Tables;
  ASchema.ReadTables(Tables);
  if (Tables.Count() == 0) {
    AError = QStringLiteral("Keine Datenbankdefinition");
    return crNoSchema;
  }
  // GetSQL builds the whole DDL script before a transaction begins, so a writer error leaves the
  // database untouched.
  TsqlxDocumenterSQLite Writer;
  Writer.Database = &ADB;
  QString DDL;
  try {
    DDL = Writer.GetSQL(ASchema);
  } catch (const std::exception &E) {
    AError = QString::fromUtf8(E.what());
    return crDDLFailed;
  }
  // From here on every failure rolls back, so the database is left exactly as it was found.
  if (!ADB.TransBegin()) {
    AError = ADB.LastErrorMsg();
    return crDDLFailed;
  }
  if (!ADB.Execute(DDL)) {
    AError = ADB.LastErrorMsg();
    ADB.TransRollback();
    return crDDLFailed;
  }
  // AOnData runs inside the open transaction, after the tables exist and before any row is added.
  if (AOnData)
    AOnData();
  try {
    // An exception from any table's rows discards the whole creation, unlike a failed insert,
    // which only ends that one table.
    for (const TXMLNode &Data : ASchema.InitialDataNodes())
      AppendInitialRows(ADB, Tables, Data);
  } catch (const std::exception &E) {
    AError = QString::fromUtf8(E.what());
    ADB.TransRollback();
    return crDDLFailed;
  }
  // A failed commit is still followed by a rollback, so the connection is not left inside the
  // transaction.
  if (!ADB.TransCommit()) {
    AError = ADB.LastErrorMsg();
    ADB.TransRollback();
    return crDDLFailed;
  }
  return crOK;
}

int TCalcDatabase::CreateFile(const QString &AFileName, TsqlxFile &ASchema, QString &AError)
{
  // Checking first keeps Open with sofCreate from ever opening a file that already exists.
  if (QFileInfo::exists(AFileName)) {
    AError = QStringLiteral("Die Datei existiert bereits: %1").arg(AFileName);
    return crFileExists;
  }
  int Result;
  {
    TSQLiteConnection DB;
    if (!DB.Open(AFileName, sofCreate)) {
      AError = DB.LastErrorMsg();
      return crCannotOpen;
    }
    Result = Create(DB, ASchema, AError);
  }
  if (Result != crOK)
    QFile::remove(AFileName);
  return Result;
}

int TCalcDatabase::DatabaseVersion(TSQLiteConnection &ADB)
{
  // A file without pmxFileInfo gives -1, which callers can tell apart from any real version.
  if (!ADB.TableExists(QStringLiteral("pmxFileInfo")))
    return -1;
  // Engine errors from Prepare or Step are swallowed, and the file then counts as unknown (-1).
  try {
    auto Q = ADB.Prepare(QStringLiteral("SELECT fiiAppName, fiiDBVersion FROM pmxFileInfo"));
    // Only the first row is read; the application name is compared without regard to case, so a
    // name differing only in case still matches.
    if (Q->Step() && Q->Column(0).toString().compare(AppName(), Qt::CaseInsensitive) == 0) {
      bool Ok = false;
      const int Version = Q->Column(1).toInt(&Ok);
      // A version value that does not convert to int also gives -1.
      return Ok ? Version : -1;
    }
  } catch (const std::exception &) {
  }
  return -1;
}

int TCalcDatabase::AddForeignKeyIndexes(TSQLiteConnection &ADB, QString &AError)
{
  TsqlxDocumenterSQLite Writer;
  Writer.Database = &ADB;
  QString SQL;
  try {
    SQL = Writer.MissingForeignKeyIndexSQL();
  } catch (const std::exception &E) {
    AError = QString::fromUtf8(E.what());
    return -1;
  }
  // When nothing is missing the result is 0, and no transaction is opened.
  if (SQL.isEmpty())
    return 0;
  if (!ADB.TransBegin()) {
    AError = ADB.LastErrorMsg();
    return -1;
  }
  // A failed execute and a failed commit share one rollback, so the file keeps none of the new
  // indexes.
  if (!ADB.Execute(SQL) || !ADB.TransCommit()) {
    AError = ADB.LastErrorMsg();
    ADB.TransRollback();
    return -1;
  }
  // The count is taken from the script's text: a script holding three CREATE INDEX statements
  // reports 3.
  return int(SQL.count(QStringLiteral("CREATE INDEX ")));
}

int TCalcDatabase::Upgrade(TSQLiteConnection &ADB, TsqlxFile &ASchema, int AFromVersion, int AToVersion,
                           QString &AError, const TCalcUpgradeStepEvent &AOnStep)
{
  // A failed step leaves its message here; the runner returns its result.
  QString Failure;
  // One savepoint name serves every step that may fail, because each savepoint is released or
  // rolled back before the next step runs.
  const QString StepSavepoint = QStringLiteral("sqlx_step");
  TsqlxDocumenterSQLite Writer;
  Writer.Database = &ADB;

  TsqlxDDLExec Exec(&ASchema, QString(), AFromVersion, AToVersion, emRun, sqlSQLite);
  // Table steps are written when they run, from the live tables: a script
  // may alter the same table twice.
  Exec.OnTableSQL = [](const TXMLNode &, TsqlxSQLLanguage) { return QString(); };
  // The observer sees each step before it runs, so a progress display shows the step that then
  // fails.
  Exec.OnExecuteAction = [&](TsqlxDDLExecStep &AStep) {
    if (AOnStep)
      AOnStep(AStep);
    // Fail gives the step result 3 and stores the message Upgrade returns, for example "Script 17:
    // no such table".
    auto Fail = [&](const QString &AMsg) {
      AStep.SetResult(3);
      AStep.SetResultMsg(AMsg);
      Failure = QStringLiteral("Script %1: %2").arg(AStep.Version()).arg(AMsg);
    };
    switch (AStep.StepType()) {
    case stComment:
      // The BEGIN SCRIPT and END SCRIPT comments mark the edges of a script; opening and
      // committing the transaction here makes each script and its version step one unit.
      if (AStep.Text().startsWith(QLatin1String("BEGIN SCRIPT"))) {
        if (!ADB.TransBegin())
          Fail(ADB.LastErrorMsg());
      } else if (AStep.Text().startsWith(QLatin1String("END SCRIPT"))) {
        // Foreign keys are off during the run, so broken references only show up here: the first
        // offending table in the check's result fails the script before its commit.
        const QVariant Broken = ADB.QueryValue(QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_check"));
        if (Broken.isValid())
          Fail(QStringLiteral("Fremdschlüssel verletzt in %1").arg(Broken.toString()));
        else if (!ADB.TransCommit())
          Fail(ADB.LastErrorMsg());
      }
      break;
    case stSQL: {
      QString SQL = AStep.Text();
      QString WriterError;
      // A table step carries its XML node. Its DDL is built now, against the tables as the earlier
      // steps left them, and is stored back into the step so that the step shows the SQL that
      // actually ran.
      if (AStep.Node() && AStep.Node().NodeName() == QLatin1String("table")) {
        TsqlxTable Table;
        Table.LoadFromXML(AStep.Node());
        try {
          SQL = Writer.GetSQL(Table);
        } catch (const EsqlxError &E) {
          WriterError = QString::fromUtf8(E.what());
        }
        AStep.SetText(SQL);
      }
      // On a step allowed to fail, a writer error is kept as the step's message without failing
      // the script; on any other step it fails the script.
      if (!WriterError.isEmpty()) {
        if (AStep.IgnoreErrors())
          AStep.SetResultMsg(WriterError);
        else
          Fail(WriterError);
        break;
      }
      // A table that needs no change may yield no SQL, and such a step is skipped.
      if (SQL.trimmed().isEmpty())
        break;
      if (AStep.IgnoreErrors()) {
        // A step that may fail must not leave half its work behind.
        if (!ADB.Savepoint(StepSavepoint)) {
          Fail(ADB.LastErrorMsg());
        } else if (ADB.Execute(SQL)) {
          ADB.ReleaseSavepoint(StepSavepoint);
        } else {
          AStep.SetResultMsg(ADB.LastErrorMsg());
          ADB.RollbackToSavepoint(StepSavepoint);
        }
      } else if (!ADB.Execute(SQL)) {
        Fail(ADB.LastErrorMsg());
      }
      break;
    }
    case stUpdateDBVersion:
      // The step's text holds the target version, written into pmxFileInfo within the script's
      // transaction.
      if (!ADB.Execute(QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = ?"), {AStep.Text().toInt()}))
        Fail(ADB.LastErrorMsg());
      break;
    case stCallFunction:
      break; // no functions in this system
    }
  };

  // The foreign-key setting and the caller's transaction depth are saved so that both can be
  // restored however the run ends.
  const bool ForeignKeys = ADB.ForeignKeysEnabled();
  const int OuterLevel = ADB.TransactionLevel();
  ADB.Execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
  int Result;
  try {
    // Result 0 means success and 2 a missing script, as the messages below read it; any other
    // value is a failure, and an exception is recorded as -1.
    Result = Exec.Execute();
  } catch (const std::exception &E) {
    Failure = QString::fromUtf8(E.what());
    Result = -1;
  }
  // The script that failed, if any.
  while (ADB.TransactionLevel() > OuterLevel)
    ADB.TransRollback();
  // Foreign keys are switched back on only if they were on before the run.
  if (ForeignKeys)
    ADB.Execute(QStringLiteral("PRAGMA foreign_keys=ON"));
  // A failure to add the indexes is only logged as a warning, and the upgrade still reports urOK.
  if (Result == 0) {
    // Tables the scripts created or altered in place may lack indexes for
    // their foreign keys; the scripts are done either way.
    QString IndexError;
    if (AddForeignKeyIndexes(ADB, IndexError) < 0)
      bfwDebug().Write(dlWarning, QStringLiteral("Fremdschlüssel-Indizes fehlen: ") + IndexError, QStringLiteral("sqlx"));
    return urOK;
  }
  if (Result == -1) {
    AError = Failure;
    return urException;
  }
  // Result 2 gets a message naming both versions, for example from 20 to 22; other results take
  // the failing step's message.
  AError = Result == 2 ? QStringLiteral("Kein Update-Skript von Version %1 auf %2").arg(AFromVersion).arg(AToVersion)
                       : Failure;
  return urFailed;
}
