#pragma once
// The window side of the print system: the modal print preview, the
// system print dialog and printing on a printer by name. Registered once
// at start; the print system itself stays free of widgets.
//
//   RegisterPrintSystemWindows();       // after QApplication exists
#include <QString>
#include <vector>

class QPrinter;
class TReport;
class TbfwPrintSystemReport;

void RegisterPrintSystemWindows();

// Paints every laid-out page of AReport on APrinter (full page; the first
// page's layout is set before printing starts, later pages change it only
// where the printer takes that while printing). True when there was
// nothing to print; false when the printer cannot start or take a page.
bool PrintReportPages(const TReport &AReport, QPrinter &APrinter);

// Paints every laid-out page of the reports, in order, as one job on
// APrinter, each page in its own size and orientation. True when there was
// nothing to print; false when the printer cannot start or take a page.
bool PrintReportJob(const std::vector<const TReport *> &AReports, QPrinter &APrinter);

// Tells the user that the report could not be prepared or laid out, and why.
void ShowReportBuildFailed(const TbfwPrintSystemReport &AReport);

// Preview and print as registered (also for callers that need them alone).
int ShowReportPreview(TbfwPrintSystemReport &AReport);
int PrintReport(TbfwPrintSystemReport &AReport);
