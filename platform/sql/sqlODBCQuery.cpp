/*
 * Reads an ODBC query's result into the dataset store and supplies the connection-specific hooks
 * the base query uses to write rows back. InternalOpen prepares the text, with named parameters
 * first turned into positional marks, then binds, executes and skips any leading count results. It
 * finds the update table from the drivers' base tables or else from the FROM part, and marks the
 * writable columns and the generated key against the catalogue. Each fetched cell is then
 * converted by ReadCell. While the statement runs it is published under FRunningLock, so Cancel
 * from another thread reaches it only while it is alive.
 */
#include "sqlODBCQuery.h"

#include "sqlODBC.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace {

// Tokens of a statement at parenthesis depth 0, outside literals; a
// parenthesised part is one token "(...)".
QStringList TopLevelTokens(const QString &ASQL)
{
  // Contents of a parenthesised part are skipped, so "(c = 1)" becomes the token "()"; "SELECT a,
  // b FROM t x WHERE (c = 1)" gives SELECT, a, ",", b, FROM, t, x, WHERE, "()".
  QStringList tokens;
  QString cur;
  int depth = 0;
  auto flush = [&] {
    if (!cur.isEmpty())
      tokens << cur;
    cur.clear();
  };
  for (qsizetype i = 0; i < ASQL.size(); ++i) {
    const QChar c = ASQL.at(i);
    // A literal at depth 0 joins the current token whole. "'it''s'" is read as 'it' and then 's',
    // both appended without a flush, so the token stays "'it''s'". An unclosed quote runs to the
    // end of the text.
    if (c == QLatin1Char('\'')) {
      const qsizetype end = ASQL.indexOf(QLatin1Char('\''), i + 1);
      const qsizetype stop = end < 0 ? ASQL.size() - 1 : end;
      if (depth == 0)
        cur += ASQL.mid(i, stop - i + 1);
      i = stop;
      continue;
    }
    if (c == QLatin1Char('(')) {
      // Only the outermost "(" opens a token; nested ones just raise the depth.
      if (depth++ == 0) {
        flush();
        cur = QStringLiteral("(");
      }
      continue;
    }
    if (c == QLatin1Char(')')) {
      // A ")" at depth 0 is dropped, so the depth never goes negative.
      if (depth > 0 && --depth == 0) {
        cur += QLatin1Char(')');
        flush();
      }
      continue;
    }
    if (depth > 0)
      continue;
    // Bracketed or double-quoted names are kept whole, so a blank inside "[Order Details]" does
    // not split the token.
    if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
      const qsizetype end = ASQL.indexOf(close, i + 1);
      const qsizetype stop = end < 0 ? ASQL.size() - 1 : end;
      cur += ASQL.mid(i, stop - i + 1);
      i = stop;
      continue;
    }
    if (c.isSpace()) {
      flush();
      continue;
    }
    // Commas and semicolons become tokens of their own, so SingleTableOf can tell a comma join or
    // the end of a statement.
    if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
      flush();
      tokens << QString(c);
      continue;
    }
    cur += c;
  }
  flush();
  return tokens;
}

// "dbo.[tPerson]" gives "[tPerson]" and then "tPerson"; a name ending in "." keeps its dots.
QString Unquote(QString AName)
{
  // The last part of schema.table, without brackets or quotes.
  const qsizetype dot = AName.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0 && !AName.endsWith(QLatin1Char('.')))
    AName = AName.mid(dot + 1);
  if ((AName.startsWith(QLatin1Char('[')) && AName.endsWith(QLatin1Char(']'))) ||
      (AName.startsWith(QLatin1Char('"')) && AName.endsWith(QLatin1Char('"'))))
    AName = AName.mid(1, AName.size() - 2);
  return AName;
}

} // namespace

TODBCQuery::TODBCQuery(TODBCConnection *AConnection) : FConnection(AConnection)
{
}

// Runs before any member is destroyed, so the callback still sees a whole query.
TODBCQuery::~TODBCQuery()
{
  if (OnDestroy)
    OnDestroy(*this);
}

void TODBCQuery::SetConnection(TODBCConnection *AConnection)
{
  // Setting the same connection leaves an open query open; any other one closes it before the
  // switch.
  if (AConnection == FConnection)
    return;
  Close();
  FConnection = AConnection;
}

