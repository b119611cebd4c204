#pragma once
// "Daten aus Vorlage übernehmen": chosen parts of a template calculation
// overwrite the open one (TDatenUebernehmen does the work).
//
//   TDlgDatenUebernehmen Dlg(Data, this);
//   if (Dlg.Execute(OpenContract)) ... reload Dlg.DataItems()
#include "database/uDatenUebernehmenLogic.h"
#include "framework/ui/ubfwDialog.h"

class QComboBox;
class QLabel;
class QListWidget;

class TDlgDatenUebernehmen : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgDatenUebernehmen(TbfwDataModule &AData, QWidget *AParent = nullptr);

  // Fills the template list (Shift held at opening lists every other
  // calculation) and shows the dialog; true when it closed with OK.
  bool Execute(int AObjektVertragID);
  // The list for AObjektVertragID; AAll as with Shift held.
  void Prepare(int AObjektVertragID, bool AAll);
  TCopyCalculationDataItems DataItems() const { return FLogic.DataItems; }

  QLabel *laVorlage;
  QComboBox *coVorlage;
  QLabel *laDaten;
  QListWidget *chkDaten;

  void btnOKClick() override;

private:
  TDatenUebernehmen FLogic;
};
