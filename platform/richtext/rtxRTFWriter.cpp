/*
 * Turns a QTextDocument into RTF bytes in two passes. CollectTables first walks every run to fill
 * the font and colour lists and to number the sheet's styles. WriteFrame then recurses through the
 * frames, handing tables to WriteTable and blocks to WriteBlock, which writes runs and pictures
 * through EncodeText and WriteImage. The header with the font, colour and style tables is built
 * last and put in front of the body, so any index FontIndex or ColorIndex hands out while the body
 * is written still appears in the tables. The lists and style numbers are members, reset by each
 * Write.
 */
#include "rtxRTFWriter.h"

#include "platform/rtl/rtlCodePage.h"
#include "rtxStyleSheet.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <cmath>

namespace {

// One unit is 1/96 inch and a twip 1/1440 inch, so 10 units are 150 twips.
constexpr int kTwipsPerUnit = 15;  // style units are pixels at 96 dpi
constexpr int kTwipsPerPoint = 20;
constexpr int kTableWidth = 9638; // 17 cm, the text width of an A4 page with 2 cm margins

QByteArray Num(qint64 AValue) { return QByteArray::number(AValue); }

// Rounds to the nearest twip: 33.3 units give 499.5, which rounds to 500.
int Twips(double AUnits) { return int(std::lround(AUnits * kTwipsPerUnit)); }

// The run's values; what the format leaves open comes from the document's
// default font.
TRichTextValues RunValues(const QTextCharFormat &AFormat, const QTextDocument &ADocument)
{
  TRichTextValues v = TRichTextValues::FromCharFormat(AFormat);
  const QFont def = ADocument.defaultFont();
  const QStringList families = AFormat.fontFamilies().toStringList();
  // An empty or missing family list takes the default family; a size the run does not set takes
  // the default point size, or 10 when the default font is sized in pixels and pointSize() reports
  // -1.
  if (families.isEmpty() || families.first().isEmpty())
    v.FontName = def.family();
  if (!AFormat.hasProperty(QTextFormat::FontPointSize))
    v.Size = def.pointSize() > 0 ? def.pointSize() : 10;
  return v;
}

QByteArray ParaProperties(const TRichParaValues &AValues)
{
  static const char *kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
  // Masking with 3 keeps the index inside the four control words.
  QByteArray r = kAlign[int(AValues.Alignment) & 3];
  // Indents are held in units and become twips, so 10 units give \li150; spacing is held in
  // points, so 6 pt gives \sb120.
  r += "\\li" + Num(AValues.LeftIndent * kTwipsPerUnit) + "\\ri" + Num(AValues.RightIndent * kTwipsPerUnit) +
       "\\fi" + Num(AValues.FirstIndent * kTwipsPerUnit);
  r += "\\sb" + Num(AValues.SpaceBefore * kTwipsPerPoint) + "\\sa" + Num(AValues.SpaceAfter * kTwipsPerPoint);
  // \slmult1 makes \sl a multiple of single spacing (240): a LineSpacing of 150 per cent gives
  // \sl360.
  r += "\\sl" + Num(240LL * AValues.LineSpacing / 100) + "\\slmult1";
  return r;
}

// Checks the file signatures, so only data already in one of the two formats RTF names as blips is
// copied unchanged.
bool IsPng(const QByteArray &A) { return A.startsWith("\x89PNG\r\n\x1a\n"); }
bool IsJpeg(const QByteArray &A) { return A.startsWith("\xFF\xD8\xFF"); }

} // namespace

TbfwRTFWriter::TbfwRTFWriter(const TRichTextStyleSheet *AStyleSheet) : FStyleSheet(AStyleSheet) {}

QByteArray TbfwRTFWriter::EncodeText(const QString &AText)
{
  QByteArray r;
  r.reserve(AText.size() + 16);
  for (const QChar ch : AText) {
    const char16_t u = ch.unicode();
    switch (u) {
    case u'\\':
    case u'{':
    case u'}':
      // Braces and backslash are RTF syntax and get a backslash in front.
      r += '\\';
      r += char(u);
      continue;
    case u'\t':
      r += "\\tab ";
      continue;
    case u'\n':
    case 0x2028:
      // Both a plain newline and Qt's line separator become \line, a break inside the paragraph.
      r += "\\line ";
      continue;
    case 0x00A0:
      r += "\\~";
      continue;
    case 0xFFFC: // an object's place holder; objects are written apart
      continue;
    default:
      break;
    }
    if (u >= 0x20 && u < 0x80) {
      r += char(u);
    } else if (u < 0x20) {
      // Other control characters have no RTF text form and are dropped.
      continue;
    } else if (IsCp1252Representable(QString(ch))) {
      // One Windows-1252 byte in hex, matching \ansicpg1252 in the header: é gives \'e9.
      r += "\\'" + UnicodeToCp1252(QString(ch)).toHex();
    } else {
      r += "\\u" + Num(qint16(u)) + '?';
    }
  }
  return r;
}

