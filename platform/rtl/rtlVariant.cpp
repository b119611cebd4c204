/*
 * Maps the run-time library's Variant operations onto QVariant. The constructors wrap dates,
 * Currency and the unassigned state in registered types of their own, and the VarIs tests compare
 * a variant's meta type. The converters choose a branch by those tests and return a neutral value
 * (0, a zero Currency, an empty string) for kinds they do not handle, rather than failing.
 */
#include "rtlVariant.h"

#include "rtlFormat.h"

QVariant Unassigned() { return QVariant::fromValue(TVarUnassigned{}); }

QVariant VarFromDateTime(TDateTime AValue) { return QVariant::fromValue(TVarDate{AValue}); }

QVariant VarFromCurrency(Currency AValue) { return QVariant::fromValue(AValue); }

bool VarIsEmpty(const QVariant &AValue) { return AValue.metaType() == QMetaType::fromType<TVarUnassigned>(); }

bool VarIsNull(const QVariant &AValue) { return !AValue.isValid(); }

bool VarIsDate(const QVariant &AValue) { return AValue.metaType() == QMetaType::fromType<TVarDate>(); }

bool VarIsCurrency(const QVariant &AValue) { return AValue.metaType() == QMetaType::fromType<Currency>(); }

bool VarIsOrdinal(const QVariant &AValue)
{
  switch (AValue.metaType().id()) {
  case QMetaType::Short:
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::SChar:
  case QMetaType::Char:
  case QMetaType::UChar:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong:
    return true;
  default:
    return false;
  }
}

bool VarIsFloat(const QVariant &AValue)
{
  const int id = AValue.metaType().id();
  return id == QMetaType::Double || id == QMetaType::Float || VarIsCurrency(AValue);
}

bool VarIsBool(const QVariant &AValue) { return AValue.metaType().id() == QMetaType::Bool; }

bool VarIsStr(const QVariant &AValue) { return AValue.metaType().id() == QMetaType::QString; }

// An ordinary double is not a date here: only a TVarDate, as VarFromDateTime makes it, gives its
// value.
TDateTime VarToDateTime(const QVariant &AValue) { return VarIsDate(AValue) ? AValue.value<TVarDate>().Value : 0; }

Currency VarToCurrency(const QVariant &AValue) { return VarIsCurrency(AValue) ? AValue.value<Currency>() : Currency(); }

double VarToDouble(const QVariant &AValue)
{
  if (VarIsCurrency(AValue))
    return AValue.value<Currency>().ToDouble();
  if (VarIsOrdinal(AValue) || VarIsFloat(AValue))
    return AValue.toDouble();
  return 0;
}

QString VarToStr(const QVariant &AValue)
{
  // The order matters. VarIsFloat also accepts Currency, so Currency is caught first and formatted
  // by its own ToString, not by FormatFloat. Null and Unassigned give empty text before any other
  // test.
  if (VarIsNull(AValue) || VarIsEmpty(AValue))
    return QString();
  if (VarIsCurrency(AValue))
    return AValue.value<Currency>().ToString();
  if (VarIsDate(AValue))
    return FormatDateTime(QStringLiteral("c"), VarToDateTime(AValue));
  if (VarIsBool(AValue))
    return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (VarIsOrdinal(AValue))
    return AValue.toString();
  if (VarIsFloat(AValue))
    return FormatFloat(QString(), AValue.toDouble());
  return AValue.toString();
}
