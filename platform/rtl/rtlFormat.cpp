/*
 * Formats numbers, amounts and TDateTime values with run-time-library patterns, and reads numbers
 * as users type them. Number formatting turns a value into rounded decimal digits (TFloatRec),
 * picks the positive, negative or zero section of the pattern, measures that section with
 * ScanSection and writes it with ApplyFormat; FormatFloat and FormatCurr differ only in how the
 * digits are made. Date formatting decodes the value once and walks the pattern in
 * TDateTimeFormatter, which recurses into the formats named in the settings. TypedNumberText turns
 * typed text with either decimal mark and with thousands marks into a plain number with '.', and
 * FormatFloatForEdit uses it to check that shown text reads back to the same value.
 */
#include "rtlFormat.h"

#include "rtlSysUtils.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const TFormatSettings &DefaultFormatSettings()
{
  // Built once, on first use. The lambda sets only the fields listed; all others keep the defaults
  // of TFormatSettings.
  static const TFormatSettings fs = [] {
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char('\'');
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    // In a pattern '/' stands for DateSeparator, so this pattern shows day, month and year
    // separated by '.'.
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mär"),
                         QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                         QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                         QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    s.LongMonthNames = {QStringLiteral("Januar"),    QStringLiteral("Februar"),
                        QStringLiteral("März"),      QStringLiteral("April"),
                        QStringLiteral("Mai"),       QStringLiteral("Juni"),
                        QStringLiteral("Juli"),      QStringLiteral("August"),
                        QStringLiteral("September"), QStringLiteral("Oktober"),
                        QStringLiteral("November"),  QStringLiteral("Dezember")};
    // Sunday comes first, matching DayOfWeek, so index DayOfWeek - 1 picks the name.
    s.ShortDayNames = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"),
                       QStringLiteral("Mi"), QStringLiteral("Do"), QStringLiteral("Fr"),
                       QStringLiteral("Sa")};
    s.LongDayNames = {QStringLiteral("Sonntag"),  QStringLiteral("Montag"),
                      QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
                      QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                      QStringLiteral("Samstag")};
    return s;
  }();
  return fs;
}

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

// Copies a quoted literal that starts behind the opening quote at APos and
// moves APos past the closing quote (to the end when it is missing).
void AppendQuoted(QString &AOut, const QString &AFormat, qsizetype &APos, QChar AQuote)
{
  const qsizetype start = APos;
  while (APos < AFormat.size() && AFormat.at(APos) != AQuote)
    ++APos;
  AOut += QStringView(AFormat).mid(start, APos - start);
  if (APos < AFormat.size())
    ++APos;
}

constexpr int kMaxDigits = 18;     // significant digits of the extended type
constexpr int kMaxCurrDigits = 19; // digits of the largest amount

// A value as decimal digits: 0.d1d2d3... * 10^Exponent. No digits means zero.
struct TFloatRec
{
  int Exponent = 0;
  bool Negative = false;
  QByteArray Digits;
};

// Rounds AValue's digits half away from zero to at most APrecision digits
// and ADecimals places after the point. A value that rounds to zero has no
// digits and no sign.
TFloatRec RoundDecimal(TFloatRec r, int APrecision, int ADecimals)
{
  QByteArray &digits = r.Digits;
  // keep is the number of digits that stay: no more than the precision, and no more than reach
  // ADecimals places past the point. Example: digits 12345 with Exponent 1 (1.2345) and two
  // decimals give keep 3; the cut digit is 4, so 123 remains, which is 1.23.
  const int keep = std::min(APrecision, r.Exponent + ADecimals);
  // The value lies below half a unit of the last place that is kept. Example: 0.0004 (digits 4,
  // Exponent -3) with two decimals gives keep -1.
  if (keep < 0)
    return TFloatRec();
  if (keep < digits.size()) {
    const bool up = digits.at(keep) >= '5';
    digits.truncate(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits.at(i) == '9') {
        digits[i] = '0';
        --i;
      }
      if (i >= 0) {
        digits[i] = char(digits.at(i) + 1);
      } else {
        // All kept digits were 9 and are now 0, so the value becomes a 1 one place higher. keep
        // may be 0 (0.6 with no decimals), so at least one digit is kept. Example: 9.996 with two
        // decimals becomes 100 with Exponent 2, which is 10 once the trailing zeros go.
        digits.prepend('1');
        digits.truncate(std::max(keep, 1));
        ++r.Exponent;
      }
    }
  }
  // Trailing zeros carry no value; an empty result means the rounded value is zero.
  while (!digits.isEmpty() && digits.endsWith('0'))
    digits.chop(1);
  if (digits.isEmpty())
    return TFloatRec();
  return r;
}

