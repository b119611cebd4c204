// The calculation-scheme calculator over a calculated room book: one scheme
// with every kind of position whose figures were worked out by hand, the
// reuse and deletion of result rows, the hours basis of lump-sum contracts,
// the room-addition index and the failure paths.
#include "CalcDataFake.h"
#include "RoomBookFixture.h"
#include "calculation/uBerechnungsschemaCalculator.h"
#include "tests/testmain/TraloTest.h"

namespace {

// An invalid QVariant is the expectation for a result column that must stay empty. CompareRows
// tells it apart from 0.0 through isValid.
const QVariant Null;

// A contract (id 7) with its room book, plans, room additions, schemes and
// result rows.
class TSchemeFixture : public TRoomBookFixture
{
public:
  // These are the tables the scheme calculator is handed directly (contract, additions and their
  // types) and those it reaches through Data (schemes, positions and result rows).
  TMemTable Vertrag, ZusatzSync, ZusatzTypSync, Schemata, Positionen, Resultate;
  // Resultate is registered with apbID as its key. The fake's Log, Transactions and FailQueries
  // are what the tests check each save against.
  TCalcDataFake Data;

  TSchemeFixture()
  {
    // Plans need their name for the scheme's descriptions.
    Plaene.Close();
    Plaene.AddField(QStringLiteral("Bezeichnung"), ftString, 50);
    Plaene.Open();
    DefineTable(Vertrag, {{"ObjektVertragID", ftInteger}, {"FkBerechnungsmethode", ftSmallint},
                          {"PauschalAufwandStd", ftFloat}});
    // Method 0 takes its hours from the room book. HoursBasis switches to the lump-sum methods 1
    // and 2 and fills PauschalAufwandStd, which stays empty here.
    AddRow(Vertrag, {{"ObjektVertragID", 7}, {"FkBerechnungsmethode", 0}});
    // The column order must match the value lists appended in BuildRoomBook: row number, node,
    // type, quantity.
    DefineTable(ZusatzSync, {{"GridRecID", ftInteger}, {"orzFkArbeitsposition", ftInteger}, {"orzFkTyp", ftInteger},
                             {"orzMenge", ftFloat}});
    DefineTable(ZusatzTypSync, {{"orztID", ftInteger}, {"orztFkArt", ftInteger}, {"orztBezeichnung", ftString}});
    DefineTable(Schemata, {{"obsID", ftAutoInc}, {"obsFkObjektVertrag", ftInteger}, {"obsStandardSchema", ftSmallint}});
    DefineTable(Positionen, {{"obspID", ftAutoInc},
                             {"obspPosition", ftInteger},
                             {"obspFkBerechnungsschema", ftInteger},
                             {"obspPosTyp", ftInteger},
                             {"obspFelderBerechnen", ftInteger},
                             {"obspBasisTyp", ftInteger},
                             {"obspBasisID", ftInteger},
                             {"obspBasisParam", ftInteger},
                             {"obspMenge", ftFloat},
                             {"obspFaktor", ftFloat},
                             {"obspFkIntervall", ftInteger},
                             {"obspRichtleistungProStd", ftFloat},
                             {"obspAuswerten", ftInteger},
                             {"obspFaktorArt", ftSmallint}});
    DefineTable(Resultate, {{"apbID", ftAutoInc},
                            {"apbFkArbeitsposition", ftInteger},
                            {"apbFkObjektVertragBerechnungsschemaPos", ftInteger},
                            {"apbAufwandStdJahr", ftFloat},
                            {"apbBetragJahr", ftCurrency},
                            {"apbBeschreibung", ftMemo},
                            {"apbBenutzerdefiniert1", ftFloat},
                            {"apbBenutzerdefiniert2", ftFloat},
                            {"apbFkTyp", ftInteger}});
    Data.AddTable(QStringLiteral("tObjektVertragBerechnungsschema"), &Schemata);
    Data.AddTable(QStringLiteral("tObjektVertragBerechnungsschemaPos"), &Positionen);
    Data.AddTable(QStringLiteral("tArbeitspositionBerechnung"), &Resultate, QStringLiteral("apbID"));
  }

