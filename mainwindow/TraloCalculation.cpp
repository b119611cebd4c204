// TraloCalculation: start-up and shut-down of the main program.
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDBBrowser.h"
#include "documents/ufrxTraloQuery.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "framework/uTraloUpdates.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwClipboard.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwStrings.h"
#include "framework/ubfwHTMLHelp.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwlocApp.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwDebugBox.h"
#include "framework/ui/ubfwProgressWindow.h"
#include "framework/ui/ubfwSplash.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/ui/uInstallationCheck.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOptionsFrames.h"
#include "platform/os/osInstallTransaction.h"
#include "platform/os/osTempFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QUuid kProductID(QStringLiteral("{5E65C179-582C-4689-97F6-63B6965DB652}"));
const QUuid kModuleID(QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}"));

QString ProgramName()
{
  return QCoreApplication::translate("TraloCalculation", "Tralo Kalkulation");
}

void FillIdentity()
{
  TbfwApplicationInfo &info = bfwApplication().Info();
  info.Name = ProgramName();
  info.Manufacturer = QStringLiteral("Tralo Software AG");
  info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  info.RegistryVersion = QStringLiteral("4.0");
  info.ProductID = kProductID;
  info.ModuleID = kModuleID;
}

// SIGTERM (the session ending, a service manager) closes the windows as the
// user would, so the window stores its recent list and closes its database.
int gTermPipe[2] = {-1, -1};

void OnTermSignal(int)
{
  const char Byte = 1;
  (void)!::write(gTermPipe[0], &Byte, 1);
}

void CloseOnTerminationSignal()
{
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTermPipe) != 0)
    return;
  auto *Notifier = new QSocketNotifier(gTermPipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(Notifier, &QSocketNotifier::activated, qApp, [] {
    char Byte;
    (void)!::read(gTermPipe[1], &Byte, 1);
    QApplication::closeAllWindows();
  });
  struct sigaction Action = {};
  Action.sa_handler = OnTermSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &Action, nullptr);
}

// An update stopped midway in the program folder and this user may not roll
// it back (root's install in a package's folder): the folder may hold files
// of two builds, so none of them runs. The user is told what to do, or, for
// the installation check, the report says so. Returns the exit code.
int RefuseInterruptedInstall(int &argc, char **argv, const QStringList &AStagingFolders, bool ACheckInstallation)
{
  QApplication app(argc, argv);
  bfwInstallTaskDialogHandler();
  // German, as built: a language module of the half-replaced folder is not
  // loaded.
  FillIdentity();
  std::unique_ptr<TInstallationCheck> Check;
  if (ACheckInstallation)
    Check = std::make_unique<TInstallationCheck>();
  ShowMessageDialog(
      QCoreApplication::translate("TraloCalculation", "Ein Update von Tralo Kalkulation wurde unterbrochen. Das "
                                                      "Programm wird nicht gestartet, weil seine Dateien nur zum "
                                                      "Teil ersetzt sind.") +
          QLatin1Char('\n') +
          QCoreApplication::translate("TraloCalculation", "Bitte starten Sie \"Tralo Updates\" als Administrator, "
                                                          "damit es die Installation wiederherstellt."),
      mtError, mbOK);
  if (Check) {
    std::fputs(TInstallationCheck::Format(Check->RunInterrupted(AStagingFolders)).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    Check.reset();
  }
  TbfwApplication::ReleaseInstanceLocks();
  bfwApplicationFree();
  return 1;
}

// What the program does after its message loop, in this order.
void ShutDown()
{
  TbfwSplash::HideSplash();
  // The updater waits for the program's end, but starts before the locks
  // go and before a restart.
  TTraloUpdates::StartUpdateApplicationAfterClose();
  TbfwApplication::ReleaseInstanceLocks();
  bfwDebugFree();
  TbfwWindows::RunRestartIfRequested();
}

} // namespace

int main(int argc, char **argv)
{
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  TbfwWindows::SetCommandLine(arguments);
  RegisterGUIApplicationClass();
  RegisterOptionsFrames();
  // The document variables, System first.
  RegisterSystemVarFunctions();
  RegisterDocumentInfoVarFunctions();
  RegisterRVFunctionItem();
  // Classes that clipboard copies may name.
  bfwRegisterClipboardClasses();
  // Report datasets and the report functions.
  RegisterTraloReportClasses();

  // Every instance marks itself as running, so the updater never replaces
  // files under it; only a normal start takes the single-instance lock.
  TbfwApplication::HoldRunningLock(kModuleID);
  // An update killed midway is rolled back before any of its files is used;
  // one that runs holds this module's lock, so it has ended by now.
  const TInstallRecovery Recovery = RecoverInterruptedInstalls(QFileInfo(TbfwWindows::GetMyFilename()).absolutePath());
  // The installation check runs beside a running instance, as "m" does.
  const bool CheckInstallation = TInstallationCheck::Requested();
  if (!Recovery.Interrupted.isEmpty())
    return RefuseInterruptedInstall(argc, argv, Recovery.Interrupted, CheckInstallation);
  if (!CheckInstallation && TbfwApplication::CheckOtherInstance(kModuleID)) {
    // The entry lives in the program's key, which the identity names.
    FillIdentity();
    RemoveCurrentDefaultLocaleReg();
    ShutDown();
    return 0;
  }

  // Temporary folders of instances that were killed (a transfer's
  // database, backup copies) go now; those of running ones stay.
  RemoveStaleTempFolders();

  int result = 0;
  {
    QApplication app(argc, argv);
    bfwInstallTaskDialogHandler();
    bfwInstallProgressWindow();
    bfwInstallSkinApplier();
    InstallDebugMessageBox();
    // Commands that change what they do while Shift is held ask the keyboard.
    SetShiftPressedProvider([] { return bool(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier); });
    RegisterPrintSystemWindows();
    RegisterCalculationPrintOptions();
    // The pick dialog of the lookups, and the list text of persons they show.
    RegisterBrowserDialog<TBrowse>();
    TOfferteEintrag::RegisterPlaceholders();
    FillIdentity();
    LoadStartLanguage();
    bfwApplication().Info().Name = ProgramName();
    TbfwSplash::ShowSplash(bfwApplication().Info().Name);

    bfwStyleManager()->SetSkin(
        bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("Theme"), QString()));

    // F1 and the help buttons; the main window will own this.
    TbfwHTMLHelp help;
    help.Load(TlocApplication::GetWindowsLanguageCode());

    // Asks nothing: every question of the start is answered and reported.
    std::unique_ptr<TInstallationCheck> Check;
    int CheckResult = 1;
    if (CheckInstallation)
      Check = std::make_unique<TInstallationCheck>();

    // The window frees itself when it closes; its start hides the splash.
    auto *mainWindow = new TChldOfferteUH;
    if (Check)
      QObject::connect(mainWindow, &TChldOfferteUH::Started, mainWindow, [&] {
        const QList<TInstallationCheckItem> Items = Check->Run(*mainWindow, help);
        std::fputs(TInstallationCheck::Format(Items).toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        CheckResult = TInstallationCheck::AllOk(Items) ? 0 : 1;
        mainWindow->close();
        QCoreApplication::quit();
      }, Qt::QueuedConnection);
    mainWindow->show();
    CloseOnTerminationSignal();
    result = app.exec();
    if (Check)
      result = CheckResult;
    Check.reset();
    bfwPrintSystemFree();
    RemoveCurrentDefaultLocaleReg();
    ShutDown();
    bfwApplicationFree();
  }
  return result;
}
