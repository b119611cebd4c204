/*
 * Keeps the room book of the open quote: an in-memory tree table whose rows are linked by treeID
 * and treeParent and ordered by Position, holding nodes of kinds such as raStandort, raGebaeude,
 * raStockwerk, raRaumgruppe and raRaum. TRaumbuch edits this tree through new-node commands,
 * drag-and-drop rules, moves and deletions, and writes it to tArbeitsposition when saved. On
 * construction it registers its commands, chains itself into the session's RaumdatenMoved hook and
 * installs a save part whose Save calls SaveRoomBook and whose Rollback calls RollbackSave; the
 * destructor undoes all three. TTree, TQuietTable, TTreeStateKeeper and PlaceChildren are shared
 * helpers that build a cycle-safe child order and put the table, view state and sibling positions
 * back whichever way a block is left.
 */
#include "mainwindow/uRaumbuch.h"

#include "calculation/uObjektProgrammCalculator.h"
#include "calculation/uRaumbuchGruppierung.h"
#include "database/uObjektVertragBL.h"
#include "database/uCopyRecordLog.h"
#include "database/ubfwDataModule.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlClasses.h"
#include "mainwindow/uOfferteCommands.h"
#include "platform/sql/sqlQueryBase.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("TRaumbuch", AText); }

// The framework's Exception carries its text in Message(); any other std::exception falls back to
// what(), read as UTF-8.
QString ErrorText(const std::exception &E)
{
  if (const auto *X = dynamic_cast<const Exception *>(&E))
    return X->Message();
  return QString::fromUtf8(E.what());
}

void Debug(const QString &AText) { bfwDebug().Write(dlInfo, AText, QStringLiteral("mainwindow")); }

const QString SArbeitspositionID = QStringLiteral("ArbeitspositionID");
const QString STreeID = QStringLiteral("treeID");
const QString STreeParent = QStringLiteral("treeParent");
const QString SPosition = QStringLiteral("Position");
const QString SFkArt = QStringLiteral("FkArt");
const QString SFkArbeitsposition = QStringLiteral("orzFkArbeitsposition");
// A node doing the same work as another names that node's tree id.
const QString SFkGleicheArbeitenWie = QStringLiteral("FkGleicheArbeitenWie");

// A key cell: 0 for null.
qint64 KeyOf(const TDataSet &ADataSet, TBookmark ARecord, int AField)
{
  // Null reads as 0, so throughout this file 0 means "no key" or "no parent". A real key of 0
  // therefore cannot be told apart from null.
  return ADataSet.RecordIsNull(ARecord, AField) ? 0 : ADataSet.RecordInt(ARecord, AField);
}

// The program edits the room book here: no unsaved bit, no field rules,
// every row reachable whatever the filter. Undone however the block is left.
class TQuietTable
{
public:
  // The previous session tag and filter state are read in the initializer, before the body changes
  // them. That way the destructor restores the exact earlier values, even when such blocks are
  // nested.
  TQuietTable(TOfferteSession &ASession, TDataSet &ATable)
      : FSession(ASession), FTable(ATable), FTag(ASession.Tag(ASession.dsRaumdaten)), FFiltered(ATable.Filtered())
  {
    FSession.SetTag(FSession.dsRaumdaten, 1);
    FTable.DisableControls();
    // The bookmark is taken while the old filter still applies, so it names the row the user saw.
    // An empty table stores -1, and no return jump is made for it.
    FBookmark = FTable.IsEmpty() ? -1 : FTable.GetBookmark();
    if (FFiltered)
      FTable.SetFiltered(false);
  }
  // The restoring steps run inside a try block, so a failure in any of them still lets
  // EnableControls and the tag restore run. Errors are logged instead of thrown because this
  // destructor may be running while another exception unwinds.
  ~TQuietTable()
  {
    try {
      if (FTable.State() != dsBrowse)
        FTable.Cancel();
      if (FFiltered)
        FTable.SetFiltered(true);
      // If the remembered row no longer resolves, for example because it was deleted inside the
      // block, the cursor falls back to the first row.
      if (FBookmark >= 0 && !FTable.GotoBookmark(FBookmark))
        FTable.First();
    } catch (const std::exception &E) {
      Debug(QStringLiteral("room book: ") + ErrorText(E));
    }
    FTable.EnableControls();
    FSession.SetTag(FSession.dsRaumdaten, FTag);
  }

private:
  TOfferteSession &FSession;
  TDataSet &FTable;
  int FTag;
  bool FFiltered;
  TBookmark FBookmark = -1;
};

// The progress bar however the block is left.
struct TProgressEnd
{
  TOfferteController &Controller;
  // ProgressEnd runs whenever the holder leaves scope, including on an exception. This single call
  // closes the progress bar after all the ProgressBegin calls that follow it in the save.
  ~TProgressEnd() { Controller.ProgressEnd(); }
};

// The tree of the table: children of each node by Position, ties in table
// order; top-level nodes are those without parent (Null or 0) or whose
// parent is missing. Rows on a cycle are reached from the first of them.
struct TTree
{
  // Children and Top hold indices into Rows, so an index identifies a node only within one TTree.
  // The indices are stale as soon as the table gains or loses rows.
  std::vector<TBookmark> Rows;           // table order
  std::vector<std::vector<int>> Children; // index into Rows
  std::vector<int> Top;

  // Worked example: A(id 1, parent 0, pos 0), B(id 2, parent 1, pos 1), C(id 3, parent 1, pos 0)
  // give Top=[A] and Children[A]=[C,B]. For a cycle, D(id 4, parent 5) and E(id 5, parent 4) start
  // out with neither reached from Top. D, being first in table order, is cut from E's child list
  // and made a top node, and E then hangs below D.
  explicit TTree(const TDataSet &ATable)
  {
    Rows = ATable.AllRecords();
    const int IdField = ATable.FieldByName(STreeID).Index();
    const int ParentField = ATable.FieldByName(STreeParent).Index();
    const int PosField = ATable.FieldByName(SPosition).Index();
    const size_t N = Rows.size();
    QHash<qint64, int> ById;
    ById.reserve(qsizetype(N));
    std::vector<qint64> Pos(N);
    for (size_t I = 0; I < N; ++I) {
      // QHash::insert replaces the value on a duplicate tree id, so children always attach to the
      // last row carrying that id.
      ById.insert(KeyOf(ATable, Rows[I], IdField), int(I));
      Pos[I] = KeyOf(ATable, Rows[I], PosField);
    }
    Children.resize(N);
    std::vector<int> Parent(N, -1);
    for (size_t I = 0; I < N; ++I) {
      const qint64 P = KeyOf(ATable, Rows[I], ParentField);
      const auto It = P == 0 ? ById.constEnd() : ById.constFind(P);
      // A parent of 0, a parent id that is not in the table, or a row naming itself as parent all
      // make the row a top-level node.
      if (It != ById.constEnd() && *It != int(I)) {
        Parent[I] = *It;
        Children[size_t(*It)].push_back(int(I));
      } else
        Top.push_back(int(I));
    }
    // Null Positions read as 0 through KeyOf, so unpositioned rows sort before every row with a
    // positive Position.
    auto ByPosition = [&Pos](int A, int B) { return Pos[size_t(A)] < Pos[size_t(B)]; };
    for (auto &C : Children)
      std::stable_sort(C.begin(), C.end(), ByPosition);
    std::stable_sort(Top.begin(), Top.end(), ByPosition);
    // Rows on a parent cycle never hang below a top-level node: the first
    // of each cycle becomes one, so that none is lost.
    std::vector<char> Reached(N, 0);
    // Uses an explicit stack rather than recursion, so a deep tree cannot overflow the call stack.
    // Reached stops a node from being visited twice.
    auto Mark = [&](int AStart) {
      std::vector<int> Stack{AStart};
      while (!Stack.empty()) {
        const int I = Stack.back();
        Stack.pop_back();
        if (Reached[size_t(I)])
          continue;
        Reached[size_t(I)] = 1;
        for (int C : Children[size_t(I)])
          Stack.push_back(C);
      }
    };
    for (int T : Top)
      Mark(T);
    // Scanning in table order is what makes the "first" row of each cycle the earliest in table
    // order. An unreached row always has a parent here, because rows without one are already in
    // Top.
    for (size_t I = 0; I < N; ++I)
      if (!Reached[I]) {
        const int P = Parent[I];
        auto &Siblings = Children[size_t(P)];
        // Cutting the row out of its parent's list breaks the cycle, so PreOrder and later walks
        // end, and the row is visited exactly once.
        Siblings.erase(std::find(Siblings.begin(), Siblings.end(), int(I)));
        Top.push_back(int(I));
        Mark(int(I));
      }
  }

