#pragma once
// TbfwInternet: the program's one way to fetch a URL. A GET or POST runs to
// its end inside a local event loop that leaves out user input, so the
// caller reads the answer on the next line; the window stays painted but
// takes no clicks meanwhile. One request at a time: a call made while one
// runs (from a progress handler, say) gets -1 at once.
//
//   QBuffer answer;
//   answer.open(QIODevice::ReadWrite);
//   if (bfwInternet().httpGet(TbfwInternet::WebServiceURL("ws.dll/docs/list?cat=1"), &answer) == 0)
//     ... answer.data() ...
//   connect(&bfwInternet(), &TbfwInternet::OnProgress, this, &TMyDialog::ShowProgress);
//
// Failures are results, never exceptions: no connection, a transfer that
// stalls longer than the timeout, an answer outside 2xx and a TLS error
// (never ignored) all give -1, and the target stream stays untouched. The
// proxy is the system's (the http_proxy variables).
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QIODevice;
class QNetworkAccessManager;

class TbfwInternet : public QObject
{
  Q_OBJECT
public:
  explicit TbfwInternet(QObject *AParent = nullptr);
  ~TbfwInternet() override;

  // Fetches AURL (http or https) into AStream: a GET, or a POST of
  // APostData when that is not empty (AContentType, or a form's type when
  // empty). 0 when a 2xx answer arrived whole, its body then written to
  // AStream at its position (AStream may be null); -1 otherwise, with
  // nothing written. With AMaxBytes above 0 a longer answer (by its
  // Content-Length or while it arrives) is given up and gives -1.
  int httpGet(const QString &AURL, QIODevice *AStream, const QByteArray &APostData = QByteArray(),
              const QByteArray &AContentType = QByteArray(), qint64 AMaxBytes = 0);
  // GETs AURL and writes the body to AStream as it arrives, so a large
  // download never sits in memory; AMaxBytes above 0 limits it as in
  // httpGet. -1 for the same failures; what was written before a failure
  // stays in AStream for the caller to discard. An answer outside 2xx
  // writes nothing.
  int httpDownload(const QString &AURL, QIODevice *AStream, qint64 AMaxBytes);
  // POSTs AData and drops the answer: 0 for a 2xx answer, -1 otherwise.
  int httpPost(const QString &AURL, const QByteArray &AData, const QByteArray &AContentType = QByteArray());

  // A request is running (a nested call would get -1).
  bool Busy() const { return FBusy; }

  // How long a transfer may go without any data before it is given up,
  // in milliseconds; 30 s unless set.
  int TransferTimeout() const { return FTransferTimeout; }
  void SetTransferTimeout(int AMilliseconds) { FTransferTimeout = AMilliseconds; }

  // The vendor's web service: the base URL the per-user registry value
  // "WebServiceURL" of the application key names, else the per-machine one,
  // followed by APath ("ws.dll/checkversion"). Empty when neither is set,
  // which every request takes as an unreachable service.
  static QString WebServiceURL(const QString &APath);
  static QString WebServiceBaseURL();

  // Percent-encoding of the UTF-8 bytes: everything but letters, digits
  // and "-._~".
  static QString URLEncode(const QString &AText);
  // Base64 of the UTF-8 bytes.
  static QString EncodeMIME(const QString &ASource);

Q_SIGNALS:
  // While a transfer with a known total runs: percent = bytes x 100 /
  // total, the rate ("12.5 KB/s") and the time left ("0:07"). A handler
  // that throws is ignored.
  void OnProgress(double AProgressPercent, qint64 ATotalBytes, qint64 ABytes, const QString &ASpeed,
                  const QString &ARemaining);

private:
  int Request(const QString &AURL, QIODevice *AStream, bool APost, const QByteArray &APostData,
              const QByteArray &AContentType, qint64 AMaxBytes = 0, bool AStreamed = false);
  void Progress(qint64 ABytes, qint64 ATotal);
  QNetworkAccessManager *Manager();

  QNetworkAccessManager *FManager = nullptr;
  bool FBusy = false;
  int FTransferTimeout = 30000;
  QElapsedTimer FStarted;
};

// The internet object, created on first use; it goes when the application
// object of Qt ends.
TbfwInternet &bfwInternet();
void bfwInternetFree();
