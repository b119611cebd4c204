/*
 * Implements the rich-text edit control and the ruler above it. The edit holds a
 * TRichTextDocument, wraps lines at the fixed pixel width kept in FTextWidth, and passes the caret
 * position to the field painter on every caret move. Copying saves the selection as a document of
 * its own in the stored format, with image resources carried along, and adds plain text. Pasting
 * prefers that format and otherwise falls back to plain text in the caret's format. The ruler
 * takes the caret paragraph's indents in Follow and paints centimetre ticks and indent marks,
 * shifted by the document margin and the horizontal scroll.
 */
#include "documents/ui/ubfwRichViewEdit.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwRichViewEditing.h"
#include "documents/ubfwTextStyles.h"
#include "platform/richtext/rtxDocument.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/rtl/rtlGuid.h"

#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <cmath>

TbfwRichViewEdit::TbfwRichViewEdit(QWidget *AParent) : QTextEdit(AParent)
{
  setObjectName(QStringLiteral("reEdit"));
  // Stored documents are shown here: nothing they name is read.
  setDocument(new TRichTextDocument(this));
  setAcceptRichText(true);
  // With a fixed pixel width the wrap does not depend on the window size; SetTextWidth changes
  // FTextWidth and the wrap width together.
  setLineWrapMode(QTextEdit::FixedPixelWidth);
  setLineWrapColumnOrWidth(FTextWidth);
  // Installs the field painter on the document just set; it has to run again whenever another
  // document replaces this one.
  DocumentChanged();
  connect(this, &QTextEdit::cursorPositionChanged, this,
          [this] { TbfwRVFunctionItemPainter::SetCaretPosition(document(), textCursor().position()); });
}

void TbfwRichViewEdit::SetTextWidth(int AWidth)
{
  FTextWidth = AWidth;
  setLineWrapColumnOrWidth(AWidth);
}

void TbfwRichViewEdit::DocumentChanged() { TbfwRVFunctionItemPainter::Install(document()); }

QMimeData *TbfwRichViewEdit::createMimeDataFromSelection() const
{
  auto *mime = new QMimeData;
  const QTextCursor c = textCursor();
  // The selection is copied into a standalone document so that it can be saved in the stored
  // format on its own.
  TRichTextDocument piece;
  QTextCursor(&piece).insertFragment(c.selection());
  // Image resources belong to a document, so the piece gets the editor's resources before it is
  // saved.
  TbfwRichViewEditing::CopyImageResources(*document(), piece);
  mime->setData(MimeType(), TRichTextDocumentFormat::Save(piece, FSheet));
  // Fields go out as their labels for other programs.
  QString text = c.selection().toPlainText();
  // Object placeholder characters still left in the plain text are dropped.
  text.remove(QChar(QChar::ObjectReplacementCharacter));
  mime->setText(text);
  return mime;
}

bool TbfwRichViewEdit::canInsertFromMimeData(const QMimeData *ASource) const
{
  // Plain text from any source is accepted; insertFromMimeData reads only our own format and text,
  // so rich content from other programs arrives as text.
  return ASource->hasFormat(MimeType()) || ASource->hasText();
}

void TbfwRichViewEdit::insertFromMimeData(const QMimeData *ASource)
{
  QTextCursor c = textCursor();
  if (ASource->hasFormat(MimeType())) {
    TRichTextDocument piece;
    TRichTextDocumentFormat format;
    // The standard style's GUID string is the default style name the loader is given.
    format.DefaultStyleName = GUIDToString(bfwDefaultTextStyleDef(dtStandard).ID);
    // When loading fails, control falls through to the plain-text path, so the text still pastes
    // if the clipboard carries text as well.
    if (format.Load(ASource->data(MimeType()), piece, FSheet)) {
      // Resources go the other way on paste, from the loaded piece into the editor's document,
      // before the fragment that uses them is inserted.
      TbfwRichViewEditing::CopyImageResources(piece, *document());
      QTextCursor all(&piece);
      all.select(QTextCursor::Document);
      c.insertFragment(all.selection());
      setTextCursor(c);
      return;
    }
  }
  if (!ASource->hasText())
    return;
  // Plain text takes the style of the caret's run.
  QTextCharFormat f = RichTextField::PlainFormat(c.charFormat());
  // Text is not inserted with an image format; the block's character format takes its place.
  if (f.isImageFormat())
    f = c.block().charFormat();
  QString text = ASource->text();
  // CRLF becomes LF first, then any lone CR does, so each Windows line end gives one break rather
  // than two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.remove(QChar(QChar::ObjectReplacementCharacter));
  c.insertText(text, f);
  setTextCursor(c);
}

