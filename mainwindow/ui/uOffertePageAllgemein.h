#pragma once
// The content of the page "Kalkulation": the contract's and the site's
// fields in layout items (a caption label with its editor), the status and
// calculation-method combos. The quote binds the editors to its datasets.
//
//   auto *P = new TOffertePageAllgemein(Parent);
//   P->AddAccelerators(Group);   // before the window applies the letters
//   P->coStatus->Value();        // 10 "Aktiv", 21 "Inaktiv"
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TbcxDBComboBox;
class TbcxDBDateEdit;
class TbfwAcceleratorManagerGroup;

class TOffertePageAllgemein : public QWidget
{
  Q_OBJECT
public:
  explicit TOffertePageAllgemein(QWidget *AParent = nullptr);

  // The layout items' captions (priority normal, accelerator and colon).
  void AddAccelerators(TbfwAcceleratorManagerGroup *AGroup);

  QGroupBox *lgKalkulation;
  QGroupBox *lgObjekt;
  QGroupBox *liKunde;
  QGroupBox *lgBerechnung;

  QLabel *liNr;
  QLabel *liBezeichnung;
  QLabel *liDatum;
  QLabel *liStatus;
  QLabel *liAdr;
  QLabel *liOrt;
  QLabel *liTitel;
  QLabel *liKName;
  QLabel *liAnsprechperson;
  QLabel *liStundensatz;
  QLabel *liBerechnungMethode;
  QLabel *liPauschalbetrag;
  QLabel *liPauschalAufwand;

  QLineEdit *eNr;
  QLineEdit *eBezeichnung;
  TbcxDBDateEdit *eDatum;
  TbcxDBComboBox *coStatus;
  QLineEdit *eAdresse;
  QLineEdit *eOrt;
  QLineEdit *eTitel;
  QLineEdit *eKunde;
  QComboBox *coAnsprechperson;
  QLineEdit *eStundensatz;
  TbcxDBComboBox *coBerechnungsmethode;
  QLineEdit *ePauschalBetrag;
  QLineEdit *ePauschalAufwand;
};