  void NamedPlan(int AID, const QString &AName, const QVariant &AIntervall, int AWerktage, int ASamstag,
                 int AEigenreinigung = 0)
  {
    // The base Plan adds the row, which is then located by its ID to set the name. The scheme
    // writes that name into descriptions such as "Monatlich 2x".
    Plan(AID, AIntervall, AWerktage, 0, 0, ASamstag, 0, AEigenreinigung);
    QVERIFY(Plaene.Locate(QStringLiteral("ObjektDispositionsplanID"), AID));
    Plaene.Edit();
    Plaene.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(AName);
    Plaene.Post();
  }

  // Root 1 with room 2 (10 min on 312 executions, 50 m2) and room 3 (6 min
  // on 24 executions, 30 m2); room 4 lies in building 5, which comes after
  // it in the table.
  void BuildRoomBook()
  {
    // Plan 1 runs on 5 working days and 1 Saturday a week: 260 + 52 = 312 executions. Room 2 thus
    // takes 10 × 312 = 3120 minutes, 2600 of them on working days and 520 on Saturdays. With plan
    // 2's 6 × 24 = 144 working-day minutes for room 3, the root holds 3264, 2744 and 520.
    NamedPlan(1, QStringLiteral("Wöchentlich 6x"), 1, 5, 1);
    NamedPlan(2, QStringLiteral("Monatlich 2x"), 2, 2, 0);
    NamedPlan(3, QStringLiteral("Eigenreinigung"), 1, 1, 0, 1);
    Node(1, 0, 0, QStringLiteral("Raumbuch"));
    Node(2, 1, 15, QStringLiteral("Büro"),
         {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 10.0}, {"Flaeche", 50.0}, {"Anzahl", 1.0},
          {"FkObjektDispositionsplan", 1}, {"FkDispositionsplanOfferte", 1}});
    Node(3, 1, 15, QStringLiteral("Gang"),
         {{"FkAufwandBerechnungsart", 0}, {"AufwandMinutenBrutto", 6.0}, {"Flaeche", 30.0}, {"Anzahl", 1.0},
          {"FkObjektDispositionsplan", 2}, {"FkDispositionsplanOfferte", 2}});
    // Room 4 is added before its parent 5. This is the order AdditionIndex checks against.
    Node(4, 5, 15, QStringLiteral("Keller"), {{"Anzahl", 1.0}, {"Flaeche", 0.0}});
    Node(5, 1, 10, QStringLiteral("Nebengebäude"), {{"Anzahl", 1.0}});
    // The room book is calculated before any scheme runs, since the positions read totals it
    // writes, such as JahrTotalMinuten and GFlaeche (50 + 30 = 80 m²).
    auto calc = Calculator(450000, 0);
    calc->DoCalc();

    // Types 10 and 11 are of kind 1 and type 12 of kind 2. Position 109 counts by kind, position
    // 113 by type.
    AddRow(ZusatzTypSync, {{"orztID", 10}, {"orztFkArt", 1}, {"orztBezeichnung", QStringLiteral("Fenster")}});
    AddRow(ZusatzTypSync, {{"orztID", 11}, {"orztFkArt", 1}, {"orztBezeichnung", QStringLiteral("Storen")}});
    AddRow(ZusatzTypSync, {{"orztID", 12}, {"orztFkArt", 2}, {"orztBezeichnung", QStringLiteral("Lampen")}});
    // Each list is row number, node, type, quantity. Kind 1 totals 4 + 1 = 5 for type 10 and 2.5 +
    // 3 = 5.5 for type 11. Row 5 lies on room 4, under building 5.
    const QVariantList zusaetze[] = {{1, 2, 10, 4.0}, {2, 3, 11, 2.5}, {3, 2, 12, 7.0}, {4, 3, 10, 1.0}, {5, 4, 11, 3.0}};
    for (const QVariantList &z : zusaetze)
      ZusatzSync.AppendRecord(z);
  }

