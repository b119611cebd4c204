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
// raises EODBCError with the driver's message. Named parameters (SetParam)
// are turned into "?" marks before the text goes to the driver.
#include "sqlQueryBase.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>

class TODBCConnection;
class TODBCStatement;

class TODBCQuery : public TSQLQueryBase
{
public:
  explicit TODBCQuery(TODBCConnection *AConnection = nullptr);
  ~TODBCQuery() override;

  TODBCConnection *Connection() const { return FConnection; }
  // Closes the query first.
  void SetConnection(TODBCConnection *AConnection);

  // Records read at most (0: all).
  int MaxRecords = 0;
  // For SQL from outside: seconds the driver lets it run (0: no limit), a
  // check asked before every row (true stops the read with EODBCError
  // HY008), and SetReadLimits, whose text is counted as the driver hands
  // it over.
  int QueryTimeout = 0;
  std::function<bool()> StopCheck;
  // Stops a running Open from another thread (the driver's SQLCancel);
  // nothing when none runs.
  void Cancel();

  // An open query takes the new table at once.
  void SetUpdateTableName(const QString &ATableName) override;

  // Leaves the connection: closes the query and forgets the connection.
  void Detach();

  // Called from the destructor, so an owner can drop its reference.
  std::function<void(TODBCQuery &)> OnDestroy;

  // How a field value is bound: dates as date/time values, Booleans as
  // bits, Currency as its amount, memos as text, blobs as bytes.
  static QVariant BindValueOf(const TField &AField);

protected:
  void InternalOpen() override;
  // The table of the first FROM when it is the only one ("" for joins).
  static QString SingleTableOf(const QString &ASQL);

  bool IsConnected() const override;
  QString QuoteName(const QString &AName) const override;
  QString KeyOperator() const override { return QStringLiteral("="); }
  QVariant BindValue(TFieldType AType, const QVariant &AValue) const override;
  qint64 ExecuteChange(const QString &ASQL, const QVariantList &AValues) override;
  QVariant ExecuteInsert(const QString &ASQL, const QVariantList &AValues, const QString &AKeyColumn) override;
  // The key and table found for the previous text no longer apply.
  void SQLChanged() override;

private:
  void BuildFields(TODBCStatement &AQuery);
  QVariant ReadCell(const TField &AField, const QVariant &AValue) const;

  TODBCConnection *FConnection;
  // The statement of a running Open, for Cancel.
  std::mutex FRunningLock;
  TODBCStatement *FRunning = nullptr;
};
