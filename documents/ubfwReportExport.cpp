/*
 * Writes a prepared report as RTF or XLSX, reading one page at a time. Both exporters take the
 * memo and rich-text items of the page's bands. BandRows groups these by band instance and orders
 * them top to bottom. RTF lays out each row as a table row with cells at the distinct left edges,
 * and puts page headers and footers into RTF header and footer groups. XLSX maps left edges to
 * columns and each band row to one worksheet row. Each export walks the pages twice: first to find
 * the margin or the column edges, then to write. The free functions at the end build the document
 * info and file names, and turn an exporter's false into a message.
 */
#include "ubfwReportExport.h"

#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/os/osTempFiles.h"
#include "platform/report/rptReport.h"
#include "platform/richtext/rtxRTFWriter.h"
#include "platform/rtl/rtlTextParts.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace {

const int kTwipsPerPixel = 15; // 1440 twips per inch, 96 pixels per inch

QString WriteError(const QString &AFileName)
{
  return QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(AFileName);
}

// Page headers, footers and overlays form the page frame; BandRows still drops overlays even when
// it asks for frame rows.
bool IsPageFrame(TReportBandKind AKind)
{
  return AKind == bkPageHeader || AKind == bkPageFooter || AKind == bkOverlay;
}

// The items of one band instance in page order.
struct TBandRow
{
  TReportBandKind Kind = bkMasterData;
  int Instance = 0;
  std::vector<const TReportItem *> Items;
};

// Groups items by BandInstance in first-seen order, then stable-sorts the rows by their topmost
// item. APageFrame selects header/footer rows or body rows, and only memo and rich-text items are
// taken.
std::vector<TBandRow> BandRows(const TReportPreparedPage &APage, bool APageFrame)
{
  std::vector<TBandRow> rows;
  std::map<int, size_t> byInstance;
  for (const TReportItem &it : APage.Items) {
    if (IsPageFrame(it.BandKind) != APageFrame || it.BandKind == bkOverlay)
      continue;
    if (it.Kind != okMemo && it.Kind != okRichText)
      continue;
    auto f = byInstance.find(it.BandInstance);
    if (f == byInstance.end()) {
      f = byInstance.emplace(it.BandInstance, rows.size()).first;
      rows.push_back({it.BandKind, it.BandInstance, {}});
    }
    rows[f->second].Items.push_back(&it);
  }
  // Bands in the order they stand on the page.
  auto top = [](const TBandRow &R) {
    // Starts above any page coordinate, so the minimum comes from the row's items.
    double t = 1e12;
    for (const TReportItem *it : R.Items)
      t = std::min(t, it->Rect.top());
    return t;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const TBandRow &A, const TBandRow &B) { return top(A) < top(B); });
  return rows;
}

// Rich text counts when its document exists and is not empty; a memo holding only blanks counts as
// empty.
bool HasText(const TReportItem &AItem)
{
  if (AItem.Kind == okRichText)
    return AItem.Rich && !AItem.Rich->isEmpty();
  return !AItem.Text.trimmed().isEmpty();
}

// --- RTF ---------------------------------------------------------------------------

class TRTFExport
{
public:
  TRTFExport(TReport &AReport, const TReportPDFInfo &AInfo) : FReport(AReport), FInfo(AInfo) {}
  // The body goes page by page into a temporary file, since the font table
  // in front of it is known only at its end; then both go into AOut.
  bool Write(QIODevice &AOut);

private:
  int FontIndex(const QString &AFamily);
  QByteArray RunStart(const TReportItem &AItem);
  QByteArray Align(const TReportItem &AItem);
  QByteArray MemoText(const QString &AText);
  QByteArray HeaderFooter(const char *AGroup, const TReportPreparedPage &APage, TReportBandKind AKind);
  QByteArray FrameText(const TReportItem &AItem);
  void WriteRow(QByteArray &AOut, const TBandRow &ARow);
  void WriteRich(QByteArray &AOut, const TReportItem &AItem);

  TReport &FReport;
  const TReportPDFInfo &FInfo;
  // Font table in first-use order; an item's position in this list is the number written after \f.
  QStringList FFonts;
  double FLeft = 0;  // pixels: the left margin
  double FWidth = 0; // pixels: the text width
};

