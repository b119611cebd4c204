/*
 * Implements the SQLite side of the query dataset. Opening prepares the SQL and binds its
 * parameters, picks the update table from the columns' origin tables, steps to the first row so
 * expression columns can be typed, defines the fields, then copies every row into the record
 * store, with direct paths for integers, floats, Booleans and text. Writing back goes through
 * prepared statements cached by their SQL text in FStatements. The insert and update paths also
 * keep their last statement and its text, so a repeated post skips the hash lookup. Cached
 * statements belong to one connection handle, so they are dropped whenever the connection changes
 * or goes away.
 */
#include "sqlQuery.h"

#include "sqlDialect.h"
#include "sqlSQLite.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>
#include <sqlite3.h>

TSQLiteQuery::TSQLiteQuery(TSQLiteConnection *AConnection) : FConnection(AConnection)
{
  // A rowid key may be changed like any column.
  FGeneratedKeyUpdatable = true;
}

TSQLiteQuery::~TSQLiteQuery()
{
  // Runs before the statements are dropped, so the callback still sees the query with its
  // connection.
  if (OnDestroy)
    OnDestroy(*this);
  DropStatements();
}

void TSQLiteQuery::SetConnection(TSQLiteConnection *AConnection)
{
  if (AConnection == FConnection)
    return;
  // The query is closed before its statements go, because a prepared statement can only run on the
  // handle that prepared it.
  Close();
  DropStatements();
  FConnection = AConnection;
}

void TSQLiteQuery::ReleaseStatements()
{
  DropStatements();
}

void TSQLiteQuery::DropStatements()
{
  // Both the kept pointer and its text are cleared, so KeptStatement prepares again instead of
  // reusing a statement of the old handle.
  FInsertStatement.reset();
  FInsertStatementSQL.clear();
  FUpdateStatement.reset();
  FUpdateStatementSQL.clear();
  FStatements.clear();
}

void TSQLiteQuery::Detach()
{
  Close();
  DropStatements();
  // With no connection, IsConnected is false, so CheckConnection raises before any later open or
  // post.
  FConnection = nullptr;
}

bool TSQLiteQuery::IsConnected() const
{
  return FConnection && FConnection->Connected();
}

QString TSQLiteQuery::QuoteName(const QString &AName) const
{
  return QuoteNameSQLite(AName);
}

// Returns the cached statement of ASQL, preparing it on first use. It is reset and its bindings
// cleared, so no value of the previous run carries over; marks not bound afterwards are Null in
// SQLite.
TSQLiteStatement &TSQLiteQuery::Statement(const QString &ASQL)
{
  auto it = FStatements.find(ASQL);
  if (it == FStatements.end())
    it = FStatements.insert(ASQL, std::shared_ptr<TSQLiteStatement>(FConnection->Prepare(ASQL)));
  TSQLiteStatement &s = **it;
  s.Reset();
  s.ClearBindings();
  return s;
}

QVariant TSQLiteQuery::BindValueOf(const TField &AField)
{
  return BindValueFor(AField.DataType(), AField.Value(), true);
}

QVariant TSQLiteQuery::BindValue(TFieldType AType, const QVariant &AValue) const
{
  return BindValueFor(AType, AValue, true);
}

qint64 TSQLiteQuery::ExecuteChange(const QString &ASQL, const QVariantList &AValues)
{
  TSQLiteStatement &st = Statement(ASQL);
  // SQLite numbers marks from 1, so value i goes to mark i + 1.
  for (int i = 0; i < AValues.size(); ++i)
    st.Bind(i + 1, AValues[i]);
  // InternalPost and InternalDelete pass this count to CheckOneRowChanged, where zero raises.
  return st.Execute();
}

QVariant TSQLiteQuery::ExecuteInsert(const QString &ASQL, const QVariantList &AValues, const QString &AKeyColumn)
{
  ExecuteChange(ASQL, AValues);
  // An empty key column returns an invalid variant, and InternalPost then leaves the key field as
  // it is.
  return AKeyColumn.isEmpty() ? QVariant() : QVariant(FConnection->LastInsertRowId());
}

namespace {

// Holds the connection's lock across a run of engine calls, which then
// take it again without waiting (it is recursive); none without a lock.
class TEngineLock
{
public:
  explicit TEngineLock(sqlite3 *ADB) : FMutex(sqlite3_db_mutex(ADB)) { sqlite3_mutex_enter(FMutex); }
  ~TEngineLock() { sqlite3_mutex_leave(FMutex); }
  TEngineLock(const TEngineLock &) = delete;
  TEngineLock &operator=(const TEngineLock &) = delete;

private:
  sqlite3_mutex *FMutex;
};

} // namespace

