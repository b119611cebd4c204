#pragma once
// Shared by the tests of the version check, the updater start and the
// product-information dialog: the program's identity, the web-service
// endpoint in the per-user hive, and a program folder whose path holds a
// blank and a double quote, with a fake TraloUpdates (a script that writes
// its arguments, one per line, and a closing "--" to updater.log there).
#include "tests/testmain/TraloTest.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osRegistry.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace UpdatesTest {

const QString kProductID = QStringLiteral("{5E65C179-582C-4689-97F6-63B6965DB652}");
const QString kModuleID = QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}");
constexpr int kBuild = 10122;

inline void FillIdentity()
{
  TbfwApplicationInfo &I = bfwApplication().Info();
  I.Name = QStringLiteral("Tralo Kalkulation");
  I.Manufacturer = QStringLiteral("Tralo Software AG");
  I.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  I.RegistryVersion = QStringLiteral("4.0");
  I.ProductID = QUuid(kProductID);
  I.ModuleID = QUuid(kModuleID);
  I.Version.Major = 4;
  I.Version.Minor = 13;
  I.Version.DatabaseVersion = 22;
  I.Version.Build = kBuild;
  I.Version.Version = QStringLiteral("4.13.22.10122");
}

// The base URL of the web service in the per-user hive; empty deletes it.
inline void SetEndpoint(const QString &AURL)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  Reg.OpenKey(bfwApplication().RegistryKeyPath(), true);
  if (AURL.isEmpty())
    Reg.DeleteValue(QStringLiteral("WebServiceURL"));
  else
    Reg.WriteString(QStringLiteral("WebServiceURL"), AURL);
}

// The program folder: a blank and a double quote in its path.
inline QString ProgramFolder() { return TraloTest::SandboxFolder(QStringLiteral("Pro gram \"x\"")); }
inline QString ProgramFile() { return ProgramFolder() + QStringLiteral("/TraloCalculation"); }
inline QString UpdaterLog() { return ProgramFolder() + QStringLiteral("/updater.log"); }

// A script that logs its arguments; AName within the program folder.
inline bool WriteLoggingScript(const QString &AName, const QString &ALog)
{
  const QString File = ProgramFolder() + QLatin1Char('/') + AName;
  const QByteArray Script = "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/" +
                            ALog.toUtf8() + "\"\n"
                                            "echo -- >> \"$(dirname \"$0\")/" +
                            ALog.toUtf8() + "\"\n";
  return TraloTest::WriteFile(File, Script) &&
         QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Points the program's own file into the program folder, with a fake
// updater beside it (or none).
inline bool UseProgramFolder(bool AWithUpdater)
{
  TbfwWindows::SetMyFilename(ProgramFile());
  QFile::remove(UpdaterLog());
  QFile::remove(ProgramFolder() + QStringLiteral("/TraloUpdates"));
  return !AWithUpdater || WriteLoggingScript(QStringLiteral("TraloUpdates"), QStringLiteral("updater.log"));
}

// The argument lists of every run so far, in order.
inline QList<QStringList> LoggedRuns(const QString &ALog)
{
  QList<QStringList> Runs;
  QStringList Current;
  const QString Text = QString::fromUtf8(TraloTest::ReadFile(ALog));
  for (const QString &Line : Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (Line == QLatin1String("--")) {
      Runs << Current;
      Current.clear();
    } else {
      Current << Line;
    }
  }
  return Runs;
}

// While it lives: the version check gives up after ADeadlineMs, and every
// line the debug channel writes, whatever its level, lands in Lines.
struct TShortCheck
{
  explicit TShortCheck(int ADeadlineMs)
      : FLimits(TTraloUpdates::CheckLimits), FLevel(bfwDebug().ShowMessageLevel)
  {
    TTraloUpdates::CheckLimits.DeadlineMs = ADeadlineMs;
    bfwDebug().ShowMessageLevel = dlInfo;
    FSink = bfwDebug().SetSink([this](const TbfwDebugMessage &AMsg) { Lines << AMsg.Text; });
  }
  ~TShortCheck()
  {
    TTraloUpdates::CheckLimits = FLimits;
    bfwDebug().SetSink(FSink);
    bfwDebug().ShowMessageLevel = FLevel;
  }
  TShortCheck(const TShortCheck &) = delete;
  TShortCheck &operator=(const TShortCheck &) = delete;

  QStringList Lines;

private:
  TbfwTransferLimits FLimits;
  TbfwDebugLevel FLevel;
  TbfwDebugSink FSink;
};

} // namespace UpdatesTest
