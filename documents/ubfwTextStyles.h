#pragma once
// The text-style repository: named styles kept as one XML text. Text and
// paragraph styles (font, size, colour, bold, italic, underline,
// alignment, spacing, line height) serve the rich-text editors and quote
// documents; page styles (margins, header and footer heights, logo
// position and size, paper format, orientation) serve printed reports. A
// property a style does not set is taken from its base style. The eleven
// built-in styles are always there; an XML text overrides or adds to them.
//
//   TbfwTextStylesRepository R;
//   R.LoadFromXML(bfwTextStylesPrintDefault());     // or option 5-2
//   TbfwTextStylesRepositoryItem *h1 = R.FindItem(bfwDefaultTextStyleDef(dtHeading1).ID);
//   h1->GetStyleProperty(sipFontName, true);         // "Arial", from "Standard"
//   h1->SetStyleProperty(sipFontSize, "16", true);   // kept only if it differs
//   QString xml = R.SaveToXML();
//
// A base chain that comes round (a style based on itself, or A on B on A)
// ends as "not set": option 5-2 is text that users edit.
#include "documents/ubfwTextStylesConst.h"

#include <QString>
#include <memory>
#include <vector>

class QFont;
class TbfwTextStylesRepository;
class TbfwXMLDoc;
class TXMLNode;
struct TRichStyleTemplate;

class TbfwTextStylesRepositoryItem
{
public:
  // A new item gets a fresh GUID.
  explicit TbfwTextStylesRepositoryItem(TbfwTextStylesRepository *AOwner);

  TbfwTextStylesRepository *Owner() const { return FOwner; }
  int Index() const;

  QUuid BasedOn; // null: none
  QUuid ID;
  QString Name;
  TbfwStyleItemProperties UsedStyleProperties;
  QString FontName;
  int FontSize = 10;  // points
  int FontColor = 0;  // 0x00BBGGRR
  bool FontBold = false;
  bool FontItalic = false;
  bool FontUnderline = false;
  bool Visible = false;
  int ParaAlignment = 0;   // 0 left, 1 right, 2 centre, 3 justify
  int ParaSpaceBefore = 0; // points
  int ParaSpaceAfter = 0;
  int ParaLineHeight = 100; // percent
  int LogoAlignment = 1;    // 0 left, 1 right, 2 centre
  QString PageFormat;
  // Hundredths of a centimetre.
  int PageSpaceLeft = 0, PageSpaceTop = 0, PageSpaceBottom = 0, PageSpaceRight = 0;
  int PageFooterHeight = 0, PageHeaderHeight = 0;
  int LogoTop = 0, LogoWidth = 0, LogoHeight = 0;
  int PageFormatHeight = 0, PageFormatWidth = 0; // stored only
  int PageOrientation = 0;                       // 0 portrait, 1 landscape
  bool VisibleForTextEditors = false;
  TbfwTextStyleItemType ItemType = tsitTextParagraph;

  // Identity, name, base, visibility and type of the built-in style, left
  // alignment and its starting values.
  void CreateDefault(TbfwDefaultTextStyle ADefault);
  // Every property back to its empty value, the used set empty.
  void Clear();
  void LoadFromXML(const TXMLNode &ANode);
  // Appends this style's element to the document's "styles" element.
  void SaveToXML(TbfwXMLDoc &ADoc) const;

  // The property's text when this style sets it, else empty; with
  // ACheckBasedOn the bases are asked in turn.
  QString GetStyleProperty(TbfwStyleItemProperty AProperty, bool ACheckBasedOn) const;
  // Sets the property from AValue unless AValue is blank or, with
  // ACheckBasedOn, equals what the style shows now (own or inherited). An
  // empty value never clears a property.
  void SetStyleProperty(TbfwStyleItemProperty AProperty, const QString &AValue, bool ACheckBasedOn);
  bool HasBasedOn() const { return !BasedOn.isNull(); }
  // The base style in the same repository; null for none, a missing base
  // or a style based on itself.
  TbfwTextStylesRepositoryItem *BaseItem() const;

  // The text and paragraph properties onto a style template: those this
  // style sets (all with AApplyAll), with their inherited values; the rest
  // are flagged not valid.
  void ApplyToTemplateStyle(TRichStyleTemplate &AStyleTemplate, bool AApplyAll) const;
  // Every text property onto a font and a colour, for previews.
  void ApplyCanvas(QFont &AFont, QColor &AColor) const;

private:
  TbfwTextStylesRepository *FOwner;
};

class TbfwTextStylesRepository
{
public:
  TbfwTextStylesRepository() = default;
  TbfwTextStylesRepository(const TbfwTextStylesRepository &) = delete;
  TbfwTextStylesRepository &operator=(const TbfwTextStylesRepository &) = delete;

  int Count() const { return int(FItems.size()); }
  TbfwTextStylesRepositoryItem *Items(int AIndex) const; // EListError outside the list
  int IndexOf(const TbfwTextStylesRepositoryItem *AItem) const;
  TbfwTextStylesRepositoryItem *Add(TbfwTextStyleItemType AType);
  void Clear() { FItems.clear(); }
  TbfwTextStylesRepositoryItem *FindItem(const QUuid &AID) const;

  // Page styles 9, 10, 11, then text styles 1 to 8.
  void CreateDefaultStyles();
  // The built-in styles, then every "style" element with an "id": the item
  // of that id, or a new text style. Text that does not parse leaves the
  // built-in styles.
  void LoadFromXML(const QString &AXML);
  // Root "repository", child "styles", one element per style in order;
  // ISO-8859-1 declared, unindented.
  QString SaveToXML() const;
  void SaveToXML(QString &AXML) const { AXML = SaveToXML(); }

private:
  std::vector<std::unique_ptr<TbfwTextStylesRepositoryItem>> FItems;
};

// The default repositories: for dialogs and editors, and for printing
// (the corporate identity while a database holds none).
const QString &bfwTextStylesDialogsDefault();
const QString &bfwTextStylesPrintDefault();
