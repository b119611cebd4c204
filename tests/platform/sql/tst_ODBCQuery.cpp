// The SQL-backed dataset over ODBC, through the SQLite ODBC driver; what it
// writes is read back with the sqlite3 program.
#include "platform/sql/sqlODBC.h"
#include "platform/sql/sqlODBCQuery.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

// Each test uses FDB, the connection to a new SQLite file, and Sqlite3, which reads that file with
// the sqlite3 program, both from the base class.
class ODBCQuery : public ODBCTest::TSQLiteFileTest
{
  Q_OBJECT

private Q_SLOTS:
  // Before each test: a new file with person 1 (Muster, all values set), person 2 (O'Brien, Ort,
  // Betrag and Geburt Null) and one address of person 1; if the file could not be opened, no
  // tables are made.
  void init()
  {
    OpenNewFile(QStringLiteral("odbcquery"));
    if (QTest::currentTestFailed())
      return;
    QVERIFY(FDB.Execute(QStringLiteral(
        "CREATE TABLE tPerson (PersonID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(50) NOT NULL, "
        "Ort VARCHAR(40), Betrag DOUBLE, Geburt DATE, Aktiv BIT DEFAULT 1)")));
    QVERIFY(FDB.Execute(QStringLiteral("CREATE TABLE tAdresse (AdresseID INTEGER PRIMARY KEY, PersonID INTEGER, "
                                       "Strasse VARCHAR(60))")));
    QVERIFY(FDB.Execute(QStringLiteral("INSERT INTO tPerson (Name, Ort, Betrag, Geburt) VALUES "
                                       "('Muster', 'Bern', 10.5, '1970-05-01'), ('O''Brien', NULL, NULL, NULL)")));
    QVERIFY(FDB.Execute(QStringLiteral("INSERT INTO tAdresse VALUES (1, 1, 'Hauptgasse 1')")));
  }

  // Closes the connection after each test, so the next init opens a new file.
  void cleanup() { FDB.Close(); }

