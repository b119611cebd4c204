/*
 * Supplies the grid views' item delegate, helpers that walk proxy-model chains, and two flat
 * proxies: one that picks and orders source columns, and one that inserts collapsible group rows.
 * The delegate keeps per-column editor descriptions (combo, image combo, memo) and paints combo
 * descriptions, an optional drop-down button, a preview strip under each row and horizontal rules.
 * It also creates and tracks the one open editor, and reads number cells from typed text. Each
 * proxy is reset or re-signalled from the source model's signals registered in its Connect, and
 * the group proxy keeps FRows, FGroups and FProxyOfSource in step on every change.
 * GridAttachGroupRows ties a table view to a group proxy so that group rows span all columns and
 * toggle when clicked.
 */
#include "platform/widgets/wdgGrid.h"

#include "platform/data/dataItemModel.h"
#include "platform/rtl/rtlFormat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeView>

namespace {

// A cell of a float or currency field (also while it is empty) or one that
// holds a double: its editor reads typed numbers.
bool IsNumberCell(const QModelIndex &AIndex)
{
  // The edit value's type settles it first. Otherwise the cell is traced through the proxy chain
  // to a dataset model's field, and only the float, extended, currency and BCD types count; cells
  // of any other model are not number cells.
  if (AIndex.data(Qt::EditRole).typeId() == QMetaType::Double)
    return true;
  const QModelIndex Source = GridSourceIndex(AIndex);
  const auto *Model = qobject_cast<const TDataSetItemModel *>(Source.model());
  const TField *Field = Model ? Model->FieldOfColumn(Source.column()) : nullptr;
  if (!Field)
    return false;
  switch (Field->DataType()) {
  case ftFloat:
  case ftExtended:
  case ftCurrency:
  case ftBCD: return true;
  default: return false;
  }
}

bool SameValue(const QVariant &A, const QVariant &B)
{
  // Two invalid values are equal, and an invalid value never equals a valid one.
  if (!A.isValid() || !B.isValid())
    return A.isValid() == B.isValid();
  bool okA = false, okB = false;
  const double a = A.toDouble(&okA), b = B.toDouble(&okB);
  // Values compare as numbers only when neither side is a string, so int 1 and double 1.0 match,
  // while the strings "1" and "1.0" compare as text and differ.
  if (okA && okB && A.typeId() != QMetaType::QString && B.typeId() != QMetaType::QString)
    return a == b;
  return A.toString() == B.toString();
}

QHeaderView *HorizontalHeader(const QAbstractItemView *AView)
{
  // Only table and tree views yield a header; any other view gives null, and the preview then
  // falls back to the cell's own strip.
  if (auto *t = qobject_cast<const QTableView *>(AView))
    return t->horizontalHeader();
  if (auto *t = qobject_cast<const QTreeView *>(AView))
    return t->header();
  return nullptr;
}

} // namespace