int TRTFExport::FontIndex(const QString &AFamily)
{
  // An item without a family uses Arial, which is also the only font written when no run added
  // any.
  const QString name = AFamily.isEmpty() ? QStringLiteral("Arial") : AFamily;
  int i = int(FFonts.indexOf(name));
  if (i < 0) {
    FFonts << name;
    i = int(FFonts.size()) - 1;
  }
  return i;
}

QByteArray TRTFExport::RunStart(const TReportItem &AItem)
{
  // \plain resets earlier character formatting, so each run states its full look.
  QByteArray s = "\\plain\\f" + QByteArray::number(FontIndex(AItem.Font.family()));
  const double pt = AItem.Font.pointSizeF() > 0 ? AItem.Font.pointSizeF() : 10;
  // RTF sizes are in half points, so 10.5 pt becomes \fs21. An unset size counts as 10 pt.
  s += "\\fs" + QByteArray::number(qRound(pt * 2));
  if (AItem.Font.bold())
    s += "\\b";
  if (AItem.Font.italic())
    s += "\\i";
  if (AItem.Font.underline())
    s += "\\ul";
  // The trailing blank ends the last control word before the text starts.
  return s + ' ';
}

QByteArray TRTFExport::Align(const TReportItem &AItem)
{
  // Right wins over centre and justify when several flags are set; no horizontal flag gives left.
  if (AItem.Alignment & Qt::AlignRight)
    return "\\qr";
  if (AItem.Alignment & Qt::AlignHCenter)
    return "\\qc";
  if (AItem.Alignment & Qt::AlignJustify)
    return "\\qj";
  return "\\ql";
}

QByteArray TRTFExport::MemoText(const QString &AText)
{
  QString t = AText;
  // Windows line ends are folded first, so each break becomes exactly one \line.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QByteArray out;
  const QStringList lines = t.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0)
      out += "\\line ";
    // EncodeText works per line, so the \line control words themselves are never escaped.
    out += TbfwRTFWriter::EncodeText(lines[i]);
  }
  return out;
}

// The header or footer text with page number and count as fields: the
// object's text is evaluated again with markers for Page# and TotalPages#.
QByteArray TRTFExport::FrameText(const TReportItem &AItem)
{
  // Private-use characters mark where the page number and the page count go, so the evaluated text
  // can be split there afterwards.
  static const QString pageMarker = QStringLiteral("\uE001Page\uE001");
  static const QString countMarker = QStringLiteral("\uE001Count\uE001");
  class TMarkerContext : public TReportExprContext
  {
  public:
    explicit TMarkerContext(TReport &AReport) : FReport(AReport) {}
    // Only the two page variables are replaced; every other variable and field comes from the
    // report as usual.
    bool GetVariable(const QString &AName, TReportValue &AValue) override
    {
      if (AName.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        AValue = TReportValue::String(pageMarker);
        return true;
      }
      if (AName.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        AValue = TReportValue::String(countMarker);
        return true;
      }
      return FReport.GetVariable(AName, AValue);
    }
    bool GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue) override
    {
      return FReport.GetField(ADataSet, AField, AValue);
    }

  private:
    TReport &FReport;
  };

  // Falls back to the laid-out text when the object is not found, has no expressions, throws, or
  // evaluates without any page marker.
  QString text = AItem.Text;
  if (const TReportObject *o = FReport.Template().FindObject(AItem.ObjectName)) {
    TReportMemoText m;
    if (m.Parse(o->Text) && m.HasExpressions()) {
      try {
        TMarkerContext ctx(FReport);
        const QString marked = m.Evaluate(ctx, o->DisplayFormat);
        if (marked.contains(pageMarker) || marked.contains(countMarker))
          text = marked;
      } catch (...) {
        // The text as laid out, without fields.
      }
    }
  }
  QByteArray out;
  int pos = 0;
  // Splits at whichever marker comes first. For example, "Page P of C" with markers gives text, a
  // PAGE field, text, then a NUMPAGES field. The \fldrslt 1 is only the result shown until the
  // reader updates the field.
  while (pos <= text.size()) {
    const int p1 = int(text.indexOf(pageMarker, pos));
    const int p2 = int(text.indexOf(countMarker, pos));
    int next = -1;
    bool page = false;
    if (p1 >= 0 && (p2 < 0 || p1 < p2)) {
      next = p1;
      page = true;
    } else if (p2 >= 0) {
      next = p2;
    }
    if (next < 0) {
      out += MemoText(text.mid(pos));
      break;
    }
    out += MemoText(text.mid(pos, next - pos));
    out += page ? "{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}" : "{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt 1}}";
    // Moves past the marker just written; the loop ends through the break once no marker is left.
    pos = next + int((page ? pageMarker : countMarker).size());
  }
  return out;
}

