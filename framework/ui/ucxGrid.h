#pragma once
// TCXGridFunctions builds and formats the columns of a data-bound grid: a
// QTableView whose model is a TDataSetItemModel (directly or below the
// grid's own proxies). It puts a column proxy between the view and the
// dataset model when columns are chosen, and a group proxy on top when rows
// are grouped. On a view over anything else it does nothing.
//
// Usage:
//   TCXGridFunctions g(gridKunden);
//   g.CreateColumns(ds, "PersonID", "", "Name,Vorname,PLZOrt");
//   g.FormatGrid(gdsBrowse);
//   TRegistry reg; reg.OpenKey("\\Software\\...\\Grid", true);
//   g.LoadColumnWidthFromRegistry(reg);
// The object keeps nothing but the view: make one wherever it is needed.
#include "platform/widgets/wdgGrid.h"

#include <QString>

class QTableView;
class TDataSet;
class TDataSetItemModel;
class TRegistry;

enum TcxGridFormatStyle { gdsBrowse, gdsSimpleEditList };

class TCXGridFunctions
{
public:
  explicit TCXGridFunctions(QTableView *AGrid);

  QTableView *Grid() const { return FGrid; }
  // The dataset model below the proxies; null when the view is not data-bound.
  TDataSetItemModel *DataModel() const;
  // The column proxy, put in place when missing; null when not data-bound.
  TGridColumnProxy *Columns();
  // The group proxy when rows are grouped, else null.
  TGridGroupProxy *Groups() const;

  // One column per name of the comma text AColumns, in that order, bound to
  // the field of that name; the editor follows the field's type (float,
  // currency, BCD right-aligned; memo multi-line; others left-aligned). A
  // missing field leaves its column without data and editor. ADataset and
  // ATitleColumn are not used: the grid's model names the dataset.
  void CreateColumns(TDataSet *ADataset, const QString &AKeyField, const QString &ATitleColumn,
                     const QString &AColumns);
  void FormatGrid(TcxGridFormatStyle AStyle);
  // A new first column showing AImageList's icon by the value of its field
  // (none yet: ADefaultIndex); width = image width + 6, not resizable.
  // Returns the column.
  int AddImageColumn(const QString &ACaption, int ADefaultIndex, const TGridImages &AImageList);
  // Groups the rows by the column of that field (when there is one); group
  // rows show the field's text. Groups start closed, in the order of their
  // first record.
  void EnableGroupBy(const QString &AFieldname);
  void FullExpand();
  // That field's text becomes a line under each row (its column is hidden);
  // nothing when no column shows the field.
  void EnablePreview(const QString &AFieldname);

  // Widths as DWORD values named by the columns' field names in the open
  // key; resizable columns only. Loading takes 100 for a value that is
  // missing or unreadable and for a column without a field name.
  void SaveColumnWidthFromRegistry(TRegistry &ARegistry);
  void LoadColumnWidthFromRegistry(TRegistry &ARegistry);

  // The field name of a view column ("" when none).
  QString ColumnFieldName(int AColumn);
  // The view column bound to a field; -1 when none.
  int ColumnOfField(const QString &AFieldname);

private:
  void ReplaceModel(QAbstractItemModel *AModel);
  QTableView *FGrid;
};
