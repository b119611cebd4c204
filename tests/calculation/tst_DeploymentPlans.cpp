// Deployment plans: executions per year, the plan with the most executions,
// the values derived when a plan is saved, and one count of a plan's
// executions in every calculator that reads plans.
#include "CalcDataFake.h"
#include "RoomBookFixture.h"
#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uDispositionsplan.h"
#include "calculation/uMaxDispo.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

namespace {

// An invalid QVariant, used wherever a field is to be empty.
const QVariant Null;

// Builds an in-memory plan table: its ids, the per-interval counts, the interval, the
// client-cleaning flag and the day-kind counts. It then appends the seven plans used by the tests.
void MakePlans(TMemTable &T)
{
  for (const char *f : {"ObjektDispositionsplanID", "ProWoche", "ProMonat", "ProJahr"})
    T.AddField(QLatin1String(f), ftInteger);
  T.AddField(QStringLiteral("Intervall"), ftByte);
  T.AddField(QStringLiteral("Eigenreinigung"), ftSmallint);
  // One byte field per day-kind count. DerivedOnSave fills the first five of them.
  for (const char *f : TDispositionsplan::AnzahlFelder)
    T.AddField(QLatin1String(f), ftByte);
  T.AddField(QStringLiteral("AnzahlGesamt"), ftByte);
  // The table is opened after its fields are defined and before any row is appended.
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

// Executions per year of plan 1 as each calculator counts them: the room
// book (its AnzahlProJahr column), the guideline calculation, the maximum
// disposition and the calculation scheme (a quantity of 1 on the plan).
struct TCounts
{
  // -1 marks a calculator that gave no count, such as a calculation scheme that did not return
  // exactly one result.
  int Plan = -1, Raumbuch = -1, Richtleistung = -1, MaxDispo = -1, Schema = -1;
};

// Counts executions per year for one plan given as ProWoche, ProMonat, ProJahr and Intervall.
// APlan must hold these four entries.
TCounts CountInEveryCalculator(const QVariantList &APlan)
{
  TCounts c;
  TRoomBookFixture F;
  // The Bezeichnung field is added while the table is closed, then the table is reopened.
  F.Plaene.Close();
  F.Plaene.AddField(QStringLiteral("Bezeichnung"), ftString, 50);
  F.Plaene.Open();
  // ProWoche, ProMonat, ProJahr, Intervall as given; no day-kind counts.
  TRoomBookFixture::Row(F.Plaene, {{"ObjektDispositionsplanID", 1}, {"ProWoche", APlan[0]}, {"ProMonat", APlan[1]},
                                   {"ProJahr", APlan[2]}, {"Intervall", APlan[3]}, {"Eigenreinigung", 0},
                                   {"Bezeichnung", QStringLiteral("Plan")}});
  // GetAnzahlProJahr reads the current row, so the cursor is put on the only plan.
  F.Plaene.First();
  c.Plan = TDispositionsplan::GetAnzahlProJahr(F.Plaene);

  F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
  // A room node that refers to plan 1 both as its plan and as its offer plan.
  F.Node(2, 1, 15, QStringLiteral("Büro"),
         {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"Flaeche", 20.0}, {"Anzahl", 1.0},
          {"FkObjektDispositionsplan", 1}, {"FkDispositionsplanOfferte", 1}});
  F.Calculator(450000, 0)->DoCalc();
  c.Raumbuch = F.Value(2, "AnzahlProJahr").toInt();

  TRichtleistungBerechnenReinigungsgruppe gruppe(nullptr, &F.Gruppen, &F.Plaene);
  c.Richtleistung = gruppe.AnzahlProJahr(1);

  // A one-row service list: group 5 uses plan 1 at quality 0 in dispo group 1.
  TMemTable lv;
  DefineTable(lv, {{"olvFkReinigungsgruppe", ftInteger}, {"olvFkObjektDispositionsplan", ftInteger},
                   {"olvQualitaetsstandard", ftInteger}, {"olvDispoGruppe", ftInteger}});
  AddRow(lv, {{"olvFkReinigungsgruppe", 5}, {"olvFkObjektDispositionsplan", 1}, {"olvQualitaetsstandard", 0},
              {"olvDispoGruppe", 1}});
  TMaxDispo maxDispo(&F.Plaene);
  maxDispo.CheckLeistungsverzeichnisRecord(lv);
  c.MaxDispo = maxDispo.Find(5).Values(1, 1, true);

  // One adding position evaluated in hours per year, with quantity 1 and plan 1 as its interval.
  // Its hours per year therefore equal the plan's executions.
  TMemTable pos;
  DefineTable(pos, {{"obspID", ftInteger}, {"obspPosTyp", ftInteger}, {"obspAuswerten", ftInteger},
                    {"obspFelderBerechnen", ftInteger}, {"obspMenge", ftFloat}, {"obspFkIntervall", ftInteger}});
  AddRow(pos, {{"obspID", 1}, {"obspPosTyp", bsptAddieren}, {"obspAuswerten", bsawAufwandStdJahr},
               {"obspFelderBerechnen", bsfbMenge | bsfbIntervall}, {"obspMenge", 1.0}, {"obspFkIntervall", 1}});
  TBerechnungsschemaCalculator schema(1, nullptr, nullptr, &F.Raumbuch, &F.Plaene, nullptr, nullptr, 2);
  // c.Schema stays -1 unless the calculation succeeds with exactly one result; int() truncates the
  // hours.
  if (schema.CalcPositionen(pos) == TBerechnungsschemaCalculator::bscOK && schema.Result().Count() == 1)
    c.Schema = int(schema.Result().Items(0).AufwandStdProJahr);
  return c;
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
    // 6 × 52 = 312, 3 × 12 = 36, and 4 a year as given.
    QTest::newRow("weekly") << 1 << 312;
    QTest::newRow("monthly") << 2 << 36;
    QTest::newRow("yearly") << 3 << 4;
    // 7 × 52 = 364; the client-cleaning flag does not lower the count.
    QTest::newRow("cleaned by the client still counts") << 4 << 364;
    // Plan 5 still holds 3 a week, but it has no interval.
    QTest::newRow("Nie") << 5 << 0;
    QTest::newRow("no counts") << 7 << 0;
  }

