// dbfunctions-bench [N] [--keep DIR]: the database of copy-bench (one
// calculation of N room-book nodes, 100,000 unless given) is backed up,
// restored and reorganised through the database functions on an exclusive
// connection, as the functions dialog runs them. In the same run the same
// work is done with the programs: "sqlite3 .backup" and "gzip -9";
// "gzip -dc" and "PRAGMA integrity_check"; sqlite3 running the
// reorganisation's statements on a copy of the file.
//
// Output: "db_mb=... backup_s=... restore_s=... reorg_s=... sqlite3_backup_s=...
// sqlite3_restore_s=... sqlite3_reorg_s=... worst_ratio=..."; worst_ratio is
// the largest of our time over theirs. Target: worst_ratio <= 1.3.
#include "bench/BenchDatabase.h"
#include "bench/CopyBenchCalculation.h"
#include "database/ubfwSQLiteDatabaseFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

bool Run(const QString &AProgram, const QStringList &AArgs, const QByteArray &AInput = {},
         const QString &AOutputFile = {}, QByteArray *AOutput = nullptr)
{
  QProcess P;
  if (!AOutputFile.isEmpty())
    P.setStandardOutputFile(AOutputFile);
  P.start(AProgram, AArgs);
  if (!AInput.isEmpty())
    P.write(AInput);
  P.closeWriteChannel();
  if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
    std::fprintf(stderr, "dbfunctions-bench: %s: %s\n", qPrintable(AProgram), P.readAllStandardError().constData());
    return false;
  }
  if (AOutput)
    *AOutput = P.readAllStandardOutput();
  return true;
}

double Seconds(QElapsedTimer &ATimer)
{
  const double S = ATimer.nsecsElapsed() / 1e9;
  ATimer.restart();
  return S;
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
  const QString Db = Folder + QStringLiteral("/Kalk.qldb"), Backup = Folder + QStringLiteral("/Kalk.qldbx"),
                Plain = Folder + QStringLiteral("/plain.qldb"), Restored = Folder + QStringLiteral("/restored.qldb"),
                Copy = Folder + QStringLiteral("/copy.qldb");
  for (const QString &F : QStringList{Db, Backup, Plain, Plain + QStringLiteral(".gz"), Restored, Copy})
    QFile::remove(F);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(Db));
  {
    TbfwSQLiteDataModule Make;
    if (!Bench::CreateCalculationDatabase(Make, Db)) {
      std::fprintf(stderr, "dbfunctions-bench: %s\n", qPrintable(Make.LastErrorMsg()));
      return 1;
    }
  }
  if (!Run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Db}, Bench::CalculationSQL(Nodes)))
    return 1;
  // Deleted rows leave free pages for the reorganisation to return.
  if (!Run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Db},
           "DELETE FROM tArbeitspositionBerechnung WHERE apbID % 2 = 0;\n"))
    return 1;
  const double DbMb = QFileInfo(Db).size() / 1048576.0;

  // Ours, on the exclusive connection the dialog holds.
  TbfwSQLiteDataModule Data;
  Data.SetSilentProgress(true);
  QString Error;
  if (!SQLiteDatabaseFunctions::OpenExclusive(Data, Bench::FileConnection(Db), Error)) {
    std::fprintf(stderr, "dbfunctions-bench: %s\n", qPrintable(Error));
    return 1;
  }
  QElapsedTimer T;
  T.start();
  if (!SQLiteDatabaseFunctions::Backup(Data, Backup, Error)) {
    std::fprintf(stderr, "dbfunctions-bench: backup: %s\n", qPrintable(Error));
    return 1;
  }
  const double BackupS = Seconds(T);
  if (!SQLiteDatabaseFunctions::Restore(Data, Backup, Error)) {
    std::fprintf(stderr, "dbfunctions-bench: restore: %s\n", qPrintable(Error));
    return 1;
  }
  const double RestoreS = Seconds(T);
  Data.Disconnect();
  QFile::copy(Db, Copy);
  if (!SQLiteDatabaseFunctions::OpenExclusive(Data, Bench::FileConnection(Db), Error))
    return 1;
  T.restart();
  if (!SQLiteDatabaseFunctions::Reorganise(Data, Error)) {
    std::fprintf(stderr, "dbfunctions-bench: reorganise: %s\n", qPrintable(Error));
    return 1;
  }
  const double ReorgS = Seconds(T);
  Data.Disconnect();

  // The programs.
  T.restart();
  if (!Run(QStringLiteral("sqlite3"), {Copy, QStringLiteral(".backup '%1'").arg(Plain)}) ||
      !Run(QStringLiteral("gzip"), {QStringLiteral("-9"), QStringLiteral("-f"), Plain}))
    return 1;
  const double TheirBackupS = Seconds(T);
  QByteArray Check;
  if (!Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), Plain + QStringLiteral(".gz")}, {}, Restored) ||
      !Run(QStringLiteral("sqlite3"), {Restored, QStringLiteral("PRAGMA integrity_check;")}, {}, {}, &Check))
    return 1;
  const double TheirRestoreS = Seconds(T);
  if (Check.trimmed() != "ok")
    return 1;
  if (!Run(QStringLiteral("sqlite3"),
           {Copy, QStringLiteral("PRAGMA integrity_check; REINDEX; PRAGMA integrity_check; VACUUM;")}))
    return 1;
  const double TheirReorgS = Seconds(T);

  // Both reorganised files hold the same rows.
  QByteArray Ours, Theirs;
  const QString Count = QStringLiteral("SELECT COUNT(*), SUM(apbID) FROM tArbeitspositionBerechnung; "
                                       "SELECT COUNT(*) FROM tArbeitsposition; PRAGMA freelist_count;");
  if (!Run(QStringLiteral("sqlite3"), {Db, Count}, {}, {}, &Ours) ||
      !Run(QStringLiteral("sqlite3"), {Copy, Count}, {}, {}, &Theirs) || Ours != Theirs) {
    std::fprintf(stderr, "dbfunctions-bench: the files differ\nours:\n%s\nsqlite3:\n%s\n", Ours.constData(),
                 Theirs.constData());
    return 1;
  }
  const double Worst = std::max({BackupS / TheirBackupS, RestoreS / TheirRestoreS, ReorgS / TheirReorgS});
  std::printf("db_mb=%.1f backup_s=%.3f restore_s=%.3f reorg_s=%.3f sqlite3_backup_s=%.3f sqlite3_restore_s=%.3f "
              "sqlite3_reorg_s=%.3f worst_ratio=%.2f\n",
              DbMb, BackupS, RestoreS, ReorgS, TheirBackupS, TheirRestoreS, TheirReorgS, Worst);
  return 0;
}