  // Calls AVisit(row index, level) in pre-order.
  template <class TVisit> void PreOrder(TVisit &&AVisit) const
  {
    // Top nodes are pushed in reverse and so are each node's children, so pops come out in
    // Position order. Top nodes get level 0.
    std::vector<std::pair<int, int>> Stack;
    for (auto It = Top.rbegin(); It != Top.rend(); ++It)
      Stack.emplace_back(*It, 0);
    while (!Stack.empty()) {
      const auto [I, Level] = Stack.back();
      Stack.pop_back();
      AVisit(I, Level);
      const auto &C = Children[size_t(I)];
      for (auto It = C.rbegin(); It != C.rend(); ++It)
        Stack.emplace_back(*It, Level + 1);
    }
  }
};

// Hangs the rows below AParent (0: top level) in this order, Positions
// 0, 1, 2, ...; the current row stays current.
void PlaceChildren(TMemTable &T, qint64 AParent, const std::vector<TBookmark> &ARows)
{
  TField &FParent = T.FieldByName(STreeParent);
  TField &FPosition = T.FieldByName(SPosition);
  const TBookmark Current = T.IsEmpty() ? -1 : T.GetBookmark();
  T.DisableControls();
  try {
    int Index = 0;
    for (TBookmark R : ARows) {
      // A row whose bookmark no longer resolves is skipped without using up an index, so the
      // Positions written stay contiguous.
      if (!T.GotoBookmark(R))
        continue;
      T.Edit();
      FParent.SetAsLargeInt(AParent);
      FPosition.SetAsInteger(Index++);
      T.Post();
    }
  } catch (...) {
    T.EnableControls();
    throw;
  }
  if (Current >= 0)
    T.GotoBookmark(Current);
  T.EnableControls();
}

// The fields of a stored row as "1-Name='value'" lines (1 for required).
QString Diagnostic(const TDataSet &AStored)
{
  // Each field adds a line such as "1-Bezeichnung='Büro'", each starting with a newline, so the
  // text can be appended directly after an error message.
  QString Text;
  for (int I = 0; I < AStored.FieldCount(); ++I) {
    const TField &F = AStored.Fields(I);
    Text += QLatin1Char('\n') + (F.Required ? QStringLiteral("1-") : QStringLiteral("0-")) + F.FieldName() +
            QStringLiteral("='") + F.AsString() + QLatin1Char('\'');
  }
  return Text;
}

// The session's room-book save part.
class TRaumbuchSavePart : public TOfferteSavePart
{
public:
  explicit TRaumbuchSavePart(TRaumbuch &ARaumbuch) : FRaumbuch(ARaumbuch) {}
  // The session interface reports through a return value and ErrorText(), so every exception from
  // the save is turned into false plus its text.
  bool Save() override
  {
    FError.clear();
    try {
      FRaumbuch.SaveRoomBook();
    } catch (const std::exception &E) {
      FError = ErrorText(E);
      return false;
    }
    return true;
  }
  void Rollback() override { FRaumbuch.RollbackSave(); }
  QString ErrorText() const override { return FError; }

private:
  // This static overload lets the unqualified ErrorText(E) call in Save resolve. Without it, name
  // lookup would find only the member ErrorText() with no parameters and the call would not
  // compile.
  static QString ErrorText(const std::exception &E) { return ::ErrorText(E); }
  TRaumbuch &FRaumbuch;
  QString FError;
};

} // namespace

// What the walk changes in memory, taken before it.
struct TRaumbuch::TSnapshot
{
  // Rows holds every row's bookmark at the start of the walk, and Values runs parallel to it. The
  // fifth value stays invalid when the table has no FkGleicheArbeitenWie column.
  std::vector<TBookmark> Rows;
  // ArbeitspositionID, Position, treeID, treeParent, FkGleicheArbeitenWie
  std::vector<std::array<QVariant, 5>> Values;
  // Zusatz is meaningful only when HasZusatz is set, that is, when the session had an additions
  // dataset at save time.
  TBCSyncDataset::TSnapshot Zusatz;
  bool HasZusatz = false;
  QString TreeState; // the window's tree before the walk
};

namespace {

// The window's tree stops following reloads for the block and gets its
// state back afterwards; with a key log the new nodes' ids follow their keys.
class TTreeStateKeeper
{
public:
  // The keeper is active only when both callbacks are set; otherwise it neither saves nor restores
  // anything.
  explicit TTreeStateKeeper(TRaumbuch &ARaumbuch) : FRaumbuch(ARaumbuch)
  {
    if (FRaumbuch.SaveTreeState && FRaumbuch.RestoreTreeState) {
      FState = FRaumbuch.SaveTreeState();
      FActive = true;
    }
  }
  // Restores the view whether the block succeeded or threw. Ids are mapped to new keys only after
  // MapThrough, so a failed save gets its earlier ids back.
  ~TTreeStateKeeper()
  {
    if (!FActive)
      return;
    try {
      // Example: with "ExpandedItems=12,40" saved and the log mapping 40 to 57, the view gets
      // "ExpandedItems=12,57". Ids the log does not know stay as they are.
      FRaumbuch.RestoreTreeState(FLog ? TRaumbuch::MapTreeState(FState, [this](const QString &AId) {
        return FLog->GetNewKey(AId);
      })
                                      : FState);
    } catch (const std::exception &E) {
      Debug(QStringLiteral("room book: ") + ErrorText(E));
    }
  }
  TTreeStateKeeper(const TTreeStateKeeper &) = delete;
  TTreeStateKeeper &operator=(const TTreeStateKeeper &) = delete;
  const QString &State() const { return FState; }
  void SetState(const QString &AState) { FState = AState; }
  // The walk succeeded: the ids map through its log.
  void MapThrough(const TCopyRecordLog *ALog) { FLog = ALog; }

private:
  TRaumbuch &FRaumbuch;
  QString FState;
  bool FActive = false;
  // FLog is not owned by the keeper and must outlive it.
  const TCopyRecordLog *FLog = nullptr;
};

} // namespace

// Any previous RaumdatenMoved hook is kept and called first, so an earlier subscriber still runs.
// The destructor reinstates that saved hook, so several subscribers have to be torn down in
// reverse order of construction.
TRaumbuch::TRaumbuch(TOfferteSession &ASession) : FSession(ASession)
{
  FSession.RaumbuchPart = std::make_unique<TRaumbuchSavePart>(*this);
  FPrevMoved = FSession.Hooks.RaumdatenMoved;
  FSession.Hooks.RaumdatenMoved = [this] {
    if (FPrevMoved)
      FPrevMoved();
    UpdateNewNodeCommand();
  };
  // Registration ends with UpdateNewNodeCommand, so mbrdNeu's tag and caption match the current
  // row from the start.
  RegisterCommands(true);
}

TRaumbuch::~TRaumbuch()
{
  // Registering empty functions detaches the lambdas that capture this, so no command can reach
  // the object after it is gone.
  RegisterCommands(false);
  FSession.Hooks.RaumdatenMoved = FPrevMoved;
  FSession.RaumbuchPart.reset();
}

// Returns the caption of the new-node command whose tag equals AArt. When no such command is found
// it returns the generic "Eintrag".
QString TRaumbuch::KindName(int AArt) const
{
  // The new-node commands are captioned by their kind and tagged with it.
  const TOfferteCommands &C = FSession.Controller().Commands();
  for (const char *Name : OfferteNewNodeCommands)
    if (const TOfferteCommand *Command = C.Find(QString::fromLatin1(Name)); Command && Command->Tag == AArt)
      return Command->Caption;
  return Tr("Eintrag");
}

