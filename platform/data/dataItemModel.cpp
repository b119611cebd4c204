/*
 * Presents a dataset as a Qt item model, flat or as a tree, built on a private tree of TNode
 * objects. Build turns the visible records into nodes owned by FNodes and keyed by bookmark, then
 * links each node to a parent found through FById, or to the hidden FRoot. A QModelIndex carries
 * its parent node as internal pointer and its row in that parent's Children; NodeOf and
 * IndexOfNode convert between the two. The dataset link callbacks change single rows in place
 * where they can and fall back to Reload, a full model reset, where ids would move other rows.
 */
#include "dataItemModel.h"

#include <QDateTime>
#include <algorithm>

TDataSetItemModel::TDataSetItemModel(TDataSet *ADataSet, QObject *AParent) : QAbstractItemModel(AParent)
{
  // The link is added before the dataset is set, then Build runs without reset signals because no
  // view can be attached yet.
  FSource.AddLink(this);
  FSource.SetDataSet(ADataSet);
  Build();
}

TDataSetItemModel::~TDataSetItemModel()
{
  // Unregisters so that the source calls no longer reach a destroyed model.
  FSource.RemoveLink(this);
}

void TDataSetItemModel::SetTreeFields(const QString &AIdField, const QString &AParentField)
{
  FIdField = AIdField;
  FParentField = AParentField;
  // Tree form needs both fields to exist; if FindField misses either, Build leaves the model flat
  // without an error.
  Reload();
}

void TDataSetItemModel::Reload()
{
  beginResetModel();
  Build();
  endResetModel();
}

// A null value yields empty text, which counts as no id or no parent. An integer 12 and a text
// "12" both give "12".
QString TDataSetItemModel::KeyText(TBookmark ARecord, int AField) const
{
  // Ids compare as text, so an integer treeParent finds a text treeID.
  const QVariant v = DataSet()->RecordValue(ARecord, AField);
  // Keys are mostly integers: the same text without the generic conversion.
  switch (v.typeId()) {
  case QMetaType::Int:
    return QString::number(v.toInt());
  case QMetaType::LongLong:
    return QString::number(v.toLongLong());
  default:
    return v.isValid() ? v.toString() : QString();
  }
}

void TDataSetItemModel::Build()
{
  FColumns.clear();
  FNodes.clear();
  FById.clear();
  FWaiting.clear();
  // FRoot's child pointers referred to nodes just freed by FNodes.clear(), so they must go too.
  FRoot.Children.clear();
  FIdIndex = FParentIndex = -1;
  TDataSet *ds = DataSet();
  // With no active dataset the model has no columns and no rows.
  if (!ds || !ds->Active())
    return;
  for (int i = 0; i < ds->FieldCount(); ++i)
    if (ds->Fields(i).Visible)
      FColumns.push_back(i);
  if (IsTree()) {
    if (TField *f = ds->FindField(FIdField))
      FIdIndex = f->Index();
    if (TField *f = ds->FindField(FParentField))
      FParentIndex = f->Index();
  }
  const bool tree = FIdIndex >= 0 && FParentIndex >= 0;
  const std::vector<TBookmark> records = ds->VisibleRecords();
  std::vector<TNode *> nodes;
  nodes.reserve(records.size());
  FNodes.reserve(records.size());
  if (tree)
    FById.reserve(qsizetype(records.size()));
  // First pass indexes every id, so a child listed before its parent still finds it. On duplicate
  // ids the first record keeps the FById entry and children attach to it.
  for (TBookmark r : records) {
    auto n = std::make_unique<TNode>();
    n->Record = r;
    if (tree) {
      n->Id = KeyText(r, FIdIndex);
      n->ParentId = KeyText(r, FParentIndex);
      if (!n->Id.isEmpty() && !FById.contains(n->Id))
        FById.insert(n->Id, n.get());
    }
    nodes.push_back(n.get());
    FNodes.emplace(r, std::move(n));
  }
  // Second pass in record order keeps each Children list in dataset order. Nodes not yet attached
  // have a null Parent: if A names B and B names A, A goes below B, then B's walk reaches A, whose
  // Parent is B, so B stays top-level.
  for (TNode *n : nodes) {
    n->Parent = tree ? ParentFor(n) : &FRoot;
    n->Parent->Children.push_back(n);
    if (tree && n->Parent == &FRoot && !n->ParentId.isEmpty())
      FWaiting.insert(n->ParentId);
  }
}

