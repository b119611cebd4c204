/*
 * Shows the room book of a loaded quote as an editable tree over the session's qRaumdaten table.
 * The table feeds a TDataSetItemModel that forms a tree from treeID/treeParent. TRaumbuchProxy
 * sorts it by Position and adds captions, formats, lookup texts, icons and editability, and
 * TRaumbuchTree views it and hands drops to TRaumbuch. The view's current cell and the table's
 * current record follow each other through FollowView and FollowDataSet, with FFollowing stopping
 * the echo. TRaumbuch brackets bulk changes with SaveTreeState/RestoreTreeState, counted in
 * FUpdate, so resets in between keep the expanded nodes.
 */
#include "uOffertePageRaumbuch.h"

#include "calculation/ui/uDlgRaumDetails.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubfwGridStyle.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteCommands.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/uRaumbuch.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgIcons.h"

#include <QActionGroup>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The columns the tree shows, in this order, with their captions.
struct TSpalte
{
  const char *Field;
  const char *Caption;
};
// Their order here is the visual order ApplyColumns sets. The captions are fallbacks that
// configured plan and grouping captions override, and they are UTF-8 (read with fromUtf8) because
// of "Fläche m²".
const TSpalte SSpalten[] = {{"Bezeichnung", "Bezeichnung"},
                            {"Nr", "Nr"},
                            {"HatDetails", "Info"},
                            {"FkObjektVertragBodenbelag", "Bodenbelag"},
                            {"Flaeche", "Fläche m²"},
                            {"FkObjektVertragReinigungsgruppe", "R-Gruppe"},
                            {"FkObjektDispositionsplan", "Dispo"},
                            {"FkObjektDispositionsplan2", "Dispo 2"},
                            {"FkObjektDispositionsplan3", "Dispo 3"},
                            {"Betriebswochen", "Betriebswochen"},
                            {"RichtleistungFlaecheProStd", "Richtleistung"},
                            {"GFlaeche", "Gesamtfläche"},
                            {"AufwandMinuten", "Aufwand"},
                            {"JahrTotalMinuten", "Stunden/Jahr"},
                            {"JahrTotalBetrag", "Betrag/Jahr"},
                            {"Gruppierung1", "Gruppierung 1"},
                            {"Gruppierung2", "Gruppierung 2"},
                            {"Gruppierung3", "Gruppierung 3"},
                            {"Gruppierung4", "Gruppierung 4"},
                            {"Gruppierung5", "Gruppierung 5"}};

// The dirty content style's colours when the skin names none.
QColor DirtyBackground() { return bfwSkinColor(QStringLiteral("ContentDirty"), QColor(0xfd, 0xe4, 0xe1)); }
// The cells' content style and the stale bar both use these two colours, so they always match.
QColor DirtyText() { return bfwSkinColor(QStringLiteral("ContentDirtyText"), QColor(0x9b, 0x1c, 0x1c)); }

// Columns shown with two places: areas, the guideline and the amount.
bool IsZweiStellen(const QString &AField)
{
  // These columns get the "#,0.00" format and right alignment in TRaumbuchProxy::data.
  return AField == QLatin1String("Flaeche") || AField == QLatin1String("JahrTotalBetrag") ||
         AField == QLatin1String("GFlaeche") || AField == QLatin1String("RichtleistungFlaecheProStd");
}

// 0..4 for Gruppierung1..5, else -1.
int GruppierungIndex(const QString &AField)
{
  // The name must be exactly 12 characters: the prefix (case ignored) plus one digit. Examples:
  // "Gruppierung3" gives 2, "Gruppierung0" gives -1, and "Gruppierung12" (13 characters) gives -1.
  // A non-digit has digitValue -1, so it also ends as -1.
  if (AField.size() == 12 && AField.startsWith(QLatin1String("Gruppierung"), Qt::CaseInsensitive)) {
    const int I = AField.at(11).digitValue() - 1;
    return I >= 0 && I < 5 ? I : -1;
  }
  return -1;
}

// The entries of a quote's list (floor types, cleaning groups, plans):
// an empty one first, then id -> text.
std::vector<TGridComboItem> LookupItems(TDataSet *AList, const char *AKey, const char *ANr, const char *AName)
{
  // Stays empty when the list is missing, closed, or lacks the key or name field; callers then
  // show empty texts. Otherwise the first item has a null value and no text.
  std::vector<TGridComboItem> Result;
  if (!AList || !AList->Active())
    return Result;
  const TField *Key = AList->FindField(QString::fromLatin1(AKey));
  const TField *Nr = ANr ? AList->FindField(QString::fromLatin1(ANr)) : nullptr;
  const TField *Name = AList->FindField(QString::fromLatin1(AName));
  if (!Key || !Name)
    return Result;
  Result.push_back({QVariant(), QString()});
  // Each record is read by bookmark and field index; the key value becomes the item's value.
  for (TBookmark R : AList->AllRecords()) {
    QString Text = AList->RecordValue(R, Name->Index()).toString();
    // An entry without number or code shows its name alone, not " - Name".
    const QString Number = Nr ? AList->RecordValue(R, Nr->Index()).toString() : QString();
    // Example: number "12" and name "Büro" give "12 - Büro"; number "  " gives just "Büro".
    if (!Number.trimmed().isEmpty())
      Text = Number + QStringLiteral(" - ") + Text;
    Result.push_back({AList->RecordValue(R, Key->Index()), Text});
  }
  return Result;
}

// The text of a value among combo items ("" when none has it).
QString ItemText(const std::vector<TGridComboItem> &AItems, const QVariant &AValue)
{
  // Null and invalid values both give "". The search goes through TGridColumnEditor::ItemOf on a
  // temporary editor, so the cell shows the same entry its combo editor would pick.
  if (AValue.isNull() || !AValue.isValid())
    return QString();
  TGridColumnEditor E;
  E.Items = AItems;
  const TGridComboItem *I = E.ItemOf(AValue);
  return I ? I->Description : QString();
}

} // namespace

// Sorts siblings by Position (ties keep the table's order: the sort is
// stable) and gives the columns their captions, formats, lookups, images
// and which cells can be edited.
class TRaumbuchProxy : public QSortFilterProxyModel
{
public:
  TRaumbuchProxy(TOfferteSession &ASession, QObject *AParent) : QSortFilterProxyModel(AParent), FSession(ASession) {}

  // The static cast requires every source set on this proxy to be a TDataSetItemModel.
  TDataSetItemModel *Model() const { return static_cast<TDataSetItemModel *>(sourceModel()); }