// Returns the first item matching by SameValue, or null. A value with no item keeps its raw text
// in the cell and opens the combo with nothing selected.
const TGridComboItem *TGridColumnEditor::ItemOf(const QVariant &AValue) const
{
  for (const TGridComboItem &i : Items)
    if (SameValue(i.Value, AValue))
      return &i;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TGridItemDelegate

TGridItemDelegate::TGridItemDelegate(QAbstractItemView *AView) : QStyledItemDelegate(AView), FView(AView) {}

void TGridItemDelegate::SetColumnEditor(int AColumn, const TGridColumnEditor &AEditor)
{
  // Keeps at most one editor per column: a second call for the same column replaces the
  // description in place.
  for (auto &e : FEditors)
    if (e.first == AColumn) {
      e.second = AEditor;
      return;
    }
  FEditors.emplace_back(AColumn, AEditor);
}

void TGridItemDelegate::ClearColumnEditor(int AColumn)
{
  std::erase_if(FEditors, [AColumn](const auto &e) { return e.first == AColumn; });
}

void TGridItemDelegate::InsertColumns(int AAt, int ACount)
{
  // Editors at or right of AAt move by ACount so they stay with their columns; editors on 1 and 3
  // with AAt 2 and ACount 1 end up on 1 and 4.
  for (auto &e : FEditors)
    if (e.first >= AAt)
      e.first += ACount;
}

const TGridColumnEditor *TGridItemDelegate::ColumnEditor(int AColumn) const
{
  for (const auto &e : FEditors)
    if (e.first == AColumn)
      return &e.second;
  return nullptr;
}

int TGridItemDelegate::AddContentStyle(TContentStyle AHandler)
{
  // Each call returns a new id, so removing an old id touches no other handler; handlers run in
  // the order they were added.
  FStyles.emplace_back(FNextStyleId, std::move(AHandler));
  return FNextStyleId++;
}

void TGridItemDelegate::RemoveContentStyle(int AId)
{
  std::erase_if(FStyles, [AId](const auto &s) { return s.first == AId; });
}

bool TGridItemDelegate::IsEditing(const QModelIndex &AIndex) const
{
  // True only for the cell whose editor this delegate created and has not yet destroyed.
  // FEditorIndex is a persistent index, so it follows moves of that cell.
  return FEditor && FEditorIndex.isValid() && FEditorIndex == AIndex;
}

bool TGridItemDelegate::InFocusedRow(const QModelIndex &AIndex) const
{
  const QModelIndex c = FView->currentIndex();
  return c.isValid() && c.row() == AIndex.row() && c.parent() == AIndex.parent();
}

int TGridItemDelegate::PreviewHeight(const QStyleOptionViewItem &AOption) const
{
  // The preview strip is one text line plus 4 pixels, e.g. 20 for a 16-pixel line height.
  return AOption.fontMetrics.height() + 4;
}

void TGridItemDelegate::initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const
{
  QStyledItemDelegate::initStyleOption(AOption, AIndex);
  // A column editor's alignment wins. A combo column without one is left-aligned, since it shows a
  // description rather than the raw value. An image combo also gets the item's icon and the image
  // list's size.
  if (const TGridColumnEditor *ed = ColumnEditor(AIndex.column())) {
    if (ed->Alignment)
      AOption->displayAlignment = ed->Alignment;
    if (ed->IsCombo()) {
      // The description is text, whatever the value's type.
      if (!ed->Alignment)
        AOption->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
      if (const TGridComboItem *item = ed->ItemOf(AIndex.data(Qt::EditRole))) {
        AOption->text = item->Description;
        if (ed->Kind == gekImageCombo) {
          AOption->icon = ed->Images.Icon(item->ImageIndex);
          AOption->features |= QStyleOptionViewItem::HasDecoration;
          AOption->decorationSize = ed->Images.ImageSize;
        }
      }
    }
  }
  // Unless InvertSelect is set the selected state is dropped, so cells paint without highlight.
  if (!InvertSelect)
    AOption->state &= ~QStyle::State_Selected;
  // Content style handlers run last, so they can override anything set above.
  for (const auto &s : FStyles)
    s.second(AIndex, *AOption);
}

void TGridItemDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
  // Group rows of the group proxy are painted whole by PaintGroupRow, with no editor button,
  // preview or rule.
  if (AIndex.data(grGroupRow).toBool()) {
    PaintGroupRow(APainter, AOption, AIndex);
    return;
  }
  QStyleOptionViewItem opt = AOption;
  // With Preview on, the cell content is drawn above the strip left at the bottom, which
  // PaintPreview fills afterwards.
  const int preview = Preview ? PreviewHeight(AOption) : 0;
  opt.rect.setHeight(qMax(0, opt.rect.height() - preview));
  initStyleOption(&opt, AIndex);
  QRect button;
  const TGridColumnEditor *ed = ColumnEditor(AIndex.column());
  // Image combo boxes never show their button.
  if (EditButtons == gebFocusedRecord && ed && ed->Kind == gekCombo && InFocusedRow(AIndex) && !IsEditing(AIndex)
      && (AIndex.flags() & Qt::ItemIsEditable)) {
    button = opt.rect;
    // The button is square, at most 18 pixels wide, at the right edge, and the text ends one pixel
    // before it; for a 22-pixel-high cell spanning x 0..99, the button covers 82..99 and the text
    // 0..81.
    button.setLeft(button.right() - qMin(opt.rect.height(), 18) + 1);
    opt.rect.setRight(button.left() - 1);
  }
  QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
  // The view has filled the row in the highlight colour already; a cell that
  // is not drawn selected covers that with its own background.
  if ((AOption.state & QStyle::State_Selected) && !(opt.state & QStyle::State_Selected)
      && opt.backgroundBrush.style() == Qt::NoBrush)
    APainter->fillRect(AOption.rect, opt.palette.brush(QPalette::Base));
  style->drawControl(QStyle::CE_ItemViewItem, &opt, APainter, opt.widget);
  if (button.isValid()) {
    QStyleOptionButton b;
    b.rect = button;
    b.palette = opt.palette;
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawPrimitive(QStyle::PE_PanelButtonBevel, &b, APainter, opt.widget);
    QStyleOption arrow;
    // The arrow sits 3 pixels inside the bevel on each side.
    arrow.rect = button.adjusted(3, 3, -3, -3);
    arrow.palette = opt.palette;
    arrow.state = QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, APainter, opt.widget);
  }
  // Drawn after the cell so that it lands in the strip kept free below the content.
  if (preview > 0)
    PaintPreview(APainter, AOption, AIndex);
  if (HorzLinesOnly) {
    // The style's grid line colour is used unless the hint returns -1, in which case the palette's
    // Mid colour is used. The rule runs along the bottom of the full cell rect, below any preview.
    const int rgb = style->styleHint(QStyle::SH_Table_GridLineColor, &opt, opt.widget);
    APainter->save();
    APainter->setPen(rgb != -1 ? QColor::fromRgb(QRgb(rgb)) : AOption.palette.color(QPalette::Mid));
    APainter->drawLine(AOption.rect.bottomLeft(), AOption.rect.bottomRight());
    APainter->restore();
  }
}

