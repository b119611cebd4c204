#pragma once
// Writes a QTextDocument as RTF: font and colour tables, a style sheet whose
// style names are those of the document's style sheet (GUID texts), and
// paragraphs with alignment, indents, spacing and line spacing, runs with
// font, size, bold, italic, underline and colour, line breaks, tabs, page
// breaks, PNG and JPEG pictures and simple tables. Character styles carry
// the suffix CharStyleSuffix(), which the reader takes off again. Text outside ASCII is
// written as \'hh of Windows-1252 where that code page has the character,
// else as \uN? (N the signed 16-bit code unit).
//
//   TbfwRTFWriter W(&Sheet);               // the sheet may be null
//   QByteArray rtf = W.Write(Doc);
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class QTextBlock;
class QTextDocument;
class QTextFrame;
class QTextTable;
class TRichTextStyleSheet;

class TbfwRTFWriter
{
public:
  explicit TbfwRTFWriter(const TRichTextStyleSheet *AStyleSheet = nullptr);

  QByteArray Write(const QTextDocument &ADocument);
  // Writes to AFileName; false when the file cannot be written.
  bool SaveToFile(const QTextDocument &ADocument, const QString &AFileName);

  // A text as RTF text: escapes, \'hh and \uN?.
  static QByteArray EncodeText(const QString &AText);
  // Style names are unique across paragraph and character styles in RTF,
  // while a text style and a paragraph style of the sheet share their
  // name: character styles are written with this suffix, as word
  // processors name the character style linked to a paragraph style.
  static QString CharStyleSuffix() { return QStringLiteral(" Char"); }

private:
  void CollectTables(const QTextDocument &ADocument);
  int FontIndex(const QString &AName);
  int ColorIndex(const QColor &AColor);
  void WriteHeader(QByteArray &AOut);
  void WriteFrame(QByteArray &AOut, const QTextDocument &ADocument, QTextFrame *AFrame, bool AInTable);
  void WriteTable(QByteArray &AOut, const QTextDocument &ADocument, QTextTable *ATable);
  void WriteBlock(QByteArray &AOut, const QTextDocument &ADocument, const QTextBlock &ABlock, bool AInTable,
                  bool ALast);
  void WriteImage(QByteArray &AOut, const QTextDocument &ADocument, const QString &AName, double AWidth,
                  double AHeight);

  const TRichTextStyleSheet *FStyleSheet;
  QStringList FFonts;
  QList<QColor> FColors;
  QHash<QString, int> FParaStyleNumbers; // by upper-case name
  QHash<QString, int> FTextStyleNumbers;
};
