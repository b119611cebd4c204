#pragma once
// Text as a run of a document may hold it. Qt's text cursor starts a
// paragraph at every line end and at U+2029 and a frame at U+FDD0 and
// U+FDD1, so text read from a stored document never reaches it with those:
// line ends ("\r\n", "\r", "\n") and U+2029 become line breaks (U+2028),
// which a reader counts as runs like its other line breaks; object marks
// (U+FFFC) and noncharacters (U+FDD0 to U+FDEF, U+FFFE and U+FFFF of every
// plane) are dropped.
//
//   QString Text = ...;
//   if (!Budget.AddRuns(MakeRunText(Text))) return Refuse(Budget.Detail());
//   Cursor.insertText(Text, Format);
#include <QString>

// Rewrites AText in place; returns the number of line breaks it then holds.
qsizetype MakeRunText(QString &AText);

// True when MakeRunText would leave AText as it is and find no line break.
bool IsRunText(QStringView AText);

// A code point Unicode keeps out of interchange; Qt uses some of them as
// its own marks.
constexpr bool IsNonCharacter(char32_t ACode)
{
  return (ACode >= 0xFDD0 && ACode <= 0xFDEF) || (ACode & 0xFFFE) == 0xFFFE;
}
