/*
 * Reads and writes rich text in the program's own "richtext" XML form, and hands RTF and HTML
 * input to their own readers once Detect has judged the kind from the first bytes. Saving runs
 * TWriter over the document's frames, tables, blocks and fragments, and lists every named style it
 * uses once, before the body. Loading XML takes two passes. The first refuses a DTD, a wrong root,
 * broken XML or anything over the TRichTextBudget caps; then TReader builds the document with a
 * cursor and caches formats by their attribute text. HTML is checked twice, as read and as Qt
 * built it in a probe document, before the target is touched. In both directions, styles are tied
 * to a TRichTextStyleSheet through the StyleNameProperty and OwnPropertiesProperty format
 * properties.
 */
#include "rtxDocumentFormat.h"

#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlXMLText.h"
#include "rtxFieldObject.h"
#include "rtxDocument.h"
#include "rtxHTMLImport.h"
#include "rtxLimits.h"
#include "rtxRTFReader.h"
#include "rtxRunText.h"
#include "rtxStyleSheet.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <vector>

namespace {

// Attribute names: the repository's tags where it has the property.
const char *const kTextTags[] = {"fnam", "fsiz", "fcol", "fbol", "fita", "fund"};
// kTextTags[i] names the attribute that holds kTextProps[i]; reader and writer walk both tables
// with the same index, so the two must keep the same order and the same six entries.
const TRichTextProperty kTextProps[] = {rtfFontName, rtfSize, rtfColor, rtfBold, rtfItalic, rtfUnderline};
// The same pairing for paragraphs: kParaTags[i] is the attribute for kParaProps[i], seven entries
// each, walked with the loop bound 7.
const char *const kParaTags[] = {"palign", "li", "ri", "fi", "psb", "psa", "pslh"};
const TRichParaProperty kParaProps[] = {rtpAlignment,   rtpLeftIndent, rtpRightIndent, rtpFirstIndent,
                                        rtpSpaceBefore, rtpSpaceAfter, rtpLineSpacing};

// Booleans are written as "-1" or "0"; ParseBool takes any non-zero integer as true, so "1" and
// "-1" both read as true and a non-number reads as false.
QString BoolText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }
bool ParseBool(QStringView AText) { return AText.toInt() != 0; }
// Packs red into the low byte, green into the next and blue into the third, and drops alpha: red
// 0x12, green 0x34, blue 0x56 give 0x563412.
int WindowsColor(const QColor &A) { return A.red() | (A.green() << 8) | (A.blue() << 16); }
// Any value with a bit set in the top byte reads as black; otherwise the three low bytes are
// unpacked in the order WindowsColor packed them.
QColor FromWindowsColor(int A) { return (A & 0xFF000000) ? QColor(0, 0, 0) : QColor(A & 0xFF, (A >> 8) & 0xFF, (A >> 16) & 0xFF); }

// The text of one character property as it goes into an attribute; the return after the switch
// only runs for a value outside the enum.
QString TextValue(const TRichTextValues &V, TRichTextProperty P)
{
  switch (P) {
  case rtfFontName: return V.FontName;
  case rtfSize: return QString::number(V.Size);
  case rtfColor: return QString::number(WindowsColor(V.Color));
  case rtfBold: return BoolText(V.Bold);
  case rtfItalic: return BoolText(V.Italic);
  case rtfUnderline: return BoolText(V.Underline);
  }
  return QString();
}

void SetTextValue(TRichTextValues &V, TRichTextProperty P, QStringView A)
{
  switch (P) {
  case rtfFontName: V.FontName = A.toString(); break;
  case rtfSize: {
    const int n = A.toInt();
    // Sizes outside 1..1638 fall back to 10, and so does a non-number, which toInt turns into 0:
    // "0", "2000" and "abc" all give 10.
    V.Size = n > 0 && n <= 1638 ? n : 10;
    break;
  }
  case rtfColor: V.Color = FromWindowsColor(A.toInt()); break;
  case rtfBold: V.Bold = ParseBool(A); break;
  case rtfItalic: V.Italic = ParseBool(A); break;
  case rtfUnderline: V.Underline = ParseBool(A); break;
  }
}

QString ParaValue(const TRichParaValues &V, TRichParaProperty P)
{
  switch (P) {
  case rtpAlignment: return QString::number(int(V.Alignment));
  case rtpLeftIndent: return QString::number(V.LeftIndent);
  case rtpRightIndent: return QString::number(V.RightIndent);
  case rtpFirstIndent: return QString::number(V.FirstIndent);
  case rtpSpaceBefore: return QString::number(V.SpaceBefore);
  case rtpSpaceAfter: return QString::number(V.SpaceAfter);
  case rtpLineSpacing: return QString::number(V.LineSpacing);
  }
  return QString();
}

void SetParaValue(TRichParaValues &V, TRichParaProperty P, QStringView A)
{
  // Every paragraph property is stored as an integer, so a non-number parses as 0 for each of
  // them.
  const int n = A.toInt();
  switch (P) {
  // Alignment codes other than 0..3 read as 0, so "7" or "-1" give the first alignment.
  case rtpAlignment: V.Alignment = TRichAlignment(n >= 0 && n <= 3 ? n : 0); break;
  case rtpLeftIndent: V.LeftIndent = n; break;
  case rtpRightIndent: V.RightIndent = n; break;
  case rtpFirstIndent: V.FirstIndent = n; break;
  case rtpSpaceBefore: V.SpaceBefore = n; break;
  case rtpSpaceAfter: V.SpaceAfter = n; break;
  // A line spacing of zero or below becomes 100, so a missing or broken value still gives a usable
  // spacing.
  case rtpLineSpacing: V.LineSpacing = n > 0 ? n : 100; break;
  }
}

// The properties a format sets at all (for runs and paragraphs without a
// style, whose look is all their own).
TRichTextProperties PresentText(const QTextCharFormat &F)
{
  TRichTextProperties r = 0;
  // Either font-family property counts, since a format may carry the family list or the single
  // family.
  if (F.hasProperty(QTextFormat::FontFamilies) || F.hasProperty(QTextFormat::FontFamily))
    r |= rtfFontName;
  if (F.hasProperty(QTextFormat::FontPointSize))
    r |= rtfSize;
  if (F.hasProperty(QTextFormat::ForegroundBrush))
    r |= rtfColor;
  if (F.hasProperty(QTextFormat::FontWeight))
    r |= rtfBold;
  if (F.hasProperty(QTextFormat::FontItalic))
    r |= rtfItalic;
  // Underline counts whether it is set through the underline style or through the boolean
  // underline property.
  if (F.hasProperty(QTextFormat::TextUnderlineStyle) || F.hasProperty(QTextFormat::FontUnderline))
    r |= rtfUnderline;
  return r;
}

