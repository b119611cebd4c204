// Numbers as users type them (TypedNumberText), and numbers as editors show
// them to be typed over (FloatToEditText, FormatFloatForEdit): every text an
// editor shows reads back as the value it was made from.
#include "platform/rtl/rtlFormat.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

namespace {

const char *const SRefused = "refused";

} // namespace

class TypedNumbers : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // "." is always the decimal mark; "'", "’", blanks group thousands; ","
  // alone is the decimal mark; with both, the last one is.
  void typedText_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("plain"); // or "refused"
    const struct
    {
      const char *Typed;
      const char *Plain;
    } Rows[] = {
        // Three decimals are decimals.
        {"12.345", "12.345"},
        {"1.125", "1.125"},
        {"0.125", "0.125"},
        {"23.456", "23.456"},
        {"1.234", "1.234"},
        {"1,125", "1.125"},
        {"1,234", "1.234"},
        // Thousands.
        {"1'234.567", "1234.567"},
        {"1\u2019234.50", "1234.50"},
        {"1 234,50", "1234.50"},
        {"1\u00a0234.50", "1234.50"},
        {"1'234'567", "1234567"},
        {"1'234,5", "1234.5"},
        {"1.234,50", "1234.50"},
        {"1,234.50", "1234.50"},
        {"1.234.567,89", "1234567.89"},
        {"1,234,567.89", "1234567.89"},
        // Plain forms.
        {"38.50", "38.50"},
        {"38,50", "38.50"},
        {"38,5", "38.5"},
        {"  -12.5 ", "-12.5"},
        {"+7", "7"},
        {"-,5", "-0.5"},
        {".5", "0.5"},
        {"0", "0"},
        {"99999999.99", "99999999.99"},
        // Refused.
        {"1.2.3", SRefused},
        {"1,2,3", SRefused},
        {"1,234,567", SRefused},
        {"1.234.567", SRefused},
        {"1.234,5.6", SRefused},
        {"12,34.5", SRefused},
        {"1'23", SRefused},
        {"1'2345", SRefused},
        {"0'123", SRefused},
        {"'123", SRefused},
        {"1'234.567,8", SRefused},
        {"1'234.5'6", SRefused},
        {"38,5 CHF", SRefused},
        {"CHF 38.50", SRefused},
        {"1e5", SRefused},
        {"5.", SRefused},
        {"-", SRefused},
        {"", SRefused},
        {"- 5", SRefused},
        {"1.-5", SRefused},
    };
    for (const auto &R : Rows)
      QTest::newRow(*R.Typed ? R.Typed : "(empty)") << QString::fromUtf8(R.Typed) << QString::fromLatin1(R.Plain);
  }

  void typedText()
  {
    QFETCH(QString, typed);
    QFETCH(QString, plain);
    QString Plain;
    const bool Read = TypedNumberText(typed, Plain);
    if (plain == QLatin1String(SRefused)) {
      QVERIFY2(!Read, qPrintable(Plain));
      double Value;
      QVERIFY(!TypedTextToFloat(typed, Value));
      return;
    }
    QVERIFY(Read);
    QCOMPARE(Plain, plain);
  }

  // What an editor shows reads back as the very same double, with the
  // places the pattern asks for where they suffice.
  void editTextReadsBack_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("twoPlaces");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("0.001") << 0.001 << "0.001" << "0.001" << "0.001";
    QTest::newRow("1.125") << 1.125 << "1.125" << "1.125" << "1.125";
    QTest::newRow("12.345") << 12.345 << "12.345" << "12.345" << "12.345";
    QTest::newRow("23.456") << 23.456 << "23.456" << "23.456" << "23.456";
    QTest::newRow("1234.5678") << 1234.5678 << "1234.5678" << "1234.5678" << "1'234.5678";
    QTest::newRow("99999999.99") << 99999999.99 << "99999999.99" << "99999999.99" << "99'999'999.99";
    QTest::newRow("38.5") << 38.5 << "38.5" << "38.50" << "38.50";
    QTest::newRow("-0.125") << -0.125 << "-0.125" << "-0.125" << "-0.125";
    QTest::newRow("binary sum") << 0.1 + 0.2 << "0.30000000000000004" << "0.30000000000000004"
                                << "0.30000000000000004";
    QTest::newRow("tiny") << 1e-7 << "0.0000001" << "0.0000001" << "0.0000001";
    QTest::newRow("large") << 1e20 << "100000000000000000000" << "100000000000000000000" << "100000000000000000000";
  }

  void editTextReadsBack()
  {
    QFETCH(double, value);
    QFETCH(QString, plain);
    QFETCH(QString, twoPlaces);
    QFETCH(QString, grouped);
    QCOMPARE(FloatToEditText(value), plain);
    QCOMPARE(FormatFloatForEdit(QStringLiteral("0.00"), value), twoPlaces);
    QCOMPARE(FormatFloatForEdit(QStringLiteral("#,0.00"), value), grouped);
    for (const QString &Shown : {plain, twoPlaces, grouped}) {
      double Read = 0;
      QVERIFY2(TypedTextToFloat(Shown, Read), qPrintable(Shown));
      QCOMPARE(Read, value);
    }
  }
};

TRALO_TEST(TypedNumbers)
#include "tst_TypedNumbers.moc"
