#pragma once
// What the dialog "Daten aus Vorlage übernehmen" does without its window:
// the list of template calculations, and writing the chosen parts of one
// into the open calculation through the calculation copier in replace mode.
//
//   TDatenUebernehmen Logic(Data);
//   Logic.Load(OpenContract, ShiftHeld);
//   ... Logic.Templates()[i].Text ...
//   if (Logic.TakeOver(i, {ccdDokumente})) accept();
#include "database/uCopyCalculation.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

class TbfwDataModule;

class TDatenUebernehmen
{
public:
  struct TVorlage
  {
    QVariant Value; // the contract key; Null for "keine"
    QString Text;
  };

  explicit TDatenUebernehmen(TbfwDataModule &AData) : FData(AData) {}

  // The check list's entries: text and the part it stands for.
  static const std::vector<std::pair<QString, TCopyCalculationDataItem>> &Items();
  static QString ConfirmationText();

  // Template calculations other than AObjektVertragID; with AAll every other
  // calculation. "keine" without a value when there is none.
  void Load(int AObjektVertragID, bool AAll);
  const std::vector<TVorlage> &Templates() const { return FTemplates; }
  bool CanTakeOver(int AIndex) const;

  // The OK handler: nothing chosen keeps the dialog open silently; asks for
  // confirmation; copies. True when the dialog closes with OK; a failed copy
  // is reported and changes nothing.
  bool TakeOver(int ATemplateIndex, const TCopyCalculationDataItems &AItems);

  int ObjektVertragID() const { return FObjektVertragID; }
  // The parts taken over by the last TakeOver.
  TCopyCalculationDataItems DataItems;
  QString LastError;

private:
  TbfwDataModule &FData;
  int FObjektVertragID = 0;
  std::vector<TVorlage> FTemplates;
};
