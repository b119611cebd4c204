/*
 * Finds the deployment plan with the most executions per year for each cleaning group. Each
 * service-list row passes through CheckLeistungsverzeichnis, which gets the group's
 * TMaxDispoRecord through Find. The record keeps, per quality standard and dispo group, the
 * highest yearly count met and the plan that gave it. SaveReinigungsgruppe later copies the winner
 * of standard 1, group 1 into the group row.
 */
#include "uMaxDispo.h"

#include "uDispositionsplan.h"

#include "platform/data/dataSet.h"

TMaxDispoRecord::TMaxDispoRecord(int AorgID) : ForgID(AorgID) { FValues.fill(-1); }

static size_t ValueIndex(int AQualitaetsstandard, int ADispoGruppe, bool AMaximum)
{
  // Flat index into the 18 values, computed as ((q-1)·3 + (g-1))·2 + maximum. For example q 2, g 3
  // and maximum give (3+2)·2+1 = 11. Arguments outside 1..3 leave 0..17, and at() then throws
  // std::out_of_range.
  return size_t(((AQualitaetsstandard - 1) * 3 + (ADispoGruppe - 1)) * 2 + (AMaximum ? 1 : 0));
}

int TMaxDispoRecord::Values(int AQualitaetsstandard, int ADispoGruppe, bool AMaximum) const
{
  return FValues.at(ValueIndex(AQualitaetsstandard, ADispoGruppe, AMaximum));
}

void TMaxDispoRecord::SetValues(int AQualitaetsstandard, int ADispoGruppe, bool AMaximum, int AValue)
{
  FValues.at(ValueIndex(AQualitaetsstandard, ADispoGruppe, AMaximum)) = AValue;
}

TMaxDispoRecord &TMaxDispo::Find(int AorgID)
{
  // FByID maps a group id to its position in FItems. The records live behind unique_ptr, so
  // references handed out earlier stay valid when FItems grows.
  const auto it = FByID.constFind(AorgID);
  if (it != FByID.constEnd())
    return *FItems[size_t(it.value())];
  FByID.insert(AorgID, int(FItems.size()));
  FItems.push_back(std::make_unique<TMaxDispoRecord>(AorgID));
  return *FItems.back();
}

void TMaxDispo::CheckLeistungsverzeichnisRecord(const TDataSet &ALV)
{
  CheckLeistungsverzeichnis(ALV.FieldByName(QStringLiteral("olvFkReinigungsgruppe")).AsInteger(),
                            ALV.FieldByName(QStringLiteral("olvFkObjektDispositionsplan")).AsInteger(),
                            ALV.FieldByName(QStringLiteral("olvQualitaetsstandard")).AsInteger(),
                            ALV.FieldByName(QStringLiteral("olvDispoGruppe")).AsInteger());
}

std::optional<int> TMaxDispo::AnzahlProJahr(int APlan)
{
  // A save shows every row of the list, and the plans do not change while
  // it runs: each plan is looked up once.
  const QVariant p = FPlaene.Werte(APlan);
  if (!p.isValid())
    return std::nullopt;
  const QVariantList v = p.toList();
  return TDispositionsplan::AnzahlProJahr(v.value(0), v.value(1), v.value(2), v.value(3));
}

void TMaxDispo::CheckLeistungsverzeichnis(int AorgID, int APlan, int AQualitaetsstandard, int ADispoGruppe)
{
  // The record is created before any check, so a group whose rows all lack a plan still has one,
  // with HasValues false.
  TMaxDispoRecord &r = Find(AorgID);
  if (APlan <= 0 || !FDispo || !FDispo->Active())
    return;
  const std::optional<int> Anzahl = AnzahlProJahr(APlan);
  if (!Anzahl)
    return;
  const int n = *Anzahl;
  const int q = AQualitaetsstandard + 1;
  const int g = ADispoGruppe;
  // Stored rows outside the three quality standards and dispo groups have
  // no cell to go to.
  if (q < 1 || q > 3 || g < 1 || g > 3)
    return;
  // Only a strictly higher count wins, so on a tie the plan met first stays. The starting value of
  // -1 lets any count of 0 or more win.
  if (r.Values(q, g, true) < n) {
    r.SetHasValues(true);
    r.SetValues(q, g, true, n);
    r.SetValues(q, g, false, APlan);
  }
}

void TMaxDispo::SaveReinigungsgruppe(TDataSet &AReinigungsgruppen, TMaxDispoSaveOptions AOptions)
{
  TMaxDispoRecord &r = Find(AReinigungsgruppen.FieldByName(QStringLiteral("orgID")).AsInteger());
  if (!r.HasValues())
    return;
  AReinigungsgruppen.Edit();
  // Bit 0 of orgDispositionsplanManuellGesetzt marks a plan set by hand, which is left alone. A
  // winner of -1 clears the field.
  if ((AOptions & mdsoQualitaetsstandard1) &&
      (AReinigungsgruppen.FieldByName(QStringLiteral("orgDispositionsplanManuellGesetzt")).AsInteger() & 1) == 0) {
    TField &f = AReinigungsgruppen.FieldByName(QStringLiteral("orgFkDispositionsplanStandard"));
    const int plan = r.Values(1, 1, false);
    if (plan == -1)
      f.Clear();
    else
      f.SetAsInteger(plan);
  }
  AReinigungsgruppen.Post();
}

void TMaxDispo::SaveReinigungsgruppen(TDataSet &AReinigungsgruppen, TMaxDispoSaveOptions AOptions)
{
  for (AReinigungsgruppen.First(); !AReinigungsgruppen.Eof(); AReinigungsgruppen.Next())
    SaveReinigungsgruppe(AReinigungsgruppen, AOptions);
}
