// What the scheme-position dialogs and pages know without a window: basis
// lists, check-box bits, the editor's rule, new numbers, variable types and
// IDs.
#include "calculation/uBerechnungsschemaPosition.h"
#include "calculation/uObjektVariable.h"
#include "platform/data/dataMemTable.h"
#include "tests/testmain/TraloTest.h"

Q_DECLARE_METATYPE(QList<TBasisItem>)

namespace {

// Writes each item as value and text, with "-" for an invalid value, so an item with no value and
// no text reads "- ".
QStringList Texts(const QList<TBasisItem> &AItems)
{
  QStringList Out;
  for (const TBasisItem &I : AItems)
    Out << (I.Value.isValid() ? I.Value.toString() : QStringLiteral("-")) + QLatin1Char(' ') + I.Text;
  return Out;
}

} // namespace

class SchemePositionLogic : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void basisTypes()
  {
    // The list is not sorted by value: 4 comes before 3.
    QCOMPARE(Texts(BerechnungsschemaBasisTypen()),
             QStringList({"1 Raumbuch - Aufwand(Std/Jahr)", "2 Raumbuch - Fläche", "4 Raumbuch - Raumeigenschaft",
                          "3 Raumbuch - Raumeigenschaftart", "10 Berechnungsschema - Variable"}));
  }

  void basisLists_data()
  {
    QTest::addColumn<int>("typ");
    QTest::addColumn<QStringList>("basis2");
    QTest::addColumn<bool>("enabled2");
    QTest::addColumn<bool>("zusatzTypen");
    QTest::addColumn<QStringList>("basis3");
    QTest::addColumn<bool>("enabled3");
    QTest::addColumn<QVariant>("basisID");
    QTest::addColumn<QVariant>("basisParam");
    // Each row gives one basis type's second and third lists with their enabled flags, the
    // extra-types flag and the expected BasisID and BasisParam; an unknown type such as 7 gives
    // empty, disabled lists and no values.
    QTest::newRow("1 Aufwand") << 1 << QStringList{"1 Gesamt", "2 Werktags", "5 Samstag", "6 Sonntag"} << true << false
                               << QStringList() << false << QVariant(1) << QVariant();
    QTest::newRow("2 Fläche") << 2 << QStringList() << false << false << QStringList() << false << QVariant() << QVariant();
    QTest::newRow("3 Art") << 3
                           << QStringList{"- ", "100 Zusatzarbeit Reinigung", "110 Zusatzarbeit Administration",
                                          "900 Diverses", "200 Fenster", "210 Storen", "220 Lampen", "230 Vorhang",
                                          "240 Nasszellen"}
                           << true << false << QStringList{"1 Summiert"} << true << QVariant() << QVariant(1);
    QTest::newRow("4 Eigenschaft") << 4 << QStringList{"- "} << true << true << QStringList() << false << QVariant()
                                   << QVariant();
    QTest::newRow("10 Variable") << 10
                                 << QStringList{"1 Gesamtsumme vor Gruppe", "2 Gesamtsumme vor Position",
                                                "20 letzte Position"}
                                 << true << false << QStringList() << false << QVariant() << QVariant();
    QTest::newRow("other") << 7 << QStringList() << false << false << QStringList() << false << QVariant() << QVariant();
  }
  void basisLists()
  {
    QFETCH(int, typ);
    QFETCH(QStringList, basis2);
    QFETCH(bool, enabled2);
    QFETCH(bool, zusatzTypen);
    QFETCH(QStringList, basis3);
    QFETCH(bool, enabled3);
    QFETCH(QVariant, basisID);
    QFETCH(QVariant, basisParam);
    const TBasisListe L = BerechnungsschemaBasisListe(typ);
    QCOMPARE(Texts(L.Basis2), basis2);
    QCOMPARE(L.Basis2Enabled, enabled2);
    QCOMPARE(L.ZusatzTypen, zusatzTypen);
    QCOMPARE(Texts(L.Basis3), basis3);
    QCOMPARE(L.Basis3Enabled, enabled3);
    QCOMPARE(L.BasisID, basisID);
    QCOMPARE(L.BasisParam, basisParam);
  }

  void typeOrders()
  {
    // Both orders hold the same nine types, arranged differently for the dialog and for the
    // columns.
    QCOMPARE(BerechnungsschemaDialogTypen(), QList<int>({1, 2, 3, 20, 29, 31, 13, 12, 11}));
    QCOMPARE(BerechnungsschemaSpaltenTypen(), QList<int>({1, 11, 2, 12, 3, 13, 20, 29, 31}));
  }

  void bits_data()
  {
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<int>("bits");
    QTest::newRow("none") << QList<bool>{false, false, false, false, false, false} << 0;
    // Box i stands for bit 2^i: basis is bit 0 and price bit 5, so 1+32=33; the five-box row gives
    // 1+2+16=19.
    QTest::newRow("basis, price") << QList<bool>{true, false, false, false, false, true} << 33;
    QTest::newRow("all six") << QList<bool>{true, true, true, true, true, true} << 63;
    QTest::newRow("new evaluation") << QList<bool>{true, true, false, false, true} << 19;
  }
  void bits()
  {
    QFETCH(QList<bool>, checked);
    QFETCH(int, bits);
    QCOMPARE(BerechnungsschemaBits(checked), bits);
    // The list size is passed so the bits turn back into exactly as many boxes.
    QCOMPARE(BerechnungsschemaChecked(bits, int(checked.size())), checked);
  }

  void editorCanShow_data()
  {
    QTest::addColumn<int>("felder");
    QTest::addColumn<bool>("canShow");
    // Any of the bits 2, 4, 8 or 16 makes the editor showable; 1 and 32 alone do not.
    QTest::newRow("basis only") << 1 << false;
    QTest::newRow("price only") << 32 << false;
    QTest::newRow("quantity") << 2 << true;
    QTest::newRow("factor") << 4 << true;
    QTest::newRow("interval") << 8 << true;
    QTest::newRow("guideline") << 16 << true;
    QTest::newRow("basis and factor") << 5 << true;
  }
  void editorCanShow()
  {
    QFETCH(int, felder);
    QFETCH(bool, canShow);
    QCOMPARE(BerechnungsschemaEditorCanShow(felder), canShow);
    TMemTable T;
    T.AddField(QStringLiteral("obspFelderBerechnen"), ftInteger);
    T.Open();
    // An open table with no record gives false, and so does a null dataset.
    QVERIFY(!BerechnungsschemaEditorCanShow(&T));
    T.Append();
    T.FieldByName(QStringLiteral("obspFelderBerechnen")).SetAsInteger(felder);
    T.Post();
    QCOMPARE(BerechnungsschemaEditorCanShow(&T), canShow);
    QVERIFY(!BerechnungsschemaEditorCanShow(static_cast<const TDataSet *>(nullptr)));
  }

  void newPosition()
  {
    // No numbers give 10; otherwise the rows expect the highest number plus 10, whatever the
    // order.
    QCOMPARE(BerechnungsschemaNeuePosition({}), 10);
    QCOMPARE(BerechnungsschemaNeuePosition({10, 30, 20}), 40);
    QCOMPARE(BerechnungsschemaNeuePosition({9, 10}), 20);
  }

  void variableTypes()
  {
    QStringList Names;
    for (const TObjektVariableName &T : ObjektVariableDatentypen())
      Names << QString::number(T.Value) + QLatin1Char(' ') + T.Text;
    // Types 6 and 7 come before 4 and 5, and an unknown type such as 0 has an empty name.
    QCOMPARE(Names, QStringList({"1 Text", "2 Memo", "3 Zahl", "6 Kommazahl", "7 Währung", "4 Ja/Nein", "5 Datum"}));
    QCOMPARE(ObjektVariableDatentypName(7), QStringLiteral("Währung"));
    QCOMPARE(ObjektVariableDatentypName(0), QString());
    QStringList Funktionen;
    for (const TObjektVariableName &T : ObjektVariableFunktionen())
      Funktionen << QString::number(T.Value) + QLatin1Char(' ') + T.Text;
    // Value 0 has empty text.
    QCOMPARE(Funktionen, QStringList({"0 ", "1 Stundensätze", "2 Intervalle"}));
  }

  void variableID_data()
  {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    const QStringList Others = {QStringLiteral("FLAECHE"), QStringLiteral("preis")};
    QTest::newRow("empty") << "" << false;
    // An id needs 1 to 20 characters, no blank or slash, no leading digit and no superscript
    // digits; letters with umlauts, "_", "." and "-" are accepted.
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("digit first") << "1a" << false;
    // Matches "FLAECHE" from the list of other ids, ignoring case, so it is refused.
    QTest::newRow("case of another") << "Flaeche" << false;
    QTest::newRow("21 characters") << QString(21, QLatin1Char('a')) << false;
    QTest::newRow("20 characters") << QString(20, QLatin1Char('a')) << true;
    QTest::newRow("valid") << "Zimmer_1.b-2" << true;
    QTest::newRow("umlaut") << "Fläche2" << true;
    QTest::newRow("superscript") << "m²" << false;
  }
  void variableID()
  {
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(ObjektVariableIDGueltig(id, {QStringLiteral("FLAECHE"), QStringLiteral("preis")}), valid);
  }
};

TRALO_TEST(SchemePositionLogic)
#include "tst_SchemePositionLogic.moc"
