#include "platform/os/osFileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFileLock::~TFileLock() { Release(); }

bool TFileLock::Lock(const QString &APath, int AOperation, bool ACreate)
{
  Release();
  const QByteArray path = QFile::encodeName(APath);
  int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
  if (ACreate)
    flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  do {
    FFd = ::open(path.constData(), flags, 0600);
  } while (FFd < 0 && errno == EINTR);
  return FFd >= 0 && TakeLock(AOperation);
}

bool TFileLock::LockFolder(const QString &AFolder, int AOperation)
{
  Release();
  const QByteArray path = QFile::encodeName(AFolder);
  do {
    FFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (FFd < 0 && errno == EINTR);
  return FFd >= 0 && TakeLock(AOperation);
}

bool TFileLock::TakeLock(int AOperation)
{
  int rc;
  do {
    rc = ::flock(FFd, AOperation);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int saved = errno;
    Release();
    errno = saved;
    return false;
  }
  return true;
}

bool TFileLock::Change(int AOperation)
{
  return FFd >= 0 && TakeLock(AOperation);
}

bool TFileLock::SetContent(const QByteArray &AData)
{
  if (FFd < 0 || ::ftruncate(FFd, 0) != 0)
    return false;
  qsizetype done = 0;
  while (done < AData.size()) {
    const ssize_t n = ::pwrite(FFd, AData.constData() + done, size_t(AData.size() - done), off_t(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

QByteArray TFileLock::Content(const QString &APath, int AMax)
{
  const QByteArray path = QFile::encodeName(APath);
  int fd;
  do {
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return {};
  QByteArray data(qMax(AMax, 0), '\0');
  ssize_t n;
  do {
    n = ::pread(fd, data.data(), size_t(data.size()), 0);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  data.resize(n > 0 ? qsizetype(n) : 0);
  return data;
}

void TFileLock::Release()
{
  if (FFd >= 0) {
    // Closing the only descriptor of the open file description drops the lock.
    ::close(FFd);
    FFd = -1;
  }
}
