// The browse dialog over a real calculation database: searching with "*",
// money columns, apostrophes, a UNION (also through unixODBC with the
// SQLite ODBC driver), a broken statement, Cancel, OK and dataset mode.
// Every statement the connection ran is read back through sqlite3_trace_v2:
// none holds a search text.
#include "LookupFixture.h"
#include "database/uSIQuery.h"
#include "database/ui/uDBBrowser.h"
#include "framework/ubfwMessages.h"
#include "platform/sql/sqlODBC.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Drives TDBBrowser from a scripted callback: each test sets the statement, column list and data
// source, and Run hooks OnDialogCreated so that, once the TBrowse is up, it types the search,
// waits for the delayed refresh, records rows, statement and title in a TSeen, moves down and
// presses OK or Cancel. Execute then returns and the test checks ResultID and ResultRecord. The
// fixture F opens one database in initTestCase and is shared by every test, so the statements it
// records pile up over the whole run. Qt runs test slots in declaration order, which is why the
// statement check comes last.
const QString KPersons = QStringLiteral("SELECT PersonID, Name, PLZOrt FROM tPerson WHERE PersonID > 10 ORDER BY Name");
const QString KPrices = QStringLiteral("SELECT orztID, orztBezeichnung, orztEinzelpreis FROM tObjektVertragRaumZusatzTyp "
                                       "WHERE orztFkArt = 1 ORDER BY orztBezeichnung");
// The two parts select IDs 11 to 13 and IDs above 14, and the ORDER BY sorts the whole union.
// Müller has ID 14, so it falls in neither part. A search for "M" must therefore yield Meier,
// Mueller and Mutter, but never Müller.
const QString KUnion = QStringLiteral("SELECT PersonID, Name FROM tPerson WHERE PersonID BETWEEN 11 AND 13 "
                                      "UNION SELECT PersonID, Name FROM tPerson WHERE PersonID > 14 ORDER BY Name");

// What a scripted run of the dialog saw.
struct TSeen
{
  QStringList Rows; // the second column of the rows shown after the search
  QString SQL;      // the statement of that search
  // Whether the search edit was visible when the script started; dataset mode expects it hidden.
  bool SearchVisible = false;
  // Whether the dialog was still visible after the search ran; a failing statement must not close
  // it.
  bool OpenAfterSearch = false;
  // Taken right after typing, before the refresh timer has fired.
  QString Title;
};

// Collects the display text of one column for every row of the grid's model; a grid without a
// model gives an empty list.
QStringList Column(const QTableView *AGrid, int AColumn)
{
  QStringList r;
  const QAbstractItemModel *m = AGrid->model();
  for (int i = 0; m && i < m->rowCount(); ++i)
    r << m->index(i, AColumn).data().toString();
  return r;
}

// Runs the browser; once the dialog is up, types ASearch into the search
// edit (through the 300 ms timer), notes what it sees, moves AMoveDown rows
// and presses OK or Cancel.
bool Run(TDBBrowser &B, const QString &ASearch, TSeen &ASeen, bool AOK = true, int AMoveDown = 0)
{
  // The dialog is not yet running its modal loop here. The zero-delay timer, with d as context,
  // defers the script until that loop runs and drops it if the dialog is destroyed first. ASeen is
  // captured by reference, which holds because Execute blocks until the script has pressed a
  // button.
  B.OnDialogCreated = [&](TBrowserDialog &ADialog) {
    auto *d = qobject_cast<TBrowse *>(&ADialog);
    QTimer::singleShot(0, d, [d, &ASeen, ASearch, AOK, AMoveDown] {
      ASeen.SearchVisible = d->eAuswahl->isVisible();
      if (!ASearch.isEmpty()) {
        // Letters are sent with the upper-case key code but the original character as text, so the
        // edit receives "ü" or "m" as typed. Other characters use their own code as the key.
        for (const QChar c : ASearch)
          QTest::sendKeyEvent(QTest::Click, d->eAuswahl, c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key(c.unicode()),
                              QString(c), Qt::NoModifier);
        ASeen.Title = d->windowTitle();
        // The result of qWaitFor is not checked: after 5 s the script records whatever the grid
        // shows at that moment.
        QTest::qWaitFor([d] { return !d->timerActualize->isActive(); }, 5000);
      }
      ASeen.OpenAfterSearch = d->isVisible();
      ASeen.Rows = Column(d->gridData, 0);
      ASeen.SQL = d->LastSQL();
      // Down goes to the edit while it is visible, otherwise to the grid, because dataset mode
      // hides the edit.
      for (int i = 0; i < AMoveDown; ++i)
        QTest::keyClick(d->eAuswahl->isVisible() ? static_cast<QWidget *>(d->eAuswahl) : d->gridData,
                        Qt::Key_Down);
      (AOK ? d->btnOK : d->btnAbbrechen)->click();
    });
  };
  // The tests expect true after OK and false after Cancel or when no dialog is made.
  return B.Execute();
}

} // namespace

