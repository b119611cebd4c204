// The ODBC connection against real drivers: the SQLite ODBC driver for
// queries, parameters, Nulls and transactions, FreeTDS against a closed
// port for a failed login. Files are checked with the sqlite3 program.
#include "platform/sql/sqlODBC.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

class ODBCConnection : public QObject
{
  Q_OBJECT

  QString FFile;
  // Counts the files made so far, so each call to NewDatabase gets a fresh name: odbc-1.db,
  // odbc-2.db and so on.
  int FCount = 0;

  // Keeps the new file in FFile so that Sqlite3 later reads the same database the connection
  // writes; call it before any Sqlite3 check in a test.
  QString NewDatabase()
  {
    FFile = TraloTest::NewSandboxFile(QString(), QStringLiteral("odbc-%1.db").arg(++FCount));
    return ODBCTest::SQLiteConnectionString(FFile);
  }

  // Output of the sqlite3 program for a query on the test's file.
  QString Sqlite3(const QString &ASQL) { return ODBCTest::Sqlite3(FFile, ASQL); }

private Q_SLOTS:
  // Fails the whole class at once when a driver is missing, rather than letting each test fail on
  // its own.
  void initTestCase()
  {
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    QVERIFY2(!ODBCTest::FreeTDSDriver().isEmpty(), "FreeTDS ODBC driver missing (package tdsodbc)");
  }

