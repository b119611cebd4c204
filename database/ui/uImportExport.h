#pragma once
// "Exportieren" / "Importieren": copies chosen calculations between the
// program's open database and another one (a local file, a SQL Server
// database, or one an application server hands out after a login). The
// rules and the copy run are TImportExportLogic's; the copies run on the
// progress worker while this dialog's thread only pumps events.
//
//   TDlgImportExport Dlg(OpenData, this);
//   if (Dlg.Execute(iemImport)) ... refresh the list
//
// Tests put their own answer in place of the open-database dialog through
// OpenDatabaseDialog and drive the browse dialog through
// DlgBrowse.OnDialogCreated.
#include "database/uAppClient.h"
#include "database/ui/uDBBrowser.h"
#include "database/uImportExportLogic.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"

#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TbfwDataModule;

class TDlgImportExport : public TbfwDialogOK
{
  Q_OBJECT
public:
  // The contract key of a list entry.
  enum { RoleKey = Qt::UserRole };

  // AData: the program's open module; it stays the caller's.
  explicit TDlgImportExport(TbfwDataModule &AData, QWidget *AParent = nullptr);
  ~TDlgImportExport() override;

  // Prepares for AMode, shows the dialog and ends the application-server
  // connection; true when it closed with OK (every checked entry copied).
  bool Execute(TDlgImportExportMode AMode);
  // Captions, empty label and lists for AMode; makes the client (id 11).
  void Prepare(TDlgImportExportMode AMode);
  TDlgImportExportMode Mode() const { return FMode; }

  // "Datenbank wählen...": the open-database dialog, then SelectDatabase.
  void ChooseDatabase();
  // The other database from a "file://" or "server://" address (a server
  // address logs in through the dialog's client first). False when it was
  // not opened or the login was cancelled.
  bool SelectDatabase(const QString &AURI);
  // The other database from a connection string, shown as ALabel.
  bool OpenOtherDatabase(const QString &AConnectionString, const QString &ALabel);
  TbfwDataModule *OtherDataModule() const { return FOther.get(); }
  TTraloApplicationClient *AppClient() const { return FAppClient; }
  TImportExportLogic &Logic() { return FLogic; }

  // "Hinzufügen" and "Alle hinzufügen": the browse dialog on the module the
  // calculations come from; the chosen one is listed, selected and checked.
  void AddCalculation();
  // "Entfernen": the selected entry goes.
  void RemoveCalculation();

  // Set: used instead of the open-database dialog; returns the address,
  // empty when cancelled.
  std::function<QString()> OpenDatabaseDialog;

  QGroupBox *gbDatenbank;
  QToolButton *btnDB;
  QMenu *popDB;
  QAction *mnDBWaehlen;
  QAction *mnDBNeu;
  QLabel *lawDB;
  QGroupBox *gbKalk;
  QTreeWidget *lvKalk;
  QPushButton *btnHinzufuegen;
  QPushButton *btnEntfernen;
  QPushButton *btnAlleHinzufuegen;
  QGroupBox *gbInhalt;
  QListWidget *chksOptions;
  QPushButton *btnAbbrechen;
  TDBBrowser DlgBrowse;

public Q_SLOTS:
  void btnOKClick() override;

private:
  void UpdateButtons();
  // List and content boxes into the logic, and back after a copy.
  void ReadChecks();
  void ShowChecks();

  TbfwDataModule &FData;
  std::unique_ptr<TbfwDataModule> FOther;
  QPointer<TTraloApplicationClient> FAppClient;
  TDlgImportExportMode FMode = iemExport;
  TImportExportLogic FLogic;
  TbfwAcceleratorManager FAccelerators;
  bool FAcceleratorsApplied = false;
};
