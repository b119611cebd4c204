/*
 * Keeps a list of the table columns the calculations read, each with the reason it is read, and
 * decides from it whether a pending edit of a dataset moves a computed figure. Add records each
 * table and column once under a case-insensitive key, raising an entry to eaZahl when any
 * declaration says so and noting which tables hold such columns; Nachschlagen marks tables whose
 * rows are found by key. GleicheEingabe compares values as the calculation reads them, and
 * AendertBerechnung applies it to one field or to a whole row. TEingabenWaechter hooks a dataset's
 * post, cancel, delete, open and close events and calls its callback when a figure moves,
 * measuring against Festhalten's record when one exists.
 */
#include "calculation/uBerechnungsEingaben.h"

#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlVariant.h"

TBerechnungsEingaben &TBerechnungsEingaben::Add(const char *ATabelle, TEingabeArt AArt,
                                                std::initializer_list<const char *> AFelder)
{
  const QString Tabelle = QString::fromLatin1(ATabelle);
  for (const char *F : AFelder) {
    const QString Feld = QString::fromLatin1(F);
    const QString K = Key(Tabelle, Feld);
    // A repeated column keeps its first position and reason unless the new reason is eaZahl:
    // declaring a column as eaText and then as eaZahl leaves one eaZahl entry, and no later
    // declaration lowers it again.
    if (const auto It = FIndex.constFind(K); It != FIndex.constEnd()) {
      // A figure wins over any other reason to read the column.
      TBerechnungsEingabe &E = FItems[size_t(*It)];
      if (AArt == eaZahl)
        E.Art = eaZahl;
    } else {
      // The index is stored before push_back, so it equals the new item's position; items are only
      // ever appended, so stored positions stay valid.
      FIndex.insert(K, int(FItems.size()));
      FItems.push_back({Tabelle, Feld, AArt});
    }
    // The table is lowercased here, because HatZahlen looks it up lowercased.
    if (AArt == eaZahl)
      FZahlTabellen.insert(Tabelle.toLower());
  }
  return *this;
}

// Replays each item through the per-column Add, merging duplicates by the same rule. The byte
// arrays stay alive for the whole call, which is as long as the char pointers are needed.
TBerechnungsEingaben &TBerechnungsEingaben::Add(const TBerechnungsEingaben &AOther)
{
  for (const TBerechnungsEingabe &E : AOther.FItems) {
    const QByteArray Tabelle = E.Tabelle.toLatin1(), Feld = E.Feld.toLatin1();
    Add(Tabelle.constData(), E.Art, {Feld.constData()});
  }
  FNachschlagen.unite(AOther.FNachschlagen);
  return *this;
}

TBerechnungsEingaben &TBerechnungsEingaben::Nachschlagen(const char *ATabelle)
{
  FNachschlagen.insert(QString::fromLatin1(ATabelle).toLower());
  return *this;
}

QString TBerechnungsEingaben::Key(const QString &ATabelle, const QString &AFeld)
{
  // The newline keeps table "ab" with field "c" apart from table "a" with field "bc"; lowercasing
  // makes every lookup case-insensitive.
  return ATabelle.toLower() + QLatin1Char('\n') + AFeld.toLower();
}

const TBerechnungsEingabe *TBerechnungsEingaben::Find(const QString &ATabelle, const QString &AFeld) const
{
  const auto It = FIndex.constFind(Key(ATabelle, AFeld));
  // The pointer goes into FItems, so a later Add may invalidate it when the vector grows.
  return It == FIndex.constEnd() ? nullptr : &FItems[size_t(*It)];
}

QString TBerechnungsEingaben::Feld(const char *ATabelle, const char *AFeld) const
{
  const TBerechnungsEingabe *E = Find(QString::fromLatin1(ATabelle), QString::fromLatin1(AFeld));
  if (!E)
    throw Exception(QStringLiteral("Die Berechnung liest %1.%2, das nicht zu ihren Eingaben gehört.")
                        .arg(QLatin1String(ATabelle), QLatin1String(AFeld)));
  // The existence check ignores case, but the name comes back as the caller spelled it, not as it
  // was declared.
  return QString::fromLatin1(AFeld);
}

