#pragma once
// TbfwWindows: the command line with its params-file fallback, the program's
// own file, special folders, temporary, unique and valid file names, starting
// programs and documents, and the restart after the program ends. No
// operation raises: failures give empty texts, false or -1.
#include "platform/rtl/rtlGuid.h"

#include <QString>
#include <QStringList>
#include <functional>

class TbfwWindows
{
public:
  // The arguments the switches are read from, the program path first. Set by
  // main before anything reads a switch; QCoreApplication's arguments else.
  static void SetCommandLine(const QStringList &AArguments);
  static QStringList CommandLine();

  // 1-based index of the first argument "-name" or "/name" (without regard to
  // case, cut at its first "=" and then at its first ":"); MaxInt when the
  // switch only stands in section [params] of the params file; -1 otherwise.
  static int HasCommandlineParameter(const QString &AParameterName);
  // The switch's value: behind "=" or ":", else the next argument; from the
  // params file for MaxInt; empty when missing. AResultInLowerCase lowers A-Z.
  static QString GetCommandlineParameterValue(const QString &AParameterName, bool AResultInLowerCase);

  // Asks that the program starts again with "/restart " + AParamStr once it
  // has ended (see RunRestartIfRequested).
  static void RestartMySelfAfterClose(const QString &AParamStr);
  // The same with the arguments as a list, each passed on as it stands.
  static void RestartMySelfAfterClose(const QStringList &AParams);
  static bool RestartRequested();
  // Called last at shut-down: starts the program again when asked to.
  static void RunRestartIfRequested();

  // Full path of the running program file.
  static QString GetMyFilename();
  // Another module file in place of the running program (the updater names
  // the program it serves); empty restores the default.
  static void SetMyFilename(const QString &AFilename);
  // GetMyFilename with its extension replaced by "." + AExt.
  static QString GetMyFilenameINI(const QString &AExt);
  static QString GetSpecialFolder(int AFolderType);

  // Empty AFilename: a new empty file in the private temporary folder.
  // Otherwise a free name for AFilename (a bare name) in that folder.
  static QString GetTempFilename(const QString &AFilename);
  // folder/name.ext, or the first free folder/name (n).ext.
  static QString GetUniqueFilename(const QString &AFilename);
  // Keeps the folder (up to the last "/") and replaces in the name each of
  // " * + / : ; < = > ? \ | by a blank.
  static QString GetValidFilename(const QString &AFilename);
  // For a bare name made from data (a title, a subject): replaces the same
  // characters and also "/", "\" and ":"; "." and ".." and an empty result
  // give "_", so the name never leaves its folder.
  static QString GetValidFilenamePart(const QString &AName);
  // Moves the folder to the trash (so it can be undone); deletes it when the
  // desktop has no trash. 0 on success, -1 on failure.
  static int DelTree(const QString &ADir);
  static bool ShowFolder(const QString &AFolder);
  // Asks the desktop's file manager (org.freedesktop.FileManager1 on the
  // session bus) to show the file selected; when none answers, or it
  // refuses, the folder is opened. True once the request is on its way.
  static bool ShowFileInFolder(const QString &AFilename);

  // Starts a program with an argument vector (never through a shell).
  static bool Run(const QString &AFilename, const QStringList &AParams = {});
  // Opens a web address in the browser; only http and https are opened,
  // since the text may come from data.
  static bool OpenURL(const QString &AURL);
  // Opens a local document with the desktop's program for it; false when
  // the desktop cannot (no xdg-open, or it failed).
  static bool OpenDocument(const QString &AFilename);
  // OpenDocument, or AOpener in its place (the callers' test seams); when
  // the file is not opened a German message says so and names it.
  static bool OpenDocumentOrSay(const QString &AFilename,
                                const std::function<bool(const QString &AFilename)> &AOpener = {});
  static bool RunAsAdmin(const QString &AFilename, const QStringList &AParams);
  static QString ComputerName();
  static QString WindowsUsername();
  static bool IsUserAnAdmin();
  static bool IsVistaOrAbove() { return true; }
  // True when the file grants this process the generic rights asked for
  // (GENERIC_READ/WRITE/EXECUTE bits); false on any failure.
  static bool CheckFileAccess(quint32 ADesiredAccess, const QString &AFilename);
  static bool HasInternet() { return true; }
  static bool HasNetwork() { return true; }
  static bool ElevateToAdmin() { return false; }
};

constexpr quint32 GENERIC_READ = 0x80000000u;
constexpr quint32 GENERIC_WRITE = 0x40000000u;
constexpr quint32 GENERIC_EXECUTE = 0x20000000u;
constexpr int MaxInt = 2147483647;
