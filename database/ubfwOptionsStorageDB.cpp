/*
 * Keeps option values in a tRegistry table, one row per category and key, either in an SQLite file
 * of its own or over a query of an open database. Reads find the row in the dataset with Locate.
 * Writes go as SQL straight to the table's connection through WriteByKey, after which the rows are
 * read again. When that connection is neither SQLite nor ODBC, SetValue edits the dataset instead.
 * Opening a store merges doubled rows, so Locate meets one row per value.
 */
#include "database/ubfwOptionsStorageDB.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwStrings.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/sql/sqlODBC.h"
#include "platform/sql/sqlODBCQuery.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString RegistryQuery = QStringLiteral("SELECT * FROM tRegistry");

// The column a value of that kind is kept in; Booleans as 0/1 in regInteger.
QString ValueColumn(int AKind)
{
  switch (AKind) {
  case 1: return QStringLiteral("regString");
  case 3: return QStringLiteral("regFloat");
  default: return QStringLiteral("regInteger");
  }
}

// The value as its column keeps it.
QVariant StoredValue(int AKind, const QVariant &AValue)
{
  switch (AKind) {
  case 1: return AValue.toString();
  case 2: return AValue.toLongLong();
  case 3:
    return AValue.metaType() == QMetaType::fromType<Currency>() ? AValue.value<Currency>().ToDouble() : AValue.toDouble();
  case 4: return AValue.toBool() ? 1 : 0;
  default: return QVariant();
  }
}

} // namespace

QString TbfwOptionsValuesDB::CreateTableSQL()
{
  return QStringLiteral(
      "CREATE TABLE \"tRegistry\" (\"regID\" INTEGER NOT NULL CONSTRAINT \"PK_tRegistry\" PRIMARY KEY "
      "AUTOINCREMENT, \"regType\" INTEGER, \"regString\" TEXT COLLATE NOCASE, \"regFloat\" FLOAT, "
      "\"regInteger\" INTEGER, \"regData\" BLOB, \"regCategory\" INTEGER NOT NULL, \"regKey\" INTEGER NOT NULL);"
      "CREATE INDEX \"IDX_Search\" ON \"tRegistry\" (\"regKey\", \"regCategory\");");
}

TbfwOptionsValuesDB::TbfwOptionsValuesDB(const QString &AFilename)
{
  // The folder is made first, so creating a new file in a missing folder can succeed.
  QDir().mkpath(QFileInfo(AFilename).absolutePath());
  QString Error;
  // A missing file skips the check and goes straight to CreateFile.
  if (QFileInfo::exists(AFilename) && !OpenFile(AFilename, Error)) {
    // A damaged file must not stop the start; it is kept for inspection.
    FMovedAside = MakeUniqueFilename(AFilename + QStringLiteral(".defekt"));
    if (QFile::rename(AFilename, FMovedAside)) {
      ShowMessageDialog(QStringLiteral("Die Optionsdatei \"%1\" ist beschädigt (%2) und wurde nach \"%3\" "
                                       "verschoben. Es wird mit leeren Optionen weitergearbeitet.")
                            .arg(AFilename, Error, FMovedAside),
                        mtWarning, mbOK);
    } else {
      // The file could not be moved, so FDB and FTable stay null. Every read then finds nothing,
      // and SetValue returns at once because Table() is null.
      FMovedAside.clear();
      ShowMessageDialog(QStringLiteral("Die Optionsdatei \"%1\" ist beschädigt (%2).").arg(AFilename, Error),
                        mtWarning, mbOK);
      return;
    }
  }
  // FDB is set only by a successful OpenFile, so both a moved file and a missing one reach
  // CreateFile here.
  if (!FDB && !CreateFile(AFilename, Error))
    return; // a store without data: reading finds nothing
  auto Query = std::make_unique<TSQLiteQuery>(FDB.get());
  Query->SetSQL(RegistryQuery);
  // When the query fails to open, the store stays inactive with no table, though FDB keeps the
  // connection.
  try {
    Query->Open();
  } catch (const std::exception &) {
    return;
  }
  FOwnedTable = std::move(Query);
  FTable = FOwnedTable.get();
  SetActive(true);
  // This runs after SetActive, as MergeDuplicates returns early on an inactive table.
  MergeDuplicates();
}

bool TbfwOptionsValuesDB::OpenFile(const QString &AFilename, QString &AError)
{
  auto DB = std::make_unique<TSQLiteConnection>();
  if (!DB->Open(AFilename)) {
    AError = DB->LastErrorMsg();
    return false;
  }
  // quick_check yields "ok" for a sound file. Otherwise it yields the text of a problem, or
  // nothing when the query itself failed; then the connection's message is used.
  const QString Check = DB->QueryValue(QStringLiteral("PRAGMA quick_check")).toString();
  if (Check != QLatin1String("ok")) {
    AError = Check.isEmpty() ? DB->LastErrorMsg() : Check;
    return false;
  }
  if (!DB->TableExists(QStringLiteral("tRegistry"))) {
    AError = QStringLiteral("keine Tabelle tRegistry");
    return false;
  }
  FDB = std::move(DB);
  return true;
}

