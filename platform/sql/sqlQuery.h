#pragma once
// A dataset over an SQLite query: Open reads the result into the dataset's
// store; Post, Append and Delete write the current record back to one
// table (the update table) by its key, with bound parameters. A new row's
// generated key (the rowid) comes back into the key field.
//
//   TSQLiteQuery q(&db);
//   q.SetSQL("SELECT * FROM tPerson WHERE Name LIKE ?");
//   q.Params = {"Mü%"};
//   q.Open();
//   q.Edit(); q.FieldByName("Name").SetAsString("Müller"); q.Post();
//
// The update table is the one every table column of the result comes
// from; a joined result is read-only unless SetUpdateTableName names one.
// Only the columns of that table are written, and an edit writes only the
// columns whose value changed. A failed statement leaves the dataset in
// its edit state and raises ESQLError with the engine's message.
#include "platform/data/dataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class TSQLiteConnection;
class TSQLiteStatement;

class TSQLiteQuery : public TDataSet
{
public:
  explicit TSQLiteQuery(TSQLiteConnection *AConnection = nullptr);
  ~TSQLiteQuery() override;

  TSQLiteConnection *Connection() const { return FConnection; }
  // Closes the query first.
  void SetConnection(TSQLiteConnection *AConnection);

  QString SQL() const { return FSQL; }
  // Closes the query and forgets the fields of the previous text.
  void SetSQL(const QString &ASQL);

  // Positional parameters ("?", "?1"), bound in order from 1.
  QVariantList Params;
  // Named parameters (":name", "@name", "$name"), with their prefix.
  void SetParam(const QString &AName, const QVariant &AValue) { FNamedParams.insert(AName, AValue); }
  void ClearParams();

  // Where posts and deletes go; found when the query opens unless set.
  QString UpdateTableName() const { return FUpdateTable; }
  void SetUpdateTableName(const QString &ATableName) { FFixedUpdateTable = ATableName; }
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

  // Finalises the cached statements (before the connection closes); the
  // rows already read stay.
  void ReleaseStatements();
  // Leaves the connection: closes the query and forgets the connection,
  // for when its owner goes away first.
  void Detach();

  // Called from the destructor, so an owner can drop its reference.
  std::function<void(TSQLiteQuery &)> OnDestroy;

  // How a field value is bound: dates as ISO text, Booleans 0/1, Currency
  // as its amount, memos as text, blobs as bytes.
  static QVariant BindValueOf(const TField &AField);

protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost(bool AInserting) override;
  void InternalDelete() override;

private:
  struct TColumnInfo
  {
    QString Table;    // the column's table, empty for expressions
    QString Origin;   // the column's name in its table
    bool Writable = false; // belongs to the update table
  };

  TSQLiteStatement &Statement(const QString &ASQL);
  void CheckConnection() const;
  void FindUpdateTable(TSQLiteStatement &AQuery);
  void BuildFields(TSQLiteStatement &AQuery);
  QVariant ReadCell(const TField &AField, TSQLiteStatement &AQuery, int AColumn) const;
  QString KeyCondition() const;
  void CheckOneRowChanged(int AChanges) const;

  TSQLiteConnection *FConnection;
  QString FSQL;
  QHash<QString, QVariant> FNamedParams;
  QString FFixedUpdateTable;
  QString FUpdateTable;
  std::vector<TColumnInfo> FColumns; // per field
  std::vector<int> FKeyFields;       // field indexes of the key columns
  int FRowIdField = -1;              // the field of an INTEGER PRIMARY KEY
  QHash<QString, std::shared_ptr<TSQLiteStatement>> FStatements;
};
