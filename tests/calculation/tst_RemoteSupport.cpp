// Starting the remote-support program: fake programs (scripts that log
// their arguments) in a program folder whose path holds a blank and a
// double quote, the setting in the per-user and per-machine hives, and
// links caught by a URL handler instead of a browser.
#include "tests/framework/UpdatesTestSupport.h"

#include "calculation/uRemoteSupport.h"
#include "framework/uTraloUpdates.h"
#include "framework/ubfwMessages.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

using namespace UpdatesTest;

namespace {

QString RemoteLog() { return ProgramFolder() + QStringLiteral("/remote.log"); }

void SetSetting(const QString &AValue)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
  if (AValue.isEmpty())
    Reg.DeleteValue(RemoteSupportSettingName());
  else
    Reg.WriteString(RemoteSupportSettingName(), AValue);
}

void SetMachineSetting(const QString &AValue)
{
  QFile::remove(TRegistry::RootFileName(HKEY_LOCAL_MACHINE));
  if (AValue.isEmpty())
    return;
  const QString Key = bfwApplication().RegistryKeyPath().mid(1);
  const QJsonObject Value{{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("data"), AValue}};
  const QJsonObject Keys{{Key, QJsonObject{{RemoteSupportSettingName(), Value}}}};
  QVERIFY(TraloTest::WriteFile(TRegistry::RootFileName(HKEY_LOCAL_MACHINE),
                               QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("tralo-registry")},
                                                         {QStringLiteral("version"), 1},
                                                         {QStringLiteral("keys"), Keys}})
                                   .toJson()));
}

QString Said(const TbfwRecordingMessageHandler &AMessages)
{
  QStringList Lines;
  for (const TbfwQuestion &Q : AMessages.Questions)
    Lines << QString(Q.Instruction + QLatin1Char(' ') + Q.Content).trimmed();
  return Lines.join(QLatin1Char('\n'));
}

} // namespace