  // The five fixed columns overwrite any same-named entry in AValues. Columns given nowhere stay
  // null.
  void Pos(int AScheme, int AID, int APosition, int ATyp, int AAuswerten, QVariantMap AValues = {})
  {
    AValues.insert(QStringLiteral("obspID"), AID);
    AValues.insert(QStringLiteral("obspPosition"), APosition);
    AValues.insert(QStringLiteral("obspFkBerechnungsschema"), AScheme);
    AValues.insert(QStringLiteral("obspPosTyp"), ATyp);
    AValues.insert(QStringLiteral("obspAuswerten"), AAuswerten);
    AddRow(Positionen, AValues);
  }

  // The standard scheme 2 of contract 7 with every kind of position; scheme
  // 1 of the same contract and scheme 3 of another contract are not used.
  void BuildScheme()
  {
    // Only scheme 2 is marked standard for contract 7, so BerechneStandardschema must pick it over
    // scheme 1 and over scheme 3 of contract 8.
    AddRow(Schemata, {{"obsID", 1}, {"obsFkObjektVertrag", 7}, {"obsStandardSchema", 0}});
    AddRow(Schemata, {{"obsID", 2}, {"obsFkObjektVertrag", 7}, {"obsStandardSchema", 1}});
    AddRow(Schemata, {{"obsID", 3}, {"obsFkObjektVertrag", 8}, {"obsStandardSchema", 1}});
    // Scheme 1's position must show up in no result row of scheme 2. ForeignRow's row points to
    // it.
    Pos(1, 90, 10, 20, 31, {{"obspFelderBerechnen", 2}, {"obspMenge", 99.0}});
    // Rows are added out of position order; the query orders them.
    Pos(2, 102, 20, 20, 31,
        {{"obspFelderBerechnen", 1 | 4}, {"obspBasisTyp", 1}, {"obspBasisID", 1}, {"obspFaktorArt", 1}, {"obspFaktor", 10.0}});
    // Titles and subtitles with Auswerten 16 get result rows with every figure empty.
    Pos(2, 101, 10, 1, 16);
    Pos(2, 103, 30, 2, 16);
    // Basis ID 2 reads the working-day hours, 2744 / 60 = 45.733. Auswerten 17, unlike 31, leaves
    // the amount and both user columns empty.
    Pos(2, 104, 40, 20, 17, {{"obspFelderBerechnen", 1}, {"obspBasisTyp", 1}, {"obspBasisID", 2}});
    // The total area of 80 m² at 160 m²/h takes 0.5 h. Times plan 2's 24 executions, that gives
    // 12.0.
    Pos(2, 105, 50, 20, 31,
        {{"obspFelderBerechnen", 1 | 8 | 16}, {"obspBasisTyp", 2}, {"obspFkIntervall", 2}, {"obspRichtleistungProStd", 160.0}});
    // The level-2 total after subtitle 103 is 45.733 + 12.0 = 57.733.
    Pos(2, 106, 60, 12, 31);
    // Factor kind 0 takes 15% of the base shown in the description: 59.84 + 45.733 + 12.0 =
    // 117.573, and 15% of it gives 17.636.
    Pos(2, 107, 70, 20, 31,
        {{"obspFelderBerechnen", 1 | 4}, {"obspBasisTyp", 10}, {"obspBasisID", 1}, {"obspFaktorArt", 0}, {"obspFaktor", 15.0}});
    Pos(2, 108, 80, 29, 31, {{"obspFelderBerechnen", 2}, {"obspMenge", 3.0}});
    // Kind 1 over the whole tree gives 5 + 5.5 = 10.5, followed by a comment row per type for
    // Fenster and Storen. Lampen, of kind 2, is left out.
    Pos(2, 109, 90, 20, 31, {{"obspFelderBerechnen", 1}, {"obspBasisTyp", 3}, {"obspBasisID", 1}, {"obspBasisParam", 2}});
    // The expected 145.709 equals the sum of the type-20 rows 102, 104, 105, 107 and 109. Row
    // 108's 3.0 is not part of it.
    Pos(2, 110, 100, 11, 31);
    Pos(2, 111, 110, 31, 16);
    // The description shows the base 145.7. Interval 3 is plan 3, the one built with own cleaning
    // set, and the expected result is 0.0.
    Pos(2, 112, 120, 20, 31, {{"obspFelderBerechnen", 1 | 8}, {"obspBasisTyp", 10}, {"obspBasisID", 2}, {"obspFkIntervall", 3}});
    // Type 12's quantity of 7 comes out as 7.0, with the description "100.0%".
    Pos(2, 113, 130, 29, 31,
        {{"obspFelderBerechnen", 1 | 4}, {"obspBasisTyp", 4}, {"obspBasisID", 12}, {"obspFaktorArt", 2}, {"obspFaktor", 50.0}});
    // A rate per hour of 0 yields 0.0 and "0.0m²/h", not a failure.
    Pos(2, 114, 140, 29, 31, {{"obspFelderBerechnen", 2 | 16}, {"obspMenge", 2.0}, {"obspRichtleistungProStd", 0.0}});
  }

