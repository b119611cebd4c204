#include "rtlCollation.h"

#include <QChar>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace {

// The base letter of a precomposed character ("Ü" -> "U"), the character
// itself otherwise.
char32_t Decomposed(char32_t AChar)
{
  if (AChar < 0x80)
    return AChar;
  const QString d = QChar::decomposition(AChar);
  if (d.isEmpty() || QChar::decompositionTag(AChar) != QChar::Canonical)
    return AChar;
  const char32_t first = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                                    : char32_t(d.at(0).unicode());
  return Decomposed(first);
}

// Sorting compares texts millions of times: the Latin letters come from a
// table built when the program loads instead of a decomposition per
// character (and without a guard per call).
constexpr char32_t kTableSize = 0x250;
const std::array<char32_t, kTableSize> GBaseLetters = [] {
  std::array<char32_t, kTableSize> t{};
  for (char32_t c = 0; c < kTableSize; ++c)
    t[c] = Decomposed(c);
  return t;
}();

char32_t BaseLetter(char32_t AChar)
{
  if (AChar < 0x80)
    return AChar;
  return AChar < kTableSize ? GBaseLetters[AChar] : Decomposed(AChar);
}

char32_t Fold(char32_t AChar)
{
  if (AChar < 0x80)
    return (AChar >= 'A' && AChar <= 'Z') ? AChar + 32 : AChar;
  return QChar::toCaseFolded(AChar);
}

// The code points of a text one by one, without copying it.
class TCodePoints
{
public:
  explicit TCodePoints(QStringView AText) : FText(AText) {}
  bool Next(char32_t &AChar)
  {
    if (FPos >= FText.size())
      return false;
    const QChar c = FText[FPos++];
    if (c.isHighSurrogate() && FPos < FText.size() && FText[FPos].isLowSurrogate())
      AChar = QChar::surrogateToUcs4(c, FText[FPos++]);
    else
      AChar = c.unicode();
    return true;
  }

private:
  QStringView FText;
  qsizetype FPos = 0;
};

// The same for UTF-8 bytes; a broken sequence reads as U+FFFD.
class TUtf8CodePoints
{
public:
  explicit TUtf8CodePoints(QByteArrayView AText)
      : FPos(reinterpret_cast<const unsigned char *>(AText.data())), FEnd(FPos + AText.size())
  {
  }
  bool Next(char32_t &AChar)
  {
    if (FPos >= FEnd)
      return false;
    const unsigned char c = *FPos;
    if (c < 0x80) {
      ++FPos;
      AChar = c;
      return true;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      ++FPos;
      AChar = 0xFFFD;
      return true;
    }
    int j = 1;
    for (; j <= extra && FPos + j < FEnd && (FPos[j] & 0xC0) == 0x80; ++j)
      cp = (cp << 6) | (FPos[j] & 0x3F);
    if (j <= extra) {
      FPos += j;
      AChar = 0xFFFD;
      return true;
    }
    FPos += extra + 1;
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    const bool valid = cp >= smallest[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    AChar = valid ? cp : char32_t(0xFFFD);
    return true;
  }

private:
  const unsigned char *FPos;
  const unsigned char *FEnd;
};

// Primary form: base letters without case, "ß" as "ss".
template <class TChars> class TPrimary
{
public:
  explicit TPrimary(TChars AChars) : FChars(AChars) {}
  bool Next(char32_t &AChar)
  {
    if (FPendingS) {
      FPendingS = false;
      AChar = 's';
      return true;
    }
    char32_t c;
    if (!FChars.Next(c))
      return false;
    const char32_t f = Fold(c);
    if (f == 0xDF || f == 0x1E9E) {
      FPendingS = true;
      AChar = 's';
    } else
      AChar = Fold(BaseLetter(f));
    return true;
  }

private:
  TChars FChars;
  bool FPendingS = false;
};

// Secondary form: letters without case, umlauts kept.
template <class TChars> class TSecondary
{
public:
  explicit TSecondary(TChars AChars) : FChars(AChars) {}
  bool Next(char32_t &AChar)
  {
    if (!FChars.Next(AChar))
      return false;
    AChar = Fold(AChar);
    return true;
  }

private:
  TChars FChars;
};

// Compares two sequences unit by unit; the shorter one first when one is
// the start of the other.
template <class TSequence> int CompareSequences(TSequence A, TSequence B)
{
  for (;;) {
    char32_t a = 0, b = 0;
    const bool hasA = A.Next(a), hasB = B.Next(b);
    if (!hasA || !hasB)
      return int(hasA) - int(hasB);
    if (a != b)
      return a < b ? -1 : 1;
  }
}

template <class TChars> int CompareGerman(TChars A, TChars B)
{
  const int c = CompareSequences(TPrimary<TChars>(A), TPrimary<TChars>(B));
  if (c != 0)
    return c;
  return CompareSequences(TSecondary<TChars>(A), TSecondary<TChars>(B));
}

// The folded text a pattern is matched against; kept per thread, since a
// statement matches row after row.
std::u32string &MatchBuffer()
{
  thread_local std::u32string buffer;
  return buffer;
}

} // namespace

