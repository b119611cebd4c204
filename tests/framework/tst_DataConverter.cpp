/*
 * Tests the `conv` text conversions: doubles to and from a text of at most 15 significant digits,
 * `TDateTime` values to and from an ISO-style date text, and byte streams to and from base64 text,
 * with or without compression. Most checks pair a `*_data` slot that fills a table with a slot
 * that fetches each row and compares one call's result. Round-trip slots feed one function's
 * output into its inverse. The stream slots also check how the target ends up. Its earlier content
 * goes, its position is set back to 0, and a failing decode leaves it empty rather than holding
 * the old bytes.
 */
#include "TraloTest.h"

#include "framework/ubfwCompression.h"
#include "framework/ubfwDataConverter.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <cmath>
#include <limits>

class DataConverter : public QObject
{
  Q_OBJECT

private:
  // Builds 3000 bytes from a mixing formula, then a run of 500 'a'. The result is long enough to
  // pass any usual base64 line-wrap width, and the run gives the compressor a stretch it can
  // shrink.
  static QByteArray SampleBytes()
  {
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
      data.append(char((i * 7 + i / 13) & 0xFF));
    data.append(QByteArray(500, 'a'));
    return data;
  }

private Q_SLOTS:
  // The rows lay down the format. Values whose magnitude, after rounding to 15 significant digits,
  // lies from 1E-5 up to below 1E15 are written in fixed notation; all others use a mantissa, 'E'
  // and an exponent with no plus sign and no leading zeros. Negative zero loses its sign.
  void FloatToText_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("1.5") << 1.5 << "1.5";
    QTest::newRow("100") << 100.0 << "100";
    QTest::newRow("1e15-1") << 1e15 - 1 << "999999999999999";
    QTest::newRow("1e15") << 1e15 << "1E15";
    // 123456789012345678 has 18 digits; rounding to 15 gives mantissa 1.23456789012346 with
    // exponent 17.
    QTest::newRow("18 digits") << 123456789012345678.0 << "1.23456789012346E17";
    QTest::newRow("0.00001") << 0.00001 << "0.00001";
    QTest::newRow("0.000001") << 0.000001 << "1E-6";
    QTest::newRow("1.5E-7") << 1.5e-7 << "1.5E-7";
    QTest::newRow("-1.5") << -1.5 << "-1.5";
    QTest::newRow("-0.000001") << -0.000001 << "-1E-6";
    QTest::newRow("-1e15") << -1e15 << "-1E15";
    QTest::newRow("-18 digits") << -123456789012345678.0 << "-1.23456789012346E17";
    // 0.1 + 0.2 is stored as 0.30000000000000004; rounding to 15 digits leaves 0.3.
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("round up at 15th digit") << 1.23456789012345678 << "1.23456789012346";
    // Rounding to 15 digits turns this into 1000000000000000, so the notation must be chosen after
    // rounding, and this value takes the scientific form.
    QTest::newRow("round into 1E15") << 999999999999999.9 << "1E15";
    // Likewise rounding lifts the value to exactly 1E-5, the lowest magnitude that stays fixed.
    QTest::newRow("round up to 0.00001") << 0.0000099999999999999999 << "0.00001";
    // Leading zeros do not count as significant digits: all 15 digits are kept after 0.000.
    QTest::newRow("small fixed") << 0.000123456789012345678 << "0.000123456789012346";
    QTest::newRow("two thirds") << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("15 digits with fraction") << 12345678901234.5 << "12345678901234.5";
    QTest::newRow("binary fraction") << 1234567.125 << "1234567.125";
    QTest::newRow("1E100") << 1e100 << "1E100";
    QTest::newRow("1E-300") << 1e-300 << "1E-300";
    QTest::newRow("max double") << std::numeric_limits<double>::max() << "1.79769313486232E308";
  }

  void FloatToText()
  {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(conv::FloatToText(value), text);
  }

  // Values that are not finite get upper-case names, with a sign only for negative infinity.
  void FloatToTextNotFinite()
  {
    QCOMPARE(conv::FloatToText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    QCOMPARE(conv::FloatToText(std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
    QCOMPARE(conv::FloatToText(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
  }

  // Accepted texts: an optional sign, a leading or trailing point, either case of 'E', an exponent
  // sign, and blanks around the number. Everything else falls back to the default. That covers a
  // comma, a separator, trailing letters, the words inf and nan, hex, and a value beyond double
  // range.
  void TextToFloatDef_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Must equal the default passed in `TextToFloatDef`, because the rejected rows expect it back.
    const double def = -42.25;
    QTest::newRow("1.5") << "1.5" << 1.5;
    QTest::newRow("negative") << "-2" << -2.0;
    QTest::newRow("plus sign") << "+7.5" << 7.5;
    QTest::newRow("scientific") << "1.5E-7" << 1.5e-7;
    QTest::newRow("lower-case exponent") << "2e3" << 2000.0;
    QTest::newRow("exponent with plus") << "1E+15" << 1e15;
    QTest::newRow("blanks around") << "  3.25 " << 3.25;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "1." << 1.0;
    QTest::newRow("empty") << "" << def;
    QTest::newRow("comma") << "1,5" << def;
    QTest::newRow("thousands") << "1'000" << def;
    QTest::newRow("letters") << "abc" << def;
    QTest::newRow("trailing letters") << "12abc" << def;
    QTest::newRow("lone point") << "." << def;
    QTest::newRow("exponent without digits") << "1E" << def;
    QTest::newRow("inf") << "inf" << def;
    QTest::newRow("nan") << "nan" << def;
    // Too large for a double; rejected rather than read as infinity.
    QTest::newRow("overflow") << "1E400" << def;
    QTest::newRow("hex") << "0x10" << def;
  }

  void TextToFloatDef()
  {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(conv::TextToFloatDef(text, -42.25), value);
  }

  void FloatRoundTrip_data()
  {
    QTest::addColumn<double>("value");
    QTest::newRow("pi") << 3.14159265358979;
    QTest::newRow("small") << 1.5e-7;
    QTest::newRow("large") << 1.23456789012346e17;
    QTest::newRow("negative") << -0.000123456;
    QTest::newRow("1e15-1") << 1e15 - 1;
  }

  void FloatRoundTrip()
  {
    QFETCH(double, value);
    const QString text = conv::FloatToText(value);
    // Each value here has at most 15 significant digits, so the text written keeps all of it.
    QCOMPARE(conv::TextToFloatDef(text, 0), value);
  }

  // A `TDateTime` counts days from 1899-12-30 (the "day zero" row), and the fraction is the time
  // of day. Exact midnight is written as the date with a trailing 'T' and no time.
  void DateTimeRoundTrip_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const TDateTime day = EncodeDate(2024, 1, 31);
    QTest::newRow("exact midnight") << day << "2024-01-31T";
    // One minute after midnight keeps its time: a date-time field must not lose it.
    QTest::newRow("00:01:00") << day + EncodeTime(0, 1, 0, 0) << "2024-01-31T00:01:00";
    QTest::newRow("00:00:01") << day + EncodeTime(0, 0, 1, 0) << "2024-01-31T00:00:01";
    QTest::newRow("13:05:09") << day + EncodeTime(13, 5, 9, 0) << "2024-01-31T13:05:09";
    QTest::newRow("23:59:59") << day + EncodeTime(23, 59, 59, 0) << "2024-01-31T23:59:59";
    QTest::newRow("leap day") << EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 0)
                              << "2024-02-29T12:00:00";
    QTest::newRow("day zero") << 0.0 << "1899-12-30T";
    // -1.25 gives day -1, which is 1899-12-29. The quarter day is read as a positive fraction, so
    // the time is 06:00:00, not 18:00.
    QTest::newRow("before day zero") << -1.25 << "1899-12-29T06:00:00";
    // Years below 1000 are padded to four digits.
    QTest::newRow("year below 1000") << EncodeDate(999, 5, 6) << "0999-05-06T";
    QTest::newRow("year 9999") << EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)
                               << "9999-12-31T23:59:59";
  }

  void DateTimeRoundTrip()
  {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(conv::DateTimeToText(value), text);
    // -7 never comes back, since every row is valid text.
    QCOMPARE(conv::TextToDateTimeDef(text, -7), value);
  }

  void DateTimeToTextDropsMilliseconds()
  {
    const TDateTime day = EncodeDate(2024, 1, 31);
    // Milliseconds are cut off, not rounded: 999 ms still reads :09.
    QCOMPARE(conv::DateTimeToText(day + EncodeTime(13, 5, 9, 999)), QStringLiteral("2024-01-31T13:05:09"));
    // Not exactly midnight, so the time is written even though it reads as 00:00:00.
    QCOMPARE(conv::DateTimeToText(day + EncodeTime(0, 0, 0, 400)), QStringLiteral("2024-01-31T00:00:00"));
    // Reading back gives the bare day, so the 400 ms are gone for good.
    QCOMPARE(conv::TextToDateTimeDef(QStringLiteral("2024-01-31T00:00:00"), -7), day);
  }

  void DateTimeToTextOutOfRange()
  {
    // NaN and day counts far outside any four-digit year give empty text.
    QCOMPARE(conv::DateTimeToText(std::numeric_limits<double>::quiet_NaN()), QString());
    QCOMPARE(conv::DateTimeToText(1e12), QString());
    QCOMPARE(conv::DateTimeToText(-1e12), QString());
  }

  // The date needs ten characters and must be a real calendar date with year 1 or later. The
  // character after it may be 'T' or a blank, and anything after the seconds is ignored. A time
  // that is short or not numeric is dropped and the date kept. A numeric time out of range, such
  // as hour 25 or minute 60, rejects the whole text.
  void TextToDateTimeDef_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    const double def = 12345.5;
    const TDateTime day = EncodeDate(2024, 1, 31);
    QTest::newRow("empty") << "" << def;
    QTest::newRow("nine characters") << "2024-01-3" << def;
    QTest::newRow("date only") << "2024-01-31" << day;
    QTest::newRow("time cut short") << "2024-01-31T13:05" << day;
    QTest::newRow("blank instead of T") << "2024-01-31 13:05:09" << day + EncodeTime(13, 5, 9, 0);
    QTest::newRow("longer text") << "2024-01-31T13:05:09.123Z" << day + EncodeTime(13, 5, 9, 0);
    QTest::newRow("letters in date") << "abcd-ef-gh" << def;
    QTest::newRow("month 13") << "2024-13-01" << def;
    QTest::newRow("30 February") << "2024-02-30" << def;
    QTest::newRow("year 0") << "0000-01-01" << def;
    QTest::newRow("hour 25") << "2024-01-31T25:00:00" << def;
    QTest::newRow("letters in time") << "2024-01-31Txx:yy:zz" << day;
    QTest::newRow("minute 60") << "2024-01-31T10:60:00" << def;
  }

  void TextToDateTimeDef()
  {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(conv::TextToDateTimeDef(text, 12345.5), value);
  }

  void StreamToTextPlain_data()
  {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("Hello") << QByteArray("Hello") << "SGVsbG8=";
    QTest::newRow("two pad") << QByteArray("Hi") << "SGk=";
    QTest::newRow("no pad") << QByteArray("abc") << "YWJj";
    // These bytes encode to '+' and '/', which shows the standard alphabet is used and not the URL
    // one.
    QTest::newRow("high bytes") << QByteArray("\xFB\xFF\xBF", 3) << "+/+/";
  }

  void StreamToTextPlain()
  {
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QBuffer buffer;
    buffer.setData(data);
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    // The whole stream counts, wherever its position is.
    buffer.seek(buffer.size());
    QCOMPARE(conv::StreamToText(&buffer, false), text);
    // The byte-array overload gives the same text.
    QCOMPARE(conv::StreamToText(data, false), text);

    QBuffer target;
    // The target starts longer than any decoded row, so stale bytes would show if it were not
    // truncated.
    target.setData(QByteArray("older and longer content"));
    QVERIFY(target.open(QIODevice::ReadWrite));
    // Returns the number of decoded bytes written.
    QCOMPARE(conv::TextToStream(text, &target, false), int(data.size()));
    QCOMPARE(target.data(), data);
    // The target is left at position 0 so the caller can read the result straight away.
    QCOMPARE(target.pos(), qint64(0));
  }

  void LongTextHasNoLineBreaks()
  {
    const QString text = conv::StreamToText(SampleBytes(), false);
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QVERIFY(!text.contains(QLatin1Char('\r')));
    // Same text as Qt's base64, which has no line breaks; 3500 bytes give 4668 characters on a
    // single line.
    QCOMPARE(text, QString::fromLatin1(SampleBytes().toBase64()));
  }

  void TextToStreamAcceptsWrappedText()
  {
    QByteArray data;
    // CR and LF inside the text are skipped while decoding, so wrapped text decodes as well.
    QCOMPARE(conv::TextToStream(QStringLiteral("SGVs\r\nbG8=\n"), data, false), 5);
    QCOMPARE(data, QByteArray("Hello"));
  }

  // Characters outside the standard alphabet raise `EConvertError`. That includes the URL-safe '-'
  // and '_' and a pad before the end.
  void TextToStreamRejectsForeignCharacters_data()
  {
    QTest::addColumn<QString>("text");
    QTest::newRow("punctuation") << "SGVs*bG8=";
    QTest::newRow("umlaut") << QString::fromUtf8("SGVsbG8ä");
    QTest::newRow("url alphabet") << "-_-_";
    QTest::newRow("pad in the middle") << "SG=VsbG8";
  }

  void TextToStreamRejectsForeignCharacters()
  {
    QFETCH(QString, text);
    QBuffer target;
    target.setData(QByteArray("old"));
    QVERIFY(target.open(QIODevice::ReadWrite));
    QVERIFY_THROWS_EXCEPTION(EConvertError, conv::TextToStream(text, &target, false));
    // Even a failed decode clears the target; its old content is not kept.
    QCOMPARE(target.data(), QByteArray());
  }

  void TextToStreamTruncatesFile()
  {
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(QByteArray(100, 'x'));
    QCOMPARE(conv::TextToStream(QStringLiteral("SGVsbG8="), &file, false), 5);
    // The file held 100 bytes before and is cut down to the 5 decoded ones.
    QCOMPARE(file.size(), qint64(5));
    // `readAll` reads from the current position, which `TextToStream` left at 0.
    QCOMPARE(file.readAll(), QByteArray("Hello"));
  }

  void CompressedRoundTrip_data()
  {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("short") << QByteArray("Hello, Hello, Hello");
    QTest::newRow("sample") << SampleBytes();
    QTest::newRow("one byte") << QByteArray("x");
  }

  void CompressedRoundTrip()
  {
    QFETCH(QByteArray, data);
    QBuffer source;
    source.setData(data);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString text = conv::StreamToText(&source, true);
    // With compression, the text is base64 of exactly what `TbfwCompressionStream::Compress`
    // returns for the data.
    QCOMPARE(QByteArray::fromBase64(text.toLatin1()), TbfwCompressionStream::Compress(data));

    QBuffer target;
    target.setData(QByteArray("stale"));
    QVERIFY(target.open(QIODevice::ReadWrite));
    // The count returned is the size after decompression, not the size of the decoded compressed
    // block.
    QCOMPARE(conv::TextToStream(text, &target, true), int(data.size()));
    QCOMPARE(target.data(), data);
  }

  void CompressedEmptyStream()
  {
    // Empty input gives empty text even with compression on. Empty text decodes to 0 bytes and
    // clears the target.
    QCOMPARE(conv::StreamToText(QByteArray(), true), QString());
    QByteArray data("old");
    QCOMPARE(conv::TextToStream(QString(), data, true), 0);
    QCOMPARE(data, QByteArray());
  }

  void CompressedCorruptStream()
  {
    // A size field that promises far more than the data holds.
    const QByteArray corrupt("\xFF\xFF\xFF\x7F\x01\x02\x03", 7);
    QBuffer target;
    target.setData(QByteArray("old"));
    QVERIFY(target.open(QIODevice::ReadWrite));
    QVERIFY_THROWS_EXCEPTION(ECorruptFile, conv::TextToStream(QString::fromLatin1(corrupt.toBase64()),
                                                              &target, true));
    // A decompression failure raises `ECorruptFile` and still leaves the target empty.
    QCOMPARE(target.data(), QByteArray());
  }
};

TRALO_TEST(DataConverter)
#include "tst_DataConverter.moc"
