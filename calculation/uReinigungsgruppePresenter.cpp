/*
 * Holds the window-free logic of the cleaning-group dialog. LoadLV fills the in-memory list FqLV
 * with one row per activity of the contract's catalogue, then overlays the group's stored rows for
 * dispo group 1 from FLV. Grid posts mark the list as changed through the AfterPost link unless a
 * load is running. SaveLV, Berechnen and Save write through RunWrite, which runs the work in one
 * transaction and, on failure, gives the group row back its user values and reopens FLV. Load must
 * run before editing, and a successful calculation or save disables Cancel.
 */
#include "calculation/uReinigungsgruppePresenter.h"

#include "calculation/uMaxDispo.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Texts are translated under the TDlgReinigungsgruppe context.
QString Tr(const char *AText) { return QCoreApplication::translate("TDlgReinigungsgruppe", AText); }

// Prefers the run-time library's Exception message and falls back to what() read as UTF-8.
QString ErrorMessage(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

QString S(const char *AText) { return QString::fromUtf8(AText); }

} // namespace

// FqLV is built in memory. It gets the activity and category ids, names and sort keys, the plan
// and KR plan per dispo group, the resource columns, and the calculation type and two parameters
// both as default (olt) and as the group's own value (olv). LoadLV copies every column whose name
// matches a query column.
TReinigungsgruppePresenter::TReinigungsgruppePresenter(TCalcDataAccess &AData, TDataSet &AGruppe, TDataSet &AVertrag,
                                                       TDataSet &APlaene, TReinigungsgruppeOptionen AOptionen)
    : FData(AData), FGruppe(AGruppe), FVertrag(AVertrag), FPlaene(APlaene), FOptionen(AOptionen)
{
  FqLV.Name = QStringLiteral("qLV");
  for (const char *N : {"oltID", "oltSortierung", "olkID", "olkSortierung", "Dispo1", "Dispo2", "Dispo3", "Dispo1KR",
                        "Dispo2KR", "Dispo3KR", "oltFkMaterialRessource", "olvFkMaterialRessource"})
    FqLV.AddField(S(N), ftInteger);
  FqLV.AddField(QStringLiteral("oltBezeichnung"), ftString, 255);
  FqLV.AddField(QStringLiteral("olkBezeichnung"), ftString, 255);
  FqLV.AddField(QStringLiteral("olvBerechnungTyp"), ftSmallint);
  FqLV.AddField(QStringLiteral("oltBerechnungTyp"), ftSmallint);
  for (const char *N : {"olvBerechnungParam1", "olvBerechnungParam2", "oltBerechnungParam1", "oltBerechnungParam2"})
    FqLV.AddField(S(N), ftFloat);
  FqLV.Open();
  // While FLoading is set, posts come from LoadLV and must not count as user changes. The event is
  // then passed on through ARest.
  FqLV.AfterPost.AddLink([this](const TDataSet::TDataSetEvent::THandler &ARest, TDataSet &D) {
    if (!FLoading)
      SetLVGeaendert(true);
    ARest(D);
  });
}

TReinigungsgruppePresenter::~TReinigungsgruppePresenter() = default;

// The id of the group row FGruppe currently stands on; OpenLV and the writes rely on it.
int TReinigungsgruppePresenter::orgID() const { return FGruppe.FieldByName(QStringLiteral("orgID")).AsInteger(); }

// ------------------------------------------------------------------ the form

QList<TReinigungsgruppeItem> TReinigungsgruppePresenter::Flaechentypen()
{
  // The first item has no text and a null value, for a group with no area type set.
  return {{QString(), QVariant()},
          {Tr("Hauptnutzfläche"), 1110},
          {Tr("Nebennutzfläche"), 1111},
          {Tr("Verkehrsfläche"), 1120},
          {Tr("Technische Funktionsfläche"), 1130}};
}

QList<TReinigungsgruppeItem> TReinigungsgruppePresenter::Berechnungsmodi()
{
  // A null value selects automatic calculation; the other two items carry the enum values as ints.
  return {{Tr("Automatisch berechnen"), QVariant()},
          {Tr("Automatisch berechnen und in Richtleistungen übertragen"), int(rlbBerechnenUndUebertragen)},
          {Tr("Keine Berechnung. Richtleistungen werden manuell eingegeben."), int(rlbManuell)}};
}

