// The report exports: the room-book report of a contract with ROWS rows,
// prepared once, then exported as the preview does to Word, Excel and PDF:
// export-bench.rtf, export-bench.xlsx and export-bench.pdf in the current
// folder.
//
// Output: "rows=... pages=... rtf_s=... xlsx_s=... pdf_s=... peak_mb=..."
#include "ExportBench.h"

#include "bench/BenchPeak.h"

#include "../RoomBookReport.h"

#include "documents/ubfwReportExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Prints the message to stderr with the bench's prefix and returns exit code 1, so a caller can
// return its result directly.
int Fail(const QString &AMessage)
{
  std::fprintf(stderr, "export-bench: %s\n", qPrintable(AMessage));
  return 1;
}

} // namespace

int ReportExportBench(int argc, char **argv, long rows)
{
  // Row counts below 111 are rejected before any Qt or database setup is done.
  if (rows < 111)
    return Fail(QStringLiteral("ROWS must be a number of at least 111"));
  // The offscreen platform is used unless the caller chose one, so the bench runs without a
  // display; it must be set before the QGuiApplication is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  if (!tmp.isValid())
    return Fail(QStringLiteral("no temporary folder"));
  TbfwSQLiteDataModule data;
  QString error;
  std::unique_ptr<TbfwPrintSystemReport> report = Bench::RoomBookReport(data, tmp, rows, error);
  if (!report)
    return Fail(error);
  // Build must succeed before anything is exported; all three exports then reuse the same built
  // report.
  if (report->Build() != 0)
    return Fail(QStringLiteral("preparation failed: ") + report->Report()->LastError());
  TReport &r = *report->Report();
  const TReportPDFInfo info = ReportExportInfo(*report->Options(), QStringLiteral("Raumbuch"));

  // The timer restarts after each export, so the rtf, xlsx and pdf seconds each cover one export
  // only.
  QElapsedTimer t;
  t.start();
  if (!ExportReportRTF(r, QDir::current().absoluteFilePath(QStringLiteral("export-bench.rtf")), info, &error))
    return Fail(error);
  const double rtf = t.nsecsElapsed() / 1e9;
  t.restart();
  if (!ExportReportXLSX(r, QDir::current().absoluteFilePath(QStringLiteral("export-bench.xlsx")), info, &error))
    return Fail(error);
  const double xlsx = t.nsecsElapsed() / 1e9;
  t.restart();
  if (!ExportReportPDF(r, QDir::current().absoluteFilePath(QStringLiteral("export-bench.pdf")), info, &error))
    return Fail(error);
  const double pdf = t.nsecsElapsed() / 1e9;
  std::printf("rows=%ld pages=%d rtf_s=%.3f xlsx_s=%.3f pdf_s=%.3f peak_mb=%.1f\n", rows, r.PageCount(), rtf, xlsx,
              pdf, Bench::PeakMB());
  // Teardown order: the report is released first, then the print system's data is cleared and the
  // print system freed.
  report.reset();
  bfwPrintSystem().SetData(nullptr);
  bfwPrintSystemFree();
  return 0;
}
