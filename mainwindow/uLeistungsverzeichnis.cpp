/*
 * Keeps a contract's service list as a pivot dataset, qLV, and writes the edited pivot back to
 * tObjektVertragLV. The pivot has one row per activity and, for each cleaning group, a column
 * holding that group's disposition plan. BuildServiceSpecification fills the pivot from the source
 * datasets handed in through SetQuelle. SaveServiceSpecification must follow a build, because it
 * reuses the build's group key list, dispo group and column list. Beside the pivot, the class
 * recounts the usage flags of the contract's records, works out the dispo-group tabs and converts
 * performance texts; TOfferteCalcDataAccess routes queries and transactions to the session's data
 * module, and TLeistungsverzeichnisBinding wires the pivot into the session's dataset link, save
 * part, hooks and progress bar.
 */
#include "mainwindow/uLeistungsverzeichnis.h"

#include "calculation/uMaxDispo.h"
#include "calculation/uRichtleistungBerechnen.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "mainwindow/uOfferteController.h"
#include "platform/data/dataSet.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Every text of this file is translated in the context "TLeistungsverzeichnis", whichever class
// uses it.
QString Tr(const char *AText) { return QCoreApplication::translate("TLeistungsverzeichnis", AText); }

// Posts AValue into AField of the current row only when it differs: the
// counters run on every save, and most flags stay as they were.
void SetIfChanged(TDataSet &ADataSet, TField &AField, int AValue)
{
  // A null field is always written. A field that already holds AValue is left alone, so no
  // Edit/Post happens for it; for example, a flag of 1 asked to become 1 returns here.
  if (!AField.IsNull() && AField.AsInteger() == AValue)
    return;
  // Each changed record is edited and posted on its own, at the dataset's current position; the
  // callers walk the dataset themselves.
  ADataSet.Edit();
  AField.SetAsInteger(AValue);
  ADataSet.Post();
}

} // namespace

// The pivot dataset is named "qLV" and lives as long as this object; the session's dsLV is pointed
// at it by the binding.
TLeistungsverzeichnis::TLeistungsverzeichnis(TCalcDataAccess &AData) : FData(AData) { FqLV.Name = QStringLiteral("qLV"); }

TLeistungsverzeichnis::~TLeistungsverzeichnis() = default;

QString TLeistungsverzeichnis::EmptyText()
{
  return Tr("Bitte erfassen Sie zuerst die Tätigkeiten und Reinigungsgruppen.");
}

// ---------------------------------------------------------------- the pivot

