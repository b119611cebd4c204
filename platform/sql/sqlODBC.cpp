/*
 * Wraps the ODBC C interface. Helpers build, parse and mask connection strings; TODBCConnection
 * owns the environment and connection handles and runs SQL, catalogue queries and transactions;
 * TODBCStatement owns one statement handle. A statement is used in order: Bind values into its own
 * buffers, then Execute, which hands them to the driver and describes the first result. After
 * that, Fetch reads each row whole into QVariants, and NextResult moves to later results. Driver
 * errors become EODBCError through Raise, which also notes a lost link, and the bool methods catch
 * it into the last error. Transactions nest through FLevels, which calls back into the connection.
 */
#include "sqlODBC.h"

#include <QDate>
#include <QMap>
#include <QDateTime>
#include <QTime>
#include <QUuid>
#include <algorithm>
#include <cstring>

#include <sql.h>
#include <sqlext.h>

namespace {

// Success with information, such as a truncated value or a warning, counts as success too.
bool Ok(SQLRETURN ARet)
{
  return ARet == SQL_SUCCESS || ARet == SQL_SUCCESS_WITH_INFO;
}

// Every text goes to the driver as UTF-8 through the narrow-character functions.
QByteArray Utf8(const QString &AText)
{
  return AText.toUtf8();
}

// The pointer is only good while AData lives unchanged, so callers keep the array alive across the
// call.
SQLCHAR *Chars(QByteArray &AData)
{
  return reinterpret_cast<SQLCHAR *>(AData.data());
}

// Values of PWD/Password in a connection string, so that a driver message
// that echoes one can be scrubbed before anybody sees it.
QStringList PasswordsOf(const QString &AConnectionString)
{
  QStringList result;
  for (const auto &a : ODBCParseConnectionString(AConnectionString)) {
    const QString n = a.first.trimmed();
    // Names are matched trimmed and without case; an empty value has nothing to scrub and is left
    // out.
    if ((n.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
         n.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0) &&
        !a.second.isEmpty())
      result << a.second;
  }
  return result;
}

QString Scrub(QString AText, const QStringList &ASecrets)
{
  // Every occurrence of each secret is replaced, case-sensitively, so a driver message quoting
  // PWD=abc then shows PWD=***.
  for (const QString &s : ASecrets)
    AText.replace(s, QStringLiteral("***"));
  return AText;
}

} // namespace

// ------------------------------------------------------------ EODBCError

EODBCError::EODBCError(const QString &AMessage, const QString &AState, int ANativeError,
                       const QString &ASQL)
    : ESQLError(AMessage, ANativeError, ASQL), FState(AState)
{
}

// ------------------------------------------------------ connection strings

QString ODBCQuoteValue(const QString &AValue)
{
  QString v = AValue;
  // Example: a}b becomes {a}}b}, which ODBCParseConnectionString reads back as a}b.
  v.replace(QLatin1Char('}'), QLatin1String("}}"));
  return QLatin1Char('{') + v + QLatin1Char('}');
}

QString ODBCConnectionString(const TODBCAttributes &AAttributes, TODBCQuoting AQuoting)
{
  QStringList items;
  for (const auto &a : AAttributes) {
    // An attribute with an empty value is left out entirely, name included, so the driver falls
    // back on its default.
    if (a.second.isEmpty())
      continue;
    const QString &v = a.second;
    // A value is left bare only in the oqWhenNeeded mode, and only when it has no ";", no braces
    // and no surrounding blanks. Server=host stays as it is, while PWD=a;b becomes PWD={a;b}.
    const bool plain = AQuoting == oqWhenNeeded && !v.contains(QLatin1Char(';')) &&
                       !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) && v.trimmed() == v;
    items << a.first + QLatin1Char('=') + (plain ? v : ODBCQuoteValue(v));
  }
  return items.join(QLatin1Char(';'));
}

