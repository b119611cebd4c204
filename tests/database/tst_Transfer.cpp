// Transfers of one calculation through a transfer file: export from a
// database filled by sqlite3, the file taken apart with gzip and sqlite3,
// import into another database, and files that must be refused without a
// trace in the open database or the temporary folder.
#include "CalcCompare.h"
#include "CalcDatabaseFixture.h"
#include "DatabaseTestSupport.h"
#include "database/uTransfer.h"
#include "database/uTransferFile.h"
#include "framework/TempFile.h"
#include "platform/data/dataMemTable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <unistd.h>

namespace {

// Subfolder of the sandbox that holds every database and transfer file these tests create. It is
// also the folder into which init copies the two calculation databases.
const QString kFolder = QStringLiteral("transfer");

// Runs ASQL through the sqlite3 command-line tool against AFile. Its output is compared as plain
// text: for example "ok" from integrity_check, an empty string from a clean foreign_key_check, or
// a single count such as "1".
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// Pipes AData through gzip and returns gzip's standard output. The default "-9c" compresses at the
// highest level; Unpack passes "-dc" to decompress instead. The exit code is dropped, so a failed
// run only shows as output that does not match what a test expects.
QByteArray Gzip(const QByteArray &AData, const QStringList &AArgs = {QStringLiteral("-9c")})
{
  QByteArray out;
  TraloTest::RunProgram(QStringLiteral("gzip"), AArgs, &out, nullptr, AData);
  return out;
}

// Sorted names in the program's temporary folder, without "." and "..". Tests take this list
// before and after an action and compare the two, so any file or folder the action leaves behind
// shows as a difference. Sorting keeps the comparison independent of directory order.
QStringList TempEntries()
{
  QStringList l = QDir(TTempFile::GetTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  l.sort();
  return l;
}

} // namespace

// Each test function gets a fresh source database filled from calc-full.sql, an unfilled
// destination database and a new settings table. Exports read contract 12 of the source; imports
// write into the destination.
class Transfer : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FSource, FDestination;
  // Paths of the files behind FSource and FDestination. With these, sqlite3 can inspect the
  // databases independently of the data modules.
  QString FSourceFile, FDestinationFile;
  // Settings table shared by every transfer object a test creates. Values a test writes, such as
  // PersonID or an ObjektVertragID of 999, stay in it for later transfers in the same test, until
  // init replaces the table.
  std::unique_ptr<TMemTable> FSettings;
  // Status texts collected by Export, in the order the export reports them. The list is cleared in
  // init.
  QStringList FStatus;

  // Exports contract 12 of FSource into AFile and returns Execute's code. The tests expect 0 on
  // success and -2 for a target that cannot be written. AOptions holds newline-separated key=value
  // lines, for example "raumbuch=Nein\ndokumente=Ja\n"; an empty string leaves every option at its
  // default.
  int Export(const QString &AFile, const QString &AOptions = {})
  {
    TFileTransferExport T;
    // Keeps the export from opening the target folder during the test run.
    T.OpenFolderAfterExport = false;
    T.SetDataModule(&FSource);
    T.SetSettings(FSettings.get());
    // Only messages whose sender is this export object are kept. T lives until Execute returns, so
    // capturing it by reference holds for every call of the handler.
    T.OnStatusMessage = [&](TTransfer *ASender, const QString &AText) {
      if (ASender == &T)
        FStatus << AText;
    };
    // ObjektVertragID is written on every call. This overwrites any other contract ID a test left
    // in the shared settings.
    WriteTransferSetting(*FSettings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(*FSettings, QStringLiteral("Dateiname"), AFile);
    WriteTransferSetting(*FSettings, QStringLiteral("Optionen"), AOptions);
    const int r = T.Execute();
    // Logged so that a failing run shows the reason; the callers only compare the returned code.
    if (r != 0)
      qWarning() << T.LastError();
    return r;
  }

  // Imports AFile into FDestination and returns Execute's code. AError receives LastError and
  // AContract receives ResultObjektVertragID; refusedFiles expects 0 there on every refusal.
  // Settings a test wrote earlier, such as PersonID, are used as they stand.
  int Import(const QString &AFile, QString &AError, int &AContract)
  {
    TFileTransferImport T;
    T.SetDataModule(&FDestination);
    T.SetSettings(FSettings.get());
    WriteTransferSetting(*FSettings, QStringLiteral("Dateiname"), AFile);
    const int r = T.Execute();
    AError = T.LastError();
    AContract = T.ResultObjektVertragID();
    return r;
  }

  // AFile taken apart by openssl and Python (tests/fixtures/transfer_unpack.py):
  // its output lines; the entry goes to AOutside + ".gz".
  QStringList UnpackWithPython(const QString &AFile, const QString &AOutside)
  {
    // Removed first, so that a file left from an earlier run cannot pass the later comparison with
    // the entry.
    QFile::remove(AOutside + QStringLiteral(".gz"));
    // The password reaches the script only through the environment. It is unset right after the
    // run, so later child processes do not inherit it.
    qputenv("TRALO_TRANSFER_PASSWORD", TransferFilePassword().toUtf8());
    QByteArray out, err;
    const int rc = TraloTest::RunProgram(TraloTest::Python3(),
                                         {TraloTest::Fixture(QStringLiteral("transfer_unpack.py")), AFile, AOutside}, &out, &err);
    qunsetenv("TRALO_TRANSFER_PASSWORD");
    if (rc != 0)
      qWarning("transfer_unpack.py: %s", err.constData());
    // On a non-zero exit code the result is an empty list, which callers catch with isEmpty or
    // contains.
    return rc == 0 ? QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts) : QStringList();
  }

  // The "qldbx" entry of AFile unpacked into a database file.
  QString Unpack(const QString &AFile, const QString &AName)
  {
    // A file the reader refuses yields an empty path instead of a database.
    TTransferFile f;
    if (!f.LoadFromFile(AFile))
      return QString();
    const QString db = TraloTest::NewSandboxFile(kFolder, AName);
    // The "qldbx" entry is gzip data. Decompressing it with "-dc" gives the database file that
    // sqlite3 then queries.
    TraloTest::WriteFile(db, Gzip(f.GetContent(QStringLiteral("qldbx")), {QStringLiteral("-dc")}));
    return db;
  }

