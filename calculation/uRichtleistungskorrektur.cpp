/*
 * Keeps one group's area-dependent correction rules in memory, maps them to and from the eight
 * threshold columns of a record, and applies stored thresholds to a room area. LoadFromRecord
 * fills the owned rule list, callers edit it through Add, Delete, Items and
 * RichtleistungskorrekturAngebot, and SaveToRecord sorts it and writes each kind's rules into
 * slots by area. ReadSchwellen and FaktorFuerFlaeche read the columns directly, without rule
 * objects, so the slot order SaveToRecord writes decides which threshold is tested first.
 */
#include "uRichtleistungskorrektur.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlFormat.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// SaveToRecord clears every one of these columns first, so a slot that gets no rule stays Null and
// FaktorFuerFlaeche skips it.
const char *const KSpalten[8] = {"orgRLKD2Flaeche", "orgRLKD2Faktor", "orgRLKD1Flaeche", "orgRLKD1Faktor",
                                 "orgRLKU1Flaeche", "orgRLKU1Faktor", "orgRLKU2Flaeche", "orgRLKU2Faktor"};

TRichtleistungskorrektur::TSchwelle ReadPair(const TDataSet &ADataset, const char *AFlaeche, const char *AFaktor)
{
  return {ADataset.FieldByName(QLatin1String(AFlaeche)).Value(), ADataset.FieldByName(QLatin1String(AFaktor)).Value()};
}

// The factor is in percent: 110 means 110 %, not 1.1.
void WritePair(TDataSet &ADataset, const char *AFlaeche, const char *AFaktor, const TRichtleistungskorrekturEintrag &AItem)
{
  ADataset.FieldByName(QLatin1String(AFlaeche)).SetAsFloat(AItem.Flaeche());
  ADataset.FieldByName(QLatin1String(AFaktor)).SetAsFloat(AItem.Faktor100());
}

} // namespace

TRichtleistungskorrekturEintrag &TRichtleistungskorrektur::Add()
{
  // Items are held by pointer, so the returned reference stays valid when later Adds grow the
  // vector or Sort reorders it; Delete and Clear destroy the item.
  FItems.push_back(std::make_unique<TRichtleistungskorrekturEintrag>(this));
  return *FItems.back();
}

void TRichtleistungskorrektur::Delete(int AIndex)
{
  if (AIndex >= 0 && AIndex < Count())
    FItems.erase(FItems.begin() + AIndex);
}

void TRichtleistungskorrektur::Sort()
{
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto &a, const auto &b) { return a->Flaeche() < b->Flaeche(); });
}

int TRichtleistungskorrektur::CountRegel(TRichtleistungskorrekturRegel ARegel,
                                         const TRichtleistungskorrekturEintrag *AExpectThisItem) const
{
  int n = 0;
  // Compares by address, so passing the rule being edited counts only the others; nullptr counts
  // every rule.
  for (const auto &e : FItems)
    if (e.get() != AExpectThisItem && e->Regel() == ARegel)
      ++n;
  return n;
}

void TRichtleistungskorrektur::LoadFromRecord(const TDataSet &ADataset)
{
  // Rules already held are dropped first, so loading twice does not double them.
  Clear();
  struct TPaar
  {
    const char *Flaeche, *Faktor;
    TRichtleistungskorrekturRegel Regel;
  };
  // Maps each column pair to its kind only; the slot itself is not kept, because SaveToRecord
  // assigns slots again by area.
  static const TPaar paare[4] = {{"orgRLKU1Flaeche", "orgRLKU1Faktor", rkrGroesserAls},
                                 {"orgRLKU2Flaeche", "orgRLKU2Faktor", rkrGroesserAls},
                                 {"orgRLKD1Flaeche", "orgRLKD1Faktor", rkrKleinerAls},
                                 {"orgRLKD2Flaeche", "orgRLKD2Faktor", rkrKleinerAls}};
  for (const TPaar &p : paare) {
    const TField &flaeche = ADataset.FieldByName(QLatin1String(p.Flaeche));
    const TField &faktor = ADataset.FieldByName(QLatin1String(p.Faktor));
    // A pair with only one part set is left out, so it is gone after the next SaveToRecord.
    if (flaeche.IsNull() || faktor.IsNull())
      continue;
    TRichtleistungskorrekturEintrag &e = Add();
    e.SetRegel(p.Regel);
    e.SetFlaeche(flaeche.AsFloat());
    e.SetFaktor100(faktor.AsFloat());
    e.SetNew(false);
  }
}

void TRichtleistungskorrektur::SaveToRecord(TDataSet &ADataset)
{
  Sort();
  ADataset.Edit();
  // These columns are cleared before the orgRLK test, so with corrections off all eight end Null
  // whatever the list holds.
  for (const char *name : KSpalten)
    ADataset.FieldByName(QLatin1String(name)).Clear();
  TField &rlk = ADataset.FieldByName(QStringLiteral("orgRLK"));
  if (rlk.AsInteger() == 0)
    return;
  if (FItems.empty()) {
    rlk.SetAsInteger(0);
    return;
  }
  // Each kind on its own: taking the first k rules of the common area order
  // as smaller-than rules would turn "< 50" and ">= 20" into each other.
  std::vector<const TRichtleistungskorrekturEintrag *> kleiner, groesser;
  for (const auto &e : FItems)
    (e->Regel() == rkrKleinerAls ? kleiner : groesser).push_back(e.get());
  // Example: smaller-than rules at 50 and 20 sort to 20, 50, giving D2 = 20 and D1 = 50. A lone
  // one at 30 goes to D1, and D2 stays Null. Greater-or-equal rules at 500 and 200 give U1 = 200
  // and U2 = 500. Beyond two rules of a kind, only the two smallest areas are written.
  if (kleiner.size() == 1)
    WritePair(ADataset, "orgRLKD1Flaeche", "orgRLKD1Faktor", *kleiner[0]);
  else if (kleiner.size() >= 2) {
    WritePair(ADataset, "orgRLKD2Flaeche", "orgRLKD2Faktor", *kleiner[0]);
    WritePair(ADataset, "orgRLKD1Flaeche", "orgRLKD1Faktor", *kleiner[1]);
  }
  if (!groesser.empty())
    WritePair(ADataset, "orgRLKU1Flaeche", "orgRLKU1Faktor", *groesser[0]);
  if (groesser.size() >= 2)
    WritePair(ADataset, "orgRLKU2Flaeche", "orgRLKU2Faktor", *groesser[1]);
}

