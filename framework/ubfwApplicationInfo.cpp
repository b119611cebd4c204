/*
 * Fills the version block from the numbers TOSVersionInfo reports; names and GUIDs are left empty.
 */
#include "ubfwApplicationInfo.h"

#include "platform/os/osVersionInfo.h"

TbfwApplicationInfo::TbfwApplicationInfo()
{
  Version.Major = TOSVersionInfo::Major();
  Version.Minor = TOSVersionInfo::Minor();
  Version.DatabaseVersion = TOSVersionInfo::DatabaseVersion();
  Version.Build = TOSVersionInfo::Build();
  Version.Version = TOSVersionInfo::Version();
}