// One paragraph per band row, its items at tab stops of their left edges.
QByteArray TRTFExport::HeaderFooter(const char *AGroup, const TReportPreparedPage &APage, TReportBandKind AKind)
{
  QByteArray out;
  // Only rows of the requested kind are used; each becomes one paragraph whose memo items run left
  // to right.
  for (const TBandRow &row : BandRows(APage, true)) {
    if (row.Kind != AKind)
      continue;
    std::vector<const TReportItem *> items;
    for (const TReportItem *it : row.Items)
      if (it->Kind == okMemo && HasText(*it))
        items.push_back(it);
    if (items.empty())
      continue;
    std::sort(items.begin(), items.end(),
              [](const TReportItem *A, const TReportItem *B) { return A->Rect.left() < B->Rect.left(); });
    QByteArray para = "\\pard\\plain";
    QByteArray text;
    for (size_t i = 0; i < items.size(); ++i) {
      const TReportItem &it = *items[i];
      const bool right = it.Alignment & Qt::AlignRight;
      const double x = (right ? it.Rect.right() : it.Rect.left()) - FLeft;
      // The first left-aligned item within a pixel of the margin needs no tab stop.
      if (i == 0 && !right && x < 1) {
        // Starts at the margin: no tab.
      } else {
        // A right-aligned item gets a right tab at its right edge, so its text ends there. For
        // example, an item ending at 600 px with a 40 px margin sets \tqr\tx8400.
        para += (right ? "\\tqr\\tx" : "\\tx") + QByteArray::number(qMax(0, qRound(x * kTwipsPerPixel)));
        text += "\\tab ";
      }
      text += '{' + RunStart(it) + FrameText(it) + '}';
    }
    out += para + ' ' + text + "\\par\n";
  }
  if (out.isEmpty())
    return {};
  // Empty when no row had text, so no empty header or footer group is written.
  return QByteArray("{\\") + AGroup + ' ' + out + "}\n";
}

void TRTFExport::WriteRich(QByteArray &AOut, const TReportItem &AItem)
{
  // Only the blocks of this part of a document that runs over pages.
  QTextDocument *doc = AItem.Rich.get();
  auto *layout = doc->documentLayout();
  // RichTop is where this item's part starts inside the whole document. Only blocks whose top lies
  // in [RichTop, RichTop + height), with half a pixel of tolerance, belong to this page.
  const double top = AItem.RichTop, bottom = AItem.RichTop + AItem.Rect.height();
  // Every paragraph is indented to the item's left edge, measured from the page margin.
  const int indent = qMax(0, qRound((AItem.Rect.left() - FLeft) * kTwipsPerPixel));
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QRectF br = layout->blockBoundingRect(b);
    if (br.top() < top - 0.5 || br.top() >= bottom - 0.5)
      continue;
    const QTextCharFormat cf = b.charFormat();
    TReportItem look;
    look.Font = cf.font();
    // Alignment is copied only when it is not left, so left falls through to \ql.
    if (!(b.blockFormat().alignment() & Qt::AlignLeft))
      look.Alignment = b.blockFormat().alignment();
    AOut += "\\pard\\plain\\li" + QByteArray::number(indent) + Align(look);
    AOut += ' ';
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      const QTextFragment frag = f.fragment();
      if (!frag.isValid())
        continue;
      TReportItem run;
      run.Font = frag.charFormat().font();
      QString t = frag.text();
      // Soft line breaks become \line through MemoText.
      t.replace(QChar::LineSeparator, QLatin1Char('\n'));
      t.remove(QChar::ObjectReplacementCharacter); // pictures stay out
      AOut += '{' + RunStart(run) + MemoText(t) + '}';
    }
    AOut += "\\par\n";
  }
}

