// A calculated quote (quote-calculated.sql) copied the ways the program
// copies it: within its own database, into another one through a transfer
// file, and its schemes and documents taken over from a template. Every
// copy calculates as its source does (roombook-bench on both), and sqlite3
// finds no copied row naming a row of the source.
#include "CalcDatabaseFixture.h"
#include "RoomBookFigures.h"
#include "database/uCopyCalculation.h"
#include "database/uDatenUebernehmenLogic.h"
#include "database/uTransfer.h"
#include "framework/ubfwMessages.h"
#include "platform/data/dataMemTable.h"

namespace {

const QString kFolder = QStringLiteral("calculatedquote");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

} // namespace

class CalculatedQuoteCopies : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  QString FSourceFile, FDestinationFile;

  // Contract AContract of ADestinationFile against quote 12 of the source,
  // which has the 6,240 annual minutes of its fixture.
  void CheckCopy(const QString &ADestinationFile, int AContract)
  {
    FSource.Disconnect();
    FDestination.Disconnect();
    QString Error;
    QCOMPARE(RoomBookFigures(FSourceFile, 12, Error).value(0), QStringLiteral("JahrTotalMinuten=6240"));
    const QStringList Faults = CalculatedCopyFaults(FSourceFile, 12, ADestinationFile, AContract);
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join(u'\n')));
    // Codes stay what they were: the floor's addition keeps "-1" (no plan,
    // not once a year as Null would count), its type "-4".
    QCOMPARE(Sqlite3(ADestinationFile, QStringLiteral("SELECT z.orzFkIntervall, t.orztFkIntervall FROM "
                                                      "tObjektVertragRaumZusatz z JOIN tObjektVertragRaumZusatzTyp t "
                                                      "ON t.orztID = z.orzFkTyp WHERE z.orzFkObjektVertrag = %1 AND "
                                                      "z.orzText = 'Fenster Treppenhaus';")
                                         .arg(AContract)),
             QStringLiteral("-1|-4"));
  }