TRichParaProperties PresentPara(const QTextBlockFormat &F)
{
  // Maps Qt's block properties to the paragraph flags: the margins stand for the indents and the
  // spacing, and TextIndent stands for the first-line indent.
  TRichParaProperties r = 0;
  if (F.hasProperty(QTextFormat::BlockAlignment))
    r |= rtpAlignment;
  if (F.hasProperty(QTextFormat::BlockLeftMargin))
    r |= rtpLeftIndent;
  if (F.hasProperty(QTextFormat::BlockRightMargin))
    r |= rtpRightIndent;
  if (F.hasProperty(QTextFormat::TextIndent))
    r |= rtpFirstIndent;
  if (F.hasProperty(QTextFormat::BlockTopMargin))
    r |= rtpSpaceBefore;
  if (F.hasProperty(QTextFormat::BlockBottomMargin))
    r |= rtpSpaceAfter;
  if (F.hasProperty(QTextFormat::LineHeight))
    r |= rtpLineSpacing;
  return r;
}

// TRichTextStyleSheet keeps the style name as a custom property on the format; an empty string
// means the format has no style.
QString StyleOf(const QTextFormat &F) { return F.stringProperty(TRichTextStyleSheet::StyleNameProperty); }

// Only these two signatures are accepted as stored picture data, both when writing and when
// reading.
bool IsPng(const QByteArray &A) { return A.startsWith("\x89PNG\r\n\x1a\n"); }
bool IsJpeg(const QByteArray &A) { return A.startsWith("\xFF\xD8\xFF"); }

// Column widths as text: a fixed 120 gives "f120", 50 percent gives "p50", and any other kind
// gives "v".
QString LengthText(const QTextLength &L)
{
  switch (L.type()) {
  case QTextLength::FixedLength: return QLatin1Char('f') + QString::number(L.rawValue());
  case QTextLength::PercentageLength: return QLatin1Char('p') + QString::number(L.rawValue());
  default: return QStringLiteral("v");
  }
}

// Reverses LengthText: "v", or any text without an f or p prefix, becomes a variable length, and a
// bad number after the prefix gives 0.
QTextLength ParseLength(QStringView A)
{
  if (A.startsWith(u'f'))
    return QTextLength(QTextLength::FixedLength, A.mid(1).toDouble());
  if (A.startsWith(u'p'))
    return QTextLength(QTextLength::PercentageLength, A.mid(1).toDouble());
  return QTextLength();
}

// ------------------------------------------------------------------ writing

class TWriter
{
public:
  // Writes into AOut through FBuffer, which the constructor opens before any output. The document
  // and the sheet are held by reference and pointer, so both must outlive the writer.
  TWriter(const QTextDocument &ADocument, const TRichTextStyleSheet *ASheet, QByteArray &AOut)
      : FDoc(ADocument), FSheet(ASheet), FBuffer(&AOut), W(&FBuffer)
  {
    FBuffer.open(QIODevice::WriteOnly);
  }

  void Write()
  {
    // Styles are collected before any output, so the styles element, which is written first, holds
    // every style the body refers to.
    CollectStyles();
    W.writeStartDocument();
    W.writeStartElement(QStringLiteral("richtext"));
    Attribute(QStringLiteral("version"), QString::number(TRichTextDocumentFormat::Version));
    W.writeStartElement(QStringLiteral("styles"));
    for (const QString &name : FTextOrder)
      WriteTextStyle(name);
    for (const QString &name : FParaOrder)
      WriteParaStyle(name);
    W.writeEndElement();
    W.writeStartElement(QStringLiteral("body"));
    WriteFrame(FDoc.rootFrame());
    W.writeEndElement();
    W.writeEndElement();
    W.writeEndDocument();
  }

private:
  // Every text goes through XMLSafeText: a character XML cannot carry
  // becomes a blank, so the file can always be read again.
  void Attribute(const QString &AName, const QString &AValue) { W.writeAttribute(AName, XMLSafeText(AValue)); }
  void Characters(const QString &AText) { W.writeCharacters(XMLSafeText(AText)); }

  // Records the first format seen for each style name and the order in which names first appear;
  // later formats with the same style are not recorded.
  void UseText(const QTextCharFormat &F)
  {
    const QString s = StyleOf(F);
    if (!s.isEmpty() && !FTextFirst.contains(s)) {
      FTextFirst.insert(s, F);
      FTextOrder << s;
    }
  }

  void CollectStyles()
  {
    // QTextDocument's block iteration visits every block, those in table cells included. Each
    // block adds its paragraph style, its block char format's style and the style of every
    // fragment.
    for (QTextBlock b = FDoc.begin(); b.isValid(); b = b.next()) {
      const QTextBlockFormat bf = b.blockFormat();
      const QString s = StyleOf(bf);
      if (!s.isEmpty() && !FParaFirst.contains(s)) {
        FParaFirst.insert(s, bf);
        FParaOrder << s;
      }
      UseText(b.charFormat());
      for (auto it = b.begin(); !it.atEnd(); ++it)
        UseText(it.fragment().charFormat());
    }
  }

  // A text style's look comes from the sheet when the sheet has the style, else from the first run
  // that used it. A base is named only when the sheet's base index is in range.
  void WriteTextStyle(const QString &AName)
  {
    TRichTextValues v = TRichTextValues::FromCharFormat(FTextFirst.value(AName));
    QString base;
    // Without a sheet, FindTextStyle is never called and n stays -1, so the run's own format
    // supplies the look.
    const int n = FSheet ? FSheet->FindTextStyle(AName) : -1;
    if (n >= 0) {
      v = FSheet->TextStyles[size_t(n)].Values;
      const int b = FSheet->TextStyles[size_t(n)].BaseStyleNo;
      if (b >= 0 && b < int(FSheet->TextStyles.size()))
        base = FSheet->TextStyles[size_t(b)].StyleName;
    }
    W.writeEmptyElement(QStringLiteral("style"));
    Attribute(QStringLiteral("id"), AName);
    Attribute(QStringLiteral("kind"), QStringLiteral("text"));
    if (!base.isEmpty())
      Attribute(QStringLiteral("base"), base);
    // A style always writes all six properties, so reading it back needs no defaults.
    WriteText(v, rtfAllText);
  }

