/*
 * Decides from a cell format whether the cell shows a date, and turns a serial number into the
 * day's text; the checks and the conversion are independent.
 */
#include "calculation/uSheetNumberFormat.h"

#include <QDate>
#include <cmath>

bool IsBuiltInDateFormat(int AId)
{
  return (AId >= 14 && AId <= 17) || AId == 22 || (AId >= 27 && AId <= 36) || (AId >= 50 && AId <= 58);
}

bool IsDateFormatCode(const QString &ACode)
{
  // Example: dd.mm.yyyy is true at its first d; 0 "days" is false because its d is quoted; hh:mm
  // is false because only d and y count.
  bool Quoted = false;
  int Bracket = 0;
  for (int I = 0; I < ACode.size(); ++I) {
    const QChar Ch = ACode[I];
    if (Quoted) {
      Quoted = Ch != QLatin1Char('"');
      continue;
    }
    if (Ch == QLatin1Char('"'))
      Quoted = true;
    else if (Ch == QLatin1Char('\\') || Ch == QLatin1Char('_') || Ch == QLatin1Char('*'))
      ++I;
    else if (Ch == QLatin1Char('['))
      ++Bracket;
    else if (Ch == QLatin1Char(']'))
      Bracket = std::max(0, Bracket - 1);
    else if (Bracket == 0 && (Ch == QLatin1Char('d') || Ch == QLatin1Char('D') || Ch == QLatin1Char('y') ||
                              Ch == QLatin1Char('Y')))
      return true;
  }
  return false;
}

QString SheetDateText(double ASerial, bool ADate1904)
{
  // NaN also fails this test. Serials 59 and 60 both give 28.02.1900, 61 gives 01.03.1900, and
  // floor drops a time fraction.
  if (!(ASerial >= 0 && ASerial < 2958466))
    return QString();
  const qint64 Days = qint64(std::floor(ASerial));
  QDate D;
  if (ADate1904)
    D = QDate(1904, 1, 1).addDays(Days);
  else // serial 60 is the 29 February 1900 that never was
    D = Days < 60 ? QDate(1899, 12, 31).addDays(Days) : QDate(1899, 12, 30).addDays(Days);
  return D.toString(QStringLiteral("dd.MM.yyyy"));
}
