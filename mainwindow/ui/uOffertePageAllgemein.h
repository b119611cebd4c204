#pragma once
// The content of the page "Kalkulation": the contract's and the site's
// fields in layout items (a caption label with its editor), the status and
// calculation-method combos. The quote binds the editors to its datasets.
//
//   auto *P = new TOffertePageAllgemein(Parent);
//   P->AddAccelerators(Group);   // before the window applies the letters
//   P->coStatus->currentData();  // 10 "Aktiv", 21 "Inaktiv"
#include <QWidget>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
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
  QDateEdit *eDatum;
  QComboBox *coStatus;
  QLineEdit *eAdresse;
  QLineEdit *eOrt;
  QLineEdit *eTitel;
  QLineEdit *eKunde;
  QComboBox *coAnsprechperson;
  QLineEdit *eStundensatz;
  QComboBox *coBerechnungsmethode;
  QLineEdit *ePauschalBetrag;
  QLineEdit *ePauschalAufwand;
};