  // The same rule as for text styles, applied to the seven paragraph properties.
  void WriteParaStyle(const QString &AName)
  {
    TRichParaValues v = TRichParaValues::FromBlockFormat(FParaFirst.value(AName));
    QString base;
    const int n = FSheet ? FSheet->FindParaStyle(AName) : -1;
    if (n >= 0) {
      v = FSheet->ParaStyles[size_t(n)].Values;
      const int b = FSheet->ParaStyles[size_t(n)].BaseStyleNo;
      if (b >= 0 && b < int(FSheet->ParaStyles.size()))
        base = FSheet->ParaStyles[size_t(b)].StyleName;
    }
    W.writeEmptyElement(QStringLiteral("style"));
    Attribute(QStringLiteral("id"), AName);
    Attribute(QStringLiteral("kind"), QStringLiteral("para"));
    if (!base.isEmpty())
      Attribute(QStringLiteral("base"), base);
    WritePara(v, rtpAllPara);
  }

  void WriteText(const TRichTextValues &V, TRichTextProperties AProps)
  {
    // Only properties whose flag is in AProps are written, so a format with no flags writes no
    // look attributes.
    for (int i = 0; i < 6; ++i)
      if (AProps & kTextProps[i])
        Attribute(QLatin1String(kTextTags[i]), TextValue(V, kTextProps[i]));
  }

  void WritePara(const TRichParaValues &V, TRichParaProperties AProps)
  {
    for (int i = 0; i < 7; ++i)
      if (AProps & kParaProps[i])
        Attribute(QLatin1String(kParaTags[i]), ParaValue(V, kParaProps[i]));
  }

  // Style and own properties of a run; a run without a style owns all it sets.
  void WriteRunAttributes(const QTextCharFormat &F)
  {
    const QString s = StyleOf(F);
    TRichTextProperties own = PresentText(F);
    if (!s.isEmpty()) {
      Attribute(QStringLiteral("style"), s);
      // For a styled run, only the properties flagged in OwnPropertiesProperty are written, masked
      // to the known text flags; everything else comes back from the style on reading.
      own = unsigned(F.intProperty(TRichTextStyleSheet::OwnPropertiesProperty)) & rtfAllText;
    }
    WriteText(TRichTextValues::FromCharFormat(F), own);
  }

  void WriteFrame(QTextFrame *AFrame)
  {
    // Walks a frame's children in order. A child frame is either a table or a plain frame, and a
    // plain frame's content is written inline without an element of its own.
    for (auto it = AFrame->begin(); !it.atEnd(); ++it) {
      if (QTextFrame *child = it.currentFrame()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
          WriteTable(table);
        else
          WriteFrame(child);
      } else {
        WriteBlock(it.currentBlock());
      }
    }
  }

  void WriteTable(QTextTable *T)
  {
    // Writes the table's geometry, then one cell element per cell origin; the reader depends on
    // row and cell order to place the spans again.
    const QTextTableFormat tf = T->format();
    W.writeStartElement(QStringLiteral("table"));
    Attribute(QStringLiteral("rows"), QString::number(T->rows()));
    Attribute(QStringLiteral("cols"), QString::number(T->columns()));
    Attribute(QStringLiteral("border"), QString::number(tf.border()));
    Attribute(QStringLiteral("padding"), QString::number(tf.cellPadding()));
    Attribute(QStringLiteral("spacing"), QString::number(tf.cellSpacing()));
    QStringList widths;
    for (const QTextLength &l : tf.columnWidthConstraints())
      widths << LengthText(l);
    if (!widths.isEmpty())
      Attribute(QStringLiteral("widths"), widths.join(QLatin1Char(',')));
    // A row element is written for every row, even one whose positions are all covered by spans
    // from above, so the reader's row index stays aligned.
    for (int r = 0; r < T->rows(); ++r) {
      W.writeStartElement(QStringLiteral("row"));
      for (int c = 0; c < T->columns(); ++c) {
        const QTextTableCell cell = T->cellAt(r, c);
        if (cell.row() != r || cell.column() != c)
          continue; // covered by a merged cell
        W.writeStartElement(QStringLiteral("cell"));
        if (cell.columnSpan() > 1)
          Attribute(QStringLiteral("colspan"), QString::number(cell.columnSpan()));
        if (cell.rowSpan() > 1)
          Attribute(QStringLiteral("rowspan"), QString::number(cell.rowSpan()));
        // A cell's content is written like a frame's, so tables nest as deep as the document holds
        // them.
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
              WriteTable(table);
            else
              WriteFrame(child);
          } else {
            WriteBlock(it.currentBlock());
          }
        }
        W.writeEndElement();
      }
      W.writeEndElement();
    }
    W.writeEndElement();
  }

  void WriteBlock(const QTextBlock &B)
  {
    // A paragraph's attributes follow the same style and own-property rule as runs; pagebreak is
    // written only for a break before the block.
    const QTextBlockFormat bf = B.blockFormat();
    W.writeStartElement(QStringLiteral("p"));
    const QString s = StyleOf(bf);
    TRichParaProperties own = PresentPara(bf);
    if (!s.isEmpty()) {
      Attribute(QStringLiteral("style"), s);
      own = unsigned(bf.intProperty(TRichTextStyleSheet::OwnPropertiesProperty)) & rtpAllPara;
    }
    WritePara(TRichParaValues::FromBlockFormat(bf), own);
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
      Attribute(QStringLiteral("pagebreak"), QStringLiteral("1"));
    // tstyle keeps the style of the block's char format, the format an empty paragraph shows, so
    // the reader can restore it.
    const QString ts = StyleOf(B.charFormat());
    if (!ts.isEmpty())
      Attribute(QStringLiteral("tstyle"), ts);
    for (auto it = B.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      // One fragment can hold several pictures or fields in a row that share one format, one
      // character each, so one element is written per character.
      if (cf.isImageFormat()) {
        for (int i = 0; i < f.length(); ++i)
          WriteImage(cf.toImageFormat());
      } else if (RichTextField::IsField(cf)) {
        for (int i = 0; i < f.length(); ++i)
          WriteField(cf);
      } else {
        WriteRun(cf, f.text());
      }
    }
    W.writeEndElement();
  }

  void WriteRun(const QTextCharFormat &F, const QString &AText)
  {
    W.writeStartElement(QStringLiteral("r"));
    WriteRunAttributes(F);
    QString piece;
    piece.reserve(AText.size());
    for (const QChar ch : AText) {
      const char16_t u = ch.unicode();
      // A line separator flushes the text so far and writes an empty br element, which the reader
      // turns back into a separator.
      if (u == QChar::LineSeparator) {
        Characters(piece);
        piece.clear();
        W.writeEmptyElement(QStringLiteral("br"));
      } else if (u != QChar::ObjectReplacementCharacter && u != u'\n' && u != u'\r') {
        // Line ends inside a run would split the paragraph on reading.
        piece += ch;
      }
    }
    // The text after the last br is written even when it is empty, so the run element is never
    // left out.
    Characters(piece);
    W.writeEndElement();
  }

  void WriteField(const QTextCharFormat &F)
  {
    // A field is an empty element that carries its look, its data as comma text and its display
    // text.
    W.writeEmptyElement(QStringLiteral("field"));
    WriteRunAttributes(F);
    // Items are made safe before they are joined, so the comma text quotes
    // an item that gained a blank.
    QStringList items = RichTextField::Data(F);
    for (QString &item : items)
      item = XMLSafeText(item);
    TStringList data(items);
    Attribute(QStringLiteral("data"), data.CommaText());
    // The item name is written only when it is set; display is always written, even when empty.
    const QString name = F.stringProperty(RichTextField::ItemNameProperty);
    if (!name.isEmpty())
      Attribute(QStringLiteral("name"), name);
    Attribute(QStringLiteral("display"), F.stringProperty(RichTextField::DisplayTextProperty));
  }

  void WriteImage(const QTextImageFormat &F)
  {
    // The picture's bytes come from the document's resource under the format's name.
    const QVariant res = FDoc.resource(QTextDocument::ImageResource, QUrl(F.name()));
    QByteArray data;
    // Bytes already in PNG or JPEG are kept as they are. Any other bytes are decoded and stored as
    // PNG, or dropped when Qt cannot decode them.
    if (res.typeId() == QMetaType::QByteArray) {
      data = res.toByteArray();
      if (!IsPng(data) && !IsJpeg(data)) {
        const QImage image = QImage::fromData(data);
        data.clear();
        if (!image.isNull()) {
          QBuffer buf(&data);
          buf.open(QIODevice::WriteOnly);
          image.save(&buf, "PNG");
        }
      }
    } else if (res.canConvert<QImage>() && !res.value<QImage>().isNull()) {
      QBuffer buf(&data);
      buf.open(QIODevice::WriteOnly);
      res.value<QImage>().save(&buf, "PNG");
    }
    if (data.isEmpty())
      return; // a picture that is missing is left out
    W.writeStartElement(QStringLiteral("img"));
    // Anything that is not PNG here is JPEG, since only those two pass the checks above.
    Attribute(QStringLiteral("type"), IsPng(data) ? QStringLiteral("png") : QStringLiteral("jpeg"));
    // Width and height are written only when the format sets them, so the reader can leave a
    // picture at its natural size.
    if (F.hasProperty(QTextFormat::ImageWidth))
      Attribute(QStringLiteral("width"), QString::number(F.width()));
    if (F.hasProperty(QTextFormat::ImageHeight))
      Attribute(QStringLiteral("height"), QString::number(F.height()));
    W.writeCharacters(QString::fromLatin1(data.toBase64())); // Base64 needs no check
    W.writeEndElement();
  }

  const QTextDocument &FDoc;
  const TRichTextStyleSheet *FSheet;
  QBuffer FBuffer;
  QXmlStreamWriter W;
  // Style names in order of first use, which is also the order the styles element lists them in.
  QStringList FTextOrder, FParaOrder;
  // The first format seen for each style name, used when the sheet lacks the style.
  QHash<QString, QTextCharFormat> FTextFirst;
  QHash<QString, QTextBlockFormat> FParaFirst;
};

