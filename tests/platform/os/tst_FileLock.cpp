// The lock on a side file, judged from another process by the flock program
// (util-linux): changing the mode in place, and the note a holder leaves in
// the file for those that find it locked.
#include "platform/os/osFileLock.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>
#include <QTest>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// 0 when another process could take the lock in that mode right now, 1 when not.
int OtherProcessLocks(const QString &AFile, bool AExclusive)
{
  return TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"),
                                                          AExclusive ? QStringLiteral("-x") : QStringLiteral("-s"),
                                                          AFile, QStringLiteral("true")});
}

} // namespace

class FileLock : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void ChangeMode()
  {
    const QString f = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("a.lock"));
    TFileLock lock;
    QVERIFY(!lock.Change(LOCK_EX)); // nothing held
    QVERIFY(lock.Lock(f, LOCK_SH | LOCK_NB, true));
    QCOMPARE(OtherProcessLocks(f, false), 0);
    QCOMPARE(OtherProcessLocks(f, true), 1);
    QVERIFY(lock.Change(LOCK_EX | LOCK_NB));
    QCOMPARE(OtherProcessLocks(f, false), 1);
    QVERIFY(lock.Change(LOCK_SH | LOCK_NB));
    QCOMPARE(OtherProcessLocks(f, false), 0);
    QCOMPARE(OtherProcessLocks(f, true), 1);
    lock.Release();
    QCOMPARE(OtherProcessLocks(f, true), 0);
  }

  void NoteForOthers()
  {
    const QString f = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("b.lock"));
    TFileLock lock;
    QVERIFY(!lock.SetContent("x")); // nothing held
    QVERIFY(lock.Lock(f, LOCK_EX | LOCK_NB, true));
    QVERIFY(lock.SetContent("upgrade\n"));
    QCOMPARE(TFileLock::Content(f), QByteArray("upgrade\n"));
    QCOMPARE(TraloTest::ReadFile(f), QByteArray("upgrade\n"));
    QVERIFY(lock.SetContent("a"));
    QCOMPARE(TFileLock::Content(f), QByteArray("a"));
    QCOMPARE(TFileLock::Content(f, 0), QByteArray());
    QVERIFY(lock.SetContent({}));
    QCOMPARE(QFile(f).size(), 0);
    // A lock file is never read through a link.
    const QString link = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("link.lock"));
    const QString target = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("target"));
    QVERIFY(TraloTest::WriteFile(target, "upgrade\n"));
    QVERIFY(QFile::link(target, link));
    QCOMPARE(TFileLock::Content(link), QByteArray());
    QCOMPARE(TFileLock::Content(f + QStringLiteral(".missing")), QByteArray());
  }

  // A pipe where a lock file belongs (a database's side lock, say) neither
  // blocks the open nor counts as a lock; a link is not followed. Run in the
  // helper, which must end within 30 s.
  void StrangeFiles_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link") << "link";
  }

  void StrangeFiles()
  {
    QFETCH(QString, kind);
    const QString f = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("strange.lock"));
    const QString target = TraloTest::NewSandboxFile(QStringLiteral("filelock"), QStringLiteral("strange-target"));
    QVERIFY(TraloTest::WriteFile(target, "unberührt"));
    if (kind == QLatin1String("pipe"))
      QCOMPARE(::mkfifo(QFile::encodeName(f).constData(), 0600), 0);
    else
      QVERIFY(QFile::link(target, f));
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(TraloTest::Path(TRALO_OS_TEST_HELPER), {QStringLiteral("lock-file"), f}, &out, nullptr,
                                   {}, 30000),
             0);
    QCOMPARE(out.trimmed(), QByteArray("locked=0 content="));
    QCOMPARE(TraloTest::ReadFile(target), QByteArray("unberührt"));
    QCOMPARE(OtherProcessLocks(target, true), 0);
    QFile::remove(f);
  }
};

TRALO_TEST(FileLock)
#include "tst_FileLock.moc"
