/*
 * Implements the load and write-back cycle of the in-memory sync copy. LoadFromDataset rebuilds
 * the fields and rows from a source dataset and adds a hidden key copy and a row counter;
 * InternalDelete then remembers the keys of rows removed in memory. SaveToDataset deletes those
 * keys in the target, edits or appends every row, and copies back the values the target assigned.
 * Keys/RestoreKeys and Snapshot/RestoreSnapshot capture that state and put it back around a
 * write-back that fails.
 */
#include "dataBCSyncDataset.h"

namespace {

const QString SKeyFieldNotFound = QStringLiteral("Keyfield not found.");
const QString SPKey = QStringLiteral("__PKEY");
const QString SGridRecId = QStringLiteral("GridRecId");

// Enables the controls of a dataset again however the block is left.
class TControlsGuard
{
public:
  explicit TControlsGuard(TDataSet &ADataSet) : FDataSet(ADataSet) { FDataSet.DisableControls(); }
  ~TControlsGuard() { FDataSet.EnableControls(); }

private:
  TDataSet &FDataSet;
};

// Gives an invalid QVariant for a closed or empty dataset, or one without the key field, which
// MoveBack treats as no position to return to.
QVariant CurrentKey(TDataSet &ADataSet, const QString &AKeyFieldname)
{
  if (!ADataSet.Active() || ADataSet.IsEmpty())
    return QVariant();
  TField *f = ADataSet.FindField(AKeyFieldname);
  return f ? f->Value() : QVariant();
}

// Locates the remembered key; when that fails it goes to the first row only if AFirstOtherwise is
// set. Any Exception is swallowed, so restoring the cursor never hides the outcome of the load or
// save.
void MoveBack(TDataSet &ADataSet, const QString &AKeyFieldname, const QVariant &AKey, bool AFirstOtherwise)
{
  try {
    if (!ADataSet.Active())
      return;
    if (AKey.isValid() && ADataSet.Locate(AKeyFieldname, AKey))
      return;
    if (AFirstOtherwise)
      ADataSet.First();
  } catch (const Exception &) {
    // The position is a courtesy; the data is what counts.
  }
}

} // namespace

void TBCSyncDataset::SetDefaultValue(const QString &AFieldname, const QString &AValue) { FDefaultValues.SetValues(AFieldname, AValue); }

QString TBCSyncDataset::DefaultValue(const QString &AFieldname) const { return FDefaultValues.Values(AFieldname); }

// After the base post, a row whose GridRecId still reads 0 gets the next number: with FNextFreeID
// 5 the row gets 5 and the counter moves to 6.
void TBCSyncDataset::InternalPost(bool AInserting)
{
  TMemTable::InternalPost(AInserting);
  if (FAutoIncField && FAutoIncField->AsInteger() == 0)
    SetBufferValue(FAutoIncField->Index(), FNextFreeID++);
}

void TBCSyncDataset::InternalDelete()
{
  // Rows inserted in memory have no key and leave no trace.
  if (FKeyField && !FKeyField->IsNull() && !FKeyField->AsString().isEmpty())
    FDeletedRecords << FKeyField->AsString();
}

