#pragma once
// A calculation database made by the data module once per test run and
// copied for every test that needs a fresh one.
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>

namespace DatabaseTest {

// The template file in AFolder of the sandbox; empty when it cannot be made.
inline QString CalcDatabaseTemplate(const QString &AFolder)
{
  const QString File = TraloTest::SandboxFolder(AFolder) + QStringLiteral("/template.qldb");
  if (QFile::exists(File))
    return File;
  TbfwSQLiteDataModule Data;
  Data.SetDatabaseStructure(dsTraloCalculation);
  if (Data.CreateDatabaseLocal(File) != 0)
    return QString();
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(File);
  if (!Data.Connect(C.SaveToString(false))) {
    QFile::remove(File);
    return QString();
  }
  Data.Disconnect();
  return File;
}

// A fresh copy named AName of the template, connected to AData; empty when
// that fails (AData.LastErrorMsg says why).
inline QString OpenCalcDatabaseCopy(TbfwSQLiteDataModule &AData, const QString &AFolder, const QString &AName)
{
  const QString Template = CalcDatabaseTemplate(AFolder);
  if (Template.isEmpty())
    return QString();
  AData.Disconnect();
  const QString File = TraloTest::NewSandboxFile(AFolder, AName);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(File));
  if (!QFile::copy(Template, File))
    return QString();
  AData.SetDatabaseStructure(dsTraloCalculation);
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(File);
  return AData.Connect(C.SaveToString(false)) ? File : QString();
}

// SQLiteTest::LoadFixtures (the fixtures ANames, then AExtraSQL) on AFile
// while AData, connected to it, is disconnected; empty when all went well,
// else why not.
inline QString LoadFixtures(TbfwSQLiteDataModule &AData, const QString &AFile, const QStringList &ANames,
                            const QByteArray &AExtraSQL = {})
{
  const QString Connection = AData.ConnectionString();
  AData.Disconnect();
  const QString Error = SQLiteTest::LoadFixtures(AFile, ANames, AExtraSQL);
  if (!AData.Connect(Connection))
    return Error + QStringLiteral(" reconnecting: ") + AData.LastErrorMsg();
  return Error;
}

// As OpenCalcDatabaseCopy, filled with the fixture AFixture (a file below
// tests/fixtures) by LoadFixtures; empty when anything fails.
inline QString OpenCalcDatabaseWith(TbfwSQLiteDataModule &AData, const QString &AFolder, const QString &AName,
                                    const QString &AFixture)
{
  const QString File = OpenCalcDatabaseCopy(AData, AFolder, AName);
  if (File.isEmpty())
    return QString();
  const QString Error = LoadFixtures(AData, File, {AFixture});
  if (!Error.isEmpty()) {
    qWarning("%s: %s", qPrintable(AFixture), qPrintable(Error));
    return QString();
  }
  return File;
}

} // namespace DatabaseTest