void TGridItemDelegate::PaintGroupRow(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                      const QModelIndex &AIndex) const
{
  QStyleOptionViewItem opt = AOption;
  QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
  // A group row is highlighted only with InvertSelect, as ordinary cells drop their selection
  // otherwise.
  const bool selected = InvertSelect && (opt.state & QStyle::State_Selected);
  APainter->save();
  APainter->fillRect(opt.rect, opt.palette.brush(selected ? QPalette::Highlight : QPalette::Button));
  QStyleOption arrow;
  // The arrow box is at most 16 pixels square, centred vertically, 2 pixels from the left and
  // inset by 3; the caption starts box + 6 pixels in.
  const int box = qMin(opt.rect.height(), 16);
  arrow.rect = QRect(opt.rect.left() + 2, opt.rect.top() + (opt.rect.height() - box) / 2, box, box).adjusted(3, 3, -3, -3);
  arrow.palette = opt.palette;
  arrow.state = QStyle::State_Enabled;
  style->drawPrimitive(AIndex.data(grGroupExpanded).toBool() ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight,
                       &arrow, APainter, opt.widget);
  APainter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
  const QRect text = opt.rect.adjusted(box + 6, 0, -2, 0);
  // The caption is read from column 0 of the row, the only column for which the group proxy
  // returns display text.
  const QString s = AIndex.siblingAtColumn(0).data(Qt::DisplayRole).toString();
  APainter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, opt.fontMetrics.elidedText(s, Qt::ElideRight, text.width()));
  APainter->setPen(opt.palette.color(QPalette::Mid));
  APainter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
  APainter->restore();
}

// The preview line runs under the whole row: each cell draws its slice of
// it, placed from the row's left edge and clipped to the cell.
void TGridItemDelegate::PaintPreview(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                     const QModelIndex &AIndex) const
{
  QStyleOptionViewItem opt = AOption;
  // Options go through initStyleOption so that selection and content styles colour the strip as
  // they do the cell.
  initStyleOption(&opt, AIndex);
  const int h = PreviewHeight(AOption);
  QRect strip = AOption.rect;
  strip.setTop(strip.bottom() - h + 1);
  const bool selected = opt.state & QStyle::State_Selected;
  APainter->save();
  APainter->setClipRect(strip);
  if (selected)
    APainter->fillRect(strip, opt.palette.brush(QPalette::Highlight));
  else if (opt.backgroundBrush.style() != Qt::NoBrush)
    APainter->fillRect(strip, opt.backgroundBrush);
  const QHeaderView *header = HorizontalHeader(FView);
  // With a header, the text starts at the header's scrolled left edge and spans the header's full
  // length. Each cell therefore draws the same line, and its clip shows only its own part; an
  // offset of 40 puts the text at x -28.
  const int left = header ? -header->offset() : strip.left();
  const int width = header ? header->length() : strip.width();
  const QRect text(left + 12, strip.top(), qMax(0, width - 16), h);
  // simplified() folds line breaks and runs of spaces so that a multi-line value fits the single
  // strip line.
  const QString s = AIndex.data(grPreview).toString().simplified();
  APainter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Link));
  APainter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, opt.fontMetrics.elidedText(s, Qt::ElideRight, text.width()));
  APainter->restore();
}

QSize TGridItemDelegate::sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
  QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
  // The row grows by the strip so the content keeps its normal height above the preview.
  if (Preview)
    s.rheight() += PreviewHeight(AOption);
  return s;
}

QWidget *TGridItemDelegate::createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                                         const QModelIndex &AIndex) const
{
  // createEditor is const, yet the editor is connected to this delegate and filtered by it; the
  // cast provides a non-const receiver.
  auto *self = const_cast<TGridItemDelegate *>(this);
  const TGridColumnEditor *ed = ColumnEditor(AIndex.column());
  QWidget *w = nullptr;
  if (ed && ed->IsCombo()) {
    auto *c = new QComboBox(AParent);
    // Items are added in list order with their value as item data, so setEditorData can use an
    // item's position in Items as the combo index.
    for (const TGridComboItem &i : ed->Items) {
      if (ed->Kind == gekImageCombo)
        c->addItem(ed->Images.Icon(i.ImageIndex), i.Description, i.Value);
      else
        c->addItem(i.Description, i.Value);
    }
    // A choice is written (and posted by the model) at once.
    connect(c, &QComboBox::activated, self, [self, c] { Q_EMIT self->commitData(c); });
    w = c;
  } else if (ed && ed->Kind == gekMemo) {
    w = new QPlainTextEdit(AParent);
  } else if (IsNumberCell(AIndex)) {
    // A spin box would round to its own decimals and read the system's
    // separators; setModelData reads the text as every number box does.
    w = new QLineEdit(AParent);
    // The property marks this line edit for setEditorData and setModelData, which treat other line
    // edits the default way.
    w->setProperty("gridNumberEditor", true);
  } else {
    w = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
  }
  if (auto *line = qobject_cast<QLineEdit *>(w)) {
    const Qt::Alignment model = Qt::Alignment(AIndex.data(Qt::TextAlignmentRole).toInt());
    // The column editor's alignment wins over the model's TextAlignmentRole; with neither, the
    // line edit keeps its own alignment.
    const Qt::Alignment a = ed && ed->Alignment ? ed->Alignment : model;
    if (a)
      line->setAlignment(a);
  }
  if (w) {
    // The filter lets eventFilter eat wheel events. FEditor and FEditorIndex let IsEditing hide
    // the drop-down button in the cell being edited.
    w->installEventFilter(self);
    FEditor = w;
    FEditorIndex = AIndex;
  }
  return w;
}

