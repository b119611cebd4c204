/*
 * Builds the detail tab widget of the "Kalkulation" page, with five pages and two read-only grids
 * over dataset models. The calculation's signals and the session's quote signals rebuild the
 * models and set which pages are visible. The list header is rebuilt after every visibility
 * change. The style delegates hold a reference to the owning unique_ptr rather than to a model, so
 * they always read the model that is current. A double-click moves the dataset cursor to the
 * clicked row, then hands over to the calculation's double-click handler.
 */
#include "mainwindow/ui/uOfferteDetails.h"

#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "framework/ui/ubfwListViewTabHeader.h"
#include "framework/ui/ucxGrid.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgIcons.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Installs a zero-margin vertical layout on AParent, so it is called once per parent page. The
// grid it adds is read-only and selects whole rows.
QTableView *NewGrid(QWidget *AParent, const char *AName)
{
  auto *Layout = new QVBoxLayout(AParent);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto *G = new QTableView(AParent);
  G->setObjectName(QLatin1String(AName));
  G->verticalHeader()->hide();
  G->setEditTriggers(QAbstractItemView::NoEditTriggers);
  G->setSelectionBehavior(QAbstractItemView::SelectRows);
  Layout->addWidget(G);
  return G;
}

// The field behind a view column of a grid over a dataset model.
QString FieldOf(const QModelIndex &AIndex, TDataSetItemModel *AModel)
{
  const QModelIndex Source = GridSourceIndex(AIndex);
  // An invalid source index, a null model or a column without a field yields an empty name.
  const TField *F = AModel && Source.isValid() ? AModel->FieldOfColumn(Source.column()) : nullptr;
  return F ? F->FieldName() : QString();
}

// Reads field AField of the record behind AIndex's row through the row's bookmark, whatever column
// AIndex is in. The result is an empty QVariant when the model, the field or the source index is
// missing.
QVariant FieldValue(const QModelIndex &AIndex, TDataSetItemModel *AModel, const QString &AField)
{
  const QModelIndex Source = GridSourceIndex(AIndex);
  TDataSet *D = AModel ? AModel->DataSet() : nullptr;
  const TField *F = D ? D->FindField(AField) : nullptr;
  return F && Source.isValid() ? D->RecordValue(AModel->BookmarkOf(Source), F->Index()) : QVariant();
}

// The result rows' content styles.
class TResultDelegate : public QStyledItemDelegate
{
public:
  // Keeps a reference to the owner's unique_ptr, so after ShowResult swaps the model the delegate
  // reads the new one without being reinstalled.
  TResultDelegate(std::unique_ptr<TDataSetItemModel> &AModel, QObject *AParent)
      : QStyledItemDelegate(AParent), FModel(AModel)
  {
  }

protected:
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    // The style depends on the column's field, plus the row's description and type.
    const QString Style =
        BerechnungResultStyle(FieldOf(AIndex, FModel.get()),
                              FieldValue(AIndex, FModel.get(), QStringLiteral("apbBeschreibung")).toString(),
                              FieldValue(AIndex, FModel.get(), QStringLiteral("apbFkTyp")));
    if (Style == QLatin1String("stbEingabe"))
      AOption->backgroundBrush = QColor(0xFF, 0xFF, 0xE1); // light yellow
    else if (Style == QLatin1String("stbDisabled"))
      AOption->palette.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    else if (!Style.isEmpty()) {
      // A style ending in 2 gives 2, or 12 when it starts with stbT. A last character that is not
      // a digit counts as 0.
      const int Typ = Style.right(1).toInt() + (Style.startsWith(QLatin1String("stbT")) ? 10 : 0);
      TfraOptionsBerechnungsschema::ZeilenStil(Typ, *AOption);
    }
  }

private:
  std::unique_ptr<TDataSetItemModel> &FModel;
};

// "Wert" of a variable row.
class TVariableDelegate : public QStyledItemDelegate
{
public:
  TVariableDelegate(std::unique_ptr<TDataSetItemModel> &AModel, QObject *AParent)
      : QStyledItemDelegate(AParent), FModel(AModel)
  {
  }

protected:
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    // Reads a field of the painted row's record, not of the dataset's current record.
    auto V = [&](const char *AField) { return FieldValue(AIndex, FModel.get(), QLatin1String(AField)); };
    // The display text comes from the data type and the three typed value fields, so the "Wert"
    // column shows the typed value instead of only the string field.
    AOption->text = VariableWert(V("ovvDatentyp").toInt(), V("ovvValueString"), V("ovvValueInteger"),
                                 V("ovvValueDouble"));
  }

