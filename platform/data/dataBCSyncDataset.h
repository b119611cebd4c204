#pragma once
// TBCSyncDataset: an in-memory copy of a table's rows that a dialog edits
// freely and then writes back in one pass, matching rows by a key field.
// Each row keeps its key as loaded in the hidden "__PKEY"; rows deleted in
// memory are remembered by that key. The write-back stops at the first
// error of the target; callers run it inside a transaction.
#include "dataMemTable.h"
#include "platform/rtl/rtlClasses.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

enum TBCSyncDatasetGetSetEventAction { gseaLoad, gseaSave };
using TBCSyncDatasetGetSetEvent = std::function<void(TDataSet &ASender, TBCSyncDatasetGetSetEventAction AAction, TField &AField)>;

class TBCSyncDataset : public TMemTable
{
public:
  TBCSyncDataset() = default;

  // Takes over ADataset's fields (AutoInc fields become read-only integer
  // fields with Tag 1, placed behind the others), adds "__PKEY" and
  // "GridRecId" (Tag -1) and copies all rows. Raises "Keyfield not found."
  // when ADataset lacks the key field.
  void LoadFromDataset(TDataSet &ADataset, const QString &AKeyFieldname);
  // Deletes the remembered keys in ADataset, then edits (or appends) every
  // row there; values the target assigned to Tag 1 fields come back.
  void SaveToDataset(TDataSet &ADataset);

  // The value written for a field that is Null in memory; an empty value
  // removes the default.
  void SetDefaultValue(const QString &AFieldname, const QString &AValue);
  QString DefaultValue(const QString &AFieldname) const;

  // The keys a write-back fills in (the loaded key and the Tag 1 fields) of
  // every row. RestoreKeys puts them back after the write-back's transaction
  // was rolled back, so the next save inserts a new row again instead of
  // editing one that the file never kept.
  using TKeys = std::vector<std::pair<TBookmark, std::vector<QVariant>>>;
  TKeys Keys() const;
  void RestoreKeys(const TKeys &AKeys);

  // Every row as it stands, the remembered deletions and the next GridRecId:
  // RestoreSnapshot puts all of it back after a failed write-back.
  struct TSnapshot
  {
    std::vector<std::vector<QVariant>> Rows;
    QStringList DeletedRecords;
    int NextFreeID = 1;
  };
  TSnapshot Snapshot() const;
  void RestoreSnapshot(const TSnapshot &ASnapshot);

  const QString &KeyFieldname() const { return FKeyFieldname; }
  const QStringList &DeletedKeys() const { return FDeletedRecords; }
  TBCSyncDatasetGetSetEvent OnGetSetValue;

protected:
  void InternalPost(bool AInserting) override;
  void InternalDelete() override;

private:
  QString FKeyFieldname;
  TField *FKeyField = nullptr;     // "__PKEY"
  TField *FAutoIncField = nullptr; // "GridRecId"
  int FNextFreeID = 1;
  QStringList FDeletedRecords;
  TStringList FDefaultValues;
};
