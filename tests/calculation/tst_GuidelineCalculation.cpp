// Guideline performances from a cleaning group's service list: three rows
// of different kinds with control cleaning, worked out by hand, the transfer
// modes, and the conversions between m2/h and sample-room minutes.
#include "CalcDataFake.h"
#include "RoomBookFixture.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "tests/testmain/TraloTest.h"

namespace {

// Checks how guideline performances per floor type are worked out from a cleaning group's service
// rows and written back to the group record. A fixture fills memory tables for groups, plans and
// service rows. Only the service table goes through the fake data source; groups and plans are
// passed to the calculator directly. Tests run Calc over chosen group IDs and read the fields
// back, or call the conversions and the per-item arithmetic on their own.
const QVariant Null;

// Floor type 1: 2340 + 54 sample-room minutes a year, 2: 2340 + 1820, 3:
// 1820; the most frequent row runs 260 times.
const double RL[5] = {130.32581453634086, 75.0, 171.42857142857144, 0.0, 0.0};

class TGuidelineFixture
{
public:
  TMemTable Gruppen, Plaene, LV;
  TCalcDataFake Data;

  TGuidelineFixture()
  {
    DefineTable(Gruppen, {{"orgID", ftInteger},
                          {"orgNr", ftString},
                          {"orgBezeichnung", ftString},
                          {"orgRichtleistungBelag1", ftFloat},
                          {"orgRichtleistungBelag2", ftFloat},
                          {"orgRichtleistungBelag3", ftFloat},
                          {"orgRichtleistungBelag4", ftFloat},
                          {"orgRichtleistungBelag5", ftFloat},
                          {"orgRichtleistungBelag1B", ftFloat},
                          {"orgRichtleistungBelag2B", ftFloat},
                          {"orgRichtleistungBelag3B", ftFloat},
                          {"orgRichtleistungBelag4B", ftFloat},
                          {"orgRichtleistungBelag5B", ftFloat},
                          {"orgRichtleistungsberechnung", ftSmallint}});
    // Plan 1 gives 260 executions a year, plan 2 gives 24, plan 3 gives 52 and plan 4 gives 400.
    // Plan 5 is cleaned by the client, so row 3 gets no control cleanings from it.
    DefineTable(Plaene, {{"ObjektDispositionsplanID", ftInteger}, {"ProWoche", ftInteger}, {"ProMonat", ftInteger},
                         {"ProJahr", ftInteger}, {"Eigenreinigung", ftSmallint}, {"Intervall", ftByte}});
    // id, ProWoche, ProMonat, ProJahr, Eigenreinigung, Intervall
    const QVariantList plaene[] = {{1, 5, Null, Null, 0, 1}, {2, Null, 2, Null, Null, 2}, {3, 1, Null, Null, 0, 1},
                                   {4, Null, Null, 400, 0, 3}, {5, 3, Null, Null, 1, 1}};
    for (const QVariantList &p : plaene)
      Plaene.AppendRecord(p);
    // The olv columns hold a row's own calculation and the olt columns hold the activity's. Row 2
    // leaves its own null, so the activity's 4.5 applies, while row 3's activity value 999 must
    // not reach any result. oltVerwendenAufBelagstyp is a set of floor bits: 3 is floors 1 and 2,
    // and 6 is floors 2 and 3.
    DefineTable(LV, {{"olvID", ftInteger},
                     {"olvFkReinigungsgruppe", ftInteger},
                     {"olvDispoGruppe", ftSmallint},
                     {"olvFkObjektDispositionsplan", ftInteger},
                     {"olvFkObjektDispositionsplanKR", ftInteger},
                     {"olvBerechnungTyp", ftSmallint},
                     {"olvBerechnungParam1", ftFloat},
                     {"oltVerwendenAufBelagstyp", ftInteger},
                     {"oltBerechnungTyp", ftSmallint},
                     {"oltBerechnungParam1", ftFloat}});
    // Own guideline 120 m2/h (10 sample minutes) on floors 1 and 2, 260
    // times with 52 control cleanings; the activity's 4.5 minutes on floor 1,
    // 24 times, its 400 control cleanings cut to 24; an own repeated time of
    // 7 minutes on floors 2 and 3, 260 times, its control plan cleaned by
    // the client. Rows of dispo group 2 and of group 2 are not read.
    const QVariantList lv[] = {
        {1, 1, 1, 1, 3, 1, 120.0, 3, 2, 30.0},  {2, 1, 1, 2, 4, Null, Null, 1, 2, 4.5},
        {3, 1, 1, 1, 5, 3, 7.0, 6, 1, 999.0},   {4, 1, 2, 1, Null, 1, 1.0, 31, Null, Null},
        {5, 2, 2, 1, Null, 1, 1.0, 31, Null, Null},
    };
    for (const QVariantList &r : lv)
      LV.AppendRecord(r);
    Data.AddTable(QStringLiteral("tObjektVertragLV"), &LV);
  }

