#pragma once
// The wizard "Transfer": a calculation out of the open database into a
// transfer file or an e-mail, or from a transfer file into the open
// database. Pages: the kind, the file, the parts to export, the customer of
// an import, and the finish page, whose memo shows the transfer's status
// lines while it runs on the progress worker.
//
//   TDlgTransfer D(Data, this);
//   D.SetActiveObjektVertragID(Key);            // 0: only the import is offered
//   if (D.Execute() && D.TransferDefinition().Direction == dtImport)
//     OpenQuote(D.ResultObjektVertragID());
//
// Tests answer the file dialogs through FileDialogHook and see the folder
// display through ShowFolderHook.
#include "database/uTransfer.h"
#include "framework/ui/ubfwDialogWizard.h"

#include <functional>
#include <memory>

class QPlainTextEdit;
class QLineEdit;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TbfwDataModule;
class TDataSetItemModel;
class TMemTable;

class TDlgTransfer : public TbfwDialogWizard
{
  Q_OBJECT
public:
  explicit TDlgTransfer(TbfwDataModule &AData, QWidget *AParent = nullptr);
  ~TDlgTransfer() override;

  // Set before Execute; 0 when no calculation is selected.
  int ActiveObjektVertragID() const { return FActiveObjektVertragID; }
  void SetActiveObjektVertragID(int AValue) { FActiveObjektVertragID = AValue; }
  int ResultObjektVertragID() const { return FResultObjektVertragID; }
  // The definition of the kind chosen on the first page.
  const TTransferDefinition &TransferDefinition() const { return FTransferDefinition; }
  // The settings row the pages fill and the transfer reads.
  TMemTable &qField() const { return *FSettings; }
  // The transfer of the chosen kind; null before the first page is left.
  TTransfer *Transfer() const { return FTransfer.get(); }

  // "ObjektVertragNr - Adresse, PLZOrt" of the active calculation.
  QString Description() const { return FDescription; }

  // A save (ASave) or open dialog starting in AFolder; the chosen file,
  // empty when cancelled.
  using TFileDialog = std::function<QString(QWidget *AOwner, bool ASave, const QString &AFolder,
                                            const QString &AFilter)>;
  static TFileDialog &FileDialogHook();
  static std::function<void(const QString &AFile)> &ShowFolderHook();
  static QString FileFilter();

  TbfwWizardPage *stepDatei;
  TbfwWizardPage *stepDaten;
  TbfwWizardPage *stepKunde;
  TbfwWizardPage *stepFinish;
  QTreeWidget *lvTransferArt;
  QLineEdit *eDateiname;
  QPushButton *btnDurchsuchen;
  QTreeView *tlOptionen;
  QPushButton *btnAlle;
  QPushButton *btnKeine;
  QTableView *gridKunden;
  QPlainTextEdit *mInfo;

  // The kinds listed, in the order shown (file export, mail export, file
  // import; the exports only with an active calculation).
  QList<QTreeWidgetItem *> KindItems() const;
  // The option tree's value of AKey ("Ja", "Nein", a choice; empty for a
  // group or an unknown key), and setting it as the editor would.
  QString OptionValue(const QString &AKey) const;
  void SetOptionValue(const QString &AKey, const QString &AValue);

public Q_SLOTS:
  void btnDurchsuchenClick();
  void btnAlleClick();
  void btnKeineClick();

  void reject() override;

protected:
  void BeforePageShow(TbfwWizardPage *APage) override;
  void AfterPageShow(TbfwWizardPage *APage) override;
  void PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward, bool &ACancel) override;
  bool DoFinish() override;
  void showEvent(QShowEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void FormShow();
  void FillKinds();
  int SelectedKind() const;
  void KindChanged();
  void CreateTransfer();
  bool PageInSteps(TbfwWizardPage *APage) const;
  bool LeaveFilePage();
  void EnterFilePage();
  void FillOptions();
  void ApplyAll(bool AAll);
  void WriteOptions();
  void LoadCustomers();
  int SelectedPersonID() const;
  QString Setting(const QString &AName) const;
  void SetSetting(const QString &AName, const QString &AValue);
  QStandardItem *OptionItem(const QString &AKey) const;

  TbfwDataModule &FData;
  std::unique_ptr<TMemTable> FSettings;
  std::unique_ptr<TTransfer> FTransfer;
  TTransferDefinition FTransferDefinition;
  QList<TTransferOption> FOptions;
  QStandardItemModel *FOptionsModel;
  std::unique_ptr<TDataSet> FKunden;
  std::unique_ptr<TDataSetItemModel> FKundenModel;
  QTreeWidgetItem *FExportGroup = nullptr;
  QTreeWidgetItem *FImportGroup = nullptr;
  QString FDescription;
  int FActiveObjektVertragID = 0;
  int FResultObjektVertragID = 0;
  int FCreatedKind = -1;
  bool FShown = false;
  bool FRunning = false;
};
