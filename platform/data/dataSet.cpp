/*
 * Implements fields and datasets on top of two record stores: FStore holds the records by slot,
 * and FBufStore holds a single slot 0 used as the edit buffer. FOrder lists the slots in display
 * order, and the cursor FCur is a position in it. FPosOfSlot is its lazily rebuilt inverse, and
 * per-field indexes map keys to slots for FindRecord. Edit and Insert start a buffer generation by
 * bumping FBufStamp, and each field write marks its column with that stamp. Post copies the marked
 * columns into FStore, updates order, positions, indexes and filter counts, and notifies the data
 * sources.
 */
#include "dataSet.h"

#include "dataFilter.h"
#include "platform/rtl/rtlCollation.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlGuid.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------
// Field types

TStorageKind StorageKindOf(TFieldType AType)
{
  // Maps each field type to the kind of cell that stores it. Types not listed, among them the
  // string, GUID and memo types, are stored as text.
  switch (AType) {
  case ftShortint:
  case ftByte:
  case ftSmallint:
  case ftWord:
  case ftInteger:
  case ftAutoInc: return TStorageKind::skInt32;
  case ftLargeint: return TStorageKind::skInt64;
  case ftCurrency:
  case ftBCD: return TStorageKind::skCurrency;
  case ftFloat:
  case ftExtended:
  case ftDate:
  case ftTime:
  case ftDateTime:
  case ftTimeStamp: return TStorageKind::skFloat;
  case ftBoolean: return TStorageKind::skBoolean;
  case ftBlob:
  case ftGraphic:
  case ftTypedBinary: return TStorageKind::skBytes;
  default: return TStorageKind::skString;
  }
}

// Only the sized text types count. Memo types are stored as text too, but StoredAlike skips the
// size check for them.
bool IsStringType(TFieldType AType)
{
  return AType == ftString || AType == ftWideString || AType == ftGuid;
}

bool IsBlobType(TFieldType AType)
{
  switch (AType) {
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
  case ftBlob:
  case ftGraphic:
  case ftTypedBinary: return true;
  default: return false;
  }
}

bool IsIntegerType(TFieldType AType)
{
  // Currency is excluded because it has its own storage kind, even though that kind holds an
  // integer.
  const TStorageKind k = StorageKindOf(AType);
  return k == TStorageKind::skInt32 || k == TStorageKind::skInt64;
}

static bool IsDateType(TFieldType AType)
{
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

QString FieldTypeName(TFieldType AType)
{
  // The table is indexed by the numeric value of AType.
  static const char *const names[] = {"Unknown", "String", "WideString", "Guid", "Memo", "WideMemo", "FmtMemo",
                                      "Shortint", "Byte", "Smallint", "Word", "Integer", "AutoInc", "Largeint",
                                      "Boolean", "Float", "Extended", "Currency", "BCD", "Date", "Time",
                                      "DateTime", "TimeStamp", "Blob", "Graphic", "TypedBinary"};
  return QString::fromLatin1(names[AType]);
}

// ---------------------------------------------------------------------------
// Text conversions

static QString FloatToText(double AValue)
{
  // NaN and the infinities get fixed words. Other values print with 15 significant digits and an
  // upper-case exponent: 1.5e+20 becomes 1.5E20, and 2.5e-07 becomes 2.5E-07.
  if (std::isnan(AValue))
    return QStringLiteral("NAN");
  if (std::isinf(AValue))
    return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  QString s = QString::number(AValue, 'g', 15);
  s.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1String("e-"), QLatin1String("E-"));
  return s;
}

// Numbers as typed by users: thousands separators are allowed and dropped.
// "nan" and "inf" are no numbers: they would be stored and break sorting.
bool TextToFloat(const QString &AText, double &AValue)
{
  QString s = AText;
  // Removes every thousands separator before parsing with the decimal separator. With '.' for
  // thousands and ',' for decimals, "1.234,5" becomes "1234,5".
  s.remove(DefaultFormatSettings().ThousandSeparator);
  return TryStrToFloat(s, AValue, DefaultFormatSettings().DecimalSeparator);
}

// The same for amounts, read exactly (no detour through a double).
static bool TextToCurrency(const QString &AText, Currency &AValue)
{
  QString s = AText;
  s.remove(DefaultFormatSettings().ThousandSeparator);
  return Currency::TryFromString(s, AValue, DefaultFormatSettings().DecimalSeparator);
}

// Dates as typed by users ("31.12.2024 08:30") or as written by machines
// (ISO 8601).
bool TextToDateTime(const QString &AText, TDateTime &AValue)
{
  // The formats are tried in order and the first valid parse wins, so the day-first forms are
  // preferred over the ISO forms. A text holding only a time becomes its milliseconds divided by
  // MSecsPerDay.
  const QString s = Trim(AText);
  static const char *const formats[] = {"d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy", "d/M/yyyy H:mm:ss",
                                        "d/M/yyyy H:mm", "d/M/yyyy", "yyyy-MM-ddTHH:mm:ss.zzz",
                                        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"};
  for (const char *f : formats) {
    const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
    if (dt.isValid()) {
      AValue = QDateTimeToDateTime(dt);
      return true;
    }
  }
  for (const char *f : {"H:mm:ss", "H:mm"}) {
    const QTime t = QTime::fromString(s, QString::fromLatin1(f));
    if (t.isValid()) {
      AValue = t.msecsSinceStartOfDay() / MSecsPerDay;
      return true;
    }
  }
  return false;
}

// Raises EConvertError naming the rejected text and the kind of value expected.
[[noreturn]] static void ConvertFail(const QString &AText, const char *AKind)
{
  throw EConvertError(QStringLiteral("'%1' ist kein gültiger %2.").arg(AText, QString::fromUtf8(AKind)));
}

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet *ADataSet, const QString &AName, TFieldType AType, int ASize, int AIndex)
    : FDataSet(ADataSet), FFieldName(AName), FDataType(AType), FKind(StorageKindOf(AType)), FSize(ASize), FIndex(AIndex)
{
  // A GUID field declared without a size gets a size of 38 characters.
  if (AType == ftGuid && FSize == 0)
    FSize = 38;
}

// Returns a per-type byte size rather than the size of the store's cell. A String of size 20
// reports 21 and a WideString of size 20 reports 42; memo, blob and other types report 0.
int TField::DataSize() const
{
  switch (FDataType) {
  case ftShortint:
  case ftByte: return 1;
  case ftSmallint:
  case ftWord:
  case ftBoolean: return 2;
  case ftInteger:
  case ftAutoInc:
  case ftDate:
  case ftTime: return 4;
  case ftLargeint:
  case ftFloat:
  case ftCurrency:
  case ftDateTime: return 8;
  case ftExtended: return 10;
  case ftTimeStamp: return 16;
  case ftBCD: return 34;
  case ftString:
  case ftGuid: return FSize + 1;
  case ftWideString: return (FSize + 1) * 2;
  default: return 0;
  }
}

// Reads through the dataset, so the result depends on its state: the slot under a running filter,
// the edit buffer, or the current record.
QVariant TField::Canonical() const { return FDataSet->CellOf(FIndex); }

bool TField::IsNull() const
{
  int slot;
  // Having no source counts as Null: the dataset is inactive, there is no current record, or the
  // field is unwritten during an insert.
  const TRecordStore *store = FDataSet->CellSource(FIndex, slot);
  return !store || store->IsNull(slot, FIndex);
}

QVariant TField::FromCanonical(const QVariant &C) const
{
  if (!C.isValid())
    return QVariant();
  // Currency is stored scaled, and the user value is the scaled integer divided by 10000 as a
  // double: 12345 becomes 1.2345.
  if (StorageKindOf(FDataType) == TStorageKind::skCurrency)
    return QVariant(double(C.toLongLong()) / 10000.0);
  return C;
}

QVariant TField::Value() const { return FromCanonical(Canonical()); }

QVariant TField::OldValue() const
{
  // The old value is the stored record under the cursor; a record being inserted has none.
  const int slot = FDataSet->State() == dsInsert ? -1 : FDataSet->CurrentSlot();
  if (slot < 0)
    return QVariant();
  return FromCanonical(FDataSet->FStore.Get(slot, FIndex));
}

QString TField::CanonicalToText(const QVariant &C) const
{
  if (!C.isValid())
    return QString();
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: return QString::number(C.toLongLong());
  case TStorageKind::skCurrency: return Currency::FromScaled(C.toLongLong()).ToString();
  case TStorageKind::skBoolean: return C.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case TStorageKind::skFloat: {
    const double d = C.toDouble();
    if (FDataType == ftDate)
      return FormatDateTime(QStringLiteral("ddddd"), d);
    if (FDataType == ftTime)
      return FormatDateTime(QStringLiteral("tt"), d);
    if (IsDateType(FDataType))
      return FormatDateTime(QStringLiteral("c"), d);
    return FloatToText(d);
  }
  case TStorageKind::skString: return C.toString();
  case TStorageKind::skBytes: return QString::fromLatin1(C.toByteArray());
  }
  return QString();
}

QString TField::AsString() const { return CanonicalToText(Canonical()); }

qint64 TField::AsLargeInt() const
{
  // Numeric kinds read the typed cell without building a variant. Currency and float round to the
  // nearest integer under the current rounding mode, which by default sends halves to even, so 2.5
  // becomes 2.
  if (FKind != TStorageKind::skString && FKind != TStorageKind::skBytes) {
    int slot;
    const TRecordStore *store = FDataSet->CellSource(FIndex, slot);
    if (!store || store->IsNull(slot, FIndex))
      return 0;
    switch (FKind) {
    case TStorageKind::skCurrency: return qint64(std::nearbyint(double(store->GetInt(slot, FIndex)) / 10000.0));
    case TStorageKind::skFloat: return qint64(std::nearbyint(store->GetFloat(slot, FIndex)));
    default: return store->GetInt(slot, FIndex);
    }
  }
  const QVariant c = Canonical();
  if (!c.isValid())
    return 0;
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: return c.toLongLong();
  case TStorageKind::skCurrency: return qint64(std::nearbyint(double(c.toLongLong()) / 10000.0));
  case TStorageKind::skBoolean: return c.toBool() ? 1 : 0;
  case TStorageKind::skFloat: return qint64(std::nearbyint(c.toDouble()));
  default: {
    // Text is trimmed and must parse as a whole integer. Blank text reads as 0, and anything else
    // raises EConvertError.
    const QString s = Trim(CanonicalToText(c));
    if (s.isEmpty())
      return 0;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok)
      ConvertFail(s, "Integerwert");
    return v;
  }
  }
}

int TField::AsInteger() const
{
  const qint64 v = AsLargeInt();
  // A value outside the int range raises an error instead of being truncated.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(v));
  return int(v);
}

double TField::AsFloat() const
{
  if (FKind != TStorageKind::skString && FKind != TStorageKind::skBytes) {
    int slot;
    const TRecordStore *store = FDataSet->CellSource(FIndex, slot);
    if (!store || store->IsNull(slot, FIndex))
      return 0.0;
    switch (FKind) {
    case TStorageKind::skFloat: return store->GetFloat(slot, FIndex);
    case TStorageKind::skCurrency: return double(store->GetInt(slot, FIndex)) / 10000.0;
    default: return double(store->GetInt(slot, FIndex));
    }
  }
  const QVariant c = Canonical();
  if (!c.isValid())
    return 0.0;
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: return double(c.toLongLong());
  case TStorageKind::skCurrency: return double(c.toLongLong()) / 10000.0;
  case TStorageKind::skBoolean: return c.toBool() ? 1.0 : 0.0;
  case TStorageKind::skFloat: return c.toDouble();
  default: {
    const QString s = CanonicalToText(c);
    if (Trim(s).isEmpty())
      return 0.0;
    double d;
    if (!TextToFloat(s, d))
      ConvertFail(s, "Gleitkommawert");
    return d;
  }
  }
}

