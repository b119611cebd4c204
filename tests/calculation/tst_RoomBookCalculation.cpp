// The room-book calculator on a small contract whose figures were worked out
// by hand: every written column of every kind of node, and the edge cases
// of inactive nodes, empty room books, position nodes and broken trees.
#include "RoomBookFixture.h"
#include "tests/testmain/TraloTest.h"

namespace {

// An invalid QVariant. As an expected value it demands a Null column; as a row value it writes
// Null.
const QVariant Null;

// Root, a building counted twice, a room by minutes and a room by area with
// its cleaning group's corrected guideline; plans 1 (weekly: 5 working days,
// 1 Saturday), 2 (weekly: 2 evenings), 3 (monthly: 2 working days); contract
// rate 45.50 and 48 operating weeks, the second room with 40 weeks of its own.
void BuildGolden(TRoomBookFixture &F)
{
  // Plan(id, interval, then counts per day kind). As this function's comment reads them, working
  // days come third, evenings fourth and Saturdays sixth.
  F.Plan(1, 1, 5, 0, 0, 1, 0);
  F.Plan(2, 1, 0, 2, 0, 0, 0);
  F.Plan(3, 2, 2, 0, 0, 0, 0);
  // Guideline 200 m2/h for covering type 2, with area-band corrections of 70 %, 80 % and 120 %.
  // Node 4's 15 m2 falls in the 80 % band. Dispo-group weight 50 halves the second plan slot, and
  // 0 leaves the third at 100 %.
  TRoomBookFixture::Row(F.Gruppen, {{"orgID", 1},
                                    {"orgRichtleistungBelag2", 200.0},
                                    {"orgRLK", 1},
                                    {"orgRLKD2Flaeche", 10.0},
                                    {"orgRLKD2Faktor", 70.0},
                                    {"orgRLKD1Flaeche", 20.0},
                                    {"orgRLKD1Faktor", 80.0},
                                    {"orgRLKU1Flaeche", 100.0},
                                    {"orgRLKU1Faktor", 120.0},
                                    {"orgDispoplanGruppeFaktor2", 50.0},
                                    {"orgDispoplanGruppeFaktor3", 0.0}});
  // Covering 1 is of type 2. Node 4 uses covering 1, so it gets 200 m2/h from the group instead of
  // its own 999, then 80 % of that: 160.
  TRoomBookFixture::Row(F.Belaege, {{"obtID", 1}, {"obtFkBelagstyp", 2}});
  // Type 1 (stage 1, hours) is on node 4: 2 h per execution of its monthly plan. 24 x 2 h x 40/52
  // = 36.92 h = 2215.38 min, which with 207.69 own minutes gives node 4's 2423.08.
  TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 1}, {"orztBerechnung", 21}});
  // Type 2 (stage 9, 12.50 per unit) is on the building. 4 units give 50.00 once a year and no
  // minutes, so building and root total 6115.20 + 1837.50 + 50.00 = 8002.70.
  TRoomBookFixture::Row(F.ZusatzTypen,
                        {{"orztID", 2}, {"orztBerechnungsstufe", 9}, {"orztBerechnung", 11}, {"orztEinzelpreis", 12.5}});
  TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1}, {"orzFkArbeitsposition", 4}, {"orzFkTyp", 1}, {"orzMenge", 2.0}, {"orzFkIntervall", 0}});
  TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 2}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 2}, {"orzMenge", 4.0}, {"orzFkIntervall", 0}});

  // The root's preset KFlaeche and JahrMinuten are expected back as Null, so the run clears them.
  F.Node(1, 0, 0, QStringLiteral("Raumbuch"), {{"Betriebswochen", -1}, {"KFlaeche", 5.0}, {"JahrMinuten", 5.0}});
  // Anzahl 2 doubles everything below it: both rooms get FakVA 2, and their areas 80 + 30 make the
  // building's 110.
  F.Node(2, 1, 10, QStringLiteral("Gebäude A"), {{"Anzahl", 2.0}, {"Betriebswochen", -1}});
  // Stundensatz 10 and AnzahlProJahr 77 are overwritten with the contract's 45.50 and the computed
  // 312. Weeks -1 take the contract's 48.
  F.Node(3, 2, 15, QStringLiteral("Büro"),
         {{"FkAufwandBerechnungsart", 0},
          {"AufwandMinutenBrutto", 12.0},
          {"Flaeche", 40.0},
          {"Anzahl", 1.0},
          {"FkObjektDispositionsplan", 1},
          {"FkObjektDispositionsplan2", 2},
          {"FkDispositionsplanOfferte", 11},
          {"FkObjektVertragReinigungsgruppe", 1},
          {"Betriebswochen", -1},
          {"AnzahlProJahr", 77},
          {"Stundensatz", 10.0}});
  // By area: the group's 160 m2/h replaces the row's 999, and its own 40 weeks replace the
  // contract's.
  F.Node(4, 2, 15, QStringLiteral("WC"),
         {{"FkAufwandBerechnungsart", 2},
          {"Flaeche", 15.0},
          {"Anzahl", 1.0},
          {"FkObjektDispositionsplan", 3},
          {"FkDispositionsplanOfferte", 13},
          {"FkObjektVertragReinigungsgruppe", 1},
          {"FkObjektVertragBodenbelag", 1},
          {"Betriebswochen", 40},
          {"FkDetailTyp", 1},
          {"FkRaumnutzungsart", 7},
          {"RichtleistungFlaecheProStd", 999.0}});
}

