#pragma once
// Per-field rules for pasting rows into a dataset: keep the value, force a
// fixed one, translate old keys to new keys, ask an event, or skip the
// field; and the record of which new key each old key received.
#include "platform/data/dataSet.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

enum TbfwCopyRecordFieldCopyMode { fcmDefault, fcmFixValue, fcmValueMapping, fcmGetValueEvent, fcmDontCopy };

struct TbfwFieldValueMappingItem
{
  QVariant Value;
  QVariant NewValue;
};

// Old value -> new value pairs, in the order they were registered.
class TbfwFieldValueMapping
{
public:
  // Appends a pair; duplicates are not checked.
  void Register(const QVariant &AValue, const QVariant &ANewValue);
  // Index of the first pair whose Value equals AValue; -1 when none.
  int Find(const QVariant &AValue) const;
  // That pair's NewValue; Null when there is none.
  QVariant GetNewValue(const QVariant &AValue) const;
  int Count() const { return int(FItems.size()); }
  const TbfwFieldValueMappingItem &Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TbfwFieldValueMappingItem> FItems;
};

class TbfwCopyRecordFields;

class TbfwCopyRecordField
{
public:
  explicit TbfwCopyRecordField(TbfwCopyRecordFields *AOwner) : FOwner(AOwner) {}

  QString Fieldname;
  TFieldType DataType = ftUnknown;
  bool PrimaryKey = false;
  TbfwCopyRecordFieldCopyMode CopyMode = fcmDefault;
  bool Required = false;
  // Where the old and new values of this field are recorded; not owned.
  TbfwFieldValueMapping *FillValueMapping = nullptr;

  const QVariant &UseFixValue() const { return FFixValue; }
  // Stores the value and switches to fcmFixValue.
  void SetUseFixValue(const QVariant &AValue);
  TbfwFieldValueMapping *UseValueMapping() const { return FUseValueMapping; }
  // Stores the mapping (not owned) and switches to fcmValueMapping.
  void SetUseValueMapping(TbfwFieldValueMapping *AMapping);

  // The new value of AValue by UseValueMapping; Null without a mapping.
  QVariant GetValueByValueMapping(const QVariant &AValue) const;
  // Null, changed by the owner's OnGetValue.
  QVariant GetValueByEvent();

  TbfwCopyRecordFields *Owner() const { return FOwner; }

private:
  TbfwCopyRecordFields *FOwner;
  QVariant FFixValue;
  TbfwFieldValueMapping *FUseValueMapping = nullptr;
};

class TbfwCopyRecordFields
{
public:
  TbfwCopyRecordField &Add(const QString &AFieldname, TFieldType ADataType);
  // The first rule named AFieldname without regard to case; null when none.
  TbfwCopyRecordField *FindField(const QString &AFieldname) const;
  int Count() const { return int(FItems.size()); }
  TbfwCopyRecordField &Items(int AIndex) const { return *FItems.at(size_t(AIndex)); }

  std::function<void(TbfwCopyRecordField &ASender, QVariant &AValue)> OnGetValue;

private:
  std::vector<std::unique_ptr<TbfwCopyRecordField>> FItems;
};
