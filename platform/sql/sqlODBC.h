#pragma once
// ODBC connection over the driver manager's C API (unixODBC): connecting by
// attributes, statements with bound parameters, real transactions
// (autocommit off, SQLEndTran) and the drivers' diagnostics as text. Texts
// travel as UTF-8 through the narrow API, which every driver we use speaks
// (FreeTDS with ClientCharset=UTF-8, psqlODBC, the SQLite driver).
//
//   TODBCConnection db;
//   if (!db.Open(ODBCConnectionString({{"Driver", drv}, {"Server", host}})))
//     ... db.LastErrorMsg();
//   auto q = db.Prepare("SELECT Name FROM tPerson WHERE PersonID = ?");
//   q->Bind(1, id);
//   q->Execute();
//   while (q->Fetch()) name = q->Column(0).toString();
#include "platform/data/dataSet.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"
#include "platform/sql/sqlTransaction.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

// An ODBC error: the drivers' messages, the SQLSTATE of the first record and
// its native error number (as Code()).
class EODBCError : public ESQLError
{
public:
  EODBCError(const QString &AMessage, const QString &AState, int ANativeError,
             const QString &ASQL = QString());
  const QString &State() const { return FState; }

private:
  QString FState;
};

// One name=value attribute of a connection string.
using TODBCAttribute = QPair<QString, QString>;
using TODBCAttributes = QList<TODBCAttribute>;

// {value} with every "}" doubled, so ";", "=" and braces in a value cannot
// end it early or add attributes.
QString ODBCQuoteValue(const QString &AValue);
// How values are written: oqAlways braces every value; oqWhenNeeded only
// values that hold ";", braces or outer blanks, for drivers that do not read
// braces (the SQLite driver), where such a value then fails safely.
enum TODBCQuoting { oqAlways, oqWhenNeeded };
// name={value} items joined with ";"; an item with an empty value is left
// out (the drivers treat a missing and an empty attribute alike).
QString ODBCConnectionString(const TODBCAttributes &AAttributes, TODBCQuoting AQuoting = oqAlways);
// The attributes of a connection string, values unquoted; names as written.
TODBCAttributes ODBCParseConnectionString(const QString &AConnectionString);
// The connection string with the values of PWD and Password replaced by
// "***", for the rare place where one must be shown.
QString ODBCHidePassword(const QString &AConnectionString);

// What the server behind the driver is; decides the SQL of generated keys.
enum TODBCServerKind { oskOther, oskMSSQL, oskSQLite, oskPostgreSQL };

class TODBCConnection;

// The dataset field type of an ODBC column type, with the size of a text
// column in ASize (0 for other types); ADigits is the scale of a number.
TFieldType ODBCFieldType(short ASQLType, qulonglong AColumnSize, short ADigits, int *ASize = nullptr);

// A prepared statement. Values are bound, never pasted into the text.
class TODBCStatement
{
public:
  ~TODBCStatement();
  TODBCStatement(const TODBCStatement &) = delete;
  TODBCStatement &operator=(const TODBCStatement &) = delete;

  const QString &SQL() const { return FSQL; }
  TODBCConnection *Connection() const { return FConnection; }

  // Parameters are the "?" markers, numbered from 1. Null for an invalid
  // variant; bool as bit; integers as BIGINT; doubles; texts; byte arrays as
  // binary; QDate, QTime, QDateTime as date/time values; QUuid as braced text.
  // The values are kept until the next Bind or ClearBindings.
  void Bind(int AIndex, const QVariant &AValue);
  void BindAll(const QVariantList &AValues);
  void ClearBindings();

  // Seconds the driver lets the statement run before it gives up (0: no
  // limit); set before Execute.
  void SetQueryTimeout(int ASeconds);
  // Asks the driver to stop the statement that runs on another thread
  // (SQLCancel); what it was doing fails there.
  void Cancel();
  // Called with the size of each piece of text or binary data before it is
  // kept, so that a caller's cap applies before the copy (it may raise).
  std::function<void(qint64 ABytes)> OnReadBytes;

  // Runs the statement; true when its first result has columns. EODBCError
  // on failure.
  bool Execute();
  // The next row of the current result; false at its end.
  bool Fetch();
  // Moves to the next result of a batch ("INSERT ...; SELECT ..."); false
  // when there is none. True also for a result without columns (a count).
  bool NextResult();
  // Closes the cursor; the statement may be executed again.
  void CloseCursor();
  // Rows changed by the current result; -1 when the driver cannot tell.
  qint64 RowsAffected() const;