// The value's first 18 significant digits, rounded as RoundDecimal does.
TFloatRec FloatToDecimal(double AValue, int APrecision, int ADecimals)
{
  TFloatRec r;
  // Zero, -0 included, has no digits and no sign.
  if (AValue == 0)
    return r;
  r.Negative = AValue < 0;
  // glibc prints the exact binary value correctly rounded.
  char buf[64];
  // %.17e prints 18 significant digits as d.ddd...e±x. The exponent is raised by one for the
  // 0.d1d2 layout, so 123.456 prints e+02 and gets Exponent 3.
  std::snprintf(buf, sizeof buf, "%.*e", kMaxDigits - 1, std::fabs(AValue));
  const char *e = std::strchr(buf, 'e');
  for (const char *p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9')
      r.Digits += *p;
  r.Exponent = std::atoi(e + 1) + 1;
  return RoundDecimal(r, std::min(APrecision, kMaxDigits), ADecimals);
}

// An amount's exact digits (the scaled integer with four places), rounded
// as RoundDecimal does.
TFloatRec CurrToDecimal(Currency AValue, int APrecision, int ADecimals)
{
  TFloatRec r;
  const qint64 scaled = AValue.Scaled();
  if (scaled == 0)
    return r;
  r.Negative = scaled < 0;
  // The magnitude of the smallest amount does not fit a qint64.
  r.Digits = QByteArray::number(quint64(scaled < 0 ? -(scaled + 1) : scaled) + (scaled < 0 ? 1u : 0u));
  // Four of the digits lie after the point: 12.5 is scaled 125000, which has six digits, so
  // Exponent is 2 and the value reads as 0.125 * 10^2.
  r.Exponent = int(r.Digits.size()) - 4;
  return RoundDecimal(r, std::min(APrecision, kMaxCurrDigits), ADecimals);
}

// FloatToStrF(ffGeneral, 15, 0): the shortest fixed form, or scientific when
// the value is too large or too small for it.
QString FormatGeneral(double AValue, const TFormatSettings &AFs)
{
  if (std::isnan(AValue))
    return QStringLiteral("NAN");
  if (std::isinf(AValue))
    return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // A limit of 9999 places never applies, so only the 15 significant digits are rounded.
  const TFloatRec r = FloatToDecimal(AValue, 15, 9999);
  if (r.Digits.isEmpty())
    return QStringLiteral("0");
  QString s;
  if (r.Negative)
    s += QLatin1Char('-');
  const int n = int(r.Digits.size());
  // Scientific form is used from 10^15 on or below 0.0001. 1e15 has Exponent 16 and shows as 1E15;
  // 0.00001 has Exponent -4 and shows as 1E-5; 0.0001 stays 0.0001.
  if (r.Exponent > 15 || r.Exponent < -3) {
    s += QLatin1Char(r.Digits.at(0));
    if (n > 1) {
      s += AFs.DecimalSeparator;
      s += QLatin1String(r.Digits.mid(1));
    }
    s += QLatin1Char('E');
    // The mantissa is written as d.ddd, one place left of the 0.ddd layout, so the printed
    // exponent is one less than Exponent.
    const int x = r.Exponent - 1;
    if (x < 0)
      s += QLatin1Char('-');
    s += QString::number(std::abs(x));
    return s;
  }
  // A value below 1 gets -Exponent zeros after the point: digits 5 with Exponent -2 give 0.005.
  if (r.Exponent <= 0) {
    s += QLatin1Char('0');
    s += AFs.DecimalSeparator;
    s += QString(-r.Exponent, QLatin1Char('0'));
    s += QLatin1String(r.Digits);
    return s;
  }
  // Integer places beyond the value's digits are padded with zeros: digits 12 with Exponent 4 give
  // 1200.
  for (int i = 0; i < r.Exponent; ++i)
    s += i < n ? QLatin1Char(r.Digits.at(i)) : QLatin1Char('0');
  if (n > r.Exponent) {
    s += AFs.DecimalSeparator;
    s += QLatin1String(r.Digits.mid(r.Exponent));
  }
  return s;
}

// Start of section AIndex (0 positive, 1 negative, 2 zero), or -1 when the
// pattern has no such section or it is empty.
qsizetype FindSection(const QString &AFormat, int AIndex)
{
  const qsizetype n = AFormat.size();
  qsizetype p = 0;
  int section = 0;
  // Quoted text may hold ';', so quoted parts are skipped while the separators are counted.
  while (section != AIndex && p < n) {
    const QChar c = AFormat.at(p++);
    if (c == QLatin1Char(';')) {
      ++section;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      while (p < n && AFormat.at(p) != c)
        ++p;
      if (p < n)
        ++p;
    }
  }
  // Section 0 starts at position 0, so an empty pattern, or one that begins with ';', has no first
  // section.
  if (section == AIndex && p < n && AFormat.at(p) != QLatin1Char(';'))
    return p;
  return -1;
}

// Measures one section. DigitCount counts the '#' and '0' placeholders, and DecimalIndex counts
// those before the point. ScanSection turns FirstDigit into the number of integer places that must
// show a digit, and LastDigit into minus the number of decimal places that must show one.
struct TSectionInfo
{
  int DigitCount = 0;
  int DecimalIndex = -1;
  int FirstDigit = 32767;
  int LastDigit = 0;
  bool ThousandSep = false;
  bool Scientific = false;
};

TSectionInfo ScanSection(const QString &AFormat, qsizetype APos, const TFormatSettings &AFs)
{
  TSectionInfo s;
  const qsizetype n = AFormat.size();
  qsizetype p = APos;
  while (p < n && AFormat.at(p) != QLatin1Char(';')) {
    const QChar c = AFormat.at(p++);
    switch (c.unicode()) {
    case '#':
      ++s.DigitCount;
      break;
    case '0':
      // The position of the first '0', counted in placeholders from the left.
      if (s.DigitCount < s.FirstDigit)
        s.FirstDigit = s.DigitCount;
      ++s.DigitCount;
      s.LastDigit = s.DigitCount;
      break;
    case '.':
      if (s.DecimalIndex == -1)
        s.DecimalIndex = s.DigitCount;
      break;
    case ',':
      // A ',' anywhere in the section turns grouping on, unless the settings have no thousands
      // separator.
      s.ThousandSep = !AFs.ThousandSeparator.isNull();
      break;
    case 'e':
    case 'E':
      // Only E+ or E-, with the zeros after it, marks scientific form; an E on its own is literal
      // text.
      if (p < n && (AFormat.at(p) == QLatin1Char('+') || AFormat.at(p) == QLatin1Char('-'))) {
        s.Scientific = true;
        ++p;
        while (p < n && AFormat.at(p) == QLatin1Char('0'))
          ++p;
      }
      break;
    case '"':
    case '\'':
      while (p < n && AFormat.at(p) != c)
        ++p;
      if (p < n)
        ++p;
      break;
    default:
      break;
    }
  }
  if (s.DecimalIndex == -1)
    s.DecimalIndex = s.DigitCount;
  // Example '#,##0.00': DigitCount 6, DecimalIndex 4, first '0' at 3, last '0' at 6. So FirstDigit
  // is 1, one integer place must show, and LastDigit is -2, two decimals must show.
  s.LastDigit = std::min(0, s.DecimalIndex - s.LastDigit);
  s.FirstDigit = std::max(0, s.DecimalIndex - s.FirstDigit);
  return s;
}

// The value's digits for a section: ARound(precision, decimals).
using TRound = std::function<TFloatRec(int, int)>;

TFloatRec RoundForSection(const TRound &ARound, const TSectionInfo &AInfo)
{
  // Scientific form rounds to as many significant digits as the section has placeholders. Fixed
  // form rounds to the places after the point, with up to 19 significant digits; FloatToDecimal
  // caps these at 18.
  return AInfo.Scientific ? ARound(AInfo.DigitCount, 9999) : ARound(kMaxDigits + 1, AInfo.DigitCount - AInfo.DecimalIndex);
}

QString ApplyFormat(const QString &AFormat, qsizetype APos, int ASection, const TSectionInfo &AInfo,
                    const TFloatRec &AFloat, const TFormatSettings &AFs)
{
  QString out;
  // The negative and zero sections carry their own marks, so only the first section writes a '-'.
  if (AFloat.Negative && ASection == 0)
    out += QLatin1Char('-');

  // digitPlace is the place of the next digit written: n > 0 is the n-th digit left of the point,
  // 0 is the first decimal (the separator goes before it), and below 0 are the further decimals.
  // digitDelta > 0 counts value digits beyond the pattern's integer places; digitDelta < 0 counts
  // pattern places that have no value digit.
  int digitPlace, digitDelta;
  if (AInfo.Scientific) {
    // Scientific form puts the first digit at the first placeholder, and the exponent accounts for
    // the rest.
    digitPlace = AInfo.DecimalIndex;
    digitDelta = 0;
  } else {
    digitDelta = AFloat.Exponent - AInfo.DecimalIndex;
    digitPlace = digitDelta > 0 ? AFloat.Exponent : AInfo.DecimalIndex;
  }
  int next = 0; // next digit of AFloat.Digits

  auto writeDigit = [&](char ADigit) {
    if (digitPlace == 0) {
      out += AFs.DecimalSeparator;
      out += QLatin1Char(ADigit);
    } else {
      out += QLatin1Char(ADigit);
      // Adds a separator after the digits at places 4, 7 and so on, so 1234 comes out as 1'234
      // with the default settings.
      if (AInfo.ThousandSep && digitPlace > 1 && digitPlace % 3 == 1)
        out += AFs.ThousandSeparator;
    }
    --digitPlace;
  };
  // The next digit of the value; past its last digit a "0" where the
  // pattern asks for one, nothing after the point where it does not.
  auto putDigit = [&] {
    if (next < AFloat.Digits.size())
      writeDigit(AFloat.Digits.at(next++));
    else if (digitPlace <= AInfo.LastDigit)
      --digitPlace;
    else
      writeDigit('0');
  };

  const qsizetype n = AFormat.size();
  qsizetype p = APos;
  while (p < n && AFormat.at(p) != QLatin1Char(';')) {
    const QChar c = AFormat.at(p++);
    switch (c.unicode()) {
    case '#':
    case '0':
      // A leading placeholder that has no value digit writes a zero when it is within the
      // FirstDigit required places, and is dropped otherwise. Example: 5 with '#,##0.00' has
      // digitDelta -3; the three '#' are dropped and the '0' takes the 5, giving 5.00.
      if (digitDelta < 0) {
        ++digitDelta;
        if (digitPlace <= AInfo.FirstDigit)
          writeDigit('0');
        else
          --digitPlace;
      } else {
        // Integer digits beyond the pattern's places come out at the first one.
        for (; digitDelta > 0; --digitDelta)
          putDigit();
        putDigit();
      }
      break;
    case '.':
    case ',':
      break;
    case '"':
    case '\'':
      AppendQuoted(out, AFormat, p, c);
      break;
    case 'e':
    case 'E':
      if (p < n && (AFormat.at(p) == QLatin1Char('+') || AFormat.at(p) == QLatin1Char('-'))) {
        // With '+' the exponent always shows a sign; with '-' only a negative one does. The zeros
        // after it set the minimum width, at most 4.
        const bool always = AFormat.at(p) == QLatin1Char('+');
        ++p;
        int minDigits = 0;
        while (p < n && AFormat.at(p) == QLatin1Char('0')) {
          ++minDigits;
          ++p;
        }
        minDigits = std::min(minDigits, 4);
        // Example: '0.00E+00' with 1234.5 rounds to digits 123 with Exponent 4 and DecimalIndex 1.
        // That writes 1.23 and exponent 4 - 1 = 3, giving 1.23E+03. Zero takes exponent 0.
        const int exponent = AFloat.Digits.isEmpty() ? 0 : AFloat.Exponent - AInfo.DecimalIndex;
        out += c;
        if (exponent < 0)
          out += QLatin1Char('-');
        else if (always)
          out += QLatin1Char('+');
        out += QStringLiteral("%1").arg(std::abs(exponent), minDigits, 10, QLatin1Char('0'));
      } else {
        out += c;
      }
      break;
    default:
      out += c;
      break;
    }
  }
  return out;
}

// FormatFloat and FormatCurr: the sections of AFormat applied to a value
// whose digits ARound gives; AGeneral is the form without a pattern.
QString FormatNumber(const QString &AFormat, const TRound &ARound, int AMaxDigits,
                     const std::function<QString()> &AGeneral, const TFormatSettings &AFormatSettings)
{
  int section = 0;
  qsizetype pos = FindSection(AFormat, 0);
  // With no first section, as for an empty pattern, the general form is used.
  if (pos < 0)
    return AGeneral();
  TSectionInfo info = ScanSection(AFormat, pos, AFormatSettings);
  TFloatRec value = RoundForSection(ARound, info);
  // Integer digits the type cannot hold exactly switch to the general form: a double of 10^17 or
  // more has Exponent 18, which is not below 18.
  if (!info.Scientific && value.Exponent >= AMaxDigits)
    return AGeneral();

  // The section follows the value as rounded for the first section, so an
  // amount that shows as zero takes the zero section.
  if (value.Digits.isEmpty()) {
    // The zero section is taken only when the pattern has one. Example: -0.3 with '0;(0);Null'
    // rounds to nothing for the first section and shows Null; with the pattern '0' it shows 0,
    // with no sign.
    const qsizetype zero = FindSection(AFormat, 2);
    if (zero >= 0) {
      section = 2;
      pos = zero;
      info = ScanSection(AFormat, pos, AFormatSettings);
    }
  } else if (value.Negative) {
    const qsizetype negative = FindSection(AFormat, 1);
    if (negative >= 0) {
      section = 1;
      pos = negative;
      info = ScanSection(AFormat, pos, AFormatSettings);
      // The negative section may have other decimals, so the value is rounded again for it; its
      // sign comes from the section's own text.
      value = RoundForSection(ARound, info);
    }
  }
  return ApplyFormat(AFormat, pos, section, info, value, AFormatSettings);
}

} // namespace