void TBCSyncDataset::LoadFromDataset(TDataSet &ADataset, const QString &AKeyFieldname)
{
  TField *sourceKey = ADataset.FindField(AKeyFieldname);
  if (!sourceKey)
    throw EDatabaseError(SKeyFieldNotFound);
  // Ends any pending edit before the table is closed and rebuilt below.
  if (Active())
    CheckBrowseMode();
  const QVariant sourcePos = CurrentKey(ADataset, AKeyFieldname);
  // The own position is read only when the old structure already had the key field; it is located
  // again after the rebuild.
  const QVariant ownPos = (Active() && FindField(AKeyFieldname)) ? CurrentKey(*this, AKeyFieldname) : QVariant();
  TControlsGuard g1(ADataset), g2(*this);

  Close();
  FKeyField = FAutoIncField = nullptr;
  FDeletedRecords.clear();
  ClearFields();
  FieldDefs.clear();
  FKeyFieldname = AKeyFieldname;
  // Pass 0 adds the non-AutoInc fields and pass 1 the AutoInc ones. A source with ID (AutoInc),
  // NAME and CITY gives NAME, CITY, ID, then __PKEY and GridRecId.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < ADataset.FieldCount(); ++i) {
      const TField &s = ADataset.Fields(i);
      const bool autoInc = s.DataType() == ftAutoInc;
      if (autoInc != (pass == 1))
        continue;
      // The database numbers these; in memory they are plain read-only integers.
      TField &f = AddField(s.FieldName(), autoInc ? ftInteger : s.DataType(), s.Size());
      f.Visible = s.Visible;
      f.DisplayFormat = s.DisplayFormat;
      f.EditFormat = s.EditFormat;
      f.Amount = s.Amount;
      if (autoInc) {
        f.Tag = 1;
        f.ReadOnly = true;
      }
    }
  // The key copy takes the source key's type, with AutoInc turned into integer, so it can hold the
  // value that SaveToDataset reads back from the target.
  FKeyField = &AddField(SPKey, sourceKey->DataType() == ftAutoInc ? ftInteger : sourceKey->DataType(), sourceKey->Size());
  FKeyField->ReadOnly = true;
  FKeyField->Visible = false;
  FAutoIncField = &AddField(SGridRecId, ftInteger);
  // Tag -1 keeps GridRecId out of the write-back pairs (Tag != 0) and out of the Tag 1 fields that
  // are copied back.
  FAutoIncField->Tag = -1;
  FAutoIncField->Visible = false;
  FNextFreeID = 1;
  Open();

  // map[i] is the source column of field i, or -1 where the source has no field of that name.
  std::vector<int> map(size_t(FieldCount()), -1);
  for (int i = 0; i < FieldCount(); ++i)
    if (TField *s = ADataset.FindField(Fields(i).FieldName()))
      map[size_t(i)] = s->Index();
  ADataset.CheckBrowseMode();
  std::vector<QVariant> cells(static_cast<size_t>(FieldCount()));
  // Only rows the source currently shows are copied. They go straight into the store without Post,
  // so InternalPost does not run and GridRecId is numbered here from 1 upward.
  for (TBookmark r : ADataset.VisibleRecords()) {
    for (int i = 0; i < FieldCount(); ++i)
      cells[size_t(i)] = map[size_t(i)] < 0 ? QVariant() : Fields(i).ToCanonical(ADataset.RecordValue(r, map[size_t(i)]));
    cells[size_t(FKeyField->Index())] = FKeyField->ToCanonical(ADataset.RecordValue(r, sourceKey->Index()));
    cells[size_t(FAutoIncField->Index())] = FNextFreeID++;
    StoreAppend(cells);
  }
  ResetCursorAfterLoad();
  // The handler sees every field of every row in edit state. The Post that follows runs
  // InternalPost, which keeps the GridRecId already set.
  if (OnGetSetValue) {
    for (First(); !Eof(); Next()) {
      Edit();
      for (int i = 0; i < FieldCount(); ++i)
        OnGetSetValue(*this, gseaLoad, Fields(i));
      Post();
    }
  }
  MoveBack(ADataset, AKeyFieldname, sourcePos, false);
  MoveBack(*this, AKeyFieldname, ownPos, true);
}

void TBCSyncDataset::SaveToDataset(TDataSet &ADataset)
{
  // FKeyField stays null until LoadFromDataset has run, so an unloaded table raises here too.
  TField *targetKey = ADataset.FindField(FKeyFieldname);
  if (!targetKey || !FKeyField)
    throw EDatabaseError(SKeyFieldNotFound);
  CheckBrowseMode();
  const QVariant sourcePos = CurrentKey(ADataset, FKeyFieldname);
  const QVariant ownPos = CurrentKey(*this, FKeyFieldname);
  // Every row goes back, also those a filter hides at the moment.
  const bool wasFiltered = Filtered();
  // The destructor runs on every exit, including errors from the target. Declared after the
  // guards, it is destroyed before them, so the filter and both cursors are restored while
  // controls are still disabled.
  struct TRestore
  {
    TBCSyncDataset &Self;
    TDataSet &Target;
    bool Filtered;
    QVariant SourcePos, OwnPos;
    ~TRestore()
    {
      try {
        Self.SetFiltered(Filtered);
      } catch (const Exception &) {
      }
      MoveBack(Target, Self.FKeyFieldname, SourcePos, false);
      MoveBack(Self, Self.FKeyFieldname, OwnPos, true);
    }
  };
  TControlsGuard g1(ADataset), g2(*this);
  TRestore restore{*this, ADataset, wasFiltered, sourcePos, ownPos};
  SetFiltered(false);

  // Keys the target no longer has are passed over silently.
  for (const QString &key : FDeletedRecords)
    if (ADataset.Locate(FKeyFieldname, key))
      ADataset.Delete();

  // Field pairs to copy: not the key copy, not "RECID", not tagged fields.
  std::vector<std::pair<TField *, TField *>> pairs;
  std::vector<TField *> backFields;
  for (int i = 0; i < FieldCount(); ++i) {
    TField &f = Fields(i);
    TField *t = ADataset.FindField(f.FieldName());
    // Tag 1 fields are never written to the target (Tag != 0 excludes them below), only read back
    // from it after each post.
    if (f.Tag == 1 && t)
      backFields.push_back(&f);
    if (&f == FKeyField || f.FieldName().compare(QLatin1String("RECID"), Qt::CaseInsensitive) == 0 || f.Tag != 0 || !t)
      continue;
    pairs.emplace_back(&f, t);
  }
  for (First(); !Eof(); Next()) {
    // Loaded rows carry their key and are edited. Rows inserted in memory have an empty __PKEY and
    // are appended.
    const QVariant pk = FKeyField->Value();
    if (pk.isValid() && ADataset.Locate(FKeyFieldname, pk))
      ADataset.Edit();
    else
      ADataset.Append();
    // A Null value falls back to the default: a default of "0" for a field writes "0" as a string,
    // and without a default the target field is cleared.
    for (auto &[own, target] : pairs) {
      if (!own->IsNull())
        target->SetValue(own->Value());
      else {
        const QString def = DefaultValue(own->FieldName());
        if (!def.isEmpty())
          target->SetAsString(def);
        else
          target->Clear();
      }
    }
    // The handler receives each field of the target dataset, not of this table, while the target
    // row is being edited or inserted.
    if (OnGetSetValue)
      for (int i = 0; i < ADataset.FieldCount(); ++i)
        OnGetSetValue(*this, gseaSave, ADataset.Fields(i));
    ADataset.Post();
    // Take back what the target assigned, so a second save edits the row.
    Edit();
    for (TField *f : backFields)
      SetBufferValue(f->Index(), f->ToCanonical(ADataset.FieldByName(f->FieldName()).Value()));
    SetBufferValue(FKeyField->Index(), FKeyField->ToCanonical(targetKey->Value()));
    Post();
  }
}

