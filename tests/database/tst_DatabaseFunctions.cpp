// Backup, restore and reorganisation of an open database file; gzip and
// sqlite3 check the files written.
#include "CalcDatabaseFixture.h"
#include "DatabaseTestSupport.h"
#include "database/ubfwSQLiteDatabaseFunctions.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Base name of the sandbox folder for this test's database copy; the tests derive output folders
// from it by adding "-out", "-refused" or "-leftover".
const QString kFolder = QStringLiteral("dbfunctions");

// Runs ASQL through the sqlite3 shell on AFile and returns its output, so tests expect an empty
// string for a script without output and "ok" from an integrity check.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

} // namespace

// Each test slot runs on a fresh database copy made by init() and is disconnected again by
// cleanup(); the private helpers change, hash or inspect that copy from outside the data module.
class DatabaseFunctions : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  // Path of the copy that init() opened; it stays the same for the whole test slot.
  QString FFile;

  // Changes the database with the sqlite3 shell while the module is disconnected, then reconnects
  // with the connection string read before the disconnect. A failing QVERIFY2 here only returns
  // from this helper, so the calling test goes on after the failure has been recorded.
  void Alter(const QString &ASQL)
  {
    const QString Connection = FData.ConnectionString();
    FData.Disconnect();
    // Output on stderr also counts as a failure, not only a nonzero exit code.
    const auto r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), FFile}, ASQL.toUtf8());
    QVERIFY2(r.Rc == 0 && r.Err.isEmpty(), r.Err.constData());
    QVERIFY2(FData.Connect(Connection), qPrintable(FData.LastErrorMsg()));
  }

  // Hash of the database content as the sqlite3 shell computes it, so a restored or unpacked copy
  // compares equal to the source when both hold the same data.
  QString Sha3(const QString &AFile) { return Sqlite3(AFile, QStringLiteral(".sha3sum")); }

  // Files in the database's folder besides database, lock and AKeep.
  QStringList Strays(const QStringList &AKeep = {})
  {
    const QFileInfo I(FFile);
    QStringList Left = QDir(I.absolutePath()).entryList(QDir::Files);
    Left.removeAll(I.fileName());
    Left.removeAll(QFileInfo(TbfwSQLiteDataModule::LockFileName(FFile)).fileName());
    for (const QString &K : AKeep)
      Left.removeAll(K);
    // The template files are ignored as well, so only leftovers of a database function remain in
    // the result.
    Left.removeAll(QStringLiteral("template.qldb"));
    Left.removeAll(QStringLiteral("template.qldb.lock"));
    return Left;
  }

  // Runs gzip with AArgs and writes its standard output to AOut if one is given, which -c and -dc
  // need. Success needs the process to finish within 120 seconds, exit normally and return 0; a
  // timeout gives false.
  static bool Gzip(const QStringList &AArgs, const QString &AOut = QString())
  {
    QProcess P;
    if (!AOut.isEmpty())
      P.setStandardOutputFile(AOut);
    P.start(QStringLiteral("gzip"), AArgs);
    return P.waitForFinished(120000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
  }

private Q_SLOTS:
  // Every slot starts from a new copy of the calculation database filled from calc-full.sql;
  // LoadFixtures reports success with an empty string.
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("data.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    QCOMPARE(DatabaseTest::LoadFixtures(FData, FFile, {QStringLiteral("calc-full.sql")}), QString());
  }
  void cleanup() { FData.Disconnect(); }

  // The backup must call the progress callback at least once, be a valid gzip stream and unpack to
  // a database whose content hash equals the live one. The module disconnects before hashing so
  // sqlite3 reads the file with no open connection, then reconnects.
  void backupIsGzipOfAnEqualDatabase()
  {
    const QString Backup = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("data.qldbx"));
    QString Error;
    int Calls = 0;
    QVERIFY2(SQLiteDatabaseFunctions::Backup(FData, Backup, Error, [&](int, int, const QString &) { ++Calls; }),
             qPrintable(Error));
    QVERIFY(Calls > 0);
    QVERIFY(Gzip({QStringLiteral("-t"), Backup}));
    const QString Unpacked = Backup + QStringLiteral(".sqlite");
    // -dc unpacks to standard output, which Gzip redirects into Unpacked.
    QVERIFY(Gzip({QStringLiteral("-dc"), Backup}, Unpacked));
    const QString Connection = FData.ConnectionString();
    FData.Disconnect();
    QCOMPARE(Sha3(Unpacked), Sha3(FFile));
    QVERIFY(FData.Connect(Connection));
  }

  // A plain sqlite3 backup compressed by gzip must restore as well. The database is changed after
  // the backup so the later hash comparison shows the restore really replaced the content.
  void restoreOfABackupMadeBySqlite3()
  {
    const QString Plain = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("plain.qldb"));
    QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(Plain)), QString());
    // -9 -f writes Plain.gz and overwrites a .gz left by an earlier run.
    QVERIFY(Gzip({QStringLiteral("-9"), QStringLiteral("-f"), Plain}));
    const QString Expected = Sha3(FFile);
    // Emptying both tables makes the row count of 3 and the hash after the restore proof that the
    // old content came back.
    Alter(QStringLiteral("DELETE FROM tArbeitsposition; DELETE FROM tObjektVertragStundensatz;"));
    QVERIFY(Sha3(FFile) != Expected);
    // A file shared with a group stays shared after the restore.
    const QFile::Permissions Shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ReadUser | QFile::WriteUser;
    QVERIFY(QFile::setPermissions(FFile, Shared));
    QString Error;
    QVERIFY2(SQLiteDatabaseFunctions::Restore(FData, Plain + QStringLiteral(".gz"), Error), qPrintable(Error));
    QVERIFY(FData.Connected());
    // The three rows come from the backup, since the table was emptied before the restore.
    QCOMPARE(FData.DB().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tObjektVertragStundensatz")).toInt(), 3);
    QCOMPARE(QFile::permissions(FFile), Shared);
    // The lock was held throughout and still is.
    QVERIFY(TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-x"),
                                                           TbfwSQLiteDataModule::LockFileName(FFile),
                                                           QStringLiteral("true")}) != 0);
    const QString Connection = FData.ConnectionString();
    FData.Disconnect();
    // The content hash now equals the one taken before the tables were emptied.
    QCOMPARE(Sha3(FFile), Expected);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // No temporary file of the restore may remain beside the database.
    QCOMPARE(Strays().join(QLatin1Char(',')), QString());
    QVERIFY(FData.Connect(Connection));
  }

  // The file's mode and group survive the restore: the group where the
  // user may set it (root always; another user one of its own groups).
  void restoreKeepsModeAndGroup()
  {
    // Picks the group to give the file: as root the fixed id 65534; otherwise the last
    // supplementary group that differs from the effective group. If getgroups fails, for instance
    // with more than 64 groups, or there is no other group, the effective group stays and the
    // chown changes nothing.
    gid_t Group = ::getegid();
    if (::geteuid() == 0)
      Group = 65534; // nogroup
    else {
      gid_t Groups[64];
      const int N = ::getgroups(64, Groups);
      for (int I = 0; I < N; ++I)
        if (Groups[I] != ::getegid())
          Group = Groups[I];
    }
    const QString Plain = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("mode.qldb"));
    QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(Plain)), QString());
    // gzip without -f refuses to overwrite an existing output, so a .gz left by an earlier run is
    // removed first.
    QFile::remove(Plain + QStringLiteral(".gz"));
    QVERIFY(Gzip({QStringLiteral("-9"), Plain}));
    const QByteArray Name = QFile::encodeName(FFile);
    // uid_t(-1) leaves the owner unchanged and sets only the group.
    QCOMPARE(::chown(Name.constData(), uid_t(-1), Group), 0);
    QCOMPARE(::chmod(Name.constData(), 0640), 0);
    QString Error;
    QVERIFY2(SQLiteDatabaseFunctions::Restore(FData, Plain + QStringLiteral(".gz"), Error), qPrintable(Error));
    QByteArray Out;
    // stat prints the octal mode and the numeric group id, for example "640 65534" when run as
    // root.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %g"), FFile}, &Out), 0);
    QCOMPARE(QString::fromUtf8(Out).trimmed(), QStringLiteral("640 %1").arg(Group));
    FData.Disconnect();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  // A database the user may not write is not replaced, even though the
  // folder is writable. Root may write any file, so as root the restore
  // runs in another process as nobody (setpriv); as any other user it runs
  // as that user.
  void restoreRefusesAWriteProtectedDatabase()
  {
    const bool Root = ::geteuid() == 0;
    // The folder is made writable for everyone, so user nobody could replace files in it and the
    // refusal can only come from the file's own mode 0444.
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-restore-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(Shared.path()).constData(), 0777) == 0);
    const QString File = Shared.filePath(QStringLiteral("Geschützt.qldb"));
    const QString Backup = Shared.filePath(QStringLiteral("Sicherung.qldbx"));
    const QString Plain = Shared.filePath(QStringLiteral("Sicherung.qldb"));
    // File is a full copy of the database; Plain becomes a second copy that is then stripped and
    // compressed into Backup.
    QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(File)), QString());
    // The backup differs from the database: it lacks the hourly rates.
    QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(Plain)), QString());
    QCOMPARE(Sqlite3(Plain, QStringLiteral("DELETE FROM tObjektVertragStundensatz;")), QString());
    // -c writes the stream to Backup and keeps Plain, which is then removed so it cannot turn up
    // in the final listing.
    QVERIFY(Gzip({QStringLiteral("-c"), Plain}, Backup));
    QFile::remove(Plain);
    // 0644 lets the unprivileged helper read the backup; 0444 makes the target read-only for
    // everyone who is not root.
    QVERIFY(::chmod(QFile::encodeName(Backup).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(File).constData(), 0444) == 0);
    // Bytes, inode, modification time and mode are captured so that any rewrite or replacement of
    // the file by a rename is detected afterwards.
    const QByteArray Bytes = TraloTest::ReadFile(File);
    struct stat Before{};
    QCOMPARE(::stat(QFile::encodeName(File).constData(), &Before), 0);

    QStringList Command{TraloTest::Path(TRALO_DATABASE_TEST_HELPER), QStringLiteral("restore"), File, Backup};
    // As root, setpriv runs the helper with user and group 65534 and no supplementary groups, so
    // root's right to write any file does not apply.
    if (Root)
      Command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                Command;
    QProcess Helper;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // The helper's home, temporary, runtime, config and cache folders all point to the shared
    // folder, which the helper can write as any user.
    for (const char *Var : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      Env.insert(QString::fromLatin1(Var), Shared.path());
    Helper.setProcessEnvironment(Env);
    // takeFirst splits off the program, either the helper or setpriv, and passes the rest as its
    // arguments.
    Helper.start(Command.takeFirst(), Command);
    QVERIFY(Helper.waitForFinished(120000));
    const QString Said = QString::fromUtf8(Helper.readAllStandardOutput()).trimmed();
    // Exit code 0 only means the helper ran; it reports the refusal on standard output as
    // "refused" followed by the message.
    QVERIFY2(Helper.exitCode() == 0, qPrintable(Said + QLatin1Char(' ') + Helper.readAllStandardError()));
    QCOMPARE(Said, QStringLiteral("refused Die Datenbank ist schreibgeschützt."));

    struct stat After{};
    QCOMPARE(::stat(QFile::encodeName(File).constData(), &After), 0);
    // An unchanged inode shows the file was not replaced by another one under the same name.
    QCOMPARE(After.st_ino, Before.st_ino);
    QCOMPARE(After.st_mtim.tv_sec, Before.st_mtim.tv_sec);
    QCOMPARE(After.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
    QCOMPARE(int(After.st_mode & 07777), 0444);
    QVERIFY(TraloTest::ReadFile(File) == Bytes);
    // Three rows mean the stripped backup, which has none, was not applied.
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT COUNT(*) FROM tObjektVertragStundensatz;")), QStringLiteral("3"));
    QCOMPARE(Sqlite3(File, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // Nothing is left beside it but its lock file.
    QStringList Left = QDir(Shared.path()).entryList(QDir::Files);
    Left.sort();
    QCOMPARE(Left, (QStringList{QStringLiteral("Geschützt.qldb"), QStringLiteral("Geschützt.qldb.lock"),
                                QStringLiteral("Sicherung.qldbx")}));
  }

  // A backup killed while it copies leaves its copy only in the private
  // temporary folder, which the next start of the program removes.
  void killedBackupLeavesNothingAfterTheNextStart()
  {
    // The temporary folder is emptied and made again, so the single entry checked below can only
    // come from this run.
    const QString Tmp = TraloTest::SandboxFolder(QStringLiteral("dbfunctions-killed-tmp"));
    QVERIFY(QDir(Tmp).removeRecursively() && QDir().mkpath(Tmp));
    const QString Out = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("killed.qldbx"));
    // The helper starts a backup in Tmp and is killed while it copies; the result is its process
    // id.
    const qint64 Pid = DatabaseTest::RunKilledHelper({QStringLiteral("backup-killed"), FFile, Out}, Tmp);
    QVERIFY(Pid > 0);
    QVERIFY(!QFile::exists(Out));
    const QStringList Left = DatabaseTest::TempFolderEntries(Tmp);
    QCOMPARE(Left.size(), 1);
    // The private temporary folder carries the user id and the helper's process id in its name,
    // for example "tralo-1000-4321-…".
    QVERIFY2(Left.first().startsWith(QStringLiteral("tralo-%1-%2-").arg(::getuid()).arg(Pid)), qPrintable(Left.first()));
    const QStringList Copies = QDir(Tmp + u'/' + Left.first()).entryList({QStringLiteral("backup-*")}, QDir::Dirs);
    QCOMPARE(Copies.size(), 1);
    // A nonempty backup.sqlite shows the helper was killed after it had started copying.
    QVERIFY(QFileInfo(Tmp + u'/' + Left.first() + u'/' + Copies.first() + QStringLiteral("/backup.sqlite")).size() > 0);
    // After the next program start the temporary folder must hold nothing.
    QCOMPARE(DatabaseTest::EntriesAfterNextStart(Tmp), QStringList());
  }

  // A restore killed after unpacking leaves its copy beside the database.
  // It stays while another process holds the file as a restore does, and
  // goes at the next open; files that are not a restore's own stay.
  void killedRestoreLeftoverGoesAtTheNextOpen()
  {
    // A separate module and folder, removed first, so no leftover of an earlier run changes the
    // count of one below.
    TbfwSQLiteDataModule Data;
    const QString Folder = kFolder + QStringLiteral("-leftover");
    QDir(TraloTest::SandboxFolder(Folder)).removeRecursively();
    const QString File = DatabaseTest::OpenCalcDatabaseCopy(Data, Folder, QStringLiteral("data.qldb"));
    QVERIFY2(!File.isEmpty(), qPrintable(Data.LastErrorMsg()));
    const QString Connection = Data.ConnectionString();
    // The module disconnects so the killed helper can take the database for its restore.
    Data.Disconnect();
    const QString Dir = QFileInfo(File).absolutePath();
    const QString Plain = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("leftover.qldb"));
    QCOMPARE(Sqlite3(File, QStringLiteral(".backup '%1'").arg(Plain)), QString());
    QFile::remove(Plain + QStringLiteral(".gz"));
    QVERIFY(Gzip({QStringLiteral("-9"), Plain}));
    const QString Before = Sha3(File);

    QVERIFY(DatabaseTest::RunKilledHelper({QStringLiteral("restore"), File, Plain + QStringLiteral(".gz"),
                                           QStringLiteral("1")},
                                          TraloTest::SandboxFolder(QStringLiteral("dbfunctions-killed-tmp"))) > 0);
    // Exactly one file with the restore's leftover prefix must sit beside the database.
    const QStringList Left = QDir(Dir).entryList({QStringLiteral("data.qldb.tralo-restore-*")}, QDir::Files);
    QCOMPARE(Left.size(), 1);
    const QString Leftover = Dir + u'/' + Left.first();
    QVERIFY(QFileInfo(Leftover).size() > 0);

    const QString Elsewhere = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("ziel.txt"));
    QVERIFY(TraloTest::WriteFile(Elsewhere, "ziel"));
    // Names that resemble a restore's leftover but differ in suffix, extension, length of the
    // tail, base name or case of the base name; all of them must survive the next open unchanged.
    const QStringList Foreign{QStringLiteral("data.qldb.restore-backup"), QStringLiteral("data.qldb.tralo-restore-Ab3xY9.txt"),
                              QStringLiteral("data.qldb.tralo-restore-Ab3"), QStringLiteral("other.qldb.tralo-restore-Ab3xY9"),
                              QStringLiteral("Data.qldb.tralo-restore-Ab3xY9")};
    for (const QString &F : Foreign)
      QVERIFY(TraloTest::WriteFile(Dir + u'/' + F, "fremd"));
    // A directory and a symbolic link with leftover-style names must also stay, and the link's
    // target must stay intact.
    QVERIFY(QDir(Dir).mkpath(QStringLiteral("data.qldb.tralo-restore-DiReCt")));
    QVERIFY(QFile::link(Elsewhere, Dir + QStringLiteral("/data.qldb.tralo-restore-LiNkEd")));
    // A second leftover-style name with a dotted tail; unlike the foreign names it is expected to
    // be removed at the next open.
    const QString Second = Dir + QStringLiteral("/data.qldb.tralo-restore-QwErTy.AbCdEf");
    QVERIFY(TraloTest::WriteFile(Second, "halb"));

    QProcess Holder;
    // flock holds an exclusive lock on the lock file while cat waits on standard input; "ready" is
    // printed once the lock is taken, and closing standard input ends cat and releases the lock.
    Holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), TbfwSQLiteDataModule::LockFileName(File),
                                           QStringLiteral("-c"), QStringLiteral("echo ready; cat")});
    QVERIFY(Holder.waitForReadyRead(60000));
    // While the lock is held elsewhere the open fails and both leftovers stay, so cleanup happens
    // only once the database itself can be taken.
    QVERIFY(!Data.Connect(Connection));
    QVERIFY(QFile::exists(Leftover));
    QVERIFY(QFile::exists(Second));
    Holder.closeWriteChannel();
    QVERIFY(Holder.waitForFinished(60000));

    // With the lock released the open succeeds and removes both leftovers.
    QVERIFY2(Data.Connect(Connection), qPrintable(Data.LastErrorMsg()));
    QVERIFY(!QFile::exists(Leftover));
    QVERIFY(!QFile::exists(Second));
    for (const QString &F : Foreign)
      QCOMPARE(TraloTest::ReadFile(Dir + u'/' + F), QByteArray("fremd"));
    QVERIFY(QFileInfo(Dir + QStringLiteral("/data.qldb.tralo-restore-DiReCt")).isDir());
    QVERIFY(QFileInfo(Dir + QStringLiteral("/data.qldb.tralo-restore-LiNkEd")).isSymLink());
    QCOMPARE(TraloTest::ReadFile(Elsewhere), QByteArray("ziel"));
    Data.Disconnect();
    // The killed restore must not have changed the database content.
    QCOMPARE(Sha3(File), Before);
  }

  void restoreRefusals_data()
  {
    // The content column holds the bytes of the backup file or a keyword that restoreRefusals
    // turns into a generated file; the message column is a text the error must contain.
    QTest::addColumn<QByteArray>("content"); // "-": no file; "=": the database itself
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray("-") << "nicht gefunden";
    QTest::newRow("the database itself") << QByteArray("=") << "gültigen Dateinamen";
    QTest::newRow("windows backup") << QByteArray("BZh91AY&SY not ours") << "Windows-Version";
    // The length is given because the literal contains zero bytes that would end a plain C string
    // early.
    QTest::newRow("damaged") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage", 18) << "beschädigt";
    // "big", "other", "newer" and "busy" are keywords: restoreRefusals builds a real compressed
    // database for each instead of writing these bytes.
    QTest::newRow("too large") << QByteArray("big") << "größer";
    QTest::newRow("no calculation database") << QByteArray("other") << "keine Kalkulationsdatenbank";
    QTest::newRow("newer than the program") << QByteArray("newer") << "DB: 99 - App:22";
    QTest::newRow("a dataset still open") << QByteArray("busy") << "gerade verwendet";
  }
  // Builds the backup for each row, then Restore must fail with the expected message while leaving
  // the database content unchanged and no stray files beside it.
  void restoreRefusals()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString Out = kFolder + QStringLiteral("-refused");
    QString Backup = TraloTest::NewSandboxFile(Out, QStringLiteral("backup.gz"));
    // The default size limit is 16 << 30 bytes, 16 GiB; the "big" row lowers it to 4096 so that a
    // real backup exceeds it.
    qint64 Max = qint64(16) << 30;
    std::unique_ptr<TDataSet> Open;
    // For "busy" the backup is valid, so the refusal can only come from the dataset held open
    // below.
    if (content == "busy") {
      const QString Plain = Backup + QStringLiteral(".qldb");
      QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(Plain)), QString());
      QVERIFY(Gzip({QStringLiteral("-c"), Plain}, Backup));
      QFile::remove(Plain);
    }
    if (content == "-")
      Backup += QStringLiteral(".missing");
    else if (content == "=")
      Backup = FFile;
    else if (content == "big" || content == "other" || content == "newer") {
      const QString Db = TraloTest::NewSandboxFile(Out, QStringLiteral("made.sqlite"));
      if (content == "other")
        QCOMPARE(Sqlite3(Db, QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES (1);")), QString());
      else {
        QCOMPARE(Sqlite3(FFile, QStringLiteral(".backup '%1'").arg(Db)), QString());
        if (content == "newer")
          QCOMPARE(Sqlite3(Db, QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = 99;")), QString());
        else
          Max = 4096;
      }
      // QFile::rename does not overwrite, so Backup is removed before the .gz is renamed to it; -f
      // lets gzip overwrite a .gz from an earlier run.
      QFile::remove(Backup);
      QVERIFY(Gzip({QStringLiteral("-9"), QStringLiteral("-f"), Db}));
      QVERIFY(QFile::rename(Db + QStringLiteral(".gz"), Backup));
    } else if (content != "busy") {
      // Every remaining row writes its raw bytes as the backup; the file is closed when F leaves
      // scope, before Restore reads it.
      QFile F(Backup);
      QVERIFY(F.open(QIODevice::WriteOnly));
      F.write(content);
    }
    const QString Connection = FData.ConnectionString();
    FData.Disconnect();
    // The hash is taken while disconnected, and the module reconnects before the restore attempt.
    const QString Before = Sha3(FFile);
    QVERIFY(FData.Connect(Connection));
    // The open query stands for a dataset in use when the restore starts.
    if (content == "busy")
      Open = FData.CreateQuery(QStringLiteral("SELECT * FROM tObjekt"));
    QString Error;
    // No progress callback is passed; Max limits the size of the backup.
    QVERIFY(!SQLiteDatabaseFunctions::Restore(FData, Backup, Error, {}, Max));
    QVERIFY2(Error.contains(message), qPrintable(Error));
    // The dataset is released before the disconnect, so the module is not closed while a query is
    // still open.
    Open.reset();
    FData.Disconnect();
    QCOMPARE(Sha3(FFile), Before);
    QCOMPARE(Strays().join(QLatin1Char(',')), QString());
  }

  void otherProcessCannotOpenWhileAFunctionRuns_data()
  {
    QTest::addColumn<QString>("function");
    QTest::newRow("backup") << "backup";
    QTest::newRow("restore") << "restore";
    QTest::newRow("reorganise") << "reorganise";
  }
  // Runs one database function on a connection opened with "exklusive" set to 1 and checks from
  // every progress callback that another process cannot take even a shared lock on the lock file.
  // The backup made first also serves as the input for the restore row.
  void otherProcessCannotOpenWhileAFunctionRuns()
  {
    QFETCH(QString, function);
    const QString Backup = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("lock.qldbx"));
    QString Error;
    QVERIFY2(SQLiteDatabaseFunctions::Backup(FData, Backup, Error), qPrintable(Error));
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(FFile);
    C.SetParams(QStringLiteral("exklusive"), QStringLiteral("1"));
    FData.Disconnect();
    QVERIFY2(FData.Connect(C.SaveToString(false)), qPrintable(FData.LastErrorMsg()));
    int Calls = 0, Locked = 0;
    const auto Probe = [&](int, int, const QString &) {
      ++Calls;
      // flock fails (1) while we hold the file.
      if (TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                           TbfwSQLiteDataModule::LockFileName(FFile),
                                                           QStringLiteral("true")}) != 0)
        ++Locked;
    };
    bool Ok = false;
    if (function == QLatin1String("backup"))
      Ok = SQLiteDatabaseFunctions::Backup(FData, Backup + QStringLiteral("2"), Error, Probe);
    else if (function == QLatin1String("restore"))
      Ok = SQLiteDatabaseFunctions::Restore(FData, Backup, Error, Probe);
    else
      Ok = SQLiteDatabaseFunctions::Reorganise(FData, Error, Probe);
    QVERIFY2(Ok, qPrintable(Error));
    QVERIFY(Calls > 0);
    QCOMPARE(Locked, Calls);
  }

  // An empty message only checks the common prefix, since every string contains an empty one.
  void openExclusiveRefusals_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("held by another process") << "held" << "";
    QTest::newRow("version 21") << "v21" << "DB: 21 - App:22";
    QTest::newRow("missing folder") << "folder" << "";
  }
  // OpenExclusive must fail with a message that starts with a fixed text and continues with a
  // reason, and must leave the module disconnected. Once a holding process has ended, the same
  // open of the real database must succeed.
  void openExclusiveRefusals()
  {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString File = FFile;
    FData.Disconnect();
    QProcess Holder;
    if (kind == QLatin1String("held")) {
      // Here another process holds a shared lock, which already blocks the exclusive open.
      Holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), TbfwSQLiteDataModule::LockFileName(FFile),
                                             QStringLiteral("-c"), QStringLiteral("echo ready; cat")});
      QVERIFY(Holder.waitForStarted(30000));
      QVERIFY(Holder.waitForReadyRead(60000));
    } else if (kind == QLatin1String("v21")) {
      File = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-out"), QStringLiteral("v21.qldb"));
      // Version21File writes a database of version 21 and returns a nonempty result on success.
      QVERIFY(!DatabaseTest::Version21File(File).isEmpty());
    } else
      File = TraloTest::SandboxFolder(kFolder) + QStringLiteral("/missing/data.qldb");
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(File);
    TbfwSQLiteDataModule Other;
    QString Message;
    QVERIFY(!SQLiteDatabaseFunctions::OpenExclusive(Other, C.SaveToString(false), Message));
    QVERIFY2(Message.startsWith(QStringLiteral("Die Datenbank kann nicht für Datenbankfunktionen geöffnet werden. ")),
             qPrintable(Message));
    QVERIFY2(Message.contains(message), qPrintable(Message));
    // More than 70 characters means a reason follows the fixed prefix.
    QVERIFY(Message.size() > 70);
    QVERIFY(!Other.Connected());
    if (Holder.state() != QProcess::NotRunning) {
      Holder.closeWriteChannel();
      QVERIFY(Holder.waitForFinished(60000));
    }
    // The success is required only for the "held" row; for the other rows the condition holds
    // anyway.
    QVERIFY2(SQLiteDatabaseFunctions::OpenExclusive(Other, FData.ConnectionString(), Message) || kind != "held",
             qPrintable(Message));
  }

  // The proposed backup name adds an x to the database name; a missing folder or the database
  // itself are rejected as backup targets, and the database itself or a missing file as restore
  // sources.
  void fileRulesAndTexts()
  {
    QCOMPARE(SQLiteDatabaseFunctions::ProposedBackupFile(QStringLiteral("/a/Kalk.qldb")), QStringLiteral("/a/Kalk.qldbx"));
    QVERIFY(!SQLiteDatabaseFunctions::CanBackupTo(FData, TraloTest::SandboxFolder(kFolder) + QStringLiteral("/no/x.qldbx")));
    QVERIFY(!SQLiteDatabaseFunctions::CanBackupTo(FData, FFile));
    QVERIFY(SQLiteDatabaseFunctions::CanBackupTo(FData, FFile + QLatin1Char('x')));
    QVERIFY(!SQLiteDatabaseFunctions::CanRestoreFrom(FData, FFile));
    QVERIFY(!SQLiteDatabaseFunctions::CanRestoreFrom(FData, FFile + QStringLiteral(".none")));
    QCOMPARE(SQLiteDatabaseFunctions::ResultText(SQLiteDatabaseFunctions::dfRestore, true),
             QStringLiteral("Die Datenbank wurde erfolgreich wiederhergestellt."));
    QCOMPARE(SQLiteDatabaseFunctions::ResultText(SQLiteDatabaseFunctions::dfBackup, false),
             QStringLiteral("Die Datenbank konnte nicht gesichert werden."));
    QString Error;
    // A backup into a missing folder fails with the same text as an invalid file name.
    QVERIFY(!SQLiteDatabaseFunctions::Backup(FData, TraloTest::SandboxFolder(kFolder) + QStringLiteral("/no/x.qldbx"), Error));
    QCOMPARE(Error, SQLiteDatabaseFunctions::InvalidFileNameText());
  }

  void backupOntoTheDatabaseIsRefused()
  {
    QString Error;
    // A backup onto the database file is refused, and the database must still pass the integrity
    // check afterwards.
    QVERIFY(!SQLiteDatabaseFunctions::Backup(FData, FFile, Error));
    QCOMPARE(Error, SQLiteDatabaseFunctions::InvalidFileNameText());
    FData.Disconnect();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  void reorganiseCompactsAfterDeletes()
  {
    // 2000 rows of 1000 random bytes each, about 2 MB, are inserted and the table dropped, leaving
    // free pages that make the file larger than its data.
    Alter(QStringLiteral("CREATE TABLE tBallast(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2000) INSERT INTO tBallast SELECT randomblob(1000) FROM n; DROP TABLE tBallast;"));
    const qint64 Before = QFileInfo(FFile).size();
    QVERIFY(FData.DB().QueryValue(QStringLiteral("PRAGMA freelist_count")).toInt() > 0);
    QString Error;
    QStringList Texts;
    // Distinct progress texts are collected in first-seen order, so the check needs exactly the
    // two step texts in this order.
    QVERIFY2(SQLiteDatabaseFunctions::Reorganise(FData, Error,
                                                 [&](int, int, const QString &AText) {
                                                   if (!Texts.contains(AText))
                                                     Texts << AText;
                                                 }),
             qPrintable(Error));
    QCOMPARE(Texts, QStringList({SQLiteDatabaseFunctions::ReorganiseStep1Text(),
                                 SQLiteDatabaseFunctions::ReorganiseStep2Text()}));
    FData.Disconnect();
    // After reorganising, no free pages remain and the file is smaller than before.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA freelist_count;")), QStringLiteral("0"));
    QVERIFY(QFileInfo(FFile).size() < Before);
  }

  void reorganiseRepairsAnInconsistentIndex()
  {
    // Rows are ordered by the first column so the two outputs can be compared as text.
    const QString Data = QStringLiteral("SELECT * FROM tObjektVertragStundensatz ORDER BY 1;");
    Alter(QStringLiteral("CREATE INDEX ixTestName ON tObjektVertragStundensatz(ovsBezeichnung);"));
    FData.Disconnect();
    const QString Rows = Sqlite3(FFile, Data);
    // Swaps the index with one on another column behind the engine's back.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
                                           "ixTestName ON tObjektVertragStundensatz(ovsTyp)' WHERE name = "
                                           "'ixTestName'; PRAGMA writable_schema = OFF;")),
             QString());
    QVERIFY(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")) != QStringLiteral("ok"));
    // The connection is opened with "exklusive" set to 1, and Reorganise must then rebuild the
    // index so the check passes again with the same rows.
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(FFile);
    C.SetParams(QStringLiteral("exklusive"), QStringLiteral("1"));
    QVERIFY2(FData.Connect(C.SaveToString(false)), qPrintable(FData.LastErrorMsg()));
    QString Error;
    QVERIFY2(SQLiteDatabaseFunctions::Reorganise(FData, Error), qPrintable(Error));
    FData.Disconnect();
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3(FFile, Data), Rows);
  }
};

TRALO_TEST(DatabaseFunctions)
#include "tst_DatabaseFunctions.moc"