  // A row of another node, which no run may touch.
  void ForeignRow()
  {
    // This row takes apbID 1, so node 1's rows start at 2. Every run must leave it as it is.
    AddRow(Resultate, {{"apbFkArbeitsposition", 99}, {"apbFkObjektVertragBerechnungsschemaPos", 90},
                       {"apbAufwandStdJahr", 1.25}, {"apbFkTyp", 20}});
  }
};

struct TRow
{
  int Pos;
  int Typ;
  QVariant Aufwand;
  QVariant Betrag;
  QVariant Beschreibung;
  QVariant Benutzer; // both user columns
};

// Checks the node's rows in apbID order. IDs must run without gaps from AFirstID, which shows that
// rows were reused rather than replaced.
void CompareRows(TMemTable &AResultate, int ANode, const QList<TRow> &AExpected, int AFirstID)
{
  // The filter limits the check to ANode, so the foreign row does not count.
  AResultate.SetFilter(QStringLiteral("apbFkArbeitsposition = %1").arg(ANode));
  AResultate.SetFiltered(true);
  AResultate.SortOn(QStringLiteral("apbID"));
  QCOMPARE(AResultate.RecordCount(), int(AExpected.size()));
  AResultate.First();
  for (int i = 0; i < AExpected.size(); ++i, AResultate.Next()) {
    const TRow &e = AExpected[i];
    const QByteArray at = QByteArray("row ") + QByteArray::number(i);
    auto v = [&](const char *AName) { return AResultate.FieldByName(QLatin1String(AName)).Value(); };
    QVERIFY2(v("apbID").toInt() == AFirstID + i, at.constData());
    QVERIFY2(v("apbFkObjektVertragBerechnungsschemaPos").toInt() == e.Pos, at.constData());
    QVERIFY2(v("apbFkTyp").toInt() == e.Typ, at.constData());
    // An invalid expectation requires an empty column. Otherwise the hours are compared through
    // SameDouble, since sums such as 145.709 are not exact.
    if (e.Aufwand.isValid())
      QVERIFY2(v("apbAufwandStdJahr").isValid() && SameDouble(v("apbAufwandStdJahr").toDouble(), e.Aufwand.toDouble()),
               qPrintable(QString::fromUtf8(at) + QStringLiteral(" Aufwand ") + v("apbAufwandStdJahr").toString()));
    else
      QVERIFY2(!v("apbAufwandStdJahr").isValid(), at.constData());
    QVERIFY2(v("apbBetragJahr").isValid() == e.Betrag.isValid(), at.constData());
    // For an amount, only that it is set and zero is checked.
    if (e.Betrag.isValid())
      QVERIFY2(AResultate.FieldByName(QStringLiteral("apbBetragJahr")).AsCurrency().Scaled() == 0, at.constData());
    QVERIFY2(v("apbBeschreibung") == e.Beschreibung,
             qPrintable(QString::fromUtf8(at) + QStringLiteral(" Beschreibung ") + v("apbBeschreibung").toString()));
    QVERIFY2(v("apbBenutzerdefiniert1") == e.Benutzer && v("apbBenutzerdefiniert2") == e.Benutzer, at.constData());
  }
  // The filter is switched off so that later counts, such as GoldenScheme's 6, see every row.
  AResultate.SetFiltered(false);
}

} // namespace

