#pragma once
// Shared by the tests of calculation database files.
#include "database/sqlxCore.h"
#include "platform/os/osTempFiles.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QProcess>
#include <QString>

namespace DatabaseTest {

#ifdef TRALO_DATABASE_TEST_HELPER
// Runs the test helper (another instance of the program) with AArgs and
// ATmp as its temporary folder, for a mode that dies by SIGKILL. The
// helper's process id; 0 when it did not start or did not die so.
inline qint64 RunKilledHelper(const QStringList &AArgs, const QString &ATmp)
{
  QProcess Helper;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert(QStringLiteral("TMPDIR"), ATmp);
  Helper.setProcessEnvironment(Env);
  Helper.start(TraloTest::Path(TRALO_DATABASE_TEST_HELPER), AArgs);
  if (!Helper.waitForStarted(30000))
    return 0;
  const qint64 Pid = Helper.processId();
  if (!Helper.waitForFinished(120000) || Helper.exitStatus() != QProcess::CrashExit)
    return 0;
  return Pid;
}
#endif

// Everything in the folder ATmp.
inline QStringList TempFolderEntries(const QString &ATmp)
{
  return QDir(ATmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

// What is left in ATmp once the program's next start has removed the
// temporary folders of killed instances there.
inline QStringList EntriesAfterNextStart(const QString &ATmp)
{
  const QByteArray Own = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(ATmp));
  RemoveStaleTempFolders();
  qputenv("TMPDIR", Own);
  return TempFolderEntries(ATmp);
}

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
