#pragma once
// The main window's database maintenance commands: "Importieren...",
// "Exportieren..." (TDlgImportExport on the open database; an accepted
// import refreshes the page) and "Sichern, Wiederherstellen,
// Reorganisieren..." (only for a local file: the quote and the database are
// closed, then the functions dialog opens the file exclusively; the database
// is not opened again).
//
//   InstallDatabaseCommands(Window);   // once, while the window is built
#include "database/uImportExportLogic.h"

class TChldOfferteUH;

void InstallDatabaseCommands(TChldOfferteUH &AWindow);
// The handlers the commands run.
bool HandleImportExport(TChldOfferteUH &AWindow, TDlgImportExportMode AMode);
// The dialog's result (0, 1, 2); -1 when nothing was shown.
int RunDatabaseFunctions(TChldOfferteUH &AWindow);