Currency TField::AsCurrency() const
{
  if (FKind == TStorageKind::skCurrency) {
    int slot;
    const TRecordStore *store = FDataSet->CellSource(FIndex, slot);
    if (!store || store->IsNull(slot, FIndex))
      return Currency();
    return Currency::FromScaled(store->GetInt(slot, FIndex));
  }
  const QVariant c = Canonical();
  if (!c.isValid())
    return Currency();
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skCurrency: return Currency::FromScaled(c.toLongLong());
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: return Currency::FromInteger(c.toLongLong());
  case TStorageKind::skString:
  case TStorageKind::skBytes: {
    const QString s = CanonicalToText(c);
    if (Trim(s).isEmpty())
      return Currency();
    Currency v;
    if (!TextToCurrency(s, v))
      ConvertFail(s, "Gleitkommawert");
    return v;
  }
  // Float and boolean kinds go through AsFloat and Currency::FromDouble.
  default: return Currency::FromDouble(AsFloat());
  }
}

bool TField::AsBoolean() const
{
  if (FKind == TStorageKind::skBoolean) {
    int slot;
    const TRecordStore *store = FDataSet->CellSource(FIndex, slot);
    return store && !store->IsNull(slot, FIndex) && store->GetBool(slot, FIndex);
  }
  const QVariant c = Canonical();
  if (!c.isValid())
    return false;
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skBoolean: return c.toBool();
  case TStorageKind::skString:
  case TStorageKind::skBytes: {
    // After trimming and upper-casing, text is true when it begins with T, Y or J or equals 1 or
    // -1. Any other text is false, without an error.
    const QString s = Trim(CanonicalToText(c)).toUpper();
    if (s.isEmpty())
      return false;
    return s.startsWith(u'T') || s.startsWith(u'Y') || s.startsWith(u'J') || s == u"1" || s == u"-1";
  }
  default: return AsFloat() != 0.0;
  }
}

TDateTime TField::AsDateTime() const
{
  // Text is parsed by TextToDateTime. Every other kind is read as a day number through AsFloat, so
  // a currency field yields its amount.
  const QVariant c = Canonical();
  if (!c.isValid())
    return 0.0;
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skString:
  case TStorageKind::skBytes: {
    const QString s = CanonicalToText(c);
    if (Trim(s).isEmpty())
      return 0.0;
    TDateTime d;
    if (!TextToDateTime(s, d))
      ConvertFail(s, "Datums- und Zeitwert");
    return d;
  }
  default: return AsFloat();
  }
}

QByteArray TField::AsBytes() const
{
  const QVariant c = Canonical();
  if (!c.isValid())
    return QByteArray();
  if (StorageKindOf(FDataType) == TStorageKind::skBytes)
    return c.toByteArray();
  // Text becomes Latin-1 bytes unless some character lies above U+00FF; then the whole text is
  // encoded as UTF-8.
  const QString s = CanonicalToText(c);
  // Memo fields may carry binary streams written through SetAsBytes; keep
  // them byte for byte.
  for (QChar ch : s)
    if (ch.unicode() > 0xFF)
      return s.toUtf8();
  return s.toLatin1();
}

// Turns any user value into the canonical variant for this field's storage kind, or raises
// EConvertError or EDatabaseError. An invalid or null value, and blank text for numeric kinds,
// becomes an invalid variant, which is Null.
QVariant TField::ToCanonical(const QVariant &V) const
{
  if (!V.isValid() || V.isNull())
    return QVariant();
  const int vt = V.typeId();
  const bool isText = vt == QMetaType::QString || vt == QMetaType::QByteArray || vt == QMetaType::QChar;
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skString: {
    if (vt == QMetaType::QUuid)
      return GUIDToString(V.toUuid());
    if (vt == QMetaType::Double)
      return FloatToText(V.toDouble());
    if (vt == QMetaType::Bool)
      return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (vt == QMetaType::QDateTime)
      return FormatDateTime(QStringLiteral("c"), QDateTimeToDateTime(V.toDateTime()));
    if (vt == QMetaType::QDate)
      return FormatDateTime(QStringLiteral("ddddd"), QDateToDateTime(V.toDate()));
    if (vt == QMetaType::QByteArray)
      return QString::fromLatin1(V.toByteArray());
    if (vt == QMetaType::fromType<Currency>().id())
      return V.value<Currency>().ToString();
    return V.toString();
  }
  case TStorageKind::skBytes:
    if (vt == QMetaType::QString)
      return V.toString().toLatin1();
    return V.toByteArray();
  case TStorageKind::skBoolean: {
    if (isText) {
      const QString s = Trim(V.toString()).toUpper();
      if (s.isEmpty())
        return QVariant();
      // The words are compared after upper-casing, so "ja" and "Wahr" are both accepted. An
      // unknown word raises an error instead of becoming false.
      if (s == u"TRUE" || s == u"T" || s == u"1" || s == u"-1" || s == u"JA" || s == u"J" || s == u"Y" || s == u"YES" || s == u"WAHR")
        return true;
      if (s == u"FALSE" || s == u"F" || s == u"0" || s == u"NEIN" || s == u"N" || s == u"NO" || s == u"FALSCH")
        return false;
      throw EConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert für Feld '%2'.").arg(V.toString(), FFieldName));
    }
    // A non-text value is true when its number is nonzero or when it converts to true.
    return V.toDouble() != 0.0 || V.toBool();
  }
  case TStorageKind::skFloat: {
    double d;
    if (vt == QMetaType::QDateTime)
      d = QDateTimeToDateTime(V.toDateTime());
    else if (vt == QMetaType::QDate)
      d = QDateToDateTime(V.toDate());
    else if (vt == QMetaType::QTime)
      d = V.toTime().msecsSinceStartOfDay() / MSecsPerDay;
    else if (vt == QMetaType::fromType<Currency>().id())
      d = V.value<Currency>().ToDouble();
    else if (isText) {
      const QString s = V.toString();
      if (Trim(s).isEmpty())
        return QVariant();
      // A date field first tries the date formats and then a plain day number.
      if (IsDateType(FDataType)) {
        if (!TextToDateTime(s, d) && !TextToFloat(s, d))
          ConvertFail(s, "Datums- und Zeitwert");
      } else if (!TextToFloat(s, d))
        ConvertFail(s, "Gleitkommawert");
    } else {
      bool ok = false;
      d = V.toDouble(&ok);
      if (!ok)
        ConvertFail(V.toString(), "Gleitkommawert");
    }
    // Date fields drop the time part and time fields drop the date part, whatever the source value
    // held.
    if (FDataType == ftDate)
      d = DateOf(d);
    else if (FDataType == ftTime)
      d = TimeOf(d);
    return d;
  }
  case TStorageKind::skCurrency: {
    if (vt == QMetaType::fromType<Currency>().id())
      return qlonglong(V.value<Currency>().Scaled());
    // Integers become whole amounts: 5 is stored as 5 units scaled, not as 5 ten-thousandths.
    if (vt == QMetaType::Int || vt == QMetaType::LongLong || vt == QMetaType::UInt)
      return qlonglong(Currency::FromInteger(V.toLongLong()).Scaled());
    if (isText) {
      const QString s = V.toString();
      if (Trim(s).isEmpty())
        return QVariant();
      Currency v;
      if (!TextToCurrency(s, v))
        ConvertFail(s, "Gleitkommawert");
      return qlonglong(v.Scaled());
    }
    // Any other value, such as a double, goes through Currency::FromDouble.
    return qlonglong(Currency::FromDouble(V.toDouble()).Scaled());
  }
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: {
    qint64 v;
    if (isText) {
      const QString s = Trim(V.toString());
      if (s.isEmpty())
        return QVariant();
      bool ok = false;
      v = s.toLongLong(&ok);
      if (!ok)
        ConvertFail(s, "Integerwert");
    } else if (vt == QMetaType::Double || vt == QMetaType::Float) {
      // A double is rounded to the nearest integer. A magnitude of 9.2e18 or more, and NaN, fail
      // the test and raise an error.
      const double d = std::nearbyint(V.toDouble());
      if (!(std::fabs(d) < 9.2e18))
        ConvertFail(V.toString(), "Integerwert");
      v = qint64(d);
    } else if (vt == QMetaType::fromType<Currency>().id())
      v = qint64(std::nearbyint(V.value<Currency>().ToDouble()));
    else
      v = V.toLongLong();
    // The range depends on the type and defaults to the int range. For example, 300 written into a
    // Byte field raises EDatabaseError naming 0 to 255.
    qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    switch (FDataType) {
    case ftShortint: lo = -128; hi = 127; break;
    case ftByte: lo = 0; hi = 255; break;
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftLargeint: lo = std::numeric_limits<qint64>::min(); hi = std::numeric_limits<qint64>::max(); break;
    default: break;
    }
    if (v < lo || v > hi)
      throw EDatabaseError(QStringLiteral("%1 ist kein gültiger Wert für Feld '%2'. Der erlaubte Bereich ist %3 bis %4.")
                               .arg(v)
                               .arg(FFieldName)
                               .arg(lo)
                               .arg(hi));
    if (FDataType == ftLargeint)
      return qlonglong(v);
    // Only Largeint yields a qlonglong; the narrower integer types are returned in an int variant.
    return int(v);
  }
  }
  return QVariant();
}

// Writes into the edit buffer without checking the editing state, so callers run CheckEditing
// first.
void TField::SetCanonical(const QVariant &C) { FDataSet->SetCell(FIndex, C, true); }

