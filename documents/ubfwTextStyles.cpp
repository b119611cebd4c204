/*
 * Keeps text, paragraph and page styles as items owned by a repository, reads and writes them as
 * XML, and turns them into rich-text style templates. Each property lives in a typed field and is
 * recorded in a used set. Reading a property returns text only when it is set, and follows BasedOn
 * links through the owning repository when asked. The built-in defaults, XML loading and edits all
 * go through SetStyleProperty, which parses text into the field. Loading always rebuilds the
 * eleven built-in items first, then lets XML elements overwrite them by id or append new ones.
 */
#include "documents/ubfwTextStyles.h"

#include "framework/ubfwXMLDoc.h"
#include "platform/richtext/rtxStyleSheet.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlGuid.h"

#include <QFile>
#include <QFont>

// Outside any namespace, as the resource's initialiser is global.
static void InitStyleResources() { Q_INIT_RESOURCE(ubfwTextStyles); }

namespace {

// The value a property takes when its text is not a number.
int ParseDefault(TbfwStyleItemProperty AProperty)
{
  // Fallback for SetStyleProperty when the text is no integer: "abc" stores 10 for sipFontSize and
  // 100 for sipPageSpaceLeft. Any property not listed falls back to 0.
  switch (AProperty) {
  case sipFontSize:
    return 10;
  case sipParaLineHeight:
  case sipPageSpaceLeft:
  case sipPageSpaceTop:
  case sipPageSpaceRight:
  case sipPageSpaceBottom:
  case sipPageFooterHeight:
  case sipPageHeaderHeight:
    return 100;
  case sipLogoAlignment:
    return 1;
  case sipLogoWidth:
    return 500;
  case sipLogoHeight:
    return 200;
  default:
    return 0;
  }
}

// Numbers (not zero is true) and the words true and false.
bool ParseBoolean(const QString &AValue)
{
  // Tries an integer first, so " -1 " and "2" are true and "0" is false. Other text is true only
  // if it is "true" in any letter case, so "yes" is false.
  int n = 0;
  if (TryStrToInt(Trim(AValue), n))
    return n != 0;
  return SameText(Trim(AValue), QStringLiteral("true"));
}

// GetStyleProperty writes Booleans in this form, and ApplyToTemplateStyle tests for exactly "-1".
QString BooleanText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }

// The integer field of a property; null for the texts, Booleans and
// sipFieldProtected.
int *IntField(TbfwTextStylesRepositoryItem &AItem, TbfwStyleItemProperty AProperty)
{
  switch (AProperty) {
  case sipFontSize:
    return &AItem.FontSize;
  case sipFontColor:
    return &AItem.FontColor;
  case sipParaAlignment:
    return &AItem.ParaAlignment;
  case sipParaSpaceBefore:
    return &AItem.ParaSpaceBefore;
  case sipParaSpaceAfter:
    return &AItem.ParaSpaceAfter;
  case sipParaLineHeight:
    return &AItem.ParaLineHeight;
  case sipPageSpaceLeft:
    return &AItem.PageSpaceLeft;
  case sipPageSpaceTop:
    return &AItem.PageSpaceTop;
  case sipPageSpaceRight:
    return &AItem.PageSpaceRight;
  case sipPageSpaceBottom:
    return &AItem.PageSpaceBottom;
  case sipPageFooterHeight:
    return &AItem.PageFooterHeight;
  case sipPageHeaderHeight:
    return &AItem.PageHeaderHeight;
  case sipLogoAlignment:
    return &AItem.LogoAlignment;
  case sipLogoTop:
    return &AItem.LogoTop;
  case sipLogoWidth:
    return &AItem.LogoWidth;
  case sipLogoHeight:
    return &AItem.LogoHeight;
  case sipPageFormatHeight:
    return &AItem.PageFormatHeight;
  case sipPageFormatWidth:
    return &AItem.PageFormatWidth;
  case sipPageOrientation:
    return &AItem.PageOrientation;
  default:
    return nullptr;
  }
}

