#pragma once
// The login to an application server: OK connects the client to the host
// and port of Connection, logs in, opens the database and, when the server
// hands out its connection string, closes with OK. While that runs the
// dialog is "connecting": wait cursor, OK, Cancel and the edits disabled,
// closing refused. A failure (no connection, wrong login, no rights, a
// lost connection, no answer in time) shows its message and returns to the
// entries, which are kept.
//
//   TAppClientLoginDialog Dlg(this);
//   Dlg.Connection().SetURI("server://host:10487/Kalk");
//   if (Dlg.Execute(Client)) Open(Dlg.ConnectionString());   // Client stays connected
#include "database/uAppClient.h"
#include "database/ui/ubfwLoginDialog.h"

#include <QPointer>
#include <functional>

class QTimer;

class TAppClientLoginDialog : public TbfwDlgLogin
{
  Q_OBJECT
public:
  // How long the dialog waits for each answer of the server.
  static constexpr int DefaultAnswerTimeout = 30000;

  explicit TAppClientLoginDialog(QWidget *AParent = nullptr);
  ~TAppClientLoginDialog() override;

  // Listens to AAppClient (not owned) while the dialog is shown.
  bool Execute(TTraloApplicationClient *AAppClient);
  using TbfwDlgLogin::Execute;

  // The result after OK. Never log or show it.
  QString ConnectionString() const { return FConnectionString; }
  bool Connecting() const { return FConnecting; }
  int AnswerTimeout() const { return FAnswerTimeout; }
  void SetAnswerTimeout(int AMilliseconds) { FAnswerTimeout = AMilliseconds; }

  QTimer *tmOk;
  QTimer *tmDisconnect;
  QTimer *tmAnswer;

public Q_SLOTS:
  void btnOKClick() override;
  void reject() override;

protected:
  void closeEvent(QCloseEvent *AEvent) override;

private:
  void ClientAction(TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg);
  void HandleMessage(TTraloApplicationServerMessage &AMsg);
  void EnterConnecting();
  void LeaveConnecting();
  // Shows the connection message and returns to the entries.
  void ConnectionFailed();
  void ShowConnectionMessage();
  // Sends through the client; false when the connection is gone (its
  // report follows).
  bool SendRequest(const std::function<void()> &ASend);
  void tmOkTimer();
  void tmDisconnectTimer();
  void tmAnswerTimer();

  QPointer<TTraloApplicationClient> FAppClient;
  QString FConnectionString;
  bool FConnecting = false;
  // The dialog ends the connection itself: its report is no failure.
  bool FEnding = false;
  bool FCursorSet = false;
  QPointer<QWidget> FFocused;
  int FAnswerTimeout = DefaultAnswerTimeout;
};
