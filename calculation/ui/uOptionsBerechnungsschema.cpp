/*
 * Lets the user maintain the calculation schemes of the open quote's contract, their positions,
 * and the option that turns schemes on. Load queries both tables and wraps them in TBCSyncDataset
 * copies. A TDataSetItemModel and a TPositionProxy show the positions of the scheme whose tab is
 * current, ordered by number. The commands, the position dialog and drag and drop change only the
 * copies; Save hands copies, source queries and the option value to SaveOfferteKopien. Each tab
 * carries its scheme's GridRecId, and inside the copy a position's scheme key holds that same
 * GridRecId.
 */
#include "calculation/ui/uOptionsBerechnungsschema.h"

#include "calculation/uBerechnungsschemaCalculator.h"
#include "calculation/uBerechnungsschemaPosition.h"
#include "calculation/uOfferteDaten.h"
#include "calculation/uOfferteKopien.h"
#include "calculation/ui/uDlgBerechnungsschemaPosition.h"
#include "database/uObjektVertragBL.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwSortOrder.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataItemModel.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Field names of the two tables. GridRecId is the row key inside a copy; the tabs, the copy's
// scheme key of a position, and drag and drop all go by it.
const QString kPosID = QStringLiteral("obspID");
const QString kSchemaID = QStringLiteral("obsID");
const QString kFkSchema = QStringLiteral("obspFkBerechnungsschema");
const QString kPosition = QStringLiteral("obspPosition");
const QString kPosTyp = QStringLiteral("obspPosTyp");
const QString kGridRecID = QStringLiteral("GridRecId");
// Drag format used only by this grid. The event filter accepts drops in this format alone, and the
// drop itself uses FDragRecID, not the payload.
const QString kDragMime = QStringLiteral("application/x-tralo-berechnungsschemapos");

// The positions of one scheme, ordered by number; reads the copy's hidden
// fields through the model's bookmarks.
class TPositionProxy : public QSortFilterProxyModel
{
public:
  TPositionProxy(QObject *AParent, std::function<int()> ASchema) : QSortFilterProxyModel(AParent), FSchema(ASchema) {}

  TDataSetItemModel *Model() const { return static_cast<TDataSetItemModel *>(sourceModel()); }

  // Reads AField of a source row as an integer straight from the dataset record. A missing model,
  // dataset or field gives 0.
  int Value(int ASourceRow, const QString &AField) const
  {
    TDataSet *D = Model() ? Model()->DataSet() : nullptr;
    const TField *F = D ? D->FindField(AField) : nullptr;
    if (!F)
      return 0;
    return int(D->RecordInt(Model()->BookmarkOf(Model()->index(ASourceRow, 0)), F->Index()));
  }

protected:
  // FSchema is called on every check, so invalidate() after a tab change is enough to show another
  // scheme's positions.
  bool filterAcceptsRow(int ASourceRow, const QModelIndex &) const override
  {
    return Value(ASourceRow, kFkSchema) == FSchema();
  }
  // Sorts by obspPosition, and equal numbers keep source order. Example: numbers 20, 10, 20 in
  // source rows 0 to 2 show as row 1, row 0, row 2.
  bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override
  {
    const int L = Value(ALeft.row(), kPosition), R = Value(ARight.row(), kPosition);
    return L != R ? L < R : ALeft.row() < ARight.row();
  }

private:
  std::function<int()> FSchema;
};

} // namespace

