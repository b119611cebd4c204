/*
 * Editing helpers on a QTextDocument. Character and paragraph formatting goes through
 * TRichTextStyleSheet merges, each tagged with the property it sets. The other helpers replace all
 * matches as one undo step, find a field object at the cursor, derive the usable text width in
 * pixels from the letter page style, and copy image resources between documents. Each call works
 * only on the cursor, document or repository it is given.
 */
#include "documents/ubfwRichViewEditing.h"

#include "documents/ubfwTextStyles.h"
#include "platform/richtext/rtxFieldObject.h"

#include <QPageSize>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <cmath>

// "12" gives 12; "abc", "0" or "2000" fall back to 10.
int TbfwRichViewEditing::FontSizeOf(const QString &AText)
{
  bool ok = false;
  const int n = AText.trimmed().toInt(&ok);
  return ok && n >= 1 && n <= 1638 ? n : 10;
}

void TbfwRichViewEditing::TextConversion(QTextCursor &ACursor, TbfwTextConversion AConversion,
                                         const QVariant &AValue)
{
  QTextCharFormat f;
  // Tells the merge which single property f carries, so other properties of the text stay as they
  // are.
  TRichTextProperties prop = 0;
  switch (AConversion) {
  case tcBold:
    f.setFontWeight(AValue.toBool() ? QFont::Bold : QFont::Normal);
    prop = rtfBold;
    break;
  case tcItalic:
    f.setFontItalic(AValue.toBool());
    prop = rtfItalic;
    break;
  case tcUnderline:
    f.setFontUnderline(AValue.toBool());
    prop = rtfUnderline;
    break;
  case tcFontName:
    // An empty or blank font name leaves the text unchanged.
    if (AValue.toString().trimmed().isEmpty())
      return;
    f.setFontFamilies(QStringList{AValue.toString().trimmed()});
    prop = rtfFontName;
    break;
  case tcFontSize:
    f.setFontPointSize(FontSizeOf(AValue.toString()));
    prop = rtfSize;
    break;
  }
  TRichTextStyleSheet::MergeOwnCharFormat(ACursor, f, prop);
}

void TbfwRichViewEditing::ParaConversion(QTextCursor &ACursor, TbfwParaConversion AConversion,
                                         TRichAlignment AAlignment)
{
  QTextDocument *doc = ACursor.document();
  if (AConversion == pcAlignment) {
    QTextBlockFormat f;
    TRichParaValues v;
    v.Alignment = AAlignment;
    v.ToBlockFormat(f, rtpAlignment);
    TRichTextStyleSheet::MergeOwnBlockFormat(ACursor, f, rtpAlignment);
    return;
  }
  // Without a selection, start and end fall in one block, so only the cursor's block is changed;
  // the loop stops after the block holding the selection end.
  const QTextBlock last = doc->findBlock(ACursor.selectionEnd());
  // A separate cursor is moved to each block, and beginEditBlock makes the whole change one undo
  // step.
  QTextCursor c(doc);
  c.beginEditBlock();
  for (QTextBlock b = doc->findBlock(ACursor.selectionStart()); b.isValid(); b = b.next()) {
    const int now = int(std::lround(b.blockFormat().leftMargin()));
    // Indenting is capped at IndentMax and outdenting at 0, so outdenting a block at margin 0
    // leaves it at 0.
    const int next = AConversion == pcIndent ? std::min(now + IndentStep, IndentMax) : std::max(now - IndentStep, 0);
    QTextBlockFormat f;
    f.setLeftMargin(next);
    c.setPosition(b.position());
    TRichTextStyleSheet::MergeOwnBlockFormat(c, f, rtpLeftIndent);
    if (b == last)
      break;
  }
  c.endEditBlock();
}