bool *BoolField(TbfwTextStylesRepositoryItem &AItem, TbfwStyleItemProperty AProperty)
{
  // Covers only the three font flags. Visible and VisibleForTextEditors are not style properties
  // and give null.
  switch (AProperty) {
  case sipFontBold:
    return &AItem.FontBold;
  case sipFontItalic:
    return &AItem.FontItalic;
  case sipFontUnderline:
    return &AItem.FontUnderline;
  default:
    return nullptr;
  }
}

QString ReadResource(const QString &AName)
{
  // Registers the compiled-in resource before the open. A name that cannot be opened gives empty
  // text, which LoadFromXML treats as the built-in styles only.
  InitStyleResources();
  QFile f(AName);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  // The files keep to ASCII; characters beyond it are references.
  return QString::fromLatin1(f.readAll());
}

} // namespace

// --------------------------------------------------------------------- item

TbfwTextStylesRepositoryItem::TbfwTextStylesRepositoryItem(TbfwTextStylesRepository *AOwner)
    : ID(NewGUID()), FOwner(AOwner)
{
}

// Linear search in the owner's list. Gives -1 for an item with no owner.
int TbfwTextStylesRepositoryItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

void TbfwTextStylesRepositoryItem::CreateDefault(TbfwDefaultTextStyle ADefault)
{
  // Clears first, so the used set holds only what the switch below sets. A definition whose
  // BasedOn is dtEmpty gets that entry's null GUID, which means no base.
  Clear();
  const TbfwDefaultTextStyleDef &d = bfwDefaultTextStyleDef(ADefault);
  ID = d.ID;
  Name = d.Name;
  BasedOn = bfwDefaultTextStyleDef(d.BasedOn).ID;
  Visible = d.Visible;
  VisibleForTextEditors = d.VisibleForTextEditor;
  ItemType = d.Typ;
  ParaAlignment = 0;
  switch (ADefault) {
  case dtStandard:
    // false writes unconditionally. With true, a value equal to the inherited one would be left
    // unset.
    SetStyleProperty(sipFontName, QStringLiteral("Arial"), false);
    SetStyleProperty(sipFontSize, QStringLiteral("10"), false);
    break;
  case dtHeading1:
    SetStyleProperty(sipFontSize, QStringLiteral("14"), false);
    SetStyleProperty(sipFontBold, BooleanText(true), false);
    break;
  case dtHeading2:
    SetStyleProperty(sipFontSize, QStringLiteral("12"), false);
    SetStyleProperty(sipFontBold, BooleanText(true), false);
    break;
  case dtHighlighting:
    SetStyleProperty(sipFontColor, QStringLiteral("32768"), false);
    break;
  default:
    break;
  }
}

void TbfwTextStylesRepositoryItem::Clear()
{
  // Gives the same values as the member initialisers. ID, Name, BasedOn, ItemType and the
  // visibility flags are left as they are.
  UsedStyleProperties.Clear();
  FontName.clear();
  FontSize = 10;
  FontColor = 0;
  FontBold = FontItalic = FontUnderline = false;
  ParaAlignment = 0;
  ParaSpaceBefore = ParaSpaceAfter = 0;
  ParaLineHeight = 100;
  PageFormat.clear();
  PageSpaceLeft = PageSpaceTop = PageSpaceBottom = PageSpaceRight = 0;
  PageFooterHeight = PageHeaderHeight = 0;
  LogoAlignment = 1;
  LogoTop = LogoWidth = LogoHeight = 0;
  PageFormatHeight = PageFormatWidth = 0;
  PageOrientation = 0;
}

