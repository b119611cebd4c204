#pragma once
// The wizard "Neues Objekt erstellen": choose a template (or none), enter
// the site and customer, the hourly rate and the options, and finish. The
// pages show TOfferteNeuLogik, which holds the list, the rules and the
// finish; the main window opens ResultID afterwards.
//
//   TDlgOfferteNeu Dlg(Data, Controller.TemplateFile(), this);
//   Dlg.Logik().ResourceFile = Services.ResourceFile();
//   if (Dlg.Execute()) Session.OpenQuote(Dlg.ResultID());
#include "calculation/uOfferteNeuLogik.h"
#include "framework/ui/ubcxNumberEdit.h"
#include "framework/ui/ubfwDialogWizard.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QTreeView;
class TBCDBSpinner;
class TbcxDBComboBox;
class TOfferteNeuVorlagenModel;

class TDlgOfferteNeu : public TbfwDialogWizard
{
  Q_OBJECT
public:
  TDlgOfferteNeu(TbfwDataModule &AData, bool ATemplateDatabase, QWidget *AParent = nullptr);
  ~TDlgOfferteNeu() override;

  TOfferteNeuLogik &Logik() { return FLogik; }
  int ResultID() const { return FLogik.ResultID(); }

  // Loads the template list once and shows its expansion and focus.
  void LoadList();

  TbfwWizardPage *stepDetails;
  TbfwWizardPage *stepStundensatz;
  TbfwWizardPage *stepFinish;
  QTreeView *tvVorlagen;
  QCheckBox *chkKeineVorlage;
  QCheckBox *chkEigeneVorlage;
  QPushButton *btnVorlageInfo;
  QGroupBox *gbObjekt;
  QLabel *laAdresse;
  QLineEdit *eAdresse;
  QLabel *laPLZOrt;
  QLineEdit *ePLZOrt;
  QLineEdit *eBezeichnung;
  QDateEdit *eDatum;
  QGroupBox *gbKunde;
  TBCDBSpinner *spKunde;
  QPushButton *btnKundeWaehlen;
  QPushButton *btnKundeNeu;
  TbcxDBComboBox *coAnsprechperson;
  TbcxNumberSpinBox *eStundensatz;
  QCheckBox *chkRichtleistungen;
  QCheckBox *chkKontrollreinigung;
  QRadioButton *rbRaumbuch;
  QRadioButton *rbPauschalbetrag;
  TbcxNumberSpinBox *ePauschalbetrag;
  QRadioButton *rbPauschalstunden;
  TbcxNumberSpinBox *ePauschalstunden;
  QPlainTextEdit *mSummary;
  QTimer *tmLoad;

protected:
  void BeforePageShow(TbfwWizardPage *APage) override;
  void AfterPageShow(TbfwWizardPage *APage) override;
  void PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward, bool &ACancel) override;
  bool DoFinish() override;

private:
  void CreateVorlagePage();
  void CreateDetailsPage();
  void CreateStundensatzPage();
  void CurrentRowChanged();
  void ApplyExpansion();
  void KeineVorlageChanged(bool AChecked);
  void KundeChanged();
  void FillAnsprechpersonen();
  void NeuerKunde();
  void StoreDetails();
  void StoreStundensatz();
  void ShowStundensatz();
  void MethodeChanged();

  TOfferteNeuLogik FLogik;
  TOfferteNeuVorlagenModel *FModel = nullptr;
  bool FFilling = false;
};
