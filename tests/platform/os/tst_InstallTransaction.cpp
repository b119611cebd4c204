#include "TraloTest.h"
#include "platform/os/osInstallTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

// The install transaction on its own: what it refuses before it touches
// the folder, the modes it keeps, and what the recovery leaves alone.
class InstallTransaction : public QObject
{
  Q_OBJECT

  static QString NewTarget(const QString &AName)
  {
    const QString folder = TraloTest::SandboxFolder(QStringLiteral("install-") + AName);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
  }

  static int Mode(const QString &AFile)
  {
    struct stat st{};
    return ::stat(QFile::encodeName(AFile).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }

  static QStringList Stagings(const QString &ATarget)
  {
    return QDir(ATarget).entryList({QStringLiteral(".tralo-update-*")}, QDir::AllEntries | QDir::Hidden);
  }

private Q_SLOTS:
  void cleanup() { TInstallTransaction::SetSwapHook({}); }

  // Checked before anything moves: the folder stays as it was and the
  // staging folder goes.
  void refusedBeforeTouching_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure");
    QTest::newRow("a folder where a file goes") << "folder for file" << int(ifConflict);
    QTest::newRow("a file where a folder goes") << "file for folder" << int(ifConflict);
    QTest::newRow("a link among the new files") << "link" << int(ifEntry);
    QTest::newRow("a pipe among the new files") << "fifo" << int(ifEntry);
  }

