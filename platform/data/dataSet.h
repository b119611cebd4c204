#pragma once
// The dataset: named, typed fields over a current record, the edit cycle
// (Edit/Insert/Append -> Post/Cancel), Delete, Locate, bookmarks, filters,
// events, and data sources that views and record logic attach to.
//
// Reading:   ds.FieldByName("Flaeche").AsFloat()   (Null reads 0, False, "")
// Writing:   ds.Edit(); ds.FieldByName("Flaeche").SetAsFloat(12.5); ds.Post();
// Walking:   for (ds.First(); !ds.Eof(); ds.Next()) ...
//
// TDataSet is abstract: a descendant says where the rows come from
// (InternalOpen) and may write posts and deletes through to a database
// (InternalPost, InternalDelete) before they reach the record store.
#include "dataEvent.h"
#include "dataLargeBlock.h"
#include "dataRecordStore.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;
class TFilterExpression;

// Raised for misuse of a dataset (wrong state, unknown field, bad value).
class EDatabaseError : public Exception
{
public:
  using Exception::Exception;
};

enum TFieldType {
  ftUnknown,
  ftString,
  ftWideString,
  ftGuid,
  ftMemo,
  ftWideMemo,
  ftFmtMemo,
  ftShortint,
  ftByte,
  ftSmallint,
  ftWord,
  ftInteger,
  ftAutoInc,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftExtended,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftBlob,
  ftGraphic,
  ftTypedBinary
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TFieldKind { fkData, fkCalculated, fkLookup };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;
enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = int;

// A bookmark names a record for as long as it lives, across inserts, deletes
// and sorting; -1 is no bookmark.
using TBookmark = qint64;

TStorageKind StorageKindOf(TFieldType AType);
bool IsStringType(TFieldType AType); // ftString, ftWideString, ftGuid
bool IsBlobType(TFieldType AType);   // memo and binary fields
bool IsIntegerType(TFieldType AType);
QString FieldTypeName(TFieldType AType);
// How fields read typed text: numbers with the program's separators, dates
// as users type them ("31.12.2024 08:30") or as ISO 8601. False when the
// text is no such value.
bool TextToFloat(const QString &AText, double &AValue);
bool TextToDateTime(const QString &AText, TDateTime &AValue);

struct TFieldDef
{
  QString Name;
  TFieldType DataType = ftString;
  int Size = 0;
  bool Required = false;
};

// One column of a dataset. Owned by its dataset; pointers stay valid until
// the fields are removed (ClearFields, or a new structure).
class TField
{
public:
  TDataSet *DataSet() const { return FDataSet; }
  const QString &FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return fkData; }
  int Index() const { return FIndex; }
  bool IsBlob() const { return IsBlobType(FDataType); }