private:
  std::unique_ptr<TDataSetItemModel> &FModel;
};

// Sets captions by column position over the grid's current columns. Columns past the end of
// ACaptions get an empty caption. The function does nothing when the grid has no column proxy.
void Caption(QTableView *AGrid, const QStringList &ACaptions)
{
  TCXGridFunctions Grid(AGrid);
  TGridColumnProxy *Columns = Grid.Columns();
  if (!Columns)
    return;
  std::vector<TGridColumnProxy::TColumn> List;
  for (int c = 0; c < Columns->ColumnCount(); ++c) {
    TGridColumnProxy::TColumn C = Columns->Column(c);
    C.Caption = ACaptions.value(c);
    List.push_back(C);
  }
  Columns->SetColumns(List);
}

} // namespace

TOfferteDetails::TOfferteDetails(TOfferteSession &ASession, TOfferteBerechnung &ABerechnung, QWidget *AParent)
    : QTabWidget(AParent), FSession(ASession), FBerechnung(ABerechnung)
{
  setObjectName(QStringLiteral("pagesDetails"));
  tabNotizen = new QWidget(this);
  tabNotizen->setObjectName(QStringLiteral("tabNotizen"));
  tabBerechnungsschema = new QWidget(this);
  tabBerechnungsschema->setObjectName(QStringLiteral("tabBerechnungsschema"));
  tabVariablen = new QWidget(this);
  tabVariablen->setObjectName(QStringLiteral("tabVariablen"));
  tabWegleitung = new QWidget(this);
  tabWegleitung->setObjectName(QStringLiteral("tabWegleitung"));
  tabVorlageInformation = new QWidget(this);
  tabVorlageInformation->setObjectName(QStringLiteral("tabVorlageInformation"));
  addTab(tabNotizen, wdgTileIcon(QColor(0x8d, 0x6e, 0x63), QStringLiteral("N")), tr("Notizen"));
  addTab(tabBerechnungsschema, wdgTileIcon(QColor(0x15, 0x65, 0xc0), QStringLiteral("B")), tr("Berechnungsschema"));
  addTab(tabVariablen, wdgTileIcon(QColor(0x6a, 0x1b, 0x9a), QStringLiteral("V")), tr("Variablen"));
  addTab(tabWegleitung, wdgTileIcon(QColor(0x2e, 0x7d, 0x32), QStringLiteral("W")), tr("Wegleitung"));
  addTab(tabVorlageInformation, wdgTileIcon(QColor(0xef, 0x6c, 0x00), QStringLiteral("I")),
         tr("Vorlage-Information"));
  // Starts hidden. ShowTabs never changes its visibility; it only switches to it once it is
  // visible.
  setTabVisible(indexOf(tabVorlageInformation), false);
  setIconSize(QSize(16, 16));
  setCurrentIndex(0);
  // Binds the list header to this page control; the list itself is attached later through
  // SetListView.
  FHeader = new TbfwListViewTabHeader(this);
  FHeader->SetPageControl(this);

  gridBerechnungResultView = NewGrid(tabBerechnungsschema, "gridBerechnungResultView");
  // The delegate is installed before any model exists; it reads FResultModel through the reference
  // when painting.
  gridBerechnungResultView->setItemDelegate(new TResultDelegate(FResultModel, gridBerechnungResultView));
  gridVariableView = NewGrid(tabVariablen, "gridVariableView");

  connect(&FBerechnung, &TOfferteBerechnung::SchemeResultReloaded, this, &TOfferteDetails::ShowResult);
  connect(&FBerechnung, &TOfferteBerechnung::DetailTabsChanged, this, &TOfferteDetails::ShowTabs);
  connect(&FBerechnung, &TOfferteBerechnung::VariablesReloaded, this, &TOfferteDetails::ShowVariables);
  connect(&FSession, &TOfferteSession::QuoteLoaded, this, &TOfferteDetails::ShowVariables);
  // The grid drops the model before the model is destroyed, so the view never holds a freed model.
  connect(&FSession, &TOfferteSession::QuoteClosing, this, [this] {
    gridVariableView->setModel(nullptr);
    FVariableModel.reset();
  });
  // The cursor moves only for a row with a record, but ResultDoubleClick runs in either case.
  connect(gridBerechnungResultView, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (FResultModel && GridSourceIndex(AIndex).isValid())
      FResultModel->DataSet()->GotoBookmark(FResultModel->BookmarkOf(GridSourceIndex(AIndex)));
    FBerechnung.ResultDoubleClick();
  });
  connect(gridVariableView, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    // A category heading is no variable.
    if (!FVariableModel || !GridSourceIndex(AIndex).isValid())
      return;
    FVariableModel->DataSet()->GotoBookmark(FVariableModel->BookmarkOf(GridSourceIndex(AIndex)));
    FBerechnung.VariableDoubleClick();
  });
  // Sets the initial visibility from the calculation's current state.
  ShowTabs();
}