TfraOptionsBerechnungsschema::TfraOptionsBerechnungsschema(QWidget *AOwner) : TbfwOptionsFrame(AOwner)
{
  setObjectName(QStringLiteral("fraOptionsBerechnungsschema"));
  auto *Layout = new QVBoxLayout(this);
  auto *gbOptionen = new QGroupBox(tr("Optionen"), this);
  auto *OptLayout = new QVBoxLayout(gbOptionen);
  chkAktiv = new QCheckBox(tr("Berechnungsschemas aktivieren"), gbOptionen);
  chkAktiv->setObjectName(QStringLiteral("chkAktiv"));
  OptLayout->addWidget(chkAktiv);
  Layout->addWidget(gbOptionen);
  connect(chkAktiv, &QCheckBox::toggled, this, &TfraOptionsBerechnungsschema::chkAktivPropertiesEditValueChanged);

  lgEinstellungen = new QGroupBox(tr("Einstellungen"), this);
  lgEinstellungen->setObjectName(QStringLiteral("lgEinstellungen"));
  auto *Settings = new QVBoxLayout(lgEinstellungen);
  pages = new QTabBar(lgEinstellungen);
  pages->setObjectName(QStringLiteral("pages"));
  Settings->addWidget(pages);
  auto *Bar = new QHBoxLayout();
  mbEinfuegen = new QAction(tr("Neue Berechnungsposition..."), this);
  mbEinfuegen->setObjectName(QStringLiteral("mbEinfuegen"));
  mbBearbeiten = new QAction(tr("Bearbeiten"), this);
  mbBearbeiten->setObjectName(QStringLiteral("mbBearbeiten"));
  mbLoeschen = new QAction(tr("Löschen..."), this);
  mbLoeschen->setObjectName(QStringLiteral("mbLoeschen"));
  for (QAction *A : {mbEinfuegen, mbBearbeiten, mbLoeschen}) {
    // A tool button would drop the "..." of a command that opens a dialog.
    A->setIconText(A->text());
    auto *B = new QToolButton(lgEinstellungen);
    B->setDefaultAction(A);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar->addWidget(B);
    // All three actions go to mbEinfuegenClick, which tells them apart by the action passed here.
    connect(A, &QAction::triggered, this, [this, A] { mbEinfuegenClick(A); });
  }
  Bar->addStretch();
  Settings->addLayout(Bar);
  gridData = new QTableView(lgEinstellungen);
  gridData->setObjectName(QStringLiteral("gridData"));
  gridData->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridData->setSelectionMode(QAbstractItemView::SingleSelection);
  gridData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridData->verticalHeader()->hide();
  gridData->horizontalHeader()->setStretchLastSection(false);
  gridData->setContextMenuPolicy(Qt::CustomContextMenu);
  // Drag and drop is handled by eventFilter on the viewport, not by the view's own drag support.
  gridData->viewport()->setAcceptDrops(true);
  gridData->viewport()->installEventFilter(this);
  Settings->addWidget(gridData, 1);
  Layout->addWidget(lgEinstellungen, 1);
  connect(gridData, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    QMenu Menu(this);
    Menu.addActions({mbEinfuegen, mbBearbeiten, mbLoeschen});
    Menu.exec(gridData->viewport()->mapToGlobal(APos));
  });
  connect(gridData, &QTableView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid())
      mbBearbeiten->trigger();
  });
  // Switching tabs refilters the grid to the new scheme.
  connect(pages, &QTabBar::currentChanged, this, &TfraOptionsBerechnungsschema::pagesChange);

  // Row styles by position type: titles and totals stand out by level,
  // comments step back.
  GridDelegate(gridData)->AddContentStyle([this](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
    // The style follows each row's obspPosTyp, read from the record behind the view index. Rows
    // without a record, and a frame without a loaded copy, keep the default look.
    const TBookmark R = RecordOf(AIndex);
    if (R < 0 || !FBerechnungsschemaPos)
      return;
    ZeilenStil(int(FBerechnungsschemaPos->RecordInt(R, FBerechnungsschemaPos->FieldByName(kPosTyp).Index())), AOption);
  });
}

TfraOptionsBerechnungsschema::~TfraOptionsBerechnungsschema()
{
  // The model listens to the copy, which goes first.
  gridData->setModel(nullptr);
  // The proxy has this frame as parent. Otherwise it would be deleted only by the QObject
  // destructor, after FModel, its source, is already gone.
  delete FProxy;
  FModel.reset();
}

