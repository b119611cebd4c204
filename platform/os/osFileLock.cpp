/*
 * Takes advisory flock locks on files and folders, holding one descriptor in FFd until Release
 * closes it. Lock and LockIn open the file with LockFileFlags, then Adopt checks it, then TakeLock
 * locks it; a failure at any step closes the descriptor and leaves the cause in errno. Each
 * locking call drops any lock already held. SetContent and Content write and read the lock file's
 * bytes.
 */
#include "platform/os/osFileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Never follows a link in the last step, never waits for a writer (a pipe).
int LockFileFlags(bool ACreate)
{
  return (ACreate ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
}

} // namespace

TFileLock::~TFileLock() { Release(); }

bool TFileLock::Adopt(int AFd, qint64 AOwner)
{
  struct stat st;
  // Anything but a regular file is refused, and so is a file of another owner when AOwner is
  // given. The descriptor is closed and errno is EPERM.
  if (::fstat(AFd, &st) != 0 || !S_ISREG(st.st_mode) || (AOwner >= 0 && st.st_uid != uid_t(AOwner))) {
    ::close(AFd);
    errno = EPERM;
    return false;
  }
  const int flags = ::fcntl(AFd, F_GETFL);
  // O_NONBLOCK only matters for the open, so it is cleared for the reads and writes that follow.
  if (flags >= 0)
    ::fcntl(AFd, F_SETFL, flags & ~O_NONBLOCK);
  FFd = AFd;
  return true;
}

bool TFileLock::Lock(const QString &APath, int AOperation, bool ACreate)
{
  Release();
  const QByteArray path = QFile::encodeName(APath);
  int fd;
  do {
    fd = ::open(path.constData(), LockFileFlags(ACreate), 0600);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 && Adopt(fd, -1) && TakeLock(AOperation);
}

bool TFileLock::LockIn(const QString &AFolder, const QString &AName, int AOperation, bool ACreate)
{
  Release();
  // A single entry name keeps openat inside the checked folder.
  if (AName.isEmpty() || AName.contains(QLatin1Char('/'))) {
    errno = EINVAL;
    return false;
  }
  int dir;
  do {
    dir = ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (dir < 0 && errno == EINTR);
  if (dir < 0)
    return false;
  struct stat ds;
  // Refuses a folder writable by group or others. To create, the folder must belong to the
  // effective user, and Adopt then requires the file to belong to the folder's owner.
  if (::fstat(dir, &ds) != 0 || (ds.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (ACreate && ds.st_uid != ::geteuid())) {
    ::close(dir);
    errno = EPERM;
    return false;
  }
  const QByteArray name = QFile::encodeName(AName);
  int fd;
  do {
    fd = ::openat(dir, name.constData(), LockFileFlags(ACreate), 0600);
  } while (fd < 0 && errno == EINTR);
  // close may change errno, so the openat error is kept for the caller.
  const int saved = errno;
  ::close(dir);
  errno = saved;
  return fd >= 0 && Adopt(fd, ds.st_uid) && TakeLock(AOperation);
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
  // Changes the kind of lock held on the same descriptor; false when nothing is held.
  return FFd >= 0 && TakeLock(AOperation);
}

bool TFileLock::SetContent(const QByteArray &AData)
{
  // Truncating first leaves no tail of longer old content. Short writes continue at the next
  // offset, and a zero-byte write counts as failure.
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
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return {};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {};
  }
  // One pread from offset 0 reads at most AMax bytes. A negative AMax reads nothing, and a read
  // error yields empty.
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
