#include "ubfwInternet.h"

#include "framework/ubfwApplication.h"
#include "platform/os/osRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace {

const QString kWebServiceValue = QStringLiteral("WebServiceURL");

// The system's proxy for each request (environment, desktop settings), as
// a browser would use it.
class TSystemProxyFactory : public QNetworkProxyFactory
{
public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &AQuery) override
  {
    return QNetworkProxyFactory::systemProxyForQuery(AQuery);
  }
};

QString ReadWebServiceValue(TRegistryRoot ARoot)
{
  try {
    TRegistry Reg(ARoot);
    if (!Reg.OpenKeyReadOnly(bfwApplication().RegistryKeyPath()))
      return QString();
    return Reg.ReadString(kWebServiceValue).trimmed();
  } catch (const std::exception &) {
    // A value of another type counts as not set.
    return QString();
  }
}

QString SpeedText(qint64 ABytes, qint64 AMilliseconds)
{
  if (AMilliseconds <= 0)
    return QString();
  const double KBPerSecond = double(ABytes) / 1024.0 * 1000.0 / double(AMilliseconds);
  return QStringLiteral("%1 KB/s").arg(KBPerSecond, 0, 'f', 1);
}

QString RemainingText(qint64 ABytes, qint64 ATotal, qint64 AMilliseconds)
{
  if (ABytes <= 0 || AMilliseconds <= 0 || ATotal < ABytes)
    return QString();
  const qint64 Seconds = (ATotal - ABytes) * AMilliseconds / ABytes / 1000;
  return QStringLiteral("%1:%2").arg(Seconds / 60).arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

std::unique_ptr<TbfwInternet> &Instance()
{
  static std::unique_ptr<TbfwInternet> instance;
  return instance;
}

} // namespace

// ------------------------------------------------------------------ transfer

TbfwInternetTransfer::TbfwInternetTransfer(QNetworkReply *AReply, QIODevice *AStream,
                                           const TbfwTransferLimits &ALimits, QObject *AParent)
    : QObject(AParent), FReply(AReply), FStream(AStream), FLimits(ALimits)
{
  // The reply's manager is this transfer's own and goes with it. Qt's
  // network thread reads on what an answer given up still sends for as
  // long as it keeps coming; with a manager of its own no other request
  // waits behind that, and the connection ends with the transfer.
  FReply->manager()->setParent(this);
  // An answer above the limit is given up as soon as its length is known
  // or its bytes pass it, before it fills the memory.
  connect(FReply, &QNetworkReply::metaDataChanged, this, &TbfwInternetTransfer::CheckLength);
  connect(FReply, &QNetworkReply::readyRead, this, &TbfwInternetTransfer::ReadSome);
  connect(FReply, &QNetworkReply::downloadProgress, this, [this](qint64 ABytes, qint64 ATotal) {
    // Qt names a total once a chunked answer has ended; only an announced
    // length gives a percentage on the way.
    Q_EMIT Progress(ABytes, FReply->hasRawHeader("Content-Length") ? ATotal : -1);
  });
  connect(FReply, &QNetworkReply::finished, this, &TbfwInternetTransfer::Done);
  // Each redirect is looked at before it is followed (see Begin).
  if (FLimits.HttpsRedirectsOnly)
    connect(FReply, &QNetworkReply::redirected, this, [this](const QUrl &ATarget) {
      if (ATarget.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        Q_EMIT FReply->redirectAllowed();
      else
        Abort(QStringLiteral("Die Umleitung auf die unverschlüsselte Adresse %1 wird nicht befolgt.")
                  .arg(ATarget.toString(QUrl::RemoveUserInfo)));
    });
  // The stall timeout of the request ends a silent peer; this ends one that
  // sends a byte now and then.
  if (FLimits.DeadlineMs > 0) {
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] {
      Abort(QStringLiteral("Die Übertragung hat ihre Frist von %1 ms überschritten.").arg(FLimits.DeadlineMs));
    });
    FDeadline.start(FLimits.DeadlineMs);
  }
}