// Throws on the first row, in table order, whose Bezeichnung is blank after trimming. Example:
// under top node > Haus A > 1. OG, an unnamed room reports "unter "Haus A / 1. OG"". The path
// leaves out the top node itself, and Seen stops the climb on a parent cycle.
void TRaumbuch::RefuseUnnamedNodes() const
{
  const TMemTable &T = FSession.qRaumdaten();
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ParentIndex = T.FieldByName(STreeParent).Index();
  const int ArtIndex = T.FieldByName(SFkArt).Index();
  const int NameIndex = T.FieldByName(QStringLiteral("Bezeichnung")).Index();
  const std::vector<TBookmark> Rows = T.AllRecords();
  QHash<qint64, TBookmark> ById;
  ById.reserve(qsizetype(Rows.size()));
  for (TBookmark R : Rows)
    ById.insert(KeyOf(T, R, IdIndex), R);
  for (TBookmark R : Rows) {
    if (!T.RecordValue(R, NameIndex).toString().trimmed().isEmpty())
      continue;
    // Where it is: the names of its parents below the top node.
    QStringList Path;
    QSet<qint64> Seen;
    for (qint64 P = KeyOf(T, R, ParentIndex); P != 0 && !Seen.contains(P);) {
      Seen.insert(P);
      const auto It = ById.constFind(P);
      // A missing ancestor, or the top node (parent 0), ends the path without adding its name.
      if (It == ById.constEnd() || KeyOf(T, *It, ParentIndex) == 0)
        break;
      Path.prepend(T.RecordValue(*It, NameIndex).toString().trimmed());
      P = KeyOf(T, *It, ParentIndex);
    }
    const QString Kind = KindName(int(KeyOf(T, R, ArtIndex)));
    throw Exception(Path.isEmpty()
                        ? Tr("Ein Eintrag \"%1\" hat keine Bezeichnung.").arg(Kind)
                        : Tr("Ein Eintrag \"%1\" unter \"%2\" hat keine Bezeichnung.")
                              .arg(Kind, Path.join(QStringLiteral(" / "))));
  }
}

// Each new-node handler captures the kind from its command's tag at registration time. mbrdNeu
// instead reads its own tag on every call, because UpdateNewNodeCommand keeps changing it; a tag
// of 0 falls back to NewNodeKind().
void TRaumbuch::RegisterCommands(bool AOn)
{
  TOfferteCommands &C = FSession.Controller().Commands();
  for (const char *Name : OfferteNewNodeCommands) {
    const QString N = QString::fromLatin1(Name);
    const TOfferteCommand *Command = C.Find(N);
    const int Art = Command ? Command->Tag : 0;
    C.Register(N, AOn ? std::function<void()>([this, Art] { HandleRaumdatenNeu(Art); }) : std::function<void()>());
  }
  C.Register(QStringLiteral("mbrdNeu"), AOn ? std::function<void()>([this, &C] {
    const TOfferteCommand *Neu = C.Find(QStringLiteral("mbrdNeu"));
    HandleRaumdatenNeu(Neu && Neu->Tag != 0 ? Neu->Tag : NewNodeKind());
  })
                                            : std::function<void()>());
  C.Register(QStringLiteral("mbTabellenErfassung"), AOn ? std::function<void()>([this, &C] {
    // The flag mirrors the button's down state as read after the click. While it is set,
    // HandleRaumdatenNeu keeps new nodes without calling OnEditNode.
    TabellenErfassung = C.IsDown(QStringLiteral("mbTabellenErfassung"));
  })
                                                        : std::function<void()>());
  if (AOn)
    UpdateNewNodeCommand();
}

// Chooses the model command from NewNodeKind(): raStockwerk gives mbrdNeuStockwerk, raRaum gives
// mbrdNeuRaum, and anything else gives mbrdNeuObjekt. mbrdNeu then takes that command's tag and
// its caption followed by "einfügen".
void TRaumbuch::UpdateNewNodeCommand()
{
  TOfferteCommands &C = FSession.Controller().Commands();
  TOfferteCommand *Neu = C.Find(QStringLiteral("mbrdNeu"));
  if (!Neu)
    return;
  const char *Model = "mbrdNeuObjekt";
  switch (NewNodeKind()) {
  case raStockwerk:
    Model = "mbrdNeuStockwerk";
    break;
  case raRaum:
    Model = "mbrdNeuRaum";
    break;
  default:
    break;
  }
  const TOfferteCommand *M = C.Find(QString::fromLatin1(Model));
  if (!M)
    return;
  const QString Caption = M->Caption + QLatin1Char(' ') + Tr("einfügen");
  // Returns early when nothing changes, so a row move that keeps the same kind leaves the command
  // untouched.
  if (Neu->Tag == M->Tag && Neu->Caption == Caption)
    return;
  Neu->Tag = M->Tag;
  C.SetCaption(Neu->Name, Caption);
}

void TRaumbuch::Berechnen()
{
  // Does nothing without a loaded quote or a calculation hook. A failing calculation is shown in a
  // dialog instead of propagating to the caller.
  if (!FSession.Loaded() || !FSession.Hooks.CalculateRoomBook)
    return;
  try {
    FSession.Hooks.CalculateRoomBook(true);
  } catch (const std::exception &E) {
    ShowMessageDialog(ErrorText(E), mtError, mbOK);
  }
}

// Rewrites only the ExpandedItems, FocusedID and TopVisibleID entries, comparing names without
// regard to case; other entries and nameless lines pass through unchanged. An absent ANewKey, or
// one that returns an empty string, keeps the id.
QString TRaumbuch::MapTreeState(const QString &AState, const std::function<QString(const QString &)> &ANewKey)
{
  auto Map = [&ANewKey](const QString &AId) {
    const QString New = ANewKey ? ANewKey(AId) : QString();
    return New.isEmpty() ? AId : New;
  };
  TStringList L;
  L.SetCommaText(AState);
  for (int I = 0; I < L.Count(); ++I) {
    const QString Name = L.Names(I);
    if (Name.isEmpty())
      continue;
    QString Value = L.ValueFromIndex(I);
    if (Name.compare(QLatin1String("ExpandedItems"), Qt::CaseInsensitive) == 0) {
      QStringList Ids = Value.split(QLatin1Char(','), Qt::SkipEmptyParts);
      for (QString &Id : Ids)
        Id = Map(Id);
      Value = Ids.join(QLatin1Char(','));
    } else if (Name.compare(QLatin1String("FocusedID"), Qt::CaseInsensitive) == 0 ||
               Name.compare(QLatin1String("TopVisibleID"), Qt::CaseInsensitive) == 0)
      Value = Map(Value);
    else
      continue;
    // The entry is replaced in place, so the order of the state's entries is kept.
    L.SetStrings(I, Name + QLatin1Char('=') + Value);
  }
  return L.CommaText();
}

