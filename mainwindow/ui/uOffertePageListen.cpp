/*
 * Builds the two list pages, one over the quote list and one over the customer list of
 * TOfferteEintrag. A search line edit sits above a QTableView whose model chain is
 * TDataSetItemModel, then TGridColumnProxy (picks and captions the columns from a fixed table),
 * then TListLook (draws the site-kind image and the status text). Reload rebuilds this chain
 * whenever the entry signals that its list was loaded. ApplySearch then installs a record filter
 * on the dataset itself and focuses row 0. FollowView moves the dataset's current record to the
 * grid's current row on every row change.
 */
#include "mainwindow/ui/uOffertePageListen.h"

#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/uOfferteState.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QCoreApplication>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// What a column of the lists shows.
enum TListColumnKind { lcText, lcSiteKind, lcStatus };

// One entry of a column table: the dataset field it reads, a caption kept untranslated for tr()
// (marked with QT_TRANSLATE_NOOP), and how TListLook renders it.
struct TListColumn
{
  const char *Field;
  const char *Caption;
  TListColumnKind Kind;
};

// A site's kind as a small image: a template gets its own.
QIcon SiteKindIcon(bool ATemplate)
{
  // Painted at run time at 16x16 on a transparent background; no pen, so only the filled shapes
  // show.
  QPixmap Pm(16, 16);
  Pm.fill(Qt::transparent);
  QPainter P(&Pm);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(Qt::NoPen);
  P.setBrush(ATemplate ? QColor(0x8d, 0x6e, 0x63) : QColor(0x15, 0x65, 0xc0));
  // A template gets a rounded sheet; any other site gets a house shape, a rectangular body under a
  // triangular roof.
  if (ATemplate)
    P.drawRoundedRect(QRectF(2, 1, 12, 14), 2, 2);
  else {
    P.drawRect(QRectF(3, 6, 10, 9));
    P.drawPolygon(QPolygonF({QPointF(1, 7), QPointF(8, 1), QPointF(15, 7)}));
  }
  // The painter is ended before the pixmap is handed to QIcon, so the drawing is complete when it
  // is copied.
  P.end();
  return QIcon(Pm);
}

// Maps the status field's raw value to the text that both the grid and the search use. 10 and 21
// get translated words, any other value shows as its own string, and an invalid variant gives an
// empty string. Example: 21 gives "Inaktiv" (translated), 35 gives "35".
QString StatusText(const QVariant &AValue)
{
  if (!AValue.isValid())
    return QString();
  switch (AValue.toInt()) {
  case 10:
    return QCoreApplication::translate("TOffertePageListe", "Aktiv");
  case 21:
    return QCoreApplication::translate("TOffertePageListe", "Inaktiv");
  default:
    return AValue.toString();
  }
}

// The site-kind image and the status text of the contract's status combo.
class TListLook : public QIdentityProxyModel
{
public:
  // One kind per proxy column, filled by Reload in the same order as the columns handed to
  // TGridColumnProxy.
  std::vector<TListColumnKind> Kinds;

  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    // A column beyond the end of Kinds (for example while Reload has cleared it) counts as plain
    // text, so the vector is never read past its end.
    const TListColumnKind Kind =
        AIndex.column() >= 0 && size_t(AIndex.column()) < Kinds.size() ? Kinds[size_t(AIndex.column())] : lcText;
    if (Kind == lcSiteKind) {
      // The raw value is read as EditRole; -1 marks a template for both the image and the tooltip.
      const QVariant V = QIdentityProxyModel::data(AIndex, Qt::EditRole);
      if (ARole == Qt::DecorationRole)
        return V.isValid() ? QVariant(SiteKindIcon(V.toInt() == -1)) : QVariant();
      // The number itself is hidden; the cell shows only the image.
      if (ARole == Qt::DisplayRole)
        return QVariant();
      if (ARole == Qt::ToolTipRole)
        return V.toInt() == -1 ? QCoreApplication::translate("TOffertePageListe", "Vorlage")
                               : QCoreApplication::translate("TOffertePageListe", "Objekt");
    }
    if (Kind == lcStatus && ARole == Qt::DisplayRole)
      return StatusText(QIdentityProxyModel::data(AIndex, Qt::EditRole));
    // The status is forced to the left, like the text columns, whatever alignment the source gives
    // its numeric field.
    if (Kind == lcStatus && ARole == Qt::TextAlignmentRole)
      return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QIdentityProxyModel::data(AIndex, ARole);
  }

};