// ------------------------------------------------------------------ reading

QAtomicInt gImageNumber;

// The XML reader reads its input through a device: it then decodes the
// text a few kilobytes at a time. Given the bytes, it decodes them into one
// copy of the whole document first, which for long documents costs more
// than the parse itself.
void OpenXMLInput(QBuffer &ABuffer, const QByteArray &AData)
{
  ABuffer.setData(AData);
  ABuffer.open(QIODevice::ReadOnly);
}

class TReader
{
public:
  // ADefault names the style used for runs and paragraphs that carry no style attribute; an empty
  // name leaves them unstyled.
  TReader(const QByteArray &AData, QTextDocument &ADocument, TRichTextStyleSheet *ASheet, const QString &ADefault)
      : FDoc(ADocument), FSheet(ASheet), FDefault(ADefault)
  {
    // The buffer is a member, so it lives as long as the reader that reads from it.
    OpenXMLInput(FInput, AData);
    X.setDevice(&FInput);
  }

  void Read()
  {
    // Only the children of a richtext root are read, and anything else is skipped whole. Styles
    // met after the body come too late for the body's formats, which are built as the body is
    // read.
    while (X.readNextStartElement()) {
      if (X.name() == u"richtext") {
        while (X.readNextStartElement()) {
          if (X.name() == u"styles")
            ReadStyles();
          else if (X.name() == u"body")
            ReadBody();
          else
            X.skipCurrentElement();
        }
      } else {
        X.skipCurrentElement();
      }
    }
  }

private:
  void ReadStyles()
  {
    // Each style's values go into local tables keyed by the upper-case id, so lookups ignore case,
    // while the base names are keyed by the id as written; attributes that are missing keep the
    // values' defaults.
    while (X.readNextStartElement()) {
      if (X.name() != u"style") {
        X.skipCurrentElement();
        continue;
      }
      const QXmlStreamAttributes a = X.attributes();
      const QString id = a.value(QLatin1String("id")).toString();
      const QString base = a.value(QLatin1String("base")).toString();
      if (a.value(QLatin1String("kind")) == u"para") {
        TRichParaValues v;
        for (int i = 0; i < 7; ++i)
          if (a.hasAttribute(QLatin1String(kParaTags[i])))
            SetParaValue(v, kParaProps[i], a.value(QLatin1String(kParaTags[i])));
        FParaStyles.insert(id.toUpper(), v);
        FParaBases.insert(id, base);
      } else {
        TRichTextValues v;
        for (int i = 0; i < 6; ++i)
          if (a.hasAttribute(QLatin1String(kTextTags[i])))
            SetTextValue(v, kTextProps[i], a.value(QLatin1String(kTextTags[i])));
        FTextStyles.insert(id.toUpper(), v);
        FTextBases.insert(id, base);
      }
      // A style is an empty element in the stored form, so anything inside it is skipped.
      X.skipCurrentElement();
    }
    // Without a sheet, the stored styles serve only the formats built while the body is read.
    if (!FSheet)
      return;
    // Styles the sheet lacks keep the stored look in it.
    QSet<QString> added;
    // A style missing from the sheet is added with the stored look and every property marked as
    // modified; a style the sheet already has keeps the sheet's look.
    for (auto it = FTextBases.cbegin(); it != FTextBases.cend(); ++it)
      if (!it.key().isEmpty() && FSheet->FindTextStyle(it.key()) < 0) {
        const int n = FSheet->AddTextStyle(it.key());
        FSheet->TextStyle(n).Values = FTextStyles.value(it.key().toUpper());
        FSheet->TextStyle(n).ModifiedProperties = rtfAllText;
        added.insert(it.key());
      }
    for (auto it = FParaBases.cbegin(); it != FParaBases.cend(); ++it)
      if (!it.key().isEmpty() && FSheet->FindParaStyle(it.key()) < 0) {
        const int n = FSheet->AddParaStyle(it.key());
        FSheet->ParaStyle(n).Values = FParaStyles.value(it.key().toUpper());
        FSheet->ParaStyle(n).ModifiedProperties = rtpAllPara;
      }
    // Base links are set only after every missing style has been added, so a base listed later
    // than its style can still be found.
    for (auto it = FTextBases.cbegin(); it != FTextBases.cend(); ++it)
      if (!it.value().isEmpty() && added.contains(it.key()))
        FSheet->TextStyle(FSheet->FindTextStyle(it.key())).BaseStyleNo = FSheet->FindTextStyle(it.value());
    for (auto it = FParaBases.cbegin(); it != FParaBases.cend(); ++it) {
      const int n = FSheet->FindParaStyle(it.key());
      if (!it.value().isEmpty() && n >= 0 && FSheet->ParaStyle(n).BaseStyleNo < 0 && added.contains(it.key()))
        FSheet->ParaStyle(n).BaseStyleNo = FSheet->FindParaStyle(it.value());
    }
  }

