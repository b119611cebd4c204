// The updater's small helpers: file stream with byte strings, temporary
// files and the delay that keeps events flowing.
#include "framework/TempFile.h"
#include "framework/divrtns.h"

#include "tests/testmain/TraloTest.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>
#include <thread>

class FileHelpers : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // `WriteString` writes at most the given count and stops early at the string's terminator, so
  // "XY" with 10 writes two bytes. A count of 0 writes nothing and still succeeds. `ReadString`
  // returns false when fewer bytes remain than asked for, yet hands back what it read ("cXY").
  void fileStreamStrings()
  {
    const QString name = TraloTest::NewSandboxFile(QStringLiteral("helpers"), QStringLiteral("stream.bin"));
    {
      TSFileStream s(name, QIODevice::WriteOnly);
      QCOMPARE(s.FileName(), name);
      QVERIFY(s.WriteString("abcdef", 3));
      QVERIFY(s.WriteString("XY", 10));
      QVERIFY(s.WriteString("ignored", 0));
    }
    QCOMPARE(TraloTest::ReadFile(name), QByteArray("abcXY"));
    TSFileStream s(name, QIODevice::ReadOnly);
    QByteArray got;
    QVERIFY(s.ReadString(got, 2));
    QCOMPARE(got, QByteArray("ab"));
    QVERIFY(!s.ReadString(got, 10));
    QCOMPARE(got, QByteArray("cXY"));
    // Opening a missing file for reading raises `EFOpenError`.
    QVERIFY_THROWS_EXCEPTION(EFOpenError, TSFileStream(name + QStringLiteral(".missing"), QIODevice::ReadOnly));
  }

  void tempFiles()
  {
    const QString dir = TTempFile::GetTempDir();
    QVERIFY(dir.endsWith(QLatin1Char('/')));
    QVERIFY(QFileInfo(dir).isDir());
    const QString a = TTempFile::GetTempFileName(QStringLiteral("upd"));
    // A prefix with a parent step still lands in the temp folder, as the loop below checks.
    const QString b = TTempFile::GetTempFileName(QStringLiteral("../upd"));
    QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
    for (const QString &f : {a, b}) {
      const QFileInfo fi(f);
      QCOMPARE(fi.absolutePath() + QLatin1Char('/'), dir);
      QVERIFY(fi.fileName().contains(QLatin1String("upd")));
      QCOMPARE(fi.size(), 0);
      struct stat st{};
      QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
      // Each temp file is created at once, empty and readable only by its owner (0600).
      QCOMPARE(int(st.st_mode & 0777), 0600);
    }
  }

  void delayProcessesEvents()
  {
    bool posted = false;
    QTimer::singleShot(0, this, [&] { posted = true; });
    // `Delay(0)` runs the events already posted, so the zero timer fires.
    Delay(0);
    QVERIFY(posted);

    int fired = 0;
    QTimer::singleShot(10, this, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    Delay(60);
    QVERIFY(clock.elapsed() >= 59);
    // The 10 ms timer fires during the 60 ms wait, exactly once.
    QCOMPARE(fired, 1);
  }

  // A worker thread only waits; the main thread's events stay where they are.
  void delayOnWorkerThread()
  {
    bool posted = false;
    QTimer::singleShot(0, this, [&] { posted = true; });
    QElapsedTimer clock;
    clock.start();
    // Run on a worker, `Delay` only sleeps; it does not run the main thread's events.
    std::thread worker([] { Delay(30); });
    worker.join();
    QVERIFY(clock.elapsed() >= 29);
    QVERIFY(!posted);
    Delay(0);
    QVERIFY(posted);
  }
};

TRALO_TEST(FileHelpers)
#include "tst_FileHelpers.moc"
