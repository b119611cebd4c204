#pragma once
// The print system: loads reports from the report stores by GUID, prepares
// them (style sheet, corporate-identity page style, variables, logos,
// datasets) and hands them to preview, printer or PDF.
//
//   bfwPrintSystem().SetReportDatabaseFilename(Dir + "/" + TbfwReportDatabase::GetStandardFilename());
//   bfwPrintSystem().SetData(&Data);
//   std::unique_ptr<TbfwPrintSystemReport> R(bfwPrintSystem().LoadReport(Guid, QString()));
//   R->Options()->SetPathText("variables/reptitle", "Raumbuch");
//   R->Options()->SetPathText("sql/filter", "tObjektVertrag.ObjektVertragID = 7");
//   R->Preview();                       // or Print(), or Prepare() and ExportPDF()
//
// Windows (preview dialog, print dialog, options dialog) come through
// handlers that the program's window layer registers at start, so this
// unit stays free of widgets.
#include "platform/report/rptReport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class TbfwDataModule;
class TbfwPrintSystem;
class TbfwPrintSystemReport;
class TbfwReportDatabase;
class TbfwXMLDoc;

// The engine report of the print system, with the link back to its
// TbfwPrintSystemReport.
class TbfwfrxReport : public TReport
{
public:
  explicit TbfwfrxReport(TbfwPrintSystemReport *AReport) : FbfwReport(AReport) {}
  TbfwPrintSystemReport *bfwReport() const { return FbfwReport; }

private:
  TbfwPrintSystemReport *FbfwReport;
};

// Results of Preview and Print.
enum {
  psrOK = 0,
  psrPrintFailed = -2,   // an exception while building or printing
  psrBuildFailed = -3,   // building the pages failed
  psrOptionsCancelled = -100
};

class TbfwPrintSystemReport
{
public:
  explicit TbfwPrintSystemReport(TbfwPrintSystem *AOwner);
  ~TbfwPrintSystemReport();
  TbfwPrintSystemReport(const TbfwPrintSystemReport &) = delete;
  TbfwPrintSystemReport &operator=(const TbfwPrintSystemReport &) = delete;

  TbfwPrintSystem *Owner() const { return FOwner; }
  TbfwfrxReport *Report() const { return FReport.get(); }
  TbfwXMLDoc *Options() const { return FOptions.get(); }
  // The definition XML of the store's itemXML.
  TbfwXMLDoc *Definition() const { return FXML.get(); }
  QString Title() const { return FTitle; }
  void SetTitle(const QString &ATitle) { FTitle = ATitle; }
  bool Generated() const { return FGenerated; }
  bool ShowOptionsDialog() const { return FShowOptionsDialog; }
  void SetShowOptionsDialog(bool AValue) { FShowOptionsDialog = AValue; }
  int ItemTag1() const { return FTag1; }
  int ItemTag2() const { return FTag2; }
  int ItemTag3() const { return FTag3; }
  // Whether a store row was found and its template loaded.
  bool Loaded() const { return FLoaded; }
  // Why the template did not load (empty when it did or nothing was found).
  QString LoadError() const { return FLoadError; }

  // Loads the report with that GUID: the private store first, then the
  // common one. False when neither has it (the report stays empty).
  bool LoadByGUID(const QUuid &AGID, const QString &AOptionsXML = QString());

  // Prepares once: options dialog, style sheet, corporate identity,
  // variables, logos, datasets. 0, -100 when the options or a dataset's
  // query were cancelled, or -3 when memory ran out or a dataset's query
  // passed its deadline or caps (BuildError says so).
  int Prepare();
  // Prepares and lays out the pages; the preparation result, or -3 when the
  // layout failed.
  int Build();
  // The same for a preview that shows the first pages while the rest is
  // laid out later (TReport::LayoutPages): prepares and lays out the first
  // ACount pages.
  int BuildFirstPages(int ACount);
  // Prepares and shows the preview (attached host or modal dialog).
  int Preview();
  // Prepares, builds and prints: 0, -100, -2 or -3.
  int Print();
  // Prepares, builds and writes a PDF with the options' export metadata.
  int ExportPDF(const QString &AFileName, QString *AError = nullptr);

  // Loads RTF into the rich-text object of that name; other objects are
  // left alone. Always 0.
  int SetRichview(const QString &AComponentUserName, const QByteArray &ARTF);

  // The classes of the report's print options ("options/option/@class").
  QStringList OptionClasses() const;

  // Why preparing or laying out the report failed last (empty when not).
  QString BuildError() const;

private:
  void ApplyStyleSheet();
  void ApplyCorporateIdentity(double &ALogoWidth, double &ALogoHeight, double &ALogoTop, int &ALogoAlignment);
  void ApplyVariables();
  void PlaceHeaderLogo(double ALogoWidth, double ALogoHeight, double ALogoTop, int ALogoAlignment);
  void PlaceFooterLogo();

  TbfwPrintSystem *FOwner;
  std::unique_ptr<TbfwXMLDoc> FXML;
  std::unique_ptr<TbfwXMLDoc> FOptions;
  std::unique_ptr<TbfwfrxReport> FReport;
  QString FTitle;
  bool FGenerated = false;
  bool FShowOptionsDialog = false;
  bool FLoaded = false;
  QString FLoadError;
  QString FPrepareError;
  int FTag1 = 0, FTag2 = 0, FTag3 = 0;
};

