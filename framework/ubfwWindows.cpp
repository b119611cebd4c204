/*
 * Implements TbfwWindows on a Linux desktop with Qt. Switches are read from a stored or Qt command
 * line and, failing that, from a params INI file beside the program. File-name helpers build
 * temporary, unique and valid names, and other members start programs, documents, URLs and file
 * managers. One function-local state holds the command line, an overridden program path and a
 * pending restart; RestartMySelfAfterClose records the restart and RunRestartIfRequested consumes
 * it at shut-down. Showing a file in its folder goes over D-Bus asynchronously and falls back to
 * opening the folder.
 */
#include "ubfwWindows.h"

#include "framework/ubfwMessages.h"
#include "platform/os/osIniFile.h"
#include "platform/os/osProcess.h"
#include "platform/os/osShellFolders.h"
#include "platform/os/osTempFiles.h"
#include "platform/os/osVersionInfo.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <unistd.h>

namespace {

// Shared by all static members of TbfwWindows; created on first use through State().
struct TWindowsState
{
  bool HasCommandLine = false;
  QStringList CommandLine;
  QString MyFilename;
  bool RestartRequested = false;
  QStringList RestartParams;
};

TWindowsState &State()
{
  static TWindowsState s;
  return s;
}

// Lower case, trimmed of blanks and control characters, cut at "=" then ":".
QString SwitchName(const QString &AArgument)
{
  // Example: " -Lang=de:x " gives "-lang", and "/Lang:de=x" gives "/lang:de" at "=" and then
  // "/lang" at ":".
  QString s = Trim(AArgument.toLower());
  qsizetype p = s.indexOf(QLatin1Char('='));
  if (p >= 0)
    s.truncate(p);
  p = s.indexOf(QLatin1Char(':'));
  if (p >= 0)
    s.truncate(p);
  return s;
}

// The program path with its extension replaced by ".params"; empty when the program path is
// unknown.
QString ParamsFile()
{
  return TbfwWindows::GetMyFilenameINI(QStringLiteral("params"));
}

const QString kParamsSection = QStringLiteral("params");

// How long a file manager may take to show a file before the folder is
// opened instead (it may have to start first).
const int kFileManagerTimeoutMs = 10000;

// The characters both name helpers blank out; GetValidFilename skips "/" so that its folder part
// survives.
bool IsInvalidNameChar(QChar c)
{
  switch (c.unicode()) {
  case '"': case '*': case '+': case '/': case ':': case ';':
  case '<': case '=': case '>': case '?': case '\\': case '|':
    return true;
  default:
    return false;
  }
}

} // namespace

void TbfwWindows::SetCommandLine(const QStringList &AArguments)
{
  State().HasCommandLine = true;
  State().CommandLine = AArguments;
}