  // Each value is wrapped in braces and every closing brace inside it is doubled, while opening
  // braces stay single: "{x}" becomes "{" + "{x}}" + "}", giving "{{x}}}".
  void connectionString_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "SRV" << "{SRV}";
    QTest::newRow("instance") << "SRV\\SQL" << "{SRV\\SQL}";
    // Inside braces the semicolon cannot start a second attribute, so Trusted_Connection stays
    // part of the value.
    QTest::newRow("semicolon") << "a;Trusted_Connection=yes" << "{a;Trusted_Connection=yes}";
    QTest::newRow("closing brace") << "pw}x" << "{pw}}x}";
    QTest::newRow("braces") << "{x}" << "{{x}}}";
    QTest::newRow("blank and equals") << " a=b " << "{ a=b }";
  }

  // Round trip: quoting, building, parsing back and hiding the password, with the same value used
  // for Server and PWD.
  void connectionString()
  {
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(ODBCQuoteValue(value), quoted);
    const QString cs = ODBCConnectionString({{QStringLiteral("Server"), value}, {QStringLiteral("PWD"), value}});
    QCOMPARE(cs, QStringLiteral("Server=") + quoted + QStringLiteral(";PWD=") + quoted);
    // Read back, the value is one attribute again and nothing was added.
    const TODBCAttributes attrs = ODBCParseConnectionString(cs);
    QCOMPARE(attrs.size(), 2);
    QCOMPARE(attrs.at(0).second, value);
    QCOMPARE(attrs.at(1).second, value);
    // Only the PWD value is masked as {***}; the Server value, though equal, stays as it was.
    const QString hidden = ODBCHidePassword(cs);
    QCOMPARE(hidden, QStringLiteral("Server=") + quoted + QStringLiteral(";PWD={***}"));
  }

  // In quoting-when-needed mode, braces are added only for these rows' semicolon, closing brace or
  // outer blank; a blank inside a path is written plain.
  void quotingWhenNeeded_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("path") << "/tmp/a b/x.db" << "/tmp/a b/x.db";
    QTest::newRow("semicolon") << "/tmp/a;b" << "{/tmp/a;b}";
    QTest::newRow("brace") << "x}" << "{x}}}";
    QTest::newRow("outer blank") << " x" << "{ x}";
  }

  void quotingWhenNeeded()
  {
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(ODBCConnectionString({{QStringLiteral("Database"), value}}, oqWhenNeeded),
             QStringLiteral("Database=") + written);
  }

  // A null value is left out with its key, so no empty UID= reaches the driver; by default the
  // other values are brace-quoted.
  void emptyValuesLeftOut()
  {
    QCOMPARE(ODBCConnectionString({{QStringLiteral("Driver"), QStringLiteral("FreeTDS")},
                                   {QStringLiteral("UID"), QString()},
                                   {QStringLiteral("Database"), QStringLiteral("Kalk")}}),
             QStringLiteral("Driver={FreeTDS};Database={Kalk}"));
  }

  // Values go in as bound parameters, so text shaped like SQL and raw bytes reach the file
  // unchanged, and Null QVariants become SQL Nulls.
  void queryParametersAndNulls()
  {
    TODBCConnection db;
    QVERIFY2(db.Open(NewDatabase()), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Connected());
    QCOMPARE(db.ServerKind(), oskSQLite);
    QVERIFY2(db.Execute(QStringLiteral("CREATE TABLE tPerson (PersonID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "Name VARCHAR(50), Betrag DOUBLE, Anzahl INTEGER, Aktiv BIT, "
                                       "Geaendert TIMESTAMP, Bild BLOB)")),
             qPrintable(db.LastErrorMsg()));
    const QString name = QStringLiteral("O'Brien; DROP TABLE tPerson; -- Müller");
    // Five bytes, including a NUL, 0xFF, a quote and a blank; the length is passed because the
    // literal starts with NUL.
    const QByteArray bytes("\x00\x01\xff' ", 5);
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO tPerson (Name, Betrag, Anzahl, Aktiv, Geaendert, Bild) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {name, 12.5, 7, true, when, bytes}),
             qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.RowsAffected(), 1);
    // Six null QVariants make a row of Nulls; its PersonID is generated as 2.
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tPerson (Name, Betrag, Anzahl, Aktiv, Geaendert, Bild) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}));

    // The text went in as a value: the table is still there, the name whole.
    QCOMPARE(Sqlite3(QStringLiteral("SELECT count(*) FROM tPerson")), QStringLiteral("2"));
    QCOMPARE(Sqlite3(QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 1")), name);
    // All five bytes arrived, the trailing blank included, as the hex 0001FF2720 shows.
    QCOMPARE(Sqlite3(QStringLiteral("SELECT hex(Bild) FROM tPerson WHERE PersonID = 1")),
             QStringLiteral("0001FF2720"));
    QCOMPARE(Sqlite3(QStringLiteral("SELECT count(*) FROM tPerson WHERE Name IS NULL AND Betrag IS NULL "
                                    "AND Bild IS NULL")),
             QStringLiteral("1"));

    auto q = db.Prepare(QStringLiteral("SELECT PersonID, Name, Betrag, Anzahl, Aktiv, Geaendert, Bild "
                                       "FROM tPerson WHERE Name = ? OR Name IS NULL ORDER BY PersonID"));
    // Parameter positions start at 1 while column indexes start at 0, so column 1 is Name.
    q->Bind(1, name);
    QVERIFY(q->Execute());
    QCOMPARE(q->ColumnCount(), 7);
    QCOMPARE(q->ColumnName(1), QStringLiteral("Name"));
    int size = 0;
    // With a size pointer, the VARCHAR(50) length comes back through it.
    QCOMPARE(q->ColumnFieldType(1, &size), ftString);
    QCOMPARE(size, 50);
    QCOMPARE(q->ColumnFieldType(0), ftInteger);
    QCOMPARE(q->ColumnFieldType(2), ftFloat);
    QCOMPARE(q->ColumnFieldType(5), ftDateTime);
    QCOMPARE(q->ColumnFieldType(6), ftBlob);
    QVERIFY(q->Fetch());
    QCOMPARE(q->Column(0).toLongLong(), 1);
    QCOMPARE(q->Column(1).toString(), name);
    QCOMPARE(q->Column(2).toDouble(), 12.5);
    QCOMPARE(q->Column(3).toInt(), 7);
    QCOMPARE(q->Column(4).toInt(), 1);
    QCOMPARE(q->Column(5).toDateTime(), when);
    QCOMPARE(q->Column(6).toByteArray(), bytes);
    // The second row matches through Name IS NULL: columns 1 to 6 are Null, while column 0 holds
    // the generated key.
    QVERIFY(q->Fetch());
    for (int i = 1; i < 7; ++i)
      QVERIFY2(q->ColumnIsNull(i), qPrintable(QString::number(i)));
    QVERIFY(!q->Fetch());

    // The statement runs again with new values.
    q->Bind(1, QStringLiteral("nobody"));
    QVERIFY(q->Execute());
    QVERIFY(q->Fetch()); // the Null row
    QVERIFY(q->ColumnIsNull(1));
    QVERIFY(!q->Fetch());

    QCOMPARE(db.QueryValue(QStringLiteral("SELECT count(*) FROM tPerson WHERE Anzahl = ?"), {7}).toInt(), 1);
    QCOMPARE(db.TableNames(), QStringList{QStringLiteral("tPerson")});
    // The lower-case "name" still finds the column declared as Name.
    QCOMPARE(db.ColumnNullable(QStringLiteral("tPerson"), QStringLiteral("name")), 1);
  }

  // 3000 lines of 11 characters plus the digits of the line number give 43,890 characters with
  // umlauts, read back whole.
  void longText()
  {
    TODBCConnection db;
    QVERIFY(db.Open(NewDatabase()));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (Memo TEXT)")));
    QString memo;
    for (int i = 0; i < 3000; ++i)
      memo += QStringLiteral("Zeile %1 äöü\n").arg(i);
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {memo}));
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT Memo FROM t")).toString(), memo);
  }

  void transactions()
  {
    TODBCConnection db;
    QVERIFY(db.Open(NewDatabase()));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (a INTEGER)")));

    QVERIFY(db.TransBegin());
    QVERIFY(db.InTransaction());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1}));
    // Inside its transaction the connection sees its own uncommitted row.
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    QVERIFY(db.TransRollback());
    QVERIFY(!db.InTransaction());
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);

    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2}));
    QVERIFY(db.TransCommit());
    // The sqlite3 program reads the file from outside the connection, so it shows only what was
    // committed.
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("2"));

    // Autocommit is back on: this row is in the file at once.
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {3}));
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("2,3"));

    // Commit and rollback without a transaction are a caller's mistake.
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransCommit());
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransRollback());

    // Inner levels are savepoints: the inner rollback takes only its row.
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {5}));
    QVERIFY2(db.TransBegin(), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.TransactionLevel(), 2);
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {6}));
    // Rolling back level 2 drops only the 6; the outer transaction stays open at level 1.
    QVERIFY2(db.TransRollback(), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.InTransaction());
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {7}));
    QVERIFY2(db.TransCommit(), qPrintable(db.LastErrorMsg()));
    // Two commits are needed: the first ends the inner level holding 7, the second the outer one,
    // leaving 2,3,5,7.
    QVERIFY2(db.TransCommit(), qPrintable(db.LastErrorMsg()));
    QVERIFY(!db.InTransaction());
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("2,3,5,7"));
    // Removes 5 and 7 so that the scoped block below starts again from 2,3.
    QVERIFY(db.Execute(QStringLiteral("DELETE FROM t WHERE a > 3")));

    {
      // The guard begins a transaction and, left without a commit, rolls it back when it goes out
      // of scope, so the 4 never reaches the file.
      TODBCTransaction tr(db);
      QVERIFY(db.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {4}));
    } // not committed: rolled back
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(a) FROM t")), QStringLiteral("2,3"));
  }

  void errors()
  {
    TODBCConnection db;
    QVERIFY(db.Open(NewDatabase()));
    // A failed Execute returns false, sets LastError to -1 and keeps the driver's text, while
    // QueryValue throws EODBCError carrying both the message and the SQL.
    QVERIFY(!db.Execute(QStringLiteral("SELEKT 1")));
    QCOMPARE(db.LastError(), -1);
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("syntax error")), qPrintable(db.LastErrorMsg()));
    try {
      db.QueryValue(QStringLiteral("SELECT * FROM tMissing"));
      QFAIL("no exception");
    } catch (const EODBCError &e) {
      QVERIFY2(e.Message().contains(QStringLiteral("no such table")), qPrintable(e.Message()));
      QCOMPARE(e.SQL(), QStringLiteral("SELECT * FROM tMissing"));
    }
    // Still usable after errors.
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT 1 + ?"), {41}).toInt(), 42);
  }

  // On SQLite the AUTOINCREMENT keys come back as 1 and 2; for other servers InsertReturningKeySQL
  // only rewrites the statement text, tested without a server.
  void generatedKeys()
  {
    TODBCConnection db;
    QVERIFY(db.Open(NewDatabase()));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT)")));
    QCOMPARE(db.InsertReturningKey(QStringLiteral("INSERT INTO t (Name) VALUES (?)"), {QStringLiteral("a")},
                                   QStringLiteral("ID"))
                 .toLongLong(),
             1);
    QCOMPARE(db.InsertReturningKey(QStringLiteral("INSERT INTO t (Name) VALUES (?)"), {QStringLiteral("b")},
                                   QStringLiteral("ID"))
                 .toLongLong(),
             2);
    // SQL Server gets the key in the same batch, PostgreSQL by RETURNING.
    QCOMPARE(TODBCConnection::InsertReturningKeySQL(oskMSSQL, QStringLiteral("INSERT INTO [t] ([Name]) VALUES (?)"),
                                                    QStringLiteral("ID")),
             QStringLiteral("INSERT INTO [t] ([Name]) VALUES (?); SELECT CAST(SCOPE_IDENTITY() AS BIGINT)"));
    QCOMPARE(TODBCConnection::InsertReturningKeySQL(oskPostgreSQL, QStringLiteral("INSERT INTO t (Name) VALUES (?)"),
                                                    QStringLiteral("ID")),
             QStringLiteral("INSERT INTO t (Name) VALUES (?) RETURNING \"ID\""));
  }

  void freeTDSClosedPort()
  {
    // A loopback port with no listener makes the login fail; LoginTimeout of 5 bounds the wait.
    const int port = ODBCTest::FreeLoopbackPort();
    QVERIFY(port > 0);
    // The password holds ";" and "}", so it must be brace-quoted and must not show in the error
    // text, neither whole nor in part.
    const QString password = QStringLiteral("Sehr;Geheim}7");
    TODBCConnection db;
    db.LoginTimeout = 5;
    // ClientCharset is appended raw after the built string, with its own separator.
    const bool ok = db.Open(ODBCConnectionString({{QStringLiteral("Driver"), ODBCTest::FreeTDSDriver()},
                                                  {QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                                                  {QStringLiteral("Port"), QString::number(port)},
                                                  {QStringLiteral("Database"), QStringLiteral("Kalk")},
                                                  {QStringLiteral("UID"), QStringLiteral("sa")},
                                                  {QStringLiteral("PWD"), password},
                                                  {QStringLiteral("TDS_Version"), QStringLiteral("7.4")}}) +
                            QStringLiteral(";ClientCharset=UTF-8"));
    QVERIFY(!ok);
    QVERIFY(!db.Connected());
    QCOMPARE(db.LastError(), -1);
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("FreeTDS")), qPrintable(db.LastErrorMsg()));
    // SQLSTATE class 08 is the standard class for connection errors.
    QVERIFY(db.LastSQLState().startsWith(QStringLiteral("08")));
    QVERIFY(!db.LastErrorMsg().contains(password));
    QVERIFY(!db.LastErrorMsg().contains(QStringLiteral("Geheim")));
  }

  void missingDriver()
  {
    TODBCConnection db;
    // A driver path that does not exist makes Open fail with a message that leaves out the PWD
    // value; Prepare on the closed connection then throws.
    QVERIFY(!db.Open(ODBCConnectionString({{QStringLiteral("Driver"), QStringLiteral("/nonexistent/libnone.so")},
                                           {QStringLiteral("PWD"), QStringLiteral("geheim")}})));
    QVERIFY(!db.LastErrorMsg().isEmpty());
    QVERIFY(!db.LastErrorMsg().contains(QStringLiteral("geheim")));
    QVERIFY_THROWS_EXCEPTION(EODBCError, db.Prepare(QStringLiteral("SELECT 1")));
  }
};

TRALO_TEST(ODBCConnection)
#include "tst_ODBCConnection.moc"