// One expected cell: node id, column name and value. An invalid value means the column must be
// Null.
struct TExpected
{
  int Node;
  const char *Column;
  QVariant Value;
};

QList<TExpected> GoldenExpectations()
{
  QList<TExpected> e;
  // Node 3's 8064 plus node 4's 2423.0769..., carried unchanged by both the building and the root.
  const double totalMinuten = 10487.076923076924;
  // Each entry is {node, FakVA, FakVF, FakV} for the root and the building. Every other grouping
  // column is the same for both.
  const QVariantList grouping[2] = {{1, 1.0, 1.0, 1.0}, {2, 2.0, 1.0, 2.0}};
  for (const QVariantList &g : grouping) {
    const int n = g[0].toInt();
    e << TExpected{n, "FakVA", g[1]} << TExpected{n, "FakVF", g[2]} << TExpected{n, "FakV", g[3]}
      << TExpected{n, "Stundensatz", 45.5} << TExpected{n, "RichtleistungFlaecheProStd", Null}
      << TExpected{n, "AnzahlProJahr", 0} << TExpected{n, "GFlaeche", 110.0} << TExpected{n, "KFlaeche", Null}
      << TExpected{n, "JahrMinuten", Null} << TExpected{n, "KFlaecheTotal", 110.0}
      << TExpected{n, "JahrTotalMinuten", totalMinuten} << TExpected{n, "JahrTotalBetrag", 8002.7}
      << TExpected{n, "AufwandMinuten", 0.0} << TExpected{n, "LVNr", Null} << TExpected{n, "LVTyp", Null}
      << TExpected{n, "JahrTotalMinutenWerktag", 5967.692307692308} << TExpected{n, "JahrTotalMinutenAbend", 1152.0}
      << TExpected{n, "JahrTotalMinutenNacht", 0.0} << TExpected{n, "JahrTotalMinutenSamstag", 1152.0}
      << TExpected{n, "JahrTotalMinutenSonntag", 0.0} << TExpected{n, "JahrTotalBetragWerktag", 4525.5}
      << TExpected{n, "JahrTotalBetragAbend", 873.6} << TExpected{n, "JahrTotalBetragNacht", 0.0}
      << TExpected{n, "JahrTotalBetragSamstag", 873.6} << TExpected{n, "JahrTotalBetragSonntag", 0.0};
  }
  // Room by minutes: 12 min x 2, 312 executions, 48 of 52 weeks; group 2
  // (2 evenings weekly) at half weight.
  e << TExpected{3, "FakVA", 2.0} << TExpected{3, "FakVF", 1.0} << TExpected{3, "FakV", 2.0}
    << TExpected{3, "Stundensatz", 45.5} << TExpected{3, "RichtleistungFlaecheProStd", 200.0}
    << TExpected{3, "AnzahlProJahr", 312} << TExpected{3, "GFlaeche", 80.0} << TExpected{3, "KFlaeche", 80.0}
    << TExpected{3, "KFlaecheTotal", 80.0} << TExpected{3, "JahrMinuten", 7488.0}
    << TExpected{3, "JahrTotalMinuten", 8064.0} << TExpected{3, "JahrTotalBetrag", 6115.2}
    << TExpected{3, "AufwandMinuten", 24.0} << TExpected{3, "LVNr", 1} << TExpected{3, "LVTyp", 1}
    << TExpected{3, "JahrTotalMinutenWerktag", 5760.0} << TExpected{3, "JahrTotalMinutenAbend", 1152.0}
    << TExpected{3, "JahrTotalMinutenNacht", 0.0} << TExpected{3, "JahrTotalMinutenSamstag", 1152.0}
    << TExpected{3, "JahrTotalMinutenSonntag", 0.0} << TExpected{3, "JahrTotalBetragWerktag", 4368.0}
    << TExpected{3, "JahrTotalBetragAbend", 873.6} << TExpected{3, "JahrTotalBetragNacht", 0.0}
    << TExpected{3, "JahrTotalBetragSamstag", 873.6} << TExpected{3, "JahrTotalBetragSonntag", 0.0};
  // Room by area: 15 m2 x 2 at 200 m2/h corrected by 80 % (below 20 m2),
  // 24 executions, 40 of 52 weeks, plus 2 hours per execution of its plan.
  e << TExpected{4, "FakVA", 2.0} << TExpected{4, "FakVF", 1.0} << TExpected{4, "FakV", 2.0}
    << TExpected{4, "Stundensatz", 45.5} << TExpected{4, "RichtleistungFlaecheProStd", 160.0}
    << TExpected{4, "AnzahlProJahr", 24} << TExpected{4, "GFlaeche", 30.0} << TExpected{4, "KFlaeche", 30.0}
    << TExpected{4, "KFlaecheTotal", 30.0} << TExpected{4, "JahrMinuten", 270.0}
    << TExpected{4, "JahrTotalMinuten", 2423.0769230769233} << TExpected{4, "JahrTotalBetrag", 1837.5}
    << TExpected{4, "AufwandMinuten", 11.25} << TExpected{4, "LVNr", 2} << TExpected{4, "LVTyp", 1}
    << TExpected{4, "JahrTotalMinutenWerktag", 207.6923076923077} << TExpected{4, "JahrTotalMinutenAbend", 0.0}
    << TExpected{4, "JahrTotalMinutenNacht", 0.0} << TExpected{4, "JahrTotalMinutenSamstag", 0.0}
    << TExpected{4, "JahrTotalMinutenSonntag", 0.0} << TExpected{4, "JahrTotalBetragWerktag", 157.5}
    << TExpected{4, "JahrTotalBetragAbend", 0.0} << TExpected{4, "JahrTotalBetragNacht", 0.0}
    << TExpected{4, "JahrTotalBetragSamstag", 0.0} << TExpected{4, "JahrTotalBetragSonntag", 0.0};
  return e;
}

