#include "rtlCurrency.h"

#include "rtlSysUtils.h"

#include <cmath>

Currency Currency::FromLongDouble(long double AValue)
{
  return FromScaledLongDouble(AValue * 10000.0L);
}

Currency Currency::FromScaledLongDouble(long double AScaled)
{
  const long double scaled = AScaled;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L)
    throw EConvertError(QStringLiteral("Ungültiger Betrag"));
  // The default rounding mode is to nearest, ties to even.
  return FromScaled(qint64(std::nearbyintl(scaled)));
}

Currency Currency::FromDouble(double AValue) { return FromLongDouble((long double)AValue); }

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