// Returns silently without a data module or a loaded quote; every other failure throws. The old
// snapshot is cleared first, so a throw before the new one is taken (RefuseUnnamedNodes, for
// instance) makes RollbackSave a no-op instead of reapplying an older snapshot.
void TRaumbuch::SaveRoomBook()
{
  TOfferteController &C = FSession.Controller();
  TbfwDataModule *Data = C.DataModule();
  if (!Data || !FSession.Loaded())
    return;
  // A rollback of this walk puts back only what this walk changed.
  FSnapshot.reset();
  TMemTable &T = FSession.qRaumdaten();
  TBCSyncDataset *Zusatz = FSession.qRaumZusatzSync();
  // Pending edits in the room book and its additions are posted first, so both the snapshot and
  // the walk see them.
  T.CheckBrowseMode();
  if (Zusatz)
    Zusatz->CheckBrowseMode();
  // Unnamed nodes are refused before anything is snapshotted or written.
  RefuseUnnamedNodes();

  // 1. What a failed save puts back; the tree's state, whose new nodes
  // take their keys when the walk succeeds.
  TCopyRecordLog Log(SArbeitspositionID);
  // The log is declared before the keeper. Locals are destroyed in reverse order, so the log still
  // exists when the keeper's destructor maps ids through it.
  TTreeStateKeeper TreeState(*this);
  FSnapshot = std::make_unique<TSnapshot>();
  FSnapshot->TreeState = TreeState.State();
  {
    const TField *Same = T.FindField(SFkGleicheArbeitenWie);
    const int Fields[5] = {T.FieldByName(SArbeitspositionID).Index(), T.FieldByName(SPosition).Index(),
                           T.FieldByName(STreeID).Index(), T.FieldByName(STreeParent).Index(),
                           Same ? Same->Index() : -1};
    FSnapshot->Rows = T.AllRecords();
    FSnapshot->Values.reserve(FSnapshot->Rows.size());
    for (TBookmark R : FSnapshot->Rows)
      FSnapshot->Values.push_back({T.RecordValue(R, Fields[0]), T.RecordValue(R, Fields[1]),
                                   T.RecordValue(R, Fields[2]), T.RecordValue(R, Fields[3]),
                                   Fields[4] >= 0 ? T.RecordValue(R, Fields[4]) : QVariant()});
    if (Zusatz) {
      FSnapshot->Zusatz = Zusatz->Snapshot();
      FSnapshot->HasZusatz = true;
    }
  }

  // 2. The figures are stored as calculated.
  if (FSession.CalculationDirty() && FSession.Hooks.CalculateRoomBook)
    FSession.Hooks.CalculateRoomBook(false);

  // 3. The stored rows.
  const int VertragID = FSession.ObjektVertragID();
  // The loops over Stored start at field 1, so the first column of tArbeitsposition.* is never
  // copied, compared or written by the walk.
  auto Stored = Data->CreateQuery(
      QStringLiteral("SELECT tArbeitsposition.* FROM tArbeitsposition WHERE FkObjektVertrag = ?"), {VertragID});
  C.ProgressBegin(Tr("Speichern..."), 0);
  TProgressEnd Progress{C};
  // From here until the end of the function the room book is unfiltered, detached from its
  // controls and edited without the session tag's usual effects.
  TQuietTable Quiet(FSession, T);

  TField &FId = T.FieldByName(SArbeitspositionID);
  TField &FTreeId = T.FieldByName(STreeID);
  TField &FTreeParent = T.FieldByName(STreeParent);
  TField &FPosition = T.FieldByName(SPosition);
  const int IdIndex = FId.Index(), TreeIdIndex = FTreeId.Index(), ArtIndex = T.FieldByName(SFkArt).Index();

  // 4. Stored rows the book no longer holds: their additions go now, the
  // rows themselves after the additions were written back (the database
  // would otherwise remove those additions behind the copy's back).
  QSet<qint64> Kept, TreeIds;
  // Kept collects the stored keys the memory still holds. TreeIds collects every tree id, which
  // lets an addition that names a node not yet saved be recognised by that node's temporary id.
  for (TBookmark R : T.AllRecords()) {
    if (const qint64 K = KeyOf(T, R, IdIndex))
      Kept.insert(K);
    TreeIds.insert(KeyOf(T, R, TreeIdIndex));
  }
  std::vector<qint64> Gone;
  {
    TField &StoredKey = Stored->FieldByName(SArbeitspositionID);
    for (Stored->First(); !Stored->Eof(); Stored->Next()) {
      const qint64 K = StoredKey.IsNull() ? 0 : StoredKey.AsLargeInt();
      if (K != 0 && !Kept.contains(K))
        Gone.push_back(K);
    }
  }
  if (Zusatz && Zusatz->Active()) {
    const QSet<qint64> GoneSet(Gone.begin(), Gone.end());
    TField &Node = Zusatz->FieldByName(SFkArbeitsposition);
    // Additions of a stored row that went, and of a node that left the
    // table before it was ever saved: neither has a row to belong to.
    Zusatz->First();
    while (!Zusatz->Eof()) {
      const qint64 K = Node.IsNull() ? 0 : Node.AsLargeInt();
      // Example: an addition naming 57 where 57 is in Gone is deleted, and so is one naming 900
      // when 900 is neither a tree id nor a kept key; an addition with a null or 0 reference is
      // kept. The cursor advances only on keep, relying on Delete to leave it on the following
      // row.
      if (K != 0 && (GoneSet.contains(K) || (!TreeIds.contains(K) && !Kept.contains(K))))
        Zusatz->Delete();
      else
        Zusatz->Next();
    }
  }

  // 5. The tree in pre-order.
  const TTree Tree(T);
  C.ProgressBegin(Tr("Raumbuch speichern..."), int(Tree.Rows.size()));
  // Maps each stored column by name to the memory field of the same name, leaving nullptr where
  // memory has none. Columns whose names contain "tree" are never paired.
  std::vector<TField *> Pairs(size_t(Stored->FieldCount()), nullptr);
  for (int I = 1; I < Stored->FieldCount(); ++I) {
    const QString Name = Stored->Fields(I).FieldName();
    if (!Name.contains(QLatin1String("tree"), Qt::CaseInsensitive))
      Pairs[size_t(I)] = T.FindField(Name);
  }
  auto StoredField = [&Stored](const char *AName) -> TField * { return Stored->FindField(QLatin1String(AName)); };
  TField *SFkOrdner = StoredField("FkOrdner"), *SPos = StoredField("Position"), *SStufe = StoredField("Stufe"),
         *SGruppe = StoredField("Gruppe"), *SAufwand = StoredField("AufwandMinuten"),
         *SBrutto = StoredField("AufwandMinutenBrutto"), *SBerechnungsart = StoredField("FkAufwandBerechnungsart");
  TField &StoredKey = Stored->FieldByName(SArbeitspositionID);
  TField *MAufwand = T.FindField(QStringLiteral("AufwandMinuten"));
  TField *MBrutto = T.FindField(QStringLiteral("AufwandMinutenBrutto"));

  // Ones are written as 1 and Falses as false on every row the walk writes, whatever memory holds.
  std::vector<TField *> Ones, Falses;
  for (const char *Name : {"FkFaktorSchwierigkeit", "FkFaktorVerschmutzung"})
    if (TField *F = StoredField(Name))
      Ones.push_back(F);
  for (const char *Name : {"Inaktiv", "NachAufwand", "NachBedarf", "NachBestellung", "wMo", "wDi", "wMi", "wDo", "wFr",
                           "wSa", "wSo"})
    if (TField *F = StoredField(Name))
      Falses.push_back(F);
  // Fields the walk sets whatever the memory holds.
  std::vector<char> Fixed(size_t(Stored->FieldCount()), 0);
  // An unpaired column that is not Fixed keeps its stored value on an existing row and becomes
  // null on a new one.
  for (TField *F : {SFkOrdner, SPos, SStufe, SGruppe, SAufwand, SBrutto})
    if (F)
      Fixed[size_t(F->Index())] = 1;
  for (TField *F : Ones)
    Fixed[size_t(F->Index())] = 1;
  for (TField *F : Falses)
    Fixed[size_t(F->Index())] = 1;
  std::vector<QVariant> Target(size_t(Stored->FieldCount()));

  // Pre-order visits a parent before its children, so NewKey of the parent is always filled before
  // a child needs it. A zero parent key at that point therefore throws rather than storing an
  // orphan.
  std::vector<qint64> NewKey(Tree.Rows.size(), 0); // the stored key of each row
  QHash<qint64, qint64> Inserted;                    // temporary tree id -> stored key
  // Position numbers all nodes from 1 in pre-order. Gruppe goes up at the start of each run of
  // consecutive raRaumbuch/raAlt nodes: kinds raRaumbuch, raStandort, raRaumbuch, raAlt,
  // raGebaeude get groups 1, 1, 2, 2, 2.
  int Position = 0, Gruppe = 0;
  bool PreviousGroupKind = false;
  // ParentOf is built from Children after the cycles were broken, so it matches the walk rather
  // than the raw treeParent column.
  std::vector<int> ParentOf(Tree.Rows.size(), -1);
  for (size_t I = 0; I < Tree.Rows.size(); ++I)
    for (int Child : Tree.Children[I])
      ParentOf[size_t(Child)] = int(I);

  Tree.PreOrder([&](int AIndex, int ALevel) {
    ++Position;
    C.ProgressStep(Position);
    const TBookmark Row = Tree.Rows[size_t(AIndex)];
    const qint64 Art = KeyOf(T, Row, ArtIndex);
    const bool GroupKind = Art == raRaumbuch || Art == raAlt;
    if (GroupKind && !PreviousGroupKind)
      ++Gruppe;
    PreviousGroupKind = GroupKind;
    const int Parent = ParentOf[size_t(AIndex)];
    const qint64 ParentKey = Parent < 0 ? 0 : NewKey[size_t(Parent)];
    if (Parent >= 0 && ParentKey == 0)
      throw Exception(Tr("Parent-TreeID nicht gefunden."));
    if (!T.GotoBookmark(Row))
      throw Exception(Tr("TreeID nicht gefunden."));
    const qint64 OldKey = FId.IsNull() ? 0 : FId.AsLargeInt();
    // An existing row is located in Stored, so its unpaired columns can be carried over and
    // compared with the target values.
    if (OldKey != 0 && !Stored->Locate(SArbeitspositionID, OldKey))
      throw Exception(Tr("ArbeitspositionID nicht gefunden."));
    // The row as it is to be stored.
    for (int F = 1; F < Stored->FieldCount(); ++F)
      if (TField *M = Pairs[size_t(F)])
        Target[size_t(F)] = M->Value();
      else if (!Fixed[size_t(F)])
        Target[size_t(F)] = OldKey != 0 ? Stored->Fields(F).Value() : QVariant();
    auto Set = [&Target](TField *AField, const QVariant &AValue) {
      if (AField)
        Target[size_t(AField->Index())] = AValue;
    };
    Set(SFkOrdner, ParentKey != 0 ? QVariant(ParentKey) : QVariant());
    Set(SPos, Position);
    Set(SStufe, ALevel);
    Set(SGruppe, Gruppe);
    for (TField *F : Ones)
      Set(F, 1);
    for (TField *F : Falses)
      Set(F, false);
    if (SAufwand)
      Set(SAufwand, MAufwand && !MAufwand->IsNull() && MAufwand->AsFloat() != 0 ? MAufwand->Value() : QVariant());
    if (SBrutto) {
      const QVariant V = MBrutto ? MBrutto->Value() : QVariant();
      // A missing or invalid gross value is stored as 0 rather than null, and a missing
      // FkAufwandBerechnungsart likewise becomes 0.
      Set(SBrutto, V.isValid() ? V : QVariant(0));
    }
    if (SBerechnungsart && !Target[size_t(SBerechnungsart->Index())].isValid())
      Set(SBerechnungsart, 0);
    // New rows (OldKey 0) are always written. Existing rows are compared column by column, with
    // two nulls counting as equal.
    bool Same = OldKey != 0;
    for (int F = 1; F < Stored->FieldCount() && Same; ++F) {
      const QVariant Now = Stored->Fields(F).Value();
      const QVariant &Want = Target[size_t(F)];
      Same = Now.isValid() == Want.isValid() && (!Now.isValid() || Now == Want);
    }
    // A row that already holds all of it is left alone.
    if (!Same) {
      if (OldKey != 0)
        Stored->Edit();
      else
        Stored->Append();
      try {
        for (int F = 1; F < Stored->FieldCount(); ++F)
          Stored->Fields(F).SetValue(Target[size_t(F)]);
        Stored->Post();
      } catch (const std::exception &E) {
        // The fields as they were offered, for whoever reads the message.
        QString Message = ErrorText(E) + QStringLiteral("\n") + Diagnostic(*Stored);
        // A failure inside Cancel is swallowed, so the exception that is thrown is the original
        // one together with the offered values.
        try {
          Stored->Cancel();
        } catch (const std::exception &) {
        }
        throw Exception(Message);
      }
    }
    // The key is read after Post for written rows, or from the located row when nothing changed.
    const qint64 Key = StoredKey.AsLargeInt();
    NewKey[size_t(AIndex)] = Key;
    // Only rows just inserted register their tree id. The log is used for the view state and the
    // additions, and Inserted for the FkGleicheArbeitenWie references.
    if (OldKey == 0) {
      Log.RegisterKey(FTreeId.AsString(), QString::number(Key));
      Inserted.insert(FTreeId.AsLargeInt(), Key);
    }
    // Only the memory key and Position change here. treeID and treeParent stay temporary until the
    // final pass, so lookups during the walk still match.
    if (OldKey != Key || FPosition.IsNull() || FPosition.AsInteger() != Position) {
      T.Edit();
      FId.SetAsLargeInt(Key);
      FPosition.SetAsInteger(Position);
      T.Post();
    }
  });

  // A node doing the same work as a node stored just now names its tree
  // id, which was temporary: now that every new node has its key (the one
  // named may come later in the walk), the reference follows it, in the
  // file and in memory. Codes of 0 and below and other nodes stay.
  if (TField *MSame = T.FindField(SFkGleicheArbeitenWie); MSame && !Inserted.isEmpty()) {
    const QString Update = QStringLiteral("UPDATE tArbeitsposition SET %1 = ? WHERE ArbeitspositionID = ?")
                               .arg(SFkGleicheArbeitenWie);
    for (size_t I = 0; I < Tree.Rows.size(); ++I) {
      const qint64 Named = KeyOf(T, Tree.Rows[I], MSame->Index());
      const auto It = Named > 0 ? Inserted.constFind(Named) : Inserted.constEnd();
      // A new key equal to the temporary id needs no change.
      if (It == Inserted.constEnd() || *It == Named)
        continue;
      // The file is updated only when tArbeitsposition has that column; the memory row is updated
      // either way.
      if (StoredField("FkGleicheArbeitenWie") && !Data->RunCommand(Update, {*It, NewKey[I]}))
        throw Exception(Data->LastErrorMsg());
      T.GotoBookmark(Tree.Rows[I]);
      T.Edit();
      MSame->SetAsLargeInt(*It);
      T.Post();
    }
  }

  // 6. The additions follow their nodes' new keys, then go back to the file;
  // the stored rows that went follow them.
  if (Zusatz && Zusatz->Active()) {
    C.ProgressBegin(Tr("Raumzusätze speichern..."), 0);
    TField &Node = Zusatz->FieldByName(SFkArbeitsposition);
    int Step = 0;
    for (Zusatz->First(); !Zusatz->Eof(); Zusatz->Next()) {
      C.ProgressStep(++Step);
      // GetNewKey yields a stored key only for temporary ids registered during the walk. Additions
      // of nodes that already existed get an empty result and are left unchanged.
      const QString Key = Log.GetNewKey(Node.AsString());
      if (!Key.isEmpty() && !Node.IsNull()) {
        Zusatz->Edit();
        Node.SetAsString(Key);
        Zusatz->Post();
      }
    }
    if (TDataSet *Target = FSession.qRaumZusatz())
      Zusatz->SaveToDataset(*Target);
  }
  for (qint64 K : Gone)
    if (!Data->RunCommand(QStringLiteral("DELETE FROM tArbeitsposition WHERE ArbeitspositionID = ?"), {K}))
      throw Exception(Data->LastErrorMsg());

  // The table as a load gives it: every tree id is the row's key.
  {
    QHash<qint64, qint64> TreeToKey;
    TreeToKey.reserve(qsizetype(Tree.Rows.size()));
    for (size_t I = 0; I < Tree.Rows.size(); ++I)
      TreeToKey.insert(KeyOf(T, Tree.Rows[I], TreeIdIndex), NewKey[I]);
    const int ParentIndex = FTreeParent.Index();
    qint64 Highest = 0;
    for (size_t I = 0; I < Tree.Rows.size(); ++I) {
      const TBookmark Row = Tree.Rows[I];
      const qint64 OldParent = KeyOf(T, Row, ParentIndex);
      const qint64 OldTree = KeyOf(T, Row, TreeIdIndex);
      const int P = ParentOf[I];
      const qint64 NewParent = P >= 0 ? NewKey[size_t(P)] : 0;
      Highest = std::max(Highest, NewKey[I]);
      // Rows that already carry their key and the right parent are skipped. A top node keeps a
      // null parent instead of being set to 0.
      if (OldTree == NewKey[I] && (OldParent == NewParent || (P < 0 && OldParent == 0)))
        continue;
      T.GotoBookmark(Row);
      T.Edit();
      FTreeId.SetAsLargeInt(NewKey[I]);
      if (P >= 0)
        FTreeParent.SetAsLargeInt(NewParent);
      else if (!FTreeParent.IsNull())
        FTreeParent.SetAsInteger(0);
      T.Post();
    }
    FSession.RaiseRaumdatenCounter(int(Highest));
  }

  // 7. The scheme result from the stored book; the contract with it.
  C.ProgressBegin(Tr("Totale berechnen") + QStringLiteral("..."), 0);
  if (FSession.Hooks.CalculateSchemeInSave)
    FSession.Hooks.CalculateSchemeInSave();
  TDataSet *V = FSession.qObjektVertrag();
  // A contract row still in edit or insert is posted, so its changes are saved together with the
  // book.
  if (V && (V->State() == dsEdit || V->State() == dsInsert))
    V->Post();

  // 8.
  FSession.SetCalculationDirty(false, true);
  // Reached only when nothing above threw, so the keeper maps ids to new keys only after a
  // successful walk.
  TreeState.MapThrough(&Log);
}

