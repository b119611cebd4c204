#pragma once
// The constants of text-style repositories: the eleven built-in styles with
// their fixed GUIDs, the style properties with their XML tags, and the
// conversions of lengths and colours.
#include <QColor>
#include <QString>
#include <QUuid>

enum TbfwTextStyleItemType { tsitTextParagraph, tsitPage };

enum TbfwDefaultTextStyle {
  dtEmpty,
  dtStandard,
  dtHeading1,
  dtHeading2,
  dtListBullet,
  dtListNumbering,
  dtAddressblock,
  dtHighlighting,
  drStandard,
  dpStandard,
  dpStandardLandscape,
  dpLetter
};

enum TbfwStyleItemProperty {
  sipFontName,
  sipFontSize,
  sipFontColor,
  sipFontBold,
  sipFontItalic,
  sipFontUnderline,
  sipFieldProtected,
  sipParaAlignment,
  sipParaSpaceBefore,
  sipParaSpaceAfter,
  sipParaLineHeight,
  sipPageSpaceLeft,
  sipPageSpaceTop,
  sipPageSpaceRight,
  sipPageSpaceBottom,
  sipPageFooterHeight,
  sipPageHeaderHeight,
  sipLogoAlignment,
  sipLogoTop,
  sipLogoWidth,
  sipLogoHeight,
  sipPageFormat,
  sipPageFormatHeight,
  sipPageFormatWidth,
  sipPageOrientation
};
constexpr int StyleItemPropertyCount = 25;

// A set of properties, one bit per property.
class TbfwStyleItemProperties
{
public:
  bool Contains(TbfwStyleItemProperty AProperty) const { return FBits & (1u << AProperty); }
  void Include(TbfwStyleItemProperty AProperty) { FBits |= 1u << AProperty; }
  void Exclude(TbfwStyleItemProperty AProperty) { FBits &= ~(1u << AProperty); }
  void Clear() { FBits = 0; }
  bool IsEmpty() const { return FBits == 0; }
  bool operator==(const TbfwStyleItemProperties &) const = default;

private:
  quint32 FBits = 0;
};

struct TbfwDefaultTextStyleDef
{
  TbfwTextStyleItemType Typ = tsitTextParagraph;
  TbfwDefaultTextStyle BasedOn = dtEmpty;
  QUuid ID;
  QString Name;
  bool Visible = false;
  bool VisibleForTextEditor = false;
};

// The built-in style; its BasedOn indexes this same table (dtEmpty: none).
const TbfwDefaultTextStyleDef &bfwDefaultTextStyleDef(TbfwDefaultTextStyle AStyle);
// The built-in record of that GUID; the empty record (dtEmpty's) when none.
const TbfwDefaultTextStyleDef &bfwDefaultTextStyleOf(const QUuid &AID);
bool IsDefaultTextStyle(const QUuid &AID);

// The XML tag of a property ("fnam", "fsiz", ...).
QString bfwStyleItemPropertyTag(TbfwStyleItemProperty AProperty);
// The property of a tag; false when the tag is unknown.
bool bfwStyleItemPropertyOfTag(const QString &ATag, TbfwStyleItemProperty &AProperty);

// Lengths are kept in hundredths of a centimetre: Round(cm x 100), a half
// to even.
int CmToStyleUnits(double ACm);
double StyleUnitsToCm(int AValue);

// Colours are Windows colour values, 0x00BBGGRR (32768 is green 128).
// Values with high bits (system colours) read as black.
QColor WindowsColorToColor(int AValue);
int ColorToWindowsColor(const QColor &AColor);