  // Size: the length of text fields; 0 for the others.
  int Size() const { return FSize; }
  void SetSize(int ASize) { FSize = ASize; }
  // The bytes a fixed-size value occupies in the platform's record buffer.
  int DataSize() const;

  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  int Tag = 0;
  int DisplayWidth = 0;
  QString DisplayFormat; // FormatFloat/FormatDateTime pattern for showing
  // The same for editing; falls back to plain text. A number is never shown
  // rounded for editing: where the pattern would drop places, the value
  // shows all it has (FormatFloatForEdit).
  QString EditFormat;
  // A float field that holds an amount (a Currency value kept as a double,
  // as the room book keeps its totals). Amounts, and Currency fields, are
  // formatted from their exact four places (FormatCurr), so 166.075 shows
  // as 166.08 where the double would show 166.07.
  bool Amount = false;
  bool IsAmount() const { return Amount || FDataType == ftCurrency; }
  QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const QString &ALabel) { FDisplayLabel = ALabel; }

  // Values of the current record (the edit buffer while editing). Setting a
  // value needs edit or insert state and a field that is not read-only.
  bool IsNull() const;
  QVariant Value() const; // Null = invalid QVariant; dates as TDateTime doubles, Currency as double
  QVariant AsVariant() const { return Value(); }
  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  QByteArray AsBytes() const;
  // The value before this edit (Null while inserting).
  QVariant OldValue() const;

  void SetValue(const QVariant &AValue);
  void SetAsVariant(const QVariant &AValue) { SetValue(AValue); }
  void SetAsString(const QString &AValue);
  void SetAsInteger(int AValue);
  void SetAsLargeInt(qint64 AValue);
  void SetAsFloat(double AValue);
  void SetAsCurrency(Currency AValue);
  void SetAsBoolean(bool AValue);
  void SetAsDateTime(TDateTime AValue);
  void SetAsBytes(const QByteArray &AValue);
  void Clear() { SetValue(QVariant()); }

  // Text as shown (DisplayFormat applied) and as edited (EditFormat).
  QString DisplayText() const;
  QString Text() const;

  // Converts any value to the cell form this field stores; raises
  // EDatabaseError or EConvertError when it does not fit.
  QVariant ToCanonical(const QVariant &AValue) const;
  // The value form of a stored cell (see Value()).
  QVariant FromCanonical(const QVariant &ACanonical) const;
  QString CanonicalToText(const QVariant &ACanonical) const;
  // DisplayText and Text for a stored cell of any record.
  QString DisplayTextOf(const QVariant &ACanonical) const;
  QString EditTextOf(const QVariant &ACanonical) const;
  bool FormatCanonical(const QString &AFormat, const QVariant &ACanonical, QString &AText) const;
  // A value of this field (Value() form) in a pattern: amounts through
  // FormatCurr, other numbers through FormatFloat.
  QString FormatValue(const QString &AFormat, const QVariant &AValue) const;

  // Called after a value was set (also through Clear).
  std::function<void(TField &)> OnChange;
  // Called before a value is stored; raise to refuse it.
  std::function<void(TField &)> OnValidate;
  // What a user may enter: the data-aware controls ask it before they write
  // a value the user typed or picked; it returns why not (empty: allowed).
  // Program writes are not checked.
  std::function<QString(const QVariant &AValue)> InputCheck;
  QString CheckInput(const QVariant &AValue) const { return InputCheck ? InputCheck(AValue) : QString(); }

private:
  friend class TDataSet;
  TField(TDataSet *ADataSet, const QString &AName, TFieldType AType, int ASize, int AIndex);
  QVariant Canonical() const;
  void SetCanonical(const QVariant &ACanonical);

  TDataSet *FDataSet;
  QString FFieldName;
  QString FDisplayLabel;
  TFieldType FDataType;
  TStorageKind FKind; // of FDataType, looked up once
  int FSize;
  int FIndex;
};

// Attached to a data source; views get every change of their dataset here.
// The hooks with a bookmark let a model follow single records instead of
// reloading.
class TDataLink
{
public:
  virtual ~TDataLink();
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() {}              // anything may have changed
  virtual void DataSetScrolled() {}             // the current record moved
  virtual void RecordChanged(TField *AField) {} // a field of the current record changed
  virtual void StateChanged() {}
  virtual void RecordInserted(TBookmark ARecord) {} // posted; it stands where it is
  virtual void RecordUpdated(TBookmark ARecord) {}  // posted edit
  virtual void RecordDeleted(TBookmark ARecord) {}  // gone already
};

// What grids and record logic attach to; it forwards the dataset's changes
// while the dataset's controls are enabled.
class TDataSource
{
public:
  explicit TDataSource(TDataSet *ADataSet = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource &) = delete;
  TDataSource &operator=(const TDataSource &) = delete;

  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *ADataSet);
  bool Enabled = true;
  TDataSetState State() const;

  // AField is the changed field, or null for a change of the whole record
  // (scrolling, posting, reloading). Chains: see dataEvent.h.
  TDataEvent<TDataSource &, TField *> OnDataChange;
  TDataEvent<TDataSource &> OnStateChange;

  void AddLink(TDataLink *ALink);
  void RemoveLink(TDataLink *ALink);

private:
  friend class TDataSet;
  void Notify(const std::function<void(TDataLink &)> &ACall);
  TDataSet *FDataSet = nullptr;
  std::vector<TDataLink *> FLinks;
};

