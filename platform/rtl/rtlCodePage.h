#pragma once
// Windows-1252, the ANSI code page of the files and streams the Windows
// programs wrote.
#include <QByteArray>
#include <QString>

QString Cp1252ToUnicode(const QByteArray &ABytes);
// Characters that Windows-1252 lacks become "?".
QByteArray UnicodeToCp1252(const QString &AText);
// True when every character of AText exists in Windows-1252.
bool IsCp1252Representable(const QString &AText);