class RemoteSupport : public QObject
{
  Q_OBJECT

public Q_SLOTS:
  void Caught(const QUrl &AUrl) { FUrls << AUrl.toString(); }

private Q_SLOTS:
  void initTestCase()
  {
    FillIdentity();
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Caught");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Caught");
  }
  void cleanupTestCase()
  {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TbfwWindows::SetMyFilename(QString());
    SetSetting(QString());
    SetMachineSetting(QString());
  }
  void init()
  {
    FUrls.clear();
    SetSetting(QString());
    SetMachineSetting(QString());
    QVERIFY(UseProgramFolder(false));
    QFile::remove(RemoteLog());
    QFile::remove(RemoteSupportFilename());
  }

  // Beside the program: started without arguments, nothing said.
  void programPresent()
  {
    QVERIFY(WriteLoggingScript(QStringLiteral("TraloRemoteSupport"), QStringLiteral("remote.log")));
    TbfwRecordingMessageHandler Messages;
    QVERIFY(StartRemoteSupport(true));
    QTRY_COMPARE_WITH_TIMEOUT(LoggedRuns(RemoteLog()).size(), 1, 30000);
    QCOMPARE(LoggedRuns(RemoteLog()).first(), QStringList());
    QVERIFY(Messages.Questions.isEmpty());
  }

  // Missing: one warning, then the updater offers the remote-support product.
  void programMissingStartsUpdater()
  {
    QVERIFY(UseProgramFolder(true));
    TbfwRecordingMessageHandler Messages;
    QVERIFY(StartRemoteSupport(true));
    QCOMPARE(Said(Messages), QStringLiteral("Die Fernwartungssoftware kann nicht gefunden werden. Tralo Updates wird "
                                            "gestartet, um die Fernwartungssoftware zu installieren."));
    QCOMPARE(Messages.Questions.first().DlgType, mtWarning);
    QTRY_COMPARE_WITH_TIMEOUT(LoggedRuns(UpdaterLog()).size(), 1, 30000);
    QCOMPARE(LoggedRuns(UpdaterLog()).first(),
             (QStringList{QStringLiteral("/r={F0958804-24C0-48DA-A179-EF0EA803AE91}"),
                          QStringLiteral("/start=") + ProgramFile()}));
  }

  // Without messages a missing program starts nothing at all.
  void silentWhenMissing()
  {
    QVERIFY(UseProgramFolder(true));
    TbfwRecordingMessageHandler Messages;
    QVERIFY(!StartRemoteSupport(false));
    QVERIFY(Messages.Questions.isEmpty());
    QVERIFY(!QFile::exists(UpdaterLog()));
  }

  // Neither the program nor the updater: the warning would promise a start
  // that cannot happen, so the error names where it looked.
  void allMissing()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(!StartRemoteSupport(true));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().DlgType, mtError);
    const QString Text = Said(Messages);
    QVERIFY2(Text.startsWith(QStringLiteral("Die Fernwartungssoftware kann nicht gefunden werden.")), qPrintable(Text));
    QVERIFY2(Text.contains(RemoteSupportFilename()), qPrintable(Text));
    QVERIFY2(Text.contains(TTraloUpdates::UpdateApplicationFilename()), qPrintable(Text));
  }

  // A file that is there but cannot run counts as missing.
  void notExecutable()
  {
    QVERIFY(TraloTest::WriteFile(RemoteSupportFilename(), "#!/bin/sh\n"));
    QFile::setPermissions(RemoteSupportFilename(), QFile::ReadOwner | QFile::WriteOwner);
    TbfwRecordingMessageHandler Messages;
    QVERIFY(!StartRemoteSupport(true));
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().DlgType, mtError);
  }

  // The setting as a command: split like a shell would, run without one;
  // the user's value wins over the machine's.
  void settingAsCommand()
  {
    QVERIFY(WriteLoggingScript(QStringLiteral("Hilfe"), QStringLiteral("remote.log")));
    QVERIFY(WriteLoggingScript(QStringLiteral("TraloRemoteSupport"), QStringLiteral("beside.log")));
    const QString Script = ProgramFolder() + QStringLiteral("/Hilfe");
    QString Quoted = Script;
    Quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    SetMachineSetting(QStringLiteral("/nicht/da"));
    SetSetting(QLatin1Char('"') + Quoted + QStringLiteral("\" --id \"Tralo Kunde; rm -rf x\" $HOME"));
    TbfwRecordingMessageHandler Messages;
    QVERIFY(StartRemoteSupport(true));
    QTRY_COMPARE_WITH_TIMEOUT(LoggedRuns(RemoteLog()).size(), 1, 30000);
    QCOMPARE(LoggedRuns(RemoteLog()).first(),
             (QStringList{QStringLiteral("--id"), QStringLiteral("Tralo Kunde; rm -rf x"), QStringLiteral("$HOME")}));
    QVERIFY(Messages.Questions.isEmpty());
    QVERIFY(!QFile::exists(ProgramFolder() + QStringLiteral("/beside.log")));
  }

  // A link goes to the browser; only the machine sets it here.
  void settingAsLink()
  {
    SetMachineSetting(QStringLiteral(" https://support.example/sitzung?id=1 "));
    TbfwRecordingMessageHandler Messages;
    QVERIFY(StartRemoteSupport(true));
    QCOMPARE(FUrls, QStringList{QStringLiteral("https://support.example/sitzung?id=1")});
    QVERIFY(Messages.Questions.isEmpty());
  }

  // A setting that does not start gives the error naming it; no updater.
  void settingFails_data()
  {
    QTest::addColumn<QString>("setting");
    QTest::newRow("Programm fehlt") << QStringLiteral("/nicht/da/fernwartung --x");
    QTest::newRow("nur Anführungszeichen") << QStringLiteral("\"\"");
  }
  void settingFails()
  {
    QFETCH(QString, setting);
    QVERIFY(UseProgramFolder(true));
    SetSetting(setting);
    {
      TbfwRecordingMessageHandler Messages;
      QVERIFY(!StartRemoteSupport(true));
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().DlgType, mtError);
      QVERIFY2(Said(Messages).contains(setting), qPrintable(Said(Messages)));
    }
    TbfwRecordingMessageHandler Silent;
    QVERIFY(!StartRemoteSupport(false));
    QVERIFY(Silent.Questions.isEmpty());
    QVERIFY(!QFile::exists(UpdaterLog()));
  }

private:
  QStringList FUrls;
};

TRALO_TEST(RemoteSupport)
#include "tst_RemoteSupport.moc"
