#pragma once
// A dataset over an ODBC query, the counterpart of TSQLiteQuery: Open reads
// the result into the dataset's store; Post, Append and Delete write the
// current record back to one table (the update table) by its key, with
// bound parameters. A new row's generated key (identity) comes back into
// the key field.
//
//   TODBCQuery q(&db);
//   q.SetSQL("SELECT * FROM tPerson WHERE Name LIKE ?");
//   q.Params = {"Mü%"};
//   q.Open();
//   q.Edit(); q.FieldByName("Name").SetAsString("Müller"); q.Post();
//
// The update table is the one every table column of the result comes from
// (as the driver tells, else the single table after FROM); a joined result
// is read-only unless SetUpdateTableName names one. Only the columns of
// that table are written, and an edit writes only the columns whose value
// changed. A failed statement leaves the dataset in its edit state and
// raises EODBCError with the driver's message.
#include "platform/data/dataSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class TODBCConnection;
class TODBCStatement;

class TODBCQuery : public TDataSet
{
public:
  explicit TODBCQuery(TODBCConnection *AConnection = nullptr);
  ~TODBCQuery() override;

  TODBCConnection *Connection() const { return FConnection; }
  // Closes the query first.
  void SetConnection(TODBCConnection *AConnection);

  QString SQL() const { return FSQL; }
  // Closes the query and forgets the fields of the previous text.
  void SetSQL(const QString &ASQL);

  // Parameters ("?"), bound in order from 1.
  QVariantList Params;
  void ClearParams() { Params.clear(); }

  // Records read at most (0: all).
  int MaxRecords = 0;

  // Where posts and deletes go; found when the query opens unless set.
  QString UpdateTableName() const { return FUpdateTable; }
  void SetUpdateTableName(const QString &ATableName);
  QString FixedUpdateTableName() const { return FFixedUpdateTable; }
  // The update table's key columns, as fields of this dataset.
  QStringList KeyFields() const;
  // True when an update table with its key is known (open query).
  bool CanModify() const { return !FUpdateTable.isEmpty() && !FKeyFields.empty(); }

  // Reads the result again and goes back to the same record number.
  void Refresh();

  // The small query interface the database layer hands around.
  TDataSet *Dataset() { return this; }
  void iSQL(const QString &ASQL) { SetSQL(ASQL); }
  bool iOpen();

  // Leaves the connection: closes the query and forgets the connection.
  void Detach();

  // Called from the destructor, so an owner can drop its reference.
  std::function<void(TODBCQuery &)> OnDestroy;

  // How a field value is bound: dates as date/time values, Booleans as
  // bits, Currency as its amount, memos as text, blobs as bytes.
  static QVariant BindValueOf(const TField &AField);

protected:
  void InternalOpen() override;
  void InternalPost(bool AInserting) override;
  void InternalDelete() override;
  // The table of the first FROM when it is the only one ("" for joins).
  static QString SingleTableOf(const QString &ASQL);

private:
  struct TColumnInfo
  {
    QString Origin;        // the column's name in the update table
    bool Writable = false; // belongs to the update table
  };

  void CheckConnection() const;
  void FindUpdateTable(TODBCStatement &AQuery);
  void BuildFields(TODBCStatement &AQuery);
  QVariant ReadCell(const TField &AField, const QVariant &AValue) const;
  QString KeyCondition() const;
  void CheckOneRowChanged(qint64 AChanges) const;

  TODBCConnection *FConnection;
  QString FSQL;
  QString FFixedUpdateTable;
  QString FUpdateTable;
  std::vector<TColumnInfo> FColumns; // per field
  std::vector<int> FKeyFields;       // field indexes of the key columns
  int FAutoIncField = -1;            // the field the server numbers
};
