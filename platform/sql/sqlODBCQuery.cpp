#include "sqlODBCQuery.h"

#include "sqlODBC.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace {

bool IsDateTimeType(TFieldType AType)
{
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

QVariant BindValueFor(TFieldType AType, const QVariant &AValue)
{
  if (!AValue.isValid() || AValue.isNull())
    return QVariant();
  if (IsDateTimeType(AType)) {
    const QDateTime dt = DateTimeToQDateTime(AValue.toDouble());
    if (AType == ftDate)
      return dt.date();
    if (AType == ftTime)
      return dt.time();
    return dt;
  }
  if (AType == ftBoolean)
    return AValue.toBool();
  if (AType == ftCurrency || AType == ftBCD)
    return AValue.toDouble();
  return AValue;
}

// Tokens of a statement at parenthesis depth 0, outside literals; a
// parenthesised part is one token "(...)".
QStringList TopLevelTokens(const QString &ASQL)
{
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
    if (c == QLatin1Char('\'')) {
      const qsizetype end = ASQL.indexOf(QLatin1Char('\''), i + 1);
      const qsizetype stop = end < 0 ? ASQL.size() - 1 : end;
      if (depth == 0)
        cur += ASQL.mid(i, stop - i + 1);
      i = stop;
      continue;
    }
    if (c == QLatin1Char('(')) {
      if (depth++ == 0) {
        flush();
        cur = QStringLiteral("(");
      }
      continue;
    }
    if (c == QLatin1Char(')')) {
      if (depth > 0 && --depth == 0) {
        cur += QLatin1Char(')');
        flush();
      }
      continue;
    }
    if (depth > 0)
      continue;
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

TODBCQuery::~TODBCQuery()
{
  if (OnDestroy)
    OnDestroy(*this);
}

void TODBCQuery::SetConnection(TODBCConnection *AConnection)
{
  if (AConnection == FConnection)
    return;
  Close();
  FConnection = AConnection;
}

void TODBCQuery::SetSQL(const QString &ASQL)
{
  Close();
  FSQL = ASQL;
  ClearFields();
  FColumns.clear();
  FKeyFields.clear();
  FUpdateTable.clear();
}

void TODBCQuery::SetUpdateTableName(const QString &ATableName)
{
  FFixedUpdateTable = ATableName;
  // An open query takes the new table at once; its columns are matched
  // again at the next open.
  if (Active() && !ATableName.isEmpty())
    FUpdateTable = ATableName;
}

QStringList TODBCQuery::KeyFields() const
{
  QStringList r;
  for (int i : FKeyFields)
    r << Fields(i).FieldName();
  return r;
}

void TODBCQuery::Refresh()
{
  const int recNo = Active() ? RecNo() : 0;
  Close();
  Open();
  if (recNo > 1)
    SetRecNo(std::min(recNo, RecordCount()));
}

bool TODBCQuery::iOpen()
{
  try {
    Open();
  } catch (const Exception &) {
    return false;
  }
  return Active();
}

void TODBCQuery::Detach()
{
  Close();
  FConnection = nullptr;
}

void TODBCQuery::CheckConnection() const
{
  if (!FConnection || !FConnection->Connected())
    throw EDatabaseError(QStringLiteral("Die Abfrage hat keine geöffnete Datenbankverbindung."));
}

QVariant TODBCQuery::BindValueOf(const TField &AField)
{
  return BindValueFor(AField.DataType(), AField.Value());
}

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
  if (j < t.size() && !ends.contains(t.at(j).toUpper()))
    return QString();
  return table;
}

void TODBCQuery::FindUpdateTable(TODBCStatement &AQuery)
{
  FUpdateTable = FFixedUpdateTable;
  if (!FUpdateTable.isEmpty())
    return;
  // Every column that comes from a table must come from the same one.
  bool known = false;
  for (int i = 0; i < AQuery.ColumnCount(); ++i) {
    const QString t = AQuery.ColumnBaseTable(i);
    if (t.isEmpty())
      continue;
    known = true;
    if (FUpdateTable.isEmpty())
      FUpdateTable = t;
    else if (FUpdateTable.compare(t, Qt::CaseInsensitive) != 0) {
      FUpdateTable.clear();
      return;
    }
  }
  if (!known)
    FUpdateTable = SingleTableOf(FSQL);
}

void TODBCQuery::BuildFields(TODBCStatement &AQuery)
{
  const int n = AQuery.ColumnCount();
  FColumns.assign(size_t(n), TColumnInfo());
  QHash<QString, TODBCConnection::TColumnInfo> tableColumns; // folded name -> column
  QStringList keyColumns;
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
    const bool fromTable = base.isEmpty() || base.compare(FUpdateTable, Qt::CaseInsensitive) == 0;
    FColumns[size_t(i)].Origin = origin;
    FColumns[size_t(i)].Writable = fromTable && tableColumns.contains(origin.toCaseFolded());
  }

  FAutoIncField = -1;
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
      FAutoIncField = i;
      break;
    }
  }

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
      if (i == FAutoIncField)
        type = ftAutoInc;
      QString name = AQuery.ColumnName(i);
      if (name.isEmpty())
        name = QStringLiteral("Column%1").arg(i + 1);
      for (int k = 1; FindField(name); ++k)
        name = AQuery.ColumnName(i) + QLatin1Char('_') + QString::number(k);
      TField &f = AddField(name, type, size);
      if (FColumns[size_t(i)].Writable && i != FAutoIncField) {
        const auto info = tableColumns.value(FColumns[size_t(i)].Origin.toCaseFolded());
        f.Required = info.Nullable == 0 && !info.HasDefault;
      }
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

