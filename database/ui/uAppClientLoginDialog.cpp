/*
 * Runs the login of an application client from the login dialog: OK drops any earlier connection,
 * connects to the entered host and port, and the client's notifications, received through a
 * listener that Execute adds, move the exchange from login to database request. Three single-shot
 * timers carry the end of the exchange out of those notifications: tmOk closes with OK,
 * tmDisconnect drops the connection and returns to the entries, and tmAnswer fails an attempt the
 * server leaves unanswered. FConnecting gates buttons, closing and notifications, while FEnding
 * marks disconnects the dialog causes itself so that their reports are not shown as failures.
 */
#include "database/ui/uAppClientLoginDialog.h"

#include "framework/ubfwMessages.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The timer is owned by AOwner and so is deleted with it; nothing starts it here, and AInterval is
// what a plain start() uses.
QTimer *SingleShot(QObject *AOwner, const char *AName, int AInterval)
{
  auto *T = new QTimer(AOwner);
  T->setObjectName(QString::fromLatin1(AName));
  T->setSingleShot(true);
  T->setInterval(AInterval);
  return T;
}

} // namespace

TAppClientLoginDialog::TAppClientLoginDialog(QWidget *AParent) : TbfwDlgLogin(AParent)
{
  setObjectName(QStringLiteral("AppClientLoginDialog"));
  // The timers end the exchange outside the client's notifications, so the
  // client is never disconnected from inside its own call.
  tmOk = SingleShot(this, "tmOk", 10);
  connect(tmOk, &QTimer::timeout, this, &TAppClientLoginDialog::tmOkTimer);
  tmDisconnect = SingleShot(this, "tmDisconnect", 10);
  connect(tmDisconnect, &QTimer::timeout, this, &TAppClientLoginDialog::tmDisconnectTimer);
  // Every start of tmAnswer passes FAnswerTimeout, which replaces this interval, so
  // SetAnswerTimeout takes effect from the next request on.
  tmAnswer = SingleShot(this, "tmAnswer", DefaultAnswerTimeout);
  connect(tmAnswer, &QTimer::timeout, this, &TAppClientLoginDialog::tmAnswerTimer);
}

TAppClientLoginDialog::~TAppClientLoginDialog() = default;

// The connection string is cleared first, so a cancelled run leaves it empty. Handle stays 0 when
// no client is given, and the listener is removed on both the normal and the exception path.
bool TAppClientLoginDialog::Execute(TTraloApplicationClient *AAppClient)
{
  FAppClient = AAppClient;
  FConnectionString.clear();
  int Handle = 0;
  if (AAppClient)
    Handle = AAppClient->AddListener([this](TTraloApplicationClient *, TTraloApplicationClientAction AAction,
                                            TTraloApplicationServerMessage *AMsg) { ClientAction(AAction, AMsg); });
  bool Ok = false;
  try {
    Ok = TbfwDlgLogin::Execute();
  } catch (...) {
    // FAppClient is a QPointer, so a client destroyed while the dialog ran is not touched.
    if (FAppClient)
      FAppClient->RemoveListener(Handle);
    throw;
  }
  if (FAppClient)
    FAppClient->RemoveListener(Handle);
  // Pending timers are stopped so none of them fires into a dialog that is no longer executing.
  tmOk->stop();
  tmDisconnect->stop();
  tmAnswer->stop();
  return Ok;
}

void TAppClientLoginDialog::btnOKClick()
{
  // A second OK during an attempt, or having no client, does nothing.
  if (FConnecting || !FAppClient)
    return;
  TakeEntries();
  // FConnecting is still false here, and FEnding is set as well, so a report of this disconnect
  // made during the call does not count as a failure.
  FEnding = true;
  FAppClient->Disconnect();
  FEnding = false;
  FConnectionString.clear();
  // Entered before Connect so that an acaConnected report is already accepted by ClientAction.
  EnterConnecting();
  // The host and the port of the address: a server on another port must
  // be reached there, not on the client's default.
  TbfwURI Address;
  Address.SetHost(Connection().Host());
  Address.SetPort(Connection().Port());
  FAppClient->Connect(Address.URI());
}

void TAppClientLoginDialog::reject()
{
  if (FConnecting)
    return;
  TbfwDlgLogin::reject();
}

void TAppClientLoginDialog::closeEvent(QCloseEvent *AEvent)
{
  if (FConnecting) {
    AEvent->ignore();
    return;
  }
  TbfwDlgLogin::closeEvent(AEvent);
}

// Only notifications during an attempt the dialog is not ending itself count. A send that throws
// arms no timer, because the client's disconnect report follows and fails the attempt.
void TAppClientLoginDialog::ClientAction(TTraloApplicationClientAction AAction, TTraloApplicationServerMessage *AMsg)
{
  if (!FConnecting || FEnding)
    return;
  switch (AAction) {
  case acaConnected:
    if (SendRequest([this] { FAppClient->SendLogin(Username(), Password(), QString()); }))
      tmAnswer->start(FAnswerTimeout);
    break;
  case acaDisconnected:
    // Lost before the connection string arrived, and not ended by us.
    ConnectionFailed();
    break;
  case acaMessage:
    if (AMsg)
      HandleMessage(*AMsg);
    break;
  }
}

