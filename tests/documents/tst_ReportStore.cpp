// The report store: the builder's output judged by sqlite3, lookups on a
// store that sqlite3 wrote, and stores that cannot be opened.
#include "TraloTest.h"

#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwWindows.h"
#include "platform/sql/sqlQuery.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

namespace {

// Tests the report store: the builder's output checked by sqlite3, lookups in and refusals of
// stores that sqlite3 wrote, and files that must stay untouched. Each test gets a freshly emptied
// sandbox folder from Dir, writes its input (a manifest through WriteManifest, or a sqlite3
// script), then opens it with TbfwReportDatabase or TbfwReportStoreBuilder and compares rows,
// errors and SHA-256 checksums. The three fixed GUIDs are upper-case and braced, because the
// builder refuses any other form and lookups compare the stored text exactly.
const QString kFolder = QStringLiteral("{11111111-AAAA-4000-8000-000000000001}");
const QString kSub = QStringLiteral("{11111111-AAAA-4000-8000-000000000002}");
const QString kReport = QStringLiteral("{11111111-AAAA-4000-8000-000000000003}");

QString Dir(const QString &AName)
{
  // Removing and recreating the folder gives every call, and so every data row of a test, an empty
  // folder, so the folder listings compared later see only what that run left.
  const QString d = TraloTest::SandboxFolder(QStringLiteral("store/") + AName);
  QDir(d).removeRecursively();
  QDir().mkpath(d);
  return d;
}

QByteArray Checksum(const QString &AFile)
{
  // A SHA-256 of the whole file lets tests prove that opening a store left every byte as it was.
  return QCryptographicHash::hash(TraloTest::ReadFile(AFile), QCryptographicHash::Sha256);
}

// A manifest with a folder, a sub-folder and a report in it; AReports
// replaces the report element.
QString WriteManifest(const QString &ADir, const QString &AReports = QString())
{
  // The explicit length 19 (8 for the opening tag, 2 raw bytes, 9 for the closing tag) keeps the
  // non-UTF-8 byte 0xff, so the test sees whether the template reaches itemReport byte for byte.
  TraloTest::WriteFile(ADir + QStringLiteral("/vorlagen/a.qrept"), QByteArray("<report>\x01\xff</report>", 19));
  // The default report lives in the sub-folder kSub and sets state, visible and all three tags, so
  // every column the builder fills has a non-default value to check.
  const QString reports =
      AReports.isEmpty()
          ? QStringLiteral("<report gid=\"%1\" name=\"Übersicht\" folder=\"%2\" template=\"vorlagen/a.qrept\" "
                           "state=\"1\" visible=\"0\" tag1=\"2\" tag2=\"-7\" tag3=\"9\">"
                           "<definition><root><options><stylesheet>{B34F617F-F160-45FD-83CB-14EB0A994BA6}"
                           "</stylesheet></options></root></definition></report>")
                .arg(kReport, kSub)
          : AReports;
  const QString manifest = ADir + QStringLiteral("/store.xml");
  // kFolder comes first and kSub names it as parent, so the builder meets the parent before its
  // child; the report element follows both.
  TraloTest::WriteFile(manifest, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>\n"
                                                "<folder gid=\"%1\" name=\"Offerte\"/>\n"
                                                "<folder gid=\"%2\" name=\"Drucksachen\" parent=\"%1\" tag1=\"1\"/>\n"
                                                "%3\n</store>\n")
                                     .arg(kFolder, kSub, reports)
                                     .toUtf8());
  return manifest;
}

// A store written by sqlite3 alone.
QString Sqlite3Store(const QString &AFile, const QString &ARows)
{
  // sqlite3 would add to an existing file, so it is deleted first; the script is the table from
  // CreateTableSQL followed by ARows, and the returned text is sqlite3's output, which is empty on
  // success.
  QFile::remove(AFile);
  return SQLiteTest::Sqlite3Script(AFile, TbfwReportDatabase::CreateTableSQL() + QStringLiteral(";\n") + ARows);
}

} // namespace

