#pragma once
// The contract page "Berechnungsschema" (category "Objekt", shown while a
// quote is open): the contract's calculation schemes as tabs, the positions
// of the chosen one ordered by number, with the commands "Neue
// Berechnungsposition...", "Bearbeiten" and "Löschen...", reordering by drag
// and drop, and the option that turns calculation schemes on. Works on
// copies that Save writes back in one transaction with the option.
//
//   bfwOptionsFrames()->RegisterFrame<TfraOptionsBerechnungsschema>(ofoDocumentOpen, -1, 80);
#include "framework/ui/ubfwOptionsFrame.h"
#include "platform/data/dataSet.h"

#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QModelIndex;
class QSortFilterProxyModel;
class QStyleOptionViewItem;
class QTabBar;
class QTableView;
class TBCSyncDataset;
class TDataSetItemModel;

class TfraOptionsBerechnungsschema : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  explicit TfraOptionsBerechnungsschema(QWidget *AOwner = nullptr);
  ~TfraOptionsBerechnungsschema() override;

  static void GetInfo(TbfwOptionsFrameInfo &AInfo);
  void Load() override;
  // 1 when writing failed (the user was told; the dialog stays open).
  int Save() override;

  QCheckBox *chkAktiv;
  QGroupBox *lgEinstellungen;
  QTabBar *pages;
  QTableView *gridData;
  QAction *mbEinfuegen;
  QAction *mbBearbeiten;
  QAction *mbLoeschen;

  // The row style of a position type: titles and totals bold in their
  // level's colour and size, comments grey.
  static void ZeilenStil(int APosTyp, QStyleOptionViewItem &AOption);

  TBCSyncDataset *Berechnungsschema() const { return FBerechnungsschema.get(); }
  TBCSyncDataset *BerechnungsschemaPos() const { return FBerechnungsschemaPos.get(); }
  // The grid's rows in the order shown, as bookmarks of the position copy.
  QList<TBookmark> ShownRows() const;
  // The row of the grid that shows ARecord; invalid when none.
  QModelIndex IndexOf(TBookmark ARecord) const;

public Q_SLOTS:
  void chkAktivPropertiesEditValueChanged();
  void pagesChange();
  void mbEinfuegenClick(QAction *ASender);
  // Drag and drop: the start remembers the row, the drop renumbers.
  void gridDataViewStartDrag(const QModelIndex &AIndex);
  bool gridDataViewDragOver(const QModelIndex &ATarget) const;
  void gridDataViewDragDrop(const QModelIndex &ATarget);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void BuildTabs();
  int CurrentSchema() const;
  // The focused row of the shown scheme becomes the copy's current row;
  // false when the scheme shows none.
  bool GotoFocused();
  TBookmark RecordOf(const QModelIndex &AIndex) const;

  std::unique_ptr<TDataSet> FDSBerechnungsschema;
  std::unique_ptr<TDataSet> FDSBerechnungsschemaPos;
  std::unique_ptr<TBCSyncDataset> FBerechnungsschema;
  std::unique_ptr<TBCSyncDataset> FBerechnungsschemaPos;
  std::unique_ptr<TDataSetItemModel> FModel;
  QSortFilterProxyModel *FProxy = nullptr;
  qint64 FDragRecID = 0;
  QPoint FPressPos;
  bool FPressed = false;
};
