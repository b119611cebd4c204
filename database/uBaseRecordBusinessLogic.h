#pragma once
// Record logic bound to a dataset of the data module: it hooks into the
// dataset's and the data source's events, tracks whether the user changed
// the record, turns the post of a record nobody changed into a cancel,
// fills defaults of new records, copies and deletes records and keeps
// dependent fields in step (FieldSync). Descendants add the rules of their
// table (uObjektBL, uObjektVertragBL, uBasePersonBL).
//
//   auto BL = TBaseRecordBusinessLogic::Create<TBLPerson>(&Data, Query.get());
//   Query->Append();            // defaults filled; not stored unless touched
//   Query->FieldByName("Name").SetAsString("Muster");
//   BL->Save();                 // posts, with the change log
//   if (!BL->Delete()) ...      // refused or failed; nothing changed
//
// The logic's event links sit in front of the handlers already set and
// leave them in place; destroying the logic removes only its own links, so
// several logic objects may share a dataset and go away in any order. The
// dataset and the data module must outlive the logic object.
#include "database/uDBFieldSync.h"
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/sql/sqlDialect.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TbfwDataModule;

class TBaseRecordBusinessLogic
{
protected:
  // Only Create makes logic objects, so Initialize always runs after the
  // whole object exists.
  class TCreateKey
  {
    friend class TBaseRecordBusinessLogic;
    TCreateKey() = default;
  };

public:
  // Constructs T on ADataset (with an own data source when ADataSource is
  // null), then calls its Initialize.
  template <class T>
  static std::unique_ptr<T> Create(TbfwDataModule *AData, TDataSet *ADataset, TDataSource *ADataSource = nullptr)
  {
    std::unique_ptr<T> Logic(new T(TCreateKey(), AData, ADataset, ADataSource));
    static_cast<TBaseRecordBusinessLogic *>(Logic.get())->Initialize();
    return Logic;
  }

  TBaseRecordBusinessLogic(TCreateKey, TbfwDataModule *AData, TDataSet *ADataset, TDataSource *ADataSource);
  virtual ~TBaseRecordBusinessLogic();
  TBaseRecordBusinessLogic(const TBaseRecordBusinessLogic &) = delete;
  TBaseRecordBusinessLogic &operator=(const TBaseRecordBusinessLogic &) = delete;

  TbfwDataModule *DataModule() const { return FDataModule; }
  TDataSet *Dataset() const { return FDataset; }
  TDataSource *DataSource() const { return FDatasource; }
  TDBFieldSync &FieldSync() { return *FFieldSync; }

  // Posts an edit or insert; nothing otherwise.
  void Save();
  // False when CanDelete refuses. Otherwise DoDelete runs in one
  // transaction level of the data module (a savepoint inside a caller's
  // transaction): its failure or exception rolls back only its own work
  // and gives False.
  bool Delete();
  // DoCopy when CanCopy, else False.
  bool Copy();
  // Brackets changes made by the program: a browsing dataset is put into
  // edit state, and at the outermost EndUpdateState the dataset returns to
  // the state it had (an edit begun here is posted).
  void BeginUpdateState();
  void EndUpdateState();

  bool UserModified() const { return FUserModified; }
  void SetUserModified() { FUserModified = true; }

  virtual bool CanEdit() { return true; }
  virtual bool CanDelete() { return true; }
  virtual bool CanSave() { return true; }
  virtual bool CanCopy() { return true; }

  // "Now" for defaults and the change log; tests put a fixed clock here
  // (an empty function: the system clock).
  static TDateTime CurrentTime();
  static void SetClock(std::function<TDateTime()> AClock);

protected:
  // Deletes the current record: True.
  virtual bool DoDelete();
  // Duplicates the current record in the dataset (see the .cpp).
  virtual bool DoCopy();
  // Before a record the user changed is posted: CheckRecord(True).
  virtual void DoBeforePost();
  // A field of the current record changed: DoChanged, the field sync, and
  // the record counts as changed by the user unless the logic itself is
  // writing (FInternalFieldUpdateingCounter above 0).
  virtual void DoFieldChange(TField &AField);
  virtual void DoRecordChange() {}
  // Values of a new record; they do not count as the user's changes.
  virtual void FillDefaults() {}
  virtual void DoAfterOpen() {}
  // Called once by Create after construction.
  virtual void Initialize() {}
  virtual void DoChanged() {}
  virtual void CheckRecord(bool APosting) { Q_UNUSED(APosting); }

  // The dialect of the data module's SQL.
  TSQLDialect Dialect() const;
  // The first column of the first row of ASQL; Null without a row. Engine
  // errors pass.
  QVariant FirstValue(const QString &ASQL) const;
  // Sets a field of the current record when the dataset has it.
  void SetFieldIfPresent(const QString &AName, const QVariant &AValue);

  int FInternalFieldUpdateingCounter = 0;

private:
  void ResetUserModified() { FUserModified = false; }
  void TakeOverEvents();
  void GiveBackEvents();

  TbfwDataModule *FDataModule;
  TDataSet *FDataset;
  TDataSource *FDatasource;
  std::unique_ptr<TDataSource> FOwnDataSource;
  std::unique_ptr<TDBFieldSync> FFieldSync;
  bool FUserModified = false;
  int FUpdateCounter = 0;
  TDataSetState FUpdateState = dsInactive;

  // The logic's links in the dataset's and data source's event chains.
  TDataSet::TDataSetEvent::TLinkId FLinkAfterDelete = 0, FLinkAfterInsert = 0, FLinkAfterOpen = 0,
                                   FLinkAfterPost = 0, FLinkAfterScroll = 0, FLinkBeforePost = 0;
  quint64 FLinkPostError = 0, FLinkDataChange = 0, FLinkStateChange = 0;
};
