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
#include "sqlQueryBase.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TSQLiteConnection;
class TSQLiteStatement;

class TSQLiteQuery : public TSQLQueryBase
{
public:
  explicit TSQLiteQuery(TSQLiteConnection *AConnection = nullptr);
  ~TSQLiteQuery() override;

  TSQLiteConnection *Connection() const { return FConnection; }
  // Closes the query first.
  void SetConnection(TSQLiteConnection *AConnection);

  // Params also bind "?1"-style marks. SetParam names bind natively, also
  // with SQLite's other prefixes ("@name", "$name").

  // Finalises the cached statements (before the connection closes); the
  // rows already read stay.
  void ReleaseStatements();
  // Leaves the connection: closes the query and forgets the connection,
  // for when its owner goes away first.
  void Detach();

  // SQL from outside (a report template): prepared as one statement that
  // only reads (TSQLiteConnection::PrepareReadOnly), and the result is
  // never written back. Set before opening.
  void SetReadOnlySQL(bool AValue) { FReadOnlySQL = AValue; }
  bool ReadOnlySQL() const { return FReadOnlySQL; }
  // SetReadLimits (TSQLQueryBase) caps what Open reads; a result column's
  // type is taken from the first row's storage class, never from a copy of
  // its value.

  // Called from the destructor, so an owner can drop its reference.
  std::function<void(TSQLiteQuery &)> OnDestroy;

  // How a field value is bound: dates as ISO text, Booleans 0/1, Currency
  // as its amount, memos as text, blobs as bytes.
  static QVariant BindValueOf(const TField &AField);

protected:
  void InternalOpen() override;
  void InternalClose() override;
  void SQLChanged() override { FRecordsBefore = 0; }

  bool IsConnected() const override;
  QString QuoteName(const QString &AName) const override;
  // IS also matches a Null key value.
  QString KeyOperator() const override { return QStringLiteral("IS"); }
  QVariant BindValue(TFieldType AType, const QVariant &AValue) const override;
  qint64 ExecuteChange(const QString &ASQL, const QVariantList &AValues) override;
  QVariant ExecuteInsert(const QString &ASQL, const QVariantList &AValues, const QString &AKeyColumn) override;
  QVariant ExecuteInsertFields(const QString &ASQL, const std::vector<int> &AFields,
                               const QString &AKeyColumn) override;
  qint64 ExecuteUpdateFields(const QString &ASQL, const std::vector<int> &AFields) override;

private:
  TSQLiteStatement &Statement(const QString &ASQL);
  // The cached statement of ASQL, kept in AStatement while the text stays.
  TSQLiteStatement &KeptStatement(const QString &ASQL, std::shared_ptr<TSQLiteStatement> &AStatement,
                                  QString &AStatementSQL);
  // A field's value bound in its stored form, without a variant.
  void BindField(TSQLiteStatement &AStatement, int AMark, const TField &AField) const;
  void BuildFields(TSQLiteStatement &AQuery);
  QVariant ReadCell(const TField &AField, TSQLiteStatement &AQuery, int AColumn) const;

  void DropStatements();

  TSQLiteConnection *FConnection;
  QHash<QString, std::shared_ptr<TSQLiteStatement>> FStatements;
  // The INSERT of the last appended row, found again without hashing its text.
  std::shared_ptr<TSQLiteStatement> FInsertStatement;
  QString FInsertStatementSQL;
  // Likewise the UPDATE of the last edited row.
  std::shared_ptr<TSQLiteStatement> FUpdateStatement;
  QString FUpdateStatementSQL;
  // Records the query held when it closed: opened again with the same text,
  // it makes room for as many at once.
  int FRecordsBefore = 0;
  bool FReadOnlySQL = false;
};
