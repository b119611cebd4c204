// The SQL text helpers: filters put into SELECT statements and the source
// expressions of result columns. Every result is also prepared by the
// sqlite3 command on a small schema, so that a broken statement shows.
#include "database/uSIQuery.h"
#include "platform/sql/sqlSQLite.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

// Each case checks the produced text and also lets sqlite3 compile it on the schema from
// initTestCase.
class SIQuerySQL : public QObject
{
  Q_OBJECT

  QString FFile;

  // Empty when sqlite3 prepares the text, else its message.
  QString PrepareError(const QString &ASQL)
  {
    // The SQL goes in on stdin behind EXPLAIN, so sqlite3 compiles the statement, reporting syntax
    // errors and unknown names, without running it. -bail stops at the first error.
    const SQLiteTest::TSqlite3Run r =
        SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), QStringLiteral("-bail"), FFile},
                               (QStringLiteral("EXPLAIN ") + ASQL + QStringLiteral(";\n")).toUtf8());
    // Success needs both exit code 0 and an empty stderr.
    if (r.Rc == 0 && r.Err.isEmpty())
      return QString();
    // The message carries the failing SQL so a broken row is easy to find.
    return QString::fromUtf8(r.Err).trimmed() + QStringLiteral(" in: ") + ASQL;
  }

