#pragma once
// One resource of the contract (a row of tObjektVertragRessource): code,
// name, type, performance as a guideline or as minutes in the sample room,
// costs, and the product. "Produkt wählen" takes code, name, type and
// product text from an article of the material search; the price stays.
//
//   TDlgRessource Dlg(Data, this);   // Data: the resource types and the search's types
//   if (Dlg.Execute(Resources)) ... // posted into Resources
#include "calculation/ui/uDlgDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TbfwDataModule;

class TDlgRessource : public TDlgDataDialog
{
  Q_OBJECT
public:
  explicit TDlgRessource(TbfwDataModule *AData, QWidget *AParent = nullptr);

  void Load() override;
  bool Validate() override;
  bool Save() override;

  QLineEdit *eCode;
  QLineEdit *eBezeichnung;
  TbcxDBComboBox *coTyp;
  QLineEdit *eRichtleistung;
  QLineEdit *eAufwand;
  QLineEdit *eAmortisation;
  QLineEdit *eAmortisationJahre;
  QLineEdit *eWartung;
  QLineEdit *eVerbrauch;
  QLineEdit *eProdukt;
  QPushButton *btnProduct;

public Q_SLOTS:
  void btnProductClick();
  void eRichtleistungExit();

protected:
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FormCreate();
  void FormShow();
  // The guideline is open only while the minutes are Null and the other way
  // round; a row that holds both (older data) keeps both open, so either
  // can be cleared.
  void UpdateLeistung();
  void Bind();

  struct TNumber
  {
    QLineEdit *Edit;
    QString Caption;
    bool Integer;
  };
  TbfwDataModule *FData;
  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
  QList<TNumber> FNumbers;
  TDataSet *FBound = nullptr;
};