QList<TReinigungsgruppeItem> TReinigungsgruppePresenter::StandardDispoItems() const
{
  // The "(Automatisch)" item always comes first with a null value, and Load maps a plan it cannot
  // find to this item.
  QList<TReinigungsgruppeItem> Result{{QLatin1Char('(') + Tr("Automatisch") + QLatin1Char(')'), QVariant()}};
  // With the plan table closed, only the automatic item is offered.
  if (!FPlaene.Active())
    return Result;
  // The field indexes are looked up once and then read for each visible record by bookmark.
  const int Id = FPlaene.FieldByName(QStringLiteral("ObjektDispositionsplanID")).Index();
  const int Text = FPlaene.FieldByName(QStringLiteral("Bezeichnung")).Index();
  for (TBookmark B : FPlaene.VisibleRecords())
    Result.append({FPlaene.RecordString(B, Text), FPlaene.RecordValue(B, Id)});
  return Result;
}

QStringList TReinigungsgruppePresenter::Kategorien() const
{
  QStringList Result;
  // Lists the distinct categories used by the groups of the current contract, sorted; null
  // categories are left out.
  auto Q = FData.CreateQuery(QStringLiteral("SELECT orgKategorie FROM tObjektVertragReinigungsgruppe "
                                            "WHERE orgFkObjektVertrag = ? GROUP BY orgKategorie ORDER BY orgKategorie"),
                             {FVertrag.FieldByName(QStringLiteral("ObjektVertragID")).AsInteger()});
  const TField &F = Q->FieldByName(QStringLiteral("orgKategorie"));
  for (Q->First(); !Q->Eof(); Q->Next())
    if (!F.IsNull())
      Result << F.AsString();
  return Result;
}

TReinigungsgruppeAnzeige TReinigungsgruppePresenter::UpdateCaptions() const
{
  TReinigungsgruppeAnzeige A;
  // Example: a contract FaktorKR of 12.5 gives "Standard benutzen (12.5%)".
  A.KRStandardCaption = Tr("Standard benutzen") + QStringLiteral(" (") +
                        FormatFloat(QStringLiteral("0.0\"%\""),
                                    FVertrag.FieldByName(QStringLiteral("FaktorKR")).AsFloat()) +
                        QLatin1Char(')');
  A.BerechneteRichtleistungenVisible = FOptionen.RichtleistungenBerechnen;
  A.KontrollreinigungVisible = FOptionen.Kontrollreinigung;
  // A floor-type column shows only when the contract names that type in Belagstyp1..5.
  for (int i = 0; i < 5; ++i) {
    A.BelagCaption[size_t(i)] = FVertrag.FieldByName(QStringLiteral("Belagstyp%1").arg(i + 1)).AsString();
    A.BelagVisible[size_t(i)] = !A.BelagCaption[size_t(i)].isEmpty();
  }
  for (int i = 0; i < 3; ++i) {
    A.DispoCaption[size_t(i)] = FVertrag.FieldByName(QStringLiteral("DispoGruppe%1").arg(i + 1)).AsString();
    // Dispo factor 1 always shows; factors 2 and 3 show only when their dispo group has a name.
    A.DispoFaktorVisible[size_t(i)] = i == 0 || !A.DispoCaption[size_t(i)].isEmpty();
  }
  // The box around the extra factors shows when factor 2 or factor 3 does.
  A.DispoFaktorGruppeVisible = A.DispoFaktorVisible[1] || A.DispoFaktorVisible[2];
  return A;
}

// ------------------------------------------------------------------- loading

QString TReinigungsgruppePresenter::Caption() const
{
  // For example "Reinigungsgruppe - 12, Foyer", built from the group's number and name.
  return Tr("Reinigungsgruppe") + QStringLiteral(" - ") + FGruppe.FieldByName(QStringLiteral("orgNr")).AsString() +
         QStringLiteral(", ") + FGruppe.FieldByName(QStringLiteral("orgBezeichnung")).AsString();
}

