#include "rtlCollation.h"

#include <QChar>
#include <QString>
#include <algorithm>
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

// Scratch of a match, kept per thread: a statement matches row after row.
struct TMatchScratch
{
  std::vector<quint64> Shifted;
  std::vector<quint64> State;
  std::u32string Ring;
};

TMatchScratch &MatchScratch()
{
  thread_local TMatchScratch scratch;
  return scratch;
}

// Work (characters, or words of bits) between two questions to a caller's
// stop function: a few milliseconds at most.
constexpr qint64 kStopInterval = qint64(1) << 16;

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

void TGermanLikePattern::BuildSegments()
{
  FHasAny = false;
  FSegments.clear();
  for (size_t i = 0; i < FTokens.size();) {
    if (FTokens[i].Kind == tkAny) {
      FHasAny = true;
      ++i;
      continue;
    }
    TSegment s;
    s.First = i;
    while (i < FTokens.size() && FTokens[i].Kind != tkAny) {
      s.HasOne = s.HasOne || FTokens[i].Kind == tkOne;
      ++i;
    }
    s.Count = i - s.First;
    if (!s.HasOne) {
      // Longest proper border of every prefix.
      s.Fail.assign(s.Count, 0);
      for (size_t k = 1, b = 0; k < s.Count; ++k) {
        while (b > 0 && FTokens[s.First + k].Char != FTokens[s.First + b].Char)
          b = size_t(s.Fail[b - 1]);
        if (FTokens[s.First + k].Char == FTokens[s.First + b].Char)
          ++b;
        s.Fail[k] = int(b);
      }
    } else {
      s.OneMask.assign((s.Count + 63) / 64, 0);
      std::vector<std::pair<char32_t, int>> chars;
      for (size_t k = 0; k < s.Count; ++k) {
        if (FTokens[s.First + k].Kind == tkOne)
          s.OneMask[k >> 6] |= quint64(1) << (k & 63);
        else
          chars.emplace_back(FTokens[s.First + k].Char, int(k));
      }
      std::sort(chars.begin(), chars.end());
      for (const auto &[ch, at] : chars) {
        if (s.CharPositions.empty() || s.CharPositions.back().first != ch)
          s.CharPositions.emplace_back(ch, std::vector<int>());
        s.CharPositions.back().second.push_back(at);
      }
    }
    FSegments.push_back(std::move(s));
  }
  FAnyAtStart = !FTokens.empty() && FTokens.front().Kind == tkAny;
  FAnyAtEnd = !FTokens.empty() && FTokens.back().Kind == tkAny;
}

TGermanLikePattern::TGermanLikePattern(QStringView APattern, char32_t AEscape) : FEscape(AEscape)
{
  Compile(TCodePoints(APattern));
  BuildSegments();
}

TGermanLikePattern TGermanLikePattern::FromUtf8(QByteArrayView APattern, char32_t AEscape)
{
  TGermanLikePattern p;
  p.FEscape = AEscape;
  p.Compile(TUtf8CodePoints(APattern));
  p.BuildSegments();
  return p;
}

template <class TChars> bool TGermanLikePattern::Match(TChars &AChars, const std::function<bool()> *AStop) const
{
  if (!FValid)
    return false;
  qint64 work = 0;
  auto stopped = [&](qint64 AWork) {
    work += AWork;
    if (work < kStopInterval)
      return false;
    work = 0;
    return AStop && *AStop && (*AStop)();
  };
  char32_t c;
  size_t seg = 0;
  // Without "%" the pattern is one part that is the whole text; else the
  // part before the first "%" stands at the start.
  if (!FAnyAtStart && !FSegments.empty()) {
    const TSegment &s = FSegments.front();
    for (size_t i = 0; i < s.Count; ++i)
      if (!AChars.Next(c) || !TokenMatches(s.First + i, Fold(c)) || stopped(1))
        return false;
    seg = 1;
  }
  if (!FHasAny)
    return !AChars.Next(c);
  // The parts between two "%", each at its leftmost place after the last.
  TMatchScratch &scratch = MatchScratch();
  const size_t middleEnd = FAnyAtEnd ? FSegments.size() : FSegments.size() - 1;
  for (; seg < middleEnd; ++seg) {
    const TSegment &s = FSegments[seg];
    bool found = false;
    if (!s.HasOne) {
      size_t j = 0;
      while (!found && AChars.Next(c)) {
        const char32_t f = Fold(c);
        while (j > 0 && FTokens[s.First + j].Char != f)
          j = size_t(s.Fail[j - 1]);
        if (FTokens[s.First + j].Char == f)
          ++j;
        found = j == s.Count;
        if (stopped(1))
          return false;
      }
    } else {
      // Bit k of the state: the last k + 1 characters match the part's
      // first k + 1 tokens.
      const size_t words = s.OneMask.size();
      std::vector<quint64> &shifted = scratch.Shifted;
      std::vector<quint64> &state = scratch.State;
      shifted.assign(words, 0);
      state.assign(words, 0);
      const size_t last = s.Count - 1;
      while (!found && AChars.Next(c)) {
        const char32_t f = Fold(c);
        quint64 carry = 1;
        for (size_t w = 0; w < words; ++w) {
          shifted[w] = (state[w] << 1) | carry;
          carry = state[w] >> 63;
          state[w] = shifted[w] & s.OneMask[w];
        }
        const auto it = std::lower_bound(s.CharPositions.begin(), s.CharPositions.end(), f,
                                         [](const auto &AEntry, char32_t AChar) { return AEntry.first < AChar; });
        qint64 cost = qint64(words);
        if (it != s.CharPositions.end() && it->first == f) {
          for (int at : it->second)
            state[size_t(at) >> 6] |= shifted[size_t(at) >> 6] & (quint64(1) << (at & 63));
          cost += qint64(it->second.size());
        }
        found = (state[last >> 6] >> (last & 63)) & 1;
        if (stopped(cost))
          return false;
      }
    }
    if (!found)
      return false;
  }
  if (FAnyAtEnd)
    return true;
  // The part after the last "%" stands at the end: the last characters
  // read are kept in a ring.
  const TSegment &s = FSegments.back();
  std::u32string &ring = scratch.Ring;
  ring.assign(s.Count, 0);
  size_t n = 0;
  while (AChars.Next(c)) {
    ring[n % s.Count] = Fold(c);
    ++n;
    if (stopped(1))
      return false;
  }
  if (n < s.Count)
    return false;
  for (size_t i = 0; i < s.Count; ++i)
    if (!TokenMatches(s.First + i, ring[(n + i) % s.Count]))
      return false;
  return true;
}

bool TGermanLikePattern::Matches(QStringView AText, const std::function<bool()> *AStop) const
{
  TCodePoints chars(AText);
  return Match(chars, AStop);
}

bool TGermanLikePattern::MatchesUtf8(QByteArrayView AText, const std::function<bool()> *AStop) const
{
  TUtf8CodePoints chars(AText);
  return Match(chars, AStop);
}

bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape)
{
  return TGermanLikePattern(APattern, AEscape).Matches(AText);
}
