// copy-bench N [--keep DIR]: one calculation with a room book of N nodes
// (a tree of depth 5 whose inner nodes are folders), N/10 room additions,
// scheme results for every fifth node, cleaning groups, deployment plans,
// a service list, documents and variables, written by the sqlite3 program
// with set-based SQL. It is copied with TCopyCalculation (every item,
// original numbers) into a new database file; in the same run sqlite3
// copies it into a second new file as set-based SQL (ATTACH, one
// transaction, one INSERT ... SELECT per table, keys and references shifted
// by the destination's highest keys). The row counts of both copies must
// agree.
//
// Output: "nodes=... ours_s=... sqlite3_s=... ratio=... peak_mb=..."; peak_mb
// is this process's high-water mark (sqlite3 runs in its own process).
#include "bench/BenchDatabase.h"
#include "bench/CopyBenchSQL.h"
#include "database/uCopyCalculation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

using namespace Bench;

int main(int argc, char **argv)
{
  QTemporaryDir Dir;
  if (!Dir.isValid())
    return 1;
  Bench::PrivateFolders(Dir);
  QCoreApplication App(argc, argv);
  int Nodes = 100000;
  QString Folder = Dir.path();
  Bench::NodesAndFolder(App.arguments(), Nodes, Folder);
  const QString Source = Folder + QStringLiteral("/source.qldb"), Ours = Folder + QStringLiteral("/ours.qldb"),
                Theirs = Folder + QStringLiteral("/sqlite3.qldb");
  TbfwSQLiteDataModule Src, Dst, Other;
  for (auto [Data, File] : {std::pair{&Src, Source}, std::pair{&Dst, Ours}, std::pair{&Other, Theirs}}) {
    QFile::remove(File);
    QFile::remove(TbfwSQLiteDataModule::LockFileName(File));
    if (!Bench::CreateCalculationDatabase(*Data, File)) {
      std::fprintf(stderr, "copy-bench: %s\n", qPrintable(Data->LastErrorMsg()));
      return 1;
    }
  }
  Src.Disconnect();
  if (!RunSqlite3({QStringLiteral("-batch"), Source}, Bench::CalculationSQL(Nodes)) ||
      !Src.Connect(Bench::FileConnection(Source)))
    return 1;
  const QByteArray SetBased = SetBasedCopySQL(Source, Other);
  Other.Disconnect();

  QElapsedTimer T;
  T.start();
  TCopyCalculation C;
  C.SourceObjektVertragID = 1;
  C.SourceDataModule = &Src;
  C.DestinationDataModule = &Dst;
  C.Options = {ccoUseOriginalNr};
  const int Result = C.Execute();
  const double OursS = T.nsecsElapsed() / 1e9;
  if (Result != 0) {
    std::fprintf(stderr, "copy-bench: the copy failed (%d): %s\n", Result, qPrintable(C.LastError));
    return 1;
  }
  Src.Disconnect();
  Dst.Disconnect();

  T.restart();
  if (!RunSqlite3({QStringLiteral("-batch"), Theirs}, SetBased))
    return 1;
  const double TheirsS = T.nsecsElapsed() / 1e9;

  const QByteArray OurCounts = Counts(Ours), TheirCounts = Counts(Theirs);
  if (OurCounts.isEmpty() || OurCounts != TheirCounts) {
    std::fprintf(stderr, "copy-bench: the row counts differ\nours:\n%s\nsqlite3:\n%s\n", OurCounts.constData(),
                 TheirCounts.constData());
    return 1;
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("nodes=%d ours_s=%.3f sqlite3_s=%.3f ratio=%.2f peak_mb=%.1f\n", Nodes, OursS, TheirsS,
              TheirsS > 0 ? OursS / TheirsS : 0.0, double(u.ru_maxrss) / 1024.0);
  return 0;
}