void TfraOptionsBerechnungsschema::ZeilenStil(int APosTyp, QStyleOptionViewItem &AOption)
{
  // Each styled type is bold with its own colour and pixel size. The pairs 1 and 11, 2 and 12, and
  // 3 and 13 share a style; 31 only turns grey; any other type keeps the default.
  const auto Set = [&](const QColor &AColor, int APixels) {
    AOption.font.setBold(true);
    AOption.font.setPixelSize(APixels);
    AOption.palette.setColor(QPalette::Text, AColor);
  };
  switch (APosTyp) {
  case 1:
  case 11: Set(QColor(0x00, 0x80, 0x00), 13); break;
  case 2:
  case 12: Set(QColor(0x80, 0x00, 0x00), 11); break;
  case 3:
  case 13: Set(QColor(0x00, 0x00, 0x80), 11); break;
  case 31: AOption.palette.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0)); break;
  default: break;
  }
}

void TfraOptionsBerechnungsschema::GetInfo(TbfwOptionsFrameInfo &AInfo)
{
  AInfo.Category = bfwOptionsCategoryObjekt();
  AInfo.Name = tr("Berechnungsschema");
  AInfo.HelpContext = hcOptionenBerechnungsschema;
}

void TfraOptionsBerechnungsschema::chkAktivPropertiesEditValueChanged()
{
  lgEinstellungen->setVisible(chkAktiv->isChecked());
}