bool TBerechnungsEingaben::Zahl(const QString &ATabelle, const QString &AFeld) const
{
  const TBerechnungsEingabe *E = Find(ATabelle, AFeld);
  return E && E->Art == eaZahl;
}

bool TBerechnungsEingaben::HatZahlen(const QString &ATabelle) const
{
  return FZahlTabellen.contains(ATabelle.toLower());
}

bool TBerechnungsEingaben::Nachgeschlagen(const QString &ATabelle) const
{
  return FNachschlagen.contains(ATabelle.toLower());
}

QStringList TBerechnungsEingaben::Tabellen() const
{
  QStringList Result;
  // Tables are kept in order of first appearance, with the first spelling found; later spellings
  // differing only in case are dropped.
  for (const TBerechnungsEingabe &E : FItems)
    if (!Result.contains(E.Tabelle, Qt::CaseInsensitive))
      Result << E.Tabelle;
  return Result;
}

const TBerechnungsEingaben &KalkulationsEingaben()
{
  // Built once, on first call. The room-book calculator's declarations come first, and a column
  // that both calculators declare ends up eaZahl if either of them says so.
  static const TBerechnungsEingaben E = [] {
    TBerechnungsEingaben R;
    R.Add(TObjektProgrammCalculator::Eingaben());
    R.Add(TBerechnungsschemaCalculator::Eingaben());
    return R;
  }();
  return E;
}

// ---------------------------------------------------------------- changes

namespace {

bool IsNumber(const QVariant &V) { return VarIsOrdinal(V) || VarIsFloat(V) || VarIsBool(V); }

// Booleans count as numbers, so true equals 1.0 and false equals 0.0 in every comparison here.
double Number(const QVariant &V) { return VarIsBool(V) ? (V.toBool() ? 1.0 : 0.0) : VarToDouble(V); }

// What a calculation reads for Null: 0, or an empty text.
bool ReadsAsNothing(const QVariant &V)
{
  if (!V.isValid() || V.isNull())
    return true;
  // Null, 0, 0.0, false and an empty string all read as nothing; other types, such as dates, never
  // do.
  if (IsNumber(V))
    return Number(V) == 0.0;
  if (V.typeId() == QMetaType::QString)
    return V.toString().isEmpty();
  return false;
}

bool Editing(const TDataSet &D) { return D.State() == dsEdit || D.State() == dsInsert; }

} // namespace

bool GleicheEingabe(const QVariant &A, const QVariant &B)
{
  // Null equals only a value that reads as nothing: Null against 0 or "" is equal, Null against 5
  // is not. Numbers compare by value across types, so 3 equals 3.0 and true equals 1.
  const bool NullA = !A.isValid() || A.isNull(), NullB = !B.isValid() || B.isNull();
  if (NullA || NullB)
    return ReadsAsNothing(A) && ReadsAsNothing(B);
  if (IsNumber(A) && IsNumber(B))
    return Number(A) == Number(B);
  return A == B;
}

bool AendertBerechnung(const TBerechnungsEingaben &AEingaben, const QString &ATabelle, const TField &AField)
{
  const TDataSet *D = AField.DataSet();
  // Only figure columns of a dataset being edited or inserted count; a key or text column never
  // reports a change.
  if (!D || !Editing(*D) || !AEingaben.Zahl(ATabelle, AField.FieldName()))
    return false;
  // In a new row, nothing counts for a looked-up table, and otherwise a value counts only if it
  // reads as something: entering 0 in a new row reports no change.
  if (D->State() == dsInsert)
    return !AEingaben.Nachgeschlagen(ATabelle) && !ReadsAsNothing(AField.Value());
  return !GleicheEingabe(AField.Value(), AField.OldValue());
}

namespace {

// A new row of a table whose rows count each counts, whatever it holds.
bool NeueZeileZaehlt(const TBerechnungsEingaben &AEingaben, const QString &ATabelle)
{
  // Both conditions are needed: a table without figure columns, or one that is only looked up,
  // never moves figures by gaining or losing a row.
  return AEingaben.HatZahlen(ATabelle) && !AEingaben.Nachgeschlagen(ATabelle);
}

} // namespace

