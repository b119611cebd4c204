/*
 * Tests fill the in-memory tables through Node, Plan and Row, hand them to a calculator made by
 * Calculator, and read the results back from the room book with Go and Value. The constructor
 * defines and opens every table, so rows can be added as soon as the fixture exists. The
 * calculator keeps pointers to the fixture's member tables, so the fixture must outlive every
 * calculator it returns.
 */
#pragma once
// A contract's room book with its plans, cleaning groups, floor coverings,
// additions and addition types as in-memory tables, for the calculator tests.
#include "calculation/uObjektProgrammCalculator.h"
#include "calculation/uRaumbuchFelder.h"
#include "platform/data/dataMemTable.h"

#include <QVariantMap>
#include <QtTest>
#include <cmath>
#include <memory>

class TRoomBookFixture
{
public:
  // Raumbuch takes its columns from AddRaumbuchCalculatorFields; each of the other tables has only
  // the columns listed in the constructor.
  TMemTable Raumbuch, Plaene, Gruppen, Belaege, Zusaetze, ZusatzTypen;

  TRoomBookFixture()
  {
    AddRaumbuchCalculatorFields(Raumbuch);
    Raumbuch.Open();
    // Plan fills only one of ProWoche, ProMonat and ProJahr, chosen by the plan's Intervall; the
    // other two stay empty.
    Define(Plaene, {{"ObjektDispositionsplanID", ftInteger}, {"ProWoche", ftInteger}, {"ProMonat", ftInteger},
                    {"ProJahr", ftInteger}, {"Intervall", ftByte}, {"Eigenreinigung", ftSmallint},
                    {"AnzahlWerktage", ftByte}, {"AnzahlWerktageAbend", ftByte}, {"AnzahlWerktageNacht", ftByte},
                    {"AnzahlSamstag", ftByte}, {"AnzahlSonntag", ftByte}, {"AnzahlGesamt", ftByte}});
    Define(Gruppen, {{"orgID", ftInteger},
                     {"orgRichtleistungBelag1", ftFloat},
                     {"orgRichtleistungBelag2", ftFloat},
                     {"orgRichtleistungBelag3", ftFloat},
                     {"orgRichtleistungBelag4", ftFloat},
                     {"orgRichtleistungBelag5", ftFloat},
                     {"orgRLK", ftSmallint},
                     {"orgRLKU1Flaeche", ftFloat},
                     {"orgRLKU1Faktor", ftFloat},
                     {"orgRLKU2Flaeche", ftFloat},
                     {"orgRLKU2Faktor", ftFloat},
                     {"orgRLKD1Flaeche", ftFloat},
                     {"orgRLKD1Faktor", ftFloat},
                     {"orgRLKD2Flaeche", ftFloat},
                     {"orgRLKD2Faktor", ftFloat},
                     {"orgDispoplanGruppeFaktor2", ftFloat},
                     {"orgDispoplanGruppeFaktor3", ftFloat}});
    Define(Belaege, {{"obtID", ftInteger}, {"obtFkBelagstyp", ftSmallint}});
    Define(ZusatzTypen, {{"orztID", ftInteger}, {"orztBerechnungsstufe", ftByte}, {"orztBerechnung", ftByte},
                         {"orztEinzelpreis", ftCurrency}});
    Define(Zusaetze, {{"orzID", ftInteger}, {"orzFkArbeitsposition", ftInteger}, {"orzFkTyp", ftInteger},
                      {"orzMenge", ftFloat}, {"orzEinzelpreis", ftCurrency}, {"orzFkIntervall", ftInteger}});
  }

  // Every AddField call comes before Open, so each table is opened once with its complete column
  // list.
  static void Define(TMemTable &T, std::initializer_list<std::pair<const char *, TFieldType>> AFields)
  {
    for (const auto &f : AFields)
      T.AddField(QLatin1String(f.first), f.second);
    T.Open();
  }

  // Values are set in the key order of the QVariantMap, which is sorted, not the caller's order;
  // columns missing from the map keep whatever Append left in them.
  static void Row(TMemTable &T, const QVariantMap &AValues)
  {
    T.Append();
    for (auto it = AValues.begin(); it != AValues.end(); ++it)
      T.FieldByName(it.key()).SetValue(it.value());
    T.Post();
  }

