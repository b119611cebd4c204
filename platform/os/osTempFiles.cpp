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

// True when no one but root can change what APath names: a real folder of
// root, below folders of root all the way up, none of which another user
// may write (a folder with the sticky bit, as /tmp, excepted: there no one
// may rename or remove what is root's).
bool OnlyRootCanChange(const QByteArray &APath)
{
  QByteArray path = APath;
  for (;;) {
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
        ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)))
      return false;
    if (path == "/")
      return true;
    const qsizetype slash = path.lastIndexOf('/');
    path = slash <= 0 ? QByteArray("/") : path.left(slash);
  }
}

// $TMPDIR when it names a folder, else /tmp; without trailing "/". As root
// (sudo -E keeps a user's TMPDIR) only a folder that no one else can
// change is taken: $TMPDIR, /tmp or /var/tmp, in this order; empty when
// none is such a folder.
QByteArray BaseFolder()
{
  const bool root = ::geteuid() == 0;
  QByteArray base = qgetenv("TMPDIR");
  while (base.size() > 1 && base.endsWith('/'))
    base.chop(1);
  if (base.isEmpty() || !base.startsWith('/') || !QFileInfo(QFile::decodeName(base)).isDir() ||
      (root && !OnlyRootCanChange(base)))
    base = "/tmp";
  if (root && !OnlyRootCanChange(base))
    base = OnlyRootCanChange("/var/tmp") ? QByteArray("/var/tmp") : QByteArray();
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
    const QByteArray base = BaseFolder();
    if (base.isEmpty())
      return;
    QByteArray templ = base + '/' + FolderPrefix(pid) + "XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
      return;
    ::chmod(templ.constData(), 0700); // mkdtemp already uses 0700; keep it whatever the umask
    // Used only as what it must be: this user's folder that no one else may
    // enter, not a link.
    struct stat st{};
    if (::lstat(templ.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0700)
      return;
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
  const QByteArray baseFolder = BaseFolder();
  if (baseFolder.isEmpty())
    return 0;
  const QDir base(QFile::decodeName(baseFolder));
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
