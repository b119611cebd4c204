#pragma once
// The calculation program's print options: a filter by the five room-book
// groupings and the switch for room-book details.
//
//   SetRaumbuchGruppierungProvider([&] { return BL->GetBearbeitungsoption(kRaumbuchGruppierungOption); });
//   RegisterCalculationPrintOptions();   // once at start
#include "documents/ui/ubfwPrintOptions.h"

#include <QString>
#include <functional>

class TbcxDBComboBox;
class QCheckBox;

// The open contract's groupings as the option text "raumbuchgruppierung";
// empty (no grouping named) without a contract.
void SetRaumbuchGruppierungProvider(std::function<QString()> AProvider);

void RegisterCalculationPrintOptions();

// "filter-raumbuch-gruppierung": one combo per named grouping; values "1".."5".
class TpoFilter_Raumbuch_Gruppierung : public TbfwPrintOptionControl
{
  Q_OBJECT
public:
  using TbfwPrintOptionControl::TbfwPrintOptionControl;
  void CreateControl() override;
  void PrepareReport() override;
  void ValuesToControls() override;
  void ControlsToValues() override;
  TbcxDBComboBox *Combo(int ANumber) const { return FCombos[ANumber - 1]; }

private:
  TbcxDBComboBox *FCombos[5] = {};
};

// "option-raumbuch-details": a check box; value "c" is "-1" or "0".
class TpoOption_Raumbuch_Details : public TbfwPrintOptionControl
{
  Q_OBJECT
public:
  using TbfwPrintOptionControl::TbfwPrintOptionControl;
  void CreateControl() override;
  void PrepareReport() override;
  void ValuesToControls() override;
  void ControlsToValues() override;
  QCheckBox *CheckBox() const { return FCheck; }

private:
  QCheckBox *FCheck = nullptr;
};
