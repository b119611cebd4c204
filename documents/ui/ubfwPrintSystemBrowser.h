#pragma once
// The dialog "Auswertungen": the reports of a report store as a folder tree
// (folders first, then by name), reports hidden or needing a higher open
// state left out, empty folders pruned. OK only on a report; the check box
// "Optionen anzeigen" is the per-user option 8-1.
//
//   TbfwPrintSystemBrowserDialog D(Parent);
//   D.FMax_State = QuoteOpen ? 2 : DatabaseOpen ? 1 : 0;
//   if (D.Execute(*bfwPrintSystem().ReportDatabase())) ... D.FReportGID
#include "framework/ui/ubfwDialog.h"
#include "platform/data/dataMemTable.h"

#include <QUuid>

class QCheckBox;
class QTreeView;
class TDataSetItemModel;
class TbfwReportDatabase;

class TbfwPrintSystemBrowserDialog : public TbfwDialogOKCancel
{
  Q_OBJECT
public:
  explicit TbfwPrintSystemBrowserDialog(QWidget *AParent = nullptr);
  ~TbfwPrintSystemBrowserDialog() override;

  bool Execute(TbfwReportDatabase &AReportDatabase);

  int FMax_State = 0;
  QUuid FReportGID;

  QTreeView *tlReports;
  QCheckBox *chkOptions;
  TMemTable qReports;
  TDataSetItemModel *Model() const { return FModel; }
  // The row of a tree node in qReports.
  bool IsReport(const QModelIndex &AIndex) const;
  // Forgets the tree layout kept for this program run (tests).
  static void ResetSavedState();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void Fill(TbfwReportDatabase &AReportDatabase);
  void CurrentChanged();
  QModelIndex FindByName(const QString &APrefix, const QModelIndex &AFrom) const;

  TDataSetItemModel *FModel = nullptr;
  QString FSearch;
};
