// Copying chosen calculations between two database files as the import and
// export dialog does; sqlite3 judges what arrived.
#include "CalcDatabaseFixture.h"
#include "database/uImportExportLogic.h"
#include "database/ubfwADODataModule.h"
#include "tests/fixtures/odbc/ODBCTestSupport.h"

namespace {

// Sandbox folder for the source and destination files of every test here.
const QString kFolder = QStringLiteral("importexport");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

} // namespace

class ImportExport : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  QString FSourceFile, FDestinationFile;

  // The connection string is saved before disconnecting, so the module can reconnect the same way.
  // The SQL goes to sqlite3 on standard input while the module has the file closed.
  void Alter(TbfwSQLiteDataModule &AData, const QString &AFile, const QString &ASQL)
  {
    const QString Connection = AData.ConnectionString();
    AData.Disconnect();
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, ASQL.toUtf8());
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    QVERIFY2(AData.Connect(Connection), qPrintable(AData.LastErrorMsg()));
  }

  // Three calculations, each given as contract ID, caption and calculation number: 12, 13 and 20.
  void AddAll(TImportExportLogic &ALogic)
  {
    ALogic.AddItem({12, QStringLiteral("Bahnhofstrasse 1, 8001 Zürich"), QStringLiteral("240501-10")});
    ALogic.AddItem({13, QStringLiteral("Vorlage Büro, Mustertal"), QStringLiteral("240502-11")});
    ALogic.AddItem({20, QStringLiteral("Andere Strasse 9, 3000 Bern"), QStringLiteral("240503-12")});
  }

  // Rows per table of the calculation with number ANr.
  QString Counts(const QString &AFile, const QString &ANr)
  {
    // The contract is found by its number rather than its ID, so the same query works on source
    // and destination even when the copy got a new ID.
    const QString C = QStringLiteral("(SELECT ObjektVertragID FROM tObjektVertrag WHERE ObjektVertragNr = '%1')").arg(ANr);
    // Six counts in one row, which sqlite3 prints separated by "|".
    return Sqlite3(AFile, QStringLiteral("SELECT (SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektDispositionsplan WHERE FkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = %1), "
                                         "(SELECT COUNT(*) FROM tObjektVertragStundensatz WHERE ovsFkObjektVertrag = %1);")
                                .arg(C));
  }