  // The caches below name fields by index and columns by number: whatever
  // changes the source's structure forgets them first.
  void setSourceModel(QAbstractItemModel *ASource) override
  {
    // The caches are dropped before the new source is attached. The four signals fire before a
    // source changes its structure, so every cache is rebuilt lazily on its next use.
    ForgetFields();
    for (const QMetaObject::Connection &C : FSourceConnections)
      disconnect(C);
    FSourceConnections.clear();
    if (ASource)
      FSourceConnections = {
          connect(ASource, &QAbstractItemModel::modelAboutToBeReset, this, &TRaumbuchProxy::ForgetFields),
          connect(ASource, &QAbstractItemModel::layoutAboutToBeChanged, this, &TRaumbuchProxy::ForgetFields),
          connect(ASource, &QAbstractItemModel::columnsAboutToBeInserted, this, &TRaumbuchProxy::ForgetFields),
          connect(ASource, &QAbstractItemModel::columnsAboutToBeRemoved, this, &TRaumbuchProxy::ForgetFields)};
    QSortFilterProxyModel::setSourceModel(ASource);
  }

  QString FieldName(int AColumn) const
  {
    // Empty when there is no source or the column has no field.
    const TField *F = Model() ? Model()->FieldOfColumn(AColumn) : nullptr;
    return F ? F->FieldName() : QString();
  }

  // Must run before ApplyEditors, which copies these vectors into the cell editors; ApplyColumns
  // keeps that order. Operating weeks are offered and shown only while a quote is loaded.
  void ReadLookups()
  {
    Bodenbelag = LookupItems(FSession.Bodenbelaege(), "obtID", nullptr, "obtBezeichnung");
    Reinigungsgruppe = LookupItems(FSession.Reinigungsgruppen(), "orgID", "orgNr", "orgBezeichnung");
    Dispo = LookupItems(FSession.Dispositionsplaene(), "ObjektDispositionsplanID", "Code", "Bezeichnung");
    Betriebswochen.clear();
    WochenVisible = FSession.Loaded() && FSession.OperatingWeeksShown();
    if (FSession.Loaded())
      for (const auto &I : FSession.OperatingWeeksItems())
        Betriebswochen.push_back({I.Value, I.Text});
  }

  // Set through SetDispoSpalten; its captions and visibility override those of the three plan
  // columns.
  TRaumbuchDispoSpalten DispoSpalten;
  std::array<TRaumbuch::TGruppierungSpalte, 5> Gruppierungen;
  // Used both for the cell texts in data and for the editors in ApplyEditors.
  std::vector<TGridComboItem> Bodenbelag, Reinigungsgruppe, Dispo, Betriebswochen;
  bool WochenVisible = false;

  // 0, 1, 2 for the plan columns, else -1.
  static int DispoIndex(const QString &AField)
  {
    // Case is ignored; for example "fkobjektdispositionsplan2" gives 1, and the name without a
    // suffix is the first plan.
    static const QString Names[] = {QStringLiteral("FkObjektDispositionsplan"), QStringLiteral("FkObjektDispositionsplan2"),
                                    QStringLiteral("FkObjektDispositionsplan3")};
    for (int I = 0; I < 3; ++I)
      if (AField.compare(Names[I], Qt::CaseInsensitive) == 0)
        return I;
    return -1;
  }

  // The items a column's editor offers (null: a plain editor).
  const std::vector<TGridComboItem> *Items(const QString &AField) const
  {
    // The returned pointers point into this proxy's members and stay valid while it lives.
    // ApplyEditors copies what they point to.
    if (AField == QLatin1String("FkObjektVertragBodenbelag"))
      return &Bodenbelag;
    if (AField == QLatin1String("FkObjektVertragReinigungsgruppe"))
      return &Reinigungsgruppe;
    if (DispoIndex(AField) >= 0)
      return &Dispo;
    if (AField == QLatin1String("Betriebswochen"))
      return &Betriebswochen;
    if (const int G = GruppierungIndex(AField); G >= 0)
      return &FGruppierungItems[size_t(G)];
    return nullptr;
  }

  // Turns each grouping's (value, text) pairs into combo items. Caption and visibility stay in
  // Gruppierungen for headerData and ApplyColumns.
  void SetGruppierungen(const std::array<TRaumbuch::TGruppierungSpalte, 5> &AColumns)
  {
    Gruppierungen = AColumns;
    for (size_t I = 0; I < 5; ++I) {
      FGruppierungItems[I].clear();
      for (const auto &Item : AColumns[I].Items)
        FGruppierungItems[I].push_back({Item.first, Item.second});
    }
  }

  // The kind of the node at a view index (-1 when none).
  int Art(const QModelIndex &AIndex) const
  {
    // Reads FkArt of the node's record by bookmark; -1 when there is no source, no FkArt field, no
    // record or a null value. D is dereferenced only after R >= 0, which needs a source.
    TDataSet *D = Model() ? Model()->DataSet() : nullptr;
    const int F = FieldIndex(FArtField, QStringLiteral("FkArt"));
    const TBookmark R = Model() ? Model()->BookmarkOf(mapToSource(AIndex)) : -1;
    if (F < 0 || R < 0 || D->RecordIsNull(R, F))
      return -1;
    return D->RecordValue(R, F).toInt();
  }

  Qt::ItemFlags flags(const QModelIndex &AIndex) const override
  {
    // Editability comes from TRaumbuch::Editable for the pair of field and kind, cached per pair.
    Qt::ItemFlags Flags = QSortFilterProxyModel::flags(AIndex);
    if (!AIndex.isValid())
      return Flags;
    const int Kind = Art(AIndex);
    if (!Editable(AIndex.column(), Kind))
      Flags &= ~Qt::ItemIsEditable;
    // The root and old kind-3 rows stay where they are.
    if (Kind != TRaumbuch::raRaumbuch && Kind != TRaumbuch::raAlt && Kind >= 0)
      Flags |= Qt::ItemIsDragEnabled;
    // Every valid item accepts drops; TRaumbuchTree then decides for each target with CanDropNode.
    return Flags | Qt::ItemIsDropEnabled;
  }

