/*
 * Converts between guideline performance in m²/h and minutes per 20 m² sample room. It also
 * derives a cleaning group's five floor-type guidelines from its service list and writes them into
 * the group row. TRichtleistungBerechnen walks the group dataset, either every row or the located
 * IDs, and gives each current row to a new per-group worker. The worker builds one item per
 * service-list row from the row's own kind and parameter, or else from the activity's, and looks
 * up the executions per year in its plan cache. The second half parses and formats the performance
 * texts that the grids show and accept.
 */
#include "uRichtleistungBerechnen.h"

#include "uDispositionsplan.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Conversions

double TRichtleistungsrechner::Musteraufwand2Richtleistung(double AMusteraufwandMinuten, int AAnzahl)
{
  // Example: 30 minutes with count -1 gives 30*1/20 = 1.5 minutes per m², and 60/1.5 = 40 m²/h.
  if (AAnzahl == -1)
    AAnzahl = 1;
  if (AAnzahl == 0)
    return 0;
  const double minutenProMusterraum = AMusteraufwandMinuten * AAnzahl / Musterraumflaeche;
  if (minutenProMusterraum == 0)
    return 0;
  return 60 / minutenProMusterraum;
}

double TRichtleistungsrechner::Richtleistung2Musteraufwand(double ARichtleistung)
{
  // This is the inverse: 40 m²/h gives 60/40*20 = 30 minutes. A guideline of 0 would divide by
  // zero, so it gives 0.
  if (ARichtleistung == 0)
    return 0;
  return 60 / ARichtleistung * Musterraumflaeche;
}

// ---------------------------------------------------------------------------
// Items

void TRichtleistungCalcItem::SetMusterraumAufwandMinuten(double AValue)
{
  FMusterraumAufwandMinuten = AValue;
  // Each setter keeps the other unit in step, so both values always describe the same performance;
  // the last setter wins.
  FRichtleistung = TRichtleistungsrechner::Musteraufwand2Richtleistung(AValue, -1);
}

void TRichtleistungCalcItem::SetRichtleistung(double AValue)
{
  FRichtleistung = AValue;
  FMusterraumAufwandMinuten = TRichtleistungsrechner::Richtleistung2Musteraufwand(AValue);
}

double TRichtleistungCalcItem::GetJahresminutenImMusterraum() const
{
  const int N = FAnzahlAusfuehrungenProJahr;
  // Example: N=52, K=12, M=30, factor 50 gives 40*30 + 12*30*50/100 = 1200 + 180 = 1380 minutes. A
  // K of 60 would be capped to 52.
  const int K = std::min(FAnzahlAusfuehrungenProJahrKontrollreinigung, N);
  const double M = FMusterraumAufwandMinuten;
  return (N - K) * M + K * M * FKontrollreinigungFaktor100 / 100;
}

TRichtleistungCalcItem &TRichtleistungCalcItems::Add()
{
  FItems.push_back(std::make_unique<TRichtleistungCalcItem>(FKontrollreinigungFaktor100));
  return *FItems.back();
}

void TRichtleistungCalcItems::CalcRichtleistungen()
{
  // The divisor is the highest execution count over all items, not per floor type.
  int nMax = 0;
  for (const auto &i : FItems)
    nMax = std::max(nMax, i->AnzahlAusfuehrungenProJahr());
  double *rl[5] = {&FRLA, &FRLB, &FRLC, &FRLD, &FRLE};
  // Example: 250 executions of 6 minutes (1500) plus 52 of 30 minutes (1560) gives 3060/250 =
  // 12.24 minutes, so 60/(12.24/20) ≈ 98.04 m²/h.
  for (int t = 0; t < 5; ++t) {
    // An item adds to every floor type whose bit is set, so a row with bits 1 and 4 feeds both A
    // and C.
    double s = 0;
    for (const auto &i : FItems)
      if (i->Bodenbelagstypen() & (1 << t))
        s += i->GetJahresminutenImMusterraum();
    *rl[t] = nMax != 0 && s != 0 ? TRichtleistungsrechner::Musteraufwand2Richtleistung(s / nMax, -1) : 0;
  }
}