TODBCAttributes ODBCParseConnectionString(const QString &AConnectionString)
{
  TODBCAttributes result;
  const QString &s = AConnectionString;
  qsizetype i = 0;
  const qsizetype n = s.size();
  // Each turn reads one name=value item and moves i past its ";"; the loop ends at the end of the
  // text.
  while (i < n) {
    const qsizetype eq = s.indexOf(QLatin1Char('='), i);
    const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
    // Example for the whole loop: DSN=x;junk;PWD={a;}}b};UID=u gives DSN x, PWD a;}b and UID u,
    // with the item junk skipped.
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      // An item without "=": skip it.
      if (semi < 0)
        break;
      i = semi + 1;
      continue;
    }
    // Only the name is trimmed; an unbraced value keeps its blanks.
    const QString name = s.mid(i, eq - i).trimmed();
    qsizetype j = eq + 1;
    QString value;
    // A braced value runs to the first single "}", and a doubled one stands for "}". Anything
    // between the closing brace and the next ";" is dropped, and an unclosed brace takes the rest
    // of the text.
    if (j < n && s.at(j) == QLatin1Char('{')) {
      ++j;
      while (j < n) {
        if (s.at(j) == QLatin1Char('}')) {
          if (j + 1 < n && s.at(j + 1) == QLatin1Char('}')) {
            value += QLatin1Char('}');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += s.at(j++);
      }
      const qsizetype next = s.indexOf(QLatin1Char(';'), j);
      i = next < 0 ? n : next + 1;
    } else {
      const qsizetype next = s.indexOf(QLatin1Char(';'), j);
      value = s.mid(j, next < 0 ? -1 : next - j);
      i = next < 0 ? n : next + 1;
    }
    // Items with an empty name are dropped; duplicate names are kept in their order.
    if (!name.isEmpty())
      result << TODBCAttribute(name, value);
  }
  return result;
}

QString ODBCHidePassword(const QString &AConnectionString)
{
  // The text is rebuilt from the parsed items with every value in braces, so it differs from the
  // input even when it holds no password.
  TODBCAttributes attrs = ODBCParseConnectionString(AConnectionString);
  QStringList items;
  for (auto &a : attrs) {
    if (a.first.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
        a.first.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
      a.second = QStringLiteral("***");
    items << a.first + QLatin1Char('=') + ODBCQuoteValue(a.second);
  }
  return items.join(QLatin1Char(';'));
}

// --------------------------------------------------------- TODBCStatement

struct TODBCStatement::TParam
{
  // A parameter that is never bound, such as a gap below a higher index, stays in this state: a
  // NULL VARCHAR.
  SQLSMALLINT CType = SQL_C_CHAR;
  SQLSMALLINT SQLType = SQL_VARCHAR;
  SQLULEN ColumnSize = 1;
  SQLSMALLINT Digits = 0;
  // The bytes the driver reads at Execute. Indicator is their length without a terminator, or
  // SQL_NULL_DATA.
  QByteArray Data;
  SQLLEN Indicator = SQL_NULL_DATA;
};

// Takes over AStmt, which the destructor frees; ASQL is carried into every error.
TODBCStatement::TODBCStatement(TODBCConnection *AConnection, void *AStmt, const QString &ASQL)
    : FConnection(AConnection), FStmt(AStmt), FSQL(ASQL)
{
}

TODBCStatement::~TODBCStatement()
{
  if (FStmt)
    SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
}

void TODBCStatement::Check(short ARet, const char *AWhat)
{
  // SQL_NO_DATA is not an error here. Any other failure throws through the connection with the
  // statement's diagnostics.
  if (Ok(ARet) || ARet == SQL_NO_DATA)
    return;
  FConnection->Raise(SQL_HANDLE_STMT, FStmt, FSQL);
}

void TODBCStatement::Bind(int AIndex, const QVariant &AValue)
{
  if (AIndex < 1)
    throw EODBCError(QStringLiteral("Ungültige Parameternummer %1").arg(AIndex), QStringLiteral("07009"), 0, FSQL);
  // Indices are 1-based and may come in any order; the list grows with NULL parameters up to
  // AIndex. Each entry is held by pointer, so Data and Indicator keep their addresses as the list
  // grows.
  while (int(FParams.size()) < AIndex)
    FParams.push_back(std::make_unique<TParam>());
  TParam &p = *FParams[size_t(AIndex - 1)];
  // Rebinding an index starts from the defaults, so nothing of the previous value's type remains.
  p = TParam();
  // An invalid or null variant binds as a NULL VARCHAR.
  if (!AValue.isValid() || AValue.isNull()) {
    p.CType = SQL_C_CHAR;
    p.SQLType = SQL_VARCHAR;
    p.Indicator = SQL_NULL_DATA;
    return;
  }
  const int type = AValue.metaType().id();
  // Copies the value into Data, so the locals below may go out of scope before Execute reads it.
  auto setFixed = [&p](SQLSMALLINT AC, SQLSMALLINT AS, const void *AData, size_t ASize, SQLULEN AColSize,
                       SQLSMALLINT ADigits) {
    p.CType = AC;
    p.SQLType = AS;
    p.Data = QByteArray(static_cast<const char *>(AData), qsizetype(ASize));
    p.Indicator = SQLLEN(ASize);
    p.ColumnSize = AColSize;
    p.Digits = ADigits;
  };
  switch (type) {
  case QMetaType::Bool: {
    const unsigned char b = AValue.toBool() ? 1 : 0;
    setFixed(SQL_C_BIT, SQL_BIT, &b, 1, 1, 0);
    return;
  }
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar: {
    // Every integer kind widens to a 64-bit BIGINT of 19 digits.
    const SQLBIGINT v = AValue.toLongLong();
    setFixed(SQL_C_SBIGINT, SQL_BIGINT, &v, sizeof v, 19, 0);
    return;
  }
  case QMetaType::Double:
  case QMetaType::Float: {
    const double v = AValue.toDouble();
    setFixed(SQL_C_DOUBLE, SQL_DOUBLE, &v, sizeof v, 15, 0);
    return;
  }
  case QMetaType::QDate: {
    const QDate d = AValue.toDate();
    // Column sizes are the lengths of the text forms: 10 for yyyy-mm-dd, 8 for hh:mm:ss.
    SQL_DATE_STRUCT s{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
    setFixed(SQL_C_TYPE_DATE, SQL_TYPE_DATE, &s, sizeof s, 10, 0);
    return;
  }
  case QMetaType::QTime: {
    const QTime t = AValue.toTime();
    SQL_TIME_STRUCT s{SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second())};
    setFixed(SQL_C_TYPE_TIME, SQL_TYPE_TIME, &s, sizeof s, 8, 0);
    return;
  }
  case QMetaType::QDateTime: {
    const QDateTime dt = AValue.toDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    SQL_TIMESTAMP_STRUCT s{};
    s.year = SQLSMALLINT(d.year());
    s.month = SQLUSMALLINT(d.month());
    s.day = SQLUSMALLINT(d.day());
    s.hour = SQLUSMALLINT(t.hour());
    s.minute = SQLUSMALLINT(t.minute());
    s.second = SQLUSMALLINT(t.second());
    // ODBC fractions are in nanoseconds, so 123 ms gives 123000000.
    s.fraction = SQLUINTEGER(t.msec()) * 1000000u;
    // 23 characters and 3 fraction digits: milliseconds, which SQL
    // Server's datetime takes without an overflow error.
    setFixed(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, &s, sizeof s, 23, 3);
    return;
  }
  case QMetaType::QByteArray: {
    p.CType = SQL_C_BINARY;
    p.Data = AValue.toByteArray();
    p.Indicator = SQLLEN(p.Data.size());
    // Over 8000 bytes the type is long binary. The column size is at least 1, even for an empty
    // array.
    p.SQLType = p.Data.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
    p.ColumnSize = SQLULEN(std::max<qsizetype>(1, p.Data.size()));
    if (p.Data.isEmpty())
      p.Data = QByteArray(1, '\0'); // a valid pointer for an empty value
    return;
  }
  case QMetaType::QUuid:
    // A UUID goes as text, braced and in capitals, which is the form ReadColumn gives back for
    // SQL_GUID.
    p.Data = Utf8(AValue.toUuid().toString(QUuid::WithBraces).toUpper());
    break;
  default:
    // Strings, and every type not handled above, go as their text.
    p.Data = Utf8(AValue.toString());
    break;
  }
  // Text: the size counts characters for the server, bytes for the buffer.
  const qsizetype chars = AValue.toString().size();
  p.CType = SQL_C_CHAR;
  p.Indicator = SQLLEN(p.Data.size());
  p.SQLType = chars > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
  // Example: Zürich is 6 characters and 7 UTF-8 bytes, so the column size is 7. Over 4000
  // characters the type is long text.
  p.ColumnSize = SQLULEN(std::max<qsizetype>(1, std::max(chars, p.Data.size())));
  // The terminator is added after Indicator was set, so the length excludes it while the buffer
  // holds it.
  p.Data.append('\0');
}

void TODBCStatement::BindAll(const QVariantList &AValues)
{
  // Clears first, so parameters from an earlier, longer list do not remain; the values bind to
  // 1..n in order.
  ClearBindings();
  for (int i = 0; i < AValues.size(); ++i)
    Bind(i + 1, AValues.at(i));
}

void TODBCStatement::ClearBindings()
{
  // Drops the buffers and the driver's bindings to them together, so no binding points into freed
  // memory.
  FParams.clear();
  SQLFreeStmt(FStmt, SQL_RESET_PARAMS);
}

void TODBCStatement::SetQueryTimeout(int ASeconds)
{
  // Negative seconds become 0, and the driver's answer is not checked.
  SQLSetStmtAttr(FStmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(0, ASeconds))), 0);
}

