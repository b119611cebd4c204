#include "platform/os/osTempFiles.h"

#include "platform/os/osFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $TMPDIR when it names a folder, else /tmp; without trailing "/".
QByteArray BaseFolder()
{
  QByteArray base = qgetenv("TMPDIR");
  if (base.isEmpty() || !base.startsWith('/') || !QFileInfo(QFile::decodeName(base)).isDir())
    base = "/tmp";
  while (base.size() > 1 && base.endsWith('/'))
    base.chop(1);
  return base;
}

QByteArray FolderPrefix(pid_t APid)
{
  return "tralo-" + QByteArray::number(uint(::getuid())) + '-' + QByteArray::number(qint64(APid)) + '-';
}

class TTempFolder
{
public:
  ~TTempFolder() { Remove(); }

  QString Path()
  {
    QMutexLocker lock(&FMutex);
    if (FPath.isEmpty() || FPid != ::getpid() || !QFileInfo(FPath).isDir())
      Create();
    return FPath;
  }

  void Remove()
  {
    QMutexLocker lock(&FMutex);
    // A forked child must not remove its parent's folder.
    if (!FPath.isEmpty() && FPid == ::getpid())
      QDir(FPath).removeRecursively();
    FPath.clear();
    FLock.Release();
  }

private:
  void Create()
  {
    FPath.clear();
    const pid_t pid = ::getpid();
    QByteArray templ = BaseFolder() + '/' + FolderPrefix(pid) + "XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
      return;
    ::chmod(templ.constData(), 0700); // mkdtemp already uses 0700; keep it whatever the umask
    FPath = QFile::decodeName(templ);
    FPid = pid;
    // Held while the process lives. Should the file system not lock, the
    // process id in the name still keeps the folder of a live process.
    // A forked child that makes its own folder closes only its copy of the
    // parent's descriptor; the parent's lock stays.
    FLock.LockFolder(FPath, LOCK_SH);
  }

  QMutex FMutex;
  QString FPath;
  pid_t FPid = 0;
  TFileLock FLock;
};

TTempFolder &Folder()
{
  static TTempFolder folder;
  return folder;
}

} // namespace

QString TempFolder() { return Folder().Path(); }

void RemoveTempFolder() { Folder().Remove(); }

QString CreateTempFile(const QString &APrefix)
{
  const QString folder = TempFolder();
  if (folder.isEmpty())
    return QString();
  QString prefix;
  for (const QChar c : APrefix)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
        c == QLatin1Char('.'))
      prefix += c;
  QByteArray templ = QFile::encodeName(folder + QLatin1Char('/') + prefix) + "XXXXXX";
  // mkostemp opens with O_CREAT | O_EXCL and mode 0600.
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0)
    return QString();
  ::close(fd);
  return QFile::decodeName(templ);
}

int RemoveStaleTempFolders()
{
  const QDir base(QFile::decodeName(BaseFolder()));
  const uid_t uid = ::getuid();
  static const QRegularExpression name(QStringLiteral("^tralo-(\\d{1,10})-(\\d{1,10})-[A-Za-z0-9]{6}$"));
  int removed = 0;
  const QStringList candidates = base.entryList({QStringLiteral("tralo-%1-*").arg(uint(uid))},
                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString &entry : candidates) {
    const QRegularExpressionMatch m = name.match(entry);
    if (!m.hasMatch() || m.captured(1).toULongLong() != uid)
      continue;
    const qint64 pid = m.captured(2).toLongLong();
    if (pid <= 0 || pid > INT_MAX || pid == ::getpid())
      continue;
    const QString path = base.filePath(entry);
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
      continue;
    // A process of that number lives (EPERM: another user's, alive too).
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
      continue;
    TFileLock probe;
    if (!probe.LockFolder(path, LOCK_EX | LOCK_NB))
      continue;
    if (QDir(path).removeRecursively())
      ++removed;
  }
  return removed;
}