void TGridItemDelegate::destroyEditor(QWidget *AEditor, const QModelIndex &AIndex) const
{
  // The record is cleared only when the destroyed editor is the tracked one, so an old editor
  // closing after a new one opened leaves the new one tracked.
  if (FEditor == AEditor) {
    FEditor = nullptr;
    FEditorIndex = QPersistentModelIndex();
  }
  QStyledItemDelegate::destroyEditor(AEditor, AIndex);
}

void TGridItemDelegate::setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const
{
  const QVariant v = AIndex.data(Qt::EditRole);
  // A combo box in a column without a column editor falls through to the default handling.
  if (auto *c = qobject_cast<QComboBox *>(AEditor); c && ColumnEditor(AIndex.column())) {
    const TGridColumnEditor *ed = ColumnEditor(AIndex.column());
    const TGridComboItem *item = ed->ItemOf(v);
    // The index is the item's position in Items, matching the order createEditor added them; a
    // value with no item leaves the combo at -1.
    c->setCurrentIndex(item ? int(item - ed->Items.data()) : -1);
    return;
  }
  if (auto *m = qobject_cast<QPlainTextEdit *>(AEditor)) {
    m->setPlainText(v.toString());
    return;
  }
  if (auto *line = qobject_cast<QLineEdit *>(AEditor); line && line->property("gridNumberEditor").toBool()) {
    // The whole value in a form the typed-number rule reads back as it is.
    const QString text = v.isValid() && !v.isNull() ? FloatToEditText(v.toDouble()) : QString();
    line->setText(text);
    // The shown text is stored so setModelData can recognise an untouched editor; an invalid or
    // null value shows as empty.
    line->setProperty("gridNumberShown", text);
    return;
  }
  QStyledItemDelegate::setEditorData(AEditor, AIndex);
}

void TGridItemDelegate::setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const
{
  if (auto *c = qobject_cast<QComboBox *>(AEditor); c && ColumnEditor(AIndex.column())) {
    // With nothing chosen, the cell keeps its value.
    if (c->currentIndex() >= 0)
      AModel->setData(AIndex, c->currentData(), Qt::EditRole);
    return;
  }
  if (auto *m = qobject_cast<QPlainTextEdit *>(AEditor)) {
    AModel->setData(AIndex, m->toPlainText(), Qt::EditRole);
    return;
  }
  if (auto *line = qobject_cast<QLineEdit *>(AEditor); line && line->property("gridNumberEditor").toBool()) {
    // An editor left as it was shown writes nothing.
    if (line->text() == line->property("gridNumberShown").toString())
      return;
    // Empty text writes an invalid variant, clearing the cell. Text that TypedTextToFloat accepts
    // writes the double. Anything else writes nothing and calls OnNumberRefused, if it is set.
    const QString text = line->text().trimmed();
    double value = 0;
    if (text.isEmpty())
      AModel->setData(AIndex, QVariant(), Qt::EditRole);
    else if (TypedTextToFloat(text, value))
      AModel->setData(AIndex, value, Qt::EditRole);
    else if (OnNumberRefused && !FRefusing) {
      // The message may take the focus from the editor, which commits again.
      FRefusing = true;
      // FRefusing makes a nested commit during the callback skip it, so the refusal is reported
      // once.
      OnNumberRefused();
      FRefusing = false;
    }
    return;
  }
  QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
}

void TGridItemDelegate::updateEditorGeometry(QWidget *AEditor, const QStyleOptionViewItem &AOption,
                                             const QModelIndex &AIndex) const
{
  QStyleOptionViewItem opt = AOption;
  // Keeps the editor over the content part and off the preview strip, matching paint.
  if (Preview)
    opt.rect.setHeight(qMax(0, opt.rect.height() - PreviewHeight(AOption)));
  QStyledItemDelegate::updateEditorGeometry(AEditor, opt, AIndex);
}

bool TGridItemDelegate::eventFilter(QObject *AObject, QEvent *AEvent)
{
  // The wheel scrolls the grid, never the value of an open editor.
  if (AEvent->type() == QEvent::Wheel && AObject->isWidgetType())
    return true;
  return QStyledItemDelegate::eventFilter(AObject, AEvent);
}

TGridItemDelegate *GridDelegate(QAbstractItemView *AView)
{
  // Reuses the view's delegate if it is already a TGridItemDelegate; otherwise a new one parented
  // to the view replaces whatever delegate it had.
  if (auto *d = qobject_cast<TGridItemDelegate *>(AView->itemDelegate()))
    return d;
  auto *d = new TGridItemDelegate(AView);
  AView->setItemDelegate(d);
  return d;
}