enum TDataAction { daFail, daAbort };

class TDataSet
{
public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet &) = delete;
  TDataSet &operator=(const TDataSet &) = delete;

  QString Name;

  // --- Structure ---------------------------------------------------------
  // Field definitions describe the fields Open creates when none exist yet.
  std::vector<TFieldDef> FieldDefs;
  // Adds a field to a closed dataset (Size counts only for text fields).
  TField &AddField(const QString &AName, TFieldType AType, int ASize = 0);
  void ClearFields();                  // closed dataset only
  void CreateFieldsFromDefs();         // replaces the fields
  int FieldCount() const { return int(FFields.size()); }
  TField &Fields(int AIndex) const { return *FFields[size_t(AIndex)]; }
  TField *FindField(const QString &AName) const; // without regard to case; null when missing
  TField &FieldByName(const QString &AName) const; // raises when missing
  QStringList FieldNames() const;
  // Values of several fields (names separated by ";"): one value or a list.
  QVariant FieldValues(const QString &ANames) const;

  // --- Opening -----------------------------------------------------------
  void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool AValue) { AValue ? Open() : Close(); }
  TDataSetState State() const { return FState; }

  // --- Navigation --------------------------------------------------------
  // Moving first posts a pending edit (as CheckBrowseMode does). Eof is set
  // by Next on the last record and by Last; Bof by Prior on the first and by
  // First; both on an empty dataset.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int ADistance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  // Under a filter the count and the record number are kept until the
  // records or the filter change; after a change of what OnFilterRecord
  // tests call Refilter. IsEmpty stops at the first visible record.
  bool IsEmpty() const;
  int RecordCount() const;              // records that pass the filter
  // Makes room for ACount more records in an open dataset, so a long run of
  // appends does not move the stored ones again and again.
  void ReserveRecords(int ACount);
  int RecNo() const;                    // 1-based; 0 when there is no record
  void SetRecNo(int ARecNo);

  // --- Editing -----------------------------------------------------------
  // Edit: browse -> edit (an empty dataset is inserted into instead).
  // Insert puts the new record before the current one, Append at the end;
  // OnNewRecord fills defaults. Post stores the buffer: BeforePost may call
  // Cancel, which turns the post into a cancel (no AfterPost). Cancel drops
  // the buffer. Delete removes the current record (cancels an insert).
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode(); // posts a pending edit
  bool Modified() const { return FModified; }
  // The fields set since Edit, Insert or Append (indexes, in the order first
  // set); the others hold what the record had (Null for a new one).
  const std::vector<int> &EditedFields() const { return FBufDirty; }
  // Appends one record with the values in field order (Null for missing).
  void AppendRecord(const QVariantList &AValues);

  // --- Searching ---------------------------------------------------------
  // Locate: AKeyFields separated by ";", AKeyValues one value or a list. The
  // first matching record (in dataset order, filter respected) becomes
  // current. loCaseInsensitive compares text without case, loPartialKey
  // matches text that starts with the key. Single keys use a hash index.
  bool Locate(const QString &AKeyFields, const QVariant &AKeyValues, TLocateOptions AOptions = 0);
  // The values of AResultFields of the first match, without moving; Null when none.
  QVariant Lookup(const QString &AKeyFields, const QVariant &AKeyValues, const QString &AResultFields);

  // --- Bookmarks ---------------------------------------------------------
  TBookmark GetBookmark() const;
  bool BookmarkValid(TBookmark ABookmark) const;
  bool GotoBookmark(TBookmark ABookmark); // false when the record is gone or filtered out

  // --- Controls ----------------------------------------------------------
  // Nested; while disabled, data sources hear nothing. The last
  // EnableControls tells them that everything changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // --- Filters -----------------------------------------------------------
  // Filter text: comparisons "Field op value" (=, <>, <, >, <=, >=; numbers,
  // 'text' in the order of SortOn, NULL; 'abc*' matches a prefix unless
  // foNoPartialCompare), IS [NOT] NULL, joined with AND, OR, NOT and
  // parentheses. OnFilterRecord adds a test of its own. Both count while
  // Filtered is on.
  QString Filter() const { return FFilterText; }
  // Both raise EDatabaseError, the filter staying as it was, on a syntax
  // error or (open and filtered) a field the dataset lacks.
  void SetFilter(const QString &AText);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool AValue);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(TFilterOptions AOptions);
  std::function<void(TDataSet &, bool &)> OnFilterRecord;
  void Refilter(); // after a change of what OnFilterRecord tests

  // Orders the records by fields (";"-separated, each may end in " DESC");
  // stable, Null first; texts in the German order of GermanCompare (with
  // case as the last criterion unless ACaseInsensitive), whatever the
  // user's locale.
  void SortOn(const QString &AFieldNames, bool ACaseInsensitive = true);

  // --- Events --------------------------------------------------------------
  // Chains (dataEvent.h): assigning sets the handler at the end; record
  // logic adds links in front of it and removes them again.
  using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
  using TDataSetEvent = TDataEvent<TDataSet &>;
  TDataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetEvent OnNewRecord;
  // Called when storing a post fails; daAbort (or a Cancel inside) swallows
  // the error, daFail passes it on.
  TDataEvent<TDataSet &, const Exception &, TDataAction &> OnPostError;
  // Field changes of any field of this dataset (after the field's OnChange).
  std::function<void(TField &)> OnFieldChange;
  std::function<void(TDataSet &)> OnStateChange;

  // --- Access by bookmark (views read without moving the cursor) ---------
  QVariant RecordValue(TBookmark ARecord, int AFieldIndex) const; // value form
  QVariant RecordCell(TBookmark ARecord, int AFieldIndex) const;  // canonical form
  bool RecordPassesFilter(TBookmark ARecord) const;
  std::vector<TBookmark> VisibleRecords() const; // in dataset order
  std::vector<TBookmark> AllRecords() const;     // the same without the filter
  // Call ACall with each record VisibleRecords or AllRecords would list,
  // without building the list.
  template <class TCall>
  void ForEachVisibleRecord(TCall &&ACall) const
  {
    for (int s : FOrder)
      if (Passes(s))
        ACall(TBookmark(s));
  }
  template <class TCall>
  void ForEachRecord(TCall &&ACall) const
  {
    for (int s : FOrder)
      ACall(TBookmark(s));
  }
  int AllRecordCount() const { return int(FOrder.size()); }
  // Typed reads by bookmark for bulk readers, without building variants. A
  // gone record reads as Null. RecordFloat and RecordInt serve the numeric
  // kinds (integers, floats, booleans; currency as its scaled integer) and
  // read 0 for Null; RecordString reads text columns ("" for Null).
  bool RecordIsNull(TBookmark ARecord, int AFieldIndex) const
  {
    return !FStore.IsLive(int(ARecord)) || FStore.IsNull(int(ARecord), AFieldIndex);
  }
  double RecordFloat(TBookmark ARecord, int AFieldIndex) const
  {
    if (RecordIsNull(ARecord, AFieldIndex))
      return 0.0;
    if (FStore.Kind(AFieldIndex) == TStorageKind::skFloat)
      return FStore.GetFloat(int(ARecord), AFieldIndex);
    return double(FStore.GetInt(int(ARecord), AFieldIndex));
  }
  qint64 RecordInt(TBookmark ARecord, int AFieldIndex) const
  {
    return RecordIsNull(ARecord, AFieldIndex) ? 0 : FStore.GetInt(int(ARecord), AFieldIndex);
  }
  QString RecordString(TBookmark ARecord, int AFieldIndex) const;
  int RecordPosition(TBookmark ARecord) const;   // in the unfiltered order; -1 when gone
  // How often the table of record positions was built (a cost that tests
  // and benchmarks watch).
  int PositionTableBuilds() const { return FPositionBuilds; }

