#pragma once
// The program's rich-text style sheet, filled from a text-style
// repository: every text style of the repository becomes one style
// template, one text style and one paragraph style, all named by the
// style's GUID (upper case, braced). Documents therefore name styles by
// GUID and look right under any repository that defines them.
//
//   TbfwRichViewStyle Sheet;
//   TbfwRichViewStyle::SetAddressBlockAlignment(Left);   // option 5-1
//   Sheet.LoadFromRepository(Repository);
//   Sheet.ApplyToDocument(Doc);                          // restyles the document
#include "platform/richtext/rtxStyleSheet.h"

class TbfwTextStylesRepository;

class TbfwRichViewStyle : public TRichTextStyleSheet
{
public:
  // No styles; fields highlighted in silver where the caret is.
  TbfwRichViewStyle();

  // Rebuilds the templates and updates or appends the styles, so style
  // numbers a document already uses stay valid. Page styles give no
  // rich-text styles. A style's base is the style of its repository base;
  // derived styles take their base's values under their own.
  void LoadFromRepository(const TbfwTextStylesRepository &ARepository);

  // True: the address block starts at the left margin; false: 321 units
  // (pixels at 96 dpi) in. Takes effect at the next LoadFromRepository.
  static void SetAddressBlockAlignment(bool ALeft);
  static bool AddressBlockAlignmentLeft();

  static constexpr int AddressBlockIndent = 321;
};
