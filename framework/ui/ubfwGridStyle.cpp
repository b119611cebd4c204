#include "framework/ui/ubfwGridStyle.h"

#include "framework/ui/ubcxNumberEdit.h"
#include "platform/data/dataItemModel.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlSysUtils.h"
#include "platform/widgets/wdgGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <functional>

namespace {

const char *const CBehaviourName = "bfwGridBehaviour";

// The first column the user sees, by position.
int FirstVisibleColumn(const QHeaderView *AHeader)
{
  for (int v = 0; v < AHeader->count(); ++v) {
    const int l = AHeader->logicalIndex(v);
    if (!AHeader->isSectionHidden(l))
      return l;
  }
  return 0;
}

QHeaderView *HeaderOf(QAbstractItemView *AView)
{
  if (auto *t = qobject_cast<QTableView *>(AView))
    return t->horizontalHeader();
  return static_cast<QTreeView *>(AView)->header();
}

// Keys and the focused-record colour of one view; a child of the view.
class TbfwGridBehaviour : public QObject
{
public:
  explicit TbfwGridBehaviour(QAbstractItemView *AView) : QObject(AView), FView(AView)
  {
    setObjectName(QLatin1String(CBehaviourName));
    AView->installEventFilter(this);
  }

  void Apply(TbfwGridStyles AStyles)
  {
    TGridItemDelegate *d = GridDelegate(FView);
    d->OnNumberRefused = [] { bcxShowInvalidValue(); };
    const bool editable = AStyles & gsEditable;
    FTable = qobject_cast<QTableView *>(FView) != nullptr;
    if (FStyleId)
      d->RemoveContentStyle(FStyleId);
    FStyleId = 0;
    if ((AStyles & gsRecordHotTrack) && !editable) {
      FStyleId = d->AddContentStyle([d](const QModelIndex &AIndex, QStyleOptionViewItem &AOption) {
        if (!d->InFocusedRow(AIndex) || d->IsEditing(AIndex))
          return;
        const TcxStyle &s = bfwGridStyleManager()->StyleActiveRecord();
        AOption.backgroundBrush = s.Color;
        AOption.state &= ~QStyle::State_Selected;
        if (s.TextColor.isValid())
          AOption.palette.setColor(QPalette::Text, s.TextColor);
      });
    }
    d->InvertSelect = !editable;
    d->EditButtons = editable ? gebFocusedRecord : gebNever;
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    // Never an editor on the first click: a click on the focused cell (the
    // second click) or a double click opens it. A view made read-only
    // stays so.
    if (FView->editTriggers() != QAbstractItemView::NoEditTriggers) {
      QAbstractItemView::EditTriggers t =
          QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
      if (editable)
        t |= QAbstractItemView::SelectedClicked;
      FView->setEditTriggers(t);
    }
    FView->setTabKeyNavigation(editable);
    // The view itself fills a selected row (and a tree its branches) in the
    // highlight colour: with hot tracking that is the focused record's.
    QPalette p = FView->palette();
    if (FStyleId) {
      p.setColor(QPalette::Highlight, bfwGridStyleManager()->StyleActiveRecord().Color);
      p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
      FView->setPalette(p);
      FPaletteSet = true;
    } else if (FPaletteSet) {
      p.setColor(QPalette::Highlight, FView->parentWidget() ? FView->parentWidget()->palette().color(QPalette::Highlight)
                                                            : QPalette().color(QPalette::Highlight));
      p.setColor(QPalette::HighlightedText, FView->parentWidget()
                                                ? FView->parentWidget()->palette().color(QPalette::HighlightedText)
                                                : QPalette().color(QPalette::HighlightedText));
      FView->setPalette(p);
      FPaletteSet = false;
    }
    if (auto *t = qobject_cast<QTableView *>(FView)) {
      // QTableView draws lines both ways or none: horizontal ones alone come
      // from the delegate.
      t->setShowGrid(editable);
      t->setWordWrap(false);
      d->HorzLinesOnly = !editable;
    } else if (auto *t = qobject_cast<QTreeView *>(FView)) {
      // One row height keeps layouts of large trees linear; Qt's trees draw
      // no branch lines.
      t->setUniformRowHeights(true);
      t->setAllColumnsShowFocus(!editable);
      d->HorzLinesOnly = false;
    }
    QObject::disconnect(FInserted);
    if (editable && FTable && FView->model())
      FInserted = connect(FView->model(), &QAbstractItemModel::rowsInserted, this,
                          [this](const QModelIndex &AParent, int AFirst, int ALast) {
                            if (AFirst != ALast)
                              return;
                            // A new record starts at its first cell.
                            const int c = FirstVisibleColumn(HeaderOf(FView));
                            const QModelIndex i = FView->model()->index(AFirst, c, AParent);
                            if (i.isValid())
                              FView->setCurrentIndex(i);
                          });
    FView->viewport()->update();
  }

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override
  {
    if (AObject != FView)
      return false;
    if (AEvent->type() == QEvent::KeyPress)
      return KeyDown(static_cast<QKeyEvent *>(AEvent));
    if (AEvent->type() == QEvent::KeyRelease)
      return KeyUp(static_cast<QKeyEvent *>(AEvent));
    return false;
  }

private:
  bool Editing() const
  {
    if (GridDelegate(FView)->ActiveEditor())
      return true;
    // An editor of a column's own delegate lives in the viewport as well.
    const QWidget *Focus = QApplication::focusWidget();
    return Focus && FView->viewport()->isAncestorOf(Focus);
  }

