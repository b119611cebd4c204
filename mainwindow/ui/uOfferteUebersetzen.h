#pragma once
// The dialog "Übersetzen": the source and the target language of a quote's
// translation, each one of "de", "fr", "en", "it" (the memory's language codes).
//
//   TDlgOfferteUebersetzen Dlg(Window);
//   if (Dlg.Execute())
//     Translate(..., Dlg.LanguageFrom(), Dlg.LanguageTo());
#include "framework/ui/ubfwDialog.h"

class QComboBox;
class QLabel;

class TDlgOfferteUebersetzen : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgOfferteUebersetzen(QWidget *AParent = nullptr);

  // Shows the dialog; true on OK.
  bool Execute();
  // The selected language codes.
  QString LanguageFrom() const;
  QString LanguageTo() const;

  QLabel *laVon;
  QLabel *laNach;
  QComboBox *coVon;
  QComboBox *coNach;
};