void TODBCStatement::Cancel()
{
  SQLCancel(FStmt);
}

bool TODBCStatement::Execute()
{
  // Closes the previous cursor and resets the earlier driver bindings, then binds every parameter
  // afresh from its buffer. Bind calls made between two executions therefore take effect.
  SQLFreeStmt(FStmt, SQL_CLOSE);
  SQLFreeStmt(FStmt, SQL_RESET_PARAMS);
  FColumns.clear();
  FRow.clear();
  for (size_t i = 0; i < FParams.size(); ++i) {
    TParam &p = *FParams[i];
    // A NULL parameter passes no data pointer, only its indicator.
    Check(SQLBindParameter(FStmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.CType, p.SQLType, p.ColumnSize,
                           p.Digits, p.Indicator == SQL_NULL_DATA ? nullptr : p.Data.data(),
                           SQLLEN(p.Data.size()), &p.Indicator),
          "SQLBindParameter");
  }
  const SQLRETURN r = SQLExecute(FStmt);
  // SQL_NO_DATA: a searched UPDATE or DELETE that touched no row.
  if (!Ok(r) && r != SQL_NO_DATA)
    FConnection->Raise(SQL_HANDLE_STMT, FStmt, FSQL);
  // Returns true when the first result has columns; an UPDATE or a DDL statement gives false.
  DescribeResult();
  return !FColumns.empty();
}

void TODBCStatement::DescribeResult()
{
  FColumns.clear();
  FRow.clear();
  SQLSMALLINT count = 0;
  // A failing count is read as a result without columns.
  if (!Ok(SQLNumResultCols(FStmt, &count)))
    count = 0;
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SQLCHAR name[512];
    SQLSMALLINT nameLen = 0;
    TColumn c;
    SQLULEN size = 0;
    SQLSMALLINT type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    Check(SQLDescribeCol(FStmt, SQLUSMALLINT(i), name, sizeof name, &nameLen, &type, &size, &digits, &nullable),
          "SQLDescribeCol");
    // The driver reports the full length even when it cut the name to fit the buffer, so the
    // length is limited to 511 bytes.
    c.Name = QString::fromUtf8(reinterpret_cast<const char *>(name),
                               std::min<qsizetype>(nameLen, qsizetype(sizeof name) - 1));
    c.SQLType = type;
    c.Size = size;
    c.Digits = digits;
    c.Nullable = nullable;
    FColumns.push_back(c);
  }
}

bool TODBCStatement::Fetch()
{
  // Cleared first, so Column gives an invalid variant once the rows are done.
  FRow.clear();
  // A result without columns has no rows to fetch.
  if (FColumns.empty())
    return false;
  const SQLRETURN r = SQLFetch(FStmt);
  if (r == SQL_NO_DATA)
    return false;
  Check(r, "SQLFetch");
  // Read the whole row at once, in column order: many drivers allow
  // SQLGetData only in increasing column order and only once per column.
  for (int i = 0; i < int(FColumns.size()); ++i)
    FRow << ReadColumn(i);
  return true;
}

bool TODBCStatement::NextResult()
{
  // Moves to the statement's next result; at the end the columns are cleared so that Fetch returns
  // false.
  const SQLRETURN r = SQLMoreResults(FStmt);
  if (r == SQL_NO_DATA) {
    FColumns.clear();
    FRow.clear();
    return false;
  }
  Check(r, "SQLMoreResults");
  // A later result may have no columns, as for a row count.
  DescribeResult();
  return true;
}

void TODBCStatement::CloseCursor()
{
  SQLFreeStmt(FStmt, SQL_CLOSE);
  FColumns.clear();
  FRow.clear();
}

qint64 TODBCStatement::RowsAffected() const
{
  // Gives -1 when the driver cannot tell or the call fails.
  SQLLEN n = -1;
  if (!Ok(SQLRowCount(FStmt, &n)))
    return -1;
  return qint64(n);
}

QString TODBCStatement::ColumnName(int AIndex) const
{
  return FColumns.at(size_t(AIndex)).Name;
}

TFieldType ODBCFieldType(short ASQLType, qulonglong AColumnSize, short ADigits, int *ASize)
{
  // Cleared first; only bounded strings set it.
  if (ASize)
    *ASize = 0;
  switch (ASQLType) {
  case SQL_CHAR:
  case SQL_VARCHAR:
  case SQL_WCHAR:
  case SQL_WVARCHAR:
    // Very long or unbounded (varchar(max) reports 0) texts are memos.
    if (AColumnSize == 0 || AColumnSize > 8000)
      return ASQLType == SQL_WCHAR || ASQLType == SQL_WVARCHAR ? ftWideMemo : ftMemo;
    if (ASize)
      *ASize = int(AColumnSize);
    return ASQLType == SQL_WCHAR || ASQLType == SQL_WVARCHAR ? ftWideString : ftString;
  case SQL_LONGVARCHAR: return ftMemo;
  case SQL_WLONGVARCHAR: return ftWideMemo;
  case SQL_BIT: return ftBoolean;
  case SQL_TINYINT: return ftByte;
  case SQL_SMALLINT: return ftSmallint;
  case SQL_INTEGER: return ftInteger;
  case SQL_BIGINT: return ftLargeint;
  case SQL_REAL:
  case SQL_FLOAT:
  case SQL_DOUBLE: return ftFloat;
  case SQL_DECIMAL:
  case SQL_NUMERIC:
    // Example: decimal(10,0) gives ftLargeint and decimal(19,4) gives ftBCD, while decimal(20,2)
    // and decimal(18,6) give ftFloat.
    if (ADigits == 0 && AColumnSize <= 18)
      return ftLargeint;
    // Money and decimal(…,4): exact to four places like Currency.
    return ADigits <= 4 && AColumnSize <= 19 ? ftBCD : ftFloat;
  // The ODBC 2 codes, which catalogue results of older drivers still use.
  case SQL_DATE:
  case SQL_TYPE_DATE: return ftDate;
  case SQL_TIME:
  case SQL_TYPE_TIME: return ftTime;
  case SQL_TIMESTAMP:
  case SQL_TYPE_TIMESTAMP: return ftDateTime;
  case SQL_GUID: return ftGuid;
  case SQL_BINARY:
  case SQL_VARBINARY:
  case SQL_LONGVARBINARY: return ftBlob;
  // Any other type is a memo, to match ReadColumn, which reads such types as text.
  default: return ftMemo;
  }
}

