#include "sqlQuery.h"

#include "sqlDialect.h"
#include "sqlSQLite.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

bool IsDateTimeType(TFieldType AType)
{
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

// A bindable value from a field's value form (dates are TDateTime numbers).
QVariant BindValueFor(TFieldType AType, const QVariant &AValue)
{
  if (!AValue.isValid() || AValue.isNull())
    return QVariant();
  if (IsDateTimeType(AType)) {
    const QDateTime dt = DateTimeToQDateTime(AValue.toDouble());
    if (AType == ftDate)
      return dt.date();
    if (AType == ftTime)
      return dt.time().toString(QStringLiteral("HH:mm:ss"));
    return dt;
  }
  if (AType == ftBoolean)
    return AValue.toBool();
  if (AType == ftCurrency || AType == ftBCD)
    return AValue.toDouble();
  return AValue;
}

} // namespace

TSQLiteQuery::TSQLiteQuery(TSQLiteConnection *AConnection) : FConnection(AConnection)
{
}

TSQLiteQuery::~TSQLiteQuery()
{
  if (OnDestroy)
    OnDestroy(*this);
  FStatements.clear();
}

void TSQLiteQuery::SetConnection(TSQLiteConnection *AConnection)
{
  if (AConnection == FConnection)
    return;
  Close();
  FStatements.clear();
  FConnection = AConnection;
}

void TSQLiteQuery::SetSQL(const QString &ASQL)
{
  Close();
  FSQL = ASQL;
  ClearFields();
  FColumns.clear();
}

void TSQLiteQuery::ClearParams()
{
  Params.clear();
  FNamedParams.clear();
}

QStringList TSQLiteQuery::KeyFields() const
{
  QStringList r;
  for (int i : FKeyFields)
    r << Fields(i).FieldName();
  return r;
}

void TSQLiteQuery::Refresh()
{
  const int recNo = Active() ? RecNo() : 0;
  Close();
  Open();
  if (recNo > 1)
    SetRecNo(std::min(recNo, RecordCount()));
}

bool TSQLiteQuery::iOpen()
{
  try {
    Open();
  } catch (const Exception &) {
    return false;
  }
  return Active();
}

void TSQLiteQuery::ReleaseStatements()
{
  FStatements.clear();
}

void TSQLiteQuery::Detach()
{
  Close();
  FStatements.clear();
  FConnection = nullptr;
}

void TSQLiteQuery::CheckConnection() const
{
  if (!FConnection || !FConnection->Connected())
    throw EDatabaseError(QStringLiteral("Die Abfrage hat keine geöffnete Datenbankverbindung."));
}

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
  return BindValueFor(AField.DataType(), AField.Value());
}

void TSQLiteQuery::FindUpdateTable(TSQLiteStatement &AQuery)
{
  FUpdateTable = FFixedUpdateTable;
  if (FUpdateTable.isEmpty()) {
    // Every column that comes from a table must come from the same one.
    for (int i = 0; i < AQuery.ColumnCount(); ++i) {
      const QString t = AQuery.ColumnTableName(i);
      if (t.isEmpty())
        continue;
      if (FUpdateTable.isEmpty())
        FUpdateTable = t;
      else if (FUpdateTable.compare(t, Qt::CaseInsensitive) != 0) {
        FUpdateTable.clear();
        break;
      }
    }
  }
}

