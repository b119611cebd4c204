/*
 * Converts between Windows-1252 bytes and UTF-16 strings. Bytes below 0x80 and from 0xA0 up equal
 * their code points; the 32 bytes 0x80..0x9F go through the kHigh table in both directions.
 * Decoding is a direct lookup per byte, while encoding and the representability check go through
 * ToCp1252, which searches that table.
 */
#include "rtlCodePage.h"

#include <array>

namespace {

// 0x80..0x9F; the five undefined positions map to the C1 control of the same
// number, as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns the byte or -1; a match at table index i gives byte 0x80 + i.
int ToCp1252(char16_t c)
{
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c)
      return 0x80 + i;
  return -1;
}

} // namespace

QString Cp1252ToUnicode(const QByteArray &ABytes)
{
  // There is exactly one character per byte, so the buffer is sized up front and filled through
  // data().
  QString r(ABytes.size(), Qt::Uninitialized);
  QChar *out = r.data();
  for (const char ch : ABytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
  }
  return r;
}

QByteArray UnicodeToCp1252(const QString &AText)
{
  QByteArray r;
  r.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t c = AText.at(i).unicode();
    // A surrogate pair is one character and becomes one "?".
    if (QChar::isHighSurrogate(c) && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate())
      ++i;
    const int b = ToCp1252(c);
    // Characters without a byte, lone surrogates included, become '?'.
    r.append(b < 0 ? '?' : char(b));
  }
  return r;
}

bool IsCp1252Representable(const QString &AText)
{
  // Checks UTF-16 units one by one, so any surrogate makes the text unrepresentable.
  for (const QChar c : AText)
    if (ToCp1252(c.unicode()) < 0)
      return false;
  return true;
}
