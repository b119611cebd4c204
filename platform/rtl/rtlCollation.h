#pragma once
// The German text order of the data layer, independent of the user's locale:
// the collation DE_CI that the SQLite connections register, the order of a
// dataset's SortOn and the "<"/">" of its filters are all this one.
//
//   GermanCompare(u"Ärger", u"Armut") < 0   (umlauts with their base letter)
//   GermanCompare(u"ÄRGER", u"ärger") == 0  (case never counts)
#include <QStringView>

// <0, 0, >0 as DE_CI orders the two texts: first by the letters alone
// (case and umlaut dots ignored, "ß" as "ss"), then umlauts after their base
// letter; case never counts.
int GermanCompare(QStringView A, QStringView B);

// The same order where case counts: texts that DE_CI finds equal are told
// apart at their first difference, lower case first. 0 only for equal texts.
int GermanCompareWithCase(QStringView A, QStringView B);

// LIKE with "%" and "_", without regard to case for every letter; AEscape
// (0 for none) makes the next pattern character literal.
bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape = 0);
