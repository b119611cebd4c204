// Report expressions and memo texts: literals, operators, variables,
// fields, inline formats in the program's de-CH settings, case and errors.
#include "TraloTest.h"

#include "platform/report/rptExpression.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlFormat.h"

#include <QHash>

namespace {

// Variables and one dataset row, as a report would give them.
class TContext : public TReportExprContext
{
public:
  // Keys are lower case; GetVariable lowers the name it is asked for, so lookups ignore case.
  QHash<QString, TReportValue> Vars;
  QHash<QString, TReportValue> Fields; // "ds.field" lower case
  // The page number the context reports for Page#; 2 unless a test sets another.
  int Page = 2;

  // Page# is answered before Vars is searched, matched without regard to case. Any other name is
  // lowered and looked up. Returning false leads to the "Unbekannter Name" error the errors test
  // expects.
  bool GetVariable(const QString &AName, TReportValue &AValue) override
  {
    if (AName.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
      AValue = TReportValue::Integer(Page);
      return true;
    }
    auto it = Vars.constFind(AName.toLower());
    if (it == Vars.constEnd())
      return false;
    AValue = *it;
    return true;
  }
  bool GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue) override
  {
    // Both parts are lowered and joined with a dot, so DS.bezeichnung and ds."Bezeichnung" hit the
    // same key.
    auto it = Fields.constFind(ADataSet.toLower() + QLatin1Char('.') + AField.toLower());
    if (it == Fields.constEnd())
      return false;
    AValue = *it;
    return true;
  }
};

// A fresh context per test row, so changes a test makes to Vars or Fields never reach the next
// row.
TContext MakeContext()
{
  TContext c;
  c.Vars.insert(QStringLiteral("repsubtitle"), TReportValue::String(QStringLiteral("Offerte 17")));
  c.Vars.insert(QStringLiteral("opthidebetrag"), TReportValue::String(QStringLiteral("1")));
  c.Vars.insert(QStringLiteral("n"), TReportValue::Integer(7));
  c.Fields.insert(QStringLiteral("ds.bezeichnung"), TReportValue::String(QStringLiteral("Büro 1")));
  c.Fields.insert(QStringLiteral("ds.betrag"), TReportValue::Float(12345.678));
  c.Fields.insert(QStringLiteral("ds.datum"), TReportValue::Date(EncodeDate(2024, 3, 5)));
  c.Fields.insert(QStringLiteral("ds.leer"), TReportValue::Null());
  // An amount whose double lies just below the half.
  c.Fields.insert(QStringLiteral("ds.amount"), TReportValue::FromCurrency(Currency::FromScaled(1660750)));
  return c;
}

} // namespace

