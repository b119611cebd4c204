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

void TFileLock::Release()
{
  if (FFd >= 0) {
    // Closing the only descriptor of the open file description drops the lock.
    ::close(FFd);
    FFd = -1;
  }
}
