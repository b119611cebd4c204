#include "platform/os/osTempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
  }

private:
  void Create()
  {
    FPath.clear();
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty() || !base.startsWith('/') || !QFileInfo(QFile::decodeName(base)).isDir())
      base = "/tmp";
    while (base.size() > 1 && base.endsWith('/'))
      base.chop(1);
    QByteArray templ = base + "/tralo-" + QByteArray::number(uint(::getuid())) + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
      return;
    ::chmod(templ.constData(), 0700); // mkdtemp already uses 0700; keep it whatever the umask
    FPath = QFile::decodeName(templ);
    FPid = ::getpid();
  }

  QMutex FMutex;
  QString FPath;
  pid_t FPid = 0;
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