TFieldType TODBCStatement::ColumnFieldType(int AIndex, int *ASize) const
{
  const TColumn &c = FColumns.at(size_t(AIndex));
  return ODBCFieldType(c.SQLType, c.Size, c.Digits, ASize);
}

bool TODBCStatement::ColumnNullable(int AIndex) const
{
  // SQL_NULLABLE_UNKNOWN counts as nullable.
  return FColumns.at(size_t(AIndex)).Nullable != SQL_NO_NULLS;
}

QString TODBCStatement::ColumnBaseTable(int AIndex) const
{
  char buf[512] = {0};
  SQLSMALLINT len = 0;
  // Empty when the driver does not give the attribute. A cut name is limited to the buffer, as in
  // DescribeResult.
  if (!Ok(SQLColAttribute(FStmt, SQLUSMALLINT(AIndex + 1), SQL_DESC_BASE_TABLE_NAME, buf, sizeof buf, &len, nullptr)))
    return QString();
  return QString::fromUtf8(buf, std::min<qsizetype>(len, qsizetype(sizeof buf) - 1));
}

QString TODBCStatement::ColumnBaseName(int AIndex) const
{
  char buf[512] = {0};
  SQLSMALLINT len = 0;
  if (!Ok(SQLColAttribute(FStmt, SQLUSMALLINT(AIndex + 1), SQL_DESC_BASE_COLUMN_NAME, buf, sizeof buf, &len, nullptr)))
    return QString();
  return QString::fromUtf8(buf, std::min<qsizetype>(len, qsizetype(sizeof buf) - 1));
}

bool TODBCStatement::ColumnAutoIncrement(int AIndex) const
{
  // A numeric attribute: the value comes back through the last argument, and no buffer is used.
  SQLLEN v = SQL_FALSE;
  if (!Ok(SQLColAttribute(FStmt, SQLUSMALLINT(AIndex + 1), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &v)))
    return false;
  return v == SQL_TRUE;
}

QVariant TODBCStatement::Column(int AIndex) const
{
  // Reads the row that Fetch cached, so any column can be asked for any number of times and in any
  // order. An index out of range, or no current row, gives an invalid variant.
  if (AIndex < 0 || AIndex >= FRow.size())
    return QVariant();
  return FRow.at(AIndex);
}

QVariant TODBCStatement::ReadColumn(int AIndex)
{
  const TColumn &c = FColumns[size_t(AIndex)];
  const SQLUSMALLINT col = SQLUSMALLINT(AIndex + 1);
  SQLLEN ind = 0;
  // One SQLGetData into a fixed buffer; returns false when the value is NULL.
  auto fixed = [&](SQLSMALLINT ACType, void *ABuf, SQLLEN ASize) -> bool {
    Check(SQLGetData(FStmt, col, ACType, ABuf, ASize, &ind), "SQLGetData");
    return ind != SQL_NULL_DATA;
  };
  // Reads a long value in 4096-byte pieces. The driver answers SQL_SUCCESS_WITH_INFO while more is
  // left, SQL_SUCCESS for the last piece and SQL_NO_DATA once everything has been read.
  auto chunks = [&](SQLSMALLINT ACType, bool ATerminated, QByteArray &AOut) -> bool {
    char buf[4096];
    for (;;) {
      const SQLRETURN r = SQLGetData(FStmt, col, ACType, buf, sizeof buf, &ind);
      if (r == SQL_NO_DATA)
        break;
      Check(r, "SQLGetData");
      if (ind == SQL_NULL_DATA)
        return false;
      qsizetype got;
      // A full piece holds 4095 bytes of text plus its terminator, or 4096 bytes of binary.
      // Example: a 10000-byte text comes as 4095, 4095 and 1810 bytes.
      if (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf) - (ATerminated ? 1 : 0))
        got = qsizetype(sizeof buf) - (ATerminated ? 1 : 0);
      else
        got = qsizetype(ind);
      // OnReadBytes learns each piece's size as it arrives.
      if (OnReadBytes)
        OnReadBytes(got);
      AOut.append(buf, got);
      if (r == SQL_SUCCESS)
        break;
    }
    return true;
  };

  switch (c.SQLType) {
  case SQL_BIT: {
    unsigned char b = 0;
    return fixed(SQL_C_BIT, &b, sizeof b) ? QVariant(b != 0) : QVariant();
  }
  case SQL_TINYINT:
  case SQL_SMALLINT:
  case SQL_INTEGER:
  case SQL_BIGINT: {
    SQLBIGINT v = 0;
    return fixed(SQL_C_SBIGINT, &v, sizeof v) ? QVariant(qlonglong(v)) : QVariant();
  }
  case SQL_REAL:
  case SQL_FLOAT:
  case SQL_DOUBLE: {
    double v = 0;
    return fixed(SQL_C_DOUBLE, &v, sizeof v) ? QVariant(v) : QVariant();
  }
  case SQL_DECIMAL:
  case SQL_NUMERIC: {
    // Same rule as ODBCFieldType, which reports these as ftLargeint.
    if (c.Digits == 0 && c.Size <= 18) {
      SQLBIGINT v = 0;
      return fixed(SQL_C_SBIGINT, &v, sizeof v) ? QVariant(qlonglong(v)) : QVariant();
    }
    // Read as text, so that no driver rounds through a float of its own.
    QByteArray text;
    if (!chunks(SQL_C_CHAR, true, text))
      return QVariant();
    return QVariant(QString::fromLatin1(text).trimmed().toDouble());
  }
  case SQL_TYPE_DATE: {
    SQL_DATE_STRUCT d{};
    if (!fixed(SQL_C_TYPE_DATE, &d, sizeof d))
      return QVariant();
    return QVariant(QDate(d.year, d.month, d.day));
  }
  case SQL_TYPE_TIME: {
    SQL_TIME_STRUCT t{};
    if (!fixed(SQL_C_TYPE_TIME, &t, sizeof t))
      return QVariant();
    return QVariant(QTime(t.hour, t.minute, t.second));
  }
  case SQL_TYPE_TIMESTAMP: {
    SQL_TIMESTAMP_STRUCT t{};
    if (!fixed(SQL_C_TYPE_TIMESTAMP, &t, sizeof t))
      return QVariant();
    // Converts nanoseconds to milliseconds: 123456789 gives 123 ms, and the rest is dropped.
    return QVariant(QDateTime(QDate(t.year, t.month, t.day),
                              QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000u))));
  }
  case SQL_BINARY:
  case SQL_VARBINARY:
  case SQL_LONGVARBINARY: {
    QByteArray data;
    if (!chunks(SQL_C_BINARY, false, data))
      return QVariant();
    return QVariant(data);
  }
  case SQL_GUID: {
    QByteArray text;
    if (!chunks(SQL_C_CHAR, true, text))
      return QVariant();
    const QUuid id = QUuid::fromString(QString::fromLatin1(text).trimmed());
    // Text that is not a UUID is kept as the driver gave it.
    return QVariant(id.isNull() ? QString::fromLatin1(text) : id.toString(QUuid::WithBraces).toUpper());
  }
  default: {
    QByteArray text;
    if (!chunks(SQL_C_CHAR, true, text))
      return QVariant();
    // Every other type, text included, is read as UTF-8 text.
    return QVariant(QString::fromUtf8(text));
  }
  }
}

