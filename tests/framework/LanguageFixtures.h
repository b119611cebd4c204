#pragma once
// Language modules for tests: built by lrelease from the translation sources
// in tests/fixtures/translations into a program folder of the sandbox.
#include "TraloTest.h"

#include "framework/ubfwWindows.h"
#include "framework/ubfwlocApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

namespace LanguageFixtures {

// The program the modules belong to; its folder is "prog" in the sandbox.
inline QString ProgramFile() { return TraloTest::SandboxFolder(QStringLiteral("prog")) + QStringLiteral("/TraloCalculation"); }

inline QString ProgramFolder() { return TraloTest::SandboxFolder(QStringLiteral("prog")); }

// Makes AOut from the translation source ATs (a name in the fixtures folder).
inline bool BuildModule(const QString &ATs, const QString &AOut)
{
  QDir().mkpath(QFileInfo(AOut).absolutePath());
  QByteArray err;
  const int rc = TraloTest::RunProgram(TraloTest::Path(TRALO_LRELEASE),
                                       {QStringLiteral("-silent"), TraloTest::Fixture(QStringLiteral("translations/") + ATs),
                                        QStringLiteral("-qm"), AOut},
                                       nullptr, &err);
  if (rc != 0)
    qWarning("lrelease failed (%d): %s", rc, err.constData());
  return rc == 0 && QFile::exists(AOut);
}

// The French fixture module under the code ACode, beside the program or in
// the user's module folder.
inline bool PutFrench(const QString &ACode, bool AInUserFolder = false)
{
  const QString beside = GetLanguageModuleFilename(ProgramFile(), ACode);
  const QString file = AInUserFolder ? QDir(LanguageModuleUserFolder()).filePath(QFileInfo(beside).fileName()) : beside;
  return BuildModule(QStringLiteral("french.ts"), file);
}

// No module anywhere, the built-in language loaded, the sandbox program in place.
inline void Reset()
{
  TbfwWindows::SetMyFilename(ProgramFile());
  for (const QString &folder : {ProgramFolder(), LanguageModuleUserFolder()}) {
    QDir d(folder);
    for (const QString &f : d.entryList({QStringLiteral("*.lang")}, QDir::Files))
      d.remove(f);
  }
  LoadNewResourceFile(QString());
}

} // namespace LanguageFixtures
