#include "platform/os/osInstanceLock.h"

#include "platform/rtl/rtlGuid.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Only a GUID that passed the strict check ever becomes part of a file name.
QString ValidGuid(const QString &AText)
{
  const QUuid id = StringToGUID(AText);
  if (id.isNull())
    return QString();
  const QString text = GUIDToString(id);
  return IsGUIDString(text) ? text : QString();
}

QString ValidGuid(const QUuid &AId) { return AId.isNull() ? QString() : ValidGuid(GUIDToString(AId)); }

QString LockFileIn(const QString &AFolder, const QString &AGuid, const char *ASuffix)
{
  if (AGuid.isEmpty() || AFolder.isEmpty())
    return QString();
  return AFolder + QLatin1String("/tralo-") + AGuid + QLatin1String(ASuffix);
}

QString LockFile(const QString &AGuid, const char *ASuffix)
{
  return LockFileIn(TInstanceLock::LockFolder(), AGuid, ASuffix);
}

bool ProbeRunning(const QString &AFile)
{
  if (AFile.isEmpty() || !QFile::exists(AFile))
    return false;
  TFileLock probe;
  if (probe.Lock(AFile, LOCK_EX | LOCK_NB, false))
    return false; // nobody holds it; the probe lock goes with `probe`
  return errno == EWOULDBLOCK;
}

bool EnsureFolder()
{
  const QString folder = TInstanceLock::LockFolder();
  if (!QDir().mkpath(folder))
    return false;
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return true;
}

} // namespace

TInstanceLock::TInstanceLock(const QUuid &AModuleGuid) : FGuid(ValidGuid(AModuleGuid)) {}

TInstanceLock::TInstanceLock(const QString &AModuleGuid) : FGuid(ValidGuid(AModuleGuid)) {}

QString TInstanceLock::LockFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1String("/tralo");
}

QString TInstanceLock::RunningFileName(const QString &AModuleGuid)
{
  return LockFile(ValidGuid(AModuleGuid), ".running");
}

QString TInstanceLock::SingleFileName(const QString &AModuleGuid)
{
  return LockFile(ValidGuid(AModuleGuid), ".single");
}

bool TInstanceLock::HoldRunning()
{
  if (!IsValid() || !EnsureFolder())
    return false;
  if (FRunning.IsLocked())
    return true;
  // Blocking: a probe holds the exclusive lock only for an instant.
  return FRunning.Lock(LockFile(FGuid, ".running"), LOCK_SH, true);
}

bool TInstanceLock::TryTakeSingle()
{
  if (!IsValid() || !EnsureFolder())
    return false;
  if (FSingle.IsLocked())
    return true;
  return FSingle.Lock(LockFile(FGuid, ".single"), LOCK_EX | LOCK_NB, true);
}

bool TInstanceLock::IsRunning(const QUuid &AModuleGuid) { return IsRunning(GUIDToString(AModuleGuid)); }

bool TInstanceLock::IsRunning(const QString &AModuleGuid) { return ProbeRunning(RunningFileName(AModuleGuid)); }

bool TInstanceLock::IsRunningIn(const QString &ALockFolder, const QString &AModuleGuid)
{
  return ProbeRunning(LockFileIn(ALockFolder, ValidGuid(AModuleGuid), ".running"));
}

bool TInstanceLock::TryHoldRunningExclusive(const QString &ALockFolder)
{
  if (!IsValid())
    return false;
  if (FRunning.IsLocked())
    FRunning.Release();
  if (ALockFolder.isEmpty()) {
    if (!EnsureFolder())
      return false;
    return FRunning.Lock(LockFile(FGuid, ".running"), LOCK_EX | LOCK_NB, true);
  }
  const QString file = LockFileIn(ALockFolder, FGuid, ".running");
  if (!QFile::exists(file))
    return true;
  return FRunning.Lock(file, LOCK_EX | LOCK_NB, false);
}