void TSQLiteQuery::BuildFields(TSQLiteStatement &AQuery)
{
  const int n = AQuery.ColumnCount();
  FColumns.assign(size_t(n), TColumnInfo());
  for (int i = 0; i < n; ++i) {
    FColumns[size_t(i)].Table = AQuery.ColumnTableName(i);
    FColumns[size_t(i)].Origin = AQuery.ColumnOriginName(i);
    FColumns[size_t(i)].Writable = !FUpdateTable.isEmpty() && !FColumns[size_t(i)].Origin.isEmpty() &&
                                   FColumns[size_t(i)].Table.compare(FUpdateTable, Qt::CaseInsensitive) == 0;
  }

  // The update table's key, and whether it is an AUTOINCREMENT rowid.
  QStringList keyColumns;
  QHash<QString, bool> required; // folded column name -> NOT NULL without default
  bool autoInc = false;
  if (!FUpdateTable.isEmpty()) {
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
      autoInc = ddl.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    FRowIdField = -1;
    if (rowIdKey)
      for (int i = 0; i < n; ++i)
        if (FColumns[size_t(i)].Writable && FColumns[size_t(i)].Origin.compare(keyColumns[0], Qt::CaseInsensitive) == 0)
          FRowIdField = i;
  } else
    FRowIdField = -1;

  // Fields stay when the text yields the same columns (field pointers held
  // by callers remain valid across Refresh).
  bool same = FieldCount() == n;
  for (int i = 0; same && i < n; ++i)
    same = Fields(i).FieldName().compare(AQuery.ColumnName(i), Qt::CaseInsensitive) == 0;
  if (!same) {
    ClearFields();
    for (int i = 0; i < n; ++i) {
      int size = 0;
      TFieldType type = AQuery.ColumnFieldType(i, &size);
      if (i == FRowIdField && autoInc)
        type = ftAutoInc;
      if (type == ftUnknown) {
        // An expression: the first row's value tells its type.
        switch (AQuery.Column(i).typeId()) {
        case QMetaType::LongLong: type = ftLargeint; break;
        case QMetaType::Double: type = ftFloat; break;
        case QMetaType::QByteArray: type = ftBlob; break;
        default: type = ftMemo; break;
        }
      }
      QString name = AQuery.ColumnName(i);
      if (name.isEmpty())
        name = QStringLiteral("Column%1").arg(i + 1);
      // A join may repeat a name; the dataset needs unique ones.
      for (int k = 1; FindField(name); ++k)
        name = AQuery.ColumnName(i) + QLatin1Char('_') + QString::number(k);
      TField &f = AddField(name, type, size);
      if (FColumns[size_t(i)].Writable && i != FRowIdField)
        f.Required = required.value(FColumns[size_t(i)].Origin.toCaseFolded(), false);
    }
  }

  FKeyFields.clear();
  for (const QString &k : keyColumns) {
    int found = -1;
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
    QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
      dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
      const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
      if (d.isValid() && s.size() == 10)
        dt = d.startOfDay();
    }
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
  auto q = FConnection->Prepare(FSQL);
  for (int i = 0; i < Params.size(); ++i)
    q->Bind(i + 1, Params[i]);
  for (auto it = FNamedParams.cbegin(); it != FNamedParams.cend(); ++it)
    q->Bind(it.key(), it.value());
  FindUpdateTable(*q);
  // Expressions are typed by their first value, so the first row is read
  // before the fields are made.
  bool row = q->Step();
  BuildFields(*q);
  StoreStructure();
  const int n = FieldCount();
  std::vector<QVariant> cells(static_cast<size_t>(n));
  for (; row; row = q->Step()) {
    for (int i = 0; i < n; ++i)
      cells[size_t(i)] = ReadCell(Fields(i), *q, i);
    StoreAppend(cells);
  }
}

void TSQLiteQuery::InternalClose()
{
  // The cached statements stay for the next open; reading is done.
}

QString TSQLiteQuery::KeyCondition() const
{
  QStringList parts;
  for (int i : FKeyFields)
    parts << QuoteNameSQLite(FColumns[size_t(i)].Origin) + QStringLiteral(" IS ?");
  return parts.join(QStringLiteral(" AND "));
}

void TSQLiteQuery::CheckOneRowChanged(int AChanges) const
{
  if (AChanges == 0)
    throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen geändert "
                                        "oder gelöscht."));
}

void TSQLiteQuery::InternalPost(bool AInserting)
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  const QString table = QuoteNameSQLite(FUpdateTable);
  const int n = FieldCount();
  if (AInserting) {
    // Null columns are left out, so the table's defaults apply.
    QString columns, marks;
    QVariantList values;
    for (int i = 0; i < n; ++i) {
      const TField &f = Fields(i);
      if (!FColumns[size_t(i)].Writable || f.IsNull())
        continue;
      if (!values.isEmpty()) {
        columns += QLatin1Char(',');
        marks += QLatin1Char(',');
      }
      columns += QuoteNameSQLite(FColumns[size_t(i)].Origin);
      marks += QLatin1Char('?');
      values << BindValueOf(f);
    }
    const QString sql = values.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks);
    TSQLiteStatement &st = Statement(sql);
    for (int i = 0; i < values.size(); ++i)
      st.Bind(i + 1, values[i]);
    st.Execute();
    if (FRowIdField >= 0 && Fields(FRowIdField).IsNull())
      SetBufferValue(FRowIdField, Fields(FRowIdField).ToCanonical(FConnection->LastInsertRowId()));
    return;
  }
  QString assignments;
  QVariantList values;
  for (int i = 0; i < n; ++i) {
    const TField &f = Fields(i);
    if (!FColumns[size_t(i)].Writable)
      continue;
    const QVariant now = f.Value();
    const QVariant before = f.OldValue();
    if (now.isValid() == before.isValid() && (!now.isValid() || now == before))
      continue;
    if (!values.isEmpty())
      assignments += QLatin1Char(',');
    assignments += QuoteNameSQLite(FColumns[size_t(i)].Origin) + QStringLiteral(" = ?");
    values << BindValueOf(f);
  }
  if (values.isEmpty())
    return;
  for (int i : FKeyFields)
    values << BindValueFor(Fields(i).DataType(), Fields(i).OldValue());
  TSQLiteStatement &st = Statement(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments, KeyCondition()));
  for (int i = 0; i < values.size(); ++i)
    st.Bind(i + 1, values[i]);
  CheckOneRowChanged(st.Execute());
}

void TSQLiteQuery::InternalDelete()
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  TSQLiteStatement &st =
      Statement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteNameSQLite(FUpdateTable), KeyCondition()));
  int p = 1;
  for (int i : FKeyFields)
    st.Bind(p++, BindValueOf(Fields(i)));
  CheckOneRowChanged(st.Execute());
}
