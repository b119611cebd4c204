/*
 * Paints prepared report pages through a QPainter and writes them out as PDF or PNG.
 * PaintReportPage draws each item of a page by its kind, measuring text against a fixed 96 dpi
 * image so that page units and text sizes agree whatever the device. ExportReportPDF fetches one
 * page at a time from the report and sets that page's size on a QPdfWriter before painting it. It
 * then calls AppendPDFInfo, which appends an incremental update carrying the document information.
 * TPdfPageBuffers is held for the whole export to tune glibc's heap for the writer's per-page
 * buffers.
 */
#include "rptPainter.h"

#include "rptReport.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <optional>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Inner margin in page pixels between a memo's rectangle and its text; it is the same 2 pixels the
// layout adds when it stretches a memo.
const double kPadding = 2;

// Text is measured at 96 dpi, the unit of the page.
QPaintDevice *MeasureDevice96()
{
  // 3780 dots per metre is 96 dpi rounded (96 / 0.0254 ≈ 3779.5); the image is made once and never
  // freed, so the pointer stays valid for every later call.
  static QImage *img = [] {
    auto *i = new QImage(4, 4, QImage::Format_ARGB32);
    i->setDotsPerMeterX(3780);
    i->setDotsPerMeterY(3780);
    return i;
  }();
  return img;
}