void TLeistungsverzeichnis::BuildServiceSpecification(int ADispoGruppe, bool AShift, int AClientWidth)
{
  // Stored for the save, which reads and appends rows of this dispo group only, whatever tab is
  // shown by then.
  FDispoGruppe = ADispoGruppe;
  const bool KR = FQuelle.Kontrollreinigung;
  // Closing and clearing the fields throws away the previous pivot's columns entirely; the grid is
  // kept from repainting until EnableControls at the end.
  FqLV.DisableControls();
  FqLV.Close();
  FqLV.ClearFields();
  FSpalten.clear();
  FFirstGroupField = -1;
  // The six fixed fields must keep the column order of the first SELECT below: their values are
  // copied by position, field i from query column i.
  FqLV.AddField(QStringLiteral("oltID"), ftInteger);
  FqLV.AddField(QStringLiteral("oltBezeichnung"), ftString, 255);
  FqLV.AddField(QStringLiteral("oltSortierung"), ftInteger);
  FqLV.AddField(QStringLiteral("olkBezeichnung"), ftString, 255);
  FqLV.AddField(QStringLiteral("olkSortierung"), ftInteger);
  // Category group rows are keyed by sort value and id, so that two
  // categories of equal sort value keep their own headings.
  FqLV.AddField(QStringLiteral("olkID"), ftInteger);
  // Fixed is 6; group fields start at this index.
  const int Fixed = FqLV.FieldCount();

  // Pairs of plan ID and plan code, one per visible plan record, rebuilt on every build.
  FPlanCodes.clear();
  if (FQuelle.Plaene && FQuelle.Plaene->Active()) {
    TDataSet &P = *FQuelle.Plaene;
    const int Id = P.FieldByName(QStringLiteral("ObjektDispositionsplanID")).Index();
    const int Code = P.FieldByName(QStringLiteral("Code")).Index();
    for (TBookmark B : P.VisibleRecords())
      FPlanCodes.append({P.RecordValue(B, Id).toInt(), P.RecordString(B, Code)});
  }

  struct TGruppe
  {
    int ID;
    QString Nr, Bezeichnung;
    bool Benutzt;
  };
  // Every visible cleaning group of the source, with its used flag read as nonzero.
  std::vector<TGruppe> Alle;
  if (FQuelle.Gruppen && FQuelle.Gruppen->Active()) {
    TDataSet &G = *FQuelle.Gruppen;
    const int Id = G.FieldByName(QStringLiteral("orgID")).Index();
    const int Nr = G.FieldByName(QStringLiteral("orgNr")).Index();
    const int Bez = G.FieldByName(QStringLiteral("orgBezeichnung")).Index();
    const int Ben = G.FieldByName(QStringLiteral("orgBenutzt")).Index();
    for (TBookmark B : G.VisibleRecords())
      Alle.push_back({G.RecordValue(B, Id).toInt(), G.RecordString(B, Nr), G.RecordString(B, Bez),
                      G.RecordValue(B, Ben).toInt() != 0});
  }
  // Case-insensitive by number; stable_sort keeps the dataset's order among groups of equal
  // number.
  std::stable_sort(Alle.begin(), Alle.end(), [](const TGruppe &A, const TGruppe &B) {
    return QString::compare(A.Nr, B.Nr, Qt::CaseInsensitive) < 0;
  });
  std::vector<TGruppe> Gewaehlt;
  // Without Shift only used groups become columns; with Shift, or when no group is used, all of
  // them do.
  if (!AShift)
    std::copy_if(Alle.begin(), Alle.end(), std::back_inserter(Gewaehlt), [](const TGruppe &G) { return G.Benutzt; });
  if (Gewaehlt.empty())
    Gewaehlt = Alle;

  const int n = int(Gewaehlt.size());
  // FAutoWidth is true only when there is at least one group column.
  FAutoWidth = n > 0;
  // Narrow columns when the groups would not fit: for example, 5 groups need 5 * 60 + 180 = 480,
  // so a client width of 600 gives 60 and one of 400 gives 30.
  const int Width = n * 60 + 180 < AClientWidth ? 60 : 30;
  QStringList Keys;
  QHash<int, int> FieldOfGroup;
  for (const TGruppe &G : Gewaehlt) {
    // Set once, to the index of the first R field (Fixed when there are groups); it stays -1
    // without groups.
    if (FFirstGroupField < 0)
      FFirstGroupField = FqLV.FieldCount();
    // The group's field is "R" plus its orgID. Its column entry carries the orgID as a positive
    // tag, which the save uses to find group columns.
    const QString R = QStringLiteral("R") + QString::number(G.ID);
    FieldOfGroup.insert(G.ID, FqLV.FieldCount());
    FqLV.AddField(R, ftInteger);
    FSpalten.push_back({R, G.Nr + QLatin1Char(' ') + G.Bezeichnung, G.Bezeichnung, Width, Width, G.ID,
                        KR ? lsBold : lsNormal});
    // The Kontrollreinigung field of a group always sits directly after its R field; build and
    // save both address it as the R field's index + 1. Its column entry has the negated orgID as
    // its tag, so the save skips it as a group column.
    if (KR) {
      const QString F = QStringLiteral("KR") + QString::number(G.ID);
      FqLV.AddField(F, ftInteger);
      const QString Caption = Tr("KR") + QStringLiteral("    ") + Tr("davon Kontrollreinigung") + QStringLiteral(": ") +
                              G.Nr + QLatin1Char(' ') + G.Bezeichnung;
      FSpalten.push_back({F, Caption, Caption, 30, 30, -G.ID, lsKontrollreinigung});
    }
    Keys << QString::number(G.ID);
  }
  // "-1" stands in for an empty key list, so that the IN (...) clauses of build and save stay
  // valid SQL.
  FKeyList = Keys.isEmpty() ? QStringLiteral("-1") : Keys.join(QLatin1Char(','));
  // Opens the pivot with its new fields and no records; the rows are appended at the end.
  FqLV.Open();

  // Whole rows first, then one append each.
  std::vector<QVariantList> Rows;
  // Maps oltID to its index in Rows. insert replaces an existing key, so an oltID listed twice
  // maps to its last row.
  QHash<int, int> RowOfActivity;
  // Ordered by category sort value and ID, then activity sort value and ID, which is the order
  // group rows are shown in.
  auto Q = FData.CreateQuery(
      QStringLiteral("SELECT oltID, oltBezeichnung, oltSortierung, olkBezeichnung, olkSortierung, olkID "
                     "FROM tObjektVertragLVTaetigkeit INNER JOIN tObjektVertragLVKategorie ON oltFkKategorie = olkID "
                     "WHERE olkFkObjektVertrag = ? ORDER BY olkSortierung, olkID, oltSortierung, oltID"),
      {FQuelle.ObjektVertragID});
  // Each row holds the six fixed values followed by one null per group field, ready to be filled
  // by the stored cells.
  for (Q->First(); !Q->Eof(); Q->Next()) {
    QVariantList Row;
    Row.reserve(FqLV.FieldCount());
    for (int i = 0; i < Fixed; ++i)
      Row << Q->Fields(i).Value();
    for (int i = Fixed; i < FqLV.FieldCount(); ++i)
      Row << QVariant();
    RowOfActivity.insert(Q->Fields(0).AsInteger(), int(Rows.size()));
    Rows.push_back(std::move(Row));
  }
  // The key list holds numbers only.
  auto L = FData.CreateQuery(
      QStringLiteral("SELECT tObjektVertragLV.* FROM tObjektVertragLV INNER JOIN tObjektVertragReinigungsgruppe "
                     "ON olvFkReinigungsgruppe = orgID WHERE olvFkReinigungsgruppe in (%1) AND olvDispoGruppe = ? ")
          .arg(FKeyList),
      {ADispoGruppe});
  const TField &Taetigkeit = L->FieldByName(QStringLiteral("olvFkTaetigkeit"));
  const TField &Gruppe = L->FieldByName(QStringLiteral("olvFkReinigungsgruppe"));
  const TField &Plan = L->FieldByName(QStringLiteral("olvFkObjektDispositionsplan"));
  const TField &PlanKR = L->FieldByName(QStringLiteral("olvFkObjektDispositionsplanKR"));
  // The progress learns the number of stored cells; each loop pass below is one step.
  if (OnProgressMax)
    OnProgressMax(L->RecordCount());
  for (L->First(); !L->Eof(); L->Next()) {
    if (OnProgressStep)
      OnProgressStep();
    const auto R = RowOfActivity.constFind(Taetigkeit.AsInteger());
    const auto F = FieldOfGroup.constFind(Gruppe.AsInteger());
    // A stored row for an activity that is not in the pivot, or for a group that is not a column,
    // is not shown.
    if (R == RowOfActivity.constEnd() || F == FieldOfGroup.constEnd())
      continue;
    QVariantList &Row = Rows[size_t(R.value())];
    // The cell holds the plan's ID. With Kontrollreinigung, the KR plan goes into the next field.
    Row[F.value()] = Plan.Value();
    if (KR)
      Row[F.value() + 1] = PlanKR.Value();
  }
  // Rows are appended only after every cell is filled, so each pivot record is written once.
  for (const QVariantList &Row : Rows)
    FqLV.AppendRecord(Row);
  FqLV.First();
  FqLV.EnableControls();
}

