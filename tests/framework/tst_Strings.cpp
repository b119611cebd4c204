/*
 * Checks a set of string and file-name helpers: integer parsing with a fallback, substituting a
 * default for blank text, a replaceable Shift-key query, picking a free file name on disk,
 * case-insensitive replace-all, and searches that skip parenthesised and single-quoted text. Each
 * _data slot builds a table, and its paired slot fetches the columns by name and type, so a column
 * added to one must be fetched in the other. The file-name rows create real files in a
 * QTemporaryDir, which is deleted when it leaves scope, so every row starts from an empty folder.
 */
#include "framework/ubfwStrings.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class Strings : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void TextToIntDef_data();
  void TextToIntDef();
  void TextOrDefault_data();
  void TextOrDefault();
  void ShiftPressedUsesInstalledProvider();
  void MakeUniqueFilename_data();
  void MakeUniqueFilename();
  void MakeUniqueFilenameCountsOn();
  void MakeUniqueFilenameTreatsDanglingLinkAsTaken();
  void ReplaceTextAll_data();
  void ReplaceTextAll();
  void PosCharOutsideBrackets_data();
  void PosCharOutsideBrackets();
  void PosTextOutsideBrackets_data();
  void PosTextOutsideBrackets();
};

void Strings::TextToIntDef_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("def");
  QTest::addColumn<int>("expected");
  QTest::addColumn<bool>("isInteger");
  // The whole text must be an integer, so a leading number followed by other characters gives the
  // default. In every row where isInteger is false, expected equals def.
  QTest::newRow("digits then letter") << "12a" << 5 << 5 << false;
  QTest::newRow("negative") << "-7" << 5 << -7 << true;
  QTest::newRow("plus sign") << "+42" << 0 << 42 << true;
  // A leading dollar sign means hexadecimal: 1*16 + 15 = 31.
  QTest::newRow("dollar hex") << "$1F" << 0 << 31 << true;
  QTest::newRow("empty") << "" << 9 << 9 << false;
  QTest::newRow("sign only") << "-" << 9 << 9 << false;
  QTest::newRow("decimal") << "1.5" << 9 << 9 << false;
  // Blanks are not trimmed, so "12 " is not an integer.
  QTest::newRow("trailing blank") << "12 " << 9 << 9 << false;
  QTest::newRow("max int") << "2147483647" << 0 << 2147483647 << true;
  // One above the int maximum gives the default 3 instead of a number.
  QTest::newRow("overflow") << "2147483648" << 3 << 3 << false;
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
  // int before it is negated.
  QTest::newRow("min int") << "-2147483648" << 0 << int(-2147483647 - 1) << true;
}

void Strings::TextToIntDef()
{
  QFETCH(QString, text);
  QFETCH(int, def);
  QFETCH(int, expected);
  QFETCH(bool, isInteger);
  // The leading :: selects the free function, which the slot of the same name would otherwise hide
  // inside the class.
  QCOMPARE(::TextToIntDef(text, def), expected);
  QCOMPARE(IsIntegerText(text), isInteger);
}

void Strings::TextOrDefault_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty") << "" << "dflt";
  // Text made only of blanks or control characters counts as empty. Any other text is returned as
  // it is, surrounding blanks included.
  QTest::newRow("blanks") << "   " << "dflt";
  QTest::newRow("control characters") << "\t\r\n" << "dflt";
  QTest::newRow("kept untrimmed") << " x " << " x ";
  QTest::newRow("text") << "abc" << "abc";
}

void Strings::TextOrDefault()
{
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(::TextOrDefault(text, QStringLiteral("dflt")), expected);
}

void Strings::ShiftPressedUsesInstalledProvider()
{
  // With no provider installed, the query reports the key as not pressed.
  QVERIFY(!IsShiftPressed());
  bool down = true;
  SetShiftPressedProvider([&down] { return down; });
  QVERIFY(IsShiftPressed());
  down = false;
  QVERIFY(!IsShiftPressed());
  // An empty function removes the provider. This must happen before the slot returns, because the
  // installed lambda refers to the local down.
  SetShiftPressedProvider({});
  QVERIFY(!IsShiftPressed());
}

