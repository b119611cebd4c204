/*
 * Supplies the run-time library's text helpers: trimming, integer and float reading, ASCII case
 * changes, comparison and quoting. TryStrToFloat first lets ScanDecimalText check the shape of the
 * text, then has the C locale convert it, so the grammar and the rounding come from separate
 * steps.
 */
#include "rtlSysUtils.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

Exception::Exception(const QString &AMessage) : FMessage(AMessage), FUtf8(AMessage.toUtf8()) {}

QString TrimLeft(const QString &S)
{
  qsizetype i = 0;
  // Everything at or below code 32 counts as blank, so tabs, line breaks and NUL go, but a
  // no-break space (160) stays.
  while (i < S.size() && S.at(i).unicode() <= 32)
    ++i;
  return S.mid(i);
}

QString TrimRight(const QString &S)
{
  qsizetype n = S.size();
  while (n > 0 && S.at(n - 1).unicode() <= 32)
    --n;
  return S.left(n);
}

QString Trim(const QString &S) { return TrimLeft(TrimRight(S)); }

bool TryStrToInt(const QString &S, int &AValue)
{
  qsizetype i = 0;
  const qsizetype n = S.size();
  // Only plain spaces are skipped here, unlike Trim, and trailing blanks make the text fail.
  while (i < n && S.at(i) == QLatin1Char(' '))
    ++i;
  bool negative = false;
  if (i < n && (S.at(i) == QLatin1Char('-') || S.at(i) == QLatin1Char('+'))) {
    negative = S.at(i) == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i < n && S.at(i) == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && S.at(i) == QLatin1Char('0') &&
             (S.at(i + 1) == QLatin1Char('x') || S.at(i + 1) == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with nothing after it, such as "-" or "$", is no number.
  if (i >= n)
    return false;
  quint64 value = 0;
  for (; i < n; ++i) {
    const ushort c = S.at(i).unicode();
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * base + digit;
    // Checking after each digit keeps the value well inside 64 bits; anything above 0xFFFFFFFF
    // fails in either base.
    if (value > 0xFFFFFFFFull)
      return false;
  }
  if (base == 10) {
    // A negative decimal may reach 2147483648, so "-2147483648" reads as the smallest int while
    // "2147483648" fails.
    const quint64 limit = negative ? quint64(std::numeric_limits<int>::max()) + 1
                                   : quint64(std::numeric_limits<int>::max());
    if (value > limit)
      return false;
    AValue = negative ? int(-qint64(value)) : int(value);
  } else {
    // Hexadecimal numbers fill all 32 bits, as the run-time library reads them.
    const qint32 v = qint32(quint32(value));
    // Negating in unsigned arithmetic avoids signed overflow: "$FFFFFFFF" gives -1, and
    // "-$80000000" gives the smallest int again.
    AValue = negative ? qint32(quint32(0) - quint32(v)) : v;
  }
  return true;
}

int StrToIntDef(const QString &S, int ADefault)
{
  int v;
  return TryStrToInt(S, v) ? v : ADefault;
}

bool ScanDecimalText(QStringView AText, TDecimalText &AResult, QChar ADecimalSeparator)
{
  // Resetting first means a failed scan leaves no parts from an earlier call.
  AResult = TDecimalText();
  qsizetype i = 0, n = AText.size();
  while (i < n && AText[i].unicode() <= 32)
    ++i;
  while (n > i && AText[n - 1].unicode() <= 32)
    --n;
  if (i < n && (AText[i] == u'-' || AText[i] == u'+')) {
    AResult.Negative = AText[i] == u'-';
    ++i;
  }
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = AText[i];
    if (c >= u'0' && c <= u'9') {
      AResult.Digits += c;
      if (!point)
        ++AResult.IntegerDigits;
    } else if (c == ADecimalSeparator && !point)
      point = true;
    else
      break;
  }
  // Texts such as "", "+" or "." have no digits and fail.
  if (AResult.Digits.isEmpty())
    return false;
  if (i < n && (AText[i] == u'e' || AText[i] == u'E')) {
    ++i;
    bool negative = false;
    if (i < n && (AText[i] == u'-' || AText[i] == u'+')) {
      negative = AText[i] == u'-';
      ++i;
    }
    // An exponent mark with no digits after it, as in "1E" or "1E-", fails.
    if (i >= n)
      return false;
    int exponent = 0;
    for (; i < n && AText[i] >= u'0' && AText[i] <= u'9'; ++i)
      exponent = std::min(exponent * 10 + (AText[i].unicode() - '0'), 1000000);
    AResult.Exponent = negative ? -exponent : exponent;
  }
  // Anything left over fails, so "1.2.3" stops at the second point and is rejected.
  return i == n;
}

bool TryStrToFloat(const QString &S, double &AValue, QChar ADecimalSeparator)
{
  TDecimalText parts;
  if (!ScanDecimalText(S, parts, ADecimalSeparator))
    return false;
  QString text = Trim(S);
  // The scan has already refused any "." when the separator is ",", so after the swap "1,5"
  // becomes "1.5" and only one point remains.
  if (ADecimalSeparator != u'.')
    text.replace(ADecimalSeparator, u'.');
  bool ok = false;
  const double d = QLocale::c().toDouble(text, &ok);
  // Values out of double range are refused rather than passed on as infinity.
  if (!ok || !std::isfinite(d))
    return false;
  AValue = d;
  return true;
}

QString AnsiLowerAscii(const QString &S)
{
  QString r = S;
  for (QChar &c : r)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z')
      c = QChar(c.unicode() + 32);
  return r;
}

QString AnsiUpperAscii(const QString &S)
{
  QString r = S;
  for (QChar &c : r)
    if (c.unicode() >= 'a' && c.unicode() <= 'z')
      c = QChar(c.unicode() - 32);
  return r;
}

int AnsiCompareText(const QString &A, const QString &B)
{
  return QString::localeAwareCompare(A.toCaseFolded(), B.toCaseFolded());
}

bool SameText(const QString &A, const QString &B)
{
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString AnsiQuotedStr(const QString &S, QChar AQuote)
{
  QString r;
  r.reserve(S.size() + 2);
  r += AQuote;
  for (const QChar c : S) {
    r += c;
    // Doubling keeps the quote readable back: "it's" with "'" gives "'it''s'".
    if (c == AQuote)
      r += c;
  }
  r += AQuote;
  return r;
}