void TODBCQuery::SQLChanged()
{
  // Cleared so the next open looks up the key fields and the update table anew.
  FKeyFields.clear();
  FUpdateTable.clear();
}

void TODBCQuery::SetUpdateTableName(const QString &ATableName)
{
  // An empty name leaves the table of an open query as it is.
  TSQLQueryBase::SetUpdateTableName(ATableName);
  // An open query takes the new table at once; its columns are matched
  // again at the next open.
  if (Active() && !ATableName.isEmpty())
    FUpdateTable = ATableName;
}

void TODBCQuery::Detach()
{
  Close();
  FConnection = nullptr;
}

bool TODBCQuery::IsConnected() const
{
  // False without a connection, so no null pointer is followed.
  return FConnection && FConnection->Connected();
}

QString TODBCQuery::QuoteName(const QString &AName) const
{
  return FConnection->QuoteName(AName);
}

QVariant TODBCQuery::BindValueOf(const TField &AField)
{
  return BindValueFor(AField.DataType(), AField.Value(), false);
}

QVariant TODBCQuery::BindValue(TFieldType AType, const QVariant &AValue) const
{
  return BindValueFor(AType, AValue, false);
}

qint64 TODBCQuery::ExecuteChange(const QString &ASQL, const QVariantList &AValues)
{
  // Reports the count of the Execute just run.
  FConnection->ExecuteOrRaise(ASQL, AValues);
  return FConnection->RowsAffected();
}