// -------------------------------------------------------- TODBCConnection

TODBCConnection::TODBCConnection()
{
  // The transaction levels call back here. The outermost level switches autocommit off and ends
  // with SQLEndTran, SQL the levels run goes through ExecuteDirect, and their failures go into the
  // last error.
  auto &E = FLevels.Engine;
  E.BeginOuter = [this] { return BeginOuter(); };
  E.CommitOuter = [this] { return EndOuter(SQL_COMMIT); };
  E.RollbackOuter = [this] { return EndOuter(SQL_ROLLBACK); };
  E.Execute = [this](const QString &ASQL) { return ExecuteDirect(ASQL); };
  E.Error = [this](const QString &AMsg) { SetLastError(-1, AMsg); };
}

TODBCConnection::~TODBCConnection()
{
  // Close rolls back an open transaction first.
  Close();
}

void TODBCConnection::ClearLastError()
{
  FLastError = 0;
  FLastErrorMsg.clear();
  FLastSQLState.clear();
}

void TODBCConnection::SetLastError(int ACode, const QString &AMsg, const QString &AState)
{
  FLastError = ACode;
  FLastErrorMsg = AMsg;
  FLastSQLState = AState;
}

void TODBCConnection::NoteState(const QString &AState)
{
  // Class 08 is a connection exception; 57P01 is PostgreSQL's server
  // shut-down, which ends the session as well.
  if (AState.startsWith(QLatin1String("08")) || AState == QLatin1String("57P01"))
    FLost = true;
  // Also asks the driver whether it sees the connection as dead. FLost is only set here and in
  // Raise's call of this method, and only Open and Close clear it.
  if (FDbc && FOpen) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (Ok(SQLGetConnectAttr(FDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
      FLost = true;
  }
}

QString TODBCConnection::Diagnostics(short AHandleType, void *AHandle, QString *AState, int *ANative) const
{
  QStringList lines;
  if (AState)
    AState->clear();
  if (ANative)
    *ANative = 0;
  // Without a handle there are no records, and AState and ANative are already cleared.
  if (!AHandle)
    return QString();
  // Walks the records from 1 until the driver has no more. The first record gives the state and
  // the native code, and later ones only add text, each distinct text once, one per line.
  for (SQLSMALLINT rec = 1;; ++rec) {
    SQLCHAR state[8] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    QByteArray msg(1024, '\0');
    SQLRETURN r = SQLGetDiagRec(AHandleType, AHandle, rec, state, &native, Chars(msg), SQLSMALLINT(msg.size()), &len);
    // A cut message reports the length it needs, so it is read again into a buffer of that size
    // plus the terminator.
    if (r == SQL_SUCCESS_WITH_INFO && len >= msg.size()) {
      msg = QByteArray(len + 1, '\0');
      r = SQLGetDiagRec(AHandleType, AHandle, rec, state, &native, Chars(msg), SQLSMALLINT(msg.size()), &len);
    }
    if (!Ok(r))
      break;
    // len may still exceed the buffer, so the text is limited to it.
    const QString text = QString::fromUtf8(msg.constData(), std::min<qsizetype>(len, msg.size() - 1)).trimmed();
    if (rec == 1) {
      if (AState)
        *AState = QString::fromLatin1(reinterpret_cast<const char *>(state));
      if (ANative)
        *ANative = int(native);
    }
    if (!text.isEmpty() && !lines.contains(text))
      lines << text;
  }
  return lines.join(QLatin1Char('\n'));
}

void TODBCConnection::Raise(short AHandleType, void *AHandle, const QString &ASQL)
{
  QString state;
  int native = 0;
  QString msg = Diagnostics(AHandleType, AHandle, &state, &native);
  // Always throws. NoteState runs first, so the connection knows it is lost before the caller sees
  // the error; the last error is not set here.
  if (msg.isEmpty())
    msg = QStringLiteral("ODBC-Fehler ohne Meldung des Treibers");
  NoteState(state);
  throw EODBCError(msg, state, native, ASQL);
}

bool TODBCConnection::Open(const QString &AConnectionString)
{
  // Close comes first, so a second Open frees the earlier handles and any open transaction.
  Close();
  ClearLastError();
  // Collected before connecting, so every driver message below can be scrubbed of them.
  const QStringList secrets = PasswordsOf(AConnectionString);
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    SetLastError(-1, QStringLiteral("Der ODBC-Treibermanager ist nicht verfügbar."));
    return false;
  }
  // The version must be set before a connection handle is allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    SetLastError(-1, Scrub(Diagnostics(SQL_HANDLE_ENV, env), secrets));
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  // Set before connecting; a value of 0 or less leaves the driver's default.
  if (LoginTimeout > 0)
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(LoginTimeout)), 0);
  QByteArray cs = Utf8(AConnectionString);
  // No output buffer: the completed string would hold the password again.
  const SQLRETURN r =
      SQLDriverConnect(dbc, nullptr, Chars(cs), SQLSMALLINT(cs.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // Wipes the UTF-8 copy of the connection string, which holds the password.
  cs.fill('\0');
  if (!Ok(r)) {
    QString state;
    QString msg = Scrub(Diagnostics(SQL_HANDLE_DBC, dbc, &state), secrets);
    if (msg.isEmpty())
      msg = QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen.");
    SetLastError(-1, msg, state);
    // On failure both handles are freed and no member is touched, so the object stays closed.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  FEnv = env;
  FDbc = dbc;
  FOpen = true;
  FLost = false;
  FInTransaction = false;
  // Server facts are read once per Open.
  ReadServerInfo();
  return true;
}

void TODBCConnection::ReadServerInfo()
{
  auto info = [this](SQLUSMALLINT AType) {
    QByteArray buf(256, '\0');
    SQLSMALLINT len = 0;
    // An item the driver cannot give yields an empty string.
    if (!Ok(SQLGetInfo(FDbc, AType, buf.data(), SQLSMALLINT(buf.size()), &len)))
      return QString();
    return QString::fromUtf8(buf.constData(), std::min<qsizetype>(len, buf.size() - 1));
  };
  FDBMSName = info(SQL_DBMS_NAME);
  FDriverName = info(SQL_DRIVER_NAME);
  // Drivers answer with a blank when they have no quote character. Trimmed, that is empty, and
  // QuoteIdentifier then leaves names bare.
  FIdentifierQuote = info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
  // Tested in this order on the DBMS name. Other servers are oskOther and get no key-returning
  // insert.
  if (FDBMSName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
    FServerKind = oskMSSQL;
  else if (FDBMSName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
    FServerKind = oskSQLite;
  else if (FDBMSName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
    FServerKind = oskPostgreSQL;
  else
    FServerKind = oskOther;
  // Savepoints by the server's own syntax: SQL Server spells them its way.
  FLevels.SetSyntax(FServerKind == oskMSSQL ? tssMSSQL : tssStandard);
}

void TODBCConnection::Close()
{
  if (FDbc) {
    if (FOpen) {
      // A rollback is sent only when the link is not known to be lost.
      if (FInTransaction && !FLost)
        SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
      SQLDisconnect(FDbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    FDbc = nullptr;
  }
  if (FEnv) {
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    FEnv = nullptr;
  }
  // Every state goes back to closed, so Close may be called any number of times.
  FOpen = false;
  FLost = false;
  FInTransaction = false;
  FLevels.Reset();
  FServerKind = oskOther;
  FDBMSName.clear();
  FDriverName.clear();
}

bool TODBCConnection::Connected() const
{
  // Asks the driver as well, but does not note the result in FLost, since this method is const.
  if (!FOpen || FLost)
    return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (Ok(SQLGetConnectAttr(FDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
    return false;
  return true;
}

std::unique_ptr<TODBCStatement> TODBCConnection::Prepare(const QString &ASQL)
{
  // Throws with state 08003 when the connection is closed.
  if (!FOpen)
    throw EODBCError(QStringLiteral("Keine Verbindung zur Datenbank."), QStringLiteral("08003"), 0, ASQL);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt)))
    Raise(SQL_HANDLE_DBC, FDbc, ASQL);
  std::unique_ptr<TODBCStatement> result(new TODBCStatement(this, stmt, ASQL));
  QByteArray text = Utf8(ASQL);
  const SQLRETURN r = SQLPrepare(stmt, Chars(text), SQLINTEGER(text.size()));
  if (!Ok(r))
    Raise(SQL_HANDLE_STMT, stmt, ASQL); // result frees the handle
  return result;
}

void TODBCConnection::ExecuteOrRaise(const QString &ASQL, const QVariantList &AParams)
{
  // Set to -1 first, so a failing call leaves no count from an earlier one; the count covers the
  // first result only.
  FRowsAffected = -1;
  auto q = Prepare(ASQL);
  q->BindAll(AParams);
  q->Execute();
  FRowsAffected = q->RowsAffected();
  // Walk every result: on SQL Server the error of a later statement of a
  // batch only shows when its result is reached.
  while (q->NextResult()) {
  }
}

bool TODBCConnection::ExecuteDirect(const QString &ASQL)
{
  try {
    if (!FOpen)
      throw EODBCError(QStringLiteral("Keine Verbindung zur Datenbank."), QStringLiteral("08003"), 0, ASQL);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt)))
      Raise(SQL_HANDLE_DBC, FDbc, ASQL);
    TODBCStatement q(this, stmt, ASQL);
    QByteArray text = Utf8(ASQL);
    const SQLRETURN r = SQLExecDirect(stmt, Chars(text), SQLINTEGER(text.size()));
    if (!Ok(r) && r != SQL_NO_DATA)
      Raise(SQL_HANDLE_STMT, stmt, ASQL);
    q.DescribeResult();
    while (q.NextResult()) {
    }
    return true;
  } catch (const EODBCError &e) {
    // Only EODBCError is turned into false; other exceptions pass on to the caller.
    SetLastError(-1, e.Message(), e.State());
    return false;
  }
}

bool TODBCConnection::Execute(const QString &ASQL, const QVariantList &AParams)
{
  try {
    // Errors go to LastErrorMsg and LastSQLState instead of propagating.
    ExecuteOrRaise(ASQL, AParams);
    return true;
  } catch (const EODBCError &e) {
    SetLastError(-1, e.Message(), e.State());
    return false;
  }
}

QVariant TODBCConnection::QueryValue(const QString &ASQL, const QVariantList &AParams)
{
  // Errors are not caught here; they reach the caller as EODBCError.
  auto q = Prepare(ASQL);
  q->BindAll(AParams);
  bool hasColumns = q->Execute();
  // Returns the first column of the first row of the first result that has columns, skipping
  // results such as an INSERT's row count. It gives an invalid variant when there is no such
  // result or it has no rows. Example: for the SQL Server form of InsertReturningKeySQL, the
  // INSERT's result is skipped and the SELECT gives the key.
  for (;;) {
    if (hasColumns)
      return q->Fetch() ? q->Column(0) : QVariant();
    if (!q->NextResult())
      return QVariant();
    hasColumns = q->ColumnCount() > 0;
  }
}

QString TODBCConnection::InsertReturningKeySQL(TODBCServerKind AKind, const QString &AInsertSQL,
                                               const QString &AKeyColumn)
{
  // An empty string means the server has no single-statement form.
  switch (AKind) {
  case oskMSSQL:
    // Same batch, same scope: a SCOPE_IDENTITY() of its own would be Null.
    return AInsertSQL + QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS BIGINT)");
  case oskPostgreSQL:
    // PostgreSQL quotes names with double quotes, as SQLite does.
    return AInsertSQL + QStringLiteral(" RETURNING ") + QuoteNameSQLite(AKeyColumn);
  default:
    return QString();
  }
}

QVariant TODBCConnection::InsertReturningKey(const QString &AInsertSQL, const QVariantList &AParams,
                                             const QString &AKeyColumn)
{
  // SQL Server and PostgreSQL return the key from the same statement. SQLite gets it from
  // last_insert_rowid on this connection after the insert, and other servers give an invalid
  // variant.
  const QString sql = InsertReturningKeySQL(FServerKind, AInsertSQL, AKeyColumn);
  if (!sql.isEmpty())
    return QueryValue(sql, AParams);
  ExecuteOrRaise(AInsertSQL, AParams);
  if (FServerKind == oskSQLite)
    return QueryValue(QStringLiteral("SELECT last_insert_rowid()"));
  return QVariant();
}

bool TODBCConnection::SetAutoCommit(bool AOn)
{
  const SQLRETURN r = SQLSetConnectAttr(
      FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQLULEN(AOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
      SQL_IS_UINTEGER);
  // On failure the state is noted and kept as the last error.
  if (!Ok(r)) {
    QString state;
    const QString msg = Diagnostics(SQL_HANDLE_DBC, FDbc, &state);
    NoteState(state);
    SetLastError(-1, msg, state);
    return false;
  }
  return true;
}

bool TODBCConnection::TransBegin()
{
  if (!FOpen) {
    SetLastError(-1, QStringLiteral("Keine Verbindung zur Datenbank."), QStringLiteral("08003"));
    return false;
  }
  // FLevels decides whether this is the outer transaction or a nested level.
  return FLevels.Begin();
}

bool TODBCConnection::TransCommit()
{
  return FLevels.Commit();
}

bool TODBCConnection::TransRollback()
{
  return FLevels.Rollback();
}

bool TODBCConnection::BeginOuter()
{
  // With autocommit off, the driver opens the transaction by itself with the next statement.
  // FInTransaction tells Close to roll it back.
  if (!SetAutoCommit(false))
    return false;
  FInTransaction = true;
  return true;
}

bool TODBCConnection::EndOuter(short ACompletion)
{
  // On success autocommit goes back on, and the result of that switch is the method's result.
  const SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, ACompletion);
  if (!Ok(r)) {
    QString state;
    const QString msg = Diagnostics(SQL_HANDLE_DBC, FDbc, &state);
    NoteState(state);
    SetLastError(-1, msg, state);
    // A failed commit stays open for the caller's rollback; a failed
    // rollback has nothing more to try.
    if (ACompletion == SQL_COMMIT)
      return false;
    FInTransaction = false;
    SetAutoCommit(true);
    return false;
  }
  FInTransaction = false;
  return SetAutoCommit(true);
}

// Runs ACall, one catalogue function, on a fresh statement and describes its result. Returns
// nullptr when the connection is closed, and on failure when ARaise is false. The returned
// statement owns the handle and frees it on failure.
std::unique_ptr<TODBCStatement> TODBCConnection::Catalogue(const QString &AFunction,
                                                           const std::function<short(void *)> &ACall, bool ARaise)
{
  if (!FOpen)
    return nullptr;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt))) {
    if (ARaise)
      Raise(SQL_HANDLE_DBC, FDbc, AFunction);
    return nullptr;
  }
  std::unique_ptr<TODBCStatement> q(new TODBCStatement(this, stmt, AFunction));
  if (!Ok(ACall(stmt))) {
    if (ARaise)
      Raise(SQL_HANDLE_STMT, stmt, AFunction);
    return nullptr;
  }
  q->DescribeResult();
  return q;
}