  // Every guideline field starts at 11 and every B field at 22, so an untouched field shows.
  // AModus goes to orgRichtleistungsberechnung and selects the transfer mode.
  void Gruppe(int AID, const QVariant &AModus)
  {
    AddRow(Gruppen, {{"orgID", AID}, {"orgNr", QString::number(AID)}, {"orgBezeichnung", QStringLiteral("Büros")},
                     {"orgRichtleistungsberechnung", AModus}});
    Gruppen.Edit();
    for (int t = 1; t <= 5; ++t) {
      Gruppen.FieldByName(QStringLiteral("orgRichtleistungBelag%1").arg(t)).SetAsFloat(11.0);
      Gruppen.FieldByName(QStringLiteral("orgRichtleistungBelag%1B").arg(t)).SetAsFloat(22.0);
    }
    Gruppen.Post();
  }

  // -1 marks a missing group, a value no guideline takes.
  double Value(int AID, const QString &AColumn)
  {
    if (!Gruppen.Locate(QStringLiteral("orgID"), AID))
      return -1;
    return Gruppen.FieldByName(AColumn).AsFloat();
  }
};

} // namespace

class GuidelineCalculation : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Null transfers only when Calc is asked to, 1 always transfers and 2 never does. The B columns
  // get the calculated values in every mode.
  void TransferModes_data()
  {
    QTest::addColumn<QVariant>("modus");
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<bool>("uebertragen");
    QTest::newRow("calculate only") << Null << false << false;
    QTest::newRow("calculate only, transfer") << Null << true << true;
    QTest::newRow("calculate and transfer") << QVariant(1) << false << true;
    QTest::newRow("calculate and transfer, transfer") << QVariant(1) << true << true;
    QTest::newRow("by hand") << QVariant(2) << false << false;
    QTest::newRow("by hand, transfer") << QVariant(2) << true << false;
  }

  void TransferModes()
  {
    QFETCH(QVariant, modus);
    QFETCH(bool, transfer);
    QFETCH(bool, uebertragen);
    TGuidelineFixture F;
    F.Gruppe(2, Null);
    F.Gruppe(1, modus);
    TRichtleistungBerechnen calc(&F.Data, &F.Gruppen, &F.Plaene);
    // For row 1 on floor 1 at 50 %, 208 ordinary executions of 10 minutes plus 52 control ones of
    // 5 give 2340.
    calc.SetKontrollreinigungAktiv(true);
    calc.SetKontrollreinigungsfaktor100(50);
    QStringList texte;
    // The callback gets the position among the requested IDs and their count. ID 3 has no group,
    // so only one call comes, still with count 2.
    calc.OnGruppe = [&](int ANummer, int AAnzahl, const QString &AText) {
      texte << QStringLiteral("%1/%2 %3").arg(ANummer).arg(AAnzahl).arg(AText);
    };
    calc.Calc({1, 3}, transfer);
    QCOMPARE(texte, QStringList{QStringLiteral("1/2 1: Büros")});
    // This filter is why the dispo-group-2 rows never count.
    QVERIFY(F.Data.Log.value(0).contains(QStringLiteral("WHERE olvFkReinigungsgruppe = ? AND (olvDispoGruppe = 1)")));
    for (int t = 1; t <= 5; ++t) {
      const double b = F.Value(1, QStringLiteral("orgRichtleistungBelag%1B").arg(t));
      QVERIFY2(SameDouble(b, RL[t - 1]), qPrintable(QStringLiteral("B %1: %2").arg(t).arg(b, 0, 'g', 17)));
      const double rl = F.Value(1, QStringLiteral("orgRichtleistungBelag%1").arg(t));
      // On floor 1, 2394 minutes over the 260 executions of the most frequent row give 9.208
      // minutes, and 60 / (9.208 / 20) = 130.33. Floors 4 and 5 have no row and get 0.
      QVERIFY2(SameDouble(rl, uebertragen ? RL[t - 1] : 11.0), qPrintable(QStringLiteral("RL %1: %2").arg(t).arg(rl)));
    }
    // The other group was not asked for.
    QCOMPARE(F.Value(2, QStringLiteral("orgRichtleistungBelag1B")), 22.0);
  }

  // All groups; a group without rows of dispo group 1 gets 0. Without
  // control cleaning every execution counts in full.
  void AllGroupsWithoutControlCleaning()
  {
    TGuidelineFixture F;
    F.Gruppe(1, Null);
    F.Gruppe(2, QVariant(1));
    TRichtleistungBerechnen calc(&F.Data, &F.Gruppen, &F.Plaene);
    // Control cleaning is not switched on, so the factor must change nothing.
    calc.SetKontrollreinigungsfaktor100(50);
    // An empty list calculates every group. Group 2's only row is in dispo group 2, and its mode 1
    // transfers, so all its fields end at 0.
    calc.Calc({}, false);
    // Floor 1: 2600 + 108 minutes over 260 executions.
    QVERIFY(SameDouble(F.Value(1, QStringLiteral("orgRichtleistungBelag1B")), 60 / ((2708.0 / 260) / 20)));
    QCOMPARE(F.Value(1, QStringLiteral("orgRichtleistungBelag1")), 11.0);
    for (int t = 1; t <= 5; ++t) {
      QCOMPARE(F.Value(2, QStringLiteral("orgRichtleistungBelag%1B").arg(t)), 0.0);
      QCOMPARE(F.Value(2, QStringLiteral("orgRichtleistungBelag%1").arg(t)), 0.0);
    }
  }

  void Conversions_data()
  {
    QTest::addColumn<double>("minuten");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<double>("richtleistung");
    // Expected values are 1200 / (minutes × count), so 2 minutes at count 3 give 200. Count -1
    // means one execution, and a count or time of 0 gives 0.
    QTest::newRow("one execution") << 10.0 << -1 << 120.0;
    QTest::newRow("count 1") << 1.5 << 1 << 800.0;
    QTest::newRow("count 3") << 2.0 << 3 << 200.0;
    QTest::newRow("count 0") << 10.0 << 0 << 0.0;
    QTest::newRow("no time") << 0.0 << -1 << 0.0;
  }

  void Conversions()
  {
    QFETCH(double, minuten);
    QFETCH(int, anzahl);
    QFETCH(double, richtleistung);
    QVERIFY(SameDouble(TRichtleistungsrechner::Musteraufwand2Richtleistung(minuten, anzahl), richtleistung));
    if (anzahl == -1)
      QVERIFY(SameDouble(TRichtleistungsrechner::Richtleistung2Musteraufwand(richtleistung), minuten));
  }

  // Weekly 00:10:00 and monthly 00:05:00 on floor 1.
  void TwoActivities()
  {
    TRichtleistungCalcItems items;
    TRichtleistungCalcItem &a = items.Add();
    a.SetMusterraumAufwandMinuten(10);
    a.SetAnzahlAusfuehrungenProJahr(52);
    a.SetBodenbelagstypen(1);
    TRichtleistungCalcItem &b = items.Add();
    b.SetMusterraumAufwandMinuten(5);
    b.SetAnzahlAusfuehrungenProJahr(12);
    b.SetBodenbelagstypen(1);
    items.CalcRichtleistungen();
    // 10 × 52 + 5 × 12 = 580 minutes over the larger count 52 give about 107.59. The weekly item
    // alone keeps its own 120.
    QVERIFY(SameDouble(items.RLA(), 60 / ((580.0 / 52) / 20)));
    QCOMPARE(items.RLB(), 0.0);
    QVERIFY(SameDouble(a.Richtleistung(), 120.0));
  }

  // Control cleanings count with the factor; more of them than executions
  // are cut to the executions.
  void ControlCleaningMinutes_data()
  {
    QTest::addColumn<int>("kontrolle");
    QTest::addColumn<double>("minuten");
    QTest::newRow("all 52 at 50 %") << 52 << 260.0;
    QTest::newRow("60 cut to 52") << 60 << 260.0;
    // 42 ordinary executions of 10 minutes plus 10 control ones at half make 420 + 50 = 470.
    QTest::newRow("10 of 52") << 10 << 470.0;
    QTest::newRow("none") << 0 << 520.0;
  }

  void ControlCleaningMinutes()
  {
    QFETCH(int, kontrolle);
    QFETCH(double, minuten);
    // The argument is the control-cleaning factor; 50 counts each control cleaning at half its
    // minutes.
    TRichtleistungCalcItem item(50);
    item.SetMusterraumAufwandMinuten(10);
    item.SetAnzahlAusfuehrungenProJahr(52);
    item.SetAnzahlAusfuehrungenProJahrKontrollreinigung(kontrolle);
    QCOMPARE(item.GetJahresminutenImMusterraum(), minuten);
  }
};

TRALO_TEST(GuidelineCalculation)
#include "tst_GuidelineCalculation.moc"
