#pragma once
// Record windows: a top-level window with the ribbon, the status bar, the
// application menu and a remembered placement. They free themselves when
// closed.
#include "framework/ui/ubfwForms.h"
#include "platform/widgets/wdgRibbon.h"

class QAction;
class QMenu;
class QStatusBar;
class QToolBar;

// A window with its own taskbar button: in Qt every top-level window has one.
class TbfwStandaloneForm : public TRibbonWindow, public TbfwForm
{
  Q_OBJECT
public:
  explicit TbfwStandaloneForm(QWidget *AParent = nullptr);
};

class TbfwChildForm : public TbfwStandaloneForm
{
  Q_OBJECT
public:
  explicit TbfwChildForm(QWidget *AParent = nullptr);
  ~TbfwChildForm() override;

  void LookAndFeelChanged() override;
  virtual void ApplyRibbonSkin();

  // The name of the placement in the registry; empty: the form's name.
  QString RegistryWindowName() const { return FRegistryWindowName; }
  void SetRegistryWindowName(const QString &AName) { FRegistryWindowName = AName; }
  // Whether the ribbon stands for a system glass frame (kept for callers).
  bool DisableAero() const { return FDisableAero; }

  TRibbon *rbMain;
  QStatusBar *rsbStatus;
  TRibbonApplicationMenu *rbMainApplicationMenu;
  QToolBar *bmbQuickAccess;
  QMenu *mnmDatei;
  QMenu *mnmBearbeiten;
  QMenu *mnmAnsicht;
  QMenu *mnmExtras;
  QMenu *mnmHilfe;
  QAction *mnbSchliessen;
  QAction *mnbInfo;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  QString PlacementKey() const;

  QString FRegistryWindowName;
  bool FDisableAero = false;
  bool FRestored = false;
};