  // Precedence: configured plan caption, then configured grouping caption, then the SSpalten
  // caption, then the source's header. Example: Gruppierung2 with an empty configured caption
  // shows "Gruppierung 2".
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
  {
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole) {
      const QString Name = FieldName(ASection);
      const int Dispo = DispoIndex(Name);
      if (Dispo >= 0 && !DispoSpalten.Caption[size_t(Dispo)].isEmpty())
        return DispoSpalten.Caption[size_t(Dispo)];
      if (const int G = GruppierungIndex(Name); G >= 0 && !Gruppierungen[size_t(G)].Caption.isEmpty())
        return Gruppierungen[size_t(G)].Caption;
      for (const TSpalte &S : SSpalten)
        if (Name.compare(QLatin1String(S.Field), Qt::CaseInsensitive) == 0)
          return QString::fromUtf8(S.Caption);
    }
    return QSortFilterProxyModel::headerData(ASection, AOrientation, ARole);
  }

  // Display, alignment and tooltip are derived from the EditRole value; every other role passes
  // straight through.
  QVariant data(const QModelIndex &AIndex, int ARole) const override
  {
    const QString Name = FieldName(AIndex.column());
    if (ARole == Qt::DecorationRole) {
      if (Name == QLatin1String("Bezeichnung"))
        return TOffertePageRaumbuch::ArtIcon(Art(AIndex));
      if (Name == QLatin1String("HatDetails"))
        return QSortFilterProxyModel::data(AIndex, Qt::EditRole).toInt() != 0 ? wdgIcon(wiInfo) : QVariant();
      return QSortFilterProxyModel::data(AIndex, ARole);
    }
    if (ARole != Qt::DisplayRole && ARole != Qt::TextAlignmentRole && ARole != Qt::ToolTipRole)
      return QSortFilterProxyModel::data(AIndex, ARole);
    const QVariant Value = QSortFilterProxyModel::data(AIndex, Qt::EditRole);
    if (ARole == Qt::TextAlignmentRole) {
      if (IsZweiStellen(Name) || Name == QLatin1String("AufwandMinuten") || Name == QLatin1String("JahrTotalMinuten"))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return QSortFilterProxyModel::data(AIndex, ARole);
    }
    if (Name == QLatin1String("HatDetails")) {
      if (ARole == Qt::ToolTipRole)
        return Value.toInt() != 0 ? QStringLiteral("Details erfasst") : QVariant();
      // The info column never shows its number, only the image and the tooltip.
      return QString();
    }
    if (ARole == Qt::ToolTipRole)
      return QSortFilterProxyModel::data(AIndex, ARole);
    // An amount shows from its exact four places (the field knows it is one).
    if (IsZweiStellen(Name))
      return Value.isNull() || !Value.isValid()
                 ? QString()
                 : Model()->FieldOfColumn(AIndex.column())->FormatValue(QStringLiteral("#,0.00"), Value);
    // Effort minutes are formatted by TRaumbuch.
    if (Name == QLatin1String("AufwandMinuten"))
      return TRaumbuch::AufwandMinutenText(Value);
    // A missing yearly total shows empty instead of being formatted.
    if (Name == QLatin1String("JahrTotalMinuten"))
      return Value.isNull() || !Value.isValid() ? QString() : TRaumbuch::JahrTotalMinutenText(Value);
    // Lookup columns show the entry text for the stored id; an id with no entry shows "".
    if (const std::vector<TGridComboItem> *List = Items(Name))
      return ItemText(*List, Value);
    return QSortFilterProxyModel::data(AIndex, ARole);
  }

protected:
  // Only Position decides. When the table has no Position field every row reads 0, so the table's
  // own order is kept.
  bool lessThan(const QModelIndex &ALeft, const QModelIndex &ARight) const override
  {
    return Position(ALeft) < Position(ARight);
  }

private:
  // The Position value is read by bookmark, converted to a 64-bit integer.
  qint64 Position(const QModelIndex &AIndex) const
  {
    const int F = FieldIndex(FPositionField, QStringLiteral("Position"));
    return F >= 0 ? Model()->DataSet()->RecordValue(Model()->BookmarkOf(AIndex), F).toLongLong() : 0;
  }

  // Sorting and expanding a large book ask for these for every row and
  // cell: the field is looked up by name once, not on every call.
  int FieldIndex(int &ACache, const QString &AName) const
  {
    // kUnknown (-2) means "not looked up yet" and -1 means "looked up, not there". Example:
    // without an FkArt field the first call stores -1, and later calls skip FindField.
    if (ACache == kUnknown) {
      TDataSet *D = Model() ? Model()->DataSet() : nullptr;
      const TField *F = D ? D->FindField(AName) : nullptr;
      ACache = F ? F->Index() : -1;
    }
    return ACache;
  }

  // TRaumbuch::Editable per column and kind, asked once each.
  bool Editable(int AColumn, int AKind) const
  {
    // The column fills the high 32 bits and the kind the low 32. Example: column 4 and kind 2 give
    // 0x0000000400000002, and kind -1 becomes 0xFFFFFFFF in the low half, distinct from any real
    // kind.
    const quint64 Key = (quint64(quint32(AColumn)) << 32) | quint32(AKind);
    auto It = FEditable.constFind(Key);
    // FEditable is mutable, so flags() can fill it although it is const.
    if (It == FEditable.constEnd())
      It = FEditable.insert(Key, TRaumbuch::Editable(FieldName(AColumn), AKind));
    return *It;
  }

  // The editability cache is keyed by column number, so it goes together with the field caches.
  void ForgetFields()
  {
    FArtField = FPositionField = kUnknown;
    FEditable.clear();
  }

  static constexpr int kUnknown = -2;
  mutable int FArtField = kUnknown;
  mutable int FPositionField = kUnknown;
  mutable QHash<quint64, bool> FEditable;
  std::vector<QMetaObject::Connection> FSourceConnections;

  TOfferteSession &FSession;
  std::array<std::vector<TGridComboItem>, 5> FGruppierungItems;
};

// Tells the page when the current record of qRaumdaten moves.
class TRaumbuchCursorLink : public TDataLink
{
public:
  // The link joins its own data source before the dataset is set, and the destructor removes it
  // again. After each scroll of the record, FScrolled runs the page's FollowDataSet.
  TRaumbuchCursorLink(TDataSet *ADataSet, std::function<void()> AScrolled) : FScrolled(std::move(AScrolled))
  {
    FSource.AddLink(this);
    FSource.SetDataSet(ADataSet);
  }
  ~TRaumbuchCursorLink() override { FSource.RemoveLink(this); }
  void DataSetScrolled() override { FScrolled(); }

private:
  TDataSource FSource;
  std::function<void()> FScrolled;
};

// The tree list: drags nodes by the room book's drop rule and marks the
// target with a red line; Enter goes on to the next node, "." clears a
// cell; a double click is for the details, never an editor.
class TRaumbuchTree : public QTreeView
{
public:
  // The viewport also accepts drops because drag events arrive there. Qt's own indicator is off
  // because drawRow paints the red line. Hovering a collapsed node for 700 ms while dragging opens
  // it.
  TRaumbuchTree(TOffertePageRaumbuch &APage, QWidget *AParent) : QTreeView(AParent), FPage(APage)
  {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoExpandDelay(700);
    setExpandsOnDoubleClick(false);
  }