void TfraOptionsBerechnungsschema::Load()
{
  TbfwOptionsFrame::Load();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  TBLObjektVertrag *BL = Offerte ? Offerte->ObjektVertragBL() : nullptr;
  // The option counts as on only for the stored value "1". Without a quote or its contract logic
  // the box is cleared.
  chkAktiv->setChecked(BL && BL->GetBearbeitungsoption(QLatin1String(kBerechnungsschemaAktivOption)) == QLatin1String("1"));
  // setChecked emits toggled only when the state changes, so the group's visibility is set here
  // explicitly.
  chkAktivPropertiesEditValueChanged();

  // Everything from the previous load is released top down: view, proxy and model, then the
  // copies, and last the queries they were loaded from. This way no layer refers to one already
  // freed.
  gridData->setModel(nullptr);
  delete FProxy;
  FProxy = nullptr;
  FModel.reset();
  FBerechnungsschemaPos.reset();
  FBerechnungsschema.reset();
  FDSBerechnungsschemaPos.reset();
  FDSBerechnungsschema.reset();
  TbfwDataModule *Data = Offerte ? Offerte->DataModule() : nullptr;
  const int Vertrag = Offerte ? Offerte->ObjektVertragID() : 0;
  // Without a data module or a saved contract there is nothing to show. BuildTabs then empties the
  // tab bar, and the grid stays without a model.
  if (!Data || Vertrag <= 0) {
    BuildTabs();
    return;
  }
  try {
    FDSBerechnungsschema = Data->CreateQuery(
        QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = ?"), {Vertrag});
    if (!FDSBerechnungsschema)
      throw Exception(Data->LastErrorMsg());
    if (FDSBerechnungsschema->IsEmpty()) {
      // Every contract has a scheme to calculate with; it is written at once.
      FDSBerechnungsschema->Append();
      FDSBerechnungsschema->FieldByName(QStringLiteral("obsName")).SetAsString(tr("Standard"));
      FDSBerechnungsschema->FieldByName(QStringLiteral("obsStandardSchema")).SetAsInteger(1);
      FDSBerechnungsschema->FieldByName(QStringLiteral("obsFkObjektVertrag")).SetAsInteger(Vertrag);
      FDSBerechnungsschema->Post();
    }
    // The positions of all of the contract's schemes are loaded at once; the proxy shows one
    // scheme at a time.
    FDSBerechnungsschemaPos = Data->CreateQuery(
        QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE obspFkBerechnungsschema IN "
                       "(SELECT obsID FROM tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = ?)"),
        {Vertrag});
    if (!FDSBerechnungsschemaPos)
      throw Exception(Data->LastErrorMsg());

    FBerechnungsschema = std::make_unique<TBCSyncDataset>();
    FBerechnungsschema->LoadFromDataset(*FDSBerechnungsschema, kSchemaID);
    // Schemes added to the copy later get this contract as their default.
    FBerechnungsschema->SetDefaultValue(QStringLiteral("obsFkObjektVertrag"), QString::number(Vertrag));

    // In the copy a position names its scheme by the scheme's row in the
    // scheme copy, so that a scheme not yet written could own positions.
    FBerechnungsschemaPos = std::make_unique<TBCSyncDataset>();
    TBCSyncDataset *Schemas = FBerechnungsschema.get();
    // On load, a position's scheme key obsID is replaced by that scheme's GridRecId; for any other
    // action, GridRecId is turned back into obsID. Example: a scheme with obsID 57 at GridRecId 3
    // makes a stored key 57 read 3 in the copy, and 3 is written as 57. Other fields, null keys
    // and keys without a matching scheme pass through unchanged.
    FBerechnungsschemaPos->OnGetSetValue = [Schemas](TDataSet &, TBCSyncDatasetGetSetEventAction AAction, TField &AField) {
      if (AField.FieldName().compare(kFkSchema, Qt::CaseInsensitive) != 0 || AField.IsNull())
        return;
      const QString From = AAction == gseaLoad ? kSchemaID : kGridRecID;
      const QString To = AAction == gseaLoad ? kGridRecID : kSchemaID;
      const TField &Key = Schemas->FieldByName(From);
      const TField &Value = Schemas->FieldByName(To);
      for (TBookmark R : Schemas->AllRecords())
        if (Schemas->RecordInt(R, Key.Index()) == AField.AsInteger()) {
          AField.SetAsInteger(int(Schemas->RecordInt(R, Value.Index())));
          return;
        }
    };
    FBerechnungsschemaPos->LoadFromDataset(*FDSBerechnungsschemaPos, kPosID);
    // Only obspBezeichnung and obspPosTyp stay visible. The type column is the one that gets the
    // combo editor below as column 1.
    for (int i = 0; i < FBerechnungsschemaPos->FieldCount(); ++i)
      FBerechnungsschemaPos->Fields(i).Visible = false;
    TField &Bezeichnung = FBerechnungsschemaPos->FieldByName(QStringLiteral("obspBezeichnung"));
    Bezeichnung.Visible = true;
    Bezeichnung.SetDisplayLabel(tr("Bezeichnung"));
    TField &Typ = FBerechnungsschemaPos->FieldByName(kPosTyp);
    Typ.Visible = true;
    Typ.SetDisplayLabel(tr("Typ"));
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    FBerechnungsschemaPos.reset();
    FBerechnungsschema.reset();
    BuildTabs();
    return;
  }

  FModel = std::make_unique<TDataSetItemModel>(FBerechnungsschemaPos.get());
  // The proxy asks CurrentSchema each time it filters, so it follows the current tab.
  FProxy = new TPositionProxy(this, [this] { return CurrentSchema(); });
  // With dynamic sorting the proxy re-sorts and refilters when the copy changes. Renumbered or
  // added positions therefore move into place without another sort call.
  FProxy->setDynamicSortFilter(true);
  FProxy->setSourceModel(FModel.get());
  // The column passed here does not affect the order, since lessThan compares only position
  // numbers.
  FProxy->sort(0);
  gridData->setModel(FProxy);
  TGridColumnEditor TypEditor;
  TypEditor.Kind = gekCombo;
  TypEditor.Alignment = Qt::AlignRight | Qt::AlignVCenter;
  for (int T : BerechnungsschemaSpaltenTypen())
    TypEditor.Items.push_back({T, BerechnungsschemaPosTypName(T, 0), -1, 0});
  GridDelegate(gridData)->SetColumnEditor(1, TypEditor);
  gridData->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // Wide enough for the longest type name in bold.
  QFont Bold = gridData->font();
  Bold.setBold(true);
  Bold.setPixelSize(13);
  // Measured with the 13-pixel bold font of ZeilenStil's largest style, on the name of type 1,
  // plus 24 pixels.
  gridData->horizontalHeader()->resizeSection(1, QFontMetrics(Bold).horizontalAdvance(BerechnungsschemaPosTypName(1, 0)) + 24);
  BuildTabs();
}

