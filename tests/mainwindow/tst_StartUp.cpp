#include "TraloTest.h"

#include "platform/os/osInstanceLock.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kModule = QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}");

// True when flock(1) cannot take the running lock, i.e. an instance holds it.
bool LockedFromOutside()
{
  if (!QFile::exists(TInstanceLock::RunningFileName(kModule)))
    return false;
  const int rc = TraloTest::RunProgram(QStringLiteral("flock"),
                                       {QStringLiteral("-n"), TInstanceLock::RunningFileName(kModule),
                                        QStringLiteral("true")});
  return rc != 0;
}

// Starts the program and waits until it has taken its locks.
bool StartProgram(QProcess &AProcess, const QStringList &AArgs)
{
  AProcess.setProcessChannelMode(QProcess::ForwardedChannels);
  AProcess.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), AArgs);
  if (!AProcess.waitForStarted(10000))
    return false;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    if (AProcess.state() != QProcess::Running)
      return false;
    if (LockedFromOutside())
      return true;
    QTest::qWait(50);
  }
  return false;
}

void Stop(QProcess &AProcess)
{
  AProcess.terminate();
  if (!AProcess.waitForFinished(10000)) {
    AProcess.kill();
    AProcess.waitForFinished();
  }
}

// A HOME of its own for the program, with nothing in it.
QProcessEnvironment FreshHome(const QString &AName)
{
  const QString Home = TraloTest::SandboxFolder(AName);
  QDir(Home).removeRecursively();
  QDir().mkpath(Home);
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("HOME"), Home);
  Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
  Env.insert(QStringLiteral("XDG_DATA_HOME"), Home + QStringLiteral("/.local/share"));
  Env.insert(QStringLiteral("XDG_CACHE_HOME"), Home + QStringLiteral("/.cache"));
  Env.insert(QStringLiteral("XDG_STATE_HOME"), Home + QStringLiteral("/.local/state"));
  return Env;
}

// True while process APid holds the database file open: it has a lock on
// the file's lock file. Read from /proc/locks, since probing with a lock of
// our own could make the program's open fail.
bool DatabaseInUse(const QString &AFile, qint64 APid = 0)
{
  struct stat St;
  if (::stat(QFile::encodeName(AFile + QStringLiteral(".lock")).constData(), &St) != 0)
    return false;
  QFile Locks(QStringLiteral("/proc/locks"));
  if (!Locks.open(QIODevice::ReadOnly))
    return false;
  const QString Inode = QStringLiteral(":%1").arg(quint64(St.st_ino));
  const QString Pid = QString::number(APid);
  for (const QByteArray &Line : Locks.readAll().split('\n')) {
    // "1: FLOCK  ADVISORY  READ  1234 08:01:5678 0 EOF"
    const QStringList F = QString::fromLatin1(Line).simplified().split(QLatin1Char(' '));
    if (F.size() >= 6 && F.at(1) == QLatin1String("FLOCK") && F.at(5).endsWith(Inode) &&
        (APid == 0 || F.at(4) == Pid))
      return true;
  }
  return false;
}

// Starts the program in AEnv and waits until it holds AFile open.
bool StartWithDatabase(QProcess &AProcess, const QProcessEnvironment &AEnv, const QStringList &AArgs,
                       const QString &AFile)
{
  AProcess.setProcessEnvironment(AEnv);
  AProcess.setProcessChannelMode(QProcess::ForwardedChannels);
  AProcess.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), AArgs);
  if (!AProcess.waitForStarted(10000))
    return false;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000) {
    if (AProcess.state() != QProcess::Running)
      return false;
    if (DatabaseInUse(AFile, AProcess.processId()))
      return true;
    QTest::qWait(50);
  }
  return false;
}

// Ends the program as a session end does: it closes its window and the
// database, and stores its recent list.
bool EndGracefully(QProcess &AProcess)
{
  AProcess.terminate();
  return AProcess.waitForFinished(20000) && AProcess.exitStatus() == QProcess::NormalExit &&
         AProcess.exitCode() == 0;
}

} // namespace

