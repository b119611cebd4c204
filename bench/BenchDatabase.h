#pragma once
// What the database benchmarks share: a new calculation database file,
// opened through the data module.
//
//   TbfwSQLiteDataModule Data;
//   if (!Bench::CreateCalculationDatabase(Data, File)) ... Data.LastErrorMsg()
//   Data.Disconnect(); ... Data.Connect(Bench::FileConnection(File));
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

namespace Bench {

// Settings, data and cache folders inside ADir, so a run never touches the
// user's own; before the application object is made.
inline void PrivateFolders(const QTemporaryDir &ADir)
{
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(ADir.filePath(QStringLiteral("config"))));
  qputenv("XDG_DATA_HOME", QFile::encodeName(ADir.filePath(QStringLiteral("data"))));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(ADir.filePath(QStringLiteral("cache"))));
}

// The arguments "N [--keep FOLDER]": the node count (at least 2) and the
// folder the databases go to (left as given without --keep).
inline void NodesAndFolder(const QStringList &AArgs, int &ANodes, QString &AFolder)
{
  for (int i = 1; i < AArgs.size(); ++i) {
    if (AArgs[i] == QLatin1String("--keep") && i + 1 < AArgs.size())
      AFolder = AArgs[++i];
    else
      ANodes = std::max(2, AArgs[i].toInt());
  }
}

// The connection string of a local database file.
inline QString FileConnection(const QString &AFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  return C.SaveToString(false);
}

// Makes AFile a new calculation database and connects AData to it; false
// with AData's LastErrorMsg.
inline bool CreateCalculationDatabase(TbfwSQLiteDataModule &AData, const QString &AFile)
{
  AData.SetDatabaseStructure(dsTraloCalculation);
  AData.SetSilentProgress(true);
  return AData.CreateDatabaseLocal(AFile) == 0 && AData.Connect(FileConnection(AFile));
}

} // namespace Bench
