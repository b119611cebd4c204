// The framework behind the window's service hooks: the resource file the
// build writes beside the program holds a quick-help text for every page,
// the window's resource database lives from FormCreate to FormDestroy, and
// the update check asks the web service and leaves the updater waiting for
// the program's end.
#include "tests/mainwindow/OfferteTestSupport.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "mainwindow/uOfferteServices.h"
#include "tests/fixtures/WebServiceFixture.h"
#include "tests/framework/UpdatesTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

using namespace OfferteTest;

class OfferteServices : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    qputenv("no_proxy", "127.0.0.1,localhost");
    OfferteTest::FillIdentity();
    bfwApplication().Info().Version.Build = 10122;
  }

  // sqlite3 lists the eleven quick-help rows, one per page's GUID.
  void BuiltResourceFileHoldsQuickHelp()
  {
    const QString File = TraloTest::Path(TRALO_CALCULATION_QRES);
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT count(*) FROM tResource WHERE resCategory = 1;")),
             QStringLiteral("11"));
    const QStringList Listed =
        Sqlite3Value(File, QStringLiteral("SELECT resGID FROM tResource WHERE resCategory = 1 "
                                          "AND typeof(resDataRichText) = 'blob' AND length(resDataRichText) > 100 "
                                          "AND resLCID = 2055;"))
            .split(QLatin1Char('\n'));
    QSet<QString> Pages;
    for (int Page = pgiLeer; Page < pgiCount; ++Page)
      Pages << OffertePageQuickHelpGUID(Page);
    QCOMPARE(QSet<QString>(Listed.begin(), Listed.end()), Pages);

    TbfwAppResourceFile Res(File, false, true);
    QVERIFY(Res.Active());
    for (const QString &GID : Pages) {
      QVERIFY2(Res.LocateItem(QUuid(GID)), qPrintable(GID));
      const QString Html = QString::fromUtf8(Res.DataRichText());
      QVERIFY2(Html.startsWith(QStringLiteral("<html>")) && Html.contains(QStringLiteral("<h3>")), qPrintable(Html));
    }
  }

  void ResourceDatabaseLivesWithTheWindow()
  {
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    TOfferteFrameworkServices S;
    QCOMPARE(S.ResourceFilename, TbfwAppResourceFile::GetStandardFilename());
    S.ResourceFilename = TraloTest::NewSandboxFile(QStringLiteral("programm"), QStringLiteral("TraloCalculation.qres"));
    S.Install(C);
    QVERIFY(C.Services.CheckNewVersion);
    QVERIFY(C.Services.StartUpdater);
    QVERIFY(!S.ResourceFile());
    C.FormCreate();
    QVERIFY(S.ResourceFile());
    QVERIFY(S.ResourceFile()->Active());
    // The print system reads the store beside the program.
    QCOMPARE(bfwPrintSystem().ReportDatabaseFilename(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/") + TbfwReportDatabase::GetStandardFilename());
    C.FormDestroy();
    QVERIFY(!S.ResourceFile());
    // Created when missing, with its table.
    QCOMPARE(Sqlite3Value(S.ResourceFilename, QStringLiteral("SELECT count(*) FROM tResource;")), QStringLiteral("0"));
  }

  // The window's check asks the test service; Yes leaves the updater
  // waiting for the end and closes the window, No does neither. Without an
  // updater beside the program Yes says so and the window stays.
  void UpdateCheckAgainstTheService_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("updater");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Yes") << int(mrYes) << true << true;
    QTest::newRow("No") << int(mrNo) << true << false;
    QTest::newRow("Yes, no updater") << int(mrYes) << false << false;
  }
  void UpdateCheckAgainstTheService()
  {
    QFETCH(int, answer);
    QFETCH(bool, updater);
    QFETCH(bool, closes);
    const QString Program = TraloTest::SandboxFolder(QStringLiteral("programm-%1").arg(QTest::currentDataTag())) +
                            QStringLiteral("/TraloCalculation");
    if (updater) {
      QFile Fake(QFileInfo(Program).dir().filePath(QStringLiteral("TraloUpdates")));
      QVERIFY(Fake.open(QIODevice::WriteOnly));
      Fake.write("#!/bin/sh\nexit 0\n");
      Fake.close();
      QVERIFY(Fake.setPermissions(Fake.permissions() | QFileDevice::ExeOwner));
    }
    const QString Before = TbfwWindows::GetMyFilename();
    TbfwWindows::SetMyFilename(Program);
    const auto Restore = qScopeGuard([&Before] { TbfwWindows::SetMyFilename(Before); });
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UpdatesTest::SetEndpoint(Web.BaseURL(QStringLiteral("build-10200")));
    bfwApplication().Options().RegistryCurrent()->GetOption(2, 4)->SetValue(QVariant());
    bfwApplication().Options().RegistryCurrent()->GetOption(2, 5)->SetAsBoolean(false);
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    TOfferteFrameworkServices S;
    S.Install(C);
    QSignalSpy Close(&C, &TOfferteController::CloseRequested);
    C.UpdateCheckTimer();
    QTRY_COMPARE(Messages.Questions.size(), answer == mrYes && !updater ? 2 : 1);
    QCOMPARE(Web.Requests().size(), 1);
    if (Messages.Questions.size() == 2)
      QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Tralo Updates konnte nicht gestartet werden."));
    QCOMPARE(TTraloUpdates::StartAfterClosePending(), answer == mrYes);
    QCOMPARE(Close.size(), closes ? 1 : 0);
    QVERIFY(bfwApplication().Options().RegistryCurrent()->GetOption(2, 4)->AsFloat() > 0);
    // Checked just now: the next start asks nobody.
    C.UpdateCheckTimer();
    QCOMPARE(Web.Requests().size(), 1);
    // Clears the wait (a present fake updater just exits).
    TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), QString());
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
  }

  // A service that sends one byte every two seconds: the check returns to
  // the window at once, the window's timers go on while it waits, and the
  // deadline ends it quietly, the reason in the debug channel. A window
  // gone meanwhile hears nothing.
  void UpdateCheckLeavesTheWindowRunning()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UpdatesTest::SetEndpoint(Web.BaseURL(QStringLiteral("trickle-2000")));
    TbfwOptionValue *Last = bfwApplication().Options().RegistryCurrent()->GetOption(2, 4);
    bfwApplication().Options().RegistryCurrent()->GetOption(2, 5)->SetAsBoolean(false);
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteFrameworkServices S;
    Last->SetValue(QVariant());
    int Ticks = 0;
    QTimer Tick;
    connect(&Tick, &QTimer::timeout, [&Ticks] { ++Ticks; });
    Tick.start(50);
    {
      UpdatesTest::TShortCheck Check(3000);
      TOfferteController C(&UI);
      S.Install(C);
      C.UpdateCheckTimer();
      // Back at once: the check is still on its way.
      QCOMPARE(Last->AsFloat(), 0.0);
      const int Before = Ticks;
      QTRY_VERIFY_WITH_TIMEOUT(Last->AsFloat() > 0, 20000);
      QVERIFY(Ticks > Before);
      QVERIFY(Messages.Questions.isEmpty());
      QCOMPARE(Web.Requests().size(), 1);
      QCOMPARE(Check.Lines.size(), 1);
      QVERIFY2(Check.Lines[0].startsWith(QStringLiteral("Versionsprüfung: Die Übertragung hat ihre Frist")),
               qPrintable(Check.Lines[0]));
    }

    // The window closes while the check waits: nothing is asked afterwards.
    Last->SetValue(QVariant());
    UpdatesTest::SetEndpoint(Web.BaseURL(QStringLiteral("trickle-10")));
    {
      TOfferteController C(&UI);
      S.Install(C);
      C.UpdateCheckTimer();
    }
    // Its transfer ends (the answer names build 99999) and goes.
    QTRY_VERIFY(bfwInternet().findChildren<TbfwInternetTransfer *>().isEmpty());
    QVERIFY(Messages.Questions.isEmpty());
  }
};

TRALO_TEST(OfferteServices)
#include "tst_OfferteServices.moc"
