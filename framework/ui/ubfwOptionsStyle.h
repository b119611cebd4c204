#pragma once
// The appearance page "Erscheinungsbild": picks the skin. It is offered only
// when there is more than one skin; the chosen skin shows at once and is
// kept in the per-user value "Theme".
#include "framework/ui/ubfwOptionsFrame.h"

class QListWidget;
class TbfwStyleManager;

class TbfwOptionsStyle : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TbfwOptionsStyle(QWidget *AOwner = nullptr);

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  int Save() override;

  // The style manager the page works with: the process-wide one unless
  // tests put another in (null restores it).
  static TbfwStyleManager *StyleManager();
  static void SetStyleManager(TbfwStyleManager *AManager);

  QListWidget *lbSkin;
};