protected:
  // Fills the store when opening (the fields exist already).
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  // Called inside Post before the buffer is stored; a database-backed
  // dataset writes the record here (and may set values it got back through
  // SetBufferValue). Raise to refuse the post.
  virtual void InternalPost(bool AInserting) {}
  // Called inside Delete before the record leaves the store.
  virtual void InternalDelete() {}
  // Called after a post reached the store.
  virtual void InternalAfterPost(bool AInserting) {}

  TRecordStore &Store() { return FStore; }
  const TRecordStore &Store() const { return FStore; }
  // Appends a record straight into the store (canonical cell values), for
  // bulk loading inside InternalOpen or a load; no events.
  int StoreAppend(const std::vector<QVariant> &ACells);
  // For bulk readers that write the cells of a new record themselves
  // (Store().SetInt, ...): a new all-Null slot, then StoreAppended once its
  // cells are set, which puts it at the end of the dataset.
  int StoreNewSlot() { return FStore.NewSlot(); }
  // The bytes the records hold once AMore more are appended: the store's
  // block and the record order, each grown as appending grows it; the heap
  // blocks of texts and blobs are not in it.
  qint64 RecordBytesWith(int AMore) const;
  // Moves every record of ASource into this dataset, which must hold none,
  // leaving ASource open and empty; false (nothing moved) unless both store
  // their cells alike, column by column, and ASource is not filtered.
  bool StoreTakeFrom(TDataSet &ASource);
  void StoreAppended(int ASlot);
  // Appends the records ARecords of ASource in one pass: own field i takes
  // ASource's field AFieldMap[i], whose cells are stored the same way, or
  // Null for -1. No events.
  void StoreAppendFrom(const TDataSet &ASource, const std::vector<TBookmark> &ARecords,
                       const std::vector<int> &AFieldMap);
  // Drops all records and indexes (open dataset), no events besides a
  // DataSetChanged to the views.
  void StoreClear();
  // Removes every record that passes the filter in one pass and returns how
  // many went; the others keep their order and bookmarks. Browse mode
  // afterwards, no current record. Fires no per-record events and skips
  // InternalDelete, so it is for tables whose records live only here; the
  // views hear one DataSetChanged.
  int StoreDeleteVisible();
  void StoreStructure(); // column kinds from the fields
  // Writes a canonical value into the buffer bypassing ReadOnly.
  void SetBufferValue(int AFieldIndex, const QVariant &ACanonical);
  int CurrentSlot() const;
  void NotifyDataSetChanged();
  void ResetCursorAfterLoad();

  // Next number for AutoInc fields of records stored without one.
  qint64 FAutoIncNext = 1;

