#pragma once
// Windows-1252, the ANSI code page of the files and streams the Windows
// programs wrote, and CP850, the OEM code page in which Windows tools store
// names in zip archives.
#include <QByteArray>
#include <QString>

QString Cp1252ToUnicode(const QByteArray &ABytes);
// One byte's character.
char16_t Cp1252ToChar(unsigned char AByte);
// Characters that Windows-1252 lacks become "?".
QByteArray UnicodeToCp1252(const QString &AText);
// True when every character of AText exists in Windows-1252.
bool IsCp1252Representable(const QString &AText);

// Every byte has a character in CP850; 0x00..0x7F are ASCII.
QString Cp850ToUnicode(const QByteArray &ABytes);
