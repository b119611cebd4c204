/*
 * Helpers for a QTableView showing a TDataSetItemModel behind proxies: a TGridColumnProxy directly
 * on the dataset model, and optionally a TGridGroupProxy above it. Columns() inserts the column
 * proxy on first need. The column, image, grouping and preview setups work through that proxy and
 * the grid's item delegate, keeping delegate column indexes in step with proxy columns. Field
 * names link view columns to dataset fields and key the column widths saved in a registry.
 */
#include "framework/ui/ucxGrid.h"

#include "framework/ui/ubfwGridStyle.h"
#include "platform/data/dataItemModel.h"
#include "platform/os/osRegistry.h"
#include "platform/rtl/rtlClasses.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace {

// The dataset model's column of a field; -1 when the field has none.
int SourceColumnOf(const TDataSetItemModel *AModel, const QString &AFieldname)
{
  // Compared with SameText; the first matching column wins.
  for (int c = 0; c < AModel->columnCount(); ++c)
    if (const TField *f = AModel->FieldOfColumn(c); f && SameText(f->FieldName(), AFieldname))
      return c;
  return -1;
}

TGridColumnEditor EditorFor(const TField &AField)
{
  TGridColumnEditor e;
  switch (AField.DataType()) {
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  case ftBCD: e.Alignment = Qt::AlignRight | Qt::AlignVCenter; break;
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
    e.Kind = gekMemo;
    e.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    break;
  default: e.Alignment = Qt::AlignLeft | Qt::AlignVCenter; break;
  }
  return e;
}

} // namespace

TCXGridFunctions::TCXGridFunctions(QTableView *AGrid) : FGrid(AGrid) {}

TDataSetItemModel *TCXGridFunctions::DataModel() const
{
  // Null when there is no grid or model, or when GridSourceModel's result is not a
  // TDataSetItemModel.
  return FGrid && FGrid->model() ? qobject_cast<TDataSetItemModel *>(GridSourceModel(FGrid->model())) : nullptr;
}

TGridGroupProxy *TCXGridFunctions::Groups() const
{
  return FGrid ? qobject_cast<TGridGroupProxy *>(FGrid->model()) : nullptr;
}

// A new model for the view: its old selection model goes with the old
// model, and the grid style follows the new one.
void TCXGridFunctions::ReplaceModel(QAbstractItemModel *AModel)
{
  // Taken before setModel installs a new selection model, then deleted, so replaced models leave
  // no selection models behind.
  QItemSelectionModel *old = FGrid->selectionModel();
  FGrid->setModel(AModel);
  delete old;
  const int styles = FGrid->property("bfwGridStyles").toInt();
  if (FGrid->property("bfwGridStyles").isValid())
    bfwGridStyleManager()->ApplyGridStyle(styles, FGrid);
}

TGridColumnProxy *TCXGridFunctions::Columns()
{
  TDataSetItemModel *base = DataModel();
  if (!base)
    return nullptr;
  // The column proxy sits right on the dataset model.
  for (QAbstractItemModel *m = FGrid->model(); auto *p = qobject_cast<QAbstractProxyModel *>(m); m = p->sourceModel())
    if (auto *c = qobject_cast<TGridColumnProxy *>(p))
      return c;
  // No column proxy yet: one listing every dataset column in order, with its field name, goes
  // between the dataset model and either the group proxy or the view.
  auto *proxy = new TGridColumnProxy(FGrid);
  std::vector<TGridColumnProxy::TColumn> columns;
  for (int c = 0; c < base->columnCount(); ++c) {
    TGridColumnProxy::TColumn col;
    col.Source = c;
    col.FieldName = base->FieldOfColumn(c)->FieldName();
    columns.push_back(col);
  }
  proxy->SetColumns(columns);
  proxy->setSourceModel(base);
  // With a group proxy, the column proxy goes beneath it so grouping stays; otherwise the proxy
  // becomes the view's model.
  if (TGridGroupProxy *g = Groups())
    g->setSourceModel(proxy);
  else
    ReplaceModel(proxy);
  return proxy;
}

