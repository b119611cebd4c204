#pragma once
// Identity and version of the running program.
#include <QString>
#include <QUuid>

struct TbfwApplicationInfoVersion
{
  int Major = 0;
  int Minor = 0;
  int DatabaseVersion = 0;
  int Build = 0;
  QString Version;
};

class TbfwApplicationInfo
{
public:
  // Empty texts and null GUIDs; the version is read from the numbers compiled
  // into the program.
  TbfwApplicationInfo();

  QString Name;
  QString Manufacturer;
  QString RegistryApplicationName;
  QString RegistryVersion;
  QUuid ProductID;
  QUuid ModuleID;
  TbfwApplicationInfoVersion Version;
};
