// The version check against the test web service, and the start of the
// update program (a script that logs its arguments) from a program folder
// whose path holds a blank and a double quote.
#include "TraloTest.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwInternet.h"
#include "platform/rtl/rtlDateTime.h"
#include "tests/fixtures/WebServiceFixture.h"
#include "tests/framework/UpdatesTestSupport.h"

#include <QDir>
#include <QTcpServer>

using namespace UpdatesTest;

namespace {

// Reads an option of the application's current registry by category and key. The rows below use
// 2-5 as the switch that turns checking off, and 2-4 as the time of the last check.
TbfwOptionValue *UserOption(int ACategory, int AKey)
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(ACategory, AKey);
}

// Listening on port 0 lets the system pick a free loopback port. The server closes when S is
// destroyed on return, so a connection to the returned port is refused.
int ClosedPort()
{
  QTcpServer S;
  S.listen(QHostAddress::LocalHost, 0);
  return S.serverPort();
}

// What Python's own XML parser reads from a posted body: root, children,
// their texts and the declared encoding.
QString ParsedByPython(const QString &AFile)
{
  // Reads the raw bytes, takes the encoding from the XML declaration with a regular expression,
  // parses with ElementTree and prints the encoding, the root tag and each child as tag=text,
  // joined by '|'.
  const QString Script = QStringLiteral(
      "import re, sys, xml.etree.ElementTree as ET\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "enc = re.match(rb'<\\?xml[^>]*encoding=\"([^\"]+)\"', data)\n"
      "root = ET.fromstring(data)\n"
      "print('|'.join([enc.group(1).decode() if enc else '', root.tag] +\n"
      "               [c.tag + '=' + (c.text or '') for c in root]))\n");
  QByteArray Out, Err;
  // The script runs through -c, and the body file becomes sys.argv[1].
  const int Rc = TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), Script, AFile}, &Out, &Err);
  // On a non-zero exit, the returned text carries the error output, so a failed comparison shows
  // why.
  return Rc == 0 ? QString::fromUtf8(Out).trimmed() : QStringLiteral("python3 failed: ") + QString::fromUtf8(Err);
}

} // namespace

