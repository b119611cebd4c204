#pragma once
// Number and date formatting with the run-time library's format patterns
// (FormatFloat, FormatDateTime) over one explicit format-settings record.
#include "rtlCurrency.h"
#include "rtlDateTime.h"

#include <QString>
#include <array>

struct TFormatSettings
{
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char('\'');
  QChar DateSeparator = QLatin1Char('.');
  QChar TimeSeparator = QLatin1Char(':');
  QChar ListSeparator = QLatin1Char(';');
  // Patterns in the run-time library's notation ("m" is the month unless it
  // follows an hour, "/" and ":" stand for the separators above).
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  std::array<QString, 12> ShortMonthNames;
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames; // Sunday first
  std::array<QString, 7> LongDayNames;  // Sunday first
  QString CurrencyString = QStringLiteral("CHF");
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;
};

// The program's settings: de-CH (decimal ".", thousands "'", dates dd.mm.yyyy,
// German month and day names).
const TFormatSettings &DefaultFormatSettings();

// FormatFloat: "0" and "#" digit places, "." decimal point, "," thousands,
// "E+"/"E-"/"e+"/"e-" exponent, quoted literals ('..', ".."), and up to three
// sections separated by ";" (positive; negative; zero). The value is rounded
// half away from zero on its first 18 significant digits; the section is
// chosen after rounding, so an amount that shows as zero takes the zero
// section and never shows as "-0.00". NaN and infinities give "NAN", "INF",
// "-INF"; an empty pattern or a value too large for it gives the general form.
QString FormatFloat(const QString &AFormat, double AValue,
                    const TFormatSettings &AFormatSettings = DefaultFormatSettings());

// FormatCurr: FormatFloat's patterns for an amount, rounded half away from
// zero from its exact four places, never through a binary double: 166.075
// with "#,0.00" gives "166.08" (FormatFloat of the double 166.075, which lies
// just below the half, gives "166.07").
QString FormatCurr(const QString &AFormat, Currency AValue,
                   const TFormatSettings &AFormatSettings = DefaultFormatSettings());

// A number as an editor shows it to be typed over: the shortest plain text
// that TypedTextToFloat reads back as the same double, without an exponent
// ("1.125", "0.00001", "1234.5678").
QString FloatToEditText(double AValue);
// An edit pattern ("0.00", "#,0.00") applied where its text reads back as
// the same value; otherwise the value with the places it needs, grouped when
// the pattern groups ("1'234.5678" for "#,0.00"). An editor never shows a
// value rounded, so a text left as it was means the value as it was.
QString FormatFloatForEdit(const QString &AFormat, double AValue,
                           const TFormatSettings &AFormatSettings = DefaultFormatSettings());

// FormatDateTime with the run-time library's specifiers (c, d..dddddd, m..mmmm,
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, /, :,
// quoted literals).
QString FormatDateTime(const QString &AFormat, TDateTime AValue,
                       const TFormatSettings &AFormatSettings = DefaultFormatSettings());

// A number as the user types it into a number box. "." is always the
// decimal mark; "'", "’", a blank and a no-break space group thousands
// ("1'234.567", "1 234.50"); "," alone is the decimal mark ("38,50",
// "1,125"); where "." and "," both appear, the last one is the decimal mark
// and the other groups thousands in threes ("1.234,50", "1,234.50"). Two
// decimal marks, a group not of three, letters or anything else ("1.2.3",
// "1,234,567", "38,5 CHF") are no number. APlain gets the number in plain
// form ("-1234.50"), as StrToFloat and StrToCurr read it.
bool TypedNumberText(const QString &AText, QString &APlain,
                     const TFormatSettings &AFormatSettings = DefaultFormatSettings());
// The same, read as a double.
bool TypedTextToFloat(const QString &AText, double &AValue,
                      const TFormatSettings &AFormatSettings = DefaultFormatSettings());