  // A node; FkAufwandBerechnungsart defaults to -1 (no own effort) and
  // Inaktiv to False, as a new row of the room-book editor.
  void Node(int ATreeID, int AParent, int AArt, const QString &AName, QVariantMap AValues = {})
  {
    AValues.insert(QStringLiteral("treeID"), ATreeID);
    AValues.insert(QStringLiteral("treeParent"), AParent);
    AValues.insert(QStringLiteral("FkArt"), AArt);
    AValues.insert(QStringLiteral("Bezeichnung"), AName);
    // These defaults apply only when the caller passes no value of their own, so a test can still
    // set its own effort kind or mark a node inactive.
    if (!AValues.contains(QStringLiteral("FkAufwandBerechnungsart")))
      AValues.insert(QStringLiteral("FkAufwandBerechnungsart"), -1);
    if (!AValues.contains(QStringLiteral("Inaktiv")))
      AValues.insert(QStringLiteral("Inaktiv"), false);
    Row(Raumbuch, AValues);
  }

  // A plan with the counts per interval of the five day kinds.
  void Plan(int AID, const QVariant &AIntervall, int AWerktage, int AAbend, int ANacht, int ASamstag, int ASonntag,
            int AEigenreinigung = 0)
  {
    // AnzahlGesamt is the sum of the five day counts; for example Plan(1, 1, 5, 0, 0, 1, 0) gives
    // n = 6, and because Intervall is 1, ProWoche is also 6.
    const int n = AWerktage + AAbend + ANacht + ASamstag + ASonntag;
    QVariantMap v{{"ObjektDispositionsplanID", AID},
                  {"Intervall", AIntervall},
                  {"AnzahlWerktage", AWerktage},
                  {"AnzahlWerktageAbend", AAbend},
                  {"AnzahlWerktageNacht", ANacht},
                  {"AnzahlSamstag", ASamstag},
                  {"AnzahlSonntag", ASonntag},
                  {"AnzahlGesamt", n},
                  {"Eigenreinigung", AEigenreinigung}};
    // An invalid AIntervall, or any value other than 1, 2 or 3, leaves all three per-period
    // columns null.
    if (AIntervall.isValid()) {
      const int i = AIntervall.toInt();
      if (i == 1)
        v.insert(QStringLiteral("ProWoche"), n);
      else if (i == 2)
        v.insert(QStringLiteral("ProMonat"), n);
      else if (i == 3)
        v.insert(QStringLiteral("ProJahr"), n);
    }
    Row(Plaene, v);
  }

  std::unique_ptr<TObjektProgrammCalculator> Calculator(qint64 ARateScaled, int AWochen)
  {
    // The room book is handed over at construction and the other tables through setters; the
    // calculator reads them all through pointers.
    auto c = std::make_unique<TObjektProgrammCalculator>(&Raumbuch);
    c->SetIstOfferte(true);
    c->SetdsObjektDispositionsplan(&Plaene);
    c->SetdsReinigungsgruppen(&Gruppen);
    c->SetdsBodenbelag(&Belaege);
    c->SetdsRaumzusatz(&Zusaetze);
    c->SetdsRaumzusatzTyp(&ZusatzTypen);
    c->SetGlobalerStundensatz(Currency::FromScaled(ARateScaled));
    c->SetBetriebswochen(AWochen);
    // Zero operating weeks also switches the operating-weeks setting off.
    c->SetBetriebswochenAktiv(AWochen != 0);
    return c;
  }

  // Moves the room book to the row of ATreeID.
  void Go(int ATreeID) { QVERIFY(Raumbuch.Locate(QStringLiteral("treeID"), ATreeID)); }
  QVariant Value(int ATreeID, const char *AColumn)
  {
    // A missing row yields the text "no row" instead of a value, so a QCOMPARE fails with a
    // readable mismatch; on success the room book's cursor stays on that row.
    if (!Raumbuch.Locate(QStringLiteral("treeID"), ATreeID))
      return QStringLiteral("no row");
    return Raumbuch.FieldByName(QLatin1String(AColumn)).Value();
  }
};

// Doubles agree when their difference is within 1e-12 of the larger one.
inline bool SameDouble(double A, double B)
{
  if (A == B)
    return true;
  // The tolerance is relative: 1e6 and 1e6 + 1e-7 agree, because 1e-7 <= 1e-12 * 1e6 = 1e-6,
  // whereas 0 and 1e-20 differ, because 1e-20 > 1e-32.
  return std::fabs(A - B) <= 1e-12 * std::max(std::fabs(A), std::fabs(B));
}
