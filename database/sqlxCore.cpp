/*
 * Converts the schema model to and from the schema file's XML. A table of field-type names indexed
 * by ordinal, and the name lists of DDL actions, relationship actions and file types, turn enums
 * into attribute text and back. Each item reads and writes its own attributes, and each collection
 * clears itself and then adds one item per child element. TsqlxTable loads its columns,
 * relationships and indexes, then marks the key columns. TsqlxFile decodes the raw bytes by their
 * declared encoding, caps their size, sets FileType from "properties/type" and always declares
 * UTF-8 for saving.
 */
#include "sqlxCore.h"

#include "platform/rtl/rtlCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Indexed by TsqlxFieldType ordinal. Lookup by name returns the first match, so entries 40 and 41
// (xftOraTimeStamp, xftOraInterval) are written as "SQLTimeStamp" and "String" and read back as
// xftSQLTimeStamp and xftString.
const char *const kFieldTypeNames[sqlxFieldTypeCount] = {
    "Unknown",    "String",      "SmallInt",     "Integer",     "Word",          "Boolean",
    "Float",      "Currency",    "BCD",          "Date",        "Time",          "DateTime",
    "Bytes",      "VarBytes",    "AutoInc",      "Blob",        "Memo",          "Graphic",
    "FmtMemo",    "ParadoxOle",  "dBaseOle",     "TypedBinary", "Cursor",        "FixedChar",
    "WideString", "LargeInt",    "ADT",          "Array",       "Reference",     "DataSet",
    "HugeBlob",   "HugeClob",    "Variant",      "Interface",   "Dispatch",      "Guid",
    "SQLTimeStamp", "FMTBcdField", "FixedWideChar", "WideMemo", "SQLTimeStamp",  "String",
    "LongWord",   "ShortInt",    "Byte",         "Extended",    "Connection",    "Params",
    "Stream",     "SQLTimeStampOffset", "Object", "Single"};

// Schema files are small; anything far larger is not one.
constexpr qint64 kMaxSchemaFileBytes = 64 * 1024 * 1024;

QString Attr(const TXMLNode &ANode, const char *AName)
{
  return ANode.Attribute(QLatin1String(AName));
}

// Only the exact text "1" counts as set; "true" or a missing attribute reads as false.
bool AttrFlag(const TXMLNode &ANode, const char *AName)
{
  return Attr(ANode, AName) == QLatin1String("1");
}

// A missing or non-numeric attribute yields 0.
int AttrInt(const TXMLNode &ANode, const char *AName)
{
  return StrToIntDef(Attr(ANode, AName), 0);
}

void Set(TXMLNode ANode, const char *AName, const QString &AValue)
{
  ANode.SetAttribute(QLatin1String(AName), AValue);
}

} // namespace

QString sqlxFieldTypeName(int AType)
{
  // Out-of-range ordinals such as -1 or 52 give an empty name instead of indexing past the table.
  if (AType < 0 || AType >= sqlxFieldTypeCount)
    return QString();
  return QLatin1String(kFieldTypeNames[AType]);
}

TsqlxFieldType sqlxFieldTypeByName(const QString &AName)
{
  // Linear search without case, e.g. "integer" gives xftInteger; an unmatched or missing name
  // gives xftUnknown.
  for (int i = 0; i < sqlxFieldTypeCount; ++i)
    if (AName.compare(QLatin1String(kFieldTypeNames[i]), Qt::CaseInsensitive) == 0)
      return TsqlxFieldType(i);
  return xftUnknown;
}

// Several schema types collapse into one dataset type (xftLongWord and xftLargeInt both give
// ftLargeint), and types without a case, such as xftCursor or xftVariant, give ftUnknown.
TFieldType sqlxToFieldType(TsqlxFieldType AType)
{
  switch (AType) {
  case xftString:
  case xftFixedChar:
  case xftOraInterval: return ftString;
  case xftWideString:
  case xftFixedWideChar: return ftWideString;
  case xftSmallInt: return ftSmallint;
  case xftInteger: return ftInteger;
  case xftWord: return ftWord;
  case xftLongWord:
  case xftLargeInt: return ftLargeint;
  case xftShortInt: return ftShortint;
  case xftByte: return ftByte;
  case xftBoolean: return ftBoolean;
  case xftFloat:
  case xftSingle:
  case xftFMTBcdField: return ftFloat;
  case xftExtended: return ftExtended;
  case xftCurrency: return ftCurrency;
  case xftBCD: return ftBCD;
  case xftDate: return ftDate;
  case xftTime: return ftTime;
  case xftDateTime: return ftDateTime;
  case xftSQLTimeStamp:
  case xftOraTimeStamp:
  case xftTimeStampOffset: return ftTimeStamp;
  case xftAutoInc: return ftAutoInc;
  case xftMemo:
  case xftHugeClob: return ftMemo;
  case xftFmtMemo: return ftFmtMemo;
  case xftWideMemo: return ftWideMemo;
  case xftBlob:
  case xftBytes:
  case xftVarBytes:
  case xftHugeBlob:
  case xftParadoxOle:
  case xftDBaseOle:
  case xftStream: return ftBlob;
  case xftGraphic: return ftGraphic;
  case xftTypedBinary: return ftTypedBinary;
  case xftGuid: return ftGuid;
  default: return ftUnknown;
  }
}

