#pragma once
// The dialog "Neues Dokument einfügen": what a new document row of a quote
// is — an empty text document or one of the report store's document
// templates — and its name.
//
//   ADataset->Append();                         // the main window's row
//   TDlgDocumentNew Dlg(this, &ReportStore);
//   if (Dlg.Execute(ADataset)) ADataset->Post(); else ADataset->Cancel();
#include "framework/ubfwAcceleratorManager.h"
#include "framework/ui/ubfwDialog.h"
#include "platform/data/dataMemTable.h"

class QLineEdit;
class QTreeView;
class TbfwReportDatabase;
class TDataSet;
class TDataSetItemModel;

class TDlgDocumentNew : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  // Values of ovpFkTyp.
  static constexpr int dtText = 1, dtReport = 3;
  // The longest name ovpBezeichnung holds.
  static constexpr int MaxNameLength = 50;

  // AReports may be null or inactive: then only "Leeres Dokument" is offered.
  explicit TDlgDocumentNew(QWidget *AParent = nullptr, TbfwReportDatabase *AReports = nullptr);

  // Fills the list and shows the dialog; on OK the current row of ADataset
  // (in insert or edit state) gets ovpFkTyp, for a report ovpText, and
  // ovpBezeichnung. True on OK.
  bool Execute(TDataSet *ADataset);
  // Fills the list (what Execute does before showing).
  void Prepare();
  // Writes the choice into ADataset's current row.
  void WriteTo(TDataSet &ADataset);

  static int ImageIndexOf(int ATyp);

  QLineEdit *eBezeichnung;
  QTreeView *tlDoc;
  TMemTable qData;

public Q_SLOTS:
  void btnOKClick() override;

private:
  void CurrentChanged();
  void AddRow(int AParent, const QString &AName, int ATyp, const QString &ATemplate);

  TbfwReportDatabase *FReports;
  TDataSetItemModel *FModel;
  TbfwAcceleratorManager FAccelerators;
};