void TbfwTextStylesRepositoryItem::LoadFromXML(const TXMLNode &ANode)
{
  Clear();
  ID = StringToGUID(ANode.Attribute(QStringLiteral("id")));
  BasedOn = StringToGUID(ANode.Attribute(QStringLiteral("basedon")));
  Name = ANode.Attribute(QStringLiteral("name"));
  int type = 0;
  // Type 1 makes a page style, and any other number a text style. A missing or non-numeric type
  // keeps the current ItemType, which for a built-in item overwritten from XML is its built-in
  // type.
  if (TryStrToInt(ANode.Attribute(QStringLiteral("type")), type))
    ItemType = type == 1 ? tsitPage : tsitTextParagraph;
  for (const TXMLNode &child : ANode.ChildElements()) {
    TbfwStyleItemProperty p;
    // Unknown tags are skipped. Known ones go through SetStyleProperty, so a blank element text
    // leaves the property unset.
    if (bfwStyleItemPropertyOfTag(child.NodeName(), p))
      SetStyleProperty(p, child.Text(), false);
  }
}

void TbfwTextStylesRepositoryItem::SaveToXML(TbfwXMLDoc &ADoc) const
{
  // Reuses an existing styles element, so repeated calls from the repository's SaveToXML all
  // append to the one it created.
  TXMLNode styles = ADoc.RootNode().SelectSingleNode(QStringLiteral("//styles"));
  if (!styles)
    styles = ADoc.RootNode().AppendElement(QStringLiteral("styles"));
  TXMLNode e = styles.AppendElement(QStringLiteral("style"));
  e.SetAttribute(QStringLiteral("id"), GUIDToString(ID));
  e.SetAttribute(QStringLiteral("type"), QString::number(int(ItemType)));
  e.SetAttribute(QStringLiteral("name"), Name);
  e.SetAttribute(QStringLiteral("basedon"), GUIDToString(BasedOn));
  // Writes only the used properties, in enum order, each as the item's own text without asking the
  // bases.
  for (int i = 0; i < StyleItemPropertyCount; ++i) {
    const auto p = TbfwStyleItemProperty(i);
    if (UsedStyleProperties.Contains(p))
      e.AppendElement(bfwStyleItemPropertyTag(p)).SetText(GetStyleProperty(p, false));
  }
}

TbfwTextStylesRepositoryItem *TbfwTextStylesRepositoryItem::BaseItem() const
{
  // Catches only direct self-reference. Longer cycles are bounded by the step limit in
  // GetStyleProperty.
  if (!HasBasedOn() || !FOwner)
    return nullptr;
  TbfwTextStylesRepositoryItem *base = FOwner->FindItem(BasedOn);
  return base == this ? nullptr : base;
}

QString TbfwTextStylesRepositoryItem::GetStyleProperty(TbfwStyleItemProperty AProperty, bool ACheckBasedOn) const
{
  // More steps than styles means the chain has come round.
  const int limit = FOwner ? FOwner->Count() : 1;
  const TbfwTextStylesRepositoryItem *item = this;
  // With three items in the owner, at most four items are asked (steps 0 to 3). A cycle A→B→A
  // therefore stops and yields empty text.
  for (int step = 0; item && step <= limit; ++step) {
    if (item->UsedStyleProperties.Contains(AProperty)) {
      // The field lookups take a non-const item, but the fields are only read here.
      auto &self = const_cast<TbfwTextStylesRepositoryItem &>(*item);
      QString text;
      if (AProperty == sipFontName)
        text = item->FontName;
      else if (AProperty == sipPageFormat)
        text = item->PageFormat;
      else if (bool *b = BoolField(self, AProperty))
        text = BooleanText(*b);
      else if (int *n = IntField(self, AProperty))
        text = QString::number(*n);
      // A used text property holding an empty string counts as unset, so the base is asked next.
      if (!text.isEmpty())
        return text;
    }
    // Without ACheckBasedOn, only this item is asked.
    if (!ACheckBasedOn)
      break;
    item = item->BaseItem();
  }
  return QString();
}

