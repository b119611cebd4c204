#pragma once
// The shell's special-folder numbers that the programs use, mapped to the
// XDG folders (QStandardPaths). No trailing "/"; the folder is not created.
//   0, 16 desktop: DesktopLocation
//   5 personal documents: DocumentsLocation
//   26 user's application data: GenericDataLocation (~/.local/share)
//   28 local application data: GenericDataLocation as well (no roaming here)
//   35 common application data: the first system data folder of
//      $XDG_DATA_DIRS (/usr/local/share by default), shared by all users
//   46 common documents: that same shared folder, as Linux has no shared
//      documents folder
//   37 system folder: "" (there is none)
//   38 program files: the folder of the running program
//   any other number: ""
#include <QString>

enum : int {
  CSIDL_DESKTOP = 0,
  CSIDL_PERSONAL = 5,
  CSIDL_DESKTOPDIRECTORY = 16,
  CSIDL_APPDATA = 26,
  CSIDL_LOCAL_APPDATA = 28,
  CSIDL_COMMON_APPDATA = 35,
  CSIDL_SYSTEM = 37,
  CSIDL_PROGRAM_FILES = 38,
  CSIDL_COMMON_DOCUMENTS = 46,
};

QString GetSpecialFolder(int ACsidl);
