#include "ubfwApplicationInfo.h"

#include "traloVersion.h"

TbfwApplicationInfo::TbfwApplicationInfo()
{
  Version.Major = TRALO_VERSION_MAJOR;
  Version.Minor = TRALO_VERSION_MINOR;
  Version.DatabaseVersion = TRALO_DATABASE_VERSION;
  Version.Build = TRALO_BUILD;
  Version.Version = QStringLiteral("%1.%2.%3.%4")
                        .arg(Version.Major)
                        .arg(Version.Minor)
                        .arg(Version.DatabaseVersion)
                        .arg(Version.Build);
}
