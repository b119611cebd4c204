/*
 * Converts GUIDs to and from the upper-case braced text form, checks that form strictly, and
 * creates new ones.
 */
#include "rtlGuid.h"

QString GUIDToString(const QUuid &AGuid) { return AGuid.toString(QUuid::WithBraces).toUpper(); }

QUuid StringToGUID(const QString &AText)
{
  // QUuid does not look at the closing brace.
  if (AText.size() != 38 || !AText.startsWith(QLatin1Char('{')) || !AText.endsWith(QLatin1Char('}')))
    return {};
  return QUuid::fromString(AText);
}

bool IsGUIDString(const QString &AText)
{
  if (AText.size() != 38)
    return false;
  // Positions run from 1 so the hyphens at 10, 15, 20 and 25 and the closing brace at 38 match the
  // header; lower-case hex digits fail here, though StringToGUID reads them.
  for (int i = 1; i <= 38; ++i) {
    const ushort c = AText.at(i - 1).unicode();
    if (i == 1) {
      if (c != '{')
        return false;
    } else if (i == 38) {
      if (c != '}')
        return false;
    } else if (i == 10 || i == 15 || i == 20 || i == 25) {
      if (c != '-')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

QUuid NewGUID() { return QUuid::createUuid(); }
