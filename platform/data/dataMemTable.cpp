/*
 * Adds the in-memory table's own behaviour to the dataset base. InternalOpen collects the AutoInc
 * field indexes once per open, and InternalPost walks them to number empty cells. Records from
 * another dataset arrive in one of three ways: the source's whole store is taken over, the cells
 * are bulk-copied column by column when they are stored alike, or the values are converted one by
 * one through the table's fields.
 */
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
  // An empty AutoInc cell takes the next number, and a value set by hand raises the counter past
  // it. For example, with FAutoIncNext at 5 and a posted value of 9, the next empty AutoInc cell
  // gets 10.
  for (int i : FAutoIncFields) {
    TField &f = Fields(i);
    if (f.IsNull())
      SetBufferValue(i, int(FAutoIncNext++));
    else
      FAutoIncNext = std::max(FAutoIncNext, f.AsLargeInt() + 1);
  }
}

namespace {

// A cell of ASource's field is a valid cell of AOwn as it is.
bool StoredAlike(const TField &AOwn, const TField &ASource)
{
  // An AutoInc source may feed an Integer field because both are stored as 32-bit integers. A
  // sized text field accepts only a sized source no longer than itself; a field of size 0 takes
  // any text.
  const bool sameType = AOwn.DataType() == ASource.DataType() ||
                        (ASource.DataType() == ftAutoInc && AOwn.DataType() == ftInteger);
  return sameType && StorageKindOf(AOwn.DataType()) == StorageKindOf(ASource.DataType()) &&
         (!IsStringType(AOwn.DataType()) || AOwn.Size() == 0 ||
          (ASource.Size() > 0 && AOwn.Size() >= ASource.Size()));
}

} // namespace

void TMemTable::TakeRecords(TDataSet &ASource)
{
  if (!Active())
    Open();
  // A move needs an empty store and the same number of fields. The names are then compared
  // position by position, so the same fields in another order fall back to copying.
  bool same = Store().SlotCount() == 0 && FieldCount() == ASource.FieldCount();
  for (int i = 0; i < FieldCount() && same; ++i)
    same = Fields(i).FieldName().compare(ASource.Fields(i).FieldName(), Qt::CaseInsensitive) == 0 &&
           StoredAlike(Fields(i), ASource.Fields(i));
  if (same && StoreTakeFrom(ASource))
    return;
  LoadFromDataSet(ASource, false);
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
      f.Amount = s.Amount;
      f.SetDisplayLabel(s.DisplayLabel() == s.FieldName() ? QString() : s.DisplayLabel());
    }
  }
  if (!Active())
    Open();
  // Both datasets leave edit mode first, posting or cancelling whatever is pending, so only stored
  // records are read and appended.
  CheckBrowseMode();
  ASource.CheckBrowseMode();
  // Source field index per own field, -1 when the source lacks it.
  std::vector<int> map(size_t(FieldCount()), -1);
  for (int i = 0; i < FieldCount(); ++i)
    if (TField *s = ASource.FindField(Fields(i).FieldName()))
      map[size_t(i)] = s->Index();
  // Only the records that pass the source's filter are copied, in the source's current order.
  const std::vector<TBookmark> records = ASource.VisibleRecords();
  // Cells stored alike are copied column by column; a conversion (another
  // kind, a shorter text) goes through the field, value by value.
  bool alike = true;
  for (int i = 0; i < FieldCount() && alike; ++i)
    alike = map[size_t(i)] < 0 || StoredAlike(Fields(i), ASource.Fields(map[size_t(i)]));
  if (alike) {
    StoreAppendFrom(ASource, records, map);
    ResetCursorAfterLoad();
    return;
  }
  // The slow path converts each value with the table field's ToCanonical, which may raise an error
  // part way through the load. Records appended before the error stay in the table.
  Store().Reserve(Store().SlotCount() + int(records.size()));
  std::vector<QVariant> cells(static_cast<size_t>(FieldCount()));
  for (TBookmark r : records) {
    for (int i = 0; i < FieldCount(); ++i)
      cells[size_t(i)] = map[size_t(i)] < 0 ? QVariant() : Fields(i).ToCanonical(ASource.RecordValue(r, map[size_t(i)]));
    StoreAppend(cells);
  }
  ResetCursorAfterLoad();
}
