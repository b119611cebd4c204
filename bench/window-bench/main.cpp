// window-bench N: the main window, offscreen, in a fresh private HOME (a
// temporary folder removed at the end), on a quote of N room-book nodes
// (the contract roombook-bench --command uses). Times in the window: start
// with the file and open the quote ("open_s"), show the room book
// ("show_s"), "Berechnen" ("calc_s"), the room-book report's preview
// (its first page shown, "preview_s"; every page laid out in the
// background, "preview_all_s"; the process's peak memory meanwhile,
// "preview_peak_mb", and its pages), its PDF export from the preview ("pdf_s"), a changed area on 1 % of the rooms
// then "Speichern" ("save_s"). Before the window starts, the same steps run
// without a window on a copy of the same file: the calculator alone
// ("engine_calc_s") and the save of the same change by the quote session
// ("engine_save_s"), so both saves write the same rows.
//
// Output: one line "rooms=... open_s=... show_s=... calc_s=...
// engine_calc_s=... preview_s=... preview_all_s=... preview_peak_mb=... pages=... pdf_s=... save_s=...
// engine_save_s=... peak_mb=...".
#include "bench/BenchPeak.h"
#include "bench/QuoteBenchSQL.h"
#include "calculation/uObjektProgrammCalculator.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ufrxTraloQuery.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ubfwWindows.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uRaumbuch.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "platform/data/dataMemTable.h"
#include "platform/report/rptReport.h"
#include "tests/buildroots/BuildRoots.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs the event loop until ADone holds or the deadline passes.
bool WaitFor(const std::function<bool()> &ADone, int AMilliseconds)
{
  QDeadlineTimer Deadline(AMilliseconds);
  while (!ADone()) {
    if (Deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// The pending events and paints of the last step.
void Settle() { QCoreApplication::processEvents(); }

double Seconds(const QElapsedTimer &AClock) { return AClock.nsecsElapsed() / 1e9; }

// The resident high-water mark in MB, and starting it anew.
double HighWaterMB()
{
  double Result = 0;
  if (FILE *F = std::fopen("/proc/self/status", "r")) {
    char Line[256];
    long KB = -1;
    while (std::fgets(Line, sizeof(Line), F))
      if (std::sscanf(Line, "VmHWM: %ld kB", &KB) == 1)
        break;
    std::fclose(F);
    Result = KB / 1024.0;
  }
  return Result;
}

void ResetHighWater()
{
  if (FILE *F = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", F);
    std::fclose(F);
  }
}

// Adds one square metre to every hundredth room.
int ChangeAreas(TMemTable &T)
{
  TField &FArt = T.FieldByName(QStringLiteral("FkArt"));
  TField &FFlaeche = T.FieldByName(QStringLiteral("Flaeche"));
  int Rooms = 0, Changed = 0;
  // The views need not follow every row: the edit is not what is timed.
  T.DisableControls();
  for (T.First(); !T.Eof(); T.Next())
    if (FArt.AsInteger() == 15 && ++Rooms % 100 == 0) {
      T.Edit();
      FFlaeche.SetAsFloat(FFlaeche.AsFloat() + 1);
      T.Post();
      ++Changed;
    }
  T.EnableControls();
  return Changed;
}

int Fail(const char *AWhat)
{
  std::fprintf(stderr, "window-bench: %s\n", AWhat);
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  const int Nodes = argc == 2 ? std::atoi(argv[1]) : 0;
  if (Nodes < 2 || Nodes > 5000000) {
    std::fprintf(stderr, "usage: window-bench N (2 to 5000000 nodes)\n");
    return 2;
  }
  QTemporaryDir Home;
  if (!Home.isValid())
    return Fail("no temporary folder");
  qputenv("HOME", QFile::encodeName(Home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath(QStringLiteral(".config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Home.filePath(QStringLiteral(".local/share"))));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(Home.filePath(QStringLiteral(".cache"))));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int Argc = 1;
  char Name[] = "window-bench";
  char *Argv[] = {Name, nullptr};
  QApplication App(Argc, Argv);

  TbfwApplicationInfo &Info = bfwApplication().Info();
  Info.Name = QStringLiteral("Tralo Kalkulation");
  Info.Manufacturer = QStringLiteral("Tralo Software AG");
  Info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  Info.RegistryVersion = QStringLiteral("4.0");
  QDir(Home.path()).mkpath(QStringLiteral("programm"));
  // The PDF export writes into the documents folder, which a fresh HOME lacks.
  QDir(Home.path()).mkpath(QStringLiteral("Documents"));
  TbfwWindows::SetMyFilename(Home.filePath(QStringLiteral("programm/TraloCalculation")));
  bfwInstallSkinApplier();
  bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  // The delivered reports, in a store beside the program.
  RegisterTraloReportClasses();
  const QString Store = Home.filePath(QStringLiteral("programm/TraloCalculation.qrep"));
  TbfwReportStoreBuilder Builder;
  if (!Builder.Build(TraloBuild::Path(TRALO_SOURCE_DIR "/resources/reports/store.xml"), Store))
    return Fail("building the report store failed");
  bfwPrintSystem().SetReportDatabaseFilename(Store);
  bfwPrintSystem().SetProgramFolder(Home.filePath(QStringLiteral("programm")));
  QString Pdf;
  // The user takes the file name the export proposes.
  TbfwPrintPreview::SetSaveDialogHook([&Pdf](const QString &ASuggested, const QString &, const QString &) {
    Pdf = ASuggested;
    return ASuggested;
  });
  TbfwPrintPreview::SetOpenDocumentHook([&Pdf](const QString &AFile) {
    Pdf = AFile;
    return true;
  });
  // Questions are answered with their default answer, never shown.
  TbfwRecordingMessageHandler Messages;

  const QString File = Home.filePath(QStringLiteral("quote.qldb"));
  {
    TOfferteController C;
    if (C.CreateDatabase(QStringLiteral("file://") + File) != 0)
      return Fail("creating the database failed");
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(Bench::QuoteSQL(Nodes));
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0)
    return Fail("filling the database with sqlite3 failed");

  // The engine alone, on a copy: no window, no progress display.
  QElapsedTimer Clock;
  double EngineCalc = 0, EngineSave = 0;
  {
    const QString Copy = Home.filePath(QStringLiteral("engine.qldb"));
    if (!QFile::copy(File, Copy))
      return Fail("copying the database failed");
    TOfferteController C;
    C.FormCreate();
    if (C.OpenDatabase(QStringLiteral("file://") + Copy) != 0)
      return Fail("opening the copy failed");
    {
      TOfferteSession S(C);
      TRaumbuch R(S);
      if (S.OpenQuote(1) != 0 || C.qRaumdaten().RecordCount() != Nodes)
        return Fail("the copy's quote did not open whole");
      Clock.start();
      C.Calculator()->DoCalc();
      EngineCalc = Seconds(Clock);
      S.SetCalculationDirty(false, false);
      if (ChangeAreas(C.qRaumdaten()) == 0)
        return Fail("no room to change");
      S.SetCalculationDirty(false, false);
      C.SetModifications(C.Modifications() | miRaumbuch);
      Clock.restart();
      const bool Ok = S.SaveRecord();
      EngineSave = Seconds(Clock);
      if (!Ok)
        return Fail("the engine's save failed");
      S.CloseQuote(false);
    }
    C.CloseDatabase();
    C.FormDestroy();
  }

  Clock.restart();
  TbfwWindows::SetCommandLine({QStringLiteral("TraloCalculation"), File});
  QPointer<TChldOfferteUH> W = new TChldOfferteUH;
  W->show();
  if (!WaitFor([&W] { return !W || (!W->tmStart->isActive() && W->Controller().OpenState() == osDB); }, 600000) || !W)
    return Fail("the window did not open the file");
  TOfferteController &C = W->Controller();
  TOfferteSession &S = W->Session();
  // The window points the print system at a store beside the executable,
  // which a benchmark's build folder lacks: the delivered reports are ours.
  bfwPrintSystem().SetReportDatabaseFilename(Store);
  if (S.OpenQuote(1) != 0 || C.qRaumdaten().RecordCount() != Nodes)
    return Fail("the quote did not open whole");
  Settle();
  const double Open = Seconds(Clock);

  QAction *Show = W->Action(QStringLiteral("mbRaumbuch"));
  QAction *Calc = W->Action(QStringLiteral("mbBerechnen"));
  QAction *Save = W->Action(QStringLiteral("mbSpeichern"));
  if (!Show || !Calc || !Save)
    return Fail("a command is missing");
  Clock.restart();
  Show->trigger();
  Settle();
  const double ShowRoomBook = Seconds(Clock);

  Clock.restart();
  Calc->trigger();
  Settle();
  const double Calculate = Seconds(Clock);
  if (S.CalculationDirty())
    return Fail("Berechnen did not calculate");

  QAction *Report = W->Action(QStringLiteral("mnrdAuswertungRaumbuch"));
  TbfwPrintPreview *Preview = W->ReportRunner() ? W->ReportRunner()->GetPrintPreview() : nullptr;
  if (!Report || !Preview)
    return Fail("no room-book report command or preview");
  Settle();
  ResetHighWater();
  Clock.restart();
  Report->trigger();
  Settle();
  const double PreviewSeconds = Seconds(Clock);
  if (!Preview->Active() || !Preview->Report() || Preview->Report()->Title().isEmpty())
    return Fail("the preview did not show the room book");
  // The rest is laid out while the window is idle.
  if (!WaitFor([Preview] { return !Preview->Report() || Preview->Report()->Report()->LayoutComplete(); }, 600000) ||
      !Preview->Report())
    return Fail("the preview did not lay out the whole room book");
  const double PreviewAllSeconds = Seconds(Clock);
  const double PreviewPeak = HighWaterMB();
  const int Pages = Preview->Viewer()->PageCount();
  Clock.restart();
  Preview->actPDF->trigger();
  Settle();
  const double PdfSeconds = Seconds(Clock);
  if (Pdf.isEmpty() || QFileInfo(Pdf).size() == 0)
    return Fail("the PDF export wrote nothing");

  TMemTable &T = C.qRaumdaten();
  if (ChangeAreas(T) == 0)
    return Fail("no room to change");
  Settle();
  C.SetModifications(C.Modifications() | miRaumbuch);
  Clock.restart();
  Save->trigger();
  Settle();
  const double Saving = Seconds(Clock);
  if (C.Modifications() & miRaumbuch)
    return Fail("Speichern did not save");

  std::printf("rooms=%d open_s=%.3f show_s=%.3f calc_s=%.3f engine_calc_s=%.3f preview_s=%.3f preview_all_s=%.3f "
              "preview_peak_mb=%.1f pages=%d pdf_s=%.3f save_s=%.3f engine_save_s=%.3f peak_mb=%.1f\n",
              Nodes, Open, ShowRoomBook, Calculate, EngineCalc, PreviewSeconds, PreviewAllSeconds, PreviewPeak, Pages,
              PdfSeconds, Saving, EngineSave, Bench::PeakMB());
  std::fflush(stdout);
  S.CloseQuote(false);
  W->close();
  WaitFor([&W] { return W.isNull(); }, 60000);
  return 0;
}