void TLeistungsverzeichnis::SaveServiceSpecification()
{
  // Posts a cell still being edited in the grid, so that its value is saved too.
  FqLV.CheckBrowseMode();
  if (!FqLV.Active())
    return;
  const bool KR = FQuelle.Kontrollreinigung;
  // Every write below, to the service list and to the groups, runs inside one CalcRunInTransaction
  // call.
  CalcRunInTransaction(FData, [&] {
    // Collects the standard plans of the cells through CheckLeistungsverzeichnis;
    // SaveReinigungsgruppen writes them to the groups at the end.
    TMaxDispo MaxDispo(FQuelle.Plaene);
    // The same key list and dispo group as the last build, so exactly the rows the pivot was built
    // from are read.
    auto L = FData.CreateQuery(QStringLiteral("SELECT tObjektVertragLV.* FROM tObjektVertragLV "
                                              "WHERE olvFkReinigungsgruppe IN (%1) AND olvDispoGruppe = ? ")
                                   .arg(FKeyList),
                               {FDispoGruppe});
    TField &Taetigkeit = L->FieldByName(QStringLiteral("olvFkTaetigkeit"));
    TField &Gruppe = L->FieldByName(QStringLiteral("olvFkReinigungsgruppe"));
    TField &Dispo = L->FieldByName(QStringLiteral("olvDispoGruppe"));
    TField &Qualitaet = L->FieldByName(QStringLiteral("olvQualitaetsstandard"));
    TField &Plan = L->FieldByName(QStringLiteral("olvFkObjektDispositionsplan"));
    TField &PlanKR = L->FieldByName(QStringLiteral("olvFkObjektDispositionsplanKR"));

    // The pivot as a grid of pivot rows and group columns. The cells of a
    // pair (activity, group) live in the first row that lists the activity:
    // arrays indexed by row and column instead of hashes of every pair,
    // whose size would make each lookup dearer as the list grows.
    std::vector<std::pair<int, int>> GroupFields; // field index, orgID
    QHash<int, int> ColumnOfGroup;
    // GroupFields holds the R columns in FSpalten's order; ColumnOfGroup maps an orgID to its
    // position there.
    for (const TLVSpalte &S : FSpalten)
      if (S.Tag > 0) {
        ColumnOfGroup.insert(S.Tag, int(GroupFields.size()));
        GroupFields.emplace_back(FqLV.FieldByName(S.FieldName).Index(), S.Tag);
      }
    const size_t Columns = GroupFields.size();
    // Home[r] is the first pivot row with the same activity as row r; for example, activities 7,
    // 9, 7 give Home 0, 1, 0.
    const std::vector<TBookmark> Records = FqLV.AllRecords();
    const int ID = FqLV.FieldByName(QStringLiteral("oltID")).Index();
    std::vector<int> Activity(Records.size());
    std::vector<size_t> Home(Records.size());
    QHash<int, size_t> HomeOfActivity;
    HomeOfActivity.reserve(qsizetype(Records.size()));
    for (size_t r = 0; r < Records.size(); ++r) {
      Activity[r] = FqLV.RecordValue(Records[r], ID).toInt();
      const auto It = HomeOfActivity.constFind(Activity[r]);
      Home[r] = It != HomeOfActivity.constEnd() ? It.value() : r;
      if (It == HomeOfActivity.constEnd())
        HomeOfActivity.insert(Activity[r], r);
    }
    struct TPair
    {
      TBookmark Stored = -1;        // the stored row, -1: none
      int Qualitaet = 0, Dispo = 0; // of the stored row
      int First = -1;               // the first pivot row with a value for it
    };
    // One slot per (home row, group column), at Home * Columns + column; for example, with 2
    // columns, row 2 of activity 7 above uses slot 0 * 2 + 1 = 1 for column 1.
    std::vector<TPair> Pairs(Records.size() * Columns);
    // The stored rows in the query's order, each with its pair (-1: none).
    std::vector<qint64> PairOfStored;
    PairOfStored.reserve(size_t(L->RecordCount()));
    // PairOfStored gets exactly one entry per stored row, in query order. The edit and delete
    // passes below rely on walking the query in that same order.
    for (L->First(); !L->Eof(); L->Next()) {
      const auto R = HomeOfActivity.constFind(Taetigkeit.AsInteger());
      const auto C = ColumnOfGroup.constFind(Gruppe.AsInteger());
      // Such a row gets -1, and the delete pass removes it.
      if (R == HomeOfActivity.constEnd() || C == ColumnOfGroup.constEnd()) {
        PairOfStored.push_back(-1);
        continue;
      }
      // Two stored rows of one pair (different quality standards) both point at the slot, and the
      // later one's bookmark and values are kept.
      const size_t P = R.value() * Columns + size_t(C.value());
      // The table's key is (group, activity, dispo group): a stored row of
      // any quality standard is the cell's row.
      Pairs[P] = {L->GetBookmark(), Qualitaet.AsInteger(), Dispo.AsInteger()};
      PairOfStored.push_back(qint64(P));
    }

    // The cells in the table's order, activity by activity; a cell whose
    // pair has no stored row, or whose pair was written by an earlier cell
    // (an activity listed twice), waits until the stored rows are written.
    struct TCell
    {
      size_t Row, Column;
    };
    std::vector<TCell> Later;
    // A null, invalid or zero cell counts as empty.
    auto HasValue = [](const QVariant &V) { return V.isValid() && V.toInt() != 0; };
    for (size_t r = 0; r < Records.size(); ++r) {
      if (OnProgressStep)
        OnProgressStep();
      for (size_t c = 0; c < Columns; ++c) {
        if (!HasValue(FqLV.RecordValue(Records[r], GroupFields[c].first)))
          continue;
        TPair &P = Pairs[Home[r] * Columns + c];
        // The first cell of a pair with a stored row is written in the stored-row pass. Every
        // other cell (no stored row, or a pair already claimed by an earlier row of the same
        // activity) goes to Later, and First still records the earliest row.
        if (P.First < 0 && P.Stored >= 0)
          P.First = int(r);
        else {
          if (P.First < 0)
            P.First = int(r);
          Later.push_back({r, c});
        }
      }
    }
    // The plans of a cell into the row being edited or appended, then the
    // row posted.
    auto PostCell = [&](size_t ARow, size_t AColumn) {
      const int Field = GroupFields[AColumn].first;
      Plan.SetValue(FqLV.RecordValue(Records[ARow], Field));
      if (KR)
        PlanKR.SetValue(FqLV.RecordValue(Records[ARow], Field + 1));
      L->Post();
    };
    // Stored rows in their own order: jumping from group to group for every
    // activity touches rows (and database pages) that lie far apart and
    // grows faster than the list.
    const size_t StoredCount = PairOfStored.size();
    {
      size_t i = 0;
      // i follows the query's order, so it indexes PairOfStored. This pass comes before any
      // append, so the order still matches.
      for (L->First(); !L->Eof(); L->Next(), ++i) {
        const qint64 P = PairOfStored[i];
        // Rows without a pair, or whose pair has no value left, are skipped here; the delete pass
        // removes them.
        if (P < 0 || Pairs[size_t(P)].First < 0)
          continue;
        L->Edit();
        // P % Columns recovers the column, for example slot 5 with 2 columns is column 1; the
        // values come from the pair's first row.
        PostCell(size_t(Pairs[size_t(P)].First), size_t(P) % Columns);
      }
    }
    // Later cells in the order of the pivot's rows and columns.
    for (const TCell &C : Later) {
      const TPair &P = Pairs[Home[C.Row] * Columns + C.Column];
      if (P.Stored >= 0) {
        // A second cell of the same stored row: written again, as the
        // cells come.
        L->GotoBookmark(P.Stored);
        L->Edit();
      } else {
        // A new stored row for this activity, group and dispo group, with quality standard 0.
        L->Append();
        Taetigkeit.SetAsInteger(Activity[C.Row]);
        Gruppe.SetAsInteger(GroupFields[C.Column].second);
        Dispo.SetAsInteger(FDispoGruppe);
        Qualitaet.SetAsInteger(0);
      }
      PostCell(C.Row, C.Column);
    }
    // The standard plans in the order of the table: on a tie the first
    // cell wins.
    for (size_t r = 0; r < Records.size(); ++r)
      for (size_t c = 0; c < Columns; ++c) {
        const QVariant V = FqLV.RecordValue(Records[r], GroupFields[c].first);
        if (!HasValue(V))
          continue;
        const TPair &P = Pairs[Home[r] * Columns + c];
        MaxDispo.CheckLeistungsverzeichnis(GroupFields[c].second, V.toInt(), P.Stored >= 0 ? P.Qualitaet : 0,
                                           P.Stored >= 0 ? P.Dispo : FDispoGruppe);
      }
    // Cells the user emptied; the rows appended above stay.
    {
      size_t i = 0;
      L->First();
      while (!L->Eof()) {
        // The rows past the first StoredCount positions are treated as the rows appended above and
        // kept; P is not read for them.
        const qint64 P = i < StoredCount ? PairOfStored[i] : 0;
        // A stored row is kept only when it belongs to a pair and some pivot cell of that pair has
        // a value; all other stored rows are deleted, including those whose activity or group is
        // not shown. After Delete the loop does not call Next, so it relies on Delete leaving the
        // cursor on the following row.
        const bool Keep = i >= StoredCount || (P >= 0 && Pairs[size_t(P)].First >= 0);
        ++i;
        if (Keep)
          L->Next();
        else
          L->Delete();
      }
    }
    // The group dataset's controls are off while the standard plans are written, and its position
    // is restored afterwards; on an exception they are switched back on and the exception is
    // rethrown.
    if (FQuelle.Gruppen && FQuelle.Gruppen->Active()) {
      TDataSet &G = *FQuelle.Gruppen;
      const TBookmark Current = G.GetBookmark();
      G.DisableControls();
      try {
        MaxDispo.SaveReinigungsgruppen(G, mdsoQualitaetsstandard1);
      } catch (...) {
        G.EnableControls();
        throw;
      }
      G.GotoBookmark(Current);
      G.EnableControls();
    }
  });
}

