/*
 * Links the UI thread to the application server through one read thread at a time: Connect starts
 * the thread, announces the application and reports acaConnected, and every reply or drop arrives
 * as a queued slot call carrying the serial of the thread that sent it. FSerial is the shared
 * state that lets both slots ignore anything left over from a connection already ended. Each Send
 * method builds a message bound to the current thread's IO handler, so all of them need an active
 * connection. Listeners are called through CallListeners, which tolerates listeners changing the
 * list while they run.
 */
#include "database/uAppClient.h"

#include "framework/ubfwConnectionString.h"
#include "framework/ubfwDebug.h"

namespace {

// Subsystem name under which every debug line of this client is filed.
const QString kDebugSubSystem = QStringLiteral("appserver");

// Headers only: payloads carry passwords, user data and connection strings.
void DebugHeader(const QString &AWhat, const TTraloApplicationServerMessage &AMsg)
{
  // Logs command, sub-command and result only; the payload never reaches the debug channel.
  bfwDebug().Write(dlInfo,
                   QStringLiteral("%1 %2/%3, Ergebnis %4").arg(AWhat).arg(AMsg.Command).arg(AMsg.ParamInt1).arg(AMsg.Result),
                   kDebugSubSystem);
}

} // namespace

TTraloApplicationClient::TTraloApplicationClient(int AApplicationID, QObject *AParent)
    : QObject(AParent), FApplicationID(AApplicationID), FUserInfo(std::make_unique<TbfwXMLDoc>(QStringLiteral("msg")))
{
}

TTraloApplicationClient::~TTraloApplicationClient()
{
  // Listeners go first, so the acaDisconnected raised while disconnecting reaches nobody during
  // destruction.
  FListeners.clear();
  Disconnect();
}

bool TTraloApplicationClient::Active() const { return FReadThread && FReadThread->Connected(); }

bool TTraloApplicationClient::Connect(const QString &AServer)
{
  Disconnect();
  FServer = AServer;
  TbfwURI Address;
  Address.SetURI(AServer.contains(QStringLiteral("://")) ? AServer : QStringLiteral("server://") + AServer);
  // Port 0 means the text named none, so the configured FPort (10487 unless changed) is used.
  const quint16 Port = Address.Port() != 0 ? Address.Port() : FPort;
  auto Thread = std::make_unique<TTraloApplicationClientReadThread>(Address.Host(), Port,
                                                                    TraloApplicationServerKey(), ++FSerial);
  connect(Thread.get(), &TTraloApplicationClientReadThread::OnReceive, this,
          &TTraloApplicationClient::HandleIncomingMessage, Qt::QueuedConnection);
  connect(Thread.get(), &TTraloApplicationClientReadThread::OnDisconnect, this,
          &TTraloApplicationClient::HandleDisconnect, Qt::QueuedConnection);
  // The thread is only started when the scheme and host are valid; otherwise the attempt fails
  // without any socket work.
  const bool Connected = Address.Protocol() == ctServer && !Address.Host().isEmpty() &&
                         Thread->ConnectAndStart(ConnectTimeout);
  bfwDebug().Write(dlInfo,
                   QStringLiteral("Verbindung zu %1:%2 %3")
                       .arg(Address.Host())
                       .arg(Port)
                       .arg(Connected ? QStringLiteral("hergestellt") : QStringLiteral("fehlgeschlagen")),
                   kDebugSubSystem);
  if (!Connected) {
    Thread.reset();
    // Advances the serial past the discarded thread, as EndConnection does.
    ++FSerial;
    CallListeners(acaDisconnected, nullptr);
    return false;
  }
  // FReadThread must be set before sending, because CreateMessage requires Active().
  FReadThread = std::move(Thread);
  try {
    SendCommand(cmdApplication, 0, FApplicationID);
  } catch (const Exception &) {
    // Lost at once: the queued report follows.
  }
  CallListeners(acaConnected, nullptr);
  // Active() rather than true: a listener of acaConnected may already have disconnected.
  return Active();
}

void TTraloApplicationClient::Disconnect()
{
  FUserInfo->Clear();
  if (Active()) {
    try {
      SendCommand(cmdApplication, 1, FApplicationID);
    } catch (const Exception &) {
    }
  }
  if (FReadThread)
    EndConnection();
}

void TTraloApplicationClient::EndConnection()
{
  // Moved out first, so Active() is false and both slots ignore this thread while it is ending and
  // while listeners run.
  std::unique_ptr<TTraloApplicationClientReadThread> Thread = std::move(FReadThread);
  Thread->Terminate();
  Thread.reset();
  // Terminate raises no OnDisconnect, so acaDisconnected is reported here, once per connection.
  ++FSerial;
  CallListeners(acaDisconnected, nullptr);
}

