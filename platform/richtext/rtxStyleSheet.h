#pragma once
// The style sheet of rich-text documents on QTextDocument: numbered text
// styles (character formats) and paragraph styles (block formats), each
// with a name, a base style number, the set of properties it sets itself
// (its modified properties) and a standard flag; and style templates that
// carry values together with masks of the properties that are valid.
//
// Documents refer to styles by name: a run (QTextCharFormat) and a block
// (QTextBlockFormat) carry the name of their style in StyleNameProperty and
// the properties set on the run or block itself in OwnPropertiesProperty.
// ApplyToDocument restyles a whole document in one pass from the sheet,
// keeping what each run and block set itself, so a document follows a
// changed sheet.
//
//   TRichTextStyleSheet Sheet;
//   int n = Sheet.AddTextStyle("Standard");  Sheet.TextStyle(n).Values.Size = 12;
//   QTextCursor c(&Doc);  c.select(QTextCursor::Document);
//   Sheet.ApplyTextStyle(c, n);                     // the run follows "Standard"
//   Sheet.MergeOwnCharFormat(c, bold, rtfBold);     // and is bold on its own
//   Sheet.ApplyToDocument(Doc);                     // after the sheet changed
//
// Units: font sizes and paragraph spacing in points, indents in style units
// (pixels at 96 dpi, 15 twips), line spacing in percent.
#include <QColor>
#include <QList>
#include <QString>
#include <QTextFormat>
#include <vector>

class QTextCursor;
class QTextDocument;

// Text-style properties, as bits of a property set.
enum TRichTextProperty : unsigned {
  rtfFontName = 0x01,
  rtfSize = 0x02,
  rtfColor = 0x04,
  rtfBold = 0x08,
  rtfItalic = 0x10,
  rtfUnderline = 0x20,
};
using TRichTextProperties = unsigned;
constexpr TRichTextProperties rtfAllText = 0x3F;

// Paragraph-style properties.
enum TRichParaProperty : unsigned {
  rtpAlignment = 0x01,
  rtpLeftIndent = 0x02,
  rtpRightIndent = 0x04,
  rtpFirstIndent = 0x08,
  rtpSpaceBefore = 0x10,
  rtpSpaceAfter = 0x20,
  rtpLineSpacing = 0x40,
};
using TRichParaProperties = unsigned;
constexpr TRichParaProperties rtpAllPara = 0x7F;

// In the order the text-style repository numbers them.
enum TRichAlignment { raLeft = 0, raRight = 1, raCenter = 2, raJustify = 3 };

struct TRichTextValues
{
  QString FontName = QStringLiteral("Arial");
  int Size = 10;
  QColor Color = QColor(0, 0, 0);
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  // Copies the properties in AProperties from ASource.
  void Assign(const TRichTextValues &ASource, TRichTextProperties AProperties);
  // These values on a character format, for the properties given.
  void ToCharFormat(QTextCharFormat &AFormat, TRichTextProperties AProperties = rtfAllText) const;
  static TRichTextValues FromCharFormat(const QTextCharFormat &AFormat);
  bool operator==(const TRichTextValues &) const = default;
};

struct TRichParaValues
{
  TRichAlignment Alignment = raLeft;
  int LeftIndent = 0;  // style units
  int RightIndent = 0; // style units
  int FirstIndent = 0; // style units
  int SpaceBefore = 0; // points
  int SpaceAfter = 0;  // points
  int LineSpacing = 100;

  void Assign(const TRichParaValues &ASource, TRichParaProperties AProperties);
  void ToBlockFormat(QTextBlockFormat &AFormat, TRichParaProperties AProperties = rtpAllPara) const;
  static TRichParaValues FromBlockFormat(const QTextBlockFormat &AFormat);
  bool operator==(const TRichParaValues &) const = default;
};

struct TRichTextStyle
{
  QString StyleName;
  int BaseStyleNo = -1;
  TRichTextProperties ModifiedProperties = 0;
  bool Standard = false;
  int StyleTemplateId = -1;
  TRichTextValues Values;
};

