// The data module on real database files, judged by the sqlite3 command and
// gzip: creating, opening, the version check with upgrade and backup, the
// refusals (files that are no database left untouched), exclusive opens
// against other processes, upgrades while other programs hold the file or
// open it at the same time, the security check, and commands inside nested
// transactions.
#include "DatabaseTestSupport.h"
#include "database/ubfwSQLiteBackup.h"
#include "database/ubfwSQLiteDataModule.h"
#include "database/uCalcDatabase.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwWindows.h"
#include "platform/data/dataBCSyncDataset.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace {

QString Folder()
{
  return TraloTest::SandboxFolder(QStringLiteral("datamodule"));
}

QString NewFile(const QString &AName)
{
  const QString F = TraloTest::NewSandboxFile(QStringLiteral("datamodule"), AName);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(F));
  return F;
}

QString Sqlite3(const QString &AFile, const QString &ASQL)
{
  return SQLiteTest::Sqlite3Script(AFile, ASQL);
}

// A version-21 database, made by the sqlite3 command from the fixture dump.
QString Version21(const QString &AName)
{
  return DatabaseTest::Version21File(NewFile(AName));
}

QString Connection(const QString &AFile, const QStringList &AParams = {},
                   TbfwConnectionStringProvider AProvider = cspACRFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(AProvider);
  C.SetFilename(AFile);
  for (const QString &P : AParams)
    C.SetParams(P.section(QLatin1Char('='), 0, 0), P.section(QLatin1Char('='), 1));
  return C.SaveToString(false);
}

QByteArray Checksum(const QString &AFile)
{
  return QCryptographicHash::hash(TraloTest::ReadFile(AFile), QCryptographicHash::Sha256).toHex();
}

// A new calculation database through the module, closed again.
QString NewDatabase(const QString &AName)
{
  const QString F = NewFile(AName);
  TbfwSQLiteDataModule Data;
  Data.SetDatabaseStructure(dsTraloCalculation);
  if (Data.CreateDatabaseLocal(F) != 0 || !Data.Connect(Connection(F)))
    return QString();
  return F;
}

// Another process holding the side lock until it is killed.
class TLockHolder
{
public:
  // Holds the lock for ASeconds, then ends and so lets it go. With AMark
  // the file holds that text meanwhile.
  bool Start(const QString &ALockFile, bool AExclusive, double ASeconds = 60, const QString &AMark = {})
  {
    // One process that holds the lock itself, so killing it frees the lock.
    const QString Script = QStringLiteral("import fcntl, sys, time\n"
                                          "f = open(sys.argv[1], 'a')\n"
                                          "fcntl.flock(f, fcntl.%1)\n"
                                          "f.truncate(0); f.write(sys.argv[3]); f.flush()\n"
                                          "print('locked', flush=True)\n"
                                          "time.sleep(float(sys.argv[2]))\n"
                                          // As the program does: the mark goes only after
                                          // the lock, so nobody waiting sees neither.
                                          "fcntl.flock(f, fcntl.LOCK_UN)\n"
                                          "f.truncate(0)\n")
                               .arg(AExclusive ? QStringLiteral("LOCK_EX") : QStringLiteral("LOCK_SH"));
    FProcess.start(TraloTest::Python3(),
                   {QStringLiteral("-c"), Script, ALockFile, QString::number(ASeconds), AMark});
    return FProcess.waitForStarted(10000) && FProcess.waitForReadyRead(10000) &&
           FProcess.readAllStandardOutput().startsWith("locked");
  }
  ~TLockHolder()
  {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }

private:
  QProcess FProcess;
};

// Whether another process could take the side lock right now.
int OtherProcessLocks(const QString &ALockFile, bool AExclusive)
{
  return TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"),
                                                          AExclusive ? QStringLiteral("-x") : QStringLiteral("-s"),
                                                          ALockFile, QStringLiteral("true")});
}