QString FormatFloat(const QString &AFormat, double AValue, const TFormatSettings &AFormatSettings)
{
  // NaN and infinities have no digits, so they show as NAN, INF or -INF whatever the pattern is.
  if (!std::isfinite(AValue))
    return FormatGeneral(AValue, AFormatSettings);
  return FormatNumber(
      AFormat, [AValue](int APrecision, int ADecimals) { return FloatToDecimal(AValue, APrecision, ADecimals); },
      kMaxDigits, [&] { return FormatGeneral(AValue, AFormatSettings); }, AFormatSettings);
}

QString FormatCurr(const QString &AFormat, Currency AValue, const TFormatSettings &AFormatSettings)
{
  // The amount's own decimal digits feed the pattern; only the general form goes through double.
  return FormatNumber(
      AFormat, [AValue](int APrecision, int ADecimals) { return CurrToDecimal(AValue, APrecision, ADecimals); },
      kMaxCurrDigits, [&] { return FormatGeneral(AValue.ToDouble(), AFormatSettings); }, AFormatSettings);
}

namespace {

// How many places after the point AText (plain, shortest) has.
int PlacesOf(const QString &AText)
{
  const qsizetype dot = AText.indexOf(QLatin1Char('.'));
  // Example: 12.345 has 3 places and 12 has none.
  return dot < 0 ? 0 : int(AText.size() - dot - 1);
}

} // namespace