TbfwInternetTransfer::TbfwInternetTransfer(const QString &AReason, QObject *AParent)
    : QObject(AParent), FError(AReason), FFinished(true)
{
  // Whoever connects after Start still hears of the end.
  QMetaObject::invokeMethod(this, &TbfwInternetTransfer::Finished, Qt::QueuedConnection);
}

TbfwInternetTransfer::~TbfwInternetTransfer()
{
  if (FReply && !FFinished) {
    disconnect(FReply, nullptr, this, nullptr);
    FReply->abort();
  }
}

void TbfwInternetTransfer::Abort(const QString &AReason)
{
  if (FFinished)
    return;
  if (FError.isEmpty())
    FError = AReason;
  FReply->abort();
  Done(); // abort() has said finished already, unless the reply had
}

void TbfwInternetTransfer::CheckLength()
{
  bool Ok = false;
  const qint64 Length = FReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&Ok);
  if (Ok && FLimits.MaxBytes > 0 && Length > FLimits.MaxBytes)
    Abort(QStringLiteral("Die Antwort kündigt %1 Bytes an, mehr als die erlaubten %2.")
              .arg(Length)
              .arg(FLimits.MaxBytes));
}

void TbfwInternetTransfer::ReadSome()
{
  if (FFinished || !FReply->isOpen())
    return;
  const QByteArray Piece = FReply->readAll();
  if (Piece.isEmpty())
    return;
  FBytes += Piece.size();
  if (FLimits.MaxBytes > 0 && FBytes > FLimits.MaxBytes) {
    Abort(QStringLiteral("Die Antwort ist länger als die erlaubten %1 Bytes.").arg(FLimits.MaxBytes));
    return;
  }
  const int Status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (Status < 200 || Status > 299)
    return; // an error page; the result says so
  if (!FStream)
    FBody += Piece;
  else if (FStream->write(Piece) != Piece.size())
    Abort(QStringLiteral("Die Antwort kann nicht geschrieben werden: ") + FStream->errorString());
}

void TbfwInternetTransfer::Done()
{
  if (FFinished)
    return;
  ReadSome(); // what came with the end
  if (FFinished)
    return;
  FFinished = true;
  FDeadline.stop();
  const int Status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!FError.isEmpty()) {
    // Given up here: the reason is ours.
  } else if (FReply->error() != QNetworkReply::NoError) {
    FError = FReply->errorString();
  } else if (Status < 200 || Status > 299) {
    FError = QStringLiteral("Der Dienst hat mit dem Status %1 geantwortet.").arg(Status);
  }
  FResult = FError.isEmpty() ? 0 : -1;
  if (FResult != 0)
    FBody.clear();
  Q_EMIT Finished();
}

// ------------------------------------------------------------------ internet

TbfwInternet::TbfwInternet(QObject *AParent) : QObject(AParent) {}

TbfwInternet::~TbfwInternet() = default;

QNetworkAccessManager *TbfwInternet::NewManager()
{
  auto *Manager = new QNetworkAccessManager;
  Manager->setProxyFactory(new TSystemProxyFactory);
  Manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  return Manager;
}

int TbfwInternet::httpGet(const QString &AURL, QIODevice *AStream, const QByteArray &APostData,
                          const QByteArray &AContentType, const TbfwTransferLimits &ALimits)
{
  return Request(AURL, AStream, !APostData.isEmpty(), APostData, AContentType, ALimits, false);
}

int TbfwInternet::httpDownload(const QString &AURL, QIODevice *AStream, const TbfwTransferLimits &ALimits)
{
  return Request(AURL, AStream, false, QByteArray(), QByteArray(), ALimits, true);
}

int TbfwInternet::httpPost(const QString &AURL, const QByteArray &AData, const QByteArray &AContentType)
{
  return Request(AURL, nullptr, true, AData, AContentType, DefaultLimits, false);
}

TbfwInternetTransfer *TbfwInternet::Start(const QString &AURL, const QByteArray &APostData,
                                          const QByteArray &AContentType, const TbfwTransferLimits &ALimits)
{
  return Begin(AURL, nullptr, !APostData.isEmpty(), APostData, AContentType, ALimits);
}