class CalculationScheme : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void GoldenScheme()
  {
    TSchemeFixture F;
    F.BuildRoomBook();
    // The room book as the calculation left it.
    QCOMPARE(F.Value(1, "JahrTotalMinuten").toDouble(), 3264.0);
    QCOMPARE(F.Value(1, "JahrTotalMinutenWerktag").toDouble(), 2744.0);
    QCOMPARE(F.Value(1, "JahrTotalMinutenSamstag").toDouble(), 520.0);
    QCOMPARE(F.Value(1, "GFlaeche").toDouble(), 80.0);
    F.BuildScheme();
    F.ForeignRow();
    F.Raumbuch.Last();
    // The cursor stands on the last node. The check below requires the evaluation of node 1 to
    // leave it there.
    const TBookmark current = F.Raumbuch.GetBookmark();

    QCOMPARE(BerechneStandardschema(F.Data, 7, F.Vertrag, F.Raumbuch, &F.Plaene, &F.ZusatzSync, &F.ZusatzTypSync, 1),
             bslGespeichert);
    QCOMPARE(F.Raumbuch.GetBookmark(), current);
    // The save runs inside one transaction.
    QCOMPARE(F.Data.Transactions(), (QStringList{QStringLiteral("begin"), QStringLiteral("commit")}));
    // The positions were added out of order, so the calculator must ask for them sorted by
    // position and then ID.
    QVERIFY(F.Data.Log.contains(QStringLiteral("query SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE "
                                               "obspFkBerechnungsschema = ? ORDER BY obspPosition, obspID")));

    const QVariant zero = 0.0, Z = 0.0;
    const QString m2h = QStringLiteral("m²/h");
    // Row 102 is 3264 / 60 = 54.4 hours at 110%, giving 59.84.
    const QList<TRow> expected = {
        {101, 1, Null, Null, Null, Null},
        {102, 20, 59.84, Z, QVariant(QStringLiteral("110.0% von Std/Jahr Gesamt")), zero},
        {103, 2, Null, Null, Null, Null},
        {104, 20, 45.73333333333333, Null, QVariant(QStringLiteral("Std/Jahr Werktags")), Null},
        {105, 20, 12.0, Z, QVariant(QStringLiteral("Gesamtfläche, Monatlich 2x, 160.0") + m2h), zero},
        {106, 12, 57.73333333333333, Z, Null, zero},
        {107, 20, 17.636, Z, QVariant(QStringLiteral("15.0% von 117.6")), zero},
        {108, 29, 3.0, Z, Null, zero},
        {109, 20, 10.5, Z, Null, zero},
        {109, 31, 5.0, Z, QVariant(QStringLiteral("Fenster")), zero},
        {109, 31, 5.5, Z, QVariant(QStringLiteral("Storen")), zero},
        {110, 11, 145.70933333333332, Z, Null, zero},
        {111, 31, Null, Null, Null, Null},
        {112, 20, 0.0, Z, QVariant(QStringLiteral("145.7")), zero},
        {113, 29, 7.0, Z, QVariant(QStringLiteral("100.0%")), zero},
        {114, 29, 0.0, Z, QVariant(QStringLiteral("0.0") + m2h), zero},
    };
    CompareRows(F.Resultate, 1, expected, 2);

    // Fewer positions: the first rows are reused in apbID order, the others
    // deleted; the other node's row stays.
    for (F.Positionen.First(); !F.Positionen.Eof();)
      if (F.Positionen.FieldByName(QStringLiteral("obspID")).AsInteger() > 105)
        F.Positionen.Delete();
      else
        F.Positionen.Next();
    // The log is cleared so that Transactions shows this save alone.
    F.Data.Log.clear();
    TBerechnungsschemaCalculator calc(2, &F.Data, &F.Vertrag, &F.Raumbuch, &F.Plaene, &F.ZusatzSync,
                                      &F.ZusatzTypSync, 1);
    QCOMPARE(calc.Calc(), int(TBerechnungsschemaCalculator::bscOK));
    // With no table given, the rows go through F.Data, as the begin and commit in its log show.
    QVERIFY(calc.Result().SaveToDataset(nullptr));
    QCOMPARE(F.Data.Transactions(), (QStringList{QStringLiteral("begin"), QStringLiteral("commit")}));
    // Positions 101 to 105 keep apbID 2 to 6. The eleven later rows are deleted.
    CompareRows(F.Resultate, 1, expected.mid(0, 5), 2);
    // Five rows of node 1 plus the foreign row.
    QCOMPARE(F.Resultate.RecordCount(), 6);
    QVERIFY(F.Resultate.Locate(QStringLiteral("apbFkArbeitsposition"), 99));
    QCOMPARE(F.Resultate.FieldByName(QStringLiteral("apbAufwandStdJahr")).AsFloat(), 1.25);
    // Variables after the shortened run: 2 is the running sum, 20 the last row.
    QVERIFY(SameDouble(calc.Vars().Find(2).Menge(), 59.84 + 45.73333333333333 + 12.0));
    QCOMPARE(calc.Vars().Find(20).Menge(), 12.0);
  }

  // Additions of a node whose parent comes later in the table count for that
  // parent and for every ancestor.
  void AdditionIndex()
  {
    TSchemeFixture F;
    F.BuildRoomBook();
    TBerechnungsschemaCalculatorIndex index(&F.Raumbuch, &F.ZusatzSync);
    index.BuildIndex();
    QCOMPARE(index.Count(), 5);
    QCOMPARE(index.FindItem(1)->ZusatzAllChildren(), QStringLiteral("1,3,2,4,5"));
    QCOMPARE(index.FindItem(2)->ZusatzAllChildren(), QStringLiteral("1,3"));
    QCOMPARE(index.FindItem(5)->ZusatzAllChildren(), QStringLiteral("5"));
    QCOMPARE(index.FindItem(4)->ZusatzAllChildren(), QStringLiteral("5"));
    QVERIFY(index.FindItem(6) == nullptr);
  }

  void HoursBasis_data()
  {
    QTest::addColumn<int>("methode");
    QTest::addColumn<int>("basisID");
    QTest::addColumn<double>("menge");
    QTest::addColumn<QVariant>("beschreibung");
    // Room book: 3264, 2744 and 520 minutes; lump sum 10.5 hours a month.
    QTest::newRow("room book, total") << 0 << 1 << 54.4 << QVariant(QStringLiteral("Std/Jahr Gesamt"));
    // 520 Saturday minutes are 8.667 hours.
    QTest::newRow("room book, Saturday") << 0 << 5 << 520.0 / 60 << QVariant(QStringLiteral("Std/Jahr Samstag"));
    QTest::newRow("room book, Sunday") << 0 << 6 << 0.0 << QVariant(QStringLiteral("Std/Jahr Sonntag"));
    // Basis ID 3 matches no hours basis, so the result is 0.0 with no description.
    QTest::newRow("unknown id") << 0 << 3 << 0.0 << Null;
    // 10.5 hours a month × 12 = 126.
    QTest::newRow("lump sum, total") << 2 << 1 << 126.0 << QVariant(QStringLiteral("Std/Jahr Gesamt"));
    // Under method 1 the working-day basis also takes the full 126, while the lump sum's Saturday
    // hours are 0.
    QTest::newRow("lump sum, working days") << 1 << 2 << 126.0 << QVariant(QStringLiteral("Std/Jahr Werktags"));
    QTest::newRow("lump sum, Saturday") << 2 << 5 << 0.0 << QVariant(QStringLiteral("Std/Jahr Samstag"));
  }

  void HoursBasis()
  {
    QFETCH(int, methode);
    QFETCH(int, basisID);
    QFETCH(double, menge);
    QFETCH(QVariant, beschreibung);
    TSchemeFixture F;
    F.BuildRoomBook();
    F.Vertrag.First();
    F.Vertrag.Edit();
    F.Vertrag.FieldByName(QStringLiteral("FkBerechnungsmethode")).SetAsInteger(methode);
    F.Vertrag.FieldByName(QStringLiteral("PauschalAufwandStd")).SetAsFloat(10.5);
    F.Vertrag.Post();
    // Scheme 5 consists of this single position.
    F.Pos(5, 1, 10, 20, 31, {{"obspFelderBerechnen", 1}, {"obspBasisTyp", 1}, {"obspBasisID", basisID}});
    // Neither Data nor the additions are needed: CalcPositionen reads the given positions, and the
    // result is saved to the table handed over.
    TBerechnungsschemaCalculator calc(5, nullptr, &F.Vertrag, &F.Raumbuch, &F.Plaene, nullptr, nullptr, 1);
    QCOMPARE(calc.CalcPositionen(F.Positionen), int(TBerechnungsschemaCalculator::bscOK));
    QCOMPARE(calc.Result().Count(), 1);
    QVERIFY(SameDouble(calc.Result().Items(0).AufwandStdProJahr, menge));
    QCOMPARE(calc.Result().Items(0).BeschreibungText(), beschreibung.toString());
    QVERIFY(calc.Result().SaveToDataset(&F.Resultate));
    F.Resultate.First();
    // An empty description is stored as null, not as an empty string.
    QCOMPARE(F.Resultate.FieldByName(QStringLiteral("apbBeschreibung")).Value(), beschreibung);
  }

  void MissingNode()
  {
    TSchemeFixture F;
    F.BuildRoomBook();
    F.BuildScheme();
    F.ForeignRow();
    // Node 42 is not in the room book.
    TBerechnungsschemaCalculator calc(2, &F.Data, &F.Vertrag, &F.Raumbuch, &F.Plaene, &F.ZusatzSync,
                                      &F.ZusatzTypSync, 42);
    QVERIFY(!calc.KnotenGefunden());
    QCOMPARE(calc.Calc(), int(TBerechnungsschemaCalculator::bscKnotenFehlt));
    QCOMPARE(calc.Result().Count(), 0);
    QVERIFY(!calc.Result().SaveToDataset(nullptr));
    // The failed run issued no query.
    QVERIFY(F.Data.Log.isEmpty());
    QCOMPARE(BerechneStandardschema(F.Data, 7, F.Vertrag, F.Raumbuch, &F.Plaene, &F.ZusatzSync, &F.ZusatzTypSync, 42),
             bslKeinKnoten);
    // Contract 9 has no scheme at all.
    QCOMPARE(BerechneStandardschema(F.Data, 9, F.Vertrag, F.Raumbuch, &F.Plaene, &F.ZusatzSync, &F.ZusatzTypSync, 1),
             bslKeinSchema);
    // Only the foreign row is left.
    QCOMPARE(F.Resultate.RecordCount(), 1);
  }

  void RowsForTheStoredKey()
  {
    // The node is found by its tree ID; the rows belong to its stored key.
    TSchemeFixture F;
    F.BuildRoomBook();
    F.BuildScheme();
    F.ForeignRow();
    // The last argument is the node's stored key, which the result rows carry in place of the tree
    // ID 1.
    QCOMPARE(BerechneStandardschema(F.Data, 7, F.Vertrag, F.Raumbuch, &F.Plaene, &F.ZusatzSync, &F.ZusatzTypSync, 1,
                                    77),
             bslGespeichert);
    F.Resultate.SetFilter(QStringLiteral("apbFkArbeitsposition = 77"));
    F.Resultate.SetFiltered(true);
    // The 16 rows match the expected rows of GoldenScheme.
    QCOMPARE(F.Resultate.RecordCount(), 16);
    F.Resultate.SetFilter(QStringLiteral("apbFkArbeitsposition = 1"));
    QCOMPARE(F.Resultate.RecordCount(), 0);
    F.Resultate.SetFiltered(false);

    // A node not saved yet: nothing is evaluated or written.
    F.Data.Log.clear();
    const int Rows = F.Resultate.RecordCount();
    // Key 0 marks a node that has not been saved yet.
    QCOMPARE(BerechneStandardschema(F.Data, 7, F.Vertrag, F.Raumbuch, &F.Plaene, &F.ZusatzSync, &F.ZusatzTypSync, 1, 0),
             bslNichtGespeichert);
    QCOMPARE(F.Resultate.RecordCount(), Rows);
    QCOMPARE(F.Data.Transactions(), QStringList());
  }

  void FailedSaveRollsBack()
  {
    TSchemeFixture F;
    F.BuildRoomBook();
    F.BuildScheme();
    TBerechnungsschemaCalculator calc(2, &F.Data, &F.Vertrag, &F.Raumbuch, &F.Plaene, &F.ZusatzSync,
                                      &F.ZusatzTypSync, 1);
    QCOMPARE(calc.Calc(), int(TBerechnungsschemaCalculator::bscOK));
    F.Data.Log.clear();
    // Every query fails from here on, so the save throws after beginning its transaction.
    F.Data.FailQueries = true;
    QVERIFY_THROWS_EXCEPTION(Exception, calc.Result().SaveToDataset(nullptr));
    QCOMPARE(F.Data.Transactions(), (QStringList{QStringLiteral("begin"), QStringLiteral("rollback")}));
  }

  // The total area is read strictly: a node without one cannot be evaluated.
  void EmptyAreaRaises()
  {
    TSchemeFixture F;
    // The root alone, never calculated, has no GFlaeche for the total-area basis.
    F.Node(1, 0, 0, QStringLiteral("Raumbuch"));
    F.Pos(5, 1, 10, 20, 31, {{"obspFelderBerechnen", 1}, {"obspBasisTyp", 2}});
    TBerechnungsschemaCalculator calc(5, nullptr, &F.Vertrag, &F.Raumbuch, &F.Plaene, nullptr, nullptr, 1);
    QVERIFY_THROWS_EXCEPTION(EConvertError, calc.CalcPositionen(F.Positionen));
    // The run threw before any result existed, so there is nothing to save.
    QVERIFY(!calc.Result().SaveToDataset(&F.Resultate));
    QCOMPARE(F.Resultate.RecordCount(), 0);
  }

  void PositionTypeNames()
  {
    // The second argument 0 gives the indented long name and 1 the short code, as these four pairs
    // show.
    QCOMPARE(BerechnungsschemaPosTypName(12, 0), QStringLiteral("  Stufe 2 - Total"));
    QCOMPARE(BerechnungsschemaPosTypName(29, 1), QStringLiteral("BA"));
    QCOMPARE(BerechnungsschemaPosTypName(31, 0), QStringLiteral("      Kommentar"));
    QCOMPARE(BerechnungsschemaPosTypName(7, 1), QStringLiteral("T1"));
  }
};

TRALO_TEST(CalculationScheme)
#include "tst_CalculationScheme.moc"