void TRaumbuch::RollbackSave()
{
  if (!FSnapshot || !FSession.Loaded())
    return;
  // Moving the snapshot out means a second rollback does nothing.
  std::unique_ptr<TSnapshot> S = std::move(FSnapshot);
  TMemTable &T = FSession.qRaumdaten();
  // The tree as it was before the walk, ids and all.
  TTreeStateKeeper TreeState(*this);
  // The keeper's constructor saved the current view, and this replaces it with the view from
  // before the walk. That state is restored at scope exit without mapping, since no log is set.
  TreeState.SetState(S->TreeState);
  {
    TQuietTable Quiet(FSession, T);
    TField *Fields[5] = {&T.FieldByName(SArbeitspositionID), &T.FieldByName(SPosition), &T.FieldByName(STreeID),
                         &T.FieldByName(STreeParent), T.FindField(SFkGleicheArbeitenWie)};
    // Compares four columns when the table has no FkGleicheArbeitenWie column, matching the
    // invalid fifth value in the snapshot.
    const int Count = Fields[4] ? 5 : 4;
    for (size_t I = 0; I < S->Rows.size(); ++I) {
      if (!T.GotoBookmark(S->Rows[I]))
        continue;
      // Rows whose bookmark no longer resolves are skipped, and rows whose five values all match
      // are left unedited.
      bool Same = true;
      for (int F = 0; F < Count && Same; ++F)
        Same = T.RecordValue(S->Rows[I], Fields[F]->Index()) == S->Values[I][size_t(F)];
      if (Same)
        continue;
      T.Edit();
      for (int F = 0; F < Count; ++F)
        Fields[F]->SetValue(S->Values[I][size_t(F)]);
      T.Post();
    }
  }
  if (S->HasZusatz)
    if (TBCSyncDataset *Z = FSession.qRaumZusatzSync())
      Z->RestoreSnapshot(S->Zusatz);
  // When the additions source is an SQL query it is reloaded from the database.
  if (auto *Q = dynamic_cast<TSQLQueryBase *>(FSession.qRaumZusatz()))
    Q->Refresh();
  // The walk's scheme rows went with the transaction.
  if (FSession.Hooks.CalculateScheme)
    FSession.Hooks.CalculateScheme(true);
}

