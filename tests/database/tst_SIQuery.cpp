// The query component and the query pool over ODBC, through the SQLite
// ODBC driver; what they write is read back with the sqlite3 program.
#include "database/uSIQuery.h"
#include "platform/rtl/rtlFormat.h"
#include "platform/sql/sqlODBC.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

class SIQuery : public ODBCTest::TSQLiteFileTest
{
  Q_OBJECT

private Q_SLOTS:
  void init()
  {
    OpenNewFile(QStringLiteral("siquery"));
    // When OpenNewFile has already failed the test, returning skips the schema script, which would
    // otherwise run on a connection that never opened.
    if (QTest::currentTestFailed())
      return;
    // Execute takes the whole script of several statements in one call. The doubled quote stores
    // the name O'Brien. Person 2's NULL Ort, Betrag and Summe are what later tests rely on, such
    // as the UPDATE on Ort IS NULL in poolSharesBySQL.
    QVERIFY(FDB.Execute(QStringLiteral(
        "CREATE TABLE tPerson (PersonID INTEGER PRIMARY KEY, Name VARCHAR(50) NOT NULL, Ort VARCHAR(40), "
        "Betrag DOUBLE, Summe DECIMAL(19,4));"
        "INSERT INTO tPerson VALUES (1, 'Muster', 'Bern', 1234.5, 10.25);"
        "INSERT INTO tPerson VALUES (2, 'O''Brien', NULL, NULL, NULL);"
        "INSERT INTO tPerson VALUES (3, 'Zahner', 'Chur', 7, 1);"
        "CREATE TABLE tAdresse (AdresseID INTEGER PRIMARY KEY, PersonID INTEGER, Strasse VARCHAR(60));"
        "INSERT INTO tAdresse VALUES (1, 1, 'Hauptgasse 1');")));
  }

  // Closing after every test lets the next init open a new file on a closed connection.
  void cleanup() { FDB.Close(); }

