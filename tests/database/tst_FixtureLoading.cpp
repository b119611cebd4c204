// The one loader of fixture scripts, on a calculation database the data
// module made: a row that points nowhere fails the load, whether sqlite3
// refuses it at once or a script switched the check off; the version-21
// dump and the full calculation load cleanly.
#include "CalcDatabaseFixture.h"
#include "DatabaseTestSupport.h"

namespace {

// Sandbox folder shared by every test in this file; each database file the tests make lies under
// it.
const QString kFolder = QStringLiteral("fixture-loading");

// A site 7 and a contract 12 that points to it. The rows that need a parent contract are prefixed
// with this script, so their references have something to point at.
const char *const Contract =
    "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, KeinKundenDok, "
    "LogLocked, ProgRevMajor, ProgRevMinor) VALUES (7, 10, 1, 1, 1, 1, 0, 0, 1, 0);"
    "INSERT INTO tObjektVertrag (ObjektVertragID, FkObjekt, FkStatus, FkArtikelLieferungTyp) VALUES (12, 7, 10, 0);";

} // namespace

class FixtureLoading : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  QString FFile;

private Q_SLOTS:
  // Runs before each data row as well as each test, so every row loads into a fresh copy. The
  // module is disconnected afterwards because the loader gets only the path.
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("load.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    FData.Disconnect();
  }

  void script_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error"); // part of what the loader says; empty: it loads
    QTest::newRow("consistent") << QString::fromLatin1(Contract) +
                                       "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) "
                                       "VALUES (31, 1, 12);"
                                << "";
    // No contract 99 exists, and the check is on, so sqlite3 refuses the insert itself.
    QTest::newRow("orphan refused") << "INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) "
                                       "VALUES (31, 1, 99);"
                                    << "FOREIGN KEY constraint failed";
    QTest::newRow("orphan with the check off")
        << "PRAGMA foreign_keys=OFF; INSERT INTO tObjektVertragBodenbelag (obtID, obtFkBelagstyp, obtFkObjektVertrag) "
           "VALUES (31, 1, 99);"
        << "foreign_key_check: tObjektVertragBodenbelag|31|tObjektVertrag|0";
    // Work position 101 belongs to group 41. Deleting every group leaves that position pointing
    // nowhere, and that must fail the load too.
    QTest::newRow("a room of a deleted group")
        << QString::fromLatin1(Contract) +
               "INSERT INTO tObjektVertragReinigungsgruppe (orgID, orgFkObjektVertrag) VALUES (41, 12);"
               "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkArt, FkAufwandBerechnungsart, "
               "FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, NachBedarf, "
               "NachBestellung, wMo, FkObjektVertragReinigungsgruppe) VALUES (101, 12, 0, -1, 0, 0, 0, 1, 0, 0, 0, 0, 41);"
               "DELETE FROM tObjektVertragReinigungsgruppe;"
        << "FOREIGN KEY constraint failed";
    // An empty script is reported as an error rather than loading nothing silently.
    QTest::newRow("nothing") << "" << "empty fixture script";
  }
  void script()
  {
    QFETCH(QString, script);
    QFETCH(QString, error);
    // An empty result means the script loaded; anything else is the loader's message.
    const QString Said = SQLiteTest::LoadScript(FFile, script.toUtf8());
    // An expected error only has to appear inside the message, which may carry more text around
    // it.
    if (error.isEmpty())
      QCOMPARE(Said, QString());
    else
      QVERIFY2(Said.contains(error), qPrintable(Said));
  }

  void missingFixtureFile()
  {
    // The message names the fixture that could not be read.
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("no-such-fixture.sql")}),
             QStringLiteral("cannot read the fixture no-such-fixture.sql"));
  }

  // The old database dump and the full calculation keep every key.
  void deliveredFixturesLoad()
  {
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("calc-full.sql")}), QString());
    // The version-21 dump goes into a new, empty sandbox file rather than into the copied
    // calculation database.
    const QString V21 = TraloTest::NewSandboxFile(kFolder, QStringLiteral("v21.qldb"));
    QCOMPARE(SQLiteTest::LoadFixtures(V21, {QStringLiteral("calc-v21.sql")}), QString());
    // The version read back comes from the dump itself, so the file was loaded and not upgraded.
    QCOMPARE(SQLiteTest::Sqlite3Script(V21, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo;")),
             QStringLiteral("21"));
  }
};

TRALO_TEST(FixtureLoading)
#include "tst_FixtureLoading.moc"
