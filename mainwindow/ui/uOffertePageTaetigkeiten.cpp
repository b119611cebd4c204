/*
 * Builds the activities page: a splitter holding the category grid and the activity grid, each
 * backed by a TDataSetItemModel. Refresh rebuilds the category model and hooks its current-row
 * signal, so moving to another category posts any pending edit, moves qTaetigkeitKat and calls
 * LoadActivities. LoadActivities asks FLV for that category's activities and rebuilds the second
 * grid. Two delegates draw and edit activity columns through the dataset, and an event filter on
 * both viewports turns a row drag into a change of the sort field.
 */
#include "mainwindow/ui/uOffertePageTaetigkeiten.h"

#include "calculation/ui/uDlgLeistungBerechnen.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ucxGrid.h"
#include "framework/ubfwSortOrder.h"
#include "mainwindow/uLeistungsverzeichnis.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgCheckComboBox.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

namespace {

// Maps a view index to its record. GridSourceIndex gives the source index and the model returns
// its bookmark. The result is -1 when there is no model or no valid source index, and every caller
// treats that as no record.
TBookmark RecordOf(TDataSetItemModel *AModel, const QModelIndex &AIndex)
{
  const QModelIndex Source = GridSourceIndex(AIndex);
  return AModel && Source.isValid() ? AModel->BookmarkOf(Source) : -1;
}

// "Leistung": the performance text; the editor has a button for the dialog
// "Leistung". A text that is refused keeps the old value.
class TLeistungDelegate : public QStyledItemDelegate
{
public:
  TLeistungDelegate(std::function<TDataSet *()> ADataSet, std::function<TDataSetItemModel *()> AModel, QObject *AParent)
      : QStyledItemDelegate(AParent), FDataSet(std::move(ADataSet)), FModel(std::move(AModel))
  {
  }

protected:
  // The painted text does not come from the cell's value: LeistungText builds it from the whole
  // record, and it stays blank when the dataset or record is not found.
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    TDataSet *D = FDataSet();
    const TBookmark B = RecordOf(FModel(), AIndex);
    AOption->text = D && B >= 0 ? TLeistungsverzeichnis::LeistungText(*D, B) : QString();
  }
  // Only tooltip requests on a known record are handled here. Returning true even for an empty
  // hint keeps the base class from showing the cell's own tooltip, and an empty hint also hides
  // any tooltip still shown.
  bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                 const QModelIndex &AIndex) override
  {
    TDataSet *D = FDataSet();
    const TBookmark B = RecordOf(FModel(), AIndex);
    if (AEvent->type() != QEvent::ToolTip || !D || B < 0)
      return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const QString Hint = TLeistungsverzeichnis::LeistungHint(*D, B);
    if (Hint.isEmpty())
      QToolTip::hideText();
    else
      // One row below the cell, as in the cleaning-group dialog.
      QToolTip::showText(AView->viewport()->mapToGlobal(AOption.rect.bottomLeft() + QPoint(0, AOption.rect.height())),
                         Hint, AView);
    return true;
  }

