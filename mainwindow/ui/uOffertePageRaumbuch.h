#pragma once
// The content of the page "Raumbuch": the open quote's room book as a tree
// (tlRaumdaten) on the session's qRaumdaten, siblings ordered by Position.
// Keys, kind and calculation fields stay hidden; areas and amounts show
// "#,0.00", the plans, floor types and cleaning groups their names. The
// focused node and the current record of qRaumdaten follow each other; a
// double click opens the node's details.
//
//   auto *P = new TOffertePageRaumbuch(Raumbuch, Parent);
//   P->Refresh();            // after the quote was loaded
//   P->NewNode();            // "Neu": the kind that fits below the focused node
#include "mainwindow/uOfferteSession.h"

#include <QWidget>
#include <memory>

class QModelIndex;
class QTreeView;
class TDataSetItemModel;
class TOfferteSession;
class TRaumbuch;
class TRaumbuchProxy;

class TOffertePageRaumbuch : public QWidget
{
  Q_OBJECT
public:
  // The room book must outlive the page.
  explicit TOffertePageRaumbuch(TRaumbuch &ARaumbuch, QWidget *AParent = nullptr);
  ~TOffertePageRaumbuch() override;

  // Shows the room book again, expanded, the current record focused.
  void Refresh();
  // The view index of the node with treeID AId, on its name (invalid when none).
  QModelIndex IndexOfNode(qint64 AId) const;
  // The treeID of the focused node (0 when none).
  qint64 FocusedNode() const;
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
  void EditNode();
  void DeleteNode();

  TRaumbuch &Raumbuch() const { return FRaumbuch; }

  QTreeView *tlRaumdaten;

private:
  void ApplyColumns();
  void FollowDataSet();
  void FollowView(const QModelIndex &ACurrent);

  TRaumbuch &FRaumbuch;
  TOfferteSession &FSession;
  std::unique_ptr<TDataSetItemModel> FModel;
  TRaumbuchProxy *FProxy;
  std::unique_ptr<class TRaumbuchCursorLink> FLink;
  bool FFollowing = false;
};
