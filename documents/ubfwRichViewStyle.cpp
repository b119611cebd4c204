/*
 * Builds the rich-text style sheet from a text-style repository in two passes over its
 * text-paragraph items. The first pass makes a template for each item, finds or appends a text
 * style and a paragraph style of the same GUID name, resets their values and applies the template.
 * The second pass links styles and templates to their bases by name. UpdateDerivedStyles runs
 * once, after every link is set. The address-block flag is shared by all sheets and is read only
 * while loading.
 */
#include "documents/ubfwRichViewStyle.h"

#include "documents/ubfwTextStyles.h"
#include "platform/rtl/rtlGuid.h"

namespace {

// Process-wide, not per sheet: one call to SetAddressBlockAlignment affects every sheet that loads
// afterwards.
bool gAddressBlockLeft = false;

} // namespace

TbfwRichViewStyle::TbfwRichViewStyle()
{
  TextStyles.clear();
  ParaStyles.clear();
  FieldHighlightColor = QColor(192, 192, 192);
  FieldHighlightType = rfhCurrent;
}

void TbfwRichViewStyle::SetAddressBlockAlignment(bool ALeft) { gAddressBlockLeft = ALeft; }

bool TbfwRichViewStyle::AddressBlockAlignmentLeft() { return gAddressBlockLeft; }

void TbfwRichViewStyle::LoadFromRepository(const TbfwTextStylesRepository &ARepository)
{
  StyleTemplates.clear();
  const QUuid addressBlock = bfwDefaultTextStyleDef(dtAddressblock).ID;
  QList<const TbfwTextStylesRepositoryItem *> loaded;
  for (int i = 0; i < ARepository.Count(); ++i) {
    const TbfwTextStylesRepositoryItem *item = ARepository.Items(i);
    if (item->ItemType != tsitTextParagraph)
      continue;
    const QString name = GUIDToString(item->ID);
    // The templates were all cleared above, so each item gets a new one. Text and paragraph styles
    // are kept and found by name.
    TRichStyleTemplate &t = AddStyleTemplate(name);
    item->ApplyToTemplateStyle(t, false);
    int text = FindTextStyle(name);
    if (text < 0) {
      text = AddTextStyle(name);
      TextStyle(text).Standard = true;
    }
    int para = FindParaStyle(name);
    if (para < 0) {
      para = AddParaStyle(name);
      ParaStyle(para).Standard = true;
    }
    // What the style does not set itself starts from the defaults, so a
    // property dropped from the repository does not linger.
    TextStyle(text).Values = TRichTextValues();
    ParaStyle(para).Values = TRichParaValues();
    t.ApplyToTextStyle(TextStyle(text));
    t.ApplyToParaStyle(ParaStyle(para));
    if (item->ID == addressBlock) {
      // Set after the template is applied, so it wins over any indent the style itself sets. The
      // property is flagged as modified so it counts as the style's own.
      ParaStyle(para).Values.LeftIndent = gAddressBlockLeft ? 0 : AddressBlockIndent;
      ParaStyle(para).ModifiedProperties |= rtpLeftIndent;
    }
    loaded << item;
  }
  // Bases follow the repository; a base outside it, or a page style, is
  // none.
  for (const TbfwTextStylesRepositoryItem *item : loaded) {
    // Runs after the first pass, so every text-paragraph base already has its styles and template
    // to be found by name.
    const TbfwTextStylesRepositoryItem *base = item->BaseItem();
    const bool hasBase = base && base->ItemType == tsitTextParagraph;
    const QString name = GUIDToString(item->ID);
    const QString baseName = hasBase ? GUIDToString(base->ID) : QString();
    TextStyle(FindTextStyle(name)).BaseStyleNo = hasBase ? FindTextStyle(baseName) : -1;
    ParaStyle(FindParaStyle(name)).BaseStyleNo = hasBase ? FindParaStyle(baseName) : -1;
    if (hasBase)
      for (TRichStyleTemplate &t : StyleTemplates)
        if (t.Name == name)
          for (const TRichStyleTemplate &b : StyleTemplates)
            if (b.Name == baseName)
              t.ParentId = b.Id;
  }
  UpdateDerivedStyles();
}