  bool CanEdit(const QModelIndex &AIndex) const
  {
    return AIndex.isValid() && (AIndex.flags() & Qt::ItemIsEditable)
           && FView->editTriggers() != QAbstractItemView::NoEditTriggers;
  }

  bool KeyDown(QKeyEvent *AKey)
  {
    const Qt::KeyboardModifiers mods = AKey->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex cur = FView->currentIndex();
    switch (AKey->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (mods != Qt::NoModifier || Editing() || !CanEdit(cur))
        return false;
      // Empties the cell; the model posts the record at once.
      FView->model()->setData(cur, QVariant(), Qt::EditRole);
      return true;
    case Qt::Key_F4:
    case Qt::Key_Down: {
      const bool open = AKey->key() == Qt::Key_F4 ? mods == Qt::NoModifier : mods == Qt::AltModifier;
      if (!open || Editing())
        return false;
      TGridItemDelegate *d = GridDelegate(FView);
      const TGridColumnEditor *ed = cur.isValid() ? d->ColumnEditor(cur.column()) : nullptr;
      const bool combo = ed && ed->IsCombo();
      if ((combo || FTable) && CanEdit(cur)) {
        FView->edit(cur);
        if (auto *c = qobject_cast<QComboBox *>(d->ActiveEditor()); c && combo)
          c->showPopup();
      }
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!FTable || Editing())
        return false;
      // Editing starts when the key goes up; the press stays here, so a
      // dialog's default button does not take it.
      FEnterDown = !AKey->isAutoRepeat();
      return true;
    default: return false;
    }
  }

  bool KeyUp(QKeyEvent *AKey)
  {
    if (!FTable || (AKey->key() != Qt::Key_Return && AKey->key() != Qt::Key_Enter) || AKey->isAutoRepeat())
      return false;
    // Only a press the view saw: the release after Enter closed an editor
    // must not open it again.
    if (!FEnterDown)
      return false;
    FEnterDown = false;
    const QModelIndex cur = FView->currentIndex();
    if (!Editing() && CanEdit(cur))
      FView->edit(cur);
    return true;
  }