// Not the exact inverse of sqlxToFieldType: xftBytes goes to ftBlob and comes back as xftBlob, and
// xftOraTimeStamp goes to ftTimeStamp and comes back as xftSQLTimeStamp.
TsqlxFieldType sqlxFromFieldType(TFieldType AType)
{
  switch (AType) {
  case ftString: return xftString;
  case ftWideString: return xftWideString;
  case ftGuid: return xftGuid;
  case ftMemo: return xftMemo;
  case ftWideMemo: return xftWideMemo;
  case ftFmtMemo: return xftFmtMemo;
  case ftShortint: return xftShortInt;
  case ftByte: return xftByte;
  case ftSmallint: return xftSmallInt;
  case ftWord: return xftWord;
  case ftInteger: return xftInteger;
  case ftAutoInc: return xftAutoInc;
  case ftLargeint: return xftLargeInt;
  case ftBoolean: return xftBoolean;
  case ftFloat: return xftFloat;
  case ftExtended: return xftExtended;
  case ftCurrency: return xftCurrency;
  case ftBCD: return xftBCD;
  case ftDate: return xftDate;
  case ftTime: return xftTime;
  case ftDateTime: return xftDateTime;
  case ftTimeStamp: return xftSQLTimeStamp;
  case ftBlob: return xftBlob;
  case ftGraphic: return xftGraphic;
  case ftTypedBinary: return xftTypedBinary;
  default: return xftUnknown;
  }
}

// xftBytes and xftVarBytes are not counted here, although sqlxToFieldType maps them to ftBlob.
bool sqlxIsBlobType(TsqlxFieldType AType)
{
  switch (AType) {
  case xftBlob:
  case xftMemo:
  case xftGraphic:
  case xftFmtMemo:
  case xftParadoxOle:
  case xftDBaseOle:
  case xftTypedBinary:
  case xftHugeBlob:
  case xftHugeClob:
  case xftWideMemo: return true;
  default: return false;
  }
}

QString sqlxDDLActionText(TsqlxDDLAction AAction)
{
  // AAction indexes the array directly, so it must be one of the three enum members.
  static const char *const t[] = {"create", "alter", "drop"};
  return QLatin1String(t[AAction]);
}

TsqlxDDLAction sqlxDDLActionByText(const QString &AText)
{
  // Unknown or missing text yields daCreate, the value that column and table SaveToXML leave
  // unwritten.
  for (int i = 0; i <= daDrop; ++i)
    if (AText.compare(sqlxDDLActionText(TsqlxDDLAction(i)), Qt::CaseInsensitive) == 0)
      return TsqlxDDLAction(i);
  return daCreate;
}

QString sqlxRelationShipActionText(TsqlxRelationShipAction AAction)
{
  static const char *const t[] = {"none", "cascade", "setnull"};
  return QLatin1String(t[AAction]);
}

TsqlxRelationShipAction sqlxRelationShipActionByText(const QString &AText)
{
  // A missing "ondelete" or "onupdate" reads back as rsaNone, matching SaveToXML, which omits
  // rsaNone.
  for (int i = 0; i <= rsaSetNull; ++i)
    if (AText.compare(sqlxRelationShipActionText(TsqlxRelationShipAction(i)), Qt::CaseInsensitive) == 0)
      return TsqlxRelationShipAction(i);
  return rsaNone;
}

QString sqlxFiletypeText(TsqlxFiletype AType)
{
  static const char *const t[] = {"", "schema", "query", "ddl"};
  return QLatin1String(t[AType]);
}