std::unique_ptr<TTraloApplicationServerMessage> TTraloApplicationClient::CreateMessage()
{
  if (!Active())
    throw Exception(QStringLiteral("Nicht verbunden."));
  auto Msg = std::make_unique<TTraloApplicationServerMessage>();
  // The message shares the thread's handler; once the socket is detached, Send simply returns
  // false.
  Msg->SetClientIOHandler(FReadThread->IOHandler());
  return Msg;
}

int TTraloApplicationClient::AddListener(TTraloApplicationClientActionEvent AProc)
{
  // Handles start at 1 and are never reused, so a stale handle cannot remove a newer listener.
  const int Handle = FNextHandle++;
  FListeners.push_back({Handle, std::move(AProc)});
  return Handle;
}

void TTraloApplicationClient::RemoveListener(int AHandle)
{
  // Only the first match is removed; an unknown handle is ignored.
  for (auto It = FListeners.begin(); It != FListeners.end(); ++It)
    if (It->Handle == AHandle) {
      FListeners.erase(It);
      return;
    }
}

void TTraloApplicationClient::CallListeners(TTraloApplicationClientAction AAction,
                                            TTraloApplicationServerMessage *AMsg)
{
  // A listener may add or remove listeners, or open a dialog in which more
  // notifications arrive: each one is looked up again before it is called.
  std::vector<int> Handles;
  for (const TListener &L : FListeners)
    Handles.push_back(L.Handle);
  for (int Handle : Handles) {
    // Copied, so a listener that removes itself does not destroy the function while it runs; one
    // removed by an earlier listener is skipped.
    TTraloApplicationClientActionEvent Proc;
    for (const TListener &L : FListeners)
      if (L.Handle == Handle)
        Proc = L.Proc;
    if (!Proc)
      continue;
    try {
      Proc(this, AAction, AMsg);
    } catch (const std::exception &E) {
      bfwDebug().Write(dlWarning, QStringLiteral("Anwendungsserver-Listener: ") + QString::fromUtf8(E.what()),
                       kDebugSubSystem);
    }
  }
}

void TTraloApplicationClient::HandleIncomingMessage(quint64 ASerial, TTraloApplicationServerMessagePtr AMsg)
{
  // A message from an ended or replaced connection carries another serial and is dropped.
  if (!AMsg || !FReadThread || FReadThread->Serial() != ASerial)
    return;
  DebugHeader(QStringLiteral("Nachricht"), *AMsg);
  // A login answer (sub-command 0) updates UserInfo before the listeners run: result 0 loads its
  // XML, any other result empties it.
  if (AMsg->Command == cmdLogin && AMsg->ParamInt1 == 0) {
    if (AMsg->Result != 0)
      FUserInfo->Clear();
    else
      FUserInfo->LoadXML(AMsg->StreamAsXML().XML());
  }
  CallListeners(acaMessage, AMsg.get());
}

void TTraloApplicationClient::HandleDisconnect(quint64 ASerial)
{
  // Same serial check, so a drop already handled by Disconnect is not reported twice.
  if (!FReadThread || FReadThread->Serial() != ASerial)
    return;
  bfwDebug().Write(dlInfo, QStringLiteral("Verbindung beendet"), kDebugSubSystem);
  EndConnection();
}

void TTraloApplicationClient::SendCommand(int ACommand, int AParamInt1, int AParamInt2)
{
  // Raises when not active; the result of Send is not checked.
  std::unique_ptr<TTraloApplicationServerMessage> Msg = CreateMessage();
  Msg->Command = ACommand;
  Msg->ParamInt1 = AParamInt1;
  Msg->ParamInt2 = AParamInt2;
  Msg->Send();
}

// The credentials go only into the enciphered XML payload, which DebugHeader never logs.
void TTraloApplicationClient::SendLogin(const QString &AUsername, const QString &APassword, const QString &AParams)
{
  std::unique_ptr<TTraloApplicationServerMessage> Msg = CreateMessage();
  Msg->Command = cmdLogin;
  Msg->ParamInt1 = 0;
  TXMLNode Root = Msg->StreamAsXML().RootNode();
  Root.AppendElement(QStringLiteral("loginname")).SetText(AUsername);
  Root.AppendElement(QStringLiteral("password")).SetText(APassword);
  Root.AppendElement(QStringLiteral("params")).SetText(AParams);
  Msg->Send();
}

void TTraloApplicationClient::SendLogout() { SendCommand(cmdLogin, 1); }

void TTraloApplicationClient::SendDBLogin(const QString &ADatabasename)
{
  std::unique_ptr<TTraloApplicationServerMessage> Msg = CreateMessage();
  Msg->Command = cmdDatabase;
  // Sub-command 5 opens the database named in the XML path database/description.
  Msg->ParamInt1 = 5;
  Msg->StreamAsXML().SetPathText(QStringLiteral("database/description"), ADatabasename);
  Msg->Send();
}

void TTraloApplicationClient::SendDBLogout() { SendCommand(cmdDatabase, 6); }