double TRichtleistungCalcItems::Richtleistung(int ABelagstyp) const
{
  switch (ABelagstyp) {
  // The types are numbered 1 to 5, matching the field suffixes RunOn writes; any other number
  // gives 0.
  case 1: return FRLA;
  case 2: return FRLB;
  case 3: return FRLC;
  case 4: return FRLD;
  case 5: return FRLE;
  default: return 0;
  }
}

// ---------------------------------------------------------------------------
// One group

int TRichtleistungBerechnenReinigungsgruppe::AnzahlProJahr(const QVariant &APlanID) const
{
  // A missing plan ID or an absent or inactive plan dataset counts as no executions, so the item
  // adds no minutes.
  if (!APlanID.isValid() || !FDispo || !FDispo->Active())
    return 0;
  // The cache holds each plan's fields in the order given to its constructor: "Eigenreinigung"
  // first, then the fields TDispositionsplan::AnzahlProJahr takes.
  const QVariant plan = FPlaene.Werte(APlanID.toInt());
  if (!plan.isValid())
    return 0;
  const QVariantList v = plan.toList();
  // A nonzero "Eigenreinigung" gives the row 0 executions.
  if (v.value(0).toInt() != 0)
    return 0;
  return TDispositionsplan::AnzahlProJahr(v.value(1), v.value(2), v.value(3), v.value(4));
}

void TRichtleistungBerechnenReinigungsgruppe::Run(bool ATransfer)
{
  if (!FData)
    throw Exception(QStringLiteral("Keine Datenbankverbindung für die Richtleistungsberechnung."));
  // The LEFT JOINs keep rows whose activity or resource is missing; their activity fields read as
  // Null.
  std::unique_ptr<TDataSet> lv = FData->CreateQuery(
      QStringLiteral("SELECT * FROM tObjektVertragLV "
                     "LEFT JOIN tObjektVertragLVTaetigkeit ON olvFkTaetigkeit = oltID "
                     "LEFT JOIN tObjektVertragRessource ON olvFkMaterialRessource = resID "
                     "WHERE olvFkReinigungsgruppe = ? AND (olvDispoGruppe = 1)"),
      {FReinigungsgruppe->FieldByName(QStringLiteral("orgID")).AsInteger()});
  RunOn(*lv, ATransfer);
}

