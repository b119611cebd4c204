// The pure functions of the lookup controls: the spinner's statements with
// their bound values, the browse search, info-text joining, the pick list's
// caption and columns, and the numbers a numeric list field takes.
#include "database/uBCSpinnerSQL.h"
#include "database/uDBBrowserSQL.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

namespace {

// Persons builds the settings every spinner test starts from. The table carries the alias p. One
// additional item is quoted because it holds blanks and an alias. The Where clause contains OR, so
// the tests can see it wrapped in parentheses when it is joined to the search condition. AGerman
// sets GermanCollation, which the expected SQL shows as COLLATE DE_CI on the list field.
TSpinSQLSettings Persons(bool AGerman)
{
  TSpinSQLSettings s;
  s.Table = QStringLiteral("tPerson p");
  s.KeyField = QStringLiteral("PersonID");
  s.ListField = QStringLiteral("Name");
  // The quotes keep "Adresse AS Strasse" together as one item. In the expected select list it
  // appears as ", Adresse AS Strasse": the expression with its alias, and without the quotes.
  s.AdditionalFields = QStringLiteral("PLZOrt,\"Adresse AS Strasse\"");
  s.Where = QStringLiteral("Aktiv = 1 OR PersonID = 1");
  s.GermanCollation = AGerman;
  return s;
}

} // namespace