// The node's parent, or the root when it has none or linking it would close
// a cycle. Nodes not yet attached have no Parent and end a walk upwards.
TDataSetItemModel::TNode *TDataSetItemModel::ParentFor(TNode *ANode) const
{
  if (ANode->ParentId.isEmpty())
    return const_cast<TNode *>(&FRoot);
  TNode *p = FById.value(ANode->ParentId);
  if (!p)
    return const_cast<TNode *>(&FRoot);
  for (TNode *a = p; a && a != &FRoot; a = a->Parent)
    if (a == ANode)
      return const_cast<TNode *>(&FRoot);
  return p;
}

// A valid index holds its parent node as internal pointer and its row into that node's Children;
// it must come from the current build.
TDataSetItemModel::TNode *TDataSetItemModel::NodeOf(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return const_cast<TNode *>(&FRoot);
  const TNode *parent = static_cast<const TNode *>(AIndex.internalPointer());
  return parent->Children[size_t(AIndex.row())];
}

int TDataSetItemModel::RowOf(const TNode *ANode) const
{
  const auto &sib = ANode->Parent->Children;
  // Appends are the common case: look at the end first.
  if (!sib.empty() && sib.back() == ANode)
    return int(sib.size()) - 1;
  // The node must be in its parent's list, or the result is past the end.
  return int(std::find(sib.begin(), sib.end(), ANode) - sib.begin());
}

QModelIndex TDataSetItemModel::IndexOfNode(const TNode *ANode, int AColumn) const
{
  if (!ANode || ANode == &FRoot)
    return QModelIndex();
  // The index stores the parent node, not the node itself; NodeOf reverses this.
  return createIndex(RowOf(ANode), AColumn, ANode->Parent);
}

TBookmark TDataSetItemModel::BookmarkOf(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return -1;
  return NodeOf(AIndex)->Record;
}

QModelIndex TDataSetItemModel::IndexOf(TBookmark ARecord, int AColumn) const
{
  const auto it = FNodes.find(ARecord);
  return it == FNodes.end() ? QModelIndex() : IndexOfNode(it->second.get(), AColumn);
}

// In flat form FById is empty, so every id gives an invalid index; an unknown id yields nullptr,
// which IndexOfNode also turns into an invalid index.
QModelIndex TDataSetItemModel::IndexOfId(const QString &AId, int AColumn) const
{
  if (AColumn < 0 || AColumn >= int(FColumns.size()))
    return QModelIndex();
  return IndexOfNode(FById.value(AId), AColumn);
}

QString TDataSetItemModel::IdOf(const QModelIndex &AIndex) const
{
  // The model check keeps NodeOf from casting another model's internal pointer.
  return AIndex.isValid() && AIndex.model() == this ? NodeOf(AIndex)->Id : QString();
}

TField *TDataSetItemModel::FieldOfColumn(int AColumn) const
{
  if (!DataSet() || AColumn < 0 || AColumn >= int(FColumns.size()))
    return nullptr;
  return &DataSet()->Fields(FColumns[size_t(AColumn)]);
}

QModelIndex TDataSetItemModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
  if (AColumn < 0 || AColumn >= int(FColumns.size()) || ARow < 0)
    return QModelIndex();
  // Only column 0 carries children, as tree views expect.
  if (AParent.isValid() && AParent.column() != 0)
    return QModelIndex();
  TNode *p = NodeOf(AParent);
  if (ARow >= int(p->Children.size()))
    return QModelIndex();
  return createIndex(ARow, AColumn, p);
}

QModelIndex TDataSetItemModel::parent(const QModelIndex &AChild) const
{
  if (!AChild.isValid())
    return QModelIndex();
  // The child's internal pointer is its parent, so the parent index is built from that node's own
  // row.
  return IndexOfNode(static_cast<const TNode *>(AChild.internalPointer()));
}

int TDataSetItemModel::rowCount(const QModelIndex &AParent) const
{
  if (AParent.isValid() && AParent.column() != 0)
    return 0;
  return int(NodeOf(AParent)->Children.size());
}

int TDataSetItemModel::columnCount(const QModelIndex &AParent) const
{
  if (AParent.isValid() && AParent.column() != 0)
    return 0;
  return int(FColumns.size());
}

bool TDataSetItemModel::hasChildren(const QModelIndex &AParent) const { return rowCount(AParent) > 0; }

