/*
 * Shared base of the SQL datasets. It counts what an open reads against row, value, byte and
 * memory caps and raises ESQLReadLimit once one is passed. It picks the update table and key
 * fields from the columns' origins, builds and caches the INSERT and UPDATE texts used by posts,
 * builds the DELETE by key, and converts field values for binding. A subclass supplies the
 * connection check, quoting, the key operator and the Execute calls. InternalPost hands column
 * lists to ExecuteInsertFields and ExecuteUpdateFields, whose base forms turn them into value
 * lists for ExecuteInsert and ExecuteChange. PositionalFromNamedParams rewrites :name marks as ?
 * outside quotes and comments.
 */
#include "sqlQueryBase.h"

#include "sqlSQLite.h"

#include <QDate>
#include <QTime>
#include <algorithm>

// Called at the start of each open, before any row is counted.
void TSQLQueryBase::ResetReadCount()
{
  FReadRows = FReadBytes = FReadValues = FReadHeap = FReportedMemory = 0;
}

void TSQLQueryBase::RaiseReadLimit(const QString &AWhat) const
{
  throw ESQLReadLimit(QStringLiteral("Die Abfrage liefert mehr als %1: %2").arg(AWhat, FSQL.simplified().left(300)), FSQL);
}

void TSQLQueryBase::CountReadRow(int AColumns)
{
  // A cap of 0 or less means none, and then rows are not counted. With FMaxRows 1000, the 1001st
  // row raises before it is stored.
  if (FMaxRows > 0 && ++FReadRows > FMaxRows)
    RaiseReadLimit(QStringLiteral("%1 Zeilen").arg(FMaxRows));
  FReadValues += AColumns;
  if (FMaxValues > 0 && FReadValues > FMaxValues)
    RaiseReadLimit(QStringLiteral("%1 Werte").arg(FMaxValues));
}

void TSQLQueryBase::CountReadBytes(qint64 ABytes)
{
  FReadBytes += ABytes;
  if (FMaxBytes > 0 && FReadBytes > FMaxBytes)
    RaiseReadLimit(FMaxBytes % (1 << 20) == 0 ? QStringLiteral("%1 MB Text").arg(FMaxBytes >> 20)
                                              : QStringLiteral("%1 Bytes Text").arg(FMaxBytes));
}

namespace {

// A block of APayload bytes as glibc's malloc hands it out: a size word and
// 16-byte steps, at least 32; from 128 KiB on a mapping of whole pages.
qint64 HeapBlockBytes(qint64 APayload)
{
  // From 128 KiB up: a payload of 200000 needs 200016 bytes, which rounds up to 49 pages, 200704.
  if (APayload >= 128 * 1024)
    return (APayload + 16 + 4095) & ~qint64(4095);
  // A 38-byte payload rounds to 48, and a 10-byte one is raised to the 32-byte minimum.
  return std::max<qint64>(32, (APayload + 8 + 15) & ~qint64(15));
}

// Qt's array header (reference count, flags, capacity) on its own 16-byte
// line; the end mark takes two bytes more.
constexpr qint64 kQtArrayHeader = 16;

} // namespace

qint64 TSQLQueryBase::TextHeapBytes(qint64 AUnits)
{
  // The extra unit is the terminating character; an empty text counts no block.
  return AUnits > 0 ? HeapBlockBytes(kQtArrayHeader + 2 * (AUnits + 1)) : 0;
}

qint64 TSQLQueryBase::BlobHeapBytes(qint64 ABytes)
{
  return ABytes > 0 ? HeapBlockBytes(kQtArrayHeader + 2 + ABytes) : 0;
}

void TSQLQueryBase::CountReadMemory(qint64 AHeapBytes)
{
  // Without a memory cap, nothing is summed.
  if (FMaxMemory <= 0)
    return;
  FReadHeap += AHeapBytes;
  // The store's record bytes plus the heap of every text and blob counted so far.
  const qint64 held = RecordBytesWith(1) + FReadHeap;
  if (held > FMaxMemory) {
    const QString cap = FMaxMemory % (1 << 20) == 0 ? QStringLiteral("%1 MB").arg(FMaxMemory >> 20)
                                                    : QStringLiteral("%1 Bytes").arg(FMaxMemory);
    throw ESQLReadLimit(QStringLiteral("Die Abfrage braucht mehr als %1 Arbeitsspeicher: %2")
                            .arg(cap, FSQL.simplified().left(300)),
                        FSQL, true);
  }
  // Reported again only after growing by at least 1 MiB since the last report.
  if (OnReadMemory && held - FReportedMemory >= (1 << 20)) {
    FReportedMemory = held;
    OnReadMemory(held);
  }
}

