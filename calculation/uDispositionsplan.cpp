/*
 * Derives how often a deployment plan is carried out per year, and keeps the list of columns that
 * name a plan. Every count goes through one integer routine, whether its values come from typed
 * arguments, a Lookup list or the current row. GetMaxDispo and TDispositionsplanWerte read plans
 * through Lookup, so the dataset's current row is not moved. UpdateDerivedValues writes into the
 * edited row the fields those counts later read.
 */
#include "uDispositionsplan.h"

#include "platform/data/dataSet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlSysUtils.h"

#include <limits>

const char *const TDispositionsplan::AnzahlFelder[TDispositionsplan::TagesartCount] = {
    "AnzahlWerktage", "AnzahlWerktageAbend", "AnzahlWerktageNacht", "AnzahlSamstag", "AnzahlSonntag"};

int TDispositionsplan::AnzahlProJahr(int AProWoche, int AProMonat, int AProJahr, bool AIntervallNull)
{
  if (AIntervallNull)
    return 0;
  // Wide enough for any stored counts; what an int cannot hold is capped.
  const qint64 n = qint64(AProWoche) * 52 + qint64(AProMonat) * 12 + qint64(AProJahr);
  // Example: 2 per week, 1 per month and 3 per year give 104 + 12 + 3 = 119; a sum beyond int's
  // range is clamped to its limit instead of wrapping.
  return int(qBound(qint64(std::numeric_limits<int>::min()), n, qint64(std::numeric_limits<int>::max())));
}

int TDispositionsplan::AnzahlProJahr(const QVariant &AProWoche, const QVariant &AProMonat, const QVariant &AProJahr,
                                     const QVariant &AIntervall)
{
  // Intervall counts as "Nie" only when the QVariant is invalid; counts that are Null or not
  // numbers become 0 through toInt.
  return AnzahlProJahr(AProWoche.toInt(), AProMonat.toInt(), AProJahr.toInt(), !AIntervall.isValid());
}

const std::vector<TDispositionsplan::TVerweis> &TDispositionsplan::Verweise()
{
  // Built once on first call and shared by every caller.
  static const std::vector<TVerweis> verweise{
      {QStringLiteral("tArbeitsposition"),
       {QStringLiteral("FkObjektDispositionsplan"), QStringLiteral("FkObjektDispositionsplan2"),
        QStringLiteral("FkObjektDispositionsplan3")}},
      {QStringLiteral("tObjektVertragReinigungsgruppe"), {QStringLiteral("orgFkDispositionsplanStandard")}},
      {QStringLiteral("tObjektVertragLV"),
       {QStringLiteral("olvFkObjektDispositionsplan"), QStringLiteral("olvFkObjektDispositionsplanKR")}},
      {QStringLiteral("tObjektVertragRaumZusatz"), {QStringLiteral("orzFkIntervall")}},
      {QStringLiteral("tObjektVertragRaumZusatzTyp"), {QStringLiteral("orztFkIntervall")}},
      {QStringLiteral("tObjektVertragBerechnungsschemaPos"), {QStringLiteral("obspFkIntervall")}},
  };
  return verweise;
}

QStringList TDispositionsplan::Spalten(const QString &ATabelle)
{
  // The first table that matches wins, and a copy of its column list is returned.
  for (const TVerweis &v : Verweise())
    if (v.Tabelle.compare(ATabelle, Qt::CaseInsensitive) == 0)
      return v.Spalten;
  return {};
}

const QString &TDispositionsplan::AnzahlProJahrFelder()
{
  static const QString felder = QStringLiteral("ProWoche;ProMonat;ProJahr;Intervall");
  return felder;
}

int TDispositionsplan::GetAnzahlProJahr(const TDataSet &ADispoDataset)
{
  return AnzahlProJahr(ADispoDataset.FieldByName(QStringLiteral("ProWoche")).AsInteger(),
                       ADispoDataset.FieldByName(QStringLiteral("ProMonat")).AsInteger(),
                       ADispoDataset.FieldByName(QStringLiteral("ProJahr")).AsInteger(),
                       ADispoDataset.FieldByName(QStringLiteral("Intervall")).IsNull());
}

