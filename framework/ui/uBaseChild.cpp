/*
 * Gives every record window a large Save button that calls SaveRecord and an empty "Ansicht"
 * ribbon group; Execute loads a record and then shows the window.
 */
#include "framework/ui/uBaseChild.h"

#include "platform/widgets/wdgIcons.h"

#include <QAction>

TBaseChild::TBaseChild(QWidget *AParent) : TbfwRibbonChildForm(AParent)
{
  mbSpeichern = new QAction(wdgIcon(wiSave), tr("Speichern"), this);
  mbSpeichern->setObjectName(QStringLiteral("mbSpeichern"));
  bmbStandard->AddLargeButton(mbSpeichern);
  bmbAnsicht = rbMainAllgemein->AddGroup(tr("Ansicht"));
  connect(mbSpeichern, &QAction::triggered, this, [this] { SaveRecord(); });
}

void TBaseChild::Execute(int ARecordID)
{
  // Set before LoadRecord so an override reads the new RecordID.
  FRecordID = ARecordID;
  LoadRecord();
  show();
}