// Null must stay Null, and otherwise a value must be present. Ints compare as ints, amounts
// exactly, and other doubles within SameDouble, printed with 17 digits on failure.
void CompareValue(const QVariant &AActual, const QVariant &AExpected, const char *AColumn)
{
  if (!AExpected.isValid()) {
    QVERIFY2(!AActual.isValid(), qPrintable(QStringLiteral("expected Null, got %1").arg(AActual.toString())));
    return;
  }
  QVERIFY2(AActual.isValid(), "expected a value, got Null");
  // The expected value's type decides. An actual value stored as a double still passes when it
  // converts to the same int.
  if (AExpected.typeId() == QMetaType::Int) {
    QCOMPARE(AActual.toInt(), AExpected.toInt());
    return;
  }
  const QByteArray column(AColumn);
  if (column == "JahrTotalBetrag" || column == "Stundensatz") {
    // Amounts are exact: the scaled Currency as a double.
    QCOMPARE(AActual.toDouble(), AExpected.toDouble());
    return;
  }
  QVERIFY2(SameDouble(AActual.toDouble(), AExpected.toDouble()),
           qPrintable(QStringLiteral("%1 != %2").arg(AActual.toDouble(), 0, 'g', 17).arg(AExpected.toDouble(), 0, 'g', 17)));
}

} // namespace