void TLeistungsverzeichnis::RollbackSave()
{
  // Only a group source that is a TSQLQueryBase is reset. A pending edit is cancelled and the
  // query is refreshed, so it shows the stored values again.
  if (auto *G = dynamic_cast<TSQLQueryBase *>(FQuelle.Gruppen)) {
    if (G->State() != dsBrowse)
      G->Cancel();
    G->Refresh();
  }
}

// --------------------------------------------------------------------- tabs

TLVDispoTabs TLeistungsverzeichnis::UpdateDispoGroupTabs(const TDataSet &AVertrag, int AButtonDown)
{
  // Three buttons for DispoGruppe1 to DispoGruppe3, trimmed. An empty first name shows as
  // "Standard"; any other empty name hides its button and has no tab. For example, names "",
  // "Nacht", "" give tabs Standard and Nacht for groups 1 and 2, and a pressed button 3 falls back
  // to 1.
  TLVDispoTabs T;
  T.ButtonDown = AButtonDown;
  for (int i = 0; i < 3; ++i) {
    QString Name = AVertrag.FieldByName(QStringLiteral("DispoGruppe%1").arg(i + 1)).AsString().trimmed();
    if (i == 0 && Name.isEmpty())
      Name = Tr("Standard");
    T.ButtonCaption[size_t(i)] = Name;
    T.ButtonVisible[size_t(i)] = !Name.isEmpty();
    if (!Name.isEmpty()) {
      T.Tabs << Name;
      T.TabGroups << i + 1;
    } else if (T.ButtonDown == i + 1)
      T.ButtonDown = 1;
  }
  // Tabs are shown only when two or more groups have names.
  T.TabsVisible = T.Tabs.size() >= 2;
  for (int i = 0; i < 3; ++i) {
    T.Raumbuch.Visible[size_t(i)] = T.ButtonVisible[size_t(i)];
    // The Raumbuch columns follow the buttons. Without tabs their caption is "Dispo" and they have
    // no style name.
    T.Raumbuch.Caption[size_t(i)] = T.TabsVisible ? T.ButtonCaption[size_t(i)] : QStringLiteral("Dispo");
    T.Raumbuch.Style[size_t(i)] = T.TabsVisible ? QStringLiteral("stRaumdatenDispo%1").arg(i + 1) : QString();
  }
  return T;
}

