/*
 * Checks a web service for a newer build and launches the TraloUpdates program beside the
 * executable. Both check paths pass MayCheck first, post the XML from VersionRequest, and hand the
 * answer to TakeAnswer, which parses it through AnswerBuild and stamps user option 2-4 with the
 * time. An updater start either runs at once or is parked in the single Pending record, which
 * StartUpdateApplicationAfterClose uses up once at shut-down.
 */
#include "uTraloUpdates.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "framework/ubfwInternet.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/os/osProcess.h"
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlGuid.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

struct TPendingStart
{
  bool RunAfterClose = false;
  QStringList Arguments;
};

TPendingStart &Pending()
{
  static TPendingStart pending;
  return pending;
}

TbfwOptionValue *UserOption(int ACategory, int AKey)
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(ACategory, AKey);
}

} // namespace

QByteArray TTraloUpdates::VersionRequest()
{
  const TbfwApplicationInfo &Info = bfwApplication().Info();
  TbfwXMLDoc Doc(QStringLiteral("checkversion"));
  TXMLNode Root = Doc.RootNode();
  Root.AppendElement(QStringLiteral("module")).SetText(GUIDToString(Info.ModuleID));
  Root.AppendElement(QStringLiteral("product")).SetText(GUIDToString(Info.ProductID));
  Root.AppendElement(QStringLiteral("currentbuild")).SetText(QString::number(Info.Version.Build));
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  Doc.SaveToStream(&Buffer);
  return Buffer.data();
}

int TTraloUpdates::MayCheck(bool AForceNow)
{
  if (UserOption(2, 5)->AsBoolean())
    return -3;
  // Option 2-4 holds the last check as a date-time in days, so three days is 3.0. With the last
  // check at 100.0 and now at 102.5, the left side is 99.5, not greater, so the result is -2; at
  // 103.2 it is 100.2 and the check runs.
  if (!AForceNow && !(Now() - 3.0 > UserOption(2, 4)->AsFloat()))
    return -2;
  return 1;
}

int TTraloUpdates::AnswerBuild(const QByteArray &AAnswer)
{
  QBuffer Answer;
  Answer.setData(AAnswer);
  Answer.open(QIODevice::ReadOnly);
  TbfwXMLDoc Doc(QStringLiteral("checkversion"));
  Doc.LoadFromStream(&Answer);
  bool Ok = false;
  // A text that is not a plain integer after trimming, such as "12a" or "", fails toInt and reads
  // as 0.
  const int Build = Doc.PathText(QStringLiteral("build")).trimmed().toInt(&Ok);
  return Ok ? Build : 0;
}

int TTraloUpdates::TakeAnswer(const QByteArray &AAnswer)
{
  try {
    const int Build = AnswerBuild(AAnswer);
    // The time is stored only after the answer was parsed, so an exception while parsing returns
    // -1 and leaves the last check time as it was.
    UserOption(2, 4)->SetAsFloat(Now());
    return Build > bfwApplication().Info().Version.Build ? Build : 0;
  } catch (...) {
    return -1;
  }
}

int TTraloUpdates::CheckNewVersion(bool AForceNow)
{
  const int May = MayCheck(AForceNow);
  if (May < 0)
    return May;
  QBuffer Answer;
  Answer.open(QIODevice::ReadWrite);
  try {
    // A failed request leaves the answer empty, which reads as no newer
    // build; the check still counts as done.
    bfwInternet().httpGet(TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/checkversion")), &Answer,
                          VersionRequest(), QByteArrayLiteral("text/xml; charset=ISO-8859-1"), CheckLimits);
  } catch (...) {
    // The time is not stored here, so the next call may check again at once.
    return -1;
  }
  return TakeAnswer(Answer.data());
}

void TTraloUpdates::CheckNewVersionAsync(bool AForceNow, QObject *AContext, std::function<void(int)> ADone)
{
  const int May = MayCheck(AForceNow);
  if (May < 0) {
    ADone(May);
    return;
  }
  TbfwInternetTransfer *Transfer = nullptr;
  try {
    Transfer = bfwInternet().Start(TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/checkversion")),
                                   VersionRequest(), QByteArrayLiteral("text/xml; charset=ISO-8859-1"), CheckLimits);
  } catch (...) {
    ADone(-1);
    return;
  }
  // The context ends the connection when it goes first; the transfer is
  // freed either way.
  QObject::connect(Transfer, &TbfwInternetTransfer::Finished, AContext, [Transfer, ADone] {
    // Transport errors are only logged, and the body still goes to TakeAnswer.
    if (Transfer->Result() != 0)
      bfwDebug().Write(dlInfo, QStringLiteral("Versionsprüfung: ") + Transfer->ErrorText(), QStringLiteral("update"));
    ADone(TakeAnswer(Transfer->Body()));
  });
  // deleteLater only queues the deletion, so the body is still readable in the handler above.
  QObject::connect(Transfer, &TbfwInternetTransfer::Finished, Transfer, &QObject::deleteLater);
}

QString TTraloUpdates::UpdateApplicationFilename()
{
  return QFileInfo(TbfwWindows::GetMyFilename()).dir().filePath(QStringLiteral("TraloUpdates"));
}

bool TTraloUpdates::ExistsUpdateApplication()
{
  const QFileInfo Updater(UpdateApplicationFilename());
  return Updater.isFile() && Updater.isExecutable();
}

QStringList TTraloUpdates::UpdateApplicationArguments(const QString &AParameter,
                                                      const QString &AParamRegisterProductID)
{
  // For example, AParameter /a "b c" gives the two arguments /a and b c.
  QStringList Args = QProcess::splitCommand(AParameter);
  if (!AParamRegisterProductID.isEmpty())
    Args << QStringLiteral("/r=") + AParamRegisterProductID;
  Args << QStringLiteral("/start=") + TbfwWindows::GetMyFilename();
  return Args;
}

bool TTraloUpdates::StartUpdateApplication(TTraloUpdatesStartUpdateMode AStartMode, const QString &AParameter,
                                           const QString &AParamRegisterProductID)
{
  const QStringList Args = UpdateApplicationArguments(AParameter, AParamRegisterProductID);
  // Clearing first means that any call, sumRunNow included, cancels an earlier parked start.
  Pending() = TPendingStart();
  if (AStartMode == sumRunAndClose) {
    Pending().RunAfterClose = true;
    Pending().Arguments = Args;
    // Only the updater's presence is checked now; it is checked again at shut-down.
    return ExistsUpdateApplication();
  }
  return ExistsUpdateApplication() && StartDetached(UpdateApplicationFilename(), Args);
}

bool TTraloUpdates::StartAfterClosePending() { return Pending().RunAfterClose; }

void TTraloUpdates::StartUpdateApplicationAfterClose()
{
  if (!Pending().RunAfterClose)
    return;
  const QStringList Args = Pending().Arguments;
  // The record is cleared before starting, so a second call does nothing even when this start
  // fails.
  Pending() = TPendingStart();
  if (ExistsUpdateApplication())
    StartDetached(UpdateApplicationFilename(), Args);
}