int GermanCompare(QStringView A, QStringView B)
{
  return CompareGerman(TCodePoints(A), TCodePoints(B));
}

int GermanCompareUtf8(QByteArrayView A, QByteArrayView B)
{
  return CompareGerman(TUtf8CodePoints(A), TUtf8CodePoints(B));
}

int GermanCompareWithCase(QStringView A, QStringView B)
{
  const int c = GermanCompare(A, B);
  if (c != 0)
    return c;
  // Equal but for case: the first character that differs decides, the one
  // that is already in folded (lower) form first.
  TCodePoints ia(A), ib(B);
  for (;;) {
    char32_t a = 0, b = 0;
    const bool hasA = ia.Next(a), hasB = ib.Next(b);
    if (!hasA || !hasB)
      return int(hasA) - int(hasB);
    if (a == b)
      continue;
    const bool lowerA = Fold(a) == a, lowerB = Fold(b) == b;
    if (lowerA != lowerB)
      return lowerA ? -1 : 1;
    return a < b ? -1 : 1;
  }
}

template <class TSource> void TGermanLikePattern::Compile(TSource ASource)
{
  std::u32string pat;
  for (char32_t c; ASource.Next(c);)
    pat.push_back(c);
  FTokens.reserve(pat.size());
  for (size_t i = 0; i < pat.size(); ++i) {
    const char32_t c = pat[i];
    if (FEscape && c == FEscape) {
      // A trailing escape matches nothing, as in SQLite.
      if (i + 1 >= pat.size()) {
        FValid = false;
        return;
      }
      FTokens.push_back({tkChar, Fold(pat[++i])});
    } else if (c == '%') {
      if (FTokens.empty() || FTokens.back().Kind != tkAny)
        FTokens.push_back({tkAny, 0});
    } else if (c == '_')
      FTokens.push_back({tkOne, 0});
    else
      FTokens.push_back({tkChar, Fold(c)});
  }
}

TGermanLikePattern::TGermanLikePattern(QStringView APattern, char32_t AEscape) : FEscape(AEscape)
{
  Compile(TCodePoints(APattern));
}

TGermanLikePattern TGermanLikePattern::FromUtf8(QByteArrayView APattern, char32_t AEscape)
{
  TGermanLikePattern p;
  p.FEscape = AEscape;
  p.Compile(TUtf8CodePoints(APattern));
  return p;
}

bool TGermanLikePattern::MatchFolded(const std::u32string &AText) const
{
  if (!FValid)
    return false;
  // Greedy matching with one back-up point per "%": linear in practice.
  size_t t = 0, p = 0;
  size_t starP = size_t(-1), starT = 0;
  while (t < AText.size()) {
    if (p < FTokens.size() && FTokens[p].Kind == tkAny) {
      starP = p++;
      starT = t;
    } else if (p < FTokens.size() && (FTokens[p].Kind == tkOne || FTokens[p].Char == AText[t])) {
      ++p;
      ++t;
    } else if (starP != size_t(-1)) {
      p = starP + 1;
      t = ++starT;
    } else
      return false;
  }
  while (p < FTokens.size() && FTokens[p].Kind == tkAny)
    ++p;
  return p == FTokens.size();
}

bool TGermanLikePattern::Matches(QStringView AText) const
{
  std::u32string &txt = MatchBuffer();
  txt.clear();
  TCodePoints chars(AText);
  for (char32_t c; chars.Next(c);)
    txt.push_back(Fold(c));
  return MatchFolded(txt);
}

bool TGermanLikePattern::MatchesUtf8(QByteArrayView AText) const
{
  std::u32string &txt = MatchBuffer();
  txt.clear();
  TUtf8CodePoints chars(AText);
  for (char32_t c; chars.Next(c);)
    txt.push_back(Fold(c));
  return MatchFolded(txt);
}

bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape)
{
  return TGermanLikePattern(APattern, AEscape).Matches(AText);
}
