/*
 * Holds option values, each addressed by category and key, in stores that look items up and create
 * them on demand. Every value is kept as a QVariant. The As* readers classify the value with
 * OptionValueKind, convert it through VariantToDouble where a number is needed, and turn failures
 * into "", 0, 0.0 or false. GetValue, SetValue and CreateItem are virtual, so a store subclass can
 * supply its own medium and item class.
 */
#include "ubfwOptions.h"

#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlSysUtils.h"

#include <cmath>

int OptionValueKind(const QVariant &AValue)
{
  if (!AValue.isValid() || AValue.isNull())
    return 0;
  // Currency is a user type whose typeId matches none of the cases below, so it is checked first
  // and counted as a float.
  if (AValue.metaType() == QMetaType::fromType<Currency>())
    return 3;
  switch (AValue.typeId()) {
  case QMetaType::QString:
    return 1;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
  case QMetaType::Long:
  case QMetaType::ULong:
    return 2;
  case QMetaType::Double:
  case QMetaType::Float:
    return 3;
  case QMetaType::Bool:
    return 4;
  default:
    return 0;
  }
}

namespace {

// AOk is false for kinds 0 and for text that does not parse as a number after trimming. The return
// value is then 0.0.
double VariantToDouble(const QVariant &V, bool &AOk)
{
  AOk = true;
  if (V.metaType() == QMetaType::fromType<Currency>())
    return V.value<Currency>().ToDouble();
  switch (OptionValueKind(V)) {
  case 1: {
    const QString s = Trim(V.toString());
    return s.toDouble(&AOk);
  }
  case 2:
  case 3:
    return V.toDouble();
  case 4:
    return V.toBool() ? 1.0 : 0.0;
  default:
    AOk = false;
    return 0.0;
  }
}

} // namespace

TbfwOptionValue::TbfwOptionValue(TbfwOptionValues *AOwner, int ACategory, int AKey)
    : FOwner(AOwner), FCategory(ACategory), FKey(AKey)
{
}

QVariant TbfwOptionValue::AsVariant()
{
  QVariant v;
  // GetValue is virtual. An exception from a medium becomes an empty value, which keeps the
  // promise that readers never raise.
  try {
    GetValue(v);
  } catch (const std::exception &) {
    v = QVariant();
  }
  return v;
}

QString TbfwOptionValue::AsString()
{
  const QVariant v = AsVariant();
  switch (OptionValueKind(v)) {
  case 1:
  case 2:
    return v.toString();
  case 3: {
    bool ok;
    // Fifteen significant digits: for example 0.1 gives "0.1" and Currency 12.5 gives "12.5".
    return QString::number(VariantToDouble(v, ok), 'g', 15);
  }
  case 4:
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  default:
    return {};
  }
}

int TbfwOptionValue::AsInteger()
{
  const QVariant v = AsVariant();
  switch (OptionValueKind(v)) {
  case 1: {
    int i;
    // Text that is no integer for TryStrToInt is retried as a number and rounded. Under the
    // default rounding mode, " 3.7 " gives 4 and "2.5" gives 2.
    if (TryStrToInt(Trim(v.toString()), i))
      return i;
    bool ok;
    const double d = VariantToDouble(v, ok);
    // Magnitudes of 2147483647 or more give 0 rather than a wrapped int.
    return ok && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
  }
  case 2: {
    bool ok;
    const qlonglong l = v.toLongLong(&ok);
    return ok ? int(l) : 0;
  }
  case 3: {
    bool ok;
    const double d = VariantToDouble(v, ok);
    return ok && std::fabs(d) < 2147483647.0 ? int(std::nearbyint(d)) : 0;
  }
  case 4:
    return v.toBool() ? 1 : 0;
  default:
    return 0;
  }
}

double TbfwOptionValue::AsFloat()
{
  bool ok;
  const double d = VariantToDouble(AsVariant(), ok);
  return ok ? d : 0.0;
}

bool TbfwOptionValue::AsBoolean()
{
  const QVariant v = AsVariant();
  switch (OptionValueKind(v)) {
  case 1: {
    const QString s = Trim(v.toString());
    // Text equal to "true" under SameText is true. Other text is true only when it is a nonzero
    // number, so "false" and "yes" give false.
    if (SameText(s, QStringLiteral("true")))
      return true;
    bool ok;
    const double d = VariantToDouble(v, ok);
    return ok && d != 0.0;
  }
  case 2:
  case 3:
    return AsFloat() != 0.0;
  case 4:
    return v.toBool();
  default:
    return false;
  }
}

void TbfwOptionValue::SetAsString(const QString &AValue) { SetValue(QVariant(AValue)); }
void TbfwOptionValue::SetAsInteger(int AValue) { SetValue(QVariant(AValue)); }
void TbfwOptionValue::SetAsFloat(double AValue) { SetValue(QVariant(AValue)); }
void TbfwOptionValue::SetAsBoolean(bool AValue) { SetValue(QVariant(AValue)); }

void TbfwOptionValue::GetValue(QVariant &AValue) { AValue = FValue; }
void TbfwOptionValue::SetValue(const QVariant &AValue) { FValue = AValue; }
void TbfwOptionValue::LoadFromStream(QIODevice *) {}
void TbfwOptionValue::SaveToStream(QIODevice *) { FValue = QVariant(); }

// A linear search. A missing pair is created through the virtual CreateItem, so the store's own
// item class is used. The returned pointer stays valid as the vector grows, because each item
// lives behind its unique_ptr.
TbfwOptionValue *TbfwOptionValues::GetOption(int ACategory, int AKey)
{
  for (const auto &item : FItems)
    if (item->Category() == ACategory && item->Key() == AKey)
      return item.get();
  FItems.push_back(CreateItem(ACategory, AKey));
  return FItems.back().get();
}

std::unique_ptr<TbfwOptionValue> TbfwOptionValues::CreateItem(int ACategory, int AKey)
{
  return std::make_unique<TbfwOptionValue>(this, ACategory, AKey);
}

TbfwOptions::TbfwOptions() = default;
TbfwOptions::~TbfwOptions() = default;
