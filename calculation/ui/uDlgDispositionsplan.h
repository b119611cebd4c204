#pragma once
// "Dispositionsplan bearbeiten": one deployment plan (tObjektDispositionsplan)
// with its name, code, interval, the counts per day kind and the flags.
// Saving derives the executions per week, month or year that every
// calculation reads (TDispositionsplan::UpdateDerivedValues).
//
//   TDlgDispositionsplan Dlg(this);
//   if (Dlg.Execute(Plans.get())) ...   // posted
#include "database/ui/ubfwDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TbcxDBComboBox;
class TbcxDBEditBinding;

class TDlgDispositionsplan : public TbfwDataDialog
{
  Q_OBJECT
public:
  explicit TDlgDispositionsplan(QWidget *AParent = nullptr);

  void Load() override;
  bool Validate() override { return true; }
  bool Save() override;

  QGroupBox *gbAllgemein;
  QLineEdit *eBezeichnung;
  QLineEdit *eCode;
  QGroupBox *gbDisposition;
  TbcxDBComboBox *coIntervall;
  QLineEdit *eWerktage;
  QLineEdit *eWerktageAbend;
  QLineEdit *eWerktageNacht;
  QLineEdit *eSamstag;
  QLineEdit *eSonntag;
  QLabel *lOptionen;
  QCheckBox *chkBedarf;
  QCheckBox *chkAufwand;
  QCheckBox *chkEigenreinigung;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void Bind();

  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
  TDataSet *FBound = nullptr;
};
