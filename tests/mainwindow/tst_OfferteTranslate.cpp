// Translating a quote's texts through the translation memory beside the
// program, on a database filled by sqlite3 from quote.sql and
// translate.sql; every result is read back by the sqlite3 program.
#include "QuoteTestSupport.h"

#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwWindows.h"
#include "mainwindow/uOfferteTranslate.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// Every database of this test is created inside the folder named here, under the name each test
// passes to TranslateDatabase.
QString Folder() { return QStringLiteral("translate"); }

// initTestCase registers this sandbox path as the program's own file name. memoryReady expects the
// memory to be reported as this path plus ".qtmx".
QString ProgramFile() { return TraloTest::SandboxFolder(QStringLiteral("translate-programm")) + QStringLiteral("/TraloCalculation"); }

QString TranslateDatabase(const QString &AName)
{
  // Builds a quote database and then applies translate.sql on top of it. An empty result means
  // creation failed, which every caller checks with QVERIFY.
  return AddFixture(NewQuoteDatabase(Folder(), AName), QStringLiteral("translate.sql"));
}

bool PutMemory()
{
  // Copies the fixture memory to the place the translator reads from. init runs this before every
  // test because memoryReady and the shipped-memory test remove or overwrite that file.
  return TraloTest::WriteFile(TOfferteTranslate::MemoryFilename(),
                              TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("translations/translate.qtmx"))));
}

// Every translated text of contract AContract, one "table id texts" per
// line, as sqlite3 reads them.
QString Texts(const QString &AFile, int AContract)
{
  // "ORDER BY 1, 2" sorts by table tag and then id, which gives the obt, olk, olt, org, ovp, plan
  // order of kGerman. Activity rows ('olt') have no contract column, so they appear only through
  // their category. Deleting a contract's categories therefore also drops its activities from this
  // text.
  return Sqlite3Value(AFile, QStringLiteral(
                                 "SELECT 'org', orgID, orgBezeichnung, orgKategorie FROM tObjektVertragReinigungsgruppe "
                                 "WHERE orgFkObjektVertrag = %1 UNION ALL "
                                 "SELECT 'plan', ObjektDispositionsplanID, Bezeichnung, '' FROM tObjektDispositionsplan "
                                 "WHERE FkObjektVertrag = %1 UNION ALL "
                                 "SELECT 'obt', obtID, obtBezeichnung, obtKurz FROM tObjektVertragBodenbelag "
                                 "WHERE obtFkObjektVertrag = %1 UNION ALL "
                                 "SELECT 'ovp', ovpID, ovpBezeichnung, '' FROM tObjektVertragPosition "
                                 "WHERE ovpFkObjektVertrag = %1 UNION ALL "
                                 "SELECT 'olk', olkID, olkBezeichnung, '' FROM tObjektVertragLVKategorie "
                                 "WHERE olkFkObjektVertrag = %1 UNION ALL "
                                 "SELECT 'olt', OLTID, oltBezeichnung, '' FROM tObjektVertragLVTaetigkeit "
                                 "JOIN tObjektVertragLVKategorie ON olkID = oltFkKategorie WHERE olkFkObjektVertrag = %1 "
                                 "ORDER BY 1, 2;")
                                 .arg(AContract))
      .trimmed();
}

// Everything else of the file that a translation must not touch.
QString Others(const QString &AFile)
{
  // Snapshots contract numbers, resources, work positions and hourly rates. languagePairs compares
  // this snapshot before and after translating.
  return Sqlite3Value(AFile, QStringLiteral("SELECT ObjektVertragID, ObjektVertragNr FROM tObjektVertrag; "
                                            "SELECT resID, resBezeichnung FROM tObjektVertragRessource; "
                                            "SELECT ArbeitspositionID, Bezeichnung FROM tArbeitsposition; "
                                            "SELECT ovsID, ovsBezeichnung FROM tObjektVertragStundensatz;"));
}

