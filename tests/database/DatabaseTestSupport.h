#pragma once
// Shared by the tests of calculation database files.
#include "database/sqlxCore.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QString>

namespace DatabaseTest {

// AFile made by sqlite3 from the version-21 fixture dump; empty when the
// dump is missing or does not load cleanly.
inline QString Version21File(const QString &AFile)
{
  const QString Error = SQLiteTest::LoadFixtures(AFile, {QStringLiteral("calc-v21.sql")});
  if (!Error.isEmpty()) {
    qWarning("calc-v21.sql: %s", qPrintable(Error));
    return QString();
  }
  return AFile;
}

// ARoot and every table that cascades on delete from it, directly or
// through others, in the order they were found.
inline QStringList CascadingFrom(const TsqlxTables &ATables, const QString &ARoot)
{
  QStringList Dependent{ARoot};
  for (bool Grew = true; Grew;) {
    Grew = false;
    for (const auto &T : ATables)
      if (!Dependent.contains(T->Name, Qt::CaseInsensitive))
        for (const auto &R : T->RelationShips)
          if (R->DeleteAction == rsaCascade && Dependent.contains(R->RefTable, Qt::CaseInsensitive)) {
            Dependent << T->Name;
            Grew = true;
            break;
          }
  }
  return Dependent;
}

} // namespace DatabaseTest