QString FloatToEditText(double AValue)
{
  if (!std::isfinite(AValue))
    return FormatGeneral(AValue, DefaultFormatSettings());
  // The fixed form of any double fits: the largest has 309 integer digits, and the smallest
  // subnormal takes about 326 characters.
  char buf[400];
  // With no precision given, to_chars writes the shortest text that reads back to the same double,
  // always with '.'; 1e20 is written as a 1 followed by 20 zeros.
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString FormatFloatForEdit(const QString &AFormat, double AValue, const TFormatSettings &AFormatSettings)
{
  // With no pattern, or for NaN and infinities, the plain text is used.
  if (AFormat.isEmpty() || !std::isfinite(AValue))
    return FloatToEditText(AValue);
  const QString shown = FormatFloat(AFormat, AValue, AFormatSettings);
  double read = 0;
  // The text from the pattern is kept only if reading it as typed gives exactly the value. With
  // '#,##0.00' the value 1234.5 shows as 1'234.50, but 1234.567 would read back as 1234.57, so it
  // is not kept.
  if (TypedTextToFloat(shown, read, AFormatSettings) && read == AValue)
    return shown;
  // The places the value needs, grouped as the pattern groups.
  QString plain = FloatToEditText(AValue);
  const qsizetype first = FindSection(AFormat, 0);
  const TSectionInfo info = ScanSection(AFormat, first < 0 ? 0 : first, AFormatSettings);
  if (!info.ThousandSep)
    return plain;
  // Example: 1234.567 has 3 places in plain text, so the pattern is '#,0.000' and the result is
  // 1'234.567 with the default settings; whole numbers use '#,0'.
  const QString decimals = QStringLiteral("#,0.") + QString(PlacesOf(plain), QLatin1Char('0'));
  const QString grouped = FormatFloat(PlacesOf(plain) > 0 ? decimals : QStringLiteral("#,0"), AValue, AFormatSettings);
  // The grouped text is used only when it too reads back exactly.
  return TypedTextToFloat(grouped, read, AFormatSettings) && read == AValue ? grouped : plain;
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Date and time parts as the run-time library decodes a TDateTime: the value
// is rounded to whole milliseconds first; before 1899-12-30 the day counts
// back and the time of day still runs forward.
struct TDecoded
{
  int Year = 0, Month = 0, Day = 0, DayOfWeek = 1;
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

TDecoded Decode(TDateTime AValue)
{
  TDecoded d;
  // DecodeDate and DecodeTime round to the same milliseconds, so a time that rounds up to midnight
  // moves the date with it.
  DecodeDate(AValue, d.Year, d.Month, d.Day);
  DecodeTime(AValue, d.Hour, d.Min, d.Sec, d.MSec);
  d.DayOfWeek = DayOfWeek(AValue);
  return d;
}

class TDateTimeFormatter
{
public:
  TDateTimeFormatter(TDateTime AValue, const TFormatSettings &AFs)
      : FFs(AFs), FParts(Decode(AValue))
  {
  }

  void Append(const QString &AFormat);
  QString Result() const { return FOut; }

private:
  void AppendNumber(int AValue, int ADigits)
  {
    FOut += QStringLiteral("%1").arg(AValue, ADigits, 10, QLatin1Char('0'));
  }

  // The settings are held by reference and must outlive the formatter; FLevel counts the nested
  // Append calls.
  const TFormatSettings &FFs;
  TDecoded FParts;
  QString FOut;
  int FLevel = 0;
};

bool StartsWithNoCase(const QString &S, qsizetype APos, QLatin1String AText)
{
  return QStringView(S).mid(APos).startsWith(AText, Qt::CaseInsensitive);
}

void TDateTimeFormatter::Append(const QString &AFormat)
{
  // Date formats may name other formats ("c", "ddddd"); two levels are enough
  // and stop a format that names itself.
  if (FLevel >= 2)
    return;
  ++FLevel;
  const qsizetype n = AFormat.size();
  qsizetype p = 0;
  // The last letter token decides whether 'm' means minutes: after an 'h' it does, as in 'hh:mm',
  // since ':' is not a letter.
  QChar lastToken = QLatin1Char(' ');
  bool use12Hour = false;
  while (p < n) {
    const QChar starter = AFormat.at(p++);
    QChar token = starter;
    // Only ASCII letters are folded to upper case. Tokens are compared in upper case, but getCount
    // counts repeats of the exact character written, so 'dD' is two one-letter tokens.
    if (token.unicode() >= 'a' && token.unicode() <= 'z')
      token = QChar(token.unicode() - 32);
    if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
      if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
        token = QLatin1Char('N');
      lastToken = token;
    }
    auto getCount = [&] {
      int count = 1;
      while (p < n && AFormat.at(p) == starter) {
        ++p;
        ++count;
      }
      return count;
    };
    switch (token.unicode()) {
    case 'Y': {
      const int count = getCount();
      // One or two y letters give the year modulo 100 in two digits; three or more give the full
      // year in four.
      if (count <= 2)
        AppendNumber(FParts.Year % 100, 2);
      else
        AppendNumber(FParts.Year, 4);
      break;
    }
    case 'M': {
      const int count = getCount();
      // m and mm give the month number, mmm the short name and four or more the long name. Month
      // 0, from a value that has no date, shows no name.
      if (count <= 2)
        AppendNumber(FParts.Month, count);
      else if (FParts.Month < 1 || FParts.Month > 12)
        break; // no date (NaN, infinite or far out of range): no name to show
      else if (count == 3)
        FOut += FFs.ShortMonthNames[FParts.Month - 1];
      else
        FOut += FFs.LongMonthNames[FParts.Month - 1];
      break;
    }
    case 'D': {
      const int count = getCount();
      // d and dd give the day number and ddd and dddd the day names; ddddd gives the short and six
      // or more the long date format, each through a nested Append.
      switch (count) {
      case 1:
      case 2:
        AppendNumber(FParts.Day, count);
        break;
      case 3:
        FOut += FFs.ShortDayNames[FParts.DayOfWeek - 1];
        break;
      case 4:
        FOut += FFs.LongDayNames[FParts.DayOfWeek - 1];
        break;
      case 5:
        Append(FFs.ShortDateFormat);
        break;
      default:
        Append(FFs.LongDateFormat);
        break;
      }
      break;
    }
    case 'H': {
      const int count = getCount();
      // A 12-hour clock when an am/pm marker follows before the next hour.
      // Only the quote that opened a literal closes it, as when copying it.
      QChar quote;
      // Looks ahead to the first a or A outside quotes, stopping at the next h. Only an AM/PM, A/P
      // or AMPM marker there turns on the 12-hour clock, and use12Hour then stays on for the rest
      // of this pattern.
      for (qsizetype q = p; q < n; ++q) {
        const QChar c = AFormat.at(q);
        if (!quote.isNull()) {
          if (c == quote)
            quote = QChar();
          continue;
        }
        if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
          if (StartsWithNoCase(AFormat, q, QLatin1String("AM/PM")) ||
              StartsWithNoCase(AFormat, q, QLatin1String("A/P")) ||
              StartsWithNoCase(AFormat, q, QLatin1String("AMPM")))
            use12Hour = true;
          break;
        }
        if (c == QLatin1Char('H') || c == QLatin1Char('h'))
          break;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
          quote = c;
      }
      int h = FParts.Hour;
      // On the 12-hour clock 0 shows as 12 and 13..23 as 1..11.
      if (use12Hour) {
        if (h == 0)
          h = 12;
        else if (h > 12)
          h -= 12;
      }
      // More than two letters still give two digits; a single h gives no padding.
      AppendNumber(h, std::min(count, 2));
      break;
    }
    case 'N':
      // n and nn give minutes, s and ss seconds, z and zzz milliseconds, padded to at most two,
      // two and three digits.
      AppendNumber(FParts.Min, std::min(getCount(), 2));
      break;
    case 'S':
      AppendNumber(FParts.Sec, std::min(getCount(), 2));
      break;
    case 'T':
      // One t gives the short time format, two or more the long one.
      Append(getCount() == 1 ? FFs.ShortTimeFormat : FFs.LongTimeFormat);
      break;
    case 'Z':
      AppendNumber(FParts.MSec, std::min(getCount(), 3));
      break;
    case 'A': {
      const qsizetype at = p - 1;
      const bool pm = FParts.Hour >= 12;
      // The marker is matched in any case and replaced by its own half: the pm half of 'am/pm'
      // starts 3 characters on, so 14:00 shows pm.
      if (StartsWithNoCase(AFormat, at, QLatin1String("AM/PM"))) {
        // The marker keeps the case it is written in.
        FOut += AFormat.mid(pm ? at + 3 : at, 2);
        p = at + 5;
        use12Hour = true;
      } else if (StartsWithNoCase(AFormat, at, QLatin1String("A/P"))) {
        FOut += AFormat.mid(pm ? at + 2 : at, 1);
        p = at + 3;
        use12Hour = true;
      } else if (StartsWithNoCase(AFormat, at, QLatin1String("AMPM"))) {
        FOut += pm ? FFs.TimePMString : FFs.TimeAMString;
        p = at + 4;
        use12Hour = true;
      } else if (StartsWithNoCase(AFormat, at, QLatin1String("AAAA"))) {
        FOut += FFs.LongDayNames[FParts.DayOfWeek - 1];
        p = at + 4;
      } else if (StartsWithNoCase(AFormat, at, QLatin1String("AAA"))) {
        FOut += FFs.ShortDayNames[FParts.DayOfWeek - 1];
        p = at + 3;
      } else {
        // An A that starts no marker is copied as written.
        FOut += starter;
      }
      break;
    }
    case 'C':
      // Repeated c letters are swallowed. c gives the short date and, only when the time is not
      // midnight, a blank and the long time.
      getCount();
      Append(FFs.ShortDateFormat);
      if (FParts.Hour != 0 || FParts.Min != 0 || FParts.Sec != 0 || FParts.MSec != 0) {
        FOut += QLatin1Char(' ');
        Append(FFs.LongTimeFormat);
      }
      break;
    case '/':
      // A null separator drops the character.
      if (!FFs.DateSeparator.isNull())
        FOut += FFs.DateSeparator;
      break;
    case ':':
      if (!FFs.TimeSeparator.isNull())
        FOut += FFs.TimeSeparator;
      break;
    case '\'':
    case '"':
      AppendQuoted(FOut, AFormat, p, starter);
      break;
    default:
      FOut += starter;
      break;
    }
  }
  --FLevel;
}

} // namespace

