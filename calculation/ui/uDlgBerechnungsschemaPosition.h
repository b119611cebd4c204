#pragma once
// The two dialogs of a calculation-scheme position (a row of
// tObjektVertragBerechnungsschemaPos):
// - TDlgBerechnungsschemaPosition ("Position") defines it completely: name,
//   type, text, what it evaluates, how its quantity is calculated (basis,
//   quantity, factor, interval, guideline) and its unit price.
// - TDlgBerechnungsschemaPositionDefinitionEditor ("Berechnung bearbeiten")
//   changes only the values the position calculates with.
//
//   TDlgBerechnungsschemaPosition Dlg(Data, ContractId, this);
//   if (Dlg.Execute(Positions)) ...   // posted into Positions
//   if (TDlgBerechnungsschemaPositionDefinitionEditor::CanShow(Query.get())) { ... Execute(Query.get()) ... }
#include "calculation/ui/uDlgDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TbfwDataModule;

class TDlgBerechnungsschemaPosition : public TDlgDataDialog
{
  Q_OBJECT
public:
  TDlgBerechnungsschemaPosition(TbfwDataModule *AData, int AObjektVertragID, QWidget *AParent = nullptr);

  void Load() override;
  bool Save() override;

  // Page "Allgemein".
  QPlainTextEdit *eBezeichnung;
  TbcxDBComboBox *coTyp;
  QPlainTextEdit *eText;
  QCheckBox *chkAuswertenAufwand;
  QCheckBox *chkAuswertenTotal;
  QCheckBox *chkAuswertenBenutzerdefiniert1;
  QCheckBox *chkAuswertenBenutzerdefiniert2;
  QCheckBox *chkAuswertenBeschreibung;
  // Page "Berechnung".
  QWidget *tabBerechnung;
  QCheckBox *chkBerechnungBasis;
  QCheckBox *chkBerechnungMenge;
  QCheckBox *chkBerechnungFaktor;
  QCheckBox *chkBerechnungIntervall;
  QCheckBox *chkBerechnungRichtleistung;
  TbcxDBComboBox *coBasis1;
  TbcxDBComboBox *coBasis2;
  TbcxDBComboBox *coBasis3;
  QLineEdit *eMenge;
  QLineEdit *eMengeEinheit;
  QLineEdit *eFaktor;
  QCheckBox *chkFaktorArt;
  TbcxDBComboBox *coIntervall;
  QLineEdit *eRichtleistung;
  QCheckBox *chkBerechnungEinzelpreis;
  QLineEdit *eEinzelpreis;
  // Offered, but stored nowhere.
  QCheckBox *chkBerechnungStundensatz;

  // The six calculation boxes in the order of their bits, and the five
  // evaluation boxes.
  QList<QCheckBox *> BerechnungBoxes() const;
  QList<QCheckBox *> AuswertenBoxes() const;

public Q_SLOTS:
  void HandleControlStateUpdate(QObject *ASender);

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void Bind();

  TbfwDataModule *FData;
  int FObjektVertragID;
  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
  TDataSet *FBound = nullptr;
};

class TDlgBerechnungsschemaPositionDefinitionEditor : public TDlgDataDialog
{
  Q_OBJECT
public:
  TDlgBerechnungsschemaPositionDefinitionEditor(TbfwDataModule *AData, int AObjektVertragID, QWidget *AParent = nullptr);

  // The current row of ADataset calculates with a quantity, factor,
  // interval or guideline.
  static bool CanShow(TDataSet *ADataset);

  void Load() override;
  bool Save() override;

  QGroupBox *lgBerechnung;
  QWidget *liMenge;
  QWidget *liFaktor;
  QWidget *liIntervall;
  QWidget *liRichtleistung;
  QLineEdit *eMenge;
  QLineEdit *eFaktor;
  TbcxDBComboBox *coIntervall;
  QLineEdit *eRichtleistung;

  // The first visible of the four editors; null when none is.
  QWidget *FirstEditor() const;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  TbfwDataModule *FData;
  int FObjektVertragID;
  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
};
