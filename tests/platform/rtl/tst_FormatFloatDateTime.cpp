// FormatFloat and FormatDateTime compared line by line with Free Pascal's
// SysUtils under the same de-CH format settings.
#include "FpcProgram.h"
#include "platform/rtl/rtlFormat.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>
#include <limits>
#include <vector>

namespace {

// One row of the FormatFloat table; its position in kFloatCases is also its position in FFpcFloat.
struct TFloatCase
{
  const char *Name;
  // Read with QString::fromUtf8, so literals such as "m²/h" keep their non-ASCII characters on
  // both sides.
  const char *Pattern;
  double Value;
};

// Cases where Free Pascal and Delphi are known to part are not here: a
// negative value that rounds to zero (Free Pascal keeps the minus and the
// negative section), an empty negative section, the general format of tiny
// numbers, NaN and infinities, and more than 15 significant digits.
const std::vector<TFloatCase> kFloatCases = {
    {"half 0.125", "0.00", 0.125},
    {"half 0.375", "0.00", 0.375},
    {"half 2.5", "0", 2.5},
    {"half 0.5", "0", 0.5},
    {"half 1.5", "0", 1.5},
    {"half -2.5", "0", -2.5},
    {"half -0.25", "#,0.0", -0.25},
    {"binary 1.005", "0.00", 1.005},
    {"binary 2.675", "0.00", 2.675},
    {"carry 9.96", "0.0", 9.96},
    {"carry 999.996", "#,0.00", 999.996},
    {"carry negative", "#,0", -999.6},
    {"thousands", "#,0.00", 1234567.891},
    {"thousands negative", "#,0.00", -1234567.891},
    {"thousands zero", "#,0.00", 0},
    {"thousands small", "#,0.00", 12.5},
    {"thousands one decimal", "#,0.0", 1234.56},
    {"thousands comma late", "0,0", 1234567},
    {"thousands hash only", "#,#", 1234},
    {"thousands comma middle", "#0,0.0", 123456},
    {"thousands big", "#,##0.00", 12345678901.235},
    {"percent", "#,0.0\"%\"", 12.34},
    {"unit", "#,0.0\"m²/h\"", 1234.56},
    {"unit negative", "#,0.0\"m²/h\"", -0.75},
    {"sections positive", "0.00;-0.00;\"\"", 5.5},
    {"sections negative", "0.00;-0.00;\"\"", -5.5},
    {"sections zero", "0.00;-0.00;\"\"", 0},
    {"brackets", "0.0;(0.0)", -1.25},
    {"negative section own decimals", "0.00;-0.0", -1.25},
    {"negative section literal", "0.0;\"neg \"0.0", -3},
    {"zero section literal", "0.0;-0.0;\"null\"", 0},
    {"literal before number", "\"CHF \"0.00", -5},
    {"quoted format characters", "'#,0'0.0", 5},
    {"quoted semicolon", "0.0\";\"0", 5},
    {"quoted zero", "0\"0\"0", 123},
    {"plain letters", "zz0", 3},
    {"hash zero", "#", 0},
    {"hash point", "#.00", 0.5},
    {"point first", ".00", 0.123},
    {"leading zeros", "000", 5},
    {"leading zeros negative", "00.00", -1.5},
    {"optional decimals", "0.##", 1},
    {"optional second decimal", "0.0#", 1.5},
    {"optional decimals used", "0.##", 3.14159},
    {"exponent", "0.00E+00", 12345},
    {"exponent negative value", "0.00E+00", -12345},
    {"exponent minus", "0.00E-00", 0.0012345},
    {"exponent minus positive", "0.00E-00", 12345},
    {"exponent one digit", "0.000E+0", 0.00012345},
    {"exponent optional decimals", "0.###E+00", 1},
    {"exponent engineering", "##0.0E+0", 12345},
    {"exponent plain", "0E+0", 5},
    {"exponent small negative", "0E-0", -5e-5},
    {"exponent lower case", "0.0e+000", 123},
    {"exponent zero", "0.00E+00", 0},
    {"E without sign", "0.00e0", 12.34},
    {"general empty", "", 1.5},
    {"general negative", "", -1234.5},
    {"general empty first section", ";0", 1.5},
    {"general big", "", 1e20},
    {"too big for fixed", "0", 1e17},
    {"just fixed", "0", 99999999999999.0},
    {"fraction digits", "0.0000000000", 0.1 + 0.2},
};

// One FormatCurr row. Scaled is the raw 64-bit value: here it goes through Currency::FromScaled,
// and in the Free Pascal program through C(), which moves the same bits into a Currency. Both
// sides therefore see the exact amount, e.g. 1660750 as 166.0750, with no double on the way.
struct TCurrCase
{
  const char *Name;
  const char *Pattern;
  qint64 Scaled; // the amount times 10,000
};

// Amounts at the half, whose nearest double lies below it (166.075 is
// 166.07499999999998863...): FormatCurr rounds the exact four places.
// Left out: amounts of more than 18 digits (Free Pascal formats a Currency
// through its extended type, which keeps 18 of them; Delphi keeps all 19)
// and a negative amount that rounds to zero (see formatFloatAgainstFpc).
const std::vector<TCurrCase> kCurrCases = {
    {"half cent", "#,0.00", 50},
    {"room amount", "#,0.00", 1660750},
    {"thousands at the half", "#,0.00", 12345650},
    {"negative half", "#,0.00", -1250},
    {"negative section", "#,0.00;-#,0.00;#", -1250},
    {"zero section", "#,0.00;-#,0.00;\"-\"", 0},
    {"four places", "#,0.0000", 12345678},
    {"optional places", "0.##", 1660750},
    {"whole", "#,0", 25000},
    {"whole negative half", "0", -25000},
    {"carry", "#,0.00", 99999950},
    {"literal", "\"CHF \"#,0.00", 1660750},
    {"exponent", "0.00E+00", 1660750},
    {"large", "#,0.00", 999999999999995},
    {"general", "", 1660750},
};

struct TDateCase
{
  const char *Name;
  const char *Pattern;
  double Value;
};

// 2024-01-31 13:05:07.009 and 2024-07-04 09:30:00.
const double kJan31 = 45322.0 + (13 * 3600000.0 + 5 * 60000.0 + 7 * 1000.0 + 9) / 86400000.0;
// A whole day number plus 9.5 hours as a fraction of 24.
const double kJul4 = 45477.0 + 9.5 / 24;

// Left out because Free Pascal parts from Delphi there: "zz" (Delphi two
// digits), "m" after a quoted literal that follows "h", letters outside
// quotes that are not specifiers, "aaa"/"aaaa", years before 1, and runs of
// one letter in mixed case ("Hh" is two hours in Delphi, one in Free Pascal).
const std::vector<TDateCase> kDateCases = {
    {"short date", "dd/mm/yyyy", kJan31},
    {"iso date", "yyyy-mm-dd", kJan31},
    {"date and time", "dd.mm.yyyy hh:nn", kJan31},
    {"short numbers", "d/m/yy h:n:s z", kJan31},
    {"all parts", "dd/mm/yyyy hh:nn:ss zzz", kJan31},
    {"three y", "yyy", kJan31},
    {"one y", "y", kJan31},
    {"c with time", "c", kJan31},
    {"c without time", "c", 45322},
    {"empty pattern", "", kJan31},
    {"ddddd", "ddddd", kJan31},
    {"dddddd", "dddddd", kJan31},
    {"t", "t", kJan31},
    {"tt", "tt", kJan31},
    {"month names", "mmm mmmm mmmmm", kJul4},
    {"day names", "ddd dddd", kJul4},
    {"m after h", "hh:mm", kJan31},
    {"m after h upper case", "HH:MM", kJan31},
    {"m after h short", "h:m", kJan31},
    {"m after d", "hh dd mm", kJan31},
    {"m before h", "mm hh", kJan31},
    {"am/pm", "h am/pm", kJan31},
    {"AM/PM", "h AM/PM", kJan31},
    {"a/p", "h a/p", kJan31},
    {"ampm", "hh:nn ampm", kJul4},
    {"am/pm morning", "hh:nn AM/PM", kJul4},
    {"am/pm first", "am/pm h", kJan31},
    {"midnight 12h", "h:nn am/pm", 45322},
    {"long counts", "nnn sss hhh", kJan31},
    {"quoted specifiers", "'hh' \"mm\" hh", kJan31},
    {"quoted with separators", "\"d/m\" dd/mm", kJan31},
    {"unclosed quote", "dd 'mm", kJan31},
    {"other quote inside literal before am/pm", "hh \"it's\" am/pm", kJan31},
    {"h inside literal before am/pm", "hh 'h' am/pm", kJan31},
    {"day before epoch", "dd.mm.yyyy hh:nn", -1.25},
    {"half day before epoch", "c", -0.5},
    {"epoch", "dd/mm/yyyy dddd", 0},
    {"weekday before epoch", "dddd", -1},
    {"1850", "dd.mm.yyyy hh:nn:ss", -18201.75},
    {"1800 weekday", "ddd dd/mm/yyyy", -36522},
    {"year 1", "dd/mm/yyyy", -693593},
    {"leap day", "d. mmmm yyyy", 36585},
    {"almost midnight", "dd.mm.yyyy hh:nn:ss.zzz", 45322.0 + 86399999.0 / 86400000.0},
    {"separators", "dd/mm/yyyy hh:nn:ss", kJul4},
};

// Builds Pascal assignments that copy every separator, format string, AM/PM string and name array
// of S into Free Pascal's FormatSettings, so the Free Pascal program formats under the same
// settings as ours.
QString SettingsCode(const TFormatSettings &S)
{
  using FpcProgram::PasStr;
  QString c;
  // Writes a character as a Pascal "#code" literal, e.g. '.' as #46, so separators such as the
  // apostrophe need no quoting inside the generated source.
  auto chr = [](QChar AChar) { return QStringLiteral("#%1").arg(AChar.unicode()); };
  c += QStringLiteral("FormatSettings.DecimalSeparator := %1;\n").arg(chr(S.DecimalSeparator));
  c += QStringLiteral("FormatSettings.ThousandSeparator := %1;\n").arg(chr(S.ThousandSeparator));
  c += QStringLiteral("FormatSettings.DateSeparator := %1;\n").arg(chr(S.DateSeparator));
  c += QStringLiteral("FormatSettings.TimeSeparator := %1;\n").arg(chr(S.TimeSeparator));
  c += QStringLiteral("FormatSettings.ShortDateFormat := %1;\n").arg(PasStr(S.ShortDateFormat));
  c += QStringLiteral("FormatSettings.LongDateFormat := %1;\n").arg(PasStr(S.LongDateFormat));
  c += QStringLiteral("FormatSettings.ShortTimeFormat := %1;\n").arg(PasStr(S.ShortTimeFormat));
  c += QStringLiteral("FormatSettings.LongTimeFormat := %1;\n").arg(PasStr(S.LongTimeFormat));
  c += QStringLiteral("FormatSettings.TimeAMString := %1;\n").arg(PasStr(S.TimeAMString));
  c += QStringLiteral("FormatSettings.TimePMString := %1;\n").arg(PasStr(S.TimePMString));
  // Pascal's name arrays are indexed from 1 and ours from 0, hence i + 1; the names are copied in
  // the same order, so each index matches on both sides.
  for (int i = 0; i < 12; ++i) {
    c += QStringLiteral("FormatSettings.ShortMonthNames[%1] := %2;\n")
             .arg(i + 1)
             .arg(PasStr(S.ShortMonthNames[i]));
    c += QStringLiteral("FormatSettings.LongMonthNames[%1] := %2;\n")
             .arg(i + 1)
             .arg(PasStr(S.LongMonthNames[i]));
  }
  for (int i = 0; i < 7; ++i) {
    c += QStringLiteral("FormatSettings.ShortDayNames[%1] := %2;\n")
             .arg(i + 1)
             .arg(PasStr(S.ShortDayNames[i]));
    c += QStringLiteral("FormatSettings.LongDayNames[%1] := %2;\n")
             .arg(i + 1)
             .arg(PasStr(S.LongDayNames[i]));
  }
  return c;
}

} // namespace