TRichtleistungskorrektur::TSchwellen TRichtleistungskorrektur::ReadSchwellen(const TDataSet &ADataset)
{
  TSchwellen s;
  s.D2 = ReadPair(ADataset, "orgRLKD2Flaeche", "orgRLKD2Faktor");
  s.D1 = ReadPair(ADataset, "orgRLKD1Flaeche", "orgRLKD1Faktor");
  s.U2 = ReadPair(ADataset, "orgRLKU2Flaeche", "orgRLKU2Faktor");
  s.U1 = ReadPair(ADataset, "orgRLKU1Flaeche", "orgRLKU1Faktor");
  return s;
}

double TRichtleistungskorrektur::FaktorFuerFlaeche(const TSchwellen &ASchwellen, double AFlaeche)
{
  auto set = [](const TSchwelle &s) { return s.Flaeche.isValid() && s.Faktor.isValid(); };
  // Example with D2 20/120, D1 50/110, U1 200/90 and U2 500/80: area 10 gives 120, 30 gives 110,
  // 300 gives 90, 600 gives 80, and 100 gives 0. An area that passes two thresholds gets the outer
  // one's factor.
  if (set(ASchwellen.D2) && ASchwellen.D2.Flaeche.toDouble() > AFlaeche)
    return ASchwellen.D2.Faktor.toDouble();
  if (set(ASchwellen.D1) && ASchwellen.D1.Flaeche.toDouble() > AFlaeche)
    return ASchwellen.D1.Faktor.toDouble();
  if (set(ASchwellen.U2) && ASchwellen.U2.Flaeche.toDouble() <= AFlaeche)
    return ASchwellen.U2.Faktor.toDouble();
  if (set(ASchwellen.U1) && ASchwellen.U1.Flaeche.toDouble() <= AFlaeche)
    return ASchwellen.U1.Faktor.toDouble();
  return 0.0;
}

QList<TRichtleistungskorrekturRegel> RichtleistungskorrekturAngebot(const TRichtleistungskorrektur &ARegeln,
                                                                    const TRichtleistungskorrekturEintrag *AItem)
{
  QList<TRichtleistungskorrekturRegel> Angebot;
  // The other rules are counted, so editing one of two greater-or-equal rules still offers its own
  // kind. With two greater-or-equal rules besides AItem, only smaller-than is offered.
  if (ARegeln.CountRegel(rkrGroesserAls, AItem) < 2)
    Angebot << rkrGroesserAls;
  if (ARegeln.CountRegel(rkrKleinerAls, AItem) < 2)
    Angebot << rkrKleinerAls;
  return Angebot;
}

QString RichtleistungskorrekturZusammenfassung(TRichtleistungskorrekturRegel ARegel, double AFlaeche,
                                               double AFaktor100, double ABeispielRichtleistung)
{
  const auto tr = [](const char *AText) { return QCoreApplication::translate("TDlgRichtleistungskorrektur", AText); };
  const QString Satz =
      ARegel == rkrGroesserAls
          ? tr("Wenn die Fläche grösser als %s m² ist, wird die Richtleistung mit dem Faktor %s multipliziert.")
          : tr("Wenn die Fläche kleiner als %s m² ist, wird die Richtleistung mit dem Faktor %s multipliziert.");
  // Example: with 80 and factor 110, the computed line shows 80 × 110 / 100 = 88 m²/h; with 0 it
  // shows 100 and 110.
  const double Beispiel = ABeispielRichtleistung == 0.0 ? 100.0 : ABeispielRichtleistung;
  // The sentence keeps the run-time library's "%s" places, in their order.
  QString Text = Satz;
  // The area replaces the first %s and the factor the second; a translation lacking a %s just
  // leaves that value out.
  const int Erste = Text.indexOf(QStringLiteral("%s"));
  if (Erste >= 0)
    Text.replace(Erste, 2, FormatFloat(QStringLiteral("#,0.0"), AFlaeche));
  const int Zweite = Text.indexOf(QStringLiteral("%s"));
  if (Zweite >= 0)
    Text.replace(Zweite, 2, FormatFloat(QStringLiteral("0.00\" %\""), AFaktor100));
  const QString CRLF = QStringLiteral("\r\n");
  return Text + CRLF + CRLF + tr("Richtleistung") + QStringLiteral(": ") + FormatFloat(QStringLiteral("0.0"), Beispiel) +
         QStringLiteral(" m²/h") + CRLF + tr("Berechnete Richtleistung") + QStringLiteral(": ") +
         FormatFloat(QStringLiteral("0.00"), Beispiel * AFaktor100 / 100.0) + QStringLiteral(" m²/h");
}