QString FormatDateTime(const QString &AFormat, TDateTime AValue,
                       const TFormatSettings &AFormatSettings)
{
  TDateTimeFormatter f(AValue, AFormatSettings);
  // An empty pattern formats as c: the date, then the time when it is not midnight.
  f.Append(AFormat.isEmpty() ? QStringLiteral("C") : AFormat);
  return f.Result();
}

// ---------------------------------------------------------------------------
// Typed numbers

namespace {

bool AllDigits(QStringView AText)
{
  for (QChar c : AText)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  // An empty text passes, so callers check for emptiness themselves.
  return true;
}

// "'", "’", a blank, a no-break space or the settings' own separator.
bool IsGroupMark(QChar AChar, const TFormatSettings &AFs)
{
  return AChar == QLatin1Char('\'') || AChar == QChar(0x2019) || AChar == QLatin1Char(' ') ||
         AChar == QChar(0x00A0) || AChar == AFs.ThousandSeparator;
}

// The digits of an integer part whose groups are split by marks AIsMark
// accepts: the first group one to three digits and no lone zero, each
// further group three.
template <class TIsMark>
bool GroupedDigits(QStringView AText, TIsMark AIsMark, QString &ADigits)
{
  qsizetype start = 0;
  bool first = true;
  // The loop runs up to size() so that the group after the last mark is checked too; a trailing
  // mark leaves an empty last group, which breaks the three-digit rule.
  for (qsizetype i = 0; i <= AText.size(); ++i) {
    if (i < AText.size() && !AIsMark(AText.at(i)))
      continue;
    const QStringView g = AText.mid(start, i - start);
    if (!AllDigits(g))
      return false;
    // Example: 1'234'567 gives 1234567; 12'34 and 0'123 fail.
    if (first ? (g.isEmpty() || g.size() > 3 || g == QLatin1String("0")) : g.size() != 3)
      return false;
    ADigits += g;
    first = false;
    start = i + 1;
  }
  return true;
}

} // namespace