// When the slot already holds a statement for the same text, it is returned without hashing.
// Otherwise the statement is taken from FStatements, or prepared and added, and stored in the
// slot, so one statement can sit in both. Unlike Statement it neither resets nor clears bindings;
// the callers reset under the engine lock.
TSQLiteStatement &TSQLiteQuery::KeptStatement(const QString &ASQL, std::shared_ptr<TSQLiteStatement> &AStatement,
                                              QString &AStatementSQL)
{
  if (!AStatement || AStatementSQL != ASQL) {
    auto it = FStatements.find(ASQL);
    if (it == FStatements.end())
      it = FStatements.insert(ASQL, std::shared_ptr<TSQLiteStatement>(FConnection->Prepare(ASQL)));
    AStatement = *it;
    AStatementSQL = ASQL;
  }
  return *AStatement;
}

void TSQLiteQuery::BindField(TSQLiteStatement &AStatement, int AMark, const TField &AField) const
{
  // Null is handled first, so the typed binds below only see fields that have a value.
  if (AField.IsNull()) {
    AStatement.Bind(AMark, QVariant());
    return;
  }
  switch (AField.DataType()) {
  case ftShortint:
  case ftByte:
  case ftSmallint:
  case ftWord:
  case ftInteger:
  case ftAutoInc:
  // Every integer kind binds as 64 bits; Booleans as 1 or 0, which the read path turns back into
  // true for any nonzero number.
  case ftLargeint: AStatement.BindInt64(AMark, AField.AsLargeInt()); break;
  case ftBoolean: AStatement.BindInt64(AMark, AField.AsBoolean() ? 1 : 0); break;
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  // Currency and BCD bind as doubles, the same form BindValueFor gives them on the variant path.
  case ftBCD: AStatement.BindDouble(AMark, AField.AsFloat()); break;
  // The rest (dates, text, blobs) takes BindValueOf, where times become HH:mm:ss text.
  default: AStatement.Bind(AMark, BindValueOf(AField)); break;
  }
}

QVariant TSQLiteQuery::ExecuteInsertFields(const QString &ASQL, const std::vector<int> &AFields,
                                           const QString &AKeyColumn)
{
  TSQLiteStatement &st = KeptStatement(ASQL, FInsertStatement, FInsertStatementSQL);
  // The lock spans reset, binding, stepping and reading the last rowid, so no other statement on
  // the connection can change the rowid in between.
  TEngineLock lock(FConnection->Handle());
  st.Reset();
  // Every mark is bound below, so no binding of the last row is left.
  for (size_t k = 0; k < AFields.size(); ++k)
    BindField(st, int(k) + 1, Fields(AFields[k]));
  st.Execute();
  return AKeyColumn.isEmpty() ? QVariant() : QVariant(FConnection->LastInsertRowId());
}

qint64 TSQLiteQuery::ExecuteUpdateFields(const QString &ASQL, const std::vector<int> &AFields)
{
  // For UPDATE t SET a = ?, b = ? WHERE k IS ?, the fields a and b fill marks 1 and 2, and the key
  // fills mark 3 with its old value, so the row is found even when this post changes its key.
  TSQLiteStatement &st = KeptStatement(ASQL, FUpdateStatement, FUpdateStatementSQL);
  TEngineLock lock(FConnection->Handle());
  st.Reset();
  // The new values, then the key as read; every mark is bound.
  int mark = 0;
  for (int i : AFields)
    BindField(st, ++mark, Fields(i));
  for (int i : FKeyFields)
    st.Bind(++mark, BindValue(Fields(i).DataType(), Fields(i).OldValue()));
  return st.Execute();
}

