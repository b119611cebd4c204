// The pages "Bodenbeläge", "Dispositionspläne" and "Ressourcen" in the real
// window, offscreen: the fixture's quote 12 opens, each page shows that
// contract's rows with their names; a floor covering is added, typed and
// deleted through the entry commands, a plan and a resource are edited in
// their dialogs on a double click; what is stored is read back by sqlite3.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgRessource.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/uOfferteEintrag.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageBodenbelag.h"
#include "mainwindow/ui/uOffertePageDispositionsplan.h"
#include "mainwindow/ui/uOffertePageRessourcen.h"
#include "platform/data/dataMemTable.h"
#include "platform/widgets/wdgGrid.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

using namespace OfferteTest;

namespace {

// A fresh fixture database (quote.sql and quote-tables.sql) named AName,
// the window started on it and quote 12 open; the window is closed at the
// end. Messages are recorded from the start.
struct TQuoteWindow
{
  // Constructed before the other members, so messages from building the fixture and starting the
  // window are already recorded.
  TbfwRecordingMessageHandler Messages;
  // The fixture file's path. It stays empty if building the database failed, and then no window is
  // started.
  QString File;
  // A QPointer, so the destructor and Ready can tell whether the window has already been
  // destroyed.
  QPointer<TChldOfferteUH> W;

  explicit TQuoteWindow(const QString &AName)
  {
    File = QuoteTest::AddFixture(QuoteTest::NewQuoteDatabase(QStringLiteral("quote-tables"), AName),
                                 QStringLiteral("quote-tables.sql"));
    // Without a file the window stays null, Ready reports false and each test fails at its first
    // check.
    if (File.isEmpty())
      return;
    W = StartWindow(File);
    // Quote 12 is opened only if the database is open within 20 s; otherwise Ready fails on the
    // loaded session or the contract id.
    if (QTest::qWaitFor([this] { return W->Controller().OpenState() == osDB; }, 20000))
      W->Session().OpenQuote(12);
  }
  ~TQuoteWindow()
  {
    // If the window has not gone away within 10 s it is deleted directly, so no window leaks into
    // the next test. A null pointer satisfies the wait at once.
    if (W)
      W->close();
    if (!QTest::qWaitFor([this] { return W.isNull(); }, 10000))
      delete W;
  }
  // True only if the window is alive, the session is loaded and the controller stands on contract
  // 12. Every test checks this first.
  bool Ready() const { return W && W->Session().Loaded() && W->Controller().ObjektVertragID() == 12; }
};

// The page's grid content, shown by its view command.
TOfferteGridPage *ShowPage(TChldOfferteUH *W, int APage)
{
  // Returns null if the page has no enabled view command, if the page does not become current
  // within 5 s, or if its content is not a TOfferteGridPage.
  QAction *View = W->Action(OffertePageViewCommand(APage));
  if (!View || !View->isEnabled())
    return nullptr;
  View->trigger();
  if (!QTest::qWaitFor([W, APage] { return W->pcMain->currentWidget() == W->Page(APage); }, 5000))
    return nullptr;
  return qobject_cast<TOfferteGridPage *>(W->Page(APage)->Content());
}

// The texts of one column, top down, joined by ",".
QString ColumnTexts(const TOfferteGridPage *P, const QString &AField)
{
  // Rows are read in model order. For the two floor coverings of the fixture the result is
  // "Teppich,Linoleum".
  QStringList Texts;
  for (int r = 0; r < P->Grid()->model()->rowCount(); ++r)
    Texts << P->CellText(r, AField);
  return Texts.join(QLatin1Char(','));
}

QString Headers(const QTableView *AGrid)
{
  // Hidden columns are skipped, so a key column hidden in the grid does not appear; the visible
  // headers are joined by "|".
  QStringList Texts;
  for (int c = 0; c < AGrid->model()->columnCount(); ++c)
    if (!AGrid->isColumnHidden(c))
      Texts << AGrid->model()->headerData(c, Qt::Horizontal).toString();
  return Texts.join(QLatin1Char('|'));
}

// The editor open in the grid, and the field of its column.
QLineEdit *OpenEditor(const TOfferteGridPage *P)
{
  // Returns null when no editor is open or when the open editor is not a QLineEdit.
  return qobject_cast<QLineEdit *>(GridDelegate(P->Grid())->ActiveEditor());
}

} // namespace

class QuoteTablesWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  // Clears the command-line arguments after each test, so the next start does not see them.
  void cleanup() { SetArguments({}); }

  void pagesShowTheQuotesRows_data()
  {
    // Each row gives the page, the grid's object name, its visible headers and two columns with
    // their expected texts in row order. Types are shown by their names, not by their ids.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("typeField");
    QTest::addColumn<QString>("types");
    QTest::newRow("bodenbelaege") << int(pgiSdBodenbelag) << "gvBodenbelag" << "Bezeichnung|Code|Nr|Belagstyp"
                                  << "obtBezeichnung" << "Teppich,Linoleum" << "obtFkBelagstyp" << "Textil,Hartbelag";
    // For the plans, the names and the intervals differ: the plan named "Täglich" has the interval
    // "Wöchentlich".
    QTest::newRow("dispositionsplaene")
        << int(pgiSdDisposition) << "gvDispositionsplan"
        << "Code|Bezeichnung|Intervall|pro Woche|pro Monat|pro Jahr"
        << "Bezeichnung" << "Täglich,Wöchentlich,Monatlich" << "Intervall" << "Wöchentlich,Wöchentlich,Monatlich";
    QTest::newRow("ressourcen") << int(pgiRessourcen) << "gvRessourcen"
                                << "Code|Bezeichnung|Typ|Richtleistung m²/h|Aufwand MR (Min.)|Amortisation/Jahr|"
                                   "Jahre|Wartung/Jahr|Verbrauch/1'000 m²|Produkt"
                                << "resBezeichnung" << "Staubsauger,Reinigungsmittel" << "resFkTyp" << "Maschine,Chemie";
  }
  void pagesShowTheQuotesRows()
  {
    QFETCH(int, page);
    QFETCH(QString, grid);
    QFETCH(QString, headers);
    QFETCH(QString, nameField);
    QFETCH(QString, names);
    QFETCH(QString, typeField);
    QFETCH(QString, types);
    TQuoteWindow Q(QStringLiteral("rows.qldb"));
    QVERIFY(Q.Ready());
    TOfferteGridPage *P = ShowPage(Q.W, page);
    QVERIFY(P);
    QCOMPARE(P->Grid()->objectName(), grid);
    // The grid must also be registered with the page, not only set as its content.
    QVERIFY(Q.W->Page(page)->Grids().contains(P->Grid()));
    QTRY_VERIFY(P->Grid()->isVisible());
    // Contract 12's rows only; no key column.
    QCOMPARE(Headers(P->Grid()), headers);
    QCOMPARE(ColumnTexts(P, nameField), names);
    QCOMPARE(ColumnTexts(P, typeField), types);
    // The first row is focused.
    QCOMPARE(P->Grid()->currentIndex().row(), 0);
    TraloTest::Keep(Q.W, QStringLiteral("seite-") + QString::fromLatin1(QTest::currentDataTag()));

    // A quote read again is shown again.
    QVERIFY(Q.W->Session().LoadRecord());
    QVERIFY(P->Grid()->model());
    QCOMPARE(ColumnTexts(P, nameField), names);

    // Closing the quote empties the page.
    Q.W->Session().CloseQuote(true);
    QVERIFY(!P->Grid()->model());
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // "Neu" on "Bodenbeläge": a row of type 1 whose name is typed in the grid.
  void newFloorCoveringTypedAndSaved()
  {
    TQuoteWindow Q(QStringLiteral("new.qldb"));
    QVERIFY(Q.Ready());
    TOffertePageBodenbelag *P = Q.W->PageBodenbelag();
    QCOMPARE(ShowPage(Q.W, pgiSdBodenbelag), P);
    QVERIFY(Q.W->Action(QStringLiteral("mbEintragNeu"))->isEnabled());
    // "Neu" appends row index 2 after the fixture's two rows, gives it the type "Textil" and opens
    // the editor in its name cell.
    Q.W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    QLineEdit *E = nullptr;
    QTRY_VERIFY((E = OpenEditor(P)) != nullptr);
    QCOMPARE(P->Grid()->currentIndex().row(), 2);
    QCOMPARE(P->Grid()->currentIndex().column(), P->ColumnOfField(QStringLiteral("obtBezeichnung")));
    QCOMPARE(P->CellText(2, QStringLiteral("obtFkBelagstyp")), QStringLiteral("Textil"));
    QTest::keyClicks(E, QStringLiteral("Granit"));
    QTest::keyClick(E, Qt::Key_Return);
    QTRY_VERIFY(!OpenEditor(P));
    QCOMPARE(P->CellText(2, QStringLiteral("obtBezeichnung")), QStringLiteral("Granit"));
    QVERIFY(Q.W->SaveRecord());
    // The query leaves out fixture rows 31 and 32, so only added rows appear. After the save it
    // finds one row, "Granit", with type id 1.
    const QString Added = QStringLiteral("SELECT group_concat(obtBezeichnung || '|' || obtFkBelagstyp, ',') FROM "
                                         "tObjektVertragBodenbelag WHERE obtFkObjektVertrag = 12 AND obtID NOT IN "
                                         "(31, 32);");
    QCOMPARE(Sqlite3Value(Q.File, Added), QStringLiteral("Granit|1"));

    // Escape in the name of a new row takes the row back; once named it stays.
    Q.W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    QTRY_VERIFY((E = OpenEditor(P)) != nullptr);
    QCOMPARE(P->Grid()->model()->rowCount(), 4);
    QTest::keyClick(E, Qt::Key_Escape);
    QTRY_COMPARE(P->Grid()->model()->rowCount(), 3);
    QCOMPARE(Sqlite3Value(Q.File, Added), QStringLiteral("Granit|1"));
    // In the named row 2, Escape only cancels the edit, and the row stays.
    P->Grid()->setCurrentIndex(P->Grid()->model()->index(2, P->ColumnOfField(QStringLiteral("obtBezeichnung"))));
    P->Grid()->edit(P->Grid()->currentIndex());
    QTRY_VERIFY((E = OpenEditor(P)) != nullptr);
    QTest::keyClick(E, Qt::Key_Escape);
    QTRY_VERIFY(!OpenEditor(P));
    QCOMPARE(P->Grid()->model()->rowCount(), 3);
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // "Löschen" on a floor covering that rooms use: the rooms lose the link,
  // in the file and in the open room book.
  void deletedFloorCoveringLeavesTheRooms()
  {
    TQuoteWindow Q(QStringLiteral("delete.qldb"));
    QVERIFY(Q.Ready());
    // The answer is queued before the question, so the delete confirmation is answered with yes.
    Q.Messages.AddAnswer(mrYes);
    TOffertePageBodenbelag *P = Q.W->PageBodenbelag();
    QCOMPARE(ShowPage(Q.W, pgiSdBodenbelag), P);
    // RowOf gives the grid row whose obtID is 31; a negative value means there is no such row.
    const int Row = P->RowOf(QStringLiteral("obtID"), 31);
    QVERIFY(Row >= 0);
    P->Grid()->setCurrentIndex(P->Grid()->model()->index(Row, 0));
    QVERIFY(Q.W->Action(QStringLiteral("mbEintragLoeschen"))->isEnabled());
    Q.W->Action(QStringLiteral("mbEintragLoeschen"))->trigger();
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QCOMPARE(Q.Messages.Questions.at(0).Content, QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?"));
    QCOMPARE(ColumnTexts(P, QStringLiteral("obtBezeichnung")), QStringLiteral("Linoleum"));
    // Both counts must be 0: the floor covering 31 is gone, and no tArbeitsposition refers to it
    // any more.
    QCOMPARE(Sqlite3Value(Q.File, QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertragBodenbelag WHERE obtID = 31) "
                                               "|| '|' || (SELECT COUNT(*) FROM tArbeitsposition WHERE "
                                               "FkObjektVertragBodenbelag = 31);")),
             QStringLiteral("0|0"));
    // The open session's room table in memory must also hold a null link in every record, not only
    // the file.
    TMemTable &Rooms = Q.W->Session().qRaumdaten();
    const TField &Link = Rooms.FieldByName(QStringLiteral("FkObjektVertragBodenbelag"));
    for (const TBookmark R : Rooms.AllRecords())
      QVERIFY(Rooms.RecordIsNull(R, Link.Index()));
  }

  // A cell edited in the floor-covering grid is stored at once; a new type
  // makes the calculation dirty, a new name does not.
  void floorCoveringEditedInTheGrid_data()
  {
    // A new type is stored as id 2 and marks the calculation dirty. A new name or code stores its
    // text and leaves the calculation clean.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("Belagstyp") << "obtFkBelagstyp" << QVariant(2) << "2" << true;
    QTest::newRow("Bezeichnung") << "obtBezeichnung" << QVariant(QStringLiteral("Nadelfilz")) << "Nadelfilz" << false;
    QTest::newRow("Code") << "obtKurz" << QVariant(QStringLiteral("NF")) << "NF" << false;
  }
  void floorCoveringEditedInTheGrid()
  {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    QFETCH(bool, dirty);
    TQuoteWindow Q(QStringLiteral("edit.qldb"));
    QVERIFY(Q.Ready());
    QVERIFY(!Q.W->Session().CalculationDirty());
    TOffertePageBodenbelag *P = Q.W->PageBodenbelag();
    QCOMPARE(ShowPage(Q.W, pgiSdBodenbelag), P);
    const int Row = P->RowOf(QStringLiteral("obtID"), 31);
    const QModelIndex Cell = P->Grid()->model()->index(Row, P->ColumnOfField(field));
    // The cell must be editable. setData writes straight to the file, as the query right after it
    // shows without any save.
    QVERIFY(Cell.flags() & Qt::ItemIsEditable);
    QVERIFY(P->Grid()->model()->setData(Cell, value));
    QCOMPARE(Sqlite3Value(Q.File, QStringLiteral("SELECT %1 FROM tObjektVertragBodenbelag WHERE obtID = 31;").arg(field)),
             stored);
    // The dirty flag is checked both in the session and in KalkulationDirty of tObjektVertrag,
    // stored as "1" or "0".
    QCOMPARE(Q.W->Session().CalculationDirty(), dirty);
    QCOMPARE(Sqlite3Value(Q.File, QStringLiteral("SELECT KalkulationDirty FROM tObjektVertrag WHERE ObjektVertragID = 12;")),
             dirty ? QStringLiteral("1") : QStringLiteral("0"));
    // After the type change the cell shows the name of type 2, "Hartbelag".
    if (field == QLatin1String("obtFkBelagstyp"))
      QCOMPARE(P->CellText(Row, field), QStringLiteral("Hartbelag"));
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // A double click on a plan or a resource opens its dialog on that row;
  // OK stores what was typed there.
  void doubleClickOpensTheDialog_data()
  {
    // Each row gives the page, the key field and key of the row to open, the name the dialog must
    // show first, and a query that reads the stored name.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("check");
    QTest::newRow("Dispositionsplan") << int(pgiSdDisposition) << "ObjektDispositionsplanID" << 22 << "Wöchentlich"
                                      << "SELECT Bezeichnung FROM tObjektDispositionsplan WHERE "
                                         "ObjektDispositionsplanID = 22;";
    QTest::newRow("Ressource") << int(pgiRessourcen) << "resID" << 52 << "Reinigungsmittel"
                               << "SELECT resBezeichnung FROM tObjektVertragRessource WHERE resID = 52;";
  }
  void doubleClickOpensTheDialog()
  {
    QFETCH(int, page);
    QFETCH(QString, keyField);
    QFETCH(int, key);
    QFETCH(QString, before);
    QFETCH(QString, check);
    TQuoteWindow Q(QStringLiteral("dialog.qldb"));
    QVERIFY(Q.Ready());
    TOfferteGridPage *P = ShowPage(Q.W, page);
    QVERIFY(P);
    QTRY_VERIFY(P->Grid()->isVisible());
    const int Row = P->RowOf(keyField, key);
    QVERIFY(Row > 0);
    // Column 1 of that row is the cell that is clicked.
    const QModelIndex Cell = P->Grid()->model()->index(Row, 1);
    QString Before;
    bool Seen = false;
    // Queued before the double click, because the dialog runs modally and blocks. The lambda waits
    // for the dialog and records whether its class fits the page. It reads the name and replaces
    // it, then clicks OK, or closes the dialog if there is no OK button.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(QApplication::activeModalWidget());
      QWidget *D = QApplication::activeModalWidget();
      auto *Name = D->findChild<QLineEdit *>(QStringLiteral("eBezeichnung"));
      Seen = (qobject_cast<TDlgDispositionsplan *>(D) && page == pgiSdDisposition) ||
             (qobject_cast<TDlgRessource *>(D) && page == pgiRessourcen);
      if (Name) {
        Before = Name->text();
        Name->setText(QStringLiteral("Geändert"));
      }
      if (auto *Ok = D->findChild<QPushButton *>(QStringLiteral("btnOK")))
        Ok->click();
      else
        D->close();
    });
    const QRect Rect = P->Grid()->visualRect(Cell);
    // A single click first makes the cell current, and the double click then opens the dialog on
    // that row.
    QTest::mouseClick(P->Grid()->viewport(), Qt::LeftButton, {}, Rect.center());
    QTest::mouseDClick(P->Grid()->viewport(), Qt::LeftButton, {}, Rect.center());
    QTRY_VERIFY(Seen);
    QCOMPARE(Before, before);
    // Polled, because storing can finish only after the dialog has returned.
    QTRY_COMPARE(Sqlite3Value(Q.File, check), QStringLiteral("Geändert"));
    QCOMPARE(P->CellText(Row, page == pgiRessourcen ? QStringLiteral("resBezeichnung") : QStringLiteral("Bezeichnung")),
             QStringLiteral("Geändert"));
    QVERIFY(Q.Messages.Questions.isEmpty());
  }

  // With "Tabellenerfassung" down, "Neu" on plans and resources stores a
  // row and opens its name in the grid instead of the dialog.
  void newRowInTableEntry_data()
  {
    // Each row gives the page, the grid field holding the name, and a query that reads only the
    // rows added after the fixture's rows.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("check");
    QTest::newRow("Dispositionsplan") << int(pgiSdDisposition) << "Bezeichnung"
                                      << "SELECT Bezeichnung FROM tObjektDispositionsplan WHERE FkObjektVertrag = 12 "
                                         "AND ObjektDispositionsplanID NOT IN (21, 22, 23);";
    QTest::newRow("Ressource") << int(pgiRessourcen) << "resBezeichnung"
                               << "SELECT resBezeichnung || '|' || resFkStatus FROM tObjektVertragRessource WHERE "
                                  "resFkObjektVertrag = 12 AND resID NOT IN (51, 52);";
  }
  void newRowInTableEntry()
  {
    QFETCH(int, page);
    QFETCH(QString, nameField);
    QFETCH(QString, check);
    TQuoteWindow Q(QStringLiteral("table-entry.qldb"));
    QVERIFY(Q.Ready());
    int Dialogs = 0;
    TOfferteDialoge &D = Q.W->Eintrag().Dialoge();
    // The hooks replace the dialogs that "Neu" would open and count each call. In table entry mode
    // the count must stay 0.
    D.Dispositionsplan = [&](TDataSet &) { return ++Dialogs > 0; };
    D.Ressource = [&](TDataSet &) { return ++Dialogs > 0; };
    // With "mbTabellenErfassung" down, "Neu" adds a row to the grid and opens its name editor
    // straight away.
    Q.W->Controller().Commands().SetDown(QStringLiteral("mbTabellenErfassung"), true);
    TOfferteGridPage *P = ShowPage(Q.W, page);
    QVERIFY(P);
    const int Rows = P->Grid()->model()->rowCount();
    Q.W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    QLineEdit *E = nullptr;
    QTRY_VERIFY((E = OpenEditor(P)) != nullptr);
    QCOMPARE(Dialogs, 0);
    QCOMPARE(P->Grid()->model()->rowCount(), Rows + 1);
    QCOMPARE(P->Grid()->currentIndex().column(), P->ColumnOfField(nameField));
    QTest::keyClicks(E, QStringLiteral("Neu erfasst"));
    QTest::keyClick(E, Qt::Key_Return);
    QTRY_VERIFY(Sqlite3Value(Q.File, check).startsWith(QStringLiteral("Neu erfasst")));
    // A new resource is stored with status 0 behind its name.
    if (page == pgiRessourcen)
      QCOMPARE(Sqlite3Value(Q.File, check), QStringLiteral("Neu erfasst|0"));

    // Without it the dialog opens on the new row, which the grid then focuses.
    Q.W->Controller().Commands().SetDown(QStringLiteral("mbTabellenErfassung"), false);
    // This hook writes the name "Im Dialog" into the row it is given, posts the row and reports
    // OK, as the real dialog would on OK.
    const auto Dialog = [&](TDataSet &ARow) {
      ++Dialogs;
      ARow.FieldByName(nameField).SetAsString(QStringLiteral("Im Dialog"));
      ARow.Post();
      return true;
    };
    D.Dispositionsplan = Dialog;
    D.Ressource = Dialog;
    // The current index moves to row 0 first, so the check that the grid focuses the new row can
    // fail if it does not.
    P->Grid()->setCurrentIndex(P->Grid()->model()->index(0, 0));
    Q.W->Action(QStringLiteral("mbEintragNeu"))->trigger();
    QCOMPARE(Dialogs, 1);
    QCOMPARE(P->Grid()->model()->rowCount(), Rows + 2);
    // After the dialog the current row is the new one, showing the name set there, and the row
    // count has grown by two in all.
    QCOMPARE(P->CellText(P->Grid()->currentIndex().row(), nameField), QStringLiteral("Im Dialog"));
    QVERIFY(Q.Messages.Questions.isEmpty());
  }
};

TRALO_TEST(QuoteTablesWindow)
#include "tst_QuoteTablesWindow.moc"