QStringList TODBCConnection::TableNames()
{
  QStringList result;
  // Only the type TABLE is asked for, so views are left out.
  QByteArray type("TABLE");
  auto q = Catalogue(
      QStringLiteral("SQLTables"),
      [&](void *AStmt) { return SQLTables(AStmt, nullptr, 0, nullptr, 0, nullptr, 0, Chars(type), SQL_NTS); }, true);
  if (!q)
    return result;
  while (q->Fetch()) {
    // Column 2 of the SQLTables result is TABLE_NAME.
    const QString name = q->Column(2).toString();
    // Tables of the engine or its tools, not of the database.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        name.compare(QLatin1String("sysdiagrams"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("dtproperties"), Qt::CaseInsensitive) == 0)
      continue;
    result << name;
  }
  // Sorted without case, whatever order the driver returns.
  std::sort(result.begin(), result.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return result;
}

int TODBCConnection::ColumnNullable(const QString &ATable, const QString &AColumn)
{
  for (const TColumnInfo &c : Columns(ATable))
    if (c.Name.compare(AColumn, Qt::CaseInsensitive) == 0)
      return c.Nullable;
  // Gives -1 both for unknown nullability and for a column that is not found.
  return -1;
}

QList<TODBCConnection::TColumnInfo> TODBCConnection::Columns(const QString &ATable)
{
  QList<TColumnInfo> result;
  QByteArray table = Utf8(ATable);
  auto q = Catalogue(QStringLiteral("SQLColumns"), [&](void *AStmt) {
    return SQLColumns(AStmt, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS, nullptr, 0);
  });
  if (!q)
    return result;
  try {
    // Result columns follow ODBC's SQLColumns layout: 2 table, 3 column name, 4 data type, 5 type
    // name, 6 size, 8 digits, 10 nullable, 12 default.
    while (q->Fetch()) {
      // The table name is a pattern: "_" matches any character.
      if (q->Column(2).toString().compare(ATable, Qt::CaseInsensitive) != 0)
        continue;
      TColumnInfo c;
      c.Name = q->Column(3).toString();
      c.SQLType = short(q->Column(4).toInt());
      c.TypeName = q->Column(5).toString();
      c.ColumnSize = q->Column(6).toLongLong();
      c.DecimalDigits = q->Column(8).toInt();
      const int n = q->Column(10).toInt();
      // SQL_NO_NULLS gives 0, SQL_NULLABLE gives 1, and anything else gives -1.
      c.Nullable = n == SQL_NO_NULLS ? 0 : n == SQL_NULLABLE ? 1 : -1;
      // Some drivers report a missing default as the text NULL.
      const QString def = q->ColumnCount() > 12 ? q->Column(12).toString().trimmed() : QString();
      c.HasDefault = !def.isEmpty() && def.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0;
      result << c;
    }
  } catch (const EODBCError &) {
  }
  // A driver error while fetching ends the list with the columns read so far.
  return result;
}

namespace {

// Names in the order of their key position (1, 2, ...).
QStringList InKeyOrder(QList<QPair<int, QString>> AKeys)
{
  // The sort is stable, so equal positions keep the catalogue's order.
  std::stable_sort(AKeys.begin(), AKeys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QStringList result;
  for (const auto &k : AKeys)
    result << k.second;
  return result;
}

} // namespace

QStringList TODBCConnection::PrimaryKey(const QString &ATable)
{
  QByteArray table = Utf8(ATable);
  auto q = Catalogue(QStringLiteral("SQLPrimaryKeys"), [&](void *AStmt) {
    return SQLPrimaryKeys(AStmt, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS);
  });
  QList<QPair<int, QString>> keys;
  try {
    // Column 3 is the column name and column 4 its position in the key; without a result the list
    // is empty.
    while (q && q->Fetch())
      keys << qMakePair(q->Column(4).toInt(), q->Column(3).toString());
  } catch (const EODBCError &) {
  }
  return InKeyOrder(keys);
}

QString TODBCConnection::PrimaryKeyName(const QString &ATable)
{
  QByteArray table = Utf8(ATable);
  auto q = Catalogue(QStringLiteral("SQLPrimaryKeys"), [&](void *AStmt) {
    return SQLPrimaryKeys(AStmt, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS);
  });
  QString result;
  try {
    // The first non-empty key name among the rows; a result without the PK_NAME column gives an
    // empty one.
    while (q && q->Fetch() && result.isEmpty())
      result = q->ColumnCount() > 5 ? q->Column(5).toString() : QString();
  } catch (const EODBCError &) {
  }
  // SQLite keeps no key names; its driver hands out the engine's own.
  if (result.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive))
    result.clear();
  return result;
}

QList<TODBCConnection::TIndexInfo> TODBCConnection::Indexes(const QString &ATable)
{
  QByteArray table = Utf8(ATable);
  auto q = Catalogue(QStringLiteral("SQLStatistics"), [&](void *AStmt) {
    return SQLStatistics(AStmt, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
  });
  QMap<QString, QList<QPair<int, QString>>> columns;
  QMap<QString, bool> unique;
  try {
    while (q && q->Fetch()) {
      // Skips the table's statistics row and rows without an index name. Column 3 is NON_UNIQUE, 7
      // the position and 8 the column name.
      if (q->Column(6).toInt() == SQL_TABLE_STAT || q->ColumnIsNull(5))
        continue;
      const QString name = q->Column(5).toString();
      columns[name] << qMakePair(q->Column(7).toInt(), q->Column(8).toString());
      // Unique when NON_UNIQUE is false; the last row of an index decides.
      unique[name] = q->Column(3).toInt() == SQL_FALSE;
    }
  } catch (const EODBCError &) {
  }
  QList<TIndexInfo> result;
  // QMap keeps the indexes in name order.
  for (auto i = columns.cbegin(); i != columns.cend(); ++i)
    result << TIndexInfo{i.key(), InKeyOrder(i.value()), unique.value(i.key())};
  return result;
}

QList<TODBCConnection::TForeignKeyInfo> TODBCConnection::ForeignKeys(const QString &ATable)
{
  QByteArray table = Utf8(ATable);
  // ATable is passed as the foreign-key table, so these are the keys the table holds that point to
  // other tables.
  auto q = Catalogue(QStringLiteral("SQLForeignKeys"), [&](void *AStmt) {
    return SQLForeignKeys(AStmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Chars(table), SQL_NTS);
  });
  struct TPart
  {
    TForeignKeyInfo Key;
    QList<QPair<int, QString>> Columns, RefColumns;
  };
  QList<TPart> parts;
  // A rule column that is NULL gives -1.
  auto rule = [&](int AColumn) { return q->ColumnIsNull(AColumn) ? -1 : q->Column(AColumn).toInt(); };
  try {
    while (q && q->Fetch()) {
      // Column 11 is FK_NAME, 2 the referenced table and 8 the column's place in the key.
      const QString name = q->ColumnCount() > 11 ? q->Column(11).toString() : QString();
      const QString refTable = q->Column(2).toString();
      const int seq = q->Column(8).toInt();
      // A key's columns come as rows of their own; a nameless key starts
      // anew at its first column.
      TPart *part = nullptr;
      // A row continues the last key when it points to the same table and either has the same name
      // or, for a nameless key, a position above 1. Example: two nameless keys to one table, each
      // on two columns, arrive as positions 1, 2, 1, 2 and make two keys.
      if (!parts.isEmpty() && parts.last().Key.RefTable == refTable &&
          (name.isEmpty() ? seq > 1 : parts.last().Key.Name == name))
        part = &parts.last();
      if (!part) {
        parts.append(TPart());
        part = &parts.last();
        part->Key.Name = name;
        part->Key.RefTable = refTable;
        // The rules are read from the key's first row.
        part->Key.UpdateRule = rule(9);
        part->Key.DeleteRule = rule(10);
      }
      part->Columns << qMakePair(seq, q->Column(7).toString());
      part->RefColumns << qMakePair(seq, q->Column(3).toString());
    }
  } catch (const EODBCError &) {
  }
  QList<TForeignKeyInfo> result;
  for (TPart &p : parts) {
    p.Key.Columns = InKeyOrder(p.Columns);
    p.Key.RefColumns = InKeyOrder(p.RefColumns);
    result << p.Key;
  }
  return result;
}

QStringList TODBCConnection::AutoIncrementColumns(const QString &ATable)
{
  QStringList result;
  try {
    // WHERE 1 = 0 returns no rows but still a described result, whose columns carry the attribute.
    auto q = Prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QuoteIdentifier(ATable)));
    q->Execute();
    for (int i = 0; i < q->ColumnCount(); ++i)
      if (q->ColumnAutoIncrement(i))
        result << q->ColumnName(i);
  } catch (const EODBCError &) {
  }
  // Any driver error gives an empty or partial list.
  return result;
}

