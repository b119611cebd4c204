/*
 * Writes SQLite DDL for the schema model, reads a live SQLite database back into the model, and
 * builds the script that rebuilds a table when ALTER TABLE cannot make a change. GetStepSQL
 * chooses by the table's DDLAction. A new table gets CREATE TABLE with key and foreign keys inline
 * in step 0, then indexes and foreign-key indexes in step 1. An alter either adds columns and
 * indexes or, when NeedsRebuild says so, returns the whole RebuildSQL script in step 0. RebuildSQL
 * needs an open Database: it reads the live table with ReadTable, merges the alter model into a
 * target table and copies the rows across. The writer names the foreign-key indexes it makes with
 * the FKX_ prefix, and ReadTable leaves them out.
 */
#include "sqlxDocumenterSQLite.h"

#include "framework/ubfwDebug.h"
#include "platform/sql/sqlDialect.h"
#include "platform/sql/sqlSQLite.h"

#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Q(const QString &AName)
{
  return QuoteNameSQLite(AName);
}

// A name as SQLite's CREATE statements may spell it: "x", [x], `x` or bare.
const QString kNamePattern =
    QStringLiteral("(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`(?:[^`]|``)*`|[A-Za-z_][A-Za-z0-9_$]*)");

QString Unquote(const QString &AName)
{
  const QString n = AName.trimmed();
  // Names shorter than two characters, or not starting with a quote character, come back only
  // trimmed; the last character is stripped by position.
  if (n.size() >= 2) {
    const QChar f = n.front();
    if (f == QLatin1Char('"'))
      return n.mid(1, n.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (f == QLatin1Char('`'))
      return n.mid(1, n.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
    if (f == QLatin1Char('['))
      return n.mid(1, n.size() - 2);
  }
  return n;
}

QString ColumnKey(const QStringList &AColumns)
{
  // Example: "\"Id\"" and " Name" give "id,name", so differently spelled column lists compare
  // equal.
  QStringList l;
  for (const QString &c : AColumns)
    l.append(Unquote(c).toLower());
  return l.join(QLatin1Char(','));
}

TsqlxRelationShipAction ActionOf(const QString &AText)
{
  // Anything but CASCADE or SET NULL, such as RESTRICT or NO ACTION, reads as none.
  const QString t = AText.toUpper();
  if (t == QLatin1String("CASCADE"))
    return rsaCascade;
  if (t == QLatin1String("SET NULL"))
    return rsaSetNull;
  return rsaNone;
}

bool UsesAny(const QString &AColumns, const QSet<QString> &ALowerNames)
{
  // ALowerNames must hold lower-case names.
  for (const QString &c : sqlxSplitColumns(AColumns))
    if (ALowerNames.contains(c.toLower()))
      return true;
  return false;
}

void CopyColumn(const TsqlxColumn &ASource, TsqlxColumn &ADest)
{
  ADest.Name = ASource.Name;
  ADest.Required = ASource.Required;
  ADest.DataType = ASource.DataType;
  ADest.Size = ASource.Size;
  ADest.CompressionMode = ASource.CompressionMode;
  ADest.NativeType = ASource.NativeType;
  // Each copy is marked daCreate, so CreateTableSQL and IndexStatements write it into the rebuilt
  // table.
  ADest.DDLAction = daCreate;
}

void CopyIndex(const TsqlxIndex &ASource, TsqlxIndex &ADest)
{
  ADest.Name = ASource.Name;
  ADest.FieldNames = ASource.FieldNames;
  ADest.PrimaryKey = ASource.PrimaryKey;
  ADest.Unique = ASource.Unique;
  ADest.DDLAction = daCreate;
}

void CopyRelationShip(const TsqlxRelationShip &ASource, TsqlxRelationShip &ADest)
{
  ADest.Name = ASource.Name;
  ADest.Columns = ASource.Columns;
  ADest.RefTable = ASource.RefTable;
  ADest.RefColumns = ASource.RefColumns;
  ADest.DeleteAction = ASource.DeleteAction;
  ADest.UpdateAction = ASource.UpdateAction;
  ADest.DDLAction = daCreate;
}

// The texts that are not empty, one per line.
QString JoinStatements(const QStringList &ATexts)
{
  QStringList r;
  for (const QString &t : ATexts)
    if (!t.isEmpty())
      r << t;
  return r.join(CRLF);
}

const QString kForeignKeyIndexPrefix = QStringLiteral("FKX_");

// A column of an index or of a foreign key, with the collation it is
// compared by.
struct TLookupColumn
{
  QString Name;
  QString Collation;
};
using TLookupColumns = QList<TLookupColumn>;

bool SameName(const QString &A, const QString &B)
{
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

// True when the first columns of AIndex are the columns of AKey, in any
// order and each with the key's collation: the engine then searches the
// index for a key value.
bool LeadsWith(const TLookupColumns &AIndex, const TLookupColumns &AKey)
{
  // Example: index (b, a, c) leads with key (a, b) when the collations agree; index (a, c, b) does
  // not, since c takes the second place.
  if (AKey.isEmpty() || AIndex.size() < AKey.size())
    return false;
  TLookupColumns rest = AKey;
  for (int i = 0; i < AKey.size(); ++i) {
    int at = 0;
    while (at < rest.size() &&
           !(SameName(rest.at(at).Name, AIndex.at(i).Name) && SameName(rest.at(at).Collation, AIndex.at(i).Collation)))
      ++at;
    if (at == rest.size())
      return false;
    rest.removeAt(at);
  }
  return true;
}

// Adds to AStatements the index for the foreign key AKey of ATable unless
// one of AIndexes leads with it; the new index joins AIndexes and its name
// ANames (lower case). AOwn holds each key column's own collation: the
// index names a collation only where the key's differs from it.
void AddForeignKeyIndex(const QString &ATable, const TLookupColumns &AKey, const QStringList &AOwn,
                        QList<TLookupColumns> &AIndexes, QSet<QString> &ANames, QStringList &AStatements)
{
  for (const TLookupColumns &i : AIndexes)
    if (LeadsWith(i, AKey))
      return;
  QStringList names, columns;
  for (int k = 0; k < AKey.size(); ++k) {
    names << AKey.at(k).Name;
    QString c = Q(AKey.at(k).Name);
    // AOwn.value gives an empty string past its end, which differs from any collation. Example: a
    // NOCASE child column compared by a BINARY parent column is written "x" COLLATE BINARY.
    if (!SameName(AKey.at(k).Collation, AOwn.value(k)))
      c += QStringLiteral(" COLLATE ") + sqlxBareOrQuoted(AKey.at(k).Collation, Q);
    columns << c;
  }
  // Example: table Orders with key column CustomerId gives FKX_Orders_CustomerId, or
  // FKX_Orders_CustomerId_2 when that name is taken.
  const QString base = kForeignKeyIndexPrefix + ATable + QLatin1Char('_') + names.join(QLatin1Char('_'));
  QString name = base;
  for (int n = 2; ANames.contains(name.toLower()); ++n)
    name = base + QLatin1Char('_') + QString::number(n);
  ANames.insert(name.toLower());
  // The new index joins the list, so a later foreign key over the same leading columns reuses it.
  AIndexes << AKey;
  AStatements << QStringLiteral("CREATE INDEX ") + Q(name) + QStringLiteral(" ON ") + Q(ATable) + QStringLiteral(" (") +
                     columns.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// The collation a column of the schema model is declared with.
QString CollationOf(const TsqlxColumn *AColumn)
{
  // Follows SQLType, so text-affinity and Guid columns count as NOCASE; a column the model lacks
  // counts as BINARY.
  return AColumn && TsqlxDocumenterSQLite::SQLType(*AColumn).endsWith(QLatin1String(" COLLATE NOCASE"))
             ? QStringLiteral("NOCASE")
             : QStringLiteral("BINARY");
}

// The collation the engine compares a live column by; empty when the table
// or the column does not exist.
QString LiveCollation(TSQLiteConnection &ADB, const QString &ATable, const QString &AColumn)
{
  const QByteArray table = ATable.toUtf8();
  const QByteArray column = AColumn.toUtf8();
  const char *sequence = nullptr;
  // The call fails for an unknown table or column; the name is upper-cased so that NOCASE compares
  // equal to the model's spelling.
  if (sqlite3_table_column_metadata(ADB.Handle(), "main", table.constData(), column.constData(), nullptr, &sequence,
                                    nullptr, nullptr, nullptr) != SQLITE_OK ||
      !sequence)
    return QString();
  return QString::fromUtf8(sequence).toUpper();
}

// The key columns of a live table in key order.
QStringList LiveKeyColumns(TSQLiteConnection &ADB, const QString &ATable)
{
  QStringList r;
  // pk is the 1-based position of a column in the key and 0 for other columns, so the order gives
  // key order.
  auto q = ADB.Prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"));
  q->Bind(1, ATable);
  while (q->Step())
    r << q->Column(0).toString();
  return r;
}

} // namespace

QString TsqlxDocumenterSQLite::SQLType(const TsqlxColumn &AColumn)
{
  QString t;
  // A native type read from a live database is kept as written, except for AutoInc, which must be
  // spelled INTEGER to become the rowid.
  if (!AColumn.NativeType.isEmpty() && AColumn.DataType != xftAutoInc) {
    t = AColumn.NativeType;
  } else {
    switch (AColumn.DataType) {
    case xftString:
    case xftFixedChar:
    case xftWideString:
    case xftFixedWideChar:
      t = AColumn.Size > 0 ? QStringLiteral("VARCHAR(%1)").arg(AColumn.Size) : QStringLiteral("VARCHAR");
      break;
    // Never MEMO: its numeric affinity would turn "00123" into 123.
    case xftMemo:
    case xftFmtMemo:
    case xftWideMemo:
    case xftHugeClob: t = QStringLiteral("TEXT"); break;
    case xftSmallInt: t = QStringLiteral("SMALLINT"); break;
    case xftInteger:
    case xftAutoInc: t = QStringLiteral("INTEGER"); break;
    case xftLargeInt:
    case xftLongWord: t = QStringLiteral("BIGINT"); break;
    case xftWord: t = QStringLiteral("WORD"); break;
    case xftByte: t = QStringLiteral("TINYINT"); break;
    case xftShortInt: t = QStringLiteral("SHORTINT"); break;
    case xftBoolean: t = QStringLiteral("BOOLEAN"); break;
    case xftFloat:
    case xftSingle:
    case xftExtended:
    case xftFMTBcdField: t = QStringLiteral("FLOAT"); break;
    case xftCurrency:
    case xftBCD: t = QStringLiteral("CURRENCY"); break;
    case xftDate: t = QStringLiteral("DATE"); break;
    case xftTime: t = QStringLiteral("TIME"); break;
    case xftDateTime:
    case xftSQLTimeStamp:
    case xftOraTimeStamp:
    case xftTimeStampOffset: t = QStringLiteral("DATETIME"); break;
    case xftGuid: t = QStringLiteral("GUID"); break;
    case xftBlob:
    case xftGraphic:
    case xftBytes:
    case xftVarBytes:
    case xftTypedBinary:
    case xftHugeBlob:
    case xftParadoxOle:
    case xftDBaseOle:
    case xftStream: t = QStringLiteral("BLOB"); break;
    default: t = QStringLiteral("UNKNOWN"); break;
    }
  }
  // NOCASE for every type SQLiteAffinityOf gives text affinity, and for Guid as well.
  if (SQLiteAffinityOf(t) == saText || AColumn.DataType == xftGuid)
    t += QStringLiteral(" COLLATE NOCASE");
  return t;
}

QString TsqlxDocumenterSQLite::DeclaredName(const TsqlxTable &ATable, const QString &AColumn) const
{
  const TsqlxColumn *c = ATable.Columns.Find(AColumn);
  // Writes a column as the table declares it, so a reference in other case takes the declared
  // spelling; unknown names stay as given.
  return c ? c->Name : AColumn;
}

QString TsqlxDocumenterSQLite::ColumnList(const TsqlxTable &ATable, const QString &AColumns) const
{
  QStringList r;
  for (const QString &c : sqlxSplitColumns(AColumns))
    r.append(Q(DeclaredName(ATable, c)));
  return r.join(QStringLiteral(", "));
}

QString TsqlxDocumenterSQLite::RefColumnList(const TsqlxRelationShip &ARel) const
{
  QStringList r;
  // FSchema is set only while a whole schema is written; otherwise the referenced columns stay as
  // given.
  const TsqlxTable *ref = FSchema ? FSchema->Find(ARel.RefTable) : nullptr;
  for (const QString &c : sqlxSplitColumns(ARel.RefColumns))
    r.append(Q(ref ? DeclaredName(*ref, c) : c));
  return r.join(QStringLiteral(", "));
}

QString TsqlxDocumenterSQLite::CreateTableSQL(const TsqlxTable &ATable, const QString &AName) const
{
  const TsqlxIndex *pk = ATable.Indexes.PrimaryKey();
  const QStringList pkColumns = pk ? sqlxSplitColumns(pk->FieldNames) : QStringList();
  // A single AutoInc key becomes the rowid, numbered by the engine.
  const TsqlxColumn *rowidKey = nullptr;
  // Only a one-column key can be the rowid. Example: key column Id of type AutoInc is written as
  // INTEGER with CONSTRAINT and PRIMARY KEY AUTOINCREMENT on the column itself.
  if (pkColumns.size() == 1) {
    const TsqlxColumn *c = ATable.Columns.Find(pkColumns.first());
    if (c && c->DataType == xftAutoInc)
      rowidKey = c;
  }

  QStringList parts;
  for (const auto &c : ATable.Columns) {
    // Dropped columns are left out; in a rebuild target every column is daCreate.
    if (c->DDLAction == daDrop)
      continue;
    QString s = QStringLiteral("  ") + Q(c->Name) + QLatin1Char(' ') + SQLType(*c);
    if (c->Required)
      s += QStringLiteral(" NOT NULL");
    if (c.get() == rowidKey)
      s += QStringLiteral(" CONSTRAINT ") + Q(pk->Name) + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    parts.append(s);
  }
  // Any other key becomes a table constraint after the columns.
  if (pk && !rowidKey)
    parts.append(QStringLiteral("  CONSTRAINT ") + Q(pk->Name) + QStringLiteral(" PRIMARY KEY (") +
                 ColumnList(ATable, pk->FieldNames) + QStringLiteral(")"));
  for (const auto &r : ATable.RelationShips) {
    if (r->DDLAction != daCreate)
      continue;
    QString s = QStringLiteral("  CONSTRAINT ") + Q(r->Name) + QStringLiteral(" FOREIGN KEY (") +
                ColumnList(ATable, r->Columns) + QStringLiteral(") REFERENCES ") + Q(r->RefTable);
    const QString refColumns = RefColumnList(*r);
    // With no referenced columns the list is left out, and the engine refers to the parent's
    // primary key.
    if (!refColumns.isEmpty())
      s += QStringLiteral(" (") + refColumns + QStringLiteral(")");
    if (r->DeleteAction == rsaCascade)
      s += QStringLiteral(" ON DELETE CASCADE");
    else if (r->DeleteAction == rsaSetNull)
      s += QStringLiteral(" ON DELETE SET NULL");
    if (r->UpdateAction == rsaCascade)
      s += QStringLiteral(" ON UPDATE CASCADE");
    else if (r->UpdateAction == rsaSetNull)
      s += QStringLiteral(" ON UPDATE SET NULL");
    parts.append(s);
  }
  // AName is the table's own name, except during a rebuild, where the temporary name is passed.
  return QStringLiteral("CREATE TABLE ") + Q(AName) + QStringLiteral(" (") + CRLF + parts.join(QStringLiteral(",") + CRLF) +
         CRLF + QStringLiteral(");");
}

QString TsqlxDocumenterSQLite::IndexStatements(const TsqlxTable &ATable, bool ACreateOnly) const
{
  QStringList r;
  for (const auto &i : ATable.Indexes) {
    // The primary key is part of CREATE TABLE and never a separate index.
    if (i->PrimaryKey)
      continue;
    if (i->DDLAction == daCreate)
      r.append(QStringLiteral("CREATE ") + (i->Unique ? QStringLiteral("UNIQUE ") : QString()) +
               QStringLiteral("INDEX ") + Q(i->Name) + QStringLiteral(" ON ") + Q(ATable.Name) + QStringLiteral(" (") +
               ColumnList(ATable, i->FieldNames) + QStringLiteral(");"));
    else if (i->DDLAction == daDrop && !ACreateOnly)
      r.append(QStringLiteral("DROP INDEX ") + Q(i->Name) + QStringLiteral(";"));
  }
  return r.join(CRLF);
}

QString TsqlxDocumenterSQLite::AddColumnStatements(const TsqlxTable &ATable) const
{
  QStringList r;
  for (const auto &c : ATable.Columns)
    if (c->DDLAction == daCreate)
      r.append(QStringLiteral("ALTER TABLE ") + Q(ATable.Name) + QStringLiteral(" ADD COLUMN ") + Q(c->Name) +
               QLatin1Char(' ') + SQLType(*c) + QStringLiteral(";"));
  return r.join(CRLF);
}

bool TsqlxDocumenterSQLite::IsForeignKeyIndexName(const QString &AName)
{
  // Matched without case, so "fkx_" names also count as made by the writer.
  return AName.startsWith(kForeignKeyIndexPrefix, Qt::CaseInsensitive);
}

const TsqlxTable *TsqlxDocumenterSQLite::RefTableOf(const TsqlxTable &ATable, const TsqlxRelationShip &ARel) const
{
  if (const TsqlxTable *t = FSchema ? FSchema->Find(ARel.RefTable) : nullptr)
    return t;
  // Without a schema, a table that refers to itself still finds its own model.
  return SameName(ARel.RefTable, ATable.Name) ? &ATable : nullptr;
}

QString TsqlxDocumenterSQLite::ForeignKeyIndexStatements(const TsqlxTable &ATable) const
{
  QList<TLookupColumns> indexes;
  QSet<QString> names;
  // Collects each kept index's columns with their collations, so foreign keys they already serve
  // get no extra index, and the names, so new ones do not clash.
  for (const auto &i : ATable.Indexes) {
    if (i->DDLAction == daDrop)
      continue;
    names.insert(i->Name.toLower());
    TLookupColumns columns;
    for (const QString &c : sqlxSplitColumns(i->FieldNames))
      columns << TLookupColumn{DeclaredName(ATable, c), CollationOf(ATable.Columns.Find(c))};
    indexes << columns;
  }
  const bool live = Database && Database->Connected();
  QStringList statements;
  for (const auto &r : ATable.RelationShips) {
    if (r->DDLAction != daCreate)
      continue;
    const TsqlxTable *parent = RefTableOf(ATable, *r);
    QStringList parentColumns = sqlxSplitColumns(r->RefColumns);
    // No referenced columns means the parent's key: from the parent's model when there is one,
    // else from the live database.
    if (parentColumns.isEmpty()) {
      if (const TsqlxIndex *pk = parent ? parent->Indexes.PrimaryKey() : nullptr)
        parentColumns = sqlxSplitColumns(pk->FieldNames);
      else if (live)
        parentColumns = LiveKeyColumns(*Database, r->RefTable);
    }
    // The engine compares a foreign key by the parent column's collation.
    TLookupColumns key;
    QStringList own;
    const QStringList childColumns = sqlxSplitColumns(r->Columns);
    for (int k = 0; k < childColumns.size(); ++k) {
      const TsqlxColumn *child = ATable.Columns.Find(childColumns.at(k));
      own << CollationOf(child);
      const QString parentColumn = parentColumns.value(k);
      QString collation;
      if (parent)
        collation = parent->Columns.Find(parentColumn) ? CollationOf(parent->Columns.Find(parentColumn)) : QString();
      else if (live && !parentColumn.isEmpty())
        collation = LiveCollation(*Database, r->RefTable, parentColumn);
      // Each key column is compared by the parent column's collation when it is known, else by the
      // child column's own.
      key << TLookupColumn{child ? child->Name : childColumns.at(k), collation.isEmpty() ? own.last() : collation};
    }
    AddForeignKeyIndex(ATable.Name, key, own, indexes, names, statements);
  }
  return statements.join(CRLF);
}

QString TsqlxDocumenterSQLite::MissingForeignKeyIndexSQL()
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Es ist keine Datenbank geöffnet."));
  // Index names are the database's, not a table's.
  QSet<QString> names;
  {
    auto q = Database->Prepare(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type = 'index'"));
    while (q->Step())
      names.insert(q->Column(0).toString());
  }
  QStringList statements;
  for (const QString &table : Database->TableNames()) {
    struct TReference
    {
      QString Parent;
      QStringList From, To;
    };
    QList<TReference> references;
    {
      auto q = Database->Prepare(QStringLiteral("SELECT id, \"table\", \"from\", \"to\" "
                                                "FROM pragma_foreign_key_list(?) ORDER BY id, seq"));
      q->Bind(1, table);
      int lastId = -1;
      while (q->Step()) {
        // The rows of one foreign key share an id; a new id starts a new reference.
        if (q->Column(0).toInt() != lastId || references.isEmpty()) {
          lastId = q->Column(0).toInt();
          references << TReference{q->Column(1).toString(), {}, {}};
        }
        references.last().From << q->Column(2).toString();
        // A null "to" means the parent's primary key and is kept as an empty string.
        references.last().To << (q->ColumnIsNull(3) ? QString() : q->Column(3).toString());
      }
    }
    if (references.isEmpty())
      continue;

    // What the engine can search already: the key (as rowid or index) and
    // every index over plain columns; a partial index serves only some rows.
    QList<TLookupColumns> indexes;
    bool keyIndex = false;
    {
      // Only non-partial indexes count; origin "pk" marks the key's own index.
      auto q = Database->Prepare(QStringLiteral("SELECT name, origin FROM pragma_index_list(?) WHERE partial = 0"));
      q->Bind(1, table);
      while (q->Step()) {
        keyIndex = keyIndex || q->Column(1).toString() == QLatin1String("pk");
        auto info = Database->Prepare(
            QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"));
        info->Bind(1, q->Column(0).toString());
        TLookupColumns columns;
        // Reading stops at the first expression column, whose name is null, so only the leading
        // plain columns count.
        while (info->Step() && !info->ColumnIsNull(0))
          columns << TLookupColumn{info->Column(0).toString(), info->Column(1).toString()};
        indexes << columns;
      }
    }
    const QStringList key = LiveKeyColumns(*Database, table);
    // Without an index of origin "pk", a single-column key is the rowid, which the engine searches
    // by BINARY.
    if (!keyIndex && key.size() == 1)
      indexes << TLookupColumns{{key.first(), QStringLiteral("BINARY")}};

    for (const TReference &r : references) {
      // The parent's key is only read when some referenced column is unnamed.
      const QStringList parentKey = r.To.contains(QString()) ? LiveKeyColumns(*Database, r.Parent) : QStringList();
      TLookupColumns lookup;
      QStringList own;
      for (int k = 0; k < r.From.size(); ++k) {
        own << LiveCollation(*Database, table, r.From.at(k));
        const QString parentColumn = r.To.at(k).isEmpty() ? parentKey.value(k) : r.To.at(k);
        const QString collation = LiveCollation(*Database, r.Parent, parentColumn);
        // A missing parent table or column gives an empty collation, and the child column's own is
        // used.
        lookup << TLookupColumn{r.From.at(k), collation.isEmpty() ? own.last() : collation};
      }
      AddForeignKeyIndex(table, lookup, own, indexes, names, statements);
    }
  }
  return statements.join(CRLF);
}

bool TsqlxDocumenterSQLite::NeedsRebuild(const TsqlxTable &ATable)
{
  // The engine's ALTER TABLE cannot drop a column here, add a required one, or change a primary
  // key or a foreign key, so any of these needs a rebuild.
  for (const auto &c : ATable.Columns)
    if (c->DDLAction == daDrop || (c->DDLAction == daCreate && c->Required))
      return true;
  for (const auto &i : ATable.Indexes)
    if (i->PrimaryKey && i->DDLAction != daAlter)
      return true;
  for (const auto &r : ATable.RelationShips)
    if (r->DDLAction != daAlter)
      return true;
  return false;
}

void TsqlxDocumenterSQLite::GetStepSQL(int AStep, TsqlxTable &ATable, QString &ASQL)
{
  ASQL.clear();
  // Foreign keys sit inside CREATE TABLE, so step 2 always stays empty.
  switch (ATable.DDLAction) {
  case daCreate:
    if (AStep == 0)
      ASQL = CreateTableSQL(ATable, ATable.Name);
    else if (AStep == 1)
      ASQL = JoinStatements({IndexStatements(ATable, true), ForeignKeyIndexStatements(ATable)});
    break;
  case daDrop:
    if (AStep == 0)
      ASQL = QStringLiteral("DROP TABLE ") + Q(ATable.Name) + QStringLiteral(";");
    break;
  case daAlter:
    // A rebuild writes everything in step 0, indexes included, and leaves step 1 empty.
    if (NeedsRebuild(ATable)) {
      if (AStep == 0)
        ASQL = RebuildSQL(ATable);
    } else if (AStep == 0) {
      ASQL = AddColumnStatements(ATable);
    } else if (AStep == 1) {
      ASQL = IndexStatements(ATable, false);
    }
    break;
  }
}

// ------------------------------------------------------------ live database

void TsqlxDocumenterSQLite::GetTables(QStringList &AList)
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Es ist keine Datenbank geöffnet."));
  AList = Database->TableNames();
}

void TsqlxDocumenterSQLite::ReadTable(TsqlxTable &ATable)
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Es ist keine Datenbank geöffnet."));
  auto master = Database->Prepare(
      QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
  master->Bind(1, ATable.Name);
  // The table is found without case, and its stored spelling replaces ATable.Name.
  if (!master->Step())
    throw EsqlxError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(ATable.Name));
  ATable.Name = master->Column(0).toString();
  const QString createSQL = master->Column(1).toString();
  // Each statement is released before the next query runs.
  master.reset();

  ATable.Columns.Clear();
  ATable.Indexes.Clear();
  ATable.RelationShips.Clear();

  QStringList pk;
  QList<int> pkOrder;
  auto cols = Database->Prepare(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"));
  cols->Bind(1, ATable.Name);
  while (cols->Step()) {
    TsqlxColumn &c = ATable.Columns.Add();
    c.Name = cols->Column(0).toString();
    c.NativeType = cols->Column(1).toString();
    int size = 0;
    c.DataType = sqlxFromFieldType(FieldTypeOfDeclType(c.NativeType, &size));
    c.Size = size;
    c.Required = cols->Column(2).toInt() != 0;
    const int pos = cols->Column(3).toInt();
    if (pos > 0) {
      c.Key = true;
      int at = 0;
      // Inserted sorted by key position. Example: B with pk 2 read before A with pk 1 gives the
      // key A,B.
      while (at < pkOrder.size() && pkOrder.at(at) < pos)
        ++at;
      pkOrder.insert(at, pos);
      pk.insert(at, c.Name);
    }
  }
  cols.reset();

  if (!pk.isEmpty()) {
    TsqlxIndex &i = ATable.Indexes.Add();
    static const QRegularExpression pkName(QStringLiteral("CONSTRAINT\\s+") + kNamePattern +
                                               QStringLiteral("\\s+PRIMARY\\s+KEY"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pkName.match(createSQL);
    // The first CONSTRAINT name before PRIMARY KEY in the CREATE text names the key; else it is
    // called PK_ with the table name.
    i.Name = m.hasMatch() ? Unquote(m.captured(1)) : QStringLiteral("PK_") + ATable.Name;
    i.FieldNames = pk.join(QLatin1Char(','));
    i.PrimaryKey = true;
    static const QRegularExpression autoinc(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A single INTEGER key counts as AutoInc when AUTOINCREMENT appears anywhere in the CREATE
    // text.
    if (pk.size() == 1 && autoinc.match(createSQL).hasMatch()) {
      TsqlxColumn *c = ATable.Columns.Find(pk.first());
      if (c && c->NativeType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        c->DataType = xftAutoInc;
    }
  }

  // Indexes in the order they were made; UNIQUE constraints of foreign
  // tables come as automatic indexes without SQL.
  auto idx = Database->Prepare(QStringLiteral("SELECT l.name, l.\"unique\", l.origin FROM pragma_index_list(?1) l "
                                              "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name "
                                              "WHERE l.origin IN ('c', 'u') ORDER BY m.rowid, l.seq DESC"));
  // Origin c is a CREATE INDEX, u a UNIQUE constraint; key indexes are left out, since the key was
  // added above. Automatic indexes have no sqlite_master row, so their null rowid sorts them
  // first.
  idx->Bind(1, ATable.Name);
  int autoNo = 0;
  while (idx->Step()) {
    const QString name = idx->Column(0).toString();
    // The writer makes the foreign-key indexes itself from the relationships.
    if (IsForeignKeyIndexName(name) && idx->Column(2).toString() == QLatin1String("c"))
      continue;
    QStringList columns;
    auto info = Database->Prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    info->Bind(1, name);
    bool expression = false;
    while (info->Step()) {
      if (info->ColumnIsNull(0))
        expression = true;
      columns.append(info->Column(0).toString());
    }
    if (expression || columns.isEmpty()) {
      bfwDebug().Write(dlWarning, QStringLiteral("Index %1 über Ausdrücke wird nicht übernommen.").arg(name),
                       QStringLiteral("sqlx"));
      continue;
    }
    TsqlxIndex &i = ATable.Indexes.Add();
    // UNIQUE constraints are numbered in order. Example: the first on Orders becomes UQ_Orders_1.
    i.Name = idx->Column(2).toString() == QLatin1String("u") ? QStringLiteral("UQ_%1_%2").arg(ATable.Name).arg(++autoNo)
                                                               : name;
    i.FieldNames = columns.join(QLatin1Char(','));
    i.Unique = idx->Column(1).toInt() != 0;
  }
  idx.reset();

  // Constraint names live only in the CREATE statement; they are matched to
  // the engine's list by their columns.
  static const QRegularExpression fkName(QStringLiteral("CONSTRAINT\\s+") + kNamePattern +
                                             QStringLiteral("\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
  QList<QPair<QString, QString>> names; // column key, name
  for (auto it = fkName.globalMatch(createSQL); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Pairs each constraint's column list, as a ColumnKey, with its name, for matching in finish.
    names.append({ColumnKey(m.captured(2).split(QLatin1Char(','))), Unquote(m.captured(1))});
  }
  // The engine numbers foreign keys from the last declared one.
  auto fks = Database->Prepare(QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                                              "FROM pragma_foreign_key_list(?) ORDER BY id DESC, seq"));
  fks->Bind(1, ATable.Name);
  int lastId = -1;
  TsqlxRelationShip *rel = nullptr;
  QStringList from, to;
  auto finish = [&] {
    if (!rel)
      return;
    rel->Columns = from.join(QLatin1Char(','));
    rel->RefColumns = to.join(QLatin1Char(','));
    const QString key = ColumnKey(from);
    // Each name is used once, so two keys over the same columns get their names in declaration
    // order.
    for (int i = 0; i < names.size(); ++i)
      if (names.at(i).first == key) {
        rel->Name = names.at(i).second;
        names.removeAt(i);
        break;
      }
    if (rel->Name.isEmpty())
      rel->Name = QStringLiteral("FK_%1_%2").arg(ATable.Name).arg(rel->Index + 1);
  };
  while (fks->Step()) {
    const int id = fks->Column(0).toInt();
    if (id != lastId) {
      finish();
      rel = &ATable.RelationShips.Add();
      rel->RefTable = fks->Column(1).toString();
      rel->UpdateAction = ActionOf(fks->Column(4).toString());
      rel->DeleteAction = ActionOf(fks->Column(5).toString());
      from.clear();
      to.clear();
      lastId = id;
    }
    from.append(fks->Column(2).toString());
    if (!fks->ColumnIsNull(3))
      to.append(fks->Column(3).toString());
  }
  finish();
}

QString TsqlxDocumenterSQLite::RebuildSQL(const TsqlxTable &AAlter)
{
  if (!Database || !Database->Connected())
    throw EsqlxError(QStringLiteral("Die Tabelle \"%1\" kann nur mit einer geöffneten Datenbank umgebaut werden.")
                         .arg(AAlter.Name));
  // Inside a transaction the foreign keys cannot be switched off, and
  // dropping the old table would delete the rows of cascading children. A
  // caller that switched them off before its transaction (an upgrade script)
  // gets the rebuild without a transaction of its own.
  const bool inCallerTransaction = Database->InTransaction();
  // Inside the caller's transaction the rebuild is only allowed when the foreign keys are already
  // switched off.
  if (inCallerTransaction && Database->QueryValue(QStringLiteral("PRAGMA foreign_keys")).toInt() != 0)
    throw EsqlxError(
        QStringLiteral("Die Tabelle \"%1\" kann nicht in einer offenen Transaktion umgebaut werden.").arg(AAlter.Name));

  TsqlxTable live;
  live.Name = AAlter.Name;
  // The rebuild starts from the live table, so columns, indexes and keys not named in AAlter are
  // kept.
  ReadTable(live);

  QSet<QString> dropped;
  for (const auto &c : AAlter.Columns)
    if (c->DDLAction == daDrop) {
      // Any drop of an unknown column throws before a statement is written.
      if (!live.Columns.Find(c->Name))
        throw EsqlxError(QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(c->Name, live.Name));
      dropped.insert(c->Name.toLower());
    }

  TsqlxTable target;
  target.Name = live.Name;
  QStringList copied;
  for (const auto &c : live.Columns) {
    if (dropped.contains(c->Name.toLower()))
      continue;
    CopyColumn(*c, target.Columns.Add());
    // The surviving old columns, quoted, for INSERT ... SELECT; new columns get no copied value.
    copied.append(Q(c->Name));
  }
  for (const auto &c : AAlter.Columns) {
    if (c->DDLAction != daCreate)
      continue;
    if (target.Columns.Find(c->Name))
      throw EsqlxError(QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" schon.").arg(c->Name, live.Name));
    CopyColumn(*c, target.Columns.Add());
  }

  auto namedIn = [](const QString &AName, const auto &AItems, TsqlxDDLAction AAction) {
    for (const auto &i : AItems)
      if (i->DDLAction == AAction && i->Name.compare(AName, Qt::CaseInsensitive) == 0)
        return true;
    return false;
  };
  auto note = [&](const QString &AWhat) {
    bfwDebug().Write(dlWarning, QStringLiteral("Umbau von %1: %2").arg(live.Name, AWhat), QStringLiteral("sqlx"));
  };

  // Each index to drop must exist in the live table.
  for (const auto &i : AAlter.Indexes)
    if (i->DDLAction == daDrop && !namedIn(i->Name, live.Indexes, daCreate))
      throw EsqlxError(QStringLiteral("Den Index \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(i->Name, live.Name));
  for (const auto &i : live.Indexes) {
    if (namedIn(i->Name, AAlter.Indexes, daDrop))
      continue;
    // An index over a dropped column is left out with a warning.
    if (UsesAny(i->FieldNames, dropped)) {
      note(QStringLiteral("Index %1 entfällt mit seiner Spalte.").arg(i->Name));
      continue;
    }
    CopyIndex(*i, target.Indexes.Add());
  }
  for (const auto &i : AAlter.Indexes) {
    if (i->DDLAction != daCreate)
      continue;
    if (namedIn(i->Name, target.Indexes, daCreate))
      throw EsqlxError(QStringLiteral("Den Index \"%1\" gibt es in der Tabelle \"%2\" schon.").arg(i->Name, live.Name));
    // A second key is refused; dropping the old key in the same alter makes room for a new one.
    if (i->PrimaryKey && target.Indexes.PrimaryKey())
      throw EsqlxError(QStringLiteral("Die Tabelle \"%1\" hat schon einen Primärschlüssel.").arg(live.Name));
    CopyIndex(*i, target.Indexes.Add());
  }

  for (const auto &r : AAlter.RelationShips)
    if (r->DDLAction == daDrop && !namedIn(r->Name, live.RelationShips, daCreate))
      throw EsqlxError(
          QStringLiteral("Den Fremdschlüssel \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(r->Name, live.Name));
  for (const auto &r : live.RelationShips) {
    if (namedIn(r->Name, AAlter.RelationShips, daDrop))
      continue;
    if (UsesAny(r->Columns, dropped)) {
      note(QStringLiteral("Fremdschlüssel %1 entfällt mit seiner Spalte.").arg(r->Name));
      continue;
    }
    CopyRelationShip(*r, target.RelationShips.Add());
  }
  for (const auto &r : AAlter.RelationShips) {
    if (r->DDLAction != daCreate)
      continue;
    if (namedIn(r->Name, target.RelationShips, daCreate))
      throw EsqlxError(
          QStringLiteral("Den Fremdschlüssel \"%1\" gibt es in der Tabelle \"%2\" schon.").arg(r->Name, live.Name));
    CopyRelationShip(*r, target.RelationShips.Add());
  }

  QStringList triggers;
  // Dropping the table drops its triggers, so their text is saved here and run again after the
  // rename.
  auto trg = Database->Prepare(QStringLiteral(
      "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"));
  trg->Bind(1, live.Name);
  while (trg->Step())
    triggers.append(trg->Column(0).toString() + QStringLiteral(";"));
  trg.reset();

  // AUTOINCREMENT keys must not hand out numbers of deleted rows again.
  qint64 sequence = -1;
  if (Database->TableExists(QStringLiteral("sqlite_sequence"))) {
    const QVariant v = Database->QueryValue(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {live.Name});
    if (v.isValid())
      sequence = v.toLongLong();
  }

  // Example: table Orders is copied through sqlx_rebuild_Orders.
  const QString temp = QStringLiteral("sqlx_rebuild_") + live.Name;
  QStringList s;
  if (!inCallerTransaction)
    s << QStringLiteral("PRAGMA foreign_keys=OFF;") << QStringLiteral("BEGIN;");
  // A temporary table left behind by an earlier rebuild is dropped first.
  s << QStringLiteral("DROP TABLE IF EXISTS ") + Q(temp) + QStringLiteral(";") << CreateTableSQL(target, temp);
  if (!copied.isEmpty())
    s << QStringLiteral("INSERT INTO ") + Q(temp) + QStringLiteral(" (") + copied.join(QStringLiteral(", ")) +
             QStringLiteral(") SELECT ") + copied.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Q(live.Name) +
             QStringLiteral(";");
  // The modern rename checks the whole schema, and views or other tables'
  // triggers naming the dropped table would make it fail.
  s << QStringLiteral("DROP TABLE ") + Q(live.Name) + QStringLiteral(";") << QStringLiteral("PRAGMA legacy_alter_table=ON;")
    << QStringLiteral("ALTER TABLE ") + Q(temp) + QStringLiteral(" RENAME TO ") + Q(live.Name) + QStringLiteral(";")
    << QStringLiteral("PRAGMA legacy_alter_table=OFF;");
  // Indexes are made after the rename, so they belong to the table's final name.
  const QString indexes = JoinStatements({IndexStatements(target, true), ForeignKeyIndexStatements(target)});
  if (!indexes.isEmpty())
    s << indexes;
  s << triggers;
  // Copying no rows into an AUTOINCREMENT table leaves a counter row of 0.
  if (sequence < 0 && Database->TableExists(QStringLiteral("sqlite_sequence")))
    s << QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1 AND seq = 0;").arg(QuoteLiteral(live.Name));
  // The counter is never lowered, and its row is inserted when missing.
  if (sequence >= 0)
    s << QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = %2 AND seq < %1;")
             .arg(sequence)
             .arg(QuoteLiteral(live.Name))
      << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT %2, %1 WHERE NOT EXISTS "
                        "(SELECT 1 FROM sqlite_sequence WHERE name = %2);")
             .arg(sequence)
             .arg(QuoteLiteral(live.Name));
  // A violated foreign key fails the check constraint, and the failed text
  // is rolled back by the connection.
  s << QStringLiteral("CREATE TEMP TABLE \"sqlx_foreign_key_check\" "
                      "(n INTEGER CONSTRAINT \"foreign_key_check\" CHECK (n = 0));")
    << QStringLiteral("INSERT INTO temp.\"sqlx_foreign_key_check\" SELECT count(*) FROM pragma_foreign_key_check;")
    << QStringLiteral("DROP TABLE temp.\"sqlx_foreign_key_check\";");
  // The foreign keys are switched back on only by a rebuild that switched them off itself.
  if (!inCallerTransaction)
    s << QStringLiteral("COMMIT;") << QStringLiteral("PRAGMA foreign_keys=ON;");
  return s.join(CRLF);
}
