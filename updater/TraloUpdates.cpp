// TraloUpdates: start-up of the update program.
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ubfwWindows.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "platform/os/osInstallTransaction.h"
#include "platform/os/osTempFiles.h"
#include "updater/ui/uHTTPConnectionDownloadDialog.h"
#include "updater/ui/uMain.h"
#include "updater/uHTTPConnection.h"
#include "updater/uTrustedEnvironment.h"
#include "updater/uUpdaterController.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
  // As root, nothing of a user's environment decides which code Qt loads or
  // where downloads lie.
  DropUntrustedEnvironment();
  QStringList Arguments;
  for (int i = 0; i < argc; ++i)
    Arguments << QString::fromLocal8Bit(argv[i]);
  TbfwWindows::SetCommandLine(Arguments);
  RegisterGUIApplicationClass();
  // Temporary folders of killed runs (downloads) go; running ones stay.
  RemoveStaleTempFolders();

  int Result = 0;
  {
    QApplication App(argc, argv);
    // The program file's path now: once the updater renames itself to
    // ".save", /proc/self/exe would name that file.
    TbfwWindows::SetMyFilename(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    // An install that was killed midway is rolled back before anything
    // reads the folders.
    const QString OwnFolder = QFileInfo(TbfwWindows::GetMyFilename()).absolutePath();
    RecoverInterruptedInstalls(OwnFolder);
    const QString Target = TUpdaterEnvironment::FromCommandLine().TargetFolder;
    if (Target != OwnFolder)
      RecoverInterruptedInstalls(Target);
    bfwInstallTaskDialogHandler();
    bfwInstallSkinApplier();
    SetTraloUpdatesIdentity();
    SetModuleDownloadRunner(&TDlgHTTPDownload::Execute);

    const QString Program = TbfwWindows::GetMyFilename();
    if (!TbfwWindows::CheckFileAccess(GENERIC_WRITE, Program) ||
        !TbfwWindows::CheckFileAccess(GENERIC_WRITE, QFileInfo(Program).absolutePath())) {
      ShowMessageDialog(QCoreApplication::translate("TraloUpdates", "Tralo Updates kann nur als Administrator Ihre "
                                                                    "Installation auf den neusten Stand bringen. ") +
                            QLatin1Char('\n') +
                            QCoreApplication::translate("TraloUpdates", "Bitte starten Sie Tralo Updates als "
                                                                        "Administrator (z.B. rechte Maustaste, als "
                                                                        "Administrator ausführen)."),
                        mtInformation, mbOK);
      bfwApplicationFree();
      return 0;
    }
    if (UpdaterMayReadSettings(HKEY_CURRENT_USER))
      bfwStyleManager()->SetSkin(
          bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("Theme"), QString()));
    {
      TFrmMain Frm(TUpdaterEnvironment::FromCommandLine());
      Frm.show();
      Result = App.exec();
    }
    bfwApplicationFree();
  }
  TbfwWindows::RunRestartIfRequested();
  return Result;
}