  void openAndRead()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson WHERE Name <> ? ORDER BY PersonID"));
    // Params fills the "?" marks by position.
    q.Params = {QStringLiteral("nobody")};
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    // The update table comes from the single FROM table and the key from its primary key; an
    // INTEGER PRIMARY KEY AUTOINCREMENT becomes ftAutoInc.
    QCOMPARE(q.UpdateTableName(), QStringLiteral("tPerson"));
    QCOMPARE(q.KeyFields(), QStringList{QStringLiteral("PersonID")});
    // FieldByName finds "personid" though the column is PersonID.
    QCOMPARE(q.FieldByName(QStringLiteral("personid")).DataType(), ftAutoInc);
    QCOMPARE(q.FieldByName(QStringLiteral("Name")).Size(), 50);
    // NOT NULL makes the field Required; Ort has no such rule.
    QVERIFY(q.FieldByName(QStringLiteral("Name")).Required);
    QVERIFY(!q.FieldByName(QStringLiteral("Ort")).Required);
    QCOMPARE(q.FieldByName(QStringLiteral("Betrag")).AsFloat(), 10.5);
    QCOMPARE(q.FieldByName(QStringLiteral("Geburt")).AsDateTime(), QDateToDateTime(QDate(1970, 5, 1)));
    q.Next();
    QCOMPARE(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("O'Brien"));
    QVERIFY(q.FieldByName(QStringLiteral("Ort")).IsNull());
    QVERIFY(q.FieldByName(QStringLiteral("Geburt")).IsNull());
    // The dataset's own locate compares values: quotes need no doubling.
    QVERIFY(q.Locate(QStringLiteral("Name"), QStringLiteral("O'Brien")));
    // RecNo counts from 1, so O'Brien, the second row, is 2.
    QCOMPARE(q.RecNo(), 2);
  }

  // Each :name outside literals, comments and quoted names becomes "?", and the list gives, for
  // each "?" in order, its name, or an empty string for a "?" already there.
  void namedParamsRewritten_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("marks");
    const QString s = QStringLiteral(":s");
    QTest::newRow("plain") << "SELECT * FROM t WHERE a = :a" << "SELECT * FROM t WHERE a = ?"
                           << QStringList{QStringLiteral(":a")};
    // A name used twice gives two entries, so both places get the value.
    QTest::newRow("repeated name") << "SELECT * FROM t WHERE a LIKE :s OR b LIKE :s"
                                   << "SELECT * FROM t WHERE a LIKE ? OR b LIKE ?" << QStringList{s, s};
    QTest::newRow("literal holding :x") << "SELECT ':x', 'it'':x' FROM t WHERE a = :a"
                                        << "SELECT ':x', 'it'':x' FROM t WHERE a = ?"
                                        << QStringList{QStringLiteral(":a")};
    QTest::newRow("comments") << "SELECT a -- :x\nFROM t /* :y */ WHERE a=:a"
                              << "SELECT a -- :x\nFROM t /* :y */ WHERE a=?" << QStringList{QStringLiteral(":a")};
    QTest::newRow("quoted names") << "SELECT \"a:b\", [c:d] FROM t WHERE x IN (:x,:y)"
                                  << "SELECT \"a:b\", [c:d] FROM t WHERE x IN (?,?)"
                                  << QStringList{QStringLiteral(":x"), QStringLiteral(":y")};
    QTest::newRow("with marks") << "SELECT * FROM t WHERE a = ? AND b=:b AND c = ?"
                                << "SELECT * FROM t WHERE a = ? AND b=? AND c = ?"
                                << QStringList{QString(), QStringLiteral(":b"), QString()};
    // The "::" before fn_x is not a parameter, and '12:30' is a literal; only :u_1 is replaced.
    QTest::newRow("scope and time") << "SELECT * FROM ::fn_x() WHERE t = '12:30' AND u=:u_1"
                                    << "SELECT * FROM ::fn_x() WHERE t = '12:30' AND u=?"
                                    << QStringList{QStringLiteral(":u_1")};
    QTest::newRow("no names") << "SELECT 1" << "SELECT 1" << QStringList();
  }

  void namedParamsRewritten()
  {
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, marks);
    QStringList found;
    QCOMPARE(PositionalFromNamedParams(sql, found), expected);
    QCOMPARE(found, marks);
  }

  // Params = {0} fills the single "?" (PersonID > 0) and :n is bound in both places, while ':n' in
  // quotes stays text.
  void namedParamsBoundAtEveryPlace()
  {
    // A name used in both parts of a UNION and a "?" between them.
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT Name FROM tPerson WHERE Name LIKE :n AND PersonID > ? "
                            "UNION SELECT Strasse FROM tAdresse WHERE Strasse LIKE :n OR Strasse = ':n' "
                            "ORDER BY 1"));
    q.Params = {0};
    // "%'%" matches only names with an apostrophe: O'Brien, but no street; "H%" below matches only
    // Hauptgasse 1.
    q.SetParam(QStringLiteral(":n"), QStringLiteral("%'%"));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.Fields(0).AsString(), QStringLiteral("O'Brien"));
    q.Close();
    q.SetParam(QStringLiteral(":n"), QStringLiteral("H%"));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.Fields(0).AsString(), QStringLiteral("Hauptgasse 1"));
    // A value for a name the text lacks is a mistake of the program.
    q.Close();
    // A name that is not in the SQL makes Open throw EDatabaseError; ClearParams then empties both
    // the named and the positional values.
    q.SetParam(QStringLiteral(":gibtsnicht"), 1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Open());
    q.ClearParams();
    QVERIFY(q.NamedParams().isEmpty() && q.Params.isEmpty());
  }

  void editAppendDelete()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT PersonID, Name, Ort, Geburt FROM tPerson ORDER BY PersonID"));
    q.Open();
    q.Edit();
    // The edited value holds a quote and SQL, yet it is stored verbatim, and the date lands as
    // 2001-02-03.
    q.FieldByName(QStringLiteral("Ort")).SetAsString(QStringLiteral("Zürich'; DROP TABLE tPerson; --"));
    q.FieldByName(QStringLiteral("Geburt")).SetAsDateTime(QDateToDateTime(QDate(2001, 2, 3)));
    q.Post();
    QCOMPARE(Sqlite3(QStringLiteral("SELECT Ort || '|' || Geburt FROM tPerson WHERE PersonID = 1")),
             QStringLiteral("Zürich'; DROP TABLE tPerson; --|2001-02-03"));

    q.Append();
    q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    q.Post();
    // After the insert the generated key, 3, is read back into the record.
    QCOMPARE(q.FieldByName(QStringLiteral("PersonID")).AsInteger(), 3);
    // Left-out Null columns take the table's default.
    QCOMPARE(Sqlite3(QStringLiteral("SELECT Name || '|' || Aktiv FROM tPerson WHERE PersonID = 3")),
             QStringLiteral("Neu|1"));

    QVERIFY(q.Locate(QStringLiteral("PersonID"), 2));
    q.Delete();
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(PersonID) FROM tPerson")), QStringLiteral("1,3"));

    // A row that has gone meanwhile: the post fails and the edit stays.
    QVERIFY(FDB.Execute(QStringLiteral("DELETE FROM tPerson WHERE PersonID = 3")));
    QVERIFY(q.Locate(QStringLiteral("PersonID"), 3));
    q.Edit();
    q.FieldByName(QStringLiteral("Ort")).SetAsString(QStringLiteral("Bern"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Post());
    QCOMPARE(q.State(), dsEdit);
    q.Cancel();
  }

  void failedPostKeepsEdit()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT PersonID, Name FROM tPerson"));
    q.Open();
    q.Append();
    // PersonID 1 already exists, so the driver's error surfaces as EODBCError; the record stays in
    // dsInsert, and after Cancel the file still has 2 rows.
    q.FieldByName(QStringLiteral("PersonID")).SetAsInteger(1); // taken
    q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Doppelt"));
    QVERIFY_THROWS_EXCEPTION(EODBCError, q.Post());
    QCOMPARE(q.State(), dsInsert);
    q.Cancel();
    QCOMPARE(Sqlite3(QStringLiteral("SELECT count(*) FROM tPerson")), QStringLiteral("2"));
  }

  // A join has no single table, so the dataset is read-only until SetUpdateTableName names one;
  // the edited Name is then written to tPerson.
  void joinIsReadOnlyUnlessTableNamed()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT p.PersonID, p.Name, a.Strasse FROM tPerson p "
                            "INNER JOIN tAdresse a ON a.PersonID = p.PersonID"));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QVERIFY(!q.CanModify());
    q.Close();
    q.SetUpdateTableName(QStringLiteral("tPerson"));
    q.Open();
    QVERIFY(q.CanModify());
    q.Edit();
    q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Geändert"));
    q.Post();
    QCOMPARE(Sqlite3(QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1")), QStringLiteral("Geändert"));
  }

  void maxRecordsAndRefresh()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson ORDER BY PersonID"));
    // With MaxRecords = 1 only one of the two rows is held; at 0 the Refresh runs the query again
    // and holds all three, including the row inserted through FDB.
    q.MaxRecords = 1;
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    q.MaxRecords = 0;
    QVERIFY(FDB.Execute(QStringLiteral("INSERT INTO tPerson (Name) VALUES (?)"), {QStringLiteral("Dritter")}));
    q.Refresh();
    QCOMPARE(q.RecordCount(), 3);
  }

  // The memory cap counts what the dataset holds, as over SQLite: ten
  // thousand rows of twenty one-letter texts do not fit in 4 MB, as many
  // numbers do.
  void memoryCapCountsValuesAsHeld()
  {
    QStringList numbers, letters;
    for (int i = 1; i <= 20; ++i) {
      numbers << QStringLiteral("n + %1 AS c%1").arg(i);
      letters << QStringLiteral("'a' AS c%1").arg(i);
    }
    const QString rows = QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10000) ");
    TODBCQuery q(&FDB);
    // The cap is 4 << 20 = 4,194,304 bytes. Ten thousand rows of 20 values make 200,000 values, so
    // about 21 bytes per value fits: the numbers do and the one-letter texts do not.
    q.SetReadLimits(0, 0, 0, qint64(4) << 20);
    q.SetSQL(rows + QStringLiteral("SELECT ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" FROM c"));
    q.Open();
    QCOMPARE(q.RecordCount(), 10000);
    q.SetSQL(rows + QStringLiteral("SELECT ") + letters.join(QStringLiteral(", ")) + QStringLiteral(" FROM c"));
    try {
      q.Open();
      QFAIL("held past the cap");
    } catch (const ESQLReadLimit &e) {
      QVERIFY2(e.IsMemory() && e.Message().contains(QStringLiteral("mehr als 4 MB Arbeitsspeicher")),
               qPrintable(e.Message()));
    }
    // After the cap is exceeded the dataset is left closed.
    QVERIFY(!q.Active());
  }

  void transactionAroundPosts()
  {
    TODBCQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT PersonID, Name FROM tPerson"));
    q.Open();
    // The dataset posts through FDB, so its insert joins FDB's transaction, and the rollback
    // leaves the 2 rows set up by init.
    QVERIFY(FDB.TransBegin());
    q.Append();
    q.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Vorläufig"));
    q.Post();
    QVERIFY(FDB.TransRollback());
    QCOMPARE(Sqlite3(QStringLiteral("SELECT count(*) FROM tPerson")), QStringLiteral("2"));
  }
};

TRALO_TEST(ODBCQuery)
#include "tst_ODBCQuery.moc"