// Only the login answer (cmdLogin with ParamInt1 0) and the database answer (cmdDatabase with
// ParamInt1 5) are handled; any other message leaves tmAnswer running. A non-zero Result rejects
// the attempt through tmDisconnect, while success either sends the database login for Connection's
// document or stores the connection string and closes through tmOk.
void TAppClientLoginDialog::HandleMessage(TTraloApplicationServerMessage &AMsg)
{
  if (AMsg.Command == TTraloApplicationClient::cmdLogin && AMsg.ParamInt1 == 0) {
    tmAnswer->stop();
    if (AMsg.Result != 0) {
      // From here on disconnect reports are ignored until tmDisconnectTimer clears FEnding again.
      FEnding = true;
      ShowTaskDialog(tr("Fehlercode: %1").arg(AMsg.Result), QString(), mtWarning,
                     tr("Ungültige Login-Informationen. Bitte überprüfen Sie den Benutzernamen und das Kennwort"), -1, 0,
                     mbOK);
      tmDisconnect->start();
    } else if (SendRequest([this] { FAppClient->SendDBLogin(Connection().Document()); })) {
      tmAnswer->start(FAnswerTimeout);
    }
  } else if (AMsg.Command == TTraloApplicationClient::cmdDatabase && AMsg.ParamInt1 == 5) {
    tmAnswer->stop();
    FEnding = true;
    if (AMsg.Result != 0) {
      ShowMessageDialog(tr("Sie haben nicht genügend Rechte, um diese Datenbank zu öffnen."), mtInformation, mbOK);
      tmDisconnect->start();
    } else {
      FConnectionString = AMsg.StreamAsXML().PathText(QStringLiteral("database/connectionstring"));
      tmOk->start();
    }
  }
}

// Only Exception is caught; any other exception type leaves the method.
bool TAppClientLoginDialog::SendRequest(const std::function<void()> &ASend)
{
  try {
    ASend();
    return true;
  } catch (const Exception &) {
    // The connection is gone; the client reports that next.
    return false;
  }
}

void TAppClientLoginDialog::EnterConnecting()
{
  // The focused widget is remembered so LeaveConnecting can return the focus to it.
  FFocused = focusWidget();
  FConnecting = true;
  btnOK->setEnabled(false);
  btnAbbrechen->setEnabled(false);
  eUsername->setEnabled(false);
  ePassword->setEnabled(false);
  // FCursorSet keeps setCursor and unsetCursor paired across repeated calls.
  if (!FCursorSet) {
    setCursor(Qt::WaitCursor);
    FCursorSet = true;
  }
}

void TAppClientLoginDialog::LeaveConnecting()
{
  FConnecting = false;
  tmAnswer->stop();
  btnOK->setEnabled(true);
  btnAbbrechen->setEnabled(true);
  // The edits are re-enabled only where Fields() contains their flag, so a field left out of the
  // set stays disabled.
  eUsername->setEnabled(Fields() & lfUser);
  ePassword->setEnabled(Fields() & lfPassword);
  if (FCursorSet) {
    unsetCursor();
    FCursorSet = false;
  }
  if (FFocused && FFocused->isEnabled())
    FFocused->setFocus();
}

void TAppClientLoginDialog::ShowConnectionMessage()
{
  // The port shown is the entered one, else the client's, else the default; for example an entered
  // port 0 with a client on 10487 shows host:10487.
  const quint16 Port = Connection().Port() != 0 ? Connection().Port()
                       : FAppClient                ? FAppClient->Port()
                                                   : TTraloApplicationClient::DefaultPort;
  ShowTaskDialog(tr("Server") + QStringLiteral(": ") + Connection().Host() + QLatin1Char(':') + QString::number(Port),
                 QString(), mtWarning, tr("Die Verbindung zum Server kann nicht hergestellt werden."), -1, 0, mbOK);
}

void TAppClientLoginDialog::ConnectionFailed()
{
  // FEnding is held across the Disconnect so the report it causes does not come back into
  // ConnectionFailed.
  FEnding = true;
  tmAnswer->stop();
  ShowConnectionMessage();
  if (FAppClient)
    FAppClient->Disconnect();
  LeaveConnecting();
  FEnding = false;
}

void TAppClientLoginDialog::tmOkTimer()
{
  // The client stays connected; only the dialog's state is restored before it closes with OK.
  LeaveConnecting();
  FEnding = false;
  done(mrOk);
}

void TAppClientLoginDialog::tmDisconnectTimer()
{
  FEnding = true;
  if (FAppClient)
    FAppClient->Disconnect();
  LeaveConnecting();
  FEnding = false;
}

void TAppClientLoginDialog::tmAnswerTimer()
{
  // Checked again because the attempt may have ended after tmAnswer was started.
  if (FConnecting && !FEnding)
    ConnectionFailed();
}
