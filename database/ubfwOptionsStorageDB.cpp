#include "database/ubfwOptionsStorageDB.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwStrings.h"
#include "platform/sql/sqlQuery.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/sql/sqlSQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString RegistryQuery = QStringLiteral("SELECT * FROM tRegistry");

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
  QDir().mkpath(QFileInfo(AFilename).absolutePath());
  QString Error;
  if (QFileInfo::exists(AFilename) && !OpenFile(AFilename, Error)) {
    // A damaged file must not stop the start; it is kept for inspection.
    FMovedAside = MakeUniqueFilename(AFilename + QStringLiteral(".defekt"));
    if (QFile::rename(AFilename, FMovedAside)) {
      ShowMessageDialog(QStringLiteral("Die Optionsdatei \"%1\" ist beschädigt (%2) und wurde nach \"%3\" "
                                       "verschoben. Es wird mit leeren Optionen weitergearbeitet.")
                            .arg(AFilename, Error, FMovedAside),
                        mtWarning, mbOK);
    } else {
      FMovedAside.clear();
      ShowMessageDialog(QStringLiteral("Die Optionsdatei \"%1\" ist beschädigt (%2).").arg(AFilename, Error),
                        mtWarning, mbOK);
      return;
    }
  }
  if (!FDB && !CreateFile(AFilename, Error))
    return; // a store without data: reading finds nothing
  auto Query = std::make_unique<TSQLiteQuery>(FDB.get());
  Query->SetSQL(RegistryQuery);
  try {
    Query->Open();
  } catch (const std::exception &) {
    return;
  }
  FOwnedTable = std::move(Query);
  FTable = FOwnedTable.get();
  SetActive(true);
}

bool TbfwOptionsValuesDB::OpenFile(const QString &AFilename, QString &AError)
{
  auto DB = std::make_unique<TSQLiteConnection>();
  if (!DB->Open(AFilename)) {
    AError = DB->LastErrorMsg();
    return false;
  }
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
    if (!F.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      AError = F.errorString();
      return false;
    }
    F.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  auto DB = std::make_unique<TSQLiteConnection>();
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
  Refresh();
}

TbfwOptionsValuesDB::TbfwOptionsValuesDB(TDataSet *ATable) : FTable(ATable)
{
  SetActive(FTable != nullptr);
  Refresh();
}

TbfwOptionsValuesDB::~TbfwOptionsValuesDB()
{
  // The table goes before the connection it reads from.
  FOwnedTable.reset();
  FDB.reset();
}

void TbfwOptionsValuesDB::Refresh()
{
  if (!FTable || (!FTable->Active() && !(FDB && FDB->Connected())))
    return;
  FTable->Close();
  FTable->Open();
}

std::unique_ptr<TbfwOptionValue> TbfwOptionsValuesDB::CreateItem(int ACategory, int AKey)
{
  return std::make_unique<TbfwOptionsValueDB>(this, ACategory, AKey);
}

// ------------------------------------------------------- TbfwOptionsValueDB

TDataSet *TbfwOptionsValueDB::Table() const
{
  auto *Store = static_cast<TbfwOptionsValuesDB *>(Owner());
  TDataSet *T = Store ? Store->Table() : nullptr;
  return T && T->Active() ? T : nullptr;
}

bool TbfwOptionsValueDB::Find() const
{
  TDataSet *T = Table();
  return T && T->Locate(QStringLiteral("regCategory;regKey"), QVariantList{Category(), Key()});
}

void TbfwOptionsValueDB::GetValue(QVariant &AValue)
{
  AValue = QVariant();
  if (!Find())
    return;
  TDataSet *T = Table();
  switch (T->FieldByName(QStringLiteral("regType")).AsInteger()) {
  case 1: AValue = T->FieldByName(QStringLiteral("regString")).AsString(); break;
  case 2: AValue = T->FieldByName(QStringLiteral("regInteger")).AsInteger(); break;
  case 3: AValue = T->FieldByName(QStringLiteral("regFloat")).AsFloat(); break;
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
  const bool Found = Find();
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
  try {
    T->FieldByName(QStringLiteral("regType")).SetAsInteger(Kind);
    switch (Kind) {
    case 1: T->FieldByName(QStringLiteral("regString")).SetAsString(AValue.toString()); break;
    case 2: T->FieldByName(QStringLiteral("regInteger")).SetAsLargeInt(AValue.toLongLong()); break;
    case 3:
      T->FieldByName(QStringLiteral("regFloat"))
          .SetAsFloat(AValue.metaType() == QMetaType::fromType<Currency>() ? AValue.value<Currency>().ToDouble()
                                                                         : AValue.toDouble());
      break;
    case 4: T->FieldByName(QStringLiteral("regInteger")).SetAsInteger(AValue.toBool() ? 1 : 0); break;
    default: break;
    }
    T->Post();
  } catch (...) {
    T->Cancel();
    throw;
  }
}