void TCXGridFunctions::CreateColumns(TDataSet *ADataset, const QString &AKeyField, const QString &ATitleColumn,
                                     const QString &AColumns)
{
  Q_UNUSED(ADataset);
  Q_UNUSED(ATitleColumn);
  TGridColumnProxy *proxy = Columns();
  if (!proxy)
    return;
  TDataSetItemModel *base = DataModel();
  proxy->KeyFieldNames = AKeyField;
  TStringList names;
  // AColumns is comma text, e.g. "Nr,Name,Extra": each name becomes the proxy column at its index,
  // and the delegate's editors are rebuilt for those indexes.
  names.SetCommaText(AColumns);
  TGridItemDelegate *d = GridDelegate(FGrid);
  d->ClearColumnEditors();
  std::vector<TGridColumnProxy::TColumn> columns;
  for (int i = 0; i < names.Count(); ++i) {
    TGridColumnProxy::TColumn col;
    col.FieldName = names[i];
    col.Source = SourceColumnOf(base, names[i]);
    // A name with no dataset field keeps Source -1, gets no editor and shows the name itself as
    // its caption.
    if (col.Source >= 0)
      d->SetColumnEditor(i, EditorFor(*base->FieldOfColumn(col.Source)));
    else
      col.Caption = names[i];
    columns.push_back(col);
  }
  proxy->SetColumns(columns);
}

