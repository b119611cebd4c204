#pragma once
// What the pages with one grid on one dataset of the open quote share
// ("Bodenbeläge", "Dispositionspläne", "Ressourcen"): the grid, its model
// on the session's dataset, the columns by field with German captions, the
// dataset following the focused row, and nothing shown once the quote
// closes. A page says which dataset and columns it shows; Refresh builds the
// grid again.
//
//   class TMyPage : public TOfferteGridPage { ... DataSet(), Columns() ... };
//   Page->Refresh();                        // after the quote loaded
//   connect(Page, &TOfferteGridPage::RecordDoubleClicked, ...);
#include "platform/data/dataSet.h"

#include "platform/widgets/wdgGrid.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <vector>

class QTableView;
class TDataSetItemModel;
class TOfferteSession;

class TOfferteGridPage : public QWidget
{
  Q_OBJECT
public:
  ~TOfferteGridPage() override;

  // The quote's rows again (nothing without a quote).
  void Refresh();
  // The view column that shows AField; -1 when none.
  int ColumnOfField(const QString &AField) const;
  // The view row of the record whose AField reads AValue; -1 when none.
  int RowOf(const QString &AField, const QVariant &AValue) const;
  // What the cell of view row ARow in the column of AField shows: the name
  // of its value where the column names values, else its text.
  QString CellText(int ARow, const QString &AField) const;
  QTableView *Grid() const { return FGrid; }

Q_SIGNALS:
  // A double click on a record (not on the empty space below the rows).
  void RecordDoubleClicked();

protected:
  struct TColumnDef
  {
    QString Field;
    QString Caption;
  };
  TOfferteGridPage(TOfferteSession &ASession, const QString &AName, const QString &AGridName, QWidget *AParent);

  // The dataset the page shows; null while no quote is open.
  virtual TDataSet *DataSet() const = 0;
  virtual QString KeyField() const = 0;
  virtual std::vector<TColumnDef> Columns() const = 0;
  // After the columns were made: editors, order, widths.
  virtual void ColumnsCreated() {}
  // The record of a view index; -1 when none.
  TBookmark RecordOf(const QModelIndex &AIndex) const;
  // The texts the column of AField shows for its values (a value without
  // one shows itself); for columns the user does not edit in the grid.
  void SetValueTexts(const QString &AField, const std::vector<TGridComboItem> &AItems);

  TOfferteSession &FSession;
  QTableView *FGrid;
  std::unique_ptr<TDataSetItemModel> FModel;

private:
  void Clear();

  QHash<QString, TGridColumnEditor> FTexts; // by lower-case field name
};
