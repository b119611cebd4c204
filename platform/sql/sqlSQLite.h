#pragma once
// SQLite connection over the C API: opening a database file, running SQL
// texts, prepared statements with bound parameters, transactions and
// savepoints. Not QtSql, because its connections are tied to the thread that
// opened them and it hides the backup API, functions and collations.
//
//   TSQLiteConnection db;
//   if (!db.Open(file)) ... db.LastErrorMsg();
//   auto q = db.Prepare("SELECT Name FROM tPerson WHERE PersonID = ?");
//   q->Bind(1, id);
//   while (q->Step()) name = q->Column(0).toString();
#include "platform/data/dataSet.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/sql/sqlTransaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite error: the engine's message, its extended result code and the
// SQL text it happened in.
class ESQLError : public Exception
{
public:
  ESQLError(const QString &AMessage, int ACode, const QString &ASQL = QString());
  int Code() const { return FCode; }
  const QString &SQL() const { return FSQL; }

private:
  int FCode;
  QString FSQL;
};

// A result larger than the read limits of its query (SetReadLimits), or a
// value larger than the connection allows: raised before it is copied.
class ESQLReadLimit : public ESQLError
{
public:
  explicit ESQLReadLimit(const QString &AMessage, const QString &ASQL = QString(), bool AMemory = false);
  // The memory the result would hold was over the cap (code SQLITE_NOMEM).
  bool IsMemory() const { return FMemory; }

private:
  bool FMemory;
};

enum TSQLiteOpenFlag {
  sofReadWrite = 0,
  sofCreate = 1,   // create the file when it does not exist
  sofReadOnly = 2,
  // Read-only, and nobody changes the file while it is open (a delivered
  // store): no locks, and no journal or WAL files appear beside it.
  sofImmutable = 4,
};
using TSQLiteOpenFlags = int;

class TSQLiteConnection;

// A prepared statement. Values are bound, never pasted into the text.
class TSQLiteStatement
{
public:
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement &) = delete;
  TSQLiteStatement &operator=(const TSQLiteStatement &) = delete;

  sqlite3_stmt *Handle() const { return FStmt; }
  QString SQL() const;

  // Parameters are numbered from 1; names include their prefix (":name").
  int ParamCount() const;
  int ParamIndex(const QString &AName) const; // 0 when unknown
  // Null for an invalid variant; bool as 0/1; integers, doubles, texts and
  // byte arrays as themselves; QDate/QDateTime as ISO text; QUuid braced.
  void Bind(int AIndex, const QVariant &AValue);
  void Bind(const QString &AName, const QVariant &AValue); // ESQLError for an unknown name
  void BindAll(const QVariantList &AValues);
  void BindInt64(int AIndex, qint64 AValue);
  void BindDouble(int AIndex, double AValue);
  void ClearBindings();
  // Back to before the first row; bindings stay.
  void Reset();

  // True when a row is ready, false when the statement is done; ESQLError on
  // failure (the statement is reset then).
  bool Step();
  // Steps until done; returns the number of rows changed.
  int Execute();

  int ColumnCount() const;
  QString ColumnName(int AIndex) const;
  // The declared type of a result column of a table ("VARCHAR(50)"), empty
  // for expressions.
  QString ColumnDeclType(int AIndex) const;
  // The table a result column comes from, empty for expressions.
  QString ColumnTableName(int AIndex) const;
  QString ColumnOriginName(int AIndex) const;
  // The field type from the declared type (see FieldTypeOfDeclType).
  TFieldType ColumnFieldType(int AIndex, int *ASize = nullptr) const;

  // Value of the current row: invalid for NULL, qlonglong, double, QString
  // or QByteArray by the value's storage class.
  QVariant Column(int AIndex) const;
  bool ColumnIsNull(int AIndex) const;
  QVariantList Row() const;

private:
  friend class TSQLiteConnection;
  TSQLiteStatement(TSQLiteConnection *AConnection, sqlite3_stmt *AStmt);
  [[noreturn]] void Raise(int ACode) const;
  void CheckBind(int ACode, int AIndex) const;

  TSQLiteConnection *FConnection;
  sqlite3_stmt *FStmt;
};

