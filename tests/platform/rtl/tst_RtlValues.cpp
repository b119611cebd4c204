// Currency, TDateTime, Windows-1252 and GUID text.
#include "platform/rtl/rtlCodePage.h"
#include "platform/rtl/rtlCurrency.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlGuid.h"
#include "platform/rtl/rtlSysUtils.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>
#include <limits>

class RtlValues : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void currencyFromDouble_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("scaled");
    // 0.03125 is 1/32 and exact in binary, so the product with 10000 is exactly 312.5; ties go to
    // the even neighbour, giving 312.
    QTest::newRow("half down to even") << 0.03125 << qint64(312);
    // 0.09375 × 10000 is exactly 937.5, and the even neighbour is 938, so this row rounds up where
    // the previous one rounded down.
    QTest::newRow("half up to even") << 0.09375 << qint64(938);
    // Negative ties follow the same even rule: −312.5 gives −312, not −313.
    QTest::newRow("negative half down") << -0.03125 << qint64(-312);
    QTest::newRow("negative half up") << -0.09375 << qint64(-938);
    QTest::newRow("exact") << 12.5 << qint64(125000);
    // 0.00004 × 10000 is about 0.4, below the half, so it scales to 0.
    QTest::newRow("below half") << 0.00004 << qint64(0);
    // 0.00005 lies a little above the half; in extended precision the
    // product keeps that, in double it would round to 0.5 and then to 0.
    QTest::newRow("extended precision") << 0.00005 << qint64(1);
    // 0.1 has no exact binary form, yet its scaled value must still come out as exactly 1000.
    QTest::newRow("binary tenth") << 0.1 << qint64(1000);
    // 922337203685477 × 10000 lies 5807 below the qint64 maximum 9223372036854775807, so it still
    // converts without an error.
    QTest::newRow("large") << 922337203685477.0 << qint64(9223372036854770000);
  }

  void currencyFromDouble()
  {
    QFETCH(double, value);
    QFETCH(qint64, scaled);
    // Scaled() is the amount times 10000 as an integer, as in 12.5 → 125000.
    QCOMPARE(Currency::FromDouble(value).Scaled(), scaled);
  }

  void currencyArithmetic()
  {
    Currency sum;
    for (int i = 0; i < 10; ++i)
      sum += Currency::FromDouble(0.1);
    QCOMPARE(sum.Scaled(), qint64(10000));
    sum += Currency::FromDouble(0.03125);
    sum += Currency::FromDouble(0.09375);
    // 10000 + 312 + 938 = 11250.
    QCOMPARE(sum.Scaled(), qint64(11250));
    // 11250 − 20000 = −8750.
    QCOMPARE((sum - Currency::FromDouble(2)).Scaled(), qint64(-8750));
    QCOMPARE((-sum).Scaled(), qint64(-11250));
    // Products are rounded once, half to even.
    QCOMPARE((Currency::FromScaled(1) * Currency::FromScaled(5000)).Scaled(), qint64(0));
    // 3 × 5000 / 10000 = 1.5 scaled units, which rounds to the even 2.
    QCOMPARE((Currency::FromScaled(3) * Currency::FromScaled(5000)).Scaled(), qint64(2));
    // −1.5 scaled units rounds to −2, so the even rule is symmetric about zero.
    QCOMPARE((Currency::FromScaled(-3) * Currency::FromScaled(5000)).Scaled(), qint64(-2));
    // 1.5 × 1.5 = 2.25, which is exact in four places.
    QCOMPARE((Currency::FromScaled(15000) * Currency::FromScaled(15000)).Scaled(), qint64(22500));
    // Multiplying by a double rounds the same way: 10000 × 0.03125 = 312.5 → 312.
    QCOMPARE((Currency::FromScaled(10000) * 0.03125).Scaled(), qint64(312));
    // 10000 / 32 = 312.5 → 312, matching the product above.
    QCOMPARE((Currency::FromScaled(10000) / 32.0).Scaled(), qint64(312));
    // 30000 / 32 = 937.5 → 938.
    QCOMPARE((Currency::FromScaled(30000) / 32.0).Scaled(), qint64(938));
    // A default Currency is zero, and a single scaled unit compares above it.
    QVERIFY(Currency::FromScaled(1) > Currency());
    // Values outside the scaled range, and NaN, raise EConvertError instead of giving a wrapped
    // integer.
    QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromDouble(1e300));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()));
  }

  void currencyText()
  {
    // Trailing zeros of the four places are dropped: 125000 gives "12.5".
    QCOMPARE(Currency::FromDouble(12.5).ToString(), QStringLiteral("12.5"));
    // −0.03125 is stored as −312 after rounding, so the text shows −0.0312 and not −0.03125.
    QCOMPARE(Currency::FromDouble(-0.03125).ToString(), QStringLiteral("-0.0312"));
    QCOMPARE(Currency().ToString(), QStringLiteral("0"));
    // The qint64 minimum has no positive counterpart, so this row checks that the sign and all
    // nineteen digits still come out.
    QCOMPARE(Currency::FromScaled(std::numeric_limits<qint64>::min()).ToString(),
             QStringLiteral("-922337203685477.5808"));
  }

  // Day numbers count from 1899-12-30 as 0; DayOfWeek counts Sunday as 1, so that Saturday is 7.
  void encodeDate_data()
  {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("dayOfWeek");
    QTest::newRow("epoch") << 1899 << 12 << 30 << 0.0 << 7;
    // One day back is −1; the epoch is a Saturday (7), so this day is a Friday (6).
    QTest::newRow("day before") << 1899 << 12 << 29 << -1.0 << 6;
    QTest::newRow("2024") << 2024 << 1 << 31 << 45322.0 << 4;
    // 2000 is a leap year because it is divisible by 400.
    QTest::newRow("leap day") << 2000 << 2 << 29 << 36585.0 << 3;
    QTest::newRow("1800") << 1800 << 1 << 1 << -36522.0 << 4;
    QTest::newRow("year 1") << 1 << 1 << 1 << -693593.0 << 2;
    QTest::newRow("year 9999") << 9999 << 12 << 31 << 2958465.0 << 6;
  }

  void encodeDate()
  {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(double, value);
    QFETCH(int, dayOfWeek);
    // The whole-day value is an exact integer, so an exact comparison of doubles holds.
    QCOMPARE(EncodeDate(year, month, day), value);
    int y, m, d;
    DecodeDate(value, y, m, d);
    QCOMPARE(QDate(y, m, d), QDate(year, month, day));
    QCOMPARE(DayOfWeek(value), dayOfWeek);
    // QDateToDateTime must give the same day number as EncodeDate for the same calendar date.
    QCOMPARE(QDateToDateTime(QDate(year, month, day)), value);
  }

  void encodeRejectsImpossibleValues()
  {
    // v starts at a marker value, so the check after the failed Try calls shows they leave the
    // output untouched.
    TDateTime v = 99;
    // 2023 is not a leap year, so February has no 29th.
    QVERIFY(!TryEncodeDate(2023, 2, 29, v));
    QVERIFY(!TryEncodeDate(0, 1, 1, v));
    QVERIFY(!TryEncodeDate(10000, 1, 1, v));
    // Hour 24 is refused; the day ends at 23:59:59.999.
    QVERIFY(!TryEncodeTime(24, 0, 0, 0, v));
    QCOMPARE(v, 99.0);
    // The Encode forms raise EConvertError where the Try forms return false.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(2024, 13, 1));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(12, 60, 0, 0));
    // Six hours are a quarter of a day: 6 × 3600000 ms / 86400000 ms = 0.25.
    QCOMPARE(EncodeTime(6, 0, 0, 0), 0.25);
    // The last millisecond of a day is 86399999 of 86400000 ms, so its value stays below 1.
    QCOMPARE(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  }

  // Before 1899-12-30 the whole days count back while the fraction still
  // counts forward from midnight.
  void decodeBeforeEpoch_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("expected");
    // The whole part −1 gives 1899-12-29; the fraction 0.25 is read forward from midnight as
    // 06:00.
    QTest::newRow("-1.25") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    // The whole part of −0.5 is 0, so the date is the epoch itself and the 0.5 is noon.
    QTest::newRow("-0.5") << -0.5 << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
    QTest::newRow("-18201.75") << -18201.75 << QDateTime(QDate(1850, 3, 1), QTime(18, 0));
    QTest::newRow("45322.75") << 45322.75 << QDateTime(QDate(2024, 1, 31), QTime(18, 0));
    // 86399999.6 ms rounds to a full 86400000 ms, so the time carries into the next date at
    // midnight instead of showing 24:00.
    QTest::newRow("rounds to next day")
        << 45322.0 + 86399999.6 / 86400000.0 << QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    // Before the epoch the same carry moves one more day back: the whole part −1 plus almost a
    // full day rounds to 1899-12-28 00:00.
    QTest::newRow("negative rounds to next day back")
        << -1.0 - 86399999.6 / 86400000.0 << QDateTime(QDate(1899, 12, 28), QTime(0, 0));
  }

  void decodeBeforeEpoch()
  {
    QFETCH(double, value);
    QFETCH(QDateTime, expected);
    QCOMPARE(DateTimeToQDateTime(value), expected);
    int h, n, s, ms;
    // DecodeTime takes the fraction's magnitude, so −1.25 decodes to 06:00 like the date/time
    // conversion above.
    DecodeTime(value, h, n, s, ms);
    QCOMPARE(QTime(h, n, s, ms), expected.time());
  }

  void roundTripWithQDateTime_data()
  {
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("now-ish") << QDateTime(QDate(2024, 7, 4), QTime(9, 30, 15, 123));
    QTest::newRow("epoch noon") << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
    QTest::newRow("day before epoch") << QDateTime(QDate(1899, 12, 29), QTime(23, 59, 59, 999));
    QTest::newRow("1850") << QDateTime(QDate(1850, 3, 1), QTime(18, 0, 0, 1));
    QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 1));
    QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
  }

  void roundTripWithQDateTime()
  {
    QFETCH(QDateTime, dateTime);
    const TDateTime v = QDateTimeToDateTime(dateTime);
    // Converting to TDateTime and back must keep every millisecond, including at both ends of the
    // year range.
    QCOMPARE(DateTimeToQDateTime(v), dateTime);
    // Before the epoch the time is subtracted, because the fraction points away from zero:
    // DateOf(−1.25) is −1, TimeOf is 0.25, and −1 − 0.25 rebuilds −1.25.
    QCOMPARE(DateOf(v) + (v < 0 ? -TimeOf(v) : TimeOf(v)), v);
  }

  void cp1252AllBytes()
  {
    QByteArray all;
    // Every byte value 0–255 appears once, in order, so the position of each character is its
    // byte.
    for (int b = 0; b < 256; ++b)
      all.append(char(b));
    const QString text = Cp1252ToUnicode(all);
    // Each byte must give exactly one character, with none dropped or merged.
    QCOMPARE(text.size(), 256);
    // Encoding the decoded text gives back every byte, the five undefined ones included.
    QCOMPARE(UnicodeToCp1252(text), all);
    QVERIFY(IsCp1252Representable(text));

    // Python's codec is the independent judge for the 251 defined bytes; the
    // five undefined ones map to the C1 control of the same number.
    QByteArray out, err;
    const QByteArray script =
        "import sys\n"
        "for b in range(256):\n"
        "    try:\n"
        "        print(ord(bytes([b]).decode('cp1252')))\n"
        "    except UnicodeDecodeError:\n"
        "        print(-1)\n";
    // The script is fed on standard input ("-"), and Python must exit with 0.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-")}, &out, &err, script), 0);
    // Trimming drops the final newline, so the split gives exactly one line per byte.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 256);
    for (int b = 0; b < 256; ++b) {
      const int expected = lines.at(b).trimmed().toInt();
      // Python prints −1 for an undefined byte, and for those the expected code is the byte
      // itself.
      QCOMPARE(int(text.at(b).unicode()), expected < 0 ? b : expected);
    }
  }

  void cp850AllBytes()
  {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
      all.append(char(b));
    const QString text = Cp850ToUnicode(all);
    QByteArray out, err;
    // Python writes raw UTF-8 to its stdout buffer, so the console encoding cannot alter the
    // comparison text.
    const QByteArray script = "import sys\nsys.stdout.buffer.write(bytes(range(256)).decode('cp850').encode('utf-8'))\n";
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-")}, &out, &err, script), 0);
    QCOMPARE(text, QString::fromUtf8(out));
    // The literal is split after \xe1 because a hex escape would otherwise swallow the following
    // "e".
    QCOMPARE(Cp850ToUnicode("Gr\x94\xe1" "e \x81\x84\x9b"), QStringLiteral("Größe üäø"));
  }

  void cp1252Unmappable_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("representable");
    QTest::newRow("euro and umlauts") << QStringLiteral("€ äöü ß") << QByteArray("\x80 \xe4\xf6\xfc \xdf")
                                      << true;
    QTest::newRow("quotes") << QStringLiteral("„x“ – …") << QByteArray("\x84x\x93 \x96 \x85") << true;
    // A character outside Windows-1252 becomes '?' and makes the text unrepresentable.
    QTest::newRow("latin extended") << QStringLiteral("Āb") << QByteArray("?b") << false;
    QTest::newRow("greek") << QStringLiteral("Ω") << QByteArray("?") << false;
    // A surrogate pair outside the BMP gives a single '?', not one for each half.
    QTest::newRow("surrogate pair is one character") << QStringLiteral("a😀b") << QByteArray("a?b")
                                                     << false;
    // A lone high surrogate also gives a single '?'.
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                    << QByteArray("a?b") << false;
    // U+0081 encodes back to byte 0x81, the reverse of how the undefined bytes decode.
    QTest::newRow("undefined position kept") << QString(QChar(0x81)) << QByteArray("\x81") << true;
  }

  void cp1252Unmappable()
  {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, representable);
    QCOMPARE(UnicodeToCp1252(text), bytes);
    QCOMPARE(IsCp1252Representable(text), representable);
  }

  void guidText()
  {
    const QUuid id(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
    // GUIDToString writes upper-case hex inside braces, whatever case the input had.
    QCOMPARE(GUIDToString(id), QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"));
    QCOMPARE(StringToGUID(QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}")), id);
    // StringToGUID accepts lower case, although IsGUIDString refuses it.
    QCOMPARE(StringToGUID(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")), id);
    // A missing brace, a non-hex digit or a wrong closing character gives a null QUuid instead of
    // an exception.
    QVERIFY(StringToGUID(QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")).isNull());
    QVERIFY(StringToGUID(QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430CX}")).isNull());
    QVERIFY(StringToGUID(QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8)")).isNull());
    QVERIFY(StringToGUID(QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8X")).isNull());
    // A fresh GUID must be non-null and must round-trip through its own text form.
    const QUuid fresh = NewGUID();
    QVERIFY(!fresh.isNull());
    QVERIFY(IsGUIDString(GUIDToString(fresh)));
    QCOMPARE(StringToGUID(GUIDToString(fresh)), fresh);
  }

  void isGUIDString_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper case") << "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}" << true;
    QTest::newRow("null") << "{00000000-0000-0000-0000-000000000000}" << true;
    // IsGUIDString is stricter than StringToGUID and accepts upper-case hex only.
    QTest::newRow("lower case refused") << "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}" << false;
    QTest::newRow("no braces") << "6BA7B810-9DAD-11D1-80B4-00C04FD430C8" << false;
    // The text must be exactly 38 characters: 32 hex digits, four hyphens and two braces.
    QTest::newRow("37 chars") << "{6BA7B810-9DAD-11D1-80B4-00C04FD430C}" << false;
    QTest::newRow("39 chars") << "{6BA7B810-9DAD-11D1-80B4-00C04FD430C88}" << false;
    QTest::newRow("wrong braces") << "(6BA7B810-9DAD-11D1-80B4-00C04FD430C8)" << false;
    // The hyphens have fixed places after 8, 12, 16 and 20 hex digits; moving one fails even when
    // the length is right.
    QTest::newRow("hyphen moved") << "{6BA7B81-09DAD-11D1-80B4-00C04FD430C8}" << false;
    QTest::newRow("not hex") << "{6BA7B810-9DAD-11D1-80B4-00C04FD430G8}" << false;
    QTest::newRow("blank inside") << "{6BA7B810-9DAD-11D1-80B4 00C04FD430C8}" << false;
    QTest::newRow("empty") << "" << false;
  }

  void isGUIDString()
  {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsGUIDString(text), valid);
  }

  void textHelpers_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    // Leading blanks and a sign are accepted, but a trailing blank refuses the whole text.
    QTest::newRow("leading blanks") << "  -7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    // Both "$" and "0x" mark hexadecimal.
    QTest::newRow("hex dollar") << "$FF" << true << 255;
    QTest::newRow("hex 0x") << "0x10" << true << 16;
    // Hex takes the 32-bit pattern as it stands, so FFFFFFFF reads as −1.
    QTest::newRow("hex full") << "$FFFFFFFF" << true << -1;
    // A minus before hex 80000000 still gives the int minimum, −2147483648.
    QTest::newRow("negative hex min") << "-$80000000" << true << int(0x80000000u);
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    // One above the int maximum is refused instead of wrapping.
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
  }

  void textHelpers()
  {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int v = 0;
    QCOMPARE(TryStrToInt(text, v), ok);
    // On failure the value of v is not checked.
    if (ok)
      QCOMPARE(v, value);
    // StrToIntDef gives the default exactly where TryStrToInt fails.
    QCOMPARE(StrToIntDef(text, -99), ok ? value : -99);
  }

  void trimAndQuote()
  {
    // Trim drops tabs, CR and LF as well as blanks, but keeps the blank between words.
    QCOMPARE(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    QCOMPARE(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    QCOMPARE(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    // The quote character inside the text is doubled, and the whole text is wrapped in quotes.
    QCOMPARE(AnsiQuotedStr(QStringLiteral("it's"), QLatin1Char('\'')), QStringLiteral("'it''s'"));
    // SameText ignores case.
    QVERIFY(SameText(QStringLiteral("DispoGruppe1"), QStringLiteral("Dispogruppe1")));
  }
};

TRALO_TEST(RtlValues)
#include "tst_RtlValues.moc"
