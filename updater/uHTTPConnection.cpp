/*
 * Reads the update service settings, builds request addresses and runs size- and time-limited GETs
 * through the framework's internet object to fetch the catalogue, a module's signature and its
 * archive. GetModule hands the archive download to the process-wide runner if one is set, else to
 * DownloadModule. Failures are kept in FLastErrorID and FLastErrorMsg. The edition must be set
 * before requests are made, because RequestURL and ModuleQuery read it when each address is built.
 */
#include "updater/uHTTPConnection.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/os/osRegistry.h"
#include "updater/uUpdateSignature.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <unistd.h>

namespace {

// A function-local static, so it exists from first use; it stays empty until
// SetModuleDownloadRunner stores a function.
TModuleDownloadRunner &Runner()
{
  static TModuleDownloadRunner runner;
  return runner;
}

} // namespace

// A non-root process reads every settings file; as root, a root only reads files that no other
// user can have written.
bool UpdaterMayReadSettings(TRegistryRoot ARoot) { return ::geteuid() != 0 || TRegistry::OnlyRootCanWrite(ARoot); }

bool ReadUpdaterSetting(const QString &AName, QString &AValue)
{
  return bfwReadSetting(AName, AValue, UpdaterMayReadSettings);
}

TUpdateServerSettings TUpdateServerSettings::Read()
{
  // Starts from the struct's defaults; each setting replaces its field only when present and
  // valid, so a port "70000" or "abc" keeps 9000, and a maximum of "0" keeps 1 GiB.
  TUpdateServerSettings S;
  QString Value;
  if (ReadUpdaterSetting(QStringLiteral("updateserver-scheme"), Value))
    S.Scheme = Value.toLower();
  if (ReadUpdaterSetting(QStringLiteral("updateserver-host"), Value))
    S.Host = Value;
  bool Ok = false;
  if (ReadUpdaterSetting(QStringLiteral("updateserver-port"), Value)) {
    const int Port = Value.toInt(&Ok);
    if (Ok && Port > 0 && Port < 65536)
      S.Port = Port;
  }
  // Only "1" or "true" in any case switch plain http on; "yes" leaves it off.
  if (ReadUpdaterSetting(QStringLiteral("UnverschluesselteVerbindung"), Value))
    S.Unencrypted = Value == QLatin1String("1") || Value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  if (ReadUpdaterSetting(QStringLiteral("updateserver-maxdownload"), Value)) {
    const qint64 Max = Value.toLongLong(&Ok);
    if (Ok && Max > 0)
      S.MaxDownload = Max;
  }
  return S;
}

THTTPConnection::THTTPConnection(const TUpdateServerSettings &ASettings)
    : FHost(ASettings.Host), FPort(ASettings.Port), FProtocol(ASettings.Scheme), FUnencrypted(ASettings.Unencrypted),
      FMaxDownload(ASettings.MaxDownload), FCatalogueDeadline(ASettings.CatalogueDeadlineMs),
      FModuleDeadline(ASettings.ModuleDeadlineMs)
{
}

THTTPConnection::THTTPConnection(const QString &AHost, int APort) : FHost(AHost), FPort(APort) {}

QString THTTPConnection::RequestURL(const QString &APath) const
{
  QString Path = APath;
  QString Query;
  // The path splits at the first '?': "module?moduleid=X" with edition "de" gives path "module"
  // and query "moduleid=X&edition=de"; "traloupdates" gives "traloupdates?&edition=de".
  const qsizetype Mark = APath.indexOf(QLatin1Char('?'));
  if (Mark >= 0) {
    Path = APath.left(Mark);
    Query = APath.mid(Mark + 1);
  }
  if (!FEdition.isEmpty())
    Query += QStringLiteral("&edition=") + TbfwInternet::URLEncode(FEdition);
  QUrl Url;
  Url.setScheme(FProtocol);
  Url.setHost(FHost, QUrl::StrictMode);
  Url.setPort(FPort);
  Url.setPath(QLatin1Char('/') + Path, QUrl::StrictMode);
  // An empty query that is there: the service has always been asked with
  // a bare "?".
  Url.setQuery(Query.isNull() ? QString(QLatin1String("")) : Query, QUrl::StrictMode);
  // StrictMode setHost rejects a malformed host, which leaves the address invalid or hostless, so
  // an empty string is returned instead.
  if (FHost.isEmpty() || !Url.isValid() || Url.host().isEmpty())
    return QString();
  return Url.toString(QUrl::FullyEncoded);
}

