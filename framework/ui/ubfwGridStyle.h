#pragma once
// Grid styles: every grid table view (QTableView) and tree list (QTreeView)
// of the program behaves alike. ApplyGridStyle gives a view the common keys
// (Delete/Backspace empty a cell and post it, F4 and Alt+Down open a combo
// box's list, Enter starts editing a table cell), the common look (row or
// cell selection, grid lines, the focused record in a light blue) and the
// common editors (no wheel, a combo box's choice is posted at once). The
// state functions keep a view's focus, scroll position and expanded nodes
// as text across a reload.
//
// Usage:
//   bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, gvLV);
//   const QString state = TbfwGridStyleManager::TreeListSaveState(tlRaumdaten);
//   ... recalculate, reload the model ...
//   TbfwGridStyleManager::TreeListRestoreState(tlRaumdaten, state);
//
// Tree states name nodes by their key (TDataSetItemModel's tree id field):
//   FocusedID=7,"ExpandedItems=1,3,7",TopVisibleID=1
// Table states name records by their index in the dataset's order:
//   focusedrecordindex=12,toprecordindex=3
#include <QColor>
#include <QObject>
#include <QString>

class QTableView;
class QTreeView;

enum TbfwGridStyle { gsRecordHotTrack = 1, gsEditable = 2 };
using TbfwGridStyles = int;

// A cell style of the grid pack: what the content-style handlers hand out.
struct TcxStyle
{
  QColor Color;
  QColor TextColor; // invalid: the palette's
};

class TbfwGridStyleManager : public QObject
{
  Q_OBJECT

public:
  explicit TbfwGridStyleManager(QObject *AParent = nullptr);

  // Applies the styles to a QTableView or QTreeView; anything else is left
  // alone. May be called again with other styles.
  void ApplyGridStyle(TbfwGridStyles AStyleOptions, QObject *AControl);

  // The focused record's style (0xFFF0E6 as a Windows colour: light blue)
  // and the cell editors' style (the window colour).
  const TcxStyle &StyleActiveRecord() const { return FStyleActiveRecord; }
  const TcxStyle &StyleFieldEditor() const { return FStyleFieldEditor; }

  static QString TableViewSaveState(QTableView *AView);
  static void TableViewRestoreState(QTableView *AView, const QString &AStates);
  static QString TreeListSaveState(QTreeView *ATreeList);
  static void TreeListRestoreState(QTreeView *ATreeList, const QString &AStates);

private:
  TcxStyle FStyleActiveRecord;
  TcxStyle FStyleFieldEditor;
};

// The one manager, created on first use and owned by the application.
TbfwGridStyleManager *bfwGridStyleManager();
