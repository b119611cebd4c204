// TStringList: comma text, name=value items and line text with the run-time
// library's rules; comma text is cross-checked with Free Pascal's Classes.
#include "FpcProgram.h"
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlSysUtils.h"
#include "tests/testmain/TraloTest.h"

#include <QTest>

namespace {

// Reading cases: text, the items it gives, and whether Free Pascal reads it
// the same way (it adds an empty item for a comma followed by blanks at the
// end, which Delphi does not).
struct TReadCase
{
  const char *Name;
  QString Text;
  QStringList Items;
  // Rows with CheckFpc false get −1 as fpcLine in readCommaText_data and are checked only against
  // Items.
  bool CheckFpc;
};

// The static list is built on the first call; its row order fixes the order of the Free Pascal
// output lines that initTestCase splits by index.
const QList<TReadCase> &ReadCases()
{
  // Unquoted blanks separate items like commas, so "a b\tc" gives three items; a closing quote
  // ends an item, so "\"a\"b,c" gives a, b and c; only blanks give no items, while a lone comma
  // gives two empty ones.
  static const QList<TReadCase> cases = {
      {"plain", "a,b,c", {"a", "b", "c"}, true},
      {"blanks separate", "a b\tc", {"a", "b", "c"}, true},
      {"blanks around commas", "  a , b ,c  ", {"a", "b", "c"}, true},
      {"quoted blank", "\"a b\",c", {"a b", "c"}, true},
      {"doubled quotes", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}, true},
      {"quoted comma", "\"1,5\",2", {"1,5", "2"}, true},
      {"empty quoted", "\"\"", {""}, true},
      {"empty between commas", "a,,b", {"a", "", "b"}, true},
      {"leading comma", ",a", {"", "a"}, true},
      {"trailing comma", "a,b,", {"a", "b", ""}, true},
      {"only comma", ",", {"", ""}, true},
      {"empty text", "", {}, true},
      {"only blanks", "   ", {}, true},
      {"unclosed quote", "a,\"b c", {"a", "b c"}, true},
      {"text after quote", "\"a\"b,c", {"a", "b", "c"}, true},
      {"name value", "Provider=3,\"File=/tmp/x y.qldb\"", {"Provider=3", "File=/tmp/x y.qldb"}, true},
      {"nested", "x,\"\"\"a b\"\",c\"", {"x", "\"a b\",c"}, true},
      {"comma then blanks at end", "a, ", {"a"}, false},
  };
  return cases;
}

struct TWriteCase
{
  const char *Name;
  QStringList Items;
  QString Text;
};

// Quoting is triggered by a blank, comma, quote, tab or line break, or by a single empty item;
// '=', an apostrophe and non-ASCII letters are written bare. A single empty item gives "\"\"",
// while two empty items give just ",".
const QList<TWriteCase> &WriteCases()
{
  static const QList<TWriteCase> cases = {
      {"plain", {"a", "b"}, "a,b"},
      {"blank", {"a b", "c"}, "\"a b\",c"},
      {"comma", {"1,5"}, "\"1,5\""},
      {"quote", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"tab", {"a\tb"}, "\"a\tb\""},
      {"line break", {"a\r\nb"}, "\"a\r\nb\""},
      {"single empty", {""}, "\"\""},
      {"two empty", {"", ""}, ","},
      {"empty last", {"a", ""}, "a,"},
      {"empty first", {"", "a"}, ",a"},
      {"nothing", {}, ""},
      {"equals not quoted", {"Name=Wert"}, "Name=Wert"},
      {"apostrophe not quoted", {"it's"}, "it's"},
      {"umlaut not quoted", {"Größe"}, "Größe"},
      {"name value with blank", {"Server=a b"}, "\"Server=a b\""},
  };
  return cases;
}

