#pragma once
// TbfwInternet: the program's one way to fetch a URL. Every transfer has a
// size limit and a deadline fitting its kind (TbfwTransferLimits): an
// answer that announces more bytes, or sends more, is given up at once,
// and nothing runs past its deadline, however slowly the bytes trickle.
//
// The synchronous calls (httpGet, httpDownload, httpPost) run to their end
// inside a local event loop that leaves out user input, so the caller reads
// the answer on the next line; the window stays painted but takes no
// clicks until the transfer ends or its deadline passes. One such request
// at a time: a call made while one runs (from a progress handler, say) gets
// -1 at once. Start runs a transfer without waiting: the caller hears of
// its end through TbfwInternetTransfer::Finished while the event loop goes
// on (the start-up version check does so).
//
//   QBuffer answer;
//   answer.open(QIODevice::ReadWrite);
//   if (bfwInternet().httpGet(TbfwInternet::WebServiceURL("ws.dll/docs/list?cat=1"), &answer, {}, {},
//                             {1 << 20, 30000}) == 0)
//     ... answer.data() ...
//   connect(&bfwInternet(), &TbfwInternet::OnProgress, this, &TMyDialog::ShowProgress);
//
//   TbfwInternetTransfer *T = bfwInternet().Start(URL, Body, "text/xml", {16384, 20000});
//   connect(T, &TbfwInternetTransfer::Finished, this, [T] { ... T->Body() ...; T->deleteLater(); });
//
// Failures are results, never exceptions: no connection, a transfer that
// stalls longer than the timeout or passes its deadline or its size limit,
// an answer outside 2xx and a TLS error (never ignored) all give -1, and
// the target stream stays untouched. A redirect never leads from https to
// plain http. The proxy is the system's (the http_proxy variables).
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// What one transfer may take: the body's bytes and the whole transfer's
// time in milliseconds, from the request to the last byte; and where it may
// lead: with HttpsRedirectsOnly a redirect is followed only to an https
// address, one to plain http ends the transfer with -1.
struct TbfwTransferLimits
{
  qint64 MaxBytes = 0;
  int DeadlineMs = 0;
  bool HttpsRedirectsOnly = false;
};

// One transfer on its way (see TbfwInternet::Start). It belongs to the
// internet object until the caller, having heard Finished, deletes it
// (deleteLater).
class TbfwInternetTransfer : public QObject
{
  Q_OBJECT
public:
  ~TbfwInternetTransfer() override;

  bool IsFinished() const { return FFinished; }
  // After Finished: 0 when a 2xx answer arrived whole, -1 otherwise.
  int Result() const { return FResult; }
  // The answer's body, unless it streamed into a device.
  const QByteArray &Body() const { return FBody; }
  // Why it failed, in German, for the debug channel; empty after success.
  const QString &ErrorText() const { return FError; }
  // Gives the transfer up (Finished follows, with -1).
  void Abort(const QString &AReason);

Q_SIGNALS:
  // Once, when the transfer has ended for any reason.
  void Finished();
  // While bytes arrive; ATotal is -1 when the answer named no length.
  void Progress(qint64 ABytes, qint64 ATotal);

private:
  friend class TbfwInternet;
  TbfwInternetTransfer(QNetworkReply *AReply, QIODevice *AStream, const TbfwTransferLimits &ALimits,
                       QObject *AParent);
  // Fails at once: the address was no web address.
  TbfwInternetTransfer(const QString &AReason, QObject *AParent);
  void CheckLength();
  void ReadSome();
  void Done();

  QNetworkReply *FReply = nullptr;
  QIODevice *FStream = nullptr; // streamed: the body goes here as it comes
  TbfwTransferLimits FLimits;
  QTimer FDeadline;
  qint64 FBytes = 0;
  QByteArray FBody;
  QString FError;
  int FResult = -1;
  bool FFinished = false;
};

class TbfwInternet : public QObject
{
  Q_OBJECT
public:
  explicit TbfwInternet(QObject *AParent = nullptr);
  ~TbfwInternet() override;

  // For an answer nobody named limits for: 1 MB within a minute.
  static constexpr TbfwTransferLimits DefaultLimits{qint64(1) << 20, 60000};

  // Fetches AURL (http or https) into AStream: a GET, or a POST of
  // APostData when that is not empty (AContentType, or a form's type when
  // empty). 0 when a 2xx answer arrived whole within ALimits, its body then
  // written to AStream at its position (AStream may be null); -1
  // otherwise, with nothing written.
  int httpGet(const QString &AURL, QIODevice *AStream, const QByteArray &APostData = QByteArray(),
              const QByteArray &AContentType = QByteArray(), const TbfwTransferLimits &ALimits = DefaultLimits);
  // GETs AURL and writes the body to AStream as it arrives, so a large
  // download never sits in memory. -1 for the same failures; what was
  // written before a failure stays in AStream for the caller to discard.
  // An answer outside 2xx writes nothing.
  int httpDownload(const QString &AURL, QIODevice *AStream, const TbfwTransferLimits &ALimits);
  // POSTs AData and drops the answer (within the default limits): 0 for a
  // 2xx answer, -1 otherwise.
  int httpPost(const QString &AURL, const QByteArray &AData, const QByteArray &AContentType = QByteArray());

  // Starts a GET (APostData empty) or POST of AURL and returns at once; the
  // transfer collects the body within ALimits and emits Finished. It does
  // not count as the running request and reports no OnProgress.
  TbfwInternetTransfer *Start(const QString &AURL, const QByteArray &APostData, const QByteArray &AContentType,
                              const TbfwTransferLimits &ALimits);

  // A synchronous request is running (a nested call would get -1).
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
  // While a synchronous transfer with a known total runs: percent = bytes
  // x 100 / total, the rate ("12.5 KB/s") and the time left ("0:07"). A
  // handler that throws is ignored.
  void OnProgress(double AProgressPercent, qint64 ATotalBytes, qint64 ABytes, const QString &ASpeed,
                  const QString &ARemaining);

private:
  TbfwInternetTransfer *Begin(const QString &AURL, QIODevice *AStream, bool APost, const QByteArray &APostData,
                              const QByteArray &AContentType, const TbfwTransferLimits &ALimits);
  int Request(const QString &AURL, QIODevice *AStream, bool APost, const QByteArray &APostData,
              const QByteArray &AContentType, const TbfwTransferLimits &ALimits, bool AStreamed);
  void Progress(qint64 ABytes, qint64 ATotal);
  // Each transfer has a manager of its own (see TbfwInternetTransfer).
  static QNetworkAccessManager *NewManager();

  bool FBusy = false;
  int FTransferTimeout = 30000;
  QElapsedTimer FStarted;
};

// The internet object, created on first use; it goes when the application
// object of Qt ends.
TbfwInternet &bfwInternet();
void bfwInternetFree();
