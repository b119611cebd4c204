/*
 * Fills the function slots of a TOfferteDialoge with lambdas: the translation language dialog,
 * translating a contract through the controller's data module, starting remote support, and the
 * consultation request dialog. The lambdas capture the owner pointer by value and the controller
 * by reference, so both must outlive the installed functions.
 */
#include "mainwindow/ui/uOfferteExtras.h"

#include "calculation/uRemoteSupport.h"
#include "calculation/ui/uBeratungsanfrageStarten.h"
#include "database/ubfwDataModule.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteDialoge.h"
#include "mainwindow/uOfferteTranslate.h"
#include "mainwindow/ui/uOfferteUebersetzen.h"

void InstallOfferteExtrasDialoge(TOfferteDialoge &ADialoge, TOfferteController &AController, QWidget *AOwner)
{
  ADialoge.Uebersetzen = [AOwner](QString &ASource, QString &ATarget) {
    TDlgOfferteUebersetzen Dlg(AOwner);
    if (!Dlg.Execute())
      return false;
    ASource = Dlg.LanguageFrom();
    ATarget = Dlg.LanguageTo();
    return true;
  };
  ADialoge.Translate = [&AController](int AContract, const QString &ASource, const QString &ATarget,
                                      QString &AError) {
    TbfwDataModule *Data = AController.DataModule();
    // Without a data module the translation fails and AError is left unchanged.
    if (!Data)
      return false;
    TOfferteTranslate T;
    if (T.Translate(*Data, AContract, ASource, ATarget))
      return true;
    AError = T.LastError();
    return false;
  };
  ADialoge.RemoteSupport = [] { StartRemoteSupport(true); };
  ADialoge.Beratung = [AOwner] {
    TDlgBeratungsanfrageStarten Dlg(AOwner);
    Dlg.Execute();
  };
}