void TRTFExport::WriteRow(QByteArray &AOut, const TBandRow &ARow)
{
  // Rich items are written as their own paragraphs as they come; the memos follow them as one
  // table row.
  std::vector<const TReportItem *> memos;
  for (const TReportItem *it : ARow.Items) {
    if (!HasText(*it))
      continue;
    if (it->Kind == okRichText)
      WriteRich(AOut, *it);
    else
      memos.push_back(it);
  }
  if (memos.empty())
    return;
  // Cells from each distinct left edge; items on one edge share a cell.
  std::stable_sort(memos.begin(), memos.end(), [](const TReportItem *A, const TReportItem *B) {
    // Edges less than a pixel apart count as the same edge; on one edge, items sort top to bottom.
    if (qAbs(A->Rect.left() - B->Rect.left()) >= 1)
      return A->Rect.left() < B->Rect.left();
    return A->Rect.top() < B->Rect.top();
  });
  std::vector<std::vector<const TReportItem *>> cells;
  std::vector<double> lefts;
  for (const TReportItem *it : memos) {
    // Compared with the first left edge of the current cell, not with the previous item's edge.
    if (!lefts.empty() && qAbs(it->Rect.left() - lefts.back()) < 1) {
      cells.back().push_back(it);
      continue;
    }
    lefts.push_back(it->Rect.left());
    cells.push_back({it});
  }
  // \trleft places the row at the first cell's edge relative to the margin; \trgaph30 is the gap
  // between cells in twips.
  QByteArray row = "\\trowd\\trgaph30\\trleft" + QByteArray::number(qRound((lefts.front() - FLeft) * kTwipsPerPixel));
  for (size_t i = 0; i < cells.size(); ++i) {
    double right = 0;
    for (const TReportItem *it : cells[i])
      right = qMax(right, it->Rect.right());
    // A cell ends where the next one starts, so cells never overlap; the last cell ends at its
    // widest item.
    if (i + 1 < cells.size())
      right = lefts[i + 1];
    // At least 4 pixels past the cell's own left edge, so the cell width stays positive.
    right = qMax(right, lefts[i] + 4);
    row += "\\cellx" + QByteArray::number(qRound((right - FLeft) * kTwipsPerPixel));
  }
  row += '\n';
  for (const auto &cell : cells) {
    for (size_t k = 0; k < cell.size(); ++k) {
      const TReportItem &it = *cell[k];
      row += "\\pard\\plain\\intbl" + Align(it) + " {" + RunStart(it) + MemoText(it.Text) + '}';
      // Items that share a cell are separate paragraphs; only the last one closes the cell.
      row += k + 1 < cell.size() ? "\\par\n" : "\\cell\n";
    }
  }
  AOut += row + "\\row\n";
}