void TField::SetValue(const QVariant &AValue)
{
  FDataSet->CheckEditing(*this);
  SetCanonical(ToCanonical(AValue));
}
// The typed setters write the edit buffer's typed cell directly when the
// value already has the form the field stores (bulk loads and write-backs
// set millions of values); anything else converts through SetValue.
void TField::SetAsString(const QString &AValue)
{
  // The memo types are included because they are stored as text. A null QString sets Null, while
  // an empty non-null QString is stored as empty text.
  if (FDataType == ftString || FDataType == ftWideString || FDataType == ftMemo || FDataType == ftWideMemo || FDataType == ftFmtMemo) {
    FDataSet->CheckEditing(*this);
    if (AValue.isNull())
      FDataSet->WriteCell(FIndex, [this](TRecordStore &B) { B.SetNull(0, FIndex); });
    else
      FDataSet->WriteCell(FIndex, [this, &AValue](TRecordStore &B) { B.SetString(0, FIndex, AValue); });
  } else
    SetValue(QVariant(AValue));
}
void TField::SetAsInteger(int AValue)
{
  // A value inside the field's range is written directly. A value outside it goes through SetValue
  // only so that ToCanonical raises its range error.
  qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  switch (FDataType) {
  case ftInteger:
  case ftAutoInc:
  case ftLargeint: break;
  case ftShortint: lo = -128; hi = 127; break;
  case ftByte: lo = 0; hi = 255; break;
  case ftSmallint: lo = -32768; hi = 32767; break;
  case ftWord: lo = 0; hi = 65535; break;
  default: SetValue(QVariant(AValue)); return;
  }
  if (AValue < lo || AValue > hi) {
    SetValue(QVariant(AValue)); // raises the range error
    return;
  }
  FDataSet->CheckEditing(*this);
  FDataSet->WriteCell(FIndex, [this, AValue](TRecordStore &B) { B.SetInt(0, FIndex, AValue); });
}
void TField::SetAsLargeInt(qint64 AValue)
{
  if (FDataType == ftLargeint) {
    FDataSet->CheckEditing(*this);
    FDataSet->WriteCell(FIndex, [this, AValue](TRecordStore &B) { B.SetInt(0, FIndex, AValue); });
  } else
    SetValue(QVariant(qlonglong(AValue)));
}
void TField::SetAsFloat(double AValue)
{
  // Date and Time are left out because ToCanonical must cut them to their date or time part.
  if (FDataType == ftFloat || FDataType == ftExtended || FDataType == ftDateTime || FDataType == ftTimeStamp) {
    FDataSet->CheckEditing(*this);
    FDataSet->WriteCell(FIndex, [this, AValue](TRecordStore &B) { B.SetFloat(0, FIndex, AValue); });
  } else
    SetValue(QVariant(AValue));
}
void TField::SetAsCurrency(Currency AValue)
{
  if (FKind == TStorageKind::skCurrency) {
    FDataSet->CheckEditing(*this);
    const qint64 scaled = AValue.Scaled();
    FDataSet->WriteCell(FIndex, [this, scaled](TRecordStore &B) { B.SetInt(0, FIndex, scaled); });
  } else
    SetValue(QVariant::fromValue(AValue));
}
void TField::SetAsBoolean(bool AValue)
{
  if (FDataType == ftBoolean) {
    FDataSet->CheckEditing(*this);
    // The boolean cell is written as 1 or 0 through SetInt.
    FDataSet->WriteCell(FIndex, [this, AValue](TRecordStore &B) { B.SetInt(0, FIndex, AValue ? 1 : 0); });
  } else
    SetValue(QVariant(AValue));
}
void TField::SetAsDateTime(TDateTime AValue)
{
  FDataSet->CheckEditing(*this);
  // DateTime and TimeStamp write the float cell directly; every other type converts its value
  // first.
  if (FDataType == ftDateTime || FDataType == ftTimeStamp)
    FDataSet->WriteCell(FIndex, [this, AValue](TRecordStore &B) { B.SetFloat(0, FIndex, AValue); });
  else if (StorageKindOf(FDataType) == TStorageKind::skString)
    SetCanonical(CanonicalToText(QVariant(AValue)).isEmpty() ? QVariant() : QVariant(FormatDateTime(QStringLiteral("c"), AValue)));
  else
    SetCanonical(ToCanonical(QVariant(AValue)));
}
void TField::SetAsBytes(const QByteArray &AValue)
{
  FDataSet->CheckEditing(*this);
  // An empty byte array makes a bytes or text field Null.
  if (StorageKindOf(FDataType) == TStorageKind::skBytes)
    SetCanonical(AValue.isEmpty() ? QVariant() : QVariant(AValue));
  else if (StorageKindOf(FDataType) == TStorageKind::skString)
    SetCanonical(AValue.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(AValue)));
  else
    SetCanonical(ToCanonical(QVariant(QString::fromLatin1(AValue))));
}

// Formats a canonical value with a display or edit pattern; false when the
// type has no pattern form, so the caller falls back to its plain text.
bool TField::FormatCanonical(const QString &AFormat, const QVariant &C, QString &AText) const
{
  // Date types format with date-time patterns, although they are stored as floats.
  if (IsDateType(FDataType)) {
    AText = FormatDateTime(AFormat, C.toDouble());
    return true;
  }
  switch (StorageKindOf(FDataType)) {
  case TStorageKind::skFloat: AText = FormatValue(AFormat, C.toDouble()); return true;
  case TStorageKind::skCurrency: AText = FormatCurr(AFormat, Currency::FromScaled(C.toLongLong())); return true;
  case TStorageKind::skInt32:
  case TStorageKind::skInt64: AText = FormatFloat(AFormat, double(C.toLongLong())); return true;
  default: return false;
  }
}

QString TField::FormatValue(const QString &AFormat, const QVariant &AValue) const
{
  const double d = AValue.toDouble();
  // An amount beyond Currency's range is no amount of this program.
  if (IsAmount() && std::isfinite(d) && std::fabs(d) < 9.0e14)
    return FormatCurr(AFormat, Currency::FromDouble(d));
  return FormatFloat(AFormat, d);
}

QString TField::DisplayTextOf(const QVariant &C) const
{
  if (!C.isValid())
    return QString();
  QString text;
  // DisplayFormat applies only to types that have a pattern form. Blobs without one show a fixed
  // placeholder instead of their bytes.
  if (!DisplayFormat.isEmpty() && FormatCanonical(DisplayFormat, C, text))
    return text;
  if (StorageKindOf(FDataType) == TStorageKind::skBytes)
    return QStringLiteral("(BLOB)");
  return CanonicalToText(C);
}

QString TField::EditTextOf(const QVariant &C) const
{
  if (!C.isValid())
    return QString();
  // A number to be typed over shows all its places.
  const TStorageKind k = StorageKindOf(FDataType);
  // Non-date floats always use FormatFloatForEdit. Currency uses it only when an EditFormat is
  // set, passing its amount divided by 10000.
  if ((k == TStorageKind::skFloat && !IsDateType(FDataType)) || (k == TStorageKind::skCurrency && !EditFormat.isEmpty()))
    return FormatFloatForEdit(EditFormat, FromCanonical(C).toDouble());
  QString text;
  if (!EditFormat.isEmpty() && FormatCanonical(EditFormat, C, text))
    return text;
  return CanonicalToText(C);
}

QString TField::DisplayText() const { return DisplayTextOf(Canonical()); }

QString TField::Text() const { return EditTextOf(Canonical()); }

// ---------------------------------------------------------------------------
// TDataLink, TDataSource

TDataLink::~TDataLink() = default;

TDataSource::TDataSource(TDataSet *ADataSet) { SetDataSet(ADataSet); }

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet *ADataSet)
{
  // Setting the same dataset again does nothing and sends no notification.
  if (FDataSet == ADataSet)
    return;
  if (FDataSet) {
    auto &v = FDataSet->FDataSources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FDataSet = ADataSet;
  if (FDataSet)
    FDataSet->FDataSources.push_back(this);
  // Links are notified from a copy of the list, because a handler may add or remove links.
  for (TDataLink *l : std::vector<TDataLink *>(FLinks))
    l->ActiveChanged();
}

TDataSetState TDataSource::State() const { return FDataSet ? FDataSet->State() : dsInactive; }

void TDataSource::AddLink(TDataLink *ALink)
{
  // A link is added once; adding it again is ignored.
  if (std::find(FLinks.begin(), FLinks.end(), ALink) == FLinks.end())
    FLinks.push_back(ALink);
}

void TDataSource::RemoveLink(TDataLink *ALink) { FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), ALink), FLinks.end()); }

void TDataSource::Notify(const std::function<void(TDataLink &)> &ACall)
{
  for (TDataLink *l : std::vector<TDataLink *>(FLinks))
    ACall(*l);
}

// ---------------------------------------------------------------------------
// TDataSet: structure

static const QString SDataSetOpen = QStringLiteral("Diese Operation kann nicht mit einer geöffneten Datenmenge ausgeführt werden.");

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
  // Each source is detached before its links hear ActiveChanged, so they already see it without a
  // dataset.
  for (TDataSource *ds : std::vector<TDataSource *>(FDataSources)) {
    ds->FDataSet = nullptr;
    ds->Notify([](TDataLink &l) { l.ActiveChanged(); });
  }
}

TField &TDataSet::AddField(const QString &AName, TFieldType AType, int ASize)
{
  if (Active())
    throw EDatabaseError(SDataSetOpen);
  // Names are keyed case-folded, so "Name" and "NAME" collide and raise an error.
  const QString key = AName.toCaseFolded();
  if (AName.isEmpty() || FFieldIndex.contains(key))
    throw EDatabaseError(QStringLiteral("Doppelter oder leerer Feldname '%1'.").arg(AName));
  if (AType == ftUnknown)
    throw EDatabaseError(QStringLiteral("Feld '%1' hat keinen unterstützten Typ.").arg(AName));
  const int idx = int(FFields.size());
  // Only sized text types and GUID keep ASize; every other type gets size 0. A new field's index
  // is its position in FFields.
  FFields.push_back(std::unique_ptr<TField>(new TField(this, AName, AType, IsStringType(AType) || AType == ftGuid ? ASize : 0, idx)));
  FFieldIndex.insert(key, idx);
  return *FFields.back();
}

void TDataSet::ClearFields()
{
  if (Active())
    throw EDatabaseError(SDataSetOpen);
  FFields.clear();
  FFieldIndex.clear();
}

void TDataSet::CreateFieldsFromDefs()
{
  ClearFields();
  for (const TFieldDef &d : FieldDefs) {
    TField &f = AddField(d.Name, d.DataType, d.Size);
    f.Required = d.Required;
  }
}

TField *TDataSet::FindField(const QString &AName) const
{
  const auto it = FFieldIndex.constFind(AName.toCaseFolded());
  return it == FFieldIndex.constEnd() ? nullptr : FFields[size_t(*it)].get();
}

TField &TDataSet::FieldByName(const QString &AName) const
{
  TField *f = FindField(AName);
  if (!f)
    throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(Name.isEmpty() ? QStringLiteral("Datenmenge") : Name, AName));
  return *f;
}

QStringList TDataSet::FieldNames() const
{
  QStringList r;
  for (const auto &f : FFields)
    r << f->FieldName();
  return r;
}

QVariant TDataSet::FieldValues(const QString &ANames) const
{
  const QStringList names = ANames.split(u';', Qt::SkipEmptyParts);
  // One name gives the plain value; several names give a QVariantList in the order named.
  if (names.size() == 1)
    return FieldByName(names[0].trimmed()).Value();
  QVariantList r;
  for (const QString &n : names)
    r << FieldByName(n.trimmed()).Value();
  return r;
}

void TDataSet::StoreStructure()
{
  // Both stores get one column per field in field order, so a field's index is also its column in
  // each store. The buffer gets its only slot, 0, here, and FBufMark gets one entry per field.
  std::vector<TStorageKind> kinds;
  for (const auto &f : FFields)
    kinds.push_back(StorageKindOf(f->DataType()));
  FStore.SetColumns(kinds);
  FBufStore.SetColumns(kinds);
  FBufStore.Reserve(1);
  FBufStore.NewSlot();
  FBufMark.assign(FFields.size(), 0);
}

// ---------------------------------------------------------------------------
// Opening

void TDataSet::CheckActive() const
{
  if (!Active())
    throw EDatabaseError(QStringLiteral("Operation bei geschlossener Datenmenge nicht möglich."));
}

void TDataSet::Open()
{
  // Opening an already open dataset does nothing and does not fire BeforeOpen.
  if (Active())
    return;
  if (BeforeOpen)
    BeforeOpen(*this);
  // Fields are created from FieldDefs only when none were added in code.
  if (FFields.empty())
    CreateFieldsFromDefs();
  StoreStructure();
  FOrder.clear();
  DropIndexes();
  FPositionsValid = false;
  ForgetFilterCounts();
  // The AutoInc counter restarts at 1 on every open; loading records later raises it past the
  // stored values.
  FAutoIncNext = 1;
  try {
    InternalOpen();
  } catch (...) {
    FStore.Clear();
    FOrder.clear();
    throw;
  }
  FState = dsBrowse;
  // The cursor starts on the first record that passes the filter, and Eof is set when there is
  // none.
  FCur = NextVisible(0, 1);
  FBof = true;
  FEof = FCur < 0;
  NotifyLinks([](TDataLink &l) { l.ActiveChanged(); });
  if (AfterOpen)
    AfterOpen(*this);
  if (FCur >= 0 && AfterScroll)
    AfterScroll(*this);
}

