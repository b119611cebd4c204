#pragma once
// "Leistung": a guideline performance or the effort in the sample room of
// 20 m2, opened from a cell button of the activity grid.
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwDialog.h"

class QLabel;
class QLineEdit;
class QRadioButton;

class TDlgLeistungBerechnen : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgLeistungBerechnen(QWidget *AParent = nullptr);

  // Shows the dialog modally; the result is the modal result.
  int Execute() { return ShowModal(); }
  // The count typed in "Anzahl", at least 1 (an empty box counts once).
  int Anzahl() const;

  QRadioButton *rbRichtleistung;
  TbcxNumberSpinBox *eRichtleistung;
  QRadioButton *rbMusteraufwand;
  QLineEdit *eAnzahl;
  QLabel *lAnzahl;
  QLineEdit *eMusteraufwand;
  QLabel *lMusteraufwand;
  QLabel *lTotalaufwand;
  QLineEdit *eTotalaufwand;
};
