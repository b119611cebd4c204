/*
 * Writes Transact-SQL for the schema model and reads a live database back through an ODBC
 * connection. GetStepSQL maps step 0 to the table statement, step 1 to key and index statements
 * and step 2 to foreign keys, each driven by the DDLAction markers of the model. ReadTable fills a
 * table from catalogue calls on Database. It maps column types through FieldTypeOf, which starts
 * from the ODBC type and corrects it by the type's name.
 */
#include "sqlxDocumenterMSSQL.h"

#include "platform/sql/sqlDialect.h"

#include <QSet>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Q(const QString &AName)
{
  // Always quoted: table, constraint and index names and the columns of CREATE TABLE.
  return QuoteNameMSSQL(AName);
}

// Where the dialect writes names bare (column lists, referenced tables).
QString Bare(const QString &AName)
{
  return sqlxBareOrQuoted(AName, QuoteNameMSSQL);
}

QString BareList(const QString &AColumns)
{
  QStringList r;
  for (const QString &c : AColumns.split(QLatin1Char(','))) {
    const QString t = c.trimmed();
    // Keeps the list as written, only quoting what is no plain name.
    r.append(t.isEmpty() ? t : c.left(c.indexOf(t)) + Bare(t) + c.mid(c.indexOf(t) + t.size()));
  }
  return r.join(QLatin1Char(','));
}

} // namespace

QString TsqlxDocumenterMSSQL::SQLType(TsqlxFieldType AType)
{
  // Several schema types share one SQL type, so reading a column back through FieldTypeOf need not
  // give the type it was written with; sizes are appended by TableStatement.
  switch (AType) {
  case xftString:
  case xftWideString: return QStringLiteral("VARCHAR");
  case xftSmallInt: return QStringLiteral("SMALLINT");
  case xftInteger:
  case xftLargeInt: return QStringLiteral("INT");
  case xftWord:
  case xftByte: return QStringLiteral("TINYINT");
  case xftBoolean: return QStringLiteral("BIT");
  case xftFloat:
  case xftFMTBcdField: return QStringLiteral("FLOAT");
  case xftCurrency:
  case xftBCD: return QStringLiteral("MONEY");
  case xftDate:
  case xftTime:
  case xftDateTime: return QStringLiteral("DATETIME");
  case xftAutoInc: return QStringLiteral("INT IDENTITY(1,1)");
  case xftBlob:
  case xftGraphic: return QStringLiteral("IMAGE");
  case xftMemo:
  case xftFmtMemo:
  case xftWideMemo: return QStringLiteral("TEXT");
  case xftGuid: return QStringLiteral("UNIQUEIDENTIFIER");
  default: return QStringLiteral("UNKNOWN");
  }
}

TsqlxFieldType TsqlxDocumenterMSSQL::FieldTypeOf(const TODBCConnection::TColumnInfo &AColumn, int *ASize)
{
  int size = 0;
  // A negative column size is clamped to 0 before the ODBC type is mapped.
  TsqlxFieldType type = sqlxFromFieldType(ODBCFieldType(AColumn.SQLType, qulonglong(qMax<qint64>(0, AColumn.ColumnSize)),
                                                        short(AColumn.DecimalDigits), &size));
  // Where the ODBC type says too little, the server's name of the type
  // tells more: drivers report money as a decimal or as text, booleans as
  // text, and long VARCHARs as long text (SQLite's beyond 255 characters).
  const QString name = AColumn.TypeName.toLower();
  // Matches the name exactly or with a parenthesised suffix: "money" and "varchar(50)" match,
  // "moneybag" does not.
  auto named = [&](std::initializer_list<const char *> ANames) {
    for (const char *n : ANames)
      if (name == QLatin1String(n) || name.startsWith(QLatin1String(n) + QLatin1Char('(')))
        return true;
    return false;
  };
  // The checks run in order: a name containing identity or serial wins over money, and money over
  // bool.
  if (name.contains(QLatin1String("identity")) || name.contains(QLatin1String("serial")))
    type = xftAutoInc;
  else if (named({"money", "smallmoney", "currency"}))
    type = xftCurrency;
  else if (named({"bool", "boolean"}))
    type = xftBoolean;
  else if ((type == xftMemo || type == xftWideMemo) && named({"varchar", "nvarchar", "char", "nchar"}) &&
           AColumn.ColumnSize > 0 && AColumn.ColumnSize <= 8000) {
    type = type == xftMemo ? xftString : xftWideString;
    size = int(AColumn.ColumnSize);
  }
  if (ASize)
    *ASize = type == xftString || type == xftWideString ? size : 0;
  return type;
}