// Quote columns in display order. A field the dataset lacks is skipped by both Reload and
// ApplySearch, so the shown order is this table minus the missing fields.
const TListColumn QuoteColumns[] = {
    {"FkObjektArt", "", lcSiteKind},
    {"ObjektVertragNr", QT_TRANSLATE_NOOP("TOffertePageListe", "Nr"), lcText},
    {"OffertDatum", QT_TRANSLATE_NOOP("TOffertePageListe", "Datum"), lcText},
    {"ObjektVertragBeschreibung", QT_TRANSLATE_NOOP("TOffertePageListe", "Bezeichnung"), lcText},
    {"Adresse", QT_TRANSLATE_NOOP("TOffertePageListe", "Adresse"), lcText},
    {"PLZOrt", QT_TRANSLATE_NOOP("TOffertePageListe", "PLZ/Ort"), lcText},
    {"Kunde", QT_TRANSLATE_NOOP("TOffertePageListe", "Kunde"), lcText},
    {"FkStatus", QT_TRANSLATE_NOOP("TOffertePageListe", "Status"), lcStatus},
};

// The customer table has no image column, so every column that exists is searched.
const TListColumn CustomerColumns[] = {
    {"Name", QT_TRANSLATE_NOOP("TOffertePageListe", "Name"), lcText},
    {"Vorname", QT_TRANSLATE_NOOP("TOffertePageListe", "Vorname"), lcText},
    {"Adresse", QT_TRANSLATE_NOOP("TOffertePageListe", "Adresse"), lcText},
    {"PLZOrt", QT_TRANSLATE_NOOP("TOffertePageListe", "PLZ/Ort"), lcText},
    {"TelefonG", QT_TRANSLATE_NOOP("TOffertePageListe", "Telefon G"), lcText},
    {"EMail", QT_TRANSLATE_NOOP("TOffertePageListe", "E-Mail"), lcText},
    {"Telefax", QT_TRANSLATE_NOOP("TOffertePageListe", "Fax"), lcText},
    {"PersonID", QT_TRANSLATE_NOOP("TOffertePageListe", "Nr"), lcText},
};

} // namespace

// Any APage other than pgiKunden is treated as the quote list: it decides the object names, which
// list is read and which load signal triggers Reload.
TOffertePageListe::TOffertePageListe(TOfferteEintrag &AEintrag, int APage, QWidget *AParent)
    : QWidget(AParent), FEintrag(AEintrag), FPage(APage)
{
  setObjectName(APage == pgiKunden ? QStringLiteral("pageKunden") : QStringLiteral("pageKalkulationen"));
  auto *Col = new QVBoxLayout(this);
  Col->setContentsMargins(0, 0, 0, 0);
  bcxButtonEdit1 = new QLineEdit(this);
  bcxButtonEdit1->setObjectName(QStringLiteral("bcxButtonEdit1"));
  bcxButtonEdit1->setPlaceholderText(tr("Suchen"));
  // The trailing clear button only empties the text; the textChanged connection below then
  // refilters.
  QAction *Clear = bcxButtonEdit1->addAction(wdgIcon(wiClose), QLineEdit::TrailingPosition);
  Clear->setObjectName(QStringLiteral("bcxButtonEdit1Button"));
  Clear->setToolTip(tr("Suche leeren"));
  connect(Clear, &QAction::triggered, this, &TOffertePageListe::bcxButtonEdit1PropertiesButtonClick);
  Col->addWidget(bcxButtonEdit1);

  Grid = new QTableView(this);
  Grid->setObjectName(APage == pgiKunden ? QStringLiteral("gridKundenView") : QStringLiteral("gridKalkulationenView"));
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  // Each column as wide as its texts and its caption; the last one does
  // not take what the others leave.
  Grid->horizontalHeader()->setStretchLastSection(false);
  Col->addWidget(Grid, 1);

  // The proxies are children of the page, while FModel is owned through a unique_ptr. FColumns has
  // no source until Reload gives it one.
  FColumns = new TGridColumnProxy(this);
  FLook = new TListLook(this);
  FLook->setSourceModel(FColumns);
  Grid->setModel(FLook);
  // Every keystroke refilters the dataset.
  connect(bcxButtonEdit1, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
  connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { FollowView(); });
  // The clicked row is made current and the dataset moved to it before the entry handles the
  // double click, so GridDoubleClick always sees the clicked record.
  connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (!AIndex.isValid())
      return;
    Grid->setCurrentIndex(AIndex);
    FollowView();
    FEintrag.GridDoubleClick(FPage);
  });
  if (APage == pgiKunden)
    connect(&FEintrag, &TOfferteEintrag::CustomerListLoaded, this, &TOffertePageListe::Reload);
  else
    connect(&FEintrag, &TOfferteEintrag::QuoteListLoaded, this, &TOffertePageListe::Reload);
  // Reloaded once at construction, so a list that already exists is shown without waiting for a
  // load signal.
  Reload();
}

// FModel is a member and is destroyed before the child proxies, so the column proxy is detached
// first and never holds a freed model.
TOffertePageListe::~TOffertePageListe()
{
  FColumns->setSourceModel(nullptr);
}

