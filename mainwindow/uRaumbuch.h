#pragma once
// The room book of the open quote as a tree on the session's qRaumdaten
// (treeID/treeParent, siblings ordered by Position, ties in table order),
// without widgets: the save walk that writes the tree back to
// tArbeitsposition with new keys; the calculation before it runs through
// the session's CalculateRoomBook hook (the calculation commands).
//
//   TRaumbuch R(Session);      // installs itself as the session's room-book save part
//   Session.SaveRecord();      // runs SaveRoomBook inside the save's transaction
//
// SaveRoomBook stores the tree in pre-order: FkOrdner from the parent's key,
// Position counted through the whole book, Stufe the depth, Gruppe counted
// over runs of kind 0/3 nodes. New nodes get their key from the database;
// their room additions follow. Afterwards every row's treeID is its key, as
// after a load. When the save fails, Rollback puts the keys, positions, tree
// links and the additions copy back as they were before.
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TOfferteSession;

class TRaumbuch
{
public:
  // The session must outlive the room book.
  explicit TRaumbuch(TOfferteSession &ASession);
  ~TRaumbuch();
  TRaumbuch(const TRaumbuch &) = delete;
  TRaumbuch &operator=(const TRaumbuch &) = delete;

  TOfferteSession &Session() const { return FSession; }

  // The save walk; raises on failure (the message carries the failing row's
  // fields; a node without a name is refused with its place). Runs inside
  // the caller's transaction.
  void SaveRoomBook();
  // Puts the memory back as it was before the last SaveRoomBook.
  void RollbackSave();

  // The node kinds.
  enum TArt { raRaumbuch = 0, raAlt = 3, raStandort = 9, raGebaeude = 10, raStockwerk = 12, raRaumgruppe = 14,
              raRaum = 15, raAussenflaeche = 16 };
  // CanDropNode's answers.
  enum TDrop { drNone = 0, drChild = 1, drSibling = 2 };

  // --- node commands on the current row of qRaumdaten
  // Adds a node of kind AArt below the closest fitting node above the
  // current one (itself included); placed after the current node when that
  // is a sibling, else last. Returns its treeID, 0 when none fits (the
  // user is told). Unless TabellenErfassung, OnEditNode runs on it; when
  // its dialog is cancelled the node goes again (its siblings' positions,
  // the unsaved marks and the calculation flag as before) and 0 comes back.
  int HandleRaumdatenNeu(int AArt);
  bool TabellenErfassung = false;
  // The dialog of the current node; false when it was cancelled.
  std::function<bool()> OnEditNode;
  // A node was added (its treeID), before its dialog: the window focuses
  // its name.
  std::function<void(qint64 AId)> OnNodeAdded;
  // The kind the "Neu" command adds for the current row.
  int NewNodeKind() const;
  // "Neu" (mbrdNeu) takes the caption and tag of the kind NewNodeKind
  // gives, the caption followed by "einfügen". Runs when the current row of
  // qRaumdaten moves.
  void UpdateNewNodeCommand();
  // "Berechnen" of the tree's menu: the room-book calculation through the
  // session's hook; a failure is shown, not raised.
  void Berechnen();
  // Gives the children of the node APArent (a treeID; 0 for the top level)
  // positions 0, 1, 2, ... in tree order.
  void RenumberChildren(qint64 AParent);

  // Moves node ANode (treeID) by the drop rule onto ATarget: as its first
  // child, or as its sibling before it (after it when ANode lay above).
  // False when the rule refuses. The book becomes unsaved and dirty.
  bool MoveNode(qint64 ANode, qint64 ATarget, bool AShift);
  // Deletes the node with its sub-tree; the root cannot be deleted (false).
  bool DeleteNode(qint64 ANode);

  // The open contract's option "raumbuchgruppierung" (the five groupings'
  // lines); empty without a quote. The print options' grouping filter
  // reads it too.
  QString RaumbuchGruppierungText() const;
  // The grouping columns Gruppierung1..5 from the contract's option
  // "raumbuchgruppierung": shown when named, captioned by the name, with an
  // empty item and one item per entry (id, name).
  struct TGruppierungSpalte
  {
    bool Visible = false;
    QString Caption;
    std::vector<std::pair<QVariant, QString>> Items;
  };
  std::array<TGruppierungSpalte, 5> ApplyGroupings() const;

  // The display list "Anzeigen": 0 "Raumbuch", 1 "Gebäude", 2 "Stockwerke",
  // 3 "Räume", 4 "Alles". The treeIDs of the nodes to expand (after a
  // collapse of the whole tree).
  std::vector<qint64> ExpandedNodes(int AEntry) const;

  // The window's tree around the save walk and its rollback (empty: no
  // tree). SaveTreeState returns the tree's state text (nodes by treeID, as
  // TbfwGridStyleManager writes it) and stops the tree following reloads;
  // RestoreTreeState ends that and puts the state back. Calls pair up.
  std::function<QString()> SaveTreeState;
  std::function<void(const QString &AState)> RestoreTreeState;
  // A tree state with each node id replaced by ANewKey(id) where that is
  // not empty (the nodes the walk stored new take their keys).
  static QString MapTreeState(const QString &AState, const std::function<QString(const QString &)> &ANewKey);

  // --- rules
  // Whether a node of kind ADragged may be dropped on one of kind ATarget.
  static TDrop CanDropKind(int ADragged, int ATarget, bool AShift);
  // The same for two nodes (treeIDs); a drop on the node itself or inside
  // its sub-tree is refused.
  TDrop CanDropNode(qint64 ANode, qint64 ATarget, bool AShift) const;
  // Whether column AField can be edited on a node of kind AArt.
  static bool Editable(const QString &AField, int AArt);
  // "h:nn" of minutes (empty for null and 0; 24 hours and more in full hours).
  static QString AufwandMinutenText(const QVariant &AMinutes);
  // Hours with two decimals of minutes (a text that is no number counts 0).
  static QString JahrTotalMinutenText(const QVariant &AMinutes);

private:
  struct TSnapshot;
  void RegisterCommands(bool AOn);
  // The name of a node kind, as its new-node command calls it.
  QString KindName(int AArt) const;
  // Raises, naming its place, when a node has no name.
  void RefuseUnnamedNodes() const;
  TOfferteSession &FSession;
  std::unique_ptr<TSnapshot> FSnapshot;
  std::function<void()> FPrevMoved;
};