bool TRTFExport::Write(QIODevice &AOut)
{
  // Without a temporary file the export fails before anything is written to AOut.
  const QString bodyName = CreateTempFile(QStringLiteral("rtf-body"));
  if (bodyName.isEmpty())
    return false;
  QFile bodyFile(bodyName);
  // A scope guard that deletes the body file on every return path.
  const struct TRemove
  {
    QFile &F;
    ~TRemove() { F.remove(); }
  } removeBody{bodyFile};
  if (!bodyFile.open(QIODevice::ReadWrite | QIODevice::Truncate))
    return false;
  bool written = true;
  // Once one write fails, written stays false and the later writes are skipped.
  auto flush = [&](QByteArray &ABody) {
    written = written && bodyFile.write(ABody) == ABody.size();
    ABody.clear();
  };

  // Two walks over the pages, each decoding one page at a time: the margin
  // first, then the text.
  const int count = FReport.PageCount();
  // The margin is the leftmost text of the pages.
  FLeft = 1e12;
  double right = 0;
  // Only items with text set the margin and the right edge of the text.
  for (int p = 0; p < count; ++p)
    for (const TReportItem &it : FReport.Page(p)->Items)
      if ((it.Kind == okMemo || it.Kind == okRichText) && HasText(it)) {
        FLeft = std::min(FLeft, it.Rect.left());
        right = std::max(right, it.Rect.right());
      }
  // A report without any text keeps a margin of 0.
  if (FLeft > 1e11)
    FLeft = 0;
  // The first page sets the document's default paper; a report without pages uses a
  // default-constructed prepared page.
  const TReportPreparedPage first = count == 0 ? TReportPreparedPage() : *FReport.Page(0);
  // Millimetres to twips: 210 mm becomes 11906.
  const int paperW = qRound(first.WidthMM / 25.4 * 1440), paperH = qRound(first.HeightMM / 25.4 * 1440);
  const int margL = qRound(FLeft * kTwipsPerPixel);
  // The right margin is the paper width minus the rightmost text, never negative.
  const int margR = qMax(0, paperW - qRound(right * kTwipsPerPixel));
  FWidth = right - FLeft;

  // Each run of pages of one size and orientation is a section with its own
  // paper, so a landscape page among portrait ones stays landscape.
  auto sectionStart = [&](const TReportPreparedPage &APage) {
    const int w = qRound(APage.WidthMM / 25.4 * 1440), h = qRound(APage.HeightMM / 25.4 * 1440);
    // \sectd resets the section properties, so each section states its paper, margins, header and
    // footer again.
    QByteArray s = "\\sectd\\pgwsxn" + QByteArray::number(w) + "\\pghsxn" + QByteArray::number(h);
    if (w > h)
      s += "\\lndscpsxn";
    s += "\\marglsxn" + QByteArray::number(margL) + "\\margrsxn" +
         QByteArray::number(qMax(0, w - qRound(right * kTwipsPerPixel))) + '\n';
    if (count > 0)
      s += HeaderFooter("header", APage, bkPageHeader) + HeaderFooter("footer", APage, bkPageFooter);
    return s;
  };
  QByteArray body = sectionStart(first);
  std::shared_ptr<const TReportPreparedPage> previous;
  for (int p = 0; p < count; ++p) {
    const std::shared_ptr<const TReportPreparedPage> page = FReport.Page(p);
    // A size change of more than 0.01 mm starts a new section; pages of the same size only get a
    // page break.
    if (p > 0 && (qAbs(page->WidthMM - previous->WidthMM) > 0.01 || qAbs(page->HeightMM - previous->HeightMM) > 0.01))
      // A table right at a section's start takes the section break away in
      // some readers: a paragraph of one point comes first.
      body += "\\sect\n" + sectionStart(*page) + "\\pard\\plain\\fs2\\sl-20\\slmult0\\par\n";
    else if (p > 0)
      body += "\\pard\\plain\\page\\par\n";
    for (const TBandRow &row : BandRows(*page, false))
      WriteRow(body, row);
    previous = page;
    // The body is flushed after each page, so at most one page's RTF is held in memory.
    flush(body);
  }
  flush(body); // the section start of a report without pages
  if (!written)
    return false;

  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  // The font table is written only now, after the body has collected every font.
  if (FFonts.isEmpty())
    FFonts << QStringLiteral("Arial");
  for (int i = 0; i < FFonts.size(); ++i)
    out += "{\\f" + QByteArray::number(i) + "\\fswiss " + TbfwRTFWriter::EncodeText(FFonts[i]) + ";}";
  out += "}\n{\\info";
  auto info = [&](const char *AKey, const QString &AValue) {
    if (!AValue.isEmpty())
      out += QByteArray("{\\") + AKey + ' ' + TbfwRTFWriter::EncodeText(AValue) + '}';
  };
  info("title", FInfo.Title);
  info("subject", FInfo.Subject);
  info("author", FInfo.Author);
  out += "}\n";
  out += "\\paperw" + QByteArray::number(paperW) + "\\paperh" + QByteArray::number(paperH);
  // Landscape is set from the first page's own flag or from its shape.
  if (first.Landscape || first.WidthMM > first.HeightMM)
    out += "\\landscape";
  out += "\\margl" + QByteArray::number(margL) + "\\margr" + QByteArray::number(margR) +
         "\\margt850\\margb850\\headery284\\footery284\n";
  // The document start goes out first; the body is then copied from the start of the temporary
  // file in chunks of 1 MiB.
  if (AOut.write(out) != out.size() || !bodyFile.seek(0))
    return false;
  while (!bodyFile.atEnd()) {
    const QByteArray chunk = bodyFile.read(1 << 20);
    if (chunk.isEmpty() || AOut.write(chunk) != chunk.size())
      return false;
  }
  // Closes the group opened by {\rtf1.
  return AOut.write("}\n") == 2;
}