bool GridFinishEdit(QWidget *AFocus)
{
  // Walks up from the focus widget to the nearest item view. Only that view is tried: if the focus
  // lies outside its viewport, the result is false. The editor is taken to be the viewport's
  // direct child that holds the focus.
  for (QWidget *w = AFocus ? AFocus->parentWidget() : nullptr; w; w = w->parentWidget()) {
    auto *view = qobject_cast<QAbstractItemView *>(w);
    if (!view)
      continue;
    if (!view->viewport()->isAncestorOf(AFocus))
      return false;
    QWidget *editor = AFocus;
    while (editor->parentWidget() != view->viewport())
      editor = editor->parentWidget();
    // Done here rather than through a focus change, which an inactive
    // window (a popup open over it) does not deliver.
    QPointer<QWidget> guard(editor);
    // The view's commitData and closeEditor are reached by name through invokeMethod. The guard
    // skips closing if the editor was deleted while committing, and the view takes the focus
    // afterwards.
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
    if (guard)
      QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    view->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Proxy chains

QModelIndex GridSourceIndex(const QModelIndex &AIndex)
{
  // Maps through every proxy layer down to the innermost model; a non-proxy index comes back
  // unchanged.
  QModelIndex i = AIndex;
  while (auto *p = qobject_cast<const QAbstractProxyModel *>(i.model()))
    i = p->mapToSource(i);
  return i;
}

QAbstractItemModel *GridSourceModel(QAbstractItemModel *AModel)
{
  QAbstractItemModel *m = AModel;
  while (auto *p = qobject_cast<QAbstractProxyModel *>(m))
    m = p->sourceModel();
  return m;
}

QModelIndex GridViewIndex(const QAbstractItemModel *AViewModel, const QModelIndex &ASource)
{
  std::vector<const QAbstractProxyModel *> chain;
  const QAbstractItemModel *m = AViewModel;
  while (auto *p = qobject_cast<const QAbstractProxyModel *>(m)) {
    chain.push_back(p);
    m = p->sourceModel();
  }
  // An index from any model other than the bottom of the view's chain gives an invalid index.
  if (!ASource.isValid() || ASource.model() != m)
    return QModelIndex();
  QModelIndex i = ASource;
  // Maps back up from the innermost proxy outward. The result is invalid if any layer hides the
  // cell, such as a record in a collapsed group or a source column that is not shown.
  for (auto it = chain.rbegin(); it != chain.rend() && i.isValid(); ++it)
    i = (*it)->mapFromSource(i);
  return i;
}

// ---------------------------------------------------------------------------
// TGridFlatProxy

void TGridFlatProxy::setSourceModel(QAbstractItemModel *ASource)
{
  // The reset keeps views from reading a half-changed mapping. Old connections are dropped first
  // so the previous source stops driving this proxy, and Connect runs only for a non-null source
  // before Build.
  beginResetModel();
  for (const auto &c : FConnections)
    disconnect(c);
  FConnections.clear();
  QAbstractProxyModel::setSourceModel(ASource);
  if (ASource)
    Connect();
  Build();
  endResetModel();
}

// Flat: no index has a parent, and a sibling is a plain index lookup on the proxy.
QModelIndex TGridFlatProxy::parent(const QModelIndex &) const { return QModelIndex(); }

QModelIndex TGridFlatProxy::sibling(int ARow, int AColumn, const QModelIndex &) const { return index(ARow, AColumn); }

// ---------------------------------------------------------------------------
// TGridColumnProxy

TGridColumnProxy::TGridColumnProxy(QObject *AParent) : TGridFlatProxy(AParent) {}

void TGridColumnProxy::Connect()
{
  QAbstractItemModel *s = sourceModel();
  auto &c = FConnections;
  // Top-level row inserts and removals map one to one, since this proxy's rows are the source's
  // rows; changes under a source parent are ignored.
  c.push_back(connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &p, int f, int l) {
    if (!p.isValid())
      beginInsertRows(QModelIndex(), f, l);
  }));
  c.push_back(connect(s, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &p) {
    if (!p.isValid())
      endInsertRows();
  }));
  c.push_back(connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &p, int f, int l) {
    if (!p.isValid())
      beginRemoveRows(QModelIndex(), f, l);
  }));
  c.push_back(connect(s, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &p) {
    if (!p.isValid())
      endRemoveRows();
  }));
  // Anything larger: start again.
  ResetOn(&QAbstractItemModel::modelAboutToBeReset, &QAbstractItemModel::modelReset, false);
  ResetOn(&QAbstractItemModel::layoutAboutToBeChanged, &QAbstractItemModel::layoutChanged, false);
  ResetOn(&QAbstractItemModel::rowsAboutToBeMoved, &QAbstractItemModel::rowsMoved, false);
  ResetOn(&QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsInserted, false);
  ResetOn(&QAbstractItemModel::columnsAboutToBeRemoved, &QAbstractItemModel::columnsRemoved, false);
  c.push_back(connect(s, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex &ATop, const QModelIndex &ABottom, const QList<int> &ARoles) {
                        // A changed source range repaints the same rows across every proxy column,
                        // since a source column may be shown in any column or in none.
                        if (ATop.parent().isValid() || FColumns.empty())
                          return;
                        Q_EMIT dataChanged(index(ATop.row(), 0), index(ABottom.row(), ColumnCount() - 1), ARoles);
                      }));
  c.push_back(connect(s, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation AOrientation) {
    if (AOrientation == Qt::Horizontal && !FColumns.empty())
      Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
  }));
}

void TGridColumnProxy::SetColumns(const std::vector<TColumn> &AColumns)
{
  beginResetModel();
  FColumns = AColumns;
  endResetModel();
}

