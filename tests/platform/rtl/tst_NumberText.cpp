// Number texts: StrToFloat and StrToCurr, the latter also compared with Free
// Pascal's TryStrToCurr, and Currency arithmetic at its limits.
#include "FpcProgram.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlSysUtils.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>
#include <limits>
#include <vector>

namespace {

// As Currency these are 922337203685477.5807 and -922337203685477.5808.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Ok is the expected success, and Scaled the expected amount times 10,000 when Ok is true.
// AsFreePascal set to false keeps a row out of the Free Pascal comparison only.
struct TCurrencyCase
{
  const char *Name;
  const char *Text;
  bool Ok;
  qint64 Scaled;
  // Free Pascal parts from Delphi on a few texts: it reads "." and "e5" as
  // 0 and "1e+" as 1, and it refuses a text above the limit before
  // rounding it into the range.
  bool AsFreePascal = true;
};

// Texts are rounded to four places, with ties to even at the fifth. 0.00025 is 2.5 units and
// 0.00015 is 1.5 units, so both give 2, and -0.00005 (-0.5 units) gives 0. "just below the half"
// has more digits than a double holds, so only an exact decimal reading yields 0. 1e15 times
// 10,000 is 1e19, above kMax.
const TCurrencyCase kCurrencyCases[] = {
    {"tie down to even", "0.00025", true, 2},
    {"tie up to even", "0.00015", true, 2},
    {"tie on the fourth decimal", "0.12345", true, 1234},
    {"tie up", "0.12355", true, 1236},
    {"negative tie", "-0.12345", true, -1234},
    {"negative half to zero", "-0.00005", true, 0},
    {"just above the half", "0.000050000001", true, 1},
    {"just below the half", "0.00004999999999999999999999", true, 0},
    {"plus sign", "+7", true, 70000},
    {"no whole digits", ".5", true, 5000},
    {"no decimals", "5.", true, 50000},
    {"blanks around", " 12.5 ", true, 125000},
    {"exponent", "1.5e3", true, 15000000},
    {"exponent with sign", "1.5E+3", true, 15000000},
    {"negative exponent", "12345e-4", true, 12345},
    {"tiny by exponent", "1e-5", true, 0},
    {"many digits", "123456789.123456789123456789", true, 1234567891235},
    {"leading zeros", "000000000000000000000001.5", true, 15000},
    {"zero with a huge exponent", "0e999999999", true, 0},
    {"huge negative exponent", "1e-999999999", true, 0},
    {"largest", "922337203685477.5807", true, kMax},
    {"largest after rounding down", "922337203685477.58074", true, kMax, false},
    {"rounds beyond the largest", "922337203685477.58075", false, 0},
    {"beyond the largest", "922337203685477.5808", false, 0},
    {"smallest", "-922337203685477.5808", true, kMin},
    {"beyond the smallest", "-922337203685477.5809", false, 0},
    {"ten to the fifteen", "1e15", false, 0},
    {"huge exponent", "1e999999999", false, 0},
    {"empty", "", false, 0},
    {"sign only", "-", false, 0},
    {"point only", ".", false, 0, false},
    {"exponent only", "e5", false, 0, false},
    {"exponent without digits", "1e", false, 0},
    {"exponent sign without digits", "1e+", false, 0, false},
    {"thousands separator", "1'000.5", false, 0},
    {"comma", "1,5", false, 0},
    {"two points", "1.2.3", false, 0},
    {"letters behind", "12a", false, 0},
    {"hexadecimal", "0x10", false, 0},
    {"nan", "nan", false, 0},
    {"inf", "inf", false, 0},
};

} // namespace

