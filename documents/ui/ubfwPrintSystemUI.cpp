/*
 * Gives the print system its window side: a modal preview dialog, printing through the system
 * print dialog or a named printer, and multi-report print jobs. RegisterPrintSystemWindows stores
 * these routines in the print system's handlers. PrintReportPages and PrintReportJob share one
 * loop that sets the first page's layout on the idle printer, paints each page scaled from 96 dpi
 * to the printer's resolution, and asks the engine for a new layout only where it accepts one
 * while printing.
 */
#include "ubfwPrintSystemUI.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ui/ubfwPrintOptions.h"
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ubfwMessages.h"
#include "platform/report/rptPainter.h"
#include "platform/report/rptReport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QPageLayout LayoutOf(const TReportPreparedPage &APage)
{
  // The paper size is always given short side first and the orientation carries the rest. For
  // example, a 297×210 mm page becomes 210×297 mm in landscape.
  const QPageSize size(QSizeF(qMin(APage.WidthMM, APage.HeightMM), qMax(APage.WidthMM, APage.HeightMM)),
                       QPageSize::Millimeter);
  return QPageLayout(size, APage.WidthMM > APage.HeightMM ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PreparePrinter(const TReport &AReport, QPrinter &APrinter)
{
  APrinter.setFullPage(true);
  APrinter.setDocName(AReport.Name);
  APrinter.setCreator(QCoreApplication::applicationName());
  // A report without pages leaves the printer's layout unchanged.
  if (const auto first = AReport.Page(0))
    APrinter.setPageLayout(LayoutOf(*first));
}

// Starts the next page in APage's layout. Only the PDF engines (files and
// CUPS printers) take a new layout while printing; other engines (Qt's
// print preview among them) refuse it with a warning, so their pages keep
// the layout the job started with.
bool NextPage(QPrinter &APrinter, const TReportPreparedPage &APage)
{
  const QPageLayout layout = LayoutOf(APage);
  if (!APrinter.pageLayout().isEquivalentTo(layout) && APrinter.paintEngine() &&
      APrinter.paintEngine()->type() == QPaintEngine::Pdf)
    APrinter.setPageLayout(layout);
  return APrinter.newPage();
}

} // namespace

bool PrintReportPages(const TReport &AReport, QPrinter &APrinter)
{
  return PrintReportJob({&AReport}, APrinter);
}

bool PrintReportJob(const std::vector<const TReport *> &AReports, QPrinter &APrinter)
{
  std::shared_ptr<const TReportPreparedPage> first;
  for (const TReport *r : AReports)
    if ((first = r->Page(0)))
      break;
  // Reports without pages are skipped when looking for the job's first layout; if none has a page,
  // the printer is never started.
  if (!first)
    return true; // nothing to print, and nothing failed
  // The layout is set while the printer is idle; once it is active only
  // newPage may change it.
  APrinter.setFullPage(true);
  APrinter.setPageLayout(LayoutOf(*first));
  // Files and CUPS printers are written by Qt's PDF engine.
  const TPdfPageBuffers buffers;
  QPainter painter;
  if (!painter.begin(&APrinter))
    return false;
  // Pages are drawn in 96-dpi units, so a 1200-dpi printer scales them by 12.5.
  const double scale = APrinter.resolution() / 96.0;
  bool started = false;
  // A page at a time, decoded as it is printed.
  for (const TReport *r : AReports)
    for (int i = 0; i < r->PageCount(); ++i) {
      const std::shared_ptr<const TReportPreparedPage> page = r->Page(i);
      // The first page goes on the page that begin opened; each later page needs a new one first.
      if (started && !NextPage(APrinter, *page)) {
        painter.end();
        return false;
      }
      started = true;
      PaintReportPage(painter, *page, scale);
    }
  return painter.end();
}

void ShowReportBuildFailed(const TbfwPrintSystemReport &AReport)
{
  QString text = QCoreApplication::translate("bfwPrintSystemUI", "Der Bericht „%1“ konnte nicht erstellt werden.")
                     .arg(AReport.Title());
  const QString reason = AReport.BuildError();
  // The store's reason, when there is one, goes on its own line under the report's title.
  if (!reason.isEmpty())
    text += QLatin1Char('\n') + reason;
  ShowMessageDialog(text, mtError, mbOK);
}

int ShowReportPreview(TbfwPrintSystemReport &AReport)
{
  const int built = AReport.Build();
  // Only a failed build is reported here; any other result other than psrOK is passed back to the
  // caller without a message.
  if (built == psrBuildFailed)
    ShowReportBuildFailed(AReport);
  if (built != psrOK)
    return built;
  TReport &report = *AReport.Report();
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(AReport.Title());
  auto *viewer = new TbfwReportViewer(&dialog);
  viewer->setObjectName(QStringLiteral("frxPreview"));
  viewer->SetReport(&report);
  auto *buttons = new QDialogButtonBox(&dialog);
  QPushButton *print = buttons->addButton(QCoreApplication::translate("bfwPrintSystemUI", "Drucken..."),
                                          QDialogButtonBox::ActionRole);
  buttons->addButton(QCoreApplication::translate("bfwPrintSystemUI", "Schliessen"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The lambda captures locals by reference; that holds because it can run only while
  // dialog.exec() below is running.
  QObject::connect(print, &QPushButton::clicked, &dialog, [&report, &AReport, &dialog] {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(report, printer);
    QPrintDialog printDialog(&printer, &dialog);
    printDialog.setWindowTitle(AReport.Title());
    // A cancelled print dialog prints nothing and shows no message.
    if (printDialog.exec() == QDialog::Accepted && !PrintReportPages(report, printer))
      ShowMessageDialog(QCoreApplication::translate("bfwPrintSystemUI", "Der Bericht konnte nicht gedruckt werden."),
                        mtError, mbOK);
  });
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(viewer, 1);
  layout->addWidget(buttons);
  dialog.resize(900, 700);
  dialog.exec();
  // The preview's result does not depend on whether the user printed.
  return psrOK;
}

int PrintReport(TbfwPrintSystemReport &AReport)
{
  TReport &report = *AReport.Report();
  QPrinter printer(QPrinter::HighResolution);
  // A printer named by the report is chosen before PreparePrinter, so the print dialog opens on
  // it.
  if (!report.PrinterName.isEmpty())
    printer.setPrinterName(report.PrinterName);
  PreparePrinter(report, printer);
  if (report.ShowPrintDialog) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(AReport.Title());
    // Printing to a file is not offered in this dialog.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
      return psrOK; // nothing printed, and nothing failed
  }
  return PrintReportPages(report, printer) ? psrOK : psrPrintFailed;
}

void RegisterPrintSystemWindows()
{
  TbfwPrintSystemHandlers &h = bfwPrintSystem().Handlers();
  // The main window's preview host takes over Preview when it registers.
  if (!h.Preview)
    h.Preview = ShowReportPreview;
  h.Print = PrintReport;
  // With a printer given, the job goes to it as configured. Otherwise a new printer uses the first
  // report's printer name and document name, with no dialog. An empty list prints nothing and
  // yields psrOK.
  h.PrintJob = [](const std::vector<TbfwPrintSystemReport *> &AReports, QPrinter *APrinter) {
    std::vector<const TReport *> reports;
    for (TbfwPrintSystemReport *r : AReports)
      reports.push_back(r->Report());
    if (APrinter)
      return PrintReportJob(reports, *APrinter) ? psrOK : psrPrintFailed;
    QPrinter printer(QPrinter::HighResolution);
    if (!AReports.empty()) {
      const TReport &first = *AReports.front()->Report();
      if (!first.PrinterName.isEmpty())
        printer.setPrinterName(first.PrinterName);
      printer.setDocName(first.Name);
    }
    printer.setCreator(QCoreApplication::applicationName());
    return PrintReportJob(reports, printer) ? psrOK : psrPrintFailed;
  };
  h.OptionsDialog = ShowPrintOptionsDialog;
}
