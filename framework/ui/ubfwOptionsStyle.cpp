/*
 * Options page for picking the skin. Load lists the style manager's skin names and selects the
 * current one. Save applies the selected name and writes the manager's resulting skin to the
 * per-user value "Theme". Every method reaches the manager through StyleManager(), so an override
 * affects them all alike.
 */
#include "framework/ui/ubfwOptionsStyle.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwStyleManager.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Set by SetStyleManager; while null, StyleManager() falls back to bfwStyleManager().
TbfwStyleManager *gManager = nullptr;

} // namespace

TbfwOptionsStyle::TbfwOptionsStyle(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("bfwOptionsStyle"));
  lbSkin = new QListWidget(this);
  lbSkin->setObjectName(QStringLiteral("lbSkin"));
  auto *col = new QVBoxLayout(this);
  col->addWidget(lbSkin);
}

TbfwStyleManager *TbfwOptionsStyle::StyleManager() { return gManager ? gManager : bfwStyleManager(); }

void TbfwOptionsStyle::SetStyleManager(TbfwStyleManager *AManager) { gManager = AManager; }

void TbfwOptionsStyle::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryAnwendung();
  AInfo.Name = tr("Erscheinungsbild");
  AInfo.HelpContext = hcOptionenErscheinungsbild;
  AInfo.Visible = StyleManager()->Skins().size() > 1;
}

void TbfwOptionsStyle::Load()
{
  TbfwStyleManager *m = StyleManager();
  lbSkin->clear();
  lbSkin->addItems(m->SkinNames());
  // An exact-name match only: if the current skin is not among the names, no row is selected and
  // Save leaves the skin unchanged but still writes it.
  const QList<QListWidgetItem *> current = lbSkin->findItems(m->Skin(), Qt::MatchExactly);
  if (!current.isEmpty())
    lbSkin->setCurrentItem(current.first());
}

int TbfwOptionsStyle::Save()
{
  TbfwStyleManager *m = StyleManager();
  if (QListWidgetItem *item = lbSkin->currentItem())
    m->SetSkin(item->text());
  bfwApplication().RegistryCurrentUser().WriteString(QStringLiteral("Theme"), m->Skin());
  return 0;
}