  // A container with a good index and AEntry as "qldbx" (none when null).
  QString Container(const QString &AName, const QByteArray &AEntry, const QString &AVersion = QStringLiteral("4.0"))
  {
    // Builds a transfer file by hand with only data-type and data-version in its index. This lets
    // the refusal tests vary the version and the entry. A null AEntry, as QByteArray() gives,
    // leaves the "qldbx" entry out entirely.
    TTransferFile f;
    f.SetInfo(QStringLiteral("data-type"), TTransfer::DataType);
    f.SetInfo(QStringLiteral("data-version"), AVersion);
    if (!AEntry.isNull())
      f.SetContent(QStringLiteral("qldbx"), AEntry);
    const QString file = TraloTest::NewSandboxFile(kFolder, AName);
    // The result of SaveToFile is not checked here; a failed save shows when the caller loads or
    // imports the file.
    f.SaveToFile(file);
    return file;
  }

private Q_SLOTS:
  // Runs before each test function. Fresh copies keep one test's address updates, imports or
  // altered data from reaching the next. LoadFixtures returns an empty string on success, which is
  // what the comparison checks.
  void init()
  {
    FSourceFile = DatabaseTest::OpenCalcDatabaseCopy(FSource, kFolder, QStringLiteral("source.qldb"));
    QVERIFY2(!FSourceFile.isEmpty(), qPrintable(FSource.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FSource, FSourceFile, {QStringLiteral("calc-full.sql")}), QString());
    FDestinationFile = DatabaseTest::OpenCalcDatabaseCopy(FDestination, kFolder, QStringLiteral("destination.qldb"));
    QVERIFY2(!FDestinationFile.isEmpty(), qPrintable(FDestination.LastErrorMsg()));
    // A new table, so that no setting written by an earlier test function survives.
    FSettings = CreateTransferSettings();
    FStatus.clear();
  }
  // Runs after each test function. Both connections are closed, and the restore limit is set back
  // to 4 GiB (4 << 30), because the "bomb" case of refusedFiles lowers it to 1 MiB.
  void cleanup()
  {
    FSource.Disconnect();
    FDestination.Disconnect();
    SetTransferRestoreLimit(qint64(4) << 30);
  }

  // After one write under "fehlt" and one under "titel", the table holds a single record. A read
  // with "TITEL" finds the value written under "titel", so the lookup ignores case.
  void settingsByName()
  {
    QCOMPARE(ReadTransferSetting(*FSettings, QStringLiteral("fehlt")), QString());
    WriteTransferSetting(*FSettings, QStringLiteral("fehlt"), QStringLiteral("x"));
    WriteTransferSetting(*FSettings, QStringLiteral("titel"), QStringLiteral("4711 - Bahnhofstrasse"));
    QCOMPARE(ReadTransferSetting(*FSettings, QStringLiteral("TITEL")), QStringLiteral("4711 - Bahnhofstrasse"));
    QCOMPARE(FSettings->RecordCount(), 1);
  }

  // Pins the fixed descriptions the transfer objects hand out: titles, the order of the GUI steps,
  // the image index and the direction. It also checks the export option keys in tree order, where
  // empty keys appear between named ones.
  void definitionsAndOptions()
  {
    TFileTransferExport E;
    TMailTransferExport M;
    TFileTransferImport I;
    TTransferDefinition d;
    E.Definition(d);
    QCOMPARE(d.Title, QStringLiteral("Objekt in Datei schreiben"));
    QCOMPARE(d.Steps, (TTransferGUISteps{tgsFileName, tgsData}));
    M.Definition(d);
    QCOMPARE(d.Steps, (TTransferGUISteps{tgsData, tgsEMailTo}));
    QCOMPARE(d.ImageIndex, 25);
    I.Definition(d);
    QCOMPARE(d.Direction, dtImport);
    QCOMPARE(d.Steps, (TTransferGUISteps{tgsFileName, tgsKunde}));
    QList<TTransferOption> tree;
    E.FillTransferOptions(tree);
    QStringList keys;
    for (const auto &o : tree)
      keys << o.Key;
    QCOMPARE(keys, (QStringList{"", "dokumente", "", "raumbuch", "reinigungsgruppen", "dispopläne", "bodenbeläge", "",
                                "leistungsverzeichnis", "taetigkeiten", "ressourcen"}));
    // Index 4 is "reinigungsgruppen" in the key list above. Its four choices come out quoted and
    // separated by commas.
    QCOMPARE(tree[4].ChoicesText(),
             QStringLiteral("\"Nein\",\"Ja: Keine Richtleistungen\",\"Ja: Nur manuelle Richtleistungen\","
                            "\"Ja: Manuelle und berechnete Richtleistungen\""));
    QVERIFY(TTransfer::GetDefaultFolder().endsWith(QStringLiteral("/Transfer")));
  }