void TCXGridFunctions::FormatGrid(TcxGridFormatStyle AStyle)
{
  if (!DataModel())
    return;
  // Only gdsSimpleEditList allows editing, with cell selection; every other style gives a
  // read-only grid that selects rows.
  const bool edit = AStyle == gdsSimpleEditList;
  TGridItemDelegate *d = GridDelegate(FGrid);
  FGrid->setEditTriggers(edit ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
  // Inverted selection and cell selection go together here.
  d->InvertSelect = edit;
  FGrid->setSelectionBehavior(edit ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setTextElideMode(Qt::ElideRight);
  FGrid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  FGrid->viewport()->update();
}

int TCXGridFunctions::AddImageColumn(const QString &ACaption, int ADefaultIndex, const TGridImages &AImageList)
{
  TGridColumnProxy *proxy = Columns();
  if (!proxy)
    return -1;
  proxy->Images = AImageList;
  TGridColumnProxy::TColumn col;
  col.Image = true;
  col.Caption = ACaption;
  col.DefaultImage = ADefaultIndex;
  TGridItemDelegate *d = GridDelegate(FGrid);
  // Delegate and proxy both get a new column 0 before the image editor is set on it, keeping their
  // column indexes aligned.
  d->InsertColumns(0, 1);
  proxy->InsertColumn(0, col);
  TGridColumnEditor e;
  e.Kind = gekImageCombo;
  e.Images = AImageList;
  d->SetColumnEditor(0, e);
  QHeaderView *h = FGrid->horizontalHeader();
  // Icon width plus 6; e.g. 16-pixel images give a fixed 22-pixel column.
  const int width = AImageList.ImageSize.width() + 6;
  // The style's smallest section would be wider than an icon column.
  if (h->minimumSectionSize() > width)
    h->setMinimumSectionSize(width);
  h->setSectionResizeMode(0, QHeaderView::Fixed);
  h->resizeSection(0, width);
  // The new column's index, always 0; -1 only without a dataset model.
  return 0;
}

void TCXGridFunctions::EnableGroupBy(const QString &AFieldname)
{
  const int column = ColumnOfField(AFieldname);
  if (column < 0)
    return;
  TGridColumnProxy *proxy = Columns();
  const int source = proxy->Column(column).Source;
  if (source < 0)
    return;
  TGridGroupProxy *g = Groups();
  // The group proxy is created once, over the column proxy, and becomes the view's model; later
  // calls only change the group column.
  if (!g) {
    g = new TGridGroupProxy(FGrid);
    g->setSourceModel(proxy);
    ReplaceModel(g);
    GridAttachGroupRows(FGrid, g);
  }
  g->SetGroupColumn(column);
  FGrid->setColumnHidden(column, true);
}

void TCXGridFunctions::FullExpand()
{
  if (TGridGroupProxy *g = Groups())
    g->FullExpand();
}

void TCXGridFunctions::EnablePreview(const QString &AFieldname)
{
  const int column = ColumnOfField(AFieldname);
  if (column < 0)
    return;
  TGridColumnProxy *proxy = Columns();
  if (proxy->Column(column).Source < 0)
    return;
  TGridItemDelegate *d = GridDelegate(FGrid);
  proxy->SetPreviewSource(proxy->Column(column).Source);
  FGrid->setColumnHidden(column, true);
  // The row height grows only the first time, by the delegate's preview height for the grid's
  // font; later calls just switch the preview source.
  if (!d->Preview) {
    d->Preview = true;
    QStyleOptionViewItem o;
    o.fontMetrics = FGrid->fontMetrics();
    QHeaderView *v = FGrid->verticalHeader();
    v->setDefaultSectionSize(v->defaultSectionSize() + d->PreviewHeight(o));
  }
}

QString TCXGridFunctions::ColumnFieldName(int AColumn)
{
  TDataSetItemModel *base = DataModel();
  if (!base || AColumn < 0)
    return QString();
  // With a column proxy, a view column is an index into its columns; an index beyond their count
  // has no field name.
  for (QAbstractItemModel *m = FGrid->model(); auto *p = qobject_cast<QAbstractProxyModel *>(m); m = p->sourceModel())
    if (auto *c = qobject_cast<TGridColumnProxy *>(p))
      return AColumn < c->ColumnCount() ? c->Column(AColumn).FieldName : QString();
  // Without a column proxy, view columns are the dataset model's columns.
  const TField *f = base->FieldOfColumn(AColumn);
  return f ? f->FieldName() : QString();
}

int TCXGridFunctions::ColumnOfField(const QString &AFieldname)
{
  if (!DataModel() || AFieldname.isEmpty())
    return -1;
  const int count = FGrid->model()->columnCount();
  for (int c = 0; c < count; ++c)
    if (SameText(ColumnFieldName(c), AFieldname))
      return c;
  return -1;
}

void TCXGridFunctions::SaveColumnWidthFromRegistry(TRegistry &ARegistry)
{
  if (!DataModel())
    return;
  const QHeaderView *h = FGrid->horizontalHeader();
  for (int c = 0; c < h->count(); ++c) {
    const QString name = ColumnFieldName(c);
    // Columns without a field name and fixed-size ones, such as the image column, are not saved.
    if (name.isEmpty() || h->sectionResizeMode(c) == QHeaderView::Fixed)
      continue;
    try {
      ARegistry.WriteInteger(name, h->sectionSize(c));
    } catch (const Exception &) {
      // A key that cannot be written keeps the old widths.
    }
  }
}

void TCXGridFunctions::LoadColumnWidthFromRegistry(TRegistry &ARegistry)
{
  if (!DataModel())
    return;
  QHeaderView *h = FGrid->horizontalHeader();
  for (int c = 0; c < h->count(); ++c) {
    if (h->sectionResizeMode(c) == QHeaderView::Fixed)
      continue;
    const QString name = ColumnFieldName(c);
    int width = 100;
    try {
      // Only an integer value is used; a missing name, another type or a read failure gives 100
      // pixels.
      if (!name.isEmpty() && ARegistry.GetDataType(name) == rdInteger)
        width = ARegistry.ReadInteger(name);
    } catch (const Exception &) {
      width = 100;
    }
    h->resizeSection(c, width);
  }
}