// Runs one Free Pascal program in initTestCase for all float, date and currency rows and keeps its
// output. Each data-driven test then compares its own row with the line at the same index.
class FormatFloatDateTime : public QObject
{
  Q_OBJECT

private:
  // One Free Pascal output line per kFloatCases row, in table order; FFpcDate and FFpcCurr do the
  // same for their tables.
  QStringList FFpcFloat;
  QStringList FFpcDate;
  QStringList FFpcCurr;
  // Set when the Free Pascal run failed or its output had the wrong line count. In that case the
  // three lists stay empty, and every comparing test stops on this before indexing them.
  QString FFpcError;

private Q_SLOTS:
  // The program writes the float rows, then the date rows, then the currency rows, one WriteLn
  // each. The slicing at the end relies on exactly that order.
  void initTestCase()
  {
    using namespace FpcProgram;
    // The settings come first, so every WriteLn below formats under them.
    QString body = SettingsCode(DefaultFormatSettings());
    for (const TFloatCase &c : kFloatCases)
      body += QStringLiteral("WriteLn(FormatFloat(%1, %2));\n")
                  .arg(PasStr(QString::fromUtf8(c.Pattern)), PasDouble(c.Value));
    for (const TDateCase &c : kDateCases)
      body += QStringLiteral("WriteLn(FormatDateTime(%1, %2));\n")
                  .arg(PasStr(QString::fromUtf8(c.Pattern)), PasDouble(c.Value));
    for (const TCurrCase &c : kCurrCases)
      body += QStringLiteral("WriteLn(FormatCurr(%1, C(%2)));\n").arg(PasStr(QString::fromUtf8(c.Pattern))).arg(c.Scaled);
    QStringList lines;
    // Declares C, which reinterprets the Int64 as a Currency. On failure, Run fills FFpcError and
    // the lists are left empty.
    if (!Run(QStringLiteral("SysUtils"),
             QStringLiteral("function C(const S: Int64): Currency;\nbegin Move(S, Result, SizeOf(Result)); end;"), body,
             lines, FFpcError))
      return;
    // One extra or missing line would pair every later row with the wrong output. The whole output
    // is therefore refused and shown joined by '|'.
    if (lines.size() != qsizetype(kFloatCases.size() + kDateCases.size() + kCurrCases.size())) {
      FFpcError = QStringLiteral("unexpected output: ") + lines.join(QLatin1Char('|'));
      return;
    }
    FFpcFloat = lines.mid(0, qsizetype(kFloatCases.size()));
    FFpcDate = lines.mid(qsizetype(kFloatCases.size()), qsizetype(kDateCases.size()));
    // mid with no length takes the remaining lines, i.e. the currency rows.
    FFpcCurr = lines.mid(qsizetype(kFloatCases.size() + kDateCases.size()));
  }

