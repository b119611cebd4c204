#pragma once
// "Raumbuchgruppierung bearbeiten": the entries of one room-book grouping,
// listed by name; entries can be added, renamed and removed. Nothing
// reaches the grouping before OK.
//
//   TDlgOptionsRaumbuchGruppierungEdit Dlg(this);
//   if (Dlg.Execute(Gruppierung)) Gruppierung.SaveToGroups(Groups, 2);
#include "framework/ui/ubfwDialog.h"

class QListWidget;
class QPushButton;
class TRaumbuchGruppierung;

class TDlgOptionsRaumbuchGruppierungEdit : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgOptionsRaumbuchGruppierungEdit(QWidget *AParent = nullptr);

  // True on OK: renamed entries keep their ids, new rows become new entries
  // (Add), entries whose row was removed are deleted.
  bool Execute(TRaumbuchGruppierung &AGruppierung);

  QListWidget *lvItems;
  QPushButton *btnAdd;
  QPushButton *btnRemove;
  QPushButton *btnRename;

public Q_SLOTS:
  void btnAddClick(bool ARename);
  void btnRemoveClick();

private:
  QString FCaption;
};