void TfraOptionsBerechnungsschema::BuildTabs()
{
  // The current tab's caption is kept so the same scheme stays selected after the rebuild.
  // Blocking the signals avoids a pagesChange for each removed and added tab; one call follows at
  // the end.
  const QString Caption = pages->currentIndex() >= 0 ? pages->tabText(pages->currentIndex()) : QString();
  const QSignalBlocker Block(pages);
  while (pages->count() > 0)
    pages->removeTab(0);
  if (FBerechnungsschema) {
    const int Name = FBerechnungsschema->FieldByName(QStringLiteral("obsName")).Index();
    const int Rec = FBerechnungsschema->FieldByName(kGridRecID).Index();
    // One tab per visible scheme of the copy, with its GridRecId as tab data. CurrentSchema
    // returns this value, and the proxy compares it with each position's scheme key.
    for (TBookmark R : FBerechnungsschema->VisibleRecords()) {
      const int Tab = pages->addTab(FBerechnungsschema->RecordValue(R, Name).toString());
      pages->setTabData(Tab, qint64(FBerechnungsschema->RecordInt(R, Rec)));
    }
  }
  // If several tabs share the caption, the last one wins. With no match, the tab bar keeps its
  // current tab.
  for (int i = 0; i < pages->count(); ++i)
    if (pages->tabText(i) == Caption)
      pages->setCurrentIndex(i);
  pagesChange();
}

int TfraOptionsBerechnungsschema::CurrentSchema() const
{
  // Returns -1 when the bar has no tab; mbEinfuegenClick then does nothing.
  return pages->currentIndex() < 0 ? -1 : pages->tabData(pages->currentIndex()).toInt();
}

void TfraOptionsBerechnungsschema::pagesChange()
{
  // Refilters for the scheme now current. If nothing is focused, the first row is focused so the
  // commands have a row to act on.
  if (FProxy)
    FProxy->invalidate();
  if (FProxy && FProxy->rowCount() > 0 && !gridData->currentIndex().isValid())
    gridData->setCurrentIndex(FProxy->index(0, 0));
}

TBookmark TfraOptionsBerechnungsschema::RecordOf(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid() || !FModel)
    return -1;
  // GridSourceIndex maps the view index to the item model, whose bookmark names the record in the
  // position copy. -1 stands for no record.
  const QModelIndex Source = GridSourceIndex(AIndex);
  return Source.isValid() ? FModel->BookmarkOf(Source) : -1;
}

QList<TBookmark> TfraOptionsBerechnungsschema::ShownRows() const
{
  QList<TBookmark> Rows;
  if (FProxy)
    for (int r = 0; r < FProxy->rowCount(); ++r)
      Rows << RecordOf(FProxy->index(r, 0));
  return Rows;
}

QModelIndex TfraOptionsBerechnungsschema::IndexOf(TBookmark ARecord) const
{
  if (!FProxy || !FModel)
    return QModelIndex();
  return FProxy->mapFromSource(FModel->IndexOf(ARecord));
}

bool TfraOptionsBerechnungsschema::GotoFocused()
{
  // Moves the copy's cursor so that Delete, the dialog and later field access act on the chosen
  // row. When nothing is focused, the first shown row is used.
  if (!FBerechnungsschemaPos || !FProxy || FProxy->rowCount() == 0)
    return false;
  QModelIndex Current = gridData->currentIndex();
  if (!Current.isValid())
    Current = FProxy->index(0, 0);
  return FBerechnungsschemaPos->GotoBookmark(RecordOf(Current));
}