class TraloUpdates : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // Keeps requests to the local web service away from any proxy set in the environment.
    qputenv("no_proxy", "127.0.0.1,localhost");
    FillIdentity();
    QVERIFY(FWeb.Start());
    // The file holds 99999, which an external-entity answer points to. The "external entity" row
    // expects 0, so this content must never be read as a build number.
    FEntityFile = TraloTest::SandboxFolder(QStringLiteral("entity")) + QStringLiteral("/build.txt");
    QVERIFY(TraloTest::WriteFile(FEntityFile, "99999"));
  }

  // Runs before every slot. It restores the program folder with the update program, because
  // ExistsUpdateApplication switches to one without it.
  void init() { QVERIFY(UseProgramFolder(true)); }

  // Removes the folder made by the "hive cannot be written" row. rmdir removes only an empty
  // folder and does nothing if the folder is missing.
  void cleanup() { QDir().rmdir(LockPath()); }

  // Each row: the options before, the service's answer, then the result,
  // whether a request went out and whether option 2-4 took the time.
  void CheckNewVersion_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("off");
    QTest::addColumn<double>("daysAgo"); // below 0: never checked
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("readOnlyHive");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("stored");
    const double Minute = 1.0 / 1440.0;
    // When 2-5 is on, the result is -3 and no request goes out, even when the check is forced.
    QTest::newRow("2-5 on") << "build-20000" << true << -1.0 << false << false << -3 << false << false;
    QTest::newRow("2-5 on, forced") << "build-20000" << true << -1.0 << true << false << -3 << false << false;
    // A check two days ago gives -2 without a request, but forcing the check sends one.
    QTest::newRow("2 days ago") << "build-20000" << false << 2.0 << false << false << -2 << false << false;
    QTest::newRow("2 days ago, forced") << "build-20000" << false << 2.0 << true << false << 20000 << true << true;
    // The limit is three days: one minute short gives -2, and one minute over sends a request.
    QTest::newRow("3 days less 1 minute ago") << "build-20000" << false << 3.0 - Minute << false << false << -2
                                              << false << false;
    QTest::newRow("3 days and 1 minute ago") << "build-20000" << false << 3.0 + Minute << false << false << 20000
                                             << true << true;
    // The answer is compared with the current build 10122 that the request carries. Only a higher
    // build is returned; an equal or lower one gives 0.
    QTest::newRow("build above") << "build-10123" << false << -1.0 << false << false << 10123 << true << true;
    QTest::newRow("build equal") << "build-10122" << false << -1.0 << false << false << 0 << true << true;
    QTest::newRow("build below") << "build-10121" << false << -1.0 << false << false << 0 << true << true;
    // A build number that needs more than 32 bits counts as no newer build.
    QTest::newRow("build beyond 32 bits") << "build-4294967296" << false << -1.0 << false << false << 0 << true
                                          << true;
    QTest::newRow("build no number") << "build-zwanzig" << false << -1.0 << false << false << 0 << true << true;
    QTest::newRow("not XML") << "notxml" << false << -1.0 << false << false << 0 << true << true;
    QTest::newRow("empty") << "empty" << false << -1.0 << false << false << 0 << true << true;
    QTest::newRow("404") << "404" << false << -1.0 << false << false << 0 << true << true;
    // A closed port or a missing endpoint sends no request, yet the time of the check is still
    // stored.
    QTest::newRow("closed port") << "closed" << false << -1.0 << false << false << 0 << false << true;
    QTest::newRow("no endpoint") << "" << false << -1.0 << false << false << 0 << false << true;
    QTest::newRow("external entity") << "entity" << false << -1.0 << false << false << 0 << true << true;
    // The option store cannot be written, so the result is -1: the request is sent, but the time
    // stays at Old.
    QTest::newRow("hive cannot be written") << "build-20000" << false << 5.0 << false << true << -1 << true
                                            << false;
  }
  void CheckNewVersion()
  {
    QFETCH(QString, mode);
    QFETCH(bool, off);
    QFETCH(double, daysAgo);
    QFETCH(bool, force);
    QFETCH(bool, readOnlyHive);
    QFETCH(int, result);
    QFETCH(bool, requested);
    QFETCH(bool, stored);

    if (mode.isEmpty())
      SetEndpoint(QString());
    else if (mode == QLatin1String("closed"))
      SetEndpoint(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()));
    else if (mode == QLatin1String("entity"))
      SetEndpoint(FWeb.EntityBaseURL(FEntityFile));
    else
      SetEndpoint(FWeb.BaseURL(mode));
    UserOption(2, 5)->SetAsBoolean(off);
    // Now() counts in days, as the one-minute step of 1/1440 shows. Old is 0.0 for a row that was
    // never checked.
    const double Old = daysAgo < 0 ? 0.0 : Now() - daysAgo;
    // "Never checked" is stored as an empty value. It reads back as 0.0, which the comparison with
    // Old relies on.
    if (daysAgo < 0)
      UserOption(2, 4)->SetValue(QVariant());
    else
      UserOption(2, 4)->SetAsFloat(Old);
    if (readOnlyHive) {
      // Any lock file is removed first so that a folder can take its path.
      QFile::remove(LockPath());
      QVERIFY(QDir().mkpath(LockPath()));
    }
    // Only requests made from here on belong to this row, because the fixture keeps every request
    // across all slots.
    const int Before = FWeb.Requests().size();

    // Start and End enclose the call, so a stored time must lie between them.
    const double Start = Now();
    QCOMPARE(TTraloUpdates::CheckNewVersion(force), result);
    const double End = Now();

    const double Last = UserOption(2, 4)->AsFloat();
    // On failure, the stored time is printed with eight decimals.
    if (stored)
      QVERIFY2(Last >= Start && Last <= End, qPrintable(QString::number(Last, 'f', 8)));
    else
      QCOMPARE(Last, Old);
    const QList<TWebServiceRequest> R = FWeb.Requests().mid(Before);
    QCOMPARE(R.size(), requested ? 1 : 0);
    if (!requested)
      return;
    QCOMPARE(R[0].Method, QStringLiteral("POST"));
    QVERIFY2(R[0].Path.endsWith(QStringLiteral("/ws.dll/checkversion")), qPrintable(R[0].Path));
    QCOMPARE(R[0].ContentType, QStringLiteral("text/xml; charset=ISO-8859-1"));
    // An independent parser must read the encoding, the root checkversion and the children module,
    // product and currentbuild, in that order.
    QCOMPARE(ParsedByPython(R[0].BodyFile), QStringLiteral("ISO-8859-1|checkversion|module=%1|product=%2|"
                                                           "currentbuild=10122")
                                                .arg(kModuleID, kProductID));
  }

  // The start-up check gets the same answers without waiting for them. A
  // service that trickles is given up at the deadline, one that sends
  // without end or announces too much at the size limit: no newer build,
  // the time stored, the reason in the debug channel and nowhere else.
  void CheckNewVersionAsync_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<QString>("reason"); // how the debug line starts; empty: none
    // Rows that do not test the deadline use the one the check normally applies.
    const int Usual = TTraloUpdates::CheckLimits.DeadlineMs;
    QTest::newRow("build above") << "build-10123" << 10123 << Usual << QString();
    QTest::newRow("build equal") << "build-10122" << 0 << Usual << QString();
    QTest::newRow("not XML") << "notxml" << 0 << Usual << QString();
    // Unlike "not XML", a 404 writes a debug line.
    QTest::newRow("404") << "404" << 0 << Usual << QStringLiteral("Versionsprüfung: ");
    // One byte every two seconds cannot finish before a 1.5 s deadline.
    QTest::newRow("one byte every 2 s, 1.5 s deadline")
        << "trickle-2000" << 0 << 1500 << QStringLiteral("Versionsprüfung: Die Übertragung hat ihre Frist von 1500 ms");
    QTest::newRow("without end")
        << "endless" << 0 << Usual << QStringLiteral("Versionsprüfung: Die Antwort ist länger als die erlaubten 16384");
    QTest::newRow("800 MB announced")
        << "huge" << 0 << Usual << QStringLiteral("Versionsprüfung: Die Antwort kündigt 800000000 Bytes an");
  }
  void CheckNewVersionAsync()
  {
    QFETCH(QString, mode);
    QFETCH(int, result);
    QFETCH(int, deadline);
    QFETCH(QString, reason);
    SetEndpoint(FWeb.BaseURL(mode));
    UserOption(2, 5)->SetAsBoolean(false);
    UserOption(2, 4)->SetValue(QVariant());
    // Check.Lines gathers the debug lines that reason is matched against below.
    TShortCheck Check(deadline);
    const QStringList &Lines = Check.Lines;

    QObject Context;
    bool Called = false;
    int Result = 0;
    TTraloUpdates::CheckNewVersionAsync(false, &Context, [&](int ABuild) {
      Called = true;
      Result = ABuild;
    });
    // The callback has not run when the call returns. QTRY then processes events for up to 20 s
    // until the callback runs.
    QVERIFY(!Called);
    QTRY_VERIFY_WITH_TIMEOUT(Called, 20000);
    QCOMPARE(Result, result);
    // The time of the check is stored in every row, including those that fail.
    QVERIFY(UserOption(2, 4)->AsFloat() > 0);
    if (reason.isEmpty()) {
      QVERIFY2(Lines.isEmpty(), qPrintable(Lines.join(QLatin1Char('\n'))));
    } else {
      QCOMPARE(Lines.size(), 1);
      QVERIFY2(Lines[0].startsWith(reason), qPrintable(Lines[0]));
    }
    // Checked just now: the next one answers at once, without a request.
    const int Before = FWeb.Requests().size();
    Called = false;
    TTraloUpdates::CheckNewVersionAsync(false, &Context, [&](int ABuild) {
      Called = true;
      Result = ABuild;
    });
    QVERIFY(Called);
    // The second call runs its callback before it returns, with -2, because the last check was
    // just now.
    QCOMPARE(Result, -2);
    QCOMPARE(FWeb.Requests().size(), Before);
  }

  // In a process of its own: an answer without end, or one that announces
  // 800 MB, leaves the check small.
  void CheckStaysSmall_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::newRow("without end") << "endless";
    QTest::newRow("800 MB announced") << "huge";
  }
  void CheckStaysSmall()
  {
    QFETCH(QString, mode);
    // The probe runs in a separate process, so that its peak memory can be measured on its own.
    const TraloTest::TChildRun Run = TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE),
                                                            {QStringLiteral("versioncheck"), FWeb.BaseURL(mode)});
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    QCOMPARE(QString::fromUtf8(Run.Out).trimmed(), QStringLiteral("ok 0"));
    // The peak must stay under 100 MB even when 800 MB are announced.
    QVERIFY2(Run.PeakKB < 100 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));
  }

  void ExistsUpdateApplication()
  {
    QVERIFY(TTraloUpdates::ExistsUpdateApplication());
    QCOMPARE(TTraloUpdates::UpdateApplicationFilename(), ProgramFolder() + QStringLiteral("/TraloUpdates"));
    // With the program folder that has no update program, it is not found and cannot be started.
    QVERIFY(UseProgramFolder(false));
    QVERIFY(!TTraloUpdates::ExistsUpdateApplication());
    QVERIFY(!TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), QString()));
  }

  // The arguments arrive one by one, the program's path whole, blank and
  // double quote included.
  void StartNow_data()
  {
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("arguments");
    // The program's path always comes last, as a /start= argument.
    const QString Start = QStringLiteral("/start=") + ProgramFile();
    QTest::newRow("no product") << QString() << QString() << QStringList{Start};
    // The product goes in first, as a /r= argument.
    QTest::newRow("product") << QString() << "{F0958804-24C0-48DA-A179-EF0EA803AE91}"
                             << QStringList{QStringLiteral("/r={F0958804-24C0-48DA-A179-EF0EA803AE91}"), Start};
    // The parameter string is split into words, and the quoted part stays one argument.
    QTest::newRow("parameters split as a shell would") << "-x \"a b\" c" << QString()
                                                       << QStringList{"-x", "a b", "c", Start};
  }
  void StartNow()
  {
    QFETCH(QString, parameter);
    QFETCH(QString, product);
    QFETCH(QStringList, arguments);
    QVERIFY(TTraloUpdates::StartUpdateApplication(sumRunNow, parameter, product));
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
    // QTRY waits until the logging script has written one run.
    QTRY_COMPARE(LoggedRuns(UpdaterLog()).size(), 1);
    QCOMPARE(LoggedRuns(UpdaterLog()).first(), arguments);
  }

  // Nothing starts before the shut-down; then the updater starts once,
  // and a restart asked for in the same run stays for afterwards.
  void StartAfterClose()
  {
    // A logging script under the program's own name records the restart, so the restart can be
    // observed.
    QVERIFY(WriteLoggingScript(QStringLiteral("TraloCalculation"), QStringLiteral("restart.log")));
    QFile::remove(ProgramFolder() + QStringLiteral("/restart.log"));
    // With sumRunAndClose, the start is only marked as pending.
    QVERIFY(TTraloUpdates::StartUpdateApplication(sumRunAndClose, QString(), kProductID));
    QVERIFY(TTraloUpdates::StartAfterClosePending());
    TbfwWindows::RestartMySelfAfterClose(QStringLiteral("-m"));
    // The wait gives any started program time to write its log, so a missing log shows that
    // nothing started.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(UpdaterLog()));

    // The pending start runs here and is then cleared. The restart asked for before it remains
    // requested.
    TTraloUpdates::StartUpdateApplicationAfterClose();
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
    QVERIFY(TbfwWindows::RestartRequested());
    QTRY_COMPARE(LoggedRuns(UpdaterLog()).size(), 1);
    QCOMPARE(LoggedRuns(UpdaterLog()).first(),
             (QStringList{QStringLiteral("/r=") + kProductID, QStringLiteral("/start=") + ProgramFile()}));
    TTraloUpdates::StartUpdateApplicationAfterClose();
    TbfwWindows::RunRestartIfRequested();
    QTRY_COMPARE(LoggedRuns(ProgramFolder() + QStringLiteral("/restart.log")).size(), 1);
    // The restart receives /restart first, then the argument it was asked for.
    QCOMPARE(LoggedRuns(ProgramFolder() + QStringLiteral("/restart.log")).first(),
             (QStringList{QStringLiteral("/restart"), QStringLiteral("-m")}));
    QTest::qWait(300);
    QCOMPARE(LoggedRuns(UpdaterLog()).size(), 1);
  }

  // The list form passes each argument on as it stands, blanks and all.
  void RestartWithArgumentList()
  {
    QVERIFY(WriteLoggingScript(QStringLiteral("TraloCalculation"), QStringLiteral("restart-list.log")));
    const QString Log = ProgramFolder() + QStringLiteral("/restart-list.log");
    QFile::remove(Log);
    TbfwWindows::RestartMySelfAfterClose(QStringList{QStringLiteral("/x=ein Wert"), QStringLiteral("\"a\"")});
    QVERIFY(TbfwWindows::RestartRequested());
    TbfwWindows::RunRestartIfRequested();
    // Running the restart clears the request.
    QVERIFY(!TbfwWindows::RestartRequested());
    QTRY_COMPARE(LoggedRuns(Log).size(), 1);
    QCOMPARE(LoggedRuns(Log).first(),
             (QStringList{QStringLiteral("/restart"), QStringLiteral("/x=ein Wert"), QStringLiteral("\"a\"")}));
  }

  // A start at once clears a start that waited for the end.
  void StartNowClearsWaitingStart()
  {
    // Its result is not checked; this call only leaves a start pending.
    TTraloUpdates::StartUpdateApplication(sumRunAndClose, QString(), QString());
    QVERIFY(TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), QString()));
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
    TTraloUpdates::StartUpdateApplicationAfterClose();
    QTRY_COMPARE(LoggedRuns(UpdaterLog()).size(), 1);
    // The wait gives a second updater time to log, if the pending start had survived.
    QTest::qWait(300);
    QCOMPARE(LoggedRuns(UpdaterLog()).size(), 1);
  }

private:
  // A folder where the hive's lock file belongs: no write can take the lock.
  static QString LockPath() { return TRegistry::RootFileName(HKEY_CURRENT_USER) + QStringLiteral(".lock"); }

  // Started once in initTestCase and kept across slots. Its request list grows, which is why slots
  // count from a Before value.
  TWebServiceFixture FWeb;
  QString FEntityFile;
};

TRALO_TEST(TraloUpdates)
#include "tst_TraloUpdates.moc"
