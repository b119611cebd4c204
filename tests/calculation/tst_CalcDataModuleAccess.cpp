// The calculators' data access on a real calculation database: queries with
// bound parameters, and one transaction that commits or rolls back as a whole.
#include "TraloTest.h"

#include "calculation/uCalcDataModuleAccess.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "platform/data/dataSet.h"

#include <QDir>

// All slots share FData, which initTestCase connects once; each test builds its own access object
// on it, and rows written by one test stay in the database for the tests that follow.
class CalcDataModuleAccess : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;

  int CountRows(TCalcDataAccess &AData, const QString &AText)
  {
    // The count gets the alias n so its field can be read by name, and the text is bound to the
    // "?".
    auto q = AData.CreateQuery(QStringLiteral("SELECT COUNT(*) AS n FROM tRegistry WHERE regString = ?"), {AText});
    return q->FieldByName(QStringLiteral("n")).AsInteger();
  }

  void Insert(TCalcDataAccess &AData, const QString &AText)
  {
    // The query is filtered on the same text, so the appended row matches it, and Post writes the
    // row to tRegistry.
    auto q = AData.CreateQuery(QStringLiteral("SELECT * FROM tRegistry WHERE regString = ?"), {AText});
    q->Append();
    q->FieldByName(QStringLiteral("regType")).SetAsInteger(1);
    q->FieldByName(QStringLiteral("regString")).SetAsString(AText);
    q->FieldByName(QStringLiteral("regCategory")).SetAsInteger(99);
    q->FieldByName(QStringLiteral("regKey")).SetAsInteger(1);
    q->Post();
  }

private Q_SLOTS:
  void initTestCase()
  {
    const QString file = QDir(TraloTest::SandboxDir()).filePath(QStringLiteral("access.qldb"));
    FData.SetDatabaseStructure(dsTraloCalculation);
    QCOMPARE(FData.CreateDatabaseLocal(file), 0);
    TbfwDBConnectionString c;
    c.SetProvider(cspACRFile);
    c.SetFilename(file);
    QVERIFY2(FData.Connect(c.SaveToString(false)), qPrintable(FData.LastErrorMsg()));
  }

  void CommitAndRollback()
  {
    TCalcDataModuleAccess data(FData);
    CalcRunInTransaction(data, [&] { Insert(data, QStringLiteral("bleibt")); });
    QCOMPARE(CountRows(data, QStringLiteral("bleibt")), 1);

    // The lambda throws after its insert, and the call must pass that exception on; a count of 0
    // afterwards shows the rollback, while "bleibt" still at 1 shows the earlier commit was not
    // touched.
    QVERIFY_THROWS_EXCEPTION(Exception, CalcRunInTransaction(data, [&] {
                               Insert(data, QStringLiteral("verschwindet"));
                               throw Exception(QStringLiteral("Abbruch"));
                             }));
    QCOMPARE(CountRows(data, QStringLiteral("verschwindet")), 0);
    QCOMPARE(CountRows(data, QStringLiteral("bleibt")), 1);
  }

  // A value that looks like SQL stays a value.
  void ParametersAreBound()
  {
    TCalcDataModuleAccess data(FData);
    // QtTest runs the slots in declaration order, so the "bleibt" row already exists; if the text
    // were put into the SQL itself, the condition would match every row and the count would be at
    // least 1.
    QCOMPARE(CountRows(data, QStringLiteral("x' OR '1'='1")), 0);
  }
};

TRALO_TEST(CalcDataModuleAccess)
#include "tst_CalcDataModuleAccess.moc"
