#pragma once
// The program's version, compiled in from the build
// (Major.Minor.DatabaseVersion.Build), and who and where it runs.
#include <QString>

class TOSVersionInfo
{
public:
  static int Major();
  static int Minor();
  // The calculation database version this program expects.
  static int DatabaseVersion();
  static int Build();
  // "Major.Minor.DatabaseVersion.Build" in decimal.
  static QString Version();
};

// The host name; empty on failure.
QString ComputerName();
// The name of the user the process runs as; empty on failure.
QString UserName();