  void AnzahlProJahr()
  {
    QFETCH(int, id);
    QFETCH(int, expected);
    TMemTable plans;
    MakePlans(plans);
    // Locate positions the cursor on the plan that GetAnzahlProJahr reads.
    QVERIFY(plans.Locate(QStringLiteral("ObjektDispositionsplanID"), id));
    QCOMPARE(TDispositionsplan::GetAnzahlProJahr(plans), expected);
  }

  void MaxDispo_data()
  {
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("expected");
    // The ids are a comma-separated list; the result is the id with the most executions, or -1
    // when none has any.
    QTest::newRow("most executions") << "2,1,3" << 1;
    // Plans 6 and 1 both make 312, so the one listed first wins.
    QTest::newRow("tie: first wins") << "6,1" << 6;
    QTest::newRow("tie the other way") << "1,6" << 1;
    // Plan 4 would win with 364, but client cleaning is not considered.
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
    // The cursor is put on the last row before the call so that its restoration can be checked.
    plans.Last();
    QCOMPARE(TDispositionsplan::GetMaxDispo(ids, plans), expected);
    QCOMPARE(plans.FieldByName(QStringLiteral("ObjektDispositionsplanID")).AsInteger(), 7); // row kept
  }

  void DayKindExecutions_data()
  {
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QVariant>("intervall");
    QTest::addColumn<double>("expected");
    // The count of one day kind per interval: 5 × 52 = 260, 2 × 12 = 24, 3 a year.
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
    // The second argument is true when the interval is Null ("Nie").
    QCOMPARE(TDispositionsplan::AnzahlProJahrTagesart(anzahl, !intervall.isValid(), intervall.toInt()), expected);
  }