  // Rows carry only the index into kCurrCases, so the row name and the expected Free Pascal line
  // stay tied to one table.
  void formatCurrAgainstFpc_data()
  {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(kCurrCases.size()); ++i)
      QTest::newRow(kCurrCases[i].Name) << i;
  }

  void formatCurrAgainstFpc()
  {
    QFETCH(int, index);
    // Checked per row, so a failed Free Pascal run shows its message on each row instead of an
    // out-of-range index.
    QVERIFY2(FFpcError.isEmpty(), qPrintable(FFpcError));
    const TCurrCase &c = kCurrCases[index];
    QCOMPARE(FormatCurr(QString::fromUtf8(c.Pattern), Currency::FromScaled(c.Scaled)), FFpcCurr.at(index));
  }

  // The amounts of the room book as the double the file holds and as the
  // amount it stands for: FormatFloat shows the binary value, FormatCurr the
  // amount; all 19 digits of the largest amount count.
  void formatCurrFromTheExactAmount_data()
  {
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("asFloat");
    QTest::addColumn<QString>("asAmount");
    QTest::newRow("0.005") << 0.005 << "0.01" << "0.01";
    // Where the two columns differ (166.075, 2.675, 1.005), FormatFloat rounded the stored double
    // down, so that double lies below the written half. Currency::FromDouble recovers the
    // four-place amount, which then rounds up.
    QTest::newRow("166.075") << 166.075 << "166.07" << "166.08";
    QTest::newRow("1234.565") << 1234.565 << "1'234.57" << "1'234.57";
    // -0.125 is exact in binary, and both paths round the half away from zero to -0.13.
    QTest::newRow("-0.125") << -0.125 << "-0.13" << "-0.13";
    QTest::newRow("2.675") << 2.675 << "2.67" << "2.68";
    QTest::newRow("1.005") << 1.005 << "1.00" << "1.01";
  }

  void formatCurrFromTheExactAmount()
  {
    QFETCH(double, stored);
    QFETCH(QString, asFloat);
    QFETCH(QString, asAmount);
    QCOMPARE(FormatFloat(QStringLiteral("#,0.00"), stored), asFloat);
    QCOMPARE(FormatCurr(QStringLiteral("#,0.00"), Currency::FromDouble(stored)), asAmount);
  }

  // Formats the two ends of the 64-bit range with all 19 digits and grouping. The smallest ends in
  // 5808, one more in magnitude than the largest's 5807.
  void formatCurrAllDigits()
  {
    const Currency Largest = Currency::FromScaled(std::numeric_limits<qint64>::max());
    const Currency Smallest = Currency::FromScaled(std::numeric_limits<qint64>::min());
    QCOMPARE(FormatCurr(QStringLiteral("#,0.0000"), Largest), QStringLiteral("922'337'203'685'477.5807"));
    QCOMPARE(FormatCurr(QStringLiteral("#,0.0000"), Smallest), QStringLiteral("-922'337'203'685'477.5808"));
    // -40 is -0.0040, which shows as 0.00 in the first section. The zero section is taken, so the
    // text is "null" and shows no minus.
    QCOMPARE(FormatCurr(QStringLiteral("0.00;-0.00;\"null\""), Currency::FromScaled(-40)), QStringLiteral("null"));
  }

  // Same index-only rows as formatCurrAgainstFpc_data, over kFloatCases.
  void formatFloatAgainstFpc_data()
  {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(kFloatCases.size()); ++i)
      QTest::newRow(kFloatCases[i].Name) << i;
  }

  void formatFloatAgainstFpc()
  {
    QFETCH(int, index);
    QVERIFY2(FFpcError.isEmpty(), qPrintable(FFpcError));
    const TFloatCase &c = kFloatCases[index];
    QCOMPARE(FormatFloat(QString::fromUtf8(c.Pattern), c.Value), FFpcFloat.at(index));
  }

  // Same index-only rows, over kDateCases.
  void formatDateTimeAgainstFpc_data()
  {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(kDateCases.size()); ++i)
      QTest::newRow(kDateCases[i].Name) << i;
  }

  void formatDateTimeAgainstFpc()
  {
    QFETCH(int, index);
    QVERIFY2(FFpcError.isEmpty(), qPrintable(FFpcError));
    const TDateCase &c = kDateCases[index];
    QCOMPARE(FormatDateTime(QString::fromUtf8(c.Pattern), c.Value), FFpcDate.at(index));
  }

  // The run-time library picks the section from the value as rounded for the
  // first section, so an amount that shows as zero takes the zero section and
  // shows no minus; Free Pascal picks it from the unrounded sign.
  void formatFloatRoundsBeforeChoosingSection_data()
  {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // 0.001 rounds to 0.00 under the first section, so the empty zero section gives an empty text
    // even though the value is positive.
    QTest::newRow("tiny positive blank") << "0.00;-0.00;\"\"" << 0.001 << "";
    QTest::newRow("tiny negative blank") << "0.00;-0.00;\"\"" << -0.004 << "";
    // With a single section, -0.001 rounds to 0.00 and the minus is dropped.
    QTest::newRow("tiny negative no minus") << "#,0.00" << -0.001 << "0.00";
    QTest::newRow("negative rounds to zero") << "0" << -0.4 << "0";
    // Negative zero counts as zero and shows no minus.
    QTest::newRow("negative zero") << "0.0" << -0.0 << "0.0";
  }

  void formatFloatRoundsBeforeChoosingSection()
  {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(pattern, value), expected);
  }

  // Infinities and NaN give fixed texts and ignore the digits of the pattern.
  void formatFloatSpecialValues()
  {
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::infinity()),
             QStringLiteral("INF"));
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), -std::numeric_limits<double>::infinity()),
             QStringLiteral("-INF"));
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN()),
             QStringLiteral("NAN"));
  }

  void defaultSettingsAreSwissGerman()
  {
    const TFormatSettings &fs = DefaultFormatSettings();
    QCOMPARE(fs.DecimalSeparator, QLatin1Char('.'));
    QCOMPARE(fs.ThousandSeparator, QLatin1Char('\''));
    // Scale of the value: 0.75 of a day is 18 hours.
    const TDateTime d = 45322.0 + 0.75; // Wednesday 31 January 2024, 18:00
    QCOMPARE(FormatDateTime(fs.ShortDateFormat, d), QStringLiteral("31.01.2024"));
    QCOMPARE(FormatDateTime(fs.LongDateFormat, d), QStringLiteral("Mittwoch, 31. Januar 2024"));
    QCOMPARE(FormatDateTime(QStringLiteral("c"), d), QStringLiteral("31.01.2024 18:00:00"));
    // 45354 is 32 days after 45322. The 29 days of February 2024 lead to 29 February, and three
    // more days give 3 March, four weekdays on from Wednesday, so a Sunday.
    QCOMPARE(FormatDateTime(QStringLiteral("ddd d. mmm"), 45354), QStringLiteral("So 3. Mär"));
    // The apostrophe groups the whole digits by threes: 1234567 becomes 1'234'567.
    QCOMPARE(FormatFloat(QStringLiteral("#,0.00"), 1234567.5), QStringLiteral("1'234'567.50"));
  }

  // The settings record is used as given, not the program's.
  void explicitSettings()
  {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.DateSeparator = QLatin1Char('/');
    // The comma and point swap roles: 1234.5 becomes "1.234,50".
    QCOMPARE(FormatFloat(QStringLiteral("#,0.00"), 1234.5, fs), QStringLiteral("1.234,50"));
    QCOMPARE(FormatDateTime(QStringLiteral("dd/mm/yyyy"), 45322, fs),
             QStringLiteral("31/01/2024"));
    // A null thousand separator turns grouping off, even though the pattern has ",".
    fs.ThousandSeparator = QChar();
    QCOMPARE(FormatFloat(QStringLiteral("#,0"), 1234567, fs), QStringLiteral("1234567"));
  }

  // Values with no calendar date must not index the month names out of range.
  void monthNamesWithoutDate_data()
  {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::newRow("mmm NaN") << "mmm" << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("mmmm infinity") << "mmmm" << std::numeric_limits<double>::infinity();
    QTest::newRow("mmm huge") << "mmm" << 1e20;
    QTest::newRow("mmmm huge negative") << "mmmm" << -1e20;
  }

  void monthNamesWithoutDate()
  {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    // Every such value gives an empty text rather than a month name.
    QCOMPARE(FormatDateTime(pattern, value), QString());
  }

  // Values with no calendar day show as zero parts; their day number is
  // never converted to a whole number (a fuzz finding: -6.49e259).
  void valuesWithoutCalendarDay_data()
  {
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("1e20") << 1e20;
    QTest::newRow("-6.49e259") << -6.49088e+259;
    // Large enough to have no calendar day, yet the test expects the same zero parts as the
    // infinite values.
    QTest::newRow("1e11") << 1e11;
  }

  void valuesWithoutCalendarDay()
  {
    QFETCH(double, value);
    // The expected text keeps each field at its pattern width: two digits for day and month, four
    // for the year.
    QCOMPARE(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value), QStringLiteral("00.00.0000 00:00:00"));
  }

  // A date format that names itself stops instead of recursing forever.
  void selfReferringDateFormat()
  {
    TFormatSettings fs = DefaultFormatSettings();
    fs.ShortDateFormat = QStringLiteral("c");
    // "ddddd" expands to ShortDateFormat, here "c", which expands to the short date again. The
    // loop ends with an empty result.
    QCOMPARE(FormatDateTime(QStringLiteral("ddddd"), 45322, fs), QString());
  }
};

TRALO_TEST(FormatFloatDateTime)
#include "tst_FormatFloatDateTime.moc"