TsqlxFiletype sqlxFiletypeByText(const QString &AText)
{
  // The loop starts at sftSchema, so sftUnknown is reached only as the fallback.
  for (int i = sftSchema; i <= sftDDL; ++i)
    if (AText.compare(sqlxFiletypeText(TsqlxFiletype(i)), Qt::CaseInsensitive) == 0)
      return TsqlxFiletype(i);
  return sftUnknown;
}

// Example: " a, ,b " splits into " a", " ", "b ", which trim to "a", "" and "b"; the blank one is
// dropped, giving ["a","b"].
QStringList sqlxSplitColumns(const QString &AColumns)
{
  QStringList r;
  for (const QString &c : AColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString t = c.trimmed();
    if (!t.isEmpty())
      r.append(t);
  }
  return r;
}

// ------------------------------------------------------------- items

void TsqlxColumn::LoadFromXML(const TXMLNode &ANode)
{
  // Missing attributes leave defaults: empty name, false flag, size 0, xftUnknown and daCreate.
  // Key is not read here; TsqlxTable::LoadFromXML derives it.
  Name = Attr(ANode, "name");
  Required = AttrFlag(ANode, "required");
  CompressionMode = AttrInt(ANode, "compression");
  DataType = sqlxFieldTypeByName(Attr(ANode, "type"));
  Size = AttrInt(ANode, "size");
  DDLAction = sqlxDDLActionByText(Attr(ANode, "action"));
}

// Optional attributes are written only when they differ from what LoadFromXML assumes for a
// missing one, so a round trip keeps the values. Key and NativeType are not written.
void TsqlxColumn::SaveToXML(TXMLNode ANode) const
{
  Set(ANode, "name", Name);
  Set(ANode, "type", sqlxFieldTypeName(DataType));
  if (CompressionMode != 0)
    Set(ANode, "compression", QString::number(CompressionMode));
  if (Size > 0)
    Set(ANode, "size", QString::number(Size));
  if (Required)
    Set(ANode, "required", QStringLiteral("1"));
  if (DDLAction != daCreate)
    Set(ANode, "action", sqlxDDLActionText(DDLAction));
}

void TsqlxIndex::LoadFromXML(const TXMLNode &ANode)
{
  Name = Attr(ANode, "name");
  FieldNames = Attr(ANode, "columns");
  PrimaryKey = AttrFlag(ANode, "primarykey");
  Unique = AttrFlag(ANode, "unique");
  DDLAction = sqlxDDLActionByText(Attr(ANode, "action"));
}

// Unlike columns and tables, an index always writes its action, even "create".
void TsqlxIndex::SaveToXML(TXMLNode ANode) const
{
  Set(ANode, "name", Name);
  Set(ANode, "columns", FieldNames);
  if (PrimaryKey)
    Set(ANode, "primarykey", QStringLiteral("1"));
  if (Unique)
    Set(ANode, "unique", QStringLiteral("1"));
  Set(ANode, "action", sqlxDDLActionText(DDLAction));
}

void TsqlxRelationShip::LoadFromXML(const TXMLNode &ANode)
{
  Name = Attr(ANode, "name");
  Columns = Attr(ANode, "columns");
  RefTable = Attr(ANode, "reftable");
  RefColumns = Attr(ANode, "refcolumns");
  DeleteAction = sqlxRelationShipActionByText(Attr(ANode, "ondelete"));
  UpdateAction = sqlxRelationShipActionByText(Attr(ANode, "onupdate"));
  DDLAction = sqlxDDLActionByText(Attr(ANode, "action"));
}

// The relationship always writes its action, but writes its delete and update actions only when
// they are not rsaNone.
void TsqlxRelationShip::SaveToXML(TXMLNode ANode) const
{
  Set(ANode, "name", Name);
  Set(ANode, "columns", Columns);
  Set(ANode, "reftable", RefTable);
  Set(ANode, "refcolumns", RefColumns);
  if (UpdateAction != rsaNone)
    Set(ANode, "onupdate", sqlxRelationShipActionText(UpdateAction));
  if (DeleteAction != rsaNone)
    Set(ANode, "ondelete", sqlxRelationShipActionText(DeleteAction));
  Set(ANode, "action", sqlxDDLActionText(DDLAction));
}

// ------------------------------------------------------- collections

void TsqlxColumns::LoadFromXML(const TXMLNode &ANode)
{
  // Clearing first makes a reload replace the items. A null node (a missing section) leaves the
  // collection empty, and each child element becomes one item whatever its tag.
  Clear();
  if (ANode)
    for (const TXMLNode &n : ANode.ChildElements())
      Add().LoadFromXML(n);
}