// Each private slot is one QtTest test; a slot ending in _data supplies the rows that the slot of
// the same name fetches with QFETCH.
class ReportStore : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void BuilderOutputReadBySqlite3()
  {
    const QString d = Dir(QStringLiteral("build"));
    const QString out = d + QStringLiteral("/out/TraloCalculation.qrep");
    TbfwReportStoreBuilder b;
    // The output folder "out" does not exist yet, so Build must create it.
    QVERIFY2(b.Build(WriteManifest(d), out), qPrintable(b.LastError()));
    // Expected rows: itemID follows manifest order (0, 1, 2), itemFkParent is the parent's itemID
    // or -1 at the top, folders have type 1 and a NULL itemXML, and the report has type 10, its
    // <root> element from <definition> as itemXML, and the template bytes as hex.
    QCOMPARE(SQLiteTest::Sqlite3Script(
                 out, QStringLiteral("PRAGMA integrity_check; SELECT itemID, itemFkParent, itemGID, itemName, "
                                     "itemType, itemState, itemVisible, itemTag1, itemTag2, itemTag3, "
                                     "coalesce(itemXML, 'NULL'), hex(itemReport) FROM tItem ORDER BY itemID;")),
             QStringLiteral("ok\n"
                            "0|-1|%1|Offerte|1|0|0|0|0|0|NULL|\n"
                            "1|0|%2|Drucksachen|1|0|0|1|0|0|NULL|\n"
                            "2|1|%3|Übersicht|10|1|0|2|-7|9|<root><options><stylesheet>"
                            "{B34F617F-F160-45FD-83CB-14EB0A994BA6}</stylesheet></options></root>|%4")
                 .arg(kFolder, kSub, kReport,
                      QString::fromLatin1(QByteArray("<report>\x01\xff</report>", 19).toHex().toUpper())));
    // The GUID column compares exactly.
    QCOMPARE(SQLiteTest::Sqlite3Script(out, QStringLiteral("SELECT count(*) FROM tItem WHERE itemGID = lower('%1');")
                                                .arg(kReport)),
             QStringLiteral("0"));
    // Only the store is left in the output folder, with no temporary or journal file beside it.
    QCOMPARE(QDir(d + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("TraloCalculation.qrep")});
  }

  void BuilderRefuses_data()
  {
    QTest::addColumn<QString>("Reports");
    QTest::addColumn<QString>("Message");
    const QString tpl = QStringLiteral("template=\"vorlagen/a.qrept\"");
    // kSub is already taken by the sub-folder, so a report reusing it is a duplicate even though
    // the kinds differ.
    QTest::newRow("duplicate GUID") << QStringLiteral("<report gid=\"%1\" name=\"R\" %2/>").arg(kSub, tpl)
                                    << QStringLiteral("steht schon");
    QTest::newRow("lower-case GUID") << QStringLiteral("<report gid=\"%1\" name=\"R\" %2/>").arg(kReport.toLower(), tpl)
                                     << QStringLiteral("Grossbuchstaben");
    // mid(1, 36) strips the braces but keeps the upper-case digits, so the same message as the
    // lower-case row is expected.
    QTest::newRow("no braces") << QStringLiteral("<report gid=\"%1\" name=\"R\" %2/>").arg(kReport.mid(1, 36), tpl)
                               << QStringLiteral("Grossbuchstaben");
    QTest::newRow("unknown folder")
        << QStringLiteral("<report gid=\"%1\" name=\"R\" folder=\"{11111111-AAAA-4000-8000-000000000009}\" %2/>")
               .arg(kReport, tpl)
        << QStringLiteral("nicht bekannt");
    // The second report names the first report's GID as its folder; a report is not accepted as a
    // parent, so it reads as an unknown folder.
    QTest::newRow("report as folder")
        << QStringLiteral("<report gid=\"%1\" name=\"R\" %2/><report gid=\"{11111111-AAAA-4000-8000-000000000004}\" "
                          "name=\"S\" folder=\"%1\" %2/>")
               .arg(kReport, tpl)
        << QStringLiteral("nicht bekannt");
    // <root> is never closed, so the definition cannot be parsed.
    QTest::newRow("malformed XML") << QStringLiteral("<report gid=\"%1\" name=\"R\" %2><definition><root>"
                                                     "</definition></report>")
                                          .arg(kReport, tpl)
                                   << QStringLiteral("kein gültiges XML");
    QTest::newRow("not a number") << QStringLiteral("<report gid=\"%1\" name=\"R\" tag1=\"zwei\" %2/>").arg(kReport, tpl)
                                  << QStringLiteral("keine Zahl");
    QTest::newRow("missing template") << QStringLiteral("<report gid=\"%1\" name=\"R\" template=\"fehlt.qrept\"/>")
                                             .arg(kReport)
                                      << QStringLiteral("fehlt");
    // The path climbs out of the manifest's folder, which is refused as a location.
    QTest::newRow("template outside")
        << QStringLiteral("<report gid=\"%1\" name=\"R\" template=\"../store.xml\"/>").arg(kReport)
        << QStringLiteral("nicht im Ordner");
    QTest::newRow("no name") << QStringLiteral("<report gid=\"%1\" %2/>").arg(kReport, tpl) << QStringLiteral("Name");
  }
  void BuilderRefuses()
  {
    QFETCH(QString, Reports);
    QFETCH(QString, Message);
    const QString d = Dir(QStringLiteral("refuse"));
    const QString out = d + QStringLiteral("/TraloCalculation.qrep");
    // An old store is put in place first so the test can show that a failed build leaves it
    // intact.
    TraloTest::WriteFile(out, QByteArray("der alte Stand"));
    TbfwReportStoreBuilder b;
    QVERIFY(!b.Build(WriteManifest(d, Reports), out));
    QVERIFY2(b.LastError().contains(Message), qPrintable(b.LastError()));
    QCOMPARE(TraloTest::ReadFile(out), QByteArray("der alte Stand"));
    // Only the manifest and the old store remain: a failed build leaves no half-written or
    // temporary file; the listing is in QDir's default order by name, ignoring case.
    QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("store.xml"), QStringLiteral("TraloCalculation.qrep")}));
  }

  // The program's own store, made by the tool as the build does.
  void Tool()
  {
    const QString d = Dir(QStringLiteral("tool"));
    const QString out = d + QStringLiteral("/TraloCalculation.qrep");
    QByteArray stdOut, stdErr;
    // The build tool gets the shipped manifest and the output path as arguments and must exit with
    // 0.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_QREP_BUILD),
                                   {TraloTest::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), out}, &stdOut,
                                   &stdErr),
             0);
    // The shipped manifest gives 2 folders (type 1) and 11 reports (type 10), which is why the
    // store must then show 13 items.
    QCOMPARE(SQLiteTest::Sqlite3Script(out, QStringLiteral("SELECT itemType, count(*) FROM tItem GROUP BY itemType;")),
             QStringLiteral("1|2\n10|11"));
    // The arguments are not-create and read-only, as in the other tests that open an existing
    // store.
    TbfwReportDatabase store(out, false, true);
    QVERIFY(store.Active());
    QVERIFY(store.LastError().isEmpty());
    QCOMPARE(store.Items()->RecordCount(), 13);
    // A report element with no attributes makes the tool fail with exit code 1 and an error
    // prefixed with its name on stderr.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_QREP_BUILD),
                                   {WriteManifest(d, QStringLiteral("<report/>")), out}, &stdOut, &stdErr),
             1);
    QVERIFY2(stdErr.contains("qrep-build:"), stdErr.constData());
  }

  void LocateReport_data()
  {
    QTest::addColumn<QString>("GID");
    QTest::addColumn<QString>("Name");
    QTest::newRow("exact") << QStringLiteral("{22222222-BBBB-4000-8000-000000000001}") << QStringLiteral("Eins");
    // Both rows carry the same GID with itemID 7 and 3, and the one with itemID 3 is expected
    // although it is inserted later, so a lookup takes the lowest itemID.
    QTest::newRow("first of two, in itemID order")
        << QStringLiteral("{22222222-BBBB-4000-8000-000000000002}") << QStringLiteral("Zwei-a");
    // The row is stored with lower-case digits; the lookup does not match it, in line with the
    // exact GID comparison checked in BuilderOutputReadBySqlite3.
    QTest::newRow("stored in lower case") << QStringLiteral("{22222222-BBBB-4000-8000-0000000000AB}") << QString();
    QTest::newRow("never stored") << QStringLiteral("{22222222-BBBB-4000-8000-000000000009}") << QString();
  }
  void LocateReport()
  {
    QFETCH(QString, GID);
    QFETCH(QString, Name);
    const QString f = Dir(QStringLiteral("locate")) + QStringLiteral("/s.qrep");
    // Rows are inserted out of itemID order, so insertion order cannot explain which duplicate is
    // found.
    QCOMPARE(Sqlite3Store(f, QStringLiteral(
                                 "INSERT INTO tItem (itemID, itemFkParent, itemGID, itemName, itemType) VALUES "
                                 "(7, -1, '{22222222-BBBB-4000-8000-000000000002}', 'Zwei-b', 10), "
                                 "(0, -1, '{22222222-BBBB-4000-8000-000000000001}', 'Eins', 10), "
                                 "(3, -1, '{22222222-BBBB-4000-8000-000000000002}', 'Zwei-a', 10), "
                                 "(4, -1, '{22222222-bbbb-4000-8000-0000000000ab}', 'klein', 10);")),
             QString());
    TbfwReportDatabase store(f, false, true);
    QVERIFY(store.Active());
    // LocateReport returns whether a row matched and, on success, leaves Items() on that row,
    // which the name check then reads.
    QCOMPARE(store.LocateReport(QUuid(GID)), !Name.isEmpty());
    if (!Name.isEmpty())
      QCOMPARE(store.Items()->FieldByName(QStringLiteral("itemName")).AsString(), Name);
  }

  void MissingFileLeavesNoFile()
  {
    const QString d = Dir(QStringLiteral("missing"));
    const QString f = d + QStringLiteral("/fehlt.qrep");
    // Without ACanCreate neither a read-only nor a writable open may create the file, and a lookup
    // on the inactive store fails.
    for (bool readOnly : {true, false}) {
      TbfwReportDatabase store(f, false, readOnly);
      QVERIFY(!store.Active());
      QVERIFY(!store.LocateReport(QUuid(kReport)));
      QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // Only ACanCreate makes one, with its table.
    {
      // The inner block closes the store before sqlite3 reads the file.
      TbfwReportDatabase store(f, true, false);
      QVERIFY(store.Active());
      QCOMPARE(store.Items()->RecordCount(), 0);
    }
    // The new file holds exactly one schema object, the tItem table.
    QCOMPARE(SQLiteTest::Sqlite3Script(f, QStringLiteral("SELECT name FROM sqlite_master;")), QStringLiteral("tItem"));
  }

  void RandomBytesGiveAnInactiveStore()
  {
    const QString f = Dir(QStringLiteral("random")) + QStringLiteral("/kaputt.qrep");
    // 8192 random bytes almost surely lack a valid database header, so the file is not a database.
    QByteArray bytes(8192, '\0');
    for (char &c : bytes)
      c = char(QRandomGenerator::global()->bounded(256));
    TraloTest::WriteFile(f, bytes);
    for (bool readOnly : {true, false}) {
      // ACanCreate is true here: an existing file that is not a database is neither replaced nor
      // repaired, whether read-only or not.
      TbfwReportDatabase store(f, true, readOnly);
      QVERIFY(!store.Active());
      QVERIFY(!store.LocateReport(QUuid(kReport)));
    }
    QCOMPARE(TraloTest::ReadFile(f), bytes);
  }

  // A store the print system opened read-only refuses writes and stays as
  // it was.
  void ReadOnlyStoreRefusesWrites()
  {
    const QString f = Dir(QStringLiteral("readonly")) + QStringLiteral("/s.qrep");
    QCOMPARE(Sqlite3Store(f, QStringLiteral("INSERT INTO tItem (itemID, itemGID, itemName) VALUES "
                                            "(0, '{22222222-BBBB-4000-8000-000000000001}', 'Eins');")),
             QString());
    const QByteArray before = Checksum(f);
    {
      // ACanCreate is true but the store is read-only, which must still prevent any write.
      TbfwReportDatabase store(f, true, true);
      QVERIFY(store.Active());
      QVERIFY(store.LocateReport(QUuid(QStringLiteral("{22222222-BBBB-4000-8000-000000000001}"))));
      store.Items()->Edit();
      store.Items()->FieldByName(QStringLiteral("itemName")).SetAsString(QStringLiteral("Geändert"));
      // The edited row cannot be posted; Cancel drops the pending change so the dataset leaves
      // edit mode before the store is closed.
      QVERIFY_THROWS_EXCEPTION(ESQLError, store.Items()->Post());
      store.Items()->Cancel();
      // A direct DELETE on the connection fails as well.
      QVERIFY(!store.Connection()->Execute(QStringLiteral("DELETE FROM tItem")));
    }
    QCOMPARE(Checksum(f), before);
    QCOMPARE(SQLiteTest::Sqlite3Script(f, QStringLiteral("SELECT itemName FROM tItem;")), QStringLiteral("Eins"));
  }

  // A store from outside that would read without end, write when read, or
  // fill the memory is refused: inactive as a missing one, with a German
  // text, the detail in the debug channel, and the file and its folder
  // untouched.
  void refusedStores_data()
  {
    // Each script builds an existing file, so the refusal cannot come from a missing store.
    QTest::addColumn<QString>("Script"); // makes the store with sqlite3
    QTest::addColumn<QString>("Detail"); // part of the debug channel's text
    const QString columns = QStringLiteral("itemID, itemFkParent, itemGID, itemName, itemXML, itemReport, itemType, "
                                           "itemState, itemVisible, itemTag1, itemTag2, itemTag3");
    // The recursive CTE has no stop condition, so reading the view tItem would never end.
    QTest::newRow("endless recursive view named tItem")
        << QStringLiteral("CREATE VIEW tItem AS WITH RECURSIVE c(%1) AS (SELECT 0, -1, 'g', 'n', '', x'00', 10, 0, 0, "
                          "0, 0, 0 UNION ALL SELECT itemID + 1, -1, 'g', 'n', '', x'00', 10, 0, 0, 0, 0, 0 FROM c) "
                          "SELECT * FROM c;")
               .arg(columns)
        << "view tItem";
    // The trigger deletes every row after any update, so a store that updated an item would
    // rewrite the file.
    QTest::newRow("trigger") << TbfwReportDatabase::CreateTableSQL() +
                                    QStringLiteral(";\nCREATE TRIGGER tWeg AFTER UPDATE ON tItem BEGIN DELETE FROM "
                                                   "tItem; END;\n")
                             << "trigger tWeg";
    // n runs from 0 to MaxItems, so MaxItems + 1 rows are inserted, one more than allowed.
    QTest::newRow("more items than any store") << TbfwReportDatabase::CreateTableSQL() +
                                                      QStringLiteral(";\nWITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT "
                                                                     "n + 1 FROM c WHERE n < %1) INSERT INTO tItem "
                                                                     "(itemID, itemGID, itemName) SELECT n, 'g', 'n' "
                                                                     "FROM c;\n")
                                                          .arg(TbfwReportDatabase::MaxItems)
                                               << "Zeilen";
    // Generated columns take no room in the file, but all the more in memory.
    QTest::newRow("more bytes than any store")
        << QStringLiteral("CREATE TABLE tItem (itemID INTEGER PRIMARY KEY, itemGID TEXT, itemName TEXT, itemXML TEXT "
                          "GENERATED ALWAYS AS (printf('%.*c', 8000000, 'x')) VIRTUAL);\n"
                          "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 9) "
                          "INSERT INTO tItem (itemID, itemGID, itemName) SELECT n, 'g', 'n' FROM c;\n")
        << "MB Text";
    // The generated blob is one byte over MaxValueLength.
    QTest::newRow("one value larger than any template")
        << QStringLiteral("CREATE TABLE tItem (itemID INTEGER PRIMARY KEY, itemGID TEXT, itemName TEXT, itemReport "
                          "BLOB GENERATED ALWAYS AS (zeroblob(%1)) VIRTUAL);\n"
                          "INSERT INTO tItem (itemID, itemGID, itemName) VALUES (0, 'g', 'n');\n")
               .arg(TbfwReportDatabase::MaxValueLength + 1)
        << "too big";
    // Replacing every itemGID in the table SQL renames the column, so the column the print system
    // reads is absent.
    QTest::newRow("a column the print system reads is missing")
        << QString(TbfwReportDatabase::CreateTableSQL()).replace(QStringLiteral("itemGID"), QStringLiteral("itmeGID")) +
               QStringLiteral(";\nINSERT INTO tItem (itemID, itmeGID, itemName) VALUES (0, 'g', 'n');\n")
        << "itemGID";
    // A blob of MaxFileSize bytes alone, plus the database's own pages, makes the file larger than
    // MaxFileSize.
    QTest::newRow("larger file than any store")
        << TbfwReportDatabase::CreateTableSQL() +
               QStringLiteral(";\nINSERT INTO tItem (itemID, itemGID, itemName, itemReport) VALUES (0, 'g', 'n', "
                              "zeroblob(%1));\n")
                   .arg(TbfwReportDatabase::MaxFileSize)
        << "Bytes";
  }
  void refusedStores()
  {
    QFETCH(QString, Script);
    QFETCH(QString, Detail);
    const QString d = Dir(QStringLiteral("refused"));
    const QString f = d + QStringLiteral("/fremd.qrep");
    // sqlite3 prints nothing when the script succeeds.
    QCOMPARE(SQLiteTest::Sqlite3Script(f, Script), QString());
    const QByteArray before = Checksum(f);
    QStringList debug;
    // The sink gathers the debug channel's messages in debug; the previous sink is kept to put
    // back after the store is closed.
    const TbfwDebugSink old = bfwDebug().SetSink([&](const TbfwDebugMessage &M) { debug << M.Text; });
    {
      TbfwReportDatabase store(f, false, true);
      QVERIFY(!store.Active());
      // Every refusal gives the same German message with the file path; only the debug text names
      // the cause.
      QCOMPARE(store.LastError(),
               QStringLiteral("Der Berichtsspeicher \"%1\" ist beschädigt oder zu gross.").arg(f));
      QVERIFY(!store.LocateReport(QUuid(kReport)));
    }
    bfwDebug().SetSink(old);
    QCOMPARE(debug.size(), 1); // an error: shown without a debug level set
    QVERIFY2(debug.first().contains(Detail), qPrintable(debug.first()));
    QCOMPARE(Checksum(f), before);
    // No journal, WAL or lock file is left beside the store.
    QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fremd.qrep")});
  }

  // A store in WAL mode is read without the journal and lock files that a
  // read-only open of it would otherwise leave beside it.
  void storeLeavesNoFilesBehind()
  {
    const QString d = Dir(QStringLiteral("wal"));
    const QString f = d + QStringLiteral("/s.qrep");
    // Setting journal_mode prints "wal", which is the only output expected from the script.
    QCOMPARE(SQLiteTest::Sqlite3Script(f, QStringLiteral("PRAGMA journal_mode = WAL;\n") +
                                              TbfwReportDatabase::CreateTableSQL() +
                                              QStringLiteral(";\nINSERT INTO tItem (itemID, itemGID, itemName) VALUES "
                                                             "(0, '%1', 'Eins');")
                                                  .arg(kReport)),
             QStringLiteral("wal"));
    // After sqlite3 exits, the file stands alone, so any file seen later comes from the store.
    QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("s.qrep")});
    const QByteArray before = Checksum(f);
    {
      TbfwReportDatabase store(f, false, true);
      QVERIFY(store.Active());
      QVERIFY(store.LastError().isEmpty());
      QVERIFY(store.LocateReport(QUuid(kReport)));
      // While the store is open and has found a report, the folder still holds only the store.
      QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("s.qrep")});
    }
    QCOMPARE(Checksum(f), before);
  }

  void StandardFilename()
  {
    // The standard name is the program's base name with ".qrep" and no folder, taken from the file
    // name set here.
    TbfwWindows::SetMyFilename(QStringLiteral("/opt/tralo/TraloCalculation"));
    QCOMPARE(TbfwReportDatabase::GetStandardFilename(), QStringLiteral("TraloCalculation.qrep"));
    // The name is cleared again so later tests do not see this path.
    TbfwWindows::SetMyFilename(QString());
  }
};

TRALO_TEST(ReportStore)
#include "tst_ReportStore.moc"
