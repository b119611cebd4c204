/*
 * Opens an SQLite file holding tResource, creating it with TableScript when asked, and keeps one
 * query over every row that leaves out the three data columns. FActive records that the connection
 * and that query are both open, and every accessor returns an empty result while it is false.
 * DataBlob, DataText and DataRichText run a separate query by the current row's resID, so they
 * follow whatever row the query, its category filter or LocateItem last moved to. The resource
 * password is a process-wide string behind a mutex, independent of any open file.
 */
#include "ubfwAppResourceFile.h"

#include "framework/ubfwWindows.h"
#include "platform/rtl/rtlGuid.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

// A function-local static, built on first call; C++ makes that first construction thread-safe, so
// the mutex exists before any getter or setter locks it.
QMutex &PasswordMutex()
{
  static QMutex M;
  return M;
}

// Shared by bfwAppResourcePassword and bfwSetAppResourcePassword; both touch it only while holding
// PasswordMutex.
QString &PasswordSetting()
{
  static QString Password = QStringLiteral("qR7#vL2m-Xp9!tZ4 wK8@nB3$hF6%jD1&sG5*cV0+yT2eU");
  return Password;
}

// Looks texts up under the context TbfwAppResourceFile, so the category names below are translated
// as that class's texts.
QString Tr(const char *AText) { return QCoreApplication::translate("TbfwAppResourceFile", AText); }

} // namespace

QString bfwAppResourcePassword()
{
  QMutexLocker Lock(&PasswordMutex());
  return PasswordSetting();
}

void bfwSetAppResourcePassword(const QString &APassword)
{
  QMutexLocker Lock(&PasswordMutex());
  PasswordSetting() = APassword;
}

QString TbfwAppResourceFile::GetStandardFilename() { return TbfwWindows::GetMyFilenameINI(QStringLiteral("qres")); }

QString TbfwAppResourceFile::TableScript()
{
  // resGID keeps the binary collation: LocateItem compares it exactly. The
  // data columns come last: SQLite reads a row's columns in order, and a
  // column behind a large blob would make it walk the blob's overflow pages.
  return QStringLiteral(
      "CREATE TABLE tResource (\n"
      "  resID INTEGER NOT NULL CONSTRAINT PK_tResource PRIMARY KEY AUTOINCREMENT,\n"
      "  resGID VARCHAR(40) NOT NULL,\n"
      "  resInternalName VARCHAR(50) COLLATE NOCASE,\n"
      "  resType INTEGER,\n"
      "  resCategory INTEGER NOT NULL,\n"
      "  resGroup VARCHAR(50) COLLATE NOCASE,\n"
      "  resSort INTEGER,\n"
      "  resVersion INTEGER,\n"
      "  resUpdateStamp DATETIME,\n"
      "  resParam1 INTEGER,\n"
      "  resParam2 INTEGER,\n"
      "  resParam3 VARCHAR(50) COLLATE NOCASE,\n"
      "  resParam4 VARCHAR(50) COLLATE NOCASE,\n"
      "  resLCID INTEGER NOT NULL DEFAULT 2055,\n"
      "  resState SMALLINT NOT NULL DEFAULT 0,\n"
      "  resDataFile BLOB,\n"
      "  resDataText TEXT COLLATE NOCASE,\n"
      "  resDataRichText BLOB\n"
      ");\n"
      "CREATE INDEX IX_Category ON tResource (resCategory);\n"
      "CREATE INDEX IX_CategoryGroup ON tResource (resCategory, resGroup);\n");
}

