// Second process for the register tests:
//   updaterTestHelper /outputpath=FOLDER PREFIX N
// prints "ready", waits for a line on stdin, then registers the modules
// PREFIX-0 .. PREFIX-(N-1) with the builds 1000 .. 1000+N-1.
#include "framework/ubfwWindows.h"
#include "updater/uTraloInstallation.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  TbfwWindows::SetCommandLine(app.arguments());
  const QStringList a = app.arguments();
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