void TDataSet::ReserveRecords(int ACount)
{
  if (!Active() || ACount <= 0)
    return;
  // Reserves room on top of the records already stored, unlike TRecordStore::Reserve, which takes
  // a total.
  FStore.Reserve(FStore.SlotCount() + ACount);
  FOrder.reserve(FOrder.size() + size_t(ACount));
}

void TDataSet::Close()
{
  if (!Active())
    return;
  if (BeforeClose)
    BeforeClose(*this);
  // Fields and field definitions stay; only the records, order, positions, indexes and counts are
  // dropped.
  InternalClose();
  FState = dsInactive;
  FStore.Clear();
  FOrder.clear();
  FPosOfSlot.clear();
  DropIndexes();
  ForgetFilterCounts();
  FCur = -1;
  FEof = FBof = true;
  FModified = false;
  NotifyLinks([](TDataLink &l) { l.ActiveChanged(); });
  if (AfterClose)
    AfterClose(*this);
}

// ---------------------------------------------------------------------------
// Record access

int TDataSet::CurrentSlot() const
{
  if (FCur < 0 || FCur >= int(FOrder.size()))
    return -1;
  return FOrder[size_t(FCur)];
}

QVariant TDataSet::CellOf(int AFieldIndex) const
{
  // While a filter handler runs, fields read the slot under test instead of the cursor's record.
  if (FFilterSlot >= 0)
    return FStore.Get(FFilterSlot, AFieldIndex);
  if (FState == dsEdit || FState == dsInsert) {
    // In edit or insert state, a field written in the current buffer generation reads from the
    // buffer. An unwritten field reads Null while inserting and the stored record while editing.
    if (FBufMark[size_t(AFieldIndex)] == FBufStamp)
      return FBufStore.Get(0, AFieldIndex);
    if (FState == dsInsert)
      return QVariant();
  }
  if (FState == dsInactive)
    return QVariant();
  const int slot = CurrentSlot();
  if (slot < 0)
    return QVariant();
  return FStore.Get(slot, AFieldIndex);
}

// Makes the same choice as CellOf but returns the store and slot, so the typed getters can skip
// building a variant. A nullptr return means Null.
const TRecordStore *TDataSet::CellSource(int AFieldIndex, int &ASlot) const
{
  if (FFilterSlot >= 0) {
    ASlot = FFilterSlot;
    return &FStore;
  }
  if (FState == dsEdit || FState == dsInsert) {
    if (FBufMark[size_t(AFieldIndex)] == FBufStamp) {
      ASlot = 0;
      return &FBufStore;
    }
    if (FState == dsInsert)
      return nullptr;
  }
  if (FState == dsInactive)
    return nullptr;
  ASlot = CurrentSlot();
  return ASlot < 0 ? nullptr : &FStore;
}

