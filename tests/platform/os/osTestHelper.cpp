// Second process for the platform/os tests. Modes:
//   hold-running GUID     hold the running lock, print "ready", wait for EOF
//   take-single GUID      print "single" and hold it until EOF, or "busy"
//   is-running GUID       print "1" or "0"
//   reg-write KEY PREFIX N  wait for a line on stdin, then write N DWORD
//                         values PREFIX-0..PREFIX-(N-1) to KEY of the user root
//   temp                  print the private temp folder and a new file in it
//   temp-killed           the same, then die by SIGKILL (nothing cleans up)
//   temp-hold             print the private temp folder, keep it until EOF
//   lock-probes FOLDER GUID  every lock operation on GUID's lock files and
//                         what it gave, as "name=0|1 ...": in the own lock
//                         folder when FOLDER is "-", else in FOLDER
//   lock-file PATH        lock PATH as the database lock does and read it,
//                         "locked=0|1 content=<bytes>"
#include "platform/os/osFileLock.h"
#include "platform/os/osInstanceLock.h"
#include "platform/os/osRegistry.h"
#include "platform/os/osTempFiles.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/file.h>

namespace {

void Say(const QString &AText)
{
  std::printf("%s\n", qPrintable(AText));
  std::fflush(stdout);
}

void WaitForEof()
{
  char buf[256];
  while (std::fgets(buf, sizeof(buf), stdin))
    ;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 2)
    return 2;
  const QString mode = a.at(1);
  if (mode == QLatin1String("hold-running") && a.size() == 3) {
    TInstanceLock lock(a.at(2));
    if (!lock.HoldRunning())
      return 3;
    Say(QStringLiteral("ready"));
    WaitForEof();
    return 0;
  }
  if (mode == QLatin1String("take-single") && a.size() == 3) {
    TInstanceLock lock(a.at(2));
    if (!lock.HoldRunning())
      return 3;
    if (!lock.TryTakeSingle()) {
      Say(QStringLiteral("busy"));
      return 0;
    }
    Say(QStringLiteral("single"));
    WaitForEof();
    return 0;
  }
  if (mode == QLatin1String("is-running") && a.size() == 3) {
    Say(TInstanceLock::IsRunning(a.at(2)) ? QStringLiteral("1") : QStringLiteral("0"));
    return 0;
  }
  if (mode == QLatin1String("reg-write") && a.size() == 5) {
    TRegistry reg;
    if (!reg.OpenKey(a.at(2), true))
      return 3;
    Say(QStringLiteral("ready"));
    char buf[64];
    if (!std::fgets(buf, sizeof(buf), stdin))
      return 4;
    const int n = a.at(4).toInt();
    try {
      for (int i = 0; i < n; ++i)
        reg.WriteInteger(a.at(3) + QLatin1Char('-') + QString::number(i), i);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 5;
    }
    return 0;
  }
  if (mode == QLatin1String("temp") || mode == QLatin1String("temp-killed")) {
    Say(TempFolder());
    Say(CreateTempFile(QStringLiteral("tra")));
    if (mode == QLatin1String("temp-killed"))
      std::raise(SIGKILL);
    return 0;
  }
  if (mode == QLatin1String("lock-probes") && a.size() == 4) {
    const QString folder = a.at(2), guid = a.at(3);
    if (folder == QLatin1String("-")) {
      const bool running = TInstanceLock::IsRunning(guid);
      const bool exclusive = TInstanceLock(guid).TryHoldRunningExclusive();
      const bool hold = TInstanceLock(guid).HoldRunning();
      const bool single = TInstanceLock(guid).TryTakeSingle();
      Say(QStringLiteral("running=%1 exclusive=%2 hold=%3 single=%4").arg(running).arg(exclusive).arg(hold).arg(single));
    } else {
      const bool running = TInstanceLock::IsRunningIn(folder, guid);
      TInstanceLock lock(guid);
      const bool exclusive = lock.TryHoldRunningExclusive(folder);
      Say(QStringLiteral("running=%1 exclusive=%2").arg(running).arg(exclusive));
    }
    return 0;
  }
  if (mode == QLatin1String("lock-file") && a.size() == 3) {
    TFileLock lock;
    const bool locked = lock.Lock(a.at(2), LOCK_EX | LOCK_NB, true);
    Say(QStringLiteral("locked=%1 content=%2").arg(locked).arg(QString::fromUtf8(TFileLock::Content(a.at(2)))));
    return 0;
  }
  if (mode == QLatin1String("temp-hold")) {
    Say(TempFolder());
    WaitForEof();
    return 0;
  }
  return 2;
}
