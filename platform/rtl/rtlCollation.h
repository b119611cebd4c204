#pragma once
// The German text order of the data layer, independent of the user's locale:
// the collation DE_CI that the SQLite connections register, the order of a
// dataset's SortOn and the "<"/">" of its filters are all this one.
//
//   GermanCompare(u"Ärger", u"Armut") < 0   (umlauts with their base letter)
//   GermanCompare(u"ÄRGER", u"ärger") == 0  (case never counts)
#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

// <0, 0, >0 as DE_CI orders the two texts: first by the letters alone
// (case and umlaut dots ignored, "ß" as "ss"), then umlauts after their base
// letter; case never counts.
int GermanCompare(QStringView A, QStringView B);
// The same for UTF-8 texts, as SQLite hands them to its collations; a broken
// sequence reads as U+FFFD, as QString::fromUtf8 reads it.
int GermanCompareUtf8(QByteArrayView A, QByteArrayView B);

// The same order where case counts: texts that DE_CI finds equal are told
// apart at their first difference, lower case first. 0 only for equal texts.
int GermanCompareWithCase(QStringView A, QStringView B);

// LIKE with "%" and "_", without regard to case for every letter; AEscape
// (0 for none) makes the next pattern character literal.
bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape = 0);

// A LIKE pattern taken apart once, for matching many texts (a statement
// matches every row against the same pattern). Matching reads the text once,
// from the front, and never goes back: the parts between two "%" are found
// in turn, each at its leftmost place, a part of plain characters by its
// failure table (time linear in the text), a part with "_" by shifting bits
// (the part's length / 64 words per character). Memory is the pattern's.
//
//   const TGermanLikePattern P(u"%müller%");
//   P.Matches(u"Hans MÜLLER AG");              // true
//   P.MatchesUtf8(Bytes, &Stop);               // Stop asked now and then
class TGermanLikePattern
{
public:
  explicit TGermanLikePattern(QStringView APattern, char32_t AEscape = 0);
  static TGermanLikePattern FromUtf8(QByteArrayView APattern, char32_t AEscape = 0);
  char32_t Escape() const { return FEscape; }
  // AStop, when given, is asked every so often while a long text is read;
  // once it answers true the match ends as false (the caller asks it again
  // to tell the two apart).
  bool Matches(QStringView AText, const std::function<bool()> *AStop = nullptr) const;
  bool MatchesUtf8(QByteArrayView AText, const std::function<bool()> *AStop = nullptr) const;

private:
  TGermanLikePattern() = default;
  template <class TSource> void Compile(TSource ASource);
  template <class TChars> bool Match(TChars &AChars, const std::function<bool()> *AStop) const;

  enum TKind { tkChar, tkOne, tkAny };
  struct TToken
  {
    TKind Kind;
    char32_t Char;
  };
  // A run of tokens between two "%" (or the pattern's ends).
  struct TSegment
  {
    size_t First = 0;
    size_t Count = 0;
    bool HasOne = false;
    // Plain characters: the failure function (longest proper border of
    // each prefix), so the search never steps back in the text.
    std::vector<int> Fail;
    // With "_": the bits of the "_" positions, and where each character
    // stands.
    std::vector<quint64> OneMask;
    std::vector<std::pair<char32_t, std::vector<int>>> CharPositions; // sorted by character
  };
  void BuildSegments();
  bool TokenMatches(size_t AToken, char32_t AChar) const
  {
    return FTokens[AToken].Kind == tkOne || FTokens[AToken].Char == AChar;
  }

  std::vector<TToken> FTokens;
  std::vector<TSegment> FSegments;
  bool FAnyAtStart = false; // the pattern starts with "%"
  bool FAnyAtEnd = false;   // ... ends with "%"
  bool FHasAny = false;
  char32_t FEscape = 0;
  bool FValid = true; // false: a trailing escape, which matches nothing
};
