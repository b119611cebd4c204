/*
 * Maps the shell's special-folder numbers to XDG folders from QStandardPaths, to the first shared
 * data folder or to the running program's folder, each without trailing slashes. Numbers it does
 * not know give an empty string.
 */
#include "platform/os/osShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Keeps a lone "/", so "/usr/share//" becomes "/usr/share" and "/" stays "/".
QString NoTrailingSlash(QString APath)
{
  while (APath.size() > 1 && APath.endsWith(QLatin1Char('/')))
    APath.chop(1);
  return APath;
}

QString Writable(QStandardPaths::StandardLocation ALocation)
{
  return NoTrailingSlash(QStandardPaths::writableLocation(ALocation));
}

QString SharedDataFolder()
{
  const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  // Skips every entry equal to the user's writable folder, comparing both without trailing
  // slashes.
  for (const QString &d : all)
    if (NoTrailingSlash(d) != NoTrailingSlash(user))
      return NoTrailingSlash(d);
  return QStringLiteral("/usr/local/share");
}

QString ProgramFolder()
{
  // Without a QCoreApplication, the folder comes from the target of the /proc/self/exe link; it is
  // empty when that link is missing.
  if (QCoreApplication::instance())
    return NoTrailingSlash(QCoreApplication::applicationDirPath());
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  return exe.exists() ? NoTrailingSlash(QFileInfo(exe.symLinkTarget()).absolutePath()) : QString();
}

} // namespace

QString GetSpecialFolder(int ACsidl)
{
  switch (ACsidl) {
  case CSIDL_DESKTOP:
  case CSIDL_DESKTOPDIRECTORY:
    return Writable(QStandardPaths::DesktopLocation);
  case CSIDL_PERSONAL:
    return Writable(QStandardPaths::DocumentsLocation);
  case CSIDL_APPDATA:
  case CSIDL_LOCAL_APPDATA:
    return Writable(QStandardPaths::GenericDataLocation);
  case CSIDL_COMMON_APPDATA:
  case CSIDL_COMMON_DOCUMENTS:
    return SharedDataFolder();
  case CSIDL_PROGRAM_FILES:
    return ProgramFolder();
  default:
    return QString();
  }
}