// A file's modification time in nanoseconds.
qint64 ModificationTime(const QString &AFile)
{
  struct stat St {};
  if (::stat(QFile::encodeName(AFile).constData(), &St) != 0)
    return -1;
  return qint64(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

// Sets a file's modification time into the past, so that any write shows.
bool AgeFile(const QString &AFile)
{
  QFile F(AFile);
  return F.open(QIODevice::ReadWrite) &&
         F.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime);
}

// Another instance of the program, in a process of its own
// (tralo_database_test_helper): opens the file with the automatic upgrade
// once told to go and keeps it open until its input ends.
class TOtherInstance
{
public:
  bool Start(const QString &AFile)
  {
    FProcess.start(TraloTest::Path(TRALO_DATABASE_TEST_HELPER), {QStringLiteral("open"), AFile});
    return FProcess.waitForStarted(30000);
  }
  void Go()
  {
    FProcess.write("go\n");
    FProcess.waitForBytesWritten(10000);
  }
  // The line it reports once connected ("open 1" when it upgraded the file,
  // "open 0" when not, "failed ..." otherwise).
  QString Report()
  {
    QDeadlineTimer Deadline(120000);
    while (!FProcess.canReadLine() && !Deadline.hasExpired() && FProcess.state() == QProcess::Running)
      FProcess.waitForReadyRead(1000);
    if (!FProcess.canReadLine())
      return QStringLiteral("no report: ") + QString::fromUtf8(FProcess.readAllStandardError());
    return QString::fromUtf8(FProcess.readLine()).trimmed();
  }
  int Finish()
  {
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(60000))
      return -1;
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }
  ~TOtherInstance()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }

private:
  QProcess FProcess;
};

} // namespace

