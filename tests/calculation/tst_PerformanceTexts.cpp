// Performance texts of the service-list grids: what a typed text means, how
// a stored performance is shown and edited, and the cell hint.
#include "calculation/uRichtleistungBerechnen.h"
#include "tests/testmain/TraloTest.h"

namespace {
// A default QVariant is invalid and marks "no value". Parse checks validity before content, so a
// missing value and a stored 0 count as different.
const QVariant Null;
// Every time text ends in "/ 20" plus this unit, so each sample time reads as per 20 m².
const QString M2 = QStringLiteral("m²");
} // namespace

class PerformanceTexts : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Each row gives a typed text, the kind, value and count parsing should yield, and the display
  // (false) and edit (true) texts. Kind 1 rows are guidelines in m²/h. Kind 2 and 3 rows are times
  // in minutes, and kind 3 also carries a count.
  void Parse_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    // The value is the total in minutes: 2 times 1.5 gives 3.0. The count 2 is kept, so both texts
    // show the factor again.
    QTest::newRow("repeated time") << QStringLiteral("2 * 0:01:30") << QVariant(3) << QVariant(3.0) << QVariant(2.0)
                                   << QStringLiteral("2 * 00:01:30 / 20") + M2 << QStringLiteral("2 * 00:01:30");
    // 1 minute 30 seconds is 1.5 minutes. A plain time leaves the count invalid.
    QTest::newRow("minutes and seconds") << QStringLiteral("1:30") << QVariant(2) << QVariant(1.5) << Null
                                         << QStringLiteral("00:01:30 / 20") + M2 << QStringLiteral("00:01:30");
    // Surrounding spaces are ignored, and the shown time is padded to two digits per part.
    QTest::newRow("hours, minutes, seconds") << QStringLiteral(" 0:01:30 ") << QVariant(2) << QVariant(1.5) << Null
                                             << QStringLiteral("00:01:30 / 20") + M2 << QStringLiteral("00:01:30");
    // Seconds are the two characters after the colon.
    QTest::newRow("seconds cut to two places") << QStringLiteral("1:305") << QVariant(2) << QVariant(1.5) << Null
                                               << QStringLiteral("00:01:30 / 20") + M2 << QStringLiteral("00:01:30");
    // 25 hours are 1500 minutes. The shown clock keeps only hours modulo 24, so it reads 01:00:00
    // while the value stays 1500.
    QTest::newRow("a day and an hour") << QStringLiteral("25:00:00") << QVariant(2) << QVariant(1500.0) << Null
                                       << QStringLiteral("01:00:00 / 20") + M2 << QStringLiteral("01:00:00");
    // The non-numeric count is dropped, so the value is the time alone and the count stays
    // invalid.
    QTest::newRow("count that is no number") << QStringLiteral("x * 0:02:00") << QVariant(2) << QVariant(2.0) << Null
                                             << QStringLiteral("00:02:00 / 20") + M2 << QStringLiteral("00:02:00");
    // Nine-digit hours (a fuzz finding: hours times 60 overflowed).
    QTest::newRow("hours of nine digits") << QStringLiteral("122020700:00:00") << QVariant(2) << QVariant(7321242000.0)
                                          << Null << QStringLiteral("20:00:00 / 20") + M2 << QStringLiteral("20:00:00");
    // A count too small to divide by again (a fuzz finding) is no count.
    QTest::newRow("count below the smallest normal number")
        << QStringLiteral("1E-0320*1:3") << QVariant(2) << QVariant(1.05) << Null << QStringLiteral("00:01:03 / 20") + M2
        << QStringLiteral("00:01:03");
    // A bare number is kind 1. The display has two decimals and the unit; the edit text is the
    // number as typed.
    QTest::newRow("guideline") << QStringLiteral("12.5") << QVariant(1) << QVariant(12.5) << Null
                               << QStringLiteral("12.50 m²/h") << QStringLiteral("12.5");
    // The display groups thousands with an apostrophe, and the edit text does not.
    QTest::newRow("guideline with thousands") << QStringLiteral("1234.5") << QVariant(1) << QVariant(1234.5) << Null
                                              << QStringLiteral("1'234.50 m²/h") << QStringLiteral("1234.5");
    // Text that is no number and a zero both give kind 1 with no value. Both show as 0.00 m²/h and
    // edit as 0.
    QTest::newRow("no number") << QStringLiteral("abc") << QVariant(1) << Null << Null << QStringLiteral("0.00 m²/h")
                               << QStringLiteral("0");
    QTest::newRow("zero") << QStringLiteral("0") << QVariant(1) << Null << Null << QStringLiteral("0.00 m²/h")
                          << QStringLiteral("0");
    // Blank text gives no kind and empty texts, yet parsing still reports success.
    QTest::newRow("empty") << QStringLiteral("  ") << Null << Null << Null << QString() << QString();
  }

  // ParseLeistungText must return true for every row. Each out variant is compared by content only
  // when the expected one is valid.
  void Parse()
  {
    QFETCH(QString, text);
    QFETCH(QVariant, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, count);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QVariant k, v, c;
    QVERIFY(ParseLeistungText(text, k, v, c));
    QCOMPARE(k.isValid(), kind.isValid());
    if (kind.isValid())
      QCOMPARE(k.toInt(), kind.toInt());
    QCOMPARE(v.isValid(), value.isValid());
    if (value.isValid())
      QCOMPARE(v.toDouble(), value.toDouble());
    QCOMPARE(c.isValid(), count.isValid());
    if (count.isValid())
      QCOMPARE(c.toDouble(), count.toDouble());
    // Both texts are formatted from the parsed parts, not the row data, so every row checks the
    // full round trip.
    QCOMPARE(FormatLeistungText(k, v, c, false), display);
    QCOMPARE(FormatLeistungText(k, v, c, true), edit);
  }

  // A hint shows both views, the guideline in m²/h and the sample time per 20 m². A count adds a
  // bracketed line with the repeated form.
  void Hint_data()
  {
    QTest::addColumn<QVariant>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QString>("hint");
    const QString rl = QStringLiteral("Richtleistung: ");
    const QString ma = QStringLiteral("\r\nMusteraufwand: ");
    // 120 m²/h means 20 m² take 20/120 h, which is 10 minutes.
    QTest::newRow("guideline") << QVariant(1) << QVariant(120.0) << Null
                               << rl + QStringLiteral("120.00 m²/h") + ma + QStringLiteral("00:10:00 / 20") + M2;
    // 1.5 minutes per 20 m² is 20 × 60 / 1.5 = 800 m²/h.
    QTest::newRow("sample time") << QVariant(2) << QVariant(1.5) << Null
                                 << rl + QStringLiteral("800.00 m²/h") + ma + QStringLiteral("00:01:30 / 20") + M2;
    // The total of 3.0 minutes gives 400 m²/h and 00:03:00. The bracket line splits it by the
    // count, 3.0 / 2 = 1.5 minutes, shown as 2 * 00:01:30.
    QTest::newRow("repeated time") << QVariant(3) << QVariant(3.0) << QVariant(2.0)
                                   << rl + QStringLiteral("400.00 m²/h") + ma + QStringLiteral("00:03:00 / 20") + M2 +
                                          QStringLiteral("\r\n(2 * 00:01:30 / 20") + M2 + QStringLiteral(")");
    // A zero count gives zero for both figures and drops the bracket line, although the value is
    // 3.0.
    QTest::newRow("repeated without count") << QVariant(3) << QVariant(3.0) << QVariant(0.0)
                                            << rl + QStringLiteral("0.00 m²/h") + ma + QStringLiteral("00:00:00 / 20") + M2;
    // A zero time yields zeros for both figures, not a division by zero.
    QTest::newRow("no time") << QVariant(2) << QVariant(0.0) << Null
                             << rl + QStringLiteral("0.00 m²/h") + ma + QStringLiteral("00:00:00 / 20") + M2;
    // Without a kind the hint is empty, whatever the value.
    QTest::newRow("no kind") << Null << QVariant(5.0) << Null << QString();
  }

  void Hint()
  {
    QFETCH(QVariant, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, count);
    QFETCH(QString, hint);
    QCOMPARE(FormatLeistungHint(kind, value, count), hint);
  }
};

// The generated moc file is included below because the Q_OBJECT class is declared in this source
// file.
TRALO_TEST(PerformanceTexts)
#include "tst_PerformanceTexts.moc"
