#pragma once
// The contract page "Variablen" (category "Objekt", shown while a quote is
// open): the contract's own variables for documents and reports, grouped by
// category, with the commands "Neue Variable...", "Bearbeiten" and
// "Löschen...", and the option that turns variables on. TDlgVariable edits
// one definition. The page works on a copy that Save writes back in one
// transaction with the option.
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsVariablen>(ofoDocumentOpen, -1, 90);
#include "calculation/ui/uDlgDataDialog.h"
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwOptionsFrame.h"

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableView;
class TBCSyncDataset;
class TDataSetItemModel;
class TbcxDBComboBox;
class TbcxDBEditBinding;

class TDlgVariable : public TDlgDataDialog
{
  Q_OBJECT
public:
  explicit TDlgVariable(QWidget *AParent = nullptr);

  void Load() override;
  // The ID must be an XML name, unique in the contract without regard to
  // case: reports get the variable under it.
  bool Validate() override;
  bool Save() override;

  QLineEdit *eID;
  QLineEdit *eBezeichnung;
  TbcxDBComboBox *coDatentyp;
  QLineEdit *eEinheit;
  QLineEdit *eFormat;
  QComboBox *coKategorie;
  TbcxDBComboBox *coFunktion;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  TbfwAcceleratorManager FAccelerators;
  QList<TbcxDBEditBinding *> FBindings;
  TDataSet *FBound = nullptr;
};

class TfraOptionsVariablen : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsVariablen(QWidget *AOwner = nullptr);
  ~TfraOptionsVariablen() override;

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  // 1 when writing failed (the user was told; the dialog stays open).
  int Save() override;

  QCheckBox *chkAktiv;
  QGroupBox *lgEinstellungen;
  QTableView *gridDataset;
  QAction *mbEinfuegen;
  QAction *mbBearbeiten;
  QAction *mbLoeschen;

  TBCSyncDataset *SyncDataset() const { return FSyncDataset.get(); }

public Q_SLOTS:
  void chkAktivPropertiesEditValueChanged();
  void mbEinfuegenClick(QAction *ASender);

private:
  // The grid's focused data row becomes the copy's current row; false when
  // there is none.
  bool GotoFocused();

  std::unique_ptr<TDataSet> FDataset;
  std::unique_ptr<TBCSyncDataset> FSyncDataset;
  std::unique_ptr<TDataSetItemModel> FModel;
};
