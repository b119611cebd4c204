#pragma once
// Record window: Execute loads one record and shows the window.
#include "framework/ui/ubfwRibbonChildForm.h"

class TBaseChild : public TbfwRibbonChildForm
{
  Q_OBJECT
public:
  explicit TBaseChild(QWidget *AParent = nullptr);

  void Execute(int ARecordID);
  int RecordID() const { return FRecordID; }

  virtual void LoadRecord() {}
  // Saves pending changes; false when saving failed.
  virtual bool SaveRecord() { return true; }

  TRibbonGroup *bmbAnsicht;
  QAction *mbSpeichern;

private:
  int FRecordID = 0;
};