void TRichtleistungBerechnenReinigungsgruppe::RunOn(TDataSet &ALV, bool ATransfer)
{
  TRichtleistungCalcItems items;
  items.SetKontrollreinigungFaktor100(FKontrollreinigungsfaktor100);
  const TField &fBelag = ALV.FieldByName(QStringLiteral("oltVerwendenAufBelagstyp"));
  const TField &fOlvTyp = ALV.FieldByName(QStringLiteral("olvBerechnungtyp"));
  const TField &fOlvParam = ALV.FieldByName(QStringLiteral("olvBerechnungParam1"));
  const TField &fOltTyp = ALV.FieldByName(QStringLiteral("oltBerechnungtyp"));
  const TField &fOltParam = ALV.FieldByName(QStringLiteral("oltBerechnungParam1"));
  const TField &fPlan = ALV.FieldByName(QStringLiteral("olvFkObjektDispositionsplan"));
  const TField &fPlanKR = ALV.FieldByName(QStringLiteral("olvFkObjektDispositionsplanKR"));
  for (ALV.First(); !ALV.Eof(); ALV.Next()) {
    TRichtleistungCalcItem &item = items.Add();
    item.SetBodenbelagstypen(fBelag.AsInteger());
    // A row's own kind overrides the activity's, and the parameter always comes from the same
    // side, so the two are never mixed.
    const bool eigen = !fOlvTyp.IsNull();
    const int art = eigen ? fOlvTyp.AsInteger() : fOltTyp.AsInteger();
    const double param = eigen ? fOlvParam.AsFloat() : fOltParam.AsFloat();
    // Any other kind, including 0 from a Null activity, leaves the item at 0 minutes. Its
    // executions still count toward the divisor.
    if (art == ltRichtleistung)
      item.SetRichtleistung(param);
    else if (art == ltMusteraufwand || art == ltMusteraufwandMehrfach)
      item.SetMusterraumAufwandMinuten(param);
    item.SetAnzahlAusfuehrungenProJahr(AnzahlProJahr(fPlan.Value()));
    // With control cleaning off, K stays 0 and every execution counts in full.
    if (FKontrollreinigungAktiv)
      item.SetAnzahlAusfuehrungenProJahrKontrollreinigung(AnzahlProJahr(fPlanKR.Value()));
  }
  items.CalcRichtleistungen();

  TDataSet &G = *FReinigungsgruppe;
  // The calculated fields orgRichtleistungBelag1B..5B are written on every run.
  G.Edit();
  for (int t = 1; t <= 5; ++t)
    G.FieldByName(QStringLiteral("orgRichtleistungBelag%1B").arg(t)).SetAsFloat(items.Richtleistung(t));
  const TField &fModus = G.FieldByName(QStringLiteral("orgRichtleistungsberechnung"));
  const bool modusNull = fModus.IsNull();
  const int modus = fModus.AsInteger();
  // Transfer happens on ATransfer or in mode "calculate and transfer". A manual mode blocks even
  // ATransfer, while a Null mode allows it. With mode Null and no ATransfer, only the B fields
  // change.
  if (ATransfer || (!modusNull && modus == rlbBerechnenUndUebertragen)) {
    if (modusNull || modus != rlbManuell)
      for (int t = 1; t <= 5; ++t)
        G.FieldByName(QStringLiteral("orgRichtleistungBelag%1").arg(t)).SetAsFloat(items.Richtleistung(t));
  }
  G.Post();
}

// ---------------------------------------------------------------------------
// All groups

void TRichtleistungBerechnen::RunGruppe(int ANummer, int AAnzahl, bool ATransfer)
{
  // The callback runs while the dataset stands on the group about to be calculated.
  if (OnGruppe)
    OnGruppe(ANummer, AAnzahl,
             FReinigungsgruppen->FieldByName(QStringLiteral("orgNr")).AsString() + QStringLiteral(": ") +
                 FReinigungsgruppen->FieldByName(QStringLiteral("orgBezeichnung")).AsString());
  // A fresh worker per group, so its plan cache lasts for that group only.
  TRichtleistungBerechnenReinigungsgruppe worker(FData, FReinigungsgruppen, FDispo);
  worker.SetKontrollreinigungAktiv(FKontrollreinigungAktiv);
  // A group's own factor wins, as in the group dialog.
  const TField *eigen = FReinigungsgruppen->FindField(QStringLiteral("orgFaktorKR"));
  // A dataset without the column is treated like a Null value, and the contract factor applies.
  worker.SetKontrollreinigungsfaktor100(eigen && !eigen->IsNull() ? eigen->AsFloat() : FKontrollreinigungsfaktor100);
  worker.Run(ATransfer);
}

void TRichtleistungBerechnen::Calc(const QList<int> &AIDs, bool ATransfer)
{
  if (!FReinigungsgruppen || !FReinigungsgruppen->Active())
    return;
  // The number passed is the 1-based position, and the total is RecordCount.
  if (AIDs.isEmpty()) {
    const int n = FReinigungsgruppen->RecordCount();
    int i = 0;
    for (FReinigungsgruppen->First(); !FReinigungsgruppen->Eof(); FReinigungsgruppen->Next())
      RunGruppe(++i, n, ATransfer);
    return;
  }
  // Every requested ID advances the number, found or not. With IDs {4, 9} and 4 missing, the only
  // run is reported as 2 of 2.
  int i = 0;
  for (int id : AIDs) {
    ++i;
    if (FReinigungsgruppen->Locate(QStringLiteral("orgID"), id))
      RunGruppe(i, int(AIDs.size()), ATransfer);
  }
}

// ---------------------------------------------------------------------------
// Performance texts

