#pragma once
// Copies every row of one open dataset into another under new keys: the
// destination numbers its key itself, the old and new keys go to a log, and
// fields can be left out, given fixed values, remapped through the logs of
// tables copied before, used as row filters, and a tree's parent field is
// remapped in a second pass once all new keys are known.
//
//   auto Src = Data.CreateQuery("SELECT * FROM tArbeitsposition WHERE FkObjektVertrag = ?", {Old});
//   auto Dst = Data.CreateQuery("SELECT * FROM tArbeitsposition WHERE FkObjektVertrag = ?", {New});
//   TCopyRecordLog Log("ArbeitspositionID");
//   TCopyRecords C;
//   C.SetSource(Src.get()); C.SetDestination(Dst.get());
//   C.SetKeyFieldName("ArbeitspositionID"); C.SetParentFieldName("FkOrdner"); C.SetLog(&Log);
//   C.AddChange("FkObjektVertrag", New);
//   if (C.Execute() != 0) ... C.LastError
//
// Columns are matched by position: both sides list the same fields in the
// same order (SELECT * of one table). A caller that needs all or nothing
// runs Execute inside a transaction. Neither the datasets nor the logs are
// owned.
#include "database/uCopyRecordLog.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

class TDataSet;
class TField;

// crfInclude drops rows whose referenced row was copied; crfExclude keeps
// only those.
enum TCopyRecordsFilter { crfInclude = 0, crfExclude = 1 };

// What a foreign key does beyond its log (AddForeignKey).
struct TCopyRecordsKeyRule
{
  // The column keeps codes beside its keys: a value of 0 or below names no
  // row and is copied as it is.
  bool KeepCodes = false;
  // The column holds a key only in rows whose WhenField holds WhenValue (as
  // text); other rows copy it as it is. Empty: in every row.
  QString WhenField = QString();
  QString WhenValue = QString();
};

class TCopyRecords
{
public:
  // More source fields than this are refused.
  static constexpr int MaxFields = 100;

  TCopyRecords() = default;
  TCopyRecords(const TCopyRecords &) = delete;
  TCopyRecords &operator=(const TCopyRecords &) = delete;

  TDataSet *Source() const { return FSource; }
  void SetSource(TDataSet *AValue) { FSource = AValue; }
  TDataSet *Destination() const { return FDestination; }
  void SetDestination(TDataSet *AValue) { FDestination = AValue; }
  QString KeyFieldName() const { return FKeyFieldname; }
  void SetKeyFieldName(const QString &AValue) { FKeyFieldname = AValue; }
  // A field of the same table that holds the parent's key (a tree).
  QString ParentFieldName() const { return FParentFieldName; }
  void SetParentFieldName(const QString &AValue) { FParentFieldName = AValue; }
  TCopyRecordLog *Log() const { return FLog; }
  void SetLog(TCopyRecordLog *AValue) { FLog = AValue; }
  // The message of the exception that stopped the last Execute.
  QString LastError;

  // The field keeps what a new row has (its default). Empty names are ignored.
  void ExcludeField(const QString &AFieldName);
  // A value written into every copied row, kept as text (ValueText). An
  // empty value clears the field (Null for all but text fields); a later
  // call for the same field replaces the value.
  void AddChange(const QString &AFieldName, const QVariant &ANewValue);
  // The field's old value is replaced by its new key in ACopyRecordLog; a
  // value the log does not know leaves the field as the new row has it. A
  // null log stands for a table that was not copied: no value has a new key.
  void AddForeignKey(const QString &AFieldName, TCopyRecordLog *ACopyRecordLog, const TCopyRecordsKeyRule &ARule = {});
  void AddForeignFilter(const QString &AFieldName, TCopyRecordLog *ACopyRecordLog, TCopyRecordsFilter AMode);

  // 0 done; -1 no source, source closed, more than MaxFields fields, or a
  // destination with another field count (nothing written); -3 an
  // exception stopped the copy (LastError): rows posted before stay, the
  // failing row's insert is cancelled and the destination browses.
  int Execute();

  // How long the last Execute spent in the parent pass (benchmarks).
  qint64 SecondPassNSecs() const { return FSecondPassNSecs; }

  // The text a fixed value is kept as, which any field reads back as the
  // same value: floats in the shortest exact form, dates as date and time,
  // Booleans "True"/"False", Currency with four decimals at most. Null ""
  static QString ValueText(const QVariant &AValue);
  // Writes a text made by ValueText into AField; "" clears it.
  static void SetFieldText(TField &AField, const QString &AText);

private:
  // Reads the rules for the same copy done set-wise.
  friend class TCopyRecordsSQLite;

  struct TFilterEntry
  {
    QString FieldName;
    TCopyRecordsFilter Mode;
    TCopyRecordLog *Log;
  };
  struct TForeignKeyEntry
  {
    QString FieldName;
    TCopyRecordLog *Log;
    TCopyRecordsKeyRule Rule;
  };
  int WriteDestination(int AFieldCount);
  void ReparentCopies();

  TDataSet *FSource = nullptr;
  TDataSet *FDestination = nullptr;
  QString FKeyFieldname;
  QString FParentFieldName;
  TCopyRecordLog *FLog = nullptr;
  std::vector<std::pair<QString, QString>> FChanges; // field -> value text, in the order added
  std::vector<TForeignKeyEntry> FForeignKey;
  QStringList FExcludeFields;
  std::vector<TFilterEntry> FFilter;
  // Old key -> new key of the rows this copy inserted, for the second pass.
  QHash<QString, QString> FParentMap;
  // New keys (folded) of the copies the second pass has to look at.
  std::vector<QString> FPendingKeys;
  // Copies whose parent was mapped as they were written: new key (folded),
  // parent as read. Looked at again only when an old key came twice.
  std::vector<std::pair<QString, QString>> FEarlyParents;
  bool FOldKeyRepeated = false;
  qint64 FSecondPassNSecs = 0;
};