void TDataSet::RaiseNotEditable(const TField &AField) const
{
  // Called only when editing is not allowed: either the state or the field.
  if (FState != dsEdit && FState != dsInsert)
    throw EDatabaseError(QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus."));
  throw EDatabaseError(QStringLiteral("Feld '%1' kann nicht geändert werden.").arg(AField.FieldName()));
}

void TDataSet::SetBufferValue(int AFieldIndex, const QVariant &ACanonical)
{
  if (FState != dsEdit && FState != dsInsert)
    throw EDatabaseError(QStringLiteral("Datenmenge befindet sich nicht im Editier- oder Einfügemodus."));
  SetCell(AFieldIndex, ACanonical, false);
}

void TDataSet::SetCell(int AFieldIndex, const QVariant &ACanonical, bool AFromUser)
{
  WriteCell(AFieldIndex, [AFieldIndex, &ACanonical](TRecordStore &B) { B.Set(0, AFieldIndex, ACanonical); });
}

template <class TWrite>
void TDataSet::WriteCell(int AFieldIndex, TWrite AWrite)
{
  const size_t i = size_t(AFieldIndex);
  TField &f = *FFields[i];
  // Records whether the field was already written in this generation; this decides both FBufDirty
  // and what a failed validation restores.
  const bool hadMark = FBufMark[i] == FBufStamp;
  if (f.OnValidate) {
    // With OnValidate, the write happens first so the handler sees the new value. On an exception,
    // the old value and the mark are restored and the exception passes on.
    const QVariant old = FBufStore.Get(0, AFieldIndex);
    AWrite(FBufStore);
    FBufMark[i] = FBufStamp;
    try {
      f.OnValidate(f);
    } catch (...) {
      FBufStore.Set(0, AFieldIndex, old);
      if (!hadMark)
        FBufMark[i] = 0;
      throw;
    }
  } else {
    AWrite(FBufStore);
    FBufMark[i] = FBufStamp;
  }
  // FBufDirty lists each written field once per generation, and posting an edit copies just these
  // fields.
  if (!hadMark)
    FBufDirty.push_back(AFieldIndex);
  CellChanged(f);
}

void TDataSet::CellChangedNotify(TField &AField)
{
  if (AField.OnChange)
    AField.OnChange(AField);
  if (OnFieldChange)
    OnFieldChange(AField);
  // The common cases without a call: controls off, or nobody listening.
  if (FDisableCount > 0)
    FPendingChange = true;
  else if (!FDataSources.empty())
    NotifyDataChange(&AField);
}

void TDataSet::BeginEditBuffer()
{
  // A new stamp makes every earlier mark stale without touching FBufMark. Only when the counter
  // wraps to 0 are all marks cleared and counting restarted at 1.
  if (++FBufStamp == 0) {
    std::fill(FBufMark.begin(), FBufMark.end(), 0);
    FBufStamp = 1;
  }
  FBufDirty.clear();
  FModified = false;
}

QVariant TDataSet::RecordCell(TBookmark ARecord, int AFieldIndex) const
{
  if (!FStore.IsLive(int(ARecord)))
    return QVariant();
  return FStore.Get(int(ARecord), AFieldIndex);
}

QString TDataSet::RecordString(TBookmark ARecord, int AFieldIndex) const
{
  // Text cells are returned without building a variant; other kinds are formatted through the
  // field's CanonicalToText.
  if (RecordIsNull(ARecord, AFieldIndex))
    return QString();
  if (FStore.Kind(AFieldIndex) == TStorageKind::skString)
    return FStore.GetString(int(ARecord), AFieldIndex);
  return FFields[size_t(AFieldIndex)]->CanonicalToText(FStore.Get(int(ARecord), AFieldIndex));
}

QVariant TDataSet::RecordValue(TBookmark ARecord, int AFieldIndex) const
{
  if (!FStore.IsLive(int(ARecord)))
    return QVariant();
  return FFields[size_t(AFieldIndex)]->FromCanonical(FStore.Get(int(ARecord), AFieldIndex));
}

// ---------------------------------------------------------------------------
// Events to data sources

void TDataSet::NotifyLinks(const std::function<void(TDataLink &)> &ACall)
{
  // While controls are disabled nothing is sent; the last EnableControls sends one full change
  // instead.
  if (FDisableCount > 0) {
    FPendingChange = true;
    return;
  }
  ForEachEnabledSource([&ACall](TDataSource &ds) { ds.Notify(ACall); });
}

void TDataSet::NotifyDataChange(TField *AField)
{
  if (FDisableCount > 0) {
    FPendingChange = true;
    return;
  }
  ForEachEnabledSource([AField](TDataSource &ds) {
    ds.Notify([AField](TDataLink &l) { l.RecordChanged(AField); });
    if (ds.OnDataChange)
      ds.OnDataChange(ds, AField);
  });
}

void TDataSet::NotifyStateChange()
{
  // The dataset's own OnStateChange fires even while controls are disabled; only the data sources
  // wait.
  if (OnStateChange)
    OnStateChange(*this);
  if (FDisableCount > 0) {
    FPendingChange = true;
    return;
  }
  ForEachEnabledSource([](TDataSource &ds) {
    ds.Notify([](TDataLink &l) { l.StateChanged(); });
    if (ds.OnStateChange)
      ds.OnStateChange(ds);
  });
}

template <class TCall> void TDataSet::ForEachEnabledSource(TCall &&ACall)
{
  // Nobody listens: no copy of the source list per changed field.
  if (FDataSources.empty())
    return;
  // A handler may detach a source, so walk a copy.
  for (TDataSource *ds : std::vector<TDataSource *>(FDataSources))
    if (ds->Enabled)
      ACall(*ds);
}

void TDataSet::NotifyDataSetChanged()
{
  NotifyLinks([](TDataLink &l) { l.DataSetChanged(); });
  NotifyDataChange(nullptr);
}

void TDataSet::SetState(TDataSetState AState)
{
  // Setting the current state again sends no notification.
  if (FState == AState)
    return;
  FState = AState;
  NotifyStateChange();
}

void TDataSet::DisableControls() { ++FDisableCount; }

void TDataSet::EnableControls()
{
  // Extra calls beyond the matching DisableControls are ignored. Only the enable that brings the
  // count to zero sends what was held back.
  if (FDisableCount == 0)
    return;
  if (--FDisableCount == 0 && FPendingChange) {
    FPendingChange = false;
    ForEachEnabledSource([](TDataSource &ds) {
      if (ds.OnStateChange)
        ds.OnStateChange(ds);
    });
    // Whatever kind of change was held back, the sources receive one state change and one full
    // data-set change.
    NotifyDataSetChanged();
  }
}

void TDataSet::DoScrolled()
{
  NotifyLinks([](TDataLink &l) { l.DataSetScrolled(); });
  NotifyDataChange(nullptr);
  if (AfterScroll)
    AfterScroll(*this);
}

// ---------------------------------------------------------------------------
// Order, positions, filter

void TDataSet::EnsurePositions() const
{
  // The position table is kept while it is valid, has no stale deletes and has one entry per slot.
  // Otherwise every slot is mapped again to its position in FOrder, with -1 for slots not in it.
  if (FPositionsValid && FStaleDeletes == 0 && FPosOfSlot.size() == size_t(FStore.SlotCount()))
    return;
  FPosOfSlot.assign(size_t(FStore.SlotCount()), -1);
  for (size_t p = 0; p < FOrder.size(); ++p)
    FPosOfSlot[size_t(FOrder[p])] = int(p);
  FPositionsValid = true;
  FStaleDeletes = 0;
  ++FPositionBuilds;
}

int TDataSet::PositionOf(int ASlot) const
{
  if (FPositionsValid && FPosOfSlot.size() == size_t(FStore.SlotCount())) {
    // After d deletes the record stands at most d places before the
    // position the table holds.
    const int held = FPosOfSlot[size_t(ASlot)];
    if (held < 0)
      return -1;
    // The search runs downward from the held position. For example, with position 10 held and 2
    // deletes since, it looks at 10, 9 and 8; the start is clamped to the last position of the
    // order.
    for (int p = std::min(held, int(FOrder.size()) - 1); p >= 0 && p >= held - FStaleDeletes; --p)
      if (FOrder[size_t(p)] == ASlot)
        return p;
  }
  // When the record is not found in that window, or there is no usable table, the table is rebuilt
  // and the exact position read.
  EnsurePositions();
  return FPosOfSlot[size_t(ASlot)];
}

int TDataSet::RecordPosition(TBookmark ARecord) const
{
  if (!FStore.IsLive(int(ARecord)))
    return -1;
  return PositionOf(int(ARecord));
}

bool TDataSet::Passes(int ASlot) const
{
  if (!FFiltered)
    return true;
  // The filter expression is tested first, and OnFilterRecord runs only for slots it accepts.
  if (FFilterExpr && !FFilterExpr->Evaluate(*this, ASlot, FFilterOptions))
    return false;
  if (OnFilterRecord) {
    bool accept = true;
    const int saved = FFilterSlot;
    // The handler reads fields through FFilterSlot, which is restored afterwards even when the
    // handler throws.
    FFilterSlot = ASlot;
    try {
      OnFilterRecord(const_cast<TDataSet &>(*this), accept);
    } catch (...) {
      FFilterSlot = saved;
      throw;
    }
    FFilterSlot = saved;
    return accept;
  }
  return true;
}

bool TDataSet::RecordPassesFilter(TBookmark ARecord) const { return FStore.IsLive(int(ARecord)) && Passes(int(ARecord)); }

int TDataSet::NextVisible(int APos, int AStep) const
{
  // Steps from APos by AStep and returns the first position whose slot passes the filter, or -1 at
  // either end.
  for (int p = APos; p >= 0 && p < int(FOrder.size()); p += AStep)
    if (Passes(FOrder[size_t(p)]))
      return p;
  return -1;
}

std::vector<TBookmark> TDataSet::VisibleRecords() const
{
  std::vector<TBookmark> r;
  r.reserve(FOrder.size());
  for (int s : FOrder)
    if (Passes(s))
      r.push_back(s);
  return r;
}

std::vector<TBookmark> TDataSet::AllRecords() const { return std::vector<TBookmark>(FOrder.begin(), FOrder.end()); }

void TDataSet::SetFilter(const QString &AText)
{
  std::unique_ptr<TFilterExpression> e;
  // Blank filter text clears the expression.
  if (!Trim(AText).isEmpty())
    e = TFilterExpression::Parse(AText);
  // A field the table lacks fails here and leaves the old filter.
  if (e && FFiltered && Active())
    e->CheckFields(*this);
  FFilterText = AText;
  FFilterExpr = std::move(e);
  ForgetFilterCounts();
  if (FFiltered)
    Refilter();
}

void TDataSet::SetFiltered(bool AValue)
{
  if (FFiltered == AValue)
    return;
  // Turning the filter on checks the expression's fields first, so an unknown field raises an
  // error and the filter stays off.
  if (AValue && FFilterExpr && Active())
    FFilterExpr->CheckFields(*this);
  FFiltered = AValue;
  Refilter();
}

void TDataSet::SetFilterOptions(TFilterOptions AOptions)
{
  FFilterOptions = AOptions;
  if (FFiltered)
    Refilter();
}

void TDataSet::Refilter()
{
  ForgetFilterCounts();
  if (!Active())
    return;
  // Refiltering first finishes any edit, then tells the links and moves to the first visible
  // record.
  CheckBrowseMode();
  NotifyLinks([](TDataLink &l) { l.DataSetChanged(); });
  First();
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::CheckBrowseMode()
{
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) {
    // Leaving edit state posts when FModified is set and cancels otherwise.
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::First()
{
  CheckBrowseMode();
  if (BeforeScroll)
    BeforeScroll(*this);
  FCur = NextVisible(0, 1);
  FBof = true;
  FEof = FCur < 0;
  // Under a filter, the first visible record is remembered as record number 1.
  RememberRecNo(FCur, 1);
  DoScrolled();
}

void TDataSet::Last()
{
  CheckBrowseMode();
  if (BeforeScroll)
    BeforeScroll(*this);
  FCur = NextVisible(int(FOrder.size()) - 1, -1);
  FEof = true;
  FBof = FCur < 0;
  // The last record's number is known only when the visible count is known.
  if (FVisibleCount >= 0)
    RememberRecNo(FCur, FVisibleCount);
  DoScrolled();
}

void TDataSet::Next() { Step(1); }

void TDataSet::Prior() { Step(-1); }

// One visible record forward (1) or back (-1); at the end only Eof or Bof is set.
void TDataSet::Step(int ADirection)
{
  CheckBrowseMode();
  const int p = FCur < 0 ? -1 : NextVisible(FCur + ADirection, ADirection);
  // At either end the cursor stays where it is, and no scroll events fire.
  if (p < 0) {
    (ADirection > 0 ? FEof : FBof) = true;
    return;
  }
  if (BeforeScroll)
    BeforeScroll(*this);
  // A walk keeps the record number without counting again.
  if (FRecNoPos >= 0 && FRecNoPos == FCur)
    RememberRecNo(p, FRecNo + ADirection);
  FCur = p;
  FEof = FBof = false;
  DoScrolled();
}

int TDataSet::MoveBy(int ADistance)
{
  int moved = 0;
  // Counts only the steps that moved the cursor and stops early at Eof or Bof. So MoveBy(5) with
  // two records ahead returns 2.
  while (ADistance > 0 && !Eof()) {
    const int before = FCur;
    Next();
    if (FCur != before)
      ++moved;
    --ADistance;
  }
  while (ADistance < 0 && !Bof()) {
    const int before = FCur;
    Prior();
    if (FCur != before)
      --moved;
    ++ADistance;
  }
  return moved;
}

bool TDataSet::IsEmpty() const
{
  if (!Active())
    return true;
  if (!FFiltered)
    return FOrder.empty();
  if (FVisibleCount >= 0)
    return FVisibleCount == 0;
  // The current record is nearly always visible; deleting record by record
  // asks after every delete.
  const int slot = CurrentSlot();
  if (slot >= 0 && Passes(slot))
    return false;
  return NextVisible(0, 1) < 0;
}

int TDataSet::RecordCount() const
{
  if (!Active())
    return 0;
  if (!FFiltered)
    return int(FOrder.size());
  // Counting without an OnFilterRecord handler also records each visible slot in FVisibleBits,
  // which StoreDeleteVisible can reuse instead of testing the filter again.
  if (FVisibleCount < 0) {
    int n = 0;
    if (OnFilterRecord) {
      for (int s : FOrder)
        if (Passes(s))
          ++n;
    } else {
      // The bit set has one bit per slot, dead slots included, so slot 70 sets bit 6 of word 1.
      FVisibleBits.assign((size_t(FStore.SlotCount()) + 63) / 64, 0);
      for (int s : FOrder)
        if (Passes(s)) {
          FVisibleBits[size_t(s) >> 6] |= quint64(1) << (s & 63);
          ++n;
        }
      FVisibleBitsKnown = true;
    }
    FVisibleCount = n;
  }
  return FVisibleCount;
}

int TDataSet::RecNo() const
{
  // Without a current record, or during an insert, the number is 0. Without a filter, the number
  // is the position plus one.
  if (FCur < 0 || FState == dsInsert)
    return 0;
  if (!FFiltered)
    return FCur + 1;
  if (FRecNoPos >= 0 && FRecNoPos == FCur)
    return FRecNo;
  int n = 0;
  bool visible = false;
  // Otherwise the visible records up to the cursor are counted, which runs the filter once per
  // earlier record.
  for (int p = 0; p <= FCur; ++p) {
    visible = Passes(FOrder[size_t(p)]);
    if (visible)
      ++n;
  }
  // Only a visible record's number is kept: the walks go on from it.
  if (visible)
    RememberRecNo(FCur, n);
  return n;
}

void TDataSet::RememberRecNo(int APos, int ARecNo) const
{
  // Only filtered datasets remember a record number; unfiltered ones derive it from the position.
  if (FFiltered && APos >= 0) {
    FRecNoPos = APos;
    FRecNo = ARecNo;
  }
}

void TDataSet::SetRecNo(int ARecNo)
{
  CheckBrowseMode();
  int n = 0;
  for (int p = 0; p < int(FOrder.size()); ++p) {
    // Counts the visible records up to the ARecNo-th. A number beyond the count, or below 1,
    // leaves the cursor where it was.
    if (!Passes(FOrder[size_t(p)]) || ++n != ARecNo)
      continue;
    if (BeforeScroll)
      BeforeScroll(*this);
    RememberRecNo(p, n);
    FCur = p;
    FEof = FBof = false;
    DoScrolled();
    return;
  }
}

TBookmark TDataSet::GetBookmark() const { return CurrentSlot(); }

// A killed slot stays dead until the store is cleared, so the bookmark of a deleted record stays
// invalid.
bool TDataSet::BookmarkValid(TBookmark ABookmark) const { return Active() && FStore.IsLive(int(ABookmark)); }

bool TDataSet::GotoBookmark(TBookmark ABookmark)
{
  CheckBrowseMode();
  // A deleted record, or one hidden by the filter, cannot be reached through its bookmark.
  if (!BookmarkValid(ABookmark) || !Passes(int(ABookmark)))
    return false;
  const int p = RecordPosition(ABookmark);
  if (p < 0)
    return false;
  if (BeforeScroll)
    BeforeScroll(*this);
  FCur = p;
  FEof = FBof = false;
  DoScrolled();
  return true;
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::Edit()
{
  CheckActive();
  if (FState == dsEdit || FState == dsInsert)
    return;
  // Edit without a current record starts an insert instead.
  if (CurrentSlot() < 0) {
    Insert();
    return;
  }
  if (BeforeEdit)
    BeforeEdit(*this);
  BeginEditBuffer();
  SetState(dsEdit);
  if (AfterEdit)
    AfterEdit(*this);
}

void TDataSet::StartInsert(bool AAppend)
{
  CheckBrowseMode();
  if (BeforeInsert)
    BeforeInsert(*this);
  FBeforeInsert = FCur;
  // Insert goes before the current record, or to position 0 on an empty view; Append always goes
  // to the end of the order.
  FInsertPos = (AAppend || FCur < 0) ? int(FOrder.size()) : FCur;
  if (!AAppend && FCur < 0)
    FInsertPos = 0;
  // The buffer generation starts before OnNewRecord, so values set in the handler are marked and
  // stored by Post.
  BeginEditBuffer();
  FEof = FBof = false;
  SetState(dsInsert);
  try {
    if (OnNewRecord)
      OnNewRecord(*this);
  } catch (...) {
    // If OnNewRecord fails, the insert ends and the cursor returns to its previous position before
    // the exception passes on.
    SetState(dsBrowse);
    FCur = FBeforeInsert;
    throw;
  }
  // Values set by OnNewRecord do not count as modifications, so a record left unchanged is
  // cancelled by CheckBrowseMode.
  FModified = false;
  NotifyDataChange(nullptr);
  if (AfterInsert)
    AfterInsert(*this);
  if (AfterScroll)
    AfterScroll(*this);
}

void TDataSet::Insert() { StartInsert(false); }
void TDataSet::Append() { StartInsert(true); }

void TDataSet::AppendRecord(const QVariantList &AValues)
{
  Append();
  try {
    // Invalid entries are skipped and surplus values ignored. Any failure cancels the appended
    // record and rethrows.
    for (int i = 0; i < AValues.size() && i < FieldCount(); ++i)
      if (AValues[i].isValid())
        Fields(i).SetValue(AValues[i]);
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TDataSet::CheckRequired()
{
  // AutoInc fields are exempt because InternalPost, which runs after this check, may still number
  // them.
  for (const auto &f : FFields)
    if (f->Required && f->DataType() != ftAutoInc && f->IsNull())
      throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben.").arg(f->DisplayLabel()));
}

void TDataSet::StoreBuffer(int ASlot, bool AInserting)
{
  // An edit copies only the fields written in this generation. An insert writes every column,
  // making the unwritten ones Null.
  if (!AInserting) {
    for (int i : FBufDirty)
      FStore.CopyCell(ASlot, i, FBufStore, 0);
    return;
  }
  const size_t n = FFields.size();
  for (size_t i = 0; i < n; ++i) {
    if (FBufMark[i] == FBufStamp)
      FStore.CopyCell(ASlot, int(i), FBufStore, 0);
    else
      FStore.SetNull(ASlot, int(i));
  }
}

void TDataSet::Post()
{
  CheckActive();
  if (FState != dsEdit && FState != dsInsert)
    return;
  if (BeforePost)
    BeforePost(*this);
  // BeforePost may have cancelled: then there is nothing to store.
  if (FState != dsEdit && FState != dsInsert)
    return;
  const bool inserting = FState == dsInsert;
  try {
    CheckRequired();
    InternalPost(inserting);
  } catch (const Exception &e) {
    if (OnPostError) {
      TDataAction action = daFail;
      OnPostError(*this, e, action);
      // The handler may have cancelled, or may set daAbort to drop the error without a throw;
      // otherwise the exception is rethrown.
      if (FState != dsEdit && FState != dsInsert)
        return;
      if (action == daAbort)
        return;
    }
    throw;
  }
  // Any post may change a record's filter result, so the bits from RecordCount can no longer be
  // reused.
  FVisibleBitsKnown = false;
  // Under a filter with counts kept, whether the record was visible before.
  const bool countsKnown = FFiltered && (FVisibleCount >= 0 || FRecNoPos >= 0);
  bool wasVisible = false;
  int slot;
  if (inserting) {
    // Fields unmarked in the buffer become Null in the new slot, so values left from an earlier
    // generation are not stored.
    slot = FStore.AppendFrom(FBufStore, 0, FBufMark.data(), FBufStamp);
    const bool atEnd = FInsertPos >= int(FOrder.size());
    if (!atEnd)
      FRecNoPos = -1; // the positions behind the new record move
    FOrder.insert(FOrder.begin() + std::min<size_t>(size_t(std::max(FInsertPos, 0)), FOrder.size()), slot);
    // The cursor lands on the new record at FInsertPos, clamped to the last position.
    FCur = int(std::min<size_t>(size_t(std::max(FInsertPos, 0)), FOrder.size() - 1));
    // An append keeps the position table in step by adding one entry. An insert in the middle
    // shifts every position behind it, so the table is dropped.
    if (atEnd && FPositionsValid && FPosOfSlot.size() + 1 == size_t(FStore.SlotCount()))
      FPosOfSlot.push_back(FCur);
    else
      InvalidatePositions();
    // The indexes can read the new record's keys only after its cells are stored.
    IndexAdd(slot);
  } else {
    slot = CurrentSlot();
    if (countsKnown)
      wasVisible = Passes(slot);
    // The record leaves its indexes under its old keys, the buffer is copied, and it rejoins under
    // its new keys. The state is still dsEdit here, so IndexRemove and IndexAdd skip the fields
    // this edit left alone.
    IndexRemove(slot);
    StoreBuffer(slot, false);
    IndexAdd(slot);
  }
  FModified = false;
  // The state becomes browse before InternalAfterPost and the filter test, so from here fields
  // read the stored record.
  FState = dsBrowse;
  InternalAfterPost(inserting);
  if (FFiltered) {
    const bool visible = Passes(slot);
    // When visibility was unknown or has changed, the remembered record number is dropped. A known
    // visible count then moves by one toward the new result.
    if (!countsKnown || visible != wasVisible) {
      if (countsKnown && FVisibleCount >= 0)
        FVisibleCount += visible ? 1 : -1;
      FRecNoPos = -1;
    }
    // A record that no longer passes the filter leaves the view.
    if (!visible) {
      int p = NextVisible(FCur + 1, 1);
      if (p < 0)
        p = NextVisible(FCur - 1, -1);
      FCur = p;
      FEof = FBof = p < 0;
    }
  }
  NotifyStateChange();
  if (inserting)
    NotifyLinks([slot](TDataLink &l) { l.RecordInserted(slot); });
  else
    NotifyLinks([slot](TDataLink &l) { l.RecordUpdated(slot); });
  NotifyDataChange(nullptr);
  if (AfterPost)
    AfterPost(*this);
}

void TDataSet::Cancel()
{
  if (FState != dsEdit && FState != dsInsert)
    return;
  if (BeforeCancel)
    BeforeCancel(*this);
  const bool inserting = FState == dsInsert;
  FModified = false;
  // Nothing was written to FStore during the edit, so cancelling just leaves the buffer behind.
  FState = dsBrowse;
  if (inserting) {
    // A cancelled insert returns to the record that was current before it, or to the first visible
    // record when that position no longer exists.
    FCur = FBeforeInsert >= 0 && FBeforeInsert < int(FOrder.size()) ? FBeforeInsert : NextVisible(0, 1);
    FEof = FBof = FCur < 0;
  }
  NotifyStateChange();
  NotifyDataChange(nullptr);
  if (AfterCancel)
    AfterCancel(*this);
}

void TDataSet::Delete()
{
  CheckActive();
  // Deleting during an insert only cancels the insert.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  const int slot = CurrentSlot();
  if (slot < 0)
    throw EDatabaseError(QStringLiteral("Diese Operation kann nicht mit einer leeren Datenmenge ausgeführt werden."));
  if (BeforeDelete)
    BeforeDelete(*this);
  // A pending edit of the record being deleted is discarded, not posted.
  if (FState == dsEdit) {
    FModified = false;
    FState = dsBrowse;
    NotifyStateChange();
  }
  // Under a filter the counts follow the delete instead of being counted
  // again: deleting record by record would count once per record.
  const bool wasVisible = FFiltered && (FVisibleCount >= 0 || FRecNoPos == FCur) && Passes(slot);
  // The record number is known only when it was remembered for the cursor's position; 0 means
  // unknown.
  const int recNo = FRecNoPos == FCur ? FRecNo : 0;
  InternalDelete();
  IndexRemove(slot);
  // wasLast must be taken before the erase, while FCur still points at the deleted record.
  // Deleting the last record shifts no other position, so it does not count as a stale delete.
  const bool wasLast = FCur == int(FOrder.size()) - 1;
  FOrder.erase(FOrder.begin() + FCur);
  // The slot is killed only after IndexRemove, because IndexErase reads the cell to find the key
  // it was filed under.
  FStore.KillSlot(slot);
  // The table of positions survives a few deletes (PositionOf looks a little
  // further back), so that deleting records found by Locate one by one does
  // not rebuild it for every record.
  if (FPositionsValid && size_t(slot) < FPosOfSlot.size() && (wasLast || FStaleDeletes < kMaxStaleDeletes)) {
    FPosOfSlot[size_t(slot)] = -1;
    if (!wasLast)
      ++FStaleDeletes;
  } else
    InvalidatePositions();
  FRecNoPos = -1;
  if (wasVisible && FVisibleCount >= 0)
    --FVisibleCount;
  // The record that followed takes the deleted record's position and its number. At the end, the
  // cursor goes back one and the number drops by one: deleting record 7 of 7 leaves record 6
  // current.
  int p = NextVisible(FCur, 1);
  if (p < 0) {
    p = NextVisible(FCur - 1, -1);
    FEof = true;
    FBof = p < 0;
    if (wasVisible && recNo > 1)
      RememberRecNo(p, recNo - 1);
  } else {
    FEof = FBof = false;
    if (wasVisible && recNo > 0)
      RememberRecNo(p, recNo);
  }
  FCur = p;
  // Links receive the deleted slot, which no longer holds a live record.
  NotifyLinks([slot](TDataLink &l) { l.RecordDeleted(slot); });
  NotifyDataChange(nullptr);
  if (AfterDelete)
    AfterDelete(*this);
  if (AfterScroll)
    AfterScroll(*this);
}

// ---------------------------------------------------------------------------
// Bulk loading for descendants

int TDataSet::StoreAppend(const std::vector<QVariant> &ACells)
{
  // Each cell is written through Set, so ACells must already be canonical; cells beyond the field
  // count are ignored.
  const int slot = FStore.NewSlot();
  for (size_t i = 0; i < ACells.size() && i < FFields.size(); ++i)
    FStore.Set(slot, int(i), ACells[i]);
  StoreAppended(slot);
  return slot;
}

qint64 TDataSet::RecordBytesWith(int AMore) const
{
  // Estimates the bytes after AMore more records: the store's block, plus FOrder and FPosOfSlot,
  // each of which doubles when full. For example, FOrder of size 100 and capacity 128 with AMore
  // 50 counts max(256, 150), which is 256 ints.
  const size_t more = size_t(std::max(0, AMore));
  const auto grown = [more](size_t ASize, size_t ACapacity) {
    return ASize + more <= ACapacity ? ACapacity : std::max(ACapacity * 2, ASize + more);
  };
  return qint64(FStore.BlockBytesFor(size_t(FStore.SlotCount()) + more)) +
         qint64(sizeof(int)) *
             qint64(grown(FOrder.size(), FOrder.capacity()) + grown(FPosOfSlot.size(), FPosOfSlot.capacity()));
}

void TDataSet::StoreAppended(int slot)
{
  ForgetFilterCounts();
  // The position table stays valid if it covered every earlier slot; the new slot's position is
  // the end of FOrder.
  if (FPositionsValid && FPosOfSlot.size() + 1 == size_t(FStore.SlotCount()))
    FPosOfSlot.push_back(int(FOrder.size()));
  else
    InvalidatePositions();
  FOrder.push_back(slot);
  IndexAdd(slot);
  // Each stored AutoInc value moves the counter past itself, so new numbers follow the largest one
  // loaded.
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->DataType() == ftAutoInc && !FStore.IsNull(slot, int(i)))
      FAutoIncNext = std::max(FAutoIncNext, FStore.GetInt(slot, int(i)) + 1);
}

void TDataSet::StoreAppendFrom(const TDataSet &ASource, const std::vector<TBookmark> &ARecords,
                               const std::vector<int> &AFieldMap)
{
  ForgetFilterCounts();
  std::vector<int> slots;
  slots.reserve(ARecords.size());
  for (TBookmark r : ARecords)
    slots.push_back(int(r));
  // The position table is extended only when it covered every slot before the append; otherwise it
  // is dropped afterwards.
  const bool positionsInStep = FPositionsValid && FPosOfSlot.size() == size_t(FStore.SlotCount());
  // Each mapped source column must have the own column's kind. The new slots are contiguous from
  // first to last - 1.
  const int first = FStore.AppendColumnsFrom(ASource.FStore, slots, AFieldMap);
  const int last = FStore.SlotCount();
  FOrder.reserve(FOrder.size() + slots.size());
  if (positionsInStep)
    FPosOfSlot.reserve(size_t(last));
  for (int slot = first; slot < last; ++slot) {
    if (positionsInStep)
      FPosOfSlot.push_back(int(FOrder.size()));
    FOrder.push_back(slot);
    IndexAdd(slot);
  }
  if (!positionsInStep)
    InvalidatePositions();
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->DataType() == ftAutoInc)
      for (int slot = first; slot < last; ++slot)
        if (!FStore.IsNull(slot, int(i)))
          FAutoIncNext = std::max(FAutoIncNext, FStore.GetInt(slot, int(i)) + 1);
}

bool TDataSet::StoreTakeFrom(TDataSet &ASource)
{
  CheckActive();
  ASource.CheckActive();
  // A move needs an empty target, an unfiltered source, and the same column kinds in order.
  // Otherwise it returns false and the caller copies instead.
  if (FStore.SlotCount() != 0 || ASource.FFiltered || FFields.size() != ASource.FFields.size() ||
      FStore.ColumnCount() != ASource.FStore.ColumnCount())
    return false;
  for (int i = 0; i < FStore.ColumnCount(); ++i)
    if (FStore.Kind(i) != ASource.FStore.Kind(i))
      return false;
  // Pending edits on both sides are posted or cancelled before the stores swap, so nothing is left
  // to post into a swapped store.
  CheckBrowseMode();
  ASource.CheckBrowseMode();
  // The order is copied first because StoreClear empties the source's order.
  std::vector<int> order = ASource.FOrder;
  FStore.Swap(ASource.FStore);
  ASource.StoreClear();
  FOrder = std::move(order);
  FPosOfSlot.clear();
  FPositionsValid = false;
  FStaleDeletes = 0;
  // The indexes are rebuilt from the new order, because their entries referred to the empty store.
  for (auto &ix : FIndexes)
    ClearIndex(*ix);
  for (int slot : FOrder)
    IndexAdd(slot);
  // The AutoInc counter moves past every stored value taken over.
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i]->DataType() == ftAutoInc)
      for (int slot : FOrder)
        if (!FStore.IsNull(slot, int(i)))
          FAutoIncNext = std::max(FAutoIncNext, FStore.GetInt(slot, int(i)) + 1);
  ResetCursorAfterLoad();
  return true;
}

void TDataSet::StoreClear()
{
  CheckActive();
  // An edit in progress is dropped without events, since its record is about to go.
  if (FState == dsEdit || FState == dsInsert) {
    FState = dsBrowse;
    FModified = false;
  }
  FStore.Clear();
  FOrder.clear();
  FPosOfSlot.clear();
  // An empty position table is valid for an empty store.
  FPositionsValid = true;
  FStaleDeletes = 0;
  ForgetFilterCounts();
  for (auto &ix : FIndexes)
    ClearIndex(*ix);
  FCur = -1;
  FEof = FBof = true;
  NotifyDataSetChanged();
}

int TDataSet::StoreDeleteVisible()
{
  CheckActive();
  CheckBrowseMode();
  // What RecordCount found is still the answer while neither the records
  // nor the filter changed since; the filter is not tested again then.
  const bool known = FFiltered && FVisibleBitsKnown && !OnFilterRecord && FVisibleCount >= 0 &&
                     FVisibleBits.size() * 64 >= size_t(FStore.SlotCount());
  auto passes = [&](int ASlot) {
    return known ? ((FVisibleBits[size_t(ASlot) >> 6] >> (ASlot & 63)) & 1) != 0 : Passes(ASlot);
  };
  // Survivors are moved up in place: erasing record by record would move
  // the rest of the order once per deleted record.
  size_t kept = 0;
  std::vector<int> gone;
  gone.reserve(known ? size_t(FVisibleCount) : FOrder.size());
  // Without a filter every record passes, so all of them are deleted. Survivors keep their
  // relative order, and the cursor is reset afterwards.
  for (const int slot : FOrder) {
    if (passes(slot))
      gone.push_back(slot);
    else
      FOrder[kept++] = slot;
  }
  FOrder.resize(kept);
  FCur = -1;
  FEof = FBof = true;
  if (gone.empty())
    return 0;
  // KillSlots needs the slots in ascending order.
  std::sort(gone.begin(), gone.end());
  // A few records leave their numeric keys one by one, while the cells
  // still hold the keys; many leave in two walks below, which touch the
  // key table in its own order instead of jumping around it per record.
  std::vector<char> walk(FIndexes.size(), 0);
  for (size_t i = 0; i < FIndexes.size(); ++i) {
    TIndex &ix = *FIndexes[i];
    if (!ix.Numeric)
      continue;
    // The two walks are chosen when the gone records number at least a quarter of the index's
    // distinct keys: 250 gone records against 1000 keys qualify.
    walk[i] = gone.size() * 4 >= size_t(ix.Heads.size());
    if (!walk[i])
      for (const int slot : gone)
        if (!FStore.IsNull(slot, ix.Field))
          IndexErase(ix, slot);
  }
  FStore.KillSlots(gone);
  for (size_t i = 0; i < FIndexes.size(); ++i) {
    TIndex &ix = *FIndexes[i];
    if (walk[i]) {
      // First the gone records behind the first of their key leave their
      // chains, then the table replaces each gone first record by the next
      // one of its key, which is alive now.
      for (const int slot : gone) {
        const size_t s = size_t(slot);
        // A PrevSame of -1 marks the first record of a chain, or a slot that is not chained at
        // all, such as a Null cell kept in Map.
        if (s >= ix.PrevSame.size() || ix.PrevSame[s] < 0)
          continue;
        const int next = ix.NextSame[s], prev = ix.PrevSame[s];
        ix.NextSame[size_t(prev)] = next;
        if (next >= 0)
          ix.PrevSame[size_t(next)] = prev;
        ix.NextSame[s] = ix.PrevSame[s] = -1;
      }
      for (auto it = ix.Heads.begin(); it != ix.Heads.end();) {
        const int head = *it;
        if (FStore.IsLive(head)) {
          ++it;
          continue;
        }
        const int next = ix.NextSame[size_t(head)];
        ix.NextSame[size_t(head)] = -1;
        if (next < 0) {
          it = ix.Heads.erase(it);
          continue;
        }
        ix.PrevSame[size_t(next)] = -1;
        *it = next;
        ++it;
      }
    }
    // One walk over each text map drops the gone records' entries; removing
    // key by key would walk long chains of equal keys (empty texts, Null)
    // again for every record.
    for (auto it = ix.Map.begin(); it != ix.Map.end();)
      it = FStore.IsLive(it.value()) ? std::next(it) : ix.Map.erase(it);
  }
  // The survivors moved up in FOrder, so the positions are rebuilt when next needed.
  InvalidatePositions();
  ForgetFilterCounts();
  // Every survivor was just tested and failed.
  if (FFiltered)
    FVisibleCount = 0;
  NotifyDataSetChanged();
  return int(gone.size());
}

void TDataSet::ResetCursorAfterLoad()
{
  ForgetFilterCounts();
  // Forgets the counts and puts the cursor on the first visible record, as Open does, but fires no
  // scroll events.
  FCur = NextVisible(0, 1);
  FBof = true;
  FEof = FCur < 0;
  NotifyDataSetChanged();
}

// ---------------------------------------------------------------------------
// Indexes and Locate

// Each code point folded alone, exactly as QString::compare(..,
// Qt::CaseInsensitive) compares them, so equal keys are equal texts; ASCII
// takes a short path, as lookups in big tables fold every key.
static QString FoldedKey(const QString &AText)
{
  // A folded text is never longer than the text.
  QString r(AText.size(), Qt::Uninitialized);
  // Writes straight into the uninitialised buffer, with n counting the code units written so far.
  char16_t *out = reinterpret_cast<char16_t *>(r.data());
  const char16_t *p = reinterpret_cast<const char16_t *>(AText.utf16());
  const char16_t *end = p + AText.size();
  qsizetype n = 0;
  for (; p < end; ++p) {
    const char16_t c = *p;
    // ASCII letters are lower-cased by adding 32, so 'A' (65) becomes 'a' (97).
    if (c < 0x80)
      out[n++] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    else if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
      // A valid surrogate pair folds as one code point, whose result may take one or two code
      // units. A lone surrogate is folded by itself below.
      const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, p[1]));
      ++p;
      for (QChar part : QChar::fromUcs4(folded))
        out[n++] = part.unicode();
    } else
      out[n++] = QChar::toCaseFolded(c);
  }
  r.truncate(n);
  return r;
}

