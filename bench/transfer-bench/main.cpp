// transfer-bench N [--keep DIR]: copy-bench's calculation of N nodes leaves
// its database as a transfer file (TFileTransferExport: temporary database,
// calculation copier, gzip backup at level 9, enciphered container) and
// arrives in a second database (TFileTransferImport). The baseline runs in
// the same process: sqlite3's set-based copy into a new file plus gzip -9,
// then gzip -dc plus the set-based copy into another second database. The
// row counts of both imported calculations must agree.
//
// Output: "nodes=... export_s=... import_s=... file_mb=... sqlite3_export_s=...
// sqlite3_import_s=... export_ratio=... import_ratio=..."
#include "bench/BenchDatabase.h"
#include "bench/CopyBenchSQL.h"
#include "database/uTransfer.h"
#include "platform/data/dataMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace Bench;

namespace {

// Runs gzip with AArgs, its output into AOutFile; false with the reason on
// stderr.
bool Gzip(const QStringList &AArgs, const QString &AOutFile)
{
  QProcess P;
  P.setStandardOutputFile(AOutFile);
  P.start(QStringLiteral("gzip"), AArgs);
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
    std::fprintf(stderr, "transfer-bench: gzip: %s\n", P.readAllStandardError().constData());
    return false;
  }
  return true;
}

bool NewDatabase(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  QFile::remove(AFile);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(AFile));
  if (Bench::CreateCalculationDatabase(AData, AFile))
    return true;
  std::fprintf(stderr, "transfer-bench: %s\n", qPrintable(AData.LastErrorMsg()));
  return false;
}

} // namespace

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
  auto path = [&](const char *AName) -> QString { return Folder + u'/' + QLatin1String(AName); };
  const QString Source = path("source.qldb"), Ours = path("ours.qldb"), Transfer = path("calc.qtransfer"),
                TheirFile = path("sqlite3-file.qldb"), TheirGz = path("sqlite3-file.qldb.gz"),
                TheirUnpacked = path("sqlite3-unpacked.qldb"), Theirs = path("sqlite3.qldb");
  TbfwSQLiteDataModule Src, Dst, File, Other;
  if (!NewDatabase(Src, Source) || !NewDatabase(Dst, Ours) || !NewDatabase(File, TheirFile) ||
      !NewDatabase(Other, Theirs))
    return 1;
  Src.Disconnect();
  if (!RunSqlite3({QStringLiteral("-batch"), Source}, CalculationSQL(Nodes)) ||
      !Src.Connect(Bench::FileConnection(Source)))
    return 1;
  // The baseline's scripts are written before the clocks run.
  const QByteArray ExportSQL = SetBasedCopySQL(Source, File);
  const QByteArray ImportSQL = SetBasedCopySQL(TheirUnpacked, Other);
  File.Disconnect();
  Other.Disconnect();

  const std::unique_ptr<TMemTable> Settings = CreateTransferSettings();
  WriteTransferSetting(*Settings, QStringLiteral("ObjektVertragID"), QStringLiteral("1"));
  WriteTransferSetting(*Settings, QStringLiteral("Dateiname"), Transfer);
  QElapsedTimer T;
  T.start();
  {
    TFileTransferExport E;
    E.OpenFolderAfterExport = false;
    E.SetDataModule(&Src);
    E.SetSettings(Settings.get());
    if (const int r = E.Execute(); r != 0) {
      std::fprintf(stderr, "transfer-bench: the export failed (%d): %s\n", r, qPrintable(E.LastError()));
      return 1;
    }
  }
  const double ExportS = T.nsecsElapsed() / 1e9;
  T.restart();
  {
    TFileTransferImport I;
    I.SetDataModule(&Dst);
    I.SetSettings(Settings.get());
    if (const int r = I.Execute(); r != 0) {
      std::fprintf(stderr, "transfer-bench: the import failed (%d): %s\n", r, qPrintable(I.LastError()));
      return 1;
    }
  }
  const double ImportS = T.nsecsElapsed() / 1e9;
  Src.Disconnect();
  Dst.Disconnect();

  T.restart();
  if (!RunSqlite3({QStringLiteral("-batch"), TheirFile}, ExportSQL) ||
      !Gzip({QStringLiteral("-9c"), TheirFile}, TheirGz))
    return 1;
  const double TheirExportS = T.nsecsElapsed() / 1e9;
  T.restart();
  if (!Gzip({QStringLiteral("-dc"), TheirGz}, TheirUnpacked) || !RunSqlite3({QStringLiteral("-batch"), Theirs}, ImportSQL))
    return 1;
  const double TheirImportS = T.nsecsElapsed() / 1e9;

  const QByteArray OurCounts = Counts(Ours), TheirCounts = Counts(Theirs);
  if (OurCounts.isEmpty() || OurCounts != TheirCounts) {
    std::fprintf(stderr, "transfer-bench: the row counts differ\nours:\n%s\nsqlite3:\n%s\n", OurCounts.constData(),
                 TheirCounts.constData());
    return 1;
  }
  std::printf("nodes=%d export_s=%.3f import_s=%.3f file_mb=%.2f sqlite3_export_s=%.3f sqlite3_import_s=%.3f "
              "export_ratio=%.2f import_ratio=%.2f\n",
              Nodes, ExportS, ImportS, double(QFileInfo(Transfer).size()) / (1024.0 * 1024.0), TheirExportS,
              TheirImportS, TheirExportS > 0 ? ExportS / TheirExportS : 0.0,
              TheirImportS > 0 ? ImportS / TheirImportS : 0.0);
  return 0;
}
