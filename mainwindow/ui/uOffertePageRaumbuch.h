#pragma once
// The content of the page "Raumbuch": the open quote's room book as a tree
// (tlRaumdaten) on the session's qRaumdaten, siblings ordered by Position.
// Keys, kind and calculation fields stay hidden; areas and amounts show
// "#,0.00", the plans, floor types and cleaning groups their names, the
// operating weeks and the groupings their items. The focused node and the
// current record of qRaumdaten follow each other; a double click opens the
// node's details. Names, numbers and groupings are edited in the tree, a
// room's or outdoor area's figures too ("." clears a cell, Enter goes on to
// the next node). Nodes are moved by drag and drop, by the room book's drop
// rule, with a red line at the target. Expanded and focused nodes stay
// across reloads, saves included. While the quote's figures are out of
// date the total columns show the dirty content style (the skin's
// "ContentDirty" colours) and a bar above the tree says so, with a button
// for the command "Berechnen".
//
//   auto *P = new TOffertePageRaumbuch(Raumbuch, Parent);
//   P->Refresh();            // the page is shown
//   P->NewNode();            // "Neu": the kind that fits below the focused node
//   P->ShowDisplay(2);       // the display list: down to the floors
#include "mainwindow/uOfferteSession.h"

#include <QIcon>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QTreeView;
class TDataSetItemModel;
class TOfferteSession;
class TRaumbuch;
class TRaumbuchProxy;
class TRaumbuchTree;

class TOffertePageRaumbuch : public QWidget
{
  Q_OBJECT
public:
  // The room book must outlive the page.
  explicit TOffertePageRaumbuch(TRaumbuch &ARaumbuch, QWidget *AParent = nullptr);
  ~TOffertePageRaumbuch() override;

  // The image of a node kind (FkArt) and of its new-node command; a plain
  // one for other kinds.
  static QIcon ArtIcon(int AArt);
  // The drag's data format: the dragged node's treeID as text.
  static QString NodeMimeType();

  // The page is shown: columns, editors and captions again, the current
  // record focused.
  void Refresh();
  // The view index of the node with treeID AId, on its name (invalid when none).
  QModelIndex IndexOfNode(qint64 AId) const;
  // The treeID of the focused node (0 when none).
  qint64 FocusedNode() const;
  // The treeID of the node at a view index (0 when none).
  qint64 NodeOf(const QModelIndex &AIndex) const;
  // The column of field AField in the view (-1 when the model lacks it).
  int ColumnOf(const QString &AField) const;
  // The plan columns FkObjektDispositionsplan, ...2, ...3: which show, and
  // their captions (from the service list's disposition groups).
  void SetDispoSpalten(const TRaumbuchDispoSpalten &AColumns);

  // Focuses the node with treeID AId (and makes its record current).
  void FocusNode(qint64 AId);

  // The entry actions: "Neu" adds the fitting kind below the focused node,
  // "Bearbeiten" opens the details of the current node, "Löschen" asks
  // first and removes the focused node with its sub-tree.
  void NewNode();
  // False when the dialog was cancelled.
  bool EditNode();
  void DeleteNode();

  // The display list "Anzeigen": 0 "Raumbuch", 1 "Gebäude", 2 "Stockwerke",
  // 3 "Räume", 4 "Alles".
  void ShowDisplay(int AEntry);
  // After the room-data import: the top node focused, everything expanded.
  void ShowImported();

  // The tree's state (focused, expanded and top nodes by treeID).
  QString SaveState() const;
  void RestoreState(const QString &AState);

  // The node a drag would drop on now (0 outside a drag).
  qint64 DropTarget() const;

  TRaumbuch &Raumbuch() const { return FRaumbuch; }

  QTreeView *tlRaumdaten;
  // "Die Beträge sind nicht aktuell." with "Berechnen", shown while the
  // figures are out of date.
  QFrame *barNichtAktuell;
  QLabel *lblNichtAktuell;
  QPushButton *btnNichtAktuellBerechnen;
  // The tree's context menu and the entries of the display list.
  QMenu *popRaumdatenBearbeitung;
  QMenu *mbrdExpandMenu;

private:
  friend class TRaumbuchTree;
  void ApplyColumns();
  void ApplyEditors();
  void FollowDataSet();
  void FollowView(const QModelIndex &ACurrent);
  void ModelReset();
  void BuildMenus();
  void BuildStaleBar();
  // The bar and the total columns follow the calculation-dirty flag.
  void ShowCalculationState();

  TRaumbuch &FRaumbuch;
  TOfferteSession &FSession;
  std::unique_ptr<TDataSetItemModel> FModel;
  TRaumbuchProxy *FProxy;
  TRaumbuchTree *FTree;
  std::unique_ptr<class TRaumbuchCursorLink> FLink;
  bool FFollowing = false;
  // Reloads inside the save walk leave the state to it.
  int FUpdate = 0;
  // No quote shown yet: a reload expands everything.
  bool FFresh = true;
  QString FResetState;
  int FDisplay = 4;
};
