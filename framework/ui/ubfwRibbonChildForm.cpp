/*
 * Adds the tab "Allgemein" with the group "Standard", holding the close action as a large button
 * that closes the form.
 */
#include "framework/ui/ubfwRibbonChildForm.h"

#include <QAction>

TbfwRibbonChildForm::TbfwRibbonChildForm(QWidget *AParent) : TbfwChildForm(AParent)
{
  rbMainAllgemein = rbMain->AddTab(tr("Allgemein"));
  bmbStandard = rbMainAllgemein->AddGroup(tr("Standard"));
  bmbStandard->AddLargeButton(mnbSchliessen);
  connect(mnbSchliessen, &QAction::triggered, this, &QWidget::close);
}
