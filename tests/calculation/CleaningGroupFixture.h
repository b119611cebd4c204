#pragma once
// A calculation database filled by sqlite3 with tests/fixtures/quote.sql and
// cleaning-groups.sql (contract 14: plans 141 weekly, 142 monthly, 143
// never; categories 151, 152 with activities 161..168; groups 171 (plan
// 142 by hand), 172 (own control-cleaning factor), 173), opened through
// the data module with the datasets the cleaning-group dialog works on.
#include "calculation/uCalcDataModuleAccess.h"
#include "database/ubfwSQLiteDataModule.h"
#include "framework/ubfwConnectionString.h"
#include "platform/data/dataSet.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>
#include <memory>

namespace CleaningGroupTest {

// The filled database as a fresh file AName; empty when making it failed.
// AExtraSQL runs after the fixtures.
inline QString NewDatabase(const QString &AName, const QString &AExtraSQL = QString())
{
  const QString Template = DatabaseTest::CalcDatabaseTemplate(QStringLiteral("cleaning-groups"));
  const QString File = TraloTest::NewSandboxFile(QStringLiteral("cleaning-groups"), AName);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(File));
  if (Template.isEmpty() || !QFile::copy(Template, File))
    return QString();
  const QString Error = SQLiteTest::LoadFixtures(
      File, {QStringLiteral("quote.sql"), QStringLiteral("cleaning-groups.sql")}, AExtraSQL.toUtf8());
  if (!Error.isEmpty()) {
    qWarning("fixture: %s", qPrintable(Error));
    return QString();
  }
  return File;
}

inline QString Sql(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

struct TOpen
{
  TbfwSQLiteDataModule Data;
  std::unique_ptr<TCalcDataModuleAccess> Access;
  std::unique_ptr<TDataSet> Gruppen, Vertrag, Plaene;

  // Opens AFile with the groups, contract 14 and its plans; the groups
  // stand on AorgID.
  bool Open(const QString &AFile, int AorgID)
  {
    TbfwDBConnectionString c;
    c.SetProvider(cspACRFile);
    c.SetFilename(AFile);
    Data.SetDatabaseStructure(dsTraloCalculation);
    if (!Data.Connect(c.SaveToString(false))) {
      qWarning("%s", qPrintable(Data.LastErrorMsg()));
      return false;
    }
    Access = std::make_unique<TCalcDataModuleAccess>(Data);
    Gruppen = Access->CreateQuery(
        QStringLiteral("SELECT * FROM tObjektVertragReinigungsgruppe WHERE orgFkObjektVertrag = ? ORDER BY orgID"), {14});
    Vertrag = Access->CreateQuery(QStringLiteral("SELECT * FROM tObjektVertrag WHERE ObjektVertragID = ?"), {14});
    Plaene = Access->CreateQuery(
        QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = ? ORDER BY ObjektDispositionsplanID"),
        {14});
    return Gruppen->Locate(QStringLiteral("orgID"), AorgID);
  }
};

} // namespace CleaningGroupTest