QVariant TODBCQuery::ExecuteInsert(const QString &ASQL, const QVariantList &AValues, const QString &AKeyColumn)
{
  // Without a key column nothing is fetched back and the result is an invalid variant.
  if (AKeyColumn.isEmpty()) {
    FConnection->ExecuteOrRaise(ASQL, AValues);
    return QVariant();
  }
  return FConnection->InsertReturningKey(ASQL, AValues, AKeyColumn);
}
// "SELECT * FROM tPerson p WHERE x=1" gives tPerson: the alias p is skipped and WHERE ends the
// FROM part. "FROM a JOIN b" and "FROM a, b" give "", as does a derived table "FROM (...)". The
// first FROM at depth 0 counts, so one inside a subquery is never seen.
QString TODBCQuery::SingleTableOf(const QString &ASQL)
{
  const QStringList t = TopLevelTokens(ASQL);
  qsizetype i = 0;
  while (i < t.size() && t.at(i).compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0)
    ++i;
  if (i + 1 >= t.size() || t.at(i + 1).startsWith(QLatin1Char('(')))
    return QString();
  const QString table = Unquote(t.at(i + 1));
  // Anything but an alias up to the end of the FROM part makes a join.
  static const QStringList ends{QStringLiteral("WHERE"),  QStringLiteral("ORDER"), QStringLiteral("GROUP"),
                                QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral(";"),
                                QStringLiteral("OPTION")};
  qsizetype j = i + 2;
  // "AS alias" takes two tokens.
  if (j < t.size() && t.at(j).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
    j += 2;
  else if (j < t.size() && !ends.contains(t.at(j).toUpper()) && t.at(j) != QLatin1String(",") &&
           !t.at(j).toUpper().startsWith(QLatin1String("JOIN")) &&
           t.at(j).compare(QLatin1String("INNER"), Qt::CaseInsensitive) != 0 &&
           t.at(j).compare(QLatin1String("LEFT"), Qt::CaseInsensitive) != 0 &&
           t.at(j).compare(QLatin1String("RIGHT"), Qt::CaseInsensitive) != 0 &&
           t.at(j).compare(QLatin1String("FULL"), Qt::CaseInsensitive) != 0 &&
           t.at(j).compare(QLatin1String("CROSS"), Qt::CaseInsensitive) != 0 &&
           !t.at(j).startsWith(QLatin1Char('(')))
    j += 1; // alias without AS
  // Reaching the end of the tokens also counts as the end of the FROM part.
  if (j < t.size() && !ends.contains(t.at(j).toUpper()))
    return QString();
  return table;
}

void TODBCQuery::BuildFields(TODBCStatement &AQuery)
{
  const int n = AQuery.ColumnCount();
  FColumns.assign(size_t(n), TColumnInfo());
  QHash<QString, TODBCConnection::TColumnInfo> tableColumns; // folded name -> column
  QStringList keyColumns;
  // Without an update table tableColumns stays empty, so no column becomes writable.
  if (!FUpdateTable.isEmpty()) {
    for (const auto &c : FConnection->Columns(FUpdateTable))
      tableColumns.insert(c.Name.toCaseFolded(), c);
    keyColumns = FConnection->PrimaryKey(FUpdateTable);
  }
  for (int i = 0; i < n; ++i) {
    const QString base = AQuery.ColumnBaseTable(i);
    QString origin = AQuery.ColumnBaseName(i);
    if (origin.isEmpty())
      origin = AQuery.ColumnName(i);
    // A column without a base table is taken to be from the update table when its name matches one
    // of the table's columns.
    const bool fromTable = base.isEmpty() || base.compare(FUpdateTable, Qt::CaseInsensitive) == 0;
    FColumns[size_t(i)].Origin = origin;
    FColumns[size_t(i)].Writable = fromTable && tableColumns.contains(origin.toCaseFolded());
  }

  FGeneratedKeyField = -1;
  // At most one generated key is chosen: the first writable column the driver marks as numbered,
  // whose type name contains "identity", or the single INTEGER key on SQLite.
  for (int i = 0; i < n; ++i) {
    if (!FColumns[size_t(i)].Writable)
      continue;
    const auto info = tableColumns.value(FColumns[size_t(i)].Origin.toCaseFolded());
    const bool singleKey = keyColumns.size() == 1 &&
                           keyColumns.at(0).compare(FColumns[size_t(i)].Origin, Qt::CaseInsensitive) == 0;
    // An SQLite INTEGER key is the rowid, which the engine numbers.
    if (AQuery.ColumnAutoIncrement(i) || info.TypeName.contains(QLatin1String("identity"), Qt::CaseInsensitive) ||
        (singleKey && FConnection->ServerKind() == oskSQLite &&
         info.TypeName.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)) {
      FGeneratedKeyField = i;
      break;
    }
  }

  QStringList names;
  for (int i = 0; i < n; ++i)
    names << AQuery.ColumnName(i);
  QHash<QString, bool> required; // folded column name -> NOT NULL without default
  // Built from every column of the table, not only those in the result.
  for (auto it = tableColumns.cbegin(); it != tableColumns.cend(); ++it)
    required.insert(it.key(), it->Nullable == 0 && !it->HasDefault);
  DefineFields(
      names,
      [&](int i, int *ASize) {
        const TFieldType type = AQuery.ColumnFieldType(i, ASize);
        // The generated key's type is replaced by ftAutoInc; every other column keeps the driver's
        // type.
        return i == FGeneratedKeyField ? ftAutoInc : type;
      },
      required);
  MatchKeyFields(keyColumns);
}

QVariant TODBCQuery::ReadCell(const TField &AField, const QVariant &AValue) const
{
  if (!AValue.isValid())
    return QVariant();
  const TFieldType t = AField.DataType();
  // Drivers that hand dates over as text are parsed as ISO with milliseconds; text that does not
  // parse falls through to ToCanonical.
  if (IsDateTimeType(t) && AValue.typeId() == QMetaType::QString) {
    const QDateTime dt = DateTimeFromText(AValue.toString().trimmed(), Qt::ISODateWithMs);
    if (dt.isValid())
      return AField.ToCanonical(dt);
  }
  if (t == ftTime && AValue.typeId() == QMetaType::QTime)
    return AField.ToCanonical(QDateTime(QDate(1899, 12, 30), AValue.toTime()));
  if (t == ftDate && AValue.typeId() == QMetaType::QDate)
    return AField.ToCanonical(AValue.toDate().startOfDay());
  // Trimmed "0" and blank text are false; any other text, such as "1" or "t", is true.
  if (t == ftBoolean && AValue.typeId() == QMetaType::QString)
    return AValue.toString().trimmed() != QLatin1String("0") && !AValue.toString().trimmed().isEmpty();
  return AField.ToCanonical(AValue);
}

void TODBCQuery::Cancel()
{
  // TRunning's destructor takes the same lock, so the statement cannot be cleared out from under
  // the SQLCancel.
  const std::lock_guard<std::mutex> lock(FRunningLock);
  if (FRunning)
    FRunning->Cancel();
}

void TODBCQuery::InternalOpen()
{
  CheckConnection();
  std::unique_ptr<TODBCStatement> q;
  // Marks run in text order; an empty mark is a plain "?" and takes the next value of Params, so
  // marks {"", "id", ""} bind Params[0], the named value of id and Params[1]. A named parameter
  // with no mark in the text raises EDatabaseError.
  if (FNamedParams.isEmpty()) {
    q = FConnection->Prepare(FSQL);
    q->BindAll(Params);
  } else {
    QStringList marks;
    const QString sql = PositionalFromNamedParams(FSQL, marks);
    for (auto it = FNamedParams.cbegin(); it != FNamedParams.cend(); ++it)
      if (!marks.contains(it.key()))
        throw EDatabaseError(QStringLiteral("Parameter %1 gibt es nicht in: %2").arg(it.key(), FSQL));
    QVariantList values;
    int positional = 0;
    for (const QString &m : marks)
      values << (m.isEmpty() ? Params.value(positional++) : FNamedParams.value(m));
    q = FConnection->Prepare(sql);
    q->BindAll(values);
  }
  // Zero or a negative value keeps the driver's default.
  if (QueryTimeout > 0)
    q->SetQueryTimeout(QueryTimeout);
  const bool limited = HasReadLimits();
  // The byte hook is set only when limits apply, and the counts are reset before the statement
  // runs.
  if (limited)
    q->OnReadBytes = [this](qint64 ABytes) { CountReadBytes(ABytes); };
  ResetReadCount();
  // Cancel reaches the statement only while it is alive.
  struct TRunning
  {
    TODBCQuery &Query;
    TRunning(TODBCQuery &AQuery, TODBCStatement *AStatement) : Query(AQuery)
    {
      const std::lock_guard<std::mutex> lock(Query.FRunningLock);
      Query.FRunning = AStatement;
    }
    ~TRunning()
    {
      const std::lock_guard<std::mutex> lock(Query.FRunningLock);
      Query.FRunning = nullptr;
    }
  } running(*this, q.get());
  bool hasColumns = q->Execute();
  // A batch may start with counts (SET NOCOUNT OFF); the rows are in the
  // first result that has columns.
  while (!hasColumns && q->NextResult())
    hasColumns = q->ColumnCount() > 0;
  QStringList tables;
  for (int i = 0; i < q->ColumnCount(); ++i)
    tables << q->ColumnBaseTable(i);
  if (!FindUpdateTable(tables))
    FUpdateTable = SingleTableOf(FSQL);
  BuildFields(*q);
  StoreStructure();
  const int n = FieldCount();
  std::vector<QVariant> cells(static_cast<size_t>(n));
  int count = 0;
  // Raises HY008 when StopCheck says stop; otherwise returns false so the loop goes on.
  auto Stopped = [this] {
    if (StopCheck && StopCheck())
      throw EODBCError(QStringLiteral("Die Abfrage wurde abgebrochen."), QStringLiteral("HY008"), 0, FSQL);
    return false;
  };
  // MaxRecords is checked first, so StopCheck is not asked once the limit is reached.
  while ((MaxRecords <= 0 || count < MaxRecords) && !Stopped() && q->Fetch()) {
    if (limited)
      CountReadRow(n);
    for (int i = 0; i < n; ++i)
      cells[size_t(i)] = ReadCell(Fields(i), q->Column(i));
    // A text cell counts its string's capacity, not its length, because the store shares that
    // block.
    if (limited) {
      // What the store will hold: a text or blob cell shares the value's
      // heap block; anything else in such a column becomes one.
      qint64 heap = 0;
      for (int i = 0; i < n; ++i) {
        const QVariant &v = cells[size_t(i)];
        if (!v.isValid())
          continue;
        switch (Store().Kind(i)) {
        case TStorageKind::skString:
          heap += TextHeapBytes(v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData())->capacity()
                                                                  : v.toString().size());
          break;
        case TStorageKind::skBytes:
          heap += BlobHeapBytes(v.typeId() == QMetaType::QByteArray
                                    ? static_cast<const QByteArray *>(v.constData())->capacity()
                                    : v.toByteArray().size());
          break;
        default: break;
        }
      }
      CountReadMemory(heap);
    }
    // Reuses the same cells vector for every row.
    StoreAppend(cells);
    ++count;
  }
}