class DBBrowser : public QObject
{
  Q_OBJECT

  LookupTest::TLookupFixture F;

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY2(F.Open(QStringLiteral("browser.qldb")), qPrintable(F.LastError));
  }

  // Runs before each test and puts TBrowse back, because noDialogClassNoDialog registers an empty
  // dialog class.
  void init() { RegisterBrowserDialog<TBrowse>(); }

  void noDialogClassNoDialog()
  {
    // With an empty class, Execute must fail without showing a single question.
    RegisterBrowserDialog(TBrowserDialogClass());
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = KPersons;
    TbfwRecordingMessageHandler messages;
    QVERIFY(!b.Execute());
    QVERIFY(messages.Questions.isEmpty());
  }

  // Each row gives the statement, the column list (separated by ";" or ","), the typed text, the
  // rows expected in grid column 0, and a fragment the executed statement must contain. An empty
  // fragment is contained in any statement.
  void search_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("condition");
    QTest::newRow("abc* with WHERE and ORDER BY")
        << KPrices << "orztBezeichnung;orztEinzelpreis" << "abc*" << QStringList{"Abc-Reinigung"}
        << "WHERE (  orztFkArt = 1 ) AND (orztBezeichnung LIKE :search) ORDER BY";
    // A text that reads as a number adds an equality on the money column through :searchnum. The
    // text still goes into LIKE on the text column.
    QTest::newRow("money column, a number") << KPrices << "orztBezeichnung;orztEinzelpreis" << "1'250.50"
                                            << QStringList{"Abc-Reinigung", "Fenster innen"}
                                            << "(orztBezeichnung LIKE :search OR orztEinzelpreis = :searchnum)";
    // The money column is listed first but left out of the condition, because "abc" is not a
    // number.
    QTest::newRow("money column, no number") << KPrices << "orztEinzelpreis,orztBezeichnung" << "abc"
                                             << QStringList{"Abc-Reinigung"} << "AND (orztBezeichnung LIKE :search)";
    QTest::newRow("apostrophe") << KPersons << "Name;PLZOrt" << "O'B" << QStringList{"O'Brien"}
                                << "(Name LIKE :search OR PLZOrt LIKE :search)";
    // A typed "%" stays a wildcard, so "%ll" matches both spellings of the name.
    QTest::newRow("percent as a wildcard") << KPersons << "Name" << "%ll" << QStringList{"Mueller", "Müller"}
                                           << "(Name LIKE :search)";
    // The expected rows require the umlaut in "zü" to match regardless of case.
    QTest::newRow("place, umlaut without case") << KPersons << "Name;PLZOrt" << "8000 zü"
                                                << QStringList{"100% Sauber", "Müller"} << "PLZOrt LIKE :search";
    QTest::newRow("union: rows from both parts") << KUnion << "Name" << "M" << QStringList{"Meier", "Mueller", "Mutter"}
                                                 << "UNION";
    // The statement's own order: the column's NOCASE puts "ü" after "t".
    QTest::newRow("no search text") << KPersons << "Name" << ""
                                    << QStringList{"100% Sauber", "Meier", "Mueller", "Mutter", "Müller", "O'Brien"}
                                    << "";
  }

  void search()
  {
    QFETCH(QString, sql);
    QFETCH(QString, columns);
    QFETCH(QString, search);
    QFETCH(QString, condition);
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = sql;
    b.Columns = columns;
    b.Caption = QStringLiteral("Suche");
    TSeen seen;
    QVERIFY(Run(b, search, seen));
    QVERIFY(seen.SearchVisible);
    // The first column shown is the first name of the column list.
    const bool bezeichnungFirst = columns.startsWith(QLatin1String("orztBezeichnung")) ||
                                  columns.startsWith(QLatin1String("Name"));
    // Grid column 0 shows the first listed column. For "orztEinzelpreis,orztBezeichnung" that is
    // the price, so the names are not compared.
    if (bezeichnungFirst)
      QTEST(seen.Rows, "rows");
    QVERIFY2(seen.SQL.contains(condition), qPrintable(seen.SQL));
    // With a search, the title is the typed text followed by " - Suche" from Caption. Without one,
    // the statement must run exactly as given.
    if (!search.isEmpty())
      QCOMPARE(seen.Title, search + QStringLiteral(" - Suche"));
    else
      QCOMPARE(seen.SQL, sql);
    QVERIFY(!b.ResultID.isEmpty());
    // The record's first name is the statement's first selected column, the ID, even though
    // Columns does not list it.
    QCOMPARE(b.ResultRecord.Names(0), sql.contains(QLatin1String("orztID")) ? QStringLiteral("orztID")
                                                                           : QStringLiteral("PersonID"));
  }

  void okReturnsTheRow()
  {
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = KPersons;
    b.Columns = QStringLiteral("Name,PLZOrt");
    TSeen seen;
    // "m" gives Meier, Mueller, Mutter, Müller. Two Down presses from Meier land on Mutter, whose
    // ID is 15.
    QVERIFY(Run(b, QStringLiteral("m"), seen, true, 2)); // Meier, Mueller, Mutter, Müller
    QCOMPARE(b.ResultID, QStringLiteral("15"));
    // The record holds all three selected columns, not only the two listed in Columns.
    QCOMPARE(b.ResultRecord.Count(), 3);
    QCOMPARE(b.ResultRecord.Values(QStringLiteral("Name")), QStringLiteral("Mutter"));
    QCOMPARE(b.ResultRecord.Values(QStringLiteral("PLZOrt")), QStringLiteral("6000 Luzern"));
  }

  void emptyValuesStayInTheRecord()
  {
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = QStringLiteral("SELECT PersonID, Vorname FROM tPerson WHERE PersonID = 13");
    TSeen seen;
    QVERIFY(Run(b, QString(), seen));
    // An empty Vorname stays in the record as "Vorname=" instead of being dropped.
    QCOMPARE(b.ResultRecord.Items(), (QStringList{QStringLiteral("PersonID=13"), QStringLiteral("Vorname=")}));
  }

  void cancelLeavesNoResult()
  {
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = KPersons;
    // Stale values are set beforehand so the test can show that Cancel clears both the ID and the
    // record.
    b.ResultID = QStringLiteral("alt");
    b.ResultRecord.Add(QStringLiteral("alt=1"));
    TSeen seen;
    QVERIFY(!Run(b, QStringLiteral("Mü"), seen, false));
    QCOMPARE(b.ResultID, QString());
    QCOMPARE(b.ResultRecord.Count(), 0);
  }

  void brokenStatementKeepsTheDialogOpen()
  {
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = QStringLiteral("SELECT Name FROM tGibtsNicht");
    b.Columns = QStringLiteral("Name");
    TbfwRecordingMessageHandler messages;
    TSeen seen;
    // The search text carries an apostrophe and runs against a missing table. Both the start and
    // the search must fail without closing the dialog.
    QVERIFY(!Run(b, QStringLiteral("Xq'Mark"), seen, false));
    QVERIFY(seen.OpenAfterSearch);
    QVERIFY(seen.Rows.isEmpty());
    // Once at the start, once for the search.
    QCOMPARE(messages.Questions.size(), 2);
    // The second question is an error that carries SQLite's own message.
    QCOMPARE(messages.Questions[1].DlgType, mtError);
    QVERIFY2(messages.Questions[1].Content.contains(QStringLiteral("no such table: tGibtsNicht")),
             qPrintable(messages.Questions[1].Content));
  }

  void typingInTheGridSearches()
  {
    TDBBrowser b;
    b.Datamodule = &F.Data;
    b.SQL = KPersons;
    b.Columns = QStringLiteral("Name");
    QString panel, search;
    bool panelShown = false, panelHiddenLater = false;
    QStringList rows;
    b.OnDialogCreated = [&](TBrowserDialog &ADialog) {
      auto *d = qobject_cast<TBrowse *>(&ADialog);
      QTimer::singleShot(0, d, [&, d] {
        d->gridData->setFocus();
        // The keys go to the grid, not the edit. They collect in panKey, shown as " Mü ", and are
        // copied into the search edit.
        QTest::sendKeyEvent(QTest::Click, d->gridData, Qt::Key_M, QStringLiteral("M"), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, d->gridData, Qt::Key_Udiaeresis, QStringLiteral("ü"), Qt::NoModifier);
        panelShown = d->panKey->isVisible();
        panel = d->panKey->text();
        search = d->eAuswahl->text();
        // Waits for both the refresh timer and tmKey, after which the key panel must be hidden
        // again.
        QTest::qWaitFor([d] { return !d->timerActualize->isActive() && !d->tmKey->isActive(); }, 5000);
        panelHiddenLater = !d->panKey->isVisible();
        rows = Column(d->gridData, 0);
        // A double click on a row confirms.
        const QModelIndex first = d->gridData->model()->index(0, 0);
        QWidget *viewport = d->gridData->viewport();
        const QPoint at = d->gridData->visualRect(first).center();
        // The single click selects the first row, then the double click confirms it. The test
        // expects Müller, ID 14.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
      });
    };
    QVERIFY(b.Execute());
    QVERIFY(panelShown);
    QCOMPARE(panel, QStringLiteral(" Mü "));
    QCOMPARE(search, QStringLiteral("Mü"));
    QVERIFY(panelHiddenLater);
    QCOMPARE(rows, QStringList{QStringLiteral("Müller")});
    QCOMPARE(b.ResultID, QStringLiteral("14"));
  }

  void datasetMode()
  {
    // A dataset on the same statement, set to record 3, with its Name remembered so the test can
    // show the browser restores both.
    auto q = F.Data.CreateQuery(KPersons);
    q->SetRecNo(3);
    const QString before = q->FieldByName(QStringLiteral("Name")).AsString();
    TDBBrowser b;
    // With Datasource instead of SQL, the search edit is hidden and the grid shows all 6 rows.
    // Four Down presses from the first row reach the fifth row, Müller.
    b.Datasource = q.get();
    b.Columns = QStringLiteral("Name");
    TSeen seen;
    QVERIFY(Run(b, QString(), seen, true, 4));
    QVERIFY(!seen.SearchVisible);
    QCOMPARE(seen.Rows.size(), 6);
    QCOMPARE(b.ResultID, QStringLiteral("14")); // the fifth row: Müller
    QCOMPARE(q->RecNo(), 3);
    QCOMPARE(q->FieldByName(QStringLiteral("Name")).AsString(), before);
  }

  void unionThroughODBC()
  {
    // The same database file through the SQLite ODBC driver: the own query
    // rewrites the named values, which the UNION holds twice.
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    TODBCConnection db;
    QVERIFY2(db.Open(ODBCTest::SQLiteConnectionString(F.Data.DatabaseFile())), qPrintable(db.LastErrorMsg()));
    // The connection comes from the current query pool, as the dialog is
    // made with it.
    TSIQueries pool;
    // No Datamodule is set. The pool must stay alive until Execute returns, which the enclosing
    // scope ensures.
    pool.SetConnection(&db);
    TDBBrowser b;
    b.SQL = KUnion;
    b.Columns = QStringLiteral("Name");
    TSeen seen;
    QVERIFY(Run(b, QStringLiteral("M"), seen));
    QCOMPARE(seen.Rows, (QStringList{QStringLiteral("Meier"), QStringLiteral("Mueller"), QStringLiteral("Mutter")}));
    // Both parts of the UNION carry :search, and both must survive the ODBC query's rewriting of
    // the named values.
    QCOMPARE(seen.SQL.count(QLatin1String(":search")), 2);
    // OK is pressed on the first row without moving, so the result is Meier, ID 12.
    QCOMPARE(b.ResultID, QStringLiteral("12"));
  }

  // Last: no search text became SQL text.
  void searchTextsNeverInStatements()
  {
    QVERIFY(F.Statements.size() > 10);
    // These are the texts typed in earlier tests. The first recorded statement holding any of them
    // is returned and printed on failure.
    const QString found = F.StatementHolding({QStringLiteral("abc"), QStringLiteral("1'250"), QStringLiteral("O'B"),
                                              QStringLiteral("Xq'Mark"), QStringLiteral("zü"), QStringLiteral("Mü")});
    QVERIFY2(found.isEmpty(), qPrintable(found));
  }
};

TRALO_TEST(DBBrowser)
#include "tst_DBBrowser.moc"
