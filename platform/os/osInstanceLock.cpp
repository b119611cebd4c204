#include "platform/os/osInstanceLock.h"

#include "platform/rtl/rtlGuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString LockName(const QString &AGuid, const char *ASuffix)
{
  return AGuid.isEmpty() ? QString() : QLatin1String("tralo-") + AGuid + QLatin1String(ASuffix);
}

QString LockFileIn(const QString &AFolder, const QString &AGuid, const char *ASuffix)
{
  if (AGuid.isEmpty() || AFolder.isEmpty())
    return QString();
  return AFolder + QLatin1Char('/') + LockName(AGuid, ASuffix);
}

QString LockFile(const QString &AGuid, const char *ASuffix)
{
  return LockFileIn(TInstanceLock::LockFolder(), AGuid, ASuffix);
}

// Never waits: a lock file that is held says an instance runs; a missing
// one, or anything that is no proper lock file, says none does.
bool ProbeRunning(const QString &AFolder, const QString &AGuid)
{
  if (AFolder.isEmpty() || AGuid.isEmpty())
    return false;
  TFileLock probe;
  if (probe.LockIn(AFolder, LockName(AGuid, ".running"), LOCK_EX | LOCK_NB, false))
    return false; // nobody holds it; the probe lock goes with `probe`
  return errno == EWOULDBLOCK;
}

// The own lock folder, made when missing: a real folder of this user, mode
// 0700 (set on the folder itself, never through a link).
bool EnsureFolder()
{
  const QString folder = TInstanceLock::LockFolder();
  if (!QDir().mkpath(folder))
    return false;
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return own;
}

// "tralo-{GUID}.running" at the end of a path: the GUID, else empty.
QString RunningGuidOf(const QByteArray &APath)
{
  const qsizetype slash = APath.lastIndexOf('/');
  const QByteArray name = APath.mid(slash + 1);
  if (!name.startsWith("tralo-") || !name.endsWith(".running"))
    return QString();
  return ValidGuid(QString::fromLatin1(name.mid(6, name.size() - 6 - 8)));
}

QByteArray ReadLink(const QByteArray &APath)
{
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(APath.constData(), buffer, sizeof(buffer));
  return n > 0 && size_t(n) < sizeof(buffer) ? QByteArray(buffer, n) : QByteArray();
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
  return FRunning.LockIn(LockFolder(), LockName(FGuid, ".running"), LOCK_SH, true);
}

bool TInstanceLock::TryTakeSingle()
{
  if (!IsValid() || !EnsureFolder())
    return false;
  if (FSingle.IsLocked())
    return true;
  return FSingle.LockIn(LockFolder(), LockName(FGuid, ".single"), LOCK_EX | LOCK_NB, true);
}

bool TInstanceLock::IsRunning(const QUuid &AModuleGuid) { return IsRunning(GUIDToString(AModuleGuid)); }

bool TInstanceLock::IsRunning(const QString &AModuleGuid) { return ProbeRunning(LockFolder(), ValidGuid(AModuleGuid)); }

bool TInstanceLock::IsRunningIn(const QString &ALockFolder, const QString &AModuleGuid)
{
  return ProbeRunning(ALockFolder, ValidGuid(AModuleGuid));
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
    return FRunning.LockIn(LockFolder(), LockName(FGuid, ".running"), LOCK_EX | LOCK_NB, true);
  }
  if (FRunning.LockIn(ALockFolder, LockName(FGuid, ".running"), LOCK_EX | LOCK_NB, false))
    return true;
  // No file (or no folder): no instance there, and nothing to hold.
  return errno == ENOENT;
}

QStringList TInstanceLock::ProgramsRunningFrom(const QString &AProgramFolder)
{
  QStringList guids;
  const QString folder = QFileInfo(AProgramFolder).canonicalFilePath();
  if (folder.isEmpty())
    return guids;
  const QByteArray prefix = QFile::encodeName(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
  const QByteArray deleted(" (deleted)");
  DIR *proc = ::opendir("/proc");
  if (!proc)
    return guids;
  const QByteArray self = QByteArray::number(::getpid());
  while (const dirent *entry = ::readdir(proc)) {
    const QByteArray pid(entry->d_name);
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric || pid == self)
      continue;
    const QByteArray base = "/proc/" + pid;
    // A program whose file was replaced while it runs still counts.
    QByteArray exe = ReadLink(base + "/exe");
    if (exe.endsWith(deleted))
      exe.chop(deleted.size());
    if (!exe.startsWith(prefix))
      continue;
    DIR *fds = ::opendir(QByteArray(base + "/fd").constData());
    if (!fds)
      continue;
    while (const dirent *fd = ::readdir(fds)) {
      const QString guid = RunningGuidOf(ReadLink(base + "/fd/" + fd->d_name));
      if (!guid.isEmpty() && !guids.contains(guid))
        guids << guid;
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return guids;
}