// ---------------------------------------------------------------- node commands and rules

TRaumbuch::TDrop TRaumbuch::CanDropKind(int ADragged, int ATarget, bool AShift)
{
  // Decides how a dragged kind may land on a target kind: drChild places it beneath the target,
  // drSibling beside it. Shift turns a same-kind drop into a child drop only for raStandort,
  // raRaumgruppe and raAussenflaeche. Example: raRaum on raRaumgruppe gives drSibling, and
  // raRaumgruppe on raRaumgruppe with Shift gives drChild.
  switch (ATarget) {
  case raRaumbuch:
    return ADragged == raStandort || ADragged == raGebaeude || ADragged == raAussenflaeche ? drChild : drNone;
  case raStandort:
    if (ADragged == raStandort)
      return AShift ? drChild : drSibling;
    return ADragged == raGebaeude ? drChild : drNone;
  case raGebaeude:
    return ADragged == raGebaeude ? drSibling : ADragged == raStockwerk ? drChild : drNone;
  case raStockwerk:
    if (ADragged == raStockwerk)
      return drSibling;
    return ADragged == raRaumgruppe || ADragged == raRaum ? drChild : drNone;
  case raRaumgruppe:
    if (ADragged == raRaumgruppe)
      return AShift ? drChild : drSibling;
    return ADragged == raRaum ? drSibling : drNone;
  case raRaum:
    return ADragged == raRaum ? drSibling : drNone;
  case raAussenflaeche:
    if (ADragged == raAussenflaeche)
      return AShift ? drChild : drSibling;
    return drNone;
  default:
    return drNone;
  }
}

TRaumbuch::TDrop TRaumbuch::CanDropNode(qint64 ANode, qint64 ATarget, bool AShift) const
{
  // Zero ids, and a node dropped onto itself, are refused before any lookup.
  if (!FSession.Loaded() || ANode == 0 || ATarget == 0 || ANode == ATarget)
    return drNone;
  const TMemTable &T = FSession.qRaumdaten();
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ParentIndex = T.FieldByName(STreeParent).Index();
  const int ArtIndex = T.FieldByName(SFkArt).Index();
  QHash<qint64, TBookmark> ById;
  for (TBookmark R : T.AllRecords())
    ById.insert(KeyOf(T, R, IdIndex), R);
  const auto Node = ById.constFind(ANode), Target = ById.constFind(ATarget);
  if (Node == ById.constEnd() || Target == ById.constEnd())
    return drNone;
  const TDrop Drop = CanDropKind(int(KeyOf(T, *Node, ArtIndex)), int(KeyOf(T, *Target, ArtIndex)), AShift);
  if (Drop == drNone)
    return drNone;
  // Not into its own branch: the node would become its own ancestor.
  QSet<qint64> Seen;
  // Climbs from the target to the root. If the dragged node appears on the way, the target lies
  // inside the node's own branch. Example: dropping Haus A on one of its floors finds Haus A on
  // the climb and refuses. Seen ends the climb on a cycle.
  for (qint64 Id = ATarget; Id != 0 && !Seen.contains(Id);) {
    if (Id == ANode)
      return drNone;
    Seen.insert(Id);
    const auto It = ById.constFind(Id);
    if (It == ById.constEnd())
      break;
    Id = KeyOf(T, *It, ParentIndex);
  }
  return Drop;
}

// Field names are compared in lower case. Names and groupings are editable for every kind; the
// room fields only for raRaum and raAussenflaeche, so "Flaeche" on raStockwerk gives false.
bool TRaumbuch::Editable(const QString &AField, int AArt)
{
  static const QSet<QString> RoomFields{
      QStringLiteral("flaeche"),
      QStringLiteral("fkobjektvertragbodenbelag"),
      QStringLiteral("fkobjektvertragreinigungsgruppe"),
      QStringLiteral("fkobjektdispositionsplan"),
      QStringLiteral("fkobjektdispositionsplan2"),
      QStringLiteral("fkobjektdispositionsplan3"),
      QStringLiteral("betriebswochen")};
  static const QSet<QString> AllFields{QStringLiteral("bezeichnung"),   QStringLiteral("nr"),
                                       QStringLiteral("gruppierung1"), QStringLiteral("gruppierung2"),
                                       QStringLiteral("gruppierung3"), QStringLiteral("gruppierung4"),
                                       QStringLiteral("gruppierung5")};
  const QString Name = AField.toLower();
  if (AllFields.contains(Name))
    return true;
  return RoomFields.contains(Name) && (AArt == raRaum || AArt == raAussenflaeche);
}

// Rounds to whole minutes and formats them as hours:minutes. For example, 125.4 gives "2:05", -61
// gives "-1:01", and null, 0 or 0.4 give an empty text.
QString TRaumbuch::AufwandMinutenText(const QVariant &AMinutes)
{
  if (!AMinutes.isValid() || AMinutes.isNull())
    return QString();
  const qint64 Minutes = qRound64(AMinutes.toDouble());
  if (Minutes == 0)
    return QString();
  const qint64 Abs = Minutes < 0 ? -Minutes : Minutes;
  return (Minutes < 0 ? QStringLiteral("-") : QString()) + QString::number(Abs / 60) + QLatin1Char(':') +
         QStringLiteral("%1").arg(Abs % 60, 2, 10, QLatin1Char('0'));
}

