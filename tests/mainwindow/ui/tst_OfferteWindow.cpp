// The main window offscreen in the test's own HOME: the first start creates
// and opens the default database, "Datenbank schliessen" returns to
// "Start", the next start opens the file opened last, the window bounds of
// the command line, and the open dialog with "-appserver".
#include "tests/mainwindow/OfferteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "framework/ubfwMessages.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ui/ubfwSplash.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDialogs.h"
#include "mainwindow/ui/uOffertePage.h"
#include "framework/ui/ubcxControls.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

using namespace OfferteTest;

namespace {

// The documents folder under the test's HOME; DefaultFile is the database created there when no
// other file is known.
QString Documents() { return QDir::homePath() + QStringLiteral("/Documents"); }
QString DefaultFile() { return Documents() + QStringLiteral("/Meine Tralo Kalkulationen.qldb"); }

// Opens a window as the program does and waits until its start timer has
// run (the window arms it when it is first shown).
TChldOfferteUH *StartWindow()
{
  // The caller owns the returned window. The wait gives up after 20 s and returns the window even
  // if its start timer is still active.
  auto *W = new TChldOfferteUH;
  W->show();
  QTest::qWaitFor([W] { return !W->tmStart->isActive(); }, 20000);
  return W;
}

void CloseWindow(TChldOfferteUH *AWindow)
{
  // A QPointer is used so the check can see the window disappear; QTRY_VERIFY passes only once
  // closing has destroyed it, so the next test starts with no window left.
  QPointer<TChldOfferteUH> W(AWindow);
  W->close();
  QTRY_VERIFY(W.isNull());
}

} // namespace

class OfferteWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  void init()
  {
    // Each test starts without command-line arguments, without the recent entry "db-mru1", with
    // option (4, 2) emptied and without an open-dialog hook. A file opened by one test is then not
    // reopened by the next.
    SetArguments({});
    bfwApplication().RegistryCurrentUser().DeleteValue(QStringLiteral("db-mru1"));
    bfwApplication().Options().RegistryCurrent()->GetOption(4, 2)->SetAsString(QString());
    TOfferteWindowUserInterface::OpenDatabaseDialogHook() = nullptr;
  }

  void FirstStartCreatesAndOpens()
  {
    // Removing the documents folder ensures that the default file is absent, so this start has to
    // create it.
    QDir(Documents()).removeRecursively();
    TbfwRecordingMessageHandler Messages;
    // The first start asks for the own firm; this user closes the dialog.
    QStringList Asked;
    // The timer polls every 20 ms, records the title of any active modal dialog and rejects it. A
    // single-shot timer could miss a dialog that opens later during the start.
    QTimer Closer;
    Closer.setInterval(20);
    connect(&Closer, &QTimer::timeout, this, [&Asked] {
      if (auto *D = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        Asked << D->windowTitle();
        D->reject();
      }
    });
    Closer.start();
    TChldOfferteUH *W = StartWindow();
    TOfferteController &C = W->Controller();
    // The open runs from the start timer and can still wait on the dialog, so the state is polled
    // instead of compared once.
    QTRY_COMPARE(C.OpenState(), osDB);
    QTRY_COMPARE(Asked, QStringList{QStringLiteral("Eigene Firma erfassen")});
    // Stopped here so it does not reject dialogs that the rest of the test opens.
    Closer.stop();
    QVERIFY(QFile::exists(DefaultFile()));
    // The default database is created without a single question to the user.
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiKalkulationen));
    QCOMPARE(W->windowTitle(), QStringLiteral("Meine Tralo Kalkulationen - Tralo Kalkulation"));
    QCOMPARE(W->StatusConnection->text(), DefaultFile());
    QCOMPARE(W->laCalcTitle->text(), QStringLiteral("Objekte"));
    QVERIFY(W->Action(QStringLiteral("mbKalkulationen"))->isChecked());
    QVERIFY(W->Action(QStringLiteral("mbKunden"))->isEnabled());
    QVERIFY(!W->Action(QStringLiteral("mbStammdaten"))->isEnabled());
    QVERIFY(W->Action(QStringLiteral("mbDatenbankSchliessen"))->isEnabled());
    // Remote support and the consultation dialog are wired.
    QVERIFY(W->Action(QStringLiteral("mbFernwartung"))->isEnabled());
    QVERIFY(W->Action(QStringLiteral("mbUnterstuetzung"))->isEnabled());
    QVERIFY(W->mbFilter->isVisibleTo(W));
    QCOMPARE(W->mbFilter->currentIndex(), 0);
    // The recent list holds only the file just created, shown by its name without folder or
    // extension.
    QCOMPARE(W->rbMainApplicationMenu->RecentList()->count(), 1);
    QCOMPARE(W->rbMainApplicationMenu->RecentList()->item(0)->text(), QStringLiteral("Meine Tralo Kalkulationen"));
    QVERIFY(W->tmUpdateCheck->isActive());
    TraloTest::Keep(W, QStringLiteral("mainwindow-objekte"));
    // The menu is popped up 30 pixels below the window's top-left corner and hidden again after
    // the checks, so the following actions run with the menu closed.
    W->rbMainApplicationMenu->Popup(W->mapToGlobal(QPoint(0, 30)));
    // Datenbankfunktionen only while Shift is held.
    QVERIFY(!W->Action(QStringLiteral("mbDateiFunktionen"))->isVisible());
    TraloTest::Keep(W->rbMainApplicationMenu, QStringLiteral("mainwindow-menu"));
    W->rbMainApplicationMenu->hide();

    // "Datenbank schliessen" returns to "Start".
    W->Action(QStringLiteral("mbDatenbankSchliessen"))->trigger();
    QCOMPARE(C.OpenState(), osClosed);
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiLeer));
    QVERIFY(W->Action(QStringLiteral("mbStart"))->isChecked());
    QVERIFY(!W->Action(QStringLiteral("mbKalkulationen"))->isChecked());
    QVERIFY(!W->Action(QStringLiteral("mbKunden"))->isEnabled());
    QVERIFY(W->StatusConnection->text().isEmpty());
    QCOMPARE(W->windowTitle(), QStringLiteral("Tralo Kalkulation"));
    QVERIFY(!W->mbFilter->isVisibleTo(W));
    TraloTest::Keep(W, QStringLiteral("mainwindow-start"));

    // The recent pane opens the file again.
    Q_EMIT W->rbMainApplicationMenu->RecentItemClicked(0, QString());
    QCOMPARE(C.OpenState(), osDB);
    CloseWindow(W);
  }

  // The splash stays over the window until its start has opened the
  // database.
  void SplashUntilTheWindowHasStarted()
  {
    TbfwRecordingMessageHandler Messages;
    // The splash is up before the window is shown. Right after show the start timer is armed and
    // the splash is still there; once the timer has run the database is open, the splash is gone
    // and the resource file is active.
    TbfwSplash::ShowSplash(QString());
    auto *W = new TChldOfferteUH;
    W->show();
    QVERIFY(W->tmStart->isActive());
    QVERIFY(TbfwSplash::Current());
    QTRY_VERIFY(!W->tmStart->isActive());
    QCOMPARE(W->Controller().OpenState(), osDB);
    QVERIFY(!TbfwSplash::Current());
    QVERIFY(W->FrameworkServices().ResourceFile()->Active());
    CloseWindow(W);
  }

  void NextStartOpensLastFile()
  {
    // An empty result means the database could not be created, and the next check ends the test.
    const QString Second = NewDatabase(TraloTest::SandboxFolder(QStringLiteral("window")) + QStringLiteral("/zwei.qldb"));
    QVERIFY(!Second.isEmpty());
    TbfwRecordingMessageHandler Messages;
    // The first start gets the file as an argument. The second start gets no arguments and must
    // open the same file as the last one used, without asking.
    SetArguments({Second});
    TChldOfferteUH *W = StartWindow();
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Controller().ConnectionText(), Second);
    CloseWindow(W);

    SetArguments({});
    W = StartWindow();
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Controller().ConnectionText(), Second);
    QCOMPARE(W->windowTitle(), QStringLiteral("zwei - Tralo Kalkulation"));
    QVERIFY(Messages.Questions.isEmpty());
    CloseWindow(W);
  }

  // Width and height together set the geometry. Width alone must leave the window where it would
  // be without the switches.
  void Bounds_data()
  {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("set");
    QTest::newRow("width and height") << QStringList{"-window-width", "800", "-window-height", "600"} << true;
    QTest::newRow("width alone") << QStringList{"-window-width", "800"} << false;
  }

  void Bounds()
  {
    QFETCH(QStringList, args);
    QFETCH(bool, set);
    TbfwRecordingMessageHandler Messages;
    // The placement the window has without the switches.
    TChldOfferteUH *Plain = StartWindow();
    const QRect Before = Plain->geometry();
    CloseWindow(Plain);
    SetArguments(args);
    TChldOfferteUH *W = StartWindow();
    if (set) {
      // With both switches the window sits at (10, 10) at 800 by 600 and is not maximized.
      QCOMPARE(W->geometry(), QRect(10, 10, 800, 600));
      QVERIFY(!W->isMaximized());
    } else
      QCOMPARE(W->geometry(), Before);
    CloseWindow(W);
  }

  void AppServerAsksForDatabase()
  {
    // A fresh documents folder without the default file.
    const QString UserDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    QVERIFY(TraloTest::WriteFile(UserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/frisch\"\n"));
    int Asked = 0;
    // The hook takes the place of the open dialog. It counts each call and returns an empty
    // string, meaning no file was chosen.
    TOfferteWindowUserInterface::OpenDatabaseDialogHook() = [&Asked](QWidget *) {
      ++Asked;
      return QString();
    };
    TbfwRecordingMessageHandler Messages;
    SetArguments({QStringLiteral("-appserver")});
    TChldOfferteUH *W = StartWindow();
    // With -appserver the start asks exactly once. On an empty answer it opens nothing, stays on
    // the empty page and creates no default file in the new folder.
    QTRY_COMPARE(Asked, 1);
    QCOMPARE(W->Controller().OpenState(), osClosed);
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiLeer));
    QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/frisch/Meine Tralo Kalkulationen.qldb")));
    CloseWindow(W);
    // Removed last, so later tests see the normal documents folder again; a failed check above
    // returns before this line.
    QFile::remove(UserDirs);
  }

  void PagesTakeContent()
  {
    TbfwRecordingMessageHandler Messages;
    TChldOfferteUH *W = StartWindow();
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // The "Kalkulation" page: combos and accelerators.
    TOffertePageAllgemein *A = W->PageAllgemein();
    // The status combo has exactly two entries, with values 10 and 21; the calculation method
    // combo's third entry has value 2.
    QCOMPARE(A->coStatus->count(), 2);
    QCOMPARE(A->coStatus->ItemValue(0).toInt(), 10);
    QCOMPARE(A->coStatus->ItemValue(1).toInt(), 21);
    QCOMPARE(A->coBerechnungsmethode->ItemValue(2).toInt(), 2);
    QCOMPARE(A->coBerechnungsmethode->itemText(0), QStringLiteral("Gemäss Raumbuch"));
    QCOMPARE(A->coBerechnungsmethode->itemText(2), QStringLiteral("Pauschalaufwand (monatlich)"));
    // Each label needs an accelerator and a trailing colon, and the letter after '&' must not be
    // D, A or S, compared in upper case. For a text such as "&Nr:", At is 0 and the letter checked
    // is 'N'.
    for (QLabel *L : {A->liNr, A->liBezeichnung, A->liStundensatz}) {
      QVERIFY2(L->text().contains(QLatin1Char('&')), qPrintable(L->text()));
      QVERIFY(L->text().endsWith(QLatin1Char(':')));
      const int At = L->text().indexOf(QLatin1Char('&'));
      QVERIFY(!QStringLiteral("DAS").contains(L->text().at(At + 1).toUpper()));
    }
    // A page's content, refresh, entry action and grid.
    TOffertePage *P = W->Page(pgiKunden);
    auto *Grid = new QTableView;
    // Editable is a child of Grid and is deleted together with it.
    auto *Editable = new QTableView(Grid);
    int Refreshed = 0, Created = 0;
    P->SetContent(Grid);
    // A glNone grid selects whole rows and a glHotTrackEditable grid selects single cells, as the
    // checks below show. Registering also sets the grid's Mid colour to 230, 230, 230.
    P->RegisterGrid(Grid, glNone);
    P->RegisterGrid(Editable, glHotTrackEditable);
    P->OnRefresh = [&Refreshed] { ++Refreshed; };
    P->SetEntryAction(eaNeu, [&Created] { ++Created; });
    QCOMPARE(P->Grids().size(), 2);
    QCOMPARE(Grid->palette().color(QPalette::Mid), QColor(230, 230, 230));
    // A list selects rows, an editable table cells.
    QCOMPARE(Grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(Editable->selectionBehavior(), QAbstractItemView::SelectItems);
    // Switching to the page runs OnRefresh once and enables "mbEintragNeu", which then calls the
    // action registered for eaNeu.
    W->Action(QStringLiteral("mbKunden"))->trigger();
    QCOMPARE(W->pcMain->currentWidget(), P);
    QCOMPARE(Refreshed, 1);
    QVERIFY(W->Action(QStringLiteral("mbEintragNeu"))->isEnabled());
    W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    QCOMPARE(Created, 1);
    // The same view again does nothing; the button stays down.
    W->Action(QStringLiteral("mbKunden"))->trigger();
    QCOMPARE(Refreshed, 1);
    QVERIFY(W->Action(QStringLiteral("mbKunden"))->isChecked());
    CloseWindow(W);
  }
};

TRALO_TEST(OfferteWindow)
#include "tst_OfferteWindow.moc"