// Field definitions, column information and the cached statement texts all belong to the old text,
// so they are cleared and the next open defines them anew.
void TSQLQueryBase::SetSQL(const QString &ASQL)
{
  Close();
  FSQL = ASQL;
  ClearFields();
  FColumns.clear();
  FInsertSQL.clear();
  FUpdateSQL.clear();
  SQLChanged();
}

void TSQLQueryBase::ClearParams()
{
  Params.clear();
  FNamedParams.clear();
}

QStringList TSQLQueryBase::KeyFields() const
{
  QStringList r;
  for (int i : FKeyFields)
    r << Fields(i).FieldName();
  return r;
}

void TSQLQueryBase::Refresh()
{
  // Position 50 with only 40 rows after reopening becomes 40.
  const int recNo = Active() ? RecNo() : 0;
  Close();
  Open();
  if (recNo > 1)
    SetRecNo(std::min(recNo, RecordCount()));
}

// Only Exception and its subclasses are turned into false; others pass through.
bool TSQLQueryBase::iOpen()
{
  try {
    Open();
  } catch (const Exception &) {
    return false;
  }
  return Active();
}

void TSQLQueryBase::CheckConnection() const
{
  if (!IsConnected())
    throw EDatabaseError(QStringLiteral("Die Abfrage hat keine geöffnete Datenbankverbindung."));
}

// A fixed name wins outright. Columns without a table (expressions) are ignored. Columns a.x and
// b.y from two tables leave the update table empty yet return true; false means no column had a
// table.
bool TSQLQueryBase::FindUpdateTable(const QStringList &AColumnTables)
{
  FUpdateTable = FFixedUpdateTable;
  if (!FUpdateTable.isEmpty())
    return true;
  // Every column that comes from a table must come from the same one.
  bool known = false;
  for (const QString &t : AColumnTables) {
    if (t.isEmpty())
      continue;
    known = true;
    if (FUpdateTable.isEmpty())
      FUpdateTable = t;
    else if (FUpdateTable.compare(t, Qt::CaseInsensitive) != 0) {
      FUpdateTable.clear();
      return true;
    }
  }
  return known;
}

void TSQLQueryBase::DefineFields(const QStringList &ANames, const std::function<TFieldType(int, int *)> &AType,
                                 const QHash<QString, bool> &ARequired)
{
  const int n = int(ANames.size());
  // When the names match the existing fields in order, ignoring case, the fields are kept and
  // AType is never called.
  bool same = FieldCount() == n;
  for (int i = 0; same && i < n; ++i)
    same = Fields(i).FieldName().compare(ANames.at(i), Qt::CaseInsensitive) == 0;
  if (same)
    return;
  FInsertSQL.clear();
  FUpdateSQL.clear();
  ClearFields();
  for (int i = 0; i < n; ++i) {
    int size = 0;
    const TFieldType type = AType(i, &size);
    QString name = ANames.at(i);
    if (name.isEmpty())
      name = QStringLiteral("Column%1").arg(i + 1);
    // A join may repeat a name; the dataset needs unique ones.
    for (int k = 1; FindField(name); ++k)
      name = ANames.at(i) + QLatin1Char('_') + QString::number(k);
    TField &f = AddField(name, type, size);
    // Only writable columns other than the generated key can be required, since the engine fills
    // that key.
    if (FColumns[size_t(i)].Writable && i != FGeneratedKeyField)
      f.Required = ARequired.value(FColumns[size_t(i)].Origin.toCaseFolded(), false);
  }
}

void TSQLQueryBase::MatchKeyFields(const QStringList &AKeyColumns)
{
  const int n = int(FColumns.size());
  FKeyFields.clear();
  for (const QString &k : AKeyColumns) {
    int found = -1;
    // Each key column is matched to the first writable result column with that origin, in key
    // order.
    for (int i = 0; i < n && found < 0; ++i)
      if (FColumns[size_t(i)].Writable && FColumns[size_t(i)].Origin.compare(k, Qt::CaseInsensitive) == 0)
        found = i;
    if (found < 0) {
      // Without its whole key a record cannot be found again.
      FKeyFields.clear();
      break;
    }
    FKeyFields.push_back(found);
  }
}

