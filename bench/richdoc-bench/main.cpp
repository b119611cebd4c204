// A quote document of about PAGES A4 pages (default 300): paragraphs of
// running text with a field every third paragraph, a table every forty
// paragraphs and a picture. Times loading our stored form, resolving the
// fields, writing and reading RTF and saving the resolved document; each
// step three times, the median printed.
// Usage: richdoc-bench [PAGES]
// Prints: pages=... fields=... load_s=... resolve_s=... rtf_write_s=...
//         rtf_read_s=... save_s=... peak_mb=...
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwRichViewStyle.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxRTFReader.h"
#include "platform/richtext/rtxRTFWriter.h"
#include "platform/rtl/rtlGuid.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

namespace {

// Paragraphs per requested page; used both to size the document and to check the RTF round trip.
// The page count printed is measured from the layout instead.
constexpr int kParagraphsPerPage = 12;

// The number, then 60 words chosen by (ANumber * 7 + i * 3) % 18, so neighbouring paragraphs
// differ. trimmed drops the trailing space.
QString Paragraph(int ANumber)
{
  static const char *words[] = {"Reinigung", "der", "Büroflächen", "inklusive", "Sanitärräume", "und", "Treppenhaus",
                                "gemäss", "Leistungsverzeichnis", "wöchentlich", "Fenster", "Böden", "feucht",
                                "wischen", "Oberflächen", "abstauben", "Abfall", "entsorgen"};
  QString s = QStringLiteral("%1. ").arg(ANumber);
  for (int i = 0; i < 60; ++i)
    s += QString::fromUtf8(words[(ANumber * 7 + i * 3) % 18]) + QLatin1Char(' ');
  return s.trimmed();
}

// A plain 300 × 120 image in one colour, encoded as PNG for the document's logo.
QByteArray Picture()
{
  QImage img(300, 120, QImage::Format_RGB32);
  img.fill(QColor(30, 90, 160));
  QByteArray data;
  QBuffer b(&data);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return data;
}

// Adds to AFields one count for each field inserted and never resets it; the caller starts it at
// 0.
void Build(QTextDocument &ADoc, const TbfwRichViewStyle &ASheet, int APages, int &AFields)
{
  // The style IDs as strings, as the sheet's FindTextStyle and FindParaStyle look them up.
  const QString standard = GUIDToString(bfwDefaultTextStyleDef(dtStandard).ID);
  const QString heading = GUIDToString(bfwDefaultTextStyleDef(dtHeading1).ID);
  const QTextCharFormat text = ASheet.CharFormat(ASheet.FindTextStyle(standard));
  const QTextBlockFormat para = ASheet.BlockFormat(ASheet.FindParaStyle(standard));
  TbfwRVFunctionItemInfo date, info;
  date.SetByIndex(0, GUIDToString(VarFuncSystem::DateID()));
  date.SetByIndex(2, QStringLiteral("dd.mm.yyyy"));
  info.SetByIndex(0, GUIDToString(VarFuncDocumentInfo::FieldID()));
  info.SetByIndex(10, VarFuncDocumentInfo::FieldKeys().at(0));
  // Both field formats are built on the standard text format, so the fields carry its character
  // look.
  const QTextCharFormat dateField = date.ToCharFormat(text), infoField = info.ToCharFormat(text);

  QTextCursor c(&ADoc);
  c.beginEditBlock();
  c.setBlockFormat(ASheet.BlockFormat(ASheet.FindParaStyle(heading)));
  c.insertText(QStringLiteral("Offerte Unterhaltsreinigung"), ASheet.CharFormat(ASheet.FindTextStyle(heading)));
  // The image is stored under the resource name "logo", which the image format below refers to by
  // name.
  ADoc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), Picture());
  QTextImageFormat imf;
  imf.setName(QStringLiteral("logo"));
  imf.setWidth(300);
  imf.setHeight(120);
  c.insertBlock(para);
  c.insertImage(imf);
  // With 300 pages this gives 3,600 paragraphs, 1,200 fields and 90 tables. Odd multiples of three
  // get a date field and even ones a document-info field: i = 3 gets a date, i = 6 an info field.
  const int paragraphs = APages * kParagraphsPerPage;
  for (int i = 1; i <= paragraphs; ++i) {
    c.insertBlock(para);
    c.insertText(Paragraph(i), text);
    if (i % 3 == 0) {
      c.insertText(QStringLiteral(" Stand "), text);
      // The field sits on an object replacement character whose character format holds the field's
      // description.
      c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), i % 2 ? dateField : infoField);
      ++AFields;
    }
    if (i % 40 == 0) {
      QTextTableFormat tf;
      tf.setBorder(1);
      QTextTable *t = c.insertTable(5, 3, tf);
      for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
          t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("Zelle %1/%2").arg(r).arg(k), text);
      // insertTable leaves the cursor inside the table. Moving it to the last cell and then to the
      // next block puts the following paragraphs after the table instead of in a cell.
      c = t->lastCursorPosition();
      c.movePosition(QTextCursor::NextBlock);
    }
  }
  c.endEditBlock();
}

