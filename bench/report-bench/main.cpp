// report-bench [ROWS]: a calculation database whose contract has ROWS
// room-book rows (default 12,000: buildings, floors and rooms), printed as
// the room-book report to PDF through the print system.
//
// Output: "rows=... pages=... query_s=... layout_s=... pdf_s=... peak_mb=..."
// and "pdf=PATH"; the PDF stays as report-bench.pdf in the current folder.
#include "bench/BenchPeak.h"
#include "../RoomBookReport.h"

#include "platform/report/rptPainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

int Fail(const QString &AMessage)
{
  std::fprintf(stderr, "report-bench: %s\n", qPrintable(AMessage));
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  long rows = 12000;
  if (argc > 1) {
    char *end = nullptr;
    rows = std::strtol(argv[1], &end, 10);
    if (!end || *end || rows < 111)
      return Fail(QStringLiteral("ROWS must be a number of at least 111"));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  if (!tmp.isValid())
    return Fail(QStringLiteral("no temporary folder"));

  TbfwSQLiteDataModule data;
  QString setupError;
  std::unique_ptr<TbfwPrintSystemReport> report = Bench::RoomBookReport(data, tmp, rows, setupError);
  if (!report)
    return Fail(setupError);
  TbfwPrintSystem &ps = bfwPrintSystem();

  QElapsedTimer t;
  t.start();
  if (report->Prepare() != 0)
    return Fail(QStringLiteral("preparation failed"));
  const double query = t.nsecsElapsed() / 1e9;
  t.restart();
  if (!report->Report()->PrepareReport())
    return Fail(report->Report()->LastError());
  const double layout = t.nsecsElapsed() / 1e9;
  const QString pdf = QDir::current().absoluteFilePath(QStringLiteral("report-bench.pdf"));
  t.restart();
  QString error;
  if (!ExportReportPDF(*report->Report(), pdf, {QStringLiteral("Raumbuch"), QStringLiteral("report-bench"), QString(), QString()}, &error))
    return Fail(error);
  const double pdfTime = t.nsecsElapsed() / 1e9;
  std::printf("rows=%ld pages=%d query_s=%.3f layout_s=%.3f pdf_s=%.3f peak_mb=%.1f\n", rows,
              report->Report()->PageCount(), query, layout, pdfTime, Bench::PeakMB());
  std::printf("pdf=%s\n", qPrintable(pdf));
  report.reset();
  ps.SetData(nullptr);
  bfwPrintSystemFree();
  return 0;
}