int TbfwRichViewEditing::ReplaceAll(QTextDocument &ADocument, const QString &AFind, const QString &AReplace,
                                   QTextDocument::FindFlags AFlags)
{
  if (AFind.isEmpty())
    return 0;
  // Backward search is cleared because the loop goes on from the end of each match; searching
  // backward from there would find the same text again.
  AFlags &= ~QTextDocument::FindBackward;
  int count = 0;
  QTextCursor at(&ADocument);
  // This cursor edits nothing; it only groups all replacements into one undo step.
  QTextCursor edit(&ADocument);
  edit.beginEditBlock();
  for (;;) {
    QTextCursor found = ADocument.find(AFind, at, AFlags);
    if (found.isNull())
      break;
    found.insertText(AReplace);
    ++count;
    at = found; // after the inserted text, so "a" by "aa" ends
  }
  edit.endEditBlock();
  return count;
}

// Returns the position of a field's object character that is selected alone, right after the
// cursor or right before it, else -1.
int TbfwRichViewEditing::FieldPosition(const QTextCursor &ACursor)
{
  QTextDocument *doc = ACursor.document();
  const auto isField = [doc](int APos) {
    // characterCount includes the closing paragraph separator, so that last position never counts.
    if (APos < 0 || APos >= doc->characterCount() - 1)
      return false;
    QTextCursor c(doc);
    // A cursor's charFormat is that of the character before it, hence APos + 1.
    c.setPosition(APos + 1);
    return doc->characterAt(APos) == QChar(QChar::ObjectReplacementCharacter) &&
           RichTextField::IsField(c.charFormat());
  };
  if (ACursor.hasSelection())
    return ACursor.selectionEnd() - ACursor.selectionStart() == 1 && isField(ACursor.selectionStart())
               ? ACursor.selectionStart()
               : -1;
  // The character after the cursor is preferred to the one before it.
  if (isField(ACursor.position()))
    return ACursor.position();
  if (isField(ACursor.position() - 1))
    return ACursor.position() - 1;
  return -1;
}

int TbfwRichViewEditing::DocumentTextWidth(const TbfwTextStylesRepository &ARepository)
{
  const TbfwTextStylesRepositoryItem *page = ARepository.FindItem(bfwDefaultTextStyleDef(dpLetter).ID);
  const auto value = [page](TbfwStyleItemProperty AProperty, int ADefault) {
    if (!page)
      return ADefault;
    bool ok = false;
    const int n = page->GetStyleProperty(AProperty, true).toInt(&ok);
    return ok ? n : ADefault;
  };
  QPageSize size(QPageSize::A4);
  if (page) {
    const QString name = page->GetStyleProperty(sipPageFormat, true).trimmed();
    // Only these five sizes are recognised, by name and ignoring case; any other name keeps A4.
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
      if (!name.isEmpty() && QPageSize(id).name().compare(name, Qt::CaseInsensitive) == 0)
        size = QPageSize(id);
  }
  QSizeF mm = size.size(QPageSize::Millimeter);
  // Orientation 1 swaps width and height, so the width becomes the long side.
  if (value(sipPageOrientation, 0) == 1)
    mm.transpose();
  // Margins are read in hundredths of a centimetre (default 100, that is 1 cm). For A4 portrait:
  // 21 cm − 2 cm = 19 cm, 19 × 96 / 2.54 ≈ 718 pixels; the result is never below 100.
  const double cm = mm.width() / 10.0 - (value(sipPageSpaceLeft, 100) + value(sipPageSpaceRight, 100)) / 100.0;
  return std::max(100, int(std::lround(cm * 96.0 / 2.54)));
}

void TbfwRichViewEditing::CopyImageResources(const QTextDocument &AFrom, QTextDocument &ATo)
{
  // Each image fragment's resource is looked up under its name in AFrom; names with no valid
  // resource are skipped.
  for (QTextBlock b = AFrom.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat cf = it.fragment().charFormat();
      if (!cf.isImageFormat())
        continue;
      const QUrl url(cf.toImageFormat().name());
      const QVariant res = AFrom.resource(QTextDocument::ImageResource, url);
      if (res.isValid())
        ATo.addResource(QTextDocument::ImageResource, url, res);
    }
}
