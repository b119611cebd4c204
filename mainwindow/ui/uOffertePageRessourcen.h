#pragma once
// The content of the page "Ressourcen: Maschinen, Geräte, Material": the
// open quote's resources with their type (named by tRessourceTyp), costs
// and performance. They are edited in the resource dialog; a double click
// asks for it (RecordDoubleClicked).
//
//   auto *P = new TOffertePageRessourcen(Session, Parent);
//   P->Refresh();
#include "mainwindow/ui/uOffertePageGrid.h"

class TOffertePageRessourcen : public TOfferteGridPage
{
  Q_OBJECT
public:
  explicit TOffertePageRessourcen(TOfferteSession &ASession, QWidget *AParent = nullptr);

  QTableView *gvRessourcen;

protected:
  TDataSet *DataSet() const override;
  QString KeyField() const override { return QStringLiteral("resID"); }
  std::vector<TColumnDef> Columns() const override;
  void ColumnsCreated() override;
};
