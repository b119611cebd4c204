/*
 * Base widget for the pages that show one dataset of the open quote in a QTableView through a
 * TDataSetItemModel. Refresh drops the old model, builds a new one on the subclass's DataSet(),
 * creates columns for the fields of Columns() and captions them by position, then calls
 * ColumnsCreated. While the dataset browses, the focused row moves the dataset's current record.
 * Names registered with SetValueTexts replace stored values both in painting and in CellText. The
 * session's QuoteClosing signal clears the model and QuoteLoaded rebuilds it.
 */
#include "mainwindow/ui/uOffertePageGrid.h"

#include "framework/ui/ucxGrid.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TOfferteGridPage::TOfferteGridPage(TOfferteSession &ASession, const QString &AName, const QString &AGridName,
                                   QWidget *AParent)
    : QWidget(AParent), FSession(ASession)
{
  setObjectName(AName);
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  FGrid = new QTableView(this);
  FGrid->setObjectName(AGridName);
  FGrid->verticalHeader()->hide();
  FGrid->horizontalHeader()->setHighlightSections(false);
  Layout->addWidget(FGrid);
  // A double click below the last row gives an invalid index, so RecordOf returns -1 and no signal
  // is sent.
  connect(FGrid, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (RecordOf(AIndex) >= 0)
      Q_EMIT RecordDoubleClicked();
  });
  // Only columns whose field has texts registered are touched: they align left and show the
  // matching item's description; a value without an item keeps its own text. The lookup is by
  // lower-case field name, as SetValueTexts stores it.
  GridDelegate(FGrid)->AddContentStyle([this](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
    const QModelIndex Source = GridSourceIndex(AIndex);
    const TField *F = FModel && Source.isValid() ? FModel->FieldOfColumn(Source.column()) : nullptr;
    const auto It = F ? FTexts.constFind(F->FieldName().toLower()) : FTexts.constEnd();
    if (It == FTexts.constEnd())
      return;
    AOption.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (const TGridComboItem *Item = It->ItemOf(Source.data(Qt::EditRole)))
      AOption.text = Item->Description;
  });
  // The datasets go with the quote: the grid lets go of them first.
  connect(&FSession, &TOfferteSession::QuoteClosing, this, &TOfferteGridPage::Clear);
  // A quote read again (discarded changes) is shown again.
  connect(&FSession, &TOfferteSession::QuoteLoaded, this, &TOfferteGridPage::Refresh);
}

// FModel is freed after this body runs but before QWidget deletes the child view, so the view must
// let go of the model first.
TOfferteGridPage::~TOfferteGridPage() { FGrid->setModel(nullptr); }

void TOfferteGridPage::Clear()
{
  // The view is detached before the model is freed, so it never holds a freed model.
  FGrid->setModel(nullptr);
  FModel.reset();
}

TBookmark TOfferteGridPage::RecordOf(const QModelIndex &AIndex) const
{
  const QModelIndex Source = GridSourceIndex(AIndex);
  return FModel && Source.isValid() ? FModel->BookmarkOf(Source) : -1;
}

void TOfferteGridPage::Refresh()
{
  // Starting from Clear means a missing or inactive dataset leaves an empty grid.
  Clear();
  TDataSet *D = DataSet();
  if (!D || !D->Active())
    return;
  // The row being typed is kept.
  const TBookmark Current = D->IsEmpty() || D->State() == dsInsert ? -1 : D->GetBookmark();
  FModel = std::make_unique<TDataSetItemModel>(D);
  FGrid->setModel(FModel.get());
  TCXGridFunctions Grid(FGrid);
  const std::vector<TColumnDef> Defs = Columns();
  QStringList Fields;
  for (const TColumnDef &C : Defs)
    Fields << C.Field;
  // Captions are later matched by position, so the created columns must follow the order of
  // Columns(); a column beyond the definitions gets an empty caption, e.g. 3 definitions and 4
  // columns leave column 3 blank.
  Grid.CreateColumns(D, KeyField(), QString(), Fields.join(QLatin1Char(',')));
  if (TGridColumnProxy *Proxy = Grid.Columns()) {
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < Proxy->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn C = Proxy->Column(c);
      C.Caption = c < int(Defs.size()) ? Defs[size_t(c)].Caption : QString();
      List.push_back(C);
    }
    Proxy->SetColumns(List);
  }
  FGrid->resizeColumnsToContents();
  // Every column is at least 80 pixels wide: a content width of 50 becomes 80, while 120 stays
  // 120.
  for (int c = 0; c < FGrid->model()->columnCount(); ++c)
    FGrid->setColumnWidth(c, qMax(FGrid->columnWidth(c), 80));
  // A page stretches its name column.
  ColumnsCreated();
  // The focused row is the dataset's current record, for the entry commands.
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &ACurrent) {
    TDataSet *D = DataSet();
    const TBookmark B = RecordOf(ACurrent);
    // The record moves only in browse state and only when it differs, so a record being edited or
    // inserted is not moved away from.
    if (D && B >= 0 && D->State() == dsBrowse && D->GetBookmark() != B)
      D->GotoBookmark(B);
  });
  if (FModel->rowCount() > 0) {
    // If the remembered record no longer maps to a view index, the first row is focused instead.
    QModelIndex Start = Current >= 0 ? GridViewIndex(FGrid->model(), FModel->IndexOf(Current, 0)) : QModelIndex();
    if (!Start.isValid())
      Start = FGrid->model()->index(0, 0);
    FGrid->setCurrentIndex(Start);
  }
}

void TOfferteGridPage::SetValueTexts(const QString &AField, const std::vector<TGridComboItem> &AItems)
{
  TGridColumnEditor Texts;
  Texts.Items = AItems;
  // Texts for the same field replace earlier ones; the viewport repaints so the content style
  // applies at once.
  FTexts.insert(AField.toLower(), Texts);
  FGrid->viewport()->update();
}

int TOfferteGridPage::ColumnOfField(const QString &AField) const
{
  // -1 before the first Refresh or after Clear, when there is no model.
  return FModel ? TCXGridFunctions(FGrid).ColumnOfField(AField) : -1;
}

QString TOfferteGridPage::CellText(int ARow, const QString &AField) const
{
  const int Column = ColumnOfField(AField);
  const QModelIndex I = Column >= 0 ? FGrid->model()->index(ARow, Column) : QModelIndex();
  if (!I.isValid())
    return QString();
  const auto It = FTexts.constFind(AField.toLower());
  // Registered texts take precedence over the delegate's editor for that column.
  const TGridColumnEditor *Names = It != FTexts.constEnd() ? &*It : GridDelegate(FGrid)->ColumnEditor(Column);
  if (const TGridComboItem *Item = Names ? Names->ItemOf(I.data(Qt::EditRole)) : nullptr)
    return Item->Description;
  return I.data().toString();
}

int TOfferteGridPage::RowOf(const QString &AField, const QVariant &AValue) const
{
  TDataSet *D = DataSet();
  const TField *F = D ? D->FindField(AField) : nullptr;
  QAbstractItemModel *M = FGrid->model();
  if (!F || !M)
    return -1;
  // A linear scan over the view rows that compares the record's stored value; the first match wins
  // and rows without a record are skipped.
  for (int r = 0; r < M->rowCount(); ++r) {
    const TBookmark B = RecordOf(M->index(r, 0));
    if (B >= 0 && D->RecordValue(B, F->Index()) == AValue)
      return r;
  }
  return -1;
}