// Formats items the same way as ShowItems in the Pascal program: the count, then each item in
// brackets, so {"a", ""} gives "2[a][]".
QString ItemsLine(const QStringList &AItems)
{
  QString r = QString::number(AItems.size());
  for (const QString &s : AItems)
    r += QLatin1Char('[') + s + QLatin1Char(']');
  return r;
}

} // namespace

class StringList : public QObject
{
  Q_OBJECT

private:
  // One line per read case with CheckFpc set, in ReadCases order.
  QStringList FFpcRead;
  // One escaped comma text per write case, in WriteCases order.
  QStringList FFpcWrite;
  // Non-empty when the program failed or printed an unexpected number of lines; the tests that
  // compare with Free Pascal fail with it.
  QString FFpcError;

private Q_SLOTS:
  // One Pascal program covers every case, so Free Pascal runs once before all the test functions.
  void initTestCase()
  {
    using FpcProgram::PasStr;
    // Items are printed as count[item][item] on one line; the texts hold no
    // line breaks except in the write cases, whose output is escaped below.
    const QString decl = QStringLiteral(
        "procedure ShowItems(L: TStringList);\n"
        "var I: Integer; S: string;\n"
        "begin S := IntToStr(L.Count);\n"
        "for I := 0 to L.Count - 1 do S := S + '[' + L[I] + ']';\n"
        "WriteLn(S); end;\n"
        "function Esc(const S: string): string;\n"
        "begin Result := StringReplace(StringReplace(S, #13, '\\r', [rfReplaceAll]), #10, '\\n', "
        "[rfReplaceAll]); end;\n"
        "var L: TStringList;\n");
    // A single list is reused; assigning CommaText replaces its items.
    QString body = QStringLiteral("L := TStringList.Create;\n");
    for (const TReadCase &c : ReadCases())
      if (c.CheckFpc)
        body += QStringLiteral("L.CommaText := %1; ShowItems(L);\n").arg(PasStr(c.Text));
    for (const TWriteCase &c : WriteCases()) {
      // Clear keeps the items of one write case from adding to the next.
      body += QStringLiteral("L.Clear;\n");
      for (const QString &s : c.Items)
        body += QStringLiteral("L.Add(%1);\n").arg(PasStr(s));
      body += QStringLiteral("WriteLn(Esc(L.CommaText));\n");
    }
    QStringList lines;
    // Failing here does not fail the run at once; readCommaText and writeCommaText report
    // FFpcError when they need the output.
    if (!FpcProgram::Run(QStringLiteral("SysUtils, Classes"), decl, body, lines, FFpcError))
      return;
    int reads = 0;
    for (const TReadCase &c : ReadCases())
      reads += c.CheckFpc ? 1 : 0;
    // The expected count is the CheckFpc read cases plus every write case: 17 + 15 lines.
    if (lines.size() != reads + WriteCases().size()) {
      FFpcError = QStringLiteral("unexpected output: ") + lines.join(QLatin1Char('|'));
      return;
    }
    // The first reads lines belong to the read cases and the rest to the write cases, in that
    // order.
    FFpcRead = lines.mid(0, reads);
    FFpcWrite = lines.mid(reads);
  }

  void readCommaText_data()
  {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fpcLine");
    int fpcLine = 0;
    for (int i = 0; i < ReadCases().size(); ++i) {
      const bool check = ReadCases().at(i).CheckFpc;
      // Only CheckFpc rows take the next output line: the 17 checked rows get 0 to 16, and the
      // last row gets −1.
      QTest::newRow(ReadCases().at(i).Name) << i << (check ? fpcLine++ : -1);
    }
  }

  void readCommaText()
  {
    QFETCH(int, index);
    QFETCH(int, fpcLine);
    const TReadCase &c = ReadCases().at(index);
    TStringList list;
    // An item is put in first, so the comparison shows that SetCommaText replaces the list instead
    // of appending.
    list.Add(QStringLiteral("old"));
    list.SetCommaText(c.Text);
    QCOMPARE(list.Items(), c.Items);
    if (fpcLine >= 0) {
      QVERIFY2(FFpcError.isEmpty(), qPrintable(FFpcError));
      QCOMPARE(ItemsLine(list.Items()), FFpcRead.at(fpcLine));
    }
  }

