#pragma once
// Keeps dependent fields of one record in step: an item copies its source
// field's new value into its destination field, unless the user changed
// the destination himself (the item is then broken) or the destination is
// read-only; such items are only reported, through OnNoAutoUpdate.
//
//   TDBFieldSync Sync;
//   Sync.Add("Adresse", "RechnungAdresse", "Rechnungsadresse");
//   ds AfterScroll:         Sync.ResetStates(&ds);
//   field change of ds:     Sync.AfterUpdateField(Field);
//
// Record logic (uBaseRecordBusinessLogic) owns one and wires both calls.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TDBFieldSync;

class TDBFieldSyncItem
{
public:
  // Both names are kept upper-cased.
  QString SourceFieldname() const { return FSourceFieldname; }
  void SetSourceFieldname(const QString &AValue) { FSourceFieldname = AValue.toUpper(); }
  QString DestinationFieldname() const { return FDestinationFieldname; }
  void SetDestinationFieldname(const QString &AValue) { FDestinationFieldname = AValue.toUpper(); }

  QString Title;
  bool Active = true;
  // A 0 in the destination is not worth a message.
  bool NoMessageWhen0 = false;
  bool Broken() const { return FBroken; }
  void SetManuallyBroken(bool AValue) { FBroken = AValue; }

private:
  QString FSourceFieldname;
  QString FDestinationFieldname;
  bool FBroken = false;
};

class TDBFieldSync
{
public:
  TDBFieldSyncItem *Add(const QString &ASourceFieldname, const QString &ADestinationFieldname, const QString &ATitle);
  int Count() const { return int(FItems.size()); }
  TDBFieldSyncItem *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
  // The first item whose source (or destination) is AFieldname, without
  // regard to case; null when none.
  TDBFieldSyncItem *FindItem(const QString &AFieldname, bool ASearchSourceFieldname) const;

  // While above 0, destination changes are the sync's own and break nothing.
  void BeginUpdate() { ++FUpdateCounter; }
  void EndUpdate()
  {
    if (FUpdateCounter > 0)
      --FUpdateCounter;
  }
  int UpdateCounter() const { return FUpdateCounter; }

  // Every item active again; broken where source and destination of
  // ADataset's current record differ (none broken without a dataset).
  void ResetStates(TDataSet *ADataset);
  // After AField of the current record changed: copies it to the
  // destinations of the items it is the source of, breaks the items it is
  // the destination of, and reports what it could not copy.
  void AfterUpdateField(TField &AField);

  // The destinations' names and the items' titles, each joined by ", ".
  std::function<void(TDBFieldSync &ASender, const QString &ADestinationFieldnames, const QString &ASyncTitles)>
      OnNoAutoUpdate;

private:
  std::vector<std::unique_ptr<TDBFieldSyncItem>> FItems;
  int FUpdateCounter = 0;
};
