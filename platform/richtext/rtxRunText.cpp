/*
 * Scans text code unit by code unit for what Qt's cursor would take as a paragraph or frame
 * boundary, an object mark or a noncharacter. IsRunText only tests; MakeRunText rewrites, copying
 * only from the first such unit on.
 */
#include "rtxRunText.h"

namespace {

bool IsSpecial(char16_t C)
{
  // Any high surrogate counts, since a noncharacter above the Basic Multilingual Plane shows only
  // in the whole pair.
  return C == u'\r' || C == u'\n' || C == 0x2028 || C == 0x2029 || C == 0xFFFC || (C >= 0xFDD0 && C <= 0xFDEF) ||
         C >= 0xFFFE || QChar::isHighSurrogate(C);
}

} // namespace

bool IsRunText(QStringView AText)
{
  for (const QChar c : AText)
    if (IsSpecial(c.unicode()))
      return false;
  return true;
}

qsizetype MakeRunText(QString &AText)
{
  qsizetype breaks = 0;
  const qsizetype size = AText.size();
  // Most texts hold none of these: they are left as they are.
  qsizetype i = 0;
  for (; i < size; ++i) {
    const char16_t c = AText.at(i).unicode();
    if (c == u'\r' || c == u'\n' || c == 0x2029 || c == 0xFFFC || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE ||
        QChar::isHighSurrogate(c))
      break;
    if (c == 0x2028)
      ++breaks;
  }
  if (i == size)
    return breaks;
  QString out;
  out.reserve(size);
  out.append(QStringView(AText).left(i));
  for (; i < size; ++i) {
    const char16_t c = AText.at(i).unicode();
    // So "a\r\nb\rc" becomes a, break, b, break, c and the call returns 2.
    if (c == u'\r' && i + 1 < size && AText.at(i + 1) == u'\n')
      continue; // the "\n" makes the break
    if (c == u'\r' || c == u'\n' || c == 0x2029 || c == 0x2028) {
      out.append(QChar(QChar::LineSeparator));
      ++breaks;
    } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(AText.at(i + 1).unicode())) {
      const char16_t low = AText.at(i + 1).unicode();
      if (!IsNonCharacter(QChar::surrogateToUcs4(c, low))) {
        out.append(QChar(c));
        out.append(QChar(low));
      }
      ++i;
    } else if (c != 0xFFFC && !IsNonCharacter(c)) {
      out.append(QChar(c));
    }
  }
  AText = out;
  return breaks;
}
