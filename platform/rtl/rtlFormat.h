#pragma once
// Number and date formatting with the run-time library's format patterns
// (FormatFloat, FormatDateTime) over one explicit format-settings record.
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

// FormatDateTime with the run-time library's specifiers (c, d..dddddd, m..mmmm,
// yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, /, :,
// quoted literals).
QString FormatDateTime(const QString &AFormat, TDateTime AValue,
                       const TFormatSettings &AFormatSettings = DefaultFormatSettings());

// A number as the user types it into a number box, whichever decimal mark
// the keyboard or the habit gives: a single "," or "." followed by one or
// two digits is the decimal mark; "'" (the settings' thousands separator)
// and a "." before three digits group thousands ("1'234.50", "1.234,50",
// "38,5", "-,5"). A text that could be read two ways ("1,234", "1.234.5",
// "0.125", "1'234.567,8") is no number. APlain gets the number in plain
// form ("-1234.50"), as StrToFloat and StrToCurr read it.
bool TypedNumberText(const QString &AText, QString &APlain,
                     const TFormatSettings &AFormatSettings = DefaultFormatSettings());
// The same, read as a double.
bool TypedTextToFloat(const QString &AText, double &AValue,
                      const TFormatSettings &AFormatSettings = DefaultFormatSettings());