void TsqlxDocumenterMSSQL::GetTables(QStringList &AList)
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Es ist keine Datenbank geöffnet."));
  AList = Database->TableNames();
}

void TsqlxDocumenterMSSQL::ReadTable(TsqlxTable &ATable)
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Es ist keine Datenbank geöffnet."));
  const QList<TODBCConnection::TColumnInfo> columns = Database->Columns(ATable.Name);
  // An empty column list counts as a missing table, and the lists of ATable are cleared only after
  // this check.
  if (columns.isEmpty())
    throw EsqlxError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(ATable.Name));
  ATable.Columns.Clear();
  ATable.Indexes.Clear();
  ATable.RelationShips.Clear();

  const QStringList numbered = Database->AutoIncrementColumns(ATable.Name);
  for (const TODBCConnection::TColumnInfo &info : columns) {
    TsqlxColumn &c = ATable.Columns.Add();
    c.Name = info.Name;
    c.NativeType = info.TypeName;
    c.DataType = FieldTypeOf(info, &c.Size);
    // Only INT columns the driver names as server-numbered become AutoInc, matched without case.
    if (c.DataType == xftInteger && numbered.contains(info.Name, Qt::CaseInsensitive))
      c.DataType = xftAutoInc;
    // In ODBC a Nullable of 0 means the column takes no Null.
    c.Required = info.Nullable == 0;
  }

  const QStringList pk = Database->PrimaryKey(ATable.Name);
  // A key column takes no Null, also where the catalogue says otherwise
  // (SQLite's rowid key).
  for (const QString &k : pk)
    if (TsqlxColumn *c = ATable.Columns.Find(k)) {
      c->Key = true;
      c->Required = true;
    }
  // The key's name is only asked for when the table has a key.
  const QString pkName = pk.isEmpty() ? QString() : Database->PrimaryKeyName(ATable.Name);
  const QList<TODBCConnection::TIndexInfo> indexes = Database->Indexes(ATable.Name);
  // The key's own index: by the key's name, else the unique index over the
  // key's columns. Its column order is the key's.
  const TODBCConnection::TIndexInfo *keyIndex = nullptr;
  if (!pk.isEmpty()) {
    auto sameColumns = [&](const QStringList &AColumns) {
      if (AColumns.size() != pk.size())
        return false;
      for (const QString &c : AColumns)
        if (!pk.contains(c, Qt::CaseInsensitive))
          return false;
      return true;
    };
    // Two passes, so a match by name beats a unique index over the same columns whatever the
    // indexes' order.
    for (const auto &i : indexes)
      if (!keyIndex && !pkName.isEmpty() && i.Name.compare(pkName, Qt::CaseInsensitive) == 0)
        keyIndex = &i;
    for (const auto &i : indexes)
      if (!keyIndex && i.Unique && sameColumns(i.Columns))
        keyIndex = &i;
    // The key first, also where it has no index of its own (an SQLite
    // rowid key).
    TsqlxIndex &i = ATable.Indexes.Add();
    // Example: an unnamed key on table Orders becomes PK_Orders; its column order comes from the
    // key's index when one was found, else from the primary key list.
    i.Name = pkName.isEmpty() ? QStringLiteral("PK_") + ATable.Name : pkName;
    i.FieldNames = (keyIndex ? keyIndex->Columns : pk).join(QLatin1Char(','));
    i.PrimaryKey = true;
  }
  for (const auto &info : indexes) {
    // The key's own index is already the PK entry and is not added twice.
    if (&info == keyIndex)
      continue;
    TsqlxIndex &i = ATable.Indexes.Add();
    i.Name = info.Name;
    i.FieldNames = info.Columns.join(QLatin1Char(','));
    i.Unique = info.Unique;
  }

  // ODBC rule codes: 0 is cascade and 2 set null; restrict, no action and set default all read as
  // none.
  auto action = [](int ARule) { return ARule == 0 ? rsaCascade : ARule == 2 ? rsaSetNull : rsaNone; };
  QSet<QString> names;
  for (const TODBCConnection::TForeignKeyInfo &info : Database->ForeignKeys(ATable.Name)) {
    TsqlxRelationShip &r = ATable.RelationShips.Add();
    r.Name = info.Name;
    if (r.Name.isEmpty()) {
      const QString base = QStringLiteral("FK_") + ATable.Name + QLatin1Char('_') + info.RefTable;
      r.Name = base;
      // Example: two unnamed keys from Orders to Customers become FK_Orders_Customers and
      // FK_Orders_Customers_2; names are compared in lower case, and names the driver gave also
      // join the set.
      for (int n = 2; names.contains(r.Name.toLower()); ++n)
        r.Name = base + QLatin1Char('_') + QString::number(n);
    }
    names.insert(r.Name.toLower());
    r.Columns = info.Columns.join(QLatin1Char(','));
    r.RefTable = info.RefTable;
    r.RefColumns = info.RefColumns.join(QLatin1Char(','));
    r.UpdateAction = action(info.UpdateRule);
    r.DeleteAction = action(info.DeleteRule);
  }
}