QVariant TDataSetItemModel::data(const QModelIndex &AIndex, int ARole) const
{
  if (!AIndex.isValid() || !DataSet())
    return QVariant();
  const TField *f = FieldOfColumn(AIndex.column());
  if (!f)
    return QVariant();
  const TBookmark r = NodeOf(AIndex)->Record;
  switch (ARole) {
  case Qt::DisplayRole:
    // Booleans stay raw values, so the view can show them as such rather than as text.
    if (f->DataType() == ftBoolean)
      return DataSet()->RecordValue(r, f->Index());
    return f->DisplayTextOf(DataSet()->RecordCell(r, f->Index()));
  case Qt::EditRole: {
    const QVariant v = DataSet()->RecordValue(r, f->Index());
    // A null value stays invalid, so the editor starts empty.
    if (!v.isValid())
      return v;
    // Editors know dates, not day numbers.
    switch (f->DataType()) {
    case ftDate: return DateTimeToQDate(v.toDouble());
    case ftTime: return DateTimeToQTime(v.toDouble());
    case ftDateTime:
    case ftTimeStamp: return DateTimeToQDateTime(v.toDouble());
    default: return v;
    }
  }
  case Qt::TextAlignmentRole: {
    const TStorageKind k = StorageKindOf(f->DataType());
    // Integer, float and currency fields align right; all others use the view's default.
    if (k == TStorageKind::skInt32 || k == TStorageKind::skInt64 || k == TStorageKind::skFloat || k == TStorageKind::skCurrency)
      return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant();
  }
  default: return QVariant();
  }
}

bool TDataSetItemModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
  if (ARole != Qt::EditRole || !AIndex.isValid() || !DataSet())
    return false;
  TField *f = FieldOfColumn(AIndex.column());
  if (!f || f->ReadOnly)
    return false;
  // The field check runs before the dataset is touched, so a refused value never moves the cursor.
  if (const QString Refused = f->CheckInput(AValue); !Refused.isEmpty()) {
    Q_EMIT DataRefused(Refused);
    return false;
  }
  TDataSet &ds = *DataSet();
  const TBookmark r = NodeOf(AIndex)->Record;
  // Editing moves the dataset's cursor to the record; any exception from Edit, SetValue or Post
  // cancels the edit and reports its message. A failed GotoBookmark returns false without a
  // signal.
  try {
    if (!ds.GotoBookmark(r))
      return false;
    ds.Edit();
    f->SetValue(AValue);
    ds.Post();
  } catch (const Exception &E) {
    ds.Cancel();
    Q_EMIT DataRefused(E.Message());
    return false;
  }
  return true;
}