void TReinigungsgruppePresenter::Load()
{
  // LoadLV runs first, then the corrections are rebuilt from the group record, so nothing is left
  // from an earlier load.
  LoadLV();
  FKorrektur.Clear();
  FKorrektur.LoadFromRecord(FGruppe);
  FStandardDispo = QVariant();
  // Bit 1 of orgDispositionsplanManuellGesetzt marks a manually chosen plan. The stored plan is
  // kept only if it is one of the visible plans; otherwise FStandardDispo stays null, meaning
  // automatic.
  if (FGruppe.FieldByName(QStringLiteral("orgDispositionsplanManuellGesetzt")).AsInteger() & 1) {
    const QVariant Plan = FGruppe.FieldByName(QStringLiteral("orgFkDispositionsplanStandard")).Value();
    for (const TReinigungsgruppeItem &I : StandardDispoItems())
      if (Plan.isValid() && I.Value.isValid() && I.Value.toInt() == Plan.toInt())
        FStandardDispo = I.Value;
  }
}

void TReinigungsgruppePresenter::OpenLV()
{
  // Replaces FLV with the group's stored rows of dispo group 1 only. RunWrite calls this again
  // after a rollback.
  FLV = FData.CreateQuery(
      QStringLiteral("SELECT * FROM tObjektVertragLV WHERE olvFkReinigungsgruppe = ? AND olvDispoGruppe = ? "),
      {orgID(), 1});
}

void TReinigungsgruppePresenter::LoadLV()
{
  // No factor of its own on the group means the contract's standard factor is used.
  FKRStandard = FGruppe.FieldByName(QStringLiteral("orgFaktorKR")).IsNull();
  // Suppresses the changed flag and the grid's updates until the fill is done.
  FLoading = true;
  FqLV.DisableControls();
  FqLV.EmptyTable();
  // One catalogue row per activity, ordered by category sort key, category id, activity sort key
  // and activity id.
  auto Q = FData.CreateQuery(
      QStringLiteral("SELECT tObjektVertragLVTaetigkeit.*, olkID, olkBezeichnung, olkSortierung "
                     "FROM tObjektVertragLVTaetigkeit INNER JOIN tObjektVertragLVKategorie ON oltFkKategorie = olkID "
                     "WHERE olkFkObjektVertrag = ? ORDER BY olkSortierung, olkID, oltSortierung, oltID"),
      {FVertrag.FieldByName(QStringLiteral("ObjektVertragID")).AsInteger()});
  // Fields of the same name, looked up once.
  std::vector<std::pair<const TField *, TField *>> Copy;
  // Pairs every FqLV column with the query column of the same name; FqLV columns without one stay
  // null here.
  for (int i = 0; i < FqLV.FieldCount(); ++i)
    if (const TField *F = Q->FindField(FqLV.Fields(i).FieldName()))
      Copy.emplace_back(F, &FqLV.Fields(i));
  QHash<int, TBookmark> ByActivity;
  const TField &QID = Q->FieldByName(QStringLiteral("oltID"));
  for (Q->First(); !Q->Eof(); Q->Next()) {
    FqLV.Append();
    for (const auto &[From, To] : Copy)
      To->SetValue(From->Value());
    FqLV.Post();
    // Remembers each activity's FqLV row for the overlay; a repeated activity id keeps the last
    // row.
    ByActivity.insert(QID.AsInteger(), FqLV.GetBookmark());
  }

  OpenLV();
  const TField &Taetigkeit = FLV->FieldByName(QStringLiteral("olvFkTaetigkeit"));
  const TField &DispoGruppe = FLV->FieldByName(QStringLiteral("olvDispoGruppe"));
  const TField &Typ = FLV->FieldByName(QStringLiteral("olvBerechnungTyp"));
  const TField &Ressource = FLV->FieldByName(QStringLiteral("olvFkMaterialRessource"));
  // Stored rows whose activity is not in the catalogue are skipped.
  for (FLV->First(); !FLV->Eof(); FLV->Next()) {
    const auto It = ByActivity.constFind(Taetigkeit.AsInteger());
    if (It == ByActivity.constEnd())
      continue;
    FqLV.GotoBookmark(It.value());
    FqLV.Edit();
    // The column is picked by the row's dispo group; OpenLV only loads group 1, so this yields
    // Dispo1 and Dispo1KR.
    const QString Dispo = QStringLiteral("Dispo") + QString::number(DispoGruppe.AsInteger());
    FqLV.FieldByName(Dispo).SetValue(FLV->FieldByName(QStringLiteral("olvFkObjektDispositionsplan")).Value());
    FqLV.FieldByName(Dispo + QStringLiteral("KR"))
        .SetValue(FLV->FieldByName(QStringLiteral("olvFkObjektDispositionsplanKR")).Value());
    for (const char *N : {"olvBerechnungTyp", "olvBerechnungParam1", "olvBerechnungParam2"})
      FqLV.FieldByName(S(N)).SetValue(FLV->FieldByName(S(N)).Value());
    // A single stored row with its own calculation type sets FLeistungUebersteuern; LoadLV never
    // resets it.
    if (!Typ.IsNull())
      FLeistungUebersteuern = true;
    TField &Own = FqLV.FieldByName(QStringLiteral("olvFkMaterialRessource"));
    // The stored resource is taken only when the row has none yet, and that sets
    // FRessourceUebersteuern.
    if (Own.IsNull() && !Ressource.IsNull()) {
      Own.SetValue(Ressource.Value());
      FRessourceUebersteuern = true;
    }
    FqLV.Post();
  }
  // Returns to the first row and ends the load. Clearing the flag here also tells OnLVGeaendert
  // that the list is unchanged.
  FqLV.First();
  FqLV.EnableControls();
  FLoading = false;
  SetLVGeaendert(false);
}