bool AendertBerechnung(const TBerechnungsEingaben &AEingaben, const QString &ATabelle, const TDataSet &ADataset)
{
  if (!Editing(ADataset) || !AEingaben.HatZahlen(ATabelle))
    return false;
  // A new row counts as a whole, whatever its fields hold; an edited row is checked field by
  // field, stopping at the first change.
  if (ADataset.State() == dsInsert)
    return NeueZeileZaehlt(AEingaben, ATabelle);
  for (int I = 0; I < ADataset.FieldCount(); ++I)
    if (AendertBerechnung(AEingaben, ATabelle, ADataset.Fields(I)))
      return true;
  return false;
}

TEingabenWaechter::TEingabenWaechter(TDataSet &ADataset, const QString &ATabelle, std::function<void()> AGeaendert,
                                     std::function<bool()> AAktiv)
    : FDataSet(ADataset), FTabelle(ATabelle), FGeaendert(std::move(AGeaendert)), FAktiv(std::move(AAktiv))
{
  using TEvent = TDataSet::TDataSetEvent;
  // After the rest of the chain: a handler there may turn the post into a cancel.
  FPostLink = FDataSet.BeforePost.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // The rest of the chain runs first, so the decision below sees the state it leaves, which may
    // no longer be an edit.
    ARest(D);
    if (!FGeaendert || !Aktiv() || !Editing(D))
      return;
    // With a record from Festhalten, pending values are compared with the recorded ones, so a
    // value put back to its stored value still counts. Without one, only the edited figure fields
    // are compared with their stored values.
    bool Moved = false;
    if (FStand.Gesetzt)
      Moved = ZeileAendert();
    else if (D.State() == dsInsert)
      Moved = NeueZeileZaehlt(KalkulationsEingaben(), FTabelle);
    else
      for (int I : D.EditedFields())
        if (Zahl(I) && !GleicheEingabe(D.Fields(I).Value(), D.Fields(I).OldValue())) {
          Moved = true;
          break;
        }
    if (Moved)
      FGeaendert();
  });
  // The row is stored as the figures read it now, or they were told.
  FAfterPostLink = FDataSet.AfterPost.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // The record is dropped before the rest of the chain runs, so handlers further down already
    // see no pending figures.
    FStand = TStand();
    ARest(D);
  });
  // A cancel brings back the stored row; figures worked out from the
  // pending one no longer fit it.
  FBeforeCancelLink = FDataSet.BeforeCancel.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // Decided before the cancel, while the stored values are still at hand as OldValue: if a
    // recorded value differs from the stored one, the figures were worked out from a value the
    // cancel takes back.
    FCancelMoves = false;
    if (FStand.Gesetzt && Editing(D) && Aktiv()) {
      if (FStand.Neu)
        FCancelMoves = NeueZeileZaehlt(KalkulationsEingaben(), FTabelle);
      else
        for (const auto &[I, Wert] : FStand.Werte)
          if (I < D.FieldCount() && !GleicheEingabe(D.Fields(I).OldValue(), Wert)) {
            FCancelMoves = true;
            break;
          }
    }
    ARest(D);
  });
  FAfterCancelLink = FDataSet.AfterCancel.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // The flag is taken and cleared, and the record dropped, before the chain runs; the callback
    // comes last, once the cancel has finished.
    const bool Report = FCancelMoves;
    FCancelMoves = false;
    FStand = TStand();
    ARest(D);
    if (Report && FGeaendert)
      FGeaendert();
  });
  // Deleting an insert only cancels it; a stored row of a table whose rows
  // count each takes its figures along.
  FBeforeDeleteLink = FDataSet.BeforeDelete.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // Decided before the delete, since afterwards the row and its state are gone. An insert being
    // deleted is not in dsBrowse, so it never reports.
    FStoredRowDeleted =
        Aktiv() && D.State() == dsBrowse && !D.IsEmpty() && NeueZeileZaehlt(KalkulationsEingaben(), FTabelle);
    ARest(D);
  });
  FAfterDeleteLink = FDataSet.AfterDelete.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    const bool Report = FStoredRowDeleted;
    FStoredRowDeleted = false;
    FStand = TStand();
    ARest(D);
    if (Report && FGeaendert)
      FGeaendert();
  });
  FOpenLink = FDataSet.AfterOpen.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    // Clearing FZahl makes Zahl rebuild it, because an open may bring fields that differ by name
    // while their count stays the same.
    FZahl.clear();
    FStand = TStand();
    ARest(D);
  });
  FCloseLink = FDataSet.AfterClose.AddLink([this](const TEvent::THandler &ARest, TDataSet &D) {
    FStand = TStand();
    ARest(D);
  });
}