private Q_SLOTS:
  void init()
  {
    FSourceFile = DatabaseTest::OpenCalcDatabaseCopy(FSource, kFolder, QStringLiteral("source.qldb"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    // Only the source gets the full calculation fixture; the destination starts without it.
    QCOMPARE(DatabaseTest::LoadFixtures(FSource, FSourceFile, {QStringLiteral("calc-full.sql")}), QString());
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
  }
  void cleanup()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
    // A test's handler holds that test's locals: the next connect must not call it.
    FSource.OnSecurityCheck = nullptr;
  }

  void captionsAndListRules()
  {
    // There are seven content captions.
    QCOMPARE(TImportExportLogic::ContentCaptions().size(), 7);
    QCOMPARE(TImportExportLogic::GroupCaption(iemExport), QStringLiteral("Ziel"));
    QCOMPARE(TImportExportLogic::ActionCaption(iemImport), QStringLiteral("Importieren"));
    QCOMPARE(TImportExportLogic::OpenFailedText(QStringLiteral("host/db")),
             QStringLiteral("Die angegebende Datenbank (host/db) kann nicht geöffnet werden."));
    TImportExportLogic L;
    QVERIFY(!L.CanCopy());
    AddAll(L);
    L.Items[1].Checked = false;
    // The same calculation again keeps one entry and checks it.
    QCOMPARE(L.AddItem({13, QStringLiteral("x"), QStringLiteral("y")}), 1);
    QCOMPARE(L.Items.size(), 3);
    QVERIFY(L.Items[1].Checked);
    QCOMPARE(L.Items[1].Caption, QStringLiteral("Vorlage Büro, Mustertal"));
    L.RemoveItem(0);
    // Index 7 is past the end and changes nothing; only RemoveItem(0) shrank the list to two.
    L.RemoveItem(7);
    QCOMPARE(L.Items.size(), 2);
    // CanCopy is false on an empty list and true once it holds items.
    QVERIFY(L.CanCopy());
  }

  void otherDatabaseThatCannotBeOpened_data()
  {
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("file");
    // A missing folder, a memory provider, and a provider number with no named value; none of them
    // opens.
    QTest::newRow("missing file") << int(cspACRFile) << "missing/none.qldb";
    QTest::newRow("in-memory provider") << int(cspACRMemory) << "x.qldb";
    QTest::newRow("unknown provider") << 9 << "x.qldb";
  }
  void otherDatabaseThatCannotBeOpened()
  {
    QFETCH(int, provider);
    QFETCH(QString, file);
    TbfwDBConnectionString C;
    C.SetProvider(TbfwConnectionStringProvider(provider));
    C.SetFilename(TraloTest::SandboxFolder(kFolder) + QLatin1Char('/') + file);
    QString Message, Details;
    // "none" is the name shown in the message; FSource serves as the module the other one is
    // modelled on.
    QVERIFY(!TImportExportLogic::OpenOther(C.SaveToString(false), FSource, QStringLiteral("none"), Message, Details));
    QCOMPARE(Message, QStringLiteral("Die angegebende Datenbank (none) kann nicht geöffnet werden."));
    QVERIFY(!Details.isEmpty());
  }

  void otherDatabaseTakesStructureAndSecurityHandler()
  {
    int Asked = 0;
    FSource.OnSecurityCheck = [&](TbfwDataModule &, TStringList &, bool &ASuccess) {
      ++Asked;
      ASuccess = true;
    };
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(FDestinationFile);
    // The destination is disconnected so that the other module opens the file itself.
    FDestination.Disconnect();
    QString Message, Details;
    auto Other = TImportExportLogic::OpenOther(C.SaveToString(false), FSource, QStringLiteral("d"), Message, Details);
    QVERIFY2(Other, qPrintable(Details));
    QVERIFY(Other->Connected());
    // The other module takes the source's structure, and its handler leads back to the test's
    // lambda, as the call count shows.
    QCOMPARE(Other->DatabaseStructure(), FSource.DatabaseStructure());
    QVERIFY(Other->OnSecurityCheck);
    TStringList Values;
    bool Success = false;
    const int Before = Asked;
    Other->OnSecurityCheck(*Other, Values, Success);
    QCOMPARE(Asked, Before + 1);
    QVERIFY(Success);
    QVERIFY(Message.isEmpty());
    TImportExportLogic L;
    L.AddItem({12, QStringLiteral("Bahnhofstrasse 1"), QStringLiteral("240501-10")});
    // The module OpenOther returned works as a copy destination.
    QCOMPARE(L.Copy(FSource, *Other).Rc, 0);
  }

  // The other database on the server module, whose ODBC layer here talks
  // to the SQLite ODBC driver, so sqlite3 can judge the copy.
  void otherDatabaseThroughODBC_data()
  {
    QTest::addColumn<int>("mode");
    QTest::newRow("export") << int(iemExport);
    QTest::newRow("import") << int(iemImport);
  }
  void otherDatabaseThroughODBC()
  {
    QFETCH(int, mode);
    // A missing driver fails the test rather than skipping it.
    QVERIFY2(!ODBCTest::SQLiteDriver().isEmpty(), "SQLite ODBC driver missing (package libsqliteodbc)");
    const bool Export = mode == iemExport;
    // Open stays connected on the SQLite side; the other file is disconnected so that the ODBC
    // driver can open it.
    TbfwSQLiteDataModule &Open = Export ? FSource : FDestination;
    const QString OtherFile = Export ? FDestinationFile : FSourceFile;
    (Export ? FDestination : FSource).Disconnect();
    std::unique_ptr<TbfwDataModule> Other = TImportExportLogic::CreateDataModule(cspSQLNCLI);
    auto *Server = dynamic_cast<TbfwADODataModule *>(Other.get());
    QVERIFY(Server);
    Server->SetDatabaseStructure(Open.DatabaseStructure());
    TbfwDBConnectionString C;
    C.SetProvider(cspSQLNCLI);
    C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
    QVERIFY2(Server->ConnectODBC(ODBCTest::SQLiteConnectionString(OtherFile), C.SaveToString(false)),
             qPrintable(Server->LastErrorMsg()));
    TImportExportLogic L;
    AddAll(L);
    L.Items[1].Checked = false;
    // A person written through the server module leaves its number to the
    // server's identity column, which the SQLite driver does not have.
    if (Export)
      L.Content.remove(iecKunde);
    // Export copies the source into the destination file reached through ODBC, and import copies
    // from the source reached through ODBC into the destination; both are then judged on the
    // destination file.
    const TImportExportResult R = Export ? L.Copy(FSource, *Other) : L.Copy(*Other, FDestination);
    QVERIFY2(R.Rc == 0, qPrintable(R.Message + QLatin1Char(' ') + R.Details));
    // Two are copied because item 1 is unchecked.
    QCOMPARE(R.Copied, 2);
    // Releasing the ODBC module lets sqlite3 read the file it had open.
    Other.reset();
    FSource.Disconnect();
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT o.ObjektNr, v.ObjektVertragNr FROM tObjektVertrag v JOIN "
                                                      "tObjekt o ON o.ObjektID = v.FkObjekt ORDER BY 2;")),
             QStringLiteral("4711|240501-10\n4713|240503-12"));
    for (const QString &Nr : {QStringLiteral("240501-10"), QStringLiteral("240503-12")})
      QCOMPARE(Counts(FDestinationFile, Nr), Counts(FSourceFile, Nr));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  void copiesCheckedCalculations()
  {
    TImportExportLogic L;
    AddAll(L);
    L.Items[1].Checked = false;
    QStringList Progress;
    // The progress callback records each report as "position/maximum caption".
    const TImportExportResult R = L.Copy(FSource, FDestination, [&](int APos, int AMax, const QString &AText) {
      Progress << QStringLiteral("%1/%2 %3").arg(APos).arg(AMax).arg(AText);
    });
    QCOMPARE(R.Rc, 0);
    QCOMPARE(R.Copied, 2);
    // A report is made for every item in list order, the unchecked one included.
    QCOMPARE(Progress, QStringList({"1/4 Bahnhofstrasse 1, 8001 Zürich", "2/4 Vorlage Büro, Mustertal",
                                    "3/4 Andere Strasse 9, 3000 Bern"}));
    // Copied items are unchecked after the copy; the item that was unchecked stays so.
    QVERIFY(!L.Items[0].Checked && !L.Items[1].Checked && !L.Items[2].Checked);
    FSource.Disconnect();
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT o.ObjektNr, v.ObjektVertragNr FROM tObjektVertrag v JOIN "
                                                      "tObjekt o ON o.ObjektID = v.FkObjekt ORDER BY 2;")),
             QStringLiteral("4711|240501-10\n4713|240503-12"));
    for (const QString &Nr : {QStringLiteral("240501-10"), QStringLiteral("240503-12")})
      QCOMPARE(Counts(FDestinationFile, Nr), Counts(FSourceFile, Nr));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  void contentRestrictsTheCopy_data()
  {
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("Raumbuch") << int(iecRaumbuch) << "tArbeitsposition" << "FkObjektvertrag";
    QTest::newRow("Reinigungsgruppen") << int(iecReinigungsgruppen) << "tObjektVertragReinigungsgruppe"
                                       << "orgFkObjektVertrag";
    QTest::newRow("Leistungsverzeichnis") << int(iecLeistungsverzeichnis) << "tObjektVertragLVKategorie"
                                          << "olkFkObjektVertrag";
    QTest::newRow("Dispopläne") << int(iecDispoplaene) << "tObjektDispositionsplan" << "FkObjektVertrag";
    QTest::newRow("Bodenbeläge") << int(iecBodenbelaege) << "tObjektVertragBodenbelag" << "obtFkObjektVertrag";
  }
  void contentRestrictsTheCopy()
  {
    QFETCH(int, content);
    QFETCH(QString, table);
    QFETCH(QString, field);
    TImportExportLogic L;
    // Removing one content kind leaves its table empty for the copied contract.
    L.Content.remove(TImportExportContent(content));
    L.AddItem({12, QStringLiteral("Bahnhofstrasse 1"), QStringLiteral("240501-10")});
    const TImportExportResult R = L.Copy(FSource, FDestination);
    QVERIFY2(R.Rc == 0, qPrintable(R.Details));
    FSource.Disconnect();
    FDestination.Disconnect();
    // The newest contract in the destination is the one just copied.
    QString Rows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = (SELECT MAX(ObjektVertragID) FROM tObjektVertrag);")
                             .arg(table, field);
    QCOMPARE(Sqlite3(FDestinationFile, Rows), QStringLiteral("0"));
    // The same query against contract 12 in the source finds rows, so the empty destination comes
    // from the restriction and not from a lack of data.
    QVERIFY(Sqlite3(FSourceFile, Rows.replace(QStringLiteral("MAX(ObjektVertragID)"), QStringLiteral("12"))).toInt() > 0);
    // The hourly rates belong to the first item, always copied.
    QVERIFY(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragStundensatz;")).toInt() > 0);
  }

  void withoutCustomerNoPersonIsCopied()
  {
    // Person count before the copy, to prove no person arrives.
    const QString Persons = Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;"));
    TImportExportLogic L;
    L.Content.remove(iecKunde);
    L.AddItem({12, QStringLiteral("Bahnhofstrasse 1"), QStringLiteral("240501-10")});
    const TImportExportResult R = L.Copy(FSource, FDestination);
    QVERIFY2(R.Rc == 0, qPrintable(R.Details));
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tPerson;")), Persons);
    // The copied site keeps the value 1 in FkVerwaltung.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT FkVerwaltung FROM tObjekt WHERE ObjektNr = 4711;")),
             QStringLiteral("1"));
  }

  void failedCopyStopsAndKeepsEarlierOnes()
  {
    // Site number 4713 (contract 20) is taken in the destination.
    Alter(FDestination, FDestinationFile,
          QStringLiteral("INSERT INTO tObjekt (ObjektID, FkStatus, FkObjektart, FkVerwaltung, FkVerwalter, "
                         "FkSachbearbeiter, KeinKundenDok, LogLocked, ProgRevMajor, ProgRevMinor, ObjektNr) VALUES (90, 10, 1, 0, 0, 0, 0, 0, 1, 0, 4713);"));
    TImportExportLogic L;
    L.AddItem({12, QStringLiteral("Bahnhofstrasse 1"), QStringLiteral("240501-10")});
    // Contract 20 sits between two others, so the copy fails in the middle of the list.
    L.AddItem({20, QStringLiteral("Andere Strasse 9"), QStringLiteral("240503-12")});
    L.AddItem({13, QStringLiteral("Vorlage Büro"), QStringLiteral("240502-11")});
    int Calls = 0;
    TImportExportResult R = L.Copy(FSource, FDestination, [&](int, int, const QString &) { ++Calls; });
    QCOMPARE(R.Rc, -1);
    QCOMPARE(R.Copied, 1);
    QCOMPARE(Calls, 3);
    QCOMPARE(R.Message, QStringLiteral("Die Kalkulation 240503-12 konnte nicht kopiert werden."));
    QVERIFY(!R.Details.isEmpty());
    // Only the copied item is unchecked, so a second Copy picks up exactly the two left.
    QVERIFY(!L.Items[0].Checked && L.Items[1].Checked && L.Items[2].Checked);
    const QString Contracts = QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag ORDER BY 1;");
    const QString Connection = FDestination.ConnectionString();
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, Contracts), QStringLiteral("240501-10"));
    // Reconnected so that Alter and the second Copy find the module open.
    QVERIFY(FDestination.Connect(Connection));

    // Freed number: OK again copies only the rest.
    Alter(FDestination, FDestinationFile, QStringLiteral("DELETE FROM tObjekt WHERE ObjektID = 90;"));
    R = L.Copy(FSource, FDestination);
    QVERIFY2(R.Rc == 0, qPrintable(R.Details));
    // The second run copies contracts 20 and 13 and leaves 12 alone.
    QCOMPARE(R.Copied, 2);
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, Contracts), QStringLiteral("240501-10\n240502-11\n240503-12"));
  }
};

TRALO_TEST(ImportExport)
#include "tst_ImportExport.moc"