private Q_SLOTS:
  void initTestCase()
  {
    FFile = TraloTest::SandboxDir() + QStringLiteral("/siquery-sql.db");
    TSQLiteConnection DB;
    QVERIFY(DB.Open(FFile, sofCreate));
    // Column t.somewhere and the Name/Namex pair in p exist for the whole-word cases, which must
    // still compile.
    QVERIFY(DB.Execute(QStringLiteral("CREATE TABLE t (a INTEGER, b INTEGER, c TEXT, somewhere TEXT);"
                                       "CREATE TABLE u (a INTEGER);"
                                       "CREATE TABLE p (ID INTEGER PRIMARY KEY, Name TEXT, Namex TEXT);")));
  }

  void addSQLFilter_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Without a WHERE the filter is appended as " WHERE (…) ", with the blanks around it.
    QTest::newRow("no where") << "SELECT * FROM t" << "a=1" << 0 << "SELECT * FROM t  WHERE (a=1) ";
    // " ( " goes directly behind WHERE, so the old condition keeps its blanks.
    QTest::newRow("where and order by") << "SELECT * FROM t WHERE b=2 ORDER BY c" << "a=1" << 0
                                        << "SELECT * FROM t WHERE (  b=2 ) AND (a=1) ORDER BY c";
    // Mode 1 joins the filter with OR instead of AND.
    QTest::newRow("or") << "SELECT * FROM t WHERE b=2" << "a=1" << 1 << "SELECT * FROM t WHERE (  b=2 ) OR (a=1) ";
    // The WHERE goes in front of GROUP BY and HAVING.
    QTest::newRow("group by and having")
        << "SELECT b, count(*) FROM t WHERE c > 0 GROUP BY b HAVING count(*) > 1" << "a=1" << 0
        << "SELECT b, count(*) FROM t WHERE (  c > 0 ) AND (a=1) GROUP BY b HAVING count(*) > 1";
    // A WHERE inside parentheses is left alone, and the outer statement gets its own.
    QTest::newRow("subselect") << "SELECT * FROM (SELECT * FROM t WHERE b=2 ORDER BY c) x" << "a=1" << 0
                               << "SELECT * FROM (SELECT * FROM t WHERE b=2 ORDER BY c) x  WHERE (a=1) ";
    // Keywords inside a string literal are not insertion points.
    QTest::newRow("literal") << "SELECT * FROM t WHERE c = 'x ORDER BY y'" << "a=1" << 0
                             << "SELECT * FROM t WHERE (  c = 'x ORDER BY y' ) AND (a=1) ";
    // Each SELECT of a UNION gets the filter, and the parts are joined with CRLF around UNION.
    QTest::newRow("union") << "SELECT a FROM t UNION SELECT a FROM u" << "a=1" << 0
                           << "SELECT a FROM t   WHERE (a=1) \r\n UNION \r\nSELECT a FROM u  WHERE (a=1) ";
    // The found keywords keep their case, while the added AND is upper case.
    QTest::newRow("lower case kept") << "select * from t where b=2 order by c" << "a=1" << 0
                                     << "select * from t where (  b=2 ) AND (a=1) order by c";
    // A name that holds a keyword is no keyword.
    QTest::newRow("somewhere") << "SELECT somewhere FROM t ORDER BY c" << "a=1" << 0
                               << "SELECT somewhere FROM t  WHERE (a=1) ORDER BY c";
    QTest::newRow("somewhere with where") << "SELECT somewhere FROM t WHERE b=2" << "a=1" << 0
                                          << "SELECT somewhere FROM t WHERE (  b=2 ) AND (a=1) ";
    // A filter of blanks only leaves the text as it was, with no trailing blank.
    QTest::newRow("empty filter") << "SELECT * FROM t" << "  " << 0 << "SELECT * FROM t";
    // The line break in front of ORDER BY ends up inside the closing parenthesis, so ORDER BY
    // follows the filter directly.
    QTest::newRow("line breaks") << "SELECT *\r\nFROM t\r\nWHERE b=2\r\nORDER BY c" << "a=1" << 0
                                 << "SELECT *\r\nFROM t\r\nWHERE (  b=2\r\n) AND (a=1) ORDER BY c";
    // "ß" upper-cases to two letters; the insertion points must not move.
    QTest::newRow("ß in the condition") << "SELECT * FROM p WHERE Name = 'Straße' ORDER BY Name" << "Namex = 'A'" << 0
                                       << "SELECT * FROM p WHERE (  Name = 'Straße' ) AND (Namex = 'A') ORDER BY Name";
    QTest::newRow("ß before WHERE") << "SELECT 'Grüße' AS g, Name FROM p WHERE ID > 0" << "Namex = 'A'" << 0
                                   << "SELECT 'Grüße' AS g, Name FROM p WHERE (  ID > 0 ) AND (Namex = 'A') ";
    QTest::newRow("ß without WHERE") << "SELECT 'ßß' AS s FROM p ORDER BY ID" << "Namex = 'A'" << 0
                                    << "SELECT 'ßß' AS s FROM p  WHERE (Namex = 'A') ORDER BY ID";
    QTest::newRow("ß in the filter") << "SELECT * FROM p WHERE ID > 0 ORDER BY Name" << "Name = 'Maß'" << 0
                                    << "SELECT * FROM p WHERE (  ID > 0 ) AND (Name = 'Maß') ORDER BY Name";
    QTest::newRow("ß behind the insertion") << "SELECT * FROM p WHERE ID > 0 ORDER BY Name = 'Maß'" << "ID < 9" << 0
                                           << "SELECT * FROM p WHERE (  ID > 0 ) AND (ID < 9) ORDER BY Name = 'Maß'";
    // The ß in a quoted alias before UNION must not shift the insertion in either part.
    QTest::newRow("ß before UNION") << "SELECT Name AS \"Maß\" FROM p UNION SELECT Name FROM p WHERE ID = 1"
                                   << "Namex = 'A'" << 0
                                   << "SELECT Name AS \"Maß\" FROM p   WHERE (Namex = 'A') \r\n UNION \r\n"
                                      "SELECT Name FROM p WHERE (  ID = 1 ) AND (Namex = 'A') ";
  }

  void addSQLFilter()
  {
    QFETCH(QString, sql);
    QFETCH(QString, filter);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QString result = sql;
    // AddSQLFilter changes its first argument in place.
    AddSQLFilter(result, filter, mode);
    QCOMPARE(result, expected);
    const QString error = PrepareError(result);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  void getSQLColumnSource_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alias of first item") << "SELECT a+b AS Summe, c FROM t" << "Summe" << "a+b";
    // Aliases match regardless of case, and extra blanks after AS are skipped.
    QTest::newRow("alias of later item") << "SELECT c, a+b AS Summe FROM t" << "summe" << "a+b";
    QTest::newRow("alias with two blanks") << "SELECT c, a+b AS  Summe FROM t" << "Summe" << "a+b";
    QTest::newRow("alias of function") << "SELECT c, COALESCE(a, b) AS Wert FROM t" << "Wert" << "COALESCE(a, b)";
    QTest::newRow("distinct") << "SELECT DISTINCT a + b AS Summe FROM t" << "Summe" << "a + b";
    QTest::newRow("subselect") << "SELECT (SELECT max(a) FROM u) AS M, c FROM t" << "M" << "(SELECT max(a) FROM u)";
    // The "name = expression" alias form is recognized too.
    QTest::newRow("server alias") << "SELECT c, Summe = a+b FROM t" << "Summe" << "a+b";
    QTest::newRow("server alias blank") << "SELECT Summe = a*2, c FROM t" << "Summe" << "a*2";
    // A qualified column comes back with its name in brackets. It is found by name even when it
    // has an alias, as in the N case.
    QTest::newRow("qualified first") << "SELECT p.Name, p.ID FROM p" << "Name" << "p.[Name]";
    QTest::newRow("qualified last") << "SELECT p.ID, p.Name FROM p" << "Name" << "p.[Name]";
    QTest::newRow("qualified with alias") << "SELECT p.ID, p.Name AS N FROM p" << "Name" << "p.[Name]";
    QTest::newRow("plain column") << "SELECT c FROM t" << "c" << "c";
    QTest::newRow("line breaks") << "SELECT c,\r\n  a*2 AS Doppelt\r\nFROM t" << "Doppelt" << "a*2";
    // Whole words: "AS Namex" is not the alias Name, ".Namex" not ".Name".
    QTest::newRow("longer alias first") << "SELECT c, a AS Namex, b AS Name FROM t" << "Name" << "b";
    QTest::newRow("longer column first") << "SELECT p.Namex, p.Name FROM p" << "Name" << "p.[Name]";
    QTest::newRow("ß before an alias") << "SELECT 'Straße' AS s, a+b AS Summe FROM t" << "Summe" << "a+b";
    QTest::newRow("ß in the alias") << "SELECT c, a+b AS Maß FROM t" << "Maß" << "a+b";
    QTest::newRow("ß before a server alias") << "SELECT 'Grüße' AS g, Summe = a*2 FROM t" << "Summe" << "a*2";
    QTest::newRow("ß before a qualified column") << "SELECT 'ß' AS s, p.Name FROM p" << "Name" << "p.[Name]";
  }

  void getSQLColumnSource()
  {
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    const QString result = GetSQLColumnSource(sql, column);
    QCOMPARE(result, expected);
    // The callers use the result in a condition on the same FROM part.
    QString check = QStringLiteral("SELECT 1 ") + sql.mid(PosKeywordOutsideBrackets(QStringLiteral("FROM"), sql) - 1);
    AddSQLFilter(check, result + QStringLiteral(" IS NULL"));
    const QString error = PrepareError(check);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  void keywordWholeWord_data()
  {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    // Positions count from 1, and 0 means not found: in "SELECT * FROM t WHERE a=1" the W is the
    // 17th character.
    QTest::newRow("plain") << "WHERE" << "SELECT * FROM t WHERE a=1" << 17;
    QTest::newRow("part of name") << "WHERE" << "SELECT somewhere FROM t" << 0;
    QTest::newRow("after longer name") << "WHERE" << "SELECT somewhere FROM t WHERE a=1" << 25;
    // "order" behind a dot and "by1" do not make the keyword ORDER BY.
    QTest::newRow("qualified name") << "ORDER BY" << "SELECT t.order by1 FROM t" << 0;
    QTest::newRow("bracketed name") << "WHERE" << "SELECT [where] FROM t" << 0;
    QTest::newRow("in parentheses") << "WHERE" << "SELECT (SELECT a FROM t WHERE a=1) FROM u" << 0;
    // The quoted 'from' is skipped, and the real FROM starts at character 15.
    QTest::newRow("in literal") << "FROM" << "SELECT 'from' FROM u" << 15;
    // CR and LF count as separators: "from" starts at 11, after "select a" and CRLF.
    QTest::newRow("lower case") << "from" << "select a\r\nfrom u" << 11;
  }

  void keywordWholeWord()
  {
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(int, pos);
    QCOMPARE(PosKeywordOutsideBrackets(keyword, text), pos);
  }

  void plainFieldExpression()
  {
    // A qualified name counts as a plain field, while parentheses or a function call do not.
    QVERIFY(IsPlainFieldExpression(QStringLiteral("p.Name")));
    QVERIFY(!IsPlainFieldExpression(QStringLiteral("(select max(a) from t)")));
    QVERIFY(!IsPlainFieldExpression(QStringLiteral("Count(*)")));
    QVERIFY(!IsPlainFieldExpression(QStringLiteral("sum(a)")));
  }

  void expressionBounds()
  {
    const QString t = QStringLiteral("SELECT A, B+C AS X, (D, E) FROM T");
    // "B+C AS X" runs from 11 to the comma.
    QCOMPARE(FindSQLExpressionStart(t, 15), 10);
    // From 11, "B+C AS X" is 8 characters, ending before the comma at 19.
    QCOMPARE(FindSQLExpressionLength(t, 11), 8);
    QCOMPARE(FindSQLExpressionLength(t, 20), 8); // " (D, E) " up to FROM, commas in brackets skipped
    // With no comma in front, the start stays at 8, where A stands.
    QCOMPARE(FindSQLExpressionStart(t, 8), 8);   // behind "SELECT " when no comma is in front
    QCOMPARE(FindSQLExpressionStart(QStringLiteral("A"), 1), 1);
  }

  // The text check of queries for a server that cannot tell itself whether
  // a statement writes (T-SQL rules: '' and "" and ]] inside quotes).
  void readOnlySelect_data()
  {
    QTest::addColumn<QString>("SQL");
    QTest::addColumn<QString>("Reason"); // empty: a query that only reads
    QTest::newRow("select") << "SELECT a, b FROM t WHERE c = 'x' ORDER BY a" << "";
    QTest::newRow("lower case, leading comments") << "-- Liste\n/* alle */ select * from t" << "";
    QTest::newRow("with") << "WITH x AS (SELECT a FROM t) SELECT a FROM x" << "";
    // Words inside literals, double-quoted and bracketed names do not count, and a doubled quote
    // stays inside its literal.
    QTest::newRow("words in literals and names")
        << "SELECT 'DELETE FROM t; DROP' AS [Update], \"Insert\" FROM t WHERE c <> 'it''s ; EXEC x'" << "";
    // The doubled closing bracket keeps "; DELETE" inside the name.
    QTest::newRow("closing bracket doubled") << "SELECT [a]]; DELETE] FROM t" << "";
    // A single trailing semicolon followed by comments and another lone semicolon still counts as
    // one statement.
    QTest::newRow("one trailing semicolon and comment") << "SELECT a FROM t; -- Ende\n;" << "";
    QTest::newRow("offset fetch") << "SELECT a FROM t ORDER BY a OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY" << "";
    QTest::newRow("numbers") << "SELECT 1e5, 0x1F, 2.5 FROM t" << "";
    QTest::newRow("function named like a statement") << "SELECT REPLACE(c, 'a', 'b') FROM t" << "";
    // The test checks that the reason returned in why contains this text.
    QTest::newRow("delete") << "DELETE FROM tObjekt" << "nur eine SELECT";
    QTest::newRow("update after a comment") << "/* lesen */ UPDATE t SET a = 1" << "nur eine SELECT";
    QTest::newRow("bracketed select") << "(SELECT a FROM t)" << "nur eine SELECT";
    QTest::newRow("empty") << "  -- nichts\n" << "keine Anweisung";
    // A second statement is refused even when it only reads.
    QTest::newRow("statement list") << "SELECT a FROM t; DELETE FROM t" << "einer Anweisung";
    QTest::newRow("two selects") << "SELECT a FROM t; SELECT b FROM t" << "einer Anweisung";
    // Without a semicolon the second statement is found by its keyword, and the reason quotes that
    // keyword.
    QTest::newRow("second statement without semicolon") << "SELECT a FROM t DELETE FROM t" << "„DELETE“";
    QTest::newRow("CTE that deletes") << "WITH x AS (SELECT 1 AS a) DELETE FROM t" << "„DELETE“";
    QTest::newRow("CTE that updates") << "WITH x AS (SELECT 1 AS a) UPDATE t SET a = 2" << "„UPDATE“";
    QTest::newRow("CTE that merges") << "WITH x AS (SELECT 1 AS a) MERGE t USING x ON 1 = 1" << "„MERGE“";
    QTest::newRow("select into") << "SELECT a INTO #kopie FROM t" << "„INTO“";
    QTest::newRow("insert select") << "WITH x AS (SELECT 1 AS a) INSERT INTO t SELECT * FROM x" << "„INSERT“";
    QTest::newRow("exec") << "SELECT 1 EXEC('DROP TABLE t')" << "„EXEC“";
    QTest::newRow("waitfor") << "SELECT 1 WAITFOR DELAY '01:00'" << "„WAITFOR“";
    QTest::newRow("endless loop") << "SELECT 1 WHILE 1 = 1 SELECT 2" << "„WHILE“";
    QTest::newRow("session option") << "SELECT 1 SET IMPLICIT_TRANSACTIONS ON" << "„SET“";
    QTest::newRow("transaction") << "SELECT 1 BEGIN TRAN" << "„BEGIN“";
    QTest::newRow("file of the server") << "SELECT * FROM OPENROWSET(BULK 'C:\\x', SINGLE_CLOB) AS f" << "„OPENROWSET“";
    // A keyword glued to a number or to an empty 0x is still recognized.
    QTest::newRow("keyword glued to a number") << "SELECT 1INTO #k FROM t" << "„INTO“";
    QTest::newRow("keyword glued to an empty binary") << "SELECT 0xTRUNCATE TABLE t" << "„TRUNCATE“";
    QTest::newRow("keyword behind a name's dot") << "SELECT t.a FROM t WHERE 1 = 1 SHUTDOWN" << "„SHUTDOWN“";
    // Nested comments are refused, because the rules for where they end differ.
    QTest::newRow("nested comment") << "SELECT 1 /* a /* b */ ' */ DELETE FROM t --'" << "verschachtelt";
    QTest::newRow("unclosed comment") << "SELECT 1 /* DELETE FROM t" << "Kommentar";
    QTest::newRow("unclosed literal") << "SELECT 'abc FROM t" << "nicht geschlossen";
    QTest::newRow("unclosed name") << "SELECT [abc FROM t" << "nicht geschlossen";
  }
  void readOnlySelect()
  {
    QFETCH(QString, SQL);
    QFETCH(QString, Reason);
    QString why;
    // The result must be true exactly when the row gives no reason.
    QCOMPARE(IsReadOnlySelectSQL(SQL, &why), Reason.isEmpty());
    // For a read-only row the Reason is empty, and contains of an empty string is true for any
    // why.
    QVERIFY2(why.contains(Reason), qPrintable(why));
  }
};

TRALO_TEST(SIQuerySQL)
#include "tst_SIQuerySQL.moc"