  // Node id of the highlighted drop target, 0 for none; read by drawRow and by the page's
  // DropTarget.
  qint64 DropTarget = 0;

  // The node a drag carries (0 when the data is not ours).
  static qint64 DraggedNode(const QMimeData *AData)
  {
    if (!AData || !AData->hasFormat(TOffertePageRaumbuch::NodeMimeType()))
      return 0;
    return AData->data(TOffertePageRaumbuch::NodeMimeType()).toLongLong();
  }

protected:
  void startDrag(Qt::DropActions) override
  {
    // Drags the focused node, never a selection. Nothing starts when the current cell is not
    // drag-enabled. QDrag takes ownership of the mime data, and the marker is cleared once exec
    // returns, whether the drop happened or was cancelled.
    const qint64 Node = FPage.FocusedNode();
    if (Node == 0 || !(currentIndex().flags() & Qt::ItemIsDragEnabled))
      return;
    auto *Data = new QMimeData;
    Data->setData(TOffertePageRaumbuch::NodeMimeType(), QByteArray::number(Node));
    auto *Drag = new QDrag(this);
    Drag->setMimeData(Data);
    Drag->setPixmap(TOffertePageRaumbuch::ArtIcon(FPage.FProxy->Art(currentIndex())).pixmap(16, 16));
    Drag->exec(Qt::MoveAction);
    SetTarget(0);
    viewport()->update();
  }

  // The view's own handlers scroll and open nodes while dragging; whether
  // a drop is taken is the room book's.
  void dragEnterEvent(QDragEnterEvent *AEvent) override
  {
    // The base handler runs first so auto-scroll keeps working; its accept decision is then
    // replaced by our own check.
    QTreeView::dragEnterEvent(AEvent);
    if (DraggedNode(AEvent->mimeData()) == 0) {
      AEvent->ignore();
      return;
    }
    AEvent->acceptProposedAction();
  }

  void dragMoveEvent(QDragMoveEvent *AEvent) override
  {
    QTreeView::dragMoveEvent(AEvent);
    const qint64 Node = DraggedNode(AEvent->mimeData());
    // Target is 0 for foreign data or a position outside any row. The Shift state is passed on to
    // the room book's drop rule unchanged.
    const qint64 Target = Node ? FPage.NodeOf(indexAt(AEvent->position().toPoint())) : 0;
    const bool Shift = AEvent->modifiers() & Qt::ShiftModifier;
    // Any result other than drNone accepts the drop and marks the target.
    const bool Ok = Target != 0 && FPage.FRaumbuch.CanDropNode(Node, Target, Shift) != TRaumbuch::drNone;
    SetTarget(Ok ? Target : 0);
    if (Ok)
      AEvent->acceptProposedAction();
    else
      AEvent->ignore();
  }

  void dragLeaveEvent(QDragLeaveEvent *AEvent) override
  {
    QTreeView::dragLeaveEvent(AEvent);
    SetTarget(0);
    AEvent->accept();
  }

  void dropEvent(QDropEvent *AEvent) override
  {
    // For a foreign drag Node is 0, so Target is 0 and the drop is ignored.
    const qint64 Node = DraggedNode(AEvent->mimeData());
    const qint64 Target = Node ? FPage.NodeOf(indexAt(AEvent->position().toPoint())) : 0;
    const bool Shift = AEvent->modifiers() & Qt::ShiftModifier;
    // Ends the view's drag state (scrolling) as a leave does.
    QDragLeaveEvent Leave;
    QTreeView::dragLeaveEvent(&Leave);
    SetTarget(0);
    // The tree's own move never runs: the room book moves the rows.
    if (Target == 0 || !FPage.FRaumbuch.MoveNode(Node, Target, Shift)) {
      AEvent->ignore();
      return;
    }
    AEvent->setDropAction(Qt::MoveAction);
    AEvent->accept();
    // Focusing the moved node also moves qRaumdaten's record to it through FollowView.
    FPage.FocusNode(Node);
  }

  void drawRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
  {
    // The line is painted after the row itself, so it lies on top, and only on the row whose node
    // is DropTarget.
    QTreeView::drawRow(APainter, AOption, AIndex);
    if (DropTarget == 0 || FPage.NodeOf(AIndex) != DropTarget)
      return;
    // Above the focused node the line marks the top edge, else the bottom.
    const QModelIndex Focused = currentIndex();
    const bool Above = Focused.isValid() && visualRect(AIndex).top() < visualRect(Focused).top();
    // Y is the row's top when the target is above the focused node. Otherwise it is 2 pixels above
    // the bottom, so the 2-pixel pen stays inside the row.
    const int Y = Above ? AOption.rect.top() : AOption.rect.bottom() - 2;
    // Saving and restoring keeps the red pen out of the rows painted later.
    APainter->save();
    APainter->setPen(QPen(Qt::red, 2));
    APainter->drawLine(AOption.rect.left(), Y, AOption.rect.right(), Y);
    APainter->restore();
  }

  void keyPressEvent(QKeyEvent *AEvent) override
  {
    // The keypad modifier is stripped, so keypad Enter and the keypad "." work like the main keys.
    // Both shortcuts apply only when no editor is open.
    const Qt::KeyboardModifiers Mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState) {
      if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && Mods == Qt::NoModifier) {
        NextNode();
        AEvent->accept();
        return;
      }
      if (AEvent->text() == QLatin1String(".") && (Mods & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        const QModelIndex Current = currentIndex();
        if (Current.isValid() && (Current.flags() & Qt::ItemIsEditable)) {
          // An invalid QVariant sets the cell to null. On a cell that cannot be edited, the key
          // goes on to the view's own handling.
          model()->setData(Current, QVariant(), Qt::EditRole);
          AEvent->accept();
          return;
        }
      }
    }
    QTreeView::keyPressEvent(AEvent);
  }

  bool edit(const QModelIndex &AIndex, EditTrigger ATrigger, QEvent *AEvent) override
  {
    // Double clicks never open an editor, so the details dialog started by the doubleClicked
    // handler is their only effect.
    if (ATrigger == DoubleClicked)
      return false;
    return QTreeView::edit(AIndex, ATrigger, AEvent);
  }

  void closeEditor(QWidget *AEditor, QAbstractItemDelegate::EndEditHint AHint) override
  {
    // Escape and focus loss close with other hints and leave the current node where it is.
    QTreeView::closeEditor(AEditor, AHint);
    // Enter in a cell goes on to the next node, as it does without an editor.
    if (AHint == QAbstractItemDelegate::SubmitModelCache)
      NextNode();
  }

