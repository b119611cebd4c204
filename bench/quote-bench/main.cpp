// quote-bench N: one contract with a room book of N nodes (a root,
// buildings of up to 50 floors, rooms of 40 m² with a plan, a cleaning group
// and a floor covering), written by the sqlite3 program from generated SQL,
// then opened through the main window's quote session and thrown away
// again with a full reload (as "Abbrechen" after a calculation does).
//
// Output: "nodes=... open_s=... discard_s=... peak_mb=...", then the
// processor time of both ("open_cpu_s=... discard_cpu_s=..."), which a busy
// machine does not inflate as it does the elapsed times.
#include "bench/BenchPeak.h"
#include "bench/QuoteBenchSQL.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/uOfferteSession.h"
#include "platform/data/dataMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Processor time of this process (user and system), in seconds.
double CpuSeconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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
  const int Nodes = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

  const QString File = Dir.filePath(QStringLiteral("quote.qldb"));
  const QString URI = QStringLiteral("file://") + File;
  {
    TOfferteController C;
    if (C.CreateDatabase(URI) != 0) {
      std::fprintf(stderr, "quote-bench: creating %s failed\n", qPrintable(File));
      return 1;
    }
    C.CloseDatabase();
  }
  QProcess Sqlite3;
  Sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File});
  Sqlite3.write(Bench::QuoteSQL(Nodes));
  Sqlite3.closeWriteChannel();
  if (!Sqlite3.waitForFinished(600000) || Sqlite3.exitCode() != 0) {
    std::fprintf(stderr, "quote-bench: sqlite3: %s\n", Sqlite3.readAllStandardError().constData());
    return 1;
  }

  TOfferteController C;
  C.FormCreate();
  if (C.OpenDatabase(URI) != 0) {
    std::fprintf(stderr, "quote-bench: opening %s failed\n", qPrintable(File));
    return 1;
  }
  TOfferteSession S(C);
  QElapsedTimer T;
  double Cpu = CpuSeconds();
  T.start();
  if (S.OpenQuote(1) != 0 || C.qRaumdaten().RecordCount() != Nodes) {
    std::fprintf(stderr, "quote-bench: the quote did not open whole\n");
    return 1;
  }
  const double Open = T.nsecsElapsed() / 1e9;
  const double OpenCpu = CpuSeconds() - Cpu;
  C.SetModifications(miKalkulation);
  Cpu = CpuSeconds();
  T.restart();
  S.DiscardChanges(false);
  const double Discard = T.nsecsElapsed() / 1e9;
  const double DiscardCpu = CpuSeconds() - Cpu;
  if (C.qRaumdaten().RecordCount() != Nodes || C.Modifications() != 0) {
    std::fprintf(stderr, "quote-bench: the reload lost rows\n");
    return 1;
  }
  std::printf("nodes=%d open_s=%.3f discard_s=%.3f peak_mb=%.1f\nopen_cpu_s=%.3f discard_cpu_s=%.3f\n", Nodes, Open,
              Discard, Bench::PeakMB(), OpenCpu, DiscardCpu);
  S.CloseQuote(false);
  C.CloseDatabase();
  C.FormDestroy();
  return 0;
}
