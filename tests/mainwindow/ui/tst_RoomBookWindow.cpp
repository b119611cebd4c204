// The page "Raumbuch" in the real window, offscreen: the open quote's room
// book as a tree ordered by Position, with its captions, formats and
// lookups, keys hidden, and the focused node following the current record
// of qRaumdaten and back.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/fixtures/TaskDialogKeys.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/uRaumbuch.h"
#include "calculation/ui/uDlgRaumDetails.h"

#include "calculation/ui/uDlgImportRaumbuch.h"
#include "calculation/uRaumbuchGruppierung.h"
#include "database/uObjektVertragBL.h"
#include "mainwindow/uOfferteCommands.h"
#include "mainwindow/uOfferteController.h"
#include "platform/data/dataMemTable.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <QHeaderView>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <functional>

using namespace OfferteTest;

namespace {

// A room placed before the others (Position 0) and a floor below the
// building that sorts last.
const char *const SMore =
    "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
    "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
    "NachBedarf, NachBestellung, wMo, Flaeche, AufwandMinuten) VALUES "
    "(105, 12, 102, 15, 'Archiv', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1234.5, 1500), "
    "(106, 12, 102, 12, 'OG', 0, 0, 0, 0, 9, 0, 0, 0, 0, NULL, NULL);";

// Below the floor OG: the room group "Büros" with a room, then the room "Flur".
const char *const SGruppe =
    "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
    "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
    "NachBedarf, NachBestellung, wMo, Flaeche) VALUES "
    "(107, 12, 106, 14, 'Büros', 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL), "
    "(108, 12, 107, 15, 'Büro 1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 20), "
    "(109, 12, 106, 15, 'Flur', 0, 0, 0, 0, 1, 0, 0, 0, 0, 15);";

// Whether a row of the picture holds a red pixel between AFrom and ATo.
bool RedLine(const QImage &AImage, int AY, int AFrom, int ATo)
{
  // Both ends of the range are clamped to the picture's width, so a caller can pass 0 and the full
  // width, or a range that overhangs the viewport, without reading outside the row; AY itself is
  // not clamped and must lie inside the picture.
  for (int X = std::max(0, AFrom); X < std::min(AImage.width(), ATo); ++X) {
    const QColor C = AImage.pixelColor(X, AY);
    // Only a strong red counts: red above 200 with green and blue both below 60. A pure (255, 0,
    // 0) matches, while an anti-aliased edge such as (220, 80, 80) or a pink selection does not.
    if (C.red() > 200 && C.green() < 60 && C.blue() < 60)
      return true;
  }
  // Also reached at once when the clamped range is empty, for example when AFrom is not below ATo.
  return false;
}

// Closes every modal dialog that shows up while it lives, counting them.
struct TDialogCloser
{
  // The number of dialogs rejected so far; tests read it after an action to tell whether that
  // action opened a dialog at all.
  int Count = 0;
  // A member of the struct, so the polling stops and the connection goes away when the closer
  // leaves its scope; the connect below needs no context object for that reason.
  QTimer Timer;
  TDialogCloser()
  {
    Timer.setInterval(20);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      // Only the active modal widget is looked at, so a modeless window or a modal widget that is
      // not a QDialog stays open. The timer keeps firing inside the dialog's own event loop, which
      // is how a dialog that blocks the test's call is found.
      if (auto *D = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        ++Count;
        // Rejecting ends the dialog's exec, so the code that opened it goes on as after a cancel.
        D->reject();
      }
    });
    Timer.start();
  }
};

// Reads the displayed text of column AColumn in the row of ARow, using ARow's row and parent only,
// so ARow may be an index of any column of the node.
QString Text(QTreeView *AView, const QModelIndex &ARow, int AColumn)
{
  // data() without a role gives the display role, i.e. the formatted text as the tree shows it,
  // such as "1'234.50" rather than the stored number.
  return AView->model()->index(ARow.row(), AColumn, ARow.parent()).data().toString();
}

// Lists only the direct children of AParent, in model row order; since that is the order the tree
// shows, the tests use it to check sorting by Position.
QStringList ChildNames(QTreeView *AView, const QModelIndex &AParent, int ANameColumn)
{
  // Stays empty when AParent has no children, so a comparison against a list of names also catches
  // a collapsed or missing level.
  QStringList Result;
  for (int R = 0; R < AView->model()->rowCount(AParent); ++R)
    Result << AView->model()->index(R, ANameColumn, AParent).data().toString();
  return Result;
}

} // namespace

