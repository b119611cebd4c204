#pragma once
// Painting laid-out report pages: one routine for preview, printer, PDF and
// PNG, so every output shows the same page.
//
//   QPainter P(&Printer);                          // or a preview's printer
//   PaintReportPage(P, *Report.Page(0), Printer.resolution() / 96.0);
//   ExportReportPDF(Report, "out.pdf", {Title, Creator});
#include <QString>

class QPainter;
class TReport;
struct TReportPreparedPage;

// Paints APage with the painter's origin at the page's top left corner;
// AScale is device pixels per template pixel (device dpi / 96).
void PaintReportPage(QPainter &APainter, const TReportPreparedPage &APage, double AScale);

// Held while Qt's PDF engine writes pages (a PDF file, or a printer through
// CUPS). The engine takes two buffers of several megabytes for every page
// and frees them again; with the heap thresholds glibc starts from, the
// heap grows for them and is trimmed back after each page, so every page
// faults its buffers in afresh, which costs more than painting it and more
// the larger the process. The first one raises glibc's thresholds for the
// rest of the process, so the buffers stay in the heap for the next page;
// releasing one hands the free heap back to the system.
class TPdfPageBuffers
{
public:
  TPdfPageBuffers();
  ~TPdfPageBuffers();
  TPdfPageBuffers(const TPdfPageBuffers &) = delete;
  TPdfPageBuffers &operator=(const TPdfPageBuffers &) = delete;
};

struct TReportPDFInfo
{
  QString Title;
  QString Creator;
  QString Author;
  QString Subject;
};

// Writes every prepared page into a PDF file; false with AError when the
// file could not be written.
bool ExportReportPDF(const TReport &AReport, const QString &AFileName, const TReportPDFInfo &AInfo,
                     QString *AError = nullptr);
// Appends an Info dictionary with the four fields to a written PDF (an
// incremental update); false with AError.
bool AppendPDFInfo(const QString &AFileName, const TReportPDFInfo &AInfo, QString *AError = nullptr);
// One page as a PNG at ADpi; false with AError.
bool ExportReportPNG(const TReport &AReport, int APage, const QString &AFileName, int ADpi = 96,
                     QString *AError = nullptr);