// --- XLSX ----------------------------------------------------------------------

// "#,0.00" as Excel writes it: the thousands group spelled out.
QString NumberSectionToExcel(const QString &ASection)
{
  // Only the part before the decimal point changes, and only when it holds a comma. "#,0.00" has
  // one zero and becomes "#,##0.00"; "#,00000" has five zeros and becomes "00,000".
  QString s = ASection;
  const int dot = int(s.indexOf(QLatin1Char('.')));
  QString intPart = dot >= 0 ? s.left(dot) : s;
  const QString rest = dot >= 0 ? s.mid(dot) : QString();
  if (intPart.contains(QLatin1Char(','))) {
    intPart.remove(QLatin1Char(','));
    int zeros = int(intPart.count(QLatin1Char('0')));
    // Keep any text before the digits (a currency sign).
    const int firstDigit = int(intPart.indexOf(QRegularExpression(QStringLiteral("[#0]"))));
    // Text before the first # or 0 is kept, so "€#,0" gives "€#,##0".
    const QString prefix = firstDigit > 0 ? intPart.left(firstDigit) : QString();
    QString digits = QStringLiteral("#,##") + QString(qMax(1, zeros), QLatin1Char('0'));
    if (zeros > 3)
      digits = QString(zeros - 3, QLatin1Char('0')) + QStringLiteral(",000");
    intPart = prefix + digits;
  }
  return intPart + rest;
}

} // namespace

QString ReportFormatToExcel(const QString &AFormat)
{
  if (AFormat.isEmpty())
    return {};
  const QChar kind = AFormat.at(0).toLower();
  const QString f = AFormat.mid(1);
  if (kind == QLatin1Char('d'))
    return QStringLiteral("dd.mm.yyyy");
  if (kind != QLatin1Char('n') || f.isEmpty())
    return {};
  QStringList sections = f.split(QLatin1Char(';'));
  for (QString &s : sections)
    s = NumberSectionToExcel(s);
  return sections.join(QLatin1Char(';'));
}