// Each test builds its own database through OpenPage, or inline as SavedBeforeFirstShown does,
// starts a fresh window on it, and cleanup deletes that window again, so no state of the tree or
// of qRaumdaten passes from one test to the next.
class RoomBookWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> FWindow;
  // Kept for the whole test object; OpenPage clears its recorded questions, so each test counts
  // only the questions its own steps raise, and answers queued with AddAnswer are consumed by the
  // questions that follow.
  TbfwRecordingMessageHandler FMessages;

  // The database of the running test, used for SQL checks after a save, when the window's state
  // alone would not show what reached the file.
  QString FFile;

  // Returns nullptr on any failed step, so each caller needs only QVERIFY(P). The steps run in a
  // fixed order: database, SMore, AMore, window, wait for the database state, open quote 12, then
  // switch to the room book page.
  TOffertePageRaumbuch *OpenPage(const char *AMore = nullptr)
  {
    // The file is named after the running test function, for example
    // "ShowsTheTreeInPositionOrder.qldb", which keeps each test's database apart inside the same
    // sandbox folder.
    const QString File = QuoteTest::NewQuoteDatabase(
        QStringLiteral("roombook-window"), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    // A non-empty result from the insert is treated as failure here, the same way the other tests
    // compare an UPDATE's result with an empty string.
    if (File.isEmpty() || !Sqlite3Value(File, QString::fromUtf8(SMore)).isEmpty())
      return nullptr;
    // AMore runs after SMore, so its rows can hang below node 106, the floor that SMore adds;
    // SGruppe relies on that.
    if (AMore && !Sqlite3Value(File, QString::fromUtf8(AMore)).isEmpty())
      return nullptr;
    // Set only once both inserts succeeded, so FFile never names a half-prepared database.
    FFile = File;
    FMessages.Questions.clear();
    FWindow = StartWindow(File);
    // Waits up to 20 seconds, processing events meanwhile, until the controller reports the
    // database as open; OpenQuote is only called after that.
    if (!QTest::qWaitFor([this] { return FWindow->Controller().OpenState() == osDB; }, 20000))
      return nullptr;
    // A result of 0 counts as success, matching the QCOMPARE with 0 used elsewhere.
    if (FWindow->Session().OpenQuote(12) != 0)
      return nullptr;
    // The page is returned right after the click; tests that need it on screen wait for that
    // themselves with QTRY.
    FWindow->Controller().Commands().Click(QStringLiteral("mbRaumbuch"));
    return FWindow->PageRaumbuch();
  }

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  // Deleting the window directly clears the QPointer, and deleting a null pointer does nothing
  // when OpenPage failed before a window was started. The arguments are reset to empty for the
  // next test.
  void cleanup()
  {
    delete FWindow;
    SetArguments({});
  }

  void ShowsTheTreeInPositionOrder()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    // QTRY because the view switch completes after the click has returned.
    QTRY_COMPARE(FWindow->pcMain->currentWidget(), FWindow->Page(pgiRaumdaten));
    QTreeView *V = P->tlRaumdaten;
    QVERIFY(V->isVisible());
    const int Name = P->ColumnOf(QStringLiteral("Bezeichnung"));
    QVERIFY(Name >= 0);
    // The name column comes first on screen and also carries the tree's branch lines.
    QCOMPARE(V->header()->visualIndex(Name), 0);
    QCOMPARE(V->treePosition(), Name);
    // A single top node; the building sits below it and the rooms below the building.
    QCOMPARE(ChildNames(V, QModelIndex(), Name), QStringList{QStringLiteral("Raumbuch")});
    const QModelIndex Root = V->model()->index(0, 0);
    QCOMPARE(ChildNames(V, Root, Name), QStringList{QStringLiteral("Gebäude A")});
    const QModelIndex Building = V->model()->index(0, 0, Root);
    // SMore gives Archiv Position 0 and OG Position 9, which puts Archiv first and OG last around
    // the fixture's Büro and WC.
    QCOMPARE(ChildNames(V, Building, Name),
             (QStringList{QStringLiteral("Archiv"), QStringLiteral("Büro"), QStringLiteral("WC"), QStringLiteral("OG")}));
    // Expanded down to the rooms.
    QVERIFY(V->isExpanded(Root));
    QVERIFY(V->isExpanded(Building));

    // A changed Position moves the node among its siblings.
    TMemTable &T = FWindow->Session().qRaumdaten();
    // Archiv moved to Position 5 lands after WC and before OG, whose Position is 9, as the
    // expected list shows; the tree reorders as soon as the record is posted.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 105));
    T.Edit();
    T.FieldByName(QStringLiteral("Position")).SetAsInteger(5);
    T.Post();
    // QTRY because the tree follows the posted record rather than the edit itself.
    QTRY_COMPARE(ChildNames(V, V->model()->index(0, 0, V->model()->index(0, 0)), Name),
                 (QStringList{QStringLiteral("Büro"), QStringLiteral("WC"), QStringLiteral("Archiv"), QStringLiteral("OG")}));
  }

  // Every cell of every node: editable exactly by the room book's rule for
  // its field and kind, whole tree expanded; also after a node changed its
  // kind and after the quote was loaded again.
  void EveryCellFollowsTheEditRule()
  {
    // SGruppe adds a room group, a room inside it and a second room, so floor, group and room
    // kinds all appear in the walk.
    TOffertePageRaumbuch *P = OpenPage(SGruppe);
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TMemTable &T = FWindow->Session().qRaumdaten();
    // Walks every node depth first, counts it, and for each qRaumdaten field that has a column
    // compares the cell's editable flag with TRaumbuch::Editable for that field and the node's
    // FkArt. Every node with children must also be expanded, and the count must equal ANodes, so
    // each record shows up exactly once.
    auto Check = [&](int ANodes) {
      int Nodes = 0;
      // A std::function, because the lambda calls itself for each child.
      std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &AParent) {
        for (int Row = 0; Row < V->model()->rowCount(AParent); ++Row) {
          // The node is read from column 0; the flags of the other columns are reached through
          // siblingAtColumn.
          const QModelIndex Node = V->model()->index(Row, 0, AParent);
          const qint64 Id = P->NodeOf(Node);
          const int Kind = T.Lookup(QStringLiteral("treeID"), Id, QStringLiteral("FkArt")).toInt();
          ++Nodes;
          for (int F = 0; F < T.FieldCount(); ++F) {
            const QString Field = T.Fields(F).FieldName();
            const int Column = P->ColumnOf(Field);
            // Fields without a column in the tree have nothing to check.
            if (Column < 0)
              continue;
            const bool Editable = bool(Node.siblingAtColumn(Column).flags() & Qt::ItemIsEditable);
            QVERIFY2(Editable == TRaumbuch::Editable(Field, Kind), qPrintable(QStringLiteral("%1 %2").arg(Id).arg(Field)));
          }
          if (V->model()->hasChildren(Node))
            QVERIFY2(V->isExpanded(Node), qPrintable(QString::number(Id)));
          Walk(Node);
        }
      };
      Walk(QModelIndex());
      QCOMPARE(Nodes, ANodes);
    };
    // Taken once: neither the kind change nor the reload may add or drop a node.
    const int All = T.RecordCount();
    Check(All);
    // A room becomes a floor: its area is no longer edited.
    QVERIFY(P->IndexOfNode(109).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))).flags() & Qt::ItemIsEditable);
    // Flur gets kind 12, the kind SMore gives the floor OG, and from then on its area cell must
    // refuse editing.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 109));
    T.Edit();
    T.FieldByName(QStringLiteral("FkArt")).SetAsInteger(12);
    T.Post();
    Check(All);
    QVERIFY(!(P->IndexOfNode(109).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))).flags() & Qt::ItemIsEditable));
    FWindow->Session().CloseQuote(false);
    // After the quote is opened again the tree is built anew, and the rule must hold on that
    // rebuilt tree too.
    QCOMPARE(FWindow->Session().OpenQuote(12), 0);
    Check(All);
  }

  void ColumnsFormatsAndLookups()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    // Key, order and rate columns must be hidden; a field with no column at all is skipped rather
    // than failed.
    for (const char *Hidden : {"ArbeitspositionID", "treeID", "treeParent", "FkArt", "Position", "FkOrdner",
                               "FkObjektvertrag", "FkAufwandBerechnungsart", "Stundensatz"}) {
      const int C = P->ColumnOf(QString::fromLatin1(Hidden));
      if (C >= 0)
        QVERIFY2(V->isColumnHidden(C), Hidden);
    }
    const int Flaeche = P->ColumnOf(QStringLiteral("Flaeche"));
    const int Gruppe = P->ColumnOf(QStringLiteral("FkObjektVertragReinigungsgruppe"));
    const int Dispo = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan"));
    const int Aufwand = P->ColumnOf(QStringLiteral("AufwandMinuten"));
    const int Stunden = P->ColumnOf(QStringLiteral("JahrTotalMinuten"));
    for (int C : {Flaeche, Gruppe, Dispo, Aufwand, Stunden}) {
      QVERIFY(C >= 0);
      QVERIFY(!V->isColumnHidden(C));
    }
    QCOMPARE(V->model()->headerData(Flaeche, Qt::Horizontal).toString(), QStringLiteral("Fläche m²"));
    QCOMPARE(V->model()->headerData(Dispo, Qt::Horizontal).toString(), QStringLiteral("Dispo"));

    const QModelIndex Archiv = P->IndexOfNode(105);
    const QModelIndex Buero = P->IndexOfNode(103);
    QVERIFY(Archiv.isValid() && Buero.isValid());
    // 1234.5 is shown with an apostrophe as the thousands separator and two decimals.
    QCOMPARE(Text(V, Archiv, Flaeche), QStringLiteral("1'234.50"));
    // AufwandMinuten 1500 is shown as hours and minutes: 1500 / 60 = 25 hours and 0 minutes, hence
    // "25:00".
    QCOMPARE(Text(V, Archiv, Aufwand), QStringLiteral("25:00"));
    QCOMPARE(Text(V, Buero, Flaeche), QStringLiteral("40.00"));
    // The group lookup shows its code and its name joined by " - ".
    QCOMPARE(Text(V, Buero, Gruppe), QStringLiteral("1 - Büro"));
    // The expected text comes from the same formatter the view uses, so only the value 2000 is
    // fixed here, not the format.
    QCOMPARE(Text(V, Buero, Stunden), TRaumbuch::JahrTotalMinutenText(2000));
    // The fixture's plans have no code: the name alone, not " - Täglich".
    QVERIFY(!Text(V, Buero, Dispo).isEmpty());
    // A plan without a code must not leave an empty code part in front, which would begin the text
    // with a space or a dash.
    QVERIFY2(!Text(V, Buero, Dispo).startsWith(QLatin1Char(' ')) && !Text(V, Buero, Dispo).startsWith(QLatin1Char('-')),
             qPrintable(Text(V, Buero, Dispo)));
    // Null areas stay empty.
    QCOMPARE(Text(V, P->IndexOfNode(106), Flaeche), QString());
  }

  // By default only the first of the three plan columns shows. The page installs the
  // RaumbuchDispoSpalten hook, checked non-null here, and calling it with {true, true, false}
  // makes the second column visible and gives columns one and two the new captions.
  void PlanColumnsFollowTheDispositionGroups()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    const int D1 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan"));
    const int D2 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan2"));
    const int D3 = P->ColumnOf(QStringLiteral("FkObjektDispositionsplan3"));
    QVERIFY(D1 >= 0 && D2 >= 0 && D3 >= 0);
    QVERIFY(!V->isColumnHidden(D1));
    QVERIFY(V->isColumnHidden(D2));
    QVERIFY(V->isColumnHidden(D3));
    TRaumbuchDispoSpalten Columns;
    Columns.Visible = {true, true, false};
    Columns.Caption = {QStringLiteral("Unterhalt"), QStringLiteral("Grundreinigung"), QString()};
    QVERIFY(FWindow->Session().Hooks.RaumbuchDispoSpalten);
    FWindow->Session().Hooks.RaumbuchDispoSpalten(Columns);
    QVERIFY(!V->isColumnHidden(D1));
    QVERIFY(!V->isColumnHidden(D2));
    QVERIFY(V->isColumnHidden(D3));
    QCOMPARE(V->model()->headerData(D1, Qt::Horizontal).toString(), QStringLiteral("Unterhalt"));
    QCOMPARE(V->model()->headerData(D2, Qt::Horizontal).toString(), QStringLiteral("Grundreinigung"));
  }

  void FocusFollowsTheCurrentRecord()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TMemTable &T = FWindow->Session().qRaumdaten();
    // The view moves the record.
    V->setCurrentIndex(P->IndexOfNode(104));
    QCOMPARE(T.FieldByName(QStringLiteral("Bezeichnung")).AsString(), QStringLiteral("WC"));
    // The record moves the view.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 106));
    QCOMPARE(P->FocusedNode(), qint64(106));
    // Only the row is compared, because the current index may sit in any column.
    QCOMPARE(V->currentIndex().row(), P->IndexOfNode(106).row());
  }

  void NewAndDeleteThroughTheEntryCommands()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TOfferteCommands &C = FWindow->Controller().Commands();
    // With table entry on, "Neu" creates the node without opening a dialog;
    // TableEntryAndTheTreeMenu shows that the dialog opens otherwise.
    P->Raumbuch().TabellenErfassung = true;
    // "Neu" on a floor adds a room below it; on that room one beside it.
    P->FocusNode(106);
    QVERIFY(C.Click(QStringLiteral("mbEintragNeu")));
    const qint64 First = P->FocusedNode();
    QVERIFY(First != 106 && First != 0);
    QCOMPARE(P->IndexOfNode(First).parent(), P->IndexOfNode(106).siblingAtColumn(0));
    QVERIFY(C.Click(QStringLiteral("mbEintragNeu")));
    const qint64 New = P->FocusedNode();
    QVERIFY(New != First && New != 0);
    const QModelIndex Floor = P->IndexOfNode(106).siblingAtColumn(0);
    QCOMPARE(V->model()->rowCount(Floor), 2);
    QCOMPARE(P->IndexOfNode(New).parent(), Floor);
    QCOMPARE(P->IndexOfNode(New).row(), P->IndexOfNode(First).row() + 1);
    // Neither insert may ask anything.
    QVERIFY(FMessages.Questions.isEmpty());

    // "Löschen" asks; No keeps the node, so does Return on the real
    // question, Yes removes its sub-tree.
    P->FocusNode(102);
    // The queued No answers the first question, so the building stays.
    FMessages.AddAnswer(mrNo);
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 1);
    QCOMPARE(FMessages.Questions.last().Content, QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?"));
    QVERIFY(P->IndexOfNode(102).isValid());
    {
      // No answer is queued now, so the question reaches a real dialog: TTaskDialogKeys presses
      // Return on it and records its text. That question is not among FMessages.Questions, which
      // only reaches 2 after the Yes below, and Return keeps the node.
      TTaskDialogKeys Keys({Qt::Key_Return});
      QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")});
    }
    QVERIFY(P->IndexOfNode(102).isValid());
    QCOMPARE(P->FocusedNode(), qint64(102));
    // Yes removes the building together with its whole sub-tree: the room 103 and the new room
    // under OG go with it, while the root 101 stays.
    FMessages.AddAnswer(mrYes);
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 2);
    QTRY_VERIFY(!P->IndexOfNode(102).isValid());
    QVERIFY(!P->IndexOfNode(103).isValid());
    QVERIFY(!P->IndexOfNode(New).isValid());
    QVERIFY(P->IndexOfNode(101).isValid());

    // The root is not offered for deletion.
    P->FocusNode(101);
    // On the root the command asks nothing: the question count stays at 2 and the root is still
    // there.
    QVERIFY(C.Click(QStringLiteral("mbEintragLoeschen")));
    QCOMPARE(FMessages.Questions.size(), 2);
    QVERIFY(P->IndexOfNode(101).isValid());
  }

  // A room dragged onto a room group goes beside it; the red line marks the
  // target while dragging; refused targets take nothing. The file has the
  // new order after the save.
  void DragAndDropMovesByTheRule()
  {
    TOffertePageRaumbuch *P = OpenPage(SGruppe);
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    QTRY_VERIFY(V->isVisible());
    // Expanding everything gives the group and its room a visible rectangle to aim the events at.
    V->expandAll();
    P->FocusNode(109);
    const QModelIndex Gruppe = P->IndexOfNode(107);
    QTRY_VERIFY(!V->visualRect(Gruppe).isEmpty());
    // The drag carries the node's id as text under the page's own MIME type, and the events below
    // are sent to the viewport directly instead of running a real drag.
    QMimeData Data;
    Data.setData(TOffertePageRaumbuch::NodeMimeType(), "109");
    const QPoint At = V->visualRect(Gruppe).center();
    QDragEnterEvent Enter(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V->viewport(), &Enter);
    QVERIFY(Enter.isAccepted());
    QDragMoveEvent Move(At, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V->viewport(), &Move);
    QVERIFY(Move.isAccepted());
    // While hovering over the group Büros the page keeps 107 as its drop target.
    QCOMPARE(P->DropTarget(), qint64(107));
    // The target lies above the dragged node: the line runs along its top.
    const QRect Row = V->visualRect(Gruppe);
    // The grab is in device pixels, so the row's coordinates are scaled by the picture's
    // devicePixelRatio; checking the top row and the one below it absorbs the rounding.
    const QImage Picture = V->viewport()->grab().toImage();
    const qreal Scale = Picture.devicePixelRatio();
    QVERIFY(RedLine(Picture, int(Row.top() * Scale), 0, Picture.width()) ||
            RedLine(Picture, int((Row.top() + 1) * Scale), 0, Picture.width()));
    // The row's middle holds no red, so the mark is a line along the edge and not a highlight of
    // the whole row.
    QVERIFY(!RedLine(Picture, int((Row.center().y()) * Scale), 0, Picture.width()));
    TraloTest::Keep(FWindow, QStringLiteral("raumbuch-ziehen"));

    // A room never goes on the root.
    const QPoint Root = V->visualRect(P->IndexOfNode(101)).center();
    // Hovering the root is refused and clears the target back to 0, so a stale target cannot
    // survive into the drop.
    QDragMoveEvent Refused(Root, Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V->viewport(), &Refused);
    QVERIFY(!Refused.isAccepted());
    QCOMPARE(P->DropTarget(), qint64(0));

    // Dropped on the group, Flur goes beside it and in front of it; the room inside the group
    // stays where it was, which the file check on 108 confirms.
    QDropEvent Drop(QPointF(At), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(V->viewport(), &Drop);
    QVERIFY(Drop.isAccepted());
    QCOMPARE(P->DropTarget(), qint64(0));
    const int Name = P->ColumnOf(QStringLiteral("Bezeichnung"));
    const QModelIndex Floor = P->IndexOfNode(106).siblingAtColumn(0);
    QTRY_COMPARE(ChildNames(V, Floor, Name), (QStringList{QStringLiteral("Flur"), QStringLiteral("Büros")}));
    QCOMPARE(P->FocusedNode(), qint64(109));
    // The move sets the room book's modification flag, so SaveRecord writes it; the file's order
    // is read through Position.
    QVERIFY(FWindow->Controller().Modifications() & miRaumbuch);
    QVERIFY(FWindow->Session().SaveRecord());
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT group_concat(Bezeichnung) FROM (SELECT Bezeichnung FROM "
                                                "tArbeitsposition WHERE FkOrdner = 106 ORDER BY Position);")),
             QStringLiteral("Flur,Büros"));
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT FkOrdner FROM tArbeitsposition WHERE ArbeitspositionID = 108;")),
             QStringLiteral("107"));
  }

  // "." clears a room's cell, not a floor's; Enter goes on to the next
  // node, after an editor too.
  void EditingInTheTree()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TMemTable &T = FWindow->Session().qRaumdaten();
    const int Flaeche = P->ColumnOf(QStringLiteral("Flaeche"));
    QApplication::setActiveWindow(FWindow);
    V->setFocus();
    // The area cell of Büro is editable, so "." may clear it.
    V->setCurrentIndex(P->IndexOfNode(103).siblingAtColumn(Flaeche));
    QVERIFY(V->currentIndex().flags() & Qt::ItemIsEditable);
    QTest::keyClick(V, '.');
    // "." stores null rather than 0, and the cell then shows nothing.
    QVERIFY(T.Lookup(QStringLiteral("treeID"), 103, QStringLiteral("Flaeche")).isNull());
    QCOMPARE(Text(V, P->IndexOfNode(103), Flaeche), QString());
    QVERIFY(FWindow->Controller().Modifications() & miRaumbuch);

    // The floor gets an area directly in the table, because its area cell can never be edited in
    // the view.
    QVERIFY(T.Locate(QStringLiteral("treeID"), 106));
    T.Edit();
    T.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(77);
    T.Post();
    V->setCurrentIndex(P->IndexOfNode(106).siblingAtColumn(Flaeche));
    QVERIFY(!(V->currentIndex().flags() & Qt::ItemIsEditable));
    // On the floor's read-only area cell "." changes nothing, so 77 stays.
    QTest::keyClick(V, '.');
    QCOMPARE(T.Lookup(QStringLiteral("treeID"), 106, QStringLiteral("Flaeche")).toDouble(), 77.0);
    // Names are edited on every kind.
    QVERIFY(P->IndexOfNode(106).flags() & Qt::ItemIsEditable);

    // Enter: on to the next node, the record with it.
    P->FocusNode(103);
    // Return on Büro moves to the next node, WC with id 104, and the current record of qRaumdaten
    // moves with it.
    QTest::keyClick(V, Qt::Key_Return);
    QCOMPARE(P->FocusedNode(), qint64(104));
    QCOMPARE(T.FieldByName(QStringLiteral("treeID")).AsInteger(), 104);

    // A name typed into the cell; Enter posts it and goes on.
    V->edit(V->currentIndex());
    auto *Editor = qobject_cast<QLineEdit *>(GridDelegate(V)->ActiveEditor());
    QVERIFY(Editor);
    Editor->selectAll();
    QTest::keyClicks(Editor, QStringLiteral("WC neu"));
    // Return both posts the typed name and moves on, here from WC to the node after it, OG with id
    // 106, as SMore orders them.
    QTest::keyClick(Editor, Qt::Key_Return);
    QTRY_COMPARE(T.Lookup(QStringLiteral("treeID"), 104, QStringLiteral("Bezeichnung")).toString(),
                 QStringLiteral("WC neu"));
    QTRY_COMPARE(P->FocusedNode(), qint64(106));
  }

  // With "Tabellenerfassung" down new nodes open no dialog; the tree's menu
  // offers what fits and calculates.
  void TableEntryAndTheTreeMenu()
  {
    TOffertePageRaumbuch *P = OpenPage(SGruppe);
    QVERIFY(P);
    // Created before anything else, so it counts every dialog the steps below open and closes it.
    TDialogCloser Closer;
    QAction *Tabelle = FWindow->Action(QStringLiteral("mbTabellenErfassung"));
    QVERIFY(Tabelle && Tabelle->isEnabled());
    Tabelle->trigger();
    QVERIFY(FWindow->Controller().Commands().IsDown(QStringLiteral("mbTabellenErfassung")));
    QVERIFY(P->Raumbuch().TabellenErfassung);
    QTreeView *V = P->tlRaumdaten;
    V->setCurrentIndex(P->IndexOfNode(109).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche"))));
    QMenu *Menu = P->popRaumdatenBearbeitung;
    // Emitting aboutToShow lets the page prepare and enable the entries without the menu ever
    // being shown on screen.
    Q_EMIT Menu->aboutToShow();
    auto Entry = [Menu](const char *AName) { return Menu->findChild<QAction *>(QString::fromLatin1(AName)); };
    QVERIFY(Entry("mbrdNeu") && Entry("mbrdNeuRaum") && Entry("mbEintragDetails") && Entry("mbEintragLoeschen"));
    QCOMPARE(Entry("mbrdNeu")->text(), QStringLiteral("Raum einfügen"));
    QVERIFY(Entry("mbrdNeu")->isEnabled());
    QCOMPARE(Entry("mbEintragDetails")->text(), QStringLiteral("Bearbeiten"));
    QCOMPARE(Entry("mbEintragLoeschen")->text(), QStringLiteral("Löschen"));
    QVERIFY(Entry("popRaumdatenBerechnen")->isEnabled());
    // Issued on the room Flur, it adds a room of kind 15 right after Flur and focuses the new
    // node's name cell; with table entry on, the closer counts no dialog.
    Entry("mbrdNeu")->trigger();
    const qint64 New = P->FocusedNode();
    QVERIFY(New != 109 && New != 0);
    QCOMPARE(P->IndexOfNode(New).row(), P->IndexOfNode(109).row() + 1);
    // The new node's name is focused.
    QCOMPARE(V->currentIndex().column(), P->ColumnOf(QStringLiteral("Bezeichnung")));
    QCOMPARE(FWindow->Session().qRaumdaten().FieldByName(QStringLiteral("FkArt")).AsInteger(), 15);
    QCOMPARE(Closer.Count, 0);
    // Up again: the dialog opens.
    Tabelle->trigger();
    QVERIFY(!P->Raumbuch().TabellenErfassung);
    Entry("mbrdNeuRaum")->trigger();
    QTRY_COMPARE(Closer.Count, 1);

    // The calculation rewrites every row; the tree stays as it was.
    P->FocusNode(109);
    V->collapse(P->IndexOfNode(107).siblingAtColumn(0));
    // The calculation is marked outdated so the command has work to do; afterwards it must be up
    // to date, room 108 must have its yearly minutes, and focus and expansion must be as before,
    // with 107 still collapsed.
    FWindow->Session().SetCalculationDirty(true, false);
    Entry("popRaumdatenBerechnen")->trigger();
    QVERIFY(!FWindow->Session().CalculationDirty());
    QVERIFY(!FWindow->Session().qRaumdaten().Lookup(QStringLiteral("treeID"), 108, QStringLiteral("JahrTotalMinuten")).isNull());
    QCOMPARE(P->FocusedNode(), qint64(109));
    QVERIFY(V->isExpanded(P->IndexOfNode(106).siblingAtColumn(0)));
    QVERIFY(!V->isExpanded(P->IndexOfNode(107).siblingAtColumn(0)));
    QVERIFY(FWindow->Controller().Modifications() & miKalkulation);
    QVERIFY(FMessages.Questions.isEmpty());
  }

  // The display list shows the levels asked for; expanded and focused nodes
  // stay across a move and a save, a new node under its new key.
  void DisplayListAndTreeState()
  {
    TOffertePageRaumbuch *P = OpenPage(SGruppe);
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    auto Expanded = [P, V](qint64 AId) { return V->isExpanded(P->IndexOfNode(AId).siblingAtColumn(0)); };
    // Loaded: everything open.
    QVERIFY(Expanded(101) && Expanded(102) && Expanded(106) && Expanded(107));
    QMenu *List = P->mbrdExpandMenu;
    // The list has five levels: entry 2, "Stockwerke", opens the root and the building but leaves
    // the floors closed, entry 0 closes the root, and entry 4 opens everything again.
    QCOMPARE(List->actions().size(), 5);
    QCOMPARE(List->actions().at(2)->text(), QStringLiteral("Stockwerke"));
    List->actions().at(2)->trigger();
    QVERIFY(Expanded(101) && Expanded(102));
    QVERIFY(!Expanded(106) && !Expanded(107));
    List->actions().at(0)->trigger();
    QVERIFY(!Expanded(101));
    // The expand button, used right after entry 0, leaves the root closed just as that entry did.
    QVERIFY(FWindow->Controller().Commands().Click(QStringLiteral("mbrdExpand")));
    QVERIFY(!Expanded(101));
    List->actions().at(4)->trigger();
    QVERIFY(Expanded(106) && Expanded(107));

    // The group is collapsed by hand so the test can check that this state survives the move and
    // the save.
    V->collapse(P->IndexOfNode(107).siblingAtColumn(0));
    P->Raumbuch().TabellenErfassung = true;
    P->FocusNode(109);
    QVERIFY(FWindow->Controller().Commands().Click(QStringLiteral("mbrdNeuRaum")));
    const qint64 New = P->FocusedNode();
    QVERIFY(New != 109 && New != 0);
    // Table entry names the node in its cell; a node without a name is not saved.
    TMemTable &T = FWindow->Session().qRaumdaten();
    // The name is set straight in the table, the way table entry fills the cell.
    T.Edit();
    T.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Neu"));
    T.Post();
    QVERIFY(!Expanded(107));
    // A move reloads the tree; what was open stays open.
    QVERIFY(P->Raumbuch().MoveNode(105, 104, false));
    QVERIFY(!Expanded(107));
    QVERIFY(Expanded(106));
    QCOMPARE(P->FocusedNode(), New);

    // The save gives the new node its database key, and the focus must move to that key, looked up
    // in the file by its parent and its name "Neu".
    QVERIFY(FWindow->Session().SaveRecord());
    const QString Key = Sqlite3Value(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE "
                                                           "FkOrdner = 106 AND Bezeichnung = 'Neu';"));
    QVERIFY(!Key.isEmpty());
    QCOMPARE(P->FocusedNode(), Key.toLongLong());
    QVERIFY(Expanded(101) && Expanded(102) && Expanded(106));
    QVERIFY(!Expanded(107));
    // The names stay in sight.
    QCOMPARE(V->horizontalScrollBar()->value(), 0);
    TraloTest::Keep(FWindow, QStringLiteral("raumbuch"));
  }

  // The room book calculated and saved while its page was never shown:
  // shown afterwards, the tree starts at its names.
  void SavedBeforeFirstShown()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("roombook-window"),
                                                     QStringLiteral("SavedBeforeFirstShown.qldb"));
    QVERIFY(!File.isEmpty());
    // Empty means the insert succeeded, the same rule OpenPage applies.
    QVERIFY(Sqlite3Value(File, QString::fromUtf8(SMore)).isEmpty());
    FWindow = StartWindow(File);
    QTRY_COMPARE(FWindow->Controller().OpenState(), osDB);
    QCOMPARE(FWindow->Session().OpenQuote(12), 0);
    // The window starts on the general page, so the room book page has never been shown before the
    // save.
    QTRY_COMPARE(FWindow->pcMain->currentWidget(), FWindow->Page(pgiAllgemein));
    TMemTable &T = FWindow->Session().qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 105));
    T.Edit();
    T.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(77);
    T.Post();
    // Calculating without the page shown leaves modifications to be saved, which makes the view
    // switch below ask its question.
    QVERIFY(FWindow->Controller().Commands().Click(QStringLiteral("mbBerechnen")));
    QVERIFY(FWindow->Controller().Modifications() != 0);
    // The view switch asks to save; Yes saves before the page shows.
    FMessages.AddAnswer(mrYes);
    FWindow->Controller().Commands().Click(QStringLiteral("mbRaumbuch"));
    QCOMPARE(FWindow->Controller().Modifications(), 0);
    TOffertePageRaumbuch *P = FWindow->PageRaumbuch();
    QTRY_COMPARE(FWindow->pcMain->currentWidget(), FWindow->Page(pgiRaumdaten));
    QTreeView *V = P->tlRaumdaten;
    QTRY_VERIFY(V->isVisible());
    // Gives pending layout and scroll events time to run, so a late horizontal scroll would still
    // show up in the checks below.
    QTest::qWait(50);
    const int Name = P->ColumnOf(QStringLiteral("Bezeichnung"));
    QVERIFY(!V->isColumnHidden(Name));
    QCOMPARE(V->header()->visualIndex(Name), 0);
    QCOMPARE(V->horizontalScrollBar()->value(), 0);
    QCOMPARE(V->header()->offset(), 0);
    // The name section starts at the viewport's left edge and is wider than 50 pixels, so the
    // names can actually be read.
    QCOMPARE(V->header()->sectionViewportPosition(Name), 0);
    QVERIFY(V->header()->sectionSize(Name) > 50);
  }

  // The operating weeks and the named groupings show their items and are
  // picked from image combos.
  void WeeksAndGroupings()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    TOfferteSession &S = FWindow->Session();
    TStringList Groups;
    TRaumbuchGruppierung G;
    G.SetName(QStringLiteral("Zone"));
    G.Add().SetName(QStringLiteral("Nord"));
    G.Add().SetName(QStringLiteral("Süd"));
    // Stored as grouping 2, so its column is Gruppierung2, while Gruppierung1 stays hidden.
    G.SaveToGroups(Groups, 2);
    S.BLObjektVertrag()->SetBearbeitungsoption(QLatin1String(kRaumbuchGruppierungOption), Groups.CommaText());
    // Refresh rereads the option just set, which is what makes the new grouping's column appear.
    P->Refresh();
    const int Wochen = P->ColumnOf(QStringLiteral("Betriebswochen"));
    const int G1 = P->ColumnOf(QStringLiteral("Gruppierung1"));
    const int G2 = P->ColumnOf(QStringLiteral("Gruppierung2"));
    QVERIFY(Wochen >= 0 && G1 >= 0 && G2 >= 0);
    // The contract has 48 weeks.
    QVERIFY(!V->isColumnHidden(Wochen));
    QVERIFY(V->isColumnHidden(G1));
    QVERIFY(!V->isColumnHidden(G2));
    QCOMPARE(V->model()->headerData(G2, Qt::Horizontal).toString(), QStringLiteral("Zone"));
    const TGridColumnEditor *E = GridDelegate(V)->ColumnEditor(G2);
    QVERIFY(E && E->Kind == gekImageCombo);
    // The combo holds three items for the grouping's two named ones.
    QCOMPARE(int(E->Items.size()), 3);
    QVERIFY(GridDelegate(V)->ColumnEditor(Wochen) && GridDelegate(V)->ColumnEditor(Wochen)->Kind == gekImageCombo);
    QVERIFY(GridDelegate(V)->ColumnEditor(P->ColumnOf(QStringLiteral("FkObjektVertragBodenbelag"))));

    TMemTable &T = S.qRaumdaten();
    QVERIFY(T.Locate(QStringLiteral("treeID"), 103));
    T.Edit();
    // -1 weeks makes the cell show the contract's 48, and grouping value 2 shows the second named
    // item, Süd.
    T.FieldByName(QStringLiteral("Betriebswochen")).SetAsInteger(-1);
    T.FieldByName(QStringLiteral("Gruppierung2")).SetAsInteger(2);
    T.Post();
    QCOMPARE(Text(V, P->IndexOfNode(103), Wochen), QStringLiteral("48"));
    QCOMPARE(Text(V, P->IndexOfNode(103), G2), QStringLiteral("Süd"));
    // Weeks and groupings of a floor are not edited; its grouping is.
    QVERIFY(!(V->model()->index(P->IndexOfNode(106).row(), Wochen, P->IndexOfNode(106).parent()).flags() &
              Qt::ItemIsEditable));
    QVERIFY(V->model()->index(P->IndexOfNode(106).row(), G2, P->IndexOfNode(106).parent()).flags() &
            Qt::ItemIsEditable);
    // Kinds have their images on the name.
    QVERIFY(!P->IndexOfNode(103).data(Qt::DecorationRole).value<QIcon>().isNull());
    // Equal cache keys mean the very icon that ArtIcon returns for kind 15, not merely one that
    // looks the same.
    QCOMPARE(P->IndexOfNode(103).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             TOffertePageRaumbuch::ArtIcon(15).cacheKey());
  }

  // A CSV file taken in by the room-data wizard is stored at once; the tree
  // shows it all from the top.
  void ImportThroughTheWizard()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    const QString Csv = TraloTest::SandboxFolder(QStringLiteral("roombook-window")) + QStringLiteral("/lager.csv");
    {
      QFile F(Csv);
      QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
      // A header line and one room: Lager with an area of 12.5.
      F.write("Raum,Fläche\nLager,12.5\n");
    }
    // Level 0 and a focus on WC set a state unlike the expected end state, so the top focus and
    // the open tree checked below must come from the import.
    P->ShowDisplay(0);
    P->FocusNode(104);
    bool Finished = false;
    int Ticks = 0;
    QTimer Driver;
    Driver.setInterval(20);
    // The wizard is found among the visible top-level widgets. On the first tick it gets the file,
    // is moved on at most five pages until the finish step, and is finished; if it is still open
    // on a later tick it is cancelled, and the check Ticks == 1 then fails.
    connect(&Driver, &QTimer::timeout, this, [&] {
      TDlgImportRaumbuch *W = nullptr;
      for (QWidget *Top : QApplication::topLevelWidgets())
        if (auto *D = qobject_cast<TDlgImportRaumbuch *>(Top); D && D->isVisible())
          W = D;
      if (!W)
        return;
      // A wizard that does not close after "Fertigstellen" is cancelled.
      if (++Ticks > 1) {
        Driver.stop();
        W->btnCancel->click();
        return;
      }
      W->eDatei->setText(Csv);
      for (int I = 0; I < 5 && W->pages->currentWidget() != W->stepFinish; ++I)
        W->btnNext->click();
      Finished = W->pages->currentWidget() == W->stepFinish;
      W->btnFinish->click();
    });
    Driver.start();
    QAction *Import = FWindow->Action(QStringLiteral("mbRaumdatenImportieren"));
    QVERIFY(Import->isEnabled());
    // The import replaces the book.
    FMessages.AddAnswer(mrYes);
    // trigger returns only after the wizard has closed, so the driver is stopped right after it.
    Import->trigger();
    Driver.stop();
    QVERIFY(Finished);
    QCOMPARE(Ticks, 1);
    // One row named Lager with an area of 12.5 is already in the file, and no modifications
    // remain, so the import saved on its own.
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT count(*) || '/' || Flaeche FROM tArbeitsposition WHERE "
                                                "FkObjektVertrag = 12 AND Bezeichnung = 'Lager';")),
             QStringLiteral("1/12.5"));
    QCOMPARE(FWindow->Controller().Modifications(), 0);
    // The top node focused, the tree open down to the new room.
    const QModelIndex Top = V->model()->index(0, 0);
    QCOMPARE(P->FocusedNode(), P->NodeOf(Top));
    QVERIFY(V->isExpanded(Top));
    const qint64 Lager = Sqlite3Value(FFile, QStringLiteral("SELECT ArbeitspositionID FROM tArbeitsposition WHERE "
                                                            "Bezeichnung = 'Lager';"))
                             .toLongLong();
    // Every ancestor of the new room is expanded, up to the top.
    for (QModelIndex I = P->IndexOfNode(Lager).parent(); I.isValid(); I = I.parent())
      QVERIFY(V->isExpanded(I));
  }

  void DoubleClickOpensTheDetails()
  {
    TOffertePageRaumbuch *P = OpenPage();
    QVERIFY(P);
    QTreeView *V = P->tlRaumdaten;
    P->FocusNode(104);
    QString Shown;
    QTimer Poll;
    Poll.setInterval(20);
    // The timer stops as soon as the details dialog is found, reads its name field and cancels it,
    // so the dialog is handled exactly once.
    connect(&Poll, &QTimer::timeout, this, [&] {
      if (auto *D = qobject_cast<TDlgRaumDetails *>(QApplication::activeModalWidget())) {
        Poll.stop();
        Shown = D->eBezeichnung->text();
        D->btnAbbrechen->click();
      }
    });
    Poll.start();
    QTRY_VERIFY(V->isVisible() && !V->visualRect(P->IndexOfNode(104)).isEmpty());
    const QPoint At = V->visualRect(P->IndexOfNode(104)).center();
    // The single click first selects and focuses WC, then the double click on the same spot opens
    // its details.
    QTest::mouseClick(V->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(V->viewport(), Qt::LeftButton, {}, At);
    QTRY_COMPARE(Shown, QStringLiteral("WC"));
    QCOMPARE(P->FocusedNode(), qint64(104));
  }

  // "Berechnen" and "Speichern" on a room book of thousands of rooms paint
  // the status bar's progress at most ten times a second, however often the
  // walks report, and the bar is gone afterwards.
  void ProgressPaintedAtMostTenTimesASecond()
  {
    // Adds 4000 rooms under the building with ids 1001 to 5000, Positions 11 to 4010 and areas 20
    // + i % 7; room 1500 has i = 500, so its area starts at 23.
    TOffertePageRaumbuch *P = OpenPage(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, Bezeichnung, "
        "FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, "
        "NachBedarf, NachBestellung, wMo, Flaeche) "
        "SELECT 1000 + i, 12, 102, 15, 'Raum ' || i, 0, 0, 0, 0, 10 + i, 0, 0, 0, 0, 20 + i % 7 FROM n;");
    QVERIFY(P);
    QProgressBar *Bar = FWindow->pbMain;
    // Counts the paint events of the progress bar and lets every one through, since the filter
    // returns false.
    struct TPaints : QObject
    {
      int Count = 0;
      bool eventFilter(QObject *, QEvent *AEvent) override
      {
        if (AEvent->type() == QEvent::Paint)
          ++Count;
        return false;
      }
    } Paints;
    Bar->installEventFilter(&Paints);
    for (const char *Command : {"mbBerechnen", "mbSpeichern"}) {
      TMemTable &T = FWindow->Session().qRaumdaten();
      QVERIFY(T.Locate(QStringLiteral("treeID"), 1500));
      T.Edit();
      T.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(99);
      T.Post();
      // The flag is set by hand so that "Speichern" also has modifications to write.
      FWindow->Controller().SetModifications(FWindow->Controller().Modifications() | miRaumbuch);
      // Pending paints are flushed before the count is reset, so only paints made during the
      // command are counted.
      QCoreApplication::processEvents();
      Paints.Count = 0;
      QElapsedTimer Clock;
      Clock.start();
      FWindow->Action(QLatin1String(Command))->trigger();
      // Ten frames a second plus two spare ones: a command that takes 730 ms allows 2 + 730 / 100
      // = 9 frames in integer division, so at most 18 paints.
      const qint64 Frames = 2 + Clock.elapsed() / 100;
      // A frame may paint the bar twice: its new value, then the status bar.
      QVERIFY2(Paints.Count <= 2 * Frames, qPrintable(QStringLiteral("%1: %2 paints in %3 ms")
                                                         .arg(QLatin1String(Command))
                                                         .arg(Paints.Count)
                                                         .arg(Clock.elapsed())));
      // Once the command returns, the progress bar is no longer shown.
      QVERIFY(!FWindow->Controller().ProgressShown());
    }
    // The area posted before the save, 99, is in the file, so the save of the large book went
    // through.
    QCOMPARE(Sqlite3Value(FFile, QStringLiteral("SELECT Flaeche FROM tArbeitsposition WHERE ArbeitspositionID = 1500;")),
             QStringLiteral("99.0"));
    Bar->removeEventFilter(&Paints);
  }
};

TRALO_TEST(RoomBookWindow)
#include "tst_RoomBookWindow.moc"