void TReinigungsgruppePresenter::SetKRStandard(bool AChecked)
{
  FKRStandard = AChecked;
  // Checking the box clears the group's own factor and opens an edit if needed. Unchecking leaves
  // the field as it is.
  if (AChecked && !FGruppe.FieldByName(QStringLiteral("orgFaktorKR")).IsNull()) {
    if (FGruppe.State() == dsBrowse)
      FGruppe.Edit();
    FGruppe.FieldByName(QStringLiteral("orgFaktorKR")).Clear();
  }
}

// ------------------------------------------------------------------ the grid

void TReinigungsgruppePresenter::SetLVGeaendert(bool AValue)
{
  // The callback is told on every call, even when the value does not change.
  FLVGeaendert = AValue;
  if (OnLVGeaendert)
    OnLVGeaendert(AValue);
}

QVariant TReinigungsgruppePresenter::Wert(TBookmark ARecord, const QString &AField) const
{
  // A negative bookmark means the current record; otherwise the value is read from that record.
  if (ARecord < 0)
    return FqLV.FieldByName(AField).Value();
  return FqLV.RecordValue(ARecord, FqLV.FieldByName(AField).Index());
}

QString TReinigungsgruppePresenter::LeistungText(TBookmark ARecord) const
{
  // Without an own calculation type the row shows the catalogue default (olt fields), else its own
  // (olv fields).
  const QString P = LeistungIstVorgabe(ARecord) ? QStringLiteral("olt") : QStringLiteral("olv");
  return FormatLeistungText(Wert(ARecord, P + QStringLiteral("BerechnungTyp")),
                            Wert(ARecord, P + QStringLiteral("BerechnungParam1")),
                            Wert(ARecord, P + QStringLiteral("BerechnungParam2")), false);
}

bool TReinigungsgruppePresenter::LeistungIstVorgabe(TBookmark ARecord) const
{
  // Only a null own type counts as the default; the parameters are not looked at.
  return !Wert(ARecord, QStringLiteral("olvBerechnungTyp")).isValid();
}

QString TReinigungsgruppePresenter::LeistungEditText(TBookmark ARecord) const
{
  // The edit text always shows the row's own values, never the default.
  return FormatLeistungText(Wert(ARecord, QStringLiteral("olvBerechnungTyp")),
                            Wert(ARecord, QStringLiteral("olvBerechnungParam1")),
                            Wert(ARecord, QStringLiteral("olvBerechnungParam2")), true);
}

QString TReinigungsgruppePresenter::LeistungHint(TBookmark ARecord) const
{
  return FormatLeistungHint(Wert(ARecord, QStringLiteral("olvBerechnungTyp")),
                            Wert(ARecord, QStringLiteral("olvBerechnungParam1")),
                            Wert(ARecord, QStringLiteral("olvBerechnungParam2")));
}

QString TReinigungsgruppePresenter::FalscheEingabe() { return Tr("Falsche Eingabe"); }

bool TReinigungsgruppePresenter::SetLeistungText(const QString &AText)
{
  QVariant Kind, Value, Count;
  // Invalid text returns false and writes nothing. An empty list accepts the text but has no row
  // to store it in.
  if (!LeistungTextGueltig(AText, Kind, Value, Count))
    return false;
  if (FqLV.IsEmpty())
    return true;
  // Posting fires the AfterPost link, which marks the list as changed.
  if (FqLV.State() == dsBrowse)
    FqLV.Edit();
  FqLV.FieldByName(QStringLiteral("olvBerechnungTyp")).SetValue(Kind);
  FqLV.FieldByName(QStringLiteral("olvBerechnungParam1")).SetValue(Value);
  FqLV.FieldByName(QStringLiteral("olvBerechnungParam2")).SetValue(Count);
  FqLV.Post();
  return true;
}

