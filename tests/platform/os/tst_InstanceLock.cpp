/*
 * Checks TInstanceLock, which turns a GUID into lock files in a private runtime folder and holds
 * shared running locks and an exclusive single lock on them that the flock program can see. Other
 * processes stand in for other instances: the test helper holds or takes locks, flock probes them,
 * and sleep and sh act as a child or an outside holder. The tests cover the normalised GUID and
 * file names, that running is shared while single is exclusive, that locks end with their process
 * and are not inherited, and that odd files where lock files belong are neither waited on,
 * followed nor believed.
 */
#include "TraloTest.h"
#include "platform/os/osInstanceLock.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

class InstanceLock : public QObject
{
  Q_OBJECT

private:
  // Starts the helper in AMode and waits for its first line.
  static std::unique_ptr<QProcess> StartHelper(const QString &AMode, const QString &AGuid, QByteArray &ALine)
  {
    // Returns null when the helper fails to start or prints nothing within 60 s; callers QVERIFY
    // the pointer.
    auto p = std::make_unique<QProcess>();
    p->start(TraloTest::Path(TRALO_OS_TEST_HELPER), {AMode, AGuid});
    if (!p->waitForStarted() || !p->waitForReadyRead(60000))
      return nullptr;
    // Only the first line is read; the helper keeps running, and holding whatever it took, until
    // StopHelper.
    ALine = p->readLine().trimmed();
    return p;
  }

  static bool StopHelper(QProcess &AProcess)
  {
    // The helper is stopped only by closing its input; success needs it to exit within 60 s with
    // code 0.
    AProcess.closeWriteChannel();
    return AProcess.waitForFinished(60000) && AProcess.exitCode() == 0;
  }

  // util-linux flock: exit 0 when it gets the exclusive lock at once.
  static int FlockProbe(const QString &AFile)
  {
    // -E 75 gives a busy lock its own exit code, so it cannot be taken for another failure of
    // flock.
    return TraloTest::RunProgram(QStringLiteral("flock"),
                                 {QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("75"), AFile,
                                  QStringLiteral("true")});
  }