  // The format of a run, field or empty paragraph: its style's look, then
  // its own properties over it.
  // Attributes as a key of the format caches: runs repeat a few formats.
  static QString KeyOf(const QXmlStreamAttributes &A)
  {
    // Joins each attribute's name and value with two separator characters, in document order:
    // style="H1" fbol="-1" gives style, 0x01, H1, 0x02, fbol, 0x01, -1, 0x02. The same attributes
    // in another order only make a second cache entry.
    QString key;
    for (const QXmlStreamAttribute &a : A) {
      key += a.name();
      key += QLatin1Char('\x01');
      key += a.value();
      key += QLatin1Char('\x02');
    }
    return key;
  }

  QTextCharFormat CharFormatOf(const QXmlStreamAttributes &A)
  {
    // One format is built per distinct attribute set and kept for the whole read.
    const QString key = KeyOf(A);
    auto it = FCharCache.constFind(key);
    if (it == FCharCache.cend())
      it = FCharCache.insert(key, MakeCharFormat(A));
    return *it;
  }

  QTextBlockFormat BlockFormatOf(const QXmlStreamAttributes &A)
  {
    const QString key = KeyOf(A);
    auto it = FBlockCache.constFind(key);
    if (it == FBlockCache.cend())
      it = FBlockCache.insert(key, MakeBlockFormat(A));
    return *it;
  }

  QTextCharFormat MakeCharFormat(const QXmlStreamAttributes &A)
  {
    // The base is the sheet's format when the sheet has the style. Otherwise it is the stored
    // style's values with the style name set on the format, so a style unknown to both still keeps
    // its name.
    QString style = A.value(QLatin1String("style")).toString();
    if (style.isEmpty())
      style = FDefault;
    QTextCharFormat f;
    if (!style.isEmpty()) {
      const int n = FSheet ? FSheet->FindTextStyle(style) : -1;
      if (n >= 0)
        f = FSheet->CharFormat(n);
      else {
        const auto it = FTextStyles.constFind(style.toUpper());
        if (it != FTextStyles.cend())
          it->ToCharFormat(f);
        f.setProperty(TRichTextStyleSheet::StyleNameProperty, style);
      }
    }
    // Each attribute present on the element overrides the base value for that property, and its
    // flag is collected in own.
    TRichTextValues v = TRichTextValues::FromCharFormat(f);
    TRichTextProperties own = 0;
    for (int i = 0; i < 6; ++i)
      if (A.hasAttribute(QLatin1String(kTextTags[i]))) {
        SetTextValue(v, kTextProps[i], A.value(QLatin1String(kTextTags[i])));
        own |= kTextProps[i];
      }
    // OwnPropertiesProperty is stored only on styled formats, the same rule the writer uses when
    // it decides what to write.
    if (own) {
      v.ToCharFormat(f, own);
      if (!style.isEmpty())
        f.setProperty(TRichTextStyleSheet::OwnPropertiesProperty, int(own));
    }
    return f;
  }

  // Built the same way as the character format, with the seven paragraph properties and the page
  // break flag last.
  QTextBlockFormat MakeBlockFormat(const QXmlStreamAttributes &A)
  {
    QString style = A.value(QLatin1String("style")).toString();
    if (style.isEmpty())
      style = FDefault;
    QTextBlockFormat f;
    if (!style.isEmpty()) {
      const int n = FSheet ? FSheet->FindParaStyle(style) : -1;
      if (n >= 0)
        f = FSheet->BlockFormat(n);
      else {
        const auto it = FParaStyles.constFind(style.toUpper());
        if (it != FParaStyles.cend())
          it->ToBlockFormat(f);
        f.setProperty(TRichTextStyleSheet::StyleNameProperty, style);
      }
    }
    TRichParaValues v = TRichParaValues::FromBlockFormat(f);
    TRichParaProperties own = 0;
    for (int i = 0; i < 7; ++i)
      if (A.hasAttribute(QLatin1String(kParaTags[i]))) {
        SetParaValue(v, kParaProps[i], A.value(QLatin1String(kParaTags[i])));
        own |= kParaProps[i];
      }
    if (own) {
      v.ToBlockFormat(f, own);
      if (!style.isEmpty())
        f.setProperty(TRichTextStyleSheet::OwnPropertiesProperty, int(own));
    }
    // Only the exact value "1" sets a page break, which is the value the writer writes.
    if (A.value(QLatin1String("pagebreak")) == u"1")
      f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
  }

  void ReadBody()
  {
    // The first block of a cleared document already exists, so reading starts with it marked
    // fresh.
    QTextCursor c(&FDoc);
    bool fresh = true;
    ReadContent(c, fresh);
  }

  // Paragraphs and tables into the frame the cursor is in; AFresh: the
  // cursor's block is still unused.
  void ReadContent(QTextCursor &C, bool &AFresh)
  {
    while (X.readNextStartElement()) {
      if (X.name() == u"p")
        ReadParagraph(C, AFresh);
      else if (X.name() == u"table")
        ReadTable(C, AFresh);
      else
        X.skipCurrentElement();
    }
  }