// -------------------------------------------------------------------- writes

bool TReinigungsgruppePresenter::RunWrite(const std::function<void()> &AWork)
{
  // Errors of an earlier write are cleared so a success leaves them empty.
  FLastError.clear();
  FLastErrorDetails.clear();
  // The user's values of the group row, to give back when the file is
  // rolled back: the row's posts then reached nothing.
  QVariantList Values;
  // Values are snapshotted by field index and given back by index after a failure.
  for (int i = 0; i < FGruppe.FieldCount(); ++i)
    Values << FGruppe.Fields(i).Value();
  const int Row = FGruppe.FieldByName(QStringLiteral("orgID")).AsInteger();
  try {
    // Only a write that throws nothing returns true. An exception ends the transaction and is
    // turned into FLastError and FLastErrorDetails.
    CalcRunInTransaction(FData, AWork);
    return true;
  } catch (const std::exception &E) {
    FLastError = Tr("Die Änderungen konnten nicht gespeichert werden.");
    FLastErrorDetails = ErrorMessage(E);
  }
  // After the rollback the row is rebuilt from the database: pending edits are cancelled, a query
  // is refreshed, and the row is found again by its id. Then every writable field that differs
  // gets the user's value back, and the row stays in edit.
  try {
    if (FGruppe.State() != dsBrowse)
      FGruppe.Cancel();
    if (auto *Q = dynamic_cast<TSQLQueryBase *>(&FGruppe))
      Q->Refresh();
    if (FGruppe.FieldByName(QStringLiteral("orgID")).AsInteger() != Row)
      FGruppe.Locate(QStringLiteral("orgID"), Row);
    FGruppe.Edit();
    for (int i = 0; i < FGruppe.FieldCount() && i < Values.size(); ++i) {
      TField &F = FGruppe.Fields(i);
      const QVariant Now = F.Value();
      // Comparing validity as well makes null against a value count as a difference.
      if (!F.ReadOnly && (Now.isValid() != Values.at(i).isValid() || Now != Values.at(i)))
        F.SetValue(Values.at(i));
    }
    // FLV may hold rows the rollback took away.
    OpenLV();
  } catch (const std::exception &E) {
    // A failure while restoring is appended to the details; the result stays false.
    FLastErrorDetails += QStringLiteral("\n") + ErrorMessage(E);
  }
  return false;
}

void TReinigungsgruppePresenter::SaveLVRows()
{
  // TMaxDispo checks every written row and at the end stores the group's resulting plans.
  TMaxDispo MaxDispo(&FPlaene);
  QHash<int, TBookmark> Stored;
  const TField &Taetigkeit = FLV->FieldByName(QStringLiteral("olvFkTaetigkeit"));
  // The table's key is (group, activity, dispo group): whatever quality
  // standard the stored row carries, it is the row of this activity.
  for (FLV->First(); !FLV->Eof(); FLV->Next())
    Stored.insert(Taetigkeit.AsInteger(), FLV->GetBookmark());
  const int Gruppe = orgID();
  // The grid's current row is restored after the walk.
  const TBookmark Current = FqLV.GetBookmark();
  for (FqLV.First(); !FqLV.Eof(); FqLV.Next()) {
    const int Activity = FqLV.FieldByName(QStringLiteral("oltID")).AsInteger();
    const QVariant Plan = FqLV.FieldByName(QStringLiteral("Dispo1")).Value();
    const auto It = Stored.constFind(Activity);
    // A row counts as found only if its bookmark can still be reached.
    const bool Found = It != Stored.constEnd() && FLV->GotoBookmark(It.value());
    // Dispo1 decides the row: with a plan the stored row is updated or appended; without one an
    // existing row is deleted. For example, an activity without Dispo1 and with a stored row loses
    // that row, while one with neither stays untouched.
    if (Plan.isValid()) {
      if (Found)
        FLV->Edit();
      else {
        FLV->Append();
        FLV->FieldByName(QStringLiteral("olvFkTaetigkeit")).SetAsInteger(Activity);
        FLV->FieldByName(QStringLiteral("olvDispoGruppe")).SetAsInteger(1);
        FLV->FieldByName(QStringLiteral("olvFkReinigungsgruppe")).SetAsInteger(Gruppe);
      }
      // Every row written gets quality standard 0 and carries the plans, calculation and resource
      // from the grid.
      FLV->FieldByName(QStringLiteral("olvQualitaetsstandard")).SetAsInteger(0);
      FLV->FieldByName(QStringLiteral("olvFkObjektDispositionsplan")).SetValue(Plan);
      FLV->FieldByName(QStringLiteral("olvFkObjektDispositionsplanKR"))
          .SetValue(FqLV.FieldByName(QStringLiteral("Dispo1KR")).Value());
      for (const char *N : {"olvBerechnungTyp", "olvBerechnungParam1", "olvBerechnungParam2", "olvFkMaterialRessource"})
        FLV->FieldByName(S(N)).SetValue(FqLV.FieldByName(S(N)).Value());
      FLV->Post();
      MaxDispo.CheckLeistungsverzeichnisRecord(*FLV);
    } else if (Found) {
      FLV->Delete();
    }
  }
  FqLV.GotoBookmark(Current);
  // All three quality-standard flags are passed, unlike the branch in Save that passes only the
  // first.
  MaxDispo.SaveReinigungsgruppe(FGruppe, mdsoQualitaetsstandard1 | mdsoQualitaetsstandard2 | mdsoQualitaetsstandard3);
}

