/*
 * Wraps the SQLite C library for the program. TSQLiteStatement owns one prepared statement; it
 * binds values, steps through rows and reads columns into QVariants. TSQLiteConnection opens a
 * database file with fixed settings (foreign keys, strict double quotes, German text functions,
 * busy timeout). It runs scripts and single statements, and turns engine failures into ESQLError
 * or into a stored last-error code and message. PrepareReadOnly installs an authorizer only while
 * a text is prepared, so text from outside may only read and call listed functions. Transactions
 * go through the level object whose engine callbacks the constructor wires to
 * BEGIN/COMMIT/ROLLBACK; TSQLiteTransaction rolls back when destroyed uncommitted, and
 * TSQLiteHeapLimit narrows the library's process-wide hard heap limit for its lifetime.
 */
#include "sqlSQLite.h"

#include "sqlBoundedFunctions.h"
#include "sqlCollation.h"
#include "sqlDialect.h"
#include "platform/rtl/rtlGuid.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <sqlite3.h>

namespace {

// Files may lie on network shares that another program holds for a moment.
constexpr int kBusyTimeoutMs = 10000;

// A null pointer, which SQLite returns for missing names or messages, gives a null QString, so
// callers test isEmpty for both the missing and the empty case.
QString FromUtf8(const char *AText)
{
  return AText ? QString::fromUtf8(AText) : QString();
}

// Collapses all runs of whitespace and cuts to 300 characters plus "...", so a 1000-character
// statement in a message shows only its first 300 characters.
QString ShortSQL(const QString &ASQL)
{
  const QString s = ASQL.simplified();
  return s.size() > 300 ? s.left(300) + QStringLiteral("...") : s;
}

} // namespace

// ------------------------------------------------------------ ESQLError

ESQLError::ESQLError(const QString &AMessage, int ACode, const QString &ASQL)
    : Exception(AMessage), FCode(ACode), FSQL(ASQL)
{
}

// The memory cap is reported with SQLITE_NOMEM and every other cap with SQLITE_TOOBIG, so a caller
// reading only Code() can still tell them apart.
ESQLReadLimit::ESQLReadLimit(const QString &AMessage, const QString &ASQL, bool AMemory)
    : ESQLError(AMessage, AMemory ? SQLITE_NOMEM : SQLITE_TOOBIG, ASQL), FMemory(AMemory)
{
}

// ------------------------------------------------------- TSQLiteStatement

TSQLiteStatement::TSQLiteStatement(TSQLiteConnection *AConnection, sqlite3_stmt *AStmt)
    : FConnection(AConnection), FStmt(AStmt)
{
}

TSQLiteStatement::~TSQLiteStatement()
{
  // Finalizing a null handle does nothing, and finalizing releases the statement's hold on the
  // connection, which Close may be waiting for.
  sqlite3_finalize(FStmt);
}

QString TSQLiteStatement::SQL() const
{
  // Reads the text back from the handle, so it is only the first statement of what was prepared.
  return FromUtf8(sqlite3_sql(FStmt));
}

void TSQLiteStatement::Raise(int ACode) const
{
  // EngineMessage reads the connection's current message, so this must run before anything else
  // uses the connection.
  throw ESQLError(FConnection->EngineMessage(ACode, SQL()), ACode, SQL());
}

void TSQLiteStatement::CheckBind(int ACode, int AIndex) const
{
  // SQLITE_RANGE means the index lies outside 1..ParamCount; it gets its own message naming the
  // index instead of the engine's generic text.
  if (ACode == SQLITE_RANGE)
    throw ESQLError(QStringLiteral("Parameter %1 gibt es nicht in: %2").arg(AIndex).arg(ShortSQL(SQL())), ACode,
                    SQL());
  if (ACode != SQLITE_OK)
    Raise(ACode);
}

int TSQLiteStatement::ParamCount() const
{
  return sqlite3_bind_parameter_count(FStmt);
}

int TSQLiteStatement::ParamIndex(const QString &AName) const
{
  // The name must carry its prefix (":name"); an unknown name gives 0.
  return sqlite3_bind_parameter_index(FStmt, AName.toUtf8().constData());
}