QString TODBCConnection::QuoteIdentifier(const QString &AName) const
{
  // Uses the driver's quote character, doubled inside the name, so with a double quote a"b becomes
  // "a""b". Without a quote character the name is left bare.
  if (FIdentifierQuote.isEmpty())
    return AName;
  return FIdentifierQuote + QString(AName).replace(FIdentifierQuote, FIdentifierQuote + FIdentifierQuote) +
         FIdentifierQuote;
}

QString TODBCConnection::QuoteName(const QString &AName) const
{
  // Goes by the server kind rather than by the driver; names for other servers are not quoted.
  switch (FServerKind) {
  case oskMSSQL: return QuoteNameMSSQL(AName);
  case oskSQLite: return QuoteNameSQLite(AName);
  default: return AName;
  }
}

// ------------------------------------------------------- TODBCTransaction

TODBCTransaction::TODBCTransaction(TODBCConnection &AConnection)
    : FConnection(AConnection), FOpen(false)
{
  // Throws with the connection's last message when the level cannot begin, so no object exists for
  // a transaction that did not start.
  if (!FConnection.TransBegin())
    throw EODBCError(FConnection.LastErrorMsg(), FConnection.LastSQLState(), 0);
  FOpen = true;
}

TODBCTransaction::~TODBCTransaction()
{
  // Rolls back only when neither Commit nor Rollback has finished. Exceptions derived from
  // std::exception are swallowed, so the destructor does not throw.
  if (!FOpen)
    return;
  try {
    FConnection.TransRollback();
  } catch (const std::exception &) {
    // The level went with the connection; nothing is left to undo.
  }
}

void TODBCTransaction::Commit()
{
  if (!FOpen)
    return;
  // A failed commit stays open, so the destructor rolls it back.
  if (!FConnection.TransCommit())
    throw EODBCError(FConnection.LastErrorMsg(), FConnection.LastSQLState(), 0);
  FOpen = false;
}

void TODBCTransaction::Rollback()
{
  if (!FOpen)
    return;
  // Cleared before the call, so the destructor never tries again, even when this rollback fails;
  // its result is not checked.
  FOpen = false;
  FConnection.TransRollback();
}