// Divides the minutes by 60 and shows two decimals, so 90 gives "1.50". A value that cannot be
// read as a number counts as 0 and gives "0.00".
QString TRaumbuch::JahrTotalMinutenText(const QVariant &AMinutes)
{
  bool Ok = false;
  double V = AMinutes.toDouble(&Ok);
  if (!Ok)
    V = 0;
  return QString::number(V / 60, 'f', 2);
}

// The kind follows the current row: raGebaeude leads to raStockwerk, and raStockwerk, raRaumgruppe
// or raRaum lead to raRaum. Everything else, an empty table, or any exception while reading the
// kind gives raGebaeude.
int TRaumbuch::NewNodeKind() const
{
  if (!FSession.Loaded() || FSession.qRaumdaten().IsEmpty())
    return raGebaeude;
  try {
    switch (FSession.qRaumdaten().FieldByName(SFkArt).AsInteger()) {
    case raGebaeude:
      return raStockwerk;
    case raStockwerk:
    case raRaumgruppe:
    case raRaum:
      return raRaum;
    default:
      return raGebaeude;
    }
  } catch (const std::exception &) {
    return raGebaeude;
  }
}

// A parent of 0 means the top level, and an unknown parent id changes nothing. The children are
// renumbered from 0 in their current order, so Positions 0, 3, 7 become 0, 1, 2. Top nodes with a
// null or missing parent are rewritten with parent 0.
void TRaumbuch::RenumberChildren(qint64 AParent)
{
  TMemTable &T = FSession.qRaumdaten();
  T.CheckBrowseMode();
  const TTree Tree(T);
  const int IdIndex = T.FieldByName(STreeID).Index();
  const std::vector<int> *Children = &Tree.Top;
  if (AParent != 0) {
    Children = nullptr;
    for (size_t I = 0; I < Tree.Rows.size() && !Children; ++I)
      if (KeyOf(T, Tree.Rows[I], IdIndex) == AParent)
        Children = &Tree.Children[I];
    if (!Children)
      return;
  }
  std::vector<TBookmark> Order;
  Order.reserve(Children->size());
  for (int C : *Children)
    Order.push_back(Tree.Rows[size_t(C)]);
  PlaceChildren(T, AParent, Order);
}

// Returns the new tree id, or 0 when nothing was added. The parent is the nearest ancestor of the
// focused row of the kind the new node needs. raStandort, and raGebaeude or raAussenflaeche with
// no raStandort above, go under the first top node; a raRaum falls back from a raRaumgruppe to a
// raStockwerk.
int TRaumbuch::HandleRaumdatenNeu(int AArt)
{
  if (!FSession.Loaded())
    return 0;
  TMemTable &T = FSession.qRaumdaten();
  T.CheckBrowseMode();
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ParentIndex = T.FieldByName(STreeParent).Index();
  const int ArtIndex = T.FieldByName(SFkArt).Index();
  const int PosIndex = T.FieldByName(SPosition).Index();
  const TTree Tree(T);
  if (Tree.Top.empty())
    return 0;
  QHash<qint64, int> ById;
  for (size_t I = 0; I < Tree.Rows.size(); ++I)
    ById.insert(KeyOf(T, Tree.Rows[I], IdIndex), int(I));
  const TBookmark Focused = T.IsEmpty() ? -1 : T.GetBookmark();
  const qint64 FocusedId = Focused < 0 ? 0 : KeyOf(T, Focused, IdIndex);
  const int TopRow = Tree.Top.front();
  // The closest node of kind AKind from the focused one upwards.
  auto Closest = [&](int AKind) -> int {
    QSet<qint64> Seen;
    for (qint64 Id = FocusedId; Id != 0 && !Seen.contains(Id);) {
      Seen.insert(Id);
      const auto It = ById.constFind(Id);
      if (It == ById.constEnd())
        return -1;
      if (KeyOf(T, Tree.Rows[size_t(*It)], ArtIndex) == AKind)
        return *It;
      Id = KeyOf(T, Tree.Rows[size_t(*It)], ParentIndex);
    }
    return -1;
  };
  int Parent = -1;
  bool TopDirectly = false;
  switch (AArt) {
  case raStandort:
    Parent = TopRow;
    TopDirectly = true;
    break;
  case raGebaeude:
  case raAussenflaeche:
    Parent = Closest(raStandort);
    if (Parent < 0) {
      Parent = TopRow;
      TopDirectly = true;
    }
    break;
  case raStockwerk:
    Parent = Closest(raGebaeude);
    break;
  case raRaumgruppe:
    Parent = Closest(raStockwerk);
    break;
  case raRaum:
    Parent = Closest(raRaumgruppe);
    if (Parent < 0)
      Parent = Closest(raStockwerk);
    break;
  default:
    break;
  }
  if (Parent < 0) {
    ShowMessageDialog(Tr("Der gewünschte Eintrag kann hier nicht erstellt werden."), mtInformation, mbOK);
    return 0;
  }
  const qint64 ParentId = KeyOf(T, Tree.Rows[size_t(Parent)], IdIndex);
  const qint64 FocusedArt = Focused < 0 ? -1 : KeyOf(T, Focused, ArtIndex);
  const qint64 Position = 1 + (FocusedArt == raRaum || FocusedArt == raAussenflaeche ? KeyOf(T, Focused, PosIndex)
                               : TopDirectly ? 0
                                             : KeyOf(T, Tree.Rows[size_t(Parent)], PosIndex));
  const qint64 FocusedParent = Focused < 0 ? -1 : KeyOf(T, Focused, ParentIndex);
  // What a cancelled dialog puts back: the siblings' positions, the marks.
  std::vector<std::pair<TBookmark, QVariant>> Positions;
  for (size_t I = 0; I < Tree.Rows.size(); ++I)
    if (KeyOf(T, Tree.Rows[I], IdIndex) == ParentId)
      for (int C : Tree.Children[I])
        Positions.emplace_back(Tree.Rows[size_t(C)], T.RecordValue(Tree.Rows[size_t(C)], PosIndex));
  // The unsaved bits and the calculation flag are taken before the append, so a cancelled dialog
  // can put back exactly these values.
  const TModificatedItems ModifiedBefore = FSession.Controller().Modifications();
  const bool DirtyBefore = FSession.CalculationDirty();

  T.Append();
  T.FieldByName(STreeParent).SetAsLargeInt(ParentId);
  T.FieldByName(SPosition).SetAsLargeInt(Position);
  T.FieldByName(SFkArt).SetAsInteger(AArt);
  // New nodes start with FkAufwandBerechnungsart 2. Rooms and outdoor areas also get
  // Betriebswochen -1 while operating weeks are shown.
  T.FieldByName(QStringLiteral("FkAufwandBerechnungsart")).SetAsInteger(2);
  if ((AArt == raRaum || AArt == raAussenflaeche) && FSession.OperatingWeeksShown())
    if (TField *F = T.FindField(QStringLiteral("Betriebswochen")))
      F->SetAsInteger(-1);
  T.Post();
  const TBookmark NewRow = T.GetBookmark();
  const qint64 NewId = KeyOf(T, NewRow, IdIndex);

  // Beside the focused node only when it is a sibling; else last.
  std::vector<TBookmark> Order;
  {
    const TTree After(T);
    for (size_t I = 0; I < After.Rows.size(); ++I)
      if (KeyOf(T, After.Rows[I], IdIndex) == ParentId) {
        for (int C : After.Children[I])
          if (After.Rows[size_t(C)] != NewRow)
            Order.push_back(After.Rows[size_t(C)]);
        break;
      }
  }
  // Example: with siblings A, B, C and B focused, the order becomes A, B, new, C. If the focused
  // row has another parent, it becomes A, B, C, new.
  auto It = FocusedParent == ParentId ? std::find(Order.begin(), Order.end(), Focused) : Order.end();
  if (It != Order.end())
    Order.insert(It + 1, NewRow);
  else
    Order.push_back(NewRow);
  TField &FPosition = T.FieldByName(SPosition);
  T.DisableControls();
  int Index = 0;
  for (TBookmark R : Order) {
    if (!T.GotoBookmark(R))
      continue;
    // Only rows whose Position is null or differs from their index are edited.
    if (KeyOf(T, R, PosIndex) != Index || T.RecordIsNull(R, PosIndex)) {
      T.Edit();
      FPosition.SetAsInteger(Index);
      T.Post();
    }
    ++Index;
  }
  T.GotoBookmark(NewRow);
  T.EnableControls();
  if (OnNodeAdded)
    OnNodeAdded(NewId);
  // The node is kept when table entry is on, when there is no edit callback, or when the callback
  // confirms. Otherwise it is removed and the siblings' Positions and the flags are restored.
  if (TabellenErfassung || !OnEditNode || OnEditNode())
    return int(NewId);

  // Cancelled: the node never was.
  T.CheckBrowseMode();
  T.DisableControls();
  if (T.Locate(STreeID, NewId))
    T.Delete();
  for (const auto &[Row, Value] : Positions)
    if (T.GotoBookmark(Row) && T.RecordValue(Row, PosIndex) != Value) {
      T.Edit();
      FPosition.SetValue(Value);
      T.Post();
    }
  if (Focused >= 0)
    T.GotoBookmark(Focused);
  T.EnableControls();
  FSession.Controller().SetModifications(ModifiedBefore);
  FSession.SetCalculationDirty(DirtyBefore, true);
  return 0;
}

