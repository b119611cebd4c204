#pragma once
// "Reinigungsgruppe": one cleaning group of the open contract with its
// guideline performances, corrections, factors and, on the page
// "Leistungsverzeichnis", its service list (which activity is done by
// which deployment plan). The rules live in TReinigungsgruppePresenter;
// this dialog lays out the controls and forwards to it.
//
//   TDlgReinigungsgruppe Dlg(Access, Vertrag, Plaene, {RLBerechnen, KRAktiv}, this);
//   if (Dlg.Execute(Gruppen)) ...   // saved; the service list with it
#include "calculation/ui/uDlgDataDialog.h"
#include "calculation/uReinigungsgruppePresenter.h"
#include "framework/ubfwAcceleratorManager.h"

#include <QList>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class TbcxDBComboBox;
class TbcxDBEditBinding;
class TDataSetItemModel;

class TDlgReinigungsgruppe : public TDlgDataDialog
{
  Q_OBJECT
public:
  TDlgReinigungsgruppe(TCalcDataAccess &AData, TDataSet &AVertrag, TDataSet &APlaene,
                       TReinigungsgruppeOptionen AOptionen, QWidget *AParent = nullptr);
  ~TDlgReinigungsgruppe() override;

  void Load() override;
  bool Save() override;

  TReinigungsgruppePresenter *Presenter() const { return FPresenter.get(); }

  QLineEdit *eNr;
  QLineEdit *eBezeichnung;
  QComboBox *coStandardDispoQ1;
  QComboBox *coKategorie;
  TbcxDBComboBox *coFlaechentyp;
  QGroupBox *lgRichtleistungen;
  std::array<QLabel *, 5> lcBT{};
  std::array<QLineEdit *, 5> eBT{};
  QGroupBox *lgBerechneteRichtleistungen;
  std::array<QLabel *, 5> lcaBT{};
  std::array<QLineEdit *, 5> eaBT{};
  QLabel *lcBerechnung;
  TbcxDBComboBox *coBerechnungsmodus;
  QPushButton *btnBerechnen;
  QPushButton *btnUebernehmen;
  QGroupBox *lgRichtleistungskorrektur;
  QCheckBox *chkKorrektur;
  QTreeWidget *lvRichtleistungskorrektur;
  QPushButton *btnRKAdd;
  QPushButton *btnRKEdit;
  QPushButton *btnRKDel;
  QGroupBox *lgDispoFaktor;
  std::array<QLabel *, 3> lcDispoGruppeFaktor{};
  std::array<QLineEdit *, 3> eDispoGruppeFaktor{};
  QWidget *lcFaktorKR;
  QLabel *lKontrollreinigung;
  QLineEdit *eKontrollreinigungFaktor;
  QCheckBox *chkKRStandard;

  QWidget *tabLeistungsverzeichnis;
  QCheckBox *chkLVUsed;
  QCheckBox *chkRessourcen;
  QCheckBox *chkLeistungUebersteuern;
  QTableView *gridLV;

  // The grid's view columns (-1 when missing).
  int ColumnOf(const QString &AFieldName) const;

public Q_SLOTS:
  void btnRichtleistungenBerechnenClick();
  void btnRKAddClick();
  void btnRKDelClick();
  void chkKorrekturPropertiesChange();
  void chkKRStandardPropertiesChange(bool AByUser);
  void chkLeistungUebersteuernClick();
  void chkLVUsedPropertiesChange();
  void chkRessourcenClick(bool AByUser);

private:
  void Bind();
  void BuildGrid();
  void UpdateCaptions();
  void UpdateKorrekturListe();
  void UpdateLVFilter();
  void SetLVGeaendert(bool AValue);
  void ShowFailure();
  void ExpandAndFocus();
  void EditKorrektur(int AData, bool ANew);

  TCalcDataAccess &FData;
  TDataSet &FVertrag;
  TDataSet &FPlaene;
  TReinigungsgruppeOptionen FOptionen;
  std::unique_ptr<TReinigungsgruppePresenter> FPresenter;
  std::unique_ptr<TDataSetItemModel> FModel;
  QList<TbcxDBEditBinding *> FBindings;
  TDataSet *FBound = nullptr;
  TbfwAcceleratorManager FAccelerators;
  TReinigungsgruppeAnzeige FAnzeige;
};