int TbfwRTFWriter::FontIndex(const QString &AName)
{
  // Exact, case-sensitive match; a new name is appended, so the first name collected is \f0, the
  // \deff0 default.
  int i = int(FFonts.indexOf(AName));
  if (i < 0) {
    FFonts << AName;
    i = int(FFonts.size()) - 1;
  }
  return i;
}

int TbfwRTFWriter::ColorIndex(const QColor &AColor)
{
  // Entry 0 of the table is the automatic colour.
  const QColor c = AColor.toRgb();
  // Compares opaque RGB values and returns a 1-based index, so black, collected first, is \cf1 and
  // a red added after it is \cf2.
  for (int i = 0; i < FColors.size(); ++i)
    if (FColors[i].rgb() == c.rgb())
      return i + 1;
  FColors << c;
  return int(FColors.size());
}

void TbfwRTFWriter::CollectTables(const QTextDocument &ADocument)
{
  // Clears the state of a previous Write, then puts the default family and black first so they
  // take \f0 and \cf1.
  FFonts.clear();
  FColors.clear();
  FParaStyleNumbers.clear();
  FTextStyleNumbers.clear();
  FontIndex(ADocument.defaultFont().family());
  ColorIndex(Qt::black);
  if (FStyleSheet) {
    // Paragraph styles are numbered from 1 and text styles continue from there, so the two kinds
    // never share a number: two paragraph styles and one text style give \s1, \s2 and \cs3. Keys
    // are upper-case names to match the sheet's case-insensitive lookup.
    int n = 1;
    for (const TRichParaStyle &s : FStyleSheet->ParaStyles)
      FParaStyleNumbers.insert(s.StyleName.toUpper(), n++);
    for (const TRichTextStyle &s : FStyleSheet->TextStyles) {
      FTextStyleNumbers.insert(s.StyleName.toUpper(), n++);
      FontIndex(s.Values.FontName);
      ColorIndex(s.Values.Color);
    }
  }
  for (QTextBlock b = ADocument.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const TRichTextValues v = RunValues(it.fragment().charFormat(), ADocument);
      FontIndex(v.FontName);
      ColorIndex(v.Color);
    }
}

void TbfwRTFWriter::WriteHeader(QByteArray &AOut)
{
  AOut += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (int i = 0; i < FFonts.size(); ++i)
    AOut += "{\\f" + Num(i) + "\\fnil\\fcharset0 " + EncodeText(FFonts[i]) + ";}";
  AOut += "}\n{\\colortbl;";
  for (const QColor &c : FColors)
    AOut += "\\red" + Num(c.red()) + "\\green" + Num(c.green()) + "\\blue" + Num(c.blue()) + ';';
  AOut += "}\n";
  // Without a sheet no style table is written and no \s or \cs appears in the body, since both
  // hashes stay empty.
  if (!FStyleSheet)
    return;
  // "Normal" is style 0, which paragraphs without a style have; other
  // readers take an undefined style 0 for one of the others.
  AOut += "{\\stylesheet{\\s0 Normal;}";
  for (const TRichParaStyle &s : FStyleSheet->ParaStyles)
    AOut += "{\\s" + Num(FParaStyleNumbers.value(s.StyleName.toUpper())) + ParaProperties(s.Values) + ' ' +
            EncodeText(s.StyleName) + ";}";
  for (const TRichTextStyle &s : FStyleSheet->TextStyles) {
    const TRichTextValues &v = s.Values;
    // \fs counts half-points, so 12 pt is \fs24; \* lets readers without character styles skip the
    // group, and the suffix keeps the name apart from a paragraph style of the same name.
    AOut += "{\\*\\cs" + Num(FTextStyleNumbers.value(s.StyleName.toUpper())) + "\\additive\\f" +
            Num(FontIndex(v.FontName)) + "\\fs" + Num(v.Size * 2) + (v.Bold ? "\\b" : "\\b0") +
            (v.Italic ? "\\i" : "\\i0") + (v.Underline ? "\\ul" : "\\ulnone") + "\\cf" + Num(ColorIndex(v.Color)) +
            ' ' + EncodeText(s.StyleName + CharStyleSuffix()) + ";}";
  }
  AOut += "}\n";
}