  void ReadParagraph(QTextCursor &C, bool &AFresh)
  {
    const QXmlStreamAttributes a = X.attributes();
    // The first paragraph read into a fresh block reuses that block; every later one inserts a new
    // block with its formats.
    const QTextBlockFormat bf = BlockFormatOf(a);
    QTextCharFormat bcf;
    // tstyle is read as a run carrying only that style, so the block char format comes from the
    // style alone and shares the runs' cache.
    if (a.hasAttribute(QLatin1String("tstyle"))) {
      QXmlStreamAttributes ta;
      ta.append(QStringLiteral("style"), a.value(QLatin1String("tstyle")).toString());
      bcf = CharFormatOf(ta);
    }
    if (AFresh) {
      // The first block of a cell shares its separator with the cell's
      // format (spans): merge, never replace.
      C.setBlockFormat(bf);
      if (bcf.isValid() && !bcf.properties().isEmpty())
        C.mergeBlockCharFormat(bcf);
    } else {
      C.insertBlock(bf, bcf);
    }
    // Once a paragraph is placed, the next paragraph in the same container inserts a new block.
    AFresh = false;
    while (X.readNextStartElement()) {
      if (X.name() == u"r")
        ReadRun(C);
      else if (X.name() == u"field")
        ReadField(C);
      else if (X.name() == u"img")
        ReadImage(C);
      else
        X.skipCurrentElement();
    }
  }

  void ReadRun(QTextCursor &C)
  {
    // Collects the run's text up to its own end element: a br becomes a line separator, and any
    // other child element is skipped with its content.
    const QTextCharFormat f = CharFormatOf(X.attributes());
    QString text;
    while (!X.atEnd()) {
      const QXmlStreamReader::TokenType t = X.readNext();
      if (t == QXmlStreamReader::Characters) {
        text += X.text();
      } else if (t == QXmlStreamReader::StartElement) {
        if (X.name() == u"br")
          text += QChar(QChar::LineSeparator);
        X.skipCurrentElement();
      } else if (t == QXmlStreamReader::EndElement) {
        break;
      }
    }
    // Characters that would end the paragraph or open a frame stay out
    // (line ends are line breaks, counted as such before).
    MakeRunText(text);
    // An empty run inserts nothing, so a run written with no text leaves no trace in the document.
    if (!text.isEmpty())
      C.insertText(text, f);
  }

  void ReadField(QTextCursor &C)
  {
    const QXmlStreamAttributes a = X.attributes();
    // A field is one object replacement character whose format carries the run's look plus the
    // field's object type, data list, display text and optional item name.
    QTextCharFormat f = CharFormatOf(a);
    f.setObjectType(RichTextField::ObjectType);
    f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    TStringList data;
    data.SetCommaText(a.value(QLatin1String("data")).toString());
    f.setProperty(RichTextField::DataProperty, data.Items());
    f.setProperty(RichTextField::DisplayTextProperty, a.value(QLatin1String("display")).toString());
    if (a.hasAttribute(QLatin1String("name")))
      f.setProperty(RichTextField::ItemNameProperty, a.value(QLatin1String("name")).toString());
    C.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f);
    X.skipCurrentElement();
  }

  void ReadImage(QTextCursor &C)
  {
    const QXmlStreamAttributes a = X.attributes();
    // The element's text is decoded as Base64, with the text of any child element dropped; only
    // PNG or JPEG bytes are kept, and any other picture is left out silently.
    const QByteArray data = QByteArray::fromBase64(X.readElementText(QXmlStreamReader::SkipChildElements).toLatin1());
    if (!IsPng(data) && !IsJpeg(data))
      return; // only what the stored form allows
    // Names come from a counter shared by every reader in the process, so the first picture gets
    // rtx-image-1 and the next rtx-image-2, and pictures from two documents never share a name.
    const QString name = QStringLiteral("rtx-image-%1").arg(gImageNumber.fetchAndAddRelaxed(1) + 1);
    // The bytes become the document's own resource before the picture refers to them.
    FDoc.addResource(QTextDocument::ImageResource, QUrl(name), data);
    QTextImageFormat imf;
    imf.setName(name);
    if (a.hasAttribute(QLatin1String("width")))
      imf.setWidth(a.value(QLatin1String("width")).toDouble());
    if (a.hasAttribute(QLatin1String("height")))
      imf.setHeight(a.value(QLatin1String("height")).toDouble());
    C.insertImage(imf);
  }

  void ReadTable(QTextCursor &C, bool &AFresh)
  {
    const QXmlStreamAttributes a = X.attributes();
    // A missing or non-positive size, or more cells than MaxCells, skips the table with all its
    // content: rows="3" cols="0" inserts nothing.
    const int rows = a.value(QLatin1String("rows")).toInt(), cols = a.value(QLatin1String("cols")).toInt();
    // The product is taken in 64 bits, so two large counts cannot overflow before the check.
    if (rows < 1 || cols < 1 || qint64(rows) * cols > TRichTextLimits::MaxCells) {
      X.skipCurrentElement();
      return;
    }
    QTextTableFormat tf;
    // A missing border parses as 0; padding and spacing keep Qt's defaults unless their attributes
    // are present.
    tf.setBorder(a.value(QLatin1String("border")).toDouble());
    if (a.hasAttribute(QLatin1String("padding")))
      tf.setCellPadding(a.value(QLatin1String("padding")).toDouble());
    if (a.hasAttribute(QLatin1String("spacing")))
      tf.setCellSpacing(a.value(QLatin1String("spacing")).toDouble());
    if (a.hasAttribute(QLatin1String("widths"))) {
      // One width per column; more would only take memory.
      QList<QTextLength> widths;
      // Widths beyond the column count are ignored: "f100,p50,v,v" on a table of two columns keeps
      // the first two.
      for (const QStringView w : a.value(QLatin1String("widths")).split(u',')) {
        if (widths.size() >= cols)
          break;
        widths << ParseLength(w);
      }
      tf.setColumnWidthConstraints(widths);
    }
    // A table goes after the cursor's block, which a document always has
    // before it; the block after the table is new.
    Q_UNUSED(AFresh);
    QTextTable *t = C.insertTable(rows, cols, tf);
    // used marks every position already taken by a cell or a span, row by row, so each cell lands
    // on the next free position of its row.
    std::vector<bool> used(size_t(rows) * size_t(cols), false);
    int r = 0;
    while (X.readNextStartElement()) {
      // Rows beyond the declared count are skipped, and so is any element other than row.
      if (X.name() != u"row" || r >= rows) {
        X.skipCurrentElement();
        continue;
      }
      int col = 0;
      while (X.readNextStartElement()) {
        if (X.name() != u"cell") {
          X.skipCurrentElement();
          continue;
        }
        // Skips positions covered by rowspans from rows above.
        while (col < cols && used[size_t(r) * cols + col])
          ++col;
        // A cell that finds no free column left in its row is dropped with its content.
        if (col >= cols) {
          X.skipCurrentElement();
          continue;
        }
        const QXmlStreamAttributes ca = X.attributes();
        // Spans are clamped to what is left of the table, and a missing or zero span reads as 1. A
        // cell at column 2 of a 3-column table with colspan 5 gets colspan 1. A rowspan of 2 in
        // row 0 marks that column in row 1, so the first cell of row 1 moves right.
        const int cs = std::clamp(ca.value(QLatin1String("colspan")).toInt(), 1, cols - col);
        const int rs = std::clamp(ca.value(QLatin1String("rowspan")).toInt(), 1, rows - r);
        for (int i = r; i < r + rs; ++i)
          for (int k = col; k < col + cs; ++k)
            used[size_t(i) * cols + k] = true;
        if (cs > 1 || rs > 1)
          t->mergeCells(r, col, rs, cs);
        // Each cell's content is read through its own cursor, starting with the cell's first block
        // marked fresh.
        QTextCursor cc = t->cellAt(r, col).firstCursorPosition();
        bool fresh = true;
        ReadContent(cc, fresh);
        col += cs;
      }
      ++r;
    }
    // The cursor moves to the block after the table, which the next paragraph then reuses.
    C = t->lastCursorPosition();
    C.movePosition(QTextCursor::NextBlock);
    AFresh = true;
  }

  QBuffer FInput;

