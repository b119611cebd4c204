#pragma once
// The content of the page "Bodenbeläge": the open quote's floor coverings,
// edited in the grid. The type column offers the contract's floor types
// (named by Belagstyp1..5); "Neu" appends a row and opens its "Bezeichnung",
// and Escape there, while the name is still empty, takes the row back.
//
//   auto *P = new TOffertePageBodenbelag(Session, Parent);
//   P->SetTypeItems({{1, "Teppich"}, {2, "Parkett"}});
//   P->Refresh();
#include "mainwindow/ui/uOffertePageGrid.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QPair>

class TOffertePageBodenbelag : public TOfferteGridPage
{
  Q_OBJECT
public:
  explicit TOffertePageBodenbelag(TOfferteSession &ASession, QWidget *AParent = nullptr);

  // The floor types of the type column: value and name.
  void SetTypeItems(const QList<QPair<int, QString>> &AItems);
  const QList<QPair<int, QString>> &TypeItems() const { return FTypeItems; }

  QTableView *gvBodenbelag;

protected:
  TDataSet *DataSet() const override;
  QString KeyField() const override { return QStringLiteral("obtID"); }
  std::vector<TColumnDef> Columns() const override;
  void ColumnsCreated() override;

private:
  void ApplyTypeItems();
  void EditorClosed(QAbstractItemDelegate::EndEditHint AHint);

  QList<QPair<int, QString>> FTypeItems;
  TBookmark FNewRecord = -1; // the row added last, until its first editor closes
};
