// The translation-memory builder: word lists in, a memory file out that
// Python's own XML parser and the memory itself read alike; lists that
// would make a memory translate one text two ways are refused.
#include "TraloTest.h"

#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwTranslationMemoryBuilder.h"
#include "framework/ubfwWindows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// All lists and memories of these tests live in one sandbox folder, so a built memory sits beside
// the lists it came from.
QString Folder() { return TraloTest::SandboxFolder(QStringLiteral("qtmx-build")); }

// Writes AText to a list in the sandbox and returns its path. If the write fails it returns an
// empty string, which Build then gets as an unusable path.
QString List(const QString &AName, const QByteArray &AText)
{
  const QString File = Folder() + QLatin1Char('/') + AName;
  return TraloTest::WriteFile(File, AText) ? File : QString();
}

// [text, translated, context] per entry, as Python reads the file.
QJsonArray PythonRows(const QString &AFile, const QString &AFrom, const QString &ATo)
{
  QByteArray Out, Err;
  // Runs the fixture script with the memory file, the source language and the target language. A
  // nonzero exit only warns: fromJson on the empty or broken output then gives an empty array, and
  // the caller's QCOMPARE fails with both sides shown.
  const int Rc = TraloTest::RunProgram(
      TraloTest::Python3(), {TraloTest::Fixture(QStringLiteral("translations/derive_qtmx.py")), AFile, AFrom, ATo}, &Out,
      &Err);
  if (Rc != 0)
    qWarning("python3 failed (%d): %s", Rc, Err.constData());
  return QJsonDocument::fromJson(Out).array();
}

// The first list has a comment and a blank line before its header, two context directives, one
// line ending in CR LF, and the characters & < > that a memory file in XML must escape. It holds
// three entries.
const QByteArray kRooms = "# Rooms.\n"
                          "\n"
                          "de\tfr\tit\n"
                          "#context Raum\n"
                          "B\xc3\xbcro\tBureau\tUfficio\n"
                          "K\xc3\xbc" "che & Bad <EG>\tCuisine & bain <RdC>\tCucina & bagno <PT>\r\n"
                          "#context Stockwerk\n"
                          "Erdgeschoss\tRez-de-chauss\xc3\xa9" "e\tPianterreno\n";
// The second list has a comment after its header, double quotes kept inside a cell, and no context
// directive. It holds one entry.
const QByteArray kPlans = "de\tfr\tit\n"
                          "# a comment\n"
                          "T\xc3\xa4glich\tQuotidien\t\"Giornaliero\"\n";

} // namespace

