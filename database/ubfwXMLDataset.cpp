/*
 * Turns single field values into text and back, and uses that to copy the rows of a dataset into
 * an XML document and append them to a dataset again. TbfwDataConverterDB does the per-field work.
 * AddRecord calls FieldToText for each field, and SaveToDataset calls TextToFieldDef and
 * TextToVariant. AddDataset writes the "defs" first and then one "rec" per row. SaveToDataset
 * matches each "def" to a field once, appends and posts one row per "rec", and then, when field
 * options are given, registers the value from the document against the value the posted row holds.
 * FSkippedFields is reset at the start of each SaveToDataset call.
 */
#include "ubfwXMLDataset.h"

#include "database/sqlxCore.h"
#include "framework/ubfwDataConverter.h"
#include "framework/ubfwDebug.h"
#include "platform/rtl/rtlCodePage.h"
#include "platform/rtl/rtlGuid.h"

#include <QStringDecoder>

namespace {

bool IsMemo(TFieldType AType)
{
  return AType == ftMemo || AType == ftWideMemo || AType == ftFmtMemo;
}

bool IsBinaryBlob(TFieldType AType)
{
  return AType == ftBlob || AType == ftGraphic || AType == ftTypedBinary;
}

// ftAutoInc is left out here, so TextToFieldDef leaves AutoInc fields untouched, while
// TextToVariant adds ftAutoInc itself.
bool IsIntegerKind(TFieldType AType)
{
  switch (AType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftShortint:
  case ftByte:
  case ftLargeint: return true;
  default: return false;
  }
}

bool IsFloatKind(TFieldType AType)
{
  return AType == ftFloat || AType == ftExtended || AType == ftCurrency || AType == ftBCD;
}

bool IsDateKind(TFieldType AType)
{
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

// Memo bytes: ours are UTF-8, those of the Windows programs Windows-1252,
// which is almost never valid UTF-8 once it holds a non-ASCII letter.
QString MemoFromBytes(const QByteArray &ABytes)
{
  // The stateless decoder reads the whole array in one call, and hasError is set by any invalid
  // sequence. A lone 0xE4 byte, which is a letter in Windows-1252, is invalid UTF-8, so the whole
  // memo is decoded as Windows-1252.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = utf8(ABytes);
  return utf8.hasError() ? Cp1252ToUnicode(ABytes) : s;
}

bool TryInteger(const QString &AText, TFieldType AType, qint64 &AValue)
{
  // Only ftLargeint is read as 64 bits. The other kinds go through TryStrToInt into an int, so
  // text beyond int range fails and falls back to the default or raises.
  if (AType == ftLargeint) {
    bool ok = false;
    AValue = Trim(AText).toLongLong(&ok);
    return ok;
  }
  int v = 0;
  if (!TryStrToInt(AText, v))
    return false;
  AValue = v;
  return true;
}

// The run-time library's StrToBool: numbers (0 false, others true) and
// the texts True and False.
bool TryBoolean(const QString &AText, bool &AValue)
{
  const QString t = Trim(AText);
  bool ok = false;
  // Numbers are tried first, so "0" gives false, and "-1" or "2.5" give true. Text such as "TRUE"
  // is matched without regard to case.
  const double d = t.toDouble(&ok);
  if (ok) {
    AValue = d != 0;
    return true;
  }
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    AValue = true;
    return true;
  }
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    AValue = false;
    return true;
  }
  return false;
}

[[noreturn]] void RaiseNotInteger(const QString &AText)
{
  throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(AText));
}

[[noreturn]] void RaiseNotBoolean(const QString &AText)
{
  throw EConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert.").arg(AText));
}

[[noreturn]] void RaiseNotGuid(const QString &AText)
{
  throw EConvertError(QStringLiteral("'%1' ist keine gültige GUID.").arg(AText));
}

// The braced GUID text in either case, as the run-time library reads it.
bool TryGuid(const QString &AText, QUuid &AGuid)
{
  AGuid = StringToGUID(AText);
  // A null result cannot tell a failure from the nil GUID, so it counts as success only when the
  // text is exactly the nil GUID literal.
  return !AGuid.isNull() || AText == QLatin1String("{00000000-0000-0000-0000-000000000000}");
}

double DefaultAsDouble(const QVariant &ADefault)
{
  // Without a default, float and date texts that do not convert become 0 instead of raising.
  return ADefault.isValid() ? ADefault.toDouble() : 0.0;
}

} // namespace

// --------------------------------------------------- TbfwDataConverterDB

QString TbfwDataConverterDB::TypeName(TFieldType AType)
{
  return sqlxFieldTypeName(sqlxFromFieldType(AType));
}