// These are contract 12's texts as the fixture stores them, checked by fixture(). Rows without a
// memory entry or with NULL fields keep these values in the expectations below. ovp 83 differs
// from ovp 81 only in case, yet the expectations translate both alike.
const char *const kGerman = "obt|31|Teppich|TEP\n"
                            "obt|32|Linoleum|NULL\n"
                            "olk|111|Unterhalt|\n"
                            "olk|112|Sonderreinigung|\n"
                            "olt|131|Staubsaugen|\n"
                            "olt|132|Fenster reinigen|\n"
                            "olt|133|NULL|\n"
                            "org|41|Büro|Unterhalt\n"
                            "org|42|Nasszellen|NULL\n"
                            "ovp|81|Offerte|\n"
                            "ovp|83|OFFERTE|\n"
                            "plan|21|Täglich|\n"
                            "plan|22|Wöchentlich|";

} // namespace

namespace {

// The entries the word lists hold: lines that are neither comments, empty,
// nor a list's header.
int ListEntries()
{
  int Count = 0;
  const QDir Lists(TraloTest::Path(TRALO_SOURCE_DIR "/resources/translations/memory"));
  // Only *.tsv files directly in the memory folder are counted.
  for (const QString &Name : Lists.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
    // Reset for each file, since every list carries its own header line.
    bool Header = false;
    // Splitting on '\n' leaves an empty last piece after a final newline. The blank test below
    // skips it, and trimmed() also drops a trailing '\r'.
    for (const QByteArray &Line : TraloTest::ReadFile(Lists.filePath(Name)).split('\n')) {
      // Only lines whose first byte is '#' count as comments. For example, "# note", a blank line,
      // a header and two words give 2.
      if (Line.trimmed().isEmpty() || Line.startsWith('#'))
        continue;
      if (!Header)
        Header = true;
      else
        ++Count;
    }
  }
  return Count;
}

} // namespace