public:
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &AIndex) const override
  {
    auto *Box = new QWidget(AParent);
    auto *L = new QHBoxLayout(Box);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    auto *E = new QLineEdit(Box);
    E->setObjectName(QStringLiteral("eLeistung"));
    auto *B = new QToolButton(Box);
    B->setObjectName(QStringLiteral("btnLeistung"));
    B->setText(QStringLiteral("..."));
    L->addWidget(E);
    L->addWidget(B);
    // Focus given to the editor box goes to the line edit, so typing starts in the text.
    Box->setFocusProxy(E);
    // A persistent index follows its row if rows move while the editor is open, so the button acts
    // on the record being edited.
    QPersistentModelIndex Index(AIndex);
    QObject::connect(B, &QToolButton::clicked, Box, [this, E, Index] {
      TDataSet *D = Goto(Index);
      if (!D)
        return;
      TLeistungsverzeichnis::TLeistungDialogWerte W = TLeistungsverzeichnis::LeistungFuerDialog(*D);
      TDlgLeistungBerechnen Dlg(E);
      Dlg.rbRichtleistung->setChecked(W.Richtleistung);
      Dlg.rbMusteraufwand->setChecked(!W.Richtleistung);
      Dlg.eRichtleistung->setValue(W.Wert);
      Dlg.eAnzahl->setText(QString::number(W.Anzahl));
      Dlg.eMusteraufwand->setText(W.Zeit);
      // Cancelling changes nothing. On OK only the line edit gets the new text; it reaches the
      // record when the view commits the editor through setModelData.
      if (Dlg.Execute() != mrOk)
        return;
      W.Richtleistung = Dlg.rbRichtleistung->isChecked();
      W.Wert = Dlg.eRichtleistung->value();
      W.Anzahl = Dlg.Anzahl();
      W.Zeit = Dlg.eMusteraufwand->text();
      E->setText(TLeistungsverzeichnis::LeistungAusDialog(W));
    });
    return Box;
  }
  void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
  {
    TDataSet *D = Goto(AIndex);
    AEditor->findChild<QLineEdit *>()->setText(D ? TLeistungsverzeichnis::LeistungEditText(*D) : QString());
  }
  // The model argument is not used. The text is set on the dataset's current record by
  // SetLeistungText and then posted.
  void setModelData(QWidget *AEditor, QAbstractItemModel *, const QModelIndex &AIndex) const override
  {
    TDataSet *D = Goto(AIndex);
    if (!D)
      return;
    try {
      if (!TLeistungsverzeichnis::SetLeistungText(*D, AEditor->findChild<QLineEdit *>()->text())) {
        ShowMessageDialog(QCoreApplication::translate("TOffertePageTaetigkeiten", "Falsche Eingabe"), mtError, mbOK);
        return;
      }
      D->Post();
    } catch (const std::exception &E) {
      // A failure while setting or posting cancels the pending edit before the message is shown,
      // so the row goes back to its stored values.
      D->Cancel();
      ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
    }
  }

private:
  // The dataset on the record of AIndex (a pending edit of another row is posted).
  TDataSet *Goto(const QModelIndex &AIndex) const
  {
    TDataSet *D = FDataSet();
    const TBookmark B = RecordOf(FModel(), AIndex);
    if (!D || B < 0)
      return nullptr;
    // The dataset moves only when it is on another record. A failed GotoBookmark yields nullptr,
    // which every caller treats as nothing to do.
    if (D->GetBookmark() != B && !D->GotoBookmark(B))
      return nullptr;
    return D;
  }

  // These are getters rather than pointers because LoadActivities replaces the model while the
  // delegate lives on from the constructor; each call reaches the current dataset and model.
  std::function<TDataSet *()> FDataSet;
  std::function<TDataSetItemModel *()> FModel;
};

// "Verwenden auf": a check list on the bits of oltVerwendenAufBelagstyp.
class TVerwendenAufDelegate : public QStyledItemDelegate
{
public:
  TVerwendenAufDelegate(const QStringList &AItems, QObject *AParent) : QStyledItemDelegate(AParent), FItems(AItems) {}

protected:
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    // The stored value is a bit set; VerwendenAufText turns it into the shown text using the names
    // in FItems.
    AOption->text = TLeistungsverzeichnis::VerwendenAufText(AIndex.data(Qt::EditRole).toInt(), FItems);
  }

public:
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &) const override
  {
    auto *C = new TCheckComboBox(AParent);
    for (const QString &I : FItems)
      C->AddCheckItem(I);
    return C;
  }
  void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
  {
    static_cast<TCheckComboBox *>(AEditor)->SetValue(AIndex.data(Qt::EditRole).toInt());
  }
  void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
  {
    AModel->setData(AIndex, static_cast<TCheckComboBox *>(AEditor)->Value(), Qt::EditRole);
  }

private:
  // A reference to the page's FVerwendenAuf, so items set later with SetVerwendenAufItems are used
  // by both the display and the editor.
  const QStringList &FItems;
};

// Views for both lists: whole rows selected, no row header, and drag and drop switched on for the
// view and its viewport. The reorder itself is done by the page's event filter.
QTableView *NewGrid(QWidget *AParent, const char *AName)
{
  auto *G = new QTableView(AParent);
  G->setObjectName(QString::fromLatin1(AName));
  G->verticalHeader()->hide();
  G->setSelectionBehavior(QAbstractItemView::SelectRows);
  G->setDragEnabled(true);
  G->setAcceptDrops(true);
  G->setDragDropMode(QAbstractItemView::DragDrop);
  G->setDropIndicatorShown(true);
  G->viewport()->setAcceptDrops(true);
  return G;
}

} // namespace

