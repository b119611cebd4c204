#include "sqlxDocumenterMSSQL.h"

#include "platform/sql/sqlDialect.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Q(const QString &AName)
{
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

void TsqlxDocumenterMSSQL::GetTables(QStringList &AList)
{
  throw EsqlxError(QStringLiteral("Das Lesen des Schemas einer SQL-Server-Datenbank ist nicht verfügbar."));
}

void TsqlxDocumenterMSSQL::ReadTable(TsqlxTable &ATable)
{
  throw EsqlxError(QStringLiteral("Das Lesen des Schemas einer SQL-Server-Datenbank ist nicht verfügbar."));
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
  switch (ATable.DDLAction) {
  case daCreate: {
    QString s = QStringLiteral("CREATE TABLE ") + Q(ATable.Name) + QStringLiteral(" ( ") + CRLF;
    for (int i = 0; i < ATable.Columns.Count(); ++i) {
      const TsqlxColumn &c = ATable.Columns[i];
      s += QStringLiteral(" ") + Q(c.Name) + QStringLiteral(" ") + SQLType(c.DataType);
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