void TsqlxColumns::SaveToXML(TXMLNode ANode) const
{
  // Every call appends new "column" elements, so ANode should be a fresh element.
  for (const auto &c : FItems)
    c->SaveToXML(ANode.AppendElement(QStringLiteral("column")));
}

TsqlxColumn *TsqlxColumns::Find(const QString &AName) const
{
  for (const auto &c : FItems)
    if (c->Name.compare(AName, Qt::CaseInsensitive) == 0)
      return c.get();
  return nullptr;
}

void TsqlxIndexes::LoadFromXML(const TXMLNode &ANode)
{
  Clear();
  if (ANode)
    for (const TXMLNode &n : ANode.ChildElements())
      Add().LoadFromXML(n);
}

void TsqlxIndexes::SaveToXML(TXMLNode ANode) const
{
  for (const auto &i : FItems)
    i->SaveToXML(ANode.AppendElement(QStringLiteral("index")));
}

TsqlxIndex *TsqlxIndexes::PrimaryKey() const
{
  // Indexes marked daDrop are skipped; when several primary keys remain, the first in order wins.
  for (const auto &i : FItems)
    if (i->PrimaryKey && i->DDLAction != daDrop)
      return i.get();
  return nullptr;
}

void TsqlxRelationShips::LoadFromXML(const TXMLNode &ANode)
{
  Clear();
  if (ANode)
    for (const TXMLNode &n : ANode.ChildElements())
      Add().LoadFromXML(n);
}

void TsqlxRelationShips::SaveToXML(TXMLNode ANode) const
{
  for (const auto &r : FItems)
    r->SaveToXML(ANode.AppendElement(QStringLiteral("relationship")));
}

// ------------------------------------------------------------ tables

void TsqlxTable::LoadFromXML(const TXMLNode &ANode)
{
  // Columns and indexes must be loaded before the key step. Since Columns was just cleared, every
  // Key starts false; e.g. primary key "ID, Nr" marks the columns "id" and "NR".
  Name = Attr(ANode, "name");
  Columns.LoadFromXML(ANode.FirstChildElement(QStringLiteral("columns")));
  RelationShips.LoadFromXML(ANode.FirstChildElement(QStringLiteral("relationships")));
  Indexes.LoadFromXML(ANode.FirstChildElement(QStringLiteral("indexes")));
  DDLAction = sqlxDDLActionByText(Attr(ANode, "action"));
  // Key marks the columns of the primary key, matched without case.
  if (const TsqlxIndex *pk = Indexes.PrimaryKey())
    for (const QString &c : sqlxSplitColumns(pk->FieldNames))
      if (TsqlxColumn *col = Columns.Find(c))
        col->Key = true;
}

void TsqlxTable::SaveToXML(TXMLNode ANode) const
{
  // Sections are appended in this order; LoadFromXML looks each one up by name, so their order
  // does not matter when reading.
  Set(ANode, "name", Name);
  Columns.SaveToXML(ANode.AppendElement(QStringLiteral("columns")));
  RelationShips.SaveToXML(ANode.AppendElement(QStringLiteral("relationships")));
  Indexes.SaveToXML(ANode.AppendElement(QStringLiteral("indexes")));
  if (DDLAction != daCreate)
    Set(ANode, "action", sqlxDDLActionText(DDLAction));
}

TsqlxTable *TsqlxTables::Find(const QString &AName) const
{
  for (const auto &t : FItems)
    if (t->Name.compare(AName, Qt::CaseInsensitive) == 0)
      return t.get();
  return nullptr;
}

// ------------------------------------------------------------ TsqlxFile

TsqlxFile::TsqlxFile() : TbfwXMLDoc(QStringLiteral("sqlx"))
{
  // Inside a constructor a virtual call would resolve to this class anyway; the qualification
  // makes that explicit.
  TsqlxFile::NewDoc();
}

void TsqlxFile::NewDoc()
{
  TbfwXMLDoc::NewDoc();
  // Declared on every new document so that a later save writes UTF-8.
  sqlxDeclareUTF8(*this);
  RootNode();
}

void TsqlxFile::NewFile(TsqlxFiletype AFiletype)
{
  NewDoc();
  FileType = AFiletype;
  // Stored under "properties/type", the path AfterLoad reads FileType back from.
  SetPathText(QStringLiteral("properties/type"), sqlxFiletypeText(AFiletype));
}