  QAbstractItemView *FView;
  bool FTable = false;
  bool FEnterDown = false;
  int FStyleId = 0;
  bool FPaletteSet = false;
  QMetaObject::Connection FInserted;
};

// The view row of source record ARow (any source column that the view shows).
QModelIndex ViewRow(QAbstractItemModel *AViewModel, QAbstractItemModel *ASource, int ARow)
{
  if (ARow < 0 || ARow >= ASource->rowCount())
    return QModelIndex();
  for (int c = 0; c < ASource->columnCount(); ++c) {
    const QModelIndex v = GridViewIndex(AViewModel, ASource->index(ARow, c));
    if (v.isValid())
      return v;
  }
  return QModelIndex();
}

// The record index of a view row, -1 for none (a group row looks for the
// first record below it).
int RecordOfViewRow(QAbstractItemModel *AViewModel, int ARow, int AColumn)
{
  for (int r = qMax(0, ARow); r < AViewModel->rowCount(); ++r) {
    const QModelIndex s = GridSourceIndex(AViewModel->index(r, AColumn));
    if (s.isValid())
      return s.row();
  }
  return -1;
}

} // namespace

TbfwGridStyleManager::TbfwGridStyleManager(QObject *AParent) : QObject(AParent)
{
  // 0xFFF0E6 is blue-green-red on Windows.
  FStyleActiveRecord.Color = QColor(230, 240, 255);
  FStyleFieldEditor.Color = QPalette().color(QPalette::Base);
}

void TbfwGridStyleManager::ApplyGridStyle(TbfwGridStyles AStyleOptions, QObject *AControl)
{
  auto *view = qobject_cast<QAbstractItemView *>(AControl);
  if (!view || (!qobject_cast<QTableView *>(view) && !qobject_cast<QTreeView *>(view)))
    return;
  auto *b = view->findChild<TbfwGridBehaviour *>(QLatin1String(CBehaviourName), Qt::FindDirectChildrenOnly);
  if (!b)
    b = new TbfwGridBehaviour(view);
  // Kept, so that a view that gets a new model can be styled again.
  view->setProperty("bfwGridStyles", AStyleOptions);
  b->Apply(AStyleOptions);
}

QString TbfwGridStyleManager::TableViewSaveState(QTableView *AView)
{
  int focused = -1, top = -1;
  if (QAbstractItemModel *m = AView->model()) {
    const QModelIndex cur = GridSourceIndex(AView->currentIndex());
    if (cur.isValid())
      focused = cur.row();
    const int column = FirstVisibleColumn(AView->horizontalHeader());
    if (AView->rowAt(0) >= 0)
      top = RecordOfViewRow(m, AView->rowAt(0), column);
  }
  TStringList l;
  l.Add(QStringLiteral("focusedrecordindex=%1").arg(focused));
  l.Add(QStringLiteral("toprecordindex=%1").arg(top));
  return l.CommaText();
}

void TbfwGridStyleManager::TableViewRestoreState(QTableView *AView, const QString &AStates)
{
  QAbstractItemModel *m = AView->model();
  QAbstractItemModel *source = m ? GridSourceModel(m) : nullptr;
  if (!source)
    return;
  TStringList l;
  l.SetCommaText(AStates);
  const int focused = StrToIntDef(l.Values(QStringLiteral("focusedrecordindex")), 0);
  const int top = StrToIntDef(l.Values(QStringLiteral("toprecordindex")), 0);
  // A record that is gone (or hidden in a closed group) is skipped.
  const QModelIndex cur = AView->currentIndex();
  const int column = cur.isValid() ? cur.column() : FirstVisibleColumn(AView->horizontalHeader());
  const QModelIndex f = ViewRow(m, source, focused);
  if (f.isValid())
    AView->setCurrentIndex(f.siblingAtColumn(column));
  const QModelIndex t = ViewRow(m, source, top);
  if (t.isValid())
    AView->scrollTo(t.siblingAtColumn(column), QAbstractItemView::PositionAtTop);
}