TOfferteDetails::~TOfferteDetails()
{
  // Detaches both views here, because the model members are destroyed after this body while the
  // grids still exist.
  gridBerechnungResultView->setModel(nullptr);
  gridVariableView->setModel(nullptr);
}

void TOfferteDetails::ShowResult()
{
  // Detaches before resetting. Without a total dataset the grid stays empty.
  gridBerechnungResultView->setModel(nullptr);
  FResultModel.reset();
  TDataSet *R = FBerechnung.BerechnungTotal();
  if (!R)
    return;
  FResultModel = std::make_unique<TDataSetItemModel>(R);
  gridBerechnungResultView->setModel(FResultModel.get());
  TCXGridFunctions Grid(gridBerechnungResultView);
  // The column order follows this field list with apbID as key. The captions below match it by
  // position, so the two user-defined columns stay uncaptioned.
  Grid.CreateColumns(R, QStringLiteral("apbID"), QString(),
                     QStringLiteral("obspBezeichnung,obspText,apbFkTyp,apbBeschreibung,apbBenutzerdefiniert1,"
                                    "apbBenutzerdefiniert2,apbAufwandStdJahr,apbBetragJahr"));
  Caption(gridBerechnungResultView, {tr("Bezeichnung"), tr("Text"), tr("Typ"), tr("Berechnung"), QString(), QString(),
                                     tr("Std/Jahr"), tr("Total/Jahr")});
  // Selects the first row only when there is one.
  if (!FResultModel->DataSet()->IsEmpty())
    gridBerechnungResultView->setCurrentIndex(gridBerechnungResultView->model()->index(0, 0));
}

void TOfferteDetails::ShowVariables()
{
  gridVariableView->setModel(nullptr);
  FVariableModel.reset();
  // Without a variable dataset the grid stays empty.
  TDataSet *V = FSession.qVariable();
  if (!V)
    return;
  FVariableModel = std::make_unique<TDataSetItemModel>(V);
  gridVariableView->setModel(FVariableModel.get());
  TCXGridFunctions Grid(gridVariableView);
  Grid.CreateColumns(V, QStringLiteral("ovvID"), QString(),
                     QStringLiteral("ovvBezeichnung,ovvKategorie,ovvKurz,ovvValueString,ovvEinheit"));
  Caption(gridVariableView, {tr("Variable"), tr("Kategorie"), tr("ID"), tr("Wert"), tr("Einheit")});
  // Column 3 is ovvValueString in the field list, the column captioned "Wert".
  gridVariableView->setItemDelegateForColumn(3, new TVariableDelegate(FVariableModel, gridVariableView));
  // The variables by category, all open.
  Grid.EnableGroupBy(QStringLiteral("ovvKategorie"));
  Grid.FullExpand();
}

void TOfferteDetails::SetListView(QListWidget *AListView) { FHeader->SetListView(AListView); }

void TOfferteDetails::UpdateTabList() { FHeader->UpdateTabList(); }

void TOfferteDetails::ShowTabs()
{
  // The first four pages follow the calculation's flags.
  const TDetailTabs T = FBerechnung.CurrentDetailTabs();
  setTabVisible(indexOf(tabNotizen), T.Notizen);
  setTabVisible(indexOf(tabBerechnungsschema), T.Berechnungsschema);
  setTabVisible(indexOf(tabVariablen), T.Variablen);
  setTabVisible(indexOf(tabWegleitung), T.Wegleitung);
  // Switching to Vorlage-Information needs both the request and the page being visible already.
  if (T.ActivateVorlageInformation && isTabVisible(indexOf(tabVorlageInformation)))
    setCurrentWidget(tabVorlageInformation);
  // Rebuilds the list header so it names only the pages now visible.
  UpdateTabList();
}
