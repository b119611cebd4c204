// Upgrading calculation database files on SQLite: the version-21 fixture
// brought to 22, a script that fails half-way, steps that may fail, and
// table rebuilds inside a script's transaction; judged by the sqlite3 command.
#include "DatabaseTestSupport.h"
#include "database/sqlxCore.h"
#include "database/uCalcDatabase.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>

namespace {

// Each test's database file is placed in the "upgrade" sandbox folder.
QString NewFile(const QString &AName)
{
  return TraloTest::NewSandboxFile(QStringLiteral("upgrade"), AName);
}

QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

// The version-21 fixture as a database file, made by the sqlite3 command.
QString FixtureV21(const QString &AName)
{
  return DatabaseTest::Version21File(NewFile(AName));
}

// SQL that lists every row of every table with the columns the file has
// now; run again after an upgrade, an added column does not count, a lost
// or changed value does.
QString DataOf(const QString &AFile, const QStringList &ATables)
{
  QStringList Query;
  // One count line per table, with the name once as a literal and once as a quoted name, so a lost
  // row shows up with its table.
  for (const QString &T : ATables)
    Query << QStringLiteral("SELECT %1, count(*) FROM %2;").arg(QuoteLiteral(T), QuoteNameSQLite(T));
  // The sqlite3 command writes one SELECT per user table from the columns that table has now. For
  // a table t with columns a and b it prints SELECT quote("a")||'|'||quote("b") FROM "t" ORDER BY
  // rowid; because the doubled quotes in ||''|''|| become single quotes. Tables named sqlite% are
  // left out.
  const QString Selects = Sqlite3(
      AFile, QStringLiteral("SELECT 'SELECT ' || (SELECT group_concat('quote(\"' || name || '\")', '||''|''||') "
                            "FROM pragma_table_info(m.name)) || ' FROM \"' || m.name || '\" ORDER BY rowid;' "
                            "FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' "
                            "ORDER BY m.name;"));
  // The count lines come first, then the generated SELECTs, one per line; Rows runs the whole text
  // in one sqlite3 call.
  return Query.join(QLatin1Char('\n')) + QStringLiteral("\n") + Selects;
}

QString Rows(const QString &AFile, const QString &ASelects)
{
  return Sqlite3(AFile, ASelects);
}

QStringList FixtureTables(const QString &AFile)
{
  // The output has one table name per line.
  return Sqlite3(AFile, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite%' ORDER BY name;"))
      .split(QLatin1Char('\n'));
}

// Adds a step element to script AVersion of ASchema (the script is created
// when missing).
TXMLNode AddStep(TsqlxFile &ASchema, int AVersion, const QString &AElement)
{
  // ScriptNode gives a null node when no script has this version. A new script is then appended at
  // the end of <scripts> with only dbversion and date, so it follows the shipped scripts.
  TXMLNode Script = ASchema.ScriptNode(AVersion);
  if (!Script) {
    Script = ASchema.RootNode().SelectSingleNode(QStringLiteral("scripts")).AppendElement(QStringLiteral("script"));
    Script.SetAttribute(QStringLiteral("dbversion"), QString::number(AVersion));
    Script.SetAttribute(QStringLiteral("date"), QStringLiteral("2024-01-01"));
  }
  // Because the step is appended last, it runs after every step already in the script.
  return Script.AppendElement(AElement);
}

TXMLNode AddRunSQL(TsqlxFile &ASchema, int AVersion, const QString &ASQL, bool AIgnoreErrors = false)
{
  TXMLNode N = AddStep(ASchema, AVersion, QStringLiteral("run-sql"));
  N.SetText(ASQL);
  // The runner reads "1" as ignoring errors; other values, such as "yes", leave it off.
  if (AIgnoreErrors)
    N.SetAttribute(QStringLiteral("ignore-errors"), QStringLiteral("1"));
  return N;
}

// A table step with one relationship or column to drop or create.
TXMLNode AddTableStep(TsqlxFile &ASchema, int AVersion, const QString &ATable, bool AIgnoreErrors)
{
  TXMLNode T = AddStep(ASchema, AVersion, QStringLiteral("table"));
  T.SetAttribute(QStringLiteral("name"), ATable);
  // An alter-table step; callers append the relationships or columns to change below it.
  T.SetAttribute(QStringLiteral("action"), QStringLiteral("alter"));
  if (AIgnoreErrors)
    T.SetAttribute(QStringLiteral("ignore-errors"), QStringLiteral("1"));
  return T;
}

} // namespace

class DDLExecUpgrade : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void FixtureIsAtVersion21()
  {
    const QString File = FixtureV21(QStringLiteral("v21.tcdb"));
    QVERIFY(!File.isEmpty());
    // The file-info row holds version 21, and the column that script 22 adds is absent.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT fiiDBVersion, fiiAppName FROM pmxFileInfo; "
                                          "SELECT count(*) FROM pragma_table_info('tObjektVertrag') "
                                          "WHERE name = 'Betriebswochen';")),
             QStringLiteral("21|Tralo Calculation\n0"));
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")), QStringLiteral("ok"));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 21);
  }

  void UpgradeFrom21To22()
  {
    const QString File = FixtureV21(QStringLiteral("up.tcdb"));
    QVERIFY(!File.isEmpty());
    // The SELECTs are built from the version-21 columns, so running them again after the upgrade
    // ignores the new Betriebswochen columns.
    const QString Selects = DataOf(File, FixtureTables(File));
    QString Before = Rows(File, Selects);
    QVERIFY(Before.contains(QStringLiteral("'Büro 101'")));
    // Only the version changes.
    const QString Version21 = QStringLiteral("\n21|NULL|NULL|NULL|'Tralo Calculation'|");
    // The version row must appear exactly once, so the replace below changes only that row.
    // "\n21|NULL|..." becomes "\n22|NULL|...", and Before then holds what the upgraded file should
    // contain.
    QCOMPARE(Before.count(Version21), 1);
    Before.replace(Version21, QStringLiteral("\n22|NULL|NULL|NULL|'Tralo Calculation'|"));

    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    QStringList Seen;
    // The callback receives each step; Seen keeps the first 12 characters of its text.
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 22, Error,
                                    [&](const TsqlxDDLExecStep &AStep) { Seen << AStep.Text().left(12); }),
             int(TCalcDatabase::urOK));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    // Seven steps: the BEGIN and END comments, two Step comments, the two ALTER statements and the
    // version step.
    QCOMPARE(Seen.size(), 7);
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 22);
    // Foreign keys are on again once the upgrade is done.
    QVERIFY(DB.ForeignKeysEnabled());
    DB.Close();

    QCOMPARE(Rows(File, Selects), Before);
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")), QStringLiteral("ok"));
    // The two tables now have the columns of a new database.
    const QString Fresh = NewFile(QStringLiteral("fresh.tcdb"));
    QCOMPARE(TCalcDatabase::CreateFile(Fresh, Schema, Error), int(TCalcDatabase::crOK));
    const QString Columns = QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('tObjektVertrag'); "
                                           "SELECT name, type, \"notnull\" FROM pragma_table_info('tArbeitsposition');");
    // The two tables must have the same columns, types and not-null flags as a file created from
    // the schema.
    QCOMPARE(Sqlite3(File, Columns), Sqlite3(Fresh, Columns));
    QVERIFY(Sqlite3(File, Columns).contains(QStringLiteral("Betriebswochen|SMALLINT|0")));
  }

  void FailureLeavesVersion21_data()
  {
    // Each row appends a failing statement to script 22, plus a word that the error text must
    // contain.
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QString>("Message");
    QTest::newRow("failing statement") << QStringLiteral("INSERT INTO tGibtEsNicht VALUES (1)")
                                       << QStringLiteral("tGibtEsNicht");
    // The update points at a row that does not exist, so the foreign key fails.
    QTest::newRow("broken foreign key") << QStringLiteral("UPDATE tArbeitsposition SET FkObjektVertragBodenbelag = 99")
                                        << QStringLiteral("tArbeitsposition");
    // Earlier statements of the same step change rows before the last one fails; those changes
    // must be gone too.
    QTest::newRow("failing after changing rows")
        << QStringLiteral("DELETE FROM tObjektVertragLV; UPDATE tObjekt SET Adresse = 'weg'; SELECT * FROM nirgends")
        << QStringLiteral("nirgends");
  }

  void FailureLeavesVersion21()
  {
    QFETCH(QString, SQL);
    QFETCH(QString, Message);
    const QString File = FixtureV21(QStringLiteral("fail.tcdb"));
    QVERIFY(!File.isEmpty());
    const QString Selects = DataOf(File, FixtureTables(File));
    const QString Before = Rows(File, Selects);
    const QString Schema0 = Sqlite3(File, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name;"));

    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    AddRunSQL(Schema, 22, SQL); // after both alters of script 22
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 22, Error), int(TCalcDatabase::urFailed));
    QVERIFY2(Error.contains(Message), qPrintable(Error));
    // After the failure the file is at version 21, no transaction is open and foreign keys are on.
    // Rows and the stored CREATE text match the snapshot, so the two ALTERs of script 22 were
    // undone together with the failing step.
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 21);
    QVERIFY(!DB.InTransaction());
    QVERIFY(DB.ForeignKeysEnabled());
    DB.Close();
    QCOMPARE(Rows(File, Selects), Before);
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name;")), Schema0);
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")), QStringLiteral("ok"));
  }

  void CompleteScriptsStayWhenALaterOneFails()
  {
    const QString File = FixtureV21(QStringLiteral("later.tcdb"));
    QVERIFY(!File.isEmpty());
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // Script 23 is new here: an update that succeeds, then an insert that fails.
    AddRunSQL(Schema, 23, QStringLiteral("UPDATE tObjekt SET Adresse = 'weg'"));
    AddRunSQL(Schema, 23, QStringLiteral("INSERT INTO tGibtEsNicht VALUES (1)"));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 23, Error), int(TCalcDatabase::urFailed));
    // Script 22 finished before script 23 started and stays done: version 22 and its column
    // remain. Script 23's change to Adresse is undone, and the address still reads "Bahnhofstrasse
    // 10".
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 22);
    DB.Close();
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT Adresse FROM tObjekt; SELECT count(*) FROM "
                                          "pragma_table_info('tArbeitsposition') WHERE name = 'Betriebswochen';")),
             QStringLiteral("Bahnhofstrasse 10\n1"));
  }

  void AMissingScriptRunsNothing()
  {
    const QString File = FixtureV21(QStringLiteral("missing.tcdb"));
    QVERIFY(!File.isEmpty());
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    // The loaded schema has no script 23, so the run fails before any script runs and not even
    // script 22's column is added.
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 23, Error), int(TCalcDatabase::urFailed));
    QVERIFY(!Error.isEmpty());
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 21);
    QCOMPARE(DB.QueryValue(QStringLiteral("SELECT count(*) FROM pragma_table_info('tObjektVertrag') "
                                          "WHERE name = 'Betriebswochen'"))
                 .toInt(),
             0);
  }

  void AnIgnoredFailureLeavesNothingBehind()
  {
    const QString File = FixtureV21(QStringLiteral("ignored.tcdb"));
    QVERIFY(!File.isEmpty());
    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // One step with ignore-errors set: its first insert succeeds and its second fails.
    AddRunSQL(Schema, 22,
              QStringLiteral("INSERT INTO tRegistry (regCategory, regKey) VALUES (9, 9); "
                             "INSERT INTO tGibtEsNicht VALUES (1);"),
              true);
    AddRunSQL(Schema, 22, QStringLiteral("INSERT INTO tRegistry (regCategory, regKey) VALUES (8, 8)"));
    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    // The ignored failure lets the run go on to the next step and up to version 22.
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 22, Error), int(TCalcDatabase::urOK));
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 22);
    DB.Close();
    // Only the fixture's category-2 row and the next step's row 8 remain. Category 9, inserted by
    // the failed step, was rolled back even though its error was ignored.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT regCategory FROM tRegistry ORDER BY regID;")),
             QStringLiteral("2\n8"));
  }

  void TableRebuildsInsideAScript()
  {
    const QString File = FixtureV21(QStringLiteral("rebuild.tcdb"));
    QVERIFY(!File.isEmpty());
    const QString Selects = DataOf(File, FixtureTables(File));
    // sqlite_sequence holds the last AUTOINCREMENT numbers, and the rebuild must keep them.
    const QString Sequence = QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name;");
    const QString SequenceBefore = Sqlite3(File, Sequence);

    TsqlxFile Schema;
    QVERIFY(TCalcDatabase::LoadSchema(Schema));
    // As script 19 does: drop a foreign key ignoring errors, add it again
    // with another action; a foreign key that does not exist is ignored.
    TXMLNode Drop = AddTableStep(Schema, 23, QStringLiteral("tArbeitsposition"), true)
                        .AppendElement(QStringLiteral("relationships"))
                        .AppendElement(QStringLiteral("relationship"));
    // Dropping a relationship needs only its name.
    Drop.SetAttribute(QStringLiteral("name"), QStringLiteral("FK_tArbeitsposition_tObjektVertragBodenbelag"));
    Drop.SetAttribute(QStringLiteral("action"), QStringLiteral("drop"));
    TXMLNode Add = AddTableStep(Schema, 23, QStringLiteral("tArbeitsposition"), false)
                       .AppendElement(QStringLiteral("relationships"))
                       .AppendElement(QStringLiteral("relationship"));
    // The relationship is added again with ondelete="setnull", which the check below finds as SET
    // NULL.
    Add.SetAttribute(QStringLiteral("name"), QStringLiteral("FK_tArbeitsposition_tObjektVertragBodenbelag"));
    Add.SetAttribute(QStringLiteral("columns"), QStringLiteral("FkObjektVertragBodenbelag"));
    Add.SetAttribute(QStringLiteral("reftable"), QStringLiteral("tObjektVertragBodenbelag"));
    Add.SetAttribute(QStringLiteral("refcolumns"), QStringLiteral("obtID"));
    Add.SetAttribute(QStringLiteral("ondelete"), QStringLiteral("setnull"));
    // Dropping a foreign key that does not exist fails, so ignore-errors is what lets the script
    // go on.
    TXMLNode Missing = AddTableStep(Schema, 23, QStringLiteral("tArbeitsposition"), true)
                           .AppendElement(QStringLiteral("relationships"))
                           .AppendElement(QStringLiteral("relationship"));
    Missing.SetAttribute(QStringLiteral("name"), QStringLiteral("FK_GibtEsNicht"));
    Missing.SetAttribute(QStringLiteral("action"), QStringLiteral("drop"));
    // As script 16 does: drop a column.
    TXMLNode Column = AddTableStep(Schema, 23, QStringLiteral("tObjektVertragRessource"), false)
                          .AppendElement(QStringLiteral("columns"))
                          .AppendElement(QStringLiteral("column"));
    // A column drop on a second table, in the same script.
    Column.SetAttribute(QStringLiteral("name"), QStringLiteral("resProdukt"));
    Column.SetAttribute(QStringLiteral("action"), QStringLiteral("drop"));

    TSQLiteConnection DB;
    QVERIFY(DB.Open(File));
    QString Error;
    // All four steps run inside script 23, and the run succeeds.
    QCOMPARE(TCalcDatabase::Upgrade(DB, Schema, 21, 23, Error), int(TCalcDatabase::urOK));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(TCalcDatabase::DatabaseVersion(DB), 23);
    DB.Close();

    // The re-added key deletes with SET NULL, and resProdukt is gone.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT on_delete FROM pragma_foreign_key_list('tArbeitsposition') "
                                          "WHERE \"table\" = 'tObjektVertragBodenbelag'; "
                                          "SELECT count(*) FROM pragma_table_info('tObjektVertragRessource') "
                                          "WHERE name = 'resProdukt';")),
             QStringLiteral("SET NULL\n0"));
    // The rebuilt table keeps its rows, indexes and numbering.
    QVERIFY(Rows(File, Selects).contains(QStringLiteral("'Büro 101'")));
    // Every index made by CREATE INDEX (origin 'c') on tArbeitsposition is back after the rebuild.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                          "pragma_index_list('tArbeitsposition') WHERE origin = 'c' ORDER BY name);")),
             QStringLiteral("FKX_tArbeitsposition_FkObjektVertragBodenbelag "
                            "FKX_tArbeitsposition_FkObjektVertragReinigungsgruppe "
                            "IX_tArbeitsposition_Arbeitsrapporte1 IX_tArbeitsposition_Arbeitsrapporte2"));
    // ".lint fkey-indexes" prints nothing when every foreign key has an index it can use.
    QCOMPARE(SQLiteTest::Sqlite3Run({File, QStringLiteral(".lint fkey-indexes")}).Output(), QString());
    // No AUTOINCREMENT counter changed.
    QCOMPARE(Sqlite3(File, Sequence), SequenceBefore);
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")), QStringLiteral("ok"));
    // Tables that refer to the rebuilt one still cascade into it.
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA foreign_keys=ON; DELETE FROM tObjekt; "
                                          "SELECT count(*) FROM tArbeitsposition;")),
             QStringLiteral("0"));
  }
};

TRALO_TEST(DDLExecUpgrade)
#include "tst_DDLExecUpgrade.moc"