class TSQLiteConnection
{
public:
  TSQLiteConnection();
  ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection &) = delete;
  TSQLiteConnection &operator=(const TSQLiteConnection &) = delete;

  // Opens AFileName; without sofCreate a missing file is an error rather
  // than a new empty database. Foreign keys are switched on, extended result
  // codes and a busy timeout set. False with the last error on failure.
  bool Open(const QString &AFileName, TSQLiteOpenFlags AFlags = sofReadWrite);
  void Close();
  bool Connected() const { return FDB != nullptr; }
  const QString &FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  sqlite3 *Handle() const { return FDB; }

  // Runs a text of one or several statements; rows are discarded. False
  // with the last error on failure; statements before the failing one stay
  // done. A text that opened a transaction and failed before closing it is
  // rolled back, and the foreign-key switch is put back as it was, so a
  // failed script leaves the connection as it found it.
  bool Execute(const QString &ASQL);
  // One statement with bound parameters.
  bool Execute(const QString &ASQL, const QVariantList &AParams);
  // As Execute, but raises ESQLError.
  void ExecuteOrRaise(const QString &ASQL);
  void ExecuteOrRaise(const QString &ASQL, const QVariantList &AParams);

  // Prepares one statement; ESQLError for a syntax error, for a text that
  // holds more than blanks, comments and semicolons after it, or when not
  // connected.
  std::unique_ptr<TSQLiteStatement> Prepare(const QString &ASQL);
  // The same for SQL from outside that may only read: one statement that
  // neither writes (sqlite3_stmt_readonly) nor touches the connection
  // (ATTACH, DETACH, transactions, savepoints, PRAGMA, REINDEX, which the
  // engine counts as read-only), and that calls only the engine's core
  // scalar, math, date, aggregate and window functions (none that reaches
  // outside: no fts3_tokenizer, load_extension, sqlite_log; no glob, whose
  // one call can outrun any deadline). Refused with
  // ESQLError SQLITE_AUTH whose message is the German reason; nothing has
  // run then.
  std::unique_ptr<TSQLiteStatement> PrepareReadOnly(const QString &ASQL);
  // The first column of the first row (invalid when there is none).
  QVariant QueryValue(const QString &ASQL, const QVariantList &AParams = {});

  qint64 LastInsertRowId() const;
  int Changes() const;

  // Transactions nest: the outermost level is the real transaction,
  // begun IMMEDIATE (the write lock is taken at once, so two writers wait on
  // the busy timeout instead of one failing as "database is locked"), an
  // inner level a savepoint. An inner rollback undoes only its own work.
  // Commit and rollback raise ESQLError when no level is open; a failed
  // commit leaves its level open for the caller's rollback.
  bool InTransaction() const;
  int TransactionLevel() const { return FLevels.Level(); }
  bool TransBegin();
  bool TransCommit();
  bool TransRollback();
  // Savepoints nest inside or outside a transaction.
  bool Savepoint(const QString &AName);
  bool ReleaseSavepoint(const QString &AName);
  // Rolls back to the savepoint and releases it.
  bool RollbackToSavepoint(const QString &AName);

  bool ForeignKeysEnabled();

  // User tables (no sqlite_ tables), in name order.
  QStringList TableNames();
  // Views and triggers as "view <name>" and "trigger <name>", at most
  // AMax of them. Files of our own have none, and reading a table that is
  // really a (recursive) view, or writing one with a trigger, can do
  // anything: files from outside that have some are refused.
  QStringList ViewsAndTriggers(int AMax = 10);
  // The longest text or blob a statement may make or read on this
  // connection (SQLITE_LIMIT_LENGTH); anything longer fails with
  // SQLITE_TOOBIG instead of being allocated.
  void SetMaxValueLength(int ABytes);
  int MaxValueLength() const;
  // For SQL from outside: instr, replace and ltrim/rtrim/trim with a set of
  // characters in versions whose time is linear in their texts and that
  // ask the progress handler's function as they go (sqlBoundedFunctions.h),
  // as LIKE always does. False when the engine refuses.
  bool RegisterBoundedFunctions();
  // Asked every AInstructions steps of the engine while a statement of this
  // connection runs, on the thread that runs it, and by the program's own
  // functions during one long call: true stops the statement with
  // SQLITE_INTERRUPT. An empty function removes it.
  void SetProgressHandler(std::function<bool()> AStop, int AInstructions = 1000);
  // Stops the statement running on this connection, from any thread
  // (sqlite3_interrupt): it ends with SQLITE_INTERRUPT at its next step.
  void Interrupt();
  const std::function<bool()> &ProgressHandler() const { return FProgressHandler; }
  bool TableExists(const QString &ATableName);

  int LastError() const { return FLastError; }
  const QString &LastErrorMsg() const { return FLastErrorMsg; }
  void ClearLastError();

  // The engine's current message, with the statement it concerns.
  QString EngineMessage(int ACode, const QString &ASQL = QString()) const;

private:
  void SetLastError(int ACode, const QString &AMsg);
  // The first statement of ASQL; AMore tells whether another follows.
  std::unique_ptr<TSQLiteStatement> PrepareFirst(const QString &ASQL, bool &AMore);
  bool RunScript(const QString &ASQL, QString &AError, int &ACode);

  sqlite3 *FDB = nullptr;
  QString FFileName;
  bool FReadOnly = false;
  int FLastError = 0;
  QString FLastErrorMsg;
  TSQLTransactionLevels FLevels;
  std::function<bool()> FProgressHandler;
};

// While it lives the engine may take at most AHeadroom bytes of heap more
// than it holds now (sqlite3_hard_heap_limit64); past that an allocation
// fails and the statement ends with SQLITE_NOMEM. The limit is the
// process's, not a connection's: meant for one bounded statement at a
// time while nothing else leans on the engine. A lower limit already set
// stays; the one before comes back at the end.
class TSQLiteHeapLimit
{
public:
  explicit TSQLiteHeapLimit(qint64 AHeadroom);
  ~TSQLiteHeapLimit();
  // From now on at most AHeadroom bytes more than at the start (at least
  // one byte; a lower limit set before stays).
  void SetHeadroom(qint64 AHeadroom);
  TSQLiteHeapLimit(const TSQLiteHeapLimit &) = delete;
  TSQLiteHeapLimit &operator=(const TSQLiteHeapLimit &) = delete;

private:
  qint64 FPrevious = 0;
  qint64 FBase = 0;
};

// Rolls back unless committed: a failure between begin and commit, also
// by exception, leaves the database as it was.
class TSQLiteTransaction
{
public:
  explicit TSQLiteTransaction(TSQLiteConnection &AConnection);
  ~TSQLiteTransaction();
  TSQLiteTransaction(const TSQLiteTransaction &) = delete;
  TSQLiteTransaction &operator=(const TSQLiteTransaction &) = delete;
  void Commit(); // ESQLError when the commit fails
  void Rollback();

private:
  TSQLiteConnection &FConnection;
  bool FOpen;
};