QStringList TbfwWindows::CommandLine()
{
  if (State().HasCommandLine)
    return State().CommandLine;
  return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

int TbfwWindows::HasCommandlineParameter(const QString &AParameterName)
{
  const QString name = AParameterName.toLower();
  const QStringList args = CommandLine();
  // Starts at 1 to skip the program path; the first matching argument wins, so its index is
  // returned.
  for (int i = 1; i < args.size(); ++i) {
    const QString s = SwitchName(args.at(i));
    // Both sides are lower case here, so "-LANG" and "/lang" both match "Lang".
    if (s == QLatin1Char('-') + name || s == QLatin1Char('/') + name)
      return i;
  }
  const QString params = ParamsFile();
  if (!params.isEmpty() && QFile::exists(params)) {
    try {
      // A params file that cannot be read counts as not naming the switch.
      if (TIniFile(params).ValueExists(kParamsSection, AParameterName))
        return MaxInt;
    } catch (const Exception &) {
    }
  }
  return -1;
}

QString TbfwWindows::GetCommandlineParameterValue(const QString &AParameterName, bool AResultInLowerCase)
{
  QString result;
  const int index = HasCommandlineParameter(AParameterName);
  if (index == MaxInt) {
    try {
      result = TIniFile(ParamsFile()).ReadString(kParamsSection, AParameterName, QString());
    } catch (const Exception &) {
      result.clear();
    }
  } else if (index > 0) {
    const QStringList args = CommandLine();
    QString s = args.at(index);
    // Finds the name inside the argument, ignoring case. Example: "-lang:de" with "Lang" gives p 1
    // and the rest ":de". The ":" is dropped below, leaving "de".
    const qsizetype p = s.indexOf(AParameterName, 0, Qt::CaseInsensitive);
    s = s.mid(p + AParameterName.size());
    if (s.startsWith(QLatin1Char('=')))
      s.remove(0, 1);
    if (s.startsWith(QLatin1Char(':')))
      s.remove(0, 1);
    // A bare switch takes the following argument as its value, so "-lang de" gives "de"; as the
    // last argument it stays empty.
    if (s.isEmpty() && index + 1 < args.size())
      s = args.at(index + 1);
    result = s;
  }
  return AResultInLowerCase ? AnsiLowerAscii(result) : result;
}

void TbfwWindows::RestartMySelfAfterClose(const QString &AParamStr)
{
  // Kept as one text by the callers; split as the shell would hand it
  // over, without running a shell.
  RestartMySelfAfterClose(QProcess::splitCommand(AParamStr));
}

void TbfwWindows::RestartMySelfAfterClose(const QStringList &AParams)
{
  // Only the last request counts: its parameters replace any earlier ones.
  State().RestartRequested = true;
  State().RestartParams = AParams;
}

bool TbfwWindows::RestartRequested() { return State().RestartRequested; }

void TbfwWindows::RunRestartIfRequested()
{
  if (!State().RestartRequested)
    return;
  // The restarted program always receives "/restart" ahead of the stored parameters.
  const QStringList args = QStringList{QStringLiteral("/restart")} + State().RestartParams;
  StartDetached(GetMyFilename(), args);
  // Cleared after starting, so a second call at shut-down starts no second instance.
  State().RestartRequested = false;
  State().RestartParams.clear();
}

QString TbfwWindows::GetMyFilename()
{
  // A path set by SetMyFilename takes the place of the running program's own.
  if (!State().MyFilename.isEmpty())
    return State().MyFilename;
  // Tries the application path, then /proc/self/exe, then the first argument; the result is empty
  // only when all three fail.
  QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  if (path.isEmpty())
    path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (path.isEmpty()) {
    const QStringList args = CommandLine();
    if (!args.isEmpty())
      path = QFileInfo(args.first()).absoluteFilePath();
  }
  return path;
}

void TbfwWindows::SetMyFilename(const QString &AFilename) { State().MyFilename = AFilename; }

QString TbfwWindows::GetMyFilenameINI(const QString &AExt)
{
  const QString file = GetMyFilename();
  if (file.isEmpty())
    return {};
  const QFileInfo fi(file);
  QString name = fi.fileName();
  // dot > 0 keeps a leading dot as part of the name: "/opt/app/prog.bin" gives
  // "/opt/app/prog.params", but "/opt/app/.tool" gives "/opt/app/.tool.params".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0)
    name.truncate(dot);
  return fi.dir().filePath(name + QLatin1Char('.') + AExt);
}

QString TbfwWindows::GetSpecialFolder(int AFolderType) { return ::GetSpecialFolder(AFolderType); }

QString TbfwWindows::GetTempFilename(const QString &AFilename)
{
  // CreateTempFile creates the file with the prefix "tra".
  if (AFilename.isEmpty())
    return CreateTempFile(QStringLiteral("tra"));
  const QString folder = TempFolder();
  if (folder.isEmpty())
    return {};
  // GetValidFilenamePart keeps the name a single entry inside the temporary folder.
  const QString path = QDir(folder).filePath(GetValidFilenamePart(AFilename));
  // An old file of that name is removed first, so the bare name is normally returned; if the
  // removal fails, GetUniqueFilename picks "name (1).ext".
  QFile::remove(path);
  return GetUniqueFilename(path);
}

QString TbfwWindows::GetUniqueFilename(const QString &AFilename)
{
  if (!QFileInfo::exists(AFilename))
    return AFilename;
  const QFileInfo fi(AFilename);
  // Everything before the file name, with its trailing separator.
  const QString folder = AFilename.left(AFilename.size() - fi.fileName().size());
  QString name = fi.fileName();
  QString ext;
  // Only the last dot splits off the extension, so "a.tar.gz" gives "a.tar (1).gz"; a name without
  // a dot gets no extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    ext = name.mid(dot);
    name.truncate(dot);
  }
  // No upper bound: the loop ends at the first number whose name does not exist.
  for (int n = 1;; ++n) {
    const QString candidate = folder + name + QStringLiteral(" (%1)").arg(n) + ext;
    if (!QFileInfo::exists(candidate))
      return candidate;
  }
}

QString TbfwWindows::GetValidFilename(const QString &AFilename)
{
  // Without a "/", slash is -1, so the folder is empty and the whole text counts as the name.
  const qsizetype slash = AFilename.lastIndexOf(QLatin1Char('/'));
  const QString folder = AFilename.left(slash + 1);
  QString name = AFilename.mid(slash + 1);
  // Example: "/tmp/a:b?.txt" gives "/tmp/a b .txt".
  for (QChar &c : name)
    if (IsInvalidNameChar(c) && c != QLatin1Char('/'))
      c = QLatin1Char(' ');
  return folder + name;
}

QString TbfwWindows::GetValidFilenamePart(const QString &AName)
{
  QString name = AName;
  for (QChar &c : name)
    if (IsInvalidNameChar(c) || c.unicode() < 32)
      c = QLatin1Char(' ');
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return QStringLiteral("_");
  return name;
}

