// A calculated quote (quote-calculated.sql) whose schemes are replaced:
// taken over from the template, then imported from another quote. After
// each step sqlite3 finds no result row without its position and the
// figures out of date; the quote copies within its database and through a
// transfer file at once, and once calculated each copy calculates as its
// source (roombook-bench --scheme on both). A file written before the
// replace removed such rows (scheme-orphans.sql) is cleaned when the
// embedded engine or the ODBC module opens it. A failed copy names the
// quote in German before the database's reason.
#include "CalcDatabaseFixture.h"
#include "RoomBookFigures.h"
#include "database/uCopyCalculation.h"
#include "database/uDatenUebernehmenLogic.h"
#include "database/uImportDataObjektLogic.h"
#include "database/uTransfer.h"
#include "database/ubfwADODataModule.h"
#include "framework/ubfwMessages.h"
#include "platform/data/dataMemTable.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"

namespace {

const QString kFolder = QStringLiteral("replacedschemes");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// Result rows whose position is gone.
QString Orphans(const QString &AFile)
{
  return Sqlite3(AFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE "
                                       "apbFkObjektVertragBerechnungsschemaPos NOT IN "
                                       "(SELECT obspID FROM tObjektVertragBerechnungsschemaPos);"));
}

QString Flags(const QString &AFile)
{
  return Sqlite3(AFile, QStringLiteral("SELECT ObjektVertragID, KalkulationDirty FROM tObjektVertrag WHERE "
                                       "ObjektVertragID IN (12, 13, 20) ORDER BY 1;"));
}

} // namespace

