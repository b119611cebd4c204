/*
 * Base data module that the engine-specific modules build on, using their queries, commands and
 * transactions. It keeps LastError, the list of open datasets and the structure kind, which picks
 * the version query, the version update and the schema. It provides the steps a connect runs:
 * CreateDatabase for an empty database, CheckVersion (which may call Upgrade, feeding TsqlxDDLExec
 * steps to DoExecuteStep) and CheckSecurity. Creation and upgrade run inside a progress dialog,
 * and on the server inside one transaction. Report queries run under TReportQueryLimits in
 * RunReportQuery.
 */
#include "database/ubfwDataModule.h"

#include "database/sqlxDocumenterMSSQL.h"
#include "database/uCalcDatabase.h"
#include "database/uSchemeResults.h"
#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwXMLDataset.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwCompression.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwProgress.h"
#include "framework/ubfwWindows.h"
#include "platform/sql/sqlQueryBase.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <climits>
#include <exception>

namespace {

// The program's key; a setting so that it can be replaced without a build.
QString &SecurityKeySetting()
{
  static QString Key = QStringLiteral("7k25#619&83571pqz2!6w");
  return Key;
}

// One mutex guards both reading and replacing the key, so callers on different threads always see
// a whole value.
QMutex &SecurityKeyMutex()
{
  static QMutex M;
  return M;
}

QString ErrorText(const std::exception &E)
{
  // Prefers the framework exception's own message; any other exception falls back to what(), read
  // as UTF-8.
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

} // namespace

QString bfwSecurityValuesKey()
{
  QMutexLocker Lock(&SecurityKeyMutex());
  return SecurityKeySetting();
}

void bfwSetSecurityValuesKey(const QString &AKey)
{
  QMutexLocker Lock(&SecurityKeyMutex());
  SecurityKeySetting() = AKey;
}

QString EncipherDatabasePassword(const QString &APassword)
{
  // An empty password is stored as an empty string, not enciphered.
  if (APassword.isEmpty())
    return QString();
  QByteArray Data = APassword.toUtf8();
  if (!TbfwCompressionStream::EncryptString(Data, bfwSecurityValuesKey()))
    return QString();
  // The enciphered bytes are kept as Base64 so they fit a text option; a failed encryption also
  // yields an empty string.
  return QString::fromLatin1(Data.toBase64());
}

bool DecipherDatabasePassword(const QString &AStored, QString &APassword)
{
  APassword.clear();
  // An empty stored value means no password, which counts as success.
  if (AStored.isEmpty())
    return true;
  // Strict decoding: any character that is not Base64 makes the whole call fail instead of
  // decoding part of the text.
  auto Decoded = QByteArray::fromBase64Encoding(AStored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!Decoded)
    return false;
  QByteArray Data = *Decoded;
  if (!TbfwCompressionStream::DecryptString(Data, bfwSecurityValuesKey()))
    return false;
  APassword = QString::fromUtf8(Data);
  return true;
}

// ------------------------------------------------------------ TbfwDataModule

TbfwDataModule::TbfwDataModule() = default;

TbfwDataModule::~TbfwDataModule() = default;

bool TbfwDataModule::Connect(const QString &AConnectionString)
{
  // The base only records the text and never connects; subclasses do the real work.
  FConnectionString = AConnectionString;
  return false;
}

EQueryNotAllowed::EQueryNotAllowed(const QString &AReason)
    : EDatabaseError(QStringLiteral("Die Abfrage des Berichts ist nicht erlaubt: ") + AReason)
{
}

std::unique_ptr<TDataSet> TbfwDataModule::CreateQuery(const QString &, const QVariantList &, const QString &, bool)
{
  return nullptr;
}

std::unique_ptr<TDataSet> TbfwDataModule::CreateReadOnlyQuery(const QString &)
{
  // Every engine that does not override this refuses report queries with this message.
  throw EQueryNotAllowed(QStringLiteral("diese Datenbank führt keine schreibgeschützten Abfragen aus"));
}

EReportQueryStopped::EReportQueryStopped(const QString &AMessage, bool AByUser)
    : EDatabaseError(AMessage), FByUser(AByUser)
{
}

TReportQueryLimits TReportQueryLimits::Read()
{
  TReportQueryLimits L;
  // A day is as long as any report may take; more would overflow the timer.
  L.TimeoutSeconds = int(qMin<qint64>(bfwReadSettingNumber(QStringLiteral("report-timeout"), L.TimeoutSeconds), 86400));
  // The row limit is capped at INT_MAX because it is kept as an int.
  L.MaxRows = int(qMin<qint64>(bfwReadSettingNumber(QStringLiteral("report-maxrows"), L.MaxRows), INT_MAX));
  L.MaxTextBytes = bfwReadSettingNumber(QStringLiteral("report-maxtext"), L.MaxTextBytes);
  L.MaxLengthBytes = bfwReadSettingNumber(QStringLiteral("report-maxlength"), L.MaxLengthBytes);
  L.MaxMemoryBytes = bfwReadSettingNumber(QStringLiteral("report-maxmemory"), L.MaxMemoryBytes);
  return L;
}

int TReportQueryLimits::ValueLengthLimit() const
{
  // The smaller of the two byte limits, capped to int; for example 16 MB and 4 MB give 4194304.
  return int(qMin<qint64>(qMin(MaxLengthBytes, MaxTextBytes), INT_MAX));
}

namespace {

// "16 MB" for whole megabytes, else the bytes.
QString SizeText(qint64 ABytes)
{
  // 16777216 bytes is an exact multiple of 1048576 and shows as "16 MB"; 1000 shows as "1000
  // Bytes".
  return ABytes % (1 << 20) == 0 ? QStringLiteral("%1 MB").arg(ABytes >> 20) : QStringLiteral("%1 Bytes").arg(ABytes);
}

} // namespace

QString TbfwDataModule::ReportMemoryText(const TReportQueryLimits &ALimits)
{
  return QStringLiteral("Die Abfrage des Berichts braucht mehr als %1 Arbeitsspeicher und wurde abgebrochen.")
      .arg(SizeText(ALimits.MaxMemoryBytes));
}

QString TbfwDataModule::ReportValueText(const TReportQueryLimits &ALimits)
{
  return QStringLiteral("Die Abfrage des Berichts liefert einen Wert von mehr als %1 und wurde abgebrochen.")
      .arg(SizeText(ALimits.ValueLengthLimit()));
}

void TbfwDataModule::RunReportQuery(const TReportQueryLimits &ALimits,
                                    const std::function<void(const TReportQueryStop &AStop)> &AWork,
                                    const std::function<void()> &AOnCancel)
{
  // A single deadline is shared by the stop check that the work polls and by the timeout check
  // after the dialog ends.
  const QDeadlineTimer Deadline(qint64(ALimits.TimeoutSeconds) * 1000);
  std::exception_ptr Failure;
  TbfwProgressDialog Dialog(
      [&](TbfwProgressDialog &D) {
        D.Progress().Init(0, QStringLiteral("Die Daten des Berichts werden gelesen ..."));
        // The work polls this to stop either on the user's cancel or once the deadline has passed.
        const TReportQueryStop Stop = [&D, &Deadline] { return D.Cancelled() || Deadline.hasExpired(); };
        try {
          AWork(Stop);
        } catch (...) {
          // The failure is kept and judged after the dialog closes, because the work runs inside
          // the dialog.
          Failure = std::current_exception();
        }
        return 0;
      },
      QStringLiteral("delay=500"));
  Dialog.SetCaption(QStringLiteral("Bericht"));
  Dialog.SetCancel(AOnCancel ? AOnCancel : [] {});
  // An engine that only the cancel reaches is told at the deadline too;
  // what it hands back then may be cut short, whether it says so or not.
  QTimer Expiry;
  Expiry.setSingleShot(true);
  bool Expired = false;
  if (AOnCancel) {
    QObject::connect(&Expiry, &QTimer::timeout, [&Expired, &AOnCancel] {
      Expired = true;
      AOnCancel();
    });
    Expiry.start(std::chrono::seconds(ALimits.TimeoutSeconds));
  }
  Dialog.Run();
  // Checked in order: a user cancel wins over a timeout, and a timeout wins over the work's own
  // failure. Work that returns normally after the deadline without the timer firing raises
  // nothing.
  if (Dialog.Cancelled())
    throw EReportQueryStopped(QStringLiteral("Die Abfrage des Berichts wurde abgebrochen."), true);
  if (Expired || (Failure && Deadline.hasExpired()))
    throw EReportQueryStopped(
        QStringLiteral("Die Abfrage des Berichts hat länger als %1 Sekunden gedauert und wurde abgebrochen.")
            .arg(ALimits.TimeoutSeconds),
        false);
  if (Failure)
    std::rethrow_exception(Failure);
}

std::unique_ptr<TDataSet> TbfwDataModule::CreateQuery(const QString &ASQL, const QVariantHash &ANamedParams,
                                                      bool AOpen)
{
  // The query is built unopened and without positional parameters, so the named ones can be bound
  // before it opens.
  auto Q = CreateQuery(ASQL, QVariantList(), QString(), false);
  if (!Q)
    return Q;
  if (!ANamedParams.isEmpty()) {
    auto *S = dynamic_cast<TSQLQueryBase *>(Q.get());
    if (!S)
      throw EDatabaseError(QStringLiteral("Die Abfrage kennt keine benannten Parameter."));
    for (auto It = ANamedParams.cbegin(); It != ANamedParams.cend(); ++It)
      S->SetParam(It.key(), It.value());
  }
  if (AOpen)
    OpenCreatedQuery(*Q);
  return Q;
}

bool TbfwDataModule::RunInTransaction(const std::function<bool()> &AWork)
{
  // When the transaction cannot begin, the work is not run at all.
  if (!TransBegin())
    return false;
  bool Ok = false;
  try {
    Ok = AWork();
  } catch (const std::exception &E) {
    SetLastError(errEngine, ErrorText(E));
    Ok = false;
  }
  if (Ok)
    Ok = TransCommit();
  // A failed commit is rolled back as well.
  if (!Ok)
    TransRollback();
  return Ok;
}

void TbfwDataModule::AddDataset(TDataSet *ADataset)
{
  // Duplicates are not checked; RemoveDataset drops only the first entry it finds.
  FDatasetList.push_back(ADataset);
  if (OnOpenDatasetsChange)
    OnOpenDatasetsChange(*this);
}

void TbfwDataModule::RemoveDataset(TDataSet *ADataset)
{
  auto It = std::find(FDatasetList.begin(), FDatasetList.end(), ADataset);
  // A dataset that was never added is ignored, and no listener is told.
  if (It == FDatasetList.end())
    return;
  FDatasetList.erase(It);
  try {
    if (OnOpenDatasetsChange)
      OnOpenDatasetsChange(*this);
  } catch (const std::exception &) {
    // A listener's failure must not stop a dataset from going away.
  }
}

void TbfwDataModule::SetLastError(int AError, const QString &AMsg)
{
  FLastErrorMsg = AMsg;
  FLastError = AError;
}

QString TbfwDataModule::GetStructureText(int AKind) const
{
  static const char *const Texts[4][4] = {
      {"", "", "", ""},
      {"TRALO_DB_OFFICE", "Tralo Office", "SELECT AppName, VersionMinor FROM pmxVersion",
       "UPDATE pmxVersion SET VersionMinor = %d"},
      {"TRALO_DB_CALC", "Tralo Calculation", "SELECT fiiAppName, fiiDBVersion FROM pmxFileInfo",
       "UPDATE pmxFileInfo SET fiiDBVersion = %d"},
      {"TRALO_DB_APPSERVER", "Tralo Application Server", "SELECT fiiAppName, fiiDBVersion FROM pmxFileInfo",
       "UPDATE pmxFileInfo SET fiiDBVersion = %d"},
  };
  if (AKind < 0 || AKind > 3)
    return QString();
  // The row is chosen by FStructure and the column by AKind. The first row is empty. Column 1 is
  // the application name, column 2 the query that reads name and version, and column 3 the update
  // whose %d DoExecuteStep replaces.
  return QString::fromLatin1(Texts[FStructure][AKind]);
}

int TbfwDataModule::GetProgramDatabaseVersion() const
{
  const int Version = bfwApplication().Info().Version.DatabaseVersion;
  // A version of zero or less counts as unknown (-1), and CheckVersion then fails.
  return Version > 0 ? Version : -1;
}

int TbfwDataModule::GetDatabaseVersion()
{
  if (FStructure == dsUnknown)
    return -1;
  int Result = -1;
  auto Q = CreateQuery(GetStructureText(2));
  if (Q && Q->Active() && !Q->IsEmpty()) {
    const QString AppName = Q->Fields(0).AsString();
    bool Ok = false;
    // Only the first row counts. For example "Tralo Calculation" with "57" gives 57, while a wrong
    // name or a non-numeric version gives -1. Office databases also accept the name "Kirab".
    if (AppName.compare(GetStructureText(1), Qt::CaseInsensitive) == 0 ||
        (FStructure == dsTraloOffice && AppName.compare(QLatin1String("Kirab"), Qt::CaseInsensitive) == 0)) {
      const int V = Q->Fields(1).AsString().toInt(&Ok);
      if (Ok)
        Result = V;
    }
  }
  return Result;
}

bool TbfwDataModule::LoadDatabaseDefinition()
{
  if (FStructure == dsUnknown)
    return false;
  // Loaded once and kept for later calls; a failed load stores nothing, so the next call tries
  // again.
  if (FDatabaseDefinition)
    return true;
  auto Doc = std::make_unique<TsqlxFile>();
  // A schema file named by the "dbupdate" command-line parameter overrides the built-in one,
  // whatever the structure.
  const QString File = TbfwWindows::GetCommandlineParameterValue(QStringLiteral("dbupdate"), false).trimmed();
  bool Ok = false;
  if (!File.isEmpty())
    Ok = TCalcDatabase::LoadSchema(*Doc, File);
  else if (FStructure == dsTraloCalculation) // the only schema built into this program
    Ok = TCalcDatabase::LoadSchema(*Doc);
  if (!Ok)
    return false;
  FDatabaseDefinition = std::move(Doc);
  return true;
}

int TbfwDataModule::CreateDatabase()
{
  // Gives "silent=1" when the progress should be hidden and "silent=" otherwise.
  const QString Params = QStringLiteral("silent=") + (FSilentProgress ? QStringLiteral("1") : QString());
  QString Failure;
  const int Result = TbfwProgressDialog::Execute(
      [this](TbfwProgressDialog &ADialog) -> int {
        if (!LoadDatabaseDefinition()) {
          SetLastError(errEngine, QStringLiteral("Die Datenbankdefinition kann nicht geladen werden."));
          return cdNoDefinition;
        }
        ADialog.Progress().SetTitle(QStringLiteral("Datenbank erstellen"));
        ADialog.Progress().Update(33, QStringLiteral("Struktur erstellen"));
        return DoCreateDatabase(ADialog, *FDatabaseDefinition);
      },
      Params, &Failure);
  // Failed means the work did not return a result; the dialog's failure text becomes LastError.
  if (Result == TbfwProgressThread::Failed) {
    SetLastError(errEngine, Failure);
    return cdDDLFailed;
  }
  return Result;
}

int TbfwDataModule::DoCreateDatabase(TbfwProgressDialog &ADialog, TsqlxFile &ASchema)
{
  TsqlxDocumenterMSSQL Writer;
  QString DDL;
  try {
    DDL = Writer.GetSQL(ASchema);
  } catch (const std::exception &E) {
    SetLastError(errEngine, ErrorText(E));
    return cdDDLFailed;
  }
  // Tables and initial rows in one transaction: a half-made schema would
  // no longer count as empty, and the next connect could not try again.
  if (!TransBegin())
    return cdDDLFailed;
  if (!RunCommand(DDL)) {
    // The DDL's message is saved before the rollback, which may itself set LastError, and then
    // restored.
    const QString Error = FLastErrorMsg;
    TransRollback();
    SetLastError(errEngine, Error);
    return cdDDLFailed;
  }
  ADialog.Progress().Update(80, QStringLiteral("Daten importieren"));
  for (const TXMLNode &Node : ASchema.InitialDataNodes()) {
    try {
      const QString Name = Node.Attribute(QStringLiteral("name"));
      TbfwXMLDataset Data;
      Data.LoadXML(Node.XML());
      // Each table is opened by the node's name attribute, and the XML rows are written into that
      // query.
      auto Q = CreateQuery(QStringLiteral("SELECT * FROM [") + Name + QStringLiteral("]"));
      if (Q)
        Data.SaveToDataset(*Q);
    } catch (const std::exception &) {
      // A table whose rows do not fit keeps those before; the next follows.
    }
  }
  if (!TransCommit()) {
    TransRollback();
    return cdDDLFailed;
  }
  return cdOK;
}

int TbfwDataModule::Upgrade(int AFromVersion, int AToVersion)
{
  // The versions travel through the dialog parameters; Upgrade(55, 57) without silence gives
  // "from=55,to=57,silent=".
  const QString Params = QStringLiteral("from=%1,to=%2,silent=%3")
                             .arg(AFromVersion)
                             .arg(AToVersion)
                             .arg(FSilentProgress ? QStringLiteral("1") : QString());
  QString Failure;
  // The outcome is kept in FLastUpgradeResult, and the function itself always returns 0; callers
  // read that field or re-read the version. FDatabaseDefinition must already be loaded, as
  // CheckVersion does first.
  FLastUpgradeResult = TbfwProgressDialog::Execute(
      [this](TbfwProgressDialog &ADialog) -> int {
        if (!BeforeUpgrade())
          return urBeforeUpgradeFailed;
        bool Ok = false;
        int From = ADialog.GetParam(QStringLiteral("from")).toInt(&Ok);
        // A version that cannot be parsed becomes 0.
        if (!Ok)
          From = 0;
        int To = ADialog.GetParam(QStringLiteral("to")).toInt(&Ok);
        if (!Ok)
          To = 0;
        // Set only while DoUpgrade runs, so that StepProgress can report each step; it is cleared
        // again on every path.
        FActiveProgressDialog = &ADialog;
        ADialog.Progress().SetTitle(QStringLiteral("Datenbank-Updates"));
        int Result;
        try {
          Result = DoUpgrade(ADialog, *FDatabaseDefinition, From, To);
        } catch (const std::exception &E) {
          SetLastError(errEngine, ErrorText(E));
          Result = urException;
        }
        AfterUpgrade(Result == urOK);
        FActiveProgressDialog = nullptr;
        return Result;
      },
      Params, &Failure);
  if (FLastUpgradeResult == TbfwProgressThread::Failed) {
    FActiveProgressDialog = nullptr;
    SetLastError(errEngine, Failure);
    FLastUpgradeResult = urException;
  }
  return 0;
}

int TbfwDataModule::DoUpgrade(TbfwProgressDialog &, TsqlxFile &ASchema, int AFromVersion, int AToVersion)
{
  // Only the server gets a transaction here; SQLite files are upgraded without one and use the
  // SQLite dialect.
  const bool Server = DatabaseSystem() == dbsMSSQL;
  if (Server && !TransBegin())
    return urFailed;
  TsqlxDDLExec Exec(&ASchema, QString(), AFromVersion, AToVersion, emRun,
                    DatabaseSystem() == dbsACR ? sqlSQLite : sqlMSSQL);
  // Every DDL step is run by this module through DoExecuteStep, which sets the step's result.
  Exec.OnExecuteAction = [this](TsqlxDDLExecStep &AStep) { DoExecuteStep(AStep); };
  int Result;
  try {
    Result = Exec.Execute() == 0 ? urOK : urFailed;
  } catch (const std::exception &E) {
    SetLastError(errEngine, ErrorText(E));
    Result = urException;
  }
  if (Server) {
    // A commit that fails has not upgraded anything.
    if (Result == urOK && !TransCommit())
      Result = urFailed;
    if (Result != urOK) {
      const QString Error = FLastErrorMsg;
      TransRollback();
      SetLastError(errEngine, Error);
    }
  }
  return Result;
}

void TbfwDataModule::StepProgress(int AIndex, int ACount)
{
  if (!FActiveProgressDialog)
    return;
  try {
    // Shows "Schritt 3" for the step with index 3, against the total number of steps.
    FActiveProgressDialog->Progress().Update(-1, QStringLiteral("Schritt ") + QString::number(AIndex), ACount);
  } catch (const std::exception &) {
    // Progress is shown for comfort only.
  }
}

void TbfwDataModule::DoExecuteStep(TsqlxDDLExecStep &AStep)
{
  StepProgress(AStep.Index(), AStep.Owner() ? AStep.Owner()->Count() : 0);
  switch (AStep.StepType()) {
  case stSQL:
    // A failing statement marked to ignore errors still counts as done; otherwise result 3 carries
    // the driver's message.
    if (RunCommand(AStep.Text()) || AStep.IgnoreErrors())
      AStep.SetResult(0);
    else {
      AStep.SetResult(3);
      AStep.SetResultMsg(FLastErrorMsg);
    }
    break;
  case stUpdateDBVersion: {
    // The step text holds the target version; "57" gives "UPDATE pmxFileInfo SET fiiDBVersion =
    // 57", and text that is not a number gives 0.
    const QString SQL = GetStructureText(3).replace(QLatin1String("%d"), QString::number(AStep.Text().toInt()));
    if (RunCommand(SQL))
      AStep.SetResult(0);
    else {
      AStep.SetResult(3);
      AStep.SetResultMsg(FLastErrorMsg);
    }
    break;
  }
  // Any other step type is left with its result unchanged.
  default:
    break;
  }
}

bool TbfwDataModule::CheckVersion(bool AAllowUpgrade)
{
  const int A = GetProgramDatabaseVersion();
  const int D = GetDatabaseVersion();
  // An unknown version on either side fails, even without an upgrade.
  if (A == -1 || D == -1)
    return false;
  if (A == D)
    return true;
  // A database newer than the program is never touched.
  if (A > D && AAllowUpgrade && LoadDatabaseDefinition() && Upgrade(D, A) == 0)
    return A == GetDatabaseVersion();
  return false;
}

QString TbfwDataModule::VersionMismatchText()
{
  int D = -1;
  try {
    // A failure to read the version shows as -1 instead of raising while the message is built.
    D = GetDatabaseVersion();
  } catch (const std::exception &) {
  }
  // For example "DB: 55 - App:57", then a carriage return and the last error message.
  return QStringLiteral("DB: ") + QString::number(D) + QStringLiteral(" - App:") +
         QString::number(GetProgramDatabaseVersion()) + QLatin1Char('\r') + FLastErrorMsg;
}

void TbfwDataModule::RemoveOrphanedSchemeResults()
{
  if (FStructure != dsTraloCalculation)
    return;
  QString Error;
  if (TSchemeResults::RemoveOrphans(*this, Error) >= 0)
    return;
  // A copy leaves such rows out as well; the file stays usable.
  bfwDebug().Write(dlWarning, QStringLiteral("Berechnungsschema-Resultate nicht bereinigt: ") + Error,
                   QStringLiteral("db"));
  // The cleanup failure is only logged, and LastError is cleared so it is not reported as a
  // connect failure.
  SetLastError(errNone, QString());
}

bool TbfwDataModule::CheckSecurity()
{
  TStringList Values;
  bool Readable = true;
  if (FStructure == dsTraloCalculation) {
    TbfwOptionsValuesDB Store(CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    // Option 6,1 of tRegistry holds the enciphered database password; it is read only for
    // calculation databases.
    const QString Stored = Store.GetOption(6, 1)->AsString();
    if (!Stored.isEmpty()) {
      QString Password;
      Readable = DecipherDatabasePassword(Stored, Password);
      if (Readable)
        Values.SetValues(QStringLiteral("password"), Password);
    }
  }
  // Without a stored password the check passes by default; with one, success depends on
  // OnSecurityCheck. A stored value that cannot be deciphered fails without asking the handler.
  bool Success = Readable && Values.Count() == 0;
  if (Readable && OnSecurityCheck)
    OnSecurityCheck(*this, Values, Success);
  Values.Clear();
  if (!Success)
    SetLastError(errSecurity, QStringLiteral("Die Sicherheitsprüfung verhindert das Öffnen der Datenbank. "
                                             "Bitte überprüfen Sie das Kennwort."));
  return Success;
}

namespace {
// Not owned; whoever sets it must clear it before the module is destroyed.
TbfwDataModule *GCurrentDataModule = nullptr;
} // namespace

TbfwDataModule *bfwCurrentDataModule() { return GCurrentDataModule; }

void bfwSetCurrentDataModule(TbfwDataModule *AModule) { GCurrentDataModule = AModule; }