class RoomBookCalculation : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // One data row per expected cell, named "node/column", so a failure names the exact cell.
  void GoldenColumns_data()
  {
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");
    for (const TExpected &e : GoldenExpectations())
      QTest::addRow("%d/%s", e.Node, e.Column) << e.Node << QString::fromLatin1(e.Column) << e.Value;
  }

  void GoldenColumns()
  {
    QFETCH(int, node);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    TRoomBookFixture F;
    BuildGolden(F);
    // 455000 is the rate 45.50 in ten-thousandths; 48 is the contract's operating weeks.
    auto calc = F.Calculator(455000, 48);
    calc->DoCalc();
    CompareValue(F.Value(node, qPrintable(column)), expected, qPrintable(column));
  }

  void GoldenKeysAndRecords()
  {
    TRoomBookFixture F;
    BuildGolden(F);
    // The fixture stands on node 3 before the run.
    F.Go(3); // the current row is restored after the run
    auto calc = F.Calculator(455000, 48);
    int lastPosition = -1, max = -1;
    calc->OnProgress = [&](int APosition, int AMax) {
      lastPosition = APosition;
      max = AMax;
    };
    calc->DoCalc();
    QCOMPARE(F.Raumbuch.FieldByName(QStringLiteral("treeID")).AsInteger(), 3);
    QVERIFY(!F.Raumbuch.ControlsDisabled());
    // For this four-node book the progress maximum is pinned to 16 and the last reported position
    // to 10.
    QCOMPARE(max, 16);
    QCOMPARE(lastPosition, 10);

    const TObjektProgrammCalculatorDataset &list = calc->CalcDataset();
    // Four items, and the top node is the first one loaded.
    QCOMPARE(list.Count(), 4);
    QCOMPARE(list.TopNode(), 0);
    // Keys use the quote plans of the children (IstOfferte).
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(2)), QStringLiteral("#11#Büro,#13#WC"));
    // A child without a quote plan shows as #0#.
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(1)), QStringLiteral("\"#0#Gebäude A\""));
    QCOMPARE(list.LVChildrenChecksum(list.IndexOfID(4)), QStringLiteral("***7"));
    // -1 is resolved to the contract's 48, while node 4 keeps its own 40.
    QCOMPARE(list.FindItemByID(3)->Betriebswochen(), 48);
    QCOMPARE(list.FindItemByID(4)->Betriebswochen(), 40);
    QCOMPARE(list.FindItemByID(1)->JahrTotalBetrag(), Currency::FromScaled(80027000));
    // Counts per (plan slot, day kind), not shortened by the 48 weeks. Plan 1 gives 5 x 52 = 260
    // working days and 52 Saturdays, plan 2 gives 2 x 52 = 104 evenings, and slot 3 gives nothing.
    const TObjektProgrammCalculatorRecordTotals anzahl = list.InfoJahrTotalAnzahl(list.IndexOfID(3));
    QCOMPARE(anzahl[size_t(TotalsIndex(1, 1))], 260.0);
    QCOMPARE(anzahl[size_t(TotalsIndex(1, 4))], 52.0);
    QCOMPARE(anzahl[size_t(TotalsIndex(2, 2))], 104.0);
    QCOMPARE(anzahl[size_t(TotalsIndex(3, 1))], 0.0);

    // A second run starts afresh: the same figures, the numbering from 1.
    calc->DoCalc();
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), 8002.7);
    QCOMPARE(F.Value(4, "LVNr").toInt(), 2);
  }

  // An inactive floor keeps its children's figures but passes nothing on; an
  // inactive room computes nothing and keeps its number.
  void InactiveNodes()
  {
    TRoomBookFixture F;
    // Weekly, once: 52 executions. The contract weeks are 0, so the full year counts.
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 12, QStringLiteral("EG"), {{"Inaktiv", true}});
    F.Node(3, 2, 15, QStringLiteral("Büro"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"Flaeche", 20.0}, {"FkObjektDispositionsplan", 1}});
    F.Node(4, 1, 15, QStringLiteral("Lager"),
           {{"Inaktiv", true}, {"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"Flaeche", 20.0},
            {"FkObjektDispositionsplan", 1}, {"LVNr", 99}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();

    // 10 min x 52 = 520 min; 520 / 60 x 40.00 = 346.6667 after rounding to four decimals.
    QCOMPARE(F.Value(3, "JahrMinuten").toDouble(), 520.0);
    QCOMPARE(F.Value(3, "JahrTotalBetrag").toDouble(), 346.6667);
    QCOMPARE(F.Value(3, "LVNr").toInt(), 1);
    // The inactive floor still sums its active room.
    QCOMPARE(F.Value(2, "GFlaeche").toDouble(), 20.0);
    QCOMPARE(F.Value(2, "JahrTotalMinuten").toDouble(), 520.0);
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), 346.6667);
    QCOMPARE(F.Value(2, "JahrTotalMinutenWerktag").toDouble(), 520.0);
    // The root sees nothing of the inactive floor.
    QCOMPARE(F.Value(1, "GFlaeche").toDouble(), 0.0);
    QCOMPARE(F.Value(1, "JahrTotalMinuten").toDouble(), 0.0);
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), 0.0);
    QCOMPARE(F.Value(1, "JahrTotalMinutenWerktag").toDouble(), 0.0);
    // The inactive room is zeroed. Its LVNr 99 stays, its LVTyp is 0, and numbering gave the
    // active room 1.
    QCOMPARE(F.Value(4, "AufwandMinuten").toDouble(), 0.0);
    QCOMPARE(F.Value(4, "JahrTotalMinuten").toDouble(), 0.0);
    QCOMPARE(F.Value(4, "LVNr").toInt(), 99);
    QCOMPARE(F.Value(4, "LVTyp").toInt(), 0);
  }

  void EmptyRoomBook()
  {
    TRoomBookFixture F;
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    // Nothing is loaded: no items, top node -1, and the controls are enabled again.
    QCOMPARE(calc->CalcDataset().Count(), 0);
    QCOMPARE(calc->CalcDataset().TopNode(), -1);
    QVERIFY(!F.Raumbuch.ControlsDisabled());
  }

  // A position under the root gives it minutes and amount; one under a room
  // gives the room only its area.
  void PositionNodes()
  {
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    // Kind 1 is a position. Under the root it carries 10 min x 52 = 520.
    F.Node(2, 1, 1, QStringLiteral("Unterhalt"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"FkObjektDispositionsplan", 1}});
    F.Node(3, 1, 15, QStringLiteral("Halle"), {{"Flaeche", 30.0}});
    // Area method 1 on the room's 30 m2 at 120 m2/h: 0.25 h = 15 min, x 52 = 780 min.
    F.Node(4, 3, 1, QStringLiteral("Boden"),
           {{"FkAufwandBerechnungsart", 1}, {"RichtleistungFlaecheProStd", 120.0}, {"FkObjektDispositionsplan", 1}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();

    QCOMPARE(F.Value(2, "JahrMinuten").toDouble(), 520.0);
    QCOMPARE(F.Value(2, "KFlaeche").toDouble(), 0.0);
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), 346.6667); // 3466666.67 scaled, rounded
    QCOMPARE(F.Value(2, "GFlaeche"), Null);                        // not written for positions
    QCOMPARE(F.Value(4, "KFlaeche").toDouble(), 30.0);              // the room's area
    QCOMPARE(F.Value(4, "AufwandMinuten").toDouble(), 15.0);
    QCOMPARE(F.Value(4, "JahrMinuten").toDouble(), 780.0);
    QCOMPARE(F.Value(3, "KFlaecheTotal").toDouble(), 30.0);
    // The room takes only area from its position, so its minutes and amount stay 0.
    QCOMPARE(F.Value(3, "JahrTotalMinuten").toDouble(), 0.0);
    QCOMPARE(F.Value(3, "JahrTotalBetrag").toDouble(), 0.0);
    QCOMPARE(F.Value(1, "JahrTotalMinuten").toDouble(), 520.0);
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), 346.6667);
    QCOMPARE(F.Value(1, "GFlaeche").toDouble(), 30.0);
    QCOMPARE(F.Value(1, "KFlaecheTotal").toDouble(), 30.0);
    // The root's own JahrMinuten is not written.
    QCOMPARE(F.Value(1, "JahrMinuten"), Null);
  }

  // A grouping node counts a position's own annual minutes only; the
  // minutes of the position's additions stay out of its total, while their
  // amount is part of the position's amount it adds up.
  void PositionAdditionsLeaveGroupingMinutes()
  {
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 1}, {"orztBerechnung", 21}});
    // A 1-hour addition per execution on the position, following the position's plan.
    TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1}, {"orzFkArbeitsposition", 2}, {"orzFkTyp", 1}, {"orzMenge", 1.0}, {"orzFkIntervall", 0}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 1, QStringLiteral("Unterhalt"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"FkObjektDispositionsplan", 1}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();

    // 10 min x 52; the addition: 1 hour x 52 = 3120 min at 40.00 = 2080.00.
    QCOMPARE(F.Value(2, "JahrMinuten").toDouble(), 520.0);
    // The item's total holds the addition's 3120 minutes, while the root's total below keeps only
    // the position's 520.
    QCOMPARE(calc->CalcDataset().FindItemByID(2)->JahrTotalMinuten(), 3120.0);
    QCOMPARE(F.Value(2, "JahrTotalBetrag").toDouble(), 2426.6667); // 346.6667 + 2080
    QCOMPARE(F.Value(1, "JahrTotalMinuten").toDouble(), 520.0);
    QCOMPARE(F.Value(1, "JahrTotalBetrag").toDouble(), 2426.6667);
  }

  // Keys far apart (no dense index) give the same figures as close ones,
  // additions and "same work as" references included.
  void SparseKeysCalculateAlike()
  {
    // Runs the same book with every non-root id, and every reference to one, multiplied by AScale.
    auto run = [](int AScale) {
      TRoomBookFixture F;
      // 2 working days and 1 Saturday weekly.
      F.Plan(1, 1, 2, 0, 0, 1, 0);
      TRoomBookFixture::Row(F.ZusatzTypen, {{"orztID", 1}, {"orztBerechnungsstufe", 1}, {"orztBerechnung", 21}});
      TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 1}, {"orzFkArbeitsposition", 3 * AScale}, {"orzFkTyp", 1}, {"orzMenge", 1.5}, {"orzFkIntervall", 0}});
      TRoomBookFixture::Row(F.Zusaetze, {{"orzID", 2}, {"orzFkArbeitsposition", 2 * AScale}, {"orzFkTyp", 1}, {"orzMenge", 0.5}, {"orzFkIntervall", 0}});
      F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
      F.Node(2 * AScale, 1, 14, QStringLiteral("Zone"));
      F.Node(3 * AScale, 2 * AScale, 15, QStringLiteral("Büro"),
             {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 12.0}, {"FkObjektDispositionsplan", 1}});
      // Node 4 refers through FkGleicheArbeitenWie to the zone's id, which is scaled alike.
      F.Node(4 * AScale, 2 * AScale, 15, QStringLiteral("Büro 2"),
             {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 8.0}, {"FkObjektDispositionsplan", 1},
              {"FkDetailTyp", 2}, {"FkGleicheArbeitenWie", 2 * AScale}});
      auto calc = F.Calculator(400000, 0);
      calc->DoCalc();
      QVariantList r;
      // Five columns of four nodes, collected into one list for a single comparison.
      for (int id : {1, 2 * AScale, 3 * AScale, 4 * AScale})
        for (const char *c : {"JahrTotalMinuten", "JahrTotalBetrag", "JahrMinuten", "LVNr", "LVTyp"})
          r << F.Value(id, c);
      return r;
    };
    const QVariantList dense = run(1), sparse = run(1000000);
    QCOMPARE(sparse, dense);
    // Guards against both runs giving only zeros, which would let the comparison pass without
    // proving anything.
    QVERIFY(dense[0].toDouble() > 0.0);
  }

  void MissingParentWritesNothing()
  {
    TRoomBookFixture F;
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    // Parent 7 does not exist.
    F.Node(2, 7, 15, QStringLiteral("Verwaist"));
    auto calc = F.Calculator(400000, 0);
    try {
      calc->DoCalc();
      QFAIL("no exception");
    } catch (const Exception &e) {
      QCOMPARE(e.Message(), QStringLiteral("Fehler beim Finden des Parent-Records"));
    }
    // The root was not written.
    QCOMPARE(F.Value(1, "JahrTotalBetrag"), Null);
    // The controls are enabled again even though DoCalc threw.
    QVERIFY(!F.Raumbuch.ControlsDisabled());
  }

  // Each pass works on a record a bounded number of times, whatever the
  // tree's shape and size (a deep chain, a wide fan, a bushy tree): loaded,
  // linked, read once as a child for its parent's key, visited by Step1,
  // entered and finished by the totals, written back. The room book's table
  // of record positions is not rebuilt per row either.
  void WorkPerRecordIsBounded_data()
  {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("nodes");
    // Each shape runs at 20 and 400 nodes. A per-record bound that holds at both sizes rules out
    // work that grows with the tree.
    for (const char *shape : {"chain", "fan", "tree"})
      for (int n : {20, 400})
        QTest::newRow(qPrintable(QStringLiteral("%1 of %2").arg(QLatin1String(shape)).arg(n))) << QString::fromLatin1(shape) << n;
  }

  void WorkPerRecordIsBounded()
  {
    QFETCH(QString, shape);
    QFETCH(int, nodes);
    TRoomBookFixture F;
    F.Plan(1, 1, 5, 0, 0, 1, 0);
    // chain puts each node under its predecessor; fan puts all of them under the root; tree puts
    // ids 2-5 under 1, 6-9 under 2, and so on.
    auto parentOf = [&](int id) {
      if (shape == QLatin1String("chain"))
        return id - 1;
      if (shape == QLatin1String("fan"))
        return 1;
      return (id - 2) / 4 + 1; // four children per node
    };
    // Indexed by id, hence nodes + 1 entries.
    std::vector<bool> hasChildren(size_t(nodes) + 1, false);
    for (int id = 2; id <= nodes; ++id)
      hasChildren[size_t(parentOf(id))] = true;
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    for (int id = 2; id <= nodes; ++id) {
      // Nodes with children become buildings (kind 10), the rest rooms.
      if (hasChildren[size_t(id)]) {
        F.Node(id, parentOf(id), 10, QStringLiteral("Haus %1").arg(id));
        continue;
      }
      QVariantMap room{{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"Flaeche", 20.0},
                       {"FkObjektDispositionsplan", 1}, {"FkDispositionsplanOfferte", 1}};
      // Every third room gets detail type 2 and a same-work-as reference to its parent, so the
      // references are part of the count.
      if (id % 3 == 0) {
        room.insert(QStringLiteral("FkDetailTyp"), 2);
        room.insert(QStringLiteral("FkGleicheArbeitenWie"), parentOf(id));
      }
      F.Node(id, parentOf(id), 15, QStringLiteral("Raum %1").arg(id), room);
    }

    // The steps are driven by hand instead of through the calculator, so the touch hook sees each
    // pass.
    TObjektProgrammCalculatorDataset list;
    // Indexed by record index, 0 to nodes - 1, in load order.
    std::vector<int> touches(size_t(nodes), 0);
    list.OnTouchRecord = [&](int AIndex) { ++touches[size_t(AIndex)]; };
    // Rebuild count before loading, so only this run's rebuilds are compared.
    const int builds = F.Raumbuch.PositionTableBuilds();
    list.LoadFromDataset(F.Raumbuch, nullptr, nullptr, nullptr, nullptr, &F.Plaene, nullptr, nullptr);
    list.Step1(list.TopNode());
    list.Step2(list.TopNode());
    list.SaveToDataset(F.Raumbuch);
    QCOMPARE(list.Count(), nodes);
    for (int i = 0; i < nodes; ++i)
      QVERIFY2(touches[size_t(i)] >= 6 && touches[size_t(i)] <= 7,
               qPrintable(QStringLiteral("record %1: %2 times").arg(i).arg(touches[size_t(i)])));
    QVERIFY(F.Raumbuch.PositionTableBuilds() - builds <= 1);
    // A positive root total shows the run did compute.
    QVERIFY(F.Value(1, "JahrTotalMinuten").toDouble() > 0);
  }

  // A failure inside the totals names the node as the user knows it: its
  // path below the top node.
  void TotalsErrorNamesThePath()
  {
    TRoomBookFixture F;
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 10, QStringLiteral("Haus"));
    F.Node(3, 2, 15, QStringLiteral("A"));
    F.Node(4, 2, 15, QStringLiteral("B"));
    TObjektProgrammCalculatorDataset list;
    // Counts the progress calls.
    int step = 0;
    // Steps: 4 loaded rows, 4 Step1 visits, then the totals reach 1, 2, 3, 4.
    list.OnIncProgress = [&] {
      // 4 loads and 4 Step1 visits make 8 calls. The totals then reach nodes 1 to 4 as calls 9 to
      // 12, so the throw hits node 4, "B".
      if (++step == 12)
        throw Exception(QStringLiteral("Abbruch"));
    };
    list.LoadFromDataset(F.Raumbuch, nullptr, nullptr, nullptr, nullptr, &F.Plaene, nullptr, nullptr);
    list.Step1(list.TopNode());
    try {
      list.Step2(list.TopNode());
      QFAIL("no exception");
    } catch (const Exception &e) {
      // The path starts below the top node, so "Raumbuch" is left out. The message thrown inside
      // follows the colon.
      QCOMPARE(e.Message(), QStringLiteral("Fehler beim Berechnen von \"Haus / B\": Abbruch"));
    }
  }

  // Saving into a table with a row that was not loaded fails before any row
  // is written.
  void SaveWithUnknownIDWritesNothing()
  {
    // G has a row 5 that F never loaded.
    TRoomBookFixture F, G;
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    G.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    G.Node(5, 1, 15, QStringLiteral("Neu"));
    TObjektProgrammCalculatorDataset list;
    list.LoadFromDataset(F.Raumbuch, nullptr, nullptr, nullptr, nullptr, &F.Plaene, nullptr, nullptr);
    list.Step1(list.TopNode());
    list.Step2(list.TopNode());
    try {
      list.SaveToDataset(G.Raumbuch);
      QFAIL("no exception");
    } catch (const Exception &e) {
      QCOMPARE(e.Message(), QStringLiteral("Beim Speichern konnte die ID nicht gefunden werden."));
    }
    // G's row 1 matches a loaded id and could be written, yet stays Null: the ids are checked
    // before any row is written.
    QCOMPARE(G.Value(1, "FakVA"), Null);
  }

  // A second row without parent is loaded and written back with zeros; a
  // repeated treeID keeps the first record.
  void SecondRootAndRepeatedID()
  {
    TRoomBookFixture F;
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"), {{"Anzahl", 3.0}});
    F.Node(2, 0, 0, QStringLiteral("Zweites"), {{"Anzahl", 5.0}});
    // A third row repeating id 1, with Anzahl 7.
    F.Node(1, 0, 15, QStringLiteral("Doppelt"), {{"Anzahl", 7.0}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    // The first row is the top node.
    QCOMPARE(calc->CalcDataset().TopNode(), 0);
    QCOMPARE(F.Value(2, "FakVA").toDouble(), 0.0);
    F.Raumbuch.Last();
    // The repeated row gets the first record's figures: FakVA 3 from Anzahl 3, not 7.
    QCOMPARE(F.Raumbuch.FieldByName(QStringLiteral("FakVA")).AsFloat(), 3.0);
  }

  // Soiling and difficulty percentages by key; a missing key, a Null key and
  // a percentage with decimals count as 100 %.
  void FactorTables_data()
  {
    QTest::addColumn<int>("node");
    QTest::addColumn<double>("fakVF");
    // Key 2 at the root: 150 %.
    QTest::newRow("root, 150 %") << 1 << 1.5;
    // 1.5 x 0.8 x 1.1: the root's factor multiplies down onto the node's soiling of 80 % and
    // difficulty of 110 %.
    QTest::newRow("80 % and 110 % below it") << 2 << 1.3200000000000003;
    // Key 3 holds 12.5 % and key 9 is absent. Both count as 100 %, leaving the root's 1.5.
    QTest::newRow("decimals and a missing key") << 3 << 1.5;
    QTest::newRow("Null keys") << 4 << 1.5;
  }

  void FactorTables()
  {
    QFETCH(int, node);
    QFETCH(double, fakVF);
    TRoomBookFixture F;
    TMemTable verschmutzung, schwierigkeit;
    // Both tables share the same two columns.
    for (TMemTable *t : {&verschmutzung, &schwierigkeit})
      TRoomBookFixture::Define(*t, {{"ArbeitspositionFaktorID", ftInteger}, {"FaktorProzent", ftFloat}});
    TRoomBookFixture::Row(verschmutzung, {{"ArbeitspositionFaktorID", 1}, {"FaktorProzent", 80.0}});
    TRoomBookFixture::Row(verschmutzung, {{"ArbeitspositionFaktorID", 2}, {"FaktorProzent", 150.0}});
    TRoomBookFixture::Row(verschmutzung, {{"ArbeitspositionFaktorID", 3}, {"FaktorProzent", 12.5}});
    TRoomBookFixture::Row(schwierigkeit, {{"ArbeitspositionFaktorID", 5}, {"FaktorProzent", 110.0}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"), {{"FkFaktorVerschmutzung", 2}});
    F.Node(2, 1, 15, QStringLiteral("A"), {{"FkFaktorVerschmutzung", 1}, {"FkFaktorSchwierigkeit", 5}});
    F.Node(3, 1, 15, QStringLiteral("B"), {{"FkFaktorVerschmutzung", 3}, {"FkFaktorSchwierigkeit", 9}});
    F.Node(4, 1, 15, QStringLiteral("C"));
    auto calc = F.Calculator(400000, 0);
    // The factor tables are set on the calculator before DoCalc.
    calc->SetdsFaktorVerschmutzung(&verschmutzung);
    calc->SetdsFaktorSchwierigkeit(&schwierigkeit);
    calc->DoCalc();
    CompareValue(F.Value(node, "FakVF"), fakVF, "FakVF");
  }

  // Operating weeks: inactive, every node has 52 whatever its row says;
  // active, -1 takes the contract's weeks and 0 (or Null) means 52.
  void OperatingWeeks_data()
  {
    QTest::addColumn<int>("vertrag");
    QTest::addColumn<QVariant>("zeile");
    QTest::addColumn<int>("wochen");
    QTest::addColumn<double>("minuten");
    // With contract weeks 0 the row's 30 and -1 are ignored: 52 weeks.
    QTest::newRow("off, 30") << 0 << QVariant(30) << 52 << 520.0;
    QTest::newRow("off, -1") << 0 << QVariant(-1) << 52 << 520.0;
    // -1 takes the contract's 48: 520 x 48/52 = 480.
    QTest::newRow("48, -1") << 48 << QVariant(-1) << 48 << 480.0;
    QTest::newRow("48, 0") << 48 << QVariant(0) << 52 << 520.0;
    QTest::newRow("48, Null") << 48 << Null << 52 << 520.0;
    // 520 x 30/52 in doubles gives 299.99999999999994.
    QTest::newRow("48, 30") << 48 << QVariant(30) << 30 << 299.99999999999994;
  }

  void OperatingWeeks()
  {
    QFETCH(int, vertrag);
    QFETCH(QVariant, zeile);
    QFETCH(int, wochen);
    QFETCH(double, minuten);
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("Büro"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"FkObjektDispositionsplan", 1},
            {"Betriebswochen", zeile}});
    auto calc = F.Calculator(400000, vertrag);
    calc->DoCalc();
    QCOMPARE(calc->CalcDataset().FindItemByID(2)->Betriebswochen(), wochen);
    CompareValue(F.Value(2, "JahrTotalMinutenWerktag"), minuten, "JahrTotalMinutenWerktag");
    // JahrMinuten stays 520 in every row; only the day-kind split follows the weeks.
    CompareValue(F.Value(2, "JahrMinuten"), 520.0, "JahrMinuten");
  }

  // A room by area under a room group: counts multiply down the tree; the
  // operating weeks shorten the day-kind split, not JahrMinuten.
  void AreaRoomUnderGroup_data()
  {
    QTest::addColumn<int>("vertrag");
    QTest::addColumn<double>("minuten");
    QTest::addColumn<double>("betrag");
    // 100 m2 x 3 x 2 = 600 m2 at 200 m2/h = 3 h = 180 min. 260 executions give 46800 min and
    // 31200.00.
    QTest::newRow("52 weeks") << 0 << 46800.0 << 31200.0;
    // 46800 x 48/52 = 43200 min, and 43200 / 60 x 40.00 = 28800.00.
    QTest::newRow("48 weeks") << 48 << 43200.0 << 28800.0;
  }

  void AreaRoomUnderGroup()
  {
    QFETCH(int, vertrag);
    QFETCH(double, minuten);
    QFETCH(double, betrag);
    TRoomBookFixture F;
    F.Plan(1, 1, 5, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 14, QStringLiteral("Zone"), {{"Anzahl", 3.0}});
    F.Node(3, 2, 15, QStringLiteral("Büro"),
           {{"FkAufwandBerechnungsart", 1}, {"Flaeche", 100.0}, {"Anzahl", 2.0}, {"RichtleistungFlaecheProStd", 200.0},
            {"FkObjektDispositionsplan", 1}, {"Betriebswochen", -1}});
    auto calc = F.Calculator(400000, vertrag);
    calc->DoCalc();
    CompareValue(F.Value(3, "FakVA"), 6.0, "FakVA");
    CompareValue(F.Value(3, "KFlaeche"), 600.0, "KFlaeche");
    CompareValue(F.Value(3, "AufwandMinuten"), 180.0, "AufwandMinuten");
    CompareValue(F.Value(3, "AnzahlProJahr"), 260, "AnzahlProJahr");
    CompareValue(F.Value(3, "JahrMinuten"), 46800.0, "JahrMinuten");
    CompareValue(F.Value(3, "JahrTotalMinutenWerktag"), minuten, "JahrTotalMinutenWerktag");
    CompareValue(F.Value(3, "JahrTotalBetragWerktag"), betrag, "JahrTotalBetragWerktag");
    CompareValue(F.Value(3, "JahrTotalBetrag"), betrag, "JahrTotalBetrag");
  }

  // Dispo-group weights of the cleaning group: 0 stands for 100, 50 halves.
  void DispoGroupWeights_data()
  {
    QTest::addColumn<double>("faktor2");
    QTest::addColumn<double>("abend");
    // 0 stands for 100 %: 10 min x 52 evenings = 520.
    QTest::newRow("0 is 100") << 0.0 << 520.0;
    QTest::newRow("50 halves") << 50.0 << 260.0;
  }

  void DispoGroupWeights()
  {
    QFETCH(double, faktor2);
    QFETCH(double, abend);
    TRoomBookFixture F;
    F.Plan(1, 1, 1, 0, 0, 0, 0);
    // Plan 2 is one evening weekly; plan 3 is one Saturday weekly.
    F.Plan(2, 1, 0, 1, 0, 0, 0);
    F.Plan(3, 1, 0, 0, 0, 1, 0);
    TRoomBookFixture::Row(F.Gruppen, {{"orgID", 1}, {"orgDispoplanGruppeFaktor2", faktor2}, {"orgDispoplanGruppeFaktor3", 0.0}});
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("Büro"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"FkObjektDispositionsplan", 1},
            {"FkObjektDispositionsplan2", 2}, {"FkObjektDispositionsplan3", 3}, {"FkObjektVertragReinigungsgruppe", 1}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    CompareValue(F.Value(2, "JahrTotalMinutenWerktag"), 520.0, "JahrTotalMinutenWerktag");
    CompareValue(F.Value(2, "JahrTotalMinutenAbend"), abend, "JahrTotalMinutenAbend");
    // Slot 3's weight of 0 likewise counts as 100 %.
    CompareValue(F.Value(2, "JahrTotalMinutenSamstag"), 520.0, "JahrTotalMinutenSamstag");
  }

  // Day-kind counts of a yearly plan and of a plan with interval 0 stay as
  // they are.
  void YearlyAndZeroIntervalKeepCounts_data()
  {
    QTest::addColumn<int>("intervall");
    QTest::addColumn<int>("anzahlProJahr");
    // Interval 3 (yearly) with 4 working days: 4 executions a year.
    QTest::newRow("yearly") << 3 << 4;
    // With interval 0, AnzahlProJahr is 0, though the 4 working days still give 40 min.
    QTest::newRow("0") << 0 << 0;
  }

  void YearlyAndZeroIntervalKeepCounts()
  {
    QFETCH(int, intervall);
    QFETCH(int, anzahlProJahr);
    TRoomBookFixture F;
    F.Plan(1, intervall, 4, 0, 0, 0, 0);
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Node(2, 1, 15, QStringLiteral("Büro"),
           {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"FkObjektDispositionsplan", 1}});
    auto calc = F.Calculator(400000, 0);
    calc->DoCalc();
    // 10 min x 4 working days in both rows.
    CompareValue(F.Value(2, "JahrTotalMinutenWerktag"), 40.0, "JahrTotalMinutenWerktag");
    CompareValue(F.Value(2, "AnzahlProJahr"), anzahlProJahr, "AnzahlProJahr");
  }
};

TRALO_TEST(RoomBookCalculation)
#include "tst_RoomBookCalculation.moc"