  // Columns of the current result.
  int ColumnCount() const { return int(FColumns.size()); }
  QString ColumnName(int AIndex) const;
  TFieldType ColumnFieldType(int AIndex, int *ASize = nullptr) const;
  // False only when the driver knows the column takes no Null.
  bool ColumnNullable(int AIndex) const;
  // The table and column a result column comes from, as far as the driver
  // tells (empty when it cannot or for expressions).
  QString ColumnBaseTable(int AIndex) const;
  QString ColumnBaseName(int AIndex) const;
  // The server numbers the column itself (identity, serial).
  bool ColumnAutoIncrement(int AIndex) const;
  // Value of the current row: invalid for NULL; qlonglong, double, bool,
  // QString, QByteArray, QDate, QTime or QDateTime by the column's type.
  QVariant Column(int AIndex) const;
  bool ColumnIsNull(int AIndex) const { return !Column(AIndex).isValid(); }
  const QVariantList &Row() const { return FRow; }

private:
  friend class TODBCConnection;
  struct TColumn
  {
    QString Name;
    short SQLType = 0;
    qulonglong Size = 0;
    short Digits = 0;
    short Nullable = 2; // SQL_NULLABLE_UNKNOWN
  };
  struct TParam;

  TODBCStatement(TODBCConnection *AConnection, void *AStmt, const QString &ASQL);
  void Check(short ARet, const char *AWhat);
  void DescribeResult();
  QVariant ReadColumn(int AIndex);

  TODBCConnection *FConnection;
  void *FStmt;
  QString FSQL;
  std::vector<std::unique_ptr<TParam>> FParams;
  std::vector<TColumn> FColumns;
  QVariantList FRow;
};

class TODBCConnection
{
public:
  TODBCConnection();
  ~TODBCConnection();
  TODBCConnection(const TODBCConnection &) = delete;
  TODBCConnection &operator=(const TODBCConnection &) = delete;

  // Connects with a full connection string (build it with
  // ODBCConnectionString); no dialog is ever shown. The string is not kept.
  // False with the driver's message in LastErrorMsg on failure.
  bool Open(const QString &AConnectionString);
  void Close();
  // Open, and the driver does not know the link to be lost.
  bool Connected() const;
  // Seconds to wait for the server while connecting (0: the driver's own).
  int LoginTimeout = 15;

  TODBCServerKind ServerKind() const { return FServerKind; }
  QString DBMSName() const { return FDBMSName; }
  QString DriverName() const { return FDriverName; }
  TSQLDialect Dialect() const { return FServerKind == oskSQLite ? sdSQLite : sdMSSQL; }

  // Runs one SQL text (a batch where the server takes one); rows are
  // discarded. False with the last error on failure.
  bool Execute(const QString &ASQL, const QVariantList &AParams = {});
  void ExecuteOrRaise(const QString &ASQL, const QVariantList &AParams = {});
  // Rows changed by the last Execute (-1 when unknown).
  qint64 RowsAffected() const { return FRowsAffected; }

  // A statement prepared on the server (or by the driver); EODBCError when
  // not connected or the driver refuses the text at once.
  std::unique_ptr<TODBCStatement> Prepare(const QString &ASQL);
  // The first column of the first row of the first result that has
  // columns (invalid when none); EODBCError on failure.
  QVariant QueryValue(const QString &ASQL, const QVariantList &AParams = {});

  // Runs an INSERT statement and returns the key the server generated for
  // it: in the same batch on SQL Server (SCOPE_IDENTITY() in a batch of its
  // own would be Null), by RETURNING on PostgreSQL, by last_insert_rowid()
  // on SQLite. Invalid when the server gave none. EODBCError on failure.
  QVariant InsertReturningKey(const QString &AInsertSQL, const QVariantList &AParams,
                              const QString &AKeyColumn);
  // The text InsertReturningKey runs for a server kind (empty when a second
  // statement fetches the key).
  static QString InsertReturningKeySQL(TODBCServerKind AKind, const QString &AInsertSQL,
                                       const QString &AKeyColumn);

  // Transactions nest: the outermost level switches autocommit off and is
  // ended by SQLEndTran, which switches it back on; an inner level is a
  // savepoint in the server's syntax (SAVEPOINT on PostgreSQL and SQLite,
  // SAVE TRANSACTION on SQL Server, told by the DBMS name). An inner
  // rollback undoes only its own work. Commit and rollback raise ESQLError
  // when no level is open; a failed commit leaves its level open for the
  // caller's rollback.
  bool InTransaction() const { return FInTransaction; }
  int TransactionLevel() const { return FLevels.Level(); }
  bool TransBegin();
  bool TransCommit();
  bool TransRollback();