private:
  // indexBelow follows the expansion, so this moves to the next visible row in the same column. On
  // the last row nothing happens.
  void NextNode()
  {
    const QModelIndex Current = currentIndex();
    const QModelIndex Next = Current.isValid() ? indexBelow(Current) : QModelIndex();
    if (Next.isValid())
      setCurrentIndex(Next.siblingAtColumn(Current.column()));
  }

  // Drag move events keep coming; the viewport is repainted only when the target really changes.
  void SetTarget(qint64 ATarget)
  {
    if (ATarget == DropTarget)
      return;
    DropTarget = ATarget;
    viewport()->update();
  }

  TOffertePageRaumbuch &FPage;
};

// ---------------------------------------------------------------- the page

// The kind images, made once.
class TArtIcons : public QObject
{
public:
  using QObject::QObject;
  // Keyed by kind, with -1 shared by every kind that has no picture of its own.
  QHash<int, QIcon> Icons;
};

// Icons are built lazily per kind at 16 and 32 pixels and cached. Example: raStockwerk gives a
// purple tile with a white "E".
QIcon TOffertePageRaumbuch::ArtIcon(int AArt)
{
  struct TBild
  {
    int Art;
    QColor Color;
    const char *Letter;
  };
  static const TBild Bilder[] = {{TRaumbuch::raRaumbuch, QColor(0x1f, 0x4e, 0x79), "B"},
                                 {TRaumbuch::raStandort, QColor(0x2e, 0x7d, 0x32), "S"},
                                 {TRaumbuch::raGebaeude, QColor(0x15, 0x65, 0xc0), "G"},
                                 {TRaumbuch::raStockwerk, QColor(0x6a, 0x1b, 0x9a), "E"},
                                 {TRaumbuch::raRaumgruppe, QColor(0xef, 0x6c, 0x00), "R"},
                                 {TRaumbuch::raRaum, QColor(0x00, 0x83, 0x8f), "r"},
                                 {TRaumbuch::raAussenflaeche, QColor(0x55, 0x6b, 0x2f), "A"}};
  // Owned by the application, so the pictures go before Qt shuts down.
  static QPointer<TArtIcons> Holder;
  // If the holder is gone, the QPointer reads null and a new, empty cache is made.
  if (!Holder)
    Holder = new TArtIcons(QCoreApplication::instance());
  QHash<int, QIcon> &Cache = Holder->Icons;
  const auto Known = std::find_if(std::begin(Bilder), std::end(Bilder), [AArt](const TBild &B) { return B.Art == AArt; });
  const int Key = Known == std::end(Bilder) ? -1 : AArt;
  if (const auto It = Cache.constFind(Key); It != Cache.constEnd())
    return *It;
  QIcon Icon;
  for (int Size : {16, 32}) {
    QPixmap Pm(Size, Size);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(Qt::NoPen);
    // Other kinds: a plain grey tile.
    P.setBrush(Known == std::end(Bilder) ? QColor(0x9e, 0x9e, 0x9e) : Known->Color);
    // The corner radius is Size/6 and the letter height Size*5/8: 16 px gives about 2.7 and 10 px,
    // 32 px gives about 5.3 and 20 px.
    P.drawRoundedRect(QRectF(1, 1, Size - 2, Size - 2), Size / 6.0, Size / 6.0);
    if (Known != std::end(Bilder)) {
      QFont F = QApplication::font();
      F.setBold(true);
      F.setPixelSize(Size * 5 / 8);
      P.setFont(F);
      P.setPen(Qt::white);
      P.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::fromLatin1(Known->Letter));
    }
    P.end();
    Icon.addPixmap(Pm);
  }
  Cache.insert(Key, Icon);
  return Icon;
}

// Only drags carrying this type count as nodes in TRaumbuchTree::DraggedNode.
QString TOffertePageRaumbuch::NodeMimeType() { return QStringLiteral("application/x-tralo-raumbuch-node"); }

