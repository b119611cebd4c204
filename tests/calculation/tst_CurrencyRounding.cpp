// Amounts are Currency sums: scaled values rounded half to even, checked
// with values whose halves are exact in binary.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

class CurrencyRounding : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void CurrencySum_data()
  {
    QTest::addColumn<qint64>("old");
    QTest::addColumn<double>("addend");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0.03125 down to even") << qint64(0) << 0.03125 << qint64(312);
    QTest::newRow("0.09375 up to even") << qint64(0) << 0.09375 << qint64(938);
    QTest::newRow("on top of 1.0000") << qint64(10000) << 0.03125 << qint64(10312);
    QTest::newRow("negative half") << qint64(0) << -0.03125 << qint64(-312);
    QTest::newRow("zero keeps") << qint64(12345) << 0.0 << qint64(12345);
  }

  void CurrencySum()
  {
    QFETCH(qint64, old);
    QFETCH(double, addend);
    QFETCH(qint64, expected);
    QCOMPARE(::CurrencySum(Currency::FromScaled(old), addend).Scaled(), expected);
  }

  // One execution a year of AMinuten minutes at rate 1.8750: the room's
  // amount is a currency sum of the day-kind amount, a position's amount the
  // rounded scaled value of minutes x rate / 60.
  void NodeAmounts_data()
  {
    QTest::addColumn<int>("art");
    QTest::addColumn<double>("minuten");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("room, 1 min: 312.5 -> 312") << 15 << 1.0 << qint64(312);
    QTest::newRow("room, 3 min: 937.5 -> 938") << 15 << 3.0 << qint64(938);
    QTest::newRow("room, 5 min: 1562.5 -> 1562") << 15 << 5.0 << qint64(1562);
    QTest::newRow("position, 1 min") << 1 << 1.0 << qint64(312);
    QTest::newRow("position, 3 min") << 1 << 3.0 << qint64(938);
  }

  void NodeAmounts()
  {
    QFETCH(int, art);
    QFETCH(double, minuten);
    QFETCH(qint64, expected);
    TRoomBookFixture F;
    F.Plan(1, 3, 1, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, art, QStringLiteral("Knoten"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", minuten}, {"FkObjektDispositionsplan", 1}});
    auto calc = F.Calculator(18750, 0);
    calc->DoCalc();
    QCOMPARE(calc->CalcDataset().FindItemByID(2)->JahrTotalBetrag().Scaled(), expected);
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), double(expected) / 10000.0);
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), double(expected) / 10000.0);
  }
};

TRALO_TEST(CurrencyRounding)
#include "tst_CurrencyRounding.moc"