class OfferteTranslate : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    TbfwWindows::SetMyFilename(ProgramFile());
  }
  void cleanupTestCase() { TbfwWindows::SetMyFilename(QString()); }
  // Each test starts from the fixture memory, whatever the previous test did to the file.
  void init() { QVERIFY(PutMemory()); }

  void fixture()
  {
    const QString File = TranslateDatabase(QStringLiteral("Fixture.qldb"));
    QVERIFY(!File.isEmpty());
    // Guards the German baseline that the languagePairs expectations are derived from.
    QCOMPARE(Texts(File, 12), QString::fromUtf8(kGerman));
  }

  // Each table per language pair; texts without an entry, Null fields and
  // the other quote stay as they were.
  void languagePairs_data()
  {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("de-fr") << "de" << "fr"
                           << "obt|31|Moquette|MOQ\n"
                              "obt|32|Linoleum|NULL\n"
                              "olk|111|Entretien|\n"
                              "olk|112|Sonderreinigung|\n"
                              "olt|131|Aspirer|\n"
                              "olt|132|Nettoyer les fenêtres|\n"
                              "olt|133|NULL|\n"
                              "org|41|Bureau|Entretien\n"
                              "org|42|Sanitaires|NULL\n"
                              "ovp|81|Offre|\n"
                              "ovp|83|Offre|\n"
                              "plan|21|Quotidien|\n"
                              "plan|22|Hebdomadaire|";
    // An entry without an English text keeps the German one.
    QTest::newRow("DE-EN") << "DE" << "EN"
                           << "obt|31|Carpet|TEP\n"
                              "obt|32|Linoleum|NULL\n"
                              "olk|111|Maintenance|\n"
                              "olk|112|Sonderreinigung|\n"
                              "olt|131|Vacuum|\n"
                              "olt|132|Fenster reinigen|\n"
                              "olt|133|NULL|\n"
                              "org|41|Office|Maintenance\n"
                              "org|42|Washrooms|NULL\n"
                              "ovp|81|Quote|\n"
                              "ovp|83|Quote|\n"
                              "plan|21|Daily|\n"
                              "plan|22|Weekly|";
    // German texts are no French source texts.
    QTest::newRow("fr-de") << "fr" << "de" << QString::fromUtf8(kGerman);
    // The same language: found texts become their stored form.
    QTest::newRow("de-de") << "de" << "de" << QString::fromUtf8(kGerman).replace(QStringLiteral("ovp|83|OFFERTE|"), QStringLiteral("ovp|83|Offerte|"));
  }
  // Every row starts from a fresh "Pairs.qldb" and translates contract 12 only. Contract 13 holds
  // German texts too, which is why it serves as the untouched witness.
  void languagePairs()
  {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    const QString File = TranslateDatabase(QStringLiteral("Pairs.qldb"));
    QVERIFY(!File.isEmpty());
    const QString Other = Texts(File, 13);
    const QString Rest = Others(File);
    // Proves the witness quote has a text that a stray translation would change, so the comparison
    // at the end means something.
    QVERIFY(Other.contains(QStringLiteral("Büro")));
    TQuote Q(File);
    QVERIFY(Q.C.DataModule());
    TOfferteTranslate T;
    // On failure the translator's own message becomes the test message.
    QVERIFY2(T.Translate(*Q.C.DataModule(), 12, from, to), qPrintable(T.LastError()));
    QVERIFY(T.LastError().isEmpty());
    QCOMPARE(Texts(File, 12), expected);
    // The other quote and the unrelated tables must read exactly as before the run.
    QCOMPARE(Texts(File, 13), Other);
    QCOMPARE(Others(File), Rest);
  }

  // A quote without service-list categories still gets its other texts.
  void withoutCategories()
  {
    const QString File = TranslateDatabase(QStringLiteral("NoCategories.qldb"));
    QVERIFY(!File.isEmpty());
    // Removing contract 13's categories also hides its activities in Texts, so the expected French
    // text has no olk or olt rows.
    Sqlite3Value(File, QStringLiteral("DELETE FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = 13;"));
    const QString Quote12 = Texts(File, 12);
    TQuote Q(File);
    TOfferteTranslate T;
    QVERIFY2(T.Translate(*Q.C.DataModule(), 13, QStringLiteral("de"), QStringLiteral("fr")), qPrintable(T.LastError()));
    QCOMPARE(Texts(File, 13), QStringLiteral("obt|33|Moquette|NULL\n"
                                             "org|43|Bureau|Entretien\n"
                                             "ovp|82|Offre|\n"
                                             "plan|23|Quotidien|"));
    // Contract 12 is the untouched witness here.
    QCOMPARE(Texts(File, 12), Quote12);
  }

  // A row the database refuses undoes the whole run: no half-translated quote.
  void failureChangesNothing()
  {
    const QString File = TranslateDatabase(QStringLiteral("Refused.qldb"));
    QVERIFY(!File.isEmpty());
    // The trigger aborts any update of an activity, so the run fails only after the earlier tables
    // may already have been written.
    Sqlite3Value(File, QStringLiteral("CREATE TRIGGER tr_refuse BEFORE UPDATE ON tObjektVertragLVTaetigkeit "
                                      "BEGIN SELECT RAISE(ABORT, 'Tätigkeit gesperrt'); END;"));
    // A whole-file dump catches changes in any table, not just the translated texts.
    const QString Before = Sqlite3Value(File, QStringLiteral(".dump"));
    {
      TQuote Q(File);
      TOfferteTranslate T;
      QVERIFY(!T.Translate(*Q.C.DataModule(), 12, QStringLiteral("de"), QStringLiteral("fr")));
      QVERIFY2(T.LastError().contains(QStringLiteral("Tätigkeit gesperrt")), qPrintable(T.LastError()));
      // Reports no changed rows even though updates ran before the refused one.
      QCOMPARE(T.ChangedRows(), 0);
    }
    QCOMPARE(Sqlite3Value(File, QStringLiteral(".dump")), Before);
  }

  // The command checks the memory first: missing or broken, it is named.
  void memoryReady_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ready");
    // The first two rows are ready: one has an entry, and an empty root is still readable. A
    // truncated document and a missing file are not ready.
    QTest::newRow("vorhanden") << QByteArray("<translations><entry><text xml:lang=\"de\">a</text></entry></translations>")
                               << true;
    QTest::newRow("leer, aber lesbar") << QByteArray("<translations/>") << true;
    QTest::newRow("kaputt") << QByteArray("<translations><entry>") << false;
    QTest::newRow("fehlt") << QByteArray() << false;
  }
  void memoryReady()
  {
    QFETCH(QByteArray, content);
    QFETCH(bool, ready);
    // Removing first makes the "fehlt" row a truly absent file, because an empty content skips the
    // write below.
    QFile::remove(TOfferteTranslate::MemoryFilename());
    if (!content.isEmpty())
      QVERIFY(TraloTest::WriteFile(TOfferteTranslate::MemoryFilename(), content));
    QString Name, Reason;
    // The name is reported even when the memory is not ready, and a reason is given exactly when
    // it is not.
    QCOMPARE(TOfferteTranslate::MemoryReady(Name, &Reason), ready);
    QCOMPARE(Name, ProgramFile() + QStringLiteral(".qtmx"));
    QCOMPARE(Reason.isEmpty(), ready);
  }

  // A memory that cannot be read whole translates nothing and says so,
  // rather than posting every row unchanged and reporting success.
  void unreadableMemoryChangesNothing()
  {
    const QString File = TranslateDatabase(QStringLiteral("NoMemory.qldb"));
    QVERIFY(!File.isEmpty());
    QVERIFY(TraloTest::WriteFile(TOfferteTranslate::MemoryFilename(), "<translations><entry>"));
    const QString Before = Sqlite3Value(File, QStringLiteral(".dump"));
    {
      TQuote Q(File);
      TOfferteTranslate T;
      QVERIFY(!T.Translate(*Q.C.DataModule(), 12, QStringLiteral("de"), QStringLiteral("fr")));
      QVERIFY2(T.LastError().startsWith(QStringLiteral("Zeile 1: ")), qPrintable(T.LastError()));
      QCOMPARE(T.ChangedRows(), 0);
    }
    QCOMPARE(Sqlite3Value(File, QStringLiteral(".dump")), Before);
  }

  // The memory that ships beside the program: every word-list line is an
  // entry with its French and Italian, each German text once, and the
  // memory loads it whole in both directions.
  void shippedMemoryCompleteAndLoadsWhole()
  {
    const QString Shipped = TraloTest::Path(TRALO_CALCULATION_QTMX);
    QByteArray Out, Err;
    // The checker script must exit with 0 and print a JSON object with "entries", "incomplete" and
    // "twice".
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {TraloTest::Fixture(QStringLiteral("translations/check_shipped_qtmx.py")), Shipped},
                                   &Out, &Err),
             0);
    const QJsonObject Found = QJsonDocument::fromJson(Out).object();
    const int Entries = ListEntries();
    // A zero count would make the equality checks pass on an empty memory.
    QVERIFY(Entries > 0);
    QCOMPARE(Found.value(QStringLiteral("entries")).toInt(), Entries);
    QCOMPARE(Found.value(QStringLiteral("incomplete")).toArray(), QJsonArray());
    QCOMPARE(Found.value(QStringLiteral("twice")).toArray(), QJsonArray());

    // QFile::copy does not overwrite an existing file, so the fixture memory written by init is
    // removed first.
    QFile::remove(TOfferteTranslate::MemoryFilename());
    QVERIFY(QFile::copy(Shipped, TOfferteTranslate::MemoryFilename()));
    for (const QString &To : {QStringLiteral("fr"), QStringLiteral("it")}) {
      // Loads German to French and German to Italian in turn. Each direction must load without
      // error and hold one entry per word-list line.
      TbfwTranslationMemory Memory(QString(), QStringLiteral("de"), To);
      QVERIFY2(Memory.Loaded(), qPrintable(Memory.LastError()));
      QCOMPARE(Memory.Count(), Entries);
    }
  }
};

TRALO_TEST(OfferteTranslate)
#include "tst_OfferteTranslate.moc"