class TranslationMemoryBuilder : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // The memory case below points the program's file name into the sandbox. Clearing it after all
  // cases keeps later tests from finding that memory.
  void cleanupTestCase() { TbfwWindows::SetMyFilename(QString()); }

  // Both rows build the same memory with every language and differ only in the target they read
  // back.
  void WritesWhatPythonAndTheMemoryRead_data()
  {
    QTest::addColumn<QString>("to");
    QTest::newRow("fr") << "fr";
    QTest::newRow("it") << "it";
  }
  void WritesWhatPythonAndTheMemoryRead()
  {
    QFETCH(QString, to);
    const QStringList Lists{List(QStringLiteral("raeume.tsv"), kRooms), List(QStringLiteral("plaene.tsv"), kPlans)};
    const QString Out = Folder() + QStringLiteral("/TraloCalculation.qtmx");
    TbfwTranslationMemoryBuilder B;
    QVERIFY2(B.Build(Lists, Out), qPrintable(B.LastError()));
    // The rooms list gives 3 entries and the plans list gives 1, so the total is 4. Each of the 4
    // also has an it cell, so the per-language count is 4 as well.
    QCOMPARE(B.Count(), 4);
    QCOMPARE(B.Count(QStringLiteral("it")), 4);
    // Languages come back in header order, with the source language de first.
    QCOMPARE(B.Languages(), (QStringList{QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it")}));

    // Python reads the file as plain XML. The expected rows below follow list order first, then
    // line order within each list.
    const QJsonArray Rows = PythonRows(Out, QStringLiteral("de"), to);
    const bool French = to == QLatin1String("fr");
    const QJsonArray Expected{
        QJsonArray{QStringLiteral("Büro"), French ? QStringLiteral("Bureau") : QStringLiteral("Ufficio"),
                   QStringLiteral("Raum")},
        QJsonArray{QStringLiteral("Küche & Bad <EG>"),
                   French ? QStringLiteral("Cuisine & bain <RdC>") : QStringLiteral("Cucina & bagno <PT>"),
                   QStringLiteral("Raum")},
        QJsonArray{QStringLiteral("Erdgeschoss"), French ? QStringLiteral("Rez-de-chaussée") : QStringLiteral("Pianterreno"),
                   QStringLiteral("Stockwerk")},
        // A list without a context directive gives its entries none.
        QJsonArray{QStringLiteral("Täglich"), French ? QStringLiteral("Quotidien") : QStringLiteral("\"Giornaliero\""),
                   QString()}};
    // The whole-row comparison checks several things at once: the escaped & < > come back intact,
    // the CR of a CR LF line is gone, a context holds until the next directive, and the quotes
    // stay part of the cell.
    QCOMPARE(Rows, Expected);

    // The memory reads the same file beside the program.
    TbfwWindows::SetMyFilename(Folder() + QStringLiteral("/TraloCalculation"));
    // The empty path makes the memory look for its file beside the program name set just above;
    // source is de and the target comes from the row.
    TbfwTranslationMemory Memory(QString(), QStringLiteral("de"), to);
    QVERIFY2(Memory.Loaded(), qPrintable(Memory.LastError()));
    QCOMPARE(Memory.Count(), 4);
    // The query is in upper case, yet it still matches the entry, so lookup ignores case. On
    // success Translate writes the translation back into S.
    QString S = QStringLiteral("KÜCHE & BAD <EG>");
    QVERIFY(Memory.Translate(S));
    QCOMPARE(S, Expected[1].toArray()[1].toString());
  }

  // A refused list names the file and line, and the old memory stays.
  void RefusesListsThatDoNotFit_data()
  {
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("error");
    // A text that differs only in case counts as a duplicate, in line with the case-blind lookup.
    // The message names both files and both lines.
    QTest::newRow("the same text again, other case")
        << QByteArray("de\tfr\tit\nB\xc3\x9cRO\tOffice\tStudio\n")
        << "zwei.tsv, Zeile 2: \"BÜRO\" steht schon in eins.tsv, Zeile 2.";
    QTest::newRow("a column missing") << QByteArray("de\tfr\tit\nK\xc3\xbc" "che\tCuisine\n")
                                      << "zwei.tsv, Zeile 2: 2 Spalten statt 3.";
    QTest::newRow("an empty cell") << QByteArray("de\tfr\tit\nK\xc3\xbc" "che\t\tCucina\n")
                                   << "zwei.tsv, Zeile 2: Die Spalte \"fr\" ist leer oder beginnt oder endet mit Leerraum.";
    QTest::newRow("a blank at the end") << QByteArray("de\tfr\tit\nK\xc3\xbc" "che \tCuisine\tCucina\n")
                                        << "zwei.tsv, Zeile 2: Die Spalte \"de\" ist leer oder beginnt oder endet mit "
                                           "Leerraum.";
    // A list made only of comments has no header, so this message names the file but no line.
    QTest::newRow("no header") << QByteArray("# nothing\n") << "zwei.tsv: Die Kopfzeile mit den Sprachen fehlt.";
    QTest::newRow("no target language") << QByteArray("de\n") << "zwei.tsv, Zeile 1: Die Kopfzeile nennt keine Zielsprache.";
    // Language codes are compared without case, so FR repeats fr.
    QTest::newRow("a language twice") << QByteArray("de\tfr\tFR\n")
                                      << "zwei.tsv, Zeile 1: \"FR\" ist kein Sprachcode oder kommt zweimal vor.";
    // Every list must use the same source language as the first list.
    QTest::newRow("another source language") << QByteArray("fr\tde\nBureau\tBüro\n")
                                             << "zwei.tsv, Zeile 1: Die Ausgangssprache ist \"de\", nicht \"fr\".";
  }
  void RefusesListsThatDoNotFit()
  {
    QFETCH(QByteArray, second);
    QFETCH(QString, error);
    const QString Out = Folder() + QStringLiteral("/refused.qtmx");
    // The output is filled first. After the refused build it must still hold exactly these bytes,
    // so Build replaces nothing until every list passes.
    QVERIFY(TraloTest::WriteFile(Out, "<old/>"));
    const QStringList Lists{List(QStringLiteral("eins.tsv"), "de\tfr\tit\nB\xc3\xbcro\tBureau\tUfficio\n"),
                            List(QStringLiteral("zwei.tsv"), second)};
    TbfwTranslationMemoryBuilder B;
    QVERIFY(!B.Build(Lists, Out));
    QCOMPARE(B.LastError(), error);
    QCOMPARE(TraloTest::ReadFile(Out), QByteArray("<old/>"));
  }

  // The tool the build runs: its exit code and what it says.
  void ToolReportsCountsOrTheFault()
  {
    const QString Tool = TraloTest::Path(TRALO_QTMX_BUILD);
    const QString Out = Folder() + QStringLiteral("/tool.qtmx");
    QByteArray StdOut, StdErr;
    // The tool takes the output file first and the lists after it. On success it prints the total
    // count and the count per language.
    QCOMPARE(TraloTest::RunProgram(Tool, {Out, List(QStringLiteral("raeume.tsv"), kRooms)}, &StdOut, &StdErr), 0);
    QCOMPARE(StdOut.trimmed(), QByteArray("qtmx-build: 3 entries (de 3, fr 3, it 3)"));
    // On a fault the exit code is 1 and the message goes to stderr. It is the same text LastError
    // gives, prefixed with the tool's name.
    QCOMPARE(TraloTest::RunProgram(Tool, {Out, List(QStringLiteral("kaputt.tsv"), "de\tfr\nB\xc3\xbcro\n")}, &StdOut,
                                   &StdErr),
             1);
    QCOMPARE(StdErr.trimmed(), QByteArray("qtmx-build: kaputt.tsv, Zeile 2: 1 Spalten statt 2."));
  }
};

TRALO_TEST(TranslationMemoryBuilder)
#include "tst_TranslationMemoryBuilder.moc"
