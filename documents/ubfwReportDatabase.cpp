#include "documents/ubfwReportDatabase.h"

#include "framework/ubfwWindows.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"

#include <QFile>
#include <QFileInfo>

TbfwReportDatabase::TbfwReportDatabase(const QString &AFilename, bool ACanCreate, bool AReadOnly)
    : FFilename(AFilename), FReadOnly(AReadOnly), FDB(std::make_unique<TSQLiteConnection>()),
      FItems(std::make_unique<TSQLiteQuery>(FDB.get()))
{
  FItems->SetSQL(QStringLiteral("SELECT * FROM tItem ORDER BY itemID"));
  if (ACanCreate && !AReadOnly && !QFileInfo::exists(FFilename))
    CreateFile();
  Open();
}

TbfwReportDatabase::~TbfwReportDatabase()
{
  FItems.reset();
  FDB.reset();
}

QString TbfwReportDatabase::CreateTableSQL()
{
  // The GUID is found by its exact text, so it compares in binary.
  return QStringLiteral(
      "CREATE TABLE tItem (itemID INTEGER PRIMARY KEY, itemFkParent INTEGER, "
      "itemGID VARCHAR(40) NOT NULL COLLATE BINARY, itemName VARCHAR(100) NOT NULL, itemXML TEXT, "
      "itemReport BLOB, itemType INTEGER, itemState INTEGER, itemVisible INTEGER, itemTag1 INTEGER, "
      "itemTag2 INTEGER, itemTag3 INTEGER)");
}

bool TbfwReportDatabase::CreateFile()
{
  TSQLiteConnection db;
  bool ok = db.Open(FFilename, sofCreate);
  if (ok) {
    try {
      TSQLiteTransaction t(db);
      db.ExecuteOrRaise(CreateTableSQL());
      t.Commit();
    } catch (const ESQLError &) {
      ok = false;
    }
    db.Close();
  }
  if (!ok)
    QFile::remove(FFilename); // a half-made store is none
  return ok;
}

bool TbfwReportDatabase::Active() const { return FDB->Connected(); }

void TbfwReportDatabase::Open()
{
  if (!FDB->Connected() && !FDB->Open(FFilename, FReadOnly ? sofReadOnly : sofReadWrite))
    return;
  if (FItems->Active())
    return;
  try {
    FItems->Open();
  } catch (const Exception &) {
    // Not a store (another file, damaged, no tItem): inactive.
    FItems->Close();
    FItems->ReleaseStatements();
    FDB->Close();
  }
}

bool TbfwReportDatabase::LocateReport(const QUuid &AGID)
{
  if (!Active())
    return false;
  return FItems->Locate(QStringLiteral("itemGID"), GUIDToString(AGID));
}

QString TbfwReportDatabase::GetStandardFilename()
{
  // Program files have no extension here; one would be replaced.
  QString name = QFileInfo(TbfwWindows::GetMyFilename()).fileName();
  const int dot = int(name.lastIndexOf(QLatin1Char('.')));
  if (dot > 0)
    name.truncate(dot);
  return name + QStringLiteral(".qrep");
}