int TDispositionsplan::GetMaxDispo(const QString &ADispoPlanIDs, TDataSet &ADispoDataset)
{
  // Example: "7,12,x" gives the entries 7, 12 and x; x fails TryStrToInt and is skipped.
  TStringList ids;
  ids.SetCommaText(ADispoPlanIDs);
  int best = -1;
  // bestCount starts at 0 and the test is strictly greater, so a plan with 0 executions never wins
  // and the first of equal plans stays.
  int bestCount = 0;
  for (int i = 0; i < ids.Count(); ++i) {
    int id = 0;
    if (!TryStrToInt(ids[i], id))
      continue;
    // Lookup leaves the caller's current row alone.
    const QVariant v = ADispoDataset.Lookup(QStringLiteral("ObjektDispositionsplanID"), id,
                                            AnzahlProJahrFelder() + QStringLiteral(";Eigenreinigung"));
    if (!v.isValid())
      continue;
    const QVariantList r = v.toList();
    // The five values follow the requested field list; r[4] is Eigenreinigung, and any non-zero
    // value there drops the plan.
    if (r.size() != 5 || r[4].toInt() != 0)
      continue;
    const int n = AnzahlProJahr(r[0], r[1], r[2], r[3]);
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
  // Example: 3 per interval gives 156.0 with interval 1, 36.0 with interval 2, and 3.0 with
  // interval 3 or any other value.
  case 1: return double(AAnzahl) * 52.0;
  case 2: return double(AAnzahl) * 12.0;
  default: return double(AAnzahl);
  }
}

void TDispositionsplan::UpdateDerivedValues(TDataSet &ADispoDataset)
{
  // Edit comes first so the writes below land in the current row; nothing is posted here.
  ADispoDataset.Edit();
  int n = 0;
  for (const char *name : AnzahlFelder)
    n += ADispoDataset.FieldByName(QLatin1String(name)).AsInteger();
  ADispoDataset.FieldByName(QStringLiteral("AnzahlGesamt")).SetAsInteger(n);
  TField &intervall = ADispoDataset.FieldByName(QStringLiteral("Intervall"));
  // A plan with no executions at all gets a Null interval, which makes it "Nie" for AnzahlProJahr.
  if (n == 0)
    intervall.Clear();
  TField &proWoche = ADispoDataset.FieldByName(QStringLiteral("ProWoche"));
  TField &proMonat = ADispoDataset.FieldByName(QStringLiteral("ProMonat"));
  TField &proJahr = ADispoDataset.FieldByName(QStringLiteral("ProJahr"));
  // All three are cleared before one is set, so a changed interval leaves no stale count. Example:
  // counts 2, 1, 0, 0, 0 with interval 1 give AnzahlGesamt 3 and ProWoche 3.
  proWoche.Clear();
  proMonat.Clear();
  proJahr.Clear();
  if (intervall.IsNull())
    return;
  switch (intervall.AsInteger()) {
  case 1: proWoche.SetAsInteger(n); break;
  case 2: proMonat.SetAsInteger(n); break;
  case 3: proJahr.SetAsInteger(n); break;
  // An interval value other than 1 to 3 leaves all three Null, so the plan counts 0 per year even
  // though Intervall is set.
  default: break;
  }
}

QVariant TDispositionsplanWerte::Werte(int APlanID)
{
  // Each id is looked up at most once; an invalid result for a missing plan is cached as well, so
  // that plan is not searched again.
  auto it = FWerte.find(APlanID);
  if (it == FWerte.end())
    it = FWerte.insert(APlanID, FDispo->Lookup(QStringLiteral("ObjektDispositionsplanID"), APlanID, FFelder));
  return it.value();
}
