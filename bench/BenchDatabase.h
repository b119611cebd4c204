#pragma once
// What the database benchmarks share: a new calculation database file,
// opened through the data module.
//
//   TbfwSQLiteDataModule Data;
//   if (!Bench::CreateCalculationDatabase(Data, File)) ... Data.LastErrorMsg()
//   Data.Disconnect(); ... Data.Connect(Bench::FileConnection(File));
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"

namespace Bench {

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
