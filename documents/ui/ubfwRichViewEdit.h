#pragma once
// The editing control of the simple rich-text editor: a QTextEdit whose
// lines wrap at the print text width, that draws field items and copies
// and pastes our own fragments (fields and pictures too) while anything
// else comes in as plain text in the current style; and the centimetre
// ruler above it with the current paragraph's indents.
#include <QTextEdit>
#include <QWidget>

class TRichTextStyleSheet;

class TbfwRichViewEdit : public QTextEdit
{
  Q_OBJECT
public:
  // The clipboard format of our fragments (the stored form).
  static QString MimeType() { return QStringLiteral("application/x-tralo-richtext"); }

  explicit TbfwRichViewEdit(QWidget *AParent = nullptr);

  // The sheet pasted fragments take their styles from (not owned).
  void SetStyleSheet(TRichTextStyleSheet *ASheet) { FSheet = ASheet; }
  // Lines wrap at this width (pixels), as in print.
  void SetTextWidth(int AWidth);
  int TextWidth() const { return FTextWidth; }
  // After a new document was set: the field painter goes on its layout.
  void DocumentChanged();

Q_SIGNALS:
  void DoubleClicked();

protected:
  QMimeData *createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData *ASource) const override;
  void insertFromMimeData(const QMimeData *ASource) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;

private:
  TRichTextStyleSheet *FSheet = nullptr;
  int FTextWidth = 643;
};

// Centimetres along the text width; the current paragraph's left, first
// line and right indents as marks.
class TbfwRichViewRuler : public QWidget
{
  Q_OBJECT
public:
  explicit TbfwRichViewRuler(TbfwRichViewEdit *AEdit, QWidget *AParent = nullptr);
  QSize sizeHint() const override;
  // The indents shown (pixels), as the last caret move left them.
  int LeftIndent() const { return FLeft; }
  int FirstIndent() const { return FFirst; }
  int RightIndent() const { return FRight; }
  // Takes the indents of the caret's paragraph.
  void Follow();

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  TbfwRichViewEdit *FEdit;
  int FLeft = 0, FFirst = 0, FRight = 0;
};
