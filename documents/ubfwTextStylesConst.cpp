/*
 * Holds the table of built-in style definitions, indexed by the default-style enum, and each style
 * property's XML tag, indexed by the property enum, with lookups in both directions. Also converts
 * between centimetres and the hundredths used by page properties, and between QColor and an
 * integer colour packed as 0x00BBGGRR.
 */
#include "documents/ubfwTextStylesConst.h"

#include <cmath>

namespace {

// Entry order must follow TbfwDefaultTextStyle, because bfwDefaultTextStyleDef indexes by its
// value. The dtEmpty entry, with a null ID, is what failed lookups return.
const TbfwDefaultTextStyleDef kDefs[] = {
    {tsitTextParagraph, dtEmpty, QUuid(), QString(), false, false},
    {tsitTextParagraph, dtEmpty, QUuid(QStringLiteral("{F5584971-CDC4-4977-8C4A-A13B992C8291}")),
     QStringLiteral("Standard"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{8FA477FE-3AE0-45EC-8FF6-A36B2168A2FA}")),
     QStringLiteral("Überschrift 1"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{60201894-D92A-452F-A1B1-3A39B1337FD7}")),
     QStringLiteral("Überschrift 2"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{A7270383-C73D-48BA-8C62-4C2A9062F7A1}")),
     QStringLiteral("Aufzählung Zeichen"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{87C23EA5-1E1C-497C-B175-808CECAF1BCE}")),
     QStringLiteral("Aufzählung Numerisch"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{515E58A2-55BE-4552-AA8E-1F74D5D9E4AC}")),
     QStringLiteral("Adressblock"), true, true},
    {tsitTextParagraph, dtStandard, QUuid(QStringLiteral("{56C8D198-8D32-4AD4-963C-A3B0FE445E65}")),
     QStringLiteral("Hervorhebung"), true, true},
    {tsitTextParagraph, dtEmpty, QUuid(QStringLiteral("{1E0AA28A-46B2-4306-B40E-A3C31A95DC40}")),
     QStringLiteral("Standard Auswertungen"), true, false},
    {tsitPage, dtEmpty, QUuid(QStringLiteral("{B34F617F-F160-45FD-83CB-14EB0A994BA6}")),
     QStringLiteral("Auswertungen"), true, true},
    {tsitPage, dpStandard, QUuid(QStringLiteral("{797327F0-5243-4447-B822-AE728330A8EA}")),
     QStringLiteral("Auswertungen (Querformat)"), false, false},
    {tsitPage, dtEmpty, QUuid(QStringLiteral("{575FA6CA-E56A-474E-B204-0C3398CFE615}")),
     QStringLiteral("Dokumente"), true, true},
};

// Order must follow TbfwStyleItemProperty: both tag lookups below use the array index as the enum
// value.
const char *const kTags[StyleItemPropertyCount] = {
    "fnam", "fsiz", "fcol", "fbol", "fita", "fund", "fpro", "palign", "psb",  "psa",   "pslh",  "pasl", "past",
    "pasr", "pasb", "pafh", "pahh", "loal", "loto", "lowi", "lohe",   "pafo", "pafoh", "pafow", "pafor"};

} // namespace

const TbfwDefaultTextStyleDef &bfwDefaultTextStyleDef(TbfwDefaultTextStyle AStyle) { return kDefs[AStyle]; }

const TbfwDefaultTextStyleDef &bfwDefaultTextStyleOf(const QUuid &AID)
{
  // The null check stops a null id from matching the empty entry.
  for (const TbfwDefaultTextStyleDef &d : kDefs)
    if (!AID.isNull() && d.ID == AID)
      return d;
  return kDefs[dtEmpty];
}

// True only for the id of a built-in entry, since failed lookups return the null-ID entry.
bool IsDefaultTextStyle(const QUuid &AID) { return !AID.isNull() && !bfwDefaultTextStyleOf(AID).ID.isNull(); }

QString bfwStyleItemPropertyTag(TbfwStyleItemProperty AProperty) { return QString::fromLatin1(kTags[AProperty]); }

bool bfwStyleItemPropertyOfTag(const QString &ATag, TbfwStyleItemProperty &AProperty)
{
  // Linear, case-sensitive match. On false, AProperty is left unchanged.
  for (int i = 0; i < StyleItemPropertyCount; ++i)
    if (ATag == QLatin1String(kTags[i])) {
      AProperty = TbfwStyleItemProperty(i);
      return true;
    }
  return false;
}

// Rounds to the nearest hundredth: 2.5 cm gives 250, and 0.004 cm gives 0.
int CmToStyleUnits(double ACm) { return int(std::nearbyint(ACm * 100.0)); }

double StyleUnitsToCm(int AValue) { return AValue / 100.0; }

QColor WindowsColorToColor(int AValue)
{
  // Negative values and values above 24 bits give black. The low byte is red, so 0x0000FF gives
  // red 255, green 0, blue 0.
  if (AValue < 0 || AValue > 0xFFFFFF)
    return QColor(0, 0, 0);
  return QColor(AValue & 0xFF, (AValue >> 8) & 0xFF, (AValue >> 16) & 0xFF);
}

int ColorToWindowsColor(const QColor &AColor)
{
  // Converts first so colours held in other specs yield RGB components. Alpha is dropped.
  const QColor c = AColor.toRgb();
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}