  void sqlText()
  {
    TSIQuery q(&FDB);
    QVERIFY(!q.ReadOnly);
    // SetSQL turns the double-quoted literal into a single-quoted one, and CommandText gives the
    // converted text back unchanged.
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson WHERE Ort = \"Bern\""));
    QCOMPARE(q.SQL(), QStringLiteral("SELECT * FROM tPerson WHERE Ort = 'Bern'"));
    QCOMPARE(q.CommandText(), q.SQL());
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    // SetCommandText keeps double quotes as written. As the last check shows, setting it leaves
    // the query closed.
    q.SetCommandText(QStringLiteral("SELECT \"Name\" FROM tPerson"));
    QCOMPARE(q.CommandText(), QStringLiteral("SELECT \"Name\" FROM tPerson"));
    QVERIFY(!q.Active());
  }

  void locateWithApostrophe()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson ORDER BY PersonID"));
    q.Open();
    // Locate compares against the stored text as it is. A doubled apostrophe is not undone, so
    // "O''Brien" finds nothing at the last check.
    QVERIFY(q.Locate(QStringLiteral("Name"), QStringLiteral("O'Brien")));
    QCOMPARE(q.FieldByName(QStringLiteral("PersonID")).AsInteger(), 2);
    // With both options "o'b" matches the start of O'Brien. RecNo counts from 1, so PersonID 2 in
    // this order is record 2.
    QVERIFY(q.Locate(QStringLiteral("Name"), QStringLiteral("o'b"), loCaseInsensitive | loPartialKey));
    QCOMPARE(q.RecNo(), 2);
    QVERIFY(!q.Locate(QStringLiteral("Name"), QStringLiteral("O''Brien")));
  }

  void userTextIsBound()
  {
    // A typed search text goes in as a parameter, quotes and all.
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson WHERE Name LIKE ?"));
    // Params fills the ? placeholders in order. The pattern O'B% reaches the database as a value,
    // so the apostrophe needs no doubling and matches one row.
    q.Params = {QStringLiteral("O'B%")};
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("O'Brien"));
  }

  void defaultFields()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson ORDER BY PersonID"));
    q.Open();
    TField &betrag = q.FieldByName(QStringLiteral("Betrag"));
    // A DOUBLE column comes back as ftFloat and gets the two-decimal defaults. 1234.5 shows as
    // 1'234.50, with the apostrophe as the grouping sign. The text column Name gets no format.
    QCOMPARE(betrag.DataType(), ftFloat);
    QCOMPARE(betrag.DisplayFormat, QStringLiteral("#,0.00;-#,0.00"));
    QCOMPARE(betrag.EditFormat, QStringLiteral("0.00"));
    QCOMPARE(betrag.DisplayText(), QStringLiteral("1'234.50"));
    QVERIFY(q.FieldByName(QStringLiteral("Name")).DisplayFormat.isEmpty());

    // The SQLite driver reports no decimal columns; money fields as SQL
    // Server's driver gives them.
    TSIQuery m;
    // m has no connection, so its fields are added by hand. SetDefaultFields then gives ftBCD the
    // CHF-prefixed format and ftCurrency the plain two-decimal one.
    m.AddField(QStringLiteral("Summe"), ftBCD);
    m.AddField(QStringLiteral("Preis"), ftCurrency);
    m.SetDefaultFields();
    const QString bcd = m.FieldByName(QStringLiteral("Summe")).DisplayFormat;
    QCOMPARE(bcd, QStringLiteral("\"CHF \"#,0.00;\"CHF \"-#,0.00"));
    QCOMPARE(FormatFloat(bcd, 10.25), QStringLiteral("CHF 10.25"));
    // The second section of the format applies to negatives: -1234.5 gives "CHF -1'234.50".
    QCOMPARE(FormatFloat(bcd, -1234.5), QStringLiteral("CHF -1'234.50"));
    QCOMPARE(m.FieldByName(QStringLiteral("Summe")).EditFormat, QStringLiteral("0.00"));
    QCOMPARE(m.FieldByName(QStringLiteral("Preis")).DisplayFormat, QStringLiteral("#,0.00;-#,0.00"));
  }

  void deleteFromJoin()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT p.PersonID, p.Name, a.Strasse FROM tPerson p "
                            "INNER JOIN tAdresse a ON a.PersonID = p.PersonID"));
    q.Open();
    // On a join without a unique table, CanDelete is false and Delete throws. Neither the open
    // result (still 1 row) nor the file (still 3 persons) loses a record.
    QVERIFY(!q.CanDelete());
    try {
      q.Delete();
      QFAIL("no exception");
    } catch (const EDatabaseError &e) {
      QCOMPARE(e.Message(), QStringLiteral("In einem Dataset mit Joins können keine Datensätze gelöscht werden."));
    }
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(Sqlite3(QStringLiteral("SELECT count(*) FROM tPerson")), QStringLiteral("3"));

    // With a unique table the delete goes there.
    QVERIFY(q.UniqueTableName().isEmpty());
    // Naming tPerson as the unique table makes delete possible.
    q.SetUniqueTableName(QStringLiteral("tPerson"));
    QCOMPARE(q.UniqueTableName(), QStringLiteral("tPerson"));
    QVERIFY(q.CanDelete());
    q.Close();
    // Close clears the name again. After the reopen, Delete still removes the current record,
    // person 1, from the file.
    QVERIFY(q.UniqueTableName().isEmpty()); // closed
    q.Open();
    q.Delete();
    QCOMPARE(Sqlite3(QStringLiteral("SELECT group_concat(PersonID) FROM tPerson")), QStringLiteral("2,3"));
  }

  void saveValuesAndRequired()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT PersonID, Name, Ort FROM tPerson ORDER BY PersonID"));
    q.Open();
    q.Next();
    TStringList list;
    list.Add(QStringLiteral("alt=1"));
    // The list's old entry is gone afterwards, so the call replaces the contents. Person 2's NULL
    // Ort adds no line, and lines end in CRLF.
    q.SaveValuesToStringlist(list);
    QCOMPARE(list.Text(), QStringLiteral("PersonID=2\r\nName=O'Brien\r\n"));
    q.FieldByName(QStringLiteral("Name")).Required = false;
    // LoadFieldDefsADO sets Required from the table's NOT NULL columns, so Name becomes required
    // and Ort does not. An unknown table name raises nothing.
    q.LoadFieldDefsADO(QStringLiteral("tPerson"));
    QVERIFY(q.FieldByName(QStringLiteral("Name")).Required);
    QVERIFY(!q.FieldByName(QStringLiteral("Ort")).Required);
    q.LoadFieldDefsADO(QStringLiteral("tGibtEsNicht")); // ignored
  }

  void requeryRepositions()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson ORDER BY PersonID"));
    q.Open();
    q.Last();
    QCOMPARE(q.RecNo(), 3);
    QVERIFY(FDB.Execute(QStringLiteral("UPDATE tPerson SET Ort = ? WHERE PersonID = 3"), {QStringLiteral("Thun")}));
    // Requery keeps RecNo 3 and shows the row's new Ort value.
    q.Requery();
    QCOMPARE(q.RecNo(), 3);
    QCOMPARE(q.FieldByName(QStringLiteral("Ort")).AsString(), QStringLiteral("Thun"));
    // The last record gone: the one before.
    QVERIFY(FDB.Execute(QStringLiteral("DELETE FROM tPerson WHERE PersonID = 3")));
    // With only two rows left, the position falls back to the last remaining record, 2. Controls
    // are enabled again afterwards.
    q.Requery();
    QCOMPARE(q.RecNo(), 2);
    QVERIFY(!q.ControlsDisabled());
  }

  void openWithWaitForm()
  {
    TSIQuery q(&FDB);
    q.SetSQL(QStringLiteral("SELECT * FROM tPerson"));
    q.Title = QStringLiteral("Personen");
    q.Description = QStringLiteral("Personen werden gelesen");
    QString seen;
    // OpenWithWaitForm hands the query to the callback, which sees Title and Description, and
    // leaves the query open.
    q.OpenWithWaitForm([&seen](TSIQuery &AQuery) { seen = AQuery.Title + QLatin1Char('|') + AQuery.Description; });
    QCOMPARE(seen, QStringLiteral("Personen|Personen werden gelesen"));
    QVERIFY(q.Active());
  }

  void poolSharesBySQL()
  {
    TSIQueries pool;
    // Constructing a pool makes it the current one.
    QCOMPARE(TSIQueries::Current(), &pool);
    pool.SetConnection(&FDB);
    int changes = 0;
    pool.OnOpenClose = [&changes](TSIQueries &) { ++changes; };
    // Add with limit 0 opens a shared query. In EntryText the second number is the count of Adds
    // not yet closed, here 1.
    TSIQuery *a = pool.Add(QStringLiteral("SELECT * FROM tPerson"), 0);
    QVERIFY(a->Active());
    QCOMPARE(pool.EntryText(0), QStringLiteral("0 1"));
    a->Last();
    // SQL that differs only in case gets the same query back, moved to its first record, and the
    // count goes to 2. The handler has fired once so far, for the open.
    TSIQuery *b = pool.Add(QStringLiteral("select * from TPERSON"), 0);
    QCOMPARE(b, a);
    QCOMPARE(a->RecNo(), 1); // moved to the first record
    QCOMPARE(pool.Count(), 1);
    QCOMPARE(pool.EntryText(0), QStringLiteral("0 2"));
    QCOMPARE(changes, 1);
    // Closing by text only lowers the count to 1. Closing the object drops the entry, and the
    // handler count reaches 3.
    pool.Close(QStringLiteral("SELECT * FROM tPerson"));
    QCOMPARE(pool.Count(), 1);
    QCOMPARE(pool.EntryText(0), QStringLiteral("0 1"));
    pool.Close(a);
    QCOMPARE(pool.Count(), 0);
    QCOMPARE(changes, 3);

    // Private and limited queries are never shared.
    TSIQuery *p = pool.Add(QStringLiteral("SELECT * FROM tPerson"), true, 0, true, false);
    // A limit of 2 gives a query with two rows. Neither the private query nor the limited one is
    // reused for s, and both show 1 as the first number in EntryText.
    TSIQuery *l = pool.Add(QStringLiteral("SELECT * FROM tPerson"), 2);
    TSIQuery *s = pool.Add(QStringLiteral("SELECT * FROM tPerson"), 0);
    QVERIFY(p != l && l != s && p != s);
    QCOMPARE(l->RecordCount(), 2);
    QCOMPARE(pool.EntryText(0), QStringLiteral("1 1"));
    QCOMPARE(pool.EntryText(1), QStringLiteral("1 1"));
    QCOMPARE(pool.EntryText(2), QStringLiteral("0 1"));
    // Closing by text closes only the shared entry and leaves the two unshared ones.
    pool.Close(QStringLiteral("SELECT * FROM tPerson")); // the shared one
    QCOMPARE(pool.Count(), 2);

    // A closed shared query asked for without opening stays closed.
    TSIQuery *c = pool.Add(QStringLiteral("SELECT Name FROM tPerson"), false, 0, false, false);
    QVERIFY(!c->Active());
    // Asking again returns the same query without opening it.
    QCOMPARE(pool.Add(QStringLiteral("SELECT Name FROM tPerson"), false, 0, false, false), c);
    QVERIFY(!c->Active());

    // Run returns 0 here. Two rows change: person 2 (NULL Ort) and person 1 (Bern).
    QCOMPARE(pool.Run(QStringLiteral("UPDATE tPerson SET Ort = ? WHERE Ort IS NULL OR Ort = ?"),
                      {QStringLiteral("Basel"), QStringLiteral("Bern")}),
             0);
    QCOMPARE(pool.RunAffectedRecords(), 2);
    // GetRecordCount converts double-quoted literals as SetSQL does and also accepts parameters.
    // Count 3 (p, l, c) shows that Run and GetRecordCount add no entries.
    QCOMPARE(pool.GetRecordCount(QStringLiteral("SELECT * FROM tPerson WHERE Ort = \"Basel\"")), 2);
    QCOMPARE(pool.GetRecordCount(QStringLiteral("SELECT * FROM tPerson WHERE Ort = ?"), {QStringLiteral("Chur")}), 1);
    QCOMPARE(pool.Count(), 3);
    pool.CloseAll();
    QCOMPARE(pool.Count(), 0);
  }
};

TRALO_TEST(SIQuery)
#include "tst_SIQuery.moc"