  // A plan without an interval ("Nie") is never carried out, whatever
  // counts it still holds; every calculator counts it so.
  void ExecutionsAgreeInEveryCalculator_data()
  {
    QTest::addColumn<QVariantList>("plan"); // ProWoche, ProMonat, ProJahr, Intervall
    QTest::addColumn<int>("expected");
    QTest::newRow("weekly") << QVariantList{6, Null, Null, 1} << 312;
    QTest::newRow("monthly") << QVariantList{Null, 3, Null, 2} << 36;
    QTest::newRow("yearly") << QVariantList{Null, Null, 4, 3} << 4;
    QTest::newRow("Nie with a stale weekly count") << QVariantList{3, Null, Null, Null} << 0;
    QTest::newRow("Nie with stale counts of every interval") << QVariantList{1, 2, 3, Null} << 0;
    QTest::newRow("an interval without counts") << QVariantList{Null, Null, Null, 1} << 0;
    // Interval 0 adds the counts as they stand: 1 × 52 + 5 = 57.
    QTest::newRow("interval 0 counts its numbers") << QVariantList{1, Null, 5, 0} << 57;
  }

  void ExecutionsAgreeInEveryCalculator()
  {
    QFETCH(QVariantList, plan);
    QFETCH(int, expected);
    const TCounts c = CountInEveryCalculator(plan);
    // Each calculator must reach the same number as the plan itself.
    QCOMPARE(c.Plan, expected);
    QCOMPARE(c.Raumbuch, expected);
    QCOMPARE(c.Richtleistung, expected);
    QCOMPARE(c.MaxDispo, expected);
    QCOMPARE(c.Schema, expected);
  }

  void DerivedOnSave_data()
  {
    QTest::addColumn<QVariantList>("counts");
    QTest::addColumn<QVariant>("intervall");
    // counts are the five day-kind fields in order of AnzahlFelder.
    QTest::addColumn<QVariantList>("expected"); // AnzahlGesamt, Intervall, ProWoche, ProMonat, ProJahr
    // 5 + 1 = 6 executions in total, weekly, so ProWoche is 6.
    QTest::newRow("5 working days and a Saturday weekly") << QVariantList{5, 0, 0, 1, 0} << QVariant(1)
                                                          << QVariantList{6, 1, 6, Null, Null};
    // 2 + 1 = 3 monthly; the Null count adds nothing.
    QTest::newRow("monthly") << QVariantList{2, 1, Null, 0, 0} << QVariant(2) << QVariantList{3, 2, Null, 3, Null};
    QTest::newRow("yearly") << QVariantList{0, 0, 1, 0, 1} << QVariant(3) << QVariantList{2, 3, Null, Null, 2};
    // With no executions the interval itself is cleared.
    QTest::newRow("all 0: no interval") << QVariantList{0, 0, 0, 0, 0} << QVariant(2) << QVariantList{0, Null, Null, Null, Null};
    // "Nie" keeps the total of 3 but gets no per-interval count.
    QTest::newRow("Nie with counts") << QVariantList{3, 0, 0, 0, 0} << Null << QVariantList{3, Null, Null, Null, Null};
  }

  void DerivedOnSave()
  {
    QFETCH(QVariantList, counts);
    QFETCH(QVariant, intervall);
    QFETCH(QVariantList, expected);
    TMemTable plans;
    MakePlans(plans);
    // Plan 1 starts with ProWoche 6, so stale counts from the other intervals must be cleared.
    QVERIFY(plans.Locate(QStringLiteral("ObjektDispositionsplanID"), 1)); // weekly 6 before
    plans.Edit();
    for (int d = 0; d < 5; ++d)
      plans.FieldByName(QLatin1String(TDispositionsplan::AnzahlFelder[d])).SetValue(counts[d]);
    plans.FieldByName(QStringLiteral("Intervall")).SetValue(intervall);
    // The derived values are computed while the record is still in edit, before Post.
    TDispositionsplan::UpdateDerivedValues(plans);
    plans.Post();
    const char *const columns[5] = {"AnzahlGesamt", "Intervall", "ProWoche", "ProMonat", "ProJahr"};
    for (int i = 0; i < 5; ++i)
      QCOMPARE(plans.FieldByName(QLatin1String(columns[i])).Value(), expected[i]);
  }
};

TRALO_TEST(DeploymentPlans)
#include "tst_DeploymentPlans.moc"
