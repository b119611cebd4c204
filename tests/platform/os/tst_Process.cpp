/*
 * Runs the process helpers against real programs. A detached Python child reports its working
 * folder and its arguments through a JSON file. RunAndWait is checked for piped stdin, captured
 * stdout and stderr, the exit code, the working folder, a missing program and a time limit. All
 * paths lie in the test sandbox.
 */
#include "TraloTest.h"
#include "platform/os/osProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

class Process : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void detachedGetsArgumentsVerbatim()
  {
    // The blank in the folder name checks that the working folder reaches the child without being
    // split.
    const QString work = TraloTest::SandboxDir() + QLatin1String("/work dir");
    QDir().mkpath(work);
    const QString out = TraloTest::SandboxDir() + QLatin1String("/detached.json");
    const QString canary = TraloTest::SandboxDir() + QLatin1String("/canary");
    // Written under another name first, so a half-written file is never read.
    const QString script = QStringLiteral(
        "import json,os,sys\n"
        "open(sys.argv[1]+'.part','w').write(json.dumps([os.getcwd()]+sys.argv[2:]))\n"
        "os.rename(sys.argv[1]+'.part',sys.argv[1])\n");
    // Shell separators, command substitution, quotes, an empty string and non-ASCII text must all
    // arrive unchanged; if a shell ran any of them, the canary file would appear.
    const QStringList args{QStringLiteral("a b"), QStringLiteral("; touch ") + canary,
                           QStringLiteral("$(touch ") + canary + QLatin1Char(')'),
                           QStringLiteral("'\"`"), QString(), QStringLiteral("Größe")};
    qint64 pid = 0;
    QVERIFY(StartDetached(TraloTest::Python3(), QStringList{QStringLiteral("-c"), script, out} + args, work, &pid));
    QVERIFY(pid > 0);
    // The detached child is not waited for, so the test polls for up to 60000 ms until the renamed
    // file shows up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 60000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonArray got = QJsonDocument::fromJson(f.readAll()).array();
    // There is one entry for the working folder plus one per argument, so a dropped empty argument
    // shows up as a size mismatch.
    QCOMPARE(got.size(), args.size() + 1);
    QCOMPARE(got.at(0).toString(), work);
    for (int i = 0; i < args.size(); ++i)
      QCOMPARE(got.at(i + 1).toString(), args.at(i));
    QVERIFY(!QFile::exists(canary));
  }

  void detachedMissingProgramFails()
  {
    QVERIFY(!StartDetached(TraloTest::SandboxDir() + QLatin1String("/no-such-program"), {}));
    QVERIFY(!StartDetached(QString(), {}));
  }

  void runAndWaitCapturesOutput()
  {
    const TProcessResult r = RunAndWait(
        TraloTest::Python3(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\nd=sys.stdin.read()\nsys.stdout.write(d.upper())\nsys.stderr.write('err')\nsys.exit(3)\n")},
        QString(), QByteArray("hallo welt"));
    QVERIFY(r.Started);
    QVERIFY(r.Finished);
    QVERIFY(!r.Crashed);
    // A non-zero exit still counts as finished and not crashed, and the 3 is passed through
    // unchanged.
    QCOMPARE(r.ExitCode, 3);
    QCOMPARE(r.StdOut, QByteArray("HALLO WELT"));
    QCOMPARE(r.StdErr, QByteArray("err"));
  }

  void runAndWaitInFolder()
  {
    const TProcessResult r = RunAndWait(QStringLiteral("pwd"), {}, TraloTest::SandboxDir());
    QVERIFY(r.Finished);
    QCOMPARE(r.ExitCode, 0);
    // pwd ends its output with a newline, hence the trim.
    QCOMPARE(QString::fromLocal8Bit(r.StdOut.trimmed()), TraloTest::SandboxDir());
  }

  void runAndWaitMissingProgram()
  {
    const TProcessResult r = RunAndWait(TraloTest::SandboxDir() + QLatin1String("/no-such-program"), {});
    QVERIFY(!r.Started);
    QVERIFY(!r.Finished);
    QVERIFY(!r.ErrorText.isEmpty());
  }

  void runAndWaitKillsOnTimeout()
  {
    // sleep 600 cannot end within the limit of 100 passed here, so the child is started but never
    // reported as finished.
    const TProcessResult r = RunAndWait(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), {}, 100);
    QVERIFY(r.Started);
    QVERIFY(!r.Finished);
  }
};

TRALO_TEST(Process)
#include "tst_Process.moc"