  void exportAndImport()
  {
    const QStringList tempBefore = TempEntries();
    // Neither "neu" nor "ordner" exists yet, so the export has to create both folders.
    const QString file = TraloTest::SandboxFolder(kFolder) + QStringLiteral("/neu/ordner/k.qtransfer");
    QFile::remove(file);
    // Checksum of the source taken before the export. Comparing it afterwards shows the export
    // left the source's content unchanged.
    const QString sourceSha = Sqlite3(FSourceFile, QStringLiteral(".sha3sum"));
    QCOMPARE(Export(file), 0);
    // The export reports its four stages in exactly this order. The killed-export test stops at
    // three of these texts.
    QCOMPARE(FStatus, (QStringList{QStringLiteral("Datenbank erstellen\r\n       Dieser Vorgang kann einige Zeit dauern..."),
                                   QStringLiteral("Objekt kopieren"), QStringLiteral("Datenbank sichern"),
                                   QStringLiteral("Transferdatei speichern")}));
    // Neither the export's database nor any other temporary file remains.
    QCOMPARE(TempEntries(), tempBefore);
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral(".sha3sum")), sourceSha);

    // The index and the entry, taken apart by gzip and sqlite3.
    TTransferFile f;
    QVERIFY(f.LoadFromFile(file));
    QCOMPARE(f.Info(QStringLiteral("data-type")), QStringLiteral("tralo-calculation-transfer-object"));
    QCOMPARE(f.Info(QStringLiteral("data-version")), QStringLiteral("4.0"));
    const QString nr = Sqlite3(FSourceFile, QStringLiteral("SELECT ObjektVertragNr FROM tObjektVertrag WHERE ObjektVertragID = 12;"));
    QCOMPARE(f.Info(QStringLiteral("object-nr")), nr);
    QVERIFY(f.Info(QStringLiteral("subject")).startsWith(nr + QStringLiteral(", ")));
    // An exit code of 0 from "gzip -t" means the entry is a complete gzip stream.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("gzip"), {QStringLiteral("-t")}, nullptr, nullptr,
                                   f.GetContent(QStringLiteral("qldbx"))),
             0);
    const QString db = Unpack(file, QStringLiteral("unpacked.qldb"));
    // The unpacked database holds exactly one contract: the exported one.
    QCOMPARE(Sqlite3(db, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;")), QStringLiteral("1"));

    // Taken apart by openssl and Python: the nine index values and the same entry.
    const QString outside = TraloTest::NewSandboxFile(kFolder, QStringLiteral("outside.qldb"));
    const QStringList lines = UnpackWithPython(file, outside);
    QVERIFY(!lines.isEmpty());
    QStringList names;
    // The text before the first "=" of each line is the key. The comparison is in order: the nine
    // index values, then the entry.
    for (const QString &l : lines)
      names << l.section(u'=', 0, 0);
    QCOMPARE(names, (QStringList{"application-name", "application-version", "data-type", "data-version", "autor-username",
                                 "subject", "object-nr", "object-address", "object-city", "qldbx"}));
    QVERIFY(lines.contains(QStringLiteral("data-type=tralo-calculation-transfer-object")));
    QVERIFY(lines.contains(QStringLiteral("data-version=4.0")));
    QVERIFY(lines.contains(QStringLiteral("object-nr=") + nr));
    QCOMPARE(TraloTest::ReadFile(outside + QStringLiteral(".gz")), f.GetContent(QStringLiteral("qldbx")));
    QCOMPARE(Sqlite3(db, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(db, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // Every table of the calculation holds as many rows as the source's quote 12.
    const QString inFile = Sqlite3(db, QStringLiteral("SELECT ObjektVertragID FROM tObjektVertrag;"));
    for (const CalcCompare::TCalcTable &T : CalcCompare::ChildTables())
      QCOMPARE(Sqlite3(db, QStringLiteral("SELECT COUNT(*) FROM main.%1 WHERE %2;")
                               .arg(T.Name, CalcCompare::RowsOf(T, QStringLiteral("main"), inFile.toInt()))),
               Sqlite3(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM main.%1 WHERE %2;")
                                        .arg(T.Name, CalcCompare::RowsOf(T, QStringLiteral("main"), 12))));
    const QString rooms = Sqlite3(FSourceFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = 12;"));
    // Guards against a fixture without rooms, where two equal zero counts would prove nothing.
    QVERIFY(rooms.toInt() > 0);
    QCOMPARE(Sqlite3(db, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition;")), rooms);

    // Into the other database, under the customer given.
    const QString person = Sqlite3(FDestinationFile, QStringLiteral("SELECT MIN(PersonID) FROM tPerson;"));
    // The destination's lowest PersonID is used as the customer. When tPerson is empty, MIN gives
    // NULL, sqlite3 prints nothing, and "1" is written instead.
    WriteTransferSetting(*FSettings, QStringLiteral("PersonID"), person.isEmpty() ? QStringLiteral("1") : person);
    QString error;
    int contract = 0;
    QCOMPARE(Import(file, error, contract), 0);
    QVERIFY(contract > 0);
    // The data module's connection is closed before sqlite3 reads the destination file.
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = %1;").arg(contract)),
             rooms);
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT ObjektVertragNr IS NOT NULL FROM tObjektVertrag WHERE ObjektVertragID = %1;").arg(contract)),
             QStringLiteral("1"));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // Compared with the list taken before the export, so neither the export nor the import leaves
    // anything behind.
    QCOMPARE(TempEntries(), tempBefore);
  }

  // With raumbuch=Nein, the contract still travels but without a single room.
  void optionsLeaveDataOut()
  {
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("ohne.qtransfer"));
    QCOMPARE(Export(file, QStringLiteral("raumbuch=Nein\ndokumente=Ja\n")), 0);
    const QString db = Unpack(file, QStringLiteral("ohne.qldb"));
    QCOMPARE(Sqlite3(db, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;")), QStringLiteral("1"));
    QCOMPARE(Sqlite3(db, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition;")), QStringLiteral("0"));
  }

  void exportFailureLeavesNothing()
  {
    // Taken first, so that both the failed write and the refused copy can be shown to leave the
    // temporary folder as it was.
    const QStringList tempBefore = TempEntries();
    // The folder named for the file is a file: nothing can be written there.
    const QString blocker = TraloTest::NewSandboxFile(kFolder, QStringLiteral("eine-datei"));
    QVERIFY(TraloTest::WriteFile(blocker, QByteArray("x")));
    // The target path runs through a regular file, so the folder for x.qtransfer cannot be made.
    // The export reports -2.
    const int r = Export(blocker + QStringLiteral("/x.qtransfer"));
    QCOMPARE(r, -2);
    // The blocking file keeps its single byte: the export did not overwrite it.
    QCOMPARE(TraloTest::ReadFile(blocker), QByteArray("x"));
    QCOMPARE(TempEntries(), tempBefore);
    // No such contract: the copier refuses.
    WriteTransferSetting(*FSettings, QStringLiteral("ObjektVertragID"), QStringLiteral("999"));
    TFileTransferExport T;
    T.OpenFolderAfterExport = false;
    T.SetDataModule(&FSource);
    T.SetSettings(FSettings.get());
    QVERIFY(T.Execute() != 0);
    QCOMPARE(TempEntries(), tempBefore);
  }

  // A site address with characters XML cannot carry, exported into a
  // folder whose name has blanks and umlauts: the index holds those
  // characters as blanks and the rest unchanged, read by the import's
  // reader and by Python; the calculation's own text travels unchanged in
  // its database.
  void siteAddressCharacters_data()
  {
    // The address given as a sqlite3 expression, so that control characters can be built with
    // char().
    QTest::addColumn<QString>("sql"); // the address as an SQL expression for sqlite3
    // The text tObjekt.Adresse must hold after the update and after the import.
    QTest::addColumn<QString>("address");
    // The value expected under "object-address" in the file's index.
    QTest::addColumn<QString>("indexed");
    // A vertical tab (char(11)) becomes a blank in the index, while the database keeps it.
    QTest::newRow("U+000B") << "'Bahnhofstrasse 1' || char(11) || 'Hinterhaus'"
                            << QStringLiteral("Bahnhofstrasse 1\vHinterhaus")
                            << QStringLiteral("Bahnhofstrasse 1 Hinterhaus");
    // Likewise char(1) between "Hof" and "3" becomes a blank, giving "Hof 3".
    QTest::newRow("U+0001") << "'Hof' || char(1) || '3'" << (QStringLiteral("Hof") + QChar(0x01) + QStringLiteral("3"))
                            << QStringLiteral("Hof 3");
    QTest::newRow("umlauts, sharp s, euro") << "'Übergasse 3, ü ß €'" << QStringLiteral("Übergasse 3, ü ß €")
                                            << QStringLiteral("Übergasse 3, ü ß €");
    QTest::newRow("emoji") << "'Kantine 😀 2. OG'" << QStringLiteral("Kantine 😀 2. OG")
                           << QStringLiteral("Kantine 😀 2. OG");
  }
  void siteAddressCharacters()
  {
    QFETCH(QString, sql);
    QFETCH(QString, address);
    QFETCH(QString, indexed);
    // Subquery for the object of a contract. %1 is filled with 12 on the source side and with the
    // imported contract's ID on the destination side.
    const QString site =
        QStringLiteral("(SELECT FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = %1)");
    // The fixture loader runs only the given UPDATE here, with no fixture files.
    QCOMPARE(DatabaseTest::LoadFixtures(
                 FSource, FSourceFile, {},
                 QStringLiteral("UPDATE tObjekt SET Adresse = %1 WHERE ObjektID = %2;").arg(sql, site.arg(12)).toUtf8()),
             QString());
    // Uppercase hex of the UTF-8 bytes, matching the form sqlite3's hex() prints. For "Hof",
    // char(1), "3" this is "486F660133". Comparing it before the export proves the UPDATE stored
    // exactly these bytes; comparing it after the import shows they arrived unchanged.
    const QString hex = QString::fromLatin1(address.toUtf8().toHex().toUpper());
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("SELECT hex(Adresse) FROM tObjekt WHERE ObjektID = %1;").arg(site.arg(12))),
             hex);
    // Target folder and file name both contain blanks and umlauts.
    const QString folder = TraloTest::SandboxFolder(kFolder + QStringLiteral("/Übergabe an Büro ä"));
    const QString file = folder + QStringLiteral("/Objekt 12 ü.qtransfer");
    QFile::remove(file);
    QCOMPARE(Export(file), 0);

    TTransferFile f;
    QVERIFY2(f.LoadFromFile(file), qPrintable(f.LastError()));
    QCOMPARE(f.Info(QStringLiteral("object-address")), indexed);
    // The subject carries the indexed address between ", " separators, so the replaced characters
    // appear there too.
    QVERIFY(f.Info(QStringLiteral("subject")).contains(QStringLiteral(", ") + indexed + QStringLiteral(", ")));
    // Python's reader must see the same index value as the program's own reader.
    const QStringList lines = UnpackWithPython(file, TraloTest::NewSandboxFile(kFolder, QStringLiteral("zeichen.qldb")));
    QVERIFY2(lines.contains(QStringLiteral("object-address=") + indexed), qPrintable(lines.join(u'\n')));

    QString error;
    int contract = 0;
    QCOMPARE(Import(file, error, contract), 0);
    QVERIFY(contract > 0);
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT hex(Adresse) FROM tObjekt WHERE ObjektID = %1;")
                                           .arg(site.arg(contract))),
             hex);
  }

  // An index its own reader refuses (larger than the reader takes): the
  // export fails with a clear text and leaves no file behind.
  void exportReadsItsFileBack()
  {
    const QStringList tempBefore = TempEntries();
    // Sets the site address to 1100000 "x" characters using sqlite3's printf with a variable
    // width. This makes the index larger than the reader accepts.
    QCOMPARE(DatabaseTest::LoadFixtures(FSource, FSourceFile, {},
                                        "UPDATE tObjekt SET Adresse = printf('%.*c', 1100000, 'x') WHERE ObjektID = "
                                        "(SELECT FkObjekt FROM tObjektVertrag WHERE ObjektVertragID = 12);"),
             QString());
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("zu-gross.qtransfer"));
    TFileTransferExport T;
    T.OpenFolderAfterExport = false;
    T.SetDataModule(&FSource);
    T.SetSettings(FSettings.get());
    WriteTransferSetting(*FSettings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(*FSettings, QStringLiteral("Dateiname"), file);
    // The file is written, fails to be read back, and the export reports -2.
    QCOMPARE(T.Execute(), -2);
    QVERIFY2(T.LastError().startsWith(QStringLiteral("Die Transferdatei \"zu-gross.qtransfer\" wurde geschrieben, "
                                                     "kann aber nicht wieder gelesen werden")),
             qPrintable(T.LastError()));
    QVERIFY2(T.LastError().contains(QStringLiteral("Das Inhaltsverzeichnis der Transferdatei ist beschädigt.")),
             qPrintable(T.LastError()));
    // The unreadable file is deleted rather than left at the target path.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(TempEntries(), tempBefore);
  }

  // An export killed midway leaves its temporary files in its private
  // folder only; the next start of the program removes that folder, and
  // nothing else is left in the temporary folder.
  void killedExportLeavesNothingAfterTheNextStart_data()
  {
    // The status text at which the helper process is killed.
    QTest::addColumn<QString>("status");
    QTest::newRow("while copying") << "Objekt kopieren";
    QTest::newRow("before the backup") << "Datenbank sichern";
    QTest::newRow("while saving the file") << "Transferdatei speichern";
  }
  void killedExportLeavesNothingAfterTheNextStart()
  {
    QFETCH(QString, status);
    // Private folder used as the helper's temporary folder. It is emptied first, so only this
    // run's entries can appear in it.
    const QString tmp = TraloTest::SandboxFolder(QStringLiteral("transfer-killed-tmp"));
    QVERIFY(QDir(tmp).removeRecursively() && QDir().mkpath(tmp));
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("abgebrochen.qtransfer"));
    const qint64 pid =
        DatabaseTest::RunKilledHelper({QStringLiteral("export-killed"), FSourceFile, file, status}, tmp);
    QVERIFY(pid > 0);
    QVERIFY(!QFile::exists(file));
    const QStringList left = DatabaseTest::TempFolderEntries(tmp);
    // Exactly one entry remains: the export's own folder, named tralo-<user id>-<process id>-
    // followed by six letters or digits.
    QCOMPARE(left.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^tralo-%1-%2-[A-Za-z0-9]{6}$").arg(::getuid()).arg(pid))
                 .match(left.first())
                 .hasMatch(),
             qPrintable(left.first()));
    // The folder is not empty, so the "next start" below has something to remove.
    QVERIFY(!QDir(tmp + u'/' + left.first()).isEmpty());
    // After a simulated next start of the program, the temporary folder is empty.
    QCOMPARE(DatabaseTest::EntriesAfterNextStart(tmp), QStringList());
  }

  void mailExport()
  {
    // Folder for a fake xdg-email that is placed first on PATH.
    const QString bin = TraloTest::SandboxFolder(QStringLiteral("transfer-mail-bin"));
    const QString cache = TraloTest::SandboxFolder(QStringLiteral("transfer-mail-cache"));
    const QString args = bin + QStringLiteral("/args.txt");
    QFile::remove(args);
    // The fake program writes its arguments one per line to a ".tmp" file and then renames it. The
    // test therefore never reads a half-written args.txt.
    QVERIFY(TraloTest::WriteFile(bin + QStringLiteral("/xdg-email"),
                                 QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                                     .arg(args)
                                     .toUtf8()));
    // Owner read and execute are enough for the shell to run the script.
    QFile::setPermissions(bin + QStringLiteral("/xdg-email"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH"), oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("PATH", bin.toLocal8Bit() + ':' + oldPath);
    // XDG_CACHE_HOME is set before MailFolder is first called here, so anything the program
    // derives from that variable points into the sandbox.
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    // A folder of an earlier mail older than 14 days goes.
    const QString stale = TMailTransferExport::MailFolder() + QStringLiteral("/alt");
    QDir().mkpath(stale);
    // Ages the stale folder to 20 days, beyond the 14-day limit, so the mail export should delete
    // it.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("20 days ago"), stale}), 0);

    WriteTransferSetting(*FSettings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(*FSettings, QStringLiteral("Titel"), QStringLiteral("4711 - Bahnhofstrasse 1/3, Zürich"));
    TMailTransferExport M;
    M.SetDataModule(&FSource);
    M.SetSettings(FSettings.get());
    const int r = M.Execute();
    QCOMPARE(r, 0);
    // Polled for up to 60 seconds, so the check holds even if the program is started without the
    // export waiting for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(args), 60000);
    const QStringList got = QString::fromUtf8(TraloTest::ReadFile(args)).split(u'\n', Qt::SkipEmptyParts);
    // Exactly four arguments: "--subject", the title from the settings, "--attach" and the file's
    // path.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0], QStringLiteral("--subject"));
    QCOMPARE(got[1], QStringLiteral("4711 - Bahnhofstrasse 1/3, Zürich"));
    QCOMPARE(got[2], QStringLiteral("--attach"));
    QVERIFY(got[3].startsWith(TMailTransferExport::MailFolder()));
    QVERIFY(got[3].endsWith(QStringLiteral(".qtransfer")));
    // The title contains a "/", yet the attached file's name does not.
    QVERIFY(!QFileInfo(got[3]).fileName().contains(u'/'));
    TTransferFile f;
    QVERIFY(f.LoadFromFile(got[3]));
    QCOMPARE(f.Info(QStringLiteral("data-version")), QStringLiteral("4.0"));
    // The folder aged to 20 days is gone after the export.
    QVERIFY(!QFile::exists(stale));

    // Without the program: -1.
    qputenv("PATH", TraloTest::SandboxFolder(QStringLiteral("transfer-mail-empty")).toLocal8Bit());
    TMailTransferExport N;
    N.SetDataModule(&FSource);
    N.SetSettings(FSettings.get());
    const int r2 = N.Execute();
    // The environment is restored before the comparison, so that a failing QCOMPARE does not
    // return with PATH and XDG_CACHE_HOME still redirected.
    qputenv("PATH", oldPath);
    oldCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", oldCache);
    QCOMPARE(r2, -1);
  }

  // What each export option leaves out, counted by sqlite3 in the unpacked
  // file against contract 12 of the source.
  void exportOptions_data()
  {
    // Option text given to the export, one key=value line.
    QTest::addColumn<QString>("options");
    // A COUNT query in which {c} stands for the contract ID.
    QTest::addColumn<QString>("rows");
    // True when the unpacked file must hold as many rows as the source does; false when it must
    // hold none.
    QTest::addColumn<bool>("kept");
    const QString rooms = QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = {c}");
    const QString groups = QStringLiteral("SELECT COUNT(*) FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = {c}");
    // Groups whose manual guideline columns are not all NULL. COALESCE yields NULL only when all
    // five columns are NULL.
    const QString manual = groups + QStringLiteral(" AND COALESCE(orgRichtleistungBelag1, orgRichtleistungBelag2, "
                                                   "orgRichtleistungBelag3, orgRichtleistungBelag4, orgRichtleistungBelag5) "
                                                   "IS NOT NULL");
    // The same test, applied to the columns ending in "B".
    const QString calculated = groups + QStringLiteral(" AND COALESCE(orgRichtleistungBelag1B, orgRichtleistungBelag2B, "
                                                       "orgRichtleistungBelag3B, orgRichtleistungBelag4B, "
                                                       "orgRichtleistungBelag5B) IS NOT NULL");
    // Activities reached through the service-list categories of the contract.
    const QString activities = QStringLiteral("SELECT COUNT(*) FROM tObjektVertragLVTaetigkeit WHERE oltFkKategorie IN "
                                              "(SELECT olkID FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = {c})");
    QTest::newRow("no option: the room book") << "" << rooms << true;
    QTest::newRow("raumbuch=Nein: rooms") << "raumbuch=Nein" << rooms << false;
    QTest::newRow("raumbuch=Nein: room additions")
        << "raumbuch=Nein" << "SELECT COUNT(*) FROM tObjektVertragRaumZusatz WHERE orzFkObjektVertrag = {c}" << false;
    QTest::newRow("raumbuch=Nein: addition types")
        << "raumbuch=Nein" << "SELECT COUNT(*) FROM tObjektVertragRaumZusatzTyp WHERE orztFkObjektVertrag = {c}" << false;
    QTest::newRow("raumbuch=Nein: scheme results")
        << "raumbuch=Nein"
        << "SELECT COUNT(*) FROM tArbeitspositionBerechnung WHERE apbFkArbeitsposition IN (SELECT ArbeitspositionID FROM "
           "tArbeitsposition WHERE FkObjektvertrag = {c})"
        << false;
    // Leaving out the room book must not take the cleaning groups with it.
    QTest::newRow("raumbuch=Nein: the groups stay") << "raumbuch=Nein" << groups << true;
    QTest::newRow("reinigungsgruppen=Nein") << "reinigungsgruppen=Nein" << groups << false;
    QTest::newRow("no guidelines: groups") << "reinigungsgruppen=Ja: Keine Richtleistungen" << groups << true;
    QTest::newRow("no guidelines: manual") << "reinigungsgruppen=Ja: Keine Richtleistungen" << manual << false;
    QTest::newRow("no guidelines: calculated") << "reinigungsgruppen=Ja: Keine Richtleistungen" << calculated << false;
    QTest::newRow("manual only: manual") << "reinigungsgruppen=Ja: Nur manuelle Richtleistungen" << manual << true;
    QTest::newRow("manual only: calculated") << "reinigungsgruppen=Ja: Nur manuelle Richtleistungen" << calculated << false;
    QTest::newRow("both: calculated") << "reinigungsgruppen=Ja: Manuelle und berechnete Richtleistungen" << calculated
                                      << true;
    QTest::newRow("dispopläne=Nein") << "dispopläne=Nein"
                                     << "SELECT COUNT(*) FROM tObjektDispositionsplan WHERE FkObjektVertrag = {c}" << false;
    QTest::newRow("bodenbeläge=Nein") << "bodenbeläge=Nein"
                                      << "SELECT COUNT(*) FROM tObjektVertragBodenbelag WHERE obtFkObjektVertrag = {c}"
                                      << false;
    QTest::newRow("leistungsverzeichnis=Nein")
        << "leistungsverzeichnis=Nein"
        << "SELECT COUNT(*) FROM tObjektVertragLVKategorie WHERE olkFkObjektVertrag = {c}" << false;
    // Even with taetigkeiten=Nein, the service list's own activities still arrive in full.
    QTest::newRow("taetigkeiten=Nein keeps the service list's activities") << "taetigkeiten=Nein" << activities << true;
    QTest::newRow("ressourcen=Nein") << "ressourcen=Nein"
                                     << "SELECT COUNT(*) FROM tObjektVertragRessource WHERE resFkObjektVertrag = {c}" << false;
    QTest::newRow("dokumente=Nein") << "dokumente=Nein"
                                    << "SELECT COUNT(*) FROM tObjektVertragPosition WHERE ovpFkObjektVertrag = {c}" << false;
  }
  void exportOptions()
  {
    QFETCH(QString, options);
    QFETCH(QString, rows);
    QFETCH(bool, kept);
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("optionen.qtransfer"));
    // The newline ends the single option line. The empty row therefore exports with just "\n",
    // that is, with all defaults.
    QCOMPARE(Export(file, options + u'\n'), 0);
    const QString db = Unpack(file, QStringLiteral("optionen.qldb"));
    // The contract ID inside the unpacked file, which replaces {c} in the query run against that
    // file.
    const QString contract = Sqlite3(db, QStringLiteral("SELECT ObjektVertragID FROM tObjektVertrag;"));
    const QString source = Sqlite3(FSourceFile, QString(rows).replace(QStringLiteral("{c}"), QStringLiteral("12")) + u';');
    // Guards against a fixture with no such rows, where "kept" and "left out" would both read 0.
    QVERIFY2(source.toInt() > 0, "the fixture must hold such rows");
    QCOMPARE(Sqlite3(db, QString(rows).replace(QStringLiteral("{c}"), contract) + u';'),
             kept ? source : QStringLiteral("0"));
    // Leaving data out must not leave rows pointing at missing ones.
    QCOMPARE(Sqlite3(db, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  // A database of the version-21 layout, made by sqlite3, arrives upgraded.
  void olderVersionImportsUpgraded()
  {
    const QString v21 = TraloTest::NewSandboxFile(kFolder, QStringLiteral("v21.qldb"));
    // Version21File builds the old-layout database and returns an empty string on failure.
    QVERIFY(!DatabaseTest::Version21File(v21).isEmpty());
    // The whole database file is gzip-compressed into a hand-built container with data version
    // 4.0.
    const QString file = Container(QStringLiteral("v21.qtransfer"), Gzip(TraloTest::ReadFile(v21)));
    const QStringList tempBefore = TempEntries();
    QString error;
    int contract = 0;
    QCOMPARE(Import(file, error, contract), 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(contract > 0);
    QCOMPARE(TempEntries(), tempBefore);
    FDestination.Disconnect();
    // These values come from the version-21 database that Version21File makes.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT Adresse || '|' || PLZOrt FROM tObjekt INNER JOIN tObjektVertrag "
                                                      "ON FkObjekt = ObjektID WHERE ObjektVertragID = %1;")
                                           .arg(contract)),
             QStringLiteral("Bahnhofstrasse 10|8000 Musterstadt"));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tArbeitsposition WHERE FkObjektvertrag = %1;")
                                           .arg(contract)),
             QStringLiteral("2"));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    // The fixture itself stays as sqlite3 made it: the upgrade ran on a copy.
    QCOMPARE(Sqlite3(v21, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo;")), QStringLiteral("21"));
  }

  // A container written by Python (openssl for the cipher, a leading
  // record-number field, xml.etree for the index) around a database that
  // sqlite3 cut down to quote 12: the import copies what the source holds.
  void containerWrittenByPython()
  {
    const QString made = TraloTest::NewSandboxFile(kFolder, QStringLiteral("sqlite3-made.qldb"));
    FSource.Disconnect();
    // sqlite3 writes a compacted copy of the source. Closing FSource first means the data module
    // no longer holds the file open.
    QCOMPARE(Sqlite3(FSourceFile, QStringLiteral("VACUUM INTO '%1';").arg(made)), QString());
    // Objects 8 and 9 are deleted with foreign keys on. The GROUP_CONCAT result "12" shows only
    // contract 12 remains in the copy.
    QCOMPARE(Sqlite3(made, QStringLiteral("PRAGMA foreign_keys = ON; DELETE FROM tObjekt WHERE ObjektID IN (8, 9); "
                                          "SELECT GROUP_CONCAT(ObjektVertragID) FROM tObjektVertrag;")),
             QStringLiteral("12"));
    QCOMPARE(Sqlite3(made, QStringLiteral("PRAGMA foreign_key_check;")), QString());
    const QString file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("python.qtransfer"));
    // The script enciphers with the same password the program uses. The variable is unset right
    // after the run.
    qputenv("TRALO_TRANSFER_PASSWORD", TransferFilePassword().toUtf8());
    QByteArray err;
    const int rc = TraloTest::RunProgram(TraloTest::Python3(),
                                         {TraloTest::Fixture(QStringLiteral("transfer_pack.py")), made, file}, nullptr, &err);
    qunsetenv("TRALO_TRANSFER_PASSWORD");
    QVERIFY2(rc == 0, err.constData());

    TTransferFile f;
    QVERIFY2(f.LoadFromFile(file), qPrintable(f.LastError()));
    QCOMPARE(f.Info(QStringLiteral("object-city")), QStringLiteral("8001 Zürich"));
    // The table of the file the script wrote holds two records.
    QCOMPARE(f.Table().RecordCount(), 2);
    QString error;
    int contract = 0;
    QCOMPARE(Import(file, error, contract), 0);
    QVERIFY(contract > 0);
    FDestination.Disconnect();
    // Taken before the customer check but asserted after it, so that a failure shows both the
    // owner and the list of differences.
    const QStringList diff = CalcCompare::Differences(FSourceFile, 12, FDestinationFile, contract);
    // No customer was chosen: the calculation belongs to person 1.
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT FkVerwaltung || '|' || FkVerwalter FROM tObjekt INNER JOIN "
                                                      "tObjektVertrag ON FkObjekt = ObjektID WHERE ObjektVertragID = %1;")
                                           .arg(contract)),
             QStringLiteral("1|1"));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(u'\n')));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("PRAGMA foreign_key_check;")), QString());
  }

  void refusedFiles_data()
  {
    // Key that selects how the file below is built.
    QTest::addColumn<QString>("case_");
    // Expected return code of the import: -1, -2 or -3.
    QTest::addColumn<int>("result");
    // Expected start of the error text. An empty value means only that some error text must
    // appear.
    QTest::addColumn<QString>("error");
    const QString v4 = QStringLiteral("Die Datei ist keine Transferdatei der Version 4.0.");
    QTest::newRow("truncated at 20 bytes") << "trunc20" << -1 << v4;
    QTest::newRow("truncated mid-stream") << "truncmid" << -1 << v4;
    QTest::newRow("another password") << "password" << -1 << v4;
    QTest::newRow("a text file") << "text" << -1 << v4;
    QTest::newRow("sparse file above the limit") << "sparse" << -1 << v4;
    QTest::newRow("blob length 0x7FFFFFFF") << "bloblen" << -1 << v4;
    // A key that points out of the folder does not count as the "qldbx" entry.
    QTest::newRow("a key ../../x") << "pathkey" << -2 << QStringLiteral("Die Transferdatei enthält keine Datenbank.");
    QTest::newRow("data version 3.0") << "v3" << -1 << v4;
    QTest::newRow("no qldbx") << "noentry" << -2 << QStringLiteral("Die Transferdatei enthält keine Datenbank.");
    QTest::newRow("no gzip qldbx") << "nogzip" << -2
                                   << QStringLiteral("Die Transferdatei wurde mit der Windows-Version erstellt; ihre "
                                                     "Datenbank kann hier nicht gelesen werden.");
    QTest::newRow("truncated gzip") << "truncgzip" << -2 << QString();
    QTest::newRow("corrupt gzip") << "corruptgzip" << -2 << QString();
    QTest::newRow("gzip bomb above the limit") << "bomb" << -2 << QString();
    QTest::newRow("gzip of a non-database") << "nodb" << -2 << QString();
    QTest::newRow("no contract") << "zero" << -3 << QStringLiteral("Die Transferdatei enthält nicht genau eine Kalkulation.");
    QTest::newRow("two contracts") << "two" << -3 << QStringLiteral("Die Transferdatei enthält nicht genau eine Kalkulation.");
    QTest::newRow("database version 23") << "v23" << -2
                                         << QStringLiteral("Die Transferdatei stammt aus einer neueren Programmversion.");
    QTest::newRow("a password") << "password-db" << -2
                                << QStringLiteral("Die Sicherheitsprüfung verhindert das Öffnen der Datenbank.");
    QTest::newRow("a trigger") << "trigger" << -2
                               << QStringLiteral("Die Datenbank der Transferdatei enthält unbekannte Sichten oder Trigger.");
  }
  void refusedFiles()
  {
    QFETCH(QString, case_);
    QFETCH(int, result);
    QFETCH(QString, error);
    // Every case is built from a freshly exported, valid file.
    const QString good = TraloTest::NewSandboxFile(kFolder, QStringLiteral("gut.qtransfer"));
    QCOMPARE(Export(good), 0);
    QString file;
    // Unpacks the good file's database, changes it with ASQL through sqlite3, and packs it into a
    // new container with only data-type and data-version. Failures of sqlite3 are only logged; the
    // import's result then decides the test.
    auto alteredDb = [&](const QString &ASQL) {
      const QString db = Unpack(good, QStringLiteral("altered.qldb"));
      const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), db}, ASQL.toUtf8());
      if (r.Rc != 0 || !r.Err.isEmpty())
        qWarning() << r.Err;
      return Container(QStringLiteral("altered.qtransfer"), Gzip(TraloTest::ReadFile(db)));
    };
    const QByteArray goodBytes = TraloTest::ReadFile(good);
    // The good file's compressed "qldbx" entry, reused by the cases that change only the
    // container.
    const QByteArray entry = [&] {
      TTransferFile f;
      f.LoadFromFile(good);
      return f.GetContent(QStringLiteral("qldbx"));
    }();
    if (case_ == u"trunc20" || case_ == u"truncmid") {
      file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("kurz.qtransfer"));
      // Either the first 20 bytes of the good file or its first half.
      TraloTest::WriteFile(file, goodBytes.left(case_ == u"trunc20" ? 20 : goodBytes.size() / 2));
    } else if (case_ == u"password") {
      const QString def = TransferFilePassword();
      // The container is enciphered under another password. The default is restored right away, so
      // the import reads with the usual one.
      SetTransferFilePassword(QStringLiteral("anders"));
      file = Container(QStringLiteral("pw.qtransfer"), entry);
      SetTransferFilePassword(def);
    } else if (case_ == u"text") {
      file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("text.qtransfer"));
      TraloTest::WriteFile(file, QByteArray("Kein Transfer.\n").repeated(100));
    } else if (case_ == u"sparse") {
      file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("gross.qtransfer"));
      QVERIFY(QFile::copy(good, file));
      // A copy of the good file extended to one byte above the size limit. The import must refuse
      // it by size.
      QVERIFY(QFile::resize(file, TTransferFile::MaxFileBytes + 1));
    } else if (case_ == u"bloblen") {
      // The entry's length field claims 2 GiB: read after deciphering.
      TBCMemData t;
      // A hand-made table in the same form as the file's content: a key field and a blob field.
      t.AddField(ftString, QStringLiteral("itemKey"), 50);
      t.AddField(ftBlob, QStringLiteral("itemData"), 0);
      t.Open();
      t.AppendRecord({QStringLiteral("qldbx"), QByteArray("BLOBDATA")});
      QByteArray plain = t.SaveToStream();
      // The four bytes before "BLOBDATA" are overwritten in little-endian order. The blob's stored
      // length then claims 0x7FFFFFFF bytes while only eight follow.
      qToLittleEndian<qint32>(0x7FFFFFFF, plain.data() + plain.indexOf("BLOBDATA") - 4);
      file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("blob.qtransfer"));
      // Enciphered with the normal password, so the reader gets past deciphering to the length
      // field.
      TraloTest::WriteFile(file, TBCMemData::EncryptStream(plain, TransferFilePassword()));
    } else if (case_ == u"pathkey") {
      TTransferFile f;
      f.SetInfo(QStringLiteral("data-type"), TTransfer::DataType);
      f.SetInfo(QStringLiteral("data-version"), TTransfer::DataVersion);
      f.SetContent(QStringLiteral("../../x"), entry);
      file = TraloTest::NewSandboxFile(kFolder, QStringLiteral("pfad.qtransfer"));
      QVERIFY(f.SaveToFile(file));
    } else if (case_ == u"v3")
      file = Container(QStringLiteral("v3.qtransfer"), entry, QStringLiteral("3.0"));
    else if (case_ == u"noentry")
      file = Container(QStringLiteral("leer.qtransfer"), QByteArray());
    else if (case_ == u"nogzip")
      file = Container(QStringLiteral("win.qtransfer"), QByteArray("ACR backup of another engine").repeated(20));
    else if (case_ == u"truncgzip")
      file = Container(QStringLiteral("tg.qtransfer"), entry.left(entry.size() / 2));
    else if (case_ == u"corruptgzip") {
      QByteArray e = entry;
      // XORs bytes 40, 137, 234 and so on with 0x5A, sparing the first 40 bytes and the last 20.
      for (qsizetype i = 40; i < e.size() - 20; i += 97)
        e[i] = char(e[i] ^ 0x5A);
      file = Container(QStringLiteral("cg.qtransfer"), e);
    } else if (case_ == u"bomb") {
      // The restore limit drops to 1 MiB while 8 MiB of zero bytes go into the entry. The
      // compressed entry is small, but its decompressed size exceeds the limit. cleanup restores
      // the limit afterwards.
      SetTransferRestoreLimit(1 << 20);
      file = Container(QStringLiteral("bomb.qtransfer"), Gzip(QByteArray(8 << 20, '\0')));
    } else if (case_ == u"nodb")
      file = Container(QStringLiteral("nodb.qtransfer"), Gzip(QByteArray("kein SQLite\n").repeated(1000)));
    else if (case_ == u"zero")
      file = alteredDb(QStringLiteral("PRAGMA foreign_keys = OFF; DELETE FROM tObjektVertrag;"));
    else if (case_ == u"two")
      file = alteredDb(QStringLiteral("PRAGMA foreign_keys = OFF; CREATE TEMP TABLE t AS SELECT * FROM tObjektVertrag; "
                                      "UPDATE t SET ObjektVertragID = ObjektVertragID + 1000; "
                                      "INSERT INTO tObjektVertrag SELECT * FROM t;"));
    else if (case_ == u"v23")
      file = alteredDb(QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = 23;"));
    else if (case_ == u"password-db")
      file = alteredDb(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                      "VALUES (1, '%1', 6, 1);")
                           .arg(EncipherDatabasePassword(QStringLiteral("geheim"))));
    else if (case_ == u"trigger")
      file = alteredDb(QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON tPerson BEGIN DELETE FROM tPerson; END;"));
    QVERIFY(!file.isEmpty());

    // Checksum and contract count of the destination before the import. Both must be unchanged
    // after it.
    const QString sha = Sqlite3(FDestinationFile, QStringLiteral(".sha3sum"));
    const QString count = Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;"));
    const QStringList tempBefore = TempEntries();
    // Where a key "../../x" would point from the temporary folder or the file's.
    std::vector<std::pair<QString, QDateTime>> outside;
    for (const QString &path : QStringList{TTempFile::GetTempDir() + QStringLiteral("../../x"),
                                           QFileInfo(file).absolutePath() + QStringLiteral("/../../x")})
      outside.emplace_back(path, QFileInfo(path).exists() ? QFileInfo(path).lastModified() : QDateTime());
    QString got;
    // Starts at -1, so the check against 0 shows that the import set it.
    int contract = -1;
    QCOMPARE(Import(file, got, contract), result);
    // For cases with an empty expected text, any non-empty error text is accepted.
    if (error.isEmpty())
      QVERIFY(!got.isEmpty());
    else
      QVERIFY2(got.startsWith(error), qPrintable(got));
    QCOMPARE(contract, 0);
    QVERIFY(!got.contains(QStringLiteral("geheim")));
    QCOMPARE(TempEntries(), tempBefore);
    for (const auto &[path, before] : outside)
      QCOMPARE(QFileInfo(path).exists() ? QFileInfo(path).lastModified() : QDateTime(), before);
    // The connection is closed before sqlite3 reads the destination file.
    FDestination.Disconnect();
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral("SELECT COUNT(*) FROM tObjektVertrag;")), count);
    QCOMPARE(Sqlite3(FDestinationFile, QStringLiteral(".sha3sum")), sha);
  }
};

TRALO_TEST(Transfer)
#include "tst_Transfer.moc"
