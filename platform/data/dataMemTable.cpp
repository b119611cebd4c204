#include "dataMemTable.h"

void TMemTable::EmptyTable()
{
  if (!Active())
    return;
  StoreClear();
}

void TMemTable::InternalOpen()
{
  // The fields cannot change while the table is open.
  FAutoIncFields.clear();
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i).DataType() == ftAutoInc)
      FAutoIncFields.push_back(i);
}

void TMemTable::InternalPost(bool AInserting)
{
  for (int i : FAutoIncFields) {
    TField &f = Fields(i);
    if (f.IsNull())
      SetBufferValue(i, int(FAutoIncNext++));
    else
      FAutoIncNext = std::max(FAutoIncNext, f.AsLargeInt() + 1);
  }
}

void TMemTable::LoadFromDataSet(TDataSet &ASource, bool ACopyStructure)
{
  if (ACopyStructure) {
    Close();
    ClearFields();
    FieldDefs.clear();
    for (int i = 0; i < ASource.FieldCount(); ++i) {
      const TField &s = ASource.Fields(i);
      TField &f = AddField(s.FieldName(), s.DataType(), s.Size());
      f.Required = s.Required;
      f.Visible = s.Visible;
      f.DisplayFormat = s.DisplayFormat;
      f.EditFormat = s.EditFormat;
      f.SetDisplayLabel(s.DisplayLabel() == s.FieldName() ? QString() : s.DisplayLabel());
    }
  }
  if (!Active())
    Open();
  CheckBrowseMode();
  ASource.CheckBrowseMode();
  // Source field index per own field, -1 when the source lacks it.
  std::vector<int> map(size_t(FieldCount()), -1);
  for (int i = 0; i < FieldCount(); ++i)
    if (TField *s = ASource.FindField(Fields(i).FieldName()))
      map[size_t(i)] = s->Index();
  const std::vector<TBookmark> records = ASource.VisibleRecords();
  Store().Reserve(Store().SlotCount() + int(records.size()));
  std::vector<QVariant> cells(static_cast<size_t>(FieldCount()));
  for (TBookmark r : records) {
    for (int i = 0; i < FieldCount(); ++i)
      cells[size_t(i)] = map[size_t(i)] < 0 ? QVariant() : Fields(i).ToCanonical(ASource.RecordValue(r, map[size_t(i)]));
    StoreAppend(cells);
  }
  ResetCursorAfterLoad();
}