void Strings::MakeUniqueFilename_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("existing");
  QTest::addColumn<QString>("expected");
  const QStringList none;
  QTest::newRow("free") << "db-2024-01-31.qldbx" << none << "db-2024-01-31.qldbx";
  // The suffix "!n" goes before the extension.
  QTest::newRow("taken once") << "db.qldbx" << QStringList{"db.qldbx"} << "db!1.qldbx";
  QTest::newRow("taken twice") << "db.qldbx" << QStringList{"db.qldbx", "db!1.qldbx"} << "db!2.qldbx";
  // The lowest unused number is taken, so the free "!1" is used even though "!2" exists.
  QTest::newRow("gap is used") << "db.qldbx" << QStringList{"db.qldbx", "db!2.qldbx"} << "db!1.qldbx";
  // Only the last dot starts the extension: "a.b.txt" becomes "a.b!1.txt".
  QTest::newRow("last dot starts extension") << "a.b.txt" << QStringList{"a.b.txt"} << "a.b!1.txt";
  QTest::newRow("no extension") << "backup" << QStringList{"backup"} << "backup!1";
  // A name that starts with its only dot has no extension, so the suffix goes at the end.
  QTest::newRow("leading dot is no extension") << ".cfg" << QStringList{".cfg"} << ".cfg!1";
  // Only the file name is searched for a dot, so the dot in the folder "sub.d" is ignored.
  QTest::newRow("folder with dot") << "sub.d/backup" << QStringList{"sub.d/backup"} << "sub.d/backup!1";
  // A folder with the wanted name also counts as taken.
  QTest::newRow("folder of that name") << "data.qldbx" << QStringList{"data.qldbx/"} << "data!1.qldbx";
}

