#include "rtlCurrency.h"

#include "rtlSysUtils.h"

#include <algorithm>
#include <cmath>

Currency Currency::FromLongDouble(long double AValue)
{
  return FromScaledLongDouble(AValue * 10000.0L);
}

void Currency::RaiseOutOfRange()
{
  throw EConvertError(QStringLiteral("Ungültiger Betrag"));
}

Currency Currency::FromScaledLongDouble(long double AScaled)
{
  const long double scaled = AScaled;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L)
    RaiseOutOfRange();
  // The default rounding mode is to nearest, ties to even.
  return FromScaled(qint64(std::nearbyintl(scaled)));
}

Currency Currency::FromDouble(double AValue) { return FromLongDouble((long double)AValue); }

bool Currency::TryFromString(const QString &AText, Currency &AValue, QChar ADecimalSeparator)
{
  TDecimalText parts;
  if (!ScanDecimalText(AText, parts, ADecimalSeparator))
    return false;
  // The mantissa's digits D stand for D * 10^power; scaled by 10,000 that
  // is D * 10^(power + 4), of which the first `keep` digits are whole.
  const QString &d = parts.Digits;
  const qint64 power = qint64(parts.Exponent) + parts.IntegerDigits - d.size();
  qsizetype first = 0;
  while (first < d.size() && d[first] == u'0')
    ++first;
  const qint64 length = d.size() - first;
  const qint64 shift = power + 4;
  const qint64 keep = length + shift;
  quint64 whole = 0;
  if (length > 0 && keep > 0) {
    if (keep > 19) // 10^19 is beyond the range already
      return false;
    const qint64 fromDigits = std::min(keep, length);
    for (qint64 i = 0; i < fromDigits; ++i)
      whole = whole * 10 + quint64(d[first + i].unicode() - '0');
    for (qint64 i = fromDigits; i < keep; ++i)
      if (__builtin_mul_overflow(whole, quint64(10), &whole))
        return false;
  }
  // Half to even on what is cut off: the first cut digit, then whether any
  // digit after it is not zero.
  if (length > 0 && keep >= 0 && keep < length) {
    const int cut = d[first + qsizetype(keep)].unicode() - '0';
    bool rest = false;
    for (qsizetype i = first + qsizetype(keep) + 1; i < d.size() && !rest; ++i)
      rest = d[i] != u'0';
    if (cut > 5 || (cut == 5 && (rest || (whole & 1) != 0)))
      ++whole;
  }
  const quint64 limit = parts.Negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
  if (whole > limit)
    return false;
  AValue = FromScaled(parts.Negative ? qint64(quint64(0) - whole) : qint64(whole));
  return true;
}

Currency Currency::FromString(const QString &AText, QChar ADecimalSeparator)
{
  Currency c;
  if (!TryFromString(AText, c, ADecimalSeparator))
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(AText));
  return c;
}

QString Currency::ToString() const
{
  const bool negative = FValue < 0;
  const quint64 abs = negative ? quint64(0) - quint64(FValue) : quint64(FValue);
  QString r = QString::number(abs / 10000);
  quint64 frac = abs % 10000;
  if (frac != 0) {
    QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
      digits.chop(1);
    r += QLatin1Char('.') + digits;
  }
  return negative ? QLatin1Char('-') + r : r;
}
