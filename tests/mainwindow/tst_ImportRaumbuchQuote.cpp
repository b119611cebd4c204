// The room-data import into an open quote: the session's room book and its
// lookup queries on a database file filled from tests/fixtures/quote.sql.
// The lookups it creates are read back by sqlite3; a trigger that refuses
// new cleaning groups shows that a failed import leaves the file and the
// room book as they were.
#include "QuoteTestSupport.h"

#include "calculation/uImportRaumbuch.h"
#include "platform/data/dataMemTable.h"
#include "tests/calculation/ImportTestSupport.h"

using namespace OfferteTest;
using namespace QuoteTest;

namespace {

// Subfolder name passed both to NewQuoteDatabase and to ImportTest::TextFile, so each test's
// database and its import text end up side by side.
QString Folder() { return QStringLiteral("importquote"); }

// Runs ASQL with sqlite3 on AFile and returns the printed output as it comes: rows separated by
// newlines, columns by '|', as the expected strings below show.
QString Sql(const QString &AFile, const QString &ASQL) { return Sqlite3Value(AFile, ASQL); }

// Each node as "Art:path" (names from the top, below the root), in table order.
QStringList Paths(TDataSet &ABook)
{
  // The column indexes are looked up once, so both passes below can read the records by position.
  const int Id = ABook.FieldByName(QStringLiteral("treeID")).Index();
  const int Parent = ABook.FieldByName(QStringLiteral("treeParent")).Index();
  const int Name = ABook.FieldByName(QStringLiteral("Bezeichnung")).Index();
  const int Art = ABook.FieldByName(QStringLiteral("FkArt")).Index();
  // Maps treeID to (treeParent, Bezeichnung). It is filled in a first pass over every record, so
  // the walk up can reach a parent that comes later in table order.
  QHash<qint64, std::pair<qint64, QString>> Nodes;
  for (TBookmark B : ABook.AllRecords())
    Nodes.insert(ABook.RecordInt(B, Id), {ABook.RecordInt(B, Parent), ABook.RecordString(B, Name)});
  QStringList L;
  for (TBookmark B : ABook.AllRecords()) {
    QStringList Path;
    // Climbs from the node through its parents, prepending each name. It stops at a node whose
    // parent is 0 or at an unknown ID, so the root adds no name and yields "Art:". Example: Lager
    // → EG → Haus B → root gives "Haus B/EG/Lager".
    for (qint64 N = ABook.RecordInt(B, Id); Nodes.contains(N) && Nodes.value(N).first != 0; N = Nodes.value(N).first)
      Path.prepend(Nodes.value(N).second);
    L << QString::number(ABook.RecordInt(B, Art)) + QLatin1Char(':') + Path.join(QLatin1Char('/'));
  }
  return L;
}

} // namespace

// init() gives every test function its own fresh database file, so triggers and inserts made by
// one test never reach another.
class ImportRaumbuchQuote : public QObject
{
  Q_OBJECT

  QString FFile;

  // Points the importer at the session's room book and its three lookup datasets, and at the
  // contract key. The room book is passed by address because qRaumdaten returns a reference. Every
  // test calls this after OpenQuote, so the datasets already hold the opened contract.
  void Wire(TQuote &Q, TImportRaumbuch &I, int AKey)
  {
    I.Arbeitspositionen = &Q.S.qRaumdaten();
    I.Dispoplan = Q.S.qDispo();
    I.Bodenbelag = Q.S.qBodenbelag();
    I.Reinigungsgruppe = Q.S.qReinigungsgruppe();
    I.ObjektVertragID = AKey;
    I.DataModule = Q.C.DataModule();
  }

