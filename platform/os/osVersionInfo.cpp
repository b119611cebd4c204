/*
 * Returns the version parts compiled in from the build, and asks the system for the host name and
 * the effective user's login name.
 */
#include "platform/os/osVersionInfo.h"

#include "traloVersion.h"

#include <QByteArray>
#include <pwd.h>
#include <unistd.h>
#include <vector>

int TOSVersionInfo::Major() { return TRALO_VERSION_MAJOR; }
int TOSVersionInfo::Minor() { return TRALO_VERSION_MINOR; }
int TOSVersionInfo::DatabaseVersion() { return TRALO_DATABASE_VERSION; }
int TOSVersionInfo::Build() { return TRALO_BUILD; }

QString TOSVersionInfo::Version()
{
  return QStringLiteral("%1.%2.%3.%4").arg(Major()).arg(Minor()).arg(DatabaseVersion()).arg(Build());
}

QString ComputerName()
{
  // The last byte is never passed to gethostname, so the name ends even when it is truncated.
  char buf[256 + 1] = {};
  if (::gethostname(buf, sizeof(buf) - 1) != 0)
    return QString();
  return QString::fromLocal8Bit(buf);
}

QString UserName()
{
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // A value of -1 (no fixed limit) or one over 1 MiB falls back to 16384 bytes.
  if (size <= 0 || size > 1024 * 1024)
    size = 16384;
  std::vector<char> buf(size_t(size), '\0');
  passwd pw{};
  passwd *found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_name)
    return QString();
  return QString::fromLocal8Bit(found->pw_name);
}