bool TSQLQueryBase::IsDateTimeType(TFieldType AType)
{
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

QVariant TSQLQueryBase::BindValueFor(TFieldType AType, const QVariant &AValue, bool ATimeAsText)
{
  // An invalid or null variant binds as Null.
  if (!AValue.isValid() || AValue.isNull())
    return QVariant();
  if (IsDateTimeType(AType)) {
    // Date and time values are held as a double and converted through DateTimeToQDateTime.
    const QDateTime dt = DateTimeToQDateTime(AValue.toDouble());
    if (AType == ftDate)
      return dt.date();
    if (AType == ftTime)
      return ATimeAsText ? QVariant(dt.time().toString(QStringLiteral("HH:mm:ss"))) : QVariant(dt.time());
    return dt;
  }
  if (AType == ftBoolean)
    return AValue.toBool();
  if (AType == ftCurrency || AType == ftBCD)
    return AValue.toDouble();
  return AValue;
}

// Tries AFormat first, then a space-separated date and time, then a text exactly 10 characters
// long as a bare date at the start of its day. A valid date followed by an unreadable tail stays
// invalid.
QDateTime TSQLQueryBase::DateTimeFromText(const QString &AText, Qt::DateFormat AFormat)
{
  QDateTime dt = QDateTime::fromString(AText, AFormat);
  if (!dt.isValid())
    dt = QDateTime::fromString(AText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(AText.left(10), Qt::ISODate);
    if (d.isValid() && AText.size() == 10)
      dt = d.startOfDay();
  }
  return dt;
}

const QString &TSQLQueryBase::QuotedOrigin(int AField) const
{
  // Quoted lazily and kept in the column entry until FColumns is rebuilt.
  TColumnInfo &C = FColumns[size_t(AField)];
  if (C.Quoted.isEmpty())
    C.Quoted = QuoteName(C.Origin);
  return C.Quoted;
}

QString TSQLQueryBase::KeyCondition() const
{
  // Keys a and b give "a IS ? AND b IS ?", each name quoted. The marks follow FKeyFields, the
  // order in which both update and delete bind them.
  const QString match = QLatin1Char(' ') + KeyOperator() + QStringLiteral(" ?");
  QStringList parts;
  for (int i : FKeyFields)
    parts << QuotedOrigin(i) + match;
  return parts.join(QStringLiteral(" AND "));
}

void TSQLQueryBase::CheckOneRowChanged(qint64 AChanges) const
{
  // Only zero raises.
  if (AChanges == 0)
    throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen geändert "
                                        "oder gelöscht."));
}

void TSQLQueryBase::InternalPost(bool AInserting)
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  const int n = FieldCount();
  if (AInserting) {
    // Null columns are left out, so the table's defaults apply and the
    // engine numbers the generated key.
    FPostFields.clear();
    for (int i = 0; i < n; ++i)
      if (FColumns[size_t(i)].Writable && !Fields(i).IsNull())
        FPostFields.push_back(i);
    // The text is rebuilt only when the set of columns or the table differs. A row setting a and b
    // gives INSERT INTO t (a,b) VALUES (?,?); a next row with only a set builds a new text.
    if (FInsertSQL.isEmpty() || FPostFields != FInsertFields || FInsertTable != FUpdateTable) {
      QString columns, marks;
      for (int i : FPostFields) {
        if (!marks.isEmpty()) {
          columns += QLatin1Char(',');
          marks += QLatin1Char(',');
        }
        columns += QuotedOrigin(i);
        marks += QLatin1Char('?');
      }
      const QString table = QuoteName(FUpdateTable);
      FInsertSQL = FPostFields.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks);
      FInsertFields = FPostFields;
      FInsertTable = FUpdateTable;
    }
    // A key is asked for only when the key field is still Null; a key the user filled in is
    // inserted as given.
    const bool wantKey = FGeneratedKeyField >= 0 && Fields(FGeneratedKeyField).IsNull();
    const QVariant key =
        ExecuteInsertFields(FInsertSQL, FInsertFields, wantKey ? FColumns[size_t(FGeneratedKeyField)].Origin : QString());
    if (wantKey && key.isValid())
      SetBufferValue(FGeneratedKeyField, Fields(FGeneratedKeyField).ToCanonical(key));
    return;
  }
  // Only fields set in this edit can differ from the record as read.
  FPostFields = EditedFields();
  // Sorted, so the list compares equal to FUpdateFields whatever order the fields were edited in.
  std::sort(FPostFields.begin(), FPostFields.end());
  FChangedFields.clear();
  for (int i : FPostFields) {
    const TField &f = Fields(i);
    if (!FColumns[size_t(i)].Writable || (i == FGeneratedKeyField && !FGeneratedKeyUpdatable))
      continue;
    const QVariant now = f.Value();
    const QVariant before = f.OldValue();
    // A field is skipped when both values are invalid, or both are valid and equal.
    if (now.isValid() == before.isValid() && (!now.isValid() || now == before))
      continue;
    FChangedFields.push_back(i);
  }
  // An edit that changed nothing sends no statement.
  if (FChangedFields.empty())
    return;
  // A bulk edit sets the same columns row after row: the text is made once.
  if (FUpdateSQL.isEmpty() || FChangedFields != FUpdateFields || FUpdateTableOfSQL != FUpdateTable) {
    QString assignments;
    for (int i : FChangedFields) {
      if (!assignments.isEmpty())
        assignments += QLatin1Char(',');
      assignments += QuotedOrigin(i) + QStringLiteral(" = ?");
    }
    FUpdateSQL =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(QuoteName(FUpdateTable), assignments, KeyCondition());
    FUpdateFields = FChangedFields;
    FUpdateTableOfSQL = FUpdateTable;
  }
  // The bound values follow the SET columns first, then the key in KeyCondition's order.
  CheckOneRowChanged(ExecuteUpdateFields(FUpdateSQL, FUpdateFields));
}