namespace {

class TXLSXExport
{
public:
  explicit TXLSXExport(TReport &AReport) : FReport(AReport) {}
  bool Write(const QString &AFileName, const TReportPDFInfo &AInfo);

private:
  lxw_format *Format(lxw_workbook *ABook, const TReportItem &AItem, const QString &ANumFormat);
  TReport &FReport;
  // Formats are cached per look, so each combination is added to the workbook only once.
  std::map<QString, lxw_format *> FFormats;
};

lxw_format *TXLSXExport::Format(lxw_workbook *ABook, const TReportItem &AItem, const QString &ANumFormat)
{
  // The key covers every property Format sets, so items with equal looks share one lxw_format.
  const QString key = QStringLiteral("%1|%2|%3|%4")
                          .arg(ANumFormat)
                          .arg(AItem.Font.bold())
                          .arg(AItem.Font.italic())
                          .arg(int(AItem.Alignment & Qt::AlignHorizontal_Mask));
  auto f = FFormats.find(key);
  if (f != FFormats.end())
    return f->second;
  lxw_format *fmt = workbook_add_format(ABook);
  if (!ANumFormat.isEmpty())
    format_set_num_format(fmt, ANumFormat.toUtf8().constData());
  if (AItem.Font.bold())
    format_set_bold(fmt);
  if (AItem.Font.italic())
    format_set_italic(fmt);
  if (AItem.Alignment & Qt::AlignRight)
    format_set_align(fmt, LXW_ALIGN_RIGHT);
  else if (AItem.Alignment & Qt::AlignHCenter)
    format_set_align(fmt, LXW_ALIGN_CENTER);
  // Every cached format is top-aligned, like the wrapping text format.
  format_set_align(fmt, LXW_ALIGN_VERTICAL_TOP);
  FFormats.emplace(key, fmt);
  return fmt;
}

bool TXLSXExport::Write(const QString &AFileName, const TReportPDFInfo &AInfo)
{
  const double pxPerMM = 96 / 25.4;
  // Rows: band instances below each other; the column header only once.
  // The pages are walked twice, a page decoded at a time: the columns must
  // be known before the first row is written.
  auto forEachRow = [&](const std::function<void(const TBandRow &)> &AOnRow) {
    bool columnHeaderSeen = false;
    for (int p = 0; p < FReport.PageCount(); ++p) {
      const std::shared_ptr<const TReportPreparedPage> pg = FReport.Page(p);
      bool headerOnPage = false;
      for (TBandRow &r : BandRows(*pg, false)) {
        if (r.Kind == bkColumnHeader) {
          if (columnHeaderSeen)
            continue;
          headerOnPage = true;
        }
        bool any = false;
        for (const TReportItem *it : r.Items)
          any = any || HasText(*it);
        if (any)
          AOnRow(r);
      }
      columnHeaderSeen = columnHeaderSeen || headerOnPage;
    }
  };
  // Columns: distinct left edges to a millimetre.
  std::set<long> distinct;
  forEachRow([&](const TBandRow &r) {
    for (const TReportItem *it : r.Items)
      distinct.insert(std::lround(it->Rect.left() / pxPerMM));
  });
  const std::vector<long> edges(distinct.begin(), distinct.end());
  auto column = [&](const TReportItem &AItem) {
    const long e = std::lround(AItem.Rect.left() / pxPerMM);
    // The first walk collected every edge the second walk meets, so lower_bound finds the exact
    // column.
    return lxw_col_t(std::lower_bound(edges.begin(), edges.end(), e) - edges.begin());
  };

  const QByteArray file = QFile::encodeName(AFileName);
  lxw_workbook_options opts = {};
  // Rows go to a temporary file as they are written, not into memory: they
  // come in order.
  const QByteArray tmpDir = QFile::encodeName(TempFolder());
  // In constant-memory mode rows must be written in increasing order, which the single second walk
  // does.
  opts.constant_memory = LXW_TRUE;
  // An empty temp folder leaves the library's own default in place.
  opts.tmpdir = tmpDir.isEmpty() ? nullptr : const_cast<char *>(tmpDir.constData());
  lxw_workbook *book = workbook_new_opt(file.constData(), &opts);
  if (!book)
    return false;
  // These byte arrays hold the UTF-8 text that the property pointers refer to.
  QByteArray title = AInfo.Title.toUtf8(), author = AInfo.Author.toUtf8(), subject = AInfo.Subject.toUtf8();
  lxw_doc_properties props = {};
  props.title = title.data();
  props.author = author.data();
  props.subject = subject.data();
  workbook_set_properties(book, &props);
  // Sheet names may have at most 31 characters and none of [ ] : * ? / \. Such characters become
  // blanks, and an empty result uses "Auswertung".
  QString sheetName = AInfo.Title.left(31);
  static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
  sheetName.replace(bad, QStringLiteral(" "));
  sheetName = sheetName.trimmed();
  const QByteArray sheetName8 = (sheetName.isEmpty() ? QStringLiteral("Auswertung") : sheetName).toUtf8();
  lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName8.constData());
  if (!sheet) {
    workbook_close(book);
    return false;
  }
  // Column widths from the distance to the next edge (about 7 pixels a character).
  for (size_t c = 0; c < edges.size(); ++c) {
    // A column is as wide as the gap to the next edge; the last one gets 40 mm. The width in
    // characters is pixels divided by 7, at least 2: a 20 mm gap is about 75.6 px, or about 10.8
    // characters.
    const double mm = c + 1 < edges.size() ? double(edges[c + 1] - edges[c]) : 40.0;
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMax(2.0, mm * pxPerMM / 7.0), nullptr);
  }
  // Used only for cells whose text has line breaks, so that they wrap.
  lxw_format *textFormat = workbook_add_format(book);
  format_set_text_wrap(textFormat);
  format_set_align(textFormat, LXW_ALIGN_VERTICAL_TOP);

  lxw_row_t row = 0;
  forEachRow([&](const TBandRow &r) {
    std::map<lxw_col_t, QString> texts;
    std::map<lxw_col_t, const TReportItem *> values;
    for (const TReportItem *it : r.Items) {
      if (!HasText(*it))
        continue;
      const lxw_col_t c = column(*it);
      // The first numeric or date memo of a column becomes a typed number, unless text has already
      // claimed that column.
      if (it->Kind == okMemo && (it->Value.IsNumeric() || it->Value.Kind == TReportValue::vkDate) &&
          !texts.count(c) && !values.count(c)) {
        values[c] = it;
        continue;
      }
      QString t = it->Kind == okRichText ? it->Rich->toPlainText() : it->Text;
      QString &cell = texts[c];
      // Further items in the same column are appended on new lines.
      cell = cell.isEmpty() ? t : cell + QLatin1Char('\n') + t;
    }
    for (const auto &[c, it] : values) {
      // A column that also got text after its value keeps only the text.
      if (texts.count(c))
        continue;
      QString fmt = ReportFormatToExcel(it->Format);
      if (it->Value.Kind == TReportValue::vkDate) {
        // Dates always get a date pattern, and a Number with a fraction adds the time: 45000.5
        // gets dd.mm.yyyy hh:mm.
        if (fmt.isEmpty() || !it->Format.startsWith(QLatin1Char('d'), Qt::CaseInsensitive))
          fmt = QStringLiteral("dd.mm.yyyy");
        if (it->Value.Number != std::floor(it->Value.Number))
          fmt += QStringLiteral(" hh:mm");
      }
      worksheet_write_number(sheet, row, c, it->Value.Number, Format(book, *it, fmt));
    }
    for (const auto &[c, t] : texts) {
      const QByteArray u = t.toUtf8();
      worksheet_write_string(sheet, row, c, u.constData(), t.contains(QLatin1Char('\n')) ? textFormat : nullptr);
    }
    ++row;
  });
  // The workbook is assembled when it is closed, so the result of the close decides success.
  return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace

