// Copying a whole calculation between two databases and within one, on
// databases made by the data module and filled by sqlite3 from
// calc-full.sql; sqlite3 with ATTACH judges what the copy wrote.
#include "CalcDatabaseFixture.h"
#include "CalcCompare.h"
#include "database/uCopyCalculation.h"

#include <QElapsedTimer>
#include <QProcess>

namespace {

// Folder name handed to every fixture call that opens or creates a file for this test, so the
// source and destination files of each test come from it.
const QString kFolder = QStringLiteral("copycalculation");

// Output of sqlite3 as text: the expected strings in these tests join columns with "|" and rows
// with a line break, as that output gives them.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

} // namespace

using namespace CalcCompare;

// Every slot runs twice, once for each row of initTestCase_data, because CopyInto reads the global
// setWise column. init gives each run a fresh source filled from calc-full.sql and a destination
// without fixtures.
class CopyCalculation : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  // Paths of the two modules' files. Tests disconnect the modules before sqlite3 reads or hashes
  // these files.
  QString FSourceFile, FDestinationFile;

  // Rows of ATable in both calculations agree on every column the copy
  // keeps.
  void CompareTable(const QString &ATable, const QString &ASourceRows, const QString &ADestinationRows,
                    const QStringList &AChanged)
  {
    // The two row conditions pick the compared rows in each file; AChanged names the columns left
    // out, such as keys and links that must differ in a copy.
    const QString Diff =
        TableDifferences(FSourceFile, FDestinationFile, ATable, ASourceRows, ADestinationRows, AChanged);
    // An empty text means the rows agree; otherwise the differences become the failure message.
    QVERIFY2(Diff.isEmpty(), qPrintable(Diff));
  }

  // Every child table, every reference and both trees of the copy agree
  // with contract 12 of the source.
  void CompareCalculation(int AContract)
  {
    // The source side is fixed to contract 12, so every caller must have copied contract 12.
    const QStringList Diff = Differences(FSourceFile, 12, FDestinationFile, AContract);
    QVERIFY2(Diff.isEmpty(), qPrintable(Diff.join(u'\n')));
    // Any reference of the copy that points outside its own rows is listed; an empty list means
    // the copy names no row of another contract.
    const QStringList Outside = OutsideReferences(FDestinationFile, AContract);
    QVERIFY2(Outside.isEmpty(), qPrintable(Outside.join(u'\n')));
  }

  // integrity_check answers the single line "ok" on a sound file, and foreign_key_check prints
  // nothing when no reference is broken, hence the empty string.
  void CheckFileIsSound(const QString &AFile)
  {
    QCOMPARE(Sqlite3(AFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(AFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  // The sqlite3 shell's .sha3sum hashes the database content; equal hashes before and after show a
  // file was not written at all.
  QString Sha3(const QString &AFile) { return Sqlite3(AFile, QStringLiteral(".sha3sum")); }

  // Rows of contract AContract in every table, as text.
  QString Dump(const QString &AFile, int AContract)
  {
    // The contract row comes first, then the rows of each child table; ORDER BY 1 makes two dumps
    // of equal content compare equal.
    QString All = Sqlite3(AFile, QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = %1;\n").arg(AContract));
    // RowsOf gives, for the schema "main", the condition that selects the rows of contract
    // AContract in table T.
    for (const TCalcTable &T : ChildTables())
      All += QLatin1Char('\n') + Sqlite3(AFile, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY 1;")
                                                    .arg(T.Name, RowsOf(T, QStringLiteral("main"), AContract)));
    return All;
  }

  // Same as Sqlite3; used where a query yields one value or one row.
  QString Value(const QString &AFile, const QString &ASQL) { return Sqlite3(AFile, ASQL); }

  // Runs sqlite3 on a file while its module is disconnected.
  void Alter(TbfwSQLiteDataModule &AData, const QString &AFile, const QString &ASQL)
  {
    // Kept before disconnecting so the same module reconnects to the file sqlite3 has just
    // changed.
    const QString Connection = AData.ConnectionString();
    AData.Disconnect();
    // The file is opened with -batch and the SQL is fed as UTF-8 text.
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, ASQL.toUtf8());
    // A non-zero exit code or any text on stderr fails the test, showing that text.
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    // Reconnected here so the caller can keep using the module after the change.
    QVERIFY2(AData.Connect(Connection), qPrintable(AData.LastErrorMsg()));
  }

  // Row by row or set-wise, as the global data row says; both must give
  // what these tests expect.
  int CopyInto(TbfwDataModule &ADestination, TCopyCalculation &ACopy, int AContract = 12)
  {
    // Taken from the current row of initTestCase_data, so the same test checks both the row-by-row
    // and the set-wise copy.
    QFETCH_GLOBAL(bool, setWise);
    ACopy.SourceObjektVertragID = AContract;
    ACopy.SourceDataModule = &FSource;
    ACopy.DestinationDataModule = &ADestination;
    // AllowSetWise only permits the set-wise path; the check below proves the copy really took the
    // path this row asks for.
    ACopy.AllowSetWise = setWise;
    const int Result = ACopy.Execute();
    // QCOMPARE returns from the function it stands in; the lambda gives it a void function, so a
    // mismatch is recorded while CopyInto still returns the result.
    [&] { QCOMPARE(ACopy.CopiedSetWise, setWise); }();
    // 0 on success; these tests expect -1 or -3 for refused or failed copies.
    return Result;
  }

  int NewContract(const QString &AFile)
  {
    // The highest contract key in the file; copyIntoAnotherFile checks that the copy's contract is
    // that newest row.
    return Value(AFile, QStringLiteral("SELECT MAX(ObjektVertragID) FROM tObjektVertrag;")).toInt();
  }

private Q_SLOTS:
  void initTestCase_data()
  {
    // Global column read by CopyInto in every test.
    QTest::addColumn<bool>("setWise");
    QTest::newRow("row by row") << false;
    QTest::newRow("set-wise") << true;
  }
  void init()
  {
    // The source file is filled by sqlite3 from calc-full.sql; LoadFixtures returns an empty text
    // on success.
    FSourceFile = DatabaseTest::OpenCalcDatabaseCopy(FSource, kFolder, QStringLiteral("source.qldb"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FSource, FSourceFile, {QStringLiteral("calc-full.sql")}), QString());
    // The destination gets no fixtures, so the copies in it start without calculation rows.
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
  }
  void cleanup()
  {
    // Both modules are released so the next init can reopen fresh files.
    FSource.Disconnect();
    FDestination.Disconnect();
  }

  void copyIntoAnotherFile()
  {
    // Hash of the source before the copy, compared at the end to show the copy only read it.
    const QString SourceSha = Sha3(FSourceFile);
    TCopyCalculation C;
    // A new copy holds all 19 data items; dataItems excludes one and expects 18.
    QCOMPARE(C.DataItems, TCopyCalculation::AllDataItems());
    QCOMPARE(C.DataItems.size(), 19);
    // With ccoUseOriginalNr the copied site keeps its number 4711, as checked below.
    C.Options = {ccoUseOriginalNr};
    QCOMPARE(CopyInto(FDestination, C), 0);
    // LastError stays empty on success.
    QVERIFY(C.LastError.isEmpty());
    const int Contract = C.DestinationObjektVertragID;
    // The copy's contract is the newest in the destination.
    QCOMPARE(Contract, NewContract(FDestinationFile));
    FSource.Disconnect();
    FDestination.Disconnect();

    CompareCalculation(Contract);
    // Contract, site and customer: everything but keys, links and the change log.
    CompareTable("tObjektVertrag", "ObjektVertragID = 12", QStringLiteral("ObjektVertragID = %1").arg(Contract),
                 {"ObjektVertragID", "FkObjekt"});
    // The copied site is found through the copy's contract; its keys, person links, log columns
    // and GID are left out of the comparison.
    CompareTable("tObjekt", "ObjektID = 7",
                 QStringLiteral("ObjektID = (SELECT FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = %1)").arg(Contract),
                 {"ObjektID", "FkVerwaltung", "FkVerwalter", "FkSachbearbeiter", "LogCreate", "LogCreateDate", "LogEdit",
                  "LogEditDate", "LogLocked", "GID", "LogVersion"});
    // The copied customer is found through the site's FkVerwaltung; keys, log columns, GID and
    // HoralisID may differ.
    CompareTable("tPerson", "PersonID = 5",
                 QStringLiteral("PersonID = (SELECT FkVerwaltung FROM tObjekt o JOIN tObjektVertrag v ON v.FkObjekt = "
                                "o.ObjektID WHERE v.ObjektVertragID = %1)")
                     .arg(Contract),
                 {"PersonID", "LogCreate", "LogCreateDate", "LogEdit", "LogEditDate", "LogLocked", "GID", "HoralisID",
                  "LogVersion"});
    // The site points to the copied customer three times.
    QCOMPARE(Value(FDestinationFile,
                   QStringLiteral("SELECT p.Name, o.FkVerwaltung = o.FkVerwalter AND o.FkVerwalter = o.FkSachbearbeiter, "
                                  "o.ObjektNr FROM tObjekt o JOIN tPerson p ON p.PersonID = o.FkVerwaltung JOIN "
                                  "tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                       .arg(Contract)),
             QStringLiteral("Müller Reinigungen AG|1|4711"));
    // A supplier is a person of the source database: cleared.
    QCOMPARE(Value(FDestinationFile, "SELECT COUNT(*) FROM tObjektVertragRessourcePosition WHERE respFkLieferant IS NOT NULL;"),
             QStringLiteral("0"));
    // The destination file must pass both sqlite3 checks after the copy.
    CheckFileIsSound(FDestinationFile);
    // The source is byte-for-byte unchanged in content.
    QCOMPARE(Sha3(FSourceFile), SourceSha);
  }

  void copyWithinOneFile()
  {
    // Contract 20 before the copy; it must come out unchanged, so the copy touches no other
    // contract.
    const QString Other = Dump(FSourceFile, 20);
    TCopyCalculation C;
    // ccoRemark appends "(Kopie)" to the site's address, as the expected row below shows.
    C.Options = {ccoRemark};
    QCOMPARE(CopyInto(FSource, C), 0);
    const int Contract = C.DestinationObjektVertragID;
    // Contracts 12, 13 and 20 exist, so a new key lies above 20.
    QVERIFY(Contract > 20);
    FSource.Disconnect();
    // Both sides of CompareCalculation now read the same file.
    FDestinationFile = FSourceFile;
    CompareCalculation(Contract);
    QCOMPARE(Dump(FSourceFile, 20), Other);
    // The source contract is still there after the copy.
    QCOMPARE(Dump(FSourceFile, 12).isEmpty(), false);
    // New numbers, the note behind the address, the supplier kept.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT o.Adresse, o.ObjektNr, v.ObjektVertragNr <> '240501-10' FROM tObjekt o "
                                               "JOIN tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE "
                                               "v.ObjektVertragID = %1;")
                                    .arg(Contract)),
             QStringLiteral("Bahnhofstrasse 1(Kopie)|4714|1"));
    // Within one database the customer is copied: the original and its copy share the name, giving
    // 2.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson WHERE Name = 'Müller Reinigungen AG';")),
             QStringLiteral("2"));
    // Within one database the supplier 5 is kept, so source and copy both name it, giving 2; into
    // another file it is cleared.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragRessourcePosition WHERE "
                                               "respFkLieferant = 5;")),
             QStringLiteral("2"));
    // Keys without numbering continue after the highest.
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT rnpID FROM tObjektVertragRaumnutzungsplan WHERE "
                                               "rnpFkObjektVertrag = %1;")
                                    .arg(Contract)),
             QStringLiteral("313"));
    // The source file must pass both sqlite3 checks after the copy.
    CheckFileIsSound(FSourceFile);
  }

  void linkedPersonAndSiteWithoutCustomer_data()
  {
    QTest::addColumn<int>("contract");
    QTest::addColumn<bool>("link");
    // Expected site links of the copy, as "FkVerwaltung|FkVerwalter|FkSachbearbeiter".
    QTest::addColumn<QString>("persons"); // FkVerwaltung|FkVerwalter|FkSachbearbeiter
    // With ccoLinkPerson the site links to the given persons 6 and 5 instead of a copied customer.
    QTest::newRow("linked") << 12 << true << "6|5|5";
    // Contract 13's site has no customer row, so the copy's three links are 0.
    QTest::newRow("site without customer row") << 13 << false << "0|0|0";
  }
  void linkedPersonAndSiteWithoutCustomer()
  {
    QFETCH(int, contract);
    QFETCH(bool, link);
    QFETCH(QString, persons);
    TCopyCalculation C;
    if (link) {
      C.Options = {ccoLinkPerson};
      C.Options_FkVerwaltung = 6;
      C.Options_FkVerwalter = 5;
    }
    // Person count before the copy; in both rows no person may be added.
    const QString Persons = Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;"));
    QCOMPARE(CopyInto(FSource, C, contract), 0);
    FSource.Disconnect();
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT o.FkVerwaltung, o.FkVerwalter, o.FkSachbearbeiter FROM tObjekt o JOIN "
                                               "tObjektVertrag v ON v.FkObjekt = o.ObjektID WHERE v.ObjektVertragID = %1;")
                                    .arg(C.DestinationObjektVertragID)),
             persons);
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;")), Persons);
  }

  void dataItems_data()
  {
    QTest::addColumn<int>("item");
    // Tables where the copy must have no rows; every other child table must have as many rows as
    // contract 12 of the source.
    QTest::addColumn<QStringList>("empty");   // tables without rows of the copy
    // table.column all Null in the copy, or table.condition that no row of
    // the copy meets (a column whose codes of 0 and below stay)
    QTest::addColumn<QStringList>("cleared");
    // Each row excludes one data item and lists what that removes from the copy.
    QTest::newRow("ccdStundensatz") << int(ccdStundensatz) << QStringList{"tObjektVertragStundensatz"}
                                    << QStringList{"tObjektVertragRaumZusatzTyp.orztFkStundensatz",
                                                   "tArbeitsposition.FkStundensatz",
                                                   "tObjektVertragBerechnungsschemaPos.obspFkStundensatz"};
    QTest::newRow("ccdRaumnutzungsplan") << int(ccdRaumnutzungsplan) << QStringList{"tObjektVertragRaumnutzungsplan"}
                                         << QStringList{"tArbeitsposition.FkRaumnutzungsplan"};
    // "orzFkIntervall > 0" is a condition, not a column: only positive references are cleared,
    // codes such as -1 stay.
    QTest::newRow("ccdDispoplan") << int(ccdDispoplan) << QStringList{"tObjektDispositionsplan"}
                                  << QStringList{"tObjektVertragReinigungsgruppe.orgFkDispositionsplanStandard",
                                                 "tObjektVertragLV.olvFkObjektDispositionsplan",
                                                 "tObjektVertragLV.olvFkObjektDispositionsplanKR",
                                                 "tArbeitsposition.FkObjektDispositionsplan",
                                                 "tArbeitsposition.FkObjektDispositionsplan2",
                                                 "tObjektVertragRaumZusatzTyp.orztFkIntervall",
                                                 "tObjektVertragRaumZusatz.orzFkIntervall > 0",
                                                 "tObjektVertragBerechnungsschemaPos.obspFkIntervall"};
    QTest::newRow("ccdLeistungserbringer") << int(ccdLeistungserbringer) << QStringList{"tObjektLeistungserbringer"}
                                           << QStringList{"tArbeitsposition.FkObjektLeistungserbringer",
                                                          "tObjektDispositionsplan.FkObjektleistungserbringer"};
    QTest::newRow("ccdBodenbelag") << int(ccdBodenbelag) << QStringList{"tObjektVertragBodenbelag"}
                                   << QStringList{"tArbeitsposition.FkObjektVertragBodenbelag"};
    QTest::newRow("ccdRessource") << int(ccdRessource)
                                  << QStringList{"tObjektVertragRessource", "tObjektVertragRessourcePosition"}
                                  << QStringList{"tObjektVertragLVTaetigkeit.oltFkMaterialRessource",
                                                 "tObjektVertragLV.olvFkMaterialRessource"};
    QTest::newRow("ccdLeistungsverzeichnis")
        << int(ccdLeistungsverzeichnis)
        << QStringList{"tObjektVertragLVKategorie", "tObjektVertragLVTaetigkeit", "tObjektVertragLV"} << QStringList{};
    QTest::newRow("ccdDokumente") << int(ccdDokumente) << QStringList{"tObjektVertragPosition"} << QStringList{};
    QTest::newRow("ccdReinigungsgruppen") << int(ccdReinigungsgruppen)
                                          << QStringList{"tObjektVertragReinigungsgruppe", "tObjektVertragLV"}
                                          << QStringList{"tArbeitsposition.FkObjektVertragReinigungsgruppe"};
    QTest::newRow("ccdReinigungsgruppenRLManuell")
        << int(ccdReinigungsgruppenRLManuell) << QStringList{}
        << QStringList{"tObjektVertragReinigungsgruppe.orgRichtleistungBelag1",
                       "tObjektVertragReinigungsgruppe.orgRichtleistungBelag3",
                       "tArbeitsposition.RichtleistungFlaecheProStd", "tArbeitsposition.JahrMinuten",
                       "tArbeitsposition.JahrTotalMinuten", "tArbeitsposition.JahrTotalBetrag"};
    QTest::newRow("ccdReinigungsgruppenRLBerechnet")
        << int(ccdReinigungsgruppenRLBerechnet) << QStringList{}
        << QStringList{"tObjektVertragReinigungsgruppe.orgRichtleistungBelag2B"};
    // Basis-4 scheme positions lose their basis reference; rows with a BasisID of 0 or below
    // already meet the check.
    QTest::newRow("ccdRaumbuch") << int(ccdRaumbuch)
                                 << QStringList{"tArbeitsposition", "tObjektVertragRaumZusatzTyp",
                                                "tObjektVertragRaumZusatz", "tArbeitspositionBerechnung"}
                                 << QStringList{"tObjektVertragBerechnungsschemaPos.obspBasisTyp = 4 AND obspBasisID > 0"};
    QTest::newRow("ccdVariablen") << int(ccdVariablen) << QStringList{"tObjektVertragVariable"} << QStringList{};
    QTest::newRow("ccdBerechnungsschema")
        << int(ccdBerechnungsschema)
        << QStringList{"tObjektVertragBerechnungsschema", "tObjektVertragBerechnungsschemaPos",
                       "tArbeitspositionBerechnung"}
        << QStringList{};
    QTest::newRow("ccdObjektVertragWegleitung") << int(ccdObjektVertragWegleitung) << QStringList{}
                                                << QStringList{"tObjektVertrag.Wegleitung"};
    QTest::newRow("ccdObjektNotizen") << int(ccdObjektNotizen) << QStringList{} << QStringList{"tObjekt.Text"};
    // For these three items the copy equals the source in every child table and nothing is
    // cleared.
    for (const auto Item : {ccdKunde, ccdKundeAnsprechperson, ccdTaetigkeiten})
      QTest::newRow(qPrintable(QStringLiteral("item %1 changes nothing").arg(int(Item))))
          << int(Item) << QStringList{} << QStringList{};
  }
  void dataItems()
  {
    QFETCH(int, item);
    QFETCH(QStringList, empty);
    QFETCH(QStringList, cleared);
    TCopyCalculation C;
    // Removes one of the 19 items, leaving 18.
    C.ExcludeData(TCopyCalculationDataItem(item));
    QCOMPARE(C.DataItems.size(), 18);
    QCOMPARE(CopyInto(FDestination, C), 0);
    const int Contract = C.DestinationObjektVertragID;
    FDestination.Disconnect();
    // E.g. for ccdRessource, tObjektVertragRessource must count "0" while tObjektVertragVariable
    // counts as many rows as in the source.
    for (const TCalcTable &T : ChildTables()) {
      const QString Count = Value(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;")
                                                        .arg(T.Name, RowsOf(T, QStringLiteral("main"), Contract)));
      const QString Source = Value(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;")
                                                    .arg(T.Name, RowsOf(T, QStringLiteral("main"), 12)));
      QVERIFY2(Count == (empty.contains(T.Name) ? QStringLiteral("0") : Source),
               qPrintable(T.Name + ": " + Count + " of " + Source));
    }
    for (const QString &Column : cleared) {
      // Split at the first dot: "tObjektVertragRaumZusatz.orzFkIntervall > 0" gives the table and
      // the text "orzFkIntervall > 0".
      const QString Name = Column.section('.', 0, 0), Field = Column.section('.', 1);
      // A field with a space is already a condition; a plain column becomes "column IS NOT NULL".
      const QString Left = Field.contains(u' ') ? Field : Field + QStringLiteral(" IS NOT NULL");
      // tObjektVertrag and tObjekt get their own row conditions through the copy's contract; other
      // tables take theirs from RowsOf.
      const QString Rows = Name == "tObjektVertrag" ? QStringLiteral("ObjektVertragID = %1").arg(Contract)
                           : Name == "tObjekt"
                               ? QStringLiteral("ObjektID = (SELECT FkObjekt FROM tObjektVertrag WHERE "
                                                "ObjektVertragID = %1)")
                                     .arg(Contract)
                               : RowsOf(Table(Name), QStringLiteral("main"), Contract);
      // The query answers "total|matching"; e.g. "5|0" passes, meaning no copied row still has the
      // value.
      QVERIFY2(Value(FDestinationFile, QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN %1 THEN 1 END) FROM %2 WHERE %3;")
                                           .arg(Left, Name, Rows))
                   .endsWith(QStringLiteral("|0")),
               qPrintable(Column));
      // At least one row must exist, so the check above is not met by an empty table.
      QVERIFY2(Value(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;").arg(Name, Rows)) != "0",
               qPrintable(Column));
    }
    CheckFileIsSound(FDestinationFile);
  }

  void replaceMode_data()
  {
    QTest::addColumn<bool>("notes");
    QTest::newRow("with the notes") << true;
    QTest::newRow("without the notes") << false;
  }
  void replaceMode()
  {
    QFETCH(bool, notes);
    // The template (13) into the quote (12), in one file.
    const QString Other = Dump(FSourceFile, 20);
    // The whole room book before; it is not among the replaced items and must stay as it was.
    const QString RoomBook = Value(FSourceFile, "SELECT * FROM tArbeitsposition ORDER BY 1;");
    TCopyCalculation C;
    // Documents, schemes and variables are always replaced; the notes only in the row that asks
    // for them.
    TCopyCalculationDataItems Items{ccdDokumente, ccdBerechnungsschema, ccdVariablen};
    if (notes)
      Items += {ccdObjektVertragWegleitung, ccdObjektNotizen};
    // Replaces into existing contract 12 and turns on ccoReplaceExistingData, as checked next.
    C.PrepareReplaceData(12, Items);
    QVERIFY(C.Options.contains(ccoReplaceExistingData));
    // Template 13 is the source; its parts land in the existing quote 12.
    QCOMPARE(CopyInto(FSource, C, 13), 0);
    // No new contract is made: the destination is quote 12 itself.
    QCOMPARE(C.DestinationObjektVertragID, 12);
    FSource.Disconnect();
    QCOMPARE(Value(FSourceFile, "SELECT group_concat(ovpBezeichnung) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 12;"),
             QStringLiteral("Vorlagendokument"));
    QCOMPARE(Value(FSourceFile, "SELECT group_concat(ovvKurz) FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = 12;"),
             QStringLiteral("Vorlage"));
    QCOMPARE(Value(FSourceFile, "SELECT s.obsName, p.obspBezeichnung FROM tObjektVertragBerechnungsschema s JOIN "
                                "tObjektVertragBerechnungsschemaPos p ON p.obspFkBerechnungsschema = s.obsID WHERE "
                                "s.obsFkObjektVertrag = 12;"),
             QStringLiteral("Vorlagenschema|Vorlagenlohn"));
    // Without the note items, quote 12 keeps its own route text and site note.
    QCOMPARE(Value(FSourceFile, "SELECT v.Wegleitung, o.Text FROM tObjektVertrag v JOIN tObjekt o ON o.ObjektID = "
                                "v.FkObjekt WHERE v.ObjektVertragID = 12;"),
             notes ? QStringLiteral("Vorlagen-Wegleitung|Vorlagennotiz")
                   : QStringLiteral("Eingang Nord\r\nLift bis 3. Stock|Schlüssel beim Hauswart\r\nCode 1234"));
    // Still the three contracts of the fixture, so no row was added.
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*) FROM tObjektVertrag;"), QStringLiteral("3"));
    QCOMPARE(Value(FSourceFile, "SELECT * FROM tArbeitsposition ORDER BY 1;"), RoomBook);
    // Contract 20 is untouched by the replacement.
    QCOMPARE(Dump(FSourceFile, 20), Other);
    // The template itself is left as it was.
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = 13;"),
             QStringLiteral("1"));
    // The source file must pass both sqlite3 checks after the replacement.
    CheckFileIsSound(FSourceFile);
  }

  void refusedOrFailedCopyWritesNothing_data()
  {
    // Run by sqlite3 on the destination before the copy; empty means nothing is run.
    QTest::addColumn<QString>("alter"); // sqlite3 on the destination first
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("originalNr");
    // Value Execute must return.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error"); // part of LastError
    // Replacing with all items includes the room book, which the copy refuses with -1.
    QTest::newRow("replace mode with the room book") << QString() << true << false << -1 << "Raumbuch";
    // The trigger aborts every insert into tArbeitspositionBerechnung, so the copy fails at that
    // table with -3.
    QTest::newRow("trigger on the last step's table")
        << "CREATE TRIGGER tKaputt BEFORE INSERT ON tArbeitspositionBerechnung BEGIN SELECT RAISE(ABORT, 'kaputt'); END;"
        << false << false << -3 << "kaputt";
    // Site 50 takes number 4711, so keeping the original number collides with it.
    QTest::newRow("object number taken")
        << "INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, FkSachbearbeiter, "
           "KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, ObjektNr) VALUES (50, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4711);"
        << false << true << -3 << "Die Objektnummer 4711 ist in der Zieldatenbank bereits vergeben.";
    // The table is rebuilt with its columns in another order; foreign keys are off so the rename
    // and drop succeed.
    QTest::newRow("columns swapped")
        << "PRAGMA foreign_keys = OFF; ALTER TABLE tObjektVertragVariable RENAME TO tAlt; "
           "CREATE TABLE tObjektVertragVariable (ovvID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "ovvKategorie VARCHAR(20), ovvKurz VARCHAR(20) NOT NULL, ovvBezeichnung VARCHAR(50), ovvDatentyp SMALLINT "
           "NOT NULL, ovvValueString TEXT, ovvValueInteger INTEGER, ovvValueDouble FLOAT, ovvEinheit VARCHAR(10), "
           "ovvFkObjektVertrag INTEGER, ovvFormat VARCHAR(30), ovvFunktion SMALLINT); DROP TABLE tAlt;"
        << false << false << -1 << "ovvKurz";
  }
  void refusedOrFailedCopyWritesNothing()
  {
    QFETCH(QString, alter);
    QFETCH(bool, replace);
    QFETCH(bool, originalNr);
    QFETCH(int, result);
    QFETCH(QString, error);
    // Rows without SQL copy into the destination as init left it.
    if (!alter.isEmpty())
      Alter(FDestination, FDestinationFile, alter);
    // The destination needs quote 12 for the replacement to target.
    if (replace) {
      // The quote of the destination receives the template's parts.
      QCOMPARE(DatabaseTest::LoadFixtures(FDestination, FDestinationFile, {QStringLiteral("calc-full.sql")}),
               QString());
    }
    FDestination.Disconnect();
    // Hash after any alteration, so only writes of the copy itself would change it.
    const QString Before = Sha3(FDestinationFile);
    const QString Connection = FSource.ConnectionString();
    // A separate module on the destination file, built from the source's connection string with
    // the file name swapped; its structure is set before connecting.
    TbfwSQLiteDataModule Dest;
    Dest.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(Dest.Connect(FSource.ConnectionString().replace(FSourceFile, FDestinationFile)));
    TCopyCalculation C;
    if (replace)
      C.PrepareReplaceData(12, TCopyCalculation::AllDataItems());
    if (originalNr)
      C.Options.insert(ccoUseOriginalNr);
    // Replacement copies template 13; otherwise contract 12 is copied.
    QCOMPARE(CopyInto(Dest, C, replace ? 13 : 12), result);
    // LastError must contain the expected part of the message.
    QVERIFY2(C.LastError.contains(error), qPrintable(C.LastError));
    Dest.Disconnect();
    // Equal hashes: a refused or failed copy leaves the destination unwritten.
    QCOMPARE(Sha3(FDestinationFile), Before);
    Q_UNUSED(Connection);
  }

  void killedCopyLeavesDestinationIntact()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
    // Counts of contracts, room book rows and persons before and after.
    const QString Counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM tObjektVertrag), (SELECT COUNT(*) FROM "
                                          "tArbeitsposition), (SELECT COUNT(*) FROM tPerson);");
    const QString Before = Value(FDestinationFile, Counts);
    QProcess Helper;
    // The helper process copies contract 12 from the source file into the destination file.
    Helper.start(TraloTest::Path(TRALO_DATABASE_TEST_HELPER),
                 {QStringLiteral("copy"), FSourceFile, FDestinationFile, QStringLiteral("12")});
    QVERIFY(Helper.waitForStarted(60000));
    QElapsedTimer Deadline;
    Deadline.start();
    // Waits up to two minutes for the helper's first line, polling each second, and stops early if
    // the helper ends.
    while (!Helper.canReadLine() && Deadline.elapsed() < 120000 && Helper.state() == QProcess::Running)
      Helper.waitForReadyRead(1000);
    // The helper reports the copy's result before it ends its transaction.
    QCOMPARE(QString::fromUtf8(Helper.readLine()).trimmed(), QStringLiteral("copied 0"));
    // The copy is written but its transaction still open: killed now.
    QVERIFY(QFile::exists(FDestinationFile + QStringLiteral("-journal")));
    // Killed while the journal exists, so the copy never commits.
    Helper.kill();
    QVERIFY(Helper.waitForFinished(60000));
    // A killed process counts as a crash exit.
    QCOMPARE(Helper.exitStatus(), QProcess::CrashExit);
    // SQLite rolls back the left-over journal when the file is next opened, so the file is sound
    // and the counts are unchanged.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Value(FDestinationFile, Counts), Before);
  }

  void longAddressIsCutWithTheNote()
  {
    FSource.Disconnect();
    // A 98-character address is stored in the source before the copy.
    Alter(FSource, FSourceFile, QStringLiteral("UPDATE tObjekt SET Adresse = '%1' WHERE ObjektID = 7;").arg(QString(98, 'a')));
    TCopyCalculation C;
    C.Options = {ccoRemark};
    // With ccoRemark the note "(Kopie)" is appended to the copy's address.
    QCOMPARE(CopyInto(FSource, C), 0);
    // The result is 100 characters: the 98 letters and the note cut to "(K".
    QCOMPARE(Value(FSourceFile, QStringLiteral("SELECT Adresse FROM tObjekt o JOIN tObjektVertrag v ON v.FkObjekt = "
                                               "o.ObjektID WHERE v.ObjektVertragID = %1;")
                                    .arg(C.DestinationObjektVertragID)),
             QString(98, 'a') + QStringLiteral("(K"));
  }

  void nestsInsideCallersTransaction()
  {
    // A caller's rollback undoes a copy that committed its own level.
    QVERIFY(FSource.TransBegin());
    // A change made in the caller's open transaction, undone by the rollback below.
    QVERIFY(FSource.RunCommand(QStringLiteral("UPDATE tObjekt SET Adresse = 'vorher' WHERE ObjektID = 9")));
    TCopyCalculation C;
    // The copy succeeds inside the caller's transaction.
    QCOMPARE(CopyInto(FSource, C), 0);
    // A failing copy inside rolls back its own part only.
    TCopyCalculation Failing;
    // Contract 999 does not exist in the fixture, so this copy fails with -1.
    QCOMPARE(CopyInto(FSource, Failing, 999), -1);
    // The caller's rollback undoes the successful copy as well.
    QVERIFY(FSource.TransRollback());
    FSource.Disconnect();
    // Three contracts mean no copy remains, and site 9 has its address from the fixture again.
    QCOMPARE(Value(FSourceFile, "SELECT COUNT(*), (SELECT Adresse FROM tObjekt WHERE ObjektID = 9) FROM tObjektVertrag;"),
             QStringLiteral("3|Andere Strasse 9"));
  }
};

TRALO_TEST(CopyCalculation)
#include "tst_CopyCalculation.moc"
