// TraloCalculation: start-up and shut-down of the main program.
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwlocApp.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwDebugBox.h"
#include "framework/ui/ubfwProgressWindow.h"
#include "framework/ui/ubfwSplash.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "mainwindow/ui/uOfferte.h"

#include <QApplication>
#include <QUuid>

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

// Loads the language chosen in option 2-6; any failure falls back to the
// built-in language for the next start as well.
void LoadLanguage()
{
  TbfwOptionValue *option = bfwApplication().Options().RegistryCurrent()->GetOption(2, 6);
  try {
    int lcid = option->AsInteger();
    if (lcid == 2055)
      lcid = 0;
    bfwDebug().Write(dlInfo,
                     QStringLiteral("SetNewResourceFile: ") + QString::number(lcid) + QStringLiteral("\r\n") +
                         QStringLiteral("GetCurrentDefaultLocaleReg: ") + GetCurrentDefaultLocaleReg() +
                         QStringLiteral("\r\n"),
                     QStringLiteral("language"));
    SetNewResourceFile(lcid, 2);
  } catch (...) {
    try {
      option->SetAsInteger(0);
    } catch (...) {
    }
  }
}

// What the program does after its message loop, in this order.
void ShutDown()
{
  FreeSplash();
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

  // Every instance marks itself as running, so the updater never replaces
  // files under it; only a normal start takes the single-instance lock.
  TbfwApplication::HoldRunningLock(kModuleID);
  if (TbfwApplication::CheckOtherInstance(kModuleID)) {
    RemoveCurrentDefaultLocaleReg();
    ShutDown();
    return 0;
  }

  int result = 0;
  {
    QApplication app(argc, argv);
    bfwInstallTaskDialogHandler();
    bfwInstallProgressWindow();
    bfwInstallSkinApplier();
    InstallDebugMessageBox();
    FillIdentity();
    LoadLanguage();
    bfwApplication().Info().Name = ProgramName();
    ShowSplash(bfwApplication().Info().Name, bfwApplication().Info().Version.Version);

    bfwStyleManager()->SetSkin(
        bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("Theme"), QString()));

    // The window frees itself when it closes.
    auto *mainWindow = new TChldOfferteUH;
    mainWindow->show();
    FinishSplash(mainWindow);
    result = app.exec();
    RemoveCurrentDefaultLocaleReg();
    ShutDown();
    bfwApplicationFree();
  }
  return result;
}