int THTTPConnection::Get(const QString &APath, QIODevice *AResponseStream, qint64 AMaxBytes, int ADeadlineMs)
{
  const QString URL = RequestURL(APath);
  try {
    if (URL.isEmpty())
      return -1;
    // Only https unless plain http was switched on; a redirect never leads
    // to plain http.
    if (FProtocol != QLatin1String("https") && !FUnencrypted)
      return -1;
    // The scheme check above runs before any network access.
    return bfwInternet().httpDownload(URL, AResponseStream, {AMaxBytes, ADeadlineMs, true});
  } catch (const std::exception &E) {
    FLastErrorID = 0;
    FLastErrorMsg = QString::fromUtf8(E.what());
    // Records the message with error 0, then raises again with the request address appended.
    throw Exception(QStringLiteral("0: ") + FLastErrorMsg + QStringLiteral(" / Request: ") + URL);
  }
}

QString THTTPConnection::GetUpdateXML()
{
  try {
    QBuffer Answer;
    Answer.open(QIODevice::ReadWrite);
    // A nonzero result returns empty without touching the last error; only an exception sets error
    // 3.
    if (Get(QStringLiteral("traloupdates"), &Answer, TUpdateServerSettings::MaxCatalogue, FCatalogueDeadline) != 0)
      return QString();
    return TbfwXMLDoc::DecodeBytes(Answer.data());
  } catch (const std::exception &E) {
    FLastErrorID = 3;
    FLastErrorMsg = QString::fromUtf8(E.what());
    return QString();
  }
}

bool THTTPConnection::GetModule(const QString &AModuleID, const QString &ALocalFilename, const QString &ATitle)
{
  // Any result other than mdrSaved becomes the error ID, so a runner's own codes reach LastErrorID
  // unchanged.
  const int Result = Runner() ? Runner()(*this, AModuleID, FEdition, ATitle, ALocalFilename)
                              : DownloadModule(*this, AModuleID, FEdition, ALocalFilename);
  if (Result == mdrSaved)
    return true;
  FLastErrorID = Result;
  FLastErrorMsg = QCoreApplication::translate("THTTPConnection", "Modul konnte nicht heruntergeladen werden. Fehler: %1. %2")
                      .arg(Result)
                      .arg(AModuleID);
  return false;
}

// The query of a module's archive and of its signature.
static QString ModuleQuery(const QString &AModuleID, const QString &AEdition)
{
  // Begins with '?', so RequestURL splits it off the path it is appended to.
  return QStringLiteral("?moduleid=") + TbfwInternet::URLEncode(AModuleID) + QStringLiteral("&edition=") +
         TbfwInternet::URLEncode(AEdition);
}

QByteArray THTTPConnection::GetModuleSignature(const QString &AModuleID)
{
  try {
    QBuffer Answer;
    Answer.open(QIODevice::ReadWrite);
    // Capped at a signature file's size and given the catalogue's deadline, not the module's.
    if (Get(QStringLiteral("module.sig") + ModuleQuery(AModuleID, FEdition), &Answer, TUpdateSignature::MaxSignatureFile,
            FCatalogueDeadline) != 0)
      return QByteArray();
    return Answer.data();
  } catch (const std::exception &) {
    return QByteArray();
  }
}

int DownloadModule(THTTPConnection &AConnection, const QString &AModuleID, const QString &AEdition,
                   const QString &ALocalFilename)
{
  // The wait cursor is only set in a GUI application; TCursor's destructor restores it on every
  // return, including the catch path.
  const bool Gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
  if (Gui)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct TCursor
  {
    bool Gui;
    ~TCursor()
    {
      if (Gui)
        QGuiApplication::restoreOverrideCursor();
    }
  } Cursor{Gui};

  QFile File(ALocalFilename);
  try {
    // Streamed straight into the file: archives may be large.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return mdrException;
    const int Result = AConnection.Get(QStringLiteral("module") + ModuleQuery(AModuleID, AEdition), &File,
                                       AConnection.MaxDownload(), AConnection.ModuleDeadline());
    if (Result != 0) {
      // Truncates whatever part of the body arrived, so a failed download leaves an empty file.
      File.resize(0);
      ShowMessageDialog(
          QCoreApplication::translate("THTTPConnection", "Beim Herunterladen der Datei ist der Fehler %1 aufgetreten.")
              .arg(Result),
          mtError, mbOK);
      return mdrRequestFailed;
    }
    // An empty body counts as mdrEmpty unless the file itself reports an error, which gives
    // mdrException.
    if (!File.flush() || File.size() == 0) {
      File.resize(0);
      return File.error() == QFileDevice::NoError ? mdrEmpty : mdrException;
    }
    return mdrSaved;
  } catch (const std::exception &) {
    if (File.isOpen())
      File.resize(0);
    return mdrException;
  }
}

// Storing an empty function makes GetModule fall back to DownloadModule.
void SetModuleDownloadRunner(TModuleDownloadRunner ARunner) { Runner() = std::move(ARunner); }
