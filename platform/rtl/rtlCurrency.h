#pragma once
// Currency: a fixed-point amount with four decimals, held as a 64-bit integer
// scaled by 10,000. Conversions from floating point round half to even on the
// scaled value in extended precision, as the x87 unit of the Windows programs
// did, so that sums match the amounts stored by them.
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
  static Currency FromDouble(double AValue);
  static Currency FromLongDouble(long double AValue);
  // An already scaled value, rounded half to even.
  static Currency FromScaledLongDouble(long double AScaled);

  constexpr qint64 Scaled() const { return FValue; }
  double ToDouble() const { return double(FValue) / 10000.0; }
  long double ToLongDouble() const { return (long double)FValue / 10000.0L; }
  // Plain text with a "." and the decimals that are needed ("12.5", "-0.0312").
  QString ToString() const;

  Currency operator+(Currency B) const { return FromScaled(FValue + B.FValue); }
  Currency operator-(Currency B) const { return FromScaled(FValue - B.FValue); }
  Currency operator-() const { return FromScaled(-FValue); }
  Currency &operator+=(Currency B)
  {
    FValue += B.FValue;
    return *this;
  }
  Currency &operator-=(Currency B)
  {
    FValue -= B.FValue;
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
  qint64 FValue = 0;
};
