#pragma once
// "Richtleistungskorrektur": one area rule of a cleaning group's guideline
// correction (kind, area threshold, factor) with a summary in words.
//
//   TRichtleistungskorrekturEintrag &Rule = Rules.Add();
//   TDlgRichtleistungskorrektur Dlg(this);
//   Dlg.SetBeispielRichtleistung(120);
//   if (!Dlg.Execute(Rule)) Rules.Delete(Rules.Count() - 1);
#include "calculation/uRichtleistungskorrektur.h"
#include "framework/ui/ubfwDialog.h"

class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;

class TDlgRichtleistungskorrektur : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgRichtleistungskorrektur(QWidget *AParent = nullptr);

  // The guideline the summary takes as its example; 0 stands for 100.
  double BeispielRichtleistung() const { return FBeispielRichtleistung; }
  void SetBeispielRichtleistung(double AValue) { FBeispielRichtleistung = AValue; }

  // Offers the kinds of which the other rules leave a place (refuses with a
  // message when there is none), shows the rule and, on OK, takes over kind,
  // area and factor and marks the rule confirmed. False leaves it unchanged.
  bool Execute(TRichtleistungskorrekturEintrag &AItem);

  QComboBox *coRegel;
  QDoubleSpinBox *eFlaeche;
  QDoubleSpinBox *seFaktor;
  QPlainTextEdit *mZusammenfassung;

private:
  void UpdateZusammenfassung();

  double FBeispielRichtleistung = 0.0;
};