QString TDataSet::IndexKey(TFieldType AType, const QVariant &C, bool ACaseInsensitive) const
{
  // Every Null cell shares one fixed key, and that key lies in the same map as the text keys.
  if (!C.isValid())
    return QStringLiteral("\x01");
  switch (StorageKindOf(AType)) {
  case TStorageKind::skString: return ACaseInsensitive ? FoldedKey(C.toString()) : C.toString();
  case TStorageKind::skFloat: {
    const double d = C.toDouble();
    // Negative zero is keyed as 0, and 17 significant digits keep distinct doubles apart.
    return QString::number(d == 0.0 ? 0.0 : d, 'g', 17);
  }
  case TStorageKind::skBoolean: return C.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case TStorageKind::skBytes: return QString::fromLatin1(C.toByteArray());
  // Integer and currency kinds use the decimal digits of the stored integer.
  default: return QString::number(C.toLongLong());
  }
}

namespace {

bool IsNumericKind(TStorageKind AKind) { return AKind != TStorageKind::skString && AKind != TStorageKind::skBytes; }

// Equal numbers share a key: -0 is 0. A NaN cell is never found, as the
// comparison after the lookup refuses it.
qint64 FloatKey(double AValue) { return std::bit_cast<qint64>(AValue == 0.0 ? 0.0 : AValue); }

// The numeric key of a canonical value that is not Null.
qint64 NumericKeyOf(TStorageKind AKind, const QVariant &C)
{
  switch (AKind) {
  case TStorageKind::skFloat: return FloatKey(C.toDouble());
  case TStorageKind::skBoolean: return C.toBool() ? 1 : 0;
  default: return C.toLongLong();
  }
}

} // namespace

