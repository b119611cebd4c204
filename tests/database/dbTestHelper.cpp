// Another instance of the program for the database tests. Modes:
//   open FILE   wait for a line on stdin, open FILE with the automatic
//               upgrade, print "open 1" (this instance upgraded it), "open 0"
//               or "failed <error> <message>", keep it open until EOF
//   copy SOURCE DESTINATION CONTRACT
//               copy the calculation CONTRACT of the file SOURCE into the
//               file DESTINATION inside an outer transaction that is never
//               committed, print "copied <result>", then wait to be killed
//   option-write FILE CATEGORY KEY PREFIX N
//               open the options file FILE, print "ready", wait for a line on
//               stdin, then write PREFIX-0 .. PREFIX-(N-1) to option
//               CATEGORY-KEY and PREFIX once to option CATEGORY-(KEY+1)
//   restore FILE BACKUP [STEP]
//               open FILE for the database functions and restore BACKUP
//               into it; print "restored", "refused <error>" or
//               "failed <message>"; with STEP die by SIGKILL when the
//               restore reports that step
//   export-killed FILE TARGET STATUS
//               export calculation 12 of FILE into the transfer file TARGET
//               and die by SIGKILL when the export reports STATUS
//   backup-killed FILE OUT
//               back FILE up into OUT and die by SIGKILL at the first
//               progress report
#include "database/uCopyCalculation.h"
#include "database/uTransfer.h"
#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwSQLiteDataModule.h"
#include "database/ubfwSQLiteDatabaseFunctions.h"
#include "framework/ubfwConnectionString.h"

#include "platform/data/dataMemTable.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {

void Say(const QString &AText)
{
  std::printf("%s\n", qPrintable(AText));
  std::fflush(stdout);
}

// The connection string of a local database file.
QString FileConnection(const QString &AFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  return C.SaveToString(false);
}

// Opens AFile as the program opens a calculation database.
bool OpenFile(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  AData.SetDatabaseStructure(dsTraloCalculation);
  AData.SetSilentProgress(true);
  return AData.Connect(FileConnection(AFile));
}

bool ReadLine()
{
  char buf[256];
  return std::fgets(buf, sizeof(buf), stdin) != nullptr;
}

void WaitForEof()
{
  while (ReadLine())
    ;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() == 3 && a.at(1) == QLatin1String("open")) {
    // Both instances are started first and then let go together.
    if (!ReadLine())
      return 2;
    TbfwDBConnectionString C;
    C.SetProvider(cspACRFile);
    C.SetFilename(a.at(2));
    C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
    TbfwSQLiteDataModule Data;
    Data.SetDatabaseStructure(dsTraloCalculation);
    Data.SetSilentProgress(true);
    if (!Data.Connect(C.SaveToString(false))) {
      Say(QStringLiteral("failed %1 %2").arg(Data.LastError()).arg(Data.LastErrorMsg().simplified()));
      return 1;
    }
    Say(Data.AutoBackupFile().isEmpty() ? QStringLiteral("open 0") : QStringLiteral("open 1"));
    WaitForEof();
    return 0;
  }
  if (a.size() == 5 && a.at(1) == QLatin1String("copy")) {
    TbfwSQLiteDataModule Source, Destination;
    for (auto [Data, File] : {std::pair{&Source, a.at(2)}, std::pair{&Destination, a.at(3)}}) {
      TbfwDBConnectionString C;
      C.SetProvider(cspACRFile);
      C.SetFilename(File);
      Data->SetDatabaseStructure(dsTraloCalculation);
      if (!Data->Connect(C.SaveToString(false)))
        return 1;
    }
    // A tiny page cache: the copy's pages reach the file before the kill.
    if (!Destination.RunCommand(QStringLiteral("PRAGMA cache_size = 1")) || !Destination.TransBegin())
      return 3;
    TCopyCalculation Copy;
    Copy.SourceObjektVertragID = a.at(4).toInt();
    Copy.SourceDataModule = &Source;
    Copy.DestinationDataModule = &Destination;
    Say(QStringLiteral("copied %1").arg(Copy.Execute()));
    WaitForEof();
    return 0;
  }
  if (a.size() == 7 && a.at(1) == QLatin1String("option-write")) {
    TbfwOptionsValuesDB Store(a.at(2));
    if (!Store.Table())
      return 3;
    Say(QStringLiteral("ready"));
    if (!ReadLine())
      return 4;
    const int Category = a.at(3).toInt();
    const int Key = a.at(4).toInt();
    try {
      for (int I = 0; I < a.at(6).toInt(); ++I)
        Store.GetOption(Category, Key)->SetAsString(a.at(5) + QLatin1Char('-') + QString::number(I));
      Store.GetOption(Category, Key + 1)->SetAsString(a.at(5));
    } catch (const std::exception &E) {
      std::fprintf(stderr, "%s\n", E.what());
      return 5;
    }
    return 0;
  }
  if ((a.size() == 4 || a.size() == 5) && a.at(1) == QLatin1String("restore")) {
    TbfwSQLiteDataModule Data;
    Data.SetSilentProgress(true);
    QString Message;
    if (!SQLiteDatabaseFunctions::OpenExclusive(Data, FileConnection(a.at(2)), Message)) {
      Say(QStringLiteral("failed ") + Message.simplified());
      return 1;
    }
    const int DieAt = a.size() == 5 ? a.at(4).toInt() : -1;
    const bool Done = SQLiteDatabaseFunctions::Restore(Data, a.at(3), Message, [DieAt](int APosition, int, const QString &) {
      if (APosition == DieAt)
        std::raise(SIGKILL);
    });
    Say(Done ? QStringLiteral("restored") : QStringLiteral("refused ") + Message);
    return 0;
  }
  if (a.size() == 5 && a.at(1) == QLatin1String("export-killed")) {
    TbfwSQLiteDataModule Data;
    if (!OpenFile(Data, a.at(2)))
      return 1;
    auto Settings = CreateTransferSettings();
    WriteTransferSetting(*Settings, QStringLiteral("ObjektVertragID"), QStringLiteral("12"));
    WriteTransferSetting(*Settings, QStringLiteral("Dateiname"), a.at(3));
    TFileTransferExport T;
    T.OpenFolderAfterExport = false;
    T.SetDataModule(&Data);
    T.SetSettings(Settings.get());
    const QString DieAt = a.at(4);
    T.OnStatusMessage = [DieAt](TTransfer *, const QString &AText) {
      if (AText == DieAt)
        std::raise(SIGKILL);
    };
    Say(QStringLiteral("exported %1").arg(T.Execute()));
    return 0;
  }
  if (a.size() == 4 && a.at(1) == QLatin1String("backup-killed")) {
    TbfwSQLiteDataModule Data;
    if (!OpenFile(Data, a.at(2)))
      return 1;
    QString Error;
    Say(SQLiteDatabaseFunctions::Backup(Data, a.at(3), Error, [](int, int, const QString &) { std::raise(SIGKILL); })
            ? QStringLiteral("saved")
            : QStringLiteral("refused ") + Error);
    return 0;
  }
  return 2;
}