struct TRichParaStyle
{
  QString StyleName;
  int BaseStyleNo = -1;
  TRichParaProperties ModifiedProperties = 0;
  bool Standard = false;
  int StyleTemplateId = -1;
  TRichParaValues Values;
};

struct TRichStyleTemplate
{
  int Id = -1;
  QString Name;
  int ParentId = -1;
  TRichTextValues TextStyle;
  TRichParaValues ParaStyle;
  TRichTextProperties ValidTextProperties = 0;
  TRichParaProperties ValidParaProperties = 0;

  // The valid properties onto the style, which then counts them as its own.
  void ApplyToTextStyle(TRichTextStyle &AStyle) const;
  void ApplyToParaStyle(TRichParaStyle &AStyle) const;
};

enum TRichFieldHighlight { rfhNever, rfhCurrent, rfhAlways };

class TRichTextStyleSheet
{
public:
  // Format properties of documents.
  static constexpr int StyleNameProperty = QTextFormat::UserProperty + 0x7A1;
  static constexpr int OwnPropertiesProperty = QTextFormat::UserProperty + 0x7A2;

  TRichTextStyleSheet() = default;
  virtual ~TRichTextStyleSheet() = default;

  std::vector<TRichTextStyle> TextStyles;
  std::vector<TRichParaStyle> ParaStyles;
  std::vector<TRichStyleTemplate> StyleTemplates;
  QColor FieldHighlightColor = QColor(192, 192, 192);
  TRichFieldHighlight FieldHighlightType = rfhCurrent;

  int AddTextStyle(const QString &AName);
  int AddParaStyle(const QString &AName);
  TRichTextStyle &TextStyle(int ANo) { return TextStyles.at(size_t(ANo)); }
  TRichParaStyle &ParaStyle(int ANo) { return ParaStyles.at(size_t(ANo)); }
  // The first style of that name, without regard to case; -1.
  int FindTextStyle(const QString &AName) const;
  int FindParaStyle(const QString &AName) const;

  TRichStyleTemplate &AddStyleTemplate(const QString &AName);
  const TRichStyleTemplate *FindStyleTemplate(int AId) const;

  // The topmost ancestor along the base numbers (the style itself when it
  // has no base); -1 for a number outside the sheet or a chain that loops.
  int GetBaseTextStyleNo(int ATextStyleNo) const;
  int GetBaseParaStyleNo(int AParaStyleNo) const;
  // Every style with a base becomes its base's values with its own modified
  // properties over them, bases first. A style whose chain loops keeps only
  // its own properties over the defaults.
  void UpdateDerivedStyles();

  // A run's or block's format of that style (name, values, no own properties).
  QTextCharFormat CharFormat(int ATextStyleNo) const;
  QTextBlockFormat BlockFormat(int AParaStyleNo) const;

  // Sets the style of the selection's runs (of the cursor's block when
  // nothing is selected, for the text typed there) and forgets their own
  // properties.
  void ApplyTextStyle(QTextCursor &ACursor, int ATextStyleNo) const;
  // Sets the style of the blocks the selection touches.
  void ApplyParaStyle(QTextCursor &ACursor, int AParaStyleNo) const;
  // Merges AFormat into the selection's runs and records AProperties as
  // their own, so the sheet no longer sets them.
  static void MergeOwnCharFormat(QTextCursor &ACursor, const QTextCharFormat &AFormat,
                                 TRichTextProperties AProperties);
  static void MergeOwnBlockFormat(QTextCursor &ACursor, const QTextBlockFormat &AFormat,
                                  TRichParaProperties AProperties);

  // Restyles every block and run that names a style of the sheet, keeping
  // their own properties; one undo step. Names the sheet lacks stay as they
  // are.
  void ApplyToDocument(QTextDocument &ADocument) const;

private:
  template <class TStyle, class TValues>
  static void UpdateDerived(std::vector<TStyle> &AStyles, const TValues &ADefaults);
  template <class TStyle> static int BaseOf(const std::vector<TStyle> &AStyles, int ANo);
};
