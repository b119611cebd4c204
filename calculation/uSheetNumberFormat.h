#pragma once
// Number formats of workbooks as the room-data import needs them: whether a
// cell's format shows a date, and the date of a serial number. Shared by the
// .xlsx reader (styles part) and the .xls records (XF and FORMAT).
//
//   if (IsBuiltInDateFormat(Id) || IsDateFormatCode(Code)) Text = SheetDateText(Value, Date1904);
#include <QString>

// Built-in number formats (ids 14-17, 22, 27-36, 50-58) that show dates.
bool IsBuiltInDateFormat(int AId);
// A format code shows a date when it holds a day or year part outside quoted
// text, escapes and brackets (colours, conditions, elapsed times).
bool IsDateFormatCode(const QString &ACode);
// The serial number's day as "dd.MM.yyyy" (1900 system with its
// 29 February 1900 that never was, or the 1904 system); empty for a number
// that is no day a workbook shows.
QString SheetDateText(double ASerial, bool ADate1904);
