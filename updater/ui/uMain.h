#pragma once
// TFrmMain: the updater's window. It shows the update list as a tree, the
// status caption with its icon, and the options page for the special-edition
// code; everything it does goes to its TUpdaterController.
//
//   TFrmMain Frm(TUpdaterEnvironment::FromCommandLine());
//   Frm.show();                     // the start timer runs the check
#include "framework/ui/ubfwForms.h"
#include "updater/uUpdaterController.h"

#include <QMainWindow>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeView;
class TUpdatesItemModel;

class TFrmMain : public QMainWindow, public TbfwForm
{
  Q_OBJECT
public:
  explicit TFrmMain(const TUpdaterEnvironment &AEnvironment, QWidget *AParent = nullptr);
  ~TFrmMain() override;

  TUpdaterController &Controller() { return *FController; }

  void CheckForUpdates() { FController->CheckForUpdates(); }
  void InstallUpdates() { FController->InstallUpdates(); }
  void SetButtonsEnabled(bool AEnabled) { FController->SetButtonsEnabled(AEnabled); }
  // Swaps the list for the options page and back.
  void ShowOptions(bool AVisible);
  bool OptionsVisible() const;

  QTimer *tmStart;
  QGroupBox *gbNoUpdates;
  QLabel *imgOK;
  QLabel *imgWarning;
  QLabel *laStatus;
  QTreeView *tvUpdates;
  QPushButton *btnCheck;
  QPushButton *btnOptions;
  QPushButton *btnInstall;
  QPushButton *btnClose;
  QLineEdit *edEdition;
  QPushButton *btnSave;
  QPushButton *btnCancel;
  QLabel *StatusPanel[3];
  QMenu *pmTree;
  QAction *acReinstall;
  QAction *acRefresh;
  QAction *acOptions;
  QAction *acQuit;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;

private:
  void tmStartTimer();
  void UpdateStatus();
  void UpdateButtons();
  void ListFilled();
  void CurrentRowChanged();
  void SaveOptions();

  std::unique_ptr<TUpdaterController> FController;
  TUpdatesItemModel *FModel;
  QStackedWidget *FPages;
  bool FDestroyed = false;
};