void TGridColumnProxy::InsertColumn(int AAt, const TColumn &AColumn)
{
  // The position is clamped, so -1 inserts first and a too-large value appends.
  AAt = qBound(0, AAt, ColumnCount());
  beginInsertColumns(QModelIndex(), AAt, AAt);
  FColumns.insert(FColumns.begin() + AAt, AColumn);
  endInsertColumns();
}

int TGridColumnProxy::ColumnOfSource(int ASource) const
{
  // Returns the first proxy column showing ASource, or -1; a source column shown twice maps back
  // only to its first column.
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Source == ASource)
      return int(i);
  return -1;
}

void TGridColumnProxy::SetPreviewSource(int ASource)
{
  FPreviewSource = ASource;
  // The preview belongs to every row, so all cells are reported changed for grPreview alone.
  if (rowCount() > 0 && ColumnCount() > 0)
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount() - 1), {grPreview});
}

QModelIndex TGridColumnProxy::mapToSource(const QModelIndex &AProxy) const
{
  if (!AProxy.isValid() || !sourceModel() || AProxy.model() != this)
    return QModelIndex();
  // A negative Source marks an unbound column: it maps to no source cell, and flags give it fixed
  // flags without ItemIsEditable.
  const int s = FColumns[size_t(AProxy.column())].Source;
  return s < 0 ? QModelIndex() : sourceModel()->index(AProxy.row(), s);
}

QModelIndex TGridColumnProxy::mapFromSource(const QModelIndex &ASource) const
{
  if (!ASource.isValid() || ASource.parent().isValid())
    return QModelIndex();
  const int c = ColumnOfSource(ASource.column());
  return c < 0 ? QModelIndex() : index(ASource.row(), c);
}

QModelIndex TGridColumnProxy::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
  if (AParent.isValid() || ARow < 0 || AColumn < 0 || AColumn >= ColumnCount() || ARow >= rowCount())
    return QModelIndex();
  return createIndex(ARow, AColumn);
}

int TGridColumnProxy::rowCount(const QModelIndex &AParent) const
{
  return AParent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int TGridColumnProxy::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : ColumnCount(); }

bool TGridColumnProxy::hasChildren(const QModelIndex &AParent) const
{
  return !AParent.isValid() && rowCount() > 0;
}

QVariant TGridColumnProxy::data(const QModelIndex &AIndex, int ARole) const
{
  if (!AIndex.isValid() || !sourceModel())
    return QVariant();
  // Whatever column is asked, the preview role returns the preview source column's display text
  // for the row.
  if (ARole == grPreview)
    return FPreviewSource < 0 ? QVariant() : sourceModel()->index(AIndex.row(), FPreviewSource).data(Qt::DisplayRole);
  const TColumn &c = FColumns[size_t(AIndex.column())];
  const QModelIndex s = c.Source < 0 ? QModelIndex() : sourceModel()->index(AIndex.row(), c.Source);
  // Image columns show only an icon. The source's edit value picks the image, falling back to
  // DefaultImage when the value is missing or not an integer. Display text is suppressed, while
  // EditRole still passes through.
  if (c.Image) {
    if (ARole == Qt::DecorationRole) {
      const QVariant v = s.data(Qt::EditRole);
      bool ok = false;
      const int n = v.toInt(&ok);
      return Images.Icon(v.isValid() && ok ? n : c.DefaultImage);
    }
    return ARole == Qt::EditRole ? s.data(ARole) : QVariant();
  }
  return s.data(ARole);
}

bool TGridColumnProxy::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  const QModelIndex s = mapToSource(AIndex);
  return s.isValid() && sourceModel()->setData(s, AValue, ARole);
}

QVariant TGridColumnProxy::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= ColumnCount() || !sourceModel())
    return QAbstractItemModel::headerData(ASection, AOrientation, ARole);
  const TColumn &c = FColumns[size_t(ASection)];
  // An unbound column always shows its Caption, even an empty one; a bound column shows the source
  // header unless a caption is set.
  if (ARole == Qt::DisplayRole && (!c.Caption.isEmpty() || c.Source < 0))
    return c.Caption;
  if (ARole == Qt::ToolTipRole && !c.Hint.isEmpty())
    return c.Hint;
  return c.Source < 0 ? QVariant() : sourceModel()->headerData(c.Source, AOrientation, ARole);
}

Qt::ItemFlags TGridColumnProxy::flags(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return Qt::NoItemFlags;
  const QModelIndex s = mapToSource(AIndex);
  const Qt::ItemFlags own = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Bound cells keep the source's flags plus ItemNeverHasChildren.
  return s.isValid() ? (s.flags() | Qt::ItemNeverHasChildren) : own;
}

// ---------------------------------------------------------------------------
// TGridGroupProxy

TGridGroupProxy::TGridGroupProxy(QObject *AParent) : TGridFlatProxy(AParent) {}

