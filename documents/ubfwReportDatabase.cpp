#include "documents/ubfwReportDatabase.h"

#include "framework/ubfwDebug.h"
#include "framework/ubfwWindows.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

// The delivered store holds 13 items in 48 KiB; its largest template is
// under 4 KiB. A store of every report a firm could want, pictures in its
// templates included, stays far below these; a file above them is not a
// store but something that would fill the memory or never finish reading.
const qint64 TbfwReportDatabase::MaxFileSize = qint64(64) * 1024 * 1024;
const int TbfwReportDatabase::MaxItems = 10000;
const qint64 TbfwReportDatabase::MaxItemBytes = qint64(64) * 1024 * 1024;
const int TbfwReportDatabase::MaxValueLength = 16 * 1024 * 1024;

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

void TbfwReportDatabase::Refuse(const QString &ADetail)
{
  FItems->Close();
  FItems->ReleaseStatements();
  FDB->Close();
  FLastError = QStringLiteral("Der Berichtsspeicher \"%1\" ist beschädigt oder zu gross.").arg(FFilename);
  bfwDebug().Write(dlError, FLastError + QStringLiteral(" ") + ADetail, QStringLiteral("Report"));
}

void TbfwReportDatabase::Open()
{
  if (FItems->Active())
    return;
  if (!FDB->Connected()) {
    if (QFileInfo(FFilename).size() > MaxFileSize)
      return Refuse(QStringLiteral("Die Datei hat %1 Bytes.").arg(QFileInfo(FFilename).size()));
    if (!FDB->Open(FFilename, FReadOnly ? sofImmutable : sofReadWrite))
      return;
  }
  try {
    FDB->SetMaxValueLength(MaxValueLength);
    // A view named tItem may recurse without end, a trigger may write.
    const QStringList foreign = FDB->ViewsAndTriggers();
    if (!foreign.isEmpty())
      return Refuse(QStringLiteral("Er enthält Sichten oder Trigger: %1").arg(foreign.join(QStringLiteral(", "))));
    FItems->SetReadLimits(MaxItems, MaxItemBytes);
    FItems->Open();
    // The print system reads these by name; a table without one is no store.
    for (const char *Column : {"itemID", "itemFkParent", "itemGID", "itemName", "itemXML", "itemReport", "itemType",
                               "itemState", "itemVisible", "itemTag1", "itemTag2", "itemTag3"})
      if (!FItems->FindField(QLatin1String(Column)))
        return Refuse(QStringLiteral("Die Spalte %1 fehlt.").arg(QLatin1String(Column)));
  } catch (const ESQLError &e) {
    if (e.Code() == SQLITE_TOOBIG)
      return Refuse(e.Message());
    // Not a store (another file, damaged, no tItem): inactive, as a missing one.
    FItems->Close();
    FItems->ReleaseStatements();
    FDB->Close();
  } catch (const Exception &) {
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
