// Deployment plans: executions per year, the plan with the most executions,
// and the values derived when a plan is saved.
#include "calculation/uDispositionsplan.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

namespace {

const QVariant Null;

void MakePlans(TMemTable &T)
{
  for (const char *f : {"ObjektDispositionsplanID", "ProWoche", "ProMonat", "ProJahr"})
    T.AddField(QLatin1String(f), ftInteger);
  T.AddField(QStringLiteral("Intervall"), ftByte);
  T.AddField(QStringLiteral("Eigenreinigung"), ftSmallint);
  for (const char *f : TDispositionsplan::AnzahlFelder)
    T.AddField(QLatin1String(f), ftByte);
  T.AddField(QStringLiteral("AnzahlGesamt"), ftByte);
  T.Open();
  // id, ProWoche, ProMonat, ProJahr, Intervall, Eigenreinigung
  const QVariantList rows[] = {
      {1, 6, Null, Null, 1, 0},   // 312
      {2, Null, 3, Null, 2, 0},   // 36
      {3, Null, Null, 4, 3, 0},   // 4
      {4, 7, Null, Null, 1, 1},   // 364, cleaned by the client
      {5, 3, Null, Null, Null, 0}, // "Nie" with a stale count
      {6, 6, Null, Null, 1, Null}, // 312, ties with 1
      {7, Null, Null, Null, 1, 0}, // 0
  };
  for (const QVariantList &r : rows)
    T.AppendRecord(r);
}

} // namespace

class DeploymentPlans : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void AnzahlProJahr_data()
  {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("expected");
    QTest::newRow("weekly") << 1 << 312;
    QTest::newRow("monthly") << 2 << 36;
    QTest::newRow("yearly") << 3 << 4;
    QTest::newRow("cleaned by the client still counts") << 4 << 364;
    QTest::newRow("Nie") << 5 << 0;
    QTest::newRow("no counts") << 7 << 0;
  }

  void AnzahlProJahr()
  {
    QFETCH(int, id);
    QFETCH(int, expected);
    TMemTable plans;
    MakePlans(plans);
    QVERIFY(plans.Locate(QStringLiteral("ObjektDispositionsplanID"), id));
    QCOMPARE(TDispositionsplan::GetAnzahlProJahr(plans), expected);
  }

  void MaxDispo_data()
  {
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("expected");
    QTest::newRow("most executions") << "2,1,3" << 1;
    QTest::newRow("tie: first wins") << "6,1" << 6;
    QTest::newRow("tie the other way") << "1,6" << 1;
    QTest::newRow("client cleaning skipped") << "4,2" << 2;
    QTest::newRow("unknown id skipped") << "99,3" << 3;
    QTest::newRow("Nie counts nothing") << "5,3" << 3;
    QTest::newRow("empty list") << "" << -1;
    QTest::newRow("nothing above 0") << "5,7" << -1;
    QTest::newRow("only client cleaning") << "4" << -1;
    QTest::newRow("not a number skipped") << "x,2" << 2;
  }

  void MaxDispo()
  {
    QFETCH(QString, ids);
    QFETCH(int, expected);
    TMemTable plans;
    MakePlans(plans);
    plans.Last();
    QCOMPARE(TDispositionsplan::GetMaxDispo(ids, plans), expected);
    QCOMPARE(plans.FieldByName(QStringLiteral("ObjektDispositionsplanID")).AsInteger(), 7); // row kept
  }

  void DayKindExecutions_data()
  {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QVariant>("intervall");
    QTest::addColumn<double>("expected");
    QTest::newRow("weekly") << 5 << QVariant(1) << 260.0;
    QTest::newRow("monthly") << 2 << QVariant(2) << 24.0;
    QTest::newRow("yearly") << 3 << QVariant(3) << 3.0;
    QTest::newRow("0 keeps the count") << 3 << QVariant(0) << 3.0;
    QTest::newRow("Nie") << 3 << Null << 0.0;
  }

  void DayKindExecutions()
  {
    QFETCH(int, anzahl);
    QFETCH(QVariant, intervall);
    QFETCH(double, expected);
    QCOMPARE(TDispositionsplan::AnzahlProJahrTagesart(anzahl, !intervall.isValid(), intervall.toInt()), expected);
  }

  void DerivedOnSave_data()
  {
    QTest::addColumn<QVariantList>("counts");
    QTest::addColumn<QVariant>("intervall");
    QTest::addColumn<QVariantList>("expected"); // AnzahlGesamt, Intervall, ProWoche, ProMonat, ProJahr
    QTest::newRow("5 working days and a Saturday weekly") << QVariantList{5, 0, 0, 1, 0} << QVariant(1)
                                                          << QVariantList{6, 1, 6, Null, Null};
    QTest::newRow("monthly") << QVariantList{2, 1, Null, 0, 0} << QVariant(2) << QVariantList{3, 2, Null, 3, Null};
    QTest::newRow("yearly") << QVariantList{0, 0, 1, 0, 1} << QVariant(3) << QVariantList{2, 3, Null, Null, 2};
    QTest::newRow("all 0: no interval") << QVariantList{0, 0, 0, 0, 0} << QVariant(2) << QVariantList{0, Null, Null, Null, Null};
    QTest::newRow("Nie with counts") << QVariantList{3, 0, 0, 0, 0} << Null << QVariantList{3, Null, Null, Null, Null};
  }

  void DerivedOnSave()
  {
    QFETCH(QVariantList, counts);
    QFETCH(QVariant, intervall);
    QFETCH(QVariantList, expected);
    TMemTable plans;
    MakePlans(plans);
    QVERIFY(plans.Locate(QStringLiteral("ObjektDispositionsplanID"), 1)); // weekly 6 before
    plans.Edit();
    for (int d = 0; d < 5; ++d)
      plans.FieldByName(QLatin1String(TDispositionsplan::AnzahlFelder[d])).SetValue(counts[d]);
    plans.FieldByName(QStringLiteral("Intervall")).SetValue(intervall);
    TDispositionsplan::UpdateDerivedValues(plans);
    plans.Post();
    const char *const columns[5] = {"AnzahlGesamt", "Intervall", "ProWoche", "ProMonat", "ProJahr"};
    for (int i = 0; i < 5; ++i)
      QCOMPARE(plans.FieldByName(QLatin1String(columns[i])).Value(), expected[i]);
  }
};

TRALO_TEST(DeploymentPlans)
#include "tst_DeploymentPlans.moc"