void Strings::MakeUniqueFilename()
{
  QFETCH(QString, name);
  QFETCH(QStringList, existing);
  QFETCH(QString, expected);
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QDir dir(tmp.path());
  // sub.d is created for every row so that the "folder with dot" row has a parent folder to put
  // its file in.
  QVERIFY(dir.mkpath(QStringLiteral("sub.d")));
  for (const QString &e : existing) {
    // An entry ending in a slash becomes a folder instead of a file.
    if (e.endsWith(QLatin1Char('/'))) {
      QVERIFY(dir.mkpath(e));
      continue;
    }
    QFile f(dir.filePath(e));
    // Opening with WriteOnly creates an empty file, which QFile closes when it leaves scope.
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  QCOMPARE(::MakeUniqueFilename(dir.filePath(name)), dir.filePath(expected));
}

void Strings::MakeUniqueFilenameCountsOn()
{
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString path = tmp.filePath(QStringLiteral("db.qldbx"));
  QStringList got;
  // Each returned name is created before the next call, so the sequence goes plain, then !1, !2
  // and !3.
  for (int i = 0; i < 4; ++i) {
    const QString name = ::MakeUniqueFilename(path);
    got << QFileInfo(name).fileName();
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  QCOMPARE(got, (QStringList{"db.qldbx", "db!1.qldbx", "db!2.qldbx", "db!3.qldbx"}));
}

void Strings::MakeUniqueFilenameTreatsDanglingLinkAsTaken()
{
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString path = tmp.filePath(QStringLiteral("db.qldbx"));
  // The link points to a file that does not exist. The expected "!1" shows that the dangling link
  // alone makes the name taken.
  QVERIFY(QFile::link(tmp.filePath(QStringLiteral("nowhere")), path));
  QCOMPARE(::MakeUniqueFilename(path), tmp.filePath(QStringLiteral("db!1.qldbx")));
}

void Strings::ReplaceTextAll_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("oldText");
  QTest::addColumn<QString>("newText");
  QTest::addColumn<QString>("expected");
  // When the new text contains the old text with the same case, nothing is replaced and the text
  // comes back unchanged.
  QTest::newRow("quote doubling refused") << "O'Neil's" << "'" << "''" << "O'Neil's";
  QTest::newRow("ampersand doubling refused") << "a&b&c" << "&" << "&&" << "a&b&c";
  // Doubling quotes still works in two steps, through a placeholder character that is then
  // replaced by two quotes.
  QTest::newRow("quote to placeholder") << "O'Neil's" << "'" << "\x01" << "O\x01Neil\x01s";
  QTest::newRow("placeholder to doubled quote") << "O\x01Neil\x01s" << "\x01" << "''" << "O''Neil''s";
  // Matches ignore case, so every spelling of "from" is replaced.
  QTest::newRow("without regard to case") << "Select FROM from FrOm" << "from" << "X" << "Select X X X";
  // The refusal check compares with case: "FROM" does not contain "from" exactly, so the
  // replacement goes ahead.
  QTest::newRow("new text holds old in other case") << "a from b" << "from" << "FROM" << "a FROM b";
  // "xABx" contains "AB" but not "ab", so both "Ab" and "AB" are replaced, which gives "xABx"
  // twice.
  QTest::newRow("guard compares with case") << "AbAB" << "ab" << "xABx" << "xABxxABx";
  QTest::newRow("new contains old exactly") << "AbAB" << "ab" << "ab" << "AbAB";
  // "aab" becomes "a" + "bbaa", so replacement text can be longer than the match.
  QTest::newRow("grows around the match") << "aab" << "ab" << "bbaa" << "abbaa";
  // "a" + "b" forms a new "ab", and it is not replaced because the scan resumes after the inserted
  // text.
  QTest::newRow("no rescan of joined text") << "aab" << "ab" << "b" << "ab";
  // Matches do not overlap: the first "aa" becomes "b" and the last "a" stays, which gives "ba".
  QTest::newRow("non-overlapping") << "aaa" << "aa" << "b" << "ba";
  QTest::newRow("to empty") << "a--b--c" << "--" << "" << "abc";
  QTest::newRow("empty old") << "abc" << "" << "x" << "abc";
  QTest::newRow("not found") << "abc" << "z" << "y" << "abc";
  QTest::newRow("empty text") << "" << "a" << "b" << "";
  // "GRÖßE" matches "Größe" and "größe" while ignoring case, but not "GRÖSSE". Case is compared
  // character by character, so ß does not match "SS".
  QTest::newRow("umlaut case") << "Größe GRÖSSE größe" << "GRÖßE" << "x" << "x GRÖSSE x";
}

void Strings::ReplaceTextAll()
{
  QFETCH(QString, text);
  QFETCH(QString, oldText);
  QFETCH(QString, newText);
  QFETCH(QString, expected);
  QCOMPARE(::ReplaceTextAll(text, oldText, newText), expected);
}

void Strings::PosCharOutsideBrackets_data()
{
  QTest::addColumn<QString>("ch");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("backwards");
  QTest::addColumn<int>("expected");
  // The result is 1-based, and 0 means not found. The comma at index 6 of "a(b,c),d" is reported
  // as 7.
  QTest::newRow("comma after parentheses") << "," << "a(b,c),d" << false << 7;
  QTest::newRow("comma after literal") << "," << "'x,y',z" << false << 6;
  QTest::newRow("first of several") << "," << "a,b,c" << false << 2;
  // Searching backwards returns the last comma outside brackets, still counted from the start: 4.
  QTest::newRow("backwards last") << "," << "a,b,c" << true << 4;
  QTest::newRow("backwards skips parentheses") << "," << "a,(b,c)" << true << 2;
  QTest::newRow("backwards skips literal") << "," << "a,'b,c'" << true << 2;
  // Nesting depth is tracked, so commas inside f(g(a,b),c) are skipped and the one at 12 is found.
  QTest::newRow("nested parentheses") << "," << "f(g(a,b),c),d" << false << 12;
  // A parenthesis inside single quotes does not change the depth, so the comma at index 3 gives 4.
  QTest::newRow("parenthesis inside literal") << "," << "'(',x" << false << 4;
  // Only parentheses and single quotes group text. Commas inside double quotes or square brackets
  // are found.
  QTest::newRow("double quotes do not count") << "," << "\"a,b\"" << false << 3;
  QTest::newRow("square brackets do not count") << "," << "[a,b]" << false << 3;
  QTest::newRow("only inside") << "," << "(a,b)" << false << 0;
  QTest::newRow("empty text") << "," << "" << false << 0;
  QTest::newRow("empty text backwards") << "," << "" << true << 0;
}

void Strings::PosCharOutsideBrackets()
{
  QFETCH(QString, ch);
  QFETCH(QString, text);
  QFETCH(bool, backwards);
  QFETCH(int, expected);
  QCOMPARE(::PosCharOutsideBrackets(ch.at(0), text, backwards), expected);
}

void Strings::PosTextOutsideBrackets_data()
{
  QTest::addColumn<QString>("keyword");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("backwards");
  QTest::addColumn<int>("expected");
  const QString onlyInSub = QStringLiteral("SELECT * FROM t JOIN (SELECT a FROM u WHERE b=1) v ON 1=1");
  const QString outerAndSub = QStringLiteral("SELECT a FROM t WHERE x=1 AND y IN (SELECT b FROM u WHERE c=2)");
  const QString twoOuter =
      QStringLiteral("SELECT a FROM t WHERE x=1 UNION SELECT b FROM u WHERE c=2 ORDER BY (SELECT 1 WHERE 1=1)");
  // A keyword that appears only inside parentheses gives 0 in either direction.
  QTest::newRow("only in subselect") << "WHERE" << onlyInSub << false << 0;
  QTest::newRow("only in subselect backwards") << "WHERE" << onlyInSub << true << 0;
  // The position is 1-based: "SELECT a FROM t " is 16 characters, so the outer WHERE starts at 17.
  QTest::newRow("outer before subselect") << "WHERE" << outerAndSub << false << 17;
  QTest::newRow("backwards skips subselect") << "WHERE" << outerAndSub << true << 17;
  // Searching backwards, the WHERE inside the ORDER BY subselect is skipped and the second outer
  // WHERE at 49 is found.
  QTest::newRow("backwards finds last outer") << "WHERE" << twoOuter << true << 49;
  QTest::newRow("forward finds first outer") << "WHERE" << twoOuter << false << 17;
  // The keyword and the text are compared without regard to case.
  QTest::newRow("lower-case text") << "WHERE" << "select * from t where x = 1" << false << 17;
  QTest::newRow("lower-case keyword") << "where" << "SELECT * FROM t WHERE x = 1" << false << 17;
  QTest::newRow("not inside literal") << "WHERE" << "SELECT 'x WHERE y' FROM t" << false << 0;
  QTest::newRow("literal after match") << "WHERE" << "SELECT * FROM t WHERE a='x WHERE y' " << true << 17;
  // Word boundaries are not checked, so the WHERE inside SOMEWHERE is found at 12.
  QTest::newRow("no word boundary") << "WHERE" << "UPDATE SOMEWHERE SET a=1" << false << 12;
  // A trailing blank in the keyword must match too, so "FROM " skips FROMDATE and finds the FROM
  // at 17.
  QTest::newRow("trailing blank skips FROMDATE") << "FROM " << "SELECT FROMDATE FROM t" << false << 17;
  QTest::newRow("without blank FROMDATE found") << "FROM" << "SELECT FROMDATE FROM t" << false << 8;
  // The failed partial match "WH" at 3 does not skip the W that starts the real match at 5.
  QTest::newRow("first letter repeats") << "WHERE" << "W WHWHERE" << false << 5;
  QTest::newRow("match at text end") << "BY" << "ORDER BY" << true << 7;
  // A keyword that runs past the end of the text is not a match, so the result is 0.
  QTest::newRow("cut at text end") << "BYE" << "ORDER BY" << false << 0;
  // An empty keyword or empty text gives 0.
  QTest::newRow("empty keyword") << "" << "SELECT" << false << 0;
  QTest::newRow("empty text") << "WHERE" << "" << false << 0;
}

void Strings::PosTextOutsideBrackets()
{
  QFETCH(QString, keyword);
  QFETCH(QString, text);
  QFETCH(bool, backwards);
  QFETCH(int, expected);
  QCOMPARE(::PosTextOutsideBrackets(keyword, text, backwards), expected);
}

TRALO_TEST(Strings)
#include "tst_Strings.moc"
