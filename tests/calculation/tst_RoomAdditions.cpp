// Room additions: every calculation stage and kind, and which plan and week
// factor an addition counts with.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

// Each test builds a room book in a TRoomBookFixture, runs the calculator once and reads the
// written columns of the nodes back.
class RoomAdditions : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // One addition on a room with a weekly plan of one execution (52 a year),
  // rate 40.00, 52 weeks; the room has no effort of its own.
  void StagesAndKinds_data()
  {
    // stufe and berechnung describe the addition type. typPreis is the type's unit price and
    // zeilenPreis the addition row's own price. minuten and betragScaled are the expected
    // JahrTotalMinuten and JahrTotalBetrag, the amount in ten-thousandths.
    QTest::addColumn<int>("stufe");
    QTest::addColumn<int>("berechnung");
    QTest::addColumn<double>("menge");
    QTest::addColumn<double>("typPreis");
    QTest::addColumn<double>("zeilenPreis");
    QTest::addColumn<double>("minuten");
    QTest::addColumn<qint64>("betragScaled");
    // h = 12.50 x 3 / 400000 x 10000 = 0.9375 h; a = 37.50
    QTest::newRow("1/11 Menge*Preis") << 1 << 11 << 3.0 << 12.5 << 0.0 << 2925.0 << qint64(19500000);
    // h = 20 / 400000 x 10000 = 0.5 h; a = 20.00
    QTest::newRow("1/12 Pauschal") << 1 << 12 << 1.0 << 0.0 << 20.0 << 1560.0 << qint64(10400000);
    // 30 min x 2 = 1 h
    QTest::newRow("1/20 Zeit pro Ausfuehrung") << 1 << 20 << 2.0 << 30.0 << 0.0 << 3120.0 << qint64(20800000);
    // 2 hours per execution x 52 = 104 h = 6240 min; 104 x 40.00 = 4160.00.
    QTest::newRow("1/21 Stunden") << 1 << 21 << 2.0 << 0.0 << 0.0 << 6240.0 << qint64(41600000);
    // The quantity counts as hours: 1.5 h x 52 = 78 h = 4680 min; 78 x 40.00 = 3120.00.
    QTest::newRow("1/91 Menge") << 1 << 91 << 1.5 << 0.0 << 0.0 << 4680.0 << qint64(31200000);
    // A calculation kind outside those listed gives neither minutes nor amount, whatever the
    // prices are.
    QTest::newRow("1/other") << 1 << 30 << 2.0 << 5.0 << 5.0 << 0.0 << qint64(0);
    // Stage 9 gives the same amounts as stage 1 but no minutes: 37.50 x 52 = 1950.00.
    QTest::newRow("9/11") << 9 << 11 << 3.0 << 12.5 << 0.0 << 0.0 << qint64(19500000);
    QTest::newRow("9/12") << 9 << 12 << 1.0 << 0.0 << 20.0 << 0.0 << qint64(10400000);
    QTest::newRow("9/20") << 9 << 20 << 2.0 << 30.0 << 0.0 << 0.0 << qint64(20800000);
    QTest::newRow("9/21") << 9 << 21 << 2.0 << 0.0 << 0.0 << 0.0 << qint64(41600000);
    QTest::newRow("9/91") << 9 << 91 << 1.5 << 0.0 << 0.0 << 0.0 << qint64(31200000);
    QTest::newRow("9/other") << 9 << 0 << 2.0 << 5.0 << 5.0 << 0.0 << qint64(0);
    // Stage 0 counts nothing, and so does an addition whose type row was never written.
    QTest::newRow("stage 0") << 0 << 21 << 2.0 << 0.0 << 0.0 << 0.0 << qint64(0);
    QTest::newRow("missing type") << -1 << 21 << 2.0 << 0.0 << 0.0 << 0.0 << qint64(0);
  }

  void StagesAndKinds()
  {
    QFETCH(int, stufe);
    QFETCH(int, berechnung);
    QFETCH(double, menge);
    QFETCH(double, typPreis);
    QFETCH(double, zeilenPreis);
    QFETCH(double, minuten);
    QFETCH(qint64, betragScaled);
    TRoomBookFixture F;
    // Plan 1 is interval 1 (weekly) with one working day, so 52 executions a year.
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    // With stufe -1 no type row is written, so the addition's FkTyp refers to nothing.
    if (stufe >= 0)
      TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1},
                                            {"orztBerechnungsstufe", stufe},
                                            {"orztBerechnung", berechnung},
                                            {"orztEinzelpreis", typPreis}});
    // The addition hangs on node 2, and FkIntervall 0 makes it follow that room's plan.
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1},
                                       {"orzFkArbeitsposition", 2},
                                       {"orzFkTyp", 1},
                                       {"orzMenge", menge},
                                       {"orzEinzelpreis", zeilenPreis},
                                       {"orzFkIntervall", 0}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("Büro"), {{"FkObjektDispositionsplan", 1}});
    // 400000 is the rate 40.00 in ten-thousandths. The second argument, the contract's operating
    // weeks, is 0 here, so no week count shortens the year.
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    // Minutes are doubles and compared within a tolerance. Amounts come from scaled currency and
    // must match exactly.
    QVERIFY(SameDouble(F.Value(2, "JahrTotalMinuten").toDouble(), minuten));
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), double(betragScaled) / 10000.0);
    // The root takes the room's total; the room's own columns stay free of it.
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), double(betragScaled) / 10000.0);
    // The room has no effort of its own, so its own annual minutes stay 0 while the addition lands
    // only in the totals.
    QCOMPARE(F.Value(2, "JahrMinuten").toDouble(), 0.0);
  }

  // One hour per execution at 40.00; the node works 26 of 52 weeks. Plans:
  // 1 weekly once (52), 2 weekly twice (104), 3 weekly once by the client.
  void Intervals_data()
  {
    // art is the node's kind (15 room, 12 floor). knotenPlan is the node's plan id, or 0 for none.
    // intervall is the addition's FkIntervall.
    QTest::addColumn<int>("art");
    QTest::addColumn<int>("knotenPlan");
    QTest::addColumn<int>("intervall");
    QTest::addColumn<double>("minuten");
    QTest::addColumn<qint64>("betragScaled");
    // Plan 2 has 104 executions: 104 h = 6240 min and 4160.00. The node's 26 weeks are ignored.
    QTest::newRow("own plan, full year") << 15 << 1 << 2 << 6240.0 << qint64(41600000);
    // The room's plan 1 scaled to 26 of 52 weeks: 26 h = 1560 min, and 26 x 40.00 = 1040.00.
    QTest::newRow("0: the room's plan and weeks") << 15 << 1 << 0 << 1560.0 << qint64(10400000);
    QTest::newRow("-1 Gemaess Raumbuch-Disposition") << 15 << 1 << -1 << 1560.0 << qint64(10400000);
    QTest::newRow("-4 Gemaess Raumdetails") << 15 << 1 << -4 << 1560.0 << qint64(10400000);
    // Plan 3 carries the extra flag and then counts nothing.
    QTest::newRow("own plan cleaned by the client") << 15 << 1 << 3 << 0.0 << qint64(0);
    // An interval id that matches no plan counts nothing.
    QTest::newRow("own plan not found") << 15 << 1 << 999 << 0.0 << qint64(0);
    QTest::newRow("0 on a room without plan") << 15 << 0 << 0 << 0.0 << qint64(0);
    QTest::newRow("-1 on a room without plan") << 15 << 0 << -1 << 0.0 << qint64(0);
    // A floor without a plan and with interval 0 counts once a year: 60 min and 40.00. The 26
    // weeks do not halve it. With -1 the same floor counts nothing.
    QTest::newRow("0 on a floor without plan: once a year") << 12 << 0 << 0 << 60.0 << qint64(400000);
    QTest::newRow("0 on a floor with plan") << 12 << 1 << 0 << 1560.0 << qint64(10400000);
    QTest::newRow("-1 on a floor without plan") << 12 << 0 << -1 << 0.0 << qint64(0);
  }

  void Intervals()
  {
    QFETCH(int, art);
    QFETCH(int, knotenPlan);
    QFETCH(int, intervall);
    QFETCH(double, minuten);
    QFETCH(qint64, betragScaled);
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    F.Plan(2, 1, 2, 0, 0, 0, 0);
    // The eighth argument marks this plan as cleaned by the client.
    F.Plan(3, 1, 1, 0, 0, 0, 0, 1);
    TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 1}, {"orztBerechnung", 21}});
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1},
                                       {"orzFkArbeitsposition", 2},
                                       {"orzFkTyp", 1},
                                       {"orzMenge", 1.0},
                                       {"orzFkIntervall", intervall}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    QVariantMap node{{"Betriebswochen", 26}};
    if (knotenPlan)
      node.insert(QStringLiteral("FkObjektDispositionsplan"), knotenPlan);
    F.Node(2, 1, art, QStringLiteral("Knoten"), node);
    // The contract's 48 weeks give way to the node's own 26.
    auto calc = F.Calculator(400000, 48);
    calc->DoCalc();
    QVERIFY(SameDouble(F.Value(2, "JahrTotalMinuten").toDouble(), minuten));
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), double(betragScaled) / 10000.0);
  }

  // Two additions of one room in table order, the second between rows of
  // another node: each is rounded into the sum in turn.
  void SeveralAdditionsInTableOrder()
  {
    TRoomBookFixture F;
    F.Plan(1, 3, 1, 0, 0, 0, 0); // once a year
    // Stage 9, kind 12: each addition adds its row price once per execution and no minutes. The
    // plan is yearly, so each adds it once.
    TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 9}, {"orztBerechnung", 12}});
    // 0.0001 is one unit of the scaled currency. The room's 2.5001 shows this addition is kept,
    // not rounded away, although another node's row lies between the room's two additions.
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 1}, {"orzEinzelpreis", 0.0001}});
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 2}, {"orzFkArbeitsposition", 3}, {"orzFkTyp", 1}, {"orzEinzelpreis", 7.0}});
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 3}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 1}, {"orzEinzelpreis", 2.5}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("A"), {{"FkObjektDispositionsplan", 1}});
    F.Node(3, 1, 15, QStringLiteral("B"), {{"FkObjektDispositionsplan", 1}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), 2.5001);
    QCOMPARE(F.Value(3, "JahrTotalBetrag").toDouble(), 7.0);
    // The root sums both rooms: 2.5001 + 7.0 = 9.5001.
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), 9.5001);
  }

  // An addition with its own plan counts the full year; the next one of the
  // same room without a plan of its own takes the room's weeks again.
  void OwnPlanThenRoomWeeks()
  {
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    F.Plan(2, 1, 2, 0, 0, 0, 0);
    TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 1}, {"orztBerechnung", 21}});
    // Addition 1 follows plan 2 (104 weekly executions) over the full year. Addition 2, with
    // interval 0, goes back to the room's plan 1 and its 26 weeks, hence the 0.5.
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 1}, {"orzMenge", 1.0}, {"orzFkIntervall", 2}});
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 2}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 1}, {"orzMenge", 1.0}, {"orzFkIntervall", 0}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("Büro"), {{"FkObjektDispositionsplan", 1}, {"Betriebswochen", 26}});
    auto calc = F.Calculator(400000, 48);
    calc->DoCalc();
    // 104 h x 60 + 52 x 0.5 h x 60; 104 x 40.00 + 52 x 40.00 x 0.5.
    QCOMPARE(F.Value(2, "JahrTotalMinuten").toDouble(), 7800.0);
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), 5200.0);
  }
};

TRALO_TEST(RoomAdditions)
#include "tst_RoomAdditions.moc"
