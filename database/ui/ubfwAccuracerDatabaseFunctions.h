#pragma once
// "Datenbankfunktionen": backup, restore and reorganisation of a local
// database file. The dialog opens the file exclusively through its own
// module (the caller has closed its connection), without an upgrade, and
// keeps it so until it is freed; a function runs on a worker thread on that
// connection, its progress reaches the window by queued calls.
//
//   TbfwAccuracerDatabaseFunctions Dlg(this);
//   Dlg.SetConnectionString(Former);
//   Dlg.OnSecurityCheck = ...;        // asks for a protected file's password
//   switch (Dlg.Execute()) { case 0: done; case 1: closed; case 2: not opened }
#include "database/ubfwDataModule.h"
#include "database/ubfwSQLiteDatabaseFunctions.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TbfwSQLiteDataModule;

class TbfwSQLiteDatabaseFunctionsDialog : public TbfwDialogOK
{
  Q_OBJECT
public:
  explicit TbfwSQLiteDatabaseFunctionsDialog(QWidget *AParent = nullptr);
  ~TbfwSQLiteDatabaseFunctionsDialog() override;

  QString ConnectionString() const { return FConStr; }
  void SetConnectionString(const QString &AValue) { FConStr = AValue; }
  // Handed to the module before it connects.
  TbfwDataModuleSecurityDialogEvent OnSecurityCheck;

  // 0 a function was carried out, 1 the user closed the dialog, 2 the file
  // could not be opened (the message was shown).
  int Execute();
  // Opens the file exclusively and fills the boxes; false with AMessage.
  bool Connect(QString &AMessage);
  TbfwSQLiteDataModule &Data() { return *FData; }
  bool Running() const { return FRunning; }

  // The function of the active page, as the action button runs it.
  void btnActionClick();
  void SelectFunction(SQLiteDatabaseFunctions::TFunction AFunction);

  // Set: used instead of the file dialogs; returns the chosen name, empty
  // when cancelled.
  std::function<QString(bool ASave, const QString &AFile)> FileDialog;

  QListWidget *lvFunctions;
  QStackedWidget *pages;
  QWidget *tsBackup;
  QWidget *tsRestore;
  QWidget *tsReorg;
  QLabel *laDBSave;
  QLineEdit *eFileSave;
  QToolButton *btnFileSave;
  QLabel *laDBRestore;
  QLineEdit *eFileOpen;
  QToolButton *btnFileOpen;
  QLineEdit *eDB;
  QProgressBar *progress;
  QPushButton *btnAction;

public Q_SLOTS:
  void btnOKClick() override;
  void reject() override;

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void ShowPage(int ARow);
  void ChooseFile(bool ASave);
  // Runs AFunction on the worker; true when it completed.
  bool RunFunction(SQLiteDatabaseFunctions::TFunction AFunction, QString &AError);
  void SetBusy(bool ABusy);
  void ShowProgress(int APosition, int AMax, const QString &AText);

  std::unique_ptr<TbfwSQLiteDataModule> FData;
  QString FConStr;
  bool FRunning = false;
  TbfwAcceleratorManager FAccelerators;
};

using TbfwAccuracerDatabaseFunctions = TbfwSQLiteDatabaseFunctionsDialog;
