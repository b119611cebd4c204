#pragma once
// One additional-work type of the contract (a row of
// tObjektVertragRaumZusatzTyp): name, type, calculation kind with its price
// or minutes, hourly rate, deployment, how it is entered, status, what it
// adds to and the unit. Choosing another calculation kind clears the price
// and sets the kind's default stage.
//
//   TDlgZusatzarbeitDefinition Dlg(Data, this);   // Data may be null: no rates, no plans
//   if (Dlg.Execute(Types)) ...                  // posted into Types
#include "calculation/ui/uDlgDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>

class QLabel;
class QLineEdit;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TbfwDataModule;

class TDlgZusatzarbeitDefinition : public TDlgDataDialog
{
  Q_OBJECT
public:
  explicit TDlgZusatzarbeitDefinition(TbfwDataModule *AData, QWidget *AParent = nullptr);

  void Load() override;
  bool Save() override;

  QLineEdit *eBezeichnung;
  TbcxDBComboBox *coTyp;
  TbcxDBComboBox *coArt;
  QLabel *lEinzelpreis;
  QLineEdit *eEinzelpreis;
  TbcxDBComboBox *coStundensatz;
  TbcxDBComboBox *coDisposition;
  QWidget *tabOptionen;
  TbcxDBComboBox *coErfassung;
  TbcxDBComboBox *coStatus;
  TbcxDBComboBox *coStufe;
  QLineEdit *eEinheit;

public Q_SLOTS:
  void coErfassungClick();

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  // Label, format and visibility of the price for the row's kind; with
  // AChanged (the user chose the kind) also clears the price and sets the
  // default stage.
  void UpdateArt(bool AChanged);
  void UpdateCaption();
  void Bind();

  TbfwDataModule *FData;
  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
  TbcxDBEditBinding *FPreis = nullptr;
  TDataSet *FBound = nullptr;
  bool FUpdating = false;
};