  void writeCommaText_data()
  {
    QTest::addColumn<int>("index");
    for (int i = 0; i < WriteCases().size(); ++i)
      QTest::newRow(WriteCases().at(i).Name) << i;
  }

  void writeCommaText()
  {
    QFETCH(int, index);
    const TWriteCase &c = WriteCases().at(index);
    TStringList list(c.Items);
    const QString text = list.CommaText();
    QCOMPARE(text, c.Text);
    QVERIFY2(FFpcError.isEmpty(), qPrintable(FFpcError));
    QString escaped = text;
    // Applies the same CR/LF escaping as Esc in the Pascal program, so a text with a line break
    // compares as one output line.
    escaped.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QCOMPARE(escaped, FFpcWrite.at(index));
    // What is written reads back as the same items.
    TStringList back;
    back.SetCommaText(text);
    QCOMPARE(back.Items(), c.Items);
  }

  // A comma text inside an item of a comma text inside an item of a comma
  // text, as grouping definitions and connection lists store them.
  void nestedTwice()
  {
    TStringList inner({QStringLiteral("a b"), QStringLiteral("c")});
    TStringList middle({QStringLiteral("x"), inner.CommaText()});
    TStringList outer({QStringLiteral("y z"), middle.CommaText()});
    const QString text = outer.CommaText();
    // Each level wraps the inner comma text in quotes and doubles every quote inside it, so the
    // quotes of the innermost item multiply at each level.
    QCOMPARE(text, QStringLiteral("\"y z\",\"x,\"\"\"\"\"\"a b\"\"\"\",c\"\"\""));

    TStringList outerBack, middleBack, innerBack;
    // Reading back goes one level at a time; each item taken out is itself a comma text for the
    // next read.
    outerBack.SetCommaText(text);
    QCOMPARE(outerBack.Count(), 2);
    QCOMPARE(outerBack[0], QStringLiteral("y z"));
    middleBack.SetCommaText(outerBack[1]);
    QCOMPARE(middleBack.Items(), middle.Items());
    innerBack.SetCommaText(middleBack[1]);
    QCOMPARE(innerBack.Items(), inner.Items());
  }

  void delimitedTextWithOtherDelimiter()
  {
    TStringList list;
    list.Delimiter = QLatin1Char(';');
    // Without StrictDelimiter, blanks still separate and quotes still group, so "b c" splits but
    // "d;e" stays one item.
    list.SetDelimitedText(QStringLiteral("a;b c;\"d;e\""));
    QCOMPARE(list.Items(), QStringList({"a", "b", "c", "d;e"}));
    list.StrictDelimiter = true;
    // With StrictDelimiter only ';' separates, so "b c" stays whole and the leading blank of " d"
    // is kept.
    list.SetDelimitedText(QStringLiteral("a;b c; d"));
    QCOMPARE(list.Items(), QStringList({"a", "b c", " d"}));
    // Writing back needs no quotes here, because no item holds the delimiter or a quote.
    QCOMPARE(list.DelimitedText(), QStringLiteral("a;b c; d"));
    // Comma text keeps the list's StrictDelimiter.
    list.SetCommaText(QStringLiteral("a b,c"));
    QCOMPARE(list.Items(), QStringList({"a b", "c"}));
  }

  void sortedListAppliesDuplicates()
  {
    TStringList list;
    list.SetSorted(true);
    list.Duplicates = TStringList::dupIgnore;
    // With dupIgnore, "B" counts as a duplicate of "b" and is dropped; the list keeps sorted
    // order.
    list.SetCommaText(QStringLiteral("b,a,B,c"));
    QCOMPARE(list.Items(), QStringList({"a", "b", "c"}));
    // SetText also replaces the items and applies the same duplicate rule.
    list.SetText(QStringLiteral("z\ny\nz\n"));
    QCOMPARE(list.Items(), QStringList({"y", "z"}));
    list.Duplicates = TStringList::dupError;
    // With dupError, the second "q" raises an exception.
    QVERIFY_THROWS_EXCEPTION(Exception, list.SetCommaText(QStringLiteral("q,q")));
  }