// Records each column's origin and whether it is writable (it has an origin and comes from the
// update table, compared case-insensitively). It then reads the update table's key and required
// columns, picks the generated key field, defines the fields and matches the key. Expression
// typing reads the current row, so InternalOpen steps once before calling this.
void TSQLiteQuery::BuildFields(TSQLiteStatement &AQuery)
{
  const int n = AQuery.ColumnCount();
  FColumns.assign(size_t(n), TColumnInfo());
  for (int i = 0; i < n; ++i) {
    const QString table = AQuery.ColumnTableName(i);
    FColumns[size_t(i)].Origin = AQuery.ColumnOriginName(i);
    FColumns[size_t(i)].Writable = !FUpdateTable.isEmpty() && !FColumns[size_t(i)].Origin.isEmpty() &&
                                   table.compare(FUpdateTable, Qt::CaseInsensitive) == 0;
  }

  // The update table's key, and whether it is an AUTOINCREMENT rowid.
  QStringList keyColumns;
  // A column counts as required when it is NOT NULL and has no default. Names are case-folded to
  // match DefineFields' lookup by origin.
  QHash<QString, bool> required; // folded column name -> NOT NULL without default
  bool autoInc = false;
  FGeneratedKeyField = -1;
  if (!FUpdateTable.isEmpty()) {
    // Columns outside the key (pk 0) come first, then the key columns in key order. keyColumns
    // therefore ends up in key order, and pkType holds the last key column's type, which matters
    // only for a single key.
    auto info = FConnection->Prepare(QStringLiteral(
        "SELECT name, pk, \"notnull\", dflt_value, type FROM pragma_table_info(?) ORDER BY pk, cid"));
    info->Bind(1, FUpdateTable);
    QString pkType;
    while (info->Step()) {
      const QString name = info->Column(0).toString();
      if (info->Column(1).toInt() > 0) {
        keyColumns << name;
        pkType = info->Column(4).toString();
      }
      required.insert(name.toCaseFolded(), info->Column(2).toInt() != 0 && !info->Column(3).isValid());
    }
    // A single INTEGER key is the rowid: the engine numbers new rows.
    const bool rowIdKey = keyColumns.size() == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    if (rowIdKey) {
      const QString ddl = FConnection
                              ->QueryValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND "
                                                          "name = ? COLLATE NOCASE"),
                                           {FUpdateTable})
                              .toString();
      // The word is searched anywhere in the table's CREATE text.
      autoInc = ddl.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
      // The generated key is the last writable column whose origin is the key column. If the key
      // is not selected it stays -1, and an insert gets no key back. Without AUTOINCREMENT it is
      // still the generated key; only its type stays as declared.
      for (int i = 0; i < n; ++i)
        if (FColumns[size_t(i)].Writable && FColumns[size_t(i)].Origin.compare(keyColumns[0], Qt::CaseInsensitive) == 0)
          FGeneratedKeyField = i;
    }
  }

  QStringList names;
  for (int i = 0; i < n; ++i)
    names << AQuery.ColumnName(i);
  DefineFields(
      names,
      [&](int i, int *ASize) {
        TFieldType type = AQuery.ColumnFieldType(i, ASize);
        if (i == FGeneratedKeyField && autoInc)
          type = ftAutoInc;
        if (type == ftUnknown) {
          // An expression: the first row's storage class tells its type
          // (the value itself may be a huge one that the caps refuse).
          switch (sqlite3_column_type(AQuery.Handle(), i)) {
          case SQLITE_INTEGER: type = ftLargeint; break;
          case SQLITE_FLOAT: type = ftFloat; break;
          case SQLITE_BLOB: type = ftBlob; break;
          // Null and text both become memos.
          default: type = ftMemo; break;
          }
        }
        return type;
      },
      required);
  // Runs after the fields exist, so the key refers to result column indexes.
  MatchKeyFields(keyColumns);
}

// Slow path for one cell. Text in a date or time field is parsed as ISO: a time field first as a
// bare time, then any field as date and time. Text that parses as neither goes to ToCanonical
// unchanged. A Boolean stored as a number is true when nonzero.
QVariant TSQLiteQuery::ReadCell(const TField &AField, TSQLiteStatement &AQuery, int AColumn) const
{
  const QVariant v = AQuery.Column(AColumn);
  if (!v.isValid())
    return QVariant();
  const TFieldType t = AField.DataType();
  if (IsDateTimeType(t) && v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (t == ftTime) {
      const QTime tm = QTime::fromString(s, Qt::ISODate);
      if (tm.isValid())
        return AField.ToCanonical(tm);
    }
    const QDateTime dt = DateTimeFromText(s, Qt::ISODate);
    if (dt.isValid())
      return AField.ToCanonical(dt);
  }
  if (t == ftBoolean && v.typeId() != QMetaType::QString)
    return v.toDouble() != 0.0;
  return AField.ToCanonical(v);
}

