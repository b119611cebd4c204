// Second process for the updater's tests:
//   updaterTestHelper /outputpath=FOLDER PREFIX N
//     prints "ready", waits for a line on stdin, then registers the modules
//     PREFIX-0 .. PREFIX-(N-1) with the builds 1000 .. 1000+N-1.
//   updaterTestHelper settings PORT KEY
//     the update service on 127.0.0.1:PORT over plain http (switched on)
//     and the public key KEY (base64), in this user's registry.
//   updaterTestHelper install PROGRAM TARGET [--kill-at=N] [--runtime-root=DIR]
//                     [--after-check=COMMAND]
//     the updater's check and installation run as PROGRAM into TARGET,
//     in the environment the program keeps at its start; prints "message
//     <text>" for every message and "row <title> <Aktion> <Fehler>" for
//     every module row. With --kill-at the process kills itself (SIGKILL)
//     when the install reaches that point of its swap; --runtime-root names
//     where the users' runtime folders are; --after-check runs COMMAND with
//     the archive's name, and waits for it, once a download's signature
//     held and before it is unpacked.
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osInstallTransaction.h"
#include "platform/os/osRegistry.h"
#include "updater/uTraloInstallation.h"
#include "updater/uTrustedEnvironment.h"
#include "updater/uUpdaterController.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstdio>

namespace {

void Say(const QString &AText)
{
  std::printf("%s\n", AText.toUtf8().constData());
  std::fflush(stdout);
}

int Settings(const QStringList &AArgs)
{
  SetTraloUpdatesIdentity();
  TRegistry Reg(HKEY_CURRENT_USER);
  if (!Reg.OpenKey(bfwApplication().RegistryKeyPath(), true))
    return 1;
  Reg.WriteString(QStringLiteral("updateserver-host"), QStringLiteral("127.0.0.1"));
  Reg.WriteInteger(QStringLiteral("updateserver-port"), AArgs.at(2).toInt());
  Reg.WriteString(QStringLiteral("updateserver-scheme"), QStringLiteral("http"));
  Reg.WriteInteger(QStringLiteral("UnverschluesselteVerbindung"), 1);
  Reg.WriteString(QStringLiteral("UpdatePublicKey"), AArgs.at(3));
  return 0;
}

int Install(const QStringList &AArgs)
{
  DropUntrustedEnvironment();
  TbfwWindows::SetCommandLine({AArgs.at(2), QStringLiteral("/outputpath=") + AArgs.at(3)});
  TbfwWindows::SetMyFilename(AArgs.at(2));
  SetTraloUpdatesIdentity();
  TUpdaterEnvironment Environment = TUpdaterEnvironment::FromCommandLine();
  for (const QString &Option : AArgs.mid(4)) {
    if (Option.startsWith(QLatin1String("--kill-at="))) {
      const int KillAt = Option.mid(10).toInt();
      TInstallTransaction::SetSwapHook([KillAt](int AIndex, const QString &) {
        if (AIndex == KillAt)
          std::raise(SIGKILL);
        return true;
      });
    } else if (Option.startsWith(QLatin1String("--runtime-root="))) {
      Environment.UserRuntimeRoot = Option.mid(15);
    } else if (Option.startsWith(QLatin1String("--after-check="))) {
      const QString Command = Option.mid(14);
      TUpdaterController::SetArchiveCheckedHook(
          [Command](const QString &AArchive) { QProcess::execute(Command, {AArchive}); });
    } else {
      return 2;
    }
  }
  TbfwRecordingMessageHandler Messages;
  TUpdaterController C(Environment);
  C.CheckForUpdates();
  C.InstallUpdates();
  for (const TbfwQuestion &Q : Messages.Questions)
    Say(QStringLiteral("message ") + Q.Content);
  TMemTable &Rows = C.qUpdates();
  for (Rows.First(); !Rows.Eof(); Rows.Next())
    if (Rows.FieldByName(QStringLiteral("FkTyp")).AsInteger() == 3)
      Say(QStringLiteral("row %1 %2 %3")
              .arg(Rows.FieldByName(QStringLiteral("Bezeichnung")).AsString())
              .arg(Rows.FieldByName(QStringLiteral("Aktion")).AsInteger())
              .arg(Rows.FieldByName(QStringLiteral("Fehler")).AsString()));
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() == 4 && a.at(1) == QLatin1String("settings"))
    return Settings(a);
  if (a.size() >= 4 && a.at(1) == QLatin1String("install"))
    return Install(a);
  TbfwWindows::SetCommandLine(app.arguments());
  if (a.size() != 4)
    return 2;
  TTraloInstallationXML reg;
  std::printf("ready\n");
  std::fflush(stdout);
  char buf[64];
  if (!std::fgets(buf, sizeof(buf), stdin))
    return 3;
  try {
    for (int i = 0; i < a.at(3).toInt(); ++i)
      reg.RegisterModule(a.at(2) + QLatin1Char('-') + QString::number(i), 1000 + i);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 4;
  }
  return 0;
}