  // What the driver's catalogue (SQLColumns, SQLPrimaryKeys, SQLStatistics,
  // SQLForeignKeys) tells of a table. Names are as the server keeps them.
  struct TColumnInfo
  {
    QString Name;
    QString TypeName;  // the server's name of the type ("int identity", "varchar")
    short SQLType = 0; // the ODBC type (SQL_VARCHAR, ...)
    qint64 ColumnSize = 0;
    int DecimalDigits = 0;
    int Nullable = -1; // 1 yes, 0 no, -1 unknown
    bool HasDefault = false;
  };
  struct TIndexInfo
  {
    QString Name;
    QStringList Columns; // in key order
    bool Unique = false;
  };
  struct TForeignKeyInfo
  {
    QString Name; // empty when the driver tells none
    QStringList Columns;
    QString RefTable;
    QStringList RefColumns; // matching Columns
    // The ODBC rules: 0 cascade, 1 restrict, 2 set null, 3 no action, 4 set
    // default; -1 when the driver tells none.
    int UpdateRule = -1;
    int DeleteRule = -1;
  };
  // The columns of a table in their order; empty when the table is unknown.
  QList<TColumnInfo> Columns(const QString &ATable);
  // The primary key columns of a table in key order.
  QStringList PrimaryKey(const QString &ATable);
  // The name of the table's primary key; empty when it has none or the
  // driver tells no name of the schema's (SQLite keeps none).
  QString PrimaryKeyName(const QString &ATable);
  // The table's indexes in name order (the table's statistics row left
  // out). The index behind a primary key is among them where the server
  // keeps one.
  QList<TIndexInfo> Indexes(const QString &ATable);
  // The table's foreign keys, one per constraint, in the order the driver
  // lists them.
  QList<TForeignKeyInfo> ForeignKeys(const QString &ATable);
  // The columns of a table whose values the server numbers itself
  // (identity, serial), as the driver describes an empty result of the
  // table; the catalogue does not tell them on every server.
  QStringList AutoIncrementColumns(const QString &ATable);
  // A name quoted with the driver's identifier quote (plain when the driver
  // has none), for servers QuoteName leaves plain.
  QString QuoteIdentifier(const QString &AName) const;
  // A name quoted for the server: [name] on SQL Server, "name" on SQLite,
  // plain elsewhere.
  QString QuoteName(const QString &AName) const;

  // User tables (no system tables), in name order.
  QStringList TableNames();
  // Whether the named column of a table is nullable: 1 yes, 0 no, -1 unknown.
  int ColumnNullable(const QString &ATable, const QString &AColumn);

  int LastError() const { return FLastError; }
  const QString &LastErrorMsg() const { return FLastErrorMsg; }
  const QString &LastSQLState() const { return FLastSQLState; }
  void ClearLastError();

  // Readable text of the diagnostic records of a handle (one line each).
  // Raises nothing; used by the statements.
  QString Diagnostics(short AHandleType, void *AHandle, QString *AState = nullptr,
                      int *ANative = nullptr) const;
  void *Handle() const { return FDbc; }

private:
  friend class TODBCStatement;
  void SetLastError(int ACode, const QString &AMsg, const QString &AState = QString());
  // Notes a lost link from the SQLSTATE of a failure.
  void NoteState(const QString &AState);
  [[noreturn]] void Raise(short AHandleType, void *AHandle, const QString &ASQL);
  bool SetAutoCommit(bool AOn);
  void ReadServerInfo();
  bool BeginOuter();
  // Runs a text unprepared. Savepoint statements go this way: a driver
  // that keeps savepoints of its own (psqlODBC's per-statement rollback)
  // only notices ours in a plain query.
  bool ExecuteDirect(const QString &ASQL);
  // SQLEndTran with SQL_COMMIT or SQL_ROLLBACK.
  bool EndOuter(short ACompletion);

  // A statement holding the result of a catalogue function, which ACall
  // runs on the statement handle it gets. Null when the driver refuses it,
  // or EODBCError with ARaise.
  std::unique_ptr<TODBCStatement> Catalogue(const QString &AFunction, const std::function<short(void *)> &ACall,
                                            bool ARaise = false);

  void *FEnv = nullptr;
  void *FDbc = nullptr;
  bool FOpen = false;
  bool FLost = false;
  bool FInTransaction = false;
  TODBCServerKind FServerKind = oskOther;
  QString FDBMSName;
  QString FDriverName;
  QString FIdentifierQuote;
  qint64 FRowsAffected = -1;
  int FLastError = 0;
  QString FLastErrorMsg;
  QString FLastSQLState;
  TSQLTransactionLevels FLevels;
};

// Rolls back unless committed.
class TODBCTransaction
{
public:
  explicit TODBCTransaction(TODBCConnection &AConnection);
  ~TODBCTransaction();
  TODBCTransaction(const TODBCTransaction &) = delete;
  TODBCTransaction &operator=(const TODBCTransaction &) = delete;
  void Commit(); // EODBCError when the commit fails
  void Rollback();

private:
  TODBCConnection &FConnection;
  bool FOpen;
};