TbfwAppResourceFile::TbfwAppResourceFile(const QString &AFilename, bool ACanCreate, bool AReadOnly)
    : FFilename(AFilename)
{
  // Filled before any attempt to open, so Categories() lists all five even when the file cannot be
  // used.
  FCategories = {{rcQuickHelp, Tr("Schnellhilfe Texte")},
                 {rcTemplatesFirm, Tr("Vorlagen - Mandant")},
                 {rcTemplatesManufacturer, Tr("Vorlagen - Herstellertexte")},
                 {rcECommerce, Tr("E-Commerce")},
                 {rcOfflineTemplates, Tr("Offline-Vorlagen")}};
  FItems = std::make_unique<TSQLiteQuery>(&FDB);

  // Only a missing file is made; an existing one, even an empty or damaged one, is left as it is.
  if (ACanCreate && !AReadOnly && !QFileInfo::exists(AFilename)) {
    bool Made = false;
    if (FDB.Open(AFilename, sofCreate)) {
      try {
        // Made turns true only after Commit; any exception from the script skips it.
        TSQLiteTransaction T(FDB);
        FDB.ExecuteOrRaise(TableScript());
        T.Commit();
        Made = true;
      } catch (const std::exception &) {
      }
    }
    // Closed in every case: the file is opened again below with the mode the caller chose.
    FDB.Close();
    // A file without its table would count as damaged from now on.
    if (!Made)
      QFile::remove(AFilename);
  }

  // Read-only means the delivered file: nothing may appear beside it, not
  // even the -wal/-shm pair a WAL-mode file asks for.
  if (!FDB.Open(AFilename, AReadOnly ? sofImmutable : sofReadWrite))
    return;
  try {
    // An SQLite file without tResource counts as not ours: the connection is closed and Active
    // stays false.
    if (!FDB.TableExists(QStringLiteral("tResource"))) {
      FDB.Close();
      return;
    }
    FItems->SetSQL(QStringLiteral(
        "SELECT resID, resGID, resInternalName, resType, resCategory, resGroup, resSort, resVersion, "
        "resUpdateStamp, resParam1, resParam2, resParam3, resParam4, resLCID, resState FROM tResource ORDER BY resID"));
    // FActive is set only after Open succeeded, so an exception here leaves it false.
    FItems->Open();
    FActive = true;
  } catch (const std::exception &) {
    // Not a database, or not ours.
    FItems->Close();
    FDB.Close();
  }
}

TbfwAppResourceFile::~TbfwAppResourceFile()
{
  // The query goes before the connection it runs on.
  FItems.reset();
  FDB.Close();
}

void TbfwAppResourceFile::SetCategoryFilter(int ACategory)
{
  // Stored even while inactive, so CategoryFilter() reports it, but then nothing is filtered.
  FCategoryFilter = ACategory;
  if (!FActive)
    return;
  // Filtering is switched off before the filter text changes and on again only for a nonzero
  // category: 5 gives "resCategory = 5" with filtering on, while 0 leaves the text "resCategory =
  // 0" unused and shows every row.
  FItems->SetFiltered(false);
  FItems->SetFilter(QStringLiteral("resCategory = %1").arg(ACategory));
  FItems->SetFiltered(ACategory != 0);
  FItems->First();
}

bool TbfwAppResourceFile::LocateItem(const QUuid &AGID)
{
  return FActive && FItems->Locate(QStringLiteral("resGID"), GUIDToString(AGID));
}

QUuid TbfwAppResourceFile::DataID() const
{
  if (!FActive || FItems->IsEmpty())
    return QUuid();
  return StringToGUID(FItems->FieldByName(QStringLiteral("resGID")).AsString());
}

// Reads one column of the current row by its resID with a query of its own, leaving Items where it
// is. The column name is put into the SQL text, so only the fixed names of the three Data methods
// are passed. Any database error gives an invalid QVariant, which the callers turn into an empty
// byte array or string.
QVariant TbfwAppResourceFile::CurrentData(const char *AColumn)
{
  if (!FActive || FItems->IsEmpty())
    return QVariant();
  try {
    // The column is one of ours, never outside text.
    return FDB.QueryValue(QStringLiteral("SELECT %1 FROM tResource WHERE resID = ?").arg(QLatin1String(AColumn)),
                          {FItems->FieldByName(QStringLiteral("resID")).AsLargeInt()});
  } catch (const std::exception &) {
    return QVariant();
  }
}

QByteArray TbfwAppResourceFile::DataBlob() { return CurrentData("resDataFile").toByteArray(); }

QString TbfwAppResourceFile::DataText() { return CurrentData("resDataText").toString(); }

QByteArray TbfwAppResourceFile::DataRichText() { return CurrentData("resDataRichText").toByteArray(); }