QVariant TSQLQueryBase::ExecuteInsertFields(const QString &ASQL, const std::vector<int> &AFields,
                                            const QString &AKeyColumn)
{
  QVariantList values;
  values.reserve(qsizetype(AFields.size()));
  for (int i : AFields)
    values << BindValue(Fields(i).DataType(), Fields(i).Value());
  return ExecuteInsert(ASQL, values, AKeyColumn);
}

qint64 TSQLQueryBase::ExecuteUpdateFields(const QString &ASQL, const std::vector<int> &AFields)
{
  QVariantList values;
  values.reserve(qsizetype(AFields.size() + FKeyFields.size()));
  for (int i : AFields)
    values << BindValue(Fields(i).DataType(), Fields(i).Value());
  for (int i : FKeyFields)
    values << BindValue(Fields(i).DataType(), Fields(i).OldValue());
  return ExecuteChange(ASQL, values);
}

void TSQLQueryBase::InternalDelete()
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  QVariantList values;
  for (int i : FKeyFields)
    values << BindValue(Fields(i).DataType(), Fields(i).Value());
  CheckOneRowChanged(
      ExecuteChange(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteName(FUpdateTable), KeyCondition()), values));
}

namespace {

bool IsParamNameChar(QChar C)
{
  return C.isLetterOrNumber() || C == QLatin1Char('_');
}

// Index behind the quoted part that starts at AStart with AOpen; a doubled
// closing character stands for itself.
qsizetype SkipQuoted(const QString &S, qsizetype AStart, QChar AClose)
{
  qsizetype i = AStart + 1;
  while (i < S.size()) {
    if (S.at(i) == AClose) {
      if (i + 1 < S.size() && S.at(i + 1) == AClose) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return S.size();
}

} // namespace

// AMarks gets one entry per mark, in order: an empty string for ? and the text with its colon for
// :name. Quoted parts, bracketed names and comments are copied unchanged. "a = :x AND b = ? AND c
// = :x" becomes "a = ? AND b = ? AND c = ?" with marks ":x", "", ":x".
QString PositionalFromNamedParams(const QString &ASQL, QStringList &AMarks)
{
  AMarks.clear();
  QString r;
  r.reserve(ASQL.size());
  const qsizetype n = ASQL.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = ASQL.at(i);
    qsizetype next = i + 1;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
      next = SkipQuoted(ASQL, i, c);
    else if (c == QLatin1Char('['))
      next = SkipQuoted(ASQL, i, QLatin1Char(']'));
    else if (c == QLatin1Char('-') && i + 1 < n && ASQL.at(i + 1) == QLatin1Char('-')) {
      // The comment stops before the newline, which is copied on the next pass.
      next = ASQL.indexOf(QLatin1Char('\n'), i);
      next = next < 0 ? n : next;
    } else if (c == QLatin1Char('/') && i + 1 < n && ASQL.at(i + 1) == QLatin1Char('*')) {
      next = ASQL.indexOf(QLatin1String("*/"), i + 2);
      // An unclosed block comment runs to the end.
      next = next < 0 ? n : next + 2;
    } else if (c == QLatin1Char('?'))
      AMarks << QString();
    else if (c == QLatin1Char(':') && i + 1 < n && ASQL.at(i + 1) == QLatin1Char(':'))
      next = i + 2; // a scope qualifier ("::"), not a parameter
    else if (c == QLatin1Char(':') && i + 1 < n && IsParamNameChar(ASQL.at(i + 1))) {
      next = i + 1;
      while (next < n && IsParamNameChar(ASQL.at(next)))
        ++next;
      AMarks << ASQL.mid(i, next - i);
      r += QLatin1Char('?');
      i = next;
      continue;
    }
    r += QStringView(ASQL).mid(i, next - i);
    i = next;
  }
  return r;
}