bool TLeistungsverzeichnis::TabChanging(bool AModified, const std::function<int()> &AAsk,
                                        const std::function<bool()> &ASave)
{
  // Nothing to lose: the change always goes ahead.
  if (!AModified)
    return true;
  // Without an asker the answer counts as Abbrechen. Ja goes ahead only when a save exists and
  // succeeds, Nein goes ahead and drops the edits, and any other answer stops the change.
  switch (AAsk ? AAsk() : int(ltfAbbrechen)) {
  case ltfJa:
    return ASave && ASave();
  case ltfNein:
    return true;
  default:
    return false;
  }
}

// ----------------------------------------------------------------- counters

void TLeistungsverzeichnis::UpdateUsageCounters(TOfferteUsageKinds AKinds)
{
  // One transaction: the flags of hundreds of rows are one write.
  CalcRunInTransaction(FData, [&] { CountUsage(AKinds); });
  // The loaded activity list is reread only when activities were counted and it has no pending
  // edit, so it shows the new flags.
  if (auto *T = dynamic_cast<TSQLQueryBase *>(FTaetigkeit.get()); T && T->State() == dsBrowse && (AKinds & ukTaetigkeiten))
    T->Refresh();
}

void TLeistungsverzeichnis::CountUsage(TOfferteUsageKinds AKinds)
{
  const int Vertrag = FQuelle.ObjektVertragID;
  // An activity is used when any stored service-list row names it; the count column is not read.
  if (AKinds & ukTaetigkeiten) {
    QSet<int> Used;
    auto C = FData.CreateQuery(
        QStringLiteral("SELECT oltID, Count(*)  AS Anzahl FROM tObjektVertragLV INNER JOIN tObjektVertragLVTaetigkeit "
                       "ON olvFkTaetigkeit = oltID INNER JOIN tObjektVertragLVKategorie ON oltFkKategorie = olkID "
                       "WHERE olkFkObjektVertrag = ? GROUP BY oltID"),
        {Vertrag});
    for (C->First(); !C->Eof(); C->Next())
      Used.insert(C->Fields(0).AsInteger());
    QHash<int, int> PerCategory;
    auto A = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie IN "
                                              "(SELECT olkID FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = ?)"),
                               {Vertrag});
    TField &ID = A->FieldByName(QStringLiteral("oltID"));
    TField &Kat = A->FieldByName(QStringLiteral("oltFkKategorie"));
    TField &Benutzt = A->FieldByName(QStringLiteral("oltBenutzt"));
    for (A->First(); !A->Eof(); A->Next()) {
      const bool U = Used.contains(ID.AsInteger());
      // oltBenutzt becomes 1 or 0, while the activity's category gathers the number of its used
      // activities.
      SetIfChanged(*A, Benutzt, U ? 1 : 0);
      if (U)
        ++PerCategory[Kat.AsInteger()];
    }
    std::unique_ptr<TDataSet> Own;
    // The session's categories are updated when they are open; otherwise an own query of the
    // contract's categories is used.
    TDataSet *K = FQuelle.Kategorien;
    if (!K || !K->Active()) {
      Own = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = ?"),
                              {Vertrag});
      K = Own.get();
    }
    K->CheckBrowseMode();
    const TBookmark Current = K->GetBookmark();
    TField &KID = K->FieldByName(QStringLiteral("olkID"));
    TField &KBenutzt = K->FieldByName(QStringLiteral("olkBenutzt"));
    for (K->First(); !K->Eof(); K->Next())
      SetIfChanged(*K, KBenutzt, PerCategory.value(KID.AsInteger()));
    K->GotoBookmark(Current);
  }
  if (AKinds & (ukReinigungsgruppen | ukDispositionsplaene | ukBodenbelaege)) {
    QSet<int> Gruppen, Belaege;
    QHash<int, int> Dispo;
    // The work positions of the contract: their group, their three dispo plans and their floor
    // covering.
    auto R = FData.CreateQuery(
        QStringLiteral("SELECT FkObjektVertragReinigungsgruppe, FkObjektDispositionsplan, FkObjektDispositionsplan2, "
                       "FkObjektDispositionsplan3, FkObjektVertragBodenbelag FROM tArbeitsposition "
                       "WHERE FkObjektVertrag = ? "),
        {Vertrag});
    for (R->First(); !R->Eof(); R->Next()) {
      if (!R->Fields(0).IsNull())
        Gruppen.insert(R->Fields(0).AsInteger());
      for (int i = 0; i < 3; ++i)
        if (!R->Fields(1 + i).IsNull())
          Dispo[R->Fields(1 + i).AsInteger()] |= 1 << i;
      if (!R->Fields(4).IsNull())
        Belaege.insert(R->Fields(4).AsInteger());
    }
    // Writes each record's flag from AValue of its key and then returns to the record it started
    // from. A dataset that is missing or closed is skipped.
    auto Mark = [](TDataSet *D, const QString &AKey, const QString &AFlag, const std::function<int(int)> &AValue) {
      if (!D || !D->Active())
        return;
      D->CheckBrowseMode();
      const TBookmark Current = D->GetBookmark();
      TField &Key = D->FieldByName(AKey);
      TField &Flag = D->FieldByName(AFlag);
      for (D->First(); !D->Eof(); D->Next())
        SetIfChanged(*D, Flag, AValue(Key.AsInteger()));
      D->GotoBookmark(Current);
    };
    if (AKinds & ukReinigungsgruppen)
      Mark(FQuelle.Gruppen, QStringLiteral("orgID"), QStringLiteral("orgBenutzt"),
           [&](int AID) { return Gruppen.contains(AID) ? 1 : 0; });
    if (AKinds & ukBodenbelaege)
      Mark(FQuelle.Bodenbelaege, QStringLiteral("obtID"), QStringLiteral("obtBenutzt"),
           [&](int AID) { return Belaege.contains(AID) ? 1 : 0; });
    if (AKinds & ukDispositionsplaene) {
      auto V = FData.CreateQuery(
          QStringLiteral("SELECT olvFkObjektDispositionsplan FROM tObjektVertragLV INNER JOIN "
                         "tObjektVertragReinigungsgruppe ON olvFkReinigungsgruppe = orgID WHERE orgFkObjektVertrag = ?"),
          {Vertrag});
      // Bit 8 marks plans used in the service list; for example, a plan that is the second plan of
      // a work position and also appears in the list gets 2 | 8 = 10.
      for (V->First(); !V->Eof(); V->Next())
        if (!V->Fields(0).IsNull())
          Dispo[V->Fields(0).AsInteger()] |= 8;
      Mark(FQuelle.Plaene, QStringLiteral("ObjektDispositionsplanID"), QStringLiteral("DispoBenutzt"),
           [&](int AID) { return Dispo.value(AID); });
    }
  }
}