QString TbfwDataConverterDB::FieldToText(const TField &AField)
{
  // Null gives empty text, and AddRecord writes no "fld" for empty text. On reading, such a field
  // keeps whatever Append gave it.
  if (AField.IsNull())
    return QString();
  const TFieldType t = AField.DataType();
  if (IsMemo(t)) {
    const QString s = AField.AsString();
    // The memo is streamed as its UTF-8 bytes. An empty memo gives "" just like Null, so the two
    // cannot be told apart in the document.
    return s.isEmpty() ? QString() : TbfwDataConverter::StreamToText(s.toUtf8(), true);
  }
  if (IsBinaryBlob(t)) {
    const QByteArray b = AField.AsBytes();
    return b.isEmpty() ? QString() : TbfwDataConverter::StreamToText(b, true);
  }
  switch (t) {
  case ftString:
  case ftWideString: return AField.AsString();
  case ftGuid: {
    const QString s = AField.AsString();
    QUuid g;
    return TryGuid(s, g) ? GUIDToString(g) : s;
  }
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftShortint:
  case ftByte:
  case ftLargeint: return QString::number(AField.AsLargeInt());
  // Written as -1 or 0. TryBoolean reads any non-zero number back as true.
  case ftBoolean: return AField.AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  case ftBCD: return TbfwDataConverter::FloatToText(AField.AsFloat());
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return TbfwDataConverter::DateTimeToText(AField.AsDateTime());
  default: return QString();
  }
}

void TbfwDataConverterDB::TextToFieldDef(const QString &AText, TField &AField, const QVariant &ADefault)
{
  // Calculated fields are never assigned.
  if (AField.FieldKind() == fkCalculated)
    return;
  const TFieldType t = AField.DataType();
  if (IsMemo(t) || IsBinaryBlob(t)) {
    // Empty text clears the field, which mirrors FieldToText writing "" for an empty blob or memo.
    if (AText.isEmpty()) {
      AField.Clear();
      return;
    }
    QByteArray bytes;
    TbfwDataConverter::TextToStream(AText, bytes, true);
    // Memo bytes go through MemoFromBytes, so documents of the Windows programs keep their
    // non-ASCII letters.
    if (IsMemo(t))
      AField.SetAsString(MemoFromBytes(bytes));
    else
      AField.SetAsBytes(bytes);
    return;
  }
  if (t == ftString || t == ftWideString) {
    AField.SetAsString(AText);
  } else if (IsIntegerKind(t)) {
    qint64 v = 0;
    if (TryInteger(AText, t, v))
      AField.SetAsLargeInt(v);
    else if (ADefault.isValid())
      AField.SetValue(ADefault);
    else
      RaiseNotInteger(AText);
  } else if (t == ftBoolean) {
    bool b = false;
    if (TryBoolean(AText, b))
      AField.SetAsBoolean(b);
    else if (ADefault.isValid())
      AField.SetValue(ADefault);
    else
      RaiseNotBoolean(AText);
  } else if (IsFloatKind(t)) {
    // Float texts never raise: a bad text gives ADefault as a double, or 0. Currency and BCD
    // fields are set through Currency::FromDouble.
    const double d = TbfwDataConverter::TextToFloatDef(AText, DefaultAsDouble(ADefault));
    if (t == ftCurrency || t == ftBCD)
      AField.SetAsCurrency(Currency::FromDouble(d));
    else
      AField.SetAsFloat(d);
  } else if (IsDateKind(t)) {
    AField.SetAsDateTime(TbfwDataConverter::TextToDateTimeDef(AText, DefaultAsDouble(ADefault)));
  } else if (t == ftGuid) {
    QUuid g;
    // Unlike integers and Booleans, a bad GUID raises even when a default is given. A good one is
    // stored in GUIDToString's form.
    if (!TryGuid(AText, g))
      RaiseNotGuid(AText);
    AField.SetAsString(GUIDToString(g));
  }
  // AutoInc and the other types keep their value.
}

void TbfwDataConverterDB::TextToVariant(const QString &AText, TFieldType ADataType, const QVariant &ADefault,
                                        QVariant &AVariant)
{
  if (ADataType == ftString || ADataType == ftWideString || IsMemo(ADataType)) {
    AVariant = AText;
  } else if (IsIntegerKind(ADataType) || ADataType == ftAutoInc) {
    qint64 v = 0;
    if (TryInteger(AText, ADataType, v))
      AVariant = ADataType == ftLargeint ? QVariant(qlonglong(v)) : QVariant(int(v));
    else if (ADefault.isValid())
      AVariant = ADefault;
    else
      RaiseNotInteger(AText);
  } else if (ADataType == ftBoolean) {
    bool b = false;
    if (TryBoolean(AText, b))
      AVariant = b;
    else if (ADefault.isValid())
      AVariant = ADefault;
    else
      RaiseNotBoolean(AText);
  } else if (IsFloatKind(ADataType)) {
    AVariant = TbfwDataConverter::TextToFloatDef(AText, DefaultAsDouble(ADefault));
  } else if (IsDateKind(ADataType)) {
    // Dates are held in the variant as their double value.
    AVariant = double(TbfwDataConverter::TextToDateTimeDef(AText, DefaultAsDouble(ADefault)));
  } else if (ADataType == ftGuid) {
    if (!ADefault.isValid())
      AVariant = AText;
  }
}