bool TReinigungsgruppePresenter::SaveLV()
{
  // Ends a pending grid edit first, so its values are part of the rows written.
  FqLV.CheckBrowseMode();
  if (!RunWrite([this] { SaveLVRows(); }))
    return false;
  // The changed flag is cleared only after a successful write.
  SetLVGeaendert(false);
  return true;
}

void TReinigungsgruppePresenter::BerechnenRun(bool ATransfer)
{
  const TField &Eigen = FGruppe.FieldByName(QStringLiteral("orgFaktorKR"));
  // The group's own control-cleaning factor wins; a null field uses the contract's FaktorKR.
  const double Faktor = Eigen.IsNull() ? FVertrag.FieldByName(QStringLiteral("FaktorKR")).AsFloat() : Eigen.AsFloat();
  // A pending group edit is posted first, inside the caller's transaction.
  if (FGruppe.State() != dsBrowse)
    FGruppe.Post();
  TRichtleistungBerechnen Calc(&FData, &FGruppe, &FPlaene);
  Calc.SetKontrollreinigungsfaktor100(Faktor);
  Calc.SetKontrollreinigungAktiv(FOptionen.Kontrollreinigung);
  // Controls are re-enabled on both paths. The exception is rethrown so RunWrite rolls back.
  FPlaene.DisableControls();
  try {
    Calc.Calc({orgID()}, ATransfer);
  } catch (...) {
    FPlaene.EnableControls();
    throw;
  }
  FPlaene.EnableControls();
}

bool TReinigungsgruppePresenter::Berechnen(bool ATransfer, const std::function<bool()> &AConfirm)
{
  FLastError.clear();
  FLastErrorDetails.clear();
  FqLV.CheckBrowseMode();
  // Read before the write, because the lambda captures this value by reference.
  const bool SaveList = FLVGeaendert;
  // The confirmation is asked only when changed rows would be saved and Cancel is still possible.
  // A no returns false with FLastError empty and nothing written.
  if (SaveList && FCancelEnabled && AConfirm && !AConfirm())
    return false;
  // Saving the list and calculating share one transaction, so a failed calculation also drops the
  // saved rows.
  if (!RunWrite([&] {
        if (SaveList)
          SaveLVRows();
        BerechnenRun(ATransfer);
      }))
    return false;
  if (SaveList)
    SetLVGeaendert(false);
  // The calculation wrote data that Cancel cannot take back.
  FCancelEnabled = false;
  FOKCaption = Tr("Schliessen");
  return true;
}