private Q_SLOTS:
  void init()
  {
    FSourceFile = DatabaseTest::OpenCalcDatabaseWith(FSource, kFolder, QStringLiteral("source.qldb"),
                                                     QStringLiteral("quote-calculated.sql"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
  }
  void cleanup()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
  }

  // As the new-object wizard copies a template of its own database.
  void withinTheDatabase()
  {
    TCopyCalculation C;
    C.SourceObjektVertragID = 12;
    C.SourceDataModule = &FSource;
    C.DestinationDataModule = &FSource;
    C.Options = {ccoLinkPerson};
    C.Options_FkVerwaltung = 1;
    C.Options_FkVerwalter = 1;
    QCOMPARE(C.Execute(), 0);
    QVERIFY(C.DestinationObjektVertragID > 20);
    CheckCopy(FSourceFile, C.DestinationObjektVertragID);
  }

  // Exported into a transfer file and imported into another database.
  void throughATransferFile()
  {
    const QString File = TraloTest::NewSandboxFile(kFolder, QStringLiteral("quote.qtransfer"));
    auto Settings = CreateTransferSettings();
    WriteTransferSetting(*Settings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(*Settings, QStringLiteral("Dateiname"), File);
    TFileTransferExport Export;
    Export.OpenFolderAfterExport = false;
    Export.SetDataModule(&FSource);
    Export.SetSettings(Settings.get());
    QCOMPARE(Export.Execute(), 0);
    TFileTransferImport Import;
    Import.SetDataModule(&FDestination);
    Import.SetSettings(Settings.get());
    QCOMPARE(Import.Execute(), 0);
    CheckCopy(FDestinationFile, Import.ResultObjektVertragID());
  }

  // "Daten aus Vorlage übernehmen": the template's documents and schemes
  // replace those of quote 20, which keeps its own plans, rates and
  // additions. The template's plan, rate and addition type stay behind, so
  // the positions' references to them are cleared; the kind of a basis-3
  // position and the document tree come along.
  void takenOverFromATemplate()
  {
    const QString Template = Sqlite3(FSourceFile, QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos "
                                                                 "WHERE obspFkBerechnungsschema = 373 ORDER BY 1;"));
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrYes);
    TDatenUebernehmen Logic(FSource);
    Logic.Load(20, false);
    QCOMPARE(Logic.Templates().size(), size_t(1));
    QVERIFY(Logic.TakeOver(0, {ccdDokumente, ccdBerechnungsschema}));
    FSource.Disconnect();
    const QStringList Outside = CalcCompare::OutsideReferences(
        FSourceFile, 20, {QStringLiteral("tObjektVertragBerechnungsschemaPos"), QStringLiteral("tObjektVertragPosition")});
    QVERIFY2(Outside.isEmpty(), qPrintable(Outside.join(u'\n')));
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT obsName, obspBezeichnung, obspFkIntervall, obspFkStundensatz, "
                                                 "obspBasisTyp, obspBasisID FROM tObjektVertragBerechnungsschemaPos JOIN "
                                                 "tObjektVertragBerechnungsschema ON obspFkBerechnungsschema = obsID "
                                                 "WHERE obsFkObjektVertrag = 20 ORDER BY obsName, obspPosition;")),
             QStringLiteral("Vorlagenschema|Vorlagenunterhalt|NULL|NULL|2|NULL\n"
                            "Vorlagenschema|Vorlagenzusatz|NULL|NULL|4|NULL"));
    QCOMPARE(Sqlite3(FSourceFile, CalcCompare::TreeSQL(QStringLiteral("tObjektVertragPosition"), QStringLiteral("ovpID"),
                                                       QStringLiteral("ovpFkParent"), QStringLiteral("ovpBezeichnung"),
                                                       QStringLiteral("ovpFkObjektVertrag"), QStringLiteral("main"), 20)),
             QStringLiteral("Vorlagendokument\nVorlagendokument/Vorlagenbeilage"));
    // The template is left as it was.
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE "
                                                 "obspFkBerechnungsschema = 373 ORDER BY 1;")),
             Template);
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }
  // The set-wise copy writes what the row-by-row copy writes: the quote is
  // copied both ways into two equal databases, and sqlite3 compares the two
  // copies table by table with EXCEPT, keys mapped. The office takes over
  // the service content of a later node; without plans, rates and floors
  // their references are cleared and the codes stay.
  void setWiseWritesWhatRowByRowWrites_data()
  {
    QTest::addColumn<bool>("within"); // copied within the database, else into an empty one
    QTest::addColumn<QList<int>>("excluded"); // data items not copied
    QTest::addColumn<bool>("replace"); // template 13 into quote 20
    QTest::newRow("into another database") << false << QList<int>() << false;
    QTest::newRow("within the database") << true << QList<int>() << false;
    QTest::newRow("without plans, rates, floors, guideline values")
        << false << QList<int>{ccdDispoplan, ccdStundensatz, ccdBodenbelag, ccdReinigungsgruppenRLManuell} << false;
    QTest::newRow("without room book and cleaning groups")
        << true << QList<int>{ccdRaumbuch, ccdReinigungsgruppen} << false;
    QTest::newRow("template taken over") << true << QList<int>() << true;
  }
  void setWiseWritesWhatRowByRowWrites()
  {
    QFETCH(bool, within);
    QFETCH(QList<int>, excluded);
    QFETCH(bool, replace);
    // Results of a room ahead of those of a floor with a higher key: the
    // rows of a table read through a join are numbered in the join's order.
    QVERIFY2(FSource.RunCommand(QStringLiteral("INSERT INTO tArbeitspositionBerechnung (apbID, apbFkArbeitsposition, "
                                               "apbFkObjektVertragBerechnungsschemaPos, apbAufwandStdJahr) VALUES "
                                               "(394, 103, 381, 2), (395, 104, 381, 4), (396, 103, 382, 1)")),
             qPrintable(FSource.LastErrorMsg()));
    // Two equal targets: the source and a copy of it, or two empty databases.
    TbfwSQLiteDataModule Other;
    QString FileA = FDestinationFile, FileB;
    if (within) {
      FSource.Disconnect();
      FileA = FSourceFile;
      FileB = TraloTest::NewSandboxFile(kFolder, QStringLiteral("source-b.qldb"));
      QVERIFY(QFile::copy(FSourceFile, FileB));
      const QString Connection = FSource.ConnectionString();
      QVERIFY(FSource.Connect(Connection));
      Other.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY2(Other.Connect(QString(Connection).replace(FSourceFile, FileB)), qPrintable(Other.LastErrorMsg()));
    } else {
      FileB = DatabaseTest::OpenCalcDatabaseCopy(Other, kFolder, QStringLiteral("destination-b.qldb"));
      QVERIFY2(!FileB.isEmpty(), qPrintable(Other.LastErrorMsg()));
    }
    int Contract[2] = {};
    for (const bool SetWise : {false, true}) {
      TbfwSQLiteDataModule &Target = SetWise ? Other : (within ? FSource : FDestination);
      TCopyCalculation C;
      C.SourceObjektVertragID = replace ? 13 : 12;
      C.SourceDataModule = within ? &Target : &FSource;
      C.DestinationDataModule = &Target;
      if (replace)
        C.PrepareReplaceData(20, {ccdDokumente, ccdBerechnungsschema, ccdVariablen, ccdObjektVertragWegleitung,
                                  ccdObjektNotizen});
      for (const int Item : excluded)
        C.ExcludeData(TCopyCalculationDataItem(Item));
      C.AllowSetWise = SetWise;
      QCOMPARE(C.Execute(), 0);
      QCOMPARE(C.CopiedSetWise, SetWise);
      Contract[SetWise] = C.DestinationObjektVertragID;
    }
    FSource.Disconnect();
    FDestination.Disconnect();
    Other.Disconnect();
    // Something was compared: the copies hold the scheme positions.
    const QString Positions = QStringLiteral("SELECT COUNT(*) FROM tObjektVertragBerechnungsschemaPos JOIN "
                                             "tObjektVertragBerechnungsschema ON obspFkBerechnungsschema = obsID "
                                             "WHERE obsFkObjektVertrag = %1;");
    QCOMPARE(Sqlite3(FileA, Positions.arg(Contract[0])), replace ? QStringLiteral("2") : QStringLiteral("3"));
    const QString Diff = CalcCompare::CopyDifferences(FileA, Contract[0], FileB, Contract[1]);
    QVERIFY2(Diff.isEmpty(), qPrintable(Diff));
    // Both targets were equal: each copied row has the key its row-by-row
    // twin has, as every reference to it has.
    QCOMPARE(Contract[1], Contract[0]);
    const QString Keys = CalcCompare::CopyDifferences(FileA, Contract[0], FileB, Contract[1], true);
    QVERIFY2(Keys.isEmpty(), qPrintable(Keys));
    // Tables without rows to copy leave their key counters alone.
    const QString Counters = QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name;");
    QCOMPARE(Sqlite3(FileB, Counters), Sqlite3(FileA, Counters));
    for (const QString &File : {FileA, FileB}) {
      QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
      QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    }
    if (excluded.isEmpty() && !replace) {
      const QStringList Outside = CalcCompare::OutsideReferences(FileB, Contract[1]);
      QVERIFY2(Outside.isEmpty(), qPrintable(Outside.join(u'\n')));
    }
  }
};

TRALO_TEST(CalculatedQuoteCopies)
#include "tst_CalculatedQuoteCopies.moc"
