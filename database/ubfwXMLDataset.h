#pragma once
// Rows of a dataset as XML: the initial data of a new database and the
// quote clipboard. Root "dataset" (attribute "name"), "defs/def" per field
// (i, name, size, datatype, datatype-index), "recs/rec/fld" per non-empty
// field text (attribute i). Our documents are written as UTF-8; documents
// of the Windows programs (Windows-1252) are read as well.
#include "database/ubfwCopyRecordFields.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/data/dataSet.h"

#include <QString>
#include <QVariant>

// One field value as text and back.
class TbfwDataConverterDB
{
public:
  // Blobs and memos compressed and Base64-encoded; Null and empty texts
  // give ""; integers as decimal text, Booleans as -1/0, floating-point
  // numbers and dates locale-independent, GUIDs in braces.
  static QString FieldToText(const TField &AField);
  // The reverse. With ADefault Null an integer or Boolean text that does
  // not convert raises EConvertError (float and date texts give 0); with a
  // default they give ADefault. A text that is no GUID always raises.
  // AutoInc fields are left alone.
  static void TextToFieldDef(const QString &AText, TField &AField, const QVariant &ADefault);
  // The same conversions into a variant, without blobs.
  static void TextToVariant(const QString &AText, TFieldType ADataType, const QVariant &ADefault, QVariant &AVariant);

  // The schema's type name of a dataset field type ("Integer", "Memo").
  static QString TypeName(TFieldType AType);
};

class TbfwXMLDataset : public TbfwXMLDoc
{
public:
  TbfwXMLDataset();

  void NewDoc() override;
  // Reads a document in the encoding its declaration names, or as
  // Windows-1252 without a declaration.
  bool LoadFromBytes(const QByteArray &ABytes);

  QString Name();
  void SetName(const QString &AName);

  // Replaces "defs" by one "def" per field of ADataset.
  void AddFieldDefs(TDataSet &ADataset);
  // Appends the current record of ADataset as a "rec".
  void AddRecord(TDataSet &ADataset);
  // Field definitions and every row; ADataset keeps its position.
  void AddDataset(TDataSet &ADataset);
  // Appends every "rec" to ADataset, applying AFieldOptions (may be null).
  // Returns the number of records appended. Conversion failures raise.
  int SaveToDataset(TDataSet &ADataset, TbfwCopyRecordFields *AFieldOptions = nullptr);

  // "fld" elements skipped by the last SaveToDataset (no "def", unknown
  // field or another type).
  int SkippedFields() const { return FSkippedFields; }

private:
  int FSkippedFields = 0;
};
