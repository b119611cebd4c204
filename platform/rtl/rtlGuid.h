#pragma once
// GUID text in the registry form: upper case, with braces.
#include <QString>
#include <QUuid>

QString GUIDToString(const QUuid &AGuid);
// Reads the braced form (either case); a null GUID when the text is not one.
QUuid StringToGUID(const QString &AText);
// Exactly 38 characters: "{", "-" at 10, 15, 20, 25, "}" at 38, and only
// 0-9 and upper-case A-F elsewhere.
bool IsGUIDString(const QString &AText);
QUuid NewGUID();