// The stale bar is built first so it sits above the tree. FSession comes from the room book, so
// both always work on the same quote session.
TOffertePageRaumbuch::TOffertePageRaumbuch(TRaumbuch &ARaumbuch, QWidget *AParent)
    : QWidget(AParent), FRaumbuch(ARaumbuch), FSession(ARaumbuch.Session())
{
  setObjectName(QStringLiteral("tsRaumdaten"));
  auto *L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  BuildStaleBar();
  L->addWidget(barNichtAktuell);
  FTree = new TRaumbuchTree(*this, this);
  tlRaumdaten = FTree;
  tlRaumdaten->setObjectName(QStringLiteral("tlRaumdaten"));
  tlRaumdaten->setUniformRowHeights(true);
  tlRaumdaten->setAlternatingRowColors(false);
  tlRaumdaten->setSelectionBehavior(QAbstractItemView::SelectRows);
  tlRaumdaten->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editors open on demand: a click on the focused cell, F2 or typing.
  tlRaumdaten->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  tlRaumdaten->setTabKeyNavigation(true);
  tlRaumdaten->setContextMenuPolicy(Qt::CustomContextMenu);
  // Totals that no longer follow their inputs look so.
  GridDelegate(tlRaumdaten)->AddContentStyle([this](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
    if (FSession.ContentStyle() != stDirty)
      return;
    // The dirty column names are read once for the process (static) and compared ignoring case.
    static const QStringList Columns = TOfferteSession::DirtyColumns();
    if (!Columns.contains(FProxy->FieldName(AIndex.column()), Qt::CaseInsensitive))
      return;
    AOption.backgroundBrush = DirtyBackground();
    AOption.palette.setColor(QPalette::Text, DirtyText());
    AOption.font.setItalic(true);
  });
  L->addWidget(tlRaumdaten);

  // With dynamic sorting the proxy resorts siblings whenever a Position changes. Disabling sorting
  // on the view then only stops header clicks, and sort(0) stays in force.
  FModel = std::make_unique<TDataSetItemModel>(&FSession.qRaumdaten());
  FModel->SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
  FProxy = new TRaumbuchProxy(FSession, this);
  FProxy->setSourceModel(FModel.get());
  FProxy->setDynamicSortFilter(true);
  FProxy->sort(0);
  tlRaumdaten->setModel(FProxy);
  tlRaumdaten->setSortingEnabled(false);
  // The expansion state is saved only for resets outside a room-book bracket (FUpdate 0) and
  // outside loading (FFresh); ModelReset restores it.
  connect(FModel.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    if (FUpdate == 0 && !FFresh)
      FResetState = SaveState();
  });
  connect(FModel.get(), &QAbstractItemModel::modelReset, this, &TOffertePageRaumbuch::ModelReset);
  // A cell value the field refuses is said once the cell's editor is gone.
  connect(FModel.get(), &TDataSetItemModel::DataRefused, this,
          [](const QString &AMessage) { ShowMessageDialog(AMessage, mtWarning, mbOK); }, Qt::QueuedConnection);
  connect(tlRaumdaten->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &ACurrent) { FollowView(ACurrent); });
  // The record moves to the clicked node before the details dialog opens for it.
  connect(tlRaumdaten, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid()) {
      FollowView(AIndex);
      EditNode();
    }
  });
  // FFresh stops both saving and restoring tree state while a quote is replaced; QuoteLoaded
  // clears it again.
  connect(&FSession, &TOfferteSession::QuoteClosing, this, [this] {
    FFresh = true;
    FResetState.clear();
    barNichtAktuell->setVisible(false);
  });
  connect(&FSession, &TOfferteSession::QuoteLoaded, this, [this] {
    FFresh = false;
    ApplyColumns();
    // A loaded book shows everything.
    ShowDisplay(4);
    FollowDataSet();
    ShowCalculationState();
  });
  connect(&FSession, &TOfferteSession::ContentStyleChanged, this, [this] { ShowCalculationState(); });
  connect(bfwStyleManager(), &TbfwStyleManager::LookAndFeelChanged, this, [this] { ShowCalculationState(); });
  FLink = std::make_unique<TRaumbuchCursorLink>(&FSession.qRaumdaten(), [this] { FollowDataSet(); });
  // Each SaveTreeState raises FUpdate and must be matched by one RestoreTreeState; ModelReset does
  // nothing while FUpdate > 0.
  FRaumbuch.SaveTreeState = [this] {
    ++FUpdate;
    return SaveState();
  };
  FRaumbuch.RestoreTreeState = [this](const QString &AState) {
    // Only the outermost restore applies. Example: Save, Save (FUpdate 2), Restore gives 1 and
    // returns, Restore gives 0 and restores. A restore with FUpdate 0 restores at once.
    if (FUpdate > 0 && --FUpdate > 0)
      return;
    RestoreState(AState);
  };
  FRaumbuch.OnNodeAdded = [this](qint64 AId) {
    FocusNode(AId);
    tlRaumdaten->setFocus();
  };
  BuildMenus();
  // A right click on a row makes that row current first, so the menu's commands act on it. On
  // empty space the current node stays.
  connect(tlRaumdaten, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    const QModelIndex At = tlRaumdaten->indexAt(APos);
    if (At.isValid())
      tlRaumdaten->setCurrentIndex(At);
    popRaumdatenBearbeitung->popup(tlRaumdaten->viewport()->mapToGlobal(APos));
  });
  // The ribbon's mbrdExpand applies the level last chosen in mbrdExpandMenu again; the destructor
  // unregisters it with an empty function.
  FSession.Controller().Commands().Register(QStringLiteral("mbrdExpand"), [this] { ShowDisplay(FDisplay); });
  ApplyColumns();
}

TOffertePageRaumbuch::~TOffertePageRaumbuch()
{
  FSession.Controller().Commands().Register(QStringLiteral("mbrdExpand"), {});
  // Every callback captures this, so all are cleared before the page goes. The view then drops the
  // proxy before FModel, a member, is destroyed.
  FRaumbuch.SaveTreeState = nullptr;
  FRaumbuch.RestoreTreeState = nullptr;
  FRaumbuch.OnNodeAdded = nullptr;
  FLink.reset();
  tlRaumdaten->setModel(nullptr);
}

void TOffertePageRaumbuch::BuildStaleBar()
{
  // The bar stays hidden until ShowCalculationState finds the loaded quote dirty.
  barNichtAktuell = new QFrame(this);
  barNichtAktuell->setObjectName(QStringLiteral("barNichtAktuell"));
  barNichtAktuell->setAutoFillBackground(true);
  barNichtAktuell->setFrameShape(QFrame::StyledPanel);
  auto *L = new QHBoxLayout(barNichtAktuell);
  L->setContentsMargins(8, 4, 8, 4);
  lblNichtAktuell = new QLabel(tr("Die Beträge sind nicht aktuell."), barNichtAktuell);
  lblNichtAktuell->setObjectName(QStringLiteral("lblNichtAktuell"));
  btnNichtAktuellBerechnen = new QPushButton(tr("Berechnen"), barNichtAktuell);
  btnNichtAktuellBerechnen->setObjectName(QStringLiteral("btnNichtAktuellBerechnen"));
  L->addWidget(lblNichtAktuell);
  L->addStretch(1);
  L->addWidget(btnNichtAktuellBerechnen);
  // The ribbon's command, so the bar calculates exactly as "Berechnen" does.
  connect(btnNichtAktuellBerechnen, &QPushButton::clicked, this, [this] {
    FSession.Controller().Commands().Click(QStringLiteral("mbBerechnen"));
    tlRaumdaten->setFocus();
  });
  barNichtAktuell->setVisible(false);
}

void TOffertePageRaumbuch::ShowCalculationState()
{
  // The colours are set again on each call, so a skin change (LookAndFeelChanged) reaches the bar.
  // The viewport update repaints the cells through the dirty content style.
  QPalette P = barNichtAktuell->palette();
  P.setColor(QPalette::Window, DirtyBackground());
  P.setColor(QPalette::WindowText, DirtyText());
  barNichtAktuell->setPalette(P);
  lblNichtAktuell->setPalette(P);
  barNichtAktuell->setVisible(FSession.Loaded() && FSession.ContentStyle() == stDirty);
  tlRaumdaten->viewport()->update();
}

