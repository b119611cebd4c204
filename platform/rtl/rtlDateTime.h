#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of
// day. Before that day the integer part is negative and the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00).
#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

// EncodeDate and EncodeTime raise EConvertError for an impossible date or time.
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec);
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime &AResult);
bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime &AResult);
void DecodeDate(TDateTime AValue, int &AYear, int &AMonth, int &ADay);
void DecodeTime(TDateTime AValue, int &AHour, int &AMin, int &ASec, int &AMSec);
// Day of week 1 = Sunday ... 7 = Saturday, as the run-time library counts.
int DayOfWeek(TDateTime AValue);

TDateTime DateOf(TDateTime AValue);
TDateTime TimeOf(TDateTime AValue);

// An invalid QDate for NaN, infinities and values beyond any calendar;
// their time of day reads as midnight.
QDate DateTimeToQDate(TDateTime AValue);
QTime DateTimeToQTime(TDateTime AValue);
// Local time without a zone: TDateTime knows none.
QDateTime DateTimeToQDateTime(TDateTime AValue);
TDateTime QDateToDateTime(const QDate &ADate);
TDateTime QDateTimeToDateTime(const QDateTime &ADateTime);

TDateTime Now();
TDateTime Date();