// -------------------------------------------------------------- activities

TDataSet *TLeistungsverzeichnis::LoadActivities(TDataSet *AKategorien)
{
  // Activities are loaded only for a current category of an open, nonempty category dataset in
  // browse or edit state; otherwise the result is null and the previous query stays.
  const bool Enabled = AKategorien && AKategorien->Active() && !AKategorien->IsEmpty() &&
                       (AKategorien->State() == dsBrowse || AKategorien->State() == dsEdit);
  if (!Enabled)
    return nullptr;
  // A pending edit of the previous category's activities is posted before that query is replaced.
  if (FTaetigkeit)
    FTaetigkeit->CheckBrowseMode();
  FTaetigkeit = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie = ?"),
                                  {AKategorien->FieldByName(QStringLiteral("olkID")).AsInteger()});
  // The query is owned here; the pointer stays valid until the next load replaces it.
  return FTaetigkeit.get();
}

QString TLeistungsverzeichnis::LeistungText(const TDataSet &ATaetigkeit)
{
  // The three performance fields of the current record are formatted; false selects the display
  // form, and LeistungEditText passes true for the edit form.
  return FormatLeistungText(ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2")).Value(), false);
}

QString TLeistungsverzeichnis::LeistungEditText(const TDataSet &ATaetigkeit)
{
  return FormatLeistungText(ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2")).Value(), true);
}

QString TLeistungsverzeichnis::LeistungHint(const TDataSet &ATaetigkeit)
{
  return FormatLeistungHint(ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")).Value(),
                            ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2")).Value());
}

namespace {

// The three fields of a performance of record ARecord; the current record
// from its fields, as an edit shows it.
std::array<QVariant, 3> LeistungWerte(const TDataSet &ATaetigkeit, TBookmark ARecord)
{
  const TField *F[3] = {&ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp")),
                        &ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")),
                        &ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2"))};
  std::array<QVariant, 3> W;
  // The current record is read through its fields, which also show unposted edits; any other
  // record is read from its stored values.
  const bool Current = ARecord == ATaetigkeit.GetBookmark();
  for (size_t i = 0; i < 3; ++i)
    W[i] = Current ? F[i]->Value() : ATaetigkeit.RecordValue(ARecord, F[i]->Index());
  return W;
}

} // namespace

QString TLeistungsverzeichnis::LeistungText(const TDataSet &ATaetigkeit, TBookmark ARecord)
{
  const auto W = LeistungWerte(ATaetigkeit, ARecord);
  return FormatLeistungText(W[0], W[1], W[2], false);
}

QString TLeistungsverzeichnis::LeistungHint(const TDataSet &ATaetigkeit, TBookmark ARecord)
{
  const auto W = LeistungWerte(ATaetigkeit, ARecord);
  return FormatLeistungHint(W[0], W[1], W[2]);
}

bool TLeistungsverzeichnis::SetLeistungText(TDataSet &ATaetigkeit, const QString &AText)
{
  QVariant Kind, Value, Count;
  // Text that does not parse leaves the dataset untouched and returns false.
  if (!LeistungTextGueltig(AText, Kind, Value, Count))
    return false;
  // A dataset already in insert or edit state stays in it; the values are set but not posted.
  if (ATaetigkeit.State() == dsBrowse)
    ATaetigkeit.Edit();
  ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp")).SetValue(Kind);
  ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")).SetValue(Value);
  ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2")).SetValue(Count);
  return true;
}

TLeistungsverzeichnis::TLeistungDialogWerte TLeistungsverzeichnis::LeistungFuerDialog(const TDataSet &ATaetigkeit)
{
  TLeistungDialogWerte W;
  const TField &Kind = ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungtyp"));
  const double Value = ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam1")).AsFloat();
  const TField &Count = ATaetigkeit.FieldByName(QStringLiteral("oltBerechnungParam2"));
  // A null kind or a Richtleistung shows Param1 as the value; the other members keep their
  // defaults.
  if (Kind.IsNull() || Kind.AsInteger() == ltRichtleistung) {
    W.Wert = Value;
    return W;
  }
  W.Richtleistung = false;
  // The count is Param2, truncated, only for repeated executions with at least one; otherwise 1.
  W.Anzahl = Kind.AsInteger() == ltMusteraufwandMehrfach && Count.AsFloat() >= 1 ? int(Count.AsFloat()) : 1;
  // The stored value of repeated executions is their total.
  W.Zeit = FormatLeistungText(int(ltMusteraufwand), Value / W.Anzahl, QVariant(), true);
  return W;
}

QString TLeistungsverzeichnis::LeistungAusDialog(const TLeistungDialogWerte &AWerte)
{
  // Up to 15 significant digits; otherwise the count, when above 1, is put in front as "3 * " plus
  // the time, the form that LeistungFuerDialog splits again.
  if (AWerte.Richtleistung)
    return QString::number(AWerte.Wert, 'g', 15);
  return AWerte.Anzahl > 1 ? QString::number(AWerte.Anzahl) + QStringLiteral(" * ") + AWerte.Zeit : AWerte.Zeit;
}

QString TLeistungsverzeichnis::VerwendenAufText(int AValue, const QStringList &AItems)
{
  QStringList Names;
  // Bit i names item i, for at most 16 items; for example, 10 with items a, b, c, d gives "b, d".
  for (int i = 0; i < AItems.size() && i < 16; ++i)
    if (AValue & (1 << i))
      Names << AItems.at(i);
  return Names.join(QStringLiteral(", "));
}

// ------------------------------------------------------------- data access

TbfwDataModule &TOfferteCalcDataAccess::Data() const
{
  // Every query and transaction goes through here and throws when the session has no open
  // database.
  TbfwDataModule *D = FSession.Controller().DataModule();
  if (!D)
    throw Exception(Tr("Es ist keine Datenbank geöffnet."));
  return *D;
}

std::unique_ptr<TDataSet> TOfferteCalcDataAccess::CreateQuery(const QString &ASQL, const QVariantList &AParams)
{
  return Data().CreateQuery(ASQL, AParams);
}

bool TOfferteCalcDataAccess::TransBegin() { return Data().TransBegin(); }
bool TOfferteCalcDataAccess::TransCommit() { return Data().TransCommit(); }
bool TOfferteCalcDataAccess::TransRollback() { return Data().TransRollback(); }

// ------------------------------------------------------------------ binding

namespace {

// A progress of our own with the hourglass, unless one is shown already;
// while it lives it follows the pivot's rows.
class TLVProgress
{
public:
  TLVProgress(TOfferteController &AController, TLeistungsverzeichnis &ALV, const QString &AText, int AMax)
      : FController(AController), FLV(ALV), FText(AText), FMax(AMax)
  {
    // When another progress is already shown it is left alone, and so are the service list's
    // callbacks.
    FOwn = !FController.ProgressShown();
    if (!FOwn)
      return;
    FController.ProgressBegin(AText, AMax);
    FController.UserInterface().BeginBusy();
    // Both callbacks capture this object; the destructor clears them, so the service list never
    // calls into a destroyed progress.
    FLV.OnProgressMax = [this](int AMax) {
      // The save's maximum is set up front; the build learns its row count.
      if (FMax > 0)
        return;
      FMax = AMax;
      FController.ProgressBegin(FText, AMax);
    };
    FLV.OnProgressStep = [this] { Step(); };
  }
  ~TLVProgress()
  {
    if (!FOwn)
      return;
    FLV.OnProgressMax = nullptr;
    FLV.OnProgressStep = nullptr;
    FController.UserInterface().EndBusy();
    FController.ProgressEnd();
  }
  TLVProgress(const TLVProgress &) = delete;
  TLVProgress &operator=(const TLVProgress &) = delete;

private:
  // The bar repaints: only when it moves by a hundredth.
  void Step()
  {
    ++FPosition;
    if (FMax <= 0)
      return;
    // FPercent starts at -1, so the first step always repaints. With FMax 200, steps 1 and 2
    // repaint at 0 and 1 percent, and step 3, still 1 percent, does not. While FMax is 0 the steps
    // are counted but not shown.
    const int Percent = int(qint64(FPosition) * 100 / FMax);
    if (Percent == FPercent)
      return;
    FPercent = Percent;
    FController.ProgressStep(FPosition);
  }

  TOfferteController &FController;
  TLeistungsverzeichnis &FLV;
  QString FText;
  int FMax = 0;
  int FPosition = 0;
  int FPercent = -1;
  bool FOwn = false;
};

// The session's service-list save part.
class TLVSavePart : public TOfferteSavePart
{
public:
  TLVSavePart(TOfferteController &AController, TLeistungsverzeichnis &ALV) : FController(AController), FLV(ALV) {}
  bool Save() override
  {
    // The maximum is the pivot's record count plus 5, given up front, so OnProgressMax leaves it
    // unchanged.
    TLVProgress Progress(FController, FLV, Tr("Leistungsverzeichnis speichern"), FLV.qLV().RecordCount() + 5);
    // Save returns true whenever the save returns; a failure reaches the session as an exception.
    FLV.SaveServiceSpecification();
    return true;
  }
  void Rollback() override { FLV.RollbackSave(); }

private:
  TOfferteController &FController;
  TLeistungsverzeichnis &FLV;
};

} // namespace

TLeistungsverzeichnisBinding::TLeistungsverzeichnisBinding(TOfferteSession &ASession, TLeistungsverzeichnis &ALV)
    : FSession(ASession), FLV(ALV)
{
  // The session's data source shows this pivot until the binding goes.
  FSession.dsLV.SetDataSet(&FLV.qLV());
  FSession.LeistungsverzeichnisPart = std::make_unique<TLVSavePart>(FSession.Controller(), FLV);
  // The sources are refreshed first, so the counters use the current contract and its datasets.
  FSession.Hooks.RecountUsage = [this](TOfferteUsageKinds AKinds) {
    Refresh();
    TLVProgress Progress(FSession.Controller(), FLV, Tr("Zähler neu berechnen") + QStringLiteral("..."), 0);
    FLV.UpdateUsageCounters(AKinds);
  };
  // Discarding the service list rebuilds it from the database.
  FSession.Hooks.DiscardLeistungsverzeichnis = [this] { Build(); };
  // Whoever listened before keeps listening.
  FSession.Hooks.ContractLoaded = [this, Before = FSession.Hooks.ContractLoaded] {
    if (Before)
      Before();
    Refresh();
    TabsChanged();
  };
  FSession.Hooks.ContractStateChanged = [this, Before = FSession.Hooks.ContractStateChanged] {
    if (Before)
      Before();
    TabsChanged();
  };
}

TLeistungsverzeichnisBinding::~TLeistungsverzeichnisBinding()
{
  // Every hook this binding set is cleared, and its save part and dataset link are removed, so the
  // session calls nothing of this binding after it is gone.
  FSession.Hooks.RecountUsage = nullptr;
  FSession.Hooks.DiscardLeistungsverzeichnis = nullptr;
  FSession.Hooks.ContractLoaded = nullptr;
  FSession.Hooks.ContractStateChanged = nullptr;
  FSession.LeistungsverzeichnisPart.reset();
  FSession.dsLV.SetDataSet(nullptr);
}

void TLeistungsverzeichnisBinding::Refresh()
{
  TLeistungsverzeichnis::TQuelle Q;
  Q.ObjektVertragID = FSession.ObjektVertragID();
  Q.Gruppen = FSession.qReinigungsgruppe();
  Q.Plaene = FSession.qDispo();
  Q.Vertrag = FSession.qObjektVertrag();
  Q.Kategorien = FSession.qTaetigkeitKat();
  Q.Bodenbelaege = FSession.qBodenbelag();
  // Kontrollreinigung columns appear only when the contract's business logic exists and its option
  // is exactly "1".
  Q.Kontrollreinigung = FSession.ObjektVertragBL() &&
                        FSession.ObjektVertragBL()->GetBearbeitungsoption(QStringLiteral("kontrollreinigung-aktiv")) ==
                            QStringLiteral("1");
  FLV.SetQuelle(Q);
}

void TLeistungsverzeichnisBinding::TabsChanged()
{
  // Tabs are worked out from the contract and the current group; when the current group's name was
  // cleared, the first tab's group becomes current.
  const TLVDispoTabs T = Tabs();
  // A group whose name was cleared has no tab any more.
  if (!T.TabGroups.contains(FDispoGruppe) && !T.TabGroups.isEmpty())
    FDispoGruppe = T.TabGroups.first();
  if (FSession.Hooks.RaumbuchDispoSpalten)
    FSession.Hooks.RaumbuchDispoSpalten(T.Raumbuch);
  if (OnTabsChanged)
    OnTabsChanged();
}

TLVDispoTabs TLeistungsverzeichnisBinding::Tabs() const
{
  // No contract dataset gives no tabs and no buttons.
  if (!FSession.qObjektVertrag())
    return {};
  return TLeistungsverzeichnis::UpdateDispoGroupTabs(*FSession.qObjektVertrag(), FDispoGruppe);
}

void TLeistungsverzeichnisBinding::Build(bool AShift)
{
  Refresh();
  const int Old = FSession.Tag(FSession.dsLV);
  // The data source's tag is 1 while the pivot is built and is restored afterwards, also when the
  // build throws.
  FSession.SetTag(FSession.dsLV, 1);
  try {
    // The progress is shown even when no contract is loaded and nothing is built.
    TLVProgress Progress(FSession.Controller(), FLV, Tr("Leistungsverzeichnis laden") + QStringLiteral("..."), 0);
    if (FSession.Loaded())
      FLV.BuildServiceSpecification(FDispoGruppe, AShift, ClientWidth);
  } catch (...) {
    FSession.SetTag(FSession.dsLV, Old);
    throw;
  }
  FSession.SetTag(FSession.dsLV, Old);
  // A freshly built pivot holds no edits, so its modification mark is cleared.
  FSession.Controller().SetModifications(FSession.Controller().Modifications() & ~miLeistungsverzeichnis);
  if (OnBuilt)
    OnBuilt();
}

bool TLeistungsverzeichnisBinding::ChangeTab(int ADispoGruppe, const std::function<int()> &AAsk, bool AShift)
{
  TOfferteController &C = FSession.Controller();
  const bool Modified = C.Modifications() & miLeistungsverzeichnis;
  const bool Allowed = TLeistungsverzeichnis::TabChanging(Modified, AAsk, [this] {
    // Only the pivot is saved here; the session's save writes it and recounts.
    return FSession.SaveRecord();
  });
  // A refused change keeps the current dispo group and the pivot untouched.
  if (!Allowed)
    return false;
  FDispoGruppe = ADispoGruppe;
  // A No drops the edits with the rebuild, and so their mark.
  Build(AShift);
  return true;
}
