#pragma once
// What the SQL-backed datasets (TSQLiteQuery, TODBCQuery) share: the SQL
// text and its parameters (positional "?" and named ":name"), the update
// table and its key, and
// writing the current record back by that key with bound parameters. An
// engine supplies opening and reading the result, quoting, binding,
// executing and the generated key through the protected virtuals.
#include "platform/data/dataSet.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class TSQLQueryBase : public TDataSet
{
public:
  QString SQL() const { return FSQL; }
  // Closes the query and forgets the fields of the previous text. Not
  // virtual: a derived query may hide it with a rewriting variant that
  // iSQL must not reach.
  void SetSQL(const QString &ASQL);

  // Positional parameters ("?"), bound in order from 1.
  QVariantList Params;
  // A named parameter (":name", the prefix included), bound at every place
  // the name occurs in the text. Naming one the text lacks raises when the
  // query opens; a name of the text without a value binds Null.
  void SetParam(const QString &AName, const QVariant &AValue) { FNamedParams.insert(AName, AValue); }
  const QHash<QString, QVariant> &NamedParams() const { return FNamedParams; }
  // Forgets the positional and the named values.
  void ClearParams();

  // Where posts and deletes go; found when the query opens unless set.
  QString UpdateTableName() const { return FUpdateTable; }
  virtual void SetUpdateTableName(const QString &ATableName) { FFixedUpdateTable = ATableName; }
  QString FixedUpdateTableName() const { return FFixedUpdateTable; }
  // The update table's key columns, as fields of this dataset.
  QStringList KeyFields() const;
  // True when an update table with its key is known (open query).
  bool CanModify() const { return !FUpdateTable.isEmpty() && !FKeyFields.empty(); }

  // Reads the result again and goes back to the same record number.
  void Refresh();

  // What Open may read at most, for SQL from outside: rows, bytes of text
  // and blob values, values (rows times columns, so wide rows do not
  // multiply the row cap), and bytes of memory the result takes as the
  // dataset holds it (every cell of the column store, the record order,
  // and each text's or blob's own block on the heap: a million rows of
  // twenty one-letter texts hold a gigabyte, not twenty megabytes); 0 is no
  // cap. Each is counted before the row or value is copied; going over
  // raises ESQLReadLimit with a German message (ESQLReadLimit::IsMemory for
  // the memory) and leaves the query closed. Set before opening.
  void SetReadLimits(int AMaxRows, qint64 AMaxBytes, qint64 AMaxValues = 0, qint64 AMaxMemory = 0)
  {
    FMaxRows = AMaxRows;
    FMaxBytes = AMaxBytes;
    FMaxValues = AMaxValues;
    FMaxMemory = AMaxMemory;
  }
  bool HasReadLimits() const { return FMaxRows > 0 || FMaxBytes > 0 || FMaxValues > 0 || FMaxMemory > 0; }
  // Told, while Open reads under a memory cap, how many bytes the result
  // holds so far, each time that has grown by a megabyte (for an engine
  // whose own working memory shares the cap).
  std::function<void(qint64 AHeldBytes)> OnReadMemory;

  // The small query interface the database layer hands around.
  TDataSet *Dataset() { return this; }
  void iSQL(const QString &ASQL) { SetSQL(ASQL); }
  bool iOpen();

protected:
  TSQLQueryBase() = default;

  struct TColumnInfo
  {
    QString Origin;        // the column's name in the update table
    bool Writable = false; // belongs to the update table
    QString Quoted;        // Origin quoted, made on first use (every post needs it)
  };

  // --- what each engine supplies
  virtual bool IsConnected() const = 0;
  virtual QString QuoteName(const QString &AName) const = 0;
  // The comparison of a key column with its bound value ("=", "IS").
  virtual QString KeyOperator() const = 0;
  // A field value in the form the engine binds.
  virtual QVariant BindValue(TFieldType AType, const QVariant &AValue) const = 0;
  // Runs an UPDATE or DELETE; returns the rows it changed.
  virtual qint64 ExecuteChange(const QString &ASQL, const QVariantList &AValues) = 0;
  // Runs an INSERT; returns the generated value of AKeyColumn when that is
  // not empty.
  virtual QVariant ExecuteInsert(const QString &ASQL, const QVariantList &AValues, const QString &AKeyColumn) = 0;
  // Runs an INSERT whose marks take the values of the fields AFields in
  // order; by default through ExecuteInsert. An engine may bind the
  // fields' cells itself and keep the statement for the next row.
  virtual QVariant ExecuteInsertFields(const QString &ASQL, const std::vector<int> &AFields,
                                       const QString &AKeyColumn);
  // Runs an UPDATE whose marks take the values of the fields AFields, then
  // the key fields' values as read; returns the rows it changed. By default
  // through ExecuteChange; an engine may bind the cells itself and keep the
  // statement for the next row.
  virtual qint64 ExecuteUpdateFields(const QString &ASQL, const std::vector<int> &AFields);
  // Called by SetSQL after the common part.
  virtual void SQLChanged() {}

  // --- helpers for the engines
  void CheckConnection() const;
  // The read counts of SetReadLimits: from zero as a result is read, one
  // row of AColumns values before it is stored, ABytes of text or blob
  // before they are copied. Raise ESQLReadLimit past a cap.
  void ResetReadCount();
  void CountReadRow(int AColumns);
  void CountReadBytes(qint64 ABytes);
  // Before a row is stored under a memory cap: AHeapBytes is what its texts
  // and blobs take on the heap (TextHeapBytes, BlobHeapBytes); the records'
  // own bytes come from the dataset.
  void CountReadMemory(qint64 AHeapBytes);
  // The heap block a QString of AUnits UTF-16 units, or a QByteArray of
  // ABytes, is given (header, end mark, the allocator's rounding); 0 for
  // none.
  static qint64 TextHeapBytes(qint64 AUnits);
  static qint64 BlobHeapBytes(qint64 ABytes);
  // FUpdateTable: the fixed one, else the single table all table columns
  // come from. False when no column tells its table.
  bool FindUpdateTable(const QStringList &AColumnTables);
  // Makes the fields unless the names are the same as before (field
  // pointers held by callers stay valid across Refresh). ARequired maps
  // folded origin names of the update table to their NOT NULL flag.
  void DefineFields(const QStringList &ANames, const std::function<TFieldType(int, int *)> &AType,
                    const QHash<QString, bool> &ARequired);
  // FKeyFields from the key columns; empty unless all are in the result.
  void MatchKeyFields(const QStringList &AKeyColumns);

  static bool IsDateTimeType(TFieldType AType);
  // A bindable value from a field's value form (dates are TDateTime numbers).
  static QVariant BindValueFor(TFieldType AType, const QVariant &AValue, bool ATimeAsText);
  // Date/time text in AFormat, "yyyy-MM-dd HH:mm:ss" or a bare date.
  static QDateTime DateTimeFromText(const QString &AText, Qt::DateFormat AFormat);

  void InternalPost(bool AInserting) override;
  void InternalDelete() override;

  QString FSQL;
  QHash<QString, QVariant> FNamedParams;
  QString FFixedUpdateTable;
  QString FUpdateTable;
  mutable std::vector<TColumnInfo> FColumns; // per field
  std::vector<int> FKeyFields;       // field indexes of the key columns
  int FGeneratedKeyField = -1;       // the field the engine numbers
  bool FGeneratedKeyUpdatable = false;

private:
  int FMaxRows = 0;
  qint64 FMaxBytes = 0;
  qint64 FMaxValues = 0;
  qint64 FMaxMemory = 0;
  qint64 FReadRows = 0;
  qint64 FReadBytes = 0;
  qint64 FReadValues = 0;
  qint64 FReadHeap = 0;
  qint64 FReportedMemory = 0;
  [[noreturn]] void RaiseReadLimit(const QString &AWhat) const;

  // The INSERT of the last post and the fields it names: rows that set the
  // same columns share the text.
  QString FInsertSQL;
  QString FInsertTable;
  std::vector<int> FInsertFields;
  // The same for the UPDATE of the last edit and the fields it sets.
  QString FUpdateSQL;
  QString FUpdateTableOfSQL;
  std::vector<int> FUpdateFields;
  std::vector<int> FPostFields;    // scratch of every post
  std::vector<int> FChangedFields; // scratch of every edit

  QString KeyCondition() const;
  const QString &QuotedOrigin(int AField) const;
  void CheckOneRowChanged(qint64 AChanges) const;
};

// For engines that bind only "?": ASQL with every ":name" outside literals,
// quoted names and comments turned into "?". AMarks gets one entry per "?"
// of the result, in order: the name (with its prefix) for a rewritten one,
// an empty text for a "?" that was there already.
//   "SELECT * FROM t WHERE a LIKE :s OR b LIKE :s AND c = ?"
//     -> "SELECT * FROM t WHERE a LIKE ? OR b LIKE ? AND c = ?", {":s", ":s", ""}
QString PositionalFromNamedParams(const QString &ASQL, QStringList &AMarks);