// -------------------------------------------------------- TbfwXMLDataset

TbfwXMLDataset::TbfwXMLDataset() : TbfwXMLDoc(QStringLiteral("dataset"))
{
  // Qualified, so the construction goes through this class's NewDoc with its UTF-8 declaration.
  TbfwXMLDataset::NewDoc();
}

void TbfwXMLDataset::NewDoc()
{
  TbfwXMLDoc::NewDoc();
  sqlxDeclareUTF8(*this);
  RootNode();
}

bool TbfwXMLDataset::LoadFromBytes(const QByteArray &ABytes)
{
  // The declaration is reset to UTF-8 after loading, so a document read as Windows-1252 is written
  // back as UTF-8. The load result is returned unchanged.
  const bool ok = LoadXML(sqlxDecodeXMLBytes(ABytes));
  sqlxDeclareUTF8(*this);
  return ok;
}

QString TbfwXMLDataset::Name()
{
  return RootNode().Attribute(QStringLiteral("name"));
}

void TbfwXMLDataset::SetName(const QString &AName)
{
  RootNode().SetAttribute(QStringLiteral("name"), AName);
}

void TbfwXMLDataset::AddFieldDefs(TDataSet &ADataset)
{
  TXMLNode root = RootNode();
  TXMLNode defs = root.FirstChildElement(QStringLiteral("defs"));
  if (!defs)
    defs = root.AppendElement(QStringLiteral("defs"));
  // Old "def" children are removed first, so calling this twice does not leave duplicate
  // definitions.
  for (const TXMLNode &n : defs.ChildElements())
    defs.RemoveChild(n);
  for (int i = 0; i < ADataset.FieldCount(); ++i) {
    const TField &f = ADataset.Fields(i);
    TXMLNode d = defs.AppendElement(QStringLiteral("def"));
    d.SetAttribute(QStringLiteral("i"), QString::number(i));
    d.SetAttribute(QStringLiteral("name"), f.FieldName());
    // A size is written only for string types; every other type gets 0.
    d.SetAttribute(QStringLiteral("size"), QString::number(IsStringType(f.DataType()) ? f.Size() : 0));
    const TsqlxFieldType x = sqlxFromFieldType(f.DataType());
    d.SetAttribute(QStringLiteral("datatype"), sqlxFieldTypeName(x));
    d.SetAttribute(QStringLiteral("datatype-index"), QString::number(int(x)));
  }
}

void TbfwXMLDataset::AddRecord(TDataSet &ADataset)
{
  TXMLNode root = RootNode();
  TXMLNode recs = root.FirstChildElement(QStringLiteral("recs"));
  if (!recs)
    recs = root.AppendElement(QStringLiteral("recs"));
  // A "rec" is appended even when every field is empty. Fields are identified by "i" because empty
  // ones are left out.
  TXMLNode rec = recs.AppendElement(QStringLiteral("rec"));
  for (int i = 0; i < ADataset.FieldCount(); ++i) {
    const QString text = TbfwDataConverterDB::FieldToText(ADataset.Fields(i));
    if (text.isEmpty())
      continue;
    TXMLNode fld = rec.AppendElement(QStringLiteral("fld"));
    fld.SetAttribute(QStringLiteral("i"), QString::number(i));
    fld.SetText(text);
  }
}

void TbfwXMLDataset::AddDataset(TDataSet &ADataset)
{
  // The bookmark is restored and controls are enabled again on both the failure path and the
  // normal path. The check on position skips restoring when no bookmark was obtained.
  const TBookmark position = ADataset.GetBookmark();
  ADataset.DisableControls();
  try {
    AddFieldDefs(ADataset);
    for (ADataset.First(); !ADataset.Eof(); ADataset.Next())
      AddRecord(ADataset);
  } catch (...) {
    if (position >= 0)
      ADataset.GotoBookmark(position);
    ADataset.EnableControls();
    throw;
  }
  if (position >= 0)
    ADataset.GotoBookmark(position);
  ADataset.EnableControls();
}