void TOffertePageRaumbuch::BuildMenus()
{
  TOfferteCommands &Commands = FSession.Controller().Commands();
  popRaumdatenBearbeitung = new QMenu(this);
  popRaumdatenBearbeitung->setObjectName(QStringLiteral("popRaumdatenBearbeitung"));
  // Entries that click a command; their captions and state follow it when
  // the menu opens.
  auto CommandEntry = [this, &Commands](const QString &AName) {
    auto *A = popRaumdatenBearbeitung->addAction(QString());
    A->setObjectName(AName);
    connect(A, &QAction::triggered, this, [this, AName] { FSession.Controller().Commands().Click(AName); });
    if (const TOfferteCommand *C = Commands.Find(AName))
      if (C->Tag != 0)
        A->setIcon(ArtIcon(C->Tag));
    return A;
  };
  CommandEntry(QStringLiteral("mbrdNeu"));
  popRaumdatenBearbeitung->addSeparator();
  for (const char *Name : OfferteNewNodeCommands)
    CommandEntry(QString::fromLatin1(Name));
  popRaumdatenBearbeitung->addSeparator();
  CommandEntry(QStringLiteral("mbEintragDetails"));
  CommandEntry(QStringLiteral("mbEintragLoeschen"));
  popRaumdatenBearbeitung->addSeparator();
  auto *Berechnen = popRaumdatenBearbeitung->addAction(tr("Berechnen"));
  Berechnen->setObjectName(QStringLiteral("popRaumdatenBerechnen"));
  connect(Berechnen, &QAction::triggered, this, [this] {
    FRaumbuch.Berechnen();
    tlRaumdaten->setFocus();
  });
  connect(popRaumdatenBearbeitung, &QMenu::aboutToShow, this, [this] {
    // UpdateNewNodeCommand runs first, so mbrdNeu's caption, state and icon match the current
    // node. Separators and entries that are not commands, such as Berechnen, just follow whether a
    // quote is loaded.
    FRaumbuch.UpdateNewNodeCommand();
    const TOfferteCommands &C = FSession.Controller().Commands();
    for (QAction *A : popRaumdatenBearbeitung->actions()) {
      const TOfferteCommand *Command = A->isSeparator() ? nullptr : C.Find(A->objectName());
      if (!Command) {
        A->setEnabled(FSession.Loaded());
        continue;
      }
      A->setText(Command->Caption);
      // An entry is enabled only when its command is both enabled and visible.
      A->setEnabled(Command->Enabled() && Command->Visible);
      if (Command->Name == QLatin1String("mbrdNeu"))
        A->setIcon(ArtIcon(Command->Tag));
    }
  });

  // Entries 0 to 4 are the levels passed to ShowDisplay, and 4 expands everything. The action
  // group keeps exactly one entry checked.
  mbrdExpandMenu = new QMenu(this);
  mbrdExpandMenu->setObjectName(QStringLiteral("mbrdExpandMenu"));
  auto *Group = new QActionGroup(mbrdExpandMenu);
  const QString Entries[] = {tr("Raumbuch"), tr("Gebäude"), tr("Stockwerke"), tr("Räume"), tr("Alles")};
  for (int I = 0; I < 5; ++I) {
    QAction *A = mbrdExpandMenu->addAction(Entries[I]);
    A->setCheckable(true);
    A->setChecked(I == FDisplay);
    A->setData(I);
    Group->addAction(A);
    connect(A, &QAction::triggered, this, [this, I] { ShowDisplay(I); });
  }
}

// The proxy keeps the source's column numbers, so looping over the source's columns and asking the
// proxy is consistent. Returns -1 when no column carries the field; case is ignored.
int TOffertePageRaumbuch::ColumnOf(const QString &AField) const
{
  for (int C = 0; C < FModel->columnCount(); ++C)
    if (FProxy->FieldName(C).compare(AField, Qt::CaseInsensitive) == 0)
      return C;
  return -1;
}

void TOffertePageRaumbuch::ApplyColumns()
{
  // Lookups and groupings come first because the visibility, editors and captions below read them.
  FProxy->ReadLookups();
  FProxy->SetGruppierungen(FRaumbuch.ApplyGroupings());
  FProxy->sort(0);
  QHeaderView *H = tlRaumdaten->header();
  for (int C = 0; C < FModel->columnCount(); ++C)
    tlRaumdaten->setColumnHidden(C, true);
  int Visual = 0;
  for (const TSpalte &S : SSpalten) {
    const QString Field = QString::fromLatin1(S.Field);
    const int C = ColumnOf(Field);
    if (C < 0)
      continue;
    bool Hidden = false;
    if (const int Dispo = TRaumbuchProxy::DispoIndex(Field); Dispo >= 0)
      Hidden = !FProxy->DispoSpalten.Visible[size_t(Dispo)];
    else if (const int G = GruppierungIndex(Field); G >= 0)
      Hidden = !FProxy->Gruppierungen[size_t(G)].Visible;
    else if (Field == QLatin1String("Betriebswochen"))
      Hidden = !FProxy->WochenVisible;
    tlRaumdaten->setColumnHidden(C, Hidden);
    // Each move shifts the other sections, so the current visual index is looked up every time.
    // Example: a field at visual 7 becomes visual 1 when it is the second found.
    H->moveSection(H->visualIndex(C), Visual++);
  }
  const int Name = ColumnOf(QStringLiteral("Bezeichnung"));
  tlRaumdaten->setTreePosition(Name);
  if (Name >= 0)
    tlRaumdaten->setColumnWidth(Name, 260);
  ApplyEditors();
  // The header reads captions again, since configured plan and grouping captions may have changed.
  FProxy->headerDataChanged(Qt::Horizontal, 0, std::max(0, FProxy->columnCount() - 1));
}

void TOffertePageRaumbuch::ApplyEditors()
{
  // Editors are keyed by column number and all cleared first, so a column that no longer has items
  // falls back to the plain editor.
  TGridItemDelegate *D = GridDelegate(tlRaumdaten);
  D->ClearColumnEditors();
  for (int C = 0; C < FModel->columnCount(); ++C) {
    const QString Field = FProxy->FieldName(C);
    const std::vector<TGridComboItem> *Items = FProxy->Items(Field);
    if (!Items)
      continue;
    TGridColumnEditor E;
    // Weeks and groupings pick from short fixed lists, the others from the quote's.
    E.Kind = Field == QLatin1String("Betriebswochen") || GruppierungIndex(Field) >= 0 ? gekImageCombo : gekCombo;
    E.Items = *Items;
    D->SetColumnEditor(C, E);
  }
}

void TOffertePageRaumbuch::SetDispoSpalten(const TRaumbuchDispoSpalten &AColumns)
{
  // Applying the columns again shows the new plan captions and visibility.
  FProxy->DispoSpalten = AColumns;
  ApplyColumns();
}

void TOffertePageRaumbuch::Refresh()
{
  ApplyColumns();
  FollowDataSet();
}

void TOffertePageRaumbuch::ModelReset()
{
  // Inside a room-book bracket the closing RestoreTreeState restores the tree instead of this
  // reset.
  if (FUpdate > 0)
    return;
  ApplyColumns();
  // A quote being loaded is expanded once, when it is loaded whole.
  if (FFresh)
    return;
  // With no saved state the whole tree is expanded and the focus follows the record.
  if (FResetState.isEmpty()) {
    tlRaumdaten->expandAll();
    FollowDataSet();
    return;
  }
  const QString State = FResetState;
  FResetState.clear();
  RestoreState(State);
}

QString TOffertePageRaumbuch::SaveState() const { return TbfwGridStyleManager::TreeListSaveState(tlRaumdaten); }