TbfwInternetTransfer *TbfwInternet::Begin(const QString &AURL, QIODevice *AStream, bool APost,
                                          const QByteArray &APostData, const QByteArray &AContentType,
                                          const TbfwTransferLimits &ALimits)
{
  const QUrl Url(AURL.trimmed(), QUrl::StrictMode);
  const QString Scheme = Url.scheme().toLower();
  if (!Url.isValid() || Url.host().isEmpty() || (Scheme != QLatin1String("http") && Scheme != QLatin1String("https")))
    return new TbfwInternetTransfer(QStringLiteral("Die Adresse ist keine Web-Adresse."), this);
  QNetworkRequest Req(Url);
  Req.setTransferTimeout(FTransferTimeout);
  if (ALimits.HttpsRedirectsOnly)
    Req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  QNetworkAccessManager *Manager = NewManager();
  QNetworkReply *Reply = nullptr;
  if (APost) {
    Req.setHeader(QNetworkRequest::ContentTypeHeader,
                  AContentType.isEmpty() ? QByteArray("application/x-www-form-urlencoded") : AContentType);
    Reply = Manager->post(Req, APostData);
  } else {
    Reply = Manager->get(Req);
  }
  return new TbfwInternetTransfer(Reply, AStream, ALimits, this);
}

int TbfwInternet::Request(const QString &AURL, QIODevice *AStream, bool APost, const QByteArray &APostData,
                          const QByteArray &AContentType, const TbfwTransferLimits &ALimits, bool AStreamed)
{
  if (FBusy)
    return -1;
  FBusy = true;
  struct TIdle
  {
    bool &Busy;
    ~TIdle() { Busy = false; }
  } Idle{FBusy};

  // Streamed: the body goes to AStream piece by piece, but only from a 2xx
  // answer.
  const std::unique_ptr<TbfwInternetTransfer> Transfer(
      Begin(AURL, AStreamed ? AStream : nullptr, APost, APostData, AContentType, ALimits));
  FStarted.start();
  connect(Transfer.get(), &TbfwInternetTransfer::Progress, this, &TbfwInternet::Progress);
  if (!Transfer->IsFinished()) {
    QEventLoop Loop;
    connect(Transfer.get(), &TbfwInternetTransfer::Finished, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (Transfer->Result() != 0)
    return -1;
  const QByteArray &Body = Transfer->Body();
  if (!AStreamed && AStream && !Body.isEmpty() && AStream->write(Body) != Body.size())
    return -1;
  return 0;
}

void TbfwInternet::Progress(qint64 ABytes, qint64 ATotal)
{
  // No total (a chunked answer): no percentage to tell.
  if (ATotal <= 0)
    return;
  const qint64 Elapsed = FStarted.elapsed();
  try {
    Q_EMIT OnProgress(double(ABytes) * 100.0 / double(ATotal), ATotal, ABytes, SpeedText(ABytes, Elapsed),
                      RemainingText(ABytes, ATotal, Elapsed));
  } catch (...) {
    // A receiver's failure must not end the transfer.
  }
}

QString TbfwInternet::WebServiceBaseURL()
{
  QString Base = ReadWebServiceValue(HKEY_CURRENT_USER);
  if (Base.isEmpty())
    Base = ReadWebServiceValue(HKEY_LOCAL_MACHINE);
  if (!Base.isEmpty() && !Base.endsWith(QLatin1Char('/')))
    Base += QLatin1Char('/');
  return Base;
}

QString TbfwInternet::WebServiceURL(const QString &APath)
{
  const QString Base = WebServiceBaseURL();
  return Base.isEmpty() ? QString() : Base + APath;
}

QString TbfwInternet::URLEncode(const QString &AText)
{
  return QString::fromLatin1(QUrl::toPercentEncoding(AText));
}

QString TbfwInternet::EncodeMIME(const QString &ASource)
{
  return QString::fromLatin1(ASource.toUtf8().toBase64());
}

TbfwInternet &bfwInternet()
{
  auto &instance = Instance();
  if (!instance) {
    instance = std::make_unique<TbfwInternet>();
    // Its network objects must go while Qt still runs.
    qAddPostRoutine(&bfwInternetFree);
  }
  return *instance;
}

void bfwInternetFree() { Instance().reset(); }
