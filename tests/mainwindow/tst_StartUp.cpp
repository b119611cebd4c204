#include "TraloTest.h"

#include "platform/os/osInstanceLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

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
  AProcess.start(QStringLiteral(TRALO_CALCULATION_PROGRAM), AArgs);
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
    second.start(QStringLiteral(TRALO_CALCULATION_PROGRAM), QStringList{});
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
    extra.start(QStringLiteral(TRALO_CALCULATION_PROGRAM), QStringList{flag});
    QVERIFY(extra.waitForStarted(10000));
    QVERIFY(!extra.waitForFinished(1500));
    Stop(first);
    // The extra instance alone still marks the program as running.
    QVERIFY(LockedFromOutside());
    Stop(extra);
    QVERIFY(!LockedFromOutside());
  }

  // A normal start while only an "m" instance runs is a normal first instance.
  void NormalStartBesideMInstance()
  {
    QProcess extra;
    QVERIFY(StartProgram(extra, {QStringLiteral("-m")}));
    QProcess normal;
    normal.start(QStringLiteral(TRALO_CALCULATION_PROGRAM), QStringList{});
    QVERIFY(normal.waitForStarted(10000));
    QVERIFY(!normal.waitForFinished(1500));
    Stop(normal);
    Stop(extra);
  }
};

TRALO_TEST(StartUp)
#include "tst_StartUp.moc"