bool TReinigungsgruppePresenter::Save()
{
  FqLV.CheckBrowseMode();
  const bool SaveList = FLVGeaendert;
  // The calculation follows the RichtleistungenBerechnen option.
  const bool Calculate = UpdateCaptions().BerechneteRichtleistungenVisible;
  if (!RunWrite([&] {
        if (FGruppe.State() == dsBrowse)
          FGruppe.Edit();
        // The flag is reset and set to 1 only with a chosen plan; a null choice clears the stored
        // plan.
        FGruppe.FieldByName(QStringLiteral("orgDispositionsplanManuellGesetzt")).SetAsInteger(0);
        TField &Standard = FGruppe.FieldByName(QStringLiteral("orgFkDispositionsplanStandard"));
        if (FStandardDispo.isValid()) {
          Standard.SetValue(FStandardDispo);
          FGruppe.FieldByName(QStringLiteral("orgDispositionsplanManuellGesetzt")).SetAsInteger(1);
        } else
          Standard.Clear();
        FKorrektur.SaveToRecord(FGruppe);
        FGruppe.Post();
        // Without a calculation the list is always written. With one, it is written only when it
        // changed.
        if (SaveList || !Calculate)
          SaveLVRows();
        else {
          // The list is not written: the automatic plan still follows the
          // stored rows, not the Null just set.
          TMaxDispo MaxDispo(&FPlaene);
          for (FLV->First(); !FLV->Eof(); FLV->Next())
            MaxDispo.CheckLeistungsverzeichnisRecord(*FLV);
          MaxDispo.SaveReinigungsgruppe(FGruppe, mdsoQualitaetsstandard1);
        }
        if (Calculate)
          BerechnenRun(false);
      }))
    return false;
  // The changed flag is cleared only when the list was written.
  if (SaveList || !Calculate)
    SetLVGeaendert(false);
  FCancelEnabled = false;
  // The OK button becomes "Schliessen" only when a calculation ran.
  if (Calculate)
    FOKCaption = Tr("Schliessen");
  return true;
}

// --------------------------------------------------------------- corrections

TKorrekturListe TReinigungsgruppePresenter::UpdateKorrekturListe(bool AAktiv)
{
  // The columns are name and factor, then one per named floor type, with '&' removed from its
  // caption.
  TKorrekturListe L;
  L.Spalten << Tr("Bezeichnung") << Tr("Faktor");
  const TReinigungsgruppeAnzeige A = UpdateCaptions();
  QList<int> Belaege;
  for (int i = 0; i < 5; ++i)
    if (A.BelagVisible[size_t(i)]) {
      L.Spalten << QString(A.BelagCaption[size_t(i)]).remove(QLatin1Char('&'));
      Belaege << i + 1;
    }
  // With corrections off, only the columns are returned.
  if (!AAktiv)
    return L;
  auto Zeile = [&](const QString &ACaption, double AFaktor, int AData) {
    TKorrekturZeile Z;
    Z.Caption = ACaption;
    // Example: factor 80 gives "80.0 %", and a floor rate of 25 gives 25 * 80 / 100 = "20.0".
    Z.Faktor = FormatFloat(QStringLiteral("0.0\" %\""), AFaktor);
    for (int b : Belaege)
      Z.Werte << FormatFloat(QStringLiteral("0.0"),
                             FGruppe.FieldByName(QStringLiteral("orgRichtleistungBelag%1").arg(b)).AsFloat() *
                                 AFaktor / 100);
    Z.Data = AData;
    // Data -1 marks the grey "Normal" row, which has no rule behind it.
    Z.Grau = AData == -1;
    L.Zeilen << Z;
  };
  auto Normal = [&] {
    // Normal is added at most once.
    for (const TKorrekturZeile &Z : L.Zeilen)
      if (Z.Data == -1)
        return;
    Zeile(Tr("Normal"), 100, -1);
  };
  // Sorted in place: a row's data is the rule's index.
  FKorrektur.Sort();
  for (int i = 0; i < FKorrektur.Count(); ++i) {
    const TRichtleistungskorrekturEintrag &E = FKorrektur.Items(i);
    const QString Flaeche = FormatFloat(QStringLiteral("0.0\" m²\""), E.Flaeche());
    // "<" rules are listed before Normal, and the first ">=" rule adds Normal just before itself.
    // If the sorted rules are < 20, >= 100 and >= 200, the rows are "< 20.0 m²", "Normal", ">=
    // 100.0 m²", ">= 200.0 m²".
    if (E.Regel() == rkrGroesserAls) {
      Normal();
      Zeile(QStringLiteral(">= ") + Flaeche, E.Faktor100(), i);
    } else
      Zeile(QStringLiteral("< ") + Flaeche, E.Faktor100(), i);
  }
  // If no ">=" rule added it, Normal comes last; with no rules at all it is the only row.
  Normal();
  return L;
}
