#pragma once
// The wizard "Raumdaten importieren": pages over TImportRaumbuch, which
// holds the logic and the memory tables.
//
//   TDlgImportRaumbuch D(this);
//   D.Import().Arbeitspositionen = &Session.qRaumdaten(); ... ObjektVertragID, DataModule
//   if (D.Execute()) Session.SaveRecord();
//
// Tests answer the open dialog through OpenFileHook.
#include "calculation/uImportRaumbuch.h"
#include "framework/ui/ubfwDialogWizard.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableView;
class QToolButton;
class TDataSetItemModel;

class TDlgImportRaumbuch : public TbfwDialogWizard
{
  Q_OBJECT
public:
  explicit TDlgImportRaumbuch(QWidget *AParent = nullptr);
  ~TDlgImportRaumbuch() override;

  TImportRaumbuch &Import() { return FImport; }

  // The open dialog; returns the chosen file, empty when cancelled.
  static std::function<QString(QWidget *AOwner)> &OpenFileHook();
  static QString FileFilter();

  TbfwWizardPage *stepVorschau;
  TbfwWizardPage *stepFelder;
  TbfwWizardPage *stepUmwandlung;
  TbfwWizardPage *stepFinish;
  QLineEdit *eDatei;
  QToolButton *btnDateiSuchen;
  QPushButton *btnDateiWahl;
  QTableView *gridVorschau;
  QCheckBox *chkErsteZeileSpaltennamen;
  QLabel *laSheet;
  QComboBox *coSheet;
  QTableView *gridFelder;
  QTabWidget *pagesUmwandlung;
  QTableView *gridBodenbelag;
  QTableView *gridDispo;
  QTableView *gridRG;
  QPlainTextEdit *mSummary;
  QProgressBar *pbImport;

public Q_SLOTS:
  void eDateiPropertiesButtonClick();
  void btnDateiWahlClick();
  void chkErsteZeileSpaltennamenPropertiesChange();
  void coSheetPropertiesChange();
  void pagesUmwandlungChange(int AIndex);

protected:
  void PageChanging(TbfwWizardPage *ACurrentPage, TbfwWizardPage *&ANewPage, bool AForward, bool &ACancel) override;
  bool CanFinish() override;
  bool DoFinish() override;
  void showEvent(QShowEvent *AEvent) override;

private:
  void FormShow();
  void ReadFile();
  void ShowSheets();
  void ShowConversions();
  QTableView *NewGrid(QWidget *AParent, const QString &AName);
  void BindConversionGrid(QTableView *AGrid, TMemTable &ATable, const QString &ACaption, TDataSet *ALookup,
                          const char *AKey, const char *AText);

  TImportRaumbuch FImport;
  std::unique_ptr<TDataSetItemModel> FVorschauModel, FFelderModel, FBelagModel, FDispoModel, FRGModel;
  QTableView *FTabGrid = nullptr; // the grid of the tab shown last
  bool FFillingSheets = false;
  bool FShown = false;
};