// Only the sides set in the item's Frame bits are drawn, each as a line along an edge of the
// rectangle; with Frame 0 the pen is left as it was.
void PaintFrame(QPainter &P, const TReportItem &It)
{
  if (!It.Frame)
    return;
  QPen pen(It.FrameColor);
  pen.setWidthF(It.FrameWidth);
  P.setPen(pen);
  const QRectF r = It.Rect;
  if (It.Frame & rfLeft)
    P.drawLine(r.topLeft(), r.bottomLeft());
  if (It.Frame & rfTop)
    P.drawLine(r.topLeft(), r.topRight());
  if (It.Frame & rfRight)
    P.drawLine(r.topRight(), r.bottomRight());
  if (It.Frame & rfBottom)
    P.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void PaintReportPage(QPainter &APainter, const TReportPreparedPage &APage, double AScale)
{
  QPainter &P = APainter;
  // The painter's state is saved here and restored at the end, so the scale, hints, font and pen
  // set below do not reach the caller.
  P.save();
  P.scale(AScale, AScale);
  P.setRenderHint(QPainter::Antialiasing, true);
  P.setRenderHint(QPainter::TextAntialiasing, true);
  // Fonts are sized by the device's resolution, not by the scale above.
  const double dpi = P.device() ? P.device()->logicalDpiY() : 96;
  // Example: on a 1200 dpi PDF a 10 pt font is set as 0.8 pt, and the scale of 12.5 brings it back
  // to the size a 96 dpi page shows; without the factor, text would be enlarged a second time by
  // the scale.
  const double fontFactor = 96.0 / dpi;
  QFont lastFont;
  // Metrics of the last font used, rebuilt only when an item's font differs, so a run of memos in
  // one font shares one QFontMetricsF.
  std::optional<QFontMetricsF> metrics;
  for (const TReportItem &It : APage.Items) {
    switch (It.Kind) {
    case okMemo: {
      if (It.Fill.alpha() > 0)
        P.fillRect(It.Rect, It.Fill);
      PaintFrame(P, It);
      if (It.Text.isEmpty())
        break;
      if (!metrics || !(It.Font == lastFont)) {
        lastFont = It.Font;
        QFont f = It.Font;
        f.setPointSizeF(It.Font.pointSizeF() * fontFactor);
        P.setFont(f);
        // Measured with the unscaled font on the 96 dpi image, so widths and heights are in page
        // pixels like the item rectangles.
        metrics.emplace(It.Font, MeasureDevice96());
      }
      P.setPen(It.Color);
      const QRectF inner = It.Rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
      // Most memos are one line that fits: drawn at its base line without
      // a text layout, the bulk of a long report's painting time.
      const bool oneLine = !It.Text.contains(QLatin1Char('\n')) && !(It.Alignment & Qt::AlignJustify);
      const double width = oneLine ? metrics->horizontalAdvance(It.Text) : 0;
      // The direct path needs the text to fit the padded width and the rectangle's full height: a
      // rectangle 20 high has an inner height of 16, and text 18 high still takes this path.
      if (oneLine && width <= inner.width() && metrics->height() <= inner.height() + 2 * kPadding) {
        // Left and top are the defaults; right, horizontal centre, bottom and vertical centre move
        // the start point within the padded rectangle.
        double x = inner.left();
        if (It.Alignment & Qt::AlignRight)
          x = inner.right() - width;
        else if (It.Alignment & Qt::AlignHCenter)
          x = inner.left() + (inner.width() - width) / 2;
        double y = inner.top();
        if (It.Alignment & Qt::AlignBottom)
          y = inner.bottom() - metrics->height();
        else if (It.Alignment & Qt::AlignVCenter)
          y = inner.top() + (inner.height() - metrics->height()) / 2;
        // drawText at a point puts the base line there, hence the ascent added to the top of the
        // line.
        P.drawText(QPointF(x, y + metrics->ascent()), It.Text);
        break;
      }
      P.save();
      // Wrapped or overlong text is clipped to the item's rectangle widened by one pixel on each
      // side.
      P.setClipRect(It.Rect.adjusted(-1, -1, 1, 1));
      P.drawText(inner, int(It.Alignment) | (It.WordWrap ? Qt::TextWordWrap : 0), It.Text);
      P.restore();
      break;
    }
    case okPicture: {
      // A null or zero-height picture is skipped, which also keeps the aspect ratio below from
      // dividing by zero.
      if (It.Picture.isNull() || It.Picture.height() == 0)
        break;
      QRectF target = It.Rect;
      // Keeping the aspect fits the width first and the height when that is too tall: a 200 by 100
      // picture in a 100 by 100 rectangle becomes 100 by 50.
      if (It.KeepAspect && It.StretchPicture) {
        const double ar = double(It.Picture.width()) / It.Picture.height();
        QSizeF s(target.width(), target.width() / ar);
        if (s.height() > target.height())
          s = QSizeF(target.height() * ar, target.height());
        target.setSize(s);
      } else if (!It.StretchPicture) {
        target.setSize(QSizeF(It.Picture.width(), It.Picture.height()));
      }
      if (It.Center)
        target.moveCenter(It.Rect.center());
      P.drawImage(target, It.Picture);
      // The frame goes on after the picture, so the picture cannot cover it.
      PaintFrame(P, It);
      break;
    }
    case okShape: {
      QPen pen(It.FrameColor);
      pen.setWidthF(It.FrameWidth);
      // A plain rectangle gets an outline only when a frame is set; ellipses and rounded
      // rectangles always get one in the frame colour.
      P.setPen(It.Frame || It.Shape != QLatin1String("rect") ? pen : QPen(Qt::NoPen));
      P.setBrush(It.Fill.alpha() > 0 ? QBrush(It.Fill) : QBrush(Qt::NoBrush));
      if (It.Shape == QLatin1String("ellipse"))
        P.drawEllipse(It.Rect);
      else if (It.Shape == QLatin1String("roundrect"))
        P.drawRoundedRect(It.Rect, 6, 6);
      else
        P.drawRect(It.Rect);
      // The brush is reset, so later items draw without this fill.
      P.setBrush(Qt::NoBrush);
      break;
    }
    case okLine: {
      QPen pen(It.Color);
      pen.setWidthF(It.LineWidth);
      P.setPen(pen);
      // A line runs from the rectangle's top left to its bottom right; a horizontal line is a
      // rectangle of zero height.
      P.drawLine(It.Rect.topLeft(), It.Rect.bottomRight());
      break;
    }
    case okRichText: {
      if (!It.Rich)
        break;
      if (It.Fill.alpha() > 0)
        P.fillRect(It.Rect, It.Fill);
      P.save();
      // Shifting up by RichTop makes the part of the document that begins at RichTop start at the
      // item's top.
      P.translate(It.Rect.left(), It.Rect.top() - It.RichTop);
      auto *layout = It.Rich->documentLayout();
      // The whole document is drawn in one call when the item begins at its start and is tall
      // enough for it, with half a pixel allowed for rounding.
      if (It.RichTop <= 0 && It.Rect.height() >= It.Rich->size().height() - 0.5) {
        QAbstractTextDocumentLayout::PaintContext ctx;
        layout->draw(&P, ctx);
      } else {
        // A part of a document that runs over pages: only the lines of this
        // part, so none shows twice (a PDF keeps clipped text).
        const QRectF clip(-1e6, It.RichTop + 0.5, 2e6, It.Rect.height() - 1);
        for (QTextBlock b = It.Rich->begin(); b.isValid(); b = b.next()) {
          const QTextLayout *tl = b.layout();
          if (!tl || tl->lineCount() == 0)
            continue;
          const QRectF br = layout->blockBoundingRect(b);
          // Blocks wholly above or below this part are not drawn at all.
          if (br.bottom() < clip.top() || br.top() > clip.bottom())
            continue;
          // A QTextLayout draws at its own position plus the offset, so the offset moves it to
          // where the document layout puts the block.
          const QPointF offset = br.topLeft() - tl->position();
          tl->draw(&P, offset, {}, clip);
        }
      }
      P.restore();
      PaintFrame(P, It);
      break;
    }
    }
  }
  P.restore();
}

namespace {

// A PDF text string: UTF-16BE with a byte-order mark, as hex.
QByteArray PdfTextString(const QString &AText)
{
  // Each UTF-16 unit becomes four hex digits: adding 0x10000 forces five digits and the first is
  // dropped, so 'A' (0x41) gives 10041 and then 0041.
  QByteArray out("<FEFF");
  for (QChar c : AText)
    out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
  out += '>';
  return out;
}

// The value after AKey in a dictionary text ("/Root 3 0 R" gives "3 0 R").
QByteArray PdfDictEntry(const QByteArray &ADict, const QByteArray &AKey, bool AReference)
{
  // Three value forms: an indirect reference "n g R", a plain number, or a bracketed array, which
  // is taken only for /ID.
  static const QRegularExpression ref(QStringLiteral("^\\s*(\\d+\\s+\\d+\\s+R)"));
  static const QRegularExpression num(QStringLiteral("^\\s*(\\d+)"));
  static const QRegularExpression arr(QStringLiteral("^\\s*(\\[[^\\]]*\\])"));
  int pos = 0;
  // A match that is only the start of a longer name is passed over; the first real match decides,
  // and only the next 200 characters after it are read.
  while ((pos = ADict.indexOf(AKey, pos)) >= 0) {
    pos += AKey.size();
    const QChar next = pos < ADict.size() ? QChar::fromLatin1(ADict.at(pos)) : QChar();
    if (next.isLetterOrNumber())
      continue; // "/Rootx"
    const QString rest = QString::fromLatin1(ADict.mid(pos, 200));
    const auto m = (AReference ? ref : AKey == "/ID" ? arr : num).match(rest);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
  }
  return {};
}

} // namespace

// QPdfWriter writes only title and creator: an incremental update appends
// an Info dictionary with all four, readers take the last trailer.
bool AppendPDFInfo(const QString &AFileName, const TReportPDFInfo &AInfo, QString *AError)
{
  auto fail = [&] {
    if (AError)
      *AError = QStringLiteral("Die Dokumentinformationen können nicht in „%1“ geschrieben werden.").arg(AFileName);
    return false;
  };
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadWrite))
    return fail();
  const QByteArray pdf = f.readAll();
  // The last startxref and the last trailer before it belong to the file's latest section, whose
  // values the new update must carry on.
  const qsizetype sx = pdf.lastIndexOf("startxref");
  const qsizetype tr = pdf.lastIndexOf("trailer", sx);
  if (sx < 0 || tr < 0)
    return fail();
  bool ok = false;
  // The number after the nine characters of "startxref" is the offset of the previous
  // cross-reference section, which becomes /Prev.
  const qint64 prevXref = pdf.mid(sx + 9, 40).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  const QByteArray trailer = pdf.mid(tr, sx - tr);
  // /Size is the next free object number, so the Info dictionary takes it and the new /Size is one
  // more: with /Size 12 the object is "12 0 obj" and the new trailer says /Size 13.
  const qint64 size = PdfDictEntry(trailer, "/Size", false).toLongLong();
  const QByteArray root = PdfDictEntry(trailer, "/Root", true);
  if (!ok || size <= 0 || root.isEmpty())
    return fail();
  const QByteArray id = PdfDictEntry(trailer, "/ID", false);

  QByteArray upd;
  if (!pdf.endsWith('\n'))
    upd += '\n';
  // The byte offset of the new object, counted after any newline added above, as the
  // cross-reference entry must hold it exactly.
  const qint64 objOffset = pdf.size() + upd.size();
  upd += QByteArray::number(size) + " 0 obj\n<<";
  // Empty fields are left out of the dictionary.
  auto add = [&](const char *AKey, const QString &AValue) {
    if (!AValue.isEmpty())
      upd += QByteArray("\n/") + AKey + ' ' + PdfTextString(AValue);
  };
  add("Title", AInfo.Title);
  add("Author", AInfo.Author);
  add("Subject", AInfo.Subject);
  add("Creator", AInfo.Creator);
  // Producer is written with the Creator value.
  add("Producer", AInfo.Creator);
  upd += "\n>>\nendobj\n";
  const qint64 xref = pdf.size() + upd.size();
  upd += "xref\n" + QByteArray::number(size) + " 1\n";
  // A cross-reference entry is twenty bytes: a ten-digit offset, a five-digit generation, "n", a
  // space and the newline.
  upd += QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \n";
  upd += "trailer\n<< /Size " + QByteArray::number(size + 1) + " /Root " + root + " /Info " +
         QByteArray::number(size) + " 0 R /Prev " + QByteArray::number(prevXref);
  // The file's /ID array is carried over when the old trailer has one.
  if (!id.isEmpty())
    upd += " /ID " + id;
  upd += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  // The update is written at the old end of the file; a short write or a failed flush returns
  // false.
  if (!f.seek(pdf.size()) || f.write(upd) != upd.size() || !f.flush())
    return fail();
  return true;
}