class StartUp : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void SecondInstanceEndsAtOnce()
  {
    QVERIFY(!LockedFromOutside());
    QProcess first;
    QVERIFY(StartProgram(first, {}));

    QProcess second;
    second.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), QStringList{});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    Stop(first);
    QVERIFY(!LockedFromOutside());
  }

  void SwitchesStartAnotherInstance_data()
  {
    QTest::addColumn<QString>("flag");
    QTest::newRow("-m") << "-m";
    QTest::newRow("/M") << "/M";
    QTest::newRow("/restart") << "/restart";
  }

  void SwitchesStartAnotherInstance()
  {
    QFETCH(QString, flag);
    QProcess first;
    QVERIFY(StartProgram(first, {}));
    QProcess extra;
    extra.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), QStringList{flag});
    QVERIFY(extra.waitForStarted(10000));
    QVERIFY(!extra.waitForFinished(1500));
    Stop(first);
    // The extra instance alone still marks the program as running (on a
    // loaded machine it may take a moment to get there).
    QTRY_VERIFY_WITH_TIMEOUT(LockedFromOutside(), 20000);
    Stop(extra);
    QVERIFY(!LockedFromOutside());
  }

  // The first start in an empty HOME creates the default database in the
  // documents folder and opens it; the next start opens it again.
  void FirstStartCreatesDefaultDatabase()
  {
    const QProcessEnvironment Env = FreshHome(QStringLiteral("erststart"));
    const QString File = Env.value(QStringLiteral("HOME")) + QStringLiteral("/Documents/Meine Tralo Kalkulationen.qldb");
    QProcess First;
    QVERIFY(StartWithDatabase(First, Env, {}, File));
    QVERIFY(EndGracefully(First));
    QVERIFY(!DatabaseInUse(File));
    QCOMPARE(SQLiteTest::Sqlite3Script(File, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                                             "'table' AND name NOT LIKE 'sqlite_%';")),
             QStringLiteral("36"));
    QCOMPARE(SQLiteTest::Sqlite3Script(File, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(SQLiteTest::Sqlite3Script(File, QStringLiteral("SELECT count(*) FROM tPerson WHERE PersonID = 1;")),
             QStringLiteral("1"));
    const QByteArray Mtime = QFileInfo(File).lastModified().toString(Qt::ISODateWithMs).toLatin1();

    QProcess Next;
    QVERIFY(StartWithDatabase(Next, Env, {}, File));
    QVERIFY(EndGracefully(Next));
    // Opened, not made again.
    QCOMPARE(QFileInfo(File).lastModified().toString(Qt::ISODateWithMs).toLatin1(), Mtime);
  }

  // After another file was opened, the next start opens that file.
  void NextStartOpensTheFileOpenedLast()
  {
    const QProcessEnvironment Env = FreshHome(QStringLiteral("zweitstart"));
    const QString Home = Env.value(QStringLiteral("HOME"));
    const QString Default = Home + QStringLiteral("/Documents/Meine Tralo Kalkulationen.qldb");
    QProcess First;
    QVERIFY(StartWithDatabase(First, Env, {}, Default));
    QVERIFY(EndGracefully(First));
    const QString Second = Home + QStringLiteral("/Zweite Datenbank.qldb");
    QVERIFY(QFile::copy(Default, Second));

    QProcess WithParameter;
    QVERIFY(StartWithDatabase(WithParameter, Env, {Second}, Second));
    QVERIFY(!DatabaseInUse(Default));
    QVERIFY(EndGracefully(WithParameter));

    QProcess Next;
    QVERIFY(StartWithDatabase(Next, Env, {}, Second));
    QVERIFY(!DatabaseInUse(Default));
    QVERIFY(EndGracefully(Next));
  }

  // The private temporary folder of an instance that was killed goes at
  // the next start; one whose lock a live process holds and names that are
  // not the program's own stay.
  void StartRemovesTemporaryFoldersOfKilledInstances()
  {
    const QString Tmp = TraloTest::SandboxFolder(QStringLiteral("start-tmp"));
    QVERIFY(QDir(Tmp).removeRecursively() && QDir().mkpath(Tmp));
    QProcess Gone;
    Gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(Gone.waitForStarted(30000));
    const qint64 Dead = Gone.processId();
    QVERIFY(Gone.waitForFinished(30000));
    const QString Prefix = QStringLiteral("%1/tralo-%2-%3-").arg(Tmp).arg(::getuid()).arg(Dead);
    const QString Stale = Prefix + QStringLiteral("StAl3x");
    QVERIFY(TraloTest::WriteFile(Stale + QStringLiteral("/traloQw2Er7"), QByteArray(1 << 20, 'd')));
    const QString Held = Prefix + QStringLiteral("HeLd42");
    QVERIFY(QDir().mkpath(Held));
    const QString Foreign = QStringLiteral("%1/tralo-%2-notizen/liste.txt").arg(Tmp).arg(::getuid());
    QVERIFY(TraloTest::WriteFile(Foreign, "x"));
    QProcess Holder;
    Holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), Held, QStringLiteral("-c"), QStringLiteral("echo ready; cat")});
    QVERIFY(Holder.waitForReadyRead(60000));

    QProcess Program;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TMPDIR"), Tmp);
    Program.setProcessEnvironment(Env);
    Program.setProcessChannelMode(QProcess::ForwardedChannels);
    Program.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), {QStringLiteral("-m")});
    QVERIFY(Program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(Stale), 20000);
    QCOMPARE(Program.state(), QProcess::Running);
    Stop(Program);
    QVERIFY(QFileInfo(Held).isDir());
    QCOMPARE(TraloTest::ReadFile(Foreign), QByteArray("x"));
    Holder.closeWriteChannel();
    QVERIFY(Holder.waitForFinished(60000));
  }

  // A normal start while only an "m" instance runs is a normal first instance.
  void NormalStartBesideMInstance()
  {
    QProcess extra;
    QVERIFY(StartProgram(extra, {QStringLiteral("-m")}));
    QProcess normal;
    normal.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), QStringList{});
    QVERIFY(normal.waitForStarted(10000));
    QVERIFY(!normal.waitForFinished(1500));
    Stop(normal);
    Stop(extra);
  }
};

TRALO_TEST(StartUp)
#include "tst_StartUp.moc"