// Restarts the timer as it reads it, so consecutive calls time consecutive steps.
double Seconds(QElapsedTimer &ATimer)
{
  const double s = ATimer.nsecsElapsed() / 1e9;
  ATimer.restart();
  return s;
}

// The middle value after sorting; with three runs, the second smallest.
double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
  // The offscreen platform is set before QGuiApplication is constructed, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  RegisterSystemVarFunctions();
  RegisterDocumentInfoVarFunctions();
  TbfwTextStylesRepository repository;
  repository.LoadFromXML(bfwTextStylesPrintDefault());
  TbfwRichViewStyle sheet;
  sheet.LoadFromRepository(repository);

  int fields = 0;
  QByteArray stored;
  int layoutPages = 0;
  {
    QTextDocument doc;
    Build(doc, sheet, pages, fields);
    stored = TRichTextDocumentFormat::Save(doc, &sheet);
    // The pages as a layout at the print text width counts them.
    doc.setDefaultFont(sheet.CharFormat(0).font());
    // A4 in points converted to pixels at 96 dpi: about 793.7 × 1122.5. 2 × 96 / 2.54 ≈ 75.6 px,
    // two centimetres, is taken from each dimension.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point) * (96.0 / 72.0);
    doc.setPageSize(QSizeF(a4.width() - 2 * 96 / 2.54, a4.height() - 2 * 96 / 2.54));
    // This layout count is what is printed as pages, and it can differ from the number requested.
    layoutPages = doc.pageCount();
  }

  // Each step three times; the median of each counts.
  std::vector<double> load, resolve, rtfWrite, rtfRead, save;
  // Each run starts from a fresh document and format, so no run reuses the previous one's state.
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer timer;
    QTextDocument doc;
    TRichTextDocumentFormat format;
    format.DefaultStyleName = GUIDToString(bfwDefaultTextStyleDef(dtStandard).ID);
    timer.start();
    if (!format.Load(stored, doc, &sheet)) {
      std::fprintf(stderr, "load: %s\n", qPrintable(format.LastError()));
      return 1;
    }
    load.push_back(Seconds(timer));
    // Each Seconds call covers only the step just before it, because the timer restarts at every
    // reading.
    TbfwRVFunctionItemInfo::ResolveFields(doc);
    resolve.push_back(Seconds(timer));
    const QByteArray rtf = TbfwRTFWriter(&sheet).Write(doc);
    rtfWrite.push_back(Seconds(timer));
    QTextDocument fromRtf;
    if (!TbfwRTFReader().Read(rtf, fromRtf)) {
      std::fprintf(stderr, "rtf read failed\n");
      return 1;
    }
    rtfRead.push_back(Seconds(timer));
    const QByteArray saved = TRichTextDocumentFormat::Save(doc, &sheet);
    save.push_back(Seconds(timer));
    // After resolving, the saved form must hold no "<field " at all. The document read back from
    // RTF must have at least as many blocks as paragraphs were built.
    if (saved.contains("<field ") || fromRtf.blockCount() < pages * kParagraphsPerPage) {
      std::fprintf(stderr, "fields left or paragraphs lost\n");
      return 1;
    }
  }
  // On Linux ru_maxrss is in kilobytes; dividing by 1024 gives the megabytes printed.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("pages=%d fields=%d load_s=%.3f resolve_s=%.3f rtf_write_s=%.3f rtf_read_s=%.3f save_s=%.3f "
              "peak_mb=%.1f\n",
              layoutPages, fields, Median(load), Median(resolve), Median(rtfWrite), Median(rtfRead), Median(save),
              ru.ru_maxrss / 1024.0);
  return 0;
}