class SQLiteDataModule : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void CreateAndOpenCalculationDatabase()
  {
    const QString F = NewFile(QStringLiteral("Meine Tralo Kalkulationen.qldb"));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    // Connect never creates a file.
    QVERIFY(!Data.Connect(Connection(F)));
    QCOMPARE(Data.LastError(), -1);
    QVERIFY(!QFile::exists(F));

    QCOMPARE(Data.CreateDatabaseLocal(F), 0);
    QVERIFY(QFile::exists(F));
    QCOMPARE(Data.CreateDatabaseLocal(F), -2); // never over an existing file
    QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Data.LastError(), 0);
    QCOMPARE(Data.DatabaseFile(), F);
    QCOMPARE(Data.GetDatabaseVersion(), 22);
    Data.Disconnect();

    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;"
                                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%';"
                                       "SELECT fiiAppName, fiiDBVersion FROM pmxFileInfo;"
                                       "SELECT count(*) FROM tAnrede; SELECT Bezeichnung FROM tAnrede WHERE AnredeID = 2;")),
             QStringLiteral("ok\n36\nTralo Calculation|22\n3\nFrau"));

    // Opened again: version checked, queries editable.
    QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    int Changes = 0;
    Data.OnOpenDatasetsChange = [&](TbfwDataModule &) { ++Changes; };
    {
      auto Q = Data.CreateQuery(QStringLiteral("SELECT * FROM tAnrede WHERE AnredeID = ?"), {2});
      QCOMPARE(Data.OpenDatasets(), 1);
      QCOMPARE(Q->RecordCount(), 1);
      Q->Edit();
      Q->FieldByName(QStringLiteral("Bezeichnung")).SetAsString(QStringLiteral("Frau Dr."));
      Q->Post();
    }
    QCOMPARE(Data.OpenDatasets(), 0);
    QCOMPARE(Changes, 2);
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT Bezeichnung FROM tAnrede WHERE AnredeID = 2;")),
             QStringLiteral("Frau Dr."));
  }

  void FailedCreateIsTriedAgain()
  {
    // A schema whose DDL fails half-way (a table defined twice).
    QByteArray Xml = TCalcDatabase::ResourceBytes();
    QVERIFY(!Xml.isEmpty());
    const int At = Xml.indexOf("</tables>");
    QVERIFY(At > 0);
    Xml.insert(At, "<table name=\"tRegistry\"><columns><column name=\"x\" type=\"Integer\"/></columns></table>");
    const QString Bad = Folder() + QStringLiteral("/bad-schema.xml");
    QVERIFY(TraloTest::WriteFile(Bad, Xml));
    const QString F = NewFile(QStringLiteral("retry.qldb"));
    {
      TbfwWindows::SetCommandLine({QStringLiteral("tralo"), QStringLiteral("-dbupdate=") + Bad});
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      QCOMPARE(Data.CreateDatabaseLocal(F), 0);
      const bool Ok = Data.Connect(Connection(F));
      TbfwWindows::SetCommandLine({QStringLiteral("tralo")});
      QVERIFY(!Ok);
      QCOMPARE(Data.LastError(), -1);
      QVERIFY2(Data.LastErrorMsg().contains(QLatin1String("tRegistry")), qPrintable(Data.LastErrorMsg()));
      QVERIFY(!Data.Connected());
    }
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT count(*) FROM sqlite_master;")), QStringLiteral("0"));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Data.GetDatabaseVersion(), 22);
  }

  void UpgradeWithBackup()
  {
    const QString F = Version21(QStringLiteral("kalk21.qldb"));
    QVERIFY(!F.isEmpty());
    const QString Expected = TbfwSQLiteDataModule::BackupFileName(F, QDate::currentDate());
    QVERIFY(Expected.endsWith(QStringLiteral("/kalk21-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral(".qldbx")));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    QVERIFY2(Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Data.AutoBackupFile(), Expected);
    QCOMPARE(Data.GetDatabaseVersion(), 22);
    Data.Disconnect();
    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check; "
                                       "SELECT fiiDBVersion FROM pmxFileInfo;")),
             QStringLiteral("ok\n22"));

    // The backup is a gzip stream of the version-21 database.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("gzip"), {QStringLiteral("-t"), Expected}), 0);
    QByteArray Unpacked;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), Expected}, &Unpacked), 0);
    const QString Restored = NewFile(QStringLiteral("kalk21-restored.qldb"));
    QVERIFY(TraloTest::WriteFile(Restored, Unpacked));
    QCOMPARE(Sqlite3(Restored, QStringLiteral("PRAGMA integrity_check; SELECT fiiDBVersion FROM pmxFileInfo;")),
             QStringLiteral("ok\n21"));
    // Our own reader gives the same bytes back.
    const QString Restored2 = NewFile(QStringLiteral("kalk21-restored2.qldb"));
    QString Error;
    QVERIFY2(SQLiteRestoreFromGzip(Expected, Restored2, Error), qPrintable(Error));
    QCOMPARE(TraloTest::ReadFile(Restored2), Unpacked);

    // A second backup the same day gets the next free name.
    QCOMPARE(TbfwSQLiteDataModule::BackupFileName(F, QDate::currentDate()),
             Expected.left(Expected.size() - 6) + QStringLiteral("!1.qldbx"));
  }

  void OtherFilesAreRefusedUntouched_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("one-byte text file") << QByteArray("x");
    QByteArray Random(4096, Qt::Uninitialized);
    QRandomGenerator Generator(4711);
    for (char &C : Random)
      C = char(Generator.bounded(256));
    QTest::newRow("random 4 KiB") << Random;
    QTest::newRow("header cut short") << QByteArray("SQLite format");
  }

  void OtherFilesAreRefusedUntouched()
  {
    QFETCH(QByteArray, content);
    const QString F = NewFile(QStringLiteral("brief.qldb"));
    QVERIFY(TraloTest::WriteFile(F, content));
    QVERIFY(AgeFile(F));
    const qint64 Time = ModificationTime(F);
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    QVERIFY(!Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})));
    QCOMPARE(Data.LastError(), -1);
    QCOMPARE(Data.LastErrorMsg(), QStringLiteral("Die Datei \"%1\" ist keine Kalkulationsdatenbank.").arg(F));
    QVERIFY(!Data.Connected());
    // Neither changed nor locked nor backed up.
    QCOMPARE(TraloTest::ReadFile(F), content);
    QCOMPARE(ModificationTime(F), Time);
    QVERIFY(!QFile::exists(TbfwSQLiteDataModule::LockFileName(F)));
    QVERIFY(!QFile::exists(F + QStringLiteral("-journal")));
    QCOMPARE(QDir(Folder()).entryList({QStringLiteral("brief-*")}), QStringList());
  }

  void ZeroByteFileBecomesADatabase()
  {
    // An empty file is what a new database starts as.
    const QString F = NewFile(QStringLiteral("leer.qldb"));
    QVERIFY(TraloTest::WriteFile(F, QByteArray()));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    Data.Disconnect();
    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite%'; SELECT fiiDBVersion FROM pmxFileInfo;")),
             QStringLiteral("ok\n36\n22"));
  }

  void UpgradeWaitsForOtherPrograms()
  {
    const QString F = Version21(QStringLiteral("belegt.qldb"));
    QVERIFY(!F.isEmpty());
    const QString Lock = TbfwSQLiteDataModule::LockFileName(F);
    const QByteArray Before = Checksum(F);
    const int Timeout = TbfwSQLiteDataModule::UpgradeLockTimeout();
    TbfwSQLiteDataModule::SetUpgradeLockTimeout(300);
    {
      // Another program has the file open and stays: no upgrade under it.
      TLockHolder Other;
      QVERIFY(Other.Start(Lock, false));
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      Data.SetSilentProgress(true);
      const bool Ok = Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")}));
      TbfwSQLiteDataModule::SetUpgradeLockTimeout(Timeout);
      QVERIFY(!Ok);
      QCOMPARE(Data.LastError(), -1);
      QVERIFY2(Data.LastErrorMsg().contains(QLatin1String("anderen Programm")), qPrintable(Data.LastErrorMsg()));
      QVERIFY(!Data.Connected());
      QVERIFY(Data.AutoBackupFile().isEmpty());
    }
    QCOMPARE(Checksum(F), Before);
    QCOMPARE(QDir(Folder()).entryList({QStringLiteral("belegt-*")}), QStringList());

    // One that lets go while we wait: the upgrade runs after it.
    TLockHolder Other;
    QVERIFY(Other.Start(Lock, false, 0.5));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    QVERIFY2(Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Data.GetDatabaseVersion(), 22);
    QVERIFY(!Data.AutoBackupFile().isEmpty());
    // Afterwards the normal shared lock is held.
    QCOMPARE(OtherProcessLocks(Lock, false), 0);
    QCOMPARE(OtherProcessLocks(Lock, true), 1);
  }

  void OpenWaitsForAnUpgradeInProgress()
  {
    // Another program holds the file exclusively for its upgrade and says
    // so in the lock file: an open waits for it instead of failing.
    const QString F = NewDatabase(QStringLiteral("wartet.qldb"));
    QVERIFY(!F.isEmpty());
    TLockHolder Other;
    QVERIFY(Other.Start(TbfwSQLiteDataModule::LockFileName(F), true, 1, QStringLiteral("upgrade\n")));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY2(Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})), qPrintable(Data.LastErrorMsg()));
    QVERIFY(Data.Connected());
  }

  void TwoProgramsUpgradeOnce()
  {
    const QString F = Version21(QStringLiteral("zwei.qldb"));
    QVERIFY(!F.isEmpty());
    // Enough data that an upgrade with its backup takes a moment, as real
    // files do: a second program starting meanwhile must not upgrade again.
    QCOMPARE(Sqlite3(F, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                       "INSERT INTO tRegistry (regCategory, regKey, regData) "
                                       "SELECT 93, i, randomblob(200) FROM n;")),
             QString());
    TOtherInstance A, B;
    QVERIFY(A.Start(F));
    QVERIFY(B.Start(F));
    A.Go();
    B.Go();
    const QStringList Reports{A.Report(), B.Report()};
    QVERIFY2(Reports.contains(QStringLiteral("open 1")), qPrintable(Reports.join(QLatin1String(" / "))));
    QVERIFY2(Reports.contains(QStringLiteral("open 0")), qPrintable(Reports.join(QLatin1String(" / "))));
    // Both hold the shared lock while they have the file open.
    const QString Lock = TbfwSQLiteDataModule::LockFileName(F);
    QCOMPARE(OtherProcessLocks(Lock, false), 0);
    QCOMPARE(OtherProcessLocks(Lock, true), 1);
    QCOMPARE(A.Finish(), 0);
    QCOMPARE(B.Finish(), 0);
    const QString Backup = QStringLiteral("zwei-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(".qldbx");
    QCOMPARE(QDir(Folder()).entryList({QStringLiteral("zwei-*")}), QStringList{Backup});
    // The one backup holds the file as it was before the upgrade.
    QByteArray Unpacked;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), Folder() + QLatin1Char('/') + Backup},
                                   &Unpacked),
             0);
    const QString Restored = NewFile(QStringLiteral("zwei-restored.qldb"));
    QVERIFY(TraloTest::WriteFile(Restored, Unpacked));
    QCOMPARE(Sqlite3(Restored, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo;")), QStringLiteral("21"));
    QCOMPARE(Sqlite3(F, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check; "
                                       "SELECT fiiDBVersion FROM pmxFileInfo;")),
             QStringLiteral("ok\n22"));
  }

  void UpgradeNotAllowed()
  {
    const QString F = Version21(QStringLiteral("kalk21-nein.qldb"));
    QVERIFY(!F.isEmpty());
    const QByteArray Before = Checksum(F);
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!Data.Connect(Connection(F)));
    QCOMPARE(Data.LastError(), 2);
    QCOMPARE(Data.LastErrorMsg(), QStringLiteral("DB: 21 - App:22\r"));
    QVERIFY(!Data.Connected());
    QCOMPARE(Checksum(F), Before);
  }

  void NewerDatabaseRefused()
  {
    const QString F = NewDatabase(QStringLiteral("kalk23.qldb"));
    QVERIFY(!F.isEmpty());
    QCOMPARE(Sqlite3(F, QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = 23; SELECT changes();")),
             QStringLiteral("1"));
    const QByteArray Before = Checksum(F);
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})));
    QCOMPARE(Data.LastError(), 2);
    QVERIFY(Data.LastErrorMsg().startsWith(QStringLiteral("DB: 23 - App:22\r")));
    QVERIFY(Data.AutoBackupFile().isEmpty());
    QCOMPARE(Checksum(F), Before);
    QCOMPARE(QDir(Folder()).entryList({QStringLiteral("kalk23-*")}), QStringList());
  }

  void ForeignDatabaseIsAVersionMismatch()
  {
    // An SQLite file of another program: not ours, so its version does not
    // match; it keeps its table and its bytes.
    const QString F = NewFile(QStringLiteral("fremd.qldb"));
    QCOMPARE(Sqlite3(F, QStringLiteral("CREATE TABLE x (a INTEGER); INSERT INTO x VALUES (1);")), QString());
    const QByteArray Before = Checksum(F);
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!Data.Connect(Connection(F, {QStringLiteral("autodbupdate=1")})));
    QCOMPARE(Data.LastError(), 2);
    QVERIFY2(Data.LastErrorMsg().startsWith(QStringLiteral("DB: -1 - App:22\r")), qPrintable(Data.LastErrorMsg()));
    QVERIFY2(Data.LastErrorMsg().contains(QLatin1String("pmxFileInfo")), qPrintable(Data.LastErrorMsg()));
    QVERIFY(!Data.Connected());
    QVERIFY(Data.AutoBackupFile().isEmpty());
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT group_concat(name) FROM sqlite_master; SELECT a FROM x;")),
             QStringLiteral("x\n1"));
    QCOMPARE(Checksum(F), Before);
    // Without the version check the security check still needs tRegistry.
    QVERIFY(!Data.Connect(Connection(F, {QStringLiteral("noversioncheck=1")})));
    QCOMPARE(Data.LastError(), -1);
    // A caller that fills the file itself opens it as it is.
    QVERIFY(Data.Connect(Connection(F, {QStringLiteral("emptydatabase=1")})));
    QVERIFY(Data.Connected());
  }

  void Providers()
  {
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!Data.Connect(Connection(QStringLiteral("x.qldb"), {}, cspACRServer)));
    QCOMPARE(Data.LastError(), -1);
    QCOMPARE(Data.LastErrorMsg(), TbfwSQLiteDataModule::ServerNotSupportedText());
    QString Message;
    try {
      Data.Connect(Connection(QStringLiteral("x.qldb"), {}, cspACRMemory));
    } catch (const Exception &E) {
      Message = E.Message();
    }
    QCOMPARE(Message, QStringLiteral("Fehler: funktioniert nicht richtig..."));
  }

  void ExclusiveOpen()
  {
    const QString F = NewDatabase(QStringLiteral("exklusiv.qldb"));
    QVERIFY(!F.isEmpty());
    const QString Lock = TbfwSQLiteDataModule::LockFileName(F);
    {
      // Another process has the database open: no exclusive open.
      TLockHolder Other;
      QVERIFY(Other.Start(Lock, false));
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY(!Data.Connect(Connection(F, {QStringLiteral("exklusive=1")})));
      QCOMPARE(Data.LastError(), -1);
      QVERIFY(!Data.Connected());
      QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    }
    {
      // Another process holds it exclusively: no open at all.
      TLockHolder Other;
      QVERIFY(Other.Start(Lock, true));
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY(!Data.Connect(Connection(F)));
      QCOMPARE(Data.LastError(), -1);
    }
    // The reverse: while we hold it exclusively, others cannot open it.
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY2(Data.Connect(Connection(F, {QStringLiteral("exklusive=1")})), qPrintable(Data.LastErrorMsg()));
    QVERIFY(Data.Exclusive());
    QCOMPARE(OtherProcessLocks(Lock, false), 1);
    Data.Disconnect();
    QCOMPARE(OtherProcessLocks(Lock, true), 0);
    QVERIFY(Data.Connect(Connection(F)));
    QCOMPARE(OtherProcessLocks(Lock, false), 0);
    QCOMPARE(OtherProcessLocks(Lock, true), 1);
  }

  void SecurityCheck()
  {
    const QString F = NewDatabase(QStringLiteral("geschuetzt.qldb"));
    QVERIFY(!F.isEmpty());
    {
      TbfwSQLiteDataModule Data;
      Data.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY(Data.Connect(Connection(F)));
      QVERIFY(Data.RunCommand(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                             "VALUES (1, ?, 6, 1)"),
                              {EncipherDatabasePassword(QStringLiteral("geheim"))}));
    }
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(!Data.Connect(Connection(F)));
    QCOMPARE(Data.LastError(), 3);
    QVERIFY(!Data.LastErrorMsg().contains(QLatin1String("geheim")));
    QVERIFY(!Data.Connected());
    QString Seen;
    Data.OnSecurityCheck = [&](TbfwDataModule &, TStringList &AValues, bool &ASuccess) {
      Seen = AValues.Values(QStringLiteral("password"));
      ASuccess = Seen == QLatin1String("geheim");
    };
    QVERIFY2(Data.Connect(Connection(F)), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Seen, QStringLiteral("geheim"));
    // The stored text is not the password.
    QVERIFY(!Sqlite3(F, QStringLiteral("SELECT regString FROM tRegistry WHERE regCategory = 6;")).contains(QLatin1String("geheim")));
  }

  void CommandsInTransactions()
  {
    const QString F = NewDatabase(QStringLiteral("befehle.qldb"));
    QVERIFY(!F.isEmpty());
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(Data.Connect(Connection(F)));
    QVERIFY(Data.TransBegin());
    QVERIFY(Data.RunCommand(QStringLiteral("INSERT INTO tRegistry (regCategory, regKey) VALUES (90, 1);"
                                           "INSERT INTO tRegistry (regCategory, regKey) VALUES (90, 2);")));
    QVERIFY(Data.TransRollback());
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT count(*) FROM tRegistry WHERE regCategory = 90;")), QStringLiteral("0"));
    QVERIFY(Data.TransBegin());
    QVERIFY(Data.RunCommand(QStringLiteral("INSERT INTO tRegistry (regCategory, regKey) VALUES (?, ?)"), {90, 3}));
    QVERIFY(!Data.RunCommand(QStringLiteral("INSERT INTO tRegistry (regCategory) VALUES (90)")));
    QCOMPARE(Data.LastError(), -1);
    QVERIFY2(Data.LastErrorMsg().contains(QLatin1String("NOT NULL")), qPrintable(Data.LastErrorMsg()));
    QVERIFY(Data.TransCommit());
    // Nothing open: a caller's mistake, not a silent success.
    QVERIFY_THROWS_EXCEPTION(Exception, Data.TransCommit());
    QVERIFY_THROWS_EXCEPTION(Exception, Data.TransRollback());
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT group_concat(regKey) FROM tRegistry WHERE regCategory = 90;")),
             QStringLiteral("3"));
    // A second connection of its own sees the committed rows.
    auto Session = Data.CreateSessionDatabase();
    QVERIFY(Session);
    QCOMPARE(Session->QueryValue(QStringLiteral("SELECT count(*) FROM tRegistry WHERE regCategory = 90")).toInt(), 1);
  }

  void NestedTransactions()
  {
    const QString F = NewDatabase(QStringLiteral("verschachtelt.qldb"));
    QVERIFY(!F.isEmpty());
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(Data.Connect(Connection(F)));
    auto Insert = [&](int AKey) {
      return Data.RunCommand(QStringLiteral("INSERT INTO tRegistry (regCategory, regKey) VALUES (92, ?)"), {AKey});
    };
    QVERIFY(Data.TransBegin());
    QVERIFY(Insert(1));
    // Work that runs its own transaction inside the caller's: a failure
    // undoes only its part, and the caller's transaction stays open.
    QVERIFY(!Data.RunInTransaction([&] { return Insert(2) && false; }));
    QCOMPARE(Data.TransactionLevel(), 1);
    QVERIFY(Data.RunInTransaction([&] { return Insert(3); }));
    QVERIFY(!Data.RunInTransaction([&]() -> bool {
      Insert(4);
      throw Exception(QStringLiteral("kaputt"));
    }));
    QCOMPARE(Data.LastError(), -1);
    QCOMPARE(Data.LastErrorMsg(), QStringLiteral("kaputt"));
    QVERIFY(Data.InTransaction());
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT count(*) FROM tRegistry WHERE regCategory = 92;")), QStringLiteral("0"));
    QVERIFY2(Data.TransCommit(), qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT group_concat(regKey) FROM tRegistry WHERE regCategory = 92;")),
             QStringLiteral("1,3"));

    // A rolled-back outer level takes its committed inner levels with it.
    QVERIFY(Data.TransBegin());
    QVERIFY(Data.RunInTransaction([&] { return Insert(5); }));
    QVERIFY(Data.TransRollback());
    QCOMPARE(Data.TransactionLevel(), 0);
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT group_concat(regKey) FROM tRegistry WHERE regCategory = 92;")),
             QStringLiteral("1,3"));
  }

  void SyncWriteBackIsOneTransaction()
  {
    const QString F = NewDatabase(QStringLiteral("sync.qldb"));
    QVERIFY(!F.isEmpty());
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    QVERIFY(Data.Connect(Connection(F)));
    auto Q = Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry WHERE regCategory = 91"));
    TBCSyncDataset Sync;
    Sync.LoadFromDataset(*Q, QStringLiteral("regID"));
    Sync.AppendRecord({});
    Sync.Edit();
    Sync.FieldByName(QStringLiteral("regCategory")).SetAsInteger(91);
    Sync.FieldByName(QStringLiteral("regKey")).SetAsInteger(1);
    Sync.Post();
    Sync.Append();
    Sync.FieldByName(QStringLiteral("regCategory")).SetAsInteger(91); // no key: refused by the table
    Sync.Post();
    QVERIFY(!Data.RunInTransaction([&] {
      Sync.SaveToDataset(*Q);
      return true;
    }));
    QCOMPARE(Data.LastError(), -1);
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT count(*) FROM tRegistry WHERE regCategory = 91;")), QStringLiteral("0"));
    // Once the rows are sound, all of them arrive.
    Sync.Last();
    Sync.Edit();
    Sync.FieldByName(QStringLiteral("regKey")).SetAsInteger(2);
    Sync.Post();
    static_cast<TSQLiteQuery &>(*Q).Refresh();
    QVERIFY2(Data.RunInTransaction([&] {
      Sync.SaveToDataset(*Q);
      return true;
    }),
             qPrintable(Data.LastErrorMsg()));
    QCOMPARE(Sqlite3(F, QStringLiteral("SELECT group_concat(regKey) FROM tRegistry WHERE regCategory = 91;")),
             QStringLiteral("1,2"));
  }
};

TRALO_TEST(SQLiteDataModule)
#include "tst_SQLiteDataModule.moc"