void TOffertePageRaumbuch::RestoreState(const QString &AState)
{
  // Expanded and top nodes come back; the focus follows the current record.
  // Only the rows scroll back: the state names nodes, not columns.
  const int Horizontal = tlRaumdaten->horizontalScrollBar()->value();
  // While the state is restored, FFollowing keeps the current-index changes from moving
  // qRaumdaten's record.
  FFollowing = true;
  TbfwGridStyleManager::TreeListRestoreState(tlRaumdaten, AState);
  FFollowing = false;
  FollowDataSet();
  // The horizontal scroll is put back after FollowDataSet, which may scroll to the current cell.
  tlRaumdaten->horizontalScrollBar()->setValue(Horizontal);
}

void TOffertePageRaumbuch::ShowDisplay(int AEntry)
{
  // Out-of-range levels are clamped, for example 7 gives 4 and -1 gives 0.
  FDisplay = std::clamp(AEntry, 0, 4);
  for (QAction *A : mbrdExpandMenu->actions())
    A->setChecked(A->data().toInt() == FDisplay);
  if (FDisplay == 4) {
    tlRaumdaten->expandAll();
    return;
  }
  // Everything is collapsed, then only the nodes that TRaumbuch lists for the level are expanded,
  // through their column-0 index.
  tlRaumdaten->collapseAll();
  for (qint64 Id : FRaumbuch.ExpandedNodes(FDisplay)) {
    const QModelIndex I = IndexOfNode(Id);
    if (I.isValid())
      tlRaumdaten->expand(I.siblingAtColumn(0));
  }
}

void TOffertePageRaumbuch::ShowImported()
{
  ShowDisplay(4);
  // The first top-level row of the sorted tree gets the focus, and with it the record.
  const QModelIndex Top = tlRaumdaten->model()->index(0, 0);
  if (const qint64 Id = NodeOf(Top))
    FocusNode(Id);
  tlRaumdaten->setFocus();
}

qint64 TOffertePageRaumbuch::DropTarget() const { return FTree->DropTarget; }

// Returns an invalid index for an unknown id; without a Bezeichnung column, column 0 is used.
QModelIndex TOffertePageRaumbuch::IndexOfNode(qint64 AId) const
{
  // On the name column: the key columns are hidden.
  return FProxy->mapFromSource(FModel->IndexOfId(QString::number(AId), std::max(0, ColumnOf(QStringLiteral("Bezeichnung")))));
}

qint64 TOffertePageRaumbuch::NodeOf(const QModelIndex &AIndex) const
{
  // 0 for an invalid index, which the drag and drop code reads as "no node".
  return AIndex.isValid() ? FModel->IdOf(FProxy->mapToSource(AIndex)).toLongLong() : 0;
}

qint64 TOffertePageRaumbuch::FocusedNode() const { return NodeOf(tlRaumdaten->currentIndex()); }

void TOffertePageRaumbuch::FollowDataSet()
{
  // Skipped while the view itself is moving the record or being restored, so the two sides never
  // chase each other.
  if (FFollowing)
    return;
  TMemTable &T = FSession.qRaumdaten();
  if (!T.Active() || T.IsEmpty())
    return;
  const QModelIndex Current = tlRaumdaten->currentIndex();
  // The current column is kept when it is visible; otherwise the name column is used.
  const int Column = Current.isValid() && !tlRaumdaten->isColumnHidden(Current.column())
                         ? Current.column()
                         : std::max(0, ColumnOf(QStringLiteral("Bezeichnung")));
  const QModelIndex I = FProxy->mapFromSource(FModel->IndexOf(T.GetBookmark(), Column));
  if (!I.isValid() || I == Current)
    return;
  // FFollowing keeps the resulting currentChanged from sending FollowView back to the table.
  FFollowing = true;
  tlRaumdaten->setCurrentIndex(I);
  tlRaumdaten->scrollTo(I);
  FFollowing = false;
}

void TOffertePageRaumbuch::FollowView(const QModelIndex &ACurrent)
{
  if (FFollowing || !ACurrent.isValid())
    return;
  TMemTable &T = FSession.qRaumdaten();
  const TBookmark R = FModel->BookmarkOf(FProxy->mapToSource(ACurrent));
  // Nothing happens when the index has no record or the record is already current.
  if (R < 0 || R == T.GetBookmark())
    return;
  FFollowing = true;
  T.GotoBookmark(R);
  FFollowing = false;
}

void TOffertePageRaumbuch::FocusNode(qint64 AId)
{
  const QModelIndex I = IndexOfNode(AId);
  if (!I.isValid())
    return;
  tlRaumdaten->scrollTo(I);
  tlRaumdaten->setCurrentIndex(I);
  FollowView(I);
}

void TOffertePageRaumbuch::NewNode()
{
  // HandleRaumdatenNeu gives 0 when no node was added, and then nothing is focused.
  if (const qint64 Id = FRaumbuch.HandleRaumdatenNeu(FRaumbuch.NewNodeKind()))
    FocusNode(Id);
}

// Returns false when the table is closed or empty, otherwise the dialog's result.
bool TOffertePageRaumbuch::EditNode()
{
  TMemTable &T = FSession.qRaumdaten();
  if (!T.Active() || T.IsEmpty())
    return false;
  // A pending cell edit goes in first.
  TGridItemDelegate *D = GridDelegate(tlRaumdaten);
  if (QWidget *Editor = D->ActiveEditor()) {
    Q_EMIT D->commitData(Editor);
    Q_EMIT D->closeEditor(Editor, QAbstractItemDelegate::NoHint);
  }
  // The record is put back to browse mode before the dialog works on it.
  T.CheckBrowseMode();
  // The id is read before the dialog opens, so the same node gets the focus back afterwards.
  const qint64 Id = T.FieldByName(QStringLiteral("treeID")).AsInteger();
  TDlgRaumDetails Dialog(FSession, this);
  const bool Ok = Dialog.Execute(&T);
  FocusNode(Id);
  tlRaumdaten->setFocus();
  return Ok;
}

void TOffertePageRaumbuch::DeleteNode()
{
  // The root test reads treeParent of the table's current record, which FollowView keeps on the
  // focused node; Id 0 means nothing is focused.
  const qint64 Id = FocusedNode();
  TMemTable &T = FSession.qRaumdaten();
  // The root stays; nothing to ask.
  if (Id == 0 || T.FieldByName(QStringLiteral("treeParent")).AsInteger() == 0)
    return;
  if (!ShowDestructiveQuestion(tr("Wollen Sie wirklich den gewählten Eintrag löschen?")))
    return;
  FRaumbuch.DeleteNode(Id);
}