void TfraOptionsBerechnungsschema::mbEinfuegenClick(QAction *ASender)
{
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  // Nothing happens without a loaded copy, an open quote or a current tab.
  if (!FBerechnungsschemaPos || !Offerte || CurrentSchema() < 0)
    return;
  TBCSyncDataset &Pos = *FBerechnungsschemaPos;
  // Deleting asks first and removes the row from the copy. A failing delete is reported with a
  // fixed message.
  if (ASender == mbLoeschen) {
    if (!GotoFocused())
      return;
    if (!ShowDestructiveQuestion(tr("Wollen Sie wirklich den gewählten Eintrag löschen?")))
      return;
    try {
      Pos.Delete();
    } catch (const Exception &) {
      ShowMessageDialog(tr("Der Eintrag kann nicht gelöscht werden."), mtError, mbOK);
    }
    return;
  }
  try {
    // Einfügen always appends. Bearbeiten edits the focused row, and appends when the shown scheme
    // has no row, so the dialog always gets a current record.
    if (ASender == mbEinfuegen || !GotoFocused()) {
      // The numbers of every row in the copy, across all schemes, are gathered only when the shown
      // scheme has rows. BerechnungsschemaNeuePosition derives the new number from this list.
      QList<int> Numbers;
      if (FProxy->rowCount() > 0) {
        const int Field = Pos.FieldByName(kPosition).Index();
        for (TBookmark R : Pos.AllRecords())
          Numbers << int(Pos.RecordInt(R, Field));
      }
      Pos.Append();
      // The new position belongs to the current tab's scheme, given by its GridRecId, which the
      // copy turns into obsID when writing.
      Pos.FieldByName(kFkSchema).SetAsInteger(CurrentSchema());
      Pos.FieldByName(QStringLiteral("obspAuswerten")).SetAsInteger(kBerechnungsschemaAuswertenNeu);
      Pos.FieldByName(kPosition).SetAsInteger(BerechnungsschemaNeuePosition(Numbers));
    }
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
    return;
  }
  // The dialog works on the copy's current row. After it confirms, that row is found again by its
  // bookmark and becomes the grid's current row.
  TDlgBerechnungsschemaPosition Dlg(Offerte->DataModule(), Offerte->ObjektVertragID(), this);
  if (Dlg.Execute(&Pos)) {
    const QModelIndex Index = IndexOf(Pos.GetBookmark());
    if (Index.isValid())
      gridData->setCurrentIndex(Index);
  }
}

void TfraOptionsBerechnungsschema::gridDataViewStartDrag(const QModelIndex &AIndex)
{
  const TBookmark R = RecordOf(AIndex);
  // Remembers the dragged row by its GridRecId. A press beside any row gives 0, which ends the
  // drag before it starts.
  FDragRecID = R < 0 ? 0 : FBerechnungsschemaPos->RecordInt(R, FBerechnungsschemaPos->FieldByName(kGridRecID).Index());
}

bool TfraOptionsBerechnungsschema::gridDataViewDragOver(const QModelIndex &ATarget) const
{
  // The drop target must be a row other than the dragged one. With no drag under way FDragRecID is
  // 0, and nothing is accepted.
  if (FDragRecID == 0 || !ATarget.isValid())
    return false;
  const TBookmark R = RecordOf(ATarget);
  return R >= 0 && FBerechnungsschemaPos->RecordInt(R, FBerechnungsschemaPos->FieldByName(kGridRecID).Index()) != FDragRecID;
}

void TfraOptionsBerechnungsschema::gridDataViewDragDrop(const QModelIndex &ATarget)
{
  if (!gridDataViewDragOver(ATarget))
    return;
  TBCSyncDataset &Pos = *FBerechnungsschemaPos;
  const int Rec = Pos.FieldByName(kGridRecID).Index();
  // GridRecIds in the order shown. bfwSortOrderDrop maps these keys to position numbers, which are
  // then written.
  QList<qint64> Shown;
  for (TBookmark R : ShownRows())
    Shown << Pos.RecordInt(R, Rec);
  const qint64 Target = Pos.RecordInt(RecordOf(ATarget), Rec);
  const QHash<qint64, int> Numbers = bfwSortOrderDrop(Shown, FDragRecID, Target);
  const qint64 Dragged = FDragRecID;
  // The drag state is cleared before writing, so a failure below leaves no drag pending.
  FDragRecID = 0;
  try {
    // A pending edit of the copy is settled first. Then only rows whose number differs are edited
    // and posted, each found by its GridRecId.
    Pos.CheckBrowseMode();
    for (auto It = Numbers.cbegin(); It != Numbers.cend(); ++It)
      if (Pos.Locate(kGridRecID, It.key()) && Pos.FieldByName(kPosition).AsInteger() != It.value()) {
        Pos.Edit();
        Pos.FieldByName(kPosition).SetAsInteger(It.value());
        Pos.Post();
      }
  } catch (const Exception &E) {
    ShowMessageDialog(E.Message(), mtError, mbOK);
  }
  // Dynamic sorting has already moved the dragged row; it is found again by its key and focused.
  if (Pos.Locate(kGridRecID, Dragged)) {
    const QModelIndex Index = IndexOf(Pos.GetBookmark());
    if (Index.isValid())
      gridData->setCurrentIndex(Index);
  }
}

