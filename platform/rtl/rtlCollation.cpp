#include "rtlCollation.h"

#include <QChar>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace {

// Code points of a text, surrogate pairs joined.
void ToUcs4(QStringView AText, std::u32string &AOut)
{
  AOut.clear();
  AOut.reserve(size_t(AText.size()));
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText[i];
    if (c.isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate()) {
      AOut.push_back(QChar::surrogateToUcs4(c, AText[i + 1]));
      ++i;
    } else
      AOut.push_back(c.unicode());
  }
}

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
// table built once instead of a decomposition per character.
char32_t BaseLetter(char32_t AChar)
{
  constexpr char32_t kTableSize = 0x250;
  if (AChar < 0x80)
    return AChar;
  if (AChar < kTableSize) {
    static const std::array<char32_t, kTableSize> table = [] {
      std::array<char32_t, kTableSize> t{};
      for (char32_t c = 0; c < kTableSize; ++c)
        t[c] = Decomposed(c);
      return t;
    }();
    return table[AChar];
  }
  return Decomposed(AChar);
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

// Primary form: base letters without case, "ß" as "ss".
class TPrimary
{
public:
  explicit TPrimary(QStringView AText) : FChars(AText) {}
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
  TCodePoints FChars;
  bool FPendingS = false;
};

// Secondary form: letters without case, umlauts kept.
class TSecondary
{
public:
  explicit TSecondary(QStringView AText) : FChars(AText) {}
  bool Next(char32_t &AChar)
  {
    if (!FChars.Next(AChar))
      return false;
    AChar = Fold(AChar);
    return true;
  }

private:
  TCodePoints FChars;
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

} // namespace

int GermanCompare(QStringView A, QStringView B)
{
  const int c = CompareSequences(TPrimary(A), TPrimary(B));
  if (c != 0)
    return c;
  return CompareSequences(TSecondary(A), TSecondary(B));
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

bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape)
{
  enum TKind { tkChar, tkOne, tkAny };
  struct TToken
  {
    TKind Kind;
    char32_t Char;
  };
  std::u32string pat, txt;
  ToUcs4(APattern, pat);
  ToUcs4(AText, txt);
  std::vector<TToken> tokens;
  tokens.reserve(pat.size());
  for (size_t i = 0; i < pat.size(); ++i) {
    const char32_t c = pat[i];
    if (AEscape && c == AEscape) {
      // A trailing escape matches nothing, as in SQLite.
      if (i + 1 >= pat.size())
        return false;
      tokens.push_back({tkChar, Fold(pat[++i])});
    } else if (c == '%') {
      if (tokens.empty() || tokens.back().Kind != tkAny)
        tokens.push_back({tkAny, 0});
    } else if (c == '_')
      tokens.push_back({tkOne, 0});
    else
      tokens.push_back({tkChar, Fold(c)});
  }
  for (char32_t &c : txt)
    c = Fold(c);
  // Greedy matching with one back-up point per "%": linear in practice.
  size_t t = 0, p = 0;
  size_t starP = size_t(-1), starT = 0;
  while (t < txt.size()) {
    if (p < tokens.size() && tokens[p].Kind == tkAny) {
      starP = p++;
      starT = t;
    } else if (p < tokens.size() && (tokens[p].Kind == tkOne || tokens[p].Char == txt[t])) {
      ++p;
      ++t;
    } else if (starP != size_t(-1)) {
      p = starP + 1;
      t = ++starT;
    } else
      return false;
  }
  while (p < tokens.size() && tokens[p].Kind == tkAny)
    ++p;
  return p == tokens.size();
}