void TGridGroupProxy::Connect()
{
  QAbstractItemModel *s = sourceModel();
  auto &c = FConnections;
  // Any change of the rows can move records between groups: rebuild.
  ResetOn(&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted, true);
  ResetOn(&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved, true);
  ResetOn(&QAbstractItemModel::rowsAboutToBeMoved, &QAbstractItemModel::rowsMoved, true);
  ResetOn(&QAbstractItemModel::modelAboutToBeReset, &QAbstractItemModel::modelReset, true);
  ResetOn(&QAbstractItemModel::layoutAboutToBeChanged, &QAbstractItemModel::layoutChanged, true);
  ResetOn(&QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsInserted, true);
  ResetOn(&QAbstractItemModel::columnsAboutToBeRemoved, &QAbstractItemModel::columnsRemoved, true);
  c.push_back(connect(s, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex &ATop, const QModelIndex &ABottom, const QList<int> &ARoles) {
                        if (ATop.parent().isValid())
                          return;
                        // A change touching the group column can move records between groups, so
                        // the proxy rebuilds. Other changes are forwarded only for records that
                        // are visible, since rows of collapsed groups have proxy row -1.
                        if (FGroupColumn >= ATop.column() && FGroupColumn <= ABottom.column()) {
                          Rebuild();
                          return;
                        }
                        for (int r = ATop.row(); r <= ABottom.row() && r < int(FProxyOfSource.size()); ++r)
                          if (const int p = FProxyOfSource[size_t(r)]; p >= 0)
                            Q_EMIT dataChanged(index(p, ATop.column()), index(p, ABottom.column()), ARoles);
                      }));
  // Columns are the source's own columns, so header changes pass through unchanged.
  c.push_back(connect(s, &QAbstractItemModel::headerDataChanged, this, &TGridGroupProxy::headerDataChanged));
}

// Without a valid group column, each source row becomes one proxy row, in order. Otherwise records
// are grouped by the group column's display text, with groups in order of first appearance, and
// each group header is followed by its records only when its text is in FExpanded. Texts A, B, A
// with A expanded give: header A, source 0, source 2, header B, and FProxyOfSource [1, -1, 2].
void TGridGroupProxy::Build()
{
  FGroups.clear();
  FRows.clear();
  QAbstractItemModel *s = sourceModel();
  const int n = s ? s->rowCount() : 0;
  FProxyOfSource.assign(size_t(n), -1);
  if (FGroupColumn < 0 || !s || FGroupColumn >= s->columnCount()) {
    for (int r = 0; r < n; ++r) {
      FProxyOfSource[size_t(r)] = r;
      FRows.push_back({-1, r});
    }
    return;
  }
  // Groups in the order of their first record.
  QHash<QString, int> byText;
  for (int r = 0; r < n; ++r) {
    const QString t = s->index(r, FGroupColumn).data(Qt::DisplayRole).toString();
    auto it = byText.find(t);
    if (it == byText.end()) {
      it = byText.insert(t, int(FGroups.size()));
      FGroups.push_back({t, {}});
    }
    FGroups[size_t(*it)].Rows.push_back(r);
  }
  for (size_t g = 0; g < FGroups.size(); ++g) {
    FRows.push_back({int(g), -1});
    // Expansion is kept by group text, so it survives rebuilds as long as the text stays the same.
    if (FExpanded.contains(FGroups[g].Text))
      for (int r : FGroups[g].Rows) {
        FProxyOfSource[size_t(r)] = int(FRows.size());
        FRows.push_back({int(g), r});
      }
  }
}

void TGridGroupProxy::Rebuild()
{
  beginResetModel();
  Build();
  endResetModel();
}

void TGridGroupProxy::SetGroupColumn(int ASource)
{
  FGroupColumn = ASource;
  Rebuild();
}

void TGridGroupProxy::SetCaptionColumn(int ASource)
{
  FCaptionColumn = ASource;
  Rebuild();
}

bool TGridGroupProxy::IsGroupRow(int ARow) const
{
  return ARow >= 0 && ARow < int(FRows.size()) && FRows[size_t(ARow)].Source < 0;
}

void TGridGroupProxy::SetExpanded(int ARow, bool AExpanded)
{
  // CollapseRefused blocks collapsing only; expanding still works.
  if (!IsGroupRow(ARow) || (!AExpanded && CollapseRefused))
    return;
  const TGroup &g = FGroups[size_t(FRows[size_t(ARow)].Group)];
  // Asking for the state the group already has changes nothing and emits nothing.
  if (FExpanded.contains(g.Text) == AExpanded)
    return;
  const int count = int(g.Rows.size());
  if (AExpanded) {
    FExpanded.insert(g.Text);
    if (count > 0) {
      // The records go right after the header, in the group's order, matching what Build would
      // produce.
      beginInsertRows(QModelIndex(), ARow + 1, ARow + count);
      std::vector<TRow> rows;
      for (int r : g.Rows)
        rows.push_back({FRows[size_t(ARow)].Group, r});
      FRows.insert(FRows.begin() + ARow + 1, rows.begin(), rows.end());
    }
  } else {
    FExpanded.remove(g.Text);
    if (count > 0) {
      beginRemoveRows(QModelIndex(), ARow + 1, ARow + count);
      FRows.erase(FRows.begin() + ARow + 1, FRows.begin() + ARow + 1 + count);
    }
  }
  // FProxyOfSource is recomputed from FRows before the end signal, so anything reacting to it maps
  // rows correctly.
  std::fill(FProxyOfSource.begin(), FProxyOfSource.end(), -1);
  for (size_t p = 0; p < FRows.size(); ++p)
    if (FRows[p].Source >= 0)
      FProxyOfSource[size_t(FRows[p].Source)] = int(p);
  if (count > 0) {
    if (AExpanded)
      endInsertRows();
    else
      endRemoveRows();
  }
  // The header's arrow changes, so the header row is reported for grGroupExpanded.
  Q_EMIT dataChanged(index(ARow, 0), index(ARow, columnCount() - 1), {grGroupExpanded});
}