void TsqlxDocumenterMSSQL::GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL)
{
  switch (AStep) {
  case 0: ASQL = TableStatement(ATable); break;
  case 1: ASQL = KeyStatements(ATable); break;
  case 2: ASQL = ForeignKeyStatements(ATable); break;
  default: ASQL.clear(); break;
  }
}

QString TsqlxDocumenterMSSQL::TableStatement(const TsqlxTable &ATable) const
{
  // The table's DDLAction chooses the statement; any other value gives empty text.
  switch (ATable.DDLAction) {
  case daCreate: {
    QString s = QStringLiteral("CREATE TABLE ") + Q(ATable.Name) + QStringLiteral(" ( ") + CRLF;
    for (int i = 0; i < ATable.Columns.Count(); ++i) {
      const TsqlxColumn &c = ATable.Columns[i];
      s += QStringLiteral(" ") + Q(c.Name) + QStringLiteral(" ") + SQLType(c.DataType);
      // BCD and Guid get no size, since MONEY and UNIQUEIDENTIFIER take none.
      if (c.Size > 0 && c.DataType != xftBCD && c.DataType != xftGuid)
        s += QStringLiteral("(") + QString::number(c.Size) + QStringLiteral(")");
      if (c.Required)
        s += QStringLiteral(" NOT NULL");
      if (i < ATable.Columns.Count() - 1)
        s += QStringLiteral(",");
      s += CRLF;
    }
    return s + QStringLiteral(");");
  }
  case daAlter: {
    QString add, drop;
    for (const auto &c : ATable.Columns) {
      if (c->DDLAction == daCreate) {
        // Each entry starts with ", "; the first separator is cut off below.
        add += QStringLiteral(", ") + Bare(c->Name) + QStringLiteral(" ") + SQLType(c->DataType);
        if (c->Size > 0)
          add += QStringLiteral("(") + QString::number(c->Size) + QStringLiteral(")");
        if (c->Required)
          add += QStringLiteral(" NOT NULL");
      } else if (c->DDLAction == daDrop) {
        drop += QStringLiteral(", ") + Bare(c->Name);
      }
    }
    add.remove(0, 2);
    drop.remove(0, 2);
    QString s;
    // Adds and drops become separate ALTER TABLE statements, adds first.
    if (!add.isEmpty())
      s += QStringLiteral("ALTER TABLE ") + Q(ATable.Name) + QStringLiteral(" ADD ") + add + QStringLiteral(";");
    if (!drop.isEmpty())
      s += QStringLiteral("ALTER TABLE ") + Q(ATable.Name) + QStringLiteral(" DROP COLUMN ") + drop +
           QStringLiteral(";");
    return s;
  }
  case daDrop: return QStringLiteral("DROP TABLE ") + Q(ATable.Name);
  }
  return QString();
}