TOffertePageTaetigkeiten::TOffertePageTaetigkeiten(TOfferteSession &ASession, TLeistungsverzeichnis &ALV,
                                                   QWidget *AParent)
    : QWidget(AParent), FSession(ASession), FLV(ALV)
{
  setObjectName(QStringLiteral("pgTaetigkeiten"));
  auto *Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto *Split = new QSplitter(this);
  gvTaetigkeitenKat = NewGrid(Split, "gvTaetigkeitenKat");
  gvTaetigkeiten = NewGrid(Split, "gvTaetigkeiten");
  Split->addWidget(gvTaetigkeitenKat);
  Split->addWidget(gvTaetigkeiten);
  Split->setStretchFactor(1, 2);
  Layout->addWidget(Split);
  for (QTableView *G : {gvTaetigkeitenKat, gvTaetigkeiten})
    G->viewport()->installEventFilter(this);
  // Columns 1 and 2 are oltBerechnungtyp and oltVerwendenAufBelagstyp, in the order LoadActivities
  // creates them.
  gvTaetigkeiten->setItemDelegateForColumn(
      1, new TLeistungDelegate([this] { return FLV.Taetigkeiten(); }, [this] { return FModel.get(); }, gvTaetigkeiten));
  gvTaetigkeiten->setItemDelegateForColumn(2, new TVerwendenAufDelegate(FVerwendenAuf, gvTaetigkeiten));
  // When the quote closes, the views are detached before the models are destroyed, so no view
  // keeps a pointer to a freed model.
  connect(&FSession, &TOfferteSession::QuoteClosing, this, [this] {
    gvTaetigkeiten->setModel(nullptr);
    gvTaetigkeitenKat->setModel(nullptr);
    FModel.reset();
    FKatModel.reset();
  });
}

// Members are destroyed before the QWidget base deletes the child views, so the views are detached
// here and never point at destroyed models.
TOffertePageTaetigkeiten::~TOffertePageTaetigkeiten()
{
  gvTaetigkeiten->setModel(nullptr);
  gvTaetigkeitenKat->setModel(nullptr);
}

void TOffertePageTaetigkeiten::Refresh()
{
  gvTaetigkeitenKat->setModel(nullptr);
  FKatModel.reset();
  TDataSet *K = FSession.qTaetigkeitKat();
  if (K) {
    // The id decides between equal sort values, giving the fixed order that DropRow maintains.
    K->SortOn(QStringLiteral("olkSortierung;olkID"));
    FKatModel = std::make_unique<TDataSetItemModel>(K);
    gvTaetigkeitenKat->setModel(FKatModel.get());
    TCXGridFunctions Grid(gvTaetigkeitenKat);
    Grid.CreateColumns(K, QStringLiteral("olkID"), QString(), QStringLiteral("olkBezeichnung"));
    if (TGridColumnProxy *C = Grid.Columns()) {
      TGridColumnProxy::TColumn Col = C->Column(0);
      Col.Caption = tr("Kategorie");
      C->SetColumns({Col});
    }
    gvTaetigkeitenKat->horizontalHeader()->setStretchLastSection(true);
    // Each setModel brings a new selection model, so this connection is made again on every
    // Refresh.
    connect(gvTaetigkeitenKat->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
      TDataSet *Kat = FSession.qTaetigkeitKat();
      const TBookmark B = RecordOf(FKatModel.get(), gvTaetigkeitenKat->currentIndex());
      if (Kat && B >= 0 && Kat->GetBookmark() != B) {
        // A pending edit of the old category is posted before the cursor moves. The activities are
        // reloaded even when the cursor was already on the record.
        Kat->CheckBrowseMode();
        Kat->GotoBookmark(B);
      }
      LoadActivities();
    });
  }
  LoadActivities();
}