void TGridGroupProxy::FullExpand()
{
  // A single reset replaces per-group inserts.
  for (const TGroup &g : FGroups)
    FExpanded.insert(g.Text);
  Rebuild();
}

void TGridGroupProxy::FullCollapse()
{
  if (CollapseRefused)
    return;
  FExpanded.clear();
  Rebuild();
}

QModelIndex TGridGroupProxy::mapToSource(const QModelIndex &AProxy) const
{
  if (!AProxy.isValid() || !sourceModel() || AProxy.model() != this)
    return QModelIndex();
  // Group header rows have Source -1 and map to no source cell.
  const int s = FRows[size_t(AProxy.row())].Source;
  return s < 0 ? QModelIndex() : sourceModel()->index(s, AProxy.column());
}

QModelIndex TGridGroupProxy::mapFromSource(const QModelIndex &ASource) const
{
  if (!ASource.isValid() || ASource.parent().isValid() || ASource.row() >= int(FProxyOfSource.size()))
    return QModelIndex();
  const int p = FProxyOfSource[size_t(ASource.row())];
  return p < 0 ? QModelIndex() : index(p, ASource.column());
}

QModelIndex TGridGroupProxy::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
  if (AParent.isValid() || ARow < 0 || ARow >= int(FRows.size()) || AColumn < 0 || AColumn >= columnCount())
    return QModelIndex();
  return createIndex(ARow, AColumn);
}

int TGridGroupProxy::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FRows.size()); }

int TGridGroupProxy::columnCount(const QModelIndex &AParent) const
{
  return AParent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool TGridGroupProxy::hasChildren(const QModelIndex &AParent) const { return !AParent.isValid() && !FRows.empty(); }

QVariant TGridGroupProxy::data(const QModelIndex &AIndex, int ARole) const
{
  if (!AIndex.isValid() || !sourceModel())
    return QVariant();
  const TRow &r = FRows[size_t(AIndex.row())];
  if (r.Source >= 0)
    return sourceModel()->index(r.Source, AIndex.column()).data(ARole);
  // A group row answers only the group roles and, in column 0, a caption. The caption is the
  // caption column's text from the group's first record when FCaptionColumn is set; otherwise it
  // is the grouping text.
  const TGroup &g = FGroups[size_t(r.Group)];
  switch (ARole) {
  case grGroupRow: return true;
  case grGroupExpanded: return FExpanded.contains(g.Text);
  case Qt::DisplayRole:
    if (AIndex.column() != 0)
      return QVariant();
    if (FCaptionColumn >= 0 && !g.Rows.empty())
      return sourceModel()->index(g.Rows.front(), FCaptionColumn).data(Qt::DisplayRole);
    return g.Text;
  default: return QVariant();
  }
}

QVariant TGridGroupProxy::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation == Qt::Horizontal && sourceModel())
    return sourceModel()->headerData(ASection, AOrientation, ARole);
  return QAbstractItemModel::headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TGridGroupProxy::flags(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return Qt::NoItemFlags;
  const QModelIndex s = mapToSource(AIndex);
  // Group rows are enabled and selectable but not editable.
  return s.isValid() ? s.flags() : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
}

void GridAttachGroupRows(QTableView *AView, TGridGroupProxy *AProxy)
{
  // Each group row spans all columns so its caption runs across the table; with fewer than two
  // columns there is nothing to span. The spans are rebuilt whole after any row or column change,
  // since row positions shift.
  auto spans = [AView, AProxy] {
    AView->clearSpans();
    const int columns = AProxy->columnCount();
    if (columns < 2)
      return;
    for (int r = 0; r < AProxy->rowCount(); ++r)
      if (AProxy->IsGroupRow(r))
        AView->setSpan(r, 0, 1, columns);
  };
  QObject::connect(AProxy, &QAbstractItemModel::modelReset, AView, spans);
  QObject::connect(AProxy, &QAbstractItemModel::rowsInserted, AView, spans);
  QObject::connect(AProxy, &QAbstractItemModel::rowsRemoved, AView, spans);
  QObject::connect(AProxy, &QAbstractItemModel::columnsInserted, AView, spans);
  QObject::connect(AProxy, &QAbstractItemModel::columnsRemoved, AView, spans);
  // A click anywhere on a group row flips it, based on the row's current grGroupExpanded value.
  QObject::connect(AView, &QAbstractItemView::clicked, AProxy, [AProxy](const QModelIndex &AIndex) {
    if (AIndex.model() == AProxy && AProxy->IsGroupRow(AIndex.row()))
      AProxy->SetExpanded(AIndex.row(), !AIndex.data(grGroupExpanded).toBool());
  });
  // Sets the spans for the rows already present, before any signal arrives.
  spans();
}