QVariant TODBCQuery::ReadCell(const TField &AField, const QVariant &AValue) const
{
  if (!AValue.isValid())
    return QVariant();
  const TFieldType t = AField.DataType();
  if (IsDateTimeType(t) && AValue.typeId() == QMetaType::QString) {
    const QString s = AValue.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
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
  if (t == ftTime && AValue.typeId() == QMetaType::QTime)
    return AField.ToCanonical(QDateTime(QDate(1899, 12, 30), AValue.toTime()));
  if (t == ftDate && AValue.typeId() == QMetaType::QDate)
    return AField.ToCanonical(AValue.toDate().startOfDay());
  if (t == ftBoolean && AValue.typeId() == QMetaType::QString)
    return AValue.toString().trimmed() != QLatin1String("0") && !AValue.toString().trimmed().isEmpty();
  return AField.ToCanonical(AValue);
}

void TODBCQuery::InternalOpen()
{
  CheckConnection();
  auto q = FConnection->Prepare(FSQL);
  q->BindAll(Params);
  bool hasColumns = q->Execute();
  // A batch may start with counts (SET NOCOUNT OFF); the rows are in the
  // first result that has columns.
  while (!hasColumns && q->NextResult())
    hasColumns = q->ColumnCount() > 0;
  FindUpdateTable(*q);
  BuildFields(*q);
  StoreStructure();
  const int n = FieldCount();
  std::vector<QVariant> cells(static_cast<size_t>(n));
  int count = 0;
  while ((MaxRecords <= 0 || count < MaxRecords) && q->Fetch()) {
    for (int i = 0; i < n; ++i)
      cells[size_t(i)] = ReadCell(Fields(i), q->Column(i));
    StoreAppend(cells);
    ++count;
  }
}

QString TODBCQuery::KeyCondition() const
{
  QStringList parts;
  for (int i : FKeyFields)
    parts << FConnection->QuoteName(FColumns[size_t(i)].Origin) + QStringLiteral(" = ?");
  return parts.join(QStringLiteral(" AND "));
}

void TODBCQuery::CheckOneRowChanged(qint64 AChanges) const
{
  if (AChanges == 0)
    throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen geändert "
                                        "oder gelöscht."));
}

void TODBCQuery::InternalPost(bool AInserting)
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  const QString table = FConnection->QuoteName(FUpdateTable);
  const int n = FieldCount();
  if (AInserting) {
    // Null columns are left out, so the table's defaults apply and the
    // server numbers the identity column.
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
      columns += FConnection->QuoteName(FColumns[size_t(i)].Origin);
      marks += QLatin1Char('?');
      values << BindValueOf(Fields(i));
    }
    const QString sql = values.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks);
    if (FAutoIncField >= 0 && Fields(FAutoIncField).IsNull()) {
      const QVariant key = FConnection->InsertReturningKey(sql, values, FColumns[size_t(FAutoIncField)].Origin);
      if (key.isValid())
        SetBufferValue(FAutoIncField, Fields(FAutoIncField).ToCanonical(key));
    } else
      FConnection->ExecuteOrRaise(sql, values);
    return;
  }
  QString assignments;
  QVariantList values;
  for (int i = 0; i < n; ++i) {
    const TField &f = Fields(i);
    if (!FColumns[size_t(i)].Writable || i == FAutoIncField)
      continue;
    const QVariant now = f.Value();
    const QVariant before = f.OldValue();
    if (now.isValid() == before.isValid() && (!now.isValid() || now == before))
      continue;
    if (!values.isEmpty())
      assignments += QLatin1Char(',');
    assignments += FConnection->QuoteName(FColumns[size_t(i)].Origin) + QStringLiteral(" = ?");
    values << BindValueOf(f);
  }
  if (values.isEmpty())
    return;
  for (int i : FKeyFields)
    values << BindValueFor(Fields(i).DataType(), Fields(i).OldValue());
  FConnection->ExecuteOrRaise(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments, KeyCondition()),
                              values);
  CheckOneRowChanged(FConnection->RowsAffected());
}

void TODBCQuery::InternalDelete()
{
  CheckConnection();
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine Tabelle mit "
                                        "Schlüssel im Ergebnis)."));
  QVariantList values;
  for (int i : FKeyFields)
    values << BindValueOf(Fields(i));
  FConnection->ExecuteOrRaise(
      QStringLiteral("DELETE FROM %1 WHERE %2").arg(FConnection->QuoteName(FUpdateTable), KeyCondition()), values);
  CheckOneRowChanged(FConnection->RowsAffected());
}
