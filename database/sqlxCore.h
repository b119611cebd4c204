#pragma once
// The schema model: tables with columns, indexes and relationships as the
// schema file describes them, read from and written to its XML, and the
// schema file itself (root "sqlx": properties, schema, scripts, data).
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataSet.h"

#include <QString>
#include <memory>
#include <vector>

// Raised for a schema that cannot be turned into SQL.
class EsqlxError : public Exception
{
public:
  using Exception::Exception;
};

enum TsqlxDDLAction { daCreate, daAlter, daDrop };
enum TsqlxRelationShipAction { rsaNone, rsaCascade, rsaSetNull };
enum TsqlxFiletype { sftUnknown, sftSchema, sftQuery, sftDDL };

// The dataset field types by their ordinals in schema files (also the
// "datatype-index" of XML datasets). 40 and 41 repeat the names of 36 and 1.
enum TsqlxFieldType {
  xftUnknown, xftString, xftSmallInt, xftInteger, xftWord, xftBoolean, xftFloat, xftCurrency, xftBCD,
  xftDate, xftTime, xftDateTime, xftBytes, xftVarBytes, xftAutoInc, xftBlob, xftMemo, xftGraphic,
  xftFmtMemo, xftParadoxOle, xftDBaseOle, xftTypedBinary, xftCursor, xftFixedChar, xftWideString,
  xftLargeInt, xftADT, xftArray, xftReference, xftDataSet, xftHugeBlob, xftHugeClob, xftVariant,
  xftInterface, xftDispatch, xftGuid, xftSQLTimeStamp, xftFMTBcdField, xftFixedWideChar, xftWideMemo,
  xftOraTimeStamp, xftOraInterval, xftLongWord, xftShortInt, xftByte, xftExtended, xftConnection,
  xftParams, xftStream, xftTimeStampOffset, xftObject, xftSingle
};
constexpr int sqlxFieldTypeCount = 52;

QString sqlxFieldTypeName(int AType);                // "" outside 0..51
TsqlxFieldType sqlxFieldTypeByName(const QString &AName); // first match without case; unknown: xftUnknown
// Between schema ordinals and the dataset's field types.
TFieldType sqlxToFieldType(TsqlxFieldType AType);
TsqlxFieldType sqlxFromFieldType(TFieldType AType);
bool sqlxIsBlobType(TsqlxFieldType AType);

QString sqlxDDLActionText(TsqlxDDLAction AAction);
TsqlxDDLAction sqlxDDLActionByText(const QString &AText);
QString sqlxRelationShipActionText(TsqlxRelationShipAction AAction);
TsqlxRelationShipAction sqlxRelationShipActionByText(const QString &AText);
QString sqlxFiletypeText(TsqlxFiletype AType);
TsqlxFiletype sqlxFiletypeByText(const QString &AText);

// The text of XML bytes: a BOM or a declaration names the encoding (none
// named is UTF-8); without a declaration the bytes are Windows-1252, as the
// Windows programs wrote them.
QString sqlxDecodeXMLBytes(const QByteArray &ABytes);
// Declares UTF-8 as the document's encoding, so saving writes UTF-8
// whatever the loaded file declared.
void sqlxDeclareUTF8(const TbfwXMLDoc &ADoc);

// Splits a comma-separated column list ("a, b") into trimmed names.
QStringList sqlxSplitColumns(const QString &AColumns);

class TsqlxCollectionItem
{
public:
  virtual ~TsqlxCollectionItem() = default;
  int Index = 0;
};

// Owns its items; Add appends a new one.
template <class T> class TsqlxCollection
{
public:
  int Count() const { return int(FItems.size()); }
  T &Items(int AIndex) const { return *FItems.at(size_t(AIndex)); }
  T &operator[](int AIndex) const { return Items(AIndex); }
  T &Add()
  {
    FItems.push_back(std::make_unique<T>());
    FItems.back()->Index = int(FItems.size()) - 1;
    return *FItems.back();
  }
  void Delete(int AIndex)
  {
    FItems.erase(FItems.begin() + AIndex);
    for (size_t i = 0; i < FItems.size(); ++i)
      FItems[i]->Index = int(i);
  }
  void Clear() { FItems.clear(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  std::vector<std::unique_ptr<T>> FItems;
};

class TsqlxColumn : public TsqlxCollectionItem
{
public:
  QString Name;
  bool Required = false;
  TsqlxFieldType DataType = xftUnknown;
  int Size = 0;
  bool Key = false;
  TsqlxDDLAction DDLAction = daCreate;
  int CompressionMode = 0; // 0 none, 1 compressed blob
  // The declared type read from a live database; a writer of the same
  // dialect keeps it. Not part of the schema file.
  QString NativeType;

  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
};

class TsqlxIndex : public TsqlxCollectionItem
{
public:
  QString Name;
  QString FieldNames; // comma-separated
  bool PrimaryKey = false;
  bool Unique = false;
  TsqlxDDLAction DDLAction = daCreate;

  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
};

class TsqlxRelationShip : public TsqlxCollectionItem
{
public:
  QString Name;
  QString RefColumns;
  QString Columns;
  QString RefTable;
  TsqlxRelationShipAction DeleteAction = rsaNone;
  TsqlxRelationShipAction UpdateAction = rsaNone;
  TsqlxDDLAction DDLAction = daCreate;

  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
};

class TsqlxColumns : public TsqlxCollection<TsqlxColumn>
{
public:
  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
  // Without regard to case; null when missing.
  TsqlxColumn *Find(const QString &AName) const;
};

class TsqlxIndexes : public TsqlxCollection<TsqlxIndex>
{
public:
  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
  // The first primary key that is not dropped; null when none.
  TsqlxIndex *PrimaryKey() const;
};

class TsqlxRelationShips : public TsqlxCollection<TsqlxRelationShip>
{
public:
  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
};

class TsqlxTable : public TsqlxCollectionItem
{
public:
  QString Name;
  TsqlxRelationShips RelationShips;
  TsqlxColumns Columns;
  int Tag = 0;
  TsqlxIndexes Indexes;
  TsqlxDDLAction DDLAction = daCreate;

  void LoadFromXML(const TXMLNode &ANode);
  void SaveToXML(TXMLNode ANode) const;
};

class TsqlxTables : public TsqlxCollection<TsqlxTable>
{
public:
  // Without regard to case; null when missing.
  TsqlxTable *Find(const QString &AName) const;
};

// The schema file. Our own files are UTF-8 with a declaration; a file
// without a declaration is read as Windows-1252, as the Windows program
// wrote them.
class TsqlxFile : public TbfwXMLDoc
{
public:
  TsqlxFile();

  TsqlxFiletype FileType = sftUnknown;

  void NewDoc() override;
  void NewFile(TsqlxFiletype AFiletype);
  bool LoadFromFile(const QString &AFilename);
  bool LoadFromBytes(const QByteArray &ABytes);
  void SaveToFile(const QString &AFilename) const;

  // The tables of "schema/tables", in document order.
  void ReadTables(TsqlxTables &ATables);
  // Replaces "schema/tables" by ATables.
  void WriteTables(const TsqlxTables &ATables);
  // "scripts/script" of database version AVersion; null when missing.
  TXMLNode ScriptNode(int AVersion);
  // The initial data: "data[@name='']/dataset" elements.
  QList<TXMLNode> InitialDataNodes();

private:
  void AfterLoad(bool AOk);
};
