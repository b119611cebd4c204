#pragma once
// Small text and file-name helpers: number parsing with a default, unique
// file names, text replacement, and searches in SQL texts that skip the
// parts in parentheses and single quotes. Positions are 1-based, 0 means
// "not found".
#include <QChar>
#include <QString>
#include <functional>

// AText read by the run-time library's integer reader ("-7", "$1F"), or
// ADefault when the text is not entirely such a number.
int TextToIntDef(const QString &AText, int ADefault);
bool IsIntegerText(const QString &AText);

// AText when it is not empty after trimming blanks and control characters,
// else ADefault.
QString TextOrDefault(const QString &AText, const QString &ADefault);

// True while a Shift key is down. This library has no GUI, so the UI installs
// the provider at start-up; without one the answer is false.
bool IsShiftPressed();
void SetShiftPressedProvider(std::function<bool()> AProvider);

// APath when no file of that name exists, otherwise the first free name of
// the form folder/name!n.ext (n = 1, 2, ...). A name without extension gets
// "!n" at its end; a leading dot (".config") does not start an extension.
QString MakeUniqueFilename(const QString &APath);

// Every occurrence of AOld, found without regard to case, replaced by ANew.
// When ANew contains AOld (with regard to case) the text comes back
// unchanged, so "'" -> "''" has to go through a placeholder. The search goes
// on after each inserted text, so the replacement always ends.
QString ReplaceTextAll(const QString &AText, const QString &AOld, const QString &ANew);

// AText upper-cased one character at a time, so every position in it is
// the same as in AText ("ß" stays "ß" where QString::toUpper makes "SS").
// For finding keywords in a copy and applying the positions to the text.
QString UpperSameLength(const QString &AText);

// Position of AChar outside round parentheses and single-quoted literals,
// searched from the end when ABackwards.
int PosCharOutsideBrackets(QChar AChar, const QString &AText, bool ABackwards = false);

// Position of AKeyword, without regard to case, outside round parentheses
// and single-quoted literals. There is no word-boundary test: callers add a
// trailing blank where it matters ("FROM ").
int PosTextOutsideBrackets(const QString &AKeyword, const QString &AText, bool ABackwards = false);