public:
  QXmlStreamReader X;

private:
  QTextDocument &FDoc;
  TRichTextStyleSheet *FSheet;
  QString FDefault;
  QHash<QString, TRichTextValues> FTextStyles; // by upper-case name
  QHash<QString, TRichParaValues> FParaStyles;
  QHash<QString, QString> FTextBases, FParaBases; // name -> base name
  // Formats by attribute key, each built once per distinct set of attributes.
  QHash<QString, QTextCharFormat> FCharCache;
  QHash<QString, QTextBlockFormat> FBlockCache;
};

// What an element of the stored form adds to the document; false when
// that passes a cap.
bool CountElement(const QXmlStreamReader &X, TRichTextBudget &ABudget, qint64 &AStyles)
{
  const QStringView name = X.name();
  // A paragraph counts one block; runs, fields, pictures and line breaks count one run each.
  if (name == u"p")
    return ABudget.AddBlocks(1);
  if (name == u"r" || name == u"field" || name == u"img" || name == u"br")
    return ABudget.AddRuns(1);
  if (name == u"table") {
    // As the reader takes it: a table without rows or columns is left out.
    const qint64 rows = X.attributes().value(QLatin1String("rows")).toLongLong();
    const qint64 cols = X.attributes().value(QLatin1String("cols")).toLongLong();
    if (rows < 1 || cols < 1)
      return true;
    // A side above MaxCells is passed as -1 rather than multiplied, which also keeps rows * cols
    // from overflowing.
    const qint64 cells = rows > TRichTextLimits::MaxCells || cols > TRichTextLimits::MaxCells ? -1 : rows * cols;
    // A table also counts one block for the new paragraph the reader opens after it.
    return ABudget.AddCells(cells) && ABudget.AddBlocks(1);
  }
  if (name == u"style")
    return ABudget.CheckStyles(++AStyles, "Formatvorlagen");
  return true;
}

// Returns up to 512 bytes for Detect, taken after a UTF-8 byte-order mark and any leading blanks,
// tabs and line ends.
QByteArray Head(const QByteArray &AData)
{
  qsizetype i = 0;
  if (AData.startsWith("\xEF\xBB\xBF"))
    i = 3;
  while (i < AData.size() && (AData[i] == ' ' || AData[i] == '\t' || AData[i] == '\r' || AData[i] == '\n'))
    ++i;
  return AData.mid(i, 512);
}

} // namespace

TRichTextDataKind TRichTextDocumentFormat::Detect(const QByteArray &AData)
{
  // The kind is judged from the head alone: "{\rtf" means RTF, a richtext root (directly or after
  // an XML declaration in the head) means the stored form, and an html root or doctype means HTML.
  const QByteArray head = Head(AData);
  // Data made only of blanks, such as "  \r\n", is empty. Data that trimming leaves but the head
  // skip removes, such as a lone byte-order mark, is unknown.
  if (head.isEmpty())
    return AData.isEmpty() || AData.trimmed().isEmpty() ? rdkEmpty : rdkUnknown;
  if (head.startsWith("{\\rtf"))
    return rdkRTF;
  // Lower-casing makes the tag checks ignore case, so "<RichText" and "<HTML" both match.
  const QByteArray lower = head.toLower();
  if (lower.startsWith("<richtext") || (lower.startsWith("<?xml") && lower.contains("<richtext")))
    return rdkXML;
  if (lower.startsWith("<html") || lower.startsWith("<!doctype html") ||
      (lower.startsWith("<?xml") && lower.contains("<html")))
    return rdkHTML;
  if (lower.startsWith("<?xml") || lower.startsWith("<!doctype"))
    return rdkXML; // ours or not: the reader says which
  return rdkUnknown;
}

QByteArray TRichTextDocumentFormat::Save(const QTextDocument &ADocument, const TRichTextStyleSheet *ASheet)
{
  // Saving has no failure path; ASheet may be null, and the styles are then written from the
  // formats that use them.
  QByteArray out;
  TWriter(ADocument, ASheet, out).Write();
  return out;
}

namespace {

// Counts a built document against the caps: tables in tables, cells,
// paragraphs. Frames are walked without recursion.
bool BuiltDocumentFits(const QTextDocument &ADocument, QString &ADetail)
{
  TRichTextBudget Budget;
  qint64 Cells = 0;
  // A stack of frames, each with the number of tables around it; a table raises the depth for
  // itself and everything inside it.
  std::vector<std::pair<QTextFrame *, int>> Frames{{ADocument.rootFrame(), 0}};
  while (!Frames.empty()) {
    auto [Frame, Depth] = Frames.back();
    Frames.pop_back();
    if (auto *Table = qobject_cast<QTextTable *>(Frame)) {
      ++Depth;
      if (!Budget.CheckDepth(Depth, TRichTextLimits::MaxNesting, "Tabellen ineinander") ||
          !Budget.AddCells(qint64(Table->rows()) * Table->columns())) {
        ADetail = Budget.Detail();
        return false;
      }
      // The running cell total over all tables, used for the block count after the walk.
      Cells += qint64(Table->rows()) * Table->columns();
    }
    for (QTextFrame *Child : Frame->childFrames())
      Frames.emplace_back(Child, Depth);
  }
  // A cell's first paragraph was counted with the cell.
  if (!Budget.AddBlocks(std::max<qint64>(0, ADocument.blockCount() - Cells))) {
    ADetail = Budget.Detail();
    return false;
  }
  return true;
}

} // namespace

