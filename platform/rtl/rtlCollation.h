#pragma once
// The German text order of the data layer, independent of the user's locale:
// the collation DE_CI that the SQLite connections register, the order of a
// dataset's SortOn and the "<"/">" of its filters are all this one.
//
//   GermanCompare(u"Ärger", u"Armut") < 0   (umlauts with their base letter)
//   GermanCompare(u"ÄRGER", u"ärger") == 0  (case never counts)
#include <QByteArrayView>
#include <QStringView>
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
// matches every row against the same pattern).
class TGermanLikePattern
{
public:
  explicit TGermanLikePattern(QStringView APattern, char32_t AEscape = 0);
  static TGermanLikePattern FromUtf8(QByteArrayView APattern, char32_t AEscape = 0);
  char32_t Escape() const { return FEscape; }
  bool Matches(QStringView AText) const;
  bool MatchesUtf8(QByteArrayView AText) const;

private:
  TGermanLikePattern() = default;
  template <class TSource> void Compile(TSource ASource);
  bool MatchFolded(const std::u32string &AText) const;

  enum TKind { tkChar, tkOne, tkAny };
  struct TToken
  {
    TKind Kind;
    char32_t Char;
  };
  std::vector<TToken> FTokens;
  char32_t FEscape = 0;
  bool FValid = true; // false: a trailing escape, which matches nothing
};