void TbfwTextStylesRepositoryItem::SetStyleProperty(TbfwStyleItemProperty AProperty, const QString &AValue,
                                                    bool ACheckBasedOn)
{
  // Whitespace-only text returns before the used set changes.
  if (Trim(AValue).isEmpty())
    return;
  // Compares raw text with the shown value. For a style that shows bold as "-1", "1" differs and
  // is stored. "-1" equal to the inherited value leaves the property unset and still inherited.
  if (ACheckBasedOn && AValue == GetStyleProperty(AProperty, true))
    return;
  UsedStyleProperties.Include(AProperty);
  // Strings are stored as given, Booleans go through ParseBoolean, and integers are trimmed and
  // parsed with ParseDefault's fallback. An unparseable number is stored as that fallback and
  // still marked used. A property with no field, such as sipFieldProtected, is only marked used.
  if (AProperty == sipFontName)
    FontName = AValue;
  else if (AProperty == sipPageFormat)
    PageFormat = AValue;
  else if (bool *b = BoolField(*this, AProperty))
    *b = ParseBoolean(AValue);
  else if (int *n = IntField(*this, AProperty))
    *n = StrToIntDef(Trim(AValue), ParseDefault(AProperty));
}

void TbfwTextStylesRepositoryItem::ApplyToTemplateStyle(TRichStyleTemplate &AStyleTemplate, bool AApplyAll) const
{
  // Starts with no valid flags, so a template the caller reuses keeps no flags from an earlier
  // style.
  AStyleTemplate.ValidTextProperties = 0;
  AStyleTemplate.ValidParaProperties = 0;
  const auto use = [&](TbfwStyleItemProperty AProperty, QString &AText) {
    // With AApplyAll every property is taken. An unset property with no base value yields empty
    // text, which number turns into its default and which sets FontName to empty.
    if (!AApplyAll && !UsedStyleProperties.Contains(AProperty))
      return false;
    AText = GetStyleProperty(AProperty, true);
    return true;
  };
  const auto number = [](const QString &AText, int ADefault) { return StrToIntDef(Trim(AText), ADefault); };
  TRichTextValues &t = AStyleTemplate.TextStyle;
  TRichParaValues &p = AStyleTemplate.ParaStyle;
  QString s;
  if (use(sipFontName, s)) {
    t.FontName = s;
    AStyleTemplate.ValidTextProperties |= rtfFontName;
  }
  if (use(sipFontSize, s)) {
    t.Size = number(s, 10);
    AStyleTemplate.ValidTextProperties |= rtfSize;
  }
  if (use(sipFontColor, s)) {
    t.Color = WindowsColorToColor(number(s, 0));
    AStyleTemplate.ValidTextProperties |= rtfColor;
  }
  if (use(sipFontBold, s)) {
    // Bool fields are written as "-1" or "0", so every true value matches, own or inherited.
    t.Bold = s == QLatin1String("-1");
    AStyleTemplate.ValidTextProperties |= rtfBold;
  }
  if (use(sipFontItalic, s)) {
    t.Italic = s == QLatin1String("-1");
    AStyleTemplate.ValidTextProperties |= rtfItalic;
  }
  if (use(sipFontUnderline, s)) {
    t.Underline = s == QLatin1String("-1");
    AStyleTemplate.ValidTextProperties |= rtfUnderline;
  }
  if (use(sipParaAlignment, s)) {
    // Keeps the low two bits: 5 becomes 1 and -1 becomes 3.
    p.Alignment = TRichAlignment(number(s, 0) & 3);
    AStyleTemplate.ValidParaProperties |= rtpAlignment;
  }
  if (use(sipParaSpaceBefore, s)) {
    p.SpaceBefore = number(s, 0);
    AStyleTemplate.ValidParaProperties |= rtpSpaceBefore;
  }
  if (use(sipParaSpaceAfter, s)) {
    p.SpaceAfter = number(s, 0);
    AStyleTemplate.ValidParaProperties |= rtpSpaceAfter;
  }
  if (use(sipParaLineHeight, s)) {
    p.LineSpacing = number(s, 100);
    AStyleTemplate.ValidParaProperties |= rtpLineSpacing;
  }
}

