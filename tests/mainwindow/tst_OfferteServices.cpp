// The framework behind the window's service hooks: the resource file the
// build writes beside the program holds a quick-help text for every page,
// the window's resource database lives from FormCreate to FormDestroy, and
// the update check asks the web service and leaves the updater waiting for
// the program's end.
#include "tests/mainwindow/OfferteTestSupport.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwAppResourceFile.h"
#include "framework/ubfwMessages.h"
#include "documents/ubfwPrintSystem.h"
#include "documents/ubfwReportDatabase.h"
#include "mainwindow/uOfferteServices.h"
#include "tests/fixtures/WebServiceFixture.h"
#include "tests/framework/UpdatesTestSupport.h"

#include <QSet>
#include <QSignalSpy>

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
    const QString File = QStringLiteral(TRALO_CALCULATION_QRES);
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
  // waiting for the end and closes the window, No does neither.
  void UpdateCheckAgainstTheService_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("waiting");
    QTest::newRow("Yes") << int(mrYes) << true;
    QTest::newRow("No") << int(mrNo) << false;
  }
  void UpdateCheckAgainstTheService()
  {
    QFETCH(int, answer);
    QFETCH(bool, waiting);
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
    QCOMPARE(Web.Requests().size(), 1);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(TTraloUpdates::StartAfterClosePending(), waiting);
    QCOMPARE(Close.size(), waiting ? 1 : 0);
    QVERIFY(bfwApplication().Options().RegistryCurrent()->GetOption(2, 4)->AsFloat() > 0);
    // Checked just now: the next start asks nobody.
    C.UpdateCheckTimer();
    QCOMPARE(Web.Requests().size(), 1);
    // No updater beside the test program: nothing starts, the wait ends.
    TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), QString());
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
  }
};

TRALO_TEST(OfferteServices)
#include "tst_OfferteServices.moc"
