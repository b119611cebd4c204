/*
 * Converts between TDateTime values and a file's modification time: the setter turns the value
 * into local QDateTime milliseconds and hands them to utimensat, and the getter reads stat's
 * nanosecond time back at millisecond precision.
 */
#include "platform/os/osFileTimes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

bool SetFileModified(const QString &AFileName, TDateTime AValue)
{
  const QDateTime local = DateTimeToQDateTime(AValue);
  if (!local.isValid())
    return false;
  const qint64 ms = local.toMSecsSinceEpoch();
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  // Floor division, so times before 1970 keep a fraction in 0..999 ms.
  qint64 sec = ms / 1000;
  qint64 rest = ms % 1000;
  // For -1500 ms: sec -1 and rest -500 become -2 s and 500 ms.
  if (rest < 0) {
    --sec;
    rest += 1000;
  }
  times[1].tv_sec = time_t(sec);
  times[1].tv_nsec = long(rest * 1000000);
  return ::utimensat(AT_FDCWD, QFile::encodeName(AFileName).constData(), times, 0) == 0;
}

bool GetFileModified(const QString &AFileName, TDateTime &AValue)
{
  struct stat st{};
  if (::stat(QFile::encodeName(AFileName).constData(), &st) != 0)
    return false;
  // Nanoseconds below a millisecond are dropped.
  const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  AValue = QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
  return true;
}
