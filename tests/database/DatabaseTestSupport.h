#pragma once
// Shared by the tests of calculation database files.
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QString>

namespace DatabaseTest {

// AFile made by sqlite3 from the version-21 fixture dump; empty when the
// dump is missing or sqlite3 reports anything.
inline QString Version21File(const QString &AFile)
{
  const QByteArray Dump = TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("calc-v21.sql")));
  if (Dump.isEmpty())
    return QString();
  const SQLiteTest::TSqlite3Run r = SQLiteTest::Sqlite3Run({QStringLiteral("-batch"), AFile}, Dump);
  return r.Rc == 0 && r.Err.isEmpty() ? AFile : QString();
}

} // namespace DatabaseTest