bool TypedNumberText(const QString &AText, QString &APlain, const TFormatSettings &AFormatSettings)
{
  QStringView s = QStringView(AText).trimmed();
  bool negative = false;
  // One leading sign is taken; a '+' is dropped.
  if (!s.isEmpty() && (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+'))) {
    negative = s.at(0) == QLatin1Char('-');
    s = s.mid(1);
  }
  const auto groupMark = [&AFormatSettings](QChar c) { return IsGroupMark(c, AFormatSettings); };
  qsizetype points = 0, commas = 0;
  bool groups = false;
  // After the sign only ASCII digits, '.', ',' and group marks may appear; each point and each
  // comma is counted.
  for (QChar c : s) {
    if (c == QLatin1Char('.'))
      ++points;
    else if (c == QLatin1Char(','))
      ++commas;
    else if (groupMark(c))
      groups = true;
    else if (!(c.isDigit() && c.unicode() < 128))
      return false;
  }
  // The decimal mark: "." always; "," when it stands alone; with both, the
  // last one, and the other groups thousands.
  QChar decimal, grouping;
  // Example: in 1.234,5 the comma comes last, so ',' is the decimal mark and '.' groups, giving
  // 1234.5.
  if (points > 0 && commas > 0) {
    const bool commaLast = s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'));
    decimal = commaLast ? QLatin1Char(',') : QLatin1Char('.');
    grouping = commaLast ? QLatin1Char('.') : QLatin1Char(',');
  } else if (points > 0 || commas > 0) {
    decimal = points > 0 ? QLatin1Char('.') : QLatin1Char(',');
  }
  QStringView integerPart = s;
  QStringView decimals;
  if (!decimal.isNull()) {
    // The decimal mark may occur only once, so 1,234,567, which has only commas, is rejected, and
    // so is 1.234.567.
    if ((decimal == QLatin1Char('.') ? points : commas) != 1)
      return false;
    const qsizetype at = s.indexOf(decimal);
    integerPart = s.left(at);
    decimals = s.mid(at + 1);
    // There must be digits after the mark: 5. and 5, are rejected, while .5 is accepted.
    if (decimals.isEmpty() || !AllDigits(decimals))
      return false;
  }
  QString digits;
  if (!grouping.isNull()) {
    // One kind of thousands mark in a number.
    if (groups || !GroupedDigits(integerPart, [grouping](QChar c) { return c == grouping; }, digits))
      return false;
  } else if (groups) {
    // With no pair of marks, blanks, apostrophes and the settings' separator split the integer
    // part: 1 234 567 gives 1234567.
    if (!GroupedDigits(integerPart, groupMark, digits))
      return false;
  } else {
    // Digits that are not grouped stay as typed, leading zeros included.
    digits = integerPart.toString();
  }
  // A sign alone, or empty text, is not a number.
  if (digits.isEmpty() && decimals.isEmpty())
    return false;
  // The plain form always uses '.' and writes a missing integer part as 0: -.5 gives -0.5.
  APlain = (negative ? QStringLiteral("-") : QString()) + (digits.isEmpty() ? QStringLiteral("0") : digits);
  if (!decimals.isEmpty())
    APlain += QLatin1Char('.') + decimals.toString();
  return true;
}

bool TypedTextToFloat(const QString &AText, double &AValue, const TFormatSettings &AFormatSettings)
{
  QString plain;
  // The text is handed to TryStrToFloat only after it has been turned into its plain form.
  return TypedNumberText(AText, plain, AFormatSettings) && TryStrToFloat(plain, AValue);
}

