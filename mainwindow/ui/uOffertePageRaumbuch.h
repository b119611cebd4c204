#pragma once
// The content of the page "Raumbuch": the open quote's room book as a tree
// (tlRaumdaten) on the session's qRaumdaten, siblings ordered by Position.
// Keys, kind and calculation fields stay hidden; areas and amounts show
// "#,0.00", the plans, floor types and cleaning groups their names. The
// focused node and the current record of qRaumdaten follow each other.
//
//   auto *P = new TOffertePageRaumbuch(Session, Parent);
//   P->Refresh();            // after the quote was loaded
#include <QWidget>
#include <memory>

class QModelIndex;
class QTreeView;
class TDataSetItemModel;
class TOfferteSession;
class TRaumbuchProxy;

class TOffertePageRaumbuch : public QWidget
{
  Q_OBJECT
public:
  TOffertePageRaumbuch(TOfferteSession &ASession, QWidget *AParent = nullptr);
  ~TOffertePageRaumbuch() override;

  // Shows the room book again, expanded, the current record focused.
  void Refresh();
  // The view row of the node with treeID AId (invalid when none).
  QModelIndex IndexOfNode(qint64 AId) const;
  // The treeID of the focused node (0 when none).
  qint64 FocusedNode() const;
  // The column of field AField in the view (-1 when the model lacks it).
  int ColumnOf(const QString &AField) const;

  QTreeView *tlRaumdaten;

private:
  void ApplyColumns();
  void FollowDataSet();
  void FollowView(const QModelIndex &ACurrent);

  TOfferteSession &FSession;
  std::unique_ptr<TDataSetItemModel> FModel;
  TRaumbuchProxy *FProxy;
  std::unique_ptr<class TRaumbuchCursorLink> FLink;
  bool FFollowing = false;
};