int TbfwWindows::DelTree(const QString &ADir)
{
  try {
    const QFileInfo fi(ADir);
    if (!fi.exists() || !fi.isDir())
      return -1;
    // The trash is tried first; only when the move fails is the tree deleted for good.
    if (QFile::moveToTrash(ADir))
      return 0;
    return QDir(ADir).removeRecursively() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

bool TbfwWindows::ShowFolder(const QString &AFolder)
{
  if (!QFileInfo(AFolder).isDir())
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(AFolder));
}

bool TbfwWindows::ShowFileInFolder(const QString &AFilename)
{
  const QFileInfo fi(AFilename);
  const QString folder = fi.absolutePath();
  // The desktop's file manager opens the folder with the file selected; the
  // answer comes later, so the window does not wait for a file manager that
  // first has to start. Without one on the bus, the folder alone.
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without the file, a session bus or an application object (whose event loop delivers the
  // reply), the folder is opened at once.
  if (!fi.exists() || !bus.isConnected() || !QCoreApplication::instance())
    return ShowFolder(folder);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of file URIs and a startup id, which is left empty here.
  call << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  // Parented to the application, so the watcher is freed at shut-down even when no reply comes.
  // The call gives up after kFileManagerTimeoutMs.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), QCoreApplication::instance());
  // Runs later in the event loop, after this function has returned, so folder is captured by
  // value. An error or a timeout opens the folder instead.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *AWatcher) {
    if (AWatcher->isError())
      ShowFolder(folder);
    AWatcher->deleteLater();
  });
  // True only means the request was sent; a failure shows up later through the folder fallback.
  return true;
}

bool TbfwWindows::Run(const QString &AFilename, const QStringList &AParams)
{
  return StartDetached(AFilename, AParams);
}

bool TbfwWindows::OpenURL(const QString &AURL)
{
  // StrictMode rejects malformed addresses instead of repairing them, and any scheme but http or
  // https gives false.
  const QUrl url(Trim(AURL), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return false;
  return QDesktopServices::openUrl(url);
}

bool TbfwWindows::OpenDocument(const QString &AFilename)
{
  if (!QFileInfo::exists(AFilename))
    return false;
  const QString path = QFileInfo(AFilename).absoluteFilePath();
  // Without xdg-open, only QDesktopServices' answer decides.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty())
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  // Started detached, a failing xdg-open would pass for an opened file: its
  // exit code tells. It hands the file to the desktop's program and ends
  // at once; one that is still running has started the program itself.
  auto *run = new QProcess;
  run->setProgram(opener);
  run->setArguments({path});
  // All three standard streams go to the null device, so xdg-open neither waits for input nor
  // writes into this program's output.
  run->setStandardInputFile(QProcess::nullDevice());
  run->setStandardOutputFile(QProcess::nullDevice());
  run->setStandardErrorFile(QProcess::nullDevice());
  run->start();
  // Allows 5 s to start and then up to 2 s to end; a process that fails to start is deleted at
  // once.
  if (!run->waitForStarted(5000)) {
    delete run;
    return false;
  }
  if (run->waitForFinished(2000)) {
    const bool opened = run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0;
    delete run;
    return opened;
  }
  // Still running after 2 s, it counts as opened, and the process object deletes itself once it
  // finishes.
  QObject::connect(run, &QProcess::finished, run, &QObject::deleteLater);
  return true;
}

bool TbfwWindows::OpenDocumentOrSay(const QString &AFilename, const std::function<bool(const QString &)> &AOpener)
{
  // When AOpener is given, it takes the place of OpenDocument entirely.
  if (AOpener ? AOpener(AFilename) : OpenDocument(AFilename))
    return true;
  ShowMessageDialog(QCoreApplication::translate("TbfwWindows", "Die Datei \"%1\" kann nicht geöffnet werden. Es ist "
                                                               "kein Programm eingerichtet, das sie öffnet.")
                        .arg(QDir::toNativeSeparators(AFilename)),
                    mtWarning, mbOK);
  return false;
}

bool TbfwWindows::RunAsAdmin(const QString &AFilename, const QStringList &AParams)
{
  // pkexec asks for the administrator's password on the desktop.
  return StartDetached(QStringLiteral("pkexec"), QStringList{AFilename} + AParams);
}

QString TbfwWindows::ComputerName() { return ::ComputerName(); }

QString TbfwWindows::WindowsUsername() { return ::UserName(); }

// Only an effective user id of 0 counts as administrator.
bool TbfwWindows::IsUserAnAdmin() { return geteuid() == 0; }

bool TbfwWindows::CheckFileAccess(quint32 ADesiredAccess, const QString &AFilename)
{
  const QByteArray path = QFile::encodeName(AFilename);
  // Each generic bit maps to one access() mode: READ to R_OK, WRITE to W_OK, EXECUTE to X_OK;
  // other bits are ignored.
  int mode = 0;
  if (ADesiredAccess & GENERIC_READ)
    mode |= R_OK;
  if (ADesiredAccess & GENERIC_WRITE)
    mode |= W_OK;
  if (ADesiredAccess & GENERIC_EXECUTE)
    mode |= X_OK;
  // With no known bit asked for, only existence is tested. access() checks the real user id, not
  // the effective one.
  if (mode == 0)
    mode = F_OK;
  return ::access(path.constData(), mode) == 0;
}
