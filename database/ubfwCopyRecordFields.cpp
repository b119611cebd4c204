/*
 * Keeps the per-field rules for copying rows and the lists of old-to-new value pairs. Each setter
 * of a field stores its value and also switches CopyMode, so the mode follows whichever setter was
 * called last. Mappings and the owning collection are only referenced, never owned, by a field.
 */
#include "ubfwCopyRecordFields.h"

void TbfwFieldValueMapping::Register(const QVariant &AValue, const QVariant &ANewValue)
{
  FItems.push_back({AValue, ANewValue});
}

int TbfwFieldValueMapping::Find(const QVariant &AValue) const
{
  // A linear scan using QVariant equality, so when a value was registered twice the earlier pair
  // wins.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Value == AValue)
      return int(i);
  return -1;
}

QVariant TbfwFieldValueMapping::GetNewValue(const QVariant &AValue) const
{
  const int i = Find(AValue);
  // A pair registered with a Null new value gives the same result as no pair at all.
  return i < 0 ? QVariant() : FItems[size_t(i)].NewValue;
}

void TbfwCopyRecordField::SetUseFixValue(const QVariant &AValue)
{
  FFixValue = AValue;
  CopyMode = fcmFixValue;
}

void TbfwCopyRecordField::SetUseValueMapping(TbfwFieldValueMapping *AMapping)
{
  FUseValueMapping = AMapping;
  CopyMode = fcmValueMapping;
}

QVariant TbfwCopyRecordField::GetValueByValueMapping(const QVariant &AValue) const
{
  return FUseValueMapping ? FUseValueMapping->GetNewValue(AValue) : QVariant();
}

QVariant TbfwCopyRecordField::GetValueByEvent()
{
  QVariant v;
  // Without an owner or a handler the value stays Null.
  if (FOwner && FOwner->OnGetValue)
    FOwner->OnGetValue(*this, v);
  return v;
}

TbfwCopyRecordField &TbfwCopyRecordFields::Add(const QString &AFieldname, TFieldType ADataType)
{
  // Each field is held through unique_ptr, so the reference returned here stays valid when later
  // Adds grow the vector.
  FItems.push_back(std::make_unique<TbfwCopyRecordField>(this));
  FItems.back()->Fieldname = AFieldname;
  FItems.back()->DataType = ADataType;
  return *FItems.back();
}

TbfwCopyRecordField *TbfwCopyRecordFields::FindField(const QString &AFieldname) const
{
  for (const auto &f : FItems)
    if (f->Fieldname.compare(AFieldname, Qt::CaseInsensitive) == 0)
      return f.get();
  return nullptr;
}
