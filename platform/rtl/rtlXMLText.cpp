#include "platform/rtl/rtlXMLText.h"

namespace {

// A UTF-16 unit that XML 1.0 refuses on its own; surrogates are judged in
// pairs by the caller.
bool IsBadUnit(char16_t AUnit)
{
  if (AUnit < 0x20)
    return AUnit != u'\t' && AUnit != u'\n' && AUnit != u'\r';
  return AUnit == 0xFFFE || AUnit == 0xFFFF;
}

// The length of the valid part at the start of AText.
qsizetype ValidPrefix(const char16_t *AText, qsizetype ASize)
{
  for (qsizetype i = 0; i < ASize; ++i) {
    const char16_t c = AText[i];
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < ASize && QChar::isLowSurrogate(AText[i + 1])) {
        ++i;
        continue;
      }
      return i;
    }
    if (QChar::isLowSurrogate(c) || IsBadUnit(c))
      return i;
  }
  return ASize;
}

} // namespace

QString XMLSafeText(const QString &AText)
{
  const auto *src = reinterpret_cast<const char16_t *>(AText.utf16());
  const qsizetype size = AText.size();
  qsizetype i = ValidPrefix(src, size);
  if (i == size)
    return AText;
  QString r = AText;
  auto *d = reinterpret_cast<char16_t *>(r.data());
  while (i < size) {
    d[i] = u' ';
    ++i;
    i += ValidPrefix(d + i, size - i);
  }
  return r;
}