namespace {

// The run-time library's FloatToStr: 15 significant digits.
QString FloatToStr(double AValue)
{
  // The exponent becomes "E" or "E-", never "E+", and the period is replaced by the settings'
  // decimal separator.
  QString s = QString::number(AValue, 'g', 15);
  s.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1String("e-"), QLatin1String("E-"));
  if (DefaultFormatSettings().DecimalSeparator != u'.')
    s.replace(u'.', DefaultFormatSettings().DecimalSeparator);
  return s;
}

bool ReadNumber(const QString &AText, QChar ADecimalSeparator, double &AValue)
{
  QString s = Trim(AText);
  // With a comma separator, any text containing a period is refused, so "1.5" fails while "1,5"
  // reads as 1.5.
  if (ADecimalSeparator != u'.') {
    if (s.contains(u'.'))
      return false;
    s.replace(ADecimalSeparator, u'.');
  }
  bool ok = false;
  AValue = QLocale::c().toDouble(s, &ok);
  // Infinity and NaN are refused like unreadable text.
  return ok && std::isfinite(AValue);
}

// A whole number from the front of AText: blanks, a sign, digits; 0 when
// there are none.
int NumericPrefix(const QString &AText)
{
  int i = 0;
  const int n = int(AText.size());
  // Only spaces are skipped; a tab ends the number at 0.
  while (i < n && AText[i] == u' ')
    ++i;
  bool negative = false;
  if (i < n && (AText[i] == u'-' || AText[i] == u'+'))
    negative = AText[i++] == u'-';
  qint64 v = 0;
  // Only ASCII digits count. Reading stops once v reaches 100000000, so at most nine digits are
  // read and the result fits an int. "12abc" gives 12.
  while (i < n && AText[i].isDigit() && AText[i].unicode() < 128 && v < 100000000)
    v = v * 10 + (AText[i++].unicode() - '0');
  return int(negative ? -v : v);
}

QString MinutenAlsZeit(double AMinuten)
{
  // TDateTime counts days, so minutes/1440 is the day fraction; 1.5 minutes formats as "00:01:30".
  return FormatDateTime(QStringLiteral("hh:nn:ss"), TDateTime(AMinuten / 24 / 60));
}

const QString Musterraum = QStringLiteral(" / 20m²");

} // namespace

bool ParseLeistungText(const QString &AText, QVariant &AKind, QVariant &AValue, QVariant &ACount)
{
  AKind = QVariant();
  AValue = QVariant();
  ACount = QVariant();
  QString s = Trim(AText);
  if (s.isEmpty())
    return true;

  // An unreadable or zero number keeps kind 1 but leaves the value Null.
  if (!s.contains(u':')) {
    AKind = int(ltRichtleistung);
    double v;
    if (!ReadNumber(s, DefaultFormatSettings().DecimalSeparator, v))
      v = 0;
    if (v != 0)
      AValue = v;
    return true;
  }

  AKind = int(ltMusteraufwand);
  const int star = int(s.indexOf(u'*'));
  // The count is read with a period whatever the settings are. A zero or unreadable count keeps
  // kind 2, and the text after '*' is still read as the time.
  if (star >= 0) {
    double count;
    // Shown again as count and time per room, so the value must divide back.
    if (ReadNumber(s.left(star), u'.', count) && std::isnormal(count)) {
      ACount = count;
      AKind = int(ltMusteraufwandMehrfach);
    }
    s = Trim(s.mid(star + 1));
  }

  double minuten = 0;
  const int c1 = int(s.indexOf(u':'));
  if (c1 >= 0) {
    // Two colons mean hours, minutes and seconds; one colon means minutes and seconds. Both
    // "0:01:30" and "1:30" give 1.5 minutes. Without a further colon, only the first two
    // characters are read as seconds.
    const int first = NumericPrefix(s.left(c1));
    const QString rest = s.mid(c1 + 1);
    const int c2 = int(rest.indexOf(u':'));
    if (c2 >= 0) {
      const QString rest2 = rest.mid(c2 + 1);
      const int c3 = int(rest2.indexOf(u':'));
      const int h = first;
      const int m = NumericPrefix(rest.left(c2));
      const int sec = NumericPrefix(c3 >= 0 ? rest2.left(c3) : rest2.left(2));
      minuten = m + h * 60.0 + sec / 60.0; // hours of up to nine digits
    } else {
      const int m = first;
      const int sec = NumericPrefix(rest.left(2));
      minuten = m + sec / 60.0;
    }
  } else
    minuten = NumericPrefix(s); // the colon went with the count

  // Kind 3 stores the total: "2 * 0:01:30" gives count 2 and value 3.
  if (AKind.toInt() == ltMusteraufwandMehrfach)
    AValue = minuten * ACount.toDouble();
  else
    AValue = minuten;
  return true;
}

