/*
 * Starts the remote-support program by trying three sources in turn: the registry setting, the
 * executable beside the running program, and finally the update program. RemoteSupportSetting
 * reads the current user's value and falls back to the machine's. StartRemoteSupport then opens
 * that value as a link or splits it into a program and its arguments. When AShowMessages is false,
 * no dialog is shown and the update program is never started.
 */
#include "calculation/uRemoteSupport.h"

#include "framework/uTraloUpdates.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"
#include "platform/os/osProcess.h"
#include "platform/os/osRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString Tr(const char *AText) { return QCoreApplication::translate("uRemoteSupport", AText); }

// A key that is missing or cannot be opened gives an empty string, which the caller treats as not
// set.
QString ReadSetting(TRegistryRoot ARoot)
{
  try {
    TRegistry Reg(ARoot);
    if (!Reg.OpenKeyReadOnly(bfwApplication().RegistryKeyPath()))
      return QString();
    return Reg.ReadString(RemoteSupportSettingName()).trimmed();
  } catch (const std::exception &) {
    // A value of another type counts as not set.
    return QString();
  }
}

bool IsLink(const QString &AText)
{
  return AText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         AText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The error names where the program was looked for.
void NotFound(const QString &AWhere)
{
  ShowMessageDialog(Tr("Die Fernwartungssoftware kann nicht gefunden werden.") + QStringLiteral("\n\n") + AWhere,
                    mtError, mbOK);
}

} // namespace

QString RemoteSupportSettingName() { return QStringLiteral("RemoteSupport"); }

QString RemoteSupportProductID() { return QStringLiteral("{F0958804-24C0-48DA-A179-EF0EA803AE91}"); }

QString RemoteSupportFilename()
{
  return QFileInfo(TbfwWindows::GetMyFilename()).dir().filePath(QStringLiteral("TraloRemoteSupport"));
}

QString RemoteSupportSetting()
{
  // The text is trimmed, so a user value of only blanks is empty and falls through to the
  // machine's value.
  QString Value = ReadSetting(HKEY_CURRENT_USER);
  if (Value.isEmpty())
    Value = ReadSetting(HKEY_LOCAL_MACHINE);
  return Value;
}

bool StartRemoteSupport(bool AShowMessages)
{
  const QString Setting = RemoteSupportSetting();
  if (!Setting.isEmpty()) {
    bool Started = false;
    if (IsLink(Setting)) {
      Started = TbfwWindows::OpenURL(Setting);
    } else {
      // Quoted parts stay together: "\"my tool\" -q" gives the program "my tool" and one argument
      // "-q".
      QStringList Args = QProcess::splitCommand(Setting);
      const QString Program = Args.isEmpty() ? QString() : Args.takeFirst();
      Started = !Program.isEmpty() && StartDetached(Program, Args);
    }
    // A setting that exists but fails to start ends the search; the file beside the program is not
    // tried.
    if (!Started && AShowMessages)
      NotFound(Tr("Einstellung \"%1\": %2").arg(RemoteSupportSettingName(), Setting));
    return Started;
  }

  const QString Program = RemoteSupportFilename();
  const QFileInfo Info(Program);
  // A missing file or a folder goes on to the update path.
  if (Info.isFile() && Info.isExecutable()) {
    if (StartDetached(Program, {}))
      return true;
    if (AShowMessages)
      NotFound(QDir::toNativeSeparators(Program));
    return false;
  }
  // Silent callers stop here, so the update program is started only when the user is told about
  // it.
  if (!AShowMessages)
    return false;
  // The warning promises the updater; without one it would start nothing.
  if (!TTraloUpdates::ExistsUpdateApplication()) {
    NotFound(QDir::toNativeSeparators(Program) + QLatin1Char('\n') +
             QDir::toNativeSeparators(TTraloUpdates::UpdateApplicationFilename()));
    return false;
  }
  ShowMessageDialog(Tr("Die Fernwartungssoftware kann nicht gefunden werden. Tralo Updates wird gestartet, um die "
                       "Fernwartungssoftware zu installieren."),
                    mtWarning, mbOK);
  // True means the update program started, not that remote support is running.
  if (TTraloUpdates::StartUpdateApplication(sumRunNow, QString(), RemoteSupportProductID()))
    return true;
  NotFound(QDir::toNativeSeparators(TTraloUpdates::UpdateApplicationFilename()));
  return false;
}
