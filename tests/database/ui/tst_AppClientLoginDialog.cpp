// The login dialogs offscreen against the stand-in application server: what
// each exchange shows (recorded message boxes), the dialog's state
// afterwards, the connection string and the user name it leaves behind.
#include "tests/database/AppServerPeer.h"

#include "database/ui/uAppClientLoginDialog.h"
#include "framework/ubfwMessages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace AppServerTest;

namespace {

// The connection string each peer is started with through --connection; a successful login must
// hand exactly this text back through ConnectionString().
const char *const kConnection = "provider=ACRFILE,filename=/srv/kalk/Kalk.qldb,#x=1";

// What one run of the dialog left.
struct TRun
{
  bool Result = false;
  bool BackToIdle = false;     // entries enabled again, not connecting
  bool EntriesKept = false;    // user name and password still there
  // Starts true so that runs without busy checks need no special case; Exchange reads it only when
  // BusyChecks is set.
  bool RefusedWhileBusy = true; // Cancel, Escape and close did nothing
  QString ConnectionString;
};

// Fills the entries and presses OK; once the dialog is idle again after
// AAnswers message boxes, presses Cancel. ABusyChecks: tries to close the
// dialog while it connects.
TRun Run(TAppClientLoginDialog &ADlg, TTraloApplicationClient &AClient, TbfwRecordingMessageHandler &AMessages,
         const QString &APassword, int AAnswers, bool ABusyChecks)
{
  // R and the parameters are captured by reference. Every timer below is parented to ADlg and
  // fires inside the modal loop of ADlg.Execute, so all of them run while this frame is still
  // alive.
  TRun R;
  QTimer::singleShot(0, &ADlg, [&] {
    ADlg.eUsername->setText(QStringLiteral("anna"));
    ADlg.ePassword->setText(APassword);
    // The 50 ms check is armed before OK is clicked, so it falls into the connecting phase. The
    // "Cancel while connecting" row keeps that phase long by giving a 1500 ms answer timeout.
    if (ABusyChecks) {
      // Checked while the client connects: the dialog is busy by then.
      QTimer::singleShot(50, &ADlg, [&] {
        // The busy state is sampled first. Then all four ways of leaving are tried: the Cancel
        // button, reject(), Escape and close(). Only if the dialog is still visible and still
        // connecting afterwards does the flag stay true.
        R.RefusedWhileBusy = ADlg.Connecting() && !ADlg.btnAbbrechen->isEnabled() && !ADlg.btnOK->isEnabled() &&
                             !ADlg.eUsername->isEnabled() && ADlg.cursor().shape() == Qt::WaitCursor;
        ADlg.btnAbbrechen->click();
        ADlg.reject();
        QKeyEvent Esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&ADlg, &Esc);
        ADlg.close();
        R.RefusedWhileBusy = R.RefusedWhileBusy && ADlg.isVisible() && ADlg.Connecting();
      });
    }
    ADlg.btnOK->click();
  });
  // Every 20 ms this polls until at least AAnswers message boxes were recorded, the dialog has
  // stopped connecting and tmDisconnect is no longer running. It then records the idle state and
  // presses Cancel, which makes Execute return false.
  auto *Watch = new QTimer(&ADlg);
  Watch->setInterval(20);
  QObject::connect(Watch, &QTimer::timeout, &ADlg, [&] {
    if (AMessages.Questions.size() < AAnswers || ADlg.Connecting() || ADlg.tmDisconnect->isActive())
      return;
    Watch->stop();
    R.BackToIdle = ADlg.btnOK->isEnabled() && ADlg.btnAbbrechen->isEnabled() && ADlg.eUsername->isEnabled() &&
                   ADlg.ePassword->isEnabled() && ADlg.cursor().shape() != Qt::WaitCursor;
    R.EntriesKept = ADlg.eUsername->text() == QStringLiteral("anna") && ADlg.ePassword->text() == APassword;
    ADlg.btnAbbrechen->click();
  });
  // Success rows expect no message box (AAnswers 0). They rely on Execute returning by itself
  // after the login, so no watcher is started for them.
  if (AAnswers > 0)
    Watch->start();
  // Whatever happens, the test ends.
  QTimer::singleShot(20000, &ADlg, [&ADlg] { ADlg.done(mrCancel); });
  // Execute runs the modal loop in which all the timers above fire. ConnectionString is read only
  // after that loop has ended.
  R.Result = ADlg.Execute(&AClient);
  R.ConnectionString = ADlg.ConnectionString();
  return R;
}

} // namespace

class AppClientLoginDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Both zero-delay timers are queued before Execute and run in order inside its loop. The first
  // checks the layout: the title carries the host, laServer shows the database part of the URI at
  // two points larger, and the prefilled user name has the focus. The second types the password
  // and confirms.
  void PlainLoginDialog()
  {
    TbfwDlgLogin Dlg;
    Dlg.Connection().SetURI(QStringLiteral("server://srv.tralo.test:5000/Kalk Zürich"));
    Dlg.SetUsername(QStringLiteral("anna"));
    QTimer::singleShot(0, &Dlg, [&Dlg] {
      QCOMPARE(Dlg.windowTitle(), QStringLiteral("Anmeldung (srv.tralo.test)"));
      QCOMPARE(Dlg.laServer->text(), QStringLiteral("Kalk Zürich"));
      QCOMPARE(Dlg.laServer->font().pointSizeF(), Dlg.font().pointSizeF() + 2);
      QVERIFY(Dlg.laUsername->text().contains(QLatin1Char('&')));
      QVERIFY(Dlg.laUsername->text().endsWith(QLatin1Char(':')));
      QCOMPARE(Dlg.ePassword->echoMode(), QLineEdit::Password);
      QCOMPARE(Dlg.eUsername->text(), QStringLiteral("anna"));
      QCOMPARE(Dlg.focusWidget(), Dlg.eUsername);
    });
    QTimer::singleShot(0, &Dlg, [&Dlg] {
      Dlg.ePassword->setText(QStringLiteral("geheim"));
      Keep(&Dlg, QStringLiteral("login"));
      Dlg.btnOK->click();
    });
    QVERIFY(Dlg.Execute());
    QCOMPARE(Dlg.Password(), QStringLiteral("geheim"));

    // Without a database the host is shown; a disabled user name leaves
    // the focus to the password.
    TbfwDlgLogin Host;
    Host.Connection().SetURI(QStringLiteral("server://srv.tralo.test"));
    Host.SetFields(lfPassword | lfServer);
    QTimer::singleShot(0, &Host, [&Host] {
      QCOMPARE(Host.windowTitle(), QStringLiteral("Anmeldung"));
      QCOMPARE(Host.laServer->text(), QStringLiteral("srv.tralo.test"));
      QVERIFY(!Host.eUsername->isEnabled());
      QCOMPARE(Host.focusWidget(), Host.ePassword);
    });
    QTimer::singleShot(0, &Host, [&Host] {
      Host.ePassword->setText(QStringLiteral("x"));
      Host.btnAbbrechen->click();
    });
    // Cancelled, so Password() is empty even though "x" was typed.
    QVERIFY(!Host.Execute());
    QVERIFY(Host.Password().isEmpty());
  }

  // Each Shown entry is "instruction|content" of one expected message box, and the entry count is
  // how many boxes Run waits for. %1 stands for the port in both Address and Shown. Only the two
  // rows using OwnPort have a port in the address; for them ClientPortIsPeer is false, so the port
  // must come from the URI.
  void Exchange_data()
  {
    QTest::addColumn<QString>("Scenario");
    QTest::addColumn<QString>("Address"); // %1: the peer's port
    QTest::addColumn<bool>("ClientPortIsPeer");
    QTest::addColumn<QString>("Password");
    QTest::addColumn<int>("AnswerTimeout");
    QTest::addColumn<bool>("BusyChecks");
    QTest::addColumn<bool>("Result");
    QTest::addColumn<QStringList>("Shown"); // instruction | content of each message
    const QString Db = QStringLiteral("server://127.0.0.1/Kalk Zürich");
    const QString OwnPort = QStringLiteral("server://127.0.0.1:%1/Kalk Zürich");
    const QString NoConnection =
        QStringLiteral("Die Verbindung zum Server kann nicht hergestellt werden.|Server: 127.0.0.1:%1");
    QTest::newRow("success") << "server" << Db << true << "geheim" << 30000 << false << true << QStringList();
    QTest::newRow("wrong password")
        << "server" << Db << true << "falsch" << 30000 << false << false
        << QStringList{"Ungültige Login-Informationen. Bitte überprüfen Sie den Benutzernamen und das "
                       "Kennwort|Fehlercode: 17"};
    QTest::newRow("no rights") << "norights" << Db << true << "geheim" << 30000 << false << false
                               << QStringList{"|Sie haben nicht genügend Rechte, um diese Datenbank zu öffnen."};
    // "closed" starts no peer; Exchange uses ClosedPort() instead, so connecting fails.
    QTest::newRow("unreachable") << "closed" << OwnPort << false << "geheim" << 30000 << false << false
                                 << QStringList{NoConnection};
    // With a 400 ms answer timeout the expected outcome is the same no-connection message as for
    // an unreachable server.
    QTest::newRow("silent server") << "record" << Db << true << "geheim" << 400 << false << false
                                   << QStringList{NoConnection};
    QTest::newRow("drop after the login answer")
        << "dropafterlogin" << Db << true << "geheim" << 30000 << false << false << QStringList{NoConnection};
    QTest::newRow("Cancel while connecting")
        << "record" << Db << true << "geheim" << 1500 << true << false << QStringList{NoConnection};
    QTest::newRow("address with its own port")
        << "server" << OwnPort << false << "geheim" << 30000 << false << true << QStringList();
  }

  void Exchange()
  {
    QFETCH(QString, Scenario);
    QFETCH(QString, Address);
    QFETCH(bool, ClientPortIsPeer);
    QFETCH(QString, Password);
    QFETCH(int, AnswerTimeout);
    QFETCH(bool, BusyChecks);
    QFETCH(bool, Result);
    QFETCH(QStringList, Shown);

    // Peer stays empty for "closed"; it is dereferenced only in the success branch, which no
    // "closed" row reaches.
    std::unique_ptr<TPeer> Peer;
    quint16 Port = 0;
    if (Scenario == QLatin1String("closed")) {
      Port = ClosedPort();
    } else {
      Peer = std::make_unique<TPeer>(Scenario, QStringList{QStringLiteral("--connection"),
                                                           QString::fromLatin1(kConnection)});
      QVERIFY(Peer->Port());
      Port = Peer->Port();
    }
    TTraloApplicationClient Client(11);
    if (ClientPortIsPeer)
      Client.SetPort(Port);
    TbfwRecordingMessageHandler Messages;
    TAppClientLoginDialog Dlg;
    Dlg.SetAnswerTimeout(AnswerTimeout);
    Dlg.Connection().SetURI(QString(Address).replace(QLatin1String("%1"), QString::number(Port)));
    const TRun R = Run(Dlg, Client, Messages, Password, int(Shown.size()), BusyChecks);

    QCOMPARE(R.Result, Result);
    QStringList Got;
    // Builds the same "instruction|content" form as Shown so both lists compare in a single
    // QCOMPARE.
    for (const TbfwQuestion &Q : Messages.Questions)
      Got << Q.Instruction + QLatin1Char('|') + Q.Content;
    QStringList Expected;
    for (const QString &S : Shown)
      Expected << QString(S).replace(QLatin1String("%1"), QString::number(Port));
    QCOMPARE(Got, Expected);
    if (BusyChecks)
      QVERIFY(R.RefusedWhileBusy);
    // On success exactly three messages reached the peer; the third carries the database
    // description taken from the URI's path, "Kalk Zürich".
    if (Result) {
      QCOMPARE(R.ConnectionString, QString::fromLatin1(kConnection));
      QCOMPARE(Client.UserInfo().PathText(QStringLiteral("user/username")), QStringLiteral("anna"));
      QVERIFY(Client.Active()); // the caller goes on with the connection
      QVERIFY(!Dlg.Connecting());
      const QList<QJsonObject> M = Peer->Messages();
      QCOMPARE(M.size(), 3);
      QCOMPARE(M[1].value(QStringLiteral("command")).toInt(), 1005);
      QCOMPARE(M[2].value(QStringLiteral("xml")).toObject().value(QStringLiteral("msg/database/description")).toString(),
               QStringLiteral("Kalk Zürich"));
    } else {
      // On failure the dialog must be back to idle with the entries kept, and no connection,
      // connection string or user name may be left behind.
      QVERIFY(R.BackToIdle);
      QVERIFY(R.EntriesKept);
      QVERIFY(R.ConnectionString.isEmpty());
      QVERIFY(!Client.Active());
      QVERIFY(Client.UserInfo().PathText(QStringLiteral("user/username")).isEmpty());
    }
  }

  // The watcher waits for exactly one message box (the wrong password) and for idle. It then
  // enters the right password and clicks OK again in the same dialog, so a single Execute covers
  // both attempts. The peer must see two connects and a close of the first connection.
  void TryAgainAfterWrongPassword()
  {
    TPeer Peer(QStringLiteral("server"), {QStringLiteral("--connection"), QString::fromLatin1(kConnection)});
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    TbfwRecordingMessageHandler Messages;
    TAppClientLoginDialog Dlg;
    Dlg.Connection().SetURI(QStringLiteral("server://%1/Kalk").arg(Peer.Address()));
    QTimer::singleShot(0, &Dlg, [&] {
      Dlg.eUsername->setText(QStringLiteral("anna"));
      Dlg.ePassword->setText(QStringLiteral("falsch"));
      Dlg.btnOK->click();
    });
    auto *Watch = new QTimer(&Dlg);
    Watch->setInterval(20);
    QObject::connect(Watch, &QTimer::timeout, &Dlg, [&] {
      if (Messages.Questions.size() != 1 || Dlg.Connecting() || Dlg.tmDisconnect->isActive())
        return;
      Watch->stop();
      Dlg.ePassword->setText(QStringLiteral("geheim"));
      Dlg.btnOK->click();
    });
    Watch->start();
    QTimer::singleShot(20000, &Dlg, [&Dlg] { Dlg.done(mrCancel); });
    QVERIFY(Dlg.Execute(&Client));
    QCOMPARE(Dlg.Password(), QStringLiteral("geheim"));
    QCOMPARE(Dlg.ConnectionString(), QString::fromLatin1(kConnection));
    // The first attempt's connection was ended before the second one.
    QCOMPARE(Peer.Events(QStringLiteral("connect")), 2);
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close")));
  }
};

TRALO_TEST(AppClientLoginDialog)
#include "tst_AppClientLoginDialog.moc"