class ReplacedSchemes : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  QString FSourceFile, FDestinationFile;

  // Quote 12 exported into the transfer file AFile; the export's result.
  static int Export(TbfwDataModule &AData, const QString &AFile, TMemTable &ASettings, QString &AError)
  {
    WriteTransferSetting(ASettings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(ASettings, QStringLiteral("Dateiname"), AFile);
    TFileTransferExport Export;
    Export.OpenFolderAfterExport = false;
    Export.SetDataModule(&AData);
    Export.SetSettings(&ASettings);
    const int Result = Export.Execute();
    AError = Export.LastError();
    return Result;
  }

  // Quote 12 copied within its database and through a transfer file into
  // the other one; the copies' keys.
  void CopyNow(int &AWithin, int &AImported)
  {
    TCopyCalculation C;
    C.SourceObjektVertragID = 12;
    C.SourceDataModule = &FSource;
    C.Options = {ccoLinkPerson};
    C.Options_FkVerwaltung = 5;
    C.Options_FkVerwalter = 5;
    QVERIFY2(C.Execute() == 0, qPrintable(C.LastError));
    AWithin = C.DestinationObjektVertragID;

    auto Settings = CreateTransferSettings();
    QString Error;
    QVERIFY2(Export(FSource, TraloTest::NewSandboxFile(kFolder, QStringLiteral("quote.qtransfer")), *Settings, Error) ==
                 0,
             qPrintable(Error));
    TFileTransferImport Import;
    Import.SetDataModule(&FDestination);
    Import.SetSettings(Settings.get());
    QVERIFY2(Import.Execute() == 0, qPrintable(Import.LastError()));
    AImported = Import.ResultObjektVertragID();
  }

  // Quote 12 and its two copies calculated, with the same figures; the
  // files closed meanwhile.
  void CompareFigures(int AWithin, int AImported)
  {
    const QString SourceConnection = FSource.ConnectionString();
    const QString DestinationConnection = FDestination.ConnectionString();
    FSource.Disconnect();
    FDestination.Disconnect();
    QString Error;
    const QStringList Figures = RoomBookFigures(FSourceFile, 12, Error);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Figures.value(0), QStringLiteral("JahrTotalMinuten=6240"));
    QVERIFY2(!Figures.filter(QStringLiteral("scheme=")).isEmpty(), qPrintable(Figures.join(u'\n')));
    for (const auto &[File, Copy] : {std::pair{FSourceFile, AWithin}, std::pair{FDestinationFile, AImported}}) {
      const QStringList Faults = CalculatedCopyFaults(FSourceFile, 12, File, Copy);
      QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join(u'\n')));
      QCOMPARE(Orphans(File), QStringLiteral("0"));
    }
    QVERIFY(FSource.Connect(SourceConnection));
    QVERIFY(FDestination.Connect(DestinationConnection));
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

  // The template's scheme taken over, then quote 20's imported: the
  // results of the positions replaced go in the same transaction, the
  // figures are out of date, and the quote copies at once; calculated, the
  // copies give its figures.
  void copiedAfterEachReplace()
  {
    TbfwRecordingMessageHandler Messages;
    for (const bool TakeOver : {true, false}) {
      // The quote was calculated: its results name the positions in use.
      QVERIFY(Sqlite3(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung "
                                                  "WHERE apbFkArbeitsposition = 101;"))
                  .toInt() > 0);
      QCOMPARE(Flags(FSourceFile), QStringLiteral("12|0\n13|0\n20|0"));
      Messages.AddAnswer(mrYes);
      if (TakeOver) {
        TDatenUebernehmen Logic(FSource);
        Logic.Load(12, false);
        QVERIFY2(Logic.TakeOver(0, {ccdBerechnungsschema}), qPrintable(Logic.LastError));
      } else {
        TImportDataObjekt Logic(FSource);
        QVERIFY2(Logic.Confirm(20, 12, {idoiBerechnungsschema}), qPrintable(Logic.LastError));
      }
      QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT group_concat(obsName) FROM (SELECT obsName FROM "
                                                   "tObjektVertragBerechnungsschema WHERE obsFkObjektVertrag = 12 "
                                                   "ORDER BY 1);")),
               TakeOver ? QStringLiteral("Vorlagenschema") : QStringLiteral("Eigenes,Variante"));
      QCOMPARE(Orphans(FSourceFile), QStringLiteral("0"));
      QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitspositionBerechnung "
                                                   "WHERE apbFkArbeitsposition = 101;")),
               QStringLiteral("0"));
      QCOMPARE(Flags(FSourceFile), QStringLiteral("12|1\n13|0\n20|0"));
      int Within = 0, Imported = 0;
      CopyNow(Within, Imported);
      if (QTest::currentTestFailed())
        return;
      CompareFigures(Within, Imported);
      if (QTest::currentTestFailed())
        return;
      // The next step starts from a calculated quote, as a user's would.
      QVERIFY(FSource.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET KalkulationDirty = 0")));
    }
    QVERIFY2(Messages.Questions.size() == 2, qPrintable(Messages.Questions.value(2).Describe()));
  }

  // Results of a position deleted while the file is open (the scheme page
  // deletes positions without calculating) are left out of a copy, row by
  // row and set-wise alike.
  void resultsWithoutPositionAreNotCopied_data()
  {
    QTest::addColumn<bool>("setWise");
    QTest::newRow("row by row") << false;
    QTest::newRow("set-wise") << true;
  }
  void resultsWithoutPositionAreNotCopied()
  {
    QFETCH(bool, setWise);
    QVERIFY(FSource.RunCommand(QStringLiteral("DELETE FROM tObjektVertragBerechnungsschemaPos WHERE obspID = 383")));
    QCOMPARE(Orphans(FSourceFile), QStringLiteral("1"));
    TCopyCalculation C;
    C.SourceObjektVertragID = 12;
    C.SourceDataModule = &FSource;
    C.DestinationDataModule = &FDestination;
    C.AllowSetWise = setWise;
    QVERIFY2(C.Execute() == 0, qPrintable(C.LastError));
    QCOMPARE(C.CopiedSetWise, setWise);
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT b.apbAufwandStdJahr, p.obspBezeichnung FROM "
                                                      "tArbeitspositionBerechnung b JOIN "
                                                      "tObjektVertragBerechnungsschemaPos p ON p.obspID = "
                                                      "b.apbFkObjektVertragBerechnungsschemaPos ORDER BY 2;")),
             QStringLiteral("19.5|Unterhalt\n1.0|Zusatzstunden"));
    QCOMPARE(Orphans(FDestinationFile), QStringLiteral("0"));
  }

  // A file holding results without their position, opened by the embedded
  // engine or through ODBC: those rows go, the quotes that had them are
  // out of date, the rest stays; opened again nothing is written. The quote
  // then copies and calculates as its copy does.
  void orphansGoWhenTheFileIsOpened_data()
  {
    QTest::addColumn<bool>("odbc");
    QTest::newRow("embedded engine") << false;
    QTest::newRow("ODBC") << true;
  }
  void orphansGoWhenTheFileIsOpened()
  {
    QFETCH(bool, odbc);
    const QString Connection = FSource.ConnectionString();
    FSource.Disconnect();
    QCOMPARE(SQLiteTest::LoadFixtures(FSourceFile, {QStringLiteral("scheme-orphans.sql")}), QString());
    QCOMPARE(Orphans(FSourceFile), QStringLiteral("3"));
    QCOMPARE(Flags(FSourceFile), QStringLiteral("12|0\n13|0\n20|0"));
    const QString Schemes = Sqlite3(FSourceFile, QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos "
                                                                "ORDER BY 1;"));
    auto Open = [&] {
      if (odbc) {
        TbfwDBConnectionString C;
        C.SetProvider(cspSQLNCLI);
        TbfwADODataModule Data;
        Data.SetDatabaseStructure(dsTraloCalculation);
        QVERIFY2(Data.ConnectODBC(ODBCTest::SQLiteConnectionString(FSourceFile), C.SaveToString(false)),
                 qPrintable(Data.LastErrorMsg()));
        QCOMPARE(Data.LastError(), 0);
      } else {
        QVERIFY2(FSource.Connect(Connection), qPrintable(FSource.LastErrorMsg()));
        QCOMPARE(FSource.LastError(), 0);
        FSource.Disconnect();
      }
    };
    Open();
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT apbID FROM tArbeitspositionBerechnung ORDER BY 1;")),
             QStringLiteral("397"));
    QCOMPARE(Flags(FSourceFile), QStringLiteral("12|1\n13|0\n20|0"));
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos ORDER BY 1;")),
             Schemes);
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    const QString Written = Sqlite3(FSourceFile, QStringLiteral(".sha3sum"));
    Open();
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral(".sha3sum")), Written);

    QVERIFY(FSource.Connect(Connection));
    int Within = 0, Imported = 0;
    CopyNow(Within, Imported);
    if (QTest::currentTestFailed())
      return;
    CompareFigures(Within, Imported);
  }

  // A copy, a transfer export, a take-over or an import that fails says
  // which quote could not be copied, in German, before the database's
  // reason; the file stays as it was.
  void failuresNameTheQuote_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("breaking"); // SQL that makes the step fail
    QTest::addColumn<QStringList>("lines"); // how the message's first two lines begin
    const QString Addition = QStringLiteral("UPDATE tObjektVertragRaumZusatz SET orzFkTyp = 65 WHERE orzID = 71");
    const QString Positions = QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON "
                                             "tObjektVertragBerechnungsschemaPos BEGIN SELECT RAISE(ABORT, "
                                             "'kaputt'); END");
    const QString Quote = QStringLiteral("240501-10 (Bahnhofstrasse 1, 8001 Zürich)");
    QTest::newRow("copy") << "copy" << Addition
                          << QStringList{"Die Kalkulation " + Quote + " konnte nicht kopiert werden.",
                                         "Raumzusätze (tObjektVertragRaumZusatz): NOT NULL constraint failed"};
    QTest::newRow("transfer export")
        << "transfer" << Addition
        << QStringList{"Die Kalkulation " + Quote + " konnte nicht kopiert werden.",
                       "Raumzusätze (tObjektVertragRaumZusatz): NOT NULL constraint failed"};
    QTest::newRow("take-over") << "takeover" << Positions
                               << QStringList{"Die Daten der Vorlage 240502-11 (Vorlage Büro, Mustertal) konnten "
                                              "nicht in die Kalkulation " +
                                                  Quote + " übernommen werden.",
                                              "Positionen der Berechnungsschemas "
                                              "(tObjektVertragBerechnungsschemaPos): kaputt"};
    QTest::newRow("import") << "import" << Positions
                            << QStringList{"Die Berechnungsschemas der Kalkulation 240503-12 (Zollweg 3, 3000 Bern) "
                                           "konnten nicht in die Kalkulation " +
                                               Quote + " importiert werden.",
                                           "Positionen der Berechnungsschemas: kaputt"};
  }
  void failuresNameTheQuote()
  {
    QFETCH(QString, kind);
    QFETCH(QString, breaking);
    QFETCH(QStringList, lines);
    QVERIFY(FSource.RunCommand(breaking));
    const QString Connection = FSource.ConnectionString();
    FSource.Disconnect();
    const QString Before = Sqlite3(FSourceFile, QStringLiteral(".sha3sum"));
    QVERIFY(FSource.Connect(Connection));
    TbfwRecordingMessageHandler Messages;
    QString Error;
    if (kind == QLatin1String("copy")) {
      TCopyCalculation C;
      C.SourceObjektVertragID = 12;
      C.SourceDataModule = &FSource;
      QCOMPARE(C.Execute(), -3);
      Error = C.LastError;
    } else if (kind == QLatin1String("transfer")) {
      const QString File = TraloTest::NewSandboxFile(kFolder, QStringLiteral("broken.qtransfer"));
      auto Settings = CreateTransferSettings();
      QCOMPARE(Export(FSource, File, *Settings, Error), -3);
      QVERIFY(!QFile::exists(File));
    } else {
      Messages.AddAnswer(mrYes);
      Messages.AddAnswer(mrOk);
      if (kind == QLatin1String("takeover")) {
        TDatenUebernehmen Logic(FSource);
        Logic.Load(12, false);
        QVERIFY(!Logic.TakeOver(0, {ccdBerechnungsschema}));
      } else {
        TImportDataObjekt Logic(FSource);
        QVERIFY(!Logic.Confirm(20, 12, {idoiBerechnungsschema}));
      }
      QCOMPARE(Messages.Questions.size(), 2);
      QCOMPARE(Messages.Questions[1].DlgType, mtError);
      QCOMPARE(Messages.Questions[1].Content, QStringLiteral("Beim Einfügen ist ein Fehler aufgetreten."));
      Error = Messages.Questions[1].Details;
    }
    const QStringList Got = Error.split(u'\n');
    QVERIFY2(Got.size() >= 2, qPrintable(Error));
    QCOMPARE(Got[0], lines[0]);
    QVERIFY2(Got[1].startsWith(lines[1]), qPrintable(Error));
    FSource.Disconnect();
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral(".sha3sum")), Before);
  }
};

TRALO_TEST(ReplacedSchemes)
#include "tst_ReplacedSchemes.moc"