int TbfwXMLDataset::SaveToDataset(TDataSet &ADataset, TbfwCopyRecordFields *AFieldOptions)
{
  FSkippedFields = 0;
  TXMLNode root = RootNode();
  const TXMLNode recs = root.FirstChildElement(QStringLiteral("recs"));
  // Without "recs", or with an empty one, nothing is appended and 0 is returned before the dataset
  // is touched.
  if (!recs || !recs.FirstChildElement())
    return 0;

  // Each "def" resolved once: the field it fills, in each of the two passes.
  struct TDef
  {
    TField *Fill = nullptr;     // first pass: FixedChar counts as String
    TField *Register = nullptr; // second pass: exact type names only
  };
  std::vector<TDef> defs;
  if (const TXMLNode defsNode = root.FirstChildElement(QStringLiteral("defs")))
    for (const TXMLNode &d : defsNode.ChildElements(QStringLiteral("def"))) {
      TDef def;
      TField *f = ADataset.FindField(d.Attribute(QStringLiteral("name")));
      const QString type = d.Attribute(QStringLiteral("datatype"));
      if (f) {
        const QString own = TbfwDataConverterDB::TypeName(f->DataType());
        // Fill also accepts "FixedChar" into a "String" field, but Register needs the exact type
        // name. For example, a "FixedChar" def on a String field copies values but registers no
        // mapping for them.
        if (own == type || (type == QLatin1String("FixedChar") && own == QLatin1String("String")))
          def.Fill = f;
        if (own == type)
          def.Register = f;
      }
      // Unmatched defs are pushed as well, so a def's place in this vector stays equal to its
      // place in the document.
      defs.push_back(def);
    }

  auto defOf = [&](const TXMLNode &AFld) -> const TDef * {
    int i = -1;
    // The "i" of a "fld" indexes the defs in document order, not by their own "i" attribute. With
    // three defs, i="5" gives null and the value is skipped.
    if (!TryStrToInt(AFld.Attribute(QStringLiteral("i")), i) || i < 0 || i >= int(defs.size()))
      return nullptr;
    return &defs[size_t(i)];
  };

  int appended = 0;
  ADataset.DisableControls();
  try {
    for (const TXMLNode &rec : recs.ChildElements(QStringLiteral("rec"))) {
      const QList<TXMLNode> flds = rec.ChildElements(QStringLiteral("fld"));
      // The row is appended before any field is set and posted only after every "fld" of it has
      // been handled.
      ADataset.Append();
      try {
        for (const TXMLNode &fld : flds) {
          const TDef *def = defOf(fld);
          if (!def || !def->Fill) {
            ++FSkippedFields;
            continue;
          }
          TField &field = *def->Fill;
          TbfwCopyRecordField *rule = AFieldOptions ? AFieldOptions->FindField(field.FieldName()) : nullptr;
          switch (rule ? rule->CopyMode : fcmDefault) {
          case fcmDefault: TbfwDataConverterDB::TextToFieldDef(fld.Text(), field, QVariant()); break;
          case fcmFixValue: field.SetValue(rule->UseFixValue()); break;
          case fcmValueMapping: {
            TbfwDataConverterDB::TextToFieldDef(fld.Text(), field, QVariant());
            // The mapping is looked up with the value just converted from the document's text.
            const QVariant mapped = rule->GetValueByValueMapping(field.Value());
            // A required field keeps the old value when no new one is known.
            if (mapped.isValid() || !rule->Required)
              field.SetValue(mapped);
            break;
          }
          case fcmGetValueEvent: field.SetValue(rule->GetValueByEvent()); break;
          case fcmDontCopy: break;
          }
        }
        ADataset.Post();
      } catch (...) {
        // The half-filled row must not stay pending in the dataset.
        if (ADataset.State() == dsInsert)
          ADataset.Cancel();
        throw;
      }
      ++appended;
      // The second pass is needed only for field options, because it registers value mappings.
      if (!AFieldOptions)
        continue;
      for (const TXMLNode &fld : flds) {
        const TDef *def = defOf(fld);
        if (!def || !def->Register)
          continue;
        TbfwCopyRecordField *rule = AFieldOptions->FindField(def->Register->FieldName());
        if (!rule || !rule->FillValueMapping)
          continue;
        QVariant old;
        // The document's text is converted with the field's exact type. It is paired with the
        // value the posted field holds, which can differ from it when a copy mode replaced it or
        // the field was never set from the text.
        TbfwDataConverterDB::TextToVariant(fld.Text(), def->Register->DataType(), QVariant(), old);
        rule->FillValueMapping->Register(old, def->Register->Value());
      }
    }
  } catch (...) {
    // A failing row was already cancelled by the inner handler; here only the controls are enabled
    // again before the exception goes on.
    ADataset.EnableControls();
    throw;
  }
  ADataset.EnableControls();
  // One warning per call, with the total count, instead of one for each skipped value.
  if (FSkippedFields > 0)
    bfwDebug().Write(dlWarning,
                     QStringLiteral("XML-Datensatz \"%1\": %2 Feldwerte ohne passendes Feld übersprungen.")
                         .arg(Name())
                         .arg(FSkippedFields),
                     QStringLiteral("XMLDataset"));
  return appended;
}