class NumberText : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void currencyFromText_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("scaled");
    for (const TCurrencyCase &c : kCurrencyCases)
      QTest::newRow(c.Name) << QString::fromLatin1(c.Text) << c.Ok << c.Scaled;
  }
  void currencyFromText()
  {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, scaled);
    // Seeded with 99 so the test can see that a failed parse leaves the target unchanged.
    Currency c = Currency::FromScaled(99);
    QCOMPARE(Currency::TryFromString(text, c), ok);
    if (ok) {
      QCOMPARE(c.Scaled(), scaled);
      // FromString must agree with TryFromString on success and throw EConvertError where it
      // fails.
      QCOMPARE(Currency::FromString(text).Scaled(), scaled);
    } else {
      QCOMPARE(c.Scaled(), qint64(99)); // left alone
      QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromString(text));
    }
  }

  void currencyFromTextWithDecimalComma()
  {
    // -0,00015 is -1.5 units and rounds to even, giving -2. The comma is the decimal separator
    // only because it is passed here.
    QCOMPARE(Currency::FromString(QStringLiteral("-0,00015"), QLatin1Char(',')).Scaled(), qint64(-2));
    Currency c;
    // With a comma as separator, a point is not accepted.
    QVERIFY(!Currency::TryFromString(QStringLiteral("0.5"), c, QLatin1Char(',')));
  }

  void currencyFromTextAsFreePascal()
  {
    // Free Pascal's StrToCurr reads the decimal text exactly as Delphi's
    // does; every case must come out the same.
    std::vector<const TCurrencyCase *> cases;
    for (const TCurrencyCase &c : kCurrencyCases)
      if (c.AsFreePascal)
        cases.push_back(&c);
    // A Pascal constant array holding the texts of the selected rows, indexed from 0 to count - 1.
    QString decl = QStringLiteral("const T: array[0..%1] of string = (").arg(cases.size() - 1);
    for (size_t i = 0; i < cases.size(); ++i)
      decl += (i ? QStringLiteral(", ") : QString()) + FpcProgram::PasStr(QString::fromLatin1(cases[i]->Text));
    decl += QStringLiteral(");\nvar i: Integer; c: Currency;");
    // The decimal separator is set to '.' because every text uses a point. Each text prints
    // CurrToStr of the result or '-' on failure.
    const QString body = QStringLiteral("FormatSettings.DecimalSeparator := '.';\n"
                                        "for i := 0 to High(T) do\n"
                                        "  if TryStrToCurr(T[i], c) then WriteLn(CurrToStr(c)) else WriteLn('-');");
    QStringList lines;
    QString error;
    QVERIFY2(FpcProgram::Run(QStringLiteral("SysUtils"), decl, body, lines, error), qPrintable(error));
    QCOMPARE(lines.size(), qsizetype(cases.size()));
    QStringList differences;
    for (size_t i = 0; i < cases.size(); ++i) {
      const TCurrencyCase &c = *cases[i];
      Currency ours;
      // Our side is printed the same way, ToString or "-", so the two lines compare as text.
      const QString mine = Currency::TryFromString(QString::fromLatin1(c.Text), ours) ? ours.ToString() : QStringLiteral("-");
      // All differing rows are collected, so one run reports every mismatch rather than only the
      // first.
      if (lines[qsizetype(i)] != mine)
        differences << QStringLiteral("%1: fpc %2, ours %3").arg(c.Name, lines[qsizetype(i)], mine);
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral("; "))));
  }

  void currencyArithmeticRefusesOverflow()
  {
    const Currency max = Currency::FromScaled(kMax), min = Currency::FromScaled(kMin);
    const Currency unit = Currency::FromScaled(1);
    // The intermediate max - unit stays in range, so the round trip returns kMax.
    QCOMPARE((max - unit + unit).Scaled(), kMax);
    QVERIFY_THROWS_EXCEPTION(EConvertError, max + unit);
    QVERIFY_THROWS_EXCEPTION(EConvertError, min - unit);
    // -min has no positive 64-bit counterpart.
    QVERIFY_THROWS_EXCEPTION(EConvertError, -min);
    QVERIFY_THROWS_EXCEPTION(EConvertError, min - max);
    Currency sum = max;
    QVERIFY_THROWS_EXCEPTION(EConvertError, sum += unit);
    QCOMPARE(sum.Scaled(), kMax); // unchanged
    Currency low = min;
    QVERIFY_THROWS_EXCEPTION(EConvertError, low -= unit);
    // FromScaled(20000) is 2.0000, so this and the next line both double the maximum.
    QVERIFY_THROWS_EXCEPTION(EConvertError, max * Currency::FromScaled(20000));
    QVERIFY_THROWS_EXCEPTION(EConvertError, max * 2.0);
    // 922337203685477 times 10,000 is 9223372036854770000, which is within kMax; 922337203685478
    // would be 9223372036854780000, beyond it.
    QCOMPARE(Currency::FromInteger(922337203685477).Scaled(), qint64(9223372036854770000));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromInteger(922337203685478));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromInteger(-922337203685478));
  }

  void floatFromText_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.25" << true << 12.25;
    QTest::newRow("sign and exponent") << "-1.5e3" << true << -1500.0;
    QTest::newRow("blanks around") << " 7 " << true << 7.0;
    QTest::newRow("no whole digits") << ".5" << true << 0.5;
    // The largest finite double parses exactly, while 1e400 overflows and is refused.
    QTest::newRow("largest double") << "1.7976931348623157e308" << true << std::numeric_limits<double>::max();
    QTest::newRow("beyond a double") << "1e400" << false << 0.0;
    // Not numbers for the run-time library, although C reads them.
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("NaN") << "NaN" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("minus inf") << "-inf" << false << 0.0;
    QTest::newRow("plus INF") << "+INF" << false << 0.0;
    QTest::newRow("infinity") << "infinity" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x1p3" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
  }
  void floatFromText()
  {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Seeded with -1 so the test can see that a refused text leaves the output unchanged.
    double d = -1;
    QCOMPARE(TryStrToFloat(text, d), ok);
    QCOMPARE(d, ok ? value : -1.0);
  }
};

TRALO_TEST(NumberText)
#include "tst_NumberText.moc"
