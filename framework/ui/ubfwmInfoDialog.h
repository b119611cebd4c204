#pragma once
// The product-information dialog "Info": manufacturer, product, copyright,
// the four version numbers and the program's icon, with "Updates..." to
// start the update program (result 4).
//
//   ShowProductInformation(this);   // starts the updater on "Updates..."
#include "framework/ui/ubfwDialog.h"

class QLabel;
class QPushButton;

class TbfwmInfoDialog : public TbfwDialogOK
{
  Q_OBJECT
public:
  // Modal result of "Updates...".
  static constexpr int mrUpdates = 4;

  explicit TbfwmInfoDialog(QWidget *AParent = nullptr);

  QLabel *imgIcon;
  QLabel *laProdukt;
  QLabel *laHersteller;
  QLabel *laVersion;
  QLabel *laCopyright;
  // Enabled only when the update program lies beside the program.
  QPushButton *btnUpdates;
};

// Shows the dialog and, on "Updates...", starts the update program at once.
// Returns the dialog's result.
int ShowProductInformation(QWidget *AOwner = nullptr);
