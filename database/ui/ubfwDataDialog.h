#pragma once
// The base of every dialog that edits one record: the dataset is bound to
// dsData, the descendant fills its controls in Load, OK validates and
// posts, any other close cancels the record.
//
//   TDlgPerson Dlg(this);
//   if (Dlg.Execute(Persons)) ...   // posted
#include "framework/ui/ubfwDialog.h"
#include "platform/data/dataSet.h"

class TbfwDataDialog : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwDataDialog(QWidget *AParent = nullptr);

  // Binds ADataset, loads, shows the dialog modally; True exactly when it
  // closed with OK. Otherwise the record's edit or insert is undone.
  bool Execute(TDataSet *ADataset);

  // What the descendants' data-aware controls are bound to.
  TDataSource dsData;

  // An empty browsing dataset gets a new record; a browsing one with
  // records stays browsing, an editing one stays as it is.
  virtual void Load();
  // Descendants check their inputs and show their own messages.
  virtual bool Validate() { return true; }
  // Posts an edit or insert. A failed post shows the engine's message and
  // gives false, so the dialog stays open with the record still in edit.
  virtual bool Save();

public Q_SLOTS:
  void btnOKClick() override;
};
