/*
 * Converts between TDateTime day counts and Qt's QDate, QTime and QDateTime, and builds and splits
 * dates and times by their fields. Each split first rounds the fraction of the day to whole
 * milliseconds. DayNumber carries a fraction that rounds to a full day into the next day, and
 * DateTimeToQTime shows that moment as midnight, so 0.99999999999 decodes as 1899-12-31
 * 00:00:00.000. Values that are not finite, or that lie 1e11 or more days out, give an invalid
 * QDate.
 */
#include "rtlDateTime.h"

#include "rtlSysUtils.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

// Days beyond this have no calendar date (QDate ends earlier), and NaN or an
// infinity none at all; such values must not be converted to whole numbers.
constexpr double kMaxDays = 1e11;
bool HasDay(TDateTime AValue) { return std::isfinite(AValue) && std::fabs(AValue) < kMaxDays; }

// Milliseconds of the day, rounded as the run-time library decodes them.
qint64 MSecOfDay(TDateTime AValue)
{
  const double frac = std::fabs(AValue - std::trunc(AValue));
  // llround rounds half away from zero, so a time exactly half a millisecond past a whole
  // millisecond counts up.
  qint64 ms = qint64(std::llround(frac * MSecsPerDay));
  // Keeps the result inside the day; DateTimeToQTime replaces this case with midnight of the next
  // day.
  if (ms >= qint64(MSecsPerDay))
    ms = qint64(MSecsPerDay) - 1;
  return ms;
}

// Whole days, carrying a time that rounds up to the next midnight.
qint64 DayNumber(TDateTime AValue)
{
  qint64 days = qint64(std::trunc(AValue));
  const double frac = std::fabs(AValue - std::trunc(AValue));
  // Uses the same rounding as MSecOfDay. A value within half a millisecond of the next midnight is
  // one day further from the epoch on either side: -1.9999999999 gives day -2.
  if (std::llround(frac * MSecsPerDay) >= qint64(MSecsPerDay))
    days += AValue < 0 ? -1 : 1;
  return days;
}

} // namespace

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime &AResult)
{
  const QDate d(AYear, AMonth, ADay);
  // QDate alone would also accept years before 1, so the year range is checked as well.
  if (!d.isValid() || AYear < 1 || AYear > 9999)
    return false;
  AResult = double(kEpoch.daysTo(d));
  return true;
}

// An impossible date must not turn silently into 1899-12-30.
TDateTime EncodeDate(int AYear, int AMonth, int ADay)
{
  TDateTime r = 0;
  if (!TryEncodeDate(AYear, AMonth, ADay, r))
    throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
  return r;
}

bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime &AResult)
{
  if (AHour < 0 || AHour > 23 || AMin < 0 || AMin > 59 || ASec < 0 || ASec > 59 || AMSec < 0 ||
      AMSec > 999)
    return false;
  // 12:00:00.000 gives 43,200,000 / 86,400,000 = 0.5.
  AResult = (((AHour * 60.0 + AMin) * 60.0 + ASec) * 1000.0 + AMSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec)
{
  TDateTime r = 0;
  if (!TryEncodeTime(AHour, AMin, ASec, AMSec, r))
    throw EConvertError(QStringLiteral("Ungültiges Argument für Zeitkodierung"));
  return r;
}

QDate DateTimeToQDate(TDateTime AValue) { return HasDay(AValue) ? kEpoch.addDays(DayNumber(AValue)) : QDate(); }

QTime DateTimeToQTime(TDateTime AValue)
{
  if (!std::isfinite(AValue))
    return QTime(0, 0);
  qint64 ms = MSecOfDay(AValue);
  // A time that rounds to a full day belongs to the next day, which DayNumber already counts, so
  // it reads as midnight.
  if (std::llround(std::fabs(AValue - std::trunc(AValue)) * MSecsPerDay) >= qint64(MSecsPerDay))
    ms = 0;
  return QTime::fromMSecsSinceStartOfDay(int(ms));
}

void DecodeDate(TDateTime AValue, int &AYear, int &AMonth, int &ADay)
{
  DateTimeToQDate(AValue).getDate(&AYear, &AMonth, &ADay);
}

void DecodeTime(TDateTime AValue, int &AHour, int &AMin, int &ASec, int &AMSec)
{
  const QTime t = DateTimeToQTime(AValue);
  AHour = t.hour();
  AMin = t.minute();
  ASec = t.second();
  AMSec = t.msec();
}

// QDate counts Monday as 1 and Sunday as 7; % 7 + 1 turns Sunday into 1 and Monday into 2. An
// invalid date gives 0 from Qt and so 1.
int DayOfWeek(TDateTime AValue) { return DateTimeToQDate(AValue).dayOfWeek() % 7 + 1; }

TDateTime DateOf(TDateTime AValue) { return std::trunc(AValue); }

// The fraction without its sign, so -1.25 gives 0.25, that is 06:00.
TDateTime TimeOf(TDateTime AValue) { return std::fabs(AValue - std::trunc(AValue)); }

QDateTime DateTimeToQDateTime(TDateTime AValue)
{
  return QDateTime(DateTimeToQDate(AValue), DateTimeToQTime(AValue));
}

TDateTime QDateToDateTime(const QDate &ADate) { return double(kEpoch.daysTo(ADate)); }

TDateTime QDateTimeToDateTime(const QDateTime &ADateTime)
{
  const double days = double(kEpoch.daysTo(ADateTime.date()));
  const double frac = ADateTime.time().msecsSinceStartOfDay() / MSecsPerDay;
  // Before the epoch the fraction is subtracted, as the header's layout requires: day -1 with
  // fraction 0.25 gives -1.25.
  return days >= 0 ? days + frac : days - frac;
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

TDateTime Date() { return QDateToDateTime(QDate::currentDate()); }
