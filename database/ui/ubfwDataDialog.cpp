/*
 * Execute binds the dataset and lets Load prepare a record before showing the dialog. Any close
 * other than OK cancels the record, and OK closes only when both Validate and Save succeed.
 */
#include "database/ui/ubfwDataDialog.h"

#include "framework/ubfwMessages.h"

TbfwDataDialog::TbfwDataDialog(QWidget *AParent) : TbfwDialogOKCancel(AParent)
{
  setObjectName(QStringLiteral("bfwDataDialog"));
  setWindowTitle(QStringLiteral("bfwDataDialog"));
}

bool TbfwDataDialog::Execute(TDataSet *ADataset)
{
  dsData.SetDataSet(ADataset);
  Load();
  const bool Ok = ShowModal() == mrOk;
  if (!Ok && ADataset)
    ADataset->Cancel();
  return Ok;
}

void TbfwDataDialog::Load()
{
  TDataSet *D = dsData.DataSet();
  // An empty browsing dataset gets a new record, so the controls always have a record to edit.
  if (D && D->State() == dsBrowse && D->IsEmpty())
    D->Append();
}

bool TbfwDataDialog::Save()
{
  TDataSet *D = dsData.DataSet();
  if (!D || (D->State() != dsEdit && D->State() != dsInsert))
    return true;
  try {
    D->Post();
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return false;
  }
  return true;
}

void TbfwDataDialog::btnOKClick()
{
  if (Validate() && Save())
    TbfwDialogOKCancel::btnOKClick();
}
