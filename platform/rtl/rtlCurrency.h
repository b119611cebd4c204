#pragma once
// Currency: a fixed-point amount with four decimals, held as a 64-bit integer
// scaled by 10,000. Conversions from floating point round half to even on the
// scaled value in extended precision, as the x87 unit of the Windows programs
// did, so that sums match the amounts stored by them. Texts are read exactly.
// An amount beyond -922337203685477.5808 .. 922337203685477.5807, from any
// conversion or operation, raises EConvertError.
//
//   Currency c = Currency::FromString("0.00015");   // 0.0002
//   c.Scaled();                                      // 2
#include <QString>
#include <QtGlobal>
#include <compare>

class Currency
{
public:
  constexpr Currency() = default;

  static constexpr Currency FromScaled(qint64 AScaled)
  {
    Currency c;
    c.FValue = AScaled;
    return c;
  }
  // A whole amount; raises EConvertError beyond the range.
  static Currency FromInteger(qint64 AValue)
  {
    qint64 r;
    if (__builtin_mul_overflow(AValue, qint64(10000), &r))
      RaiseOutOfRange();
    return FromScaled(r);
  }
  static Currency FromDouble(double AValue);
  static Currency FromLongDouble(long double AValue);
  // An already scaled value, rounded half to even.
  static Currency FromScaledLongDouble(long double AScaled);
  // StrToCurr: a number text as ScanDecimalText reads it (sign, decimals,
  // exponent; no thousands separators), rounded half to even on the fourth
  // decimal without a detour through binary floating point: "0.00015" and
  // "0.00025" give 0.0002, "0.12345" gives 0.1234. False for other texts
  // and for amounts out of range.
  static bool TryFromString(const QString &AText, Currency &AValue, QChar ADecimalSeparator = QLatin1Char('.'));
  // The same; raises EConvertError "'x' ist kein gültiger Gleitkommawert.".
  static Currency FromString(const QString &AText, QChar ADecimalSeparator = QLatin1Char('.'));

  constexpr qint64 Scaled() const { return FValue; }
  double ToDouble() const { return double(FValue) / 10000.0; }
  long double ToLongDouble() const { return (long double)FValue / 10000.0L; }
  // Plain text with a "." and the decimals that are needed ("12.5", "-0.0312").
  QString ToString() const;

  Currency operator+(Currency B) const { return FromScaled(Add(FValue, B.FValue)); }
  Currency operator-(Currency B) const { return FromScaled(Subtract(FValue, B.FValue)); }
  Currency operator-() const { return FromScaled(Subtract(0, FValue)); }
  Currency &operator+=(Currency B)
  {
    FValue = Add(FValue, B.FValue);
    return *this;
  }
  Currency &operator-=(Currency B)
  {
    FValue = Subtract(FValue, B.FValue);
    return *this;
  }
  // Mixed arithmetic runs in extended precision and rounds the scaled result
  // half to even.
  Currency operator+(double B) const { return FromLongDouble(ToLongDouble() + B); }
  Currency &operator+=(double B) { return *this = *this + B; }
  Currency operator*(double B) const { return FromLongDouble(ToLongDouble() * B); }
  Currency operator/(double B) const { return FromLongDouble(ToLongDouble() / B); }
  // The product of the scaled values, scaled back once, as the x87 unit
  // computed it; scaling each factor first would round twice.
  Currency operator*(Currency B) const
  {
    return FromScaledLongDouble((long double)FValue * (long double)B.FValue / 10000.0L);
  }

  constexpr auto operator<=>(const Currency &) const = default;

private:
  [[noreturn]] static void RaiseOutOfRange();
  static qint64 Add(qint64 A, qint64 B)
  {
    qint64 r;
    if (__builtin_add_overflow(A, B, &r))
      RaiseOutOfRange();
    return r;
  }
  static qint64 Subtract(qint64 A, qint64 B)
  {
    qint64 r;
    if (__builtin_sub_overflow(A, B, &r))
      RaiseOutOfRange();
    return r;
  }

  qint64 FValue = 0;
};