void TOffertePageTaetigkeiten::LoadActivities()
{
  gvTaetigkeiten->setModel(nullptr);
  FModel.reset();
  TDataSet *A = nullptr;
  try {
    // An error from the catalogue is shown and leaves A null, which disables the grid and leaves
    // it without a model.
    A = FLV.LoadActivities(FSession.qTaetigkeitKat());
  } catch (const std::exception &E) {
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
  }
  gvTaetigkeiten->setEnabled(A != nullptr);
  if (!A)
    return;
  A->SortOn(QStringLiteral("oltSortierung;oltID"));
  FModel = std::make_unique<TDataSetItemModel>(A);
  gvTaetigkeiten->setModel(FModel.get());
  TCXGridFunctions Grid(gvTaetigkeiten);
  // Three columns: name, performance type and floor-type bits. The delegates set in the
  // constructor rely on this order, and Captions.value gives any further column an empty caption.
  Grid.CreateColumns(A, QStringLiteral("oltID"), QString(),
                     QStringLiteral("oltBezeichnung,oltBerechnungtyp,oltVerwendenAufBelagstyp"));
  if (TGridColumnProxy *C = Grid.Columns()) {
    const QStringList Captions = {tr("Bezeichnung"), tr("Leistung"), tr("Verwenden auf")};
    std::vector<TGridColumnProxy::TColumn> List;
    for (int c = 0; c < C->ColumnCount(); ++c) {
      TGridColumnProxy::TColumn Col = C->Column(c);
      Col.Caption = Captions.value(c);
      List.push_back(Col);
    }
    C->SetColumns(List);
  }
  gvTaetigkeiten->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

void TOffertePageTaetigkeiten::DropRow(QTableView *AGrid, int ADragged, int ATarget)
{
  const bool Kat = AGrid == gvTaetigkeitenKat;
  TDataSetItemModel *M = Kat ? FKatModel.get() : FModel.get();
  TDataSet *D = Kat ? FSession.qTaetigkeitKat() : FLV.Taetigkeiten();
  // Nothing happens without a model or dataset, for a negative row, or for a drop onto the dragged
  // row itself.
  if (!M || !D || ADragged < 0 || ATarget < 0 || ADragged == ATarget)
    return;
  const QString Key = Kat ? QStringLiteral("olkID") : QStringLiteral("oltID");
  const QString Sort = Kat ? QStringLiteral("olkSortierung") : QStringLiteral("oltSortierung");
  const int KeyIndex = D->FieldByName(Key).Index();
  // View rows become records through the model, then key values, which bfwSortOrderDropDataSet
  // works on.
  const TBookmark From = RecordOf(M, AGrid->model()->index(ADragged, 0));
  const TBookmark To = RecordOf(M, AGrid->model()->index(ATarget, 0));
  if (From < 0 || To < 0)
    return;
  try {
    bfwSortOrderDropDataSet(*D, Key, Sort, D->RecordValue(From, KeyIndex).toLongLong(),
                                         D->RecordValue(To, KeyIndex).toLongLong());
    D->SortOn(Sort + QLatin1Char(';') + Key);
  } catch (const std::exception &E) {
    ShowMessageDialog(QString::fromUtf8(E.what()), mtError, mbOK);
  }
  // The model is reloaded after success and failure alike, so the grid shows the dataset as it now
  // stands.
  M->Reload();
}

bool TOffertePageTaetigkeiten::eventFilter(QObject *AObject, QEvent *AEvent)
{
  QTableView *Grid = AObject == gvTaetigkeitenKat->viewport() ? gvTaetigkeitenKat
                     : AObject == gvTaetigkeiten->viewport()  ? gvTaetigkeiten
                                                               : nullptr;
  if (!Grid)
    return QWidget::eventFilter(AObject, AEvent);
  switch (AEvent->type()) {
  case QEvent::MouseButtonPress:
    // The start of a drag: the row under the mouse.
    FDragRow = Grid->rowAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint().y());
    // Returning false lets the view still handle the press, so selection and the drag start as
    // usual.
    return false;
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    auto *E = static_cast<QDropEvent *>(AEvent);
    const int Row = Grid->rowAt(E->position().toPoint().y());
    // Only a row of this grid onto another record of it.
    if (E->source() == Grid && Row >= 0 && Row != FDragRow)
      E->acceptProposedAction();
    else
      E->ignore();
    return true;
  }
  case QEvent::Drop: {
    auto *E = static_cast<QDropEvent *>(AEvent);
    const int Row = Grid->rowAt(E->position().toPoint().y());
    if (E->source() == Grid && Row >= 0 && Row != FDragRow) {
      DropRow(Grid, FDragRow, Row);
      // IgnoreAction tells the starting view that nothing was moved, so it removes no rows after
      // the drag. The reorder lives in the dataset alone.
      E->setDropAction(Qt::IgnoreAction);
      E->accept();
    } else
      E->ignore();
    return true;
  }
  default: return QWidget::eventFilter(AObject, AEvent);
  }
}
