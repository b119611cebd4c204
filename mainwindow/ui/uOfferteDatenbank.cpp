/*
 * Registers the three database maintenance commands on the window's controller and implements the
 * handlers they run. Import and export run TDlgImportExport on the controller's data module, and
 * only an accepted import refreshes the page. The database functions dialog runs only on an ACR
 * database. Before it opens, the controller must close the database. The dialog gets the
 * connection string read before the close, and its security check is routed to the controller's
 * password check.
 */
#include "mainwindow/ui/uOfferteDatenbank.h"

#include "database/ubfwDataModule.h"
#include "database/ui/uImportExport.h"
#include "database/ui/ubfwAccuracerDatabaseFunctions.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/ui/uOfferte.h"

void InstallDatabaseCommands(TChldOfferteUH &AWindow)
{
  TOfferteCommands &Commands = AWindow.Controller().Commands();
  // The handlers capture the window by raw pointer, so a command may only run while the window is
  // alive.
  TChldOfferteUH *W = &AWindow;
  Commands.Register(QStringLiteral("mbDatenbankImportieren"), [W] { HandleImportExport(*W, iemImport); });
  Commands.Register(QStringLiteral("mbDatenbankExportieren"), [W] { HandleImportExport(*W, iemExport); });
  Commands.Register(QStringLiteral("mbDatenbankFunktionen"), [W] { RunDatabaseFunctions(*W); });
}

bool HandleImportExport(TChldOfferteUH &AWindow, TDlgImportExportMode AMode)
{
  TOfferteController &C = AWindow.Controller();
  TbfwDataModule *Data = C.DataModule();
  if (!Data)
    return false;
  TDlgImportExport Dialog(*Data, &AWindow);
  if (!Dialog.Execute(AMode))
    return false;
  if (AMode == iemImport)
    C.RefreshPage();
  return true;
}

int RunDatabaseFunctions(TChldOfferteUH &AWindow)
{
  TOfferteController &C = AWindow.Controller();
  TbfwDataModule *Data = C.DataModule();
  if (!Data || Data->DatabaseSystem() != dbsACR)
    return -1;
  // Read before CloseDatabase so the dialog still gets the connection of the database that was
  // open.
  const QString Connection = Data->ConnectionString();
  // The dialog needs the file to itself.
  if (C.CloseDatabase() != TOfferteController::orOK)
    return -1;
  TbfwAccuracerDatabaseFunctions Dialog(&AWindow);
  Dialog.SetConnectionString(Connection);
  // C is captured by reference; this is sound because the dialog is local and the callback cannot
  // outlive this call.
  Dialog.OnSecurityCheck = [&C](TbfwDataModule &ASender, TStringList &AValues, bool &ASuccess) {
    C.PasswordCheck(ASender, AValues, ASuccess);
  };
  return Dialog.Execute();
}