  void values_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("after");
    const QStringList start = {"Provider=3", "File=a.qldb", "silent=1"};
    // The name matches regardless of case; the item keeps its place and takes the spelling of the
    // name passed in.
    QTest::newRow("replace keeps place") << "file" << "b.qldb"
                                         << QStringList({"Provider=3", "file=b.qldb", "silent=1"});
    QTest::newRow("add at end") << "from" << "2" << (QStringList(start) << "from=2");
    // An empty value deletes the item, and an empty value for an absent name changes nothing.
    QTest::newRow("empty removes") << "SILENT" << "" << QStringList({"Provider=3", "File=a.qldb"});
    QTest::newRow("empty for missing name") << "to" << "" << start;
    // Only the first '=' splits name from value, so the value may itself contain '='.
    QTest::newRow("value with equals") << "Provider" << "a=b"
                                       << QStringList({"Provider=a=b", "File=a.qldb", "silent=1"});
  }

  void values()
  {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, after);
    TStringList list({"Provider=3", "File=a.qldb", "silent=1"});
    list.SetValues(name, value);
    QCOMPARE(list.Items(), after);
    // The lookup uses the upper-cased name, so Values ignores case; for deleted items it returns
    // an empty string.
    QCOMPARE(list.Values(name.toUpper()), value);
  }

  void namesAndValues()
  {
    // Covers a value holding '=', an empty name, an item with no '=' and an empty value.
    TStringList list({"a=1=2", "=x", "plain", "B="});
    QCOMPARE(list.Names(0), QStringLiteral("a"));
    QCOMPARE(list.ValueFromIndex(0), QStringLiteral("1=2"));
    // "=x" has an empty name, and "plain" has neither name nor value.
    QCOMPARE(list.Names(1), QString());
    QCOMPARE(list.Names(2), QString());
    QCOMPARE(list.ValueFromIndex(2), QString());
    // "B=" is found by "b" though its value is empty, so Values gives an empty string, as for a
    // missing name.
    QCOMPARE(list.IndexOfName(QStringLiteral("b")), 3);
    QCOMPARE(list.Values(QStringLiteral("b")), QString());
    // An item with no '=' has no name, so IndexOfName misses it, while IndexOf finds the whole
    // item regardless of case.
    QCOMPARE(list.IndexOfName(QStringLiteral("plain")), -1);
    QCOMPARE(list.IndexOf(QStringLiteral("PLAIN")), 2);
    QCOMPARE(list.Values(QStringLiteral("missing")), QString());
  }

  void text_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList({"a", "b"});
    QTest::newRow("lf") << "a\nb" << QStringList({"a", "b"});
    // CR, LF and CRLF each end a line, and a final break adds no extra empty item.
    QTest::newRow("cr") << "a\rb\r" << QStringList({"a", "b"});
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList({"a", "b", "c", "d"});
    QTest::newRow("empty lines") << "a\r\n\r\nb" << QStringList({"a", "", "b"});
    // LF followed by CR is two separate breaks, unlike CRLF.
    QTest::newRow("lf cr is two breaks") << "a\n\rb" << QStringList({"a", "", "b"});
    // A lone break gives one empty item, while empty text gives none.
    QTest::newRow("only break") << "\r\n" << QStringList({""});
    QTest::newRow("empty") << "" << QStringList();
  }

  void text()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    TStringList list;
    list.SetText(text);
    QCOMPARE(list.Items(), items);
    QString written;
    for (const QString &s : items)
      written += s + QStringLiteral("\r\n");
    QCOMPARE(list.Text(), written);
  }
};

TRALO_TEST(StringList)
#include "tst_StringList.moc"