// The proxy is detached before the old model is freed, for the same reason as in the destructor. A
// null list (freed) leaves the grid with no columns.
void TOffertePageListe::Reload()
{
  TDataSet *List = FPage == pgiKunden ? FEintrag.Kunden() : FEintrag.Kalkulationen();
  FColumns->setSourceModel(nullptr);
  FModel.reset();
  auto *Look = static_cast<TListLook *>(FLook);
  Look->Kinds.clear();
  if (!List) {
    FColumns->SetColumns({});
    return;
  }
  FModel = std::make_unique<TDataSetItemModel>(List);
  FColumns->setSourceModel(FModel.get());
  std::vector<TGridColumnProxy::TColumn> Columns;
  // Finds the model column that carries the table entry's field. The column and its kind are
  // appended together, so Kinds stays aligned with the proxy's columns.
  auto Add = [&](const TListColumn &C) {
    TField *F = List->FindField(QString::fromLatin1(C.Field));
    if (!F)
      return;
    TGridColumnProxy::TColumn Column;
    // When no model column carries the field, the check below drops the entry.
    for (int I = 0; I < FModel->columnCount(); ++I)
      if (FModel->FieldOfColumn(I) == F)
        Column.Source = I;
    if (Column.Source < 0)
      return;
    // The image column has no caption of its own.
    Column.Caption = C.Kind == lcSiteKind ? QStringLiteral(" ") : tr(C.Caption);
    Column.FieldName = F->FieldName();
    Columns.push_back(Column);
    Look->Kinds.push_back(C.Kind);
  };
  if (FPage == pgiKunden)
    for (const TListColumn &C : CustomerColumns)
      Add(C);
  else
    for (const TListColumn &C : QuoteColumns)
      Add(C);
  FColumns->SetColumns(Columns);
  // Widths come from the contents first. On the quote page column 0 is then narrowed to 28 pixels;
  // it holds the image only when FkObjektArt exists.
  Grid->resizeColumnsToContents();
  if (FPage == pgiKalkulationen && !Columns.empty())
    Grid->setColumnWidth(0, 28);
  // A freshly loaded list starts with the current search text already applied.
  ApplySearch();
}

void TOffertePageListe::ApplySearch()
{
  TDataSet *List = FPage == pgiKunden ? FEintrag.Kunden() : FEintrag.Kalkulationen();
  if (!List)
    return;
  // The list itself keeps only the matching rows, so the entry commands
  // never act on a row the user cannot see.
  const QString Text = bcxButtonEdit1->text().trimmed();
  // The image column is never searched, and the status is searched by its shown text. So typing
  // "aktiv" finds both "Aktiv" and "Inaktiv" rows, because the match is a case-insensitive
  // contains.
  std::vector<std::pair<TField *, TListColumnKind>> Fields;
  auto Collect = [&](const TListColumn &C) {
    if (C.Kind == lcSiteKind)
      return;
    if (TField *F = List->FindField(QString::fromLatin1(C.Field)))
      Fields.emplace_back(F, C.Kind);
  };
  if (FPage == pgiKunden)
    for (const TListColumn &C : CustomerColumns)
      Collect(C);
  else
    for (const TListColumn &C : QuoteColumns)
      Collect(C);
  // The filter captures copies of the text and of the field list, so it stays usable after this
  // call returns. A record passes as soon as one searched field contains the text.
  List->OnFilterRecord = [Text, Fields](TDataSet &, bool &AAccept) {
    AAccept = false;
    for (const auto &[F, Kind] : Fields)
      if ((Kind == lcStatus ? StatusText(F->Value()) : F->DisplayText()).contains(Text, Qt::CaseInsensitive)) {
        AAccept = true;
        return;
      }
  };
  // An empty or blank search turns filtering off rather than matching everything; Refilter then
  // applies the new state.
  List->SetFiltered(!Text.isEmpty());
  List->Refilter();
  // Row 0 is focused, as the list's current record.
  if (FLook->rowCount() > 0)
    Grid->setCurrentIndex(FLook->index(0, 0));
  // Also called when no rows remain; FollowView then finds no valid index and leaves the record
  // alone.
  FollowView();
}

// Maps the grid's current index back to a dataset bookmark (-1 when the mapped index is invalid).
// The record is moved only when it differs from the current one, so a row that is already current
// is not navigated to again.
void TOffertePageListe::FollowView()
{
  TDataSet *List = FPage == pgiKunden ? FEintrag.Kunden() : FEintrag.Kalkulationen();
  if (!List || !FModel)
    return;
  const QModelIndex Source = GridSourceIndex(Grid->currentIndex());
  const TBookmark B = Source.isValid() ? FModel->BookmarkOf(Source) : -1;
  if (B >= 0 && List->GetBookmark() != B)
    List->GotoBookmark(B);
}

void TOffertePageListe::bcxButtonEdit1PropertiesButtonClick() { bcxButtonEdit1->clear(); }

// Counts the rows of the outermost model the grid shows.
int TOffertePageListe::VisibleRows() const { return FLook->rowCount(); }
