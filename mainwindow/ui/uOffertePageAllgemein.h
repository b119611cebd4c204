#pragma once
// The content of the page "Kalkulation": the contract's and the site's
// fields in layout items (a caption label with its editor), the status and
// calculation-method combos. BindQuote binds the editors to the open
// quote's contract and site and follows its captions.
//
//   auto *P = new TOffertePageAllgemein(Parent);
//   P->AddAccelerators(Group);   // before the window applies the letters
//   P->BindQuote(&Session);      // editors follow every quote it opens
//   P->coStatus->Value();        // 10 "Aktiv", 21 "Inaktiv"
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TbcxDBComboBox;
class TbcxDBDateEdit;
class TbcxDBEditBinding;
class TbfwAcceleratorManagerGroup;
class TOfferteSession;

class TOffertePageAllgemein : public QWidget
{
  Q_OBJECT
public:
  explicit TOffertePageAllgemein(QWidget *AParent = nullptr);

  // The layout items' captions (priority normal, accelerator and colon).
  void AddAccelerators(TbfwAcceleratorManagerGroup *AGroup);
  ~TOffertePageAllgemein() override;

  // The editors show the contract and site of the quote ASession opens;
  // null unbinds them.
  void BindQuote(TOfferteSession *ASession);
  // The captions were set anew (plain, without letters and colons): the
  // owner of the accelerators applies them again.
  std::function<void()> OnCaptionsChanged;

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
  QLineEdit *eKunde; // a TBCDBSpinner on the site's FkVerwaltung
  QToolButton *icKunde;
  QComboBox *coAnsprechperson;
  QLineEdit *eStundensatz;
  TbcxDBComboBox *coBerechnungsmethode;
  QLineEdit *ePauschalBetrag;
  QLineEdit *ePauschalAufwand;

private:
  void Bind(bool AOpen);
  void ShowCaptions();

  QPointer<TOfferteSession> FSession;
  // Children of their editors; bound while a quote is loaded.
  QList<TbcxDBEditBinding *> FBindings;
  QHash<QLabel *, QString> FCaptions; // the plain caption of each layout item
};
