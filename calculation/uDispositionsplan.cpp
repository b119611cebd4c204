#include "uDispositionsplan.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlSysUtils.h"

const char *const TDispositionsplan::AnzahlFelder[TDispositionsplan::TagesartCount] = {
    "AnzahlWerktage", "AnzahlWerktageAbend", "AnzahlWerktageNacht", "AnzahlSamstag", "AnzahlSonntag"};

namespace {

int ExecutionsPerYear(const QVariant &AProWoche, const QVariant &AProMonat, const QVariant &AProJahr,
                      const QVariant &AIntervall)
{
  if (!AIntervall.isValid())
    return 0;
  return AProWoche.toInt() * 52 + AProMonat.toInt() * 12 + AProJahr.toInt();
}

} // namespace

int TDispositionsplan::GetAnzahlProJahr(const TDataSet &ADispoDataset)
{
  if (ADispoDataset.FieldByName(QStringLiteral("Intervall")).IsNull())
    return 0;
  return ADispoDataset.FieldByName(QStringLiteral("ProWoche")).AsInteger() * 52 +
         ADispoDataset.FieldByName(QStringLiteral("ProMonat")).AsInteger() * 12 +
         ADispoDataset.FieldByName(QStringLiteral("ProJahr")).AsInteger();
}

int TDispositionsplan::GetMaxDispo(const QString &ADispoPlanIDs, TDataSet &ADispoDataset)
{
  TStringList ids;
  ids.SetCommaText(ADispoPlanIDs);
  int best = -1;
  int bestCount = 0;
  for (int i = 0; i < ids.Count(); ++i) {
    int id = 0;
    if (!TryStrToInt(ids[i], id))
      continue;
    // Lookup leaves the caller's current row alone.
    const QVariant v = ADispoDataset.Lookup(QStringLiteral("ObjektDispositionsplanID"), id,
                                            QStringLiteral("ProWoche;ProMonat;ProJahr;Intervall;Eigenreinigung"));
    if (!v.isValid())
      continue;
    const QVariantList r = v.toList();
    if (r.size() != 5 || r[4].toInt() != 0)
      continue;
    const int n = ExecutionsPerYear(r[0], r[1], r[2], r[3]);
    if (n > bestCount) {
      best = id;
      bestCount = n;
    }
  }
  return best;
}

double TDispositionsplan::AnzahlProJahrTagesart(int AAnzahl, bool AIntervallNull, int AIntervall)
{
  if (AIntervallNull)
    return 0.0;
  switch (AIntervall) {
  case 1: return double(AAnzahl) * 52.0;
  case 2: return double(AAnzahl) * 12.0;
  default: return double(AAnzahl);
  }
}

void TDispositionsplan::UpdateDerivedValues(TDataSet &ADispoDataset)
{
  ADispoDataset.Edit();
  int n = 0;
  for (const char *name : AnzahlFelder)
    n += ADispoDataset.FieldByName(QLatin1String(name)).AsInteger();
  ADispoDataset.FieldByName(QStringLiteral("AnzahlGesamt")).SetAsInteger(n);
  TField &intervall = ADispoDataset.FieldByName(QStringLiteral("Intervall"));
  if (n == 0)
    intervall.Clear();
  TField &proWoche = ADispoDataset.FieldByName(QStringLiteral("ProWoche"));
  TField &proMonat = ADispoDataset.FieldByName(QStringLiteral("ProMonat"));
  TField &proJahr = ADispoDataset.FieldByName(QStringLiteral("ProJahr"));
  proWoche.Clear();
  proMonat.Clear();
  proJahr.Clear();
  if (intervall.IsNull())
    return;
  switch (intervall.AsInteger()) {
  case 1: proWoche.SetAsInteger(n); break;
  case 2: proMonat.SetAsInteger(n); break;
  case 3: proJahr.SetAsInteger(n); break;
  default: break;
  }
}
