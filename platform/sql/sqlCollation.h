#pragma once
// German text comparison for SQLite connections: the collation DE_CI
// (GermanCompare: letters without case, umlauts sorted with their base
// letter, "ß" as "ss") and a LIKE that ignores case for every letter,
// umlauts included (GermanLike). The built-in NOCASE and LIKE fold only A-Z.
// Both are registered on every connection when it opens; the DDL never
// names DE_CI, so other programs can still read the files.
#include "platform/rtl/rtlCollation.h"

#include <QString>
#include <functional>

struct sqlite3;

// The collation's name, for "ORDER BY x COLLATE DE_CI".
inline QString GermanCollationName()
{
  return QStringLiteral("DE_CI");
}

// Registers DE_CI and the LIKE functions (2 and 3 arguments) on ADB. LIKE
// reads its text once, whatever the pattern; AStop, when given, is asked
// while it reads a long one, and true ends the statement with
// SQLITE_INTERRUPT (the connection's progress handler, which must outlive
// ADB). False when the engine refuses.
bool RegisterGermanTextFunctions(sqlite3 *ADB, const std::function<bool()> *AStop = nullptr);
