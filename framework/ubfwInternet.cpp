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

TbfwInternet::TbfwInternet(QObject *AParent) : QObject(AParent) {}

TbfwInternet::~TbfwInternet() = default;

QNetworkAccessManager *TbfwInternet::Manager()
{
  if (!FManager) {
    FManager = new QNetworkAccessManager(this);
    FManager->setProxyFactory(new TSystemProxyFactory);
    FManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  return FManager;
}

int TbfwInternet::httpGet(const QString &AURL, QIODevice *AStream, const QByteArray &APostData,
                          const QByteArray &AContentType, qint64 AMaxBytes)
{
  return Request(AURL, AStream, !APostData.isEmpty(), APostData, AContentType, AMaxBytes);
}

int TbfwInternet::httpDownload(const QString &AURL, QIODevice *AStream, qint64 AMaxBytes)
{
  return Request(AURL, AStream, false, QByteArray(), QByteArray(), AMaxBytes, true);
}

int TbfwInternet::httpPost(const QString &AURL, const QByteArray &AData, const QByteArray &AContentType)
{
  return Request(AURL, nullptr, true, AData, AContentType);
}

int TbfwInternet::Request(const QString &AURL, QIODevice *AStream, bool APost, const QByteArray &APostData,
                          const QByteArray &AContentType, qint64 AMaxBytes, bool AStreamed)
{
  if (FBusy)
    return -1;
  const QUrl Url(AURL.trimmed(), QUrl::StrictMode);
  const QString Scheme = Url.scheme().toLower();
  if (!Url.isValid() || Url.host().isEmpty() || (Scheme != QLatin1String("http") && Scheme != QLatin1String("https")))
    return -1;

  FBusy = true;
  struct TIdle
  {
    bool &Busy;
    ~TIdle() { Busy = false; }
  } Idle{FBusy};

  QNetworkRequest Req(Url);
  Req.setTransferTimeout(FTransferTimeout);
  QNetworkReply *Reply = nullptr;
  if (APost) {
    Req.setHeader(QNetworkRequest::ContentTypeHeader,
                  AContentType.isEmpty() ? QByteArray("application/x-www-form-urlencoded") : AContentType);
    Reply = Manager()->post(Req, APostData);
  } else {
    Reply = Manager()->get(Req);
  }
  const std::unique_ptr<QNetworkReply> Owner(Reply);
  FStarted.start();
  connect(Reply, &QNetworkReply::downloadProgress, this, [this, Reply](qint64 ABytes, qint64 ATotal) {
    // Qt names a total once a chunked answer has ended; only an announced
    // length gives a percentage on the way.
    if (Reply->hasRawHeader("Content-Length"))
      Progress(ABytes, ATotal);
  });
  // An answer above the limit is given up as soon as its length is known
  // or its bytes pass it, before it fills the memory.
  bool TooLarge = false;
  const auto GiveUp = [&TooLarge, Reply] {
    TooLarge = true;
    Reply->abort();
  };
  if (AMaxBytes > 0) {
    connect(Reply, &QNetworkReply::metaDataChanged, this, [Reply, AMaxBytes, GiveUp] {
      bool Ok = false;
      const qint64 Length = Reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&Ok);
      if (Ok && Length > AMaxBytes)
        GiveUp();
    });
    connect(Reply, &QNetworkReply::downloadProgress, this, [AMaxBytes, GiveUp](qint64 ABytes, qint64) {
      if (ABytes > AMaxBytes)
        GiveUp();
    });
  }
  // Streamed: the body goes to AStream piece by piece, but only from a 2xx
  // answer.
  qint64 Streamed = 0;
  if (AStreamed) {
    connect(Reply, &QNetworkReply::readyRead, this, [Reply, AStream, AMaxBytes, GiveUp, &Streamed, &TooLarge] {
      const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (TooLarge || Status < 200 || Status > 299)
        return; // an error page; the result says so
      const QByteArray Piece = Reply->readAll();
      Streamed += Piece.size();
      if ((AMaxBytes > 0 && Streamed > AMaxBytes) || (AStream && AStream->write(Piece) != Piece.size()))
        GiveUp();
    });
  }
  if (!Reply->isFinished()) {
    QEventLoop Loop;
    connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  disconnect(Reply, nullptr, this, nullptr);

  const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (TooLarge || (AMaxBytes > 0 && Reply->bytesAvailable() > AMaxBytes))
    return -1;
  if (Reply->error() != QNetworkReply::NoError || Status < 200 || Status > 299)
    return -1;
  const QByteArray Body = Reply->readAll();
  if (AStreamed && AMaxBytes > 0 && Streamed + Body.size() > AMaxBytes)
    return -1;
  if (AStream && !Body.isEmpty() && AStream->write(Body) != Body.size())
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