void TsqlxFile::AfterLoad(bool AOk)
{
  // Saved again, a file is always written as UTF-8.
  if (AOk)
    sqlxDeclareUTF8(*this);
  // A failed load resets FileType; the text is trimmed, so whitespace around the type name still
  // matches.
  FileType = AOk ? sqlxFiletypeByText(PathText(QStringLiteral("properties/type")).trimmed()) : sftUnknown;
}

void sqlxDeclareUTF8(const TbfwXMLDoc &ADoc)
{
  // The libxml2 document's encoding string is freed and replaced by a fresh copy of "UTF-8", which
  // libxml2 uses when it serializes the document.
  xmlDocPtr doc = ADoc.Doc();
  if (doc->encoding)
    xmlFree(const_cast<xmlChar *>(doc->encoding));
  doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
}

QString sqlxDecodeXMLBytes(const QByteArray &ABytes)
{
  // A UTF-8 BOM wins over any declaration; its 3 bytes are skipped.
  if (ABytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(ABytes.constData() + 3, ABytes.size() - 3);
  // A declaration names the encoding; without one the text is Windows-1252.
  const QByteArray head = ABytes.left(512).trimmed();
  if (!head.startsWith("<?xml"))
    return Cp1252ToUnicode(ABytes);
  // Without "?>" the whole inspected head is searched for the encoding.
  const int end = head.indexOf("?>");
  const QByteArray decl = head.left(end < 0 ? head.size() : end);
  static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(decl));
  // Example: encoding="iso-8859-1" is captured, upper-cased to "ISO-8859-1" and decoded as
  // Latin-1; a declaration without an encoding means UTF-8, and any other name falls through to
  // Windows-1252.
  const QString enc = m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("UTF-8");
  if (enc == QLatin1String("UTF-8") || enc == QLatin1String("UTF8"))
    return QString::fromUtf8(ABytes);
  if (enc == QLatin1String("ISO-8859-1") || enc == QLatin1String("LATIN1") || enc == QLatin1String("ISO8859-1"))
    return QString::fromLatin1(ABytes);
  return Cp1252ToUnicode(ABytes);
}

bool TsqlxFile::LoadFromBytes(const QByteArray &ABytes)
{
  bool ok;
  // Oversized input is not decoded; an empty document is loaded and AfterLoad(false) resets
  // FileType.
  if (ABytes.size() > kMaxSchemaFileBytes) {
    LoadXML(QString()); // leaves an empty document marked as failed
    ok = false;
  } else {
    ok = LoadXML(sqlxDecodeXMLBytes(ABytes));
  }
  AfterLoad(ok);
  return ok;
}

bool TsqlxFile::LoadFromFile(const QString &AFilename)
{
  QFile f(AFilename);
  // Directories, unreadable files and files over the cap are rejected before anything is read,
  // leaving the same failed state as LoadFromBytes.
  if (!QFileInfo(AFilename).isFile() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxSchemaFileBytes) {
    LoadXML(QString());
    AfterLoad(false);
    return false;
  }
  return LoadFromBytes(f.readAll());
}

void TsqlxFile::SaveToFile(const QString &AFilename) const
{
  TbfwXMLDoc::SaveToFile(AFilename);
}

void TsqlxFile::ReadTables(TsqlxTables &ATables)
{
  // Clears first, then adds one table per "table" element under the root, in document order.
  ATables.Clear();
  for (const TXMLNode &n : RootNode().SelectNodes(QStringLiteral("schema/tables/table")))
    ATables.Add().LoadFromXML(n);
}

void TsqlxFile::WriteTables(const TsqlxTables &ATables)
{
  TXMLNode root = RootNode();
  // The old "schema/tables" element is removed as a whole, so tables missing from ATables vanish;
  // the other children of "schema" are kept.
  if (TXMLNode old = root.SelectSingleNode(QStringLiteral("schema/tables")))
    old.ParentNode().RemoveChild(old);
  TXMLNode tables = ForceNodePath(root, QStringLiteral("schema/tables"));
  for (const auto &t : ATables)
    t->SaveToXML(tables.AppendElement(QStringLiteral("table")));
}

TXMLNode TsqlxFile::ScriptNode(int AVersion)
{
  // AVersion goes into the XPath predicate as text; with several matching scripts only the first
  // is returned.
  return RootNode().SelectSingleNode(QStringLiteral("scripts/script[@dbversion='%1']").arg(AVersion));
}

QList<TXMLNode> TsqlxFile::InitialDataNodes()
{
  return RootNode().SelectNodes(QStringLiteral("data[@name='']/dataset"));
}
