#pragma once
// THTTPConnection: the updater's client of the vendor's update service. It
// builds each request address from its parts (scheme, host, port, path and
// a percent-encoded query), fetches the catalogue ("traloupdates") and
// downloads module archives ("module") through the framework's internet
// object.
//
//   const TUpdateServerSettings S = TUpdateServerSettings::Read();
//   THTTPConnection Con(S);
//   Con.SetEdition(Edition);                    // "" for none
//   const QString Catalogue = Con.GetUpdateXML(); // "" on any failure
//   if (!Con.GetModule(ModuleId, TempFile, Title))
//     Log(Con.LastErrorMsg());
//
// A module body streams into its file; the file is emptied when the
// download fails, and an answer longer than the settings allow is aborted.
// Its signature (GetModuleSignature) is fetched beside it; checking it is
// the installer's work (uUpdateSignature.h).
// GetModule runs the module download runner: the program installs one that
// shows the download dialog; without one the download runs without a window.
#include "platform/os/osRegistry.h"

#include <QString>
#include <functional>

class QIODevice;

// Whether the updater takes its settings from the file of ARoot: always,
// unless it runs as root, and then only from a file that root alone can
// have written (TRegistry::OnlyRootCanWrite), so a user's own file under
// "sudo -E" never names the service, the key or plain http.
bool UpdaterMayReadSettings(TRegistryRoot ARoot);

// A value of the updater's registry key: the user's, else the machine's
// (each only where UpdaterMayReadSettings); false when neither is set or it
// is empty. Numbers may be stored as DWORD or as text.
bool ReadUpdaterSetting(const QString &AName, QString &AValue);

// Where the update service is: values of the updater's registry key, per
// user, else per machine.
struct TUpdateServerSettings
{
  QString Scheme = QStringLiteral("https");         // "updateserver-scheme"
  // "UnverschluesselteVerbindung": plain http is refused unless this is on
  // (signatures are checked all the same).
  bool Unencrypted = false;
  QString Host;                                     // "updateserver-host"; no default
  int Port = 9000;                                  // "updateserver-port"
  qint64 MaxDownload = qint64(1) << 30;             // "updateserver-maxdownload", bytes
  static constexpr qint64 MaxCatalogue = 16 << 20;  // the catalogue is read up to this
  // Whole transfers end at these, however slowly the bytes come: the
  // catalogue is a page of XML; an archive of 1 GB takes an hour at
  // 2.4 Mbit/s.
  int CatalogueDeadlineMs = 120000;
  int ModuleDeadlineMs = 3600000;

  static TUpdateServerSettings Read();
};

class THTTPConnection
{
public:
  explicit THTTPConnection(const TUpdateServerSettings &ASettings);
  // The default settings (https) with that host and port.
  THTTPConnection(const QString &AHost, int APort);

  QString Host() const { return FHost; }
  int Port() const { return FPort; }
  QString Protocol() const { return FProtocol; }
  QString Edition() const { return FEdition; }
  void SetEdition(const QString &AEdition) { FEdition = AEdition; }
  qint64 MaxDownload() const { return FMaxDownload; }
  int CatalogueDeadline() const { return FCatalogueDeadline; }
  int ModuleDeadline() const { return FModuleDeadline; }

  // The address of APath ("traloupdates", "module?moduleid=...") with the
  // query the service expects: "?" when APath has none, then
  // "&edition=" + code when a code is set. Empty when the parts make no
  // valid address (no host, a host that is no host name).
  QString RequestURL(const QString &APath) const;

  // 0 when a 2xx body arrived whole in AResponseStream, -1 otherwise (no
  // connection, timeout, TLS error, a status outside 2xx, more than
  // AMaxBytes, longer than ADeadlineMs, plain http while unencrypted
  // connections are off, a redirect to plain http). Raises Exception("0:
  // <message> / Request: <address>") when the request itself raised; the
  // last error is then 0 and the message.
  int Get(const QString &APath, QIODevice *AResponseStream, qint64 AMaxBytes, int ADeadlineMs);

  // The catalogue text (decoded as its declaration says); empty on any
  // failure, last error 3 after an exception.
  QString GetUpdateXML();

  // Downloads the module archive into ALocalFilename through the module
  // download runner. False with the last error (the runner's code and
  // "Modul konnte nicht heruntergeladen werden. Fehler: ...") on failure.
  bool GetModule(const QString &AModuleID, const QString &ALocalFilename, const QString &ATitle);

  // The signature file of a module archive: the archive's address with
  // ".sig" added to its path ("module.sig?moduleid=..."). Empty when the
  // service has none or the answer is longer than a signature file.
  QByteArray GetModuleSignature(const QString &AModuleID);

  int LastErrorID() const { return FLastErrorID; }
  QString LastErrorMsg() const { return FLastErrorMsg; }

private:
  QString FHost;
  int FPort = 9000;
  QString FProtocol = QStringLiteral("https");
  bool FUnencrypted = false;
  QString FEdition;
  qint64 FMaxDownload = qint64(1) << 30;
  int FCatalogueDeadline = TUpdateServerSettings().CatalogueDeadlineMs;
  int FModuleDeadline = TUpdateServerSettings().ModuleDeadlineMs;
  int FLastErrorID = 0;
  QString FLastErrorMsg;
};

// Results of a module download.
enum TModuleDownloadResult { mdrSaved = 0, mdrRequestFailed = 2, mdrException = 3, mdrEmpty = 4 };

// The download itself: GETs "module?moduleid=" + id + "&edition=" + code
// into ALocalFilename. A failed request shows the error box and gives 2; an
// empty answer 4; an exception 3; else 0. The file is empty after every
// failure.
int DownloadModule(THTTPConnection &AConnection, const QString &AModuleID, const QString &AEdition,
                   const QString &ALocalFilename);

// What GetModule runs: the download dialog in the program, DownloadModule
// without a window. Empty restores the default.
using TModuleDownloadRunner = std::function<int(THTTPConnection &AConnection, const QString &AModuleID,
                                                const QString &AEdition, const QString &ATitle,
                                                const QString &ALocalFilename)>;
void SetModuleDownloadRunner(TModuleDownloadRunner ARunner);
