#pragma once
// The client of the application server: connects (the caller waits, at
// most two seconds), announces the application, logs in, lists and opens
// databases, and tells its listeners what happens. Listeners run on the UI
// thread only: messages arrive there by queued signals from the connection's
// own thread. acaDisconnected comes once per connection: inside Disconnect or
// a failed Connect, or queued when the peer ends the connection.
//
//   TTraloApplicationClient Client(11);
//   const int H = Client.AddListener([](TTraloApplicationClient *, TTraloApplicationClientAction A,
//                                       TTraloApplicationServerMessage *M) { ... });
//   if (Client.Connect("server://host:10487")) Client.SendLogin(User, Password, QString());
//   ... Client.UserInfo().PathText("user/username") after the login answer ...
//   Client.RemoveListener(H);
//
// The password, the login XML, UserInfo and connection strings never go to
// the debug channel.
#include "database/uAppClientReadThread.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TTraloApplicationClientAction { acaMessage, acaConnected, acaDisconnected };

class TTraloApplicationClient;

// AMsg is set for acaMessage only; it lives until the listeners have run.
using TTraloApplicationClientActionEvent = std::function<void(
    TTraloApplicationClient *ASender, TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg)>;

class TTraloApplicationClient : public QObject
{
  Q_OBJECT
public:
  static constexpr quint16 DefaultPort = 10487;
  static constexpr int ConnectTimeout = 2000;

  // Commands of the protocol.
  enum {
    cmdApplication = 1004, // 0 announce, 1 sign off; ParamInt2 = application id
    cmdLogin = 1005,       // 0 login, 1 logout
    cmdDatabase = 1014     // 1 list, 5 open, 6 close
  };

  explicit TTraloApplicationClient(int AApplicationID, QObject *AParent = nullptr);
  ~TTraloApplicationClient() override;

  int ApplicationID() const { return FApplicationID; }
  // Used when the server text names no port.
  quint16 Port() const { return FPort; }
  void SetPort(quint16 APort) { FPort = APort; }
  // The last server text given to Connect.
  QString Server() const { return FServer; }
  // The answer of the last successful login; empty otherwise.
  TbfwXMLDoc &UserInfo() { return *FUserInfo; }

  bool Active() const;
  // Disconnects, then connects to AServer ("host", "host:port" or
  // "server://host[:port]"). True when connected.
  bool Connect(const QString &AServer);
  // Empties UserInfo; signs off and closes the connection when there is one.
  void Disconnect();

  // A message bound to the connection; raises "Nicht verbunden." when the
  // client is not active.
  std::unique_ptr<TTraloApplicationServerMessage> CreateMessage();

  // The handle is for RemoveListener.
  int AddListener(TTraloApplicationClientActionEvent AProc);
  void RemoveListener(int AHandle);

  // The requests; each raises "Nicht verbunden." when not active.
  void SendLogin(const QString &AUsername, const QString &APassword, const QString &AParams);
  void SendLogout();
  void SendDBLogin(const QString &ADatabasename);
  void SendDBLogout();

private Q_SLOTS:
  void HandleIncomingMessage(quint64 ASerial, TTraloApplicationServerMessagePtr AMsg);
  void HandleDisconnect(quint64 ASerial);

private:
  void SendCommand(int ACommand, int AParamInt1, int AParamInt2 = 0);
  void CallListeners(TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg);
  // Ends the connection's thread and reports it.
  void EndConnection();

  struct TListener
  {
    int Handle;
    TTraloApplicationClientActionEvent Proc;
  };

  int FApplicationID;
  quint16 FPort = DefaultPort;
  QString FServer;
  std::unique_ptr<TbfwXMLDoc> FUserInfo;
  std::unique_ptr<TTraloApplicationClientReadThread> FReadThread;
  std::vector<TListener> FListeners;
  int FNextHandle = 1;
  // Tells connections apart, so nothing queued by an earlier one counts.
  quint64 FSerial = 0;
};