namespace {

QString NodeId(const TDataSetItemModel *ABase, const QModelIndex &AIndex)
{
  return ABase->IdOf(GridSourceIndex(AIndex));
}

QModelIndex TopNode(QTreeView *AView)
{
  const QHeaderView *h = AView->header();
  const int x = qMax(0, h->sectionViewportPosition(FirstVisibleColumn(h))) + 1;
  const QModelIndex i = AView->indexAt(QPoint(x, 1));
  return i.isValid() ? i.siblingAtColumn(0) : i;
}

} // namespace

QString TbfwGridStyleManager::TreeListSaveState(QTreeView *ATreeList)
{
  QAbstractItemModel *m = ATreeList->model();
  auto *base = m ? qobject_cast<TDataSetItemModel *>(GridSourceModel(m)) : nullptr;
  TStringList l;
  if (!base)
    return l.CommaText();
  const QString focused = NodeId(base, ATreeList->currentIndex());
  if (!focused.isEmpty())
    l.Add(QStringLiteral("FocusedID=") + focused);
  // Depth first, parents before children; expanded nodes below a closed
  // parent count too, as the view keeps them expanded.
  QStringList expanded;
  std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &AParent) {
    const int rows = m->rowCount(AParent);
    for (int r = 0; r < rows; ++r) {
      const QModelIndex i = m->index(r, 0, AParent);
      if (!m->hasChildren(i))
        continue;
      if (ATreeList->isExpanded(i)) {
        const QString id = NodeId(base, i);
        if (!id.isEmpty())
          expanded << id;
      }
      walk(i);
    }
  };
  walk(ATreeList->rootIndex());
  // Added as an item, not through SetValues, so that an empty list stays.
  l.Add(QStringLiteral("ExpandedItems=") + expanded.join(QLatin1Char(',')));
  const QString top = NodeId(base, TopNode(ATreeList));
  if (!top.isEmpty())
    l.Add(QStringLiteral("TopVisibleID=") + top);
  return l.CommaText();
}

void TbfwGridStyleManager::TreeListRestoreState(QTreeView *ATreeList, const QString &AStates)
{
  QAbstractItemModel *m = ATreeList->model();
  auto *base = m ? qobject_cast<TDataSetItemModel *>(GridSourceModel(m)) : nullptr;
  if (!base)
    return;
  TStringList l;
  l.SetCommaText(AStates);
  // Keys are integers; anything else names no node.
  auto node = [&](const QString &AKey) {
    int id = 0;
    if (!TryStrToInt(AKey, id))
      return QModelIndex();
    return GridViewIndex(m, base->IndexOfId(QString::number(id)));
  };
  // With a layout pending, expand() only records the node, and the view lays
  // itself out once when it is needed next; expanding node by node into a
  // laid-out view would lay it out again every time.
  ATreeList->setRootIndex(ATreeList->rootIndex());
  const QStringList keys = l.Values(QStringLiteral("ExpandedItems")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString &k : keys) {
    const QModelIndex i = node(k);
    if (i.isValid())
      ATreeList->expand(i);
  }
  // On the first column shown: a hidden one would scroll the view sideways,
  // now or when it is next shown.
  const int column = FirstVisibleColumn(ATreeList->header());
  const QModelIndex top = node(l.Values(QStringLiteral("TopVisibleID")));
  if (top.isValid())
    ATreeList->scrollTo(top.siblingAtColumn(column), QAbstractItemView::PositionAtTop);
  const QModelIndex focused = node(l.Values(QStringLiteral("FocusedID")));
  if (focused.isValid())
    ATreeList->setCurrentIndex(focused.siblingAtColumn(column));
}

TbfwGridStyleManager *bfwGridStyleManager()
{
  static QPointer<TbfwGridStyleManager> manager;
  if (!manager)
    // Owned by the application object, so it goes before Qt shuts down.
    manager = new TbfwGridStyleManager(QCoreApplication::instance());
  return manager;
}
