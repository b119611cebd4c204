#pragma once
// German text comparison for SQLite connections: the collation DE_CI
// (letters without case, umlauts sorted with their base letter, "ß" as
// "ss") and a LIKE that ignores case for every letter, umlauts included.
// The built-in NOCASE and LIKE fold only A-Z. Both are registered on every
// connection when it opens; the DDL never names DE_CI, so other programs
// can still read the files.
#include <QString>
#include <QStringView>

struct sqlite3;

// The collation's name, for "ORDER BY x COLLATE DE_CI".
inline QString GermanCollationName()
{
  return QStringLiteral("DE_CI");
}

// Registers DE_CI and the LIKE functions (2 and 3 arguments) on ADB. False
// when the engine refuses.
bool RegisterGermanTextFunctions(sqlite3 *ADB);

// <0, 0, >0 as DE_CI orders the two texts: first by the letters alone
// (case and umlaut dots ignored), then umlauts after their base letter;
// case never counts.
int GermanCompare(QStringView A, QStringView B);

// LIKE with "%" and "_", without regard to case for every letter; AEscape
// (0 for none) makes the next pattern character literal.
bool GermanLike(QStringView APattern, QStringView AText, char32_t AEscape = 0);
