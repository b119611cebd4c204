#pragma once
// "Materialdatenbank durchsuchen": the articles of every registered extension
// file in a grid with a search field. The files are read by a one-shot
// timer, so the dialog is already visible while they load. A file that
// cannot be read is skipped and named in one warning afterwards.
//
//   TDlgRessourceMaterialDatenbankDurchsuchen Dlg(Data, this);   // Data: the resource types
//   if (Dlg.Execute()) Use(Dlg.qData);                          // the chosen article is current
#include "framework/ui/ubfwDialog.h"
#include "calculation/uMaterialDatenbank.h"
#include "platform/data/dataMemTable.h"

#include <QStringList>

class QLineEdit;
class QTableView;
class QTimer;
class TDataSetItemModel;
class TbfwDataModule;

class TDlgRessourceMaterialDatenbankDurchsuchen : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TDlgRessourceMaterialDatenbankDurchsuchen(TbfwDataModule *AData, QWidget *AParent = nullptr);
  ~TDlgRessourceMaterialDatenbankDurchsuchen() override;

  // Shows the dialog modally; true on OK with the chosen article current.
  bool Execute();

  TMemTable qData;
  QLineEdit *eSearch;
  QTableView *gridDataView;
  QTimer *tmStart;
  TDataSetItemModel *FModel;

  // The files that could not be read at the last load.
  QStringList FailedFiles() const { return FFailed; }

public Q_SLOTS:
  void tmStartTimer();
  void eSearchPropertiesChange();
  void gridDataViewDblClick(const QModelIndex &AIndex);
  void btnOKClick() override;

protected:
  void showEvent(QShowEvent *AEvent) override;

private:
  void FormCreate(TbfwDataModule *AData);
  void LoadMaterials();
  void SyncCurrent();

  QStringList FFailed;
  TMaterialSuche FSuche{QString()}; // taken apart once per search text
  bool FLoaded = false;
};
