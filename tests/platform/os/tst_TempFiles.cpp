/*
 * Tests the per-process temporary folder. TempFolder creates a private folder once, named after
 * the user, the process id and six random characters, and then keeps returning it. CreateTempFile
 * makes new, empty 0600 files in that folder from a cleaned prefix. Helper processes show that the
 * folder goes when its process ends, is locked while the process runs, and is left behind by a
 * killed process for RemoveStaleTempFolders, which spares live, locked and foreign entries. A
 * root-only case checks which TMPDIR folders are accepted.
 */
#include "TraloTest.h"
#include "platform/os/osTempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

class TempFiles : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void folderIsPrivate()
  {
    const QString folder = TempFolder();
    QVERIFY(!folder.isEmpty());
    // The folder is made once per process, and later calls reuse it.
    QCOMPARE(TempFolder(), folder);
    const QFileInfo info(folder);
    QVERIFY(info.isDir());
    QCOMPARE(info.absolutePath(), TraloTest::SandboxDir() + QLatin1String("/tmp"));
    const QRegularExpression name(QStringLiteral("^tralo-%1-%2-[A-Za-z0-9]{6}$").arg(::getuid()).arg(::getpid()));
    QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The permission bits, set-id and sticky bits included, must be exactly 0700.
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QByteArray out;
    // stat(1) cross-checks the mode as an outside program sees it.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %U"), folder}, &out), 0);
    QVERIFY2(out.startsWith("700 "), out.constData());
  }

  void filesAreNewAndExclusive()
  {
    const QString a = CreateTempFile(QStringLiteral("tra"));
    const QString b = CreateTempFile(QStringLiteral("tra"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(a != b);
    for (const QString &f : {a, b}) {
      const QFileInfo info(f);
      QVERIFY(info.isFile());
      QCOMPARE(info.size(), qint64(0));
      QCOMPARE(info.absolutePath(), TempFolder());
      QVERIFY(info.fileName().startsWith(QLatin1String("tra")));
      struct stat st{};
      QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
      // Files are readable and writable by the owner only.
      QCOMPARE(int(st.st_mode & 0777), 0600);
    }
  }

  void prefixCannotLeaveFolder_data()
  {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("start");
    // Slashes and blanks are dropped: ../../evil keeps its dots as ....evil, /etc/x becomes etcx,
    // a b;c becomes abc, and an empty prefix leaves only the random part.
    QTest::newRow("dots and slashes") << QStringLiteral("../../evil") << QStringLiteral("....evil");
    QTest::newRow("absolute") << QStringLiteral("/etc/x") << QStringLiteral("etcx");
    QTest::newRow("blanks") << QStringLiteral("a b;c") << QStringLiteral("abc");
    QTest::newRow("empty") << QString() << QString();
  }

  void prefixCannotLeaveFolder()
  {
    QFETCH(QString, prefix);
    QFETCH(QString, start);
    const QString f = CreateTempFile(prefix);
    QVERIFY(!f.isEmpty());
    const QFileInfo info(f);
    QCOMPARE(info.absolutePath(), TempFolder());
    QVERIFY(info.fileName().startsWith(start));
    // Six random characters follow the cleaned prefix, e.g. 8 + 6 = 14 for ....evil.
    QCOMPARE(info.fileName().size(), start.size() + 6);
  }

  void removedWhenProcessEnds()
  {
    QByteArray out;
    // The helper prints its folder and one file in it, then exits normally; both must be gone
    // afterwards.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("temp")}, &out), 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QString folder = QString::fromLocal8Bit(lines.at(0));
    const QString file = QString::fromLocal8Bit(lines.at(1));
    QVERIFY(!folder.isEmpty());
    // The helper's folder differs from this process's, since the name holds the process id.
    QVERIFY(folder != TempFolder());
    QVERIFY(file.startsWith(folder + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(folder));
  }

  // Held by its process: flock(1) cannot take the folder's lock.
  void folderIsHeld()
  {
    // Exit status 1 is what flock reports when -n cannot take the lock at once.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("flock"),
                                   {QStringLiteral("-n"), QStringLiteral("-x"), TempFolder(), QStringLiteral("true")}),
             1);
  }

  // A killed process cannot remove its folder; the next start does.
  void killedProcessLeavesFolderForTheNextStart()
  {
    QProcess p;
    p.start(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("temp-killed")});
    QVERIFY(p.waitForFinished(60000));
    // The helper dies by a signal, so its folder and file stay behind until cleanup.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QString folder = QString::fromLocal8Bit(lines.at(0));
    QVERIFY(QFileInfo(QString::fromLocal8Bit(lines.at(1))).isFile());
    // The count is checked as at least one, since other stale folders may also be present.
    QVERIFY(RemoveStaleTempFolders() >= 1);
    QVERIFY(!QFileInfo::exists(folder));
    // Cleanup leaves this process's own folder in place.
    QVERIFY(QFileInfo(TempFolder()).isDir());
  }

  // Kept: the folder of a running process, one whose lock a live process
  // holds although its own process is gone, and whatever is not such a
  // folder of this user. The folder of a dead process beside them goes.
  void liveHeldAndForeignFoldersStay()
  {
    const QDir base(TraloTest::SandboxDir() + QStringLiteral("/tmp"));
    const uint uid = ::getuid();
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted(30000));
    // The id of a process that has already ended gives folder names with a dead owner; kill(pid,
    // 0) confirms that no process has that id now.
    const qint64 dead = gone.processId();
    QVERIFY(gone.waitForFinished(30000));
    QVERIFY(::kill(pid_t(dead), 0) != 0);
    const QString prefix = QStringLiteral("tralo-%1-%2-").arg(uid).arg(dead);

    QProcess live;
    live.start(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("temp-hold")});
    QVERIFY(live.waitForReadyRead(60000));
    const QString liveFolder = QString::fromLocal8Bit(live.readLine().trimmed());
    QVERIFY(QFileInfo(liveFolder).isDir());

    const QString held = base.filePath(prefix + QStringLiteral("HeLd42"));
    QVERIFY(base.mkpath(held));
    QProcess holder;
    // flock -s holds a shared lock on the folder while cat waits on stdin; "echo ready" tells the
    // test the lock has been taken.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), held, QStringLiteral("-c"), QStringLiteral("echo ready; cat")});
    QVERIFY(holder.waitForReadyRead(60000));

    const QString stale = base.filePath(prefix + QStringLiteral("StAl3x"));
    QVERIFY(TraloTest::WriteFile(stale + QStringLiteral("/tralo4Xy9Zq"), QByteArray(4096, 'd')));
    // Names that are not the program's own, a file, another user's and a
    // link to a folder elsewhere.
    const QString elsewhere = TraloTest::SandboxFolder(QStringLiteral("temp-elsewhere"));
    QVERIFY(TraloTest::WriteFile(elsewhere + QStringLiteral("/keep.txt"), "keep"));
    // Each name breaks the pattern tralo-uid-pid-six characters: one has no pid, one lacks the pid
    // field, one has seven characters, one has another user id, and one starts with a capital T.
    const QStringList foreign{QStringLiteral("tralo-%1-notizen").arg(uid), QStringLiteral("tralo-%1-AbC123").arg(uid),
                              prefix + QStringLiteral("AbC1234"), QStringLiteral("tralo-%1-%2-AbC123").arg(uid + 1).arg(dead),
                              QStringLiteral("Tralo-%1-%2-AbC123").arg(uid).arg(dead)};
    for (const QString &f : foreign)
      QVERIFY(TraloTest::WriteFile(base.filePath(f) + QStringLiteral("/inhalt.txt"), "x"));
    const QString file = base.filePath(prefix + QStringLiteral("FiLe77"));
    QVERIFY(TraloTest::WriteFile(file, "x"));
    // The file and the link carry well-formed names but are not real folders, so cleanup must
    // leave them and must not follow the link.
    const QString link = base.filePath(prefix + QStringLiteral("LiNk99"));
    QVERIFY(QFile::link(elsewhere, link));

    RemoveStaleTempFolders();
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo(liveFolder).isDir());
    QVERIFY(QFileInfo(held).isDir());
    for (const QString &f : foreign)
      QVERIFY2(QFileInfo::exists(base.filePath(f) + QStringLiteral("/inhalt.txt")), qPrintable(f));
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TraloTest::ReadFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));

    // Once nobody holds it, the folder of the dead process goes too.
    holder.closeWriteChannel();
    // closeWriteChannel above ends cat, so flock exits and releases the shared lock.
    QVERIFY(holder.waitForFinished(60000));
    RemoveStaleTempFolders();
    QVERIFY(!QFileInfo::exists(held));
    QVERIFY(QFileInfo(liveFolder).isDir());
    // Closing the helper's stdin lets it exit, and its folder is removed as it ends.
    live.closeWriteChannel();
    QVERIFY(live.waitForFinished(60000));
    QVERIFY(!QFileInfo::exists(liveFolder));
  }

  // As root the folder lies only below a folder that no one else can
  // change: a TMPDIR of another user (as under "sudo -E"), one in a folder
  // of that user, or one anyone may write without the sticky bit, is passed
  // over for /tmp. The user here is nobody.
  void rootTakesOnlyRootsTmpdir_data()
  {
    QTest::addColumn<QString>("owners"); // the folder above TMPDIR and TMPDIR: "root" or "nobody"
    QTest::addColumn<int>("mode");        // TMPDIR's mode
    QTest::addColumn<bool>("taken");
    QTest::newRow("the user's TMPDIR") << "root nobody" << 0700 << false;
    QTest::newRow("root's folder in the user's") << "nobody root" << 0755 << false;
    QTest::newRow("root's, anyone may write") << "root root" << 0777 << false;
    QTest::newRow("root's, with the sticky bit") << "root root" << 01777 << true;
    QTest::newRow("root's") << "root root" << 0755 << true;
  }

  void rootTakesOnlyRootsTmpdir()
  {
    QFETCH(QString, owners);
    QFETCH(int, mode);
    QFETCH(bool, taken);
    if (::geteuid() != 0)
      QSKIP("needs root to give folders to another user");
    QTemporaryDir base(QStringLiteral("/tmp/tralo-tmpdir-XXXXXX"));
    QVERIFY(base.isValid());
    // The base from QTemporaryDir is set to 0755 and owned by root, so only the two folders below
    // it vary between rows.
    QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
    const QString above = base.path() + QStringLiteral("/above");
    const QString tmpdir = above + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmpdir));
    const QStringList who = owners.split(QLatin1Char(' '));
    const QStringList folders{above, tmpdir};
    for (int i = 0; i < 2; ++i) {
      // nobody is taken as uid and gid 65534, and root as 0.
      const uid_t id = who.at(i) == QLatin1String("nobody") ? 65534 : 0;
      QVERIFY(::chown(QFile::encodeName(folders.at(i)).constData(), id, id) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(tmpdir).constData(), mode_t(mode)) == 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpdir);
    p.setProcessEnvironment(env);
    p.start(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("temp")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString folder = QString::fromLocal8Bit(p.readAllStandardOutput().trimmed().split('\n').value(0));
    // When TMPDIR is refused, the folder is made in /tmp instead.
    QCOMPARE(QFileInfo(folder).absolutePath(), taken ? tmpdir : QStringLiteral("/tmp"));
    QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("tralo-0-")));
    // TMPDIR is empty afterwards either way, because the helper's folder is removed when it exits.
    QCOMPARE(QDir(tmpdir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }

  void removeAndRecreate()
  {
    const QString before = TempFolder();
    const QString f = CreateTempFile(QStringLiteral("x"));
    // RemoveTempFolder deletes the folder together with its files; the next TempFolder call
    // creates a fresh one.
    RemoveTempFolder();
    QVERIFY(!QFileInfo::exists(f));
    QVERIFY(!QFileInfo::exists(before));
    const QString after = TempFolder();
    QVERIFY(QFileInfo(after).isDir());
  }
};

TRALO_TEST(TempFiles)
#include "tst_TempFiles.moc"
