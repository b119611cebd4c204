#pragma once
// What the grid pack gave every grid and tree list, on Qt's item views:
//
// - TGridItemDelegate: one delegate for all cells. Per-column editors (text,
//   memo, combo box, image combo box), content-style handlers that colour a
//   cell (a chain: every handler sees the cell after the ones before),
//   horizontal grid lines only, selection drawn inverted or not, drop-down
//   buttons in the focused row, a preview line under each row, group rows.
//   Every editor it opens ignores the mouse wheel; a combo box commits its
//   choice at once.
// - TGridColumnProxy: picks and orders the source model's columns, adds
//   image columns and columns without a source, and serves a preview text.
// - TGridGroupProxy: groups a flat model's rows by one column's text; each
//   group gets a group row that shows that text, its records follow it while
//   the group is expanded.
//
// Usage:
//   TGridItemDelegate *d = GridDelegate(view);   // installs it once
//   d->SetColumnEditor(2, TGridColumnEditor::Combo({{1, "Woche"}, {2, "Monat"}}));
//   d->AddContentStyle([](const QModelIndex &i, QStyleOptionViewItem &o) { ... });
//
// The proxies work on flat (table) source models; they follow inserted and
// removed rows one by one and reset on anything larger.
#include <QAbstractProxyModel>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>
#include <vector>

class QAbstractItemView;
class QTableView;

// Roles the delegate reads besides Qt's own.
enum TGridRole {
  grGroupRow = Qt::UserRole + 0x4710, // bool: the row is a group row
  grGroupExpanded,                    // bool: its records are shown
  grPreview,                          // text of the row's preview line
};

enum TGridEditorKind { gekText, gekMemo, gekCombo, gekImageCombo };

struct TGridComboItem
{
  QVariant Value;
  QString Description;
  int ImageIndex = -1;
  int Tag = 0;
};

// Images of equal size, addressed by index.
struct TGridImages
{
  QSize ImageSize = QSize(16, 16);
  QList<QIcon> Icons;
  QIcon Icon(int AIndex) const { return AIndex >= 0 && AIndex < Icons.size() ? Icons.at(AIndex) : QIcon(); }
};

struct TGridColumnEditor
{
  TGridEditorKind Kind = gekText;
  // Alignment of the cell's text (shown and edited); 0 keeps the model's.
  Qt::Alignment Alignment;
  std::vector<TGridComboItem> Items;
  TGridImages Images;

  bool IsCombo() const { return Kind == gekCombo || Kind == gekImageCombo; }
  // The item whose value equals AValue (numbers by value); null when none.
  const TGridComboItem *ItemOf(const QVariant &AValue) const;
};

enum TGridEditButtons { gebNever, gebFocusedRecord };

class TGridItemDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TGridItemDelegate(QAbstractItemView *AView);

  using TContentStyle = std::function<void(const QModelIndex &, QStyleOptionViewItem &)>;

  // Selection drawn in the highlight colours; without it the selected cells
  // look like the others (the focus frame stays).
  bool InvertSelect = true;
  // Draw a line under every cell (the view's own grid is then switched off).
  bool HorzLinesOnly = false;
  TGridEditButtons EditButtons = gebNever;
  // A preview line under each row (the row's grPreview text).
  bool Preview = false;
  // A number cell's editor holds a text that is no number (TypedNumberText):
  // nothing is written; this says so.
  std::function<void()> OnNumberRefused;

  // Editors by the view's column; columns without one use the plain editor.
  void SetColumnEditor(int AColumn, const TGridColumnEditor &AEditor);
  void ClearColumnEditor(int AColumn);
  void ClearColumnEditors() { FEditors.clear(); }
  // Moves the editors of columns at or after AAt by ACount (columns inserted).
  void InsertColumns(int AAt, int ACount);
  const TGridColumnEditor *ColumnEditor(int AColumn) const;

  // Content-style handlers, called in the order added; returns an id for
  // RemoveContentStyle.
  int AddContentStyle(TContentStyle AHandler);
  void RemoveContentStyle(int AId);

  // The editor open now (null when none), and whether it edits AIndex.
  QWidget *ActiveEditor() const { return FEditor; }
  bool IsEditing(const QModelIndex &AIndex) const;
  // AIndex lies in the row of the view's current index.
  bool InFocusedRow(const QModelIndex &AIndex) const;
  // The height of the preview line.
  int PreviewHeight(const QStyleOptionViewItem &AOption) const;

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
  void destroyEditor(QWidget *AEditor, const QModelIndex &AIndex) const override;
  void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
  void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override;
  void updateEditorGeometry(QWidget *AEditor, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

protected:
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override;
  bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
  void PaintGroupRow(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;
  void PaintPreview(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const;

  QAbstractItemView *FView;
  std::vector<std::pair<int, TGridColumnEditor>> FEditors;
  std::vector<std::pair<int, TContentStyle>> FStyles;
  int FNextStyleId = 1;
  mutable QPointer<QWidget> FEditor;
  mutable QPersistentModelIndex FEditorIndex;
  mutable bool FRefusing = false;
};

// The view's TGridItemDelegate; installs one when it has none yet.
TGridItemDelegate *GridDelegate(QAbstractItemView *AView);

// When AFocus lies in the cell editor of a grid or tree, the cell gets the
// editor's value now and the edit ends, as when the focus leaves it; the
// view keeps the focus. False when AFocus edits no cell.
bool GridFinishEdit(QWidget *AFocus);

// The index of the bottom model below a chain of proxies, and back: the
// view model's index of a bottom-model index (invalid when a proxy hides it).
QModelIndex GridSourceIndex(const QModelIndex &AIndex);
QAbstractItemModel *GridSourceModel(QAbstractItemModel *AModel);
QModelIndex GridViewIndex(const QAbstractItemModel *AViewModel, const QModelIndex &ASource);

// What both flat proxies share: following a new source model and the
// indexes of a flat model.
class TGridFlatProxy : public QAbstractProxyModel
{
  Q_OBJECT

public:
  using QAbstractProxyModel::QAbstractProxyModel;
  void setSourceModel(QAbstractItemModel *ASource) override;
  QModelIndex parent(const QModelIndex &AChild) const override;
  QModelIndex sibling(int ARow, int AColumn, const QModelIndex &AIndex) const override;

protected:
  // Connects to the new source's signals (kept in FConnections).
  virtual void Connect() = 0;
  // Rebuilds whatever the proxy derives from its source.
  virtual void Build() {}
  // A source signal pair that makes the proxy start again.
  template <class TBefore, class TAfter>
  void ResetOn(TBefore ABefore, TAfter AAfter, bool ABuild)
  {
    FConnections.push_back(connect(sourceModel(), ABefore, this, [this] { beginResetModel(); }));
    FConnections.push_back(connect(sourceModel(), AAfter, this, [this, ABuild] {
      if (ABuild)
        Build();
      endResetModel();
    }));
  }
  std::vector<QMetaObject::Connection> FConnections;
};

class TGridColumnProxy : public TGridFlatProxy
{
  Q_OBJECT

public:
  struct TColumn
  {
    int Source = -1;   // source column; -1 for a column without data
    QString Caption;   // header text; empty: the source's header
    bool Image = false; // shows Images.Icon(source value), DefaultImage for Null
    int DefaultImage = 0;
    QString FieldName;  // the field the column is bound to, also when it is missing
    QString Hint;       // the header's tooltip; empty: none
  };

  explicit TGridColumnProxy(QObject *AParent = nullptr);

  int ColumnCount() const { return int(FColumns.size()); }
  const TColumn &Column(int AColumn) const { return FColumns[size_t(AColumn)]; }
  void SetColumns(const std::vector<TColumn> &AColumns);
  void InsertColumn(int AAt, const TColumn &AColumn);
  // The first column showing ASource; -1 when none.
  int ColumnOfSource(int ASource) const;
  // Images for image columns.
  TGridImages Images;
  // The key fields of the records (";"-separated), for whoever needs them.
  QString KeyFieldNames;
  // Source column whose text is the preview line (grPreview); -1: none.
  void SetPreviewSource(int ASource);
  int PreviewSource() const { return FPreviewSource; }

  QModelIndex mapToSource(const QModelIndex &AProxy) const override;
  QModelIndex mapFromSource(const QModelIndex &ASource) const override;
  QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override;
  int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
  void Connect() override;
  std::vector<TColumn> FColumns;
  int FPreviewSource = -1;
};

class TGridGroupProxy : public TGridFlatProxy
{
  Q_OBJECT

public:
  explicit TGridGroupProxy(QObject *AParent = nullptr);

  // Groups by the text of that source column; -1 ends grouping.
  void SetGroupColumn(int ASource);
  int GroupColumn() const { return FGroupColumn; }
  // Group rows show that source column's text of their first record instead
  // of the grouping text (for grouping by a key); -1: the grouping text.
  void SetCaptionColumn(int ASource);
  // Groups once opened stay open (a click on a group row does nothing then).
  bool CollapseRefused = false;
  bool IsGroupRow(int ARow) const;
  int GroupCount() const { return int(FGroups.size()); }
  void SetExpanded(int ARow, bool AExpanded); // a group row
  void FullExpand();
  void FullCollapse();

  QModelIndex mapToSource(const QModelIndex &AProxy) const override;
  QModelIndex mapFromSource(const QModelIndex &ASource) const override;
  QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override;
  int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
  struct TGroup
  {
    QString Text;
    std::vector<int> Rows; // source rows
  };
  struct TRow
  {
    int Group;
    int Source; // -1 for the group row
  };
  void Build() override;
  void Rebuild();
  void Connect() override;

  int FGroupColumn = -1;
  int FCaptionColumn = -1;
  std::vector<TGroup> FGroups;
  std::vector<TRow> FRows;
  std::vector<int> FProxyOfSource;
  QSet<QString> FExpanded;
};

// Lets group rows of AProxy span the table's width and a click on one open
// or close its group.
void GridAttachGroupRows(QTableView *AView, TGridGroupProxy *AProxy);