class ReportExpression : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Each row pairs a memo text with the exact text it must evaluate to in MakeContext's context.
  void memoText_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("literal only") << "Raumbuch" << "Raumbuch";
    QTest::newRow("quoted string with doubled quote") << "[ 'it''s' ]" << "it's";
    QTest::newRow("chr and concatenation") << "[ 'a' + chr(65) + 'b' ]" << "aAb";
    QTest::newRow("field with quotes") << "[ds.\"Bezeichnung\"]" << "Büro 1";
    QTest::newRow("field in angle brackets") << "[<ds.\"Bezeichnung\">]" << "Büro 1";
    QTest::newRow("field without quotes, other case") << "[DS.bezeichnung]" << "Büro 1";
    QTest::newRow("page number in angle brackets") << "Seite [<Page#>]" << "Seite 2";
    QTest::newRow("variable of other case") << "[repSubTitle]" << "Offerte 17";
    QTest::newRow("arithmetic precedence") << "[1 + 2 * 3]" << "7";
    // 17 div 5 is 3 and 17 mod 5 is 2. The literal space between the two bracketed expressions is
    // kept.
    QTest::newRow("integer division and mod") << "[17 div 5] [17 mod 5]" << "3 2";
    QTest::newRow("division gives float") << "[7 / 2]" << "3.5";
    // Unary minus binds tighter than plus: -7 + 2 = -5.
    QTest::newRow("negative numbers") << "[-n + 2]" << "-5";
    QTest::newRow("comparison and or") << "[IIF((n > 5) and not (n = 8) or false, 'ja', 'nein')]" << "ja";
    // A < followed by a space and a number must be read as a comparison, not as the start of an
    // angle-bracketed name like <Page#>.
    QTest::newRow("less than is not a bracket name") << "[IIF(n < 8, 'klein', 'gross')]" << "klein";
    QTest::newRow("comparison of text") << "[IIF(<optHideBetrag> = '1', 'versteckt', 'sichtbar')]" << "versteckt";
    // After #, the n picks a number format. de-CH groups thousands with an apostrophe, so
    // 12345.678 under #,0.00 rounds to 12'345.68.
    QTest::newRow("inline float format de-CH") << "[ds.\"Betrag\" #n#,0.00]" << "12'345.68";
    // After #, the d picks a date format. As the expected text shows, the / in dd/mm/yyyy comes
    // out as the date separator of these settings, a dot.
    QTest::newRow("inline date format") << "[ds.Datum #ddd/mm/yyyy]" << "05.03.2024";
    QTest::newRow("FormatFloat function") << "[FormatFloat('0.0', 2.25)]" << "2.3";
    QTest::newRow("FormatDateTime function") << "[FormatDateTime('yyyy-mm-dd', ds.Datum)]" << "2024-03-05";
    QTest::newRow("date field default text") << "[ds.Datum]" << "05.03.2024";
    QTest::newRow("copy length trim") << "[Copy('Raumbuch', 1, 4)] [Length('abc')] [Trim('  x ')]" << "Raum 3 x";
    QTest::newRow("upper and lower case") << "[UpperCase('ab')][lowercase('CD')]" << "ABcd";
    QTest::newRow("get by name") << "[get('REPSUBTITLE')]" << "Offerte 17";
    // A null field yields empty text, so only the angle brackets written around it remain.
    QTest::newRow("null field is empty") << "<[ds.leer]>" << "<>";
    QTest::newRow("bracket inside quoted text") << "[ '[x]' ]" << "[x]";
    // Unclosed brackets and quotes are not parse errors; the text is shown as written.
    QTest::newRow("unclosed bracket stays text") << "a [b" << "a [b";
    QTest::newRow("unclosed quote stays text") << "[ 'abc ]" << "[ 'abc ]";
    // The default text of a float hides the binary rounding error of 0.1 + 0.2.
    QTest::newRow("float default text") << "[0.1 + 0.2]" << "0.3";
    // The amount is exactly 166.075, as the last row shows. Rounding to two places must give
    // 166.08 whether it goes through an inline format, FormatFloat or IIF.
    QTest::newRow("amount inline format") << "[ds.\"Amount\" #n#,0.00]" << "166.08";
    QTest::newRow("amount in FormatFloat") << "[FormatFloat('#,0.00', ds.Amount)]" << "166.08";
    QTest::newRow("amount through IIF") << "[IIF(n > 5, ds.Amount, 0) #n#,0.00]" << "166.08";
    QTest::newRow("amount default text") << "[ds.Amount]" << "166.075";
  }
  // If Parse fails, its error text becomes the failure message.
  void memoText()
  {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TReportMemoText m;
    QString err;
    QVERIFY2(m.Parse(text, &err), qPrintable(err));
    TContext c = MakeContext();
    QCOMPARE(m.Evaluate(c), expected);
  }

  // parses false means Parse itself must reject the text, and only a non-empty error is checked.
  // parses true means Parse accepts it and Evaluate must throw EReportExpression with exactly the
  // given message.
  void errors_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("message");
    // Unknown names, fields and functions parse fine; they fail only when evaluated.
    QTest::newRow("unknown variable") << "[Unbekannt]" << true << "Unbekannter Name „Unbekannt“";
    QTest::newRow("unknown field") << "[ds.\"Fehlt\"]" << true << "Unbekanntes Feld ds.\"Fehlt\"";
    // The message shows the function name lower-cased, unlike the variable name in the first row.
    QTest::newRow("unknown function") << "[Wurst(1)]" << true << "Unbekannte Funktion „wurst“";
    QTest::newRow("division by zero") << "[1 / 0]" << true << "Division durch Null";
    QTest::newRow("operand missing") << "[ 1 + ]" << false << "";
    QTest::newRow("missing parenthesis") << "[ (1 + 2 ]" << false << "";
    QTest::newRow("wrong argument count") << "[Copy('a')]" << true << "Falsche Anzahl Argumente für copy";
  }
  void errors()
  {
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(QString, message);
    TReportMemoText m;
    QString err;
    QCOMPARE(m.Parse(text, &err), parses);
    if (!parses) {
      QVERIFY(!err.isEmpty());
      return;
    }
    TContext c = MakeContext();
    // QFAIL is reached only when Evaluate returns without throwing.
    try {
      m.Evaluate(c);
      QFAIL("no error raised");
    } catch (const EReportExpression &e) {
      QCOMPARE(e.Message(), message);
    }
  }

  // Expressions a template from outside may hold: overflowing whole
  // numbers, nesting without end, a sum of a million terms. Each gives a
  // value or a German error; none ends the program.
  void hostileExpressions_data()
  {
    // Each row either fails to parse with a message containing parseError, or yields a result.
    // That result is the shown text, or part of the message if evaluation throws.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parseError"); // part of the parse error, or empty
    QTest::addColumn<QString>("result");     // the text shown, or part of the evaluation error
    // 9223372036854775808 is past the largest 64-bit value, so the smallest one, -2^63, is built
    // as the product -2^62 * 2.
    const QString minimum = QStringLiteral("(-4611686018427387904 * 2)"); // the smallest 64-bit number
    // The .0 makes a float literal, which div must turn into a whole number. Dividing -2^63 by -1
    // would give 2^63, one past the largest value.
    QTest::newRow("smallest div -1") << "-9223372036854775808.0 div -1" << "" << "Ganzzahlüberlauf";
    // mod -1 is 0 for every whole number, so the same operands must not report an overflow.
    QTest::newRow("smallest mod -1") << "-9223372036854775808.0 mod -1" << "" << "0";
    QTest::newRow("smallest whole div -1") << minimum + " div -1" << "" << "Ganzzahlüberlauf";
    QTest::newRow("negated smallest") << "-" + minimum << "" << "Ganzzahlüberlauf";
    QTest::newRow("sum") << "4611686018427387904 + 4611686018427387904" << "" << "Ganzzahlüberlauf";
    QTest::newRow("difference") << minimum + " - 1" << "" << "Ganzzahlüberlauf";
    QTest::newRow("product") << "4611686018427387904 * 2" << "" << "Ganzzahlüberlauf";
    // 4611686018427387904 is 2^62. Times -2 it is exactly -2^63, which must be reached without an
    // error, while times 2 overflows.
    QTest::newRow("smallest is reached") << "4611686018427387904 * -2" << "" << "-9223372036854775808";
    QTest::newRow("float beyond 64 bits div") << "1e300 div 7" << "" << "ausserhalb des Ganzzahlbereichs";
    QTest::newRow("float beyond 64 bits mod") << "7 mod 1e300" << "" << "ausserhalb des Ganzzahlbereichs";
    // The expected result is the single character U+FFFF. So Copy with out-of-range position and
    // count must give empty text, and Chr of a huge number gives U+FFFF.
    QTest::newRow("huge arguments") << "Copy('abc', 1e300, -1e300) + Chr(1e300)" << "" << QString(QChar(0xFFFF));
    // Nesting 200,000 levels deep must be refused while parsing, with a depth error, whether
    // through brackets, unary signs, not or calls.
    QTest::newRow("200,000 brackets") << QString(200000, u'(') + "1" + QString(200000, u')') << "zu tief verschachtelt"
                                      << "";
    QTest::newRow("200,000 minus signs") << QString(200000, u'-') + "1" << "zu tief verschachtelt" << "";
    QTest::newRow("200,000 plus signs") << QString(200000, u'+') + "1" << "zu tief verschachtelt" << "";
    QTest::newRow("200,000 nots") << QStringLiteral("not ").repeated(200000) + "true" << "zu tief verschachtelt" << "";
    QTest::newRow("200,000 nested calls") << QStringLiteral("Trim(").repeated(200000) + "'x'" + QString(200000, u')')
                                          << "zu tief verschachtelt" << "";
    // 250 levels are still within the depth limit.
    QTest::newRow("250 brackets") << QString(250, u'(') + "1" + QString(250, u')') << "" << "1";
    // Long flat chains are not nesting: a million terms, ands or comparisons must parse and
    // evaluate.
    QTest::newRow("1,000,000 terms") << "1" + QStringLiteral("+1").repeated(999999) << "" << "1000000";
    QTest::newRow("1,000,000 ands") << "true" + QStringLiteral(" and true").repeated(999999) << "" << "True";
    QTest::newRow("1,000,000 comparisons") << "1" + QStringLiteral(" = 1").repeated(999999) << "" << "True";
  }
  void hostileExpressions()
  {
    QFETCH(QString, text);
    QFETCH(QString, parseError);
    QFETCH(QString, result);
    TReportExpression e;
    QString err;
    // Parse must succeed exactly when no parse error is expected.
    QCOMPARE(e.Parse(text, &err), parseError.isEmpty());
    if (!parseError.isEmpty()) {
      QVERIFY2(err.contains(parseError), qPrintable(err));
      return;
    }
    TContext c = MakeContext();
    try {
      const QString shown = e.Evaluate(c).AsString(c.FormatSettings());
      QCOMPARE(shown, result);
    } catch (const EReportExpression &x) {
      // A thrown error passes only when a non-empty result is part of its message. Rows whose
      // result is a value therefore fail if Evaluate throws.
      QVERIFY2(x.Message().contains(result) && !result.isEmpty(), qPrintable(x.Message()));
    }
  }

  // Every way an expression builds text stops at the cap with "Text zu
  // lang": concatenation, case mapping (a letter may become two), number
  // and date patterns, a program's function and the memo text around the
  // expressions. A text just at the cap is still built.
  void textCap_data()
  {
    QTest::addColumn<bool>("memo"); // a memo text, else one expression
    QTest::addColumn<QString>("text");
    // qsizetype so the column can hold the cap itself; -1 stands for the expected error.
    QTest::addColumn<qsizetype>("length"); // -1: "Text zu lang"
    // half is cap / 2 characters and full is cap characters, so half + half lands exactly on the
    // cap and anything more goes over.
    const qsizetype cap = kReportMaxTextLength;
    QTest::newRow("half + half") << false << "half + half" << cap;
    QTest::newRow("half + half + 'x'") << false << "half + half + 'x'" << qsizetype(-1);
    QTest::newRow("'x' + full") << false << "'x' + full" << qsizetype(-1);
    // A number appended to full text must also be caught.
    QTest::newRow("full + 1") << false << "full + 1" << qsizetype(-1);
    QTest::newRow("(half + half) + 'x'") << false << "(half + half) + 'x'" << qsizetype(-1);
    QTest::newRow("Get of a long variable") << false << "Get('full')" << cap;
    // ß upper-cases to SS, so cap / 2 of them become exactly cap letters; one more ß exceeds the
    // cap.
    QTest::newRow("UpperCase at the cap") << false << "UpperCase(sz)" << cap;
    QTest::newRow("UpperCase beyond") << false << "UpperCase(sz + 'ß')" << qsizetype(-1);
    QTest::newRow("LowerCase") << false << "LowerCase(full)" << cap;
    QTest::newRow("Copy") << false << "Copy(full, 5, 10)" << qsizetype(10);
    // Patterns long enough to push the formatted text past the cap must fail, while the one-letter
    // date pattern below yields a 10-character text.
    QTest::newRow("FormatFloat pattern") << false << "FormatFloat(full, 1)" << qsizetype(-1);
    QTest::newRow("FormatDateTime pattern") << false << "FormatDateTime(Copy(dates, 1, 200000), 1)" << qsizetype(-1);
    QTest::newRow("FormatDateTime short pattern") << false << "FormatDateTime(Copy(dates, 1, 1), 45000)"
                                                  << qsizetype(10);
    // LangerText returns one character over the cap, so text made by a registered function is
    // checked too.
    QTest::newRow("function of the program") << false << "LangerText()" << qsizetype(-1);
    QTest::newRow("memo at the cap") << true << "[half][half]" << cap;
    // The literal x puts the memo one character past the two halves.
    QTest::newRow("memo with a literal beyond") << true << "x[half][half]" << qsizetype(-1);
    // Inside a memo, an inline date pattern that builds an overlong text fails the same way.
    QTest::newRow("memo with a date pattern") << true << "[1 #d" + QString(200000, u'c') + "]" << qsizetype(-1);
  }
  void textCap()
  {
    QFETCH(bool, memo);
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    // Registered again on every run of the test; the function ignores its arguments.
    RegisterReportFunction(TReportFunctionInfo{QStringLiteral("LangerText"), QStringLiteral("Test"),
                                               QStringLiteral("function LangerText: String"), QString(),
                                               [](TReportExprContext &, const std::vector<TReportValue> &) {
                                                 return TReportValue::String(
                                                     QString(kReportMaxTextLength + 1, u'x'));
                                               }});
    TContext c = MakeContext();
    c.Vars.insert(QStringLiteral("half"), TReportValue::String(QString(kReportMaxTextLength / 2, u'x')));
    c.Vars.insert(QStringLiteral("full"), TReportValue::String(QString(kReportMaxTextLength, u'x')));
    c.Vars.insert(QStringLiteral("sz"), TReportValue::String(QString(kReportMaxTextLength / 2, u'ß')));
    c.Vars.insert(QStringLiteral("dates"), TReportValue::String(QString(kReportMaxTextLength, u'c')));
    QString shown;
    QString error;
    try {
      if (memo) {
        TReportMemoText m;
        QVERIFY(m.Parse(text));
        shown = m.Evaluate(c);
      } else {
        TReportExpression e;
        QVERIFY(e.Parse(text));
        shown = e.Evaluate(c).AsString(c.FormatSettings());
      }
    } catch (const EReportExpression &x) {
      error = x.Message();
    }
    // A length of -1 demands exactly "Text zu lang". Any other length demands no error and a text
    // of that size.
    if (length < 0) {
      QCOMPARE(error, QStringLiteral("Text zu lang"));
    } else {
      QCOMPARE(error, QString());
      QCOMPARE(shown.size(), length);
    }
  }

  void singleExpressionKeepsValue()
  {
    TReportMemoText m;
    QVERIFY(m.Parse(QStringLiteral("  [ds.Betrag #n0.0] ")));
    // A memo with one bracketed expression, spaces around it allowed, exposes that expression. Its
    // Format holds the pattern without the n kind letter.
    QVERIFY(m.SingleExpression());
    QCOMPARE(m.SingleExpression()->Format, QStringLiteral("0.0"));
    TContext c = MakeContext();
    TReportValue v;
    // The text keeps the surrounding spaces, and 12345.678 under 0.0 gives 12345.7, while v
    // receives the unformatted float value.
    QCOMPARE(m.Evaluate(c, QString(), &v), QStringLiteral("  12345.7 "));
    QCOMPARE(v.Kind, TReportValue::vkFloat);
    // A memo never parsed, and one with two expressions, have no single expression.
    QVERIFY(!TReportMemoText().SingleExpression());
    TReportMemoText two;
    QVERIFY(two.Parse(QStringLiteral("[n] / [n]")));
    QVERIFY(!two.SingleExpression());
  }

  void defaultFormatAppliesWithoutInlineFormat()
  {
    TReportMemoText m;
    QVERIFY(m.Parse(QStringLiteral("[ds.Betrag] [ds.Betrag #n0]")));
    TContext c = MakeContext();
    // The default format applies only to the expression without its own format, giving 12'345.7.
    // The inline #n0 of the second wins, rounding 12345.678 to 12346.
    QCOMPARE(m.Evaluate(c, QStringLiteral("n#,0.0")), QStringLiteral("12'345.7 12346"));
  }

  void totalPagesIsNoticed()
  {
    TReportMemoText m;
    QVERIFY(m.Parse(QStringLiteral("[<Page#>] / [TotalPages#]")));
    QVERIFY(m.UsesTotalPages());
    // Parsing again replaces the earlier state, so the flag drops back to false.
    QVERIFY(m.Parse(QStringLiteral("[<Page#>]")));
    QVERIFY(!m.UsesTotalPages());
  }

  void aggregates()
  {
    TReportExpression e;
    QVERIFY(e.Parse(QStringLiteral("SUM(<ds.\"Betrag\">, bndData) + COUNT(bndData)")));
    // Aggregates hands out the SUM and COUNT found inside the expression, each naming the band it
    // follows.
    const auto aggs = e.Aggregates();
    QCOMPARE(int(aggs.size()), 2);
    TContext c = MakeContext();
    for (TReportAggregate *a : aggs) {
      QCOMPARE(a->BandName, QStringLiteral("bndData"));
      // Each Add reads the current context, so two calls give a sum of 2 * 12345.678 and a count
      // of 2.
      a->Add(c);
      a->Add(c);
    }
    QCOMPARE(e.Evaluate(c).AsFloat(), 2 * 12345.678 + 2);
    QString err;
    // The second argument must name a band. A string literal fails parsing with a message about
    // the data band.
    QVERIFY(!e.Parse(QStringLiteral("SUM(1, 'x')"), &err));
    QVERIFY(err.contains(QStringLiteral("Datenbandes")));
  }

  // Amounts (and whole numbers beside them) add up exactly: 166.00 and
  // 0.075 are 166.075, shown 166.08, where the sum of the doubles lies
  // below the half; one plain number makes the sum a plain one.
  void amountsAddUpExactly()
  {
    TReportMemoText m;
    QVERIFY(m.Parse(QStringLiteral("[SUM(ds.\"Amount\", bndData) #n#,0.00]")));
    // The aggregate comes from the memo's first part, the only part of this text.
    TReportAggregate *a = m.Parts().front().Expression->Aggregates().front();
    TContext c = MakeContext();
    // The scaled values 1660000 and 750 are 166.00 and 0.075. The integer 0 added beside them must
    // keep the sum an exact amount.
    for (const TReportValue &V : {TReportValue::FromCurrency(Currency::FromScaled(1660000)),
                                  TReportValue::FromCurrency(Currency::FromScaled(750)), TReportValue::Integer(0)}) {
      c.Fields.insert(QStringLiteral("ds.amount"), V);
      a->Add(c);
    }
    // QCOMPARE compares doubles with a tolerance, so this line passes even though the double sum
    // lies just below the half.
    QCOMPARE(166.0 + 0.075, 166.075);
    QCOMPARE(m.Evaluate(c), QStringLiteral("166.08"));
    // One plain float makes the sum a plain double. As the expected text shows, 166.075 + 0.5 then
    // rounds down to 166.57.
    c.Fields.insert(QStringLiteral("ds.amount"), TReportValue::Float(0.5));
    a->Add(c);
    QCOMPARE(m.Evaluate(c), QStringLiteral("166.57"));
    // Reset empties the aggregate, so the sum shown is zero again.
    a->Reset();
    QCOMPARE(m.Evaluate(c), QStringLiteral("0.00"));
  }

  void registeredFunctionsIgnoreCase()
  {
    // Registered under a mixed-case name. The memo calls it in upper case, and FindReportFunction
    // finds it in lower case.
    RegisterReportFunction(TReportFunctionInfo{QStringLiteral("Verdoppeln"), QStringLiteral("Test"),
                                               QStringLiteral("function Verdoppeln(X: Double): Double"),
                                               QStringLiteral(" Verdoppelt."),
                                               [](TReportExprContext &, const std::vector<TReportValue> &a) {
                                                 return TReportValue::Float(a.at(0).AsFloat() * 2);
                                               }});
    TReportMemoText m;
    QVERIFY(m.Parse(QStringLiteral("[VERDOPPELN(2.5)]")));
    TContext c = MakeContext();
    // The float 5.0 is shown without decimals by default.
    QCOMPARE(m.Evaluate(c), QStringLiteral("5"));
    QVERIFY(FindReportFunction(QStringLiteral("verdoppeln")));
  }
};

TRALO_TEST(ReportExpression)
#include "tst_ReportExpression.moc"