bool TbfwOptionsValuesDB::CreateFile(const QString &AFilename, QString &AError)
{
  {
    // Created by us first, so the file is the user's alone from the start.
    QFile F(AFilename);
    // NewOnly refuses a file that already exists, so nothing is overwritten. The owner-only mode
    // is set before SQLite writes to the file.
    if (!F.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      AError = F.errorString();
      return false;
    }
    F.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  auto DB = std::make_unique<TSQLiteConnection>();
  // On failure FDB stays unset, so the store is left without data.
  if (!DB->Open(AFilename) || !DB->Execute(CreateTableSQL())) {
    AError = DB->LastErrorMsg();
    DB->Close();
    return false;
  }
  FDB = std::move(DB);
  return true;
}

TbfwOptionsValuesDB::TbfwOptionsValuesDB(std::unique_ptr<TDataSet> ATable)
    : FOwnedTable(std::move(ATable)), FTable(FOwnedTable.get())
{
  SetActive(FTable != nullptr);
  // No FDB exists here, so Refresh re-reads only a table that is already active; an inactive one
  // stays closed and MergeDuplicates does nothing.
  Refresh();
  MergeDuplicates();
}

TbfwOptionsValuesDB::TbfwOptionsValuesDB(TDataSet *ATable) : FTable(ATable)
{
  SetActive(FTable != nullptr);
  Refresh();
  MergeDuplicates();
}

TbfwOptionsValuesDB::~TbfwOptionsValuesDB()
{
  // The table goes before the connection it reads from.
  FOwnedTable.reset();
  FDB.reset();
}

void TbfwOptionsValuesDB::Refresh()
{
  // The table is re-read when it is active, or when the store's own file connection is open.
  if (!FTable || (!FTable->Active() && !(FDB && FDB->Connected())))
    return;
  FTable->Close();
  FTable->Open();
}

TSQLiteConnection *TbfwOptionsValuesDB::SQLiteConnection() const
{
  const auto *Q = dynamic_cast<const TSQLiteQuery *>(FTable);
  // A query whose connection is closed counts as none, so WriteByKey returns false for it.
  return Q && Q->Connection() && Q->Connection()->Connected() ? Q->Connection() : nullptr;
}

TODBCConnection *TbfwOptionsValuesDB::ODBCConnection() const
{
  const auto *Q = dynamic_cast<const TODBCQuery *>(FTable);
  return Q ? Q->Connection() : nullptr;
}

void TbfwOptionsValuesDB::RunStatements(const TStatements &AStatements)
{
  if (TSQLiteConnection *DB = SQLiteConnection()) {
    // One level of the connection's transactions: on its own it takes the
    // write lock at once, so another program's writer waits; inside a
    // caller's transaction it is a savepoint.
    if (!DB->TransBegin())
      throw ESQLError(DB->LastErrorMsg(), DB->LastError());
    for (const auto &S : AStatements)
      if (!DB->Execute(S.first, S.second)) {
        const ESQLError Error(DB->LastErrorMsg(), DB->LastError(), S.first);
        DB->TransRollback();
        throw Error;
      }
    // A failed commit leaves the level open, so it is rolled back before the error is raised.
    if (!DB->TransCommit()) {
      const ESQLError Error(DB->LastErrorMsg(), DB->LastError());
      DB->TransRollback();
      throw Error;
    }
  } else if (TODBCConnection *DB = ODBCConnection()) {
    // Each statement stands alone, and the store stays sound after any of
    // them: the row is updated before it may be added, never twice.
    for (const auto &S : AStatements)
      if (!DB->Execute(S.first, S.second))
        throw ESQLError(DB->LastErrorMsg(), -1, S.first);
  }
}

bool TbfwOptionsValuesDB::WriteByKey(int ACategory, int AKey, int AKind, const QVariant &AValue)
{
  // False tells SetValue to write through the dataset instead.
  if (!SQLiteConnection() && !ODBCConnection())
    return false;
  const QVariantList Where{ACategory, AKey};
  if (AKind == 0) {
    RunStatements({{QStringLiteral("DELETE FROM tRegistry WHERE regCategory = ? AND regKey = ?"), Where}});
  } else {
    // For kind 1, value "abc", category 6, key 1: the UPDATE binds 1, "abc", 6, 1. The INSERT
    // binds 6, 1, 1, "abc", 6, 1 and adds a row only when the UPDATE found none.
    const QString Column = ValueColumn(AKind);
    const QVariant Value = StoredValue(AKind, AValue);
    // Each statement finds the row by category and key in the database
    // itself, so a row another store added meanwhile is updated, not doubled.
    RunStatements({{QStringLiteral("UPDATE tRegistry SET regType = ?, %1 = ? WHERE regCategory = ? AND regKey = ?")
                        .arg(Column),
                    QVariantList{AKind, Value} + Where},
                   {QStringLiteral("INSERT INTO tRegistry (regCategory, regKey, regType, %1) SELECT ?, ?, ?, ? "
                                   "WHERE NOT EXISTS (SELECT 1 FROM tRegistry WHERE regCategory = ? AND regKey = ?)")
                        .arg(Column),
                    Where + QVariantList{AKind, Value} + Where}});
  }
  // Re-reading lets the next Locate see the value just written.
  Refresh();
  return true;
}

void TbfwOptionsValuesDB::MergeDuplicates()
{
  if (!FTable || !FTable->Active() || (!SQLiteConnection() && !ODBCConnection()))
    return;
  QSet<QPair<int, int>> Seen;
  bool Doubled = false;
  TField &Category = FTable->FieldByName(QStringLiteral("regCategory"));
  TField &Key = FTable->FieldByName(QStringLiteral("regKey"));
  // The scan stops at the first doubled pair; a table without doubles costs no write.
  for (FTable->First(); !FTable->Eof() && !Doubled; FTable->Next()) {
    const QPair<int, int> Id{Category.AsInteger(), Key.AsInteger()};
    Doubled = Seen.contains(Id);
    Seen.insert(Id);
  }
  if (!Doubled)
    return;
  try {
    // Keeping MAX(regID) for each pair leaves the row added last; rows 3 and 9 for pair (4, 3)
    // leave 9.
    RunStatements({{QStringLiteral("DELETE FROM tRegistry WHERE regID NOT IN "
                                   "(SELECT MAX(regID) FROM tRegistry GROUP BY regCategory, regKey)"),
                    {}}});
  } catch (const std::exception &) {
    return; // a file we may not write to is read as it is
  }
  Refresh();
}

std::unique_ptr<TbfwOptionValue> TbfwOptionsValuesDB::CreateItem(int ACategory, int AKey)
{
  return std::make_unique<TbfwOptionsValueDB>(this, ACategory, AKey);
}

// ------------------------------------------------------- TbfwOptionsValueDB

TDataSet *TbfwOptionsValueDB::Table() const
{
  // The owner is the store whose CreateItem made this value.
  auto *Store = static_cast<TbfwOptionsValuesDB *>(Owner());
  TDataSet *T = Store ? Store->Table() : nullptr;
  // An inactive table counts as none, so GetValue gives unassigned and SetValue does nothing.
  return T && T->Active() ? T : nullptr;
}

bool TbfwOptionsValueDB::Find() const
{
  TDataSet *T = Table();
  // Locate moves the table's cursor to the row, and GetValue reads the fields at that position.
  return T && T->Locate(QStringLiteral("regCategory;regKey"), QVariantList{Category(), Key()});
}

void TbfwOptionsValueDB::GetValue(QVariant &AValue)
{
  AValue = QVariant();
  if (!Find())
    return;
  TDataSet *T = Table();
  // An unknown regType leaves the value unassigned.
  switch (T->FieldByName(QStringLiteral("regType")).AsInteger()) {
  case 1: AValue = T->FieldByName(QStringLiteral("regString")).AsString(); break;
  case 2: AValue = T->FieldByName(QStringLiteral("regInteger")).AsInteger(); break;
  case 3: AValue = T->FieldByName(QStringLiteral("regFloat")).AsFloat(); break;
  // Any non-zero integer reads as true.
  case 4: AValue = T->FieldByName(QStringLiteral("regInteger")).AsInteger() != 0; break;
  default: break;
  }
}

void TbfwOptionsValueDB::SetValue(const QVariant &AValue)
{
  TDataSet *T = Table();
  if (!T)
    return;
  const int Kind = OptionValueKind(AValue);
  // True means the row was already written and re-read; the dataset path below runs only for a
  // connection of neither kind.
  if (static_cast<TbfwOptionsValuesDB *>(Owner())->WriteByKey(Category(), Key(), Kind, AValue))
    return;
  const bool Found = Find();
  // An empty value deletes the row, and a missing row needs nothing.
  if (Kind == 0) {
    if (Found)
      T->Delete();
    return;
  }
  if (Found)
    T->Edit();
  else {
    T->Append();
    T->FieldByName(QStringLiteral("regCategory")).SetAsInteger(Category());
    T->FieldByName(QStringLiteral("regKey")).SetAsInteger(Key());
  }
  // On failure Cancel takes the dataset out of edit or append before the exception goes on.
  try {
    T->FieldByName(QStringLiteral("regType")).SetAsInteger(Kind);
    T->FieldByName(ValueColumn(Kind)).SetValue(StoredValue(Kind, AValue));
    T->Post();
  } catch (...) {
    T->Cancel();
    throw;
  }
}
