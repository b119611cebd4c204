// The main window with an application server: "Datenbank öffnen..." shows
// the open dialog, a server database chosen there leads through the login
// dialog to the connection string the server hands out, and the window
// opens that database; closing it ends the connection.
#include "tests/database/AppServerPeer.h"
#include "tests/mainwindow/OfferteTestSupport.h"

#include "database/ui/uAppClientLoginDialog.h"
#include "database/ui/ubfwOpenDB.h"
#include "framework/ubfwMessages.h"
#include "mainwindow/uOfferteController.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace OfferteTest;
using namespace AppServerTest;

class OfferteAppServer : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Fills the identity data once, before any test case opens a window.
  void initTestCase() { FillIdentity(); }

  void ServerDatabaseThroughOpenDialogAndLogin()
  {
    // NewDatabase returns an empty path on failure, which the next check catches.
    const QString Db = NewDatabase(TraloTest::SandboxFolder(QStringLiteral("appserver")) +
                                   QStringLiteral("/Server Kalk.qldb"));
    QVERIFY(!Db.isEmpty());
    TbfwDBConnectionString Conn;
    Conn.SetProvider(cspACRFile);
    Conn.SetFilename(Db);
    // The peer offers two databases, Kalk and Andere, and hands out the connection string to the
    // local file for them.
    TPeer Peer(QStringLiteral("server"), {QStringLiteral("--databases"), QStringLiteral("Kalk,Andere"),
                                          QStringLiteral("--connection"), Conn.SaveToString(false)});
    // A port of zero means the peer did not start.
    QVERIFY(Peer.Port());
    // Points the current registry option at the peer's address, so the window reaches this server.
    bfwApplication().Options().RegistryCurrent()->GetOption(4, 3)->SetAsString(QStringLiteral("u=server://") +
                                                                               Peer.Address());
    TbfwRecordingMessageHandler Messages;
    // Clearing both hooks leaves the real open and login dialogs in place, for the timer below to
    // drive.
    TOfferteWindowUserInterface::OpenDatabaseDialogHook() = nullptr;
    TOfferteWindowUserInterface::LoginHook() = nullptr;
    SetArguments({Db});
    auto *W = new TChldOfferteUH;
    W->show();
    // The window first opens Db from the arguments, so the later command starts with a database
    // already open.
    QTRY_COMPARE_WITH_TIMEOUT(W->Controller().OpenState(), osDB, 20000);

    // Answers the dialogs as a user would, whichever is on top.
    bool Chosen = false, LoggedIn = false;
    QTimer Driver;
    // Every 50 ms the timer looks at the top modal widget. Chosen and LoggedIn make sure each
    // dialog is answered only once.
    connect(&Driver, &QTimer::timeout, this, [&] {
      QWidget *Top = QApplication::activeModalWidget();
      if (auto *Open = qobject_cast<TbfwOpenDB *>(Top)) {
        const QList<QListWidgetItem *> Found = Open->lvFiles->findItems(QStringLiteral("Kalk"), Qt::MatchExactly);
        if (!Found.isEmpty() && !Chosen) {
          Chosen = true;
          Found.first()->setSelected(true);
          Open->btnOK->click();
        }
      } else if (auto *Login = qobject_cast<TAppClientLoginDialog *>(Top)) {
        // The login is filled in only once its OK button is enabled.
        if (!LoggedIn && Login->btnOK->isEnabled()) {
          LoggedIn = true;
          Login->eUsername->setText(QStringLiteral("anna"));
          Login->ePassword->setText(QStringLiteral("geheim"));
          Login->btnOK->click();
        }
      }
    });
    Driver.start(50);
    // If driving fails, this closes all modal dialogs after 30 s, so that trigger returns and the
    // checks below fail instead of hanging.
    QTimer::singleShot(30000, this, [] {
      while (QWidget *Top = QApplication::activeModalWidget())
        Top->close();
    });
    // trigger returns only after the nested dialogs have ended.
    W->Action(QStringLiteral("mbDatenbankOeffnen"))->trigger();
    Driver.stop();

    QVERIFY(Chosen);
    QVERIFY(LoggedIn);
    TOfferteController &C = W->Controller();
    QCOMPARE(C.OpenState(), osDB);
    QCOMPARE(C.ConnectionCaption(), QStringLiteral("Kalk"));
    // The text is built from the caption, the host in parentheses and the user name.
    QCOMPARE(C.ConnectionText(), QStringLiteral("Kalk (127.0.0.1), anna"));
    QVERIFY(W->AppClient()->Active());
    QVERIFY(Messages.Questions.isEmpty());
    const QList<QJsonObject> M = Peer.Messages();
    QVERIFY(!M.isEmpty());
    // The server's last recorded request names the chosen database in its description.
    QCOMPARE(M.last().value(QStringLiteral("command")).toInt(), 1014);
    QCOMPARE(M.last().value(QStringLiteral("xml")).toObject().value(QStringLiteral("msg/database/description")).toString(),
             QStringLiteral("Kalk"));

    // Closing the database ends the connection.
    W->Action(QStringLiteral("mbDatenbankSchliessen"))->trigger();
    QCOMPARE(C.OpenState(), osClosed);
    QVERIFY(!W->AppClient()->Active());
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close"), 2));
    QCOMPARE(Peer.Messages().last().value(QStringLiteral("command")).toInt(), 1004);
    QCOMPARE(Peer.Messages().last().value(QStringLiteral("p1")).toInt(), 1);

    // QPointer becomes null once closing deletes the window.
    QPointer<TChldOfferteUH> Gone(W);
    W->close();
    QTRY_VERIFY(Gone.isNull());
  }
};

TRALO_TEST(OfferteAppServer)
#include "tst_OfferteAppServer.moc"
