#pragma once
// The content of the page "Dispositionspläne": the open quote's deployment
// plans with their interval and executions per week, month or year. The
// counts are derived by the plan dialog, so the grid only shows them; a
// double click asks for the dialog (RecordDoubleClicked).
//
//   auto *P = new TOffertePageDispositionsplan(Session, Parent);
//   P->Refresh();
#include "mainwindow/ui/uOffertePageGrid.h"

class TOffertePageDispositionsplan : public TOfferteGridPage
{
  Q_OBJECT
public:
  explicit TOffertePageDispositionsplan(TOfferteSession &ASession, QWidget *AParent = nullptr);

  QTableView *gvDispositionsplan;

protected:
  TDataSet *DataSet() const override;
  QString KeyField() const override { return QStringLiteral("ObjektDispositionsplanID"); }
  std::vector<TColumnDef> Columns() const override;
  void ColumnsCreated() override;
};