  void refusedBeforeTouching()
  {
    QFETCH(QString, kind);
    QFETCH(int, failure);
    const QString target = NewTarget(QStringLiteral("refused"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/a.txt"), "alt a"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/z.txt"), "alt z"));
    if (kind == QLatin1String("folder for file"))
      QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/m.txt/drin"), "im Weg"));
    if (kind == QLatin1String("file for folder"))
      QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/m"), "im Weg"));
    const QMap<QString, QString> before = TraloTest::FolderHashes(target);
    {
      TInstallTransaction install(target);
      QVERIFY(install.Begin());
      const QString fresh = install.NewFolder();
      QVERIFY(TraloTest::WriteFile(fresh + QStringLiteral("/a.txt"), "neu a"));
      QVERIFY(TraloTest::WriteFile(fresh + QStringLiteral("/z.txt"), "neu z"));
      if (kind == QLatin1String("folder for file"))
        QVERIFY(TraloTest::WriteFile(fresh + QStringLiteral("/m.txt"), "neu m"));
      if (kind == QLatin1String("file for folder"))
        QVERIFY(TraloTest::WriteFile(fresh + QStringLiteral("/m/x"), "neu x"));
      if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), fresh + QStringLiteral("/m")));
      if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(fresh + QStringLiteral("/m")).constData(), 0600), 0);
      QVERIFY(!install.Commit());
      QCOMPARE(int(install.Failure()), failure);
      QMap<QString, QString> now = TraloTest::FolderHashes(target);
      const QString staging = QFileInfo(install.StagingFolder()).fileName();
      now.removeIf([&staging](const auto &AEntry) { return AEntry.key().startsWith(staging); });
      QCOMPARE(now, before);
    }
    QCOMPARE(TraloTest::FolderHashes(target), before);
  }

  // A replaced file keeps its mode; a new one keeps the mode it came with;
  // folders the install makes are there afterwards.
  void modesAndNewFolders()
  {
    const QString target = NewTarget(QStringLiteral("modes"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/prog"), "alt"));
    QCOMPARE(::chmod(QFile::encodeName(target + QStringLiteral("/prog")).constData(), 0750), 0);
    TInstallTransaction install(target);
    QVERIFY(install.Begin());
    QVERIFY(TraloTest::WriteFile(install.NewFolder() + QStringLiteral("/prog"), "neu"));
    QVERIFY(TraloTest::WriteFile(install.NewFolder() + QStringLiteral("/a/b/daten"), "daten"));
    QCOMPARE(::chmod(QFile::encodeName(install.NewFolder() + QStringLiteral("/a/b/daten")).constData(), 0604), 0);
    QVERIFY(install.Commit());
    QCOMPARE(TraloTest::ReadFile(target + QStringLiteral("/prog")), QByteArray("neu"));
    QCOMPARE(Mode(target + QStringLiteral("/prog")), 0750);
    QCOMPARE(TraloTest::ReadFile(target + QStringLiteral("/a/b/daten")), QByteArray("daten"));
    QCOMPARE(Mode(target + QStringLiteral("/a/b/daten")), 0604);
  }

  // A failure after new folders were made removes them again with the rest.
  void failureRemovesNewFolders()
  {
    const QString target = NewTarget(QStringLiteral("newfolders"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/z.txt"), "alt"));
    const QMap<QString, QString> before = TraloTest::FolderHashes(target);
    {
      TInstallTransaction install(target);
      QVERIFY(install.Begin());
      QVERIFY(TraloTest::WriteFile(install.NewFolder() + QStringLiteral("/a/b/c.txt"), "neu"));
      QVERIFY(TraloTest::WriteFile(install.NewFolder() + QStringLiteral("/z.txt"), "neu"));
      TInstallTransaction::SetSwapHook([](int AIndex, const QString &) { return AIndex != 1; });
      QVERIFY(!install.Commit());
      QCOMPARE(int(install.Failure()), int(ifSwap));
    }
    QCOMPARE(TraloTest::FolderHashes(target), before);
  }

  // The recovery touches only staging folders that nobody holds and whose
  // journal it can read; what it leaves, which may hold a half install, it
  // names.
  void recoveryLeavesWhatItMustNotTouch()
  {
    const QString target = NewTarget(QStringLiteral("recovery"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/a.txt"), "alt"));
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/../outside.txt"), "draussen"));

    // Held by a running install.
    auto running = std::make_unique<TInstallTransaction>(target);
    QVERIFY(running->Begin());
    QVERIFY(TraloTest::WriteFile(running->NewFolder() + QStringLiteral("/a.txt"), "neu"));
    QCOMPARE(RecoverInterruptedInstalls(target).Finished, 0);
    QCOMPARE(Stagings(target).size(), 1);
    running.reset();
    QCOMPARE(Stagings(target), QStringList());

    // Killed while unpacking: no journal, nothing was swapped.
    QVERIFY(TraloTest::WriteFile(target + QStringLiteral("/.tralo-update-1-aaaaaa/new/a.txt"), "neu"));
    // A journal that names a path outside its folder, and one that is no journal.
    const QString outside = target + QStringLiteral("/.tralo-update-2-bbbbbb");
    QVERIFY(TraloTest::WriteFile(outside + QStringLiteral("/journal"),
                                 "tralo-install 1\nstate swapping\nfile 0 ../outside.txt\nend\n"));
    QVERIFY(TraloTest::WriteFile(outside + QStringLiteral("/old/x"), "x"));
    const QString garbage = target + QStringLiteral("/.tralo-update-3-cccccc");
    QVERIFY(TraloTest::WriteFile(garbage + QStringLiteral("/journal"), "tralo-install 1\nstate swa"));
    // A link that looks like a staging folder.
    QVERIFY(QFile::link(TraloTest::SandboxDir(), target + QStringLiteral("/.tralo-update-4-dddddd")));

    const TInstallRecovery Recovery = RecoverInterruptedInstalls(target);
    QCOMPARE(Recovery.Finished, 1);
    QCOMPARE(Recovery.Interrupted, (QStringList{outside, garbage}));
    QCOMPARE(Stagings(target), (QStringList{QStringLiteral(".tralo-update-2-bbbbbb"), QStringLiteral(".tralo-update-3-cccccc"),
                                            QStringLiteral(".tralo-update-4-dddddd")}));
    QCOMPARE(TraloTest::ReadFile(target + QStringLiteral("/../outside.txt")), QByteArray("draussen"));
    QCOMPARE(TraloTest::ReadFile(target + QStringLiteral("/a.txt")), QByteArray("alt"));
    QVERIFY(QFileInfo(TraloTest::SandboxDir()).isDir());
    if (::geteuid() == 0) {
      // Another user's staging folder stays for that user; only a journal
      // that says it stopped midway, or one that cannot be read, counts as
      // interrupted.
      const QString foreign = target + QStringLiteral("/.tralo-update-5-eeeeee");
      QVERIFY(QDir().mkpath(foreign + QStringLiteral("/new")));
      QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
      const QString journal = foreign + QStringLiteral("/journal");
      const QList<QPair<QByteArray, bool>> States{
          {QByteArray(), false},
          {"tralo-install 1\nstate committed\nfile 1 a.txt\nend\n", false},
          {"tralo-install 1\nstate swapping\nfile 1 a.txt\nend\n", true},
          {"tralo-install 1\nstate swa", true}};
      for (const auto &[Text, Interrupted] : States) {
        QFile::remove(journal);
        if (!Text.isEmpty())
          QVERIFY(TraloTest::WriteFile(journal, Text));
        const TInstallRecovery Foreign = RecoverInterruptedInstalls(target);
        QCOMPARE(Foreign.Finished, 0);
        QCOMPARE(Foreign.Interrupted.contains(foreign), Interrupted);
        QVERIFY(QFileInfo::exists(journal) == !Text.isEmpty());
      }
      // A pipe in place of the journal neither hangs nor passes.
      QFile::remove(journal);
      QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0644), 0);
      QVERIFY(RecoverInterruptedInstalls(target).Interrupted.contains(foreign));
      QVERIFY(QFileInfo::exists(foreign));
    }
  }
};

TRALO_TEST(InstallTransaction)
#include "tst_InstallTransaction.moc"