qint64 TDataSet::NumericKey(int ASlot, int AField) const
{
  // Produces the same keys as NumericKeyOf, read from the typed cell: floats by their bit pattern,
  // every other kind as an integer.
  if (FStore.Kind(AField) == TStorageKind::skFloat)
    return FloatKey(FStore.GetFloat(ASlot, AField));
  return FStore.GetInt(ASlot, AField);
}

void TDataSet::ClearIndex(TIndex &AIndex)
{
  AIndex.Map.clear();
  AIndex.Heads.clear();
  AIndex.NextSame.clear();
  AIndex.PrevSame.clear();
}

TDataSet::TIndex *TDataSet::IndexFor(int AField, bool ACaseInsensitive)
{
  const TStorageKind kind = FStore.Kind(AField);
  // Case matters only for text, so other kinds share one index per field.
  if (kind != TStorageKind::skString)
    ACaseInsensitive = false;
  for (auto &ix : FIndexes)
    if (ix->Field == AField && ix->CaseInsensitive == ACaseInsensitive)
      return ix.get();
  auto ix = std::make_unique<TIndex>();
  ix->Field = AField;
  ix->CaseInsensitive = ACaseInsensitive;
  ix->Numeric = IsNumericKind(kind);
  // Numeric kinds chain records with equal keys through NextSame and PrevSame, which are indexed
  // by slot, and Heads maps each key to the first slot of its chain. Text, bytes and Null cells go
  // into the multi-map Map instead.
  if (ix->Numeric) {
    ix->Heads.reserve(qsizetype(FOrder.size()));
    ix->NextSame.assign(size_t(FStore.SlotCount()), -1);
    ix->PrevSame.assign(size_t(FStore.SlotCount()), -1);
  } else
    ix->Map.reserve(qsizetype(FOrder.size()));
  for (int s : FOrder)
    IndexInsert(*ix, s);
  FIndexes.push_back(std::move(ix));
  return FIndexes.back().get();
}