bool TRichTextDocumentFormat::Load(const QByteArray &AData, QTextDocument &ADocument, TRichTextStyleSheet *ASheet)
{
  // Both error texts are cleared first, so they describe only this call; data above MaxSize is
  // refused before it is examined.
  FLastError.clear();
  FLastErrorDetail.clear();
  if (AData.size() > MaxSize) {
    FLastError = QStringLiteral("Das Dokument ist grösser als 64 MB und wird nicht geladen.");
    return false;
  }
  switch (Detect(AData)) {
  case rdkEmpty:
    // Empty or blank data clears the document and counts as success.
    ADocument.clear();
    return true;
  case rdkXML:
    return LoadXML(AData, ADocument, ASheet);
  case rdkRTF: {
    TbfwRTFReader reader;
    if (reader.Read(AData, ADocument))
      return true;
    // RTF errors are taken over from the reader as it reports them.
    FLastError = reader.LastError();
    FLastErrorDetail = reader.LastErrorDetail();
    return false;
  }
  case rdkHTML: {
    // Qt builds HTML whole as it finds it, and reads what it names: it is
    // handed only the document as we read, counted and wrote it again.
    TRichTextHTML Html;
    {
      // The budget lives only while the HTML is read; on a refusal its detail is kept as the error
      // detail.
      TRichTextBudget Budget;
      if (!ReadHTMLDocument(AData, Budget, Html)) {
        FLastError = TRichTextLimits::RefusedText();
        FLastErrorDetail = Budget.Detail();
        return false;
      }
    }
    // Pictures of HTML name outside files; they are not fetched, and every
    // name is known to the document before Qt looks for it.
    auto AddPictures = [&Html](QTextDocument &ADoc) {
      // Every picture name is registered as an empty image, so the document holds a resource for
      // it and shows nothing for it.
      for (const QString &Name : Html.ImageNames)
        ADoc.addResource(QTextDocument::ImageResource, QUrl(Name), QImage());
    };
    // What Qt built must fit the same caps too, or saving it would make a
    // document no reader takes again. A probe keeps the document on screen
    // as it is when refused.
    {
      // The probe is a TRichTextDocument, so it resolves no resource from outside either; it is
      // destroyed when the check ends.
      TRichTextDocument Probe;
      AddPictures(Probe);
      Probe.setHtml(Html.Text);
      if (!BuiltDocumentFits(Probe, FLastErrorDetail)) {
        FLastError = TRichTextLimits::RefusedText();
        return false;
      }
    }
    // The names are registered before setHtml and again after it, so the document knows them both
    // while Qt builds it and once it is built.
    AddPictures(ADocument);
    ADocument.setHtml(Html.Text);
    AddPictures(ADocument);
    return true;
  }
  case rdkUnknown:
    break;
  }
  // Data of unknown kind ends here; XML with a different root gets the same message from LoadXML.
  FLastError = QStringLiteral("Das Dokument hat ein unbekanntes Format und kann nicht gelesen werden.");
  return false;
}

bool TRichTextDocumentFormat::LoadXML(const QByteArray &AData, QTextDocument &ADocument, TRichTextStyleSheet *ASheet)
{
  // A first pass checks the whole text and counts what the document would
  // build, so a broken or oversized document leaves the one on screen as
  // it was and costs no more than reading it.
  {
    // The input goes through a buffer as the reader's does, so the check decodes the text in the
    // same way as the real read.
    QBuffer input;
    OpenXMLInput(input, AData);
    QXmlStreamReader x(&input);
    bool root = false;
    TRichTextBudget budget;
    // depth counts the tables open around the current element, and styles counts the style
    // elements met so far.
    int depth = 0;
    qint64 styles = 0;
    std::vector<bool> tables; // per open element: it is a table
    std::vector<bool> inRun;  // per open element: it is a run
    while (!x.atEnd()) {
      const QXmlStreamReader::TokenType t = x.readNext();
      // A document type definition or an entity reference refuses the whole document.
      if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
        FLastError = QStringLiteral("Das Dokument enthält eine Dokumenttyp-Definition (DTD) und wird nicht gelesen.");
        return false;
      }
      // The two stacks hold one entry per open element; an end element pops both and lowers the
      // table depth when that element was a table.
      if (t == QXmlStreamReader::EndElement && !tables.empty()) {
        depth -= tables.back();
        tables.pop_back();
        inRun.pop_back();
        continue;
      }
      if (t == QXmlStreamReader::Characters && !inRun.empty() && inRun.back()) {
        // Line ends and Qt's paragraph marks in a run become line breaks.
        qint64 breaks = 0;
        // Text "a\nb\r\nc" in a run counts three breaks, each charged as one run.
        for (const QChar c : x.text())
          breaks += c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (breaks && !budget.AddRuns(breaks)) {
          FLastError = TRichTextLimits::RefusedText();
          FLastErrorDetail = budget.Detail();
          return false;
        }
        continue;
      }
      if (t != QXmlStreamReader::StartElement)
        continue;
      // Only the first start element is checked against the richtext root.
      if (!root) {
        root = true;
        if (x.name() != u"richtext") {
          FLastError = QStringLiteral("Das Dokument hat ein unbekanntes Format und kann nicht gelesen werden.");
          return false;
        }
      }
      const bool table = x.name() == u"table";
      tables.push_back(table);
      inRun.push_back(x.name() == u"r");
      depth += table;
      // Each element is counted when it starts: element nesting is checked by the stack size and
      // table nesting by depth.
      if (!CountElement(x, budget, styles) ||
          !budget.CheckDepth(qint64(tables.size()), TRichTextLimits::MaxElementDepth, "Elemente ineinander") ||
          !budget.CheckDepth(depth, TRichTextLimits::MaxNesting, "Tabellen ineinander")) {
        FLastError = TRichTextLimits::RefusedText();
        FLastErrorDetail = budget.Detail();
        return false;
      }
    }
    // A parse error is reported after the loop, with the line and column where the reader stopped.
    if (x.hasError()) {
      FLastError = QStringLiteral("Das Dokument ist beschädigt (Zeile %1, Spalte %2): %3")
                       .arg(x.lineNumber())
                       .arg(x.columnNumber())
                       .arg(x.errorString());
      return false;
    }
  }
  // Undo is switched off while the document is built, so the load stays out of the undo history;
  // the previous setting is restored afterwards.
  const bool undo = ADocument.isUndoRedoEnabled();
  ADocument.setUndoRedoEnabled(false);
  ADocument.clear();
  {
    QTextCursor edit(&ADocument);
    // One edit block spans the whole build.
    edit.beginEditBlock();
    TReader reader(AData, ADocument, ASheet, DefaultStyleName);
    reader.Read();
    edit.endEditBlock();
  }
  ADocument.setUndoRedoEnabled(undo);
  // A freshly loaded document counts as unmodified.
  ADocument.setModified(false);
  return true;
}
