#pragma once
// QVariant in the role of the run-time library's Variant. Null is an invalid
// QVariant (as datasets give it); Unassigned, a value that was never set, is
// a type of its own so that both can be told apart. Dates and Currency are
// types of their own as well: a TDateTime alone is a double and would print
// as a number.
//
//   QVariant v = VarFromDateTime(Now());
//   if (VarIsDate(v)) FormatDateTime("dd/mm/yyyy", VarToDateTime(v));
//   v = Unassigned();   VarIsEmpty(v) == true, VarIsNull(v) == false
#include "rtlCurrency.h"
#include "rtlDateTime.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

struct TVarUnassigned
{
  bool operator==(const TVarUnassigned &) const { return true; }
};

struct TVarDate
{
  TDateTime Value = 0;
  bool operator==(const TVarDate &AOther) const { return Value == AOther.Value; }
};

Q_DECLARE_METATYPE(TVarUnassigned)
Q_DECLARE_METATYPE(TVarDate)
Q_DECLARE_METATYPE(Currency)

QVariant Unassigned();
QVariant VarFromDateTime(TDateTime AValue);
QVariant VarFromCurrency(Currency AValue);

bool VarIsEmpty(const QVariant &AValue); // Unassigned
bool VarIsNull(const QVariant &AValue);  // Null (invalid)
bool VarIsDate(const QVariant &AValue);
bool VarIsCurrency(const QVariant &AValue);
// The integer kinds: 8, 16, 32 and 64 bits, signed and unsigned.
bool VarIsOrdinal(const QVariant &AValue);
// Single, double and Currency.
bool VarIsFloat(const QVariant &AValue);
bool VarIsBool(const QVariant &AValue);
bool VarIsStr(const QVariant &AValue);

TDateTime VarToDateTime(const QVariant &AValue); // 0 unless a date
Currency VarToCurrency(const QVariant &AValue);  // 0 unless a Currency
// Integers, floats and Currency as double; 0 for anything else.
double VarToDouble(const QVariant &AValue);

// The text of a value as the run-time library's VarToStr gives it: Null and
// Unassigned empty, integers in decimal, floats in the general form, dates
// with the short date format and the long time format when there is a time,
// Booleans "True" and "False".
QString VarToStr(const QVariant &AValue);
