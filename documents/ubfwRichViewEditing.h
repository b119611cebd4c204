#pragma once
// What the simple rich-text editor does to a document, without a window:
// the text conversions (bold, italic, underline, font, size) and paragraph
// conversions (alignment, indent) as properties of the runs and paragraphs
// themselves over their named style, replacing all matches, finding the
// field at the caret, and the text width of the "Dokumente" page style at
// which lines wrap as in print.
//
//   QTextCursor c = Edit->textCursor();
//   TbfwRichViewEditing::TextConversion(c, tcBold, true);
//   int n = TbfwRichViewEditing::ReplaceAll(Doc, "a", "aa", {});   // goes on after "aa"
#include "platform/richtext/rtxStyleSheet.h"

#include <QTextDocument>

class QTextCursor;
class TbfwTextStylesRepository;

enum TbfwTextConversion { tcBold = 1, tcItalic = 2, tcUnderline = 3, tcFontName = 5, tcFontSize = 6 };
enum TbfwParaConversion { pcAlignment = 1, pcIndent = 2, pcOutdent = 3 };

namespace TbfwRichViewEditing {

constexpr int IndentStep = 20, IndentMax = 200;

// A size box's text as points: a whole number in 1 to 1638, else 10.
int FontSizeOf(const QString &AText);

// Sets the property on the selection's runs (on the typing format when
// nothing is selected) as their own; AValue is a Boolean, a font name or a
// size text.
void TextConversion(QTextCursor &ACursor, TbfwTextConversion AConversion, const QVariant &AValue);
// Alignment from AAlignment, or the left indent of every paragraph the
// selection touches ±20 pixels within 0 to 200.
void ParaConversion(QTextCursor &ACursor, TbfwParaConversion AConversion, TRichAlignment AAlignment = raLeft);

// Replaces every match from the start, going on after each inserted text;
// one undo step. The number replaced.
int ReplaceAll(QTextDocument &ADocument, const QString &AFind, const QString &AReplace,
               QTextDocument::FindFlags AFlags);

// The position of the field the caret is on (selected, or just after or
// before the caret); -1 when none.
int FieldPosition(const QTextCursor &ACursor);

// The text width of the page style "Dokumente" (paper width less the left
// and right margins) in pixels at 96 dpi.
int DocumentTextWidth(const TbfwTextStylesRepository &ARepository);

// Copies the picture resources AFrom's pictures name into ATo.
void CopyImageResources(const QTextDocument &AFrom, QTextDocument &ATo);

} // namespace TbfwRichViewEditing
