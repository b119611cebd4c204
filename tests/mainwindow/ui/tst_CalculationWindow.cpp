// "Berechnen" and the guideline columns in the real window, offscreen, on
// quote 14 of tests/fixtures/cleaning-groups.sql with the schemes of
// calculation-commands.sql.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "database/uObjektVertragBL.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "mainwindow/uOfferteBerechnung.h"
#include "mainwindow/uOfferteSession.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePageReinigungsgruppen.h"
#include "platform/data/dataSet.h"
#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

using namespace OfferteTest;

namespace {

// Builds a fresh quote database in the "calc-window" sandbox under AName and loads both fixtures
// into it. Each test passes its own file name, so no test sees another's rows. Every caller treats
// an empty returned path as a failure.
QString NewCalcDatabase(const QString &AName)
{
  return QuoteTest::AddFixtures(QuoteTest::NewQuoteDatabase(QStringLiteral("calc-window"), AName),
                                {QStringLiteral("cleaning-groups.sql"), QStringLiteral("calculation-commands.sql")});
}

} // namespace

// Each slot starts its own window on its own database file and closes it again, waiting until the
// window is deleted, so the next slot starts without it.
class CalculationWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Runs once, before any test slot.
  void initTestCase()
  {
    PrepareWindowTests();
  }

  // Runs after every test slot, so arguments one test sets do not reach the window of the next.
  void cleanup() { SetArguments({}); }

  // Quote 12 of the fixtures has three result rows for position 101: a title, one row, and a sum.
  // "Berechnen" must produce them in memory, in tArbeitspositionBerechnung and in the result grid,
  // without asking the user anything.
  void BerechnenOnKalkulation()
  {
    const QString File = NewCalcDatabase(QStringLiteral("berechnen.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    // W is dereferenced inside the retry, so StartWindow must already return a live window. Only
    // the open state is polled until it reaches osDB.
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // OpenQuote returns 0 on success.
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QCOMPARE(W->Controller().ActivePage(), int(pgiAllgemein));
    QAction *A = W->Action(QStringLiteral("mbBerechnen"));
    QVERIFY(A);
    QVERIFY(A->isEnabled());
    A->trigger();
    // The result may arrive after trigger() returns, so this is retried. The null check comes
    // first so the retry never dereferences a missing total.
    QTRY_VERIFY(W->Berechnung().BerechnungTotal() && W->Berechnung().BerechnungTotal()->RecordCount() == 3);
    // Sqlite3Value reads the file through sqlite3 rather than through the window's session.
    // trimmed() drops the whitespace around the printed count.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE "
                                               "apbFkArbeitsposition = 101;")).trimmed(),
             QStringLiteral("3"));
    // The result grid shows the rows in position order, titles styled.
    QTableView *G = W->pagesDetails->gridBerechnungResultView;
    // The grid may have no model yet. The -1 keeps the comparison failing, not crashing, until a
    // model with three rows is set.
    QTRY_COMPARE(G->model() ? G->model()->rowCount() : -1, 3);
    QCOMPARE(G->model()->index(0, 0).data().toString(), QStringLiteral("Titel"));
    QCOMPARE(G->model()->index(2, 0).data().toString(), QStringLiteral("Summe"));
    // TbfwRecordingMessageHandler records every question the program asks, so an empty list means
    // no dialog came up during the calculation.
    QVERIFY(Messages.Questions.isEmpty());
    // The scheme tab waits for its option.
    QVERIFY(!W->pagesDetails->isTabVisible(W->pagesDetails->indexOf(W->pagesDetails->tabBerechnungsschema)));
    // Closing the window deletes it. The QPointer becomes null at that point, which is what the
    // retry waits for.
    W->close();
    QTRY_VERIFY(!W);
  }

  // The quote's variables stand under their categories.
  void VariablesByCategory()
  {
    // Three variables are added to quote 12: two in category "Allgemein" and one in "Zahlen".
    const QString File = NewCalcDatabase(QStringLiteral("variables.qldb"));
    QVERIFY(!File.isEmpty());
    const SQLiteTest::TSqlite3Run Run = SQLiteTest::Sqlite3Run(
        {QStringLiteral("-batch"), File},
        "INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvKategorie, ovvBezeichnung, ovvDatentyp, "
        "ovvFkObjektVertrag, ovvValueString) VALUES (901, 'Kunde', 'Allgemein', 'Kundenname', 1, 12, 'Muster AG'), "
        "(902, 'Ort', 'Allgemein', 'Ort', 1, 12, 'Bern'), (903, 'Tage', 'Zahlen', 'Arbeitstage', 1, 12, '5');");
    // Rc is the exit code of sqlite3. 0 means the inserts ran.
    QCOMPARE(Run.Rc, 0);
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QTableView *G = W->pagesDetails->gridVariableView;
    QAbstractItemModel *M = G->model();
    QVERIFY(M);
    QStringList Rows;
    // A row whose index maps to no source row is a category heading and is written as "#". Every
    // other row is written as its first-column text.
    for (int r = 0; r < M->rowCount(); ++r)
      Rows << (GridSourceIndex(M->index(r, 0)).isValid() ? M->index(r, 0).data().toString() : QStringLiteral("#"));
    // A heading for each category (the quote's own variable has none), each
    // followed by its variables.
    QCOMPARE(Rows.count(QStringLiteral("#")), 3);
    // The expected count is 3 headings plus the 3 inserted variables plus the one variable the
    // quote already has, giving 7.
    QCOMPARE(Rows.size(), 7);
    QCOMPARE(Rows.first(), QStringLiteral("#"));
    const int Kunde = int(Rows.indexOf(QStringLiteral("Kundenname")));
    const int Ort = int(Rows.indexOf(QStringLiteral("Ort")));
    // Both "Allgemein" variables must be direct neighbours. On failure the whole row list is
    // printed.
    QVERIFY2(qAbs(Kunde - Ort) == 1, qPrintable(Rows.join(QLatin1Char(','))));
    // "Arbeitstage" is alone in "Zahlen", so its heading must be the row directly above it. If the
    // name were missing, indexOf gives -1, value(-2) yields an empty string, and the comparison
    // fails.
    QCOMPARE(Rows.value(int(Rows.indexOf(QStringLiteral("Arbeitstage"))) - 1), QStringLiteral("#"));
    W->close();
    QTRY_VERIFY(!W);
  }

  // The details on the page "Kalkulation" are listed beside their pages:
  // one entry per page shown, with its image; an entry shows its page, and
  // pages the quote's options hide have no entry.
  void DetailsList()
  {
    const QString File = NewCalcDatabase(QStringLiteral("details.qldb"));
    QVERIFY(!File.isEmpty());
    // The option 'berechnungsschema-aktiv=1' lets the scheme page show. An UPDATE prints nothing,
    // hence the empty expected output.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = "
                                               "'berechnungsschema-aktiv=1' WHERE ObjektVertragID = 12;")),
             QString());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    W->Controller().SwitchView(pgiAllgemein);
    auto *List = W->findChild<QListWidget *>(QStringLiteral("lvDetails"));
    QVERIFY(List);
    TOfferteDetails *D = W->pagesDetails;
    // On this page the hidden tab bar is replaced by the list, so pages are chosen only through
    // its entries.
    QVERIFY(D->tabBar()->isHidden());
    QTRY_VERIFY(List->isVisible());
    // Lists the entry texts with "*" after each selected one, for example {"Notizen*",
    // "Berechnungsschema"}.
    auto Entries = [List] {
      QStringList r;
      for (int i = 0; i < List->count(); ++i)
        r << List->item(i)->text() + (List->item(i)->isSelected() ? QStringLiteral("*") : QString());
      return r;
    };
    // Variables are still off here, so there are only two entries, and "Notizen" is selected
    // together with its page.
    QCOMPARE(Entries(), (QStringList{"Notizen*", "Berechnungsschema"}));
    QCOMPARE(D->currentWidget(), D->tabNotizen);
    for (int i = 0; i < List->count(); ++i)
      QVERIFY(!List->item(i)->icon().isNull());
    // A click on an entry shows its page.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(1)).center());
    QCOMPARE(D->currentWidget(), D->tabBerechnungsschema);
    QTRY_VERIFY(D->gridBerechnungResultView->isVisible());
    QCOMPARE(Entries(), (QStringList{"Notizen", "Berechnungsschema*"}));
    // Variables switched on get their entry; the page shown stays.
    W->Session().BLObjektVertrag()->SetBearbeitungsoption(QStringLiteral("variablen-aktiv"), QStringLiteral("1"));
    W->Berechnung().ApplyQuoteOptions();
    QCOMPARE(Entries(), (QStringList{"Notizen", "Berechnungsschema*", "Variablen"}));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(2)).center());
    QCOMPARE(D->currentWidget(), D->tabVariablen);
    QTRY_VERIFY(D->gridVariableView->isVisible());
    TraloTest::Keep(W, QStringLiteral("kalkulation-details"));
    // The page shown hidden: the entry goes and another page's is chosen.
    W->Session().BLObjektVertrag()->SetBearbeitungsoption(QStringLiteral("variablen-aktiv"), QString());
    W->Berechnung().ApplyQuoteOptions();
    // Only "Notizen" and "Berechnungsschema" are left once variables are switched off again.
    QCOMPARE(List->count(), 2);
    QVERIFY(D->currentWidget() != D->tabVariablen);
    QCOMPARE(List->selectedItems().size(), 1);
    // The one selected entry and the page shown must agree after the shown page has been removed.
    QCOMPARE(List->selectedItems().first()->text(), D->tabText(D->currentIndex()));
    // Resets the modification count left by the option changes before the window is closed.
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(!W);
  }

  // A variable with a selection type ("Auswahl-Typ") is edited with a
  // drop-down of the contract's hourly rates (quote.sql's "Normal" and one
  // more) or deployment plans ("Täglich", "Wöchentlich"); the
  // entry picked is stored by the variable's type. Without one it stays a
  // plain input box.
  void ChoiceVariables_data()
  {
    // "type" goes into ovvDatentyp and "funktion" into ovvFunktion. A funktion of 1 lists the
    // hourly rates, 2 lists the deployment plans, and 0 gives a line edit.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("funktion");
    QTest::addColumn<QString>("before");  // ovvValueString|ovvValueInteger|ovvValueDouble
    QTest::addColumn<QStringList>("items"); // empty: a line edit
    // "preset" is the index the combo must show when it opens. "pick" is the index the dialog
    // driver then sets.
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("stored"); // sqlite3's String|Integer|Double
    // Type 7 keeps the rate's amount. It opens on 45.5, which is "Normal" at index 1. Picking
    // index 2 ("Nacht", 62) stores only ovvValueDouble, giving "||62.0".
    QTest::newRow("rate as amount") << 7 << 1 << "NULL, NULL, 45.5"
                                    << QStringList{"", "Normal (45.50)", "Nacht (62.00)"} << 1 << 2 << "||62.0";
    QTest::newRow("rate as name") << 1 << 1 << "NULL, NULL, NULL"
                                  << QStringList{"", "Normal (45.50)", "Nacht (62.00)"} << 0 << 1 << "Normal||";
    QTest::newRow("plan as name") << 1 << 2 << "'Täglich', NULL, NULL"
                                  << QStringList{"", "Täglich", "Wöchentlich"} << 1 << 2 << "Wöchentlich||";
    QTest::newRow("plan as count") << 3 << 2 << "NULL, NULL, NULL"
                                   << QStringList{"", "Täglich (260)", "Wöchentlich (52)"} << 0 << 1 << "|260|";
    // The count 52 preselects "Wöchentlich (52)" at index 2. Picking the empty entry at index 0
    // clears all three columns, giving "||".
    QTest::newRow("count cleared") << 3 << 2 << "NULL, 52, NULL"
                                   << QStringList{"", "Täglich (260)", "Wöchentlich (52)"} << 2 << 0 << "||";
    // Without a selection type the preset and pick values are not used. The driver types "frei"
    // into the line edit, and that text is stored as the string value.
    QTest::newRow("no selection type") << 1 << 0 << "NULL, NULL, NULL" << QStringList() << -1 << -1 << "frei||";
  }
  void ChoiceVariables()
  {
    QFETCH(int, type);
    QFETCH(int, funktion);
    QFETCH(QString, before);
    QFETCH(QStringList, items);
    QFETCH(int, preset);
    QFETCH(int, pick);
    QFETCH(QString, stored);
    // The data tag with its spaces turned into dashes names the file, for example
    // "choice-rate-as-amount.qldb", so every data row starts from its own database.
    const QString File = QuoteTest::NewQuoteDatabase(
        QStringLiteral("calc-window"),
        QStringLiteral("choice-%1.qldb").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    QVERIFY(!File.isEmpty());
    // The three .arg() calls fill %1, %2 and %3 in order. "before" supplies all three value
    // columns at once, for example "NULL, 52, NULL".
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = 'variablen-aktiv=1' "
                                               "WHERE ObjektVertragID = 12; "
                                               "INSERT INTO tObjektVertragStundensatz (ovsID, ovsFkObjektVertrag, "
                                               "ovsBezeichnung, ovsStundensatz, ovsTyp) VALUES (92, 12, 'Nacht', "
                                               "62, 0); "
                                               "INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvKategorie, "
                                               "ovvBezeichnung, ovvDatentyp, ovvFunktion, ovvFkObjektVertrag, "
                                               "ovvValueString, ovvValueInteger, ovvValueDouble) VALUES (921, 'Wahl', "
                                               "'Auswahl', 'Gewählt', %1, %2, 12, %3);")
                                    .arg(type)
                                    .arg(funktion)
                                    .arg(before)),
             QString());
    // The real task dialog, as the program shows it.
    TbfwTaskDialogHandler Dialogs;
    // Puts the previous message handler back when the test function returns. This includes an
    // early return from a failing QVERIFY, so later tests never get the task dialog handler.
    struct TRestore
    {
      TbfwMessageHandler *Previous;
      ~TRestore() { bfwSetMessageHandler(Previous); }
    } Restore{bfwSetMessageHandler(&Dialogs)};
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    W->Controller().SwitchView(pgiAllgemein);
    TOfferteDetails *D = W->pagesDetails;
    // The entry exists only because the UPDATE above set 'variablen-aktiv=1'.
    const QList<QListWidgetItem *> Entry = W->lvDetails->findItems(QStringLiteral("Variablen"), Qt::MatchExactly);
    QCOMPARE(Entry.size(), 1);
    Entry.first()->setSelected(true);
    QTableView *G = D->gridVariableView;
    QTRY_VERIFY(G->isVisible());
    QModelIndex Row;
    // Stops at the first row labelled "Gewählt".
    for (int r = 0; r < G->model()->rowCount() && !Row.isValid(); ++r)
      if (G->model()->index(r, 0).data().toString() == QStringLiteral("Gewählt"))
        Row = G->model()->index(r, 0);
    QVERIFY(Row.isValid());
    QStringList Shown, Messages;
    // -2 is a value no combo reports, so the variable still holds -2 if no combo was ever seen.
    int Current = -2;
    bool LineEdit = false;
    QTimer Driver;
    // Every 10 ms the timer looks for a modal TTaskDialog. A dialog without an input widget is a
    // message: its text is recorded and it is rejected. For a combo, the items and current index
    // are recorded and the pick is set; for a line edit, "frei" is typed. Either way, OK is then
    // clicked.
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *T = qobject_cast<TTaskDialog *>(QApplication::activeModalWidget());
      if (!T)
        return;
      if (!T->InputWidget()) {
        Messages << T->ContentLabel()->text();
        T->reject();
        return;
      }
      if (auto *C = qobject_cast<QComboBox *>(T->InputWidget())) {
        for (int i = 0; i < C->count(); ++i)
          Shown << C->itemText(i);
        Current = C->currentIndex();
        C->setCurrentIndex(pick);
      } else if (auto *E = qobject_cast<QLineEdit *>(T->InputWidget())) {
        LineEdit = true;
        E->setText(QStringLiteral("frei"));
      }
      T->ButtonByResult(mrOk)->click();
    });
    Driver.start(10);
    G->scrollTo(Row);
    const QPoint At = G->visualRect(Row).center();
    QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, At);
    // The double click opens the editing dialog. The timer fires from that dialog's own event
    // loop, so it is answered before mouseDClick returns.
    QTest::mouseDClick(G->viewport(), Qt::LeftButton, {}, At);
    Driver.stop();
    QCOMPARE(Messages, QStringList());
    QCOMPARE(Shown, items);
    if (items.isEmpty())
      QVERIFY(LineEdit);
    else
      QCOMPARE(Current, preset);
    // Shows the three value columns as "String|Integer|Double", with NULL as empty, matching the
    // "stored" column.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT ifnull(ovvValueString, '') || '|' || ifnull(ovvValueInteger, '') "
                                               "|| '|' || ifnull(ovvValueDouble, '') FROM tObjektVertragVariable "
                                               "WHERE ovvID = 921;"))
                 .trimmed(),
             stored);
    W->Controller().SetModifications(0);
    W->close();
    QTRY_VERIFY(!W);
  }

  // Quote 14 names a floor type only for some guideline letters. Columns are found by field name,
  // and any field without a column fails the check below.
  void GuidelineColumnsByLetters()
  {
    const QString File = NewCalcDatabase(QStringLiteral("letters.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(14), 0);
    TOffertePageReinigungsgruppen *P = W->PageReinigungsgruppen();
    // Columns are shown or hidden by Refresh, so it runs before any column is checked.
    P->Refresh();
    QTableView *G = P->gvReinigungsgruppen;
    const int A = P->ColumnOfField(QStringLiteral("orgRichtleistungBelag1"));
    const int C = P->ColumnOfField(QStringLiteral("orgRichtleistungBelag3"));
    const int CB = P->ColumnOfField(QStringLiteral("orgRichtleistungBelag3B"));
    const int AB = P->ColumnOfField(QStringLiteral("orgRichtleistungBelag1B"));
    QVERIFY(A >= 0 && C >= 0 && CB >= 0 && AB >= 0);
    QVERIFY(!G->isColumnHidden(A));
    // The header shows the name of the floor type rather than the letter.
    QCOMPARE(G->model()->headerData(A, Qt::Horizontal).toString(), QStringLiteral("Teppich"));
    // "RL C" and its twin hide for the blank Belagstyp3; the band is off.
    QVERIFY(G->isColumnHidden(C));
    QVERIFY(G->isColumnHidden(CB));
    QVERIFY(G->isColumnHidden(AB));
    W->close();
    QTRY_VERIFY(!W);
  }
};

TRALO_TEST(CalculationWindow)
#include "tst_CalculationWindow.moc"