TReportPDFInfo ReportExportInfo(TbfwXMLDoc &AOptions, const QString &ADefaultTitle)
{
  TReportPDFInfo info;
  // An empty title falls back to ADefaultTitle, and an empty producer to the application name.
  info.Title = AOptions.PathText(QStringLiteral("export/title"));
  if (info.Title.isEmpty())
    info.Title = ADefaultTitle;
  info.Author = AOptions.PathText(QStringLiteral("export/author"));
  info.Subject = AOptions.PathText(QStringLiteral("export/subject"));
  info.Creator = AOptions.PathText(QStringLiteral("export/producer"));
  if (info.Creator.isEmpty())
    info.Creator = QCoreApplication::applicationName();
  return info;
}

QString ReportExportFileName(const QString &ATitle, const QString &ASubject)
{
  // Title and subject are joined by a blank, skipping empty ones. With both empty the name is
  // "Auswertung"; otherwise it goes through GetValidFilenamePart and is trimmed.
  const QString name = JoinNonEmpty({ATitle, ASubject}, QStringLiteral(" "));
  if (name.isEmpty())
    return QStringLiteral("Auswertung");
  return TbfwWindows::GetValidFilenamePart(name).trimmed();
}

bool ExportReportRTF(TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo, QString *AError)
{
  QFile f(AFileName);
  // A failure to open, write or flush gives the same write error.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !TRTFExport(AReport, AInfo).Write(f) || !f.flush()) {
    if (AError)
      *AError = WriteError(AFileName);
    return false;
  }
  return true;
}

bool ExportReportXLSX(TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo, QString *AError)
{
  // Any failure, including a failed close of the workbook, reports the write error.
  if (!TXLSXExport(AReport).Write(AFileName, AInfo)) {
    if (AError)
      *AError = WriteError(AFileName);
    return false;
  }
  return true;
}