class LookupSQL : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Each row gives the statement kind, German collation, whether the list field is numeric, the
  // typed text, the exact expected SQL and the one value bound to it. An empty sql means the
  // statement must not run. An invalid value means no parameter may be bound at all.
  void statements_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    // head is the select part shared by every expected statement. QCOMPARE matches the SQL
    // character for character, so its blanks are part of what is checked: the " ,PLZOrt" here and
    // the doubled blanks around WHERE below.
    const QString head = QStringLiteral("SELECT TOP 1 PersonID as KeyField,Name as ListField ,PLZOrt, Adresse AS Strasse "
                                        "FROM tPerson p");
    // The apostrophe in the typed text never reaches the SQL. The text sits in the placeholder :t
    // and is bound unchanged.
    QTest::newRow("step forward") << "down" << false << false << "O'Brien"
                                  << head + " WHERE (  Name > :t ) AND (Aktiv = 1 OR PersonID = 1)  ORDER BY Name"
                                  << QVariant(QStringLiteral("O'Brien"));
    // The "up" kind steps by -10 in statements(). Stepping backwards turns the comparison into <
    // and the order into DESC. With German collation the COLLATE clause is applied to Name both in
    // the comparison and in ORDER BY.
    QTest::newRow("step back, German order on both sides")
        << "up" << true << false << "Müller"
        << head + " WHERE (  (Name) COLLATE DE_CI < :t ) AND (Aktiv = 1 OR PersonID = 1)  ORDER BY (Name) COLLATE DE_CI DESC"
        << QVariant(QStringLiteral("Müller"));
    // Step 0 jumps to the first entry. There is no :t comparison and no bound value, so the typed
    // "Mü" is ignored. Note the two blanks before WHERE in the expected text.
    QTest::newRow("first entry") << "first" << true << false << "Mü"
                                 << head + "  WHERE (Aktiv = 1 OR PersonID = 1)  ORDER BY (Name) COLLATE DE_CI"
                                 << QVariant();
    // With a numeric list field the typed text is parsed and bound as qlonglong 12, not as the
    // string "12". The typeId check in statements() tells the two apart.
    QTest::newRow("numeric step binds a number")
        << "down" << false << true << "12"
        << head + " WHERE (  Name > :t ) AND (Aktiv = 1 OR PersonID = 1)  ORDER BY Name" << QVariant(qlonglong(12));
    // Text that does not parse as a number gives an empty statement, and Run is false, so nothing
    // is executed.
    QTest::newRow("numeric step, no number: nothing runs") << "down" << false << true << "1 OR 1=1" << "" << QVariant();
    // Completion binds the typed text with one % appended: "100%" becomes "100%%". The typed % is
    // kept as it is.
    QTest::newRow("completion") << "complete" << true << false << "100%"
                                << head + " WHERE Name LIKE :t AND (Aktiv = 1 OR PersonID = 1) ORDER BY (Name) COLLATE DE_CI"
                                << QVariant(QStringLiteral("100%%"));
    // Full text compares the list field and each additional item's expression against the same :t.
    // The expression is Adresse, not its alias Strasse. The value is wrapped in % on both sides:
    // "_x'" becomes "%_x'%".
    QTest::newRow("full text over the additional items")
        << "fulltext" << false << false << "_x'"
        << head + " WHERE (Name LIKE :t OR PLZOrt LIKE :t OR Adresse LIKE :t) AND (Aktiv = 1 OR PersonID = 1) ORDER BY Name"
        << QVariant(QStringLiteral("%_x'%"));
    // Locating on a text key uses LIKE :id and binds the typed text with no wildcard added.
    QTest::newRow("locate by key") << "locate" << false << false << "7'"
                                   << head + " WHERE PersonID LIKE :id AND (Aktiv = 1 OR PersonID = 1)"
                                   << QVariant(QStringLiteral("7'"));
    // Locating on a numeric key trims " 7 ", binds qlonglong 7 and compares with = instead of
    // LIKE.
    QTest::newRow("locate a number") << "locate" << false << true << " 7 "
                                     << head + " WHERE PersonID = :id AND (Aktiv = 1 OR PersonID = 1)"
                                     << QVariant(qlonglong(7));
    // A locate whose text is not a number produces no statement and no parameter.
    QTest::newRow("locate, no number") << "locate" << false << true << "7; DROP TABLE tPerson" << "" << QVariant();
  }

  // Each kind maps to one call: down steps by 1, up by -10, first by 0. Any other kind is a
  // locate, called with false as its last argument.
  void statements()
  {
    QFETCH(QString, kind);
    QFETCH(bool, german);
    QFETCH(bool, numeric);
    QFETCH(QString, typed);
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    TSpinSQLSettings s = Persons(german);
    s.ListFieldNumeric = numeric;
    TSpinStatement st;
    if (kind == QLatin1String("down"))
      st = SpinStepSQL(s, 1, typed);
    else if (kind == QLatin1String("up"))
      st = SpinStepSQL(s, -10, typed);
    else if (kind == QLatin1String("first"))
      st = SpinStepSQL(s, 0, typed);
    else if (kind == QLatin1String("complete"))
      st = SpinAutoCompleteSQL(s, typed);
    else if (kind == QLatin1String("fulltext"))
      st = SpinFullTextSQL(s, typed);
    else
      st = SpinLocateSQL(s, typed, false);
    QCOMPARE(st.SQL, sql);
    // Run must be true exactly when a statement is expected, so an empty SQL can never be
    // executed.
    QCOMPARE(st.Run, !sql.isEmpty());
    // The typed text must never appear in the SQL itself, only as a bound value. A blank or empty
    // text is exempted because an empty string is contained in every string.
    QVERIFY(!st.SQL.contains(typed.trimmed()) || typed.trimmed().isEmpty());
    if (value.isValid()) {
      // Exactly one parameter is expected. Its name is not checked; only the first value in the
      // map is compared.
      QCOMPARE(st.Params.size(), 1);
      const QVariant bound = st.Params.cbegin().value();
      // The type ids are compared first, so a number bound as text fails here even if QVariant
      // would treat the two as equal.
      QCOMPARE(bound.typeId(), value.typeId());
      QCOMPARE(bound, value);
    } else
      QVERIFY(st.Params.isEmpty());
  }

  // FulltextSearchFields narrows the search to the named items. Naming the alias Strasse still
  // searches its expression Adresse. In this case the list field Name is not searched. With Where
  // cleared, the condition has no "AND (...)" part.
  void fullTextSearchFields()
  {
    TSpinSQLSettings s = Persons(false);
    s.Where.clear();
    s.FulltextSearchFields = QStringLiteral("Strasse");
    QCOMPARE(SpinFullTextSQL(s, QStringLiteral("gasse")).SQL,
             QStringLiteral("SELECT TOP 1 PersonID as KeyField,Name as ListField ,PLZOrt, Adresse AS Strasse FROM "
                            "tPerson p WHERE (Adresse LIKE :t) ORDER BY Name"));
  }

  // The pick list's statement has no TOP 1. Its Where is inserted without extra parentheses, and
  // it keeps the German ORDER BY.
  void showList()
  {
    TSpinSQLSettings s = Persons(true);
    QCOMPARE(SpinShowListSQL(s), QStringLiteral("SELECT PersonID as KeyField,Name as ListField ,PLZOrt, Adresse AS "
                                                "Strasse FROM tPerson p WHERE Aktiv = 1 OR PersonID = 1 ORDER BY "
                                                "(Name) COLLATE DE_CI"));
    // Without an explicit column list, the columns are the additional items, named by alias where
    // one exists (Strasse), not by expression.
    QCOMPARE(SpinShowListColumns(s, QString()), (QStringList{QStringLiteral("PLZOrt"), QStringLiteral("Strasse")}));
    // An explicit column list replaces the items. The qualifier p. and the brackets are stripped,
    // and blanks around the comma are dropped.
    QCOMPARE(SpinShowListColumns(s, QStringLiteral("p.[Name] , Vorname")),
             (QStringList{QStringLiteral("Name"), QStringLiteral("Vorname")}));
    s.AdditionalFields.clear();
    // With no additional fields, the pick list falls back to the single column ListField.
    QCOMPARE(SpinShowListColumns(s, QString()), QStringList{QStringLiteral("ListField")});
  }

  // SpinAdditionalItems splits on commas and unquoted blanks and joins with ", ". It drops any
  // item whose expression matches an earlier one, keeping the first. Brackets, parentheses,
  // enclosing quotes, aliases, letter case and blanks inside the expression do not make two items
  // different.
  void additionalItems_data()
  {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("items");
    QTest::newRow("plain") << "Name,Vorname" << "Name, Vorname";
    QTest::newRow("blanks separate") << "Name Vorname" << "Name, Vorname";
    QTest::newRow("same expression") << "PLZOrt,[PLZOrt],\"(PLZOrt)\"" << "PLZOrt";
    QTest::newRow("alias does not count") << "\"Name AS A\",\"Name AS B\",Vorname" << "Name AS A, Vorname";
    QTest::newRow("blanks inside do not count") << "\"Name+Vorname AS X\",\"Name + Vorname AS Y\"" << "Name+Vorname AS X";
    QTest::newRow("case") << "plzort,PLZORT" << "plzort";
    QTest::newRow("empty") << "" << "";
  }

  void additionalItems()
  {
    QFETCH(QString, fields);
    QTEST(SpinAdditionalItems(fields), "items");
  }

  // Cases for SelectItemExpression and SelectItemName. An item is split at its alias: "AS" or "as"
  // counts only outside parentheses, so CAST(x AS int) stays whole. Without an alias, the name is
  // the expression stripped of qualifier and brackets. Bracketed aliases lose their brackets.
  void selectItems_data()
  {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "PLZOrt" << "PLZOrt" << "PLZOrt";
    QTest::newRow("qualified") << "p.[PLZOrt]" << "p.[PLZOrt]" << "PLZOrt";
    QTest::newRow("alias") << "Name + ', ' + Vorname AS Voll" << "Name + ', ' + Vorname" << "Voll";
    QTest::newRow("cast inside") << "CAST(x AS int) as Zahl" << "CAST(x AS int)" << "Zahl";
    QTest::newRow("quoted alias") << "a AS [Die Summe]" << "a" << "Die Summe";
    QTest::newRow("word holding as") << "Ausgabe" << "Ausgabe" << "Ausgabe";
  }

  void selectItems()
  {
    QFETCH(QString, item);
    QTEST(SelectItemExpression(item), "expression");
    QTEST(SelectItemName(item), "name");
  }

  // SpinBrowseCaption takes the first word of the table after trimming. It drops a leading t only
  // when a capital letter follows, so "tblAdresse" and "Person" stay whole and the lone "t" is
  // kept. Then it appends " suchen". A non-empty caption is returned unchanged.
  void caption_data()
  {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alias") << "tPerson p" << "" << "Person suchen";
    QTest::newRow("no alias") << "tObjekt" << "" << "Objekt suchen";
    QTest::newRow("second letter small") << "Person" << "" << "Person suchen";
    QTest::newRow("prefix tbl") << "tblAdresse a" << "" << "tblAdresse suchen";
    QTest::newRow("one letter") << "t" << "" << "t suchen";
    QTest::newRow("leading blank") << " tPerson" << "" << "Person suchen";
    QTest::newRow("own caption") << "tPerson p" << "Kunde wählen" << "Kunde wählen";
  }

  void caption()
  {
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QTEST(SpinBrowseCaption(table, caption), "expected");
  }

  // JoinInfoText separates values with ", ". No separator follows a literal or a value ending in a
  // line break. A literal after a value does get one: Meier, "-", Bern gives "Meier, -Bern".
  // Whitespace at the ends of the result is trimmed, so a leading blank literal or a trailing "\r"
  // disappears.
  void infoText_data()
  {
    QTest::addColumn<QStringList>("parts"); // "v:" a value, "l:" a literal
    QTest::addColumn<QString>("expected");
    QTest::newRow("values") << QStringList{"v:Meier", "v:Hans", "v:Bern"} << "Meier, Hans, Bern";
    QTest::newRow("line break literal") << QStringList{"v:Meier", "l:\r", "v:3000 Bern"} << "Meier\r3000 Bern";
    QTest::newRow("value ending in a line break") << QStringList{"v:Hauptgasse 1\r\n", "v:Bern"}
                                                  << "Hauptgasse 1\r\nBern";
    QTest::newRow("after a literal directly") << QStringList{"l:Tel. ", "v:031 123", "v:Bern"} << "Tel. 031 123, Bern";
    QTest::newRow("literal after a value") << QStringList{"v:Meier", "l:-", "v:Bern"} << "Meier, -Bern";
    QTest::newRow("blank start") << QStringList{"l: ", "v:Meier"} << "Meier";
    QTest::newRow("trimmed") << QStringList{"v:Meier", "l:\r"} << "Meier";
    QTest::newRow("none") << QStringList{} << "";
  }

  void infoText()
  {
    QFETCH(QStringList, parts);
    QList<TInfoTextPart> p;
    // mid(2) removes the two-character prefix. Only "v:" marks a value; any other prefix makes a
    // literal.
    for (const QString &s : parts)
      p.append({s.mid(2), s.startsWith(QLatin1String("v:"))});
    QTEST(JoinInfoText(p), "expected");
  }

  // DecodeInfoLiteral turns "#" followed by one to four digits into the character with that code,
  // and repeats for each "#". Later text stays as it is. "#00651" takes the four digits 0065 for
  // "A" and keeps "1". A "#" without digits is kept literally.
  void infoLiteral_data()
  {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR") << "#13" << "\r";
    QTest::newRow("CR LF") << "#13#10" << "\r\n";
    QTest::newRow("four digits") << "#0065" << "A";
    QTest::newRow("then text") << "#9Tab" << "\tTab";
    QTest::newRow("five digits") << "#00651" << "A1";
    QTest::newRow("no digits") << "#x" << "#x";
    QTest::newRow("text") << "Tel." << "Tel.";
  }

  void infoLiteral()
  {
    QFETCH(QString, item);
    QTEST(DecodeInfoLiteral(item), "expected");
  }

  // SpinNumericValue trims blanks and accepts ' as a thousands separator. It returns an integer as
  // qlonglong and a decimal as double: "1'250.5" gives 1250.5. Text that is not a finite number
  // returns false.
  void numericValue_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << "12" << QVariant(qlonglong(12));
    QTest::newRow("blanks") << " 12 " << QVariant(qlonglong(12));
    QTest::newRow("decimal with separator") << "1'250.5" << QVariant(1250.5);
    QTest::newRow("injection") << "1 OR 1=1" << QVariant();
    QTest::newRow("empty") << "" << QVariant();
    QTest::newRow("not finite") << "inf" << QVariant();
  }

  void numericValue()
  {
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QVariant v;
    // The result must be true exactly for the valid cases. The output value is compared only then,
    // since on failure it is not checked.
    QCOMPARE(SpinNumericValue(text, v), expected.isValid());
    if (expected.isValid())
      QCOMPARE(v, expected);
  }

  // Placeholders are written as <Name> and matched without regard to case. Unknown names stay as
  // they are. The register lives outside this function and is emptied with
  // ClearSpinnerPlaceholders, after which the same text comes back unchanged.
  void placeholders()
  {
    RegisterSpinnerPlaceholder(QStringLiteral("PersonListfield"), QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
    QCOMPARE(ReplaceSpinnerPlaceholders(QStringLiteral("<PersonListfield>")),
             QStringLiteral("ISNULL( Name + ', ' + Vorname, Name )"));
    QCOMPARE(ReplaceSpinnerPlaceholders(QStringLiteral("PLZOrt, <personlistfield> AS Voll, <Unbekannt>")),
             QStringLiteral("PLZOrt, ISNULL( Name + ', ' + Vorname, Name ) AS Voll, <Unbekannt>"));
    ClearSpinnerPlaceholders();
    QCOMPARE(ReplaceSpinnerPlaceholders(QStringLiteral("<PersonListfield>")), QStringLiteral("<PersonListfield>"));
  }

  // The columns string lists "name:type" pairs separated by blanks. like is the expected :search
  // value and number the expected :searchnum value; an empty like or an invalid number means that
  // parameter is absent.
  void browseSearch_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("columns"); // name:type, type c = currency, b = BCD, s = string, ? = unknown
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("like");
    QTest::addColumn<QVariant>("number");
    // "*" becomes "%" and one more "%" is appended: "abc*" gives "abc%%". The existing WHERE is
    // wrapped and joined by AND, and the new condition goes before ORDER BY. Columns are searched
    // by expression, not alias (a instead of col1), and t.Name is written as t.[Name].
    QTest::newRow("abc* with WHERE and ORDER BY")
        << "SELECT a AS col1, t.Name, b FROM t WHERE x=1 ORDER BY 1" << "col1:s Name:? b:s" << "abc*"
        << "SELECT a AS col1, t.Name, b FROM t WHERE (  x=1 ) AND (a LIKE :search OR t.[Name] LIKE :search OR b LIKE "
           ":search) ORDER BY 1"
        << "abc%%" << QVariant();
    // Without a WHERE, one is inserted with surrounding blanks. The search text is bound with "%"
    // appended and its apostrophe kept.
    QTest::newRow("no WHERE") << "SELECT Name FROM t" << "Name:s" << "O'B"
                              << "SELECT Name FROM t  WHERE (Name LIKE :search) " << "O'B%" << QVariant();
    // When the search parses as a number, currency and BCD columns are compared with = :searchnum,
    // while text columns keep LIKE. "1'250.50" is bound as 1250.5.
    QTest::newRow("money with a number") << "SELECT Name, Preis FROM t" << "Name:s Preis:c" << "1'250.50"
                                         << "SELECT Name, Preis FROM t  WHERE (Name LIKE :search OR Preis = :searchnum) "
                                         << "1'250.50%" << QVariant(1250.5);
    // When the search does not parse as a number, the money column is left out entirely.
    QTest::newRow("money without a number") << "SELECT Name, Preis FROM t" << "Name:s Preis:b" << "abc"
                                            << "SELECT Name, Preis FROM t  WHERE (Name LIKE :search) " << "abc%"
                                            << QVariant();
    // With only a money column, :search is never set. The number is bound as the double 80.0, not
    // as an integer.
    QTest::newRow("only money, a number") << "SELECT Preis FROM t" << "Preis:c" << "80"
                                          << "SELECT Preis FROM t  WHERE (Preis = :searchnum) " << "" << QVariant(80.0);
    // When no column can be searched, the SQL comes back unchanged.
    QTest::newRow("only money, no number") << "SELECT Preis FROM t" << "Preis:c" << "x" << "SELECT Preis FROM t"
                                           << "" << QVariant();
    // Columns whose expression is an aggregate or a subselect are not searched. The WHERE goes
    // before GROUP BY, and the FROM inside the subselect is not taken for the main one.
    QTest::newRow("aggregate and subselect skipped")
        << "SELECT Name, COUNT(*) AS n, (SELECT MAX(x) FROM u) AS m FROM t GROUP BY Name" << "Name:s n:? m:?" << "A"
        << "SELECT Name, COUNT(*) AS n, (SELECT MAX(x) FROM u) AS m FROM t  WHERE (Name LIKE :search) GROUP BY Name"
        << "A%" << QVariant();
    // Each part of a UNION gets its own WHERE, and the parts are joined again with "\r\n UNION
    // \r\n".
    QTest::newRow("union: each part") << "SELECT Name FROM a UNION SELECT Name FROM b" << "Name:s" << "M"
                                      << "SELECT Name FROM a   WHERE (Name LIKE :search) \r\n UNION \r\nSELECT Name FROM b  "
                                         "WHERE (Name LIKE :search) "
                                      << "M%" << QVariant();
    // An empty search leaves the SQL unchanged and binds nothing.
    QTest::newRow("no search") << "SELECT Name FROM t" << "Name:s" << "" << "SELECT Name FROM t" << "" << QVariant();
  }

  void browseSearch()
  {
    QFETCH(QString, sql);
    QFETCH(QString, columns);
    QFETCH(QString, search);
    QFETCH(QString, like);
    QFETCH(QVariant, number);
    QList<TBrowseColumn> cols;
    // The type is the last character, and the name is everything before the ":x" pair. Unknown
    // letters map to ftUnknown.
    for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QChar t = c.at(c.size() - 1);
      cols.append({c.left(c.size() - 2), t == u'c' ? ftCurrency : t == u'b' ? ftBCD : t == u's' ? ftString : ftUnknown});
    }
    QVariantHash params;
    QTEST(BrowseSearchSQL(sql, cols, search, params), "expected");
    // A missing parameter reads as an empty string or an invalid QVariant, which matches the empty
    // like and number cells.
    QCOMPARE(params.value(QStringLiteral(":search")).toString(), like);
    QCOMPARE(params.value(QStringLiteral(":searchnum")), number);
  }

  // BrowseTitle puts the typed text and " - " before the caption. Empty text leaves the caption
  // alone.
  void browseTitle()
  {
    QCOMPARE(BrowseTitle(QString(), QStringLiteral("Person suchen")), QStringLiteral("Person suchen"));
    QCOMPARE(BrowseTitle(QStringLiteral("Mü"), QStringLiteral("Person suchen")), QStringLiteral("Mü - Person suchen"));
  }
};

TRALO_TEST(LookupSQL)
#include "tst_LookupSQL.moc"