// A child drop puts the node first among the target's children. A sibling drop puts it after the
// target when it stood above the target in the shown tree, and before it otherwise: siblings A, T,
// B with the node above T give A, T, node, B. Each successful move marks the room book unsaved and
// the calculation dirty.
bool TRaumbuch::MoveNode(qint64 ANode, qint64 ATarget, bool AShift)
{
  const TDrop Drop = CanDropNode(ANode, ATarget, AShift);
  if (Drop == drNone)
    return false;
  TMemTable &T = FSession.qRaumdaten();
  T.CheckBrowseMode();
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ParentIndex = T.FieldByName(STreeParent).Index();
  const TTree Tree(T);
  int Node = -1, Target = -1;
  for (size_t I = 0; I < Tree.Rows.size(); ++I) {
    const qint64 Id = KeyOf(T, Tree.Rows[I], IdIndex);
    if (Id == ANode)
      Node = int(I);
    if (Id == ATarget)
      Target = int(I);
  }
  if (Node < 0 || Target < 0)
    return false;
  std::vector<int> Order;
  qint64 Parent = 0;
  if (Drop == drChild) {
    Parent = ATarget;
    Order.push_back(Node);
    for (int C : Tree.Children[size_t(Target)])
      if (C != Node)
        Order.push_back(C);
  } else {
    // Above or below: by the place in the shown tree.
    int NodeIndex = 0, TargetIndex = 0, Index = 0;
    Tree.PreOrder([&](int AIndex, int) {
      if (AIndex == Node)
        NodeIndex = Index;
      if (AIndex == Target)
        TargetIndex = Index;
      ++Index;
    });
    // For a sibling drop the new parent is the target's parent; with parent 0 the top-level nodes
    // are the siblings.
    Parent = KeyOf(T, Tree.Rows[size_t(Target)], ParentIndex);
    const std::vector<int> *Siblings = &Tree.Top;
    for (size_t I = 0; I < Tree.Rows.size(); ++I)
      if (Parent != 0 && KeyOf(T, Tree.Rows[I], IdIndex) == Parent)
        Siblings = &Tree.Children[I];
    for (int C : *Siblings)
      if (C != Node)
        Order.push_back(C);
    auto At = std::find(Order.begin(), Order.end(), Target);
    if (NodeIndex < TargetIndex)
      ++At;
    Order.insert(At, Node);
  }
  std::vector<TBookmark> Rows;
  Rows.reserve(Order.size());
  for (int C : Order)
    Rows.push_back(Tree.Rows[size_t(C)]);
  PlaceChildren(T, Parent, Rows);
  TOfferteController &C = FSession.Controller();
  C.SetModifications(C.Modifications() | miRaumbuch);
  FSession.SetCalculationDirty(true, true);
  return true;
}

// Top nodes (parent 0 or null) and unknown ids are refused. The branch is gathered level by level
// from the node down, then each row is deleted by its bookmark, and the book is marked unsaved and
// the calculation dirty.
bool TRaumbuch::DeleteNode(qint64 ANode)
{
  if (!FSession.Loaded())
    return false;
  TMemTable &T = FSession.qRaumdaten();
  T.CheckBrowseMode();
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ParentIndex = T.FieldByName(STreeParent).Index();
  const TTree Tree(T);
  int Node = -1;
  for (size_t I = 0; I < Tree.Rows.size() && Node < 0; ++I)
    if (KeyOf(T, Tree.Rows[I], IdIndex) == ANode)
      Node = int(I);
  if (Node < 0 || KeyOf(T, Tree.Rows[size_t(Node)], ParentIndex) == 0)
    return false;
  std::vector<int> Branch{Node};
  for (size_t I = 0; I < Branch.size(); ++I)
    for (int C : Tree.Children[size_t(Branch[I])])
      Branch.push_back(C);
  T.DisableControls();
  try {
    for (int I : Branch)
      if (T.GotoBookmark(Tree.Rows[size_t(I)]))
        T.Delete();
  } catch (...) {
    T.EnableControls();
    throw;
  }
  T.EnableControls();
  TOfferteController &C = FSession.Controller();
  C.SetModifications(C.Modifications() | miRaumbuch);
  FSession.SetCalculationDirty(true, true);
  return true;
}

QString TRaumbuch::RaumbuchGruppierungText() const
{
  TBLObjektVertrag *BL = FSession.BLObjektVertrag();
  // Without a loaded quote or its contract object the text is empty.
  if (!FSession.Loaded() || !BL)
    return QString();
  return BL->GetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption));
}

// Builds one column per grouping. A column is hidden when its grouping has no name, and its first
// item is a null entry with an empty text, so a cell can be cleared.
std::array<TRaumbuch::TGruppierungSpalte, 5> TRaumbuch::ApplyGroupings() const
{
  std::array<TGruppierungSpalte, 5> Result;
  if (!FSession.Loaded() || !FSession.BLObjektVertrag())
    return Result;
  TStringList Groups;
  Groups.SetCommaText(RaumbuchGruppierungText());
  for (int I = 0; I < kRaumbuchGruppierungCount; ++I) {
    TRaumbuchGruppierung G;
    G.LoadFromGroups(Groups, I + 1);
    TGruppierungSpalte &S = Result[size_t(I)];
    S.Visible = !G.Name().isEmpty();
    S.Caption = G.Name();
    S.Items.emplace_back(QVariant(), QString());
    for (int E = 0; E < G.Count(); ++E)
      S.Items.emplace_back(G.Items(E).ID(), G.Items(E).Name());
  }
  return Result;
}

// AEntry 1, 2 and 3 expand every node that has a child whose kind is at most raGebaeude,
// raStockwerk or raRaum respectively. 4 and above expand every node that has children, and 0 or
// below expand none. The test compares kinds as numbers.
std::vector<qint64> TRaumbuch::ExpandedNodes(int AEntry) const
{
  std::vector<qint64> Result;
  if (!FSession.Loaded() || AEntry <= 0)
    return Result;
  const TMemTable &T = FSession.qRaumdaten();
  const TTree Tree(T);
  const int IdIndex = T.FieldByName(STreeID).Index();
  const int ArtIndex = T.FieldByName(SFkArt).Index();
  const qint64 Highest = AEntry == 1 ? raGebaeude : AEntry == 2 ? raStockwerk : raRaum;
  Tree.PreOrder([&](int AIndex, int) {
    const auto &Children = Tree.Children[size_t(AIndex)];
    const bool Expand = AEntry >= 4 ? !Children.empty()
                                    : std::any_of(Children.begin(), Children.end(), [&](int C) {
                                        return KeyOf(T, Tree.Rows[size_t(C)], ArtIndex) <= Highest;
                                      });
    if (Expand)
      Result.push_back(KeyOf(T, Tree.Rows[size_t(AIndex)], IdIndex));
  });
  return Result;
}
