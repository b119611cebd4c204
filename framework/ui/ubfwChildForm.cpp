/*
 * Builds a ribbon window whose application menu holds the five menus Datei through Hilfe, plus the
 * Close action on its own. It recolours the ribbon on skin changes and remembers where it was
 * placed. The placement is restored on the first non-spontaneous show and saved in the destructor.
 * Both use PlacementKey, which falls back to the object name when no registry name is set.
 */
#include "framework/ui/ubfwChildForm.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwWindowPlacement.h"
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>

TbfwStandaloneForm::TbfwStandaloneForm(QWidget *AParent)
    : TRibbonWindow(AParent, Qt::Window), TbfwForm(this)
{
}

TbfwChildForm::TbfwChildForm(QWidget *AParent) : TbfwStandaloneForm(AParent)
{
  // The form frees itself on close, so the destructor runs and saves the placement.
  setAttribute(Qt::WA_DeleteOnClose);
  rbMain = Ribbon();
  rbMain->setObjectName(QStringLiteral("Ribbon"));
  rsbStatus = StatusBar();
  rbMainApplicationMenu = rbMain->ApplicationMenu();
  rbMainApplicationMenu->SetRecentCaption(tr("Zuletzt verwendet"));
  bmbQuickAccess = rbMain->QuickAccessBar();

  mnmDatei = new QMenu(tr("&Datei"), this);
  mnmBearbeiten = new QMenu(tr("&Bearbeiten"), this);
  mnmAnsicht = new QMenu(tr("&Ansicht"), this);
  mnmExtras = new QMenu(tr("E&xtras"), this);
  mnmHilfe = new QMenu(tr("&?"), this);
  mnbSchliessen = new QAction(wdgIcon(wiClose), tr("&Schliessen"), this);
  mnbSchliessen->setObjectName(QStringLiteral("mnbSchliessen"));
  mnbInfo = new QAction(wdgIcon(wiInfo), tr("Inf&o..."), this);
  mnbInfo->setObjectName(QStringLiteral("mnbInfo"));
  mnmDatei->addAction(mnbSchliessen);
  mnmHilfe->addAction(mnbInfo);
  for (QMenu *m : {mnmDatei, mnmBearbeiten, mnmAnsicht, mnmExtras, mnmHilfe})
    rbMainApplicationMenu->AddMenu(m);
  // mnbSchliessen sits both inside the Datei menu and directly in the application menu.
  rbMainApplicationMenu->AddAction(mnbSchliessen);

  // The help context is read when the ribbon's help button is pressed, not when the form is built.
  connect(rbMain, &TRibbon::HelpRequested, this, [this] { bfwOpenHelp(HelpContext()); });
  resize(900, 600);
  ApplyRibbonSkin();
}

TbfwChildForm::~TbfwChildForm() { bfwPlacementStore()->SaveWindow(this, PlacementKey(), QString()); }

QString TbfwChildForm::PlacementKey() const
{
  return FRegistryWindowName.isEmpty() ? objectName() : FRegistryWindowName;
}

void TbfwChildForm::LookAndFeelChanged()
{
  TbfwStandaloneForm::LookAndFeelChanged();
  ApplyRibbonSkin();
}

void TbfwChildForm::ApplyRibbonSkin()
{
  TbfwStyleManager *m = bfwStyleManager();
  QString scheme = m->SkinRealName();
  // An empty skin name, or "Windows", has no ribbon scheme of its own: both give "Standard".
  if (scheme.isEmpty() || scheme == QLatin1String("Windows"))
    scheme = QStringLiteral("Standard");
  rbMain->SetColorSchemeName(scheme);
  // FDisableAero holds the inverse of the style manager's Aero flag.
  FDisableAero = !m->Aero();
}

void TbfwChildForm::showEvent(QShowEvent *AEvent)
{
  // Only the first show places the window; later shows (restore from
  // minimised) keep where the user put it.
  if (!FRestored && !AEvent->spontaneous()) {
    FRestored = true;
    bfwPlacementStore()->RestoreWindow(this, PlacementKey());
  }
  TbfwStandaloneForm::showEvent(AEvent);
}
