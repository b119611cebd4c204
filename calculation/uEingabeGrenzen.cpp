/*
 * Keeps a table of input limits and one of required texts, each keyed by table and field, and
 * turns a value that breaks them into a translated German message. Both tables are searched in
 * order, with field names compared without case. EingabeFehler tests required text first, then the
 * range. InstallEingabeGrenzen stores a check in each affected field's InputCheck that holds the
 * table and field name and runs EingabeFehler each time the field's input is tested.
 */
#include "calculation/uEingabeGrenzen.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlFormat.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// The same context as the QT_TRANSLATE_NOOP marks below, so the names stored in the tables find
// their translations at run time.
QString Tr(const char *AText) { return QCoreApplication::translate("EingabeGrenzen", AText); }

// Amounts stay far below the Currency limit (about 9 * 10^14): the
// calculations multiply them by executions and months.
constexpr double kBetragMax = 1e11;

// One row pairs a limit with its table, because one field name can carry different limits in
// different tables.
struct TGrenzen
{
  TEingabeTabelle Tabelle;
  TEingabeGrenze Grenze;
};

// Searched in order, and the first row whose table and field match is used; Min and Max are both
// allowed values. orzEinzelpreis is the only row whose limit reaches below 0.
const TGrenzen kGrenzen[] = {
    {etVertrag, {"StundensatzBasis", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Stundensatz"), 0, 10000}},
    {etVertrag, {"Stundensatz", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Stundensatz"), 0, 10000}},
    {etVertrag, {"Betriebswochen", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Betriebswochen"), 0, 53}},
    {etVertrag, {"PauschalBetrag", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Pauschalbetrag"), 0, kBetragMax}},
    {etVertrag, {"PauschalAufwandStd", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Pauschalaufwand"), 0, 1e6}},
    {etVertrag, {"Pauschalstunden", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Pauschalaufwand"), 0, 1e6}},
    {etRaumbuch, {"Flaeche", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Fläche"), 0, 1e7}},
    {etRaumbuch, {"Anzahl", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl"), 0, 1e5}},
    {etRaumbuch, {"AufwandMinutenBrutto", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Zeit pro Ausführung"), 0, 1e5}},
    {etRaumbuch, {"RichtleistungFlaecheProStd", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    // -1 takes the contract's weeks (the node's list offers it).
    {etRaumbuch, {"Betriebswochen", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Betriebswochen"), 0, 53}},
    {etReinigungsgruppe, {"orgRichtleistungBelag1", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    {etReinigungsgruppe, {"orgRichtleistungBelag2", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    {etReinigungsgruppe, {"orgRichtleistungBelag3", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    {etReinigungsgruppe, {"orgRichtleistungBelag4", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    {etReinigungsgruppe, {"orgRichtleistungBelag5", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Richtleistung"), 0, 1e6}},
    {etReinigungsgruppe, {"orgRLKU1Flaeche", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Fläche der Korrektur"), 0, 1e7}},
    {etReinigungsgruppe, {"orgRLKU2Flaeche", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Fläche der Korrektur"), 0, 1e7}},
    {etReinigungsgruppe, {"orgRLKD1Flaeche", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Fläche der Korrektur"), 0, 1e7}},
    {etReinigungsgruppe, {"orgRLKD2Flaeche", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Fläche der Korrektur"), 0, 1e7}},
    {etReinigungsgruppe, {"orgRLKU1Faktor", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Korrektur"), 0, 1000}},
    {etReinigungsgruppe, {"orgRLKU2Faktor", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Korrektur"), 0, 1000}},
    {etReinigungsgruppe, {"orgRLKD1Faktor", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Korrektur"), 0, 1000}},
    {etReinigungsgruppe, {"orgRLKD2Faktor", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Korrektur"), 0, 1000}},
    {etReinigungsgruppe,
     {"orgDispoplanGruppeFaktor2", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Dispo-Gruppe"), 0, 1000}},
    {etReinigungsgruppe,
     {"orgDispoplanGruppeFaktor3", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Faktor der Dispo-Gruppe"), 0, 1000}},
    {etDispositionsplan, {"AnzahlWerktage", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Werktage"), 0, 255}},
    {etDispositionsplan,
     {"AnzahlWerktageAbend", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Werktage abends"), 0, 255}},
    {etDispositionsplan,
     {"AnzahlWerktageNacht", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Werktage nachts"), 0, 255}},
    {etDispositionsplan, {"AnzahlSamstag", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Samstage"), 0, 255}},
    {etDispositionsplan, {"AnzahlSonntag", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Anzahl Sonntage"), 0, 255}},
    {etRaumZusatz, {"orzMenge", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Menge"), 0, 1e9}},
    {etRaumZusatz, {"orzEinzelpreis", QT_TRANSLATE_NOOP("EingabeGrenzen", "Der Betrag"), -kBetragMax, kBetragMax}},
};

// Texts that may not be empty.
struct TPflichtText
{
  TEingabeTabelle Tabelle;
  const char *Feld;
  const char *Name;
};
// A field listed here is tested for text instead of, not in addition to, any range limit.
const TPflichtText kPflichtTexte[] = {
    {etRaumbuch, "Bezeichnung", QT_TRANSLATE_NOOP("EingabeGrenzen", "Die Bezeichnung")},
};

// Returns a pointer into the static table, which lives as long as the program; null when nothing
// matches.
const TPflichtText *PflichtText(TEingabeTabelle ATabelle, const QString &AFeld)
{
  for (const TPflichtText &P : kPflichtTexte)
    if (P.Tabelle == ATabelle && AFeld.compare(QLatin1String(P.Feld), Qt::CaseInsensitive) == 0)
      return &P;
  return nullptr;
}

QString Zahl(double AValue) { return FormatFloat(QStringLiteral("#,0.##"), AValue); }

} // namespace

// The returned pointer addresses the row inside the static table, so callers may keep it.
const TEingabeGrenze *EingabeGrenze(TEingabeTabelle ATabelle, const QString &AFeld)
{
  for (const TGrenzen &G : kGrenzen)
    if (G.Tabelle == ATabelle && AFeld.compare(QLatin1String(G.Grenze.Feld), Qt::CaseInsensitive) == 0)
      return &G.Grenze;
  return nullptr;
}

bool EingabePflicht(TEingabeTabelle ATabelle, const QString &AFeld) { return PflichtText(ATabelle, AFeld) != nullptr; }

QString EingabeFehler(TEingabeTabelle ATabelle, const QString &AFeld, const QVariant &AWert)
{
  // A required text is refused when the value is invalid, Null or only blanks.
  if (const TPflichtText *P = PflichtText(ATabelle, AFeld))
    return AWert.isValid() && !AWert.isNull() && !AWert.toString().trimmed().isEmpty()
               ? QString()
               : Tr("%1 darf nicht leer sein.").arg(Tr(P->Name));
  const TEingabeGrenze *G = EingabeGrenze(ATabelle, AFeld);
  // Fields without a limit, and invalid or Null values, pass, so clearing a figure is never
  // refused.
  if (!G || !AWert.isValid() || AWert.isNull())
    return QString();
  double Wert = 0;
  if (AWert.typeId() == QMetaType::QString) {
    // Read as every number box reads a typed text.
    if (!TypedTextToFloat(AWert.toString().trimmed(), Wert))
      return QString();
  } else {
    bool Ok = false;
    Wert = AWert.toDouble(&Ok);
    if (!Ok)
      return QString();
  }
  // A room-book node's Betriebswochen accepts -1 before the range test, which would refuse it
  // against Min 0; the contract's field of the same name has no such exception.
  if (ATabelle == etRaumbuch && AFeld.compare(QLatin1String("Betriebswochen"), Qt::CaseInsensitive) == 0 &&
      Wert == -1)
    return QString();
  // Example: Flaeche -30 in the room book fails Min 0 and gives the message naming "Die Fläche"
  // with the bounds 0 and 1e7 formatted by Zahl. NaN and infinities are refused as well.
  if (std::isfinite(Wert) && Wert >= G->Min && Wert <= G->Max)
    return QString();
  return Tr("%1 muss zwischen %2 und %3 liegen.").arg(Tr(G->Name), Zahl(G->Min), Zahl(G->Max));
}

void InstallEingabeGrenzen(TDataSet &ADataSet, TEingabeTabelle ATabelle)
{
  for (int I = 0; I < ADataSet.FieldCount(); ++I) {
    TField &F = ADataSet.Fields(I);
    // Fields with neither a limit nor a required text keep whatever InputCheck they already had.
    if (!EingabeGrenze(ATabelle, F.FieldName()) && !EingabePflicht(ATabelle, F.FieldName()))
      continue;
    // Table and field name are captured by value, and each call searches the tables again.
    F.InputCheck = [ATabelle, Name = F.FieldName()](const QVariant &AWert) {
      return EingabeFehler(ATabelle, Name, AWert);
    };
  }
}