// The thresholds are set once per process, by the first instance; later instances change nothing.
TPdfPageBuffers::TPdfPageBuffers()
{
#ifdef __GLIBC__
  // The values glibc's own dynamic thresholds reach after large blocks are
  // freed: blocks below 32 MB come from the heap, and up to 64 MB of free
  // heap stays with the process.
  static const bool once = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return true;
  }();
  Q_UNUSED(once);
#endif
}

TPdfPageBuffers::~TPdfPageBuffers()
{
#ifdef __GLIBC__
  // Every destruction hands the free heap back to the system.
  malloc_trim(0);
#endif
}

bool ExportReportPDF(const TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo, QString *AError)
{
  // One page decoded at a time: the pages of a long report are never all
  // whole at once.
  const int count = AReport.PageCount();
  // Lives until the function returns, so the raised thresholds hold for every page and the trim
  // follows the last one.
  const TPdfPageBuffers buffers;
  QPdfWriter w(AFileName);
  w.setTitle(AInfo.Title);
  w.setCreator(AInfo.Creator);
  // 1200 dpi gives a painting scale of 12.5 device pixels per page pixel.
  w.setResolution(1200);
  auto setPage = [&](const TReportPreparedPage &pg) {
    // Portrait size with an orientation, so viewers and printers rotate right.
    const QPageSize size(QSizeF(qMin(pg.WidthMM, pg.HeightMM), qMax(pg.WidthMM, pg.HeightMM)), QPageSize::Millimeter);
    w.setPageLayout(QPageLayout(size, pg.WidthMM > pg.HeightMM ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  };
  // The first page's size must be set before the painter begins, since beginning opens the first
  // page; later pages set theirs before newPage.
  std::shared_ptr<const TReportPreparedPage> page = AReport.Page(0);
  if (page)
    setPage(*page);
  QPainter P;
  if (!P.begin(&w)) {
    if (AError)
      *AError = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(AFileName);
    return false;
  }
  const double scale = w.resolution() / 96.0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // Each page is fetched just before painting and the reassignment releases the previous one,
      // so one decoded page is held at a time.
      page = AReport.Page(i);
      setPage(*page);
      w.newPage();
    }
    PaintReportPage(P, *page, scale);
  }
  if (!P.end()) {
    if (AError)
      *AError = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(AFileName);
    return false;
  }
  // The information is appended only after the painter has ended and the writer has finished the
  // file.
  return AppendPDFInfo(AFileName, AInfo, AError);
}

bool ExportReportPNG(const TReport &AReport, int APage, const QString &AFileName, int ADpi, QString *AError)
{
  const std::shared_ptr<const TReportPreparedPage> page = AReport.Page(APage);
  if (!page) {
    if (AError)
      *AError = QStringLiteral("Die Seite %1 gibt es nicht.").arg(APage + 1);
    return false;
  }
  const TReportPreparedPage &pg = *page;
  // Example: at 300 dpi the scale is 3.125, so a page 794 pixels wide becomes 2481 pixels, and the
  // image records 11811 dots per metre.
  const double scale = ADpi / 96.0;
  QImage img(qRound(pg.Width * scale), qRound(pg.Height * scale), QImage::Format_RGB32);
  img.setDotsPerMeterX(qRound(ADpi / 0.0254));
  img.setDotsPerMeterY(qRound(ADpi / 0.0254));
  // RGB32 has no alpha channel, so the page starts on white.
  img.fill(Qt::white);
  {
    // The painter ends with this block, before the image is saved.
    QPainter P(&img);
    PaintReportPage(P, pg, scale);
  }
  if (!img.save(AFileName, "PNG")) {
    if (AError)
      *AError = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(AFileName);
    return false;
  }
  return true;
}