void TbfwRTFWriter::WriteImage(QByteArray &AOut, const QTextDocument &ADocument, const QString &AName,
                               double AWidth, double AHeight)
{
  // The resource is either raw file bytes, kept as they are when PNG or JPEG and otherwise decoded
  // and encoded anew as PNG, or an image, which is encoded as PNG.
  const QVariant res = ADocument.resource(QTextDocument::ImageResource, QUrl(AName));
  QByteArray data;
  QImage image;
  if (res.typeId() == QMetaType::QByteArray) {
    data = res.toByteArray();
    image = QImage::fromData(data);
    if (!IsPng(data) && !IsJpeg(data))
      data.clear();
  } else if (res.canConvert<QImage>()) {
    image = res.value<QImage>();
  }
  // Checked after decoding, so bytes that do not decode are left out like a missing picture.
  if (image.isNull())
    return; // a picture that is missing is left out
  if (data.isEmpty()) {
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
  }
  // The format's width and height in units win when set; otherwise the pixel size is used, and
  // both become twips for the goal size.
  const int w = AWidth > 0 ? int(std::lround(AWidth)) : image.width();
  const int h = AHeight > 0 ? int(std::lround(AHeight)) : image.height();
  AOut += QByteArray("{\\pict") + (IsPng(data) ? "\\pngblip" : "\\jpegblip") + "\\picw" + Num(image.width()) +
          "\\pich" + Num(image.height()) + "\\picwgoal" + Num(w * kTwipsPerUnit) + "\\pichgoal" +
          Num(h * kTwipsPerUnit) + '\n';
  const QByteArray hex = data.toHex();
  // The bytes go out as hex in lines of 128 characters, 64 bytes each.
  for (qsizetype i = 0; i < hex.size(); i += 128)
    AOut += hex.mid(i, 128) + '\n';
  AOut += '}';
}

void TbfwRTFWriter::WriteBlock(QByteArray &AOut, const QTextDocument &ADocument, const QTextBlock &ABlock,
                               bool AInTable, bool ALast)
{
  const QTextBlockFormat bf = ABlock.blockFormat();
  // \pard\plain reset paragraph and character properties, so nothing carries over from the
  // previous paragraph and only switches that are on need writing.
  AOut += "\\pard\\plain";
  if (AInTable)
    AOut += "\\intbl";
  // 0 means the block's style name is missing or not in the sheet; then no \s is written and
  // readers see style 0, Normal.
  const int para = FParaStyleNumbers.value(bf.stringProperty(TRichTextStyleSheet::StyleNameProperty).toUpper());
  if (para > 0)
    AOut += "\\s" + Num(para);
  AOut += ParaProperties(TRichParaValues::FromBlockFormat(bf));
  if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
    AOut += "\\page";
  AOut += ' ';
  for (auto it = ABlock.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    const QTextCharFormat cf = f.charFormat();
    if (cf.isImageFormat()) {
      const QTextImageFormat imf = cf.toImageFormat();
      // An image fragment holds one object mark per picture, so its length is the number of
      // pictures written.
      for (int i = 0; i < f.length(); ++i)
        WriteImage(AOut, ADocument, imf.name(), imf.width(), imf.height());
      continue;
    }
    const TRichTextValues v = RunValues(cf, ADocument);
    // Each run is its own group, so its switches end with it.
    AOut += '{';
    const int cs = FTextStyleNumbers.value(cf.stringProperty(TRichTextStyleSheet::StyleNameProperty).toUpper());
    if (cs > 0)
      AOut += "\\cs" + Num(cs);
    AOut += "\\f" + Num(FontIndex(v.FontName)) + "\\fs" + Num(v.Size * 2);
    if (v.Bold)
      AOut += "\\b";
    if (v.Italic)
      AOut += "\\i";
    if (v.Underline)
      AOut += "\\ul";
    AOut += "\\cf" + Num(ColorIndex(v.Color)) + ' ' + EncodeText(f.text()) + '}';
  }
  // Cells get their separators and \cell from WriteTable, and the document's last block gets no
  // \par, since a reader would make an extra empty paragraph from it.
  if (!AInTable && !ALast)
    AOut += "\\par\n";
}