void TbfwTextStylesRepositoryItem::ApplyCanvas(QFont &AFont, QColor &AColor) const
{
  // Takes every text and paragraph property with its inherited value. Page properties are not
  // read.
  TRichStyleTemplate t;
  ApplyToTemplateStyle(t, true);
  if (!t.TextStyle.FontName.isEmpty())
    AFont.setFamily(t.TextStyle.FontName);
  // Always set: 10 when neither the style nor any base gives a size.
  AFont.setPointSize(t.TextStyle.Size);
  AFont.setBold(t.TextStyle.Bold);
  AFont.setItalic(t.TextStyle.Italic);
  AFont.setUnderline(t.TextStyle.Underline);
  AColor = t.TextStyle.Color;
}

// --------------------------------------------------------------- repository

TbfwTextStylesRepositoryItem *TbfwTextStylesRepository::Items(int AIndex) const
{
  // Bounds-checked; throws instead of returning null.
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(AIndex);
  return FItems[size_t(AIndex)].get();
}

int TbfwTextStylesRepository::IndexOf(const TbfwTextStylesRepositoryItem *AItem) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AItem)
      return int(i);
  return -1;
}

TbfwTextStylesRepositoryItem *TbfwTextStylesRepository::Add(TbfwTextStyleItemType AType)
{
  // The owner pointer lets the item find its bases and its index. Items live as long as the
  // repository holds them, and Clear destroys them.
  FItems.push_back(std::make_unique<TbfwTextStylesRepositoryItem>(this));
  FItems.back()->ItemType = AType;
  return FItems.back().get();
}

TbfwTextStylesRepositoryItem *TbfwTextStylesRepository::FindItem(const QUuid &AID) const
{
  // Returns the first item with the id. LoadFromXML relies on this to overwrite a built-in style
  // instead of adding a second one.
  for (const auto &i : FItems)
    if (i->ID == AID)
      return i.get();
  return nullptr;
}

void TbfwTextStylesRepository::CreateDefaultStyles()
{
  for (TbfwDefaultTextStyle d : {dpStandard, dpStandardLandscape, dpLetter, dtStandard, dtHeading1, dtHeading2,
                                 dtListBullet, dtListNumbering, dtAddressblock, dtHighlighting, drStandard})
    Add(bfwDefaultTextStyleDef(d).Typ)->CreateDefault(d);
}

void TbfwTextStylesRepository::LoadFromXML(const QString &AXML)
{
  // Always starts from the built-in styles, so empty or unparseable text still leaves all eleven.
  Clear();
  CreateDefaultStyles();
  if (AXML.trimmed().isEmpty())
    return;
  TbfwXMLDoc doc(QStringLiteral("repository"));
  if (!doc.LoadXML(AXML))
    return;
  // An element whose id matches an existing item replaces that item's whole content through its
  // LoadFromXML, not just the properties the element lists.
  for (const TXMLNode &node : doc.RootNode().SelectNodes(QStringLiteral("styles/style"))) {
    const QString id = node.Attribute(QStringLiteral("id"));
    if (id.isEmpty())
      continue;
    TbfwTextStylesRepositoryItem *item = FindItem(StringToGUID(id));
    // New items start as text styles; the element's type attribute may change that.
    if (!item)
      item = Add(tsitTextParagraph);
    item->LoadFromXML(node);
  }
}

QString TbfwTextStylesRepository::SaveToXML() const
{
  TbfwXMLDoc doc(QStringLiteral("repository"));
  // Created first, so each item's SaveToXML finds it and an empty repository still writes the
  // element.
  doc.RootNode().AppendElement(QStringLiteral("styles"));
  for (const auto &i : FItems)
    i->SaveToXML(doc);
  return doc.XML();
}

const QString &bfwTextStylesDialogsDefault()
{
  // Read on the first call only; the function-local static keeps the text for the rest of the run.
  static const QString text = ReadResource(QStringLiteral(":/styles/file_xmlstyledialogs_xml"));
  return text;
}

const QString &bfwTextStylesPrintDefault()
{
  static const QString text = ReadResource(QStringLiteral(":/styles/file_xmlstyleprint_xml"));
  return text;
}
