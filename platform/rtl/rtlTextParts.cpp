/*
 * Joins the trimmed parts with the separator, skipping every part that is empty or blank.
 */
#include "platform/rtl/rtlTextParts.h"

QString JoinNonEmpty(const QStringList &AParts, const QString &ASeparator)
{
  QStringList Kept;
  Kept.reserve(AParts.size());
  for (const QString &P : AParts)
    if (const QString T = P.trimmed(); !T.isEmpty())
      Kept << T;
  return Kept.join(ASeparator);
}
