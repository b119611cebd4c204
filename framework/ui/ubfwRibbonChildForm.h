#pragma once
// A child form with the ribbon tab "Allgemein" and the close command.
#include "framework/ui/ubfwChildForm.h"

class TbfwRibbonChildForm : public TbfwChildForm
{
  Q_OBJECT
public:
  explicit TbfwRibbonChildForm(QWidget *AParent = nullptr);

  TRibbonTab *rbMainAllgemein;
  TRibbonGroup *bmbStandard;
};