  // A fresh braced upper-case GUID per test keeps lock files of earlier runs or tests out of the
  // way.
  static QString NewGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

private Q_SLOTS:
  void fileNames_data()
  {
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("expected");
    const QString id = QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}");
    QTest::newRow("upper") << id << id;
    // A lower-case GUID is accepted and normalised to upper case, so both spellings name the same
    // files.
    QTest::newRow("lower") << id.toLower() << id;
    // Anything other than a braced, non-null GUID is rejected, including names that could lead out
    // of the lock folder; an invalid lock then has empty file names.
    QTest::newRow("no braces") << id.mid(1, 36) << QString();
    QTest::newRow("path") << QStringLiteral("../../../etc/passwd") << QString();
    QTest::newRow("braced path") << QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2/../}") << QString();
    QTest::newRow("null guid") << QStringLiteral("{00000000-0000-0000-0000-000000000000}") << QString();
    QTest::newRow("empty") << QString() << QString();
  }

  void fileNames()
  {
    QFETCH(QString, guid);
    QFETCH(QString, expected);
    const TInstanceLock lock(guid);
    QCOMPARE(lock.Guid(), expected);
    QCOMPARE(lock.IsValid(), !expected.isEmpty());
    const QString folder = TraloTest::SandboxDir() + QLatin1String("/runtime/tralo");
    QCOMPARE(TInstanceLock::LockFolder(), folder);
    if (expected.isEmpty()) {
      QVERIFY(TInstanceLock::RunningFileName(guid).isEmpty());
      QVERIFY(TInstanceLock::SingleFileName(guid).isEmpty());
      // An invalid GUID reports not running instead of probing some other file.
      QVERIFY(!TInstanceLock::IsRunning(guid));
    } else {
      QCOMPARE(TInstanceLock::RunningFileName(guid), folder + QLatin1String("/tralo-") + expected + QLatin1String(".running"));
      QCOMPARE(TInstanceLock::SingleFileName(guid), folder + QLatin1String("/tralo-") + expected + QLatin1String(".single"));
    }
  }

  void invalidLockFails()
  {
    TInstanceLock lock(QStringLiteral("not a guid"));
    QVERIFY(!lock.HoldRunning());
    QVERIFY(!lock.TryTakeSingle());
  }

  void runningSeenFromOtherProcess()
  {
    const QString guid = NewGuid();
    QVERIFY(!TInstanceLock::IsRunning(guid)); // no file yet
    QByteArray line;
    auto holder = StartHelper(QStringLiteral("hold-running"), guid, line);
    QVERIFY(holder);
    QCOMPARE(line, QByteArray("ready"));
    const QString file = TInstanceLock::RunningFileName(guid);
    QVERIFY(TInstanceLock::IsRunning(guid));
    // A QUuid and a lower-case string normalise to the same file, so both see the helper's lock.
    QVERIFY(TInstanceLock::IsRunning(QUuid::fromString(guid)));
    QVERIFY(TInstanceLock::IsRunning(guid.toLower()));
    // Exit 75 shows the helper's lock keeps an exclusive flock out.
    QCOMPARE(FlockProbe(file), 75);
    // A probe does not disturb the holder, so it stays seen as running.
    QVERIFY(TInstanceLock::IsRunning(guid));
    QVERIFY(StopHelper(*holder));
    // Once the helper has exited, neither IsRunning nor flock sees its lock any more.
    QVERIFY(!TInstanceLock::IsRunning(guid));
    QCOMPARE(FlockProbe(file), 0);
  }

  void killedHolderReleases()
  {
    const QString guid = NewGuid();
    QByteArray line;
    auto holder = StartHelper(QStringLiteral("hold-running"), guid, line);
    QVERIFY(holder);
    QVERIFY(TInstanceLock::IsRunning(guid));
    // A killed holder cannot release anything itself; the lock goes when the process ends and its
    // descriptors close.
    holder->kill();
    QVERIFY(holder->waitForFinished(60000));
    QVERIFY(!TInstanceLock::IsRunning(guid));
    QCOMPARE(FlockProbe(TInstanceLock::RunningFileName(guid)), 0);
  }

  void runningIsShared()
  {
    const QString guid = NewGuid();
    TInstanceLock own(guid);
    // This process and two helpers all hold the running lock at once, which shows it is shared.
    QVERIFY(own.HoldRunning());
    QByteArray a, b;
    auto first = StartHelper(QStringLiteral("hold-running"), guid, a);
    auto second = StartHelper(QStringLiteral("hold-running"), guid, b);
    QVERIFY(first && second);
    QCOMPARE(a, QByteArray("ready"));
    QCOMPARE(b, QByteArray("ready"));
    QByteArray out;
    // The is-running check from a fresh process sees the lock from outside.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("is-running"), guid}, &out), 0);
    QCOMPARE(out.trimmed(), QByteArray("1"));
    QVERIFY(StopHelper(*first));
    QVERIFY(StopHelper(*second));
    QVERIFY(TInstanceLock::IsRunning(guid)); // we still hold it
    own.ReleaseRunning();
    QVERIFY(!TInstanceLock::IsRunning(guid));
  }

  void singleInstance()
  {
    const QString guid = NewGuid();
    TInstanceLock own(guid);
    QVERIFY(own.HoldRunning());
    QVERIFY(own.TryTakeSingle());
    QVERIFY(own.TryTakeSingle()); // holding it already
    QByteArray line;
    auto second = StartHelper(QStringLiteral("take-single"), guid, line);
    QVERIFY(second);
    // A second process is refused with busy while this one holds single.
    QCOMPARE(line, QByteArray("busy"));
    QVERIFY(StopHelper(*second));
    QCOMPARE(FlockProbe(TInstanceLock::SingleFileName(guid)), 75);
    own.ReleaseSingle();
    auto third = StartHelper(QStringLiteral("take-single"), guid, line);
    QVERIFY(third);
    QCOMPARE(line, QByteArray("single"));
    // Once the helper holds single, this process cannot take it until the helper exits.
    QVERIFY(!own.TryTakeSingle());
    QVERIFY(StopHelper(*third));
    QVERIFY(own.TryTakeSingle());
  }

  void childDoesNotInherit()
  {
    const QString guid = NewGuid();
    auto own = std::make_unique<TInstanceLock>(guid);
    QVERIFY(own->HoldRunning());
    QVERIFY(own->TryTakeSingle());
    // A child that outlives our locks; it would keep them if it inherited
    // the descriptors.
    QProcess child;
    // The child starts while both locks are held and outlives their release below.
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(child.waitForStarted());
    own.reset();
    // Both results are taken before the child is killed, so they show the state while it was still
    // alive.
    const bool running = TInstanceLock::IsRunning(guid);
    const int single = FlockProbe(TInstanceLock::SingleFileName(guid));
    child.kill();
    child.waitForFinished();
    QVERIFY(!running);
    QCOMPARE(single, 0);
  }

  // Held exclusively: no instance may start meanwhile (a shared lock is
  // refused, HoldRunning waits), and none may run when it is taken.
  void heldExclusively()
  {
    const QString guid = NewGuid();
    const QString file = TInstanceLock::RunningFileName(guid);
    QVERIFY(!QFile::exists(file));
    TInstanceLock own(guid);
    // The running file does not exist before this call, so taking the exclusive lock creates it.
    QVERIFY(own.TryHoldRunningExclusive());
    QVERIFY(QFile::exists(file));
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                             QStringLiteral("-E"), QStringLiteral("75"), file,
                                                             QStringLiteral("true")}),
             75);
    // The helper must block in HoldRunning while the exclusive lock is held, so it prints nothing
    // yet.
    auto waiting = std::make_unique<QProcess>();
    waiting->start(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("hold-running"), guid});
    QVERIFY(waiting->waitForStarted());
    QCOMPARE(waiting->bytesAvailable(), qint64(0));
    own.ReleaseRunning();
    // Releasing the exclusive lock lets the waiting helper take its shared lock and print ready.
    QVERIFY(waiting->waitForReadyRead(60000));
    QCOMPARE(waiting->readLine().trimmed(), QByteArray("ready"));
    // Now an instance runs: no exclusive lock.
    QVERIFY(!own.TryHoldRunningExclusive());
    QVERIFY(StopHelper(*waiting));
    QVERIFY(own.TryHoldRunningExclusive());
    own.ReleaseRunning();
    // An invalid GUID cannot take the exclusive lock either.
    QVERIFY(!TInstanceLock(QStringLiteral("kein GUID")).TryHoldRunningExclusive());
  }

  // Another user's lock folder: probed and locked, never created in.
  void otherLockFolder()
  {
    const QString guid = NewGuid();
    const QString other = TraloTest::SandboxFolder(QStringLiteral("other-user-locks"));
    const QString file = other + QStringLiteral("/tralo-") + guid + QStringLiteral(".running");
    TInstanceLock probe(guid);
    // The other folder has no lock file yet: probing reports not running, and the exclusive lock
    // there succeeds without creating the file.
    QVERIFY(!TInstanceLock::IsRunningIn(other, guid));
    QVERIFY(probe.TryHoldRunningExclusive(other));
    QVERIFY(!QFile::exists(file));
    QProcess holder;
    QVERIFY(TraloTest::WriteFile(file, QByteArray()));
    // The shell becomes sleep and keeps the descriptor: killing it releases
    // the lock (flock's own child would outlive it).
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\"; flock -s 9; exec sleep 600"), file});
    QVERIFY(holder.waitForStarted());
    // Polled because the shell takes the lock some time after it starts; the lower-case GUID still
    // finds the upper-case file name.
    QTRY_VERIFY_WITH_TIMEOUT(TInstanceLock::IsRunningIn(other, guid.toLower()), 60000);
    QVERIFY(!TInstanceLock::IsRunning(guid)); // the own folder knows nothing of it
    // The outside shared lock keeps the exclusive lock out of the other folder as well.
    QVERIFY(!probe.TryHoldRunningExclusive(other));
    holder.kill();
    holder.waitForFinished();
    // The flock program that took the lock shares the descriptor until it
    // has exited itself, which a loaded machine may delay.
    QTRY_VERIFY_WITH_TIMEOUT(!TInstanceLock::IsRunningIn(other, guid), 60000);
    QVERIFY(probe.TryHoldRunningExclusive(other));
    // A path-like GUID is rejected there too, before any file is looked at.
    QVERIFY(!TInstanceLock::IsRunningIn(other, QStringLiteral("../x")));
  }

  // Pipes, links, another user's files and a folder anyone may write where
  // lock files are looked for: no lock operation waits for them, follows
  // them or takes them for a running instance. Each runs in the helper,
  // which must end within 30 s, so a regression fails instead of hanging.
  void strangeLockFiles_data()
  {
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("kind");
    // Each kind is tried in the own lock folder and in another one; the rows with another owner
    // need root for chown, so they exist only then.
    for (const bool own : {true, false}) {
      const char *place = own ? "own folder" : "other folder";
      QTest::addRow("%s, pipe", place) << own << "pipe";
      QTest::addRow("%s, link to a file", place) << own << "link";
      QTest::addRow("%s, link to nothing", place) << own << "dangling";
      if (::geteuid() == 0)
        QTest::addRow("%s, another user's file", place) << own << "foreign";
    }
    // The world-writable case is tried only in another folder.
    QTest::newRow("other folder anyone may write") << false << "open folder";
  }

  void strangeLockFiles()
  {
    QFETCH(bool, own);
    QFETCH(QString, kind);
    const QString guid = NewGuid();
    // A random name gives each other-folder row a folder of its own.
    const QString folder = own ? TInstanceLock::LockFolder()
                               : TraloTest::SandboxFolder(QStringLiteral("strange-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), kind == QLatin1String("open folder") ? 0777 : 0700), 0);
    // The victim is what the links point at; only the link row writes it, so the dangling row's
    // links lead nowhere.
    const QString victim = TraloTest::NewSandboxFile(QStringLiteral("strange-victims"), guid);
    if (kind == QLatin1String("link"))
      QVERIFY(TraloTest::WriteFile(victim, "fremde Datei"));
    // The running and the single file get the same strange kind, so every probe meets it.
    for (const char *suffix : {".running", ".single"}) {
      const QString file = folder + QStringLiteral("/tralo-") + guid + QLatin1String(suffix);
      if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
      } else if (kind == QLatin1String("link") || kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(victim, file));
      } else {
        QVERIFY(TraloTest::WriteFile(file, QByteArray()));
        if (kind == QLatin1String("foreign"))
          QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
      }
    }
    // A real instance holds the lock in the folder anyone may write: it is
    // not believed, and not locked either.
    QProcess holder;
    if (kind == QLatin1String("open folder")) {
      holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\"; flock -s 9; echo held; exec sleep 600"),
                                          folder + QStringLiteral("/tralo-") + guid + QStringLiteral(".running")});
      // Waiting for held makes sure the outside lock is in place before the helper probes.
      QVERIFY(holder.waitForReadyRead(30000));
    }
    QByteArray out;
    // A dash selects the own folder, where the expected output shows four results instead of the
    // two for another folder.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_OS_TEST_HELPER),
                                   {QStringLiteral("lock-probes"), own ? QStringLiteral("-") : folder, guid}, &out,
                                   nullptr, {}, 30000),
             0);
    // Every result must be 0: nothing counts as running, and no lock is taken on any of these
    // files.
    QCOMPARE(out.trimmed(), own ? QByteArray("running=0 exclusive=0 hold=0 single=0") : QByteArray("running=0 exclusive=0"));
    if (kind == QLatin1String("link")) {
      // The link's target keeps its content and stays unlocked, so the link was not followed.
      QCOMPARE(TraloTest::ReadFile(victim), QByteArray("fremde Datei"));
      QCOMPARE(FlockProbe(victim), 0);
    }
    if (kind == QLatin1String("dangling"))
      QVERIFY(!QFileInfo::exists(victim));
    holder.kill();
    holder.waitForFinished();
    // The own lock folder is shared with every other test, so the strange files are removed before
    // the next row.
    for (const char *suffix : {".running", ".single"})
      QFile::remove(folder + QStringLiteral("/tralo-") + guid + QLatin1String(suffix));
    if (own)
      QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }

  void lockFolderIsPrivate()
  {
    TInstanceLock lock(NewGuid());
    QVERIFY(lock.HoldRunning());
    // HoldRunning makes the lock folder; group and others must have no access to it at all.
    const QFile::Permissions p = QFile::permissions(TInstanceLock::LockFolder());
    QCOMPARE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                  QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
  }
};

TRALO_TEST(InstanceLock)
#include "tst_InstanceLock.moc"
