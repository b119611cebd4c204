#pragma once
// The connection of an application-server client: a thread of its own that
// owns the TCP socket, connects, reads messages and writes what the UI
// thread sends. Each message reaches the UI thread as an object of its own
// through the queued signal OnReceive; a connection that the peer or the
// network ends is reported once through OnDisconnect. Both carry the serial
// number the client gave, so the client can drop what is left over from an
// earlier connection. Used by TTraloApplicationClient only.
//
//   auto T = std::make_unique<TTraloApplicationClientReadThread>(Host, Port, Key, Serial);
//   connect(T.get(), &TTraloApplicationClientReadThread::OnReceive, this, ..., Qt::QueuedConnection);
//   if (T->ConnectAndStart(2000)) Msg.SetClientIOHandler(T->IOHandler());
//   T->Terminate();   // closes the socket after what was sent, waits for the thread
#include "database/uAppServerCore.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

class TReadThreadIOHandler;

using TTraloApplicationServerMessagePtr = std::shared_ptr<TTraloApplicationServerMessage>;

class TTraloApplicationClientReadThread : public QThread
{
  Q_OBJECT
public:
  TTraloApplicationClientReadThread(const QString &AHost, quint16 APort, const QByteArray &AKey, quint64 ASerial,
                                    QObject *AParent = nullptr);
  // Terminates and waits.
  ~TTraloApplicationClientReadThread() override;

  QString Host() const { return FHost; }
  quint16 Port() const { return FPort; }
  quint64 Serial() const { return FSerial; }

  // Starts the thread, which connects; the caller waits until the connection
  // is made or has failed (ATimeoutMs). False: the thread has ended.
  bool ConnectAndStart(int ATimeoutMs);
  // The socket is connected (as last seen by the thread).
  bool Connected() const;
  std::shared_ptr<TTraloApplicationServerIOHandler> IOHandler() const;
  // Writes what is queued, closes the socket and waits for the thread. No
  // OnDisconnect follows.
  void Terminate();

Q_SIGNALS:
  void OnReceive(quint64 ASerial, TTraloApplicationServerMessagePtr AMsg);
  void OnDisconnect(quint64 ASerial);

protected:
  void run() override;

private:
  QString FHost;
  quint16 FPort;
  QByteArray FKey;
  quint64 FSerial;
  int FConnectTimeout = 2000;
  std::shared_ptr<TReadThreadIOHandler> FHandler;
  QSemaphore FConnectDone;
  std::atomic<bool> FConnectResult{false};
  std::atomic<bool> FTerminating{false};
};

Q_DECLARE_METATYPE(TTraloApplicationServerMessagePtr)