TEingabenWaechter::~TEingabenWaechter()
{
  // All eight links are removed, so none of the lambdas that capture this can run once the watcher
  // is gone.
  FDataSet.BeforePost.RemoveLink(FPostLink);
  FDataSet.AfterPost.RemoveLink(FAfterPostLink);
  FDataSet.BeforeCancel.RemoveLink(FBeforeCancelLink);
  FDataSet.AfterCancel.RemoveLink(FAfterCancelLink);
  FDataSet.BeforeDelete.RemoveLink(FBeforeDeleteLink);
  FDataSet.AfterDelete.RemoveLink(FAfterDeleteLink);
  FDataSet.AfterOpen.RemoveLink(FOpenLink);
  FDataSet.AfterClose.RemoveLink(FCloseLink);
}

void TEingabenWaechter::Festhalten()
{
  // Reset first, so that a call outside an edit leaves no stale record behind.
  FStand = TStand();
  if (!FDataSet.Active() || !Editing(FDataSet))
    return;
  FStand.Gesetzt = true;
  FStand.Neu = FDataSet.State() == dsInsert;
  // Only figure fields are recorded, by field index, together with their pending values.
  for (int I = 0; I < FDataSet.FieldCount(); ++I)
    if (Zahl(I))
      FStand.Werte.emplace_back(I, FDataSet.Fields(I).Value());
}

const QVariant *TEingabenWaechter::Referenz(int AIndex) const
{
  // Returns null without a record, outside an edit, or for a field that was not recorded, that is,
  // for any non-figure field.
  if (!FStand.Gesetzt || !Editing(FDataSet))
    return nullptr;
  for (const auto &[I, Wert] : FStand.Werte)
    if (I == AIndex)
      return &Wert;
  return nullptr;
}

bool TEingabenWaechter::ZeileAendert() const
{
  // Recorded indices at or past the current field count are skipped.
  for (const auto &[I, Wert] : FStand.Werte)
    if (I < FDataSet.FieldCount() && !GleicheEingabe(FDataSet.Fields(I).Value(), Wert))
      return true;
  return false;
}

bool TEingabenWaechter::ZeileWeichtAb()
{
  // Makes the same decision as the BeforePost handler, without calling the callback.
  if (!Editing(FDataSet))
    return false;
  if (FStand.Gesetzt)
    return ZeileAendert();
  if (FDataSet.State() == dsInsert)
    return NeueZeileZaehlt(KalkulationsEingaben(), FTabelle);
  for (int I = 0; I < FDataSet.FieldCount(); ++I)
    if (Zahl(I) && !GleicheEingabe(FDataSet.Fields(I).Value(), FDataSet.Fields(I).OldValue()))
      return true;
  return false;
}

bool TEingabenWaechter::Aendert(const TField &AField)
{
  if (AField.DataSet() != &FDataSet || !Editing(FDataSet))
    return false;
  // With a record, a non-figure field never counts. Without one, the stored value is the measure,
  // as in AendertBerechnung.
  if (FStand.Gesetzt) {
    const QVariant *R = Zahl(AField.Index()) ? Referenz(AField.Index()) : nullptr;
    return R && !GleicheEingabe(AField.Value(), *R);
  }
  return AendertBerechnung(KalkulationsEingaben(), FTabelle, AField);
}

bool TEingabenWaechter::Zahl(int AIndex)
{
  // The cache is rebuilt whenever its size differs from the field count: it starts empty, so the
  // first call fills it. An index out of range returns false.
  if (FZahl.size() != size_t(FDataSet.FieldCount())) {
    const TBerechnungsEingaben &E = KalkulationsEingaben();
    FZahl.assign(size_t(FDataSet.FieldCount()), 0);
    for (int I = 0; I < FDataSet.FieldCount(); ++I)
      FZahl[size_t(I)] = E.Zahl(FTabelle, FDataSet.Fields(I).FieldName()) ? 1 : 0;
  }
  return AIndex >= 0 && AIndex < int(FZahl.size()) && FZahl[size_t(AIndex)];
}