QVariant TDataSetItemModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
  if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
    if (const TField *f = FieldOfColumn(ASection))
      return f->DisplayLabel();
  return QAbstractItemModel::headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TDataSetItemModel::flags(const QModelIndex &AIndex) const
{
  if (!AIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TField *f = FieldOfColumn(AIndex.column());
  if (f && !f->ReadOnly)
    fl |= Qt::ItemIsEditable;
  // Columns other than 0 always have zero rows here, so they get ItemNeverHasChildren.
  if (rowCount(AIndex) == 0)
    fl |= Qt::ItemNeverHasChildren;
  return fl;
}

// ---------------------------------------------------------------------------
// Following single records

int TDataSetItemModel::InsertPosition(const TNode *AParent, TBookmark ARecord) const
{
  const auto &sib = AParent->Children;
  const int pos = DataSet()->RecordPosition(ARecord);
  // Appending is the fast path; otherwise a binary search relies on siblings kept in dataset
  // order. Sibling positions 3, 7, 9 and new position 5 give row 1.
  if (sib.empty() || DataSet()->RecordPosition(sib.back()->Record) < pos)
    return int(sib.size());
  const auto it = std::lower_bound(sib.begin(), sib.end(), pos,
                                   [this](const TNode *n, int p) { return DataSet()->RecordPosition(n->Record) < p; });
  return int(it - sib.begin());
}

void TDataSetItemModel::AddRow(TBookmark ARecord)
{
  const bool tree = FIdIndex >= 0 && FParentIndex >= 0;
  auto n = std::make_unique<TNode>();
  n->Record = ARecord;
  if (tree) {
    n->Id = KeyText(ARecord, FIdIndex);
    n->ParentId = KeyText(ARecord, FParentIndex);
    // Records that waited for this id (or share it) would move: rebuild.
    if (!n->Id.isEmpty()) {
      if (FById.contains(n->Id)) {
        Reload();
        return;
      }
      if (FWaiting.contains(n->Id)) {
        Reload();
        return;
      }
    }
  }
  TNode *node = n.get();
  // The node is indexed and owned before ParentFor runs; its Parent is still null, so the only
  // cycle is a record naming itself as parent, which goes to the root.
  if (tree && !node->Id.isEmpty())
    FById.insert(node->Id, node);
  FNodes.emplace(ARecord, std::move(n));
  node->Parent = tree ? ParentFor(node) : &FRoot;
  if (node->Parent == &FRoot && !node->ParentId.isEmpty())
    FWaiting.insert(node->ParentId);
  const int row = InsertPosition(node->Parent, ARecord);
  // The Children change sits between beginInsertRows and endInsertRows, as Qt requires.
  beginInsertRows(IndexOfNode(node->Parent), row, row);
  node->Parent->Children.insert(node->Parent->Children.begin() + row, node);
  endInsertRows();
}

void TDataSetItemModel::RemoveRow(TBookmark ARecord)
{
  const auto it = FNodes.find(ARecord);
  if (it == FNodes.end())
    return;
  TNode *node = it->second.get();
  // Moving the children to the top level is left to a full rebuild.
  if (!node->Children.empty()) {
    // Its children become top-level rows.
    Reload();
    return;
  }
  const int row = RowOf(node);
  beginRemoveRows(IndexOfNode(node->Parent), row, row);
  node->Parent->Children.erase(node->Parent->Children.begin() + row);
  // With duplicate ids the FById entry may belong to another node, which must keep it.
  if (FById.value(node->Id) == node)
    FById.remove(node->Id);
  FNodes.erase(it);
  endRemoveRows();
}

void TDataSetItemModel::RecordInserted(TBookmark ARecord)
{
  // A record that fails the dataset's filter gets no row.
  if (DataSet()->RecordPassesFilter(ARecord))
    AddRow(ARecord);
}

void TDataSetItemModel::RecordDeleted(TBookmark ARecord) { RemoveRow(ARecord); }

void TDataSetItemModel::RecordUpdated(TBookmark ARecord)
{
  // Four cases: a new passing record is added, a failing one removed, a changed id rebuilds, a
  // changed parent moves the row; a row that stays in place gets dataChanged over all columns.
  const bool passes = DataSet()->RecordPassesFilter(ARecord);
  const auto it = FNodes.find(ARecord);
  if (it == FNodes.end()) {
    if (passes)
      AddRow(ARecord);
    return;
  }
  if (!passes) {
    RemoveRow(ARecord);
    return;
  }
  TNode *node = it->second.get();
  if (FIdIndex >= 0 && FParentIndex >= 0) {
    const QString id = KeyText(ARecord, FIdIndex);
    const QString parentId = KeyText(ARecord, FParentIndex);
    if (id != node->Id) {
      Reload(); // children follow their parent's id
      return;
    }
    if (parentId != node->ParentId) {
      node->ParentId = parentId;
      TNode *oldParent = node->Parent;
      node->Parent = nullptr; // keeps the cycle test from walking through the old place
      TNode *newParent = ParentFor(node);
      node->Parent = oldParent;
      // Entries leave FWaiting only when Build clears it, so a stale entry costs at most an extra
      // Reload in AddRow.
      if (newParent == &FRoot && !parentId.isEmpty())
        FWaiting.insert(parentId);
      if (newParent != oldParent) {
        const int from = RowOf(node);
        // Row in the new parent's list as it is before the move.
        int to = InsertPosition(newParent, ARecord);
        const QModelIndex src = IndexOfNode(oldParent), dst = IndexOfNode(newParent);
        // A move into one's own subtree cannot happen: ParentFor refused it.
        if (beginMoveRows(src, from, from, dst, to)) {
          oldParent->Children.erase(oldParent->Children.begin() + from);
          if (oldParent == newParent && to > from)
            --to;
          node->Parent = newParent;
          // The clamp keeps the insert inside the list should the target row exceed the list's
          // size.
          newParent->Children.insert(newParent->Children.begin() + std::min<size_t>(size_t(to), newParent->Children.size()), node);
          endMoveRows();
        } else {
          Reload();
          return;
        }
      }
    }
  }
  Q_EMIT dataChanged(IndexOfNode(node, 0), IndexOfNode(node, int(FColumns.size()) - 1));
}