void TDataSet::IndexInsert(TIndex &AIndex, int ASlot)
{
  const int f = AIndex.Field;
  // Null cells are kept in Map even in a numeric index.
  if (!AIndex.Numeric || FStore.IsNull(ASlot, f)) {
    AIndex.Map.insert(IndexKey(FFields[size_t(f)]->DataType(), FStore.Get(ASlot, f), AIndex.CaseInsensitive), ASlot);
    return;
  }
  const size_t s = size_t(ASlot);
  // The chain arrays grow to cover slots appended after the index was built.
  if (s >= AIndex.NextSame.size()) {
    const size_t n = std::max(s + 1, size_t(FStore.SlotCount()));
    AIndex.NextSame.resize(n, -1);
    AIndex.PrevSame.resize(n, -1);
  }
  AIndex.PrevSame[s] = -1;
  const qint64 key = NumericKey(ASlot, f);
  auto it = AIndex.Heads.find(key);
  if (it == AIndex.Heads.end()) {
    AIndex.NextSame[s] = -1;
    AIndex.Heads.insert(key, ASlot);
  } else {
    // A new record becomes the head of its key's chain, so each chain runs from the latest insert
    // to the earliest.
    AIndex.NextSame[s] = *it;
    AIndex.PrevSame[size_t(*it)] = ASlot;
    *it = ASlot;
  }
}

void TDataSet::IndexErase(TIndex &AIndex, int ASlot)
{
  const int f = AIndex.Field;
  if (!AIndex.Numeric || FStore.IsNull(ASlot, f)) {
    AIndex.Map.remove(IndexKey(FFields[size_t(f)]->DataType(), FStore.Get(ASlot, f), AIndex.CaseInsensitive), ASlot);
    return;
  }
  const size_t s = size_t(ASlot);
  if (s >= AIndex.NextSame.size())
    return;
  const int next = AIndex.NextSame[s], prev = AIndex.PrevSame[s];
  if (prev >= 0)
    AIndex.NextSame[size_t(prev)] = next;
  else {
    // The head of its key, unless the record was never in the index.
    const qint64 key = NumericKey(ASlot, f);
    auto it = AIndex.Heads.find(key);
    if (it == AIndex.Heads.end() || *it != ASlot)
      return;
    if (next >= 0)
      *it = next;
    else
      AIndex.Heads.erase(it);
  }
  if (next >= 0)
    AIndex.PrevSame[size_t(next)] = prev;
  AIndex.NextSame[s] = AIndex.PrevSame[s] = -1;
}

void TDataSet::IndexAdd(int ASlot)
{
  for (auto &ix : FIndexes) {
    if (FState == dsEdit && FBufMark[size_t(ix->Field)] != FBufStamp)
      continue; // this edit left the key alone
    IndexInsert(*ix, ASlot);
  }
}

void TDataSet::IndexRemove(int ASlot)
{
  for (auto &ix : FIndexes) {
    if (FState == dsEdit && FBufMark[size_t(ix->Field)] != FBufStamp)
      continue;
    IndexErase(*ix, ASlot);
  }
}

void TDataSet::DropIndexes() { FIndexes.clear(); }

int TDataSet::FindRecord(const QString &AKeyFields, const QVariant &AKeyValues, TLocateOptions AOptions)
{
  const QStringList names = AKeyFields.split(u';', Qt::SkipEmptyParts);
  if (names.isEmpty())
    return -1;
  QVariantList values;
  if (names.size() == 1)
    values << AKeyValues;
  else if (AKeyValues.typeId() == QMetaType::QStringList) {
    for (const QString &s : AKeyValues.toStringList())
      values << s;
  } else
    values = AKeyValues.toList();
  // Several names need exactly as many values, given as a string list or a variant list.
  if (values.size() != names.size())
    throw EDatabaseError(QStringLiteral("Locate: %1 Felder, aber %2 Werte.").arg(names.size()).arg(values.size()));
  const bool ci = AOptions & loCaseInsensitive;
  const bool partial = AOptions & loPartialKey;
  std::vector<int> fields;
  std::vector<QVariant> keys;
  for (int i = 0; i < names.size(); ++i) {
    const TField &f = FieldByName(names[i].trimmed());
    fields.push_back(f.Index());
    try {
      keys.push_back(f.ToCanonical(values[i]));
    } catch (const Exception &) {
      return -1; // a key that cannot be a value of the field matches nothing
    }
  }
  // Compares every key field against the record's cells. A Null key matches only a Null cell, text
  // honours the partial and case options, and floats compare exactly, so a NaN key matches
  // nothing.
  auto matches = [&](int slot) {
    for (size_t i = 0; i < fields.size(); ++i) {
      const int fi = fields[i];
      const bool cellNull = FStore.IsNull(slot, fi);
      if (!keys[i].isValid()) {
        if (!cellNull)
          return false;
        continue;
      }
      if (cellNull)
        return false;
      const TStorageKind k = FStore.Kind(fi);
      if (k == TStorageKind::skString) {
        const QString &cell = FStore.GetString(slot, fi);
        const QString key = keys[i].toString();
        if (partial) {
          if (!cell.startsWith(key, ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
            return false;
        } else if (cell.compare(key, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0)
          return false;
      } else if (k == TStorageKind::skFloat) {
        if (FStore.GetFloat(slot, fi) != keys[i].toDouble())
          return false;
      } else if (k == TStorageKind::skBytes) {
        if (FStore.Get(slot, fi).toByteArray() != keys[i].toByteArray())
          return false;
      } else if (FStore.GetInt(slot, fi) != (k == TStorageKind::skBoolean ? qint64(keys[i].toBool()) : keys[i].toLongLong()))
        return false;
    }
    return true;
  };
  const bool firstIsText = FStore.Kind(fields[0]) == TStorageKind::skString;
  // From 16 records on, an index on the first key field is used. The exception is a partial text
  // key, which an equal-key lookup cannot find.
  if (FOrder.size() >= 16 && !(partial && firstIsText)) {
    TIndex *ix = IndexFor(fields[0], ci);
    // For one text key an equal index key is a match; only a Null cell
    // shares its key with the text "\x01".
    const bool keyDecides = fields.size() == 1 && firstIsText;
    std::vector<int> found;
    auto consider = [&](int slot) {
      if (!FStore.IsLive(slot))
        return;
      // A candidate must be live and pass the filter. With keyDecides only the null state is
      // compared; otherwise all key fields are checked by matches.
      if (keyDecides ? FStore.IsNull(slot, fields[0]) != !keys[0].isValid() : !matches(slot))
        return;
      if (Passes(slot))
        found.push_back(slot);
    };
    // A non-Null numeric key walks its chain from Heads. A Null key, or a text or bytes index, is
    // looked up in Map.
    if (ix->Numeric && keys[0].isValid()) {
      const auto head = ix->Heads.constFind(NumericKeyOf(FStore.Kind(fields[0]), keys[0]));
      if (head != ix->Heads.constEnd())
        for (int slot = *head; slot >= 0; slot = ix->NextSame[size_t(slot)])
          consider(slot);
    } else {
      const QString key = IndexKey(FFields[size_t(fields[0])]->DataType(), keys[0], ix->CaseInsensitive);
      // The walk over Map visits every entry with the key and stops at the first entry with a
      // different key.
      for (auto it = ix->Map.constFind(key); it != ix->Map.constEnd() && it.key() == key; ++it)
        consider(it.value());
    }
    // A key is mostly unique: its position alone is needed, not the table
    // of all positions.
    if (found.size() == 1)
      return PositionOf(found[0]);
    if (!found.empty())
      EnsurePositions();
    // Among several matches, the one earliest in FOrder wins, as a scan in order would find it.
    int best = -1;
    for (int slot : found) {
      const int p = FPosOfSlot[size_t(slot)];
      if (p >= 0 && (best < 0 || p < best))
        best = p;
    }
    return best;
  }
  // Small tables and partial text keys are scanned in display order, and the first match that
  // passes the filter wins.
  for (int p = 0; p < int(FOrder.size()); ++p) {
    const int slot = FOrder[size_t(p)];
    if (matches(slot) && Passes(slot))
      return p;
  }
  return -1;
}

bool TDataSet::Locate(const QString &AKeyFields, const QVariant &AKeyValues, TLocateOptions AOptions)
{
  CheckBrowseMode();
  const int p = FindRecord(AKeyFields, AKeyValues, AOptions);
  if (p < 0)
    return false;
  if (BeforeScroll)
    BeforeScroll(*this);
  FCur = p;
  FEof = FBof = false;
  DoScrolled();
  return true;
}

QVariant TDataSet::Lookup(const QString &AKeyFields, const QVariant &AKeyValues, const QString &AResultFields)
{
  CheckBrowseMode();
  // Lookup always compares case-sensitively and on whole keys.
  const int p = FindRecord(AKeyFields, AKeyValues, 0);
  if (p < 0)
    return QVariant();
  // Lookup reads the found record without moving the cursor.
  const int slot = FOrder[size_t(p)];
  const QStringList names = AResultFields.split(u';', Qt::SkipEmptyParts);
  if (names.size() == 1)
    return RecordValue(slot, FieldByName(names[0].trimmed()).Index());
  QVariantList r;
  for (const QString &n : names)
    r << RecordValue(slot, FieldByName(n.trimmed()).Index());
  return r;
}

// ---------------------------------------------------------------------------
// Sorting

void TDataSet::SortOn(const QString &AFieldNames, bool ACaseInsensitive)
{
  CheckBrowseMode();
  struct TKey
  {
    int Field;
    bool Desc;
  };
  std::vector<TKey> keys;
  for (const QString &part : AFieldNames.split(u';', Qt::SkipEmptyParts)) {
    QString n = part.trimmed();
    bool desc = false;
    // A trailing " DESC" or " ASC" in any case sets the direction, so "Name desc" sorts Name
    // descending.
    if (n.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
      desc = true;
      n = n.left(n.size() - 5).trimmed();
    } else if (n.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
      n = n.left(n.size() - 4).trimmed();
    keys.push_back({FieldByName(n).Index(), desc});
  }
  // The current record is remembered by its slot, which sorting does not change.
  const TBookmark current = GetBookmark();
  // The sort is stable, so records equal on every key keep their previous order.
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](int a, int b) {
    for (const TKey &k : keys) {
      const bool na = FStore.IsNull(a, k.Field), nb = FStore.IsNull(b, k.Field);
      int c = 0;
      // Null sorts before every value when ascending: if only a is Null, nb - na is -1. A
      // descending key puts Null last.
      if (na || nb)
        c = int(nb) - int(na);
      else {
        switch (FStore.Kind(k.Field)) {
        case TStorageKind::skString:
          // Text compares through GermanCompare or GermanCompareWithCase, depending on
          // ACaseInsensitive.
          c = ACaseInsensitive ? GermanCompare(FStore.GetString(a, k.Field), FStore.GetString(b, k.Field))
                               : GermanCompareWithCase(FStore.GetString(a, k.Field), FStore.GetString(b, k.Field));
          break;
        case TStorageKind::skFloat: {
          const double x = FStore.GetFloat(a, k.Field), y = FStore.GetFloat(b, k.Field);
          c = x < y ? -1 : x > y ? 1 : 0;
          break;
        }
        case TStorageKind::skBytes: c = FStore.Get(a, k.Field).toByteArray().compare(FStore.Get(b, k.Field).toByteArray()); break;
        default: {
          const qint64 x = FStore.GetInt(a, k.Field), y = FStore.GetInt(b, k.Field);
          c = x < y ? -1 : x > y ? 1 : 0;
        }
        }
      }
      if (c != 0)
        return k.Desc ? c > 0 : c < 0;
    }
    return false;
  });
  // Sorting changes every position, so the position table and the remembered record number are
  // dropped.
  InvalidatePositions();
  FRecNoPos = -1;
  NotifyLinks([](TDataLink &l) { l.DataSetChanged(); });
  // The cursor follows the record it was on to its new position; with no current record it goes to
  // the first one.
  if (current >= 0)
    GotoBookmark(current);
  else
    First();
}

void TDataSet::AfterStructuralChange() { NotifyDataSetChanged(); }
