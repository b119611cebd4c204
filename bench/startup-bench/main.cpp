// What the first start and every later start of the program cost for the
// database: creating the default calculation database (made whole beside
// its name, then opened with the own-firm row) and opening an existing one,
// both through the main window's controller. Each is run several times on
// fresh files; the medians are printed as
//   create_s=... open_s=...
// Usage: startup-bench [runs]
#include "mainwindow/uOfferteController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  // The registry hive and option files of this run stay in the folder.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("data"))));
  QCoreApplication App(argc, argv);
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

  std::vector<double> Create, Open;
  for (int I = 0; I < Runs; ++I) {
    const QString File = Dir.filePath(QStringLiteral("Meine Tralo Kalkulationen %1.qldb").arg(I));
    const QString URI = QStringLiteral("file://") + File;
    TOfferteController C;
    QElapsedTimer T;
    T.start();
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "creating %s failed\n", qPrintable(File));
      return 1;
    }
    Create.push_back(T.nsecsElapsed() / 1e9);
    C.CloseDatabase();
    T.restart();
    if (C.OpenDatabase(URI) != 0) {
      std::fprintf(stderr, "opening %s failed\n", qPrintable(File));
      return 1;
    }
    Open.push_back(T.nsecsElapsed() / 1e9);
    C.CloseDatabase();
  }
  std::printf("create_s=%.4f open_s=%.4f\n", Median(Create), Median(Open));
  return 0;
}