void TbfwRichViewEdit::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
  QTextEdit::mouseDoubleClickEvent(AEvent);
  // Emitted after the base handling, so the word under the pointer is already selected when
  // listeners react.
  Q_EMIT DoubleClicked();
}

// -------------------------------------------------------------------- ruler

TbfwRichViewRuler::TbfwRichViewRuler(TbfwRichViewEdit *AEdit, QWidget *AParent) : QWidget(AParent), FEdit(AEdit)
{
  setObjectName(QStringLiteral("rvRuler"));
  // The indents follow the caret; a horizontal scroll only needs a repaint, because paintEvent
  // works out the origin each time.
  connect(AEdit, &QTextEdit::cursorPositionChanged, this, &TbfwRichViewRuler::Follow);
  connect(AEdit->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  Follow();
}

QSize TbfwRichViewRuler::sizeHint() const { return QSize(200, 22); }

void TbfwRichViewRuler::Follow()
{
  const QTextBlockFormat f = FEdit->textCursor().blockFormat();
  FLeft = int(std::lround(f.leftMargin()));
  FFirst = int(std::lround(f.textIndent()));
  FRight = int(std::lround(f.rightMargin()));
  update();
}

void TbfwRichViewRuler::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const double margin = FEdit->document()->documentMargin();
  // x of the text's left edge: viewport offset plus document margin, minus how far the text is
  // scrolled. For example, a viewport at 1, a margin of 4 and a scroll of 100 give -95.
  const int origin = FEdit->viewport()->x() + int(margin) - FEdit->horizontalScrollBar()->value();
  const int width = FEdit->TextWidth();
  p.fillRect(QRect(origin, 3, width, height() - 6), palette().base());
  p.setPen(palette().text().color());
  // 96 dpi divided by 2.54 gives about 37.8 pixels per centimetre.
  const double pxPerCm = 96.0 / 2.54;
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  p.setFont(small);
  // Steps of 5 mm; at a width of 643 px the last step is 170 mm (642.5 px), because 175 mm would
  // reach about 661 px.
  for (int mm = 0; mm * pxPerCm / 10.0 <= width; mm += 5) {
    const int x = origin + int(std::lround(mm * pxPerCm / 10.0));
    // Whole centimetres get their number (10 mm is labelled 1 at about 38 px) and half centimetres
    // a short tick; zero gets neither.
    if (mm % 10 == 0 && mm > 0)
      p.drawText(QRect(x - 10, 3, 20, height() - 6), Qt::AlignCenter, QString::number(mm / 10));
    else if (mm > 0)
      p.drawLine(x, height() / 2 - 2, x, height() / 2 + 2);
  }
  // Indent marks: first line above, left below, right at the end.
  p.setBrush(palette().highlight());
  // A triangle 8 pixels wide, with its base on the top or bottom edge and its tip 5 pixels inward.
  const auto mark = [&](int AX, bool ATop) {
    const int y = ATop ? 0 : height() - 1;
    const int d = ATop ? 5 : -5;
    const QPoint pts[3] = {QPoint(AX - 4, y), QPoint(AX + 4, y), QPoint(AX, y + d)};
    p.drawPolygon(pts, 3);
  };
  // The first-line mark sits at the left indent plus the text indent, so a negative text indent
  // puts it left of the left-indent mark.
  mark(origin + FLeft + FFirst, true);
  mark(origin + FLeft, false);
  // The right mark counts back from the wrap width, not from the widget's edge.
  mark(origin + width - FRight, false);
}
