/*
 * Implements the button rules for a run of name fields and the values the Raumbuch page stores for
 * a field and for its operating weeks.
 */
#include "calculation/uRaumbuchOptionen.h"

#include "platform/rtl/rtlFormat.h"
#include "platform/rtl/rtlSysUtils.h"

bool TFeldReihe::MoreVisible(int AField) const
{
  // Field M (the last) and any number outside 1 .. M-1 never offer one field more.
  if (AField < 1 || AField >= FMax)
    return false;
  // Field 1 also offers "more" when N is 0, so an empty run can be opened from the first field.
  if (AField == 1)
    return FCount <= 1;
  return FCount == AField;
}

int TFeldReihe::CountOf(const QStringList &ATexts)
{
  // Scans from the end, so gaps do not count: {"a", "", "b", ""} gives 3.
  for (int i = int(ATexts.size()); i > 0; --i)
    if (!ATexts.at(i - 1).isEmpty())
      return i;
  return 0;
}

QString RaumbuchFeldWert(const QString &AText, bool AVisible)
{
  if (!AVisible)
    return QString();
  return AText.isEmpty() ? QStringLiteral("-") : AText;
}

int BetriebswochenWert(bool AAktiv, const QString &AText)
{
  if (!AAktiv)
    return 0;
  // Read as every number box reads a typed count.
  QString Plain;
  int Wochen = 0;
  // A typed decimal such as "4.5" is rejected and treated as 0, which then becomes 52.
  if (!TypedNumberText(AText, Plain) || Plain.contains(QLatin1Char('.')) || !TryStrToInt(Plain, Wochen))
    Wochen = 0;
  // Zero, negative and unreadable input all fall back to 52 weeks.
  return Wochen < 1 ? 52 : Wochen;
}