bool TfraOptionsBerechnungsschema::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched != gridData->viewport())
    return TbfwOptionsFrame::eventFilter(AWatched, AEvent);
  switch (AEvent->type()) {
  case QEvent::MouseButtonPress: {
    auto *E = static_cast<QMouseEvent *>(AEvent);
    // Only a left press can start a drag. Its position is kept to measure the distance and to find
    // the pressed row.
    FPressed = E->button() == Qt::LeftButton;
    FPressPos = E->position().toPoint();
    break;
  }
  case QEvent::MouseButtonRelease: FPressed = false; break;
  case QEvent::MouseMove: {
    auto *E = static_cast<QMouseEvent *>(AEvent);
    // The drag starts once the mouse has moved the platform's drag distance from the press, and
    // only once per press.
    if (!FPressed || (E->position().toPoint() - FPressPos).manhattanLength() < QApplication::startDragDistance())
      break;
    FPressed = false;
    gridDataViewStartDrag(gridData->indexAt(FPressPos));
    if (FDragRecID == 0)
      break;
    // QDrag::exec blocks until the drop or cancel, and the Drop case below runs meanwhile with
    // FDragRecID still set. Clearing it afterwards covers a cancelled drag. Returning true keeps
    // the view from handling the move.
    auto *Drag = new QDrag(gridData);
    auto *Mime = new QMimeData();
    Mime->setData(kDragMime, QByteArray::number(FDragRecID));
    Drag->setMimeData(Mime);
    Drag->exec(Qt::MoveAction);
    FDragRecID = 0;
    return true;
  }
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    auto *E = static_cast<QDropEvent *>(AEvent);
    // Only a row of this grid, dropped on another row.
    const bool Ok = E->mimeData()->hasFormat(kDragMime) && gridDataViewDragOver(gridData->indexAt(E->position().toPoint()));
    // Qt sends DragMove only after DragEnter was accepted. So entering is accepted on the format
    // alone, and each move then decides by the target row.
    if (AEvent->type() == QEvent::DragEnter && E->mimeData()->hasFormat(kDragMime))
      E->acceptProposedAction();
    else if (Ok)
      E->acceptProposedAction();
    else
      E->ignore();
    return true;
  }
  case QEvent::Drop: {
    auto *E = static_cast<QDropEvent *>(AEvent);
    // The event is consumed either way, so the view's own drop handling never runs.
    if (E->mimeData()->hasFormat(kDragMime)) {
      gridDataViewDragDrop(gridData->indexAt(E->position().toPoint()));
      E->acceptProposedAction();
    }
    return true;
  }
  default: break;
  }
  return TbfwOptionsFrame::eventFilter(AWatched, AEvent);
}

int TfraOptionsBerechnungsschema::Save()
{
  int Result = TbfwOptionsFrame::Save();
  TOfferteDaten *Offerte = CurrentOfferteDaten();
  if (!Offerte || !FBerechnungsschema || !FBerechnungsschemaPos)
    return Result;
  QString Error;
  // Both copies and their source queries are written together with the option, whose value is "1"
  // when on and empty otherwise. On success the base result is returned.
  if (!SaveOfferteKopien(*Offerte,
                         {{FBerechnungsschema.get(), FDSBerechnungsschema.get()},
                          {FBerechnungsschemaPos.get(), FDSBerechnungsschemaPos.get()}},
                         QLatin1String(kBerechnungsschemaAktivOption),
                         chkAktiv->isChecked() ? QStringLiteral("1") : QString(), Error)) {
    ShowTaskDialog(tr("Die Einstellungen konnten nicht gespeichert werden."), Error, mtError, QString(), -1, 0, mbOK);
    return 1;
  }
  return Result;
}