QString FormatLeistungText(const QVariant &AKind, const QVariant &AValue, const QVariant &ACount, bool AEdit)
{
  if (!AKind.isValid())
    return QString();
  const double value = AValue.isValid() ? AValue.toDouble() : 0;
  switch (AKind.toInt()) {
  case ltRichtleistung:
    // The edit form keeps full precision for re-entry, while the display rounds to two decimals.
    return AEdit ? FloatToStr(value) : FormatFloat(QStringLiteral("#,0.00\" m²/h\""), value);
  case ltMusteraufwand: {
    const QString t = MinutenAlsZeit(value);
    return AEdit ? t : t + Musterraum;
  }
  case ltMusteraufwandMehrfach: {
    const double count = ACount.isValid() ? ACount.toDouble() : 0;
    // A zero count cannot divide back into a time per room, so nothing is shown.
    if (count == 0)
      return QString();
    // With value 3 and count 2 this prints "2 * 00:01:30".
    const QString t = FloatToStr(count) + QStringLiteral(" * ") + MinutenAlsZeit(value / count);
    return AEdit ? t : t + Musterraum;
  }
  default:
    return QString();
  }
}

QString FormatLeistungHint(const QVariant &AKind, const QVariant &AValue, const QVariant &ACount)
{
  if (!AKind.isValid())
    return QString();
  const double value = AValue.isValid() ? AValue.toDouble() : 0;
  double g = 0, m = 0;
  QString dritte;
  switch (AKind.toInt()) {
  case ltRichtleistung:
    g = value;
    m = TRichtleistungsrechner::Richtleistung2Musteraufwand(value);
    break;
  case ltMusteraufwand:
    g = TRichtleistungsrechner::Musteraufwand2Richtleistung(value, -1);
    m = value;
    break;
  case ltMusteraufwandMehrfach: {
    const double c = ACount.isValid() ? ACount.toDouble() : 0;
    // A kind 3 row with a zero count shows guideline 0 and time 0 without a third line.
    if (c != 0) {
      // The total of all executions counts as one cleaning of the room.
      g = TRichtleistungsrechner::Musteraufwand2Richtleistung(value, -1);
      m = value;
      dritte = QStringLiteral("\r\n(") + FloatToStr(c) + QStringLiteral(" * ") + MinutenAlsZeit(value / c) +
               Musterraum + QStringLiteral(")");
    }
    break;
  }
  default:
    break;
  }
  return QStringLiteral("Richtleistung: ") + FormatFloat(QStringLiteral("#,0.00\" m²/h\""), g) +
         QStringLiteral("\r\nMusteraufwand: ") + MinutenAlsZeit(m) + Musterraum + dritte;
}

bool LeistungTextGueltig(const QString &AText, QVariant &AKind, QVariant &AValue, QVariant &ACount)
{
  // The result is ignored, since the parse always returns True.
  ParseLeistungText(AText, AKind, AValue, ACount);
  if (!AKind.isValid())
    return true;
  // "abc" or "0:00" would otherwise become an own performance of 0 over the
  // activity's default.
  if (!AValue.isValid() || !(AValue.toDouble() > 0))
    return false;
  // A count, when present, must be above 0 as well.
  return !ACount.isValid() || ACount.toDouble() > 0;
}
