// The quote and customer lists in the real window, offscreen: the filter
// "Vorlagen", the search box, a double click that opens a quote, a new
// customer that reloads the list, the entry commands' context menu and the
// quick-help pane. Rows are judged by the sqlite3 program.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgRessource.h"
#include "framework/ubfwWindows.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageListen.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/uOfferteSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTableView>
#include <QTextBrowser>

using namespace OfferteTest;

namespace {

// Every test here creates its database under this one sandbox folder name, each with its own file
// name, so each test starts from a fresh copy of the entry data.
QString Folder() { return QStringLiteral("list-window"); }

// The texts of column AColumn of the grid's rows.
QStringList Column(QTableView *AGrid, int AColumn)
{
  // Walks the model behind the view row by row, so the list keeps the grid's own order and holds
  // only the rows the model currently exposes; an empty model gives an empty list.
  QStringList L;
  for (int R = 0; R < AGrid->model()->rowCount(); ++R)
    L << AGrid->model()->index(R, AColumn).data().toString();
  return L;
}

// Returns the first column whose horizontal header text equals the caption exactly, or -1 when no
// header matches.
int ColumnOf(QTableView *AGrid, const QString &ACaption)
{
  for (int C = 0; C < AGrid->model()->columnCount(); ++C)
    if (AGrid->model()->headerData(C, Qt::Horizontal).toString() == ACaption)
      return C;
  return -1;
}

// Joins each recorded question as a newline-led "instruction content" pair; it only feeds failure
// text to QVERIFY2, and a handler with no questions gives an empty string.
QString Said(const TbfwRecordingMessageHandler &AMessages)
{
  QString S;
  for (const TbfwQuestion &Q : AMessages.Questions)
    S += QLatin1Char('\n') + Q.Instruction + QLatin1Char(' ') + Q.Content;
  return S;
}

} // namespace

class OfferteListWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  // Runs after every test function and resets the arguments to an empty list before the next test
  // starts its window.
  void cleanup() { SetArguments({}); }

  void quoteListFilterSearchAndOpen()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("liste.qldb"));
    QVERIFY(!File.isEmpty());
    // Records the questions the window asks while it lives, and answers them from the answers
    // queued with AddAnswer.
    TbfwRecordingMessageHandler Messages;
    // QPointer turns null once the window object is destroyed, so later checks can see whether the
    // window still exists.
    QPointer<TChldOfferteUH> W = StartWindow(File);
    // QTRY_COMPARE keeps the event loop running until the controller reports the database as open,
    // instead of checking only once.
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiKalkulationen));
    TOffertePageListe *P = W->PageKalkulationen();
    QTableView *Grid = P->Grid;
    QCOMPARE(Grid->objectName(), QStringLiteral("gridKalkulationenView"));
    const int Nr = ColumnOf(Grid, QStringLiteral("Nr"));
    QVERIFY(Nr >= 0);
    // The expected numbers are not in ascending order, so this checks the grid's own row order as
    // loaded, not a sort made by the test.
    QCOMPARE(Column(Grid, Nr), (QStringList{"240504-13", "240501-10", "240505-14"}));
    QCOMPARE(Column(Grid, ColumnOf(Grid, QStringLiteral("Status"))), (QStringList{"Aktiv", "Aktiv", "Aktiv"}));
    // The site kind is an image.
    QVERIFY(!Grid->model()->index(0, 0).data(Qt::DecorationRole).isNull());
    QCOMPARE(Grid->currentIndex().row(), 0);
    TraloTest::Keep(W, QStringLiteral("main-window-objekte"));

    // "Vorlagen" through the ribbon's combo.
    W->mbFilter->setCurrentIndex(2);
    Q_EMIT W->mbFilter->activated(2);
    QCOMPARE(Column(Grid, Nr), QStringList{"240502-11"});
    // Cross-checks the grid against the file: the only contract whose site has FkObjektArt -1 must
    // be the single row the "Vorlagen" filter leaves.
    QCOMPARE(Column(Grid, Nr),
             QStringList{Sqlite3Value(File, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag INNER JOIN "
                                                           "tObjekt ON FkObjekt = ObjektID WHERE FkObjektArt = -1;"))
                             .trimmed()});

    // The search keeps the rows holding its text; its button empties it.
    W->mbFilter->setCurrentIndex(3);
    Q_EMIT W->mbFilter->activated(3);
    // With filter index 3 the grid shows five rows; the search below narrows these five and
    // clearing it must bring all five back.
    QCOMPARE(P->VisibleRows(), 5);
    // keyClicks types letter by letter, so the search runs on each partial text; only the result
    // after the last letter is checked.
    QTest::keyClicks(P->bcxButtonEdit1, QStringLiteral("bahnhof"));
    QCOMPARE(Column(Grid, Nr), (QStringList{"240501-10", "240503-12"}));
    // FocusedQuote is the quote the entry commands would act on; it follows the grid's remaining
    // rows, here 12.
    QCOMPARE(W->Eintrag().FocusedQuote(), 12);
    // setText sends no key events, so these checks show that the search reacts to any text change,
    // not just to typing.
    P->bcxButtonEdit1->setText(QStringLiteral("inaktiv"));
    QCOMPARE(Column(Grid, Nr), QStringList{"240503-12"});
    P->bcxButtonEdit1->setText(QStringLiteral("nirgends"));
    QCOMPARE(P->VisibleRows(), 0);
    // Nothing shown, nothing to open.
    QCOMPARE(W->Eintrag().FocusedQuote(), 0);
    // The line edit's first action is its clear button; triggering it empties the text, and the
    // full five rows return.
    P->bcxButtonEdit1->actions().first()->trigger();
    QVERIFY(P->bcxButtonEdit1->text().isEmpty());
    QCOMPARE(P->VisibleRows(), 5);

    // A double click opens the quote of its row.
    const QModelIndex Cell = Grid->model()->index(4, Nr);
    QCOMPARE(Cell.data().toString(), QStringLiteral("240505-14"));
    const QRect R = Grid->visualRect(Cell);
    // The single click first makes the cell current, so the double click then acts on that row.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, R.center());
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, R.center());
    // Opening the quote switches the state to osKalkulation and the main stack to the page
    // "Kalkulation".
    QTRY_COMPARE(W->Controller().OpenState(), osKalkulation);
    QCOMPARE(W->Controller().ObjektVertragID(), 16);
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiAllgemein));
    // Closing first lets the window run its close handling before the object is deleted here.
    W->close();
    delete W;
  }

  void newCustomerReloadsList()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("kunden.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // Click returns false when no command of that name can be clicked, so the QVERIFY also guards
    // the page switch.
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbKunden")));
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiKunden));
    QTableView *Grid = W->PageKunden()->Grid;
    const int Name = ColumnOf(Grid, QStringLiteral("Name"));
    // The fresh database holds six customers before the new one is added.
    QCOMPARE(Column(Grid, Name).size(), 6);
    // The person dialog is answered by the port.
    W->Eintrag().Dialoge().Person = [](TDataSet &P) {
      P.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Bäckerei Frisch"));
      P.Post();
      return true;
    };
    QVERIFY(W->Action(QStringLiteral("mbEintragNeu"))->isEnabled());
    W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    // The new customer appears at index 2, not at the end, which shows the list was reloaded in
    // its own order rather than appended to.
    QCOMPARE(Column(Grid, Name).size(), 7);
    QCOMPARE(Column(Grid, Name).at(2), QStringLiteral("Bäckerei Frisch"));
    // Exactly one person with that name in the file shows the record was written once.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tPerson WHERE Name = 'Bäckerei Frisch';")).trimmed(),
             QStringLiteral("1"));
    W->close();
    delete W;
  }

  void contextMenuDeletesFloorCovering()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("belag.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // OpenQuote returns 0 on success, the convention every test here relies on.
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbBodenbelag")));
    QCOMPARE(W->Controller().ActivePage(), int(pgiSdBodenbelag));
    QVERIFY(W->popEintrag);
    // Finds the delete command among the context menu's actions by object name; if several
    // matched, the last one would be kept.
    QAction *Loeschen = nullptr;
    for (QAction *A : W->popEintrag->actions())
      if (A->objectName() == QLatin1String("mbEintragLoeschen"))
        Loeschen = A;
    QVERIFY(Loeschen);
    QVERIFY(Loeschen->isEnabled());
    // Locate moves the floor-covering dataset to the row with obtID 31, so the delete acts on that
    // row.
    QVERIFY(W->Session().qBodenbelag()->Locate(QStringLiteral("obtID"), 31));
    // Queued before the trigger because the delete asks for confirmation while it runs; Yes lets
    // it go ahead.
    Messages.AddAnswer(mrYes);
    Loeschen->trigger();
    // Counts the covering rows and the work positions tied to a covering in one query; "0|0" means
    // neither kind of row remains in the file.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertragBodenbelag) || '|' || "
                                               "(SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektVertragBodenbelag "
                                               "IS NOT NULL);"))
                 .trimmed(),
             QStringLiteral("0|0"));
    // Exactly one question, the confirmation, was asked; on failure all recorded questions are
    // printed.
    QVERIFY2(Messages.Questions.size() == 1, qPrintable(Said(Messages)));
    // Clearing the modification flags keeps close from asking whether to save, since no answer is
    // queued for that.
    W->Controller().SetModifications(0);
    W->close();
    delete W;
  }

  // "Neu" and "Bearbeiten" on the page "Ressourcen" open the resource
  // dialog on the quote's resources.
  void resourceDialogFromEntryActions()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("ressourcen.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbRessourcen")));
    QCOMPARE(W->Controller().ActivePage(), int(pgiRessourcen));
    QString Shown;
    // The command runs the dialog modally, so trigger blocks until the dialog closes. The zero
    // timer runs once that dialog's event loop starts: it records the code the dialog opened with,
    // replaces it with ACode and clicks OK. ACode is captured by value because Answer returns
    // before the timer fires.
    auto Answer = [&](const QString &ACode) {
      QTimer::singleShot(0, [&, ACode] {
        auto *D = qobject_cast<TDlgRessource *>(QApplication::activeModalWidget());
        QVERIFY2(D, "no resource dialog");
        Shown = D->eCode->text();
        D->eCode->selectAll();
        QTest::keyClicks(D->eCode, ACode);
        D->btnOK->click();
      });
    };
    Answer(QStringLiteral("M-7"));
    W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    // "Neu" opens the dialog with an empty code.
    QCOMPARE(Shown, QString());
    // The new resource row carries the typed code, the open contract 12 and status 0.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT resKurz || '|' || resFkObjektVertrag || '|' || resFkStatus "
                                               "FROM tObjektVertragRessource WHERE resKurz IS NOT NULL;"))
                 .trimmed(),
             QStringLiteral("M-7|12|0"));
    Answer(QStringLiteral("M-8"));
    W->Action(QStringLiteral("mbEintragDetails"))->trigger();
    // "Details" opened the dialog on the M-7 row, so it showed M-7 before the new code was typed.
    QCOMPARE(Shown, QStringLiteral("M-7"));
    // Still two rows, and group_concat skips NULL codes, so M-8 replaced M-7 in the same row
    // rather than adding a third.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) || '|' || group_concat(resKurz) FROM tObjektVertragRessource;"))
                 .trimmed(),
             QStringLiteral("2|M-8"));
    W->Controller().SetModifications(0);
    W->close();
    delete W;
  }

  void customerAndContact()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("kontakt.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    TOffertePageAllgemein *P = W->PageAllgemein();
    // On failure the message shows the field's actual text and any questions asked.
    QVERIFY2(P->eKunde->text().contains(QStringLiteral("Ärztehaus AG")), qPrintable(P->eKunde->text() + Said(Messages)));
    // The customer itself, then its two contact persons.
    QCOMPARE(P->coAnsprechperson->count(), 3);
    QVERIFY(P->coAnsprechperson->isEnabled());
    QCOMPARE(P->coAnsprechperson->itemData(1).toInt(), 204);
    // Emitted by hand as for the filter combo; choosing item 2 writes its data, 203, into the
    // site's FkVerwalter and marks the site as modified.
    Q_EMIT P->coAnsprechperson->activated(2);
    QCOMPARE(W->Session().qObjekt()->FieldByName(QStringLiteral("FkVerwalter")).AsInteger(), 203);
    QVERIFY(W->Controller().Modifications() & miObjekt);
    // SaveRecord writes the pending change, so the file must then hold 203 for site 7.
    QVERIFY(W->Session().SaveRecord());
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT FkVerwalter FROM tObjekt WHERE ObjektID = 7;")).trimmed(),
             QStringLiteral("203"));
    // A customer without contact persons: the customer alone.
    QCOMPARE(W->Session().OpenQuote(16), 0);
    QCOMPARE(P->coAnsprechperson->count(), 1);
    QCOMPARE(P->coAnsprechperson->itemData(0).toInt(), 205);
    // The hourly rate's button opens the options on "Stundensätze".
    QString Page;
    // Replaces the options dialog: it records the page the window asks to open with and returns
    // false, so nothing changes.
    W->Eintrag().Dialoge().Options = [&Page](const QString &ADefault, int, bool, bool &) {
      Page = ADefault;
      return false;
    };
    // The hourly rate edit's first action is its button.
    W->PageAllgemein()->eStundensatz->actions().first()->trigger();
    QCOMPARE(Page, QStringLiteral("Stundensätze"));
    W->Controller().SetModifications(0);
    W->close();
    delete W;
  }

  void quickHelpPane()
  {
    const QString File = QuoteTest::NewEntryDatabase(Folder(), QStringLiteral("hilfe.qldb"));
    QVERIFY(!File.isEmpty());
    // The program's folder holds the resource file the build made, with the pages' help texts.
    const QString Before = TbfwWindows::GetMyFilename();
    const QString Program = QFileInfo(File).absolutePath() + QStringLiteral("/TraloCalculation");
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(Program + QStringLiteral(".qres"));
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_QRES), Program + QStringLiteral(".qres")));
    // The window resolves the program's file name to this path, so it finds the copied .qres
    // beside the database.
    TbfwWindows::SetMyFilename(Program);
    const auto Restore = qScopeGuard([&Before] { TbfwWindows::SetMyFilename(Before); });
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    TOfferteCommands &C = W->Controller().Commands();
    // The quick help may already be down; clicking only when it is not avoids switching it off.
    if (!C.IsDown(QStringLiteral("mbSchnellhilfe")))
      QVERIFY(C.Click(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(W->nbRight->isVisibleTo(W));
    // The splitter's second pane must have a nonzero size, not just be visible.
    QVERIFY(W->spQuickhelp->sizes().value(1) > 0);
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbKunden")));
    // The help text may arrive after the page switch, so the check is retried until text appears.
    QTRY_VERIFY(!W->rvQuickhelp->toPlainText().trimmed().isEmpty());
    const QString KundenHelp = W->rvQuickhelp->toPlainText();
    // The pane reads no file a text names: the resource file itself is there.
    QVERIFY(!W->rvQuickhelp->document()
                 ->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(Program + QStringLiteral(".qres")))
                 .isValid());
    TraloTest::Keep(W, QStringLiteral("main-window-kunden-schnellhilfe"));
    QVERIFY(W->Controller().Commands().Click(QStringLiteral("mbKalkulationen")));
    // Switching to the quote list must replace the customers' help text.
    QTRY_VERIFY(W->rvQuickhelp->toPlainText() != KundenHelp);
    // A second click on the toggle hides the pane and releases the button.
    QVERIFY(C.Click(QStringLiteral("mbSchnellhilfe")));
    QVERIFY(!W->nbRight->isVisibleTo(W));
    QVERIFY(!C.IsDown(QStringLiteral("mbSchnellhilfe")));
    W->close();
    delete W;
  }
};

TRALO_TEST(OfferteListWindow)
#include "tst_OfferteListWindow.moc"