void TSQLiteStatement::Bind(int AIndex, const QVariant &AValue)
{
  int rc;
  // An invalid or null variant binds SQL NULL whatever type it was declared with.
  if (!AValue.isValid() || AValue.isNull()) {
    rc = sqlite3_bind_null(FStmt, AIndex);
  } else {
    switch (AValue.userType()) {
    case QMetaType::Bool: rc = sqlite3_bind_int(FStmt, AIndex, AValue.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    // Every signed type and the small unsigned ones fit a 64-bit integer unchanged.
    case QMetaType::LongLong: rc = sqlite3_bind_int64(FStmt, AIndex, AValue.toLongLong()); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong v = AValue.toULongLong();
      // SQLite integers are signed 64-bit, so larger unsigned values go in as doubles and lose
      // precision; 2^63 binds as 9.223372036854776e18.
      rc = v > qulonglong(std::numeric_limits<qint64>::max()) ? sqlite3_bind_double(FStmt, AIndex, double(v))
                                                               : sqlite3_bind_int64(FStmt, AIndex, qint64(v));
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float: rc = sqlite3_bind_double(FStmt, AIndex, AValue.toDouble()); break;
    case QMetaType::QByteArray: {
      const QByteArray b = AValue.toByteArray();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed at
      // the end of this case.
      rc = sqlite3_bind_blob64(FStmt, AIndex, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::QDate: {
      // The ISO form "yyyy-MM-dd", which SQLite's date functions read.
      const QByteArray t = AValue.toDate().toString(Qt::ISODate).toUtf8();
      rc = sqlite3_bind_text64(FStmt, AIndex, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case QMetaType::QDateTime: {
      // Seconds precision with the "T" separator and no zone; milliseconds are dropped.
      const QByteArray t = AValue.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
      rc = sqlite3_bind_text64(FStmt, AIndex, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case QMetaType::QUuid: {
      const QByteArray t = GUIDToString(AValue.toUuid()).toUtf8();
      rc = sqlite3_bind_text64(FStmt, AIndex, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default: {
      // Any other type binds as its QString text in UTF-8.
      const QByteArray t = AValue.toString().toUtf8();
      rc = sqlite3_bind_text64(FStmt, AIndex, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    }
  }
  CheckBind(rc, AIndex);
}

void TSQLiteStatement::Bind(const QString &AName, const QVariant &AValue)
{
  const int i = ParamIndex(AName);
  // ParamIndex gives 0 for a name the text lacks; that is reported with SQLITE_RANGE and the name.
  if (i <= 0)
    throw ESQLError(QStringLiteral("Parameter %1 gibt es nicht in: %2").arg(AName, ShortSQL(SQL())), SQLITE_RANGE,
                    SQL());
  Bind(i, AValue);
}

void TSQLiteStatement::BindAll(const QVariantList &AValues)
{
  // The count must match exactly: a text with three marks and two values raises before anything is
  // bound. A ":name" repeated in the text counts once.
  if (AValues.size() != ParamCount())
    throw ESQLError(QStringLiteral("%1 Parameter erwartet, %2 erhalten: %3")
                        .arg(ParamCount())
                        .arg(AValues.size())
                        .arg(ShortSQL(SQL())),
                    SQLITE_RANGE, SQL());
  // Position i binds index i + 1, as SQLite counts parameters from 1.
  for (int i = 0; i < AValues.size(); ++i)
    Bind(i + 1, AValues.at(i));
}

void TSQLiteStatement::BindInt64(int AIndex, qint64 AValue)
{
  CheckBind(sqlite3_bind_int64(FStmt, AIndex, AValue), AIndex);
}

void TSQLiteStatement::BindDouble(int AIndex, double AValue)
{
  CheckBind(sqlite3_bind_double(FStmt, AIndex, AValue), AIndex);
}

void TSQLiteStatement::ClearBindings()
{
  // Sets every parameter to NULL; Reset alone keeps the bound values for the next run.
  sqlite3_clear_bindings(FStmt);
}

void TSQLiteStatement::Reset()
{
  // The result code is ignored; an earlier failure was already raised by Step.
  sqlite3_reset(FStmt);
}

bool TSQLiteStatement::Step()
{
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  // The message belongs to the connection and is read before the reset.
  const QString msg = FConnection->EngineMessage(rc, SQL());
  sqlite3_reset(FStmt);
  // The code raised is the connection's extended code, which tells subtypes such as a unique
  // constraint apart.
  throw ESQLError(msg, sqlite3_extended_errcode(FConnection->Handle()), SQL());
}

int TSQLiteStatement::Execute()
{
  // Rows a statement yields are stepped over and discarded.
  while (Step()) {
  }
  // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on the connection,
  // so after a SELECT it reports an earlier statement's count.
  return sqlite3_changes(FConnection->Handle());
}

int TSQLiteStatement::ColumnCount() const
{
  return sqlite3_column_count(FStmt);
}

QString TSQLiteStatement::ColumnName(int AIndex) const
{
  return FromUtf8(sqlite3_column_name(FStmt, AIndex));
}

QString TSQLiteStatement::ColumnDeclType(int AIndex) const
{
  // Empty for a result column that is an expression; FieldTypeOfDeclType then gets empty text.
  return FromUtf8(sqlite3_column_decltype(FStmt, AIndex));
}

QString TSQLiteStatement::ColumnTableName(int AIndex) const
{
  // Empty for an expression column; callers use this to find the table a column comes from.
  return FromUtf8(sqlite3_column_table_name(FStmt, AIndex));
}

QString TSQLiteStatement::ColumnOriginName(int AIndex) const
{
  return FromUtf8(sqlite3_column_origin_name(FStmt, AIndex));
}

TFieldType TSQLiteStatement::ColumnFieldType(int AIndex, int *ASize) const
{
  return FieldTypeOfDeclType(ColumnDeclType(AIndex), ASize);
}

QVariant TSQLiteStatement::Column(int AIndex) const
{
  // The variant type follows the storage class of the value in this row, not the declared type, so
  // one column can give different types from row to row.
  switch (sqlite3_column_type(FStmt, AIndex)) {
  case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(FStmt, AIndex)));
  case SQLITE_FLOAT: return QVariant(sqlite3_column_double(FStmt, AIndex));
  case SQLITE_TEXT: {
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, AIndex));
    // The byte length is passed, so the text is not cut at an embedded zero byte.
    return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(FStmt, AIndex)));
  }
  case SQLITE_BLOB: {
    const void *b = sqlite3_column_blob(FStmt, AIndex);
    const int n = sqlite3_column_bytes(FStmt, AIndex);
    // An empty blob gives QByteArray(""), which is not null, so it stays distinct from SQL NULL,
    // which gives an invalid QVariant.
    return QVariant(n > 0 ? QByteArray(static_cast<const char *>(b), n) : QByteArray(""));
  }
  default: return QVariant();
  }
}

bool TSQLiteStatement::ColumnIsNull(int AIndex) const
{
  return sqlite3_column_type(FStmt, AIndex) == SQLITE_NULL;
}

QVariantList TSQLiteStatement::Row() const
{
  QVariantList r;
  const int n = ColumnCount();
  r.reserve(n);
  for (int i = 0; i < n; ++i)
    r.append(Column(i));
  return r;
}

// ------------------------------------------------------ TSQLiteConnection

TSQLiteConnection::TSQLiteConnection()
{
  // The level object drives transactions through these callbacks; Active follows SQLite's
  // autocommit state, so a COMMIT or ROLLBACK run as plain SQL is seen too.
  auto &E = FLevels.Engine;
  // A read-only connection cannot take the write lock that IMMEDIATE asks for.
  E.BeginOuter = [this] { return Execute(FReadOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")); };
  E.CommitOuter = [this] { return Execute(QStringLiteral("COMMIT")); };
  E.RollbackOuter = [this] { return Execute(QStringLiteral("ROLLBACK")); };
  E.Active = [this] { return InTransaction(); };
  E.Execute = [this](const QString &ASQL) { return Execute(ASQL); };
  // Failures the level object reports are stored as SQLITE_ERROR with its message.
  E.Error = [this](const QString &AMsg) { SetLastError(SQLITE_ERROR, AMsg); };
}

TSQLiteConnection::~TSQLiteConnection()
{
  Close();
}

void TSQLiteConnection::SetLastError(int ACode, const QString &AMsg)
{
  FLastError = ACode;
  FLastErrorMsg = AMsg;
}

void TSQLiteConnection::ClearLastError()
{
  SetLastError(0, QString());
}

QString TSQLiteConnection::EngineMessage(int ACode, const QString &ASQL) const
{
  // With a handle, the connection's own last message is used; without one, or when it is empty,
  // the generic text of the code.
  QString msg = FDB ? FromUtf8(sqlite3_errmsg(FDB)) : FromUtf8(sqlite3_errstr(ACode));
  if (msg.isEmpty())
    msg = FromUtf8(sqlite3_errstr(ACode));
  // The shortened statement is appended only when there is non-blank text.
  if (!ASQL.trimmed().isEmpty())
    msg += QStringLiteral("\nSQL: ") + ShortSQL(ASQL);
  return msg;
}

bool TSQLiteConnection::Open(const QString &AFileName, TSQLiteOpenFlags AFlags)
{
  Close();
  ClearLastError();
  // Serialized mode: SQLite locks the connection around every call.
  int flags = SQLITE_OPEN_FULLMUTEX;
  // An immutable file is always opened read-only.
  if (AFlags & (sofReadOnly | sofImmutable))
    flags |= SQLITE_OPEN_READONLY;
  else
    flags |= SQLITE_OPEN_READWRITE | ((AFlags & sofCreate) ? SQLITE_OPEN_CREATE : 0);
  // SQLite would treat an empty name as a private temporary database.
  if (AFileName.isEmpty()) {
    SetLastError(SQLITE_CANTOPEN, QStringLiteral("Es ist keine Datenbankdatei angegeben."));
    return false;
  }
  // Without sofCreate a missing file fails here with a clear message; ":memory:" is exempt because
  // it names no file.
  if (!(AFlags & sofCreate) && !QFileInfo::exists(AFileName) && AFileName != QLatin1String(":memory:")) {
    SetLastError(SQLITE_CANTOPEN, QStringLiteral("Die Datenbankdatei \"%1\" gibt es nicht.").arg(AFileName));
    return false;
  }
  QByteArray name = AFileName.toUtf8();
  if (AFlags & sofImmutable) {
    // Only a URI says "immutable"; "?", "#" and "%" of the path are escaped.
    name = "file:" + QUrl::toPercentEncoding(AFileName, "/") + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  sqlite3 *db = nullptr;
  // sqlite3_open_v2 can hand back a handle even when it fails, so the message is read from it and
  // it is closed.
  const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = db ? FromUtf8(sqlite3_errmsg(db)) : FromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    SetLastError(rc, QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2").arg(AFileName, msg));
    return false;
  }
  FDB = db;
  FFileName = AFileName;
  // This flag also picks BEGIN over BEGIN IMMEDIATE in the constructor's callback.
  FReadOnly = (AFlags & (sofReadOnly | sofImmutable)) != 0;
  // Extended codes make errors report subtypes, which Step and RunScript pass on.
  sqlite3_extended_result_codes(FDB, 1);
  // A locked file is retried for up to 10 seconds before SQLITE_BUSY.
  sqlite3_busy_timeout(FDB, kBusyTimeoutMs);
  // A double-quoted name that does not exist must be an error, not a string.
  sqlite3_db_config(FDB, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(FDB, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_db_config(FDB, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
  // German sorting and LIKE on every connection, so queries behave the same
  // wherever they run.
  if (!RegisterGermanTextFunctions(FDB, &FProgressHandler)) {
    // The message is read before Close, which drops the handle it comes from.
    const QString msg = FromUtf8(sqlite3_errmsg(FDB));
    Close();
    SetLastError(SQLITE_ERROR, QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2").arg(AFileName, msg));
    return false;
  }
  // Reading the schema here turns a file that is no database into an open
  // failure instead of a failure of the first query. Lookups scan whole
  // tables (a customer list of 100,000 persons): a page cache of up to
  // 32 MiB keeps them in memory instead of reading every page again.
  QString err;
  int code = 0;
  // A negative cache_size is in KiB: -32768 gives 32768 KiB, the 32 MiB above.
  if (!RunScript(QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA cache_size=-32768; SELECT count(*) FROM sqlite_master;"),
                 err, code)) {
    // Close leaves the last error alone, so the message set next survives.
    Close();
    SetLastError(code, QStringLiteral("Die Datenbank \"%1\" kann nicht geöffnet werden: %2").arg(AFileName, err));
    return false;
  }
  return true;
}

void TSQLiteConnection::Close()
{
  if (FDB) {
    // Statements still alive keep the handle until they are finalised.
    sqlite3_close_v2(FDB);
    FDB = nullptr;
  }
  FFileName.clear();
  FReadOnly = false;
  // Resetting the levels and dropping the progress handler makes the next Open start with no open
  // transaction and no stop callback.
  FLevels.Reset();
  FProgressHandler = nullptr;
}

// Runs each statement of a multi-statement text in turn and discards rows. It stops at the first
// failure with the extended code and message, and the statements before it stay done.
bool TSQLiteConnection::RunScript(const QString &ASQL, QString &AError, int &ACode)
{
  const QByteArray utf8 = ASQL.toUtf8();
  const char *tail = utf8.constData();
  const char *const end = tail + utf8.size();
  while (tail < end) {
    sqlite3_stmt *stmt = nullptr;
    const char *next = nullptr;
    // next is set past the statement just prepared, which is how the loop moves on.
    int rc = sqlite3_prepare_v2(FDB, tail, int(end - tail), &stmt, &next);
    if (rc != SQLITE_OK) {
      ACode = sqlite3_extended_errcode(FDB);
      // No statement exists, so the message quotes the remaining text, at most 2000 bytes of it.
      AError = EngineMessage(rc, QString::fromUtf8(tail, int(qMin<qint64>(end - tail, 2000))));
      return false;
    }
    // A null statement with SQLITE_OK means the piece was only blanks or a comment.
    if (!stmt) { // blanks or a comment
      tail = next;
      continue;
    }
    do
      rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
      ACode = sqlite3_extended_errcode(FDB);
      AError = EngineMessage(rc, FromUtf8(sqlite3_sql(stmt)));
      sqlite3_finalize(stmt);
      return false;
    }
    sqlite3_finalize(stmt);
    tail = next;
  }
  return true;
}

bool TSQLiteConnection::Execute(const QString &ASQL)
{
  if (!FDB) {
    SetLastError(SQLITE_MISUSE, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return false;
  }
  // The states before the script are kept, so a failure can undo what the script itself began.
  const bool wasInTransaction = InTransaction();
  const bool fkBefore = ForeignKeysEnabled();
  QString err;
  int code = 0;
  if (RunScript(ASQL, err, code)) {
    ClearLastError();
    return true;
  }
  // A script such as "BEGIN; INSERT ..." that fails after BEGIN would leave a transaction the
  // caller never asked for, so it is rolled back.
  if (!wasInTransaction && InTransaction())
    sqlite3_exec(FDB, "ROLLBACK", nullptr, nullptr, nullptr);
  if (!InTransaction() && ForeignKeysEnabled() != fkBefore)
    sqlite3_exec(FDB, fkBefore ? "PRAGMA foreign_keys=ON" : "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
  SetLastError(code, err);
  return false;
}

bool TSQLiteConnection::Execute(const QString &ASQL, const QVariantList &AParams)
{
  // Turns the raising form into a boolean one, storing the error as the last error.
  try {
    ExecuteOrRaise(ASQL, AParams);
    return true;
  } catch (const ESQLError &e) {
    SetLastError(e.Code(), e.Message());
    return false;
  }
}

void TSQLiteConnection::ExecuteOrRaise(const QString &ASQL)
{
  // Runs multi-statement text through the script path and raises with the recorded message.
  if (!Execute(ASQL))
    throw ESQLError(FLastErrorMsg, FLastError, ASQL);
}

void TSQLiteConnection::ExecuteOrRaise(const QString &ASQL, const QVariantList &AParams)
{
  // Unlike the script form, Prepare raises for more than one statement.
  auto q = Prepare(ASQL);
  q->BindAll(AParams);
  q->Execute();
  // The last error is cleared only after a success; a failure raises before this.
  ClearLastError();
}

std::unique_ptr<TSQLiteStatement> TSQLiteConnection::Prepare(const QString &ASQL)
{
  bool more = false;
  auto result = PrepareFirst(ASQL, more);
  if (more)
    throw ESQLError(QStringLiteral("Der SQL-Text enthält mehr als eine Anweisung: %1").arg(ShortSQL(ASQL)),
                    SQLITE_MISUSE, ASQL);
  return result;
}

std::unique_ptr<TSQLiteStatement> TSQLiteConnection::PrepareFirst(const QString &ASQL, bool &AMore)
{
  AMore = false;
  if (!FDB)
    throw ESQLError(QStringLiteral("Die Datenbank ist nicht geöffnet."), SQLITE_MISUSE, ASQL);
  const QByteArray utf8 = ASQL.toUtf8();
  sqlite3_stmt *stmt = nullptr;
  const char *tail = nullptr;
  // tail is set just past the first statement.
  const int rc = sqlite3_prepare_v2(FDB, utf8.constData(), int(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK)
    throw ESQLError(EngineMessage(rc, ASQL), sqlite3_extended_errcode(FDB), ASQL);
  // Text of only blanks or comments prepares to no statement.
  if (!stmt)
    throw ESQLError(QStringLiteral("Der SQL-Text enthält keine Anweisung."), SQLITE_MISUSE, ASQL);
  auto result = std::unique_ptr<TSQLiteStatement>(new TSQLiteStatement(this, stmt));
  // Only the first statement would run, so anything after it but blanks,
  // comments and semicolons is an error, also a tail that does not parse.
  const char *const end = utf8.constData() + utf8.size();
  // Each following piece is prepared only to see whether it holds a statement, then finalised at
  // once; a piece of only blanks or comments yields none and the loop moves on.
  while (tail && tail < end) {
    sqlite3_stmt *extra = nullptr;
    const char *next = nullptr;
    const int more = sqlite3_prepare_v2(FDB, tail, int(end - tail), &extra, &next);
    sqlite3_finalize(extra);
    if (more != SQLITE_OK)
      throw ESQLError(EngineMessage(more, ASQL), sqlite3_extended_errcode(FDB), ASQL);
    if (extra) {
      AMore = true;
      break;
    }
    // Stops when the parser made no progress, which would otherwise loop forever.
    if (!next || next <= tail)
      break;
    tail = next;
  }
  return result;
}

namespace {

// The functions SQL from outside may call: the engine's core scalar, math,
// date and time, aggregate and window functions and our LIKE. Nothing here
// reaches past the statement's values; left out are, among others,
// fts3_tokenizer (it hands out and takes code addresses), load_extension,
// sqlite_log and the functions that tell the connection's state, and GLOB,
// whose matching can take the text's length times the pattern's in one
// call, past any deadline (LIKE serves instead).
bool IsReadOnlyFunction(const char *AName)
{
  // Built once on first use and shared by all later calls.
  static const QSet<QByteArray> Allowed = {
      // scalar
      "abs", "char", "coalesce", "format", "hex", "ifnull", "iif", "instr", "length", "like", "likelihood",
      "likely", "lower", "ltrim", "max", "min", "nullif", "printf", "quote", "random", "randomblob", "replace", "round",
      "rtrim", "sign", "soundex", "sqlite_version", "substr", "substring", "trim", "typeof", "unicode", "unlikely",
      "upper", "zeroblob",
      // math
      "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "ceil", "ceiling", "cos", "cosh", "degrees", "exp",
      "floor", "ln", "log", "log10", "log2", "mod", "pi", "pow", "power", "radians", "sin", "sinh", "sqrt", "tan",
      "tanh", "trunc",
      // date and time
      "date", "time", "datetime", "julianday", "unixepoch", "strftime", "current_date", "current_time",
      "current_timestamp",
      // aggregate and window
      "avg", "count", "group_concat", "sum", "total", "row_number", "rank", "dense_rank", "percent_rank", "cume_dist",
      "ntile", "lag", "lead", "first_value", "last_value", "nth_value"};
  // SQL function names are case-insensitive, so the name is lowered before the lookup.
  return AName && Allowed.contains(QByteArray(AName).toLower());
}

// Lets a statement being prepared only read rows and call the functions
// above; the first thing it tried otherwise is kept for the message.
struct TReadOnlyGuard
{
  QString Denied;
  QString DeniedFunction;

  // For SQLITE_FUNCTION the second argument is the function's name; for reads the first and second
  // are table and column.
  static int Authorize(void *AGuard, int AAction, const char *AArg1, const char *AArg2, const char *, const char *)
  {
    auto *g = static_cast<TReadOnlyGuard *>(AGuard);
    switch (AAction) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (IsReadOnlyFunction(AArg2))
        return SQLITE_OK;
      // Only the first denial is kept: both fields are checked, so a later one never overwrites
      // it.
      if (g->Denied.isEmpty() && g->DeniedFunction.isEmpty())
        g->DeniedFunction = FromUtf8(AArg2);
      return SQLITE_DENY;
    default:
      break;
    }
    if (g->Denied.isEmpty() && g->DeniedFunction.isEmpty())
      g->Denied = ActionName(AAction) + (AArg1 && *AArg1 ? QStringLiteral(" ") + FromUtf8(AArg1) : QString());
    return SQLITE_DENY;
  }

  static QString ActionName(int AAction)
  {
    switch (AAction) {
    case SQLITE_INSERT: return QStringLiteral("INSERT");
    case SQLITE_UPDATE: return QStringLiteral("UPDATE");
    case SQLITE_DELETE: return QStringLiteral("DELETE");
    case SQLITE_ATTACH: return QStringLiteral("ATTACH");
    case SQLITE_DETACH: return QStringLiteral("DETACH");
    case SQLITE_TRANSACTION: return QStringLiteral("TRANSACTION");
    case SQLITE_SAVEPOINT: return QStringLiteral("SAVEPOINT");
    case SQLITE_PRAGMA: return QStringLiteral("PRAGMA");
    case SQLITE_REINDEX: return QStringLiteral("REINDEX");
    case SQLITE_ANALYZE: return QStringLiteral("ANALYZE");
    case SQLITE_ALTER_TABLE: return QStringLiteral("ALTER TABLE");
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE: return QStringLiteral("DROP TABLE");
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE: return QStringLiteral("CREATE TABLE");
    // An action without a name here is shown by its number.
    default: return QStringLiteral("Aktion %1").arg(AAction);
    }
  }
};

// Installs the guard for the preparation only: the connection is shared
// with the program's own statements.
class TAuthorizerScope
{
public:
  TAuthorizerScope(sqlite3 *ADB, TReadOnlyGuard &AGuard) : FDB(ADB)
  {
    // The authorizer belongs to the whole connection; the destructor removes it even when the
    // preparation raises.
    sqlite3_set_authorizer(FDB, &TReadOnlyGuard::Authorize, &AGuard);
  }
  ~TAuthorizerScope() { sqlite3_set_authorizer(FDB, nullptr, nullptr); }
  TAuthorizerScope(const TAuthorizerScope &) = delete;
  TAuthorizerScope &operator=(const TAuthorizerScope &) = delete;

private:
  sqlite3 *FDB;
};

} // namespace

std::unique_ptr<TSQLiteStatement> TSQLiteConnection::PrepareReadOnly(const QString &ASQL)
{
  if (!FDB)
    throw ESQLError(QStringLiteral("Die Datenbank ist nicht geöffnet."), SQLITE_MISUSE, ASQL);
  // Every refusal carries SQLITE_AUTH.
  auto refuse = [&](const QString &AReason) -> ESQLError { return ESQLError(AReason, SQLITE_AUTH, ASQL); };
  TReadOnlyGuard guard;
  std::unique_ptr<TSQLiteStatement> result;
  {
    TAuthorizerScope scope(FDB, guard);
    bool more = false;
    try {
      // PrepareFirst also prepares the following statements, so the guard sees those too; a denied
      // second statement is reported as a denial, not as "more".
      result = PrepareFirst(ASQL, more);
    } catch (const ESQLError &) {
      // A denial makes the preparation fail; that error is swallowed when the guard recorded why,
      // so the message names what was refused. Syntax and other errors pass on unchanged.
      if (guard.Denied.isEmpty() && guard.DeniedFunction.isEmpty())
        throw;
    }
    // Past these three checks result is always set: a preparation that raised with a recorded
    // denial ends at one of them.
    if (!guard.Denied.isEmpty())
      throw refuse(QStringLiteral("sie darf nur lesen, nicht %1 (%2)").arg(guard.Denied, ShortSQL(ASQL)));
    if (!guard.DeniedFunction.isEmpty())
      throw refuse(QStringLiteral("die Funktion %1 ist nicht erlaubt (%2)").arg(guard.DeniedFunction, ShortSQL(ASQL)));
    if (more)
      throw refuse(QStringLiteral("sie darf nur aus einer Anweisung bestehen (%1)").arg(ShortSQL(ASQL)));
  }
  // VACUUM and the like ask no authorizer but do write.
  if (!sqlite3_stmt_readonly(result->Handle()))
    throw refuse(QStringLiteral("sie darf nur lesen (%1)").arg(ShortSQL(ASQL)));
  return result;
}

QVariant TSQLiteConnection::QueryValue(const QString &ASQL, const QVariantList &AParams)
{
  auto q = Prepare(ASQL);
  q->BindAll(AParams);
  // The first column of the first row; no row gives an invalid QVariant, and later rows are not
  // read.
  return q->Step() ? q->Column(0) : QVariant();
}

qint64 TSQLiteConnection::LastInsertRowId() const
{
  return FDB ? sqlite3_last_insert_rowid(FDB) : 0;
}

int TSQLiteConnection::Changes() const
{
  return FDB ? sqlite3_changes(FDB) : 0;
}

bool TSQLiteConnection::InTransaction() const
{
  // Autocommit is off exactly while a transaction is open.
  return FDB && !sqlite3_get_autocommit(FDB);
}

bool TSQLiteConnection::TransBegin()
{
  if (!FDB) {
    SetLastError(SQLITE_MISUSE, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return false;
  }
  // The level object calls the BEGIN callback set in the constructor.
  return FLevels.Begin();
}

bool TSQLiteConnection::TransCommit()
{
  return FLevels.Commit();
}

bool TSQLiteConnection::TransRollback()
{
  return FLevels.Rollback();
}

bool TSQLiteConnection::Savepoint(const QString &AName)
{
  // The name is quoted so that any text forms one identifier.
  return Execute(QStringLiteral("SAVEPOINT ") + QuoteNameSQLite(AName));
}

bool TSQLiteConnection::ReleaseSavepoint(const QString &AName)
{
  return Execute(QStringLiteral("RELEASE SAVEPOINT ") + QuoteNameSQLite(AName));
}

bool TSQLiteConnection::RollbackToSavepoint(const QString &AName)
{
  const QString n = QuoteNameSQLite(AName);
  // ROLLBACK TO leaves the savepoint open, so RELEASE follows; it is skipped when the rollback
  // failed.
  return Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + n) && Execute(QStringLiteral("RELEASE SAVEPOINT ") + n);
}

bool TSQLiteConnection::ForeignKeysEnabled()
{
  if (!FDB)
    return false;
  int on = 0;
  // -1 reads the setting without changing it.
  sqlite3_db_config(FDB, SQLITE_DBCONFIG_ENABLE_FKEY, -1, &on);
  return on != 0;
}

QStringList TSQLiteConnection::TableNames()
{
  QStringList r;
  auto q = Prepare(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
  while (q->Step())
    r.append(q->Column(0).toString());
  return r;
}

QStringList TSQLiteConnection::ViewsAndTriggers(int AMax)
{
  QStringList out;
  auto q = Prepare(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('view', 'trigger') "
                                  "ORDER BY type, name LIMIT ?"));
  q->Bind(1, AMax);
  while (q->Step())
    out << q->Column(0).toString();
  return out;
}

void TSQLiteConnection::SetMaxValueLength(int ABytes)
{
  // Caps the bytes of any single text or blob, which then fails with SQLITE_TOOBIG; does nothing
  // while closed.
  if (FDB)
    sqlite3_limit(FDB, SQLITE_LIMIT_LENGTH, ABytes);
}

int TSQLiteConnection::MaxValueLength() const
{
  // -1 reads the limit without changing it; 0 while closed.
  return FDB ? sqlite3_limit(FDB, SQLITE_LIMIT_LENGTH, -1) : 0;
}

bool TSQLiteConnection::RegisterBoundedFunctions()
{
  // False while closed.
  return FDB && RegisterBoundedTextFunctions(FDB, &FProgressHandler);
}

void TSQLiteConnection::Interrupt()
{
  // The running statement ends with SQLITE_INTERRUPT, which Step raises.
  if (FDB)
    sqlite3_interrupt(FDB);
}

namespace {

int ProgressCallback(void *AConnection)
{
  // The handler is read through the connection on every call, so replacing it takes effect at
  // once.
  const auto &stop = static_cast<TSQLiteConnection *>(AConnection)->ProgressHandler();
  // A nonzero return aborts the running statement as interrupted.
  return stop && stop() ? 1 : 0;
}

} // namespace

void TSQLiteConnection::SetProgressHandler(std::function<bool()> AStop, int AInstructions)
{
  // Only stored while closed; Open does not install it later and Close clears it, so it must be
  // set after Open.
  FProgressHandler = std::move(AStop);
  if (FDB)
    sqlite3_progress_handler(FDB, FProgressHandler ? qMax(1, AInstructions) : 0,
                             FProgressHandler ? &ProgressCallback : nullptr, this);
}

// --------------------------------------------------------- TSQLiteHeapLimit

TSQLiteHeapLimit::TSQLiteHeapLimit(qint64 AHeadroom)
{
  // -1 reads the current limit without changing it; the limit holds for the whole process.
  FPrevious = sqlite3_hard_heap_limit64(-1);
  // The memory used at construction is the base the headroom is added to.
  FBase = sqlite3_memory_used();
  if (AHeadroom > 0)
    SetHeadroom(AHeadroom);
}

void TSQLiteHeapLimit::SetHeadroom(qint64 AHeadroom)
{
  // 0 would be no limit at all.
  const qint64 limit = FBase + qMax<qint64>(1, AHeadroom);
  // An existing limit is never loosened: base 40,000,000 with headroom 8,000,000 gives 48,000,000,
  // but a previous 30,000,000 stays.
  sqlite3_hard_heap_limit64(FPrevious <= 0 || limit < FPrevious ? limit : FPrevious);
}

TSQLiteHeapLimit::~TSQLiteHeapLimit()
{
  // Restores the previous limit, including 0 for none.
  sqlite3_hard_heap_limit64(FPrevious);
}

bool TSQLiteConnection::TableExists(const QString &ATableName)
{
  // NOCASE compares ASCII letters without case, as SQLite does for table names.
  return QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {ATableName})
             .toLongLong() > 0;
}

// ----------------------------------------------------- TSQLiteTransaction

TSQLiteTransaction::TSQLiteTransaction(TSQLiteConnection &AConnection) : FConnection(AConnection), FOpen(false)
{
  // On failure the object is never built, so its destructor does not roll back.
  if (!FConnection.TransBegin())
    throw ESQLError(FConnection.LastErrorMsg(), FConnection.LastError());
  FOpen = true;
}

TSQLiteTransaction::~TSQLiteTransaction()
{
  // Nothing to undo after Commit or Rollback.
  if (!FOpen)
    return;
  try {
    FConnection.TransRollback();
  } catch (const std::exception &) {
    // The level went with the connection; nothing is left to undo.
  }
}

void TSQLiteTransaction::Commit()
{
  if (!FOpen)
    return;
  // FOpen stays true when the commit fails, so the destructor still rolls back.
  if (!FConnection.TransCommit())
    throw ESQLError(FConnection.LastErrorMsg(), FConnection.LastError());
  FOpen = false;
}

void TSQLiteTransaction::Rollback()
{
  const bool Open = FOpen;
  // Cleared before the rollback, so a raising TransRollback does not make the destructor roll back
  // a second time; the result is ignored.
  FOpen = false;
  if (Open)
    FConnection.TransRollback();
}
