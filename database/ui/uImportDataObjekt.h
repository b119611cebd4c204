#pragma once
// "Daten aus anderem Objekt importieren": the calculation schemes of a
// calculation picked in the spinner replace the open one's standard scheme
// (TImportDataObjekt does the work).
//
//   TDlgImportDataObjekt Dlg(Data, this);
//   if (Dlg.Execute(OpenContract, {})) ... reload the schemes
#include "database/uImportDataObjektLogic.h"
#include "framework/ui/ubfwDialog.h"

class QLabel;
class QListWidget;
class TBCSpinner;
class TBCSpinnerInfo;

class TDlgImportDataObjekt : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgImportDataObjekt(TbfwDataModule &AData, QWidget *AParent = nullptr);

  bool Execute(int ADestinationObjektVertragID, const TDlgImportDataObjektItems &ASelectedValues);
  // Everything of Execute but showing the dialog.
  void Prepare(int ADestinationObjektVertragID, const TDlgImportDataObjektItems &ASelectedValues);
  int Import(int ASourceObjektVertragID, int ADestinationVertragID, const TDlgImportDataObjektItems &AData)
  {
    return FLogic.Import(ASourceObjektVertragID, ADestinationVertragID, AData);
  }

  QLabel *laObjekt;
  TBCSpinner *spObjekt;
  TBCSpinnerInfo *spiObjekt;
  QLabel *laData;
  QListWidget *clbData;

  void btnOKClick() override;

private:
  TImportDataObjekt FLogic;
  int FObjektVertragID = 0;
};