void TbfwRTFWriter::WriteTable(QByteArray &AOut, const QTextDocument &ADocument, QTextTable *ATable)
{
  const int rows = ATable->rows(), cols = ATable->columns();
  const QTextTableFormat tf = ATable->format();
  const QList<QTextLength> constraints = tf.columnWidthConstraints();
  QList<int> widths;
  // Fixed widths are in units, percentages share the fixed table width, and any other column gets
  // an equal part: three such columns get 3212 twips each.
  for (int c = 0; c < cols; ++c) {
    const QTextLength l = c < constraints.size() ? constraints[c] : QTextLength();
    if (l.type() == QTextLength::FixedLength)
      widths << Twips(l.rawValue());
    else if (l.type() == QTextLength::PercentageLength)
      widths << int(std::lround(kTableWidth * l.rawValue() / 100.0));
    else
      widths << kTableWidth / std::max(cols, 1);
  }
  const QByteArray borders =
      tf.border() > 0 ? QByteArray("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                                   "\\clbrdrr\\brdrs\\brdrw10")
                      : QByteArray();
  for (int r = 0; r < rows; ++r) {
    AOut += "\\trowd\\trgaph108\\trleft0";
    int x = 0;
    QList<QTextTableCell> cells; // the cells of this row as RTF sees them
    // c advances by the span, so a cell spanning columns gets one \cellx at the sum of their
    // widths, its right edge measured from the row's left.
    for (int c = 0; c < cols;) {
      const QTextTableCell cell = ATable->cellAt(r, c);
      const int span = std::max(cell.columnSpan(), 1);
      for (int k = c; k < c + span && k < cols; ++k)
        x += widths[k];
      // cellAt returns the cell covering the position, so one starting in an earlier row continues
      // a vertical merge.
      if (cell.row() != r)
        AOut += "\\clvmrg";
      else if (cell.rowSpan() > 1)
        AOut += "\\clvmgf";
      AOut += borders + "\\cellx" + Num(x);
      cells << cell;
      c += span;
    }
    AOut += '\n';
    for (const QTextTableCell &cell : cells) {
      // A merged-away cell still needs its empty \cell so the counts of \cellx and \cell in the
      // row agree.
      if (cell.row() != r) {
        AOut += "\\pard\\plain\\intbl \\cell";
        continue;
      }
      bool first = true;
      for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (!it.currentBlock().isValid())
          continue; // a table inside a cell is not written
        // Paragraphs in one cell are separated by \par; the last is closed by \cell instead.
        if (!first)
          AOut += "\\par ";
        WriteBlock(AOut, ADocument, it.currentBlock(), true, false);
        first = false;
      }
      AOut += "\\cell\n";
    }
    AOut += "\\row\n";
  }
}

void TbfwRTFWriter::WriteFrame(QByteArray &AOut, const QTextDocument &ADocument, QTextFrame *AFrame, bool AInTable)
{
  // Only the document's final block omits \par, so each block is compared with it.
  const QTextBlock lastBlock = ADocument.lastBlock();
  for (auto it = AFrame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame *child = it.currentFrame()) {
      if (auto *table = qobject_cast<QTextTable *>(child))
        WriteTable(AOut, ADocument, table);
      else
        WriteFrame(AOut, ADocument, child, AInTable);
    } else {
      const QTextBlock b = it.currentBlock();
      WriteBlock(AOut, ADocument, b, AInTable, b == lastBlock);
    }
  }
}

QByteArray TbfwRTFWriter::Write(const QTextDocument &ADocument)
{
  CollectTables(ADocument);
  QByteArray body;
  WriteFrame(body, ADocument, ADocument.rootFrame(), false);
  QByteArray out;
  WriteHeader(out);
  out += body;
  out += "}\n";
  return out;
}

bool TbfwRTFWriter::SaveToFile(const QTextDocument &ADocument, const QString &AFileName)
{
  // QSaveFile writes to a temporary file and replaces AFileName only on commit, so a failed write
  // leaves any existing file as it was.
  QSaveFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  f.write(Write(ADocument));
  return f.commit();
}