// Reports printed in one go, as one print job: every page of every report
// in order, each page in its own report's layout, so copies and collation
// of the printer cover the whole job. The reports belong to it.
//
//   TbfwPrintSystemMultipleReport Job(&bfwPrintSystem());
//   Job.SetPrinter(&Printer);             // as the print dialog left it
//   Job.AddReport(R.release());
//   if (Job.Print() != 0) ...             // Job.Failed(): reports left out
class TbfwPrintSystemMultipleReport
{
public:
  explicit TbfwPrintSystemMultipleReport(TbfwPrintSystem *AOwner) : FOwner(AOwner) {}
  void AddReport(TbfwPrintSystemReport *AReport);
  int Count() const { return int(FReports.size()); }
  TbfwPrintSystemReport *Report(int AIndex) const { return FReports.at(size_t(AIndex)).get(); }
  // The printer of the job (the caller's); null: the first report's printer.
  void SetPrinter(QPrinter *APrinter) { FPrinter = APrinter; }
  QPrinter *Printer() const { return FPrinter; }
  // Builds every report, then prints the ones that built as one job without
  // a print dialog: the job's result, 0 or -2. Reports that did not build
  // are left out of the job and listed in Failed; when none built, the
  // first one's result (0 for no reports at all: nothing is printed).
  int Print();
  const QList<int> &Failed() const { return FFailed; }
  // Seconds the last Print spent laying the reports out and painting the job.
  double BuildSeconds() const { return FBuildSeconds; }
  double PrintSeconds() const { return FPrintSeconds; }

private:
  TbfwPrintSystem *FOwner;
  QPrinter *FPrinter = nullptr;
  double FBuildSeconds = 0, FPrintSeconds = 0;
  std::vector<std::unique_ptr<TbfwPrintSystemReport>> FReports;
  QList<int> FFailed;
};

// The window side, registered by the program's window layer.
struct TbfwPrintSystemHandlers
{
  // Shows the print options of AClasses for the report; false on Cancel.
  std::function<bool(TbfwPrintSystemReport &AReport, const QStringList &AClasses)> OptionsDialog;
  // Shows the prepared report: in the attached preview host when there is
  // one, else in a modal preview. The result of Preview.
  std::function<int(TbfwPrintSystemReport &AReport)> Preview;
  // Prints the built pages (with the system print dialog when the report
  // asks for it, else on the report's printer); 0 or -2.
  std::function<int(TbfwPrintSystemReport &AReport)> Print;
  // Paints the built pages of every report, in order, into one job on
  // APrinter (null: a printer for the first report's printer name); 0 or -2.
  std::function<int(const std::vector<TbfwPrintSystemReport *> &AReports, QPrinter *APrinter)> PrintJob;
};

class TbfwPrintSystem
{
public:
  TbfwPrintSystem();
  ~TbfwPrintSystem();
  TbfwPrintSystem(const TbfwPrintSystem &) = delete;
  TbfwPrintSystem &operator=(const TbfwPrintSystem &) = delete;

  QString ReportDatabaseFilename() const { return FReportDatabaseFilename; }
  QString ReportDatabasePrivateFilename() const { return FReportDatabasePrivateFilename; }
  // Opens the store read-only, never creating it; a new name replaces the
  // open store.
  void SetReportDatabaseFilename(const QString &AFilename);
  void SetReportDatabasePrivateFilename(const QString &AFilename);
  TbfwReportDatabase *ReportDatabase() const { return FReportDatabase.get(); }
  TbfwReportDatabase *ReportDatabasePrivate() const { return FReportDatabasePrivate.get(); }

  TbfwDataModule *Data() const { return FData; }
  // Also the data module of every report dataset.
  void SetData(TbfwDataModule *AData);

  // The preview host that loaded reports are attached to (the main
  // window's), or null for a modal preview.
  void *PrintPreview() const { return FPreview; }
  void SetPrintPreview(void *APreview) { FPreview = APreview; }

  TbfwPrintSystemHandlers &Handlers() { return FHandlers; }

  // Where the style sheet "reports.fs3" and parent templates are looked for
  // before the built-in ones: the program's folder.
  QString ProgramFolder() const { return FProgramFolder; }
  void SetProgramFolder(const QString &AFolder) { FProgramFolder = AFolder; }

  // A new report loaded by GUID with empty options; the caller owns it. A
  // GUID in neither store gives an empty report.
  TbfwPrintSystemReport *LoadReport(const QUuid &AGID, const QString &AOptionsXML = QString());

  // A parent template by name: "<name>.qrept" in the program folder, else
  // the built-in resource "FILE_<NAME>_QREPT"; empty when there is none.
  QByteArray LoadParentTemplate(const QString &AName) const;
  // The style sheet: "reports.fs3" in the program folder, else the built-in
  // "FILE_REPORTS_FS3".
  QByteArray LoadStyleSheet() const;

private:
  QString FReportDatabaseFilename;
  QString FReportDatabasePrivateFilename;
  std::unique_ptr<TbfwReportDatabase> FReportDatabase;
  std::unique_ptr<TbfwReportDatabase> FReportDatabasePrivate;
  TbfwDataModule *FData = nullptr;
  void *FPreview = nullptr;
  TbfwPrintSystemHandlers FHandlers;
  QString FProgramFolder;
};

// The one print system of the process, created on first use.
TbfwPrintSystem &bfwPrintSystem();
void bfwPrintSystemFree();

// A built-in resource of the program by its name ("FILE_REPORTS_FS3",
// "PARTNER_HOLVARSANBRIO"): letters, digits and "_" only; empty otherwise.
QByteArray bfwProgramResource(const QString &AName);
