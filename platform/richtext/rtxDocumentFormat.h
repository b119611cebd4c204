#pragma once
// The stored form of rich-text documents: UTF-8 XML, root "richtext"
// version 1. The styles the document uses come first with their effective
// values, so a document shown or printed without its repository keeps its
// look; then the body of paragraphs ("p") with runs ("r", line breaks
// "br"), field items ("field"), pictures ("img", PNG or JPEG in Base64)
// and tables ("table", "row", "cell" with spans). Runs and paragraphs keep
// their style's name and only their own properties; the property
// attributes are the text-style repository's tags (indents: "li", "ri",
// "fi" in pixels at 96 dpi).
//
//   QByteArray Bytes = TRichTextDocumentFormat::Save(Doc, &Sheet);
//   TRichTextDocumentFormat F;
//   if (!F.Load(Bytes, Doc, &Sheet)) ShowError(F.LastError());
//
// Loading tells the stored form from RTF ("{\rtf") and HTML; empty data is
// an empty document; anything else, broken XML, a DTD or more than 64 MiB
// fails with a German reason and leaves the document as it was. So does a
// document above the caps of TRichTextLimits (cells, paragraphs, runs,
// nesting, styles): "Das Dokument ist zu gross oder beschädigt.", with the
// cap it passed in LastErrorDetail; HTML is counted in its text before Qt
// builds any of it, and Qt is handed only the HTML as it was read, counted
// and written again (ReadHTMLDocument). Unknown elements and attributes are
// skipped, so later versions stay readable.
#include "rtxLimits.h"

#include <QByteArray>
#include <QString>

class QTextDocument;
class TRichTextStyleSheet;

enum TRichTextDataKind { rdkEmpty, rdkXML, rdkRTF, rdkHTML, rdkUnknown };

class TRichTextDocumentFormat
{
public:
  static constexpr qint64 MaxSize = TRichTextLimits::MaxBytes;
  static constexpr int Version = 1;

  static TRichTextDataKind Detect(const QByteArray &AData);

  // ASheet gives the effective values of the styles in use; without it (or
  // for a name it lacks) they are taken from the document's first run or
  // paragraph of that style.
  static QByteArray Save(const QTextDocument &ADocument, const TRichTextStyleSheet *ASheet);

  // Replaces ADocument's content. Stored styles that ASheet lacks are
  // added to it, so the document's look stays with the sheet.
  bool Load(const QByteArray &AData, QTextDocument &ADocument, TRichTextStyleSheet *ASheet = nullptr);

  // Runs and paragraphs stored without a style get this one ("Standard").
  QString DefaultStyleName;
  const QString &LastError() const { return FLastError; }
  // Which cap a refused document passed, for the debug channel; empty
  // otherwise.
  const QString &LastErrorDetail() const { return FLastErrorDetail; }

private:
  bool LoadXML(const QByteArray &AData, QTextDocument &ADocument, TRichTextStyleSheet *ASheet);
  QString FLastError;
  QString FLastErrorDetail;
};