private:
  friend class TField;
  friend class TDataSource;
  struct TIndex
  {
    int Field;
    bool CaseInsensitive;
    // Numbers, flags and dates are keyed by their integer value (floats by
    // their bits): no key text is built or freed per record.
    bool Numeric = false;
    QMultiHash<QString, int> Map; // text keys; a numeric index keeps its Null cells here
    // Numeric keys: the first record of each key, and the records of one
    // key chained both ways by slot, so a record leaves its key in one step
    // however many records share it.
    QHash<qint64, int> Heads;
    std::vector<int> NextSame, PrevSame;
  };

  QVariant CellOf(int AFieldIndex) const;
  // Where the current value of a field lives (store and slot); null when
  // there is none, which reads as Null.
  const TRecordStore *CellSource(int AFieldIndex, int &ASlot) const;
  void SetCell(int AFieldIndex, const QVariant &ACanonical, bool AFromUser);
  // Writes the edit buffer's cell through AWrite(buffer store, slot 0),
  // with OnValidate, then the change events.
  template <class TWrite>
  void WriteCell(int AFieldIndex, TWrite AWrite);
  // After a cell was set: Modified, then OnChange, OnFieldChange and the
  // data sources; the common case (none of them) stays inline.
  void CellChanged(TField &AField)
  {
    FModified = true;
    if (AField.OnChange || OnFieldChange || (FDisableCount == 0 && !FDataSources.empty()))
      CellChangedNotify(AField);
    else if (FDisableCount > 0)
      FPendingChange = true;
  }
  void CellChangedNotify(TField &AField);
  void SetState(TDataSetState AState);
  void BeginEditBuffer();
  void CheckActive() const;
  template <class TCall> void ForEachEnabledSource(TCall &&ACall);
  void CheckEditing(const TField &AField) const
  {
    if ((FState != dsEdit && FState != dsInsert) || AField.ReadOnly)
      RaiseNotEditable(AField);
  }
  [[noreturn]] void RaiseNotEditable(const TField &AField) const;
  void DoScrolled();
  void Step(int ADirection);
  void StartInsert(bool AAppend);
  void StoreBuffer(int ASlot, bool AInserting);
  bool Passes(int ASlot) const;
  int NextVisible(int APos, int AStep) const; // positions
  void EnsurePositions() const;
  int PositionOf(int ASlot) const; // -1 when the slot is not in the order
  void InvalidatePositions() { FPositionsValid = false; }
  void RememberRecNo(int APos, int ARecNo) const;
  void ForgetFilterCounts() const
  {
    FVisibleCount = -1;
    FRecNoPos = -1;
    FVisibleBitsKnown = false;
  }
  QString IndexKey(TFieldType AType, const QVariant &ACanonical, bool ACaseInsensitive) const;
  TIndex *IndexFor(int AField, bool ACaseInsensitive);
  void IndexAdd(int ASlot);
  void IndexRemove(int ASlot);
  static void ClearIndex(TIndex &AIndex);
  void IndexInsert(TIndex &AIndex, int ASlot);
  void IndexErase(TIndex &AIndex, int ASlot);
  qint64 NumericKey(int ASlot, int AField) const;
  void DropIndexes();
  int FindRecord(const QString &AKeyFields, const QVariant &AKeyValues, TLocateOptions AOptions);
  void NotifyLinks(const std::function<void(TDataLink &)> &ACall);
  void NotifyDataChange(TField *AField);
  void NotifyStateChange();
  void CheckRequired();
  void AfterStructuralChange();

  std::vector<std::unique_ptr<TField>> FFields;
  QHash<QString, int> FFieldIndex; // case-folded name -> index
  TRecordStore FStore;
  std::vector<int> FOrder;             // slots in dataset order
  mutable TLargeVector<int> FPosOfSlot; // slot -> position, rebuilt on demand
  mutable bool FPositionsValid = true;
  // Deletes since FPosOfSlot was built: each moved the records behind it one
  // place forward, so a held position may be that many places too far.
  mutable int FStaleDeletes = 0;
  static constexpr int kMaxStaleDeletes = 256;
  mutable int FPositionBuilds = 0;
  std::vector<std::unique_ptr<TIndex>> FIndexes;

  TDataSetState FState = dsInactive;
  int FCur = -1; // position in FOrder of the current record
  bool FEof = true;
  bool FBof = true;
  // Edit buffer: one typed row (slot 0); a cell counts as set when its
  // stamp equals FBufStamp, so starting an edit costs nothing per field.
  TRecordStore FBufStore;
  std::vector<quint32> FBufMark;
  std::vector<int> FBufDirty; // the fields set in this edit, so a post copies only these
  quint32 FBufStamp = 1;
  bool FModified = false;
  int FInsertPos = -1;  // where an insert goes (position in FOrder)
  int FBeforeInsert = -1; // current position before the insert

  int FDisableCount = 0;
  bool FPendingChange = false;
  std::vector<TDataSource *> FDataSources;

  QString FFilterText;
  std::unique_ptr<TFilterExpression> FFilterExpr;
  bool FFiltered = false;
  TFilterOptions FFilterOptions = 0;
  mutable int FFilterSlot = -1; // record that OnFilterRecord reads
  // Under a filter: the number of visible records (-1 unknown) and the
  // record number of the record at position FRecNoPos (-1 unknown).
  mutable int FVisibleCount = -1;
  mutable int FRecNoPos = -1;
  mutable int FRecNo = 0;
  // Which slots passed when RecordCount counted under a filter text alone
  // (no OnFilterRecord, whose answer may change at any time); kept as long
  // as the count, but dropped by any post, so that deleting the visible
  // records need not test them again.
  mutable std::vector<quint64> FVisibleBits;
  mutable bool FVisibleBitsKnown = false;
};