QString TsqlxDocumenterMSSQL::KeyStatements(const TsqlxTable &ATable) const
{
  QString s;
  for (const auto &i : ATable.Indexes) {
    const QString table = Q(ATable.Name);
    // Primary keys and unique indexes are named constraints, dropped with DROP CONSTRAINT.
    if (i->PrimaryKey || i->Unique) {
      const QString kind = i->PrimaryKey ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
      if (i->DDLAction == daCreate)
        s += CRLF + QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") + Q(i->Name) +
             QStringLiteral(" ") + kind + QStringLiteral(" (") + BareList(i->FieldNames) + QStringLiteral(");");
      else if (i->DDLAction == daDrop)
        s += CRLF + QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT ") + Q(i->Name) +
             QStringLiteral(";");
    } else {
      // A plain index is no constraint in SQL Server.
      if (i->DDLAction == daCreate)
        s += CRLF + QStringLiteral("CREATE INDEX ") + Q(i->Name) + QStringLiteral(" ON ") + table +
             QStringLiteral(" (") + BareList(i->FieldNames) + QStringLiteral(");");
      else if (i->DDLAction == daDrop)
        s += CRLF + QStringLiteral("DROP INDEX ") + Q(i->Name) + QStringLiteral(" ON ") + table +
             QStringLiteral(";");
    }
  }
  // Each statement was prefixed with CRLF; cutting the first one leaves statements separated by
  // line breaks, and empty text when there are none.
  return s.mid(CRLF.size());
}

QString TsqlxDocumenterMSSQL::ForeignKeyStatements(const TsqlxTable &ATable) const
{
  QString s;
  for (const auto &r : ATable.RelationShips) {
    if (r->DDLAction == daCreate) {
      s += CRLF + QStringLiteral("ALTER TABLE ") + Q(ATable.Name) + QStringLiteral(" ADD CONSTRAINT ") + Q(r->Name) +
           QStringLiteral(" FOREIGN KEY (") + BareList(r->Columns) + QStringLiteral(") REFERENCES ") +
           Bare(r->RefTable) + QStringLiteral(" (") + BareList(r->RefColumns) + QStringLiteral(")");
      // ON UPDATE comes before ON DELETE; rsaNone adds neither clause.
      if (r->UpdateAction == rsaCascade)
        s += QStringLiteral(" ON UPDATE CASCADE");
      else if (r->UpdateAction == rsaSetNull)
        s += QStringLiteral(" ON UPDATE SET NULL");
      if (r->DeleteAction == rsaCascade)
        s += QStringLiteral(" ON DELETE CASCADE");
      else if (r->DeleteAction == rsaSetNull)
        s += QStringLiteral(" ON DELETE SET NULL");
      s += QStringLiteral(";");
    } else if (r->DDLAction == daDrop) {
      s += CRLF + QStringLiteral("ALTER TABLE ") + Q(ATable.Name) + QStringLiteral(" DROP CONSTRAINT ") + Q(r->Name) +
           QStringLiteral(";");
    }
  }
  return s.mid(CRLF.size());
}
