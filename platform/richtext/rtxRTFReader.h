#pragma once
// Reads RTF into a QTextDocument: paragraphs with alignment, indents,
// spacing and line spacing, runs with font, size, bold, italic, underline
// and colour, line breaks, tabs, page breaks, PNG and JPEG pictures and
// tables (spans from the cell boundaries and vertical merges). Text comes
// as Windows-1252 bytes (\'hh) or \uN with the \ucN fallback skipped. The
// names of the RTF style sheet become the style names of blocks and runs
// (TRichTextStyleSheet::StyleNameProperty), so a style sheet can restyle
// the document afterwards. Headers, footers, document information, fields'
// instructions and every unknown {\* ...} group are skipped; other
// pictures (metafiles, bitmaps) are left out.
//
//   TbfwRTFReader R;
//   if (!R.Read(Bytes, Doc)) ... R.LastError();
#include <QByteArray>
#include <QString>

class QTextDocument;

class TbfwRTFReader
{
public:
  // Replaces ADocument's content. False, with the document unchanged, when
  // the data does not start as RTF or passes a cap of TRichTextLimits
  // ("Das Dokument ist zu gross oder beschädigt.", the cap in
  // LastErrorDetail).
  bool Read(const QByteArray &ARTF, QTextDocument &ADocument);
  bool LoadFromFile(const QString &AFileName, QTextDocument &ADocument);
  const QString &LastError() const { return FLastError; }
  const QString &LastErrorDetail() const { return FLastErrorDetail; }

  // The data starts with "{\rtf" (after blanks).
  static bool IsRTF(const QByteArray &AData);

private:
  QString FLastError;
  QString FLastErrorDetail;
};
