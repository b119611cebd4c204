// The server data module's transactions on a real server: PostgreSQL through
// psqlODBC, started on a loopback port, rows counted by psql. Work that runs
// its own transaction inside a caller's is a savepoint there.
#include "database/ubfwADODataModule.h"
#include "framework/ubfwConnectionString.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

class ADODataModulePostgreSQL : public QObject
{
  Q_OBJECT

  ODBCTest::TPgServer FServer;

  static QString Options()
  {
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    C.SetParams(QStringLiteral("emptydatabase"), QStringLiteral("1"));
    return C.SaveToString(false);
  }

  QString Keys() { return FServer.Psql(QStringLiteral("SELECT string_agg(k::text, ',' ORDER BY k) FROM tKey")); }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(!ODBCTest::PostgreSQLDriver().isEmpty(), "psqlODBC driver missing (package odbc-postgresql)");
    QString error;
    QVERIFY2(FServer.Start(error), qPrintable(error));
  }

  void cleanupTestCase() { FServer.Stop(); }

  void nestedTransactions()
  {
    TbfwADODataModule data;
    QVERIFY2(data.ConnectODBC(FServer.ConnectionString(FServer.Password), Options()),
             qPrintable(data.LastErrorMsg()));
    QVERIFY(data.RunCommand(QStringLiteral("CREATE TABLE tKey (k INTEGER NOT NULL)")));
    auto insert = [&](const QVariant &AKey) {
      return data.RunCommand(QStringLiteral("INSERT INTO tKey VALUES (?)"), {AKey});
    };

    QVERIFY(data.TransBegin());
    QVERIFY(insert(1));
    // A part that fails on the server undoes only itself; the caller's
    // transaction is still usable afterwards.
    QVERIFY(!data.RunInTransaction([&] { return insert(2) && insert(QVariant()); }));
    QVERIFY2(data.LastErrorMsg().contains(QStringLiteral("null value")), qPrintable(data.LastErrorMsg()));
    QCOMPARE(data.DB().TransactionLevel(), 1);
    QVERIFY2(data.RunInTransaction([&] { return insert(3); }), qPrintable(data.LastErrorMsg()));
    QVERIFY2(insert(4), qPrintable(data.LastErrorMsg()));
    QCOMPARE(Keys(), QString());
    QVERIFY2(data.TransCommit(), qPrintable(data.LastErrorMsg()));
    QCOMPARE(Keys(), QStringLiteral("1,3,4"));

    // Alone it is the real transaction.
    QVERIFY(!data.RunInTransaction([&] { return insert(5) && false; }));
    QVERIFY(data.RunInTransaction([&] { return insert(6); }));
    QCOMPARE(Keys(), QStringLiteral("1,3,4,6"));
    QVERIFY(!data.InTransaction());
    QVERIFY_THROWS_EXCEPTION(Exception, data.TransRollback());
  }
};

TRALO_TEST(ADODataModulePostgreSQL)
#include "tst_ADODataModulePostgreSQL.moc"