// Covers all records regardless of the filter, keyed by bookmark, holding the __PKEY and Tag 1
// cells in field order.
TBCSyncDataset::TKeys TBCSyncDataset::Keys() const
{
  TKeys Result;
  if (!Active())
    return Result;
  std::vector<int> Columns;
  for (int i = 0; i < FieldCount(); ++i)
    if (&Fields(i) == FKeyField || Fields(i).Tag == 1)
      Columns.push_back(i);
  for (TBookmark R : AllRecords()) {
    std::vector<QVariant> Cells;
    for (int c : Columns)
      Cells.push_back(RecordCell(R, c));
    Result.emplace_back(R, std::move(Cells));
  }
  return Result;
}

// Entries whose cell count differs from the current key columns, or whose bookmark no longer
// resolves, are skipped. The filter is switched off so hidden rows can be reached.
void TBCSyncDataset::RestoreKeys(const TKeys &AKeys)
{
  if (!Active())
    return;
  CheckBrowseMode();
  std::vector<int> Columns;
  for (int i = 0; i < FieldCount(); ++i)
    if (&Fields(i) == FKeyField || Fields(i).Tag == 1)
      Columns.push_back(i);
  const bool WasFiltered = Filtered();
  // -1 marks an empty table, which has no bookmark to return to.
  const TBookmark Current = IsEmpty() ? -1 : GetBookmark();
  TControlsGuard g(*this);
  SetFiltered(false);
  for (const auto &[Row, Cells] : AKeys) {
    if (Cells.size() != Columns.size() || !GotoBookmark(Row))
      continue;
    Edit();
    for (size_t c = 0; c < Columns.size(); ++c)
      SetBufferValue(Columns[c], Cells[c]);
    Post();
  }
  SetFiltered(WasFiltered);
  if (Current >= 0)
    GotoBookmark(Current);
}

// Deletions and the counter are taken even from a closed table, which yields no rows.
TBCSyncDataset::TSnapshot TBCSyncDataset::Snapshot() const
{
  TSnapshot Result;
  Result.DeletedRecords = FDeletedRecords;
  Result.NextFreeID = FNextFreeID;
  if (!Active())
    return Result;
  for (TBookmark R : AllRecords()) {
    std::vector<QVariant> Cells(static_cast<size_t>(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i)
      Cells[size_t(i)] = RecordCell(R, i);
    Result.Rows.push_back(std::move(Cells));
  }
  return Result;
}

// Replaces the store directly, without Delete or Post, so InternalDelete and InternalPost do not
// run. Rows whose cell count no longer matches the fields are dropped, and a pending edit is
// cancelled first.
void TBCSyncDataset::RestoreSnapshot(const TSnapshot &ASnapshot)
{
  if (!Active())
    return;
  if (State() != dsBrowse)
    Cancel();
  TControlsGuard g(*this);
  StoreClear();
  for (const std::vector<QVariant> &Cells : ASnapshot.Rows)
    if (int(Cells.size()) == FieldCount())
      StoreAppend(Cells);
  FDeletedRecords = ASnapshot.DeletedRecords;
  FNextFreeID = ASnapshot.NextFreeID;
  ResetCursorAfterLoad();
}
