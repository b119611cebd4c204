// The ODBC connection against a server over the network: psqlODBC and a
// PostgreSQL server that this test starts on a loopback port. A refused
// login, a password that needs quoting, a rolled-back transaction, nested
// transactions counted by psql, and a connection that the server ends.
#include "platform/sql/sqlODBC.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

class ODBCPostgreSQL : public QObject
{
  Q_OBJECT

  ODBCTest::TPgServer FServer;

  QString ConnectionString(const QString &APassword) { return FServer.ConnectionString(APassword); }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(!ODBCTest::PostgreSQLDriver().isEmpty(), "psqlODBC driver missing (package odbc-postgresql)");
    QString error;
    QVERIFY2(FServer.Start(error), qPrintable(error));
  }

  void cleanupTestCase() { FServer.Stop(); }

  void refusedLogin()
  {
    TODBCConnection db;
    QVERIFY(!db.Open(ConnectionString(QStringLiteral("falsch;UID=postgres"))));
    QVERIFY(!db.Connected());
    QCOMPARE(db.LastError(), -1);
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("password authentication failed")),
             qPrintable(db.LastErrorMsg()));
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("\"tralo\"")), qPrintable(db.LastErrorMsg()));
    QVERIFY(!db.LastErrorMsg().contains(QStringLiteral("falsch")));
  }

  void quotedPassword()
  {
    // The password holds ";", "}" and "="; only brace quoting gets it
    // through whole.
    TODBCConnection db;
    QVERIFY2(db.Open(ConnectionString(FServer.Password)), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Connected());
    QCOMPARE(db.ServerKind(), oskPostgreSQL);
    QCOMPARE(db.QueryValue(QStringLiteral("SELECT current_user")).toString(), FServer.User);
  }

  void transactionRolledBack()
  {
    TODBCConnection db;
    QVERIFY2(db.Open(ConnectionString(FServer.Password)), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE tRoll (ID SERIAL PRIMARY KEY, Name VARCHAR(40) NOT NULL)")));
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tRoll (Name) VALUES (?)"), {QStringLiteral("vorher")}));

    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tRoll (Name) VALUES (?)"), {QStringLiteral("O'Neil")}));
    QVERIFY(db.Execute(QStringLiteral("UPDATE tRoll SET Name = ? WHERE Name = ?"),
                       {QStringLiteral("geaendert"), QStringLiteral("vorher")}));
    // A failing step inside the transaction, as in an upgrade script.
    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO tRoll (Name) VALUES (?)"), {QVariant()}));
    QVERIFY2(db.LastErrorMsg().contains(QStringLiteral("null value")), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.TransRollback());

    // A second connection sees the table as it was before.
    TODBCConnection other;
    QVERIFY(other.Open(ConnectionString(FServer.Password)));
    auto q = other.Prepare(QStringLiteral("SELECT Name FROM tRoll ORDER BY ID"));
    QVERIFY(q->Execute());
    QStringList names;
    while (q->Fetch())
      names << q->Column(0).toString();
    QCOMPARE(names, QStringList{QStringLiteral("vorher")});

    // The generated key comes back with the insert.
    const QVariant id = db.InsertReturningKey(QStringLiteral("INSERT INTO tRoll (Name) VALUES (?)"),
                                              {QStringLiteral("neu")}, QStringLiteral("id"));
    QCOMPARE(id.toInt(), 4); // 2 and 3 went with the rollback
    QCOMPARE(other.QueryValue(QStringLiteral("SELECT Name FROM tRoll WHERE ID = ?"), {id}).toString(),
             QStringLiteral("neu"));
  }

  void nestedTransactions()
  {
    TODBCConnection db;
    QVERIFY2(db.Open(ConnectionString(FServer.Password)), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE tNest (a INTEGER NOT NULL)")));

    // The inner level opens first: a savepoint needs the outer transaction
    // begun on the server.
    QVERIFY(db.TransBegin());
    QVERIFY2(db.TransBegin(), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {1}));
    QVERIFY2(db.TransCommit(), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.TransactionLevel(), 1);
    // An inner level whose statement failed: its rollback undoes it, and the
    // outer transaction goes on working.
    QVERIFY(db.TransBegin());
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {2}), qPrintable(db.LastErrorMsg()));
    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {QVariant()}));
    QVERIFY2(db.TransRollback(), qPrintable(db.LastErrorMsg()));
    QCOMPARE(db.TransactionLevel(), 1);
    QVERIFY2(db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {3}), qPrintable(db.LastErrorMsg()));
    // Nothing reaches other sessions before the outermost commit.
    QCOMPARE(FServer.Psql(QStringLiteral("SELECT count(*) FROM tNest")), QStringLiteral("0"));
    QVERIFY2(db.TransCommit(), qPrintable(db.LastErrorMsg()));
    QVERIFY(!db.InTransaction());
    QCOMPARE(FServer.Psql(QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY a) FROM tNest")),
             QStringLiteral("1,3"));
    QVERIFY_THROWS_EXCEPTION(ESQLError, db.TransCommit());

    // The outer rollback takes the committed inner levels with it.
    QVERIFY(db.TransBegin());
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {4}));
    QVERIFY(db.TransCommit());
    QVERIFY(db.TransRollback());
    QCOMPARE(FServer.Psql(QStringLiteral("SELECT count(*) FROM tNest")), QStringLiteral("2"));
    // Autocommit is back: a row alone arrives at once.
    QVERIFY(db.Execute(QStringLiteral("INSERT INTO tNest VALUES (?)"), {5}));
    QCOMPARE(FServer.Psql(QStringLiteral("SELECT count(*) FROM tNest")), QStringLiteral("3"));
  }

  // Last: it stops the server.
  void lostConnection()
  {
    TODBCConnection db;
    QVERIFY2(db.Open(ConnectionString(FServer.Password)), qPrintable(db.LastErrorMsg()));
    QVERIFY(db.TransBegin());
    QVERIFY(db.Execute(QStringLiteral("CREATE TABLE tLost (a INTEGER)")));
    FServer.Stop();
    QVERIFY(!db.Execute(QStringLiteral("INSERT INTO tLost VALUES (?)"), {1}));
    QCOMPARE(db.LastError(), -1);
    QVERIFY(!db.LastErrorMsg().isEmpty());
    QVERIFY2(!db.Connected(), qPrintable(db.LastSQLState() + QLatin1Char(' ') + db.LastErrorMsg()));
    // Ending the broken transaction and closing do not hang or crash.
    db.TransRollback();
    db.Close();
    QVERIFY(!db.Connected());
  }
};

TRALO_TEST(ODBCPostgreSQL)
#include "tst_ODBCPostgreSQL.moc"