  // Writes AText to a file named after the running test function and returns the path that
  // ReadFile takes.
  QString Text(const QByteArray &AText)
  {
    return ImportTest::TextFile(Folder(), QStringLiteral("%1.txt").arg(QString::fromLatin1(QTest::currentTestFunction())),
                                AText);
  }

private Q_SLOTS:
  // Runs before each test function. The database is named after the function, so a failing test
  // leaves its own file to inspect.
  void init()
  {
    FFile = NewQuoteDatabase(Folder(), QStringLiteral("%1.qldb").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QVERIFY(!FFile.isEmpty());
  }

  void importIntoQuote()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TImportRaumbuch I;
    Wire(Q, I, 12);
    // Gang and Lager spell the same floor covering, plan and group with different case. Keller has
    // empty fields after its name, to show that blanks stay blank.
    const QString File = Text("Gebäude;Stockwerk;Raum;Fläche;Bodenbelag;Intervall/Dispositionsplan;Reinigungsgruppe\n"
                              "Haus A;EG;Büro;12.5;Teppich;Täglich;Büro\n"
                              "Haus A;EG;Gang;30;Plättli;Monatlich;Reinigung Neu\n"
                              "Haus B;EG;Lager;23.456;plättli;monatlich;reinigung neu\n"
                              "Haus B;EG;Keller;;;;\n");
    QCOMPARE(I.ReadFile(File), irOK);
    QVERIFY(I.AnalyseData());
    // After analysis, "Büro" matches existing group 41. "Reinigung Neu" has no match ("-"), so the
    // import has to create it.
    QCOMPARE(ImportTest::Conversions(I.qRG), (QStringList{"Büro=41", "Reinigung Neu=-"}));
    // The book has more than its root: the user is asked first.
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(I.CanFinish());
    QCOMPARE(Q.Messages.Questions.size(), 1);
    QVERIFY(I.DoFinish());
    QCOMPARE(Q.Messages.Questions.size(), 1);

    // Floors of the same name under each building.
    TMemTable &Book = Q.S.qRaumdaten();
    // Each building gets its own "EG" floor node rather than sharing one. Rooms hang below the
    // floor of their own building.
    QCOMPARE(Paths(Book), (QStringList{"0:", "10:Haus A", "12:Haus A/EG", "15:Haus A/EG/Büro", "15:Haus A/EG/Gang",
                                       "10:Haus B", "12:Haus B/EG", "15:Haus B/EG/Lager", "15:Haus B/EG/Keller"}));
    QCOMPARE(Book.FieldByName(QStringLiteral("treeID")).AsInteger(), 101); // the root is current
    // One new group for two spellings, stored with the contract and an import number.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT orgNr, orgFkObjektVertrag, orgBezeichnung FROM "
                                       "tObjektVertragReinigungsgruppe WHERE orgID > 42 ORDER BY orgID;")),
             QStringLiteral("I001|12|Reinigung Neu"));
    // The new plan and floor covering, like the group, keep the first spelling and carry contract
    // 12.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT Code, Bezeichnung, FkObjektVertrag FROM tObjektDispositionsplan "
                                       "WHERE ObjektDispositionsplanID > 22;")),
             QStringLiteral("MONAT|Monatlich|12"));
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT obtBezeichnung, obtFkBelagstyp, obtFkObjektVertrag FROM "
                                       "tObjektVertragBodenbelag WHERE obtID > 31;")),
             QStringLiteral("Plättli|1|12"));
    // The rooms point at them.
    const int NewGroup = Sql(FFile, QStringLiteral("SELECT max(orgID) FROM tObjektVertragReinigungsgruppe;")).toInt();
    const int NewPlan = Sql(FFile, QStringLiteral("SELECT max(ObjektDispositionsplanID) FROM tObjektDispositionsplan;")).toInt();
    const int NewBelag = Sql(FFile, QStringLiteral("SELECT max(obtID) FROM tObjektVertragBodenbelag;")).toInt();
    // Lager used the lowercase spellings. Its keys equal the newest IDs, so the case-insensitive
    // match reached the rows created for Gang.
    QVERIFY(Book.Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Lager")));
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), NewGroup);
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektDispositionsplan")).AsInteger(), NewPlan);
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).AsInteger(), NewBelag);
    // Three decimals are an area's decimals.
    QCOMPARE(Book.FieldByName(QStringLiteral("Flaeche")).AsFloat(), 23.456);
    // Lager is the file's third room and gets Position 3.
    QCOMPARE(Book.FieldByName(QStringLiteral("Position")).AsInteger(), 3);
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektVertrag")).AsInteger(), 12);
    // Büro matched rows from the fixture (group 41, plan 21, floor covering 31) and created
    // nothing.
    QVERIFY(Book.Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Büro")));
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).AsInteger(), 41);
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektDispositionsplan")).AsInteger(), 21);
    QCOMPARE(Book.FieldByName(QStringLiteral("FkObjektVertragBodenbelag")).AsInteger(), 31);
    QVERIFY(Book.Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Keller")));
    // Keller's empty cells stay null instead of becoming 0 or a lookup row.
    QVERIFY(Book.FieldByName(QStringLiteral("Flaeche")).IsNull());
    QVERIFY(Book.FieldByName(QStringLiteral("FkObjektVertragReinigungsgruppe")).IsNull());
    // The lookup datasets hold the stored rows.
    QCOMPARE(Q.S.qReinigungsgruppe()->RecordCount(), 3);
    QCOMPARE(Q.S.qDispo()->RecordCount(), 3);
  }

  // Two numbers are seeded: I999 on this contract and I5000 on contract 13. The next number is
  // I1000, so numbering is per contract and numeric (as text, "I999" sorts after "I1000").
  void importNumbersAfterI999()
  {
    QCOMPARE(Sql(FFile, QStringLiteral("INSERT INTO tObjektVertragReinigungsgruppe (orgFkObjektVertrag, "
                                       "orgBezeichnung, orgNr) VALUES (12, 'Alt', 'I999'), (13, 'Fremd', 'I5000');")),
             QString());
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    TImportRaumbuch I;
    Wire(Q, I, 12);
    // Before any import, the number already follows the stored rows.
    QCOMPARE(I.NextImportNumber(), QStringLiteral("I1000"));
    const QString File = Text("Raum;Reinigungsgruppe\nA;Eins\nB;Zwei\n");
    QCOMPARE(I.ReadFile(File), irOK);
    QVERIFY(I.AnalyseData());
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(I.CanFinish() && I.DoFinish());
    // LIKE 'I1%' selects only the two new groups and leaves out I999. They get consecutive numbers
    // in file order.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT orgBezeichnung || '=' || orgNr FROM tObjektVertragReinigungsgruppe "
                                       "WHERE orgFkObjektVertrag = 12 AND orgNr LIKE 'I1%' ORDER BY orgID;")),
             QStringLiteral("Eins=I1000\nZwei=I1001"));
    // The number is read from the stored rows again, so after two imports it is I1002.
    QCOMPARE(I.NextImportNumber(), QStringLiteral("I1002"));
  }

  void onlyRootIsReplacedWithoutQuestion()
  {
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(13), 0);
    // Contract 13's book holds only its root, which is why no question may come.
    QCOMPARE(Q.S.qRaumdaten().RecordCount(), 1);
    TImportRaumbuch I;
    Wire(Q, I, 13);
    // Comma-separated, with no building or floor columns: rooms go straight under the root.
    QCOMPARE(I.ReadFile(Text("Raum,Fläche\nBüro,12\nWC,3.5\n")), irOK);
    QVERIFY(I.AnalyseData());
    QVERIFY(I.CanFinish());
    QVERIFY(I.DoFinish());
    QVERIFY(Q.Messages.Questions.isEmpty());
    QCOMPARE(Paths(Q.S.qRaumdaten()), (QStringList{"0:", "15:Büro", "15:WC"}));
  }

  void failedLookupsChangeNothing()
  {
    // RAISE(ABORT) makes every insert of a cleaning group fail. The message text is checked again
    // in the error box.
    QCOMPARE(Sql(FFile, QStringLiteral("CREATE TRIGGER tRefuseGroups BEFORE INSERT ON tObjektVertragReinigungsgruppe "
                                       "BEGIN SELECT RAISE(ABORT, 'keine neuen Gruppen'); END;")),
             QString());
    TQuote Q(FFile);
    QCOMPARE(Q.S.OpenQuote(12), 0);
    // A snapshot of the tree, compared after the failed import.
    const QStringList Before = Paths(Q.S.qRaumdaten());
    TImportRaumbuch I;
    Wire(Q, I, 12);
    QCOMPARE(I.ReadFile(Text("Raum;Bodenbelag;Intervall/Dispositionsplan;Reinigungsgruppe\n"
                             "A;Plättli;Monatlich;Neu\n")),
             irOK);
    QVERIFY(I.AnalyseData());
    Q.Messages.AddAnswer(mrYes);
    QVERIFY(I.CanFinish());
    QVERIFY(!I.DoFinish());
    // The first question is the replace question answered above. The second is the error box,
    // which starts with the fixed sentence and carries sqlite's message.
    QCOMPARE(Q.Messages.Questions.size(), 2);
    const TbfwQuestion &Box = Q.Messages.Questions[1];
    QCOMPARE(Box.DlgType, mtError);
    QVERIFY2(Box.Content.startsWith(QStringLiteral("Beim Importieren ist ein Fehler aufgetreten.\n")), qPrintable(Box.Content));
    QVERIFY2(Box.Content.contains(QLatin1String("keine neuen Gruppen")), qPrintable(Box.Content));
    // Nothing new in the file, in the datasets or in the book.
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT (SELECT count(*) FROM tObjektDispositionsplan), "
                                       "(SELECT count(*) FROM tObjektVertragBodenbelag), "
                                       "(SELECT count(*) FROM tObjektVertragReinigungsgruppe);")),
             QStringLiteral("2|1|2"));
    QCOMPARE(Q.S.qDispo()->RecordCount(), 2);
    QCOMPARE(Q.S.qBodenbelag()->RecordCount(), 1);
    QCOMPARE(Q.S.qReinigungsgruppe()->RecordCount(), 2);
    QCOMPARE(Paths(Q.S.qRaumdaten()), Before);
    // The importer's own analysis still marks "Monatlich" as to be created, so the same importer
    // can try again.
    QCOMPARE(ImportTest::Conversions(I.qDispo), QStringList{"Monatlich=-"});
    // Without the trigger the same import goes through.
    QCOMPARE(Sql(FFile, QStringLiteral("DROP TRIGGER tRefuseGroups;")), QString());
    // DoFinish runs again on the same analysed data, without re-reading the file.
    QVERIFY(I.DoFinish());
    QCOMPARE(Sql(FFile, QStringLiteral("SELECT count(*) FROM tObjektVertragReinigungsgruppe;")), QStringLiteral("3"));
    // The old tree is gone: the import replaced it with the root and the single room.
    QCOMPARE(Paths(Q.S.qRaumdaten()), (QStringList{"0:", "15:A"}));
  }
};

TRALO_TEST(ImportRaumbuchQuote)
#include "tst_ImportRaumbuchQuote.moc"