void TSQLiteQuery::InternalOpen()
{
  CheckConnection();
  // Prepared afresh on each open, not taken from the statement cache.
  auto q = FReadOnlySQL ? FConnection->PrepareReadOnly(FSQL) : FConnection->Prepare(FSQL);
  for (int i = 0; i < Params.size(); ++i)
    q->Bind(i + 1, Params[i]);
  for (auto it = FNamedParams.cbegin(); it != FNamedParams.cend(); ++it)
    q->Bind(it.key(), it.value());
  QStringList tables;
  // A read-only result has no update table, so nothing is written back.
  if (!FReadOnlySQL)
    for (int i = 0; i < q->ColumnCount(); ++i)
      tables << q->ColumnTableName(i);
  // The result of FindUpdateTable is not used here.
  FindUpdateTable(tables);
  // Expressions are typed by their first value, so the first row is read
  // before the fields are made.
  bool row = q->Step();
  BuildFields(*q);
  StoreStructure();
  const int n = FieldCount();
  // What each column's cells are stored as, looked up once; values the
  // engine hands over as they are stored skip the variants.
  enum TRead { rdInt, rdFloat, rdBool, rdString, rdOther };
  std::vector<TRead> read(static_cast<size_t>(n), rdOther);
  std::vector<std::pair<qint64, qint64>> range(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TFieldType t = Fields(i).DataType();
    switch (StorageKindOf(t)) {
    case TStorageKind::skInt32:
    case TStorageKind::skInt64: read[size_t(i)] = rdInt; break;
    // Only Float, Extended and BCD read doubles directly; Currency takes ReadCell.
    case TStorageKind::skFloat: read[size_t(i)] = t == ftFloat || t == ftExtended || t == ftBCD ? rdFloat : rdOther; break;
    case TStorageKind::skBoolean: read[size_t(i)] = rdBool; break;
    case TStorageKind::skString: read[size_t(i)] = t == ftGuid ? rdOther : rdString; break;
    default: break;
    }
    // Integer kinds not listed keep the 32-bit range. An integer outside its field's range, such
    // as 300 in a Byte field, falls through to ReadCell instead of being stored by SetInt.
    qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    switch (t) {
    case ftShortint: lo = -128; hi = 127; break;
    case ftByte: lo = 0; hi = 255; break;
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftLargeint: lo = std::numeric_limits<qint64>::min(); hi = std::numeric_limits<qint64>::max(); break;
    default: break;
    }
    range[size_t(i)] = {lo, hi};
  }
  sqlite3_stmt *h = q->Handle();
  TRecordStore &store = Store();
  // FRecordsBefore is set by InternalClose and zeroed by SQLChanged, so only a reopen with the
  // same text reserves room.
  if (FRecordsBefore > 0)
    store.Reserve(FRecordsBefore);
  // Held across the whole loop. sqlite3_column_text's pointer is valid only until the next step,
  // and it is copied into a QString before that.
  TEngineLock lock(FConnection->Handle());
  ResetReadCount();
  const bool limited = HasReadLimits();
  std::vector<TStorageKind> kinds(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    kinds[size_t(i)] = store.Kind(i);
  for (; row; row = q->Step()) {
    if (limited) {
      // Counted before the row is stored, so a cap also bounds memory; the
      // size of a text or blob is the engine's, without copying it, and
      // what it will hold is its heap block as the store keeps it (a text
      // as UTF-16 with as many units as it has bytes).
      CountReadRow(n);
      // A 10-byte text counts TextHeapBytes(10), which is a 48-byte block.
      qint64 heap = 0;
      for (int i = 0; i < n; ++i) {
        const int type = sqlite3_column_type(h, i);
        if (type == SQLITE_NULL)
          continue;
        const TStorageKind kind = kinds[size_t(i)];
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
          const int bytes = sqlite3_column_bytes(h, i);
          CountReadBytes(bytes);
          if (kind == TStorageKind::skString)
            heap += TextHeapBytes(bytes);
          else if (kind == TStorageKind::skBytes)
            heap += BlobHeapBytes(bytes);
        } else if (kind == TStorageKind::skString) {
          heap += TextHeapBytes(24); // a number as text
        } else if (kind == TStorageKind::skBytes) {
          heap += BlobHeapBytes(24);
        }
      }
      CountReadMemory(heap);
    }
    // Null cells are skipped and never written to the slot.
    const int slot = StoreNewSlot();
    for (int i = 0; i < n; ++i) {
      const int type = sqlite3_column_type(h, i);
      if (type == SQLITE_NULL)
        continue;
      switch (read[size_t(i)]) {
      case rdInt:
        if (type == SQLITE_INTEGER) {
          const qint64 v = sqlite3_column_int64(h, i);
          // A value in range is stored and continues; anything else breaks out to the ReadCell
          // fallback at the end of the switch.
          if (v >= range[size_t(i)].first && v <= range[size_t(i)].second) {
            store.SetInt(slot, i, v);
            continue;
          }
        }
        break;
      case rdFloat:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
          store.SetFloat(slot, i, sqlite3_column_double(h, i));
          continue;
        }
        break;
      case rdBool:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
          // Any nonzero number is true, so 0.5 is stored as 1.
          store.SetInt(slot, i, sqlite3_column_double(h, i) != 0.0 ? 1 : 0);
          continue;
        }
        break;
      case rdString:
        if (type == SQLITE_TEXT) {
          store.SetString(slot, i,
                          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(h, i)),
                                            sqlite3_column_bytes(h, i)));
          continue;
        }
        break;
      case rdOther: break;
      }
      store.Set(slot, i, ReadCell(Fields(i), *q, i));
    }
    // Appended only after every column of the row is set.
    StoreAppended(slot);
  }
}

void TSQLiteQuery::InternalClose()
{
  // The cached statements stay for the next open; reading is done.
  FRecordsBefore = Store().SlotCount();
}
