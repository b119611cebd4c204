// Commands that act on the focused grid, run as the user runs them: a
// mouse click into the grid, then a mouse click on the ribbon's tab and
// button. The ribbon does not take the focus, so the command finds the
// grid: the scheme-result grid imports another quote's schemes, the
// document grid copies its document, the activity grid gets a new activity.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgImportRaumbuch.h"
#include "database/ui/uImportDataObjekt.h"
#include "framework/ubfwClipboard.h"
#include "mainwindow/uOfferteClipboard.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOffertePageTaetigkeiten.h"
#include "platform/widgets/wdgRibbon.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace OfferteTest;

namespace {

// A mouse click into the cell AIndex (or, when invalid, the empty part)
// of a grid or tree.
void ClickInto(QAbstractItemView *AView, const QModelIndex &AIndex = QModelIndex())
{
  const QPoint At = AIndex.isValid() ? AView->visualRect(AIndex).center() : QPoint(4, AView->viewport()->height() - 4);
  QTest::mouseClick(AView->viewport(), Qt::LeftButton, {}, At);
}

} // namespace

class RibbonFocusWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;

  bool Activate()
  {
    QApplication::setActiveWindow(W);
    return QTest::qWaitForWindowActive(W);
  }

private Q_SLOTS:
  void initTestCase() { PrepareWindowTests(); }

  void cleanup() { DiscardAndClose(W); }

  // "Raumdaten importieren" from the ribbon: in the scheme-result grid of
  // the page "Kalkulation" it takes another quote's schemes, in the room
  // book it imports rooms.
  void SchemeImportFromTheRibbon()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("ribbon-focus"), QStringLiteral("schema.qldb"));
    QVERIFY(!File.isEmpty());
    // The scheme page shows, so its result grid can take the focus.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = "
                                               "'berechnungsschema-aktiv=1' WHERE ObjektVertragID = 12;")),
             QString());
    TbfwRecordingMessageHandler Messages;
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(Activate());
    QStringList Seen;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      QWidget *Top = QApplication::activeModalWidget();
      if (auto *I = qobject_cast<TDlgImportDataObjekt *>(Top)) {
        Seen << I->windowTitle();
        I->btnAbbrechen->click();
      } else if (auto *R = qobject_cast<TDlgImportRaumbuch *>(Top)) {
        Seen << R->windowTitle();
        R->reject();
      }
    });
    Driver.start(20);

    W->Controller().SwitchView(pgiAllgemein);
    TOfferteDetails *Details = W->pagesDetails;
    QListWidget *List = W->lvDetails;
    const QString Caption = Details->tabText(Details->indexOf(Details->tabBerechnungsschema));
    const QList<QListWidgetItem *> Items = List->findItems(Caption, Qt::MatchExactly);
    QCOMPARE(Items.size(), 1);
    QTRY_VERIFY(List->isVisible());
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Items.first()).center());
    QTableView *Grid = Details->gridBerechnungResultView;
    QTRY_VERIFY(Grid->isVisible());
    ClickInto(Grid);
    QTRY_COMPARE(QApplication::focusWidget(), Grid);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumdatenImportieren")));
    QTRY_COMPARE(Seen.size(), 1);
    // The dialog gave the window back.
    QVERIFY(Activate());

    W->Controller().SwitchView(pgiRaumdaten);
    QTreeView *Tree = W->PageRaumbuch()->tlRaumdaten;
    QTRY_VERIFY(Tree->isVisible());
    ClickInto(Tree, Tree->model()->index(0, 0));
    QTRY_COMPARE(QApplication::focusWidget(), Tree);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbRaumdatenImportieren")));
    QTRY_COMPARE(Seen.size(), 2);
    Driver.stop();
    QCOMPARE(Seen, (QStringList{"Daten aus anderem Objekt importieren", "Raumdaten importieren"}));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }

  // A room's area typed into its cell and "Berechnen" clicked on the
  // ribbon while the cell is still open: the area goes in first, so the
  // figures are those of the new area (calculating again changes nothing),
  // and the tree keeps the focus.
  void CellEditGoesInBeforeTheCommand()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("ribbon-focus"), QStringLiteral("zelle.qldb"));
    QVERIFY(!File.isEmpty());
    // The office's effort follows its area.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tArbeitsposition SET FkAufwandBerechnungsart = 1, "
                                               "RichtleistungFlaecheProStd = 100 WHERE ArbeitspositionID = 103;")),
             QString());
    TbfwRecordingMessageHandler Messages;
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(Activate());
    W->Controller().SwitchView(pgiRaumdaten);
    TOffertePageRaumbuch *P = W->PageRaumbuch();
    QTreeView *Tree = P->tlRaumdaten;
    QTRY_VERIFY(Tree->isVisible());
    TMemTable &T = W->Session().qRaumdaten();
    auto Minutes = [&T] { return T.Lookup(QStringLiteral("treeID"), 103, QStringLiteral("JahrTotalMinuten")).toDouble(); };
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbBerechnen")));
    const double Before = Minutes();
    QVERIFY(Before > 0);

    const QModelIndex Area = P->IndexOfNode(103).siblingAtColumn(P->ColumnOf(QStringLiteral("Flaeche")));
    QVERIFY(Area.isValid());
    ClickInto(Tree, Area);
    QTRY_COMPARE(QApplication::focusWidget(), Tree);
    QTest::keyClick(Tree, Qt::Key_F2);
    auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(Editor);
    Editor->selectAll();
    QTest::keyClicks(Editor, QStringLiteral("80"));
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbBerechnen")));
    QCOMPARE(T.Lookup(QStringLiteral("treeID"), 103, QStringLiteral("Flaeche")).toDouble(), 80.0);
    const double After = Minutes();
    QVERIFY2(After > Before, qPrintable(QStringLiteral("%1 / %2").arg(Before).arg(After)));
    QCOMPARE(QApplication::focusWidget(), Tree);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbBerechnen")));
    QCOMPARE(Minutes(), After);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }

  // "Kopieren" from the ribbon with a document of the grid clicked: the
  // document goes to the clipboard.
  void DocumentCopyFromTheRibbon()
  {
    const QString File = QuoteTest::NewEntryDatabase(QStringLiteral("ribbon-focus"), QStringLiteral("dokument.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    W = StartQuoteWindow(File);
    QVERIFY(W);
    QVERIFY(Activate());
    QGuiApplication::clipboard()->setText(QStringLiteral("fremder Text"));
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbUnterlagen")));
    QTRY_COMPARE(W->Controller().ActivePage(), int(pgiUnterlagen));
    QTableWidget *Grid = W->PageDokumente()->gridDocsView;
    QTRY_VERIFY(Grid->isVisible() && Grid->rowCount() > 0);
    ClickInto(Grid, Grid->model()->index(0, 1));
    QTRY_COMPARE(QApplication::focusWidget(), Grid);
    const QString Name = Grid->item(0, 1)->text();
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbEintragKopieren")));
    QVERIFY(bfwClipboard().HasTraloFormat());
    bfwClipboard().LoadFromClipboard();
    QVERIFY(bfwClipboard().Data().IsDataID(TOfferteClipboard::DocumentPositionID));
    QCOMPARE(bfwClipboard().Data().TextData(), Name);
    QCOMPARE(QApplication::focusWidget(), Grid);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }

  // "Neu" from the ribbon with an activity clicked adds an activity to its
  // category, not a new category.
  void NewActivityFromTheRibbon()
  {
    const QString File = QuoteTest::AddFixture(
        QuoteTest::NewQuoteDatabase(QStringLiteral("ribbon-focus"), QStringLiteral("taetigkeit.qldb")),
        QStringLiteral("cleaning-groups.sql"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    W = StartQuoteWindow(File, 14);
    QVERIFY(W);
    QVERIFY(Activate());
    W->Controller().SwitchView(pgiSdTaetigkeiten);
    TOffertePageTaetigkeiten *P = W->PageTaetigkeiten();
    QTRY_VERIFY(P->gvTaetigkeitenKat->isVisible() && P->gvTaetigkeitenKat->model()->rowCount() == 2);
    ClickInto(P->gvTaetigkeitenKat, P->gvTaetigkeitenKat->model()->index(0, 0));
    QTRY_VERIFY(P->gvTaetigkeiten->model() && P->gvTaetigkeiten->model()->rowCount() == 4);
    ClickInto(P->gvTaetigkeiten, P->gvTaetigkeiten->model()->index(1, 0));
    QTRY_COMPARE(QApplication::focusWidget(), P->gvTaetigkeiten);
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbEintragNeu")));
    QTRY_COMPARE(P->gvTaetigkeiten->model()->rowCount(), 5);
    QCOMPARE(P->gvTaetigkeitenKat->model()->rowCount(), 2);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }
};

TRALO_TEST(RibbonFocusWindow)
#include "tst_RibbonFocusWindow.moc"
