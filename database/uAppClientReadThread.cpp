#include "database/uAppClientReadThread.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <functional>

// The socket lives on the read thread; the UI thread reaches it only by
// posting work to it, under the lock that keeps it alive meanwhile.
class TReadThreadIOHandler : public TTraloApplicationServerIOHandler
{
public:
  explicit TReadThreadIOHandler(const QByteArray &AKey) : FKey(AKey) {}

  bool Connected() const override { return FConnected; }

  bool SendMessage(const TTraloApplicationServerMessage &AMsg) override
  {
    QByteArray Bytes;
    try {
      Bytes = AMsg.Encode(FKey);
    } catch (const Exception &) {
      return false;
    }
    return Post([Bytes](QTcpSocket *ASocket) { ASocket->write(Bytes); });
  }

  // Runs AWork on the socket's thread; false when the socket is gone.
  bool Post(std::function<void(QTcpSocket *)> AWork)
  {
    QMutexLocker Lock(&FLock);
    if (!FSocket)
      return false;
    QTcpSocket *S = FSocket;
    return QMetaObject::invokeMethod(S, [S, AWork] { AWork(S); }, Qt::QueuedConnection);
  }

  void Attach(QTcpSocket *ASocket)
  {
    QMutexLocker Lock(&FLock);
    FSocket = ASocket;
    FConnected = true;
  }

  void Detach()
  {
    QMutexLocker Lock(&FLock);
    FSocket = nullptr;
    FConnected = false;
  }

private:
  QByteArray FKey;
  QMutex FLock;
  QTcpSocket *FSocket = nullptr;
  std::atomic<bool> FConnected{false};
};

TTraloApplicationClientReadThread::TTraloApplicationClientReadThread(const QString &AHost, quint16 APort,
                                                                     const QByteArray &AKey, quint64 ASerial,
                                                                     QObject *AParent)
    : QThread(AParent), FHost(AHost), FPort(APort), FKey(AKey), FSerial(ASerial),
      FHandler(std::make_shared<TReadThreadIOHandler>(AKey))
{
  qRegisterMetaType<TTraloApplicationServerMessagePtr>();
}

TTraloApplicationClientReadThread::~TTraloApplicationClientReadThread() { Terminate(); }

bool TTraloApplicationClientReadThread::ConnectAndStart(int ATimeoutMs)
{
  FConnectTimeout = ATimeoutMs;
  start();
  // The thread's own timeout ends the wait; the margin covers a slow name
  // lookup, which the socket does not time.
  if (!FConnectDone.tryAcquire(1, ATimeoutMs + 10000)) {
    Terminate();
    return false;
  }
  if (!FConnectResult) {
    wait();
    return false;
  }
  return true;
}

bool TTraloApplicationClientReadThread::Connected() const { return FHandler->Connected(); }

std::shared_ptr<TTraloApplicationServerIOHandler> TTraloApplicationClientReadThread::IOHandler() const
{
  return FHandler;
}

void TTraloApplicationClientReadThread::Terminate()
{
  FTerminating = true;
  const bool Posted = FHandler->Post([this](QTcpSocket *ASocket) {
    // What was sent before goes out first (the sign-off).
    ASocket->flush();
    if (ASocket->bytesToWrite() > 0)
      ASocket->waitForBytesWritten(1000);
    ASocket->disconnectFromHost();
    quit();
  });
  if (!Posted)
    quit();
  wait();
}

void TTraloApplicationClientReadThread::run()
{
  QTcpSocket Socket;
  Socket.connectToHost(FHost, FPort);
  const bool Ok = Socket.waitForConnected(FConnectTimeout) && !FTerminating;
  if (Ok)
    FHandler->Attach(&Socket);
  FConnectResult = Ok;
  FConnectDone.release();
  if (!Ok) {
    Socket.abort();
    return;
  }

  TTraloApplicationServerMessageReader Reader(FKey);
  bool Ended = false;
  const auto Drain = [&] {
    if (Ended)
      return;
    Reader.Feed(Socket.readAll());
    int Rc = 0;
    std::unique_ptr<TTraloApplicationServerMessage> Msg;
    while (Reader.Next(Rc, Msg))
      if (Rc == TTraloApplicationServerMessage::rcOK)
        Q_EMIT OnReceive(FSerial, TTraloApplicationServerMessagePtr(Msg.release()));
    if (Reader.Broken()) {
      // A size nobody sends: the rest of the stream cannot be trusted.
      Ended = true;
      FHandler->Detach();
      Socket.abort();
      quit();
    }
  };
  const auto Lost = [&] {
    Drain();
    Ended = true;
    quit();
  };
  QObject::connect(&Socket, &QTcpSocket::readyRead, &Socket, Drain);
  QObject::connect(&Socket, &QTcpSocket::disconnected, &Socket, Lost);
  QObject::connect(&Socket, &QTcpSocket::errorOccurred, &Socket, [&](QAbstractSocket::SocketError) {
    if (Socket.state() != QAbstractSocket::ConnectedState)
      Lost();
  });
  // Bytes that came with the connection.
  QMetaObject::invokeMethod(&Socket, Drain, Qt::QueuedConnection);
  exec();

  QObject::disconnect(&Socket, nullptr, nullptr, nullptr);
  FHandler->Detach();
  Socket.abort();
  if (!FTerminating)
    Q_EMIT OnDisconnect(FSerial);
}
