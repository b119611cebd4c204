// The application-server client against the stand-in server of
// tests/fixtures/appserver_peer.py (Python's struct, uuid and xml.etree,
// libcrypto's Blowfish): every request as the peer records it, messages
// from the peer as the client reads them, connecting by host and port,
// timeouts, lost connections, and what the listeners hear on which thread.
#include "tests/database/AppServerPeer.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "platform/os/osRegistry.h"

#include <QElapsedTimer>

using namespace AppServerTest;

namespace {

// Fills the application identity once, from initTestCase, so that every test and every SetUserKey
// call runs under the same manufacturer, registry name and version.
void SetIdentity()
{
  TbfwApplicationInfo &Info = bfwApplication().Info();
  Info.Manufacturer = QStringLiteral("Tralo Software AG");
  Info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  Info.RegistryVersion = QStringLiteral("4.0");
}

// An empty value restores the program's own key.
void SetUserKey(const QString &AValue)
{
  // The value is written per user under the application's registry key, and the client reads the
  // key from there when a test builds it.
  TRegistry Reg(HKEY_CURRENT_USER);
  // QVERIFY in a void helper returns only from the helper, so a failed open marks the test as
  // failed but the caller goes on running.
  QVERIFY(Reg.OpenKey(bfwApplication().RegistryKeyPath(), true));
  // cleanup calls this with an empty string after every test function and data row, so a key
  // written for one row never reaches the next.
  if (AValue.isEmpty())
    Reg.DeleteValue(TraloApplicationServerKeyValueName());
  else
    Reg.WriteString(TraloApplicationServerKeyValueName(), AValue);
}

// A copy of what the client handed its listeners.
struct TGot
{
  // Plain values rather than the message pointer, so the listener keeps its own copy of every
  // field the test later compares.
  int Command = 0, ParamInt1 = 0, ParamInt2 = 0, Result = 0;
  double ParamFloat1 = 0, ParamFloat2 = 0;
  QUuid RequestMsgID;
  TTraloApplicationServerMessageHeaderDataType DataType = mdtUnknown;
  TTraloApplicationServerMessageHeaderMsgType MsgType = mmtMessage;
  QString Text;
  QByteArray Stream;
  QString Ort;
};

// A missing or empty field gives a null QUuid, which is how the test checks that no request ID was
// sent.
QUuid PeerID(const QJsonObject &ARecord, const char *AField)
{
  return QUuid(ARecord.value(QLatin1String(AField)).toString());
}

// A missing field gives an empty string here and 0 from Int, the QJsonValue defaults, so an absent
// field fails the comparison instead of throwing.
QString Str(const QJsonObject &ARecord, const char *AField) { return ARecord.value(QLatin1String(AField)).toString(); }
int Int(const QJsonObject &ARecord, const char *AField) { return ARecord.value(QLatin1String(AField)).toInt(); }
// The peer stores the parsed XML as one flat object whose keys are paths such as "msg/ort", so
// nested elements are read with one lookup.
QString XmlText(const QJsonObject &ARecord, const char *APath)
{
  return ARecord.value(QStringLiteral("xml")).toObject().value(QLatin1String(APath)).toString();
}

} // namespace

class AppClient : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetIdentity(); }
  // Runs after each test function and data row, removing any user key that a data row wrote.
  void cleanup() { SetUserKey(QString()); }

  // Two rows, so each wire check runs once with the program's own key and once with a key written
  // by the user.
  void WireToPeer_data()
  {
    QTest::addColumn<QString>("Key");
    QTest::newRow("program's key") << QString();
    QTest::newRow("21-byte key") << QStringLiteral("kurzer-Schlüssel-21b!");
  }

  // The peer in "record" mode logs every message it receives. The client sends six messages, then
  // login, logout, DB login and DB logout, then disconnects. The test compares the peer's log with
  // what was sent.
  void WireToPeer()
  {
    QFETCH(QString, Key);
    SetUserKey(Key);
    // A key of 21 characters checks that the value read back keeps the exact length that was
    // written.
    if (!Key.isEmpty())
      QCOMPARE(TraloApplicationServerKey().size(), 21);
    TPeer Peer(QStringLiteral("record"));
    QVERIFY(Peer.Port());
    // The 11 given here comes back as p2 of the connect and disconnect messages, 1004/0 and
    // 1004/1.
    TTraloApplicationClient Client(11);
    Client.SetPort(Peer.Port());
    QVERIFY(Client.Connect(QStringLiteral("127.0.0.1")));

    QList<QUuid> IDs;
    // Each message ID is stored before sending, so that IDs[I] can be matched with the peer's
    // record R[I + 1]. The QVERIFY only leaves the lambda.
    auto Send = [&](const std::function<void(TTraloApplicationServerMessage &)> &AFill) {
      std::unique_ptr<TTraloApplicationServerMessage> M = Client.CreateMessage();
      AFill(*M);
      IDs << M->MsgID;
      QVERIFY(M->Send());
    };
    Send([](TTraloApplicationServerMessage &M) {
      M.Command = 3001;
      M.ParamInt1 = -1;
      M.ParamInt2 = 2;
    });
    Send([](TTraloApplicationServerMessage &M) {
      M.Command = 3002;
      // Text that Windows-1252 can hold, including the euro sign, arrives unchanged as type 1.
      M.SetStreamAsText(QStringLiteral("Zürich €"));
    });
    Send([](TTraloApplicationServerMessage &M) {
      M.Command = 3003;
      // Omega is outside the ANSI code page, so the peer reads "?" for it.
      M.SetStreamAsText(QStringLiteral("Ω"));
    });
    QByteArray Bytes;
    // All 256 byte values, so that any change to the stream shows up in the hex comparison.
    for (int I = 0; I < 256; ++I)
      Bytes.append(char(I));
    Send([&Bytes](TTraloApplicationServerMessage &M) {
      M.Command = 3004;
      M.ParamDataType = mdtStream;
      M.SetStream(Bytes);
    });
    // A random request ID; only message 3005 carries it, and R[1] shows that the other messages
    // send a null one.
    const QUuid Request = QUuid::createUuid();
    Send([&Request](TTraloApplicationServerMessage &M) {
      M.Command = 3005;
      M.ParamFloat1 = 1.25;
      M.ParamFloat2 = -3.5e10;
      M.Result = -7;
      M.RequestMsgID = Request;
      // A broadcast is recorded by the peer as msgtype 1.
      M.MsgType = mmtBroadcast;
    });
    Send([](TTraloApplicationServerMessage &M) {
      M.Command = 3006;
      // An XML stream goes out as type 2 with an ISO-8859-1 declaration. Omega travels as the
      // reference &#937;, and the parsed text still reads Ω.
      M.StreamAsXML().SetPathText(QStringLiteral("ort"), QStringLiteral("Zürich €"));
      M.StreamAsXML().SetPathText(QStringLiteral("griechisch"), QStringLiteral("Ω"));
    });
    Client.SendLogin(QStringLiteral("anna"), QStringLiteral("gehéim€Ω"), QString());
    Client.SendLogout();
    Client.SendDBLogin(QStringLiteral("Kalk Zürich"));
    Client.SendDBLogout();
    // The peer closes after the client does, so the wait for "close" ensures every message has
    // been logged before the log is read.
    Client.Disconnect();
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close")));

    // Every record must carry a valid signature and zeroed reserved bytes, and the payload must
    // decode without error.
    const QList<QJsonObject> R = Peer.Messages();
    QList<QString> Commands;
    for (const QJsonObject &M : R) {
      QVERIFY(M.value(QStringLiteral("signature")).toBool());
      QVERIFY(M.value(QStringLiteral("reserved_zero")).toBool());
      QVERIFY(!M.contains(QStringLiteral("payload_error")));
      Commands << QStringLiteral("%1/%2").arg(Int(M, "command")).arg(Int(M, "p1"));
    }
    // The entries are command/p1. Index 0 is the connect message, 1 to 6 are the sent messages, 7
    // to 10 are login/logout and DB login/logout, and 11 is the disconnect.
    QCOMPARE(Commands, (QList<QString>{"1004/0", "3001/-1", "3002/0", "3003/0", "3004/0", "3005/0", "3006/0",
                                       "1005/0", "1005/1", "1014/5", "1014/6", "1004/1"}));
    QCOMPARE(Int(R[0], "p2"), 11);
    QCOMPARE(Int(R[0], "length"), 0);
    QCOMPARE(Int(R[11], "p2"), 11);
    for (int I = 0; I < IDs.size(); ++I)
      QCOMPARE(PeerID(R[I + 1], "msgid"), IDs[I]); // the GUID layout, read by uuid's bytes_le
    QCOMPARE(Int(R[1], "p2"), 2);
    QCOMPARE(Int(R[1], "length"), 0);
    QCOMPARE(Int(R[2], "type"), 1);
    QCOMPARE(Str(R[2], "text"), QStringLiteral("Zürich €"));
    QCOMPARE(Str(R[3], "text"), QStringLiteral("?")); // an ANSI string
    QCOMPARE(Int(R[4], "type"), 3);
    QCOMPARE(Str(R[4], "hex"), QString::fromLatin1(Bytes.toHex()));
    QCOMPARE(R[5].value(QStringLiteral("f1")).toDouble(), 1.25);
    QCOMPARE(R[5].value(QStringLiteral("f2")).toDouble(), -3.5e10);
    QCOMPARE(Int(R[5], "result"), -7);
    QCOMPARE(Int(R[5], "msgtype"), 1);
    QCOMPARE(PeerID(R[5], "request"), Request);
    QVERIFY(PeerID(R[1], "request").isNull());
    QCOMPARE(Int(R[6], "type"), 2);
    QCOMPARE(Str(R[6], "declaration"), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    QCOMPARE(XmlText(R[6], "msg/ort"), QStringLiteral("Zürich €"));
    QCOMPARE(XmlText(R[6], "msg/griechisch"), QStringLiteral("Ω"));
    QVERIFY(Str(R[6], "raw").contains(QStringLiteral("&#937;")));
    // The login: the password exactly as typed, also what Windows-1252 lacks.
    QCOMPARE(XmlText(R[7], "msg/loginname"), QStringLiteral("anna"));
    QCOMPARE(XmlText(R[7], "msg/password"), QStringLiteral("gehéim€Ω"));
    // The login XML holds a params element even though the third argument is an empty string.
    QVERIFY(R[7].value(QStringLiteral("xml")).toObject().contains(QStringLiteral("msg/params")));
    // Logout and DB logout carry no payload, so their length is 0.
    QCOMPARE(Int(R[8], "length"), 0);
    QCOMPARE(XmlText(R[9], "msg/database/description"), QStringLiteral("Kalk Zürich"));
    QCOMPARE(Int(R[10], "length"), 0);
  }

  // Reuses the same two key rows, so reading from the peer is tested under both keys as well.
  void WireFromPeer_data() { WireToPeer_data(); }

  // The peer in "sendcases" mode sends messages 2001 to 2007 after the connect. The listener
  // copies each one, and the test checks the copies field by field.
  void WireFromPeer()
  {
    QFETCH(QString, Key);
    SetUserKey(Key);
    TPeer Peer(QStringLiteral("sendcases"));
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    QList<TGot> Got;
    Client.AddListener([&Got](TTraloApplicationClient *, TTraloApplicationClientAction AAction,
                              TTraloApplicationServerMessage *M) {
      // Connect and disconnect notifications are ignored; only messages are collected.
      if (AAction != acaMessage)
        return;
      TGot G;
      G.Command = M->Command;
      G.ParamInt1 = M->ParamInt1;
      G.ParamInt2 = M->ParamInt2;
      G.Result = M->Result;
      G.ParamFloat1 = M->ParamFloat1;
      G.ParamFloat2 = M->ParamFloat2;
      G.RequestMsgID = M->RequestMsgID;
      G.DataType = M->ParamDataType;
      G.MsgType = M->MsgType;
      G.Text = M->StreamAsText();
      G.Stream = M->Stream();
      // The XML is parsed only for XML messages, so Ort stays empty for all others.
      if (M->ParamDataType == mdtXML)
        G.Ort = M->StreamAsXML().PathText(QStringLiteral("ort"));
      Got << G;
    });
    QVERIFY(Client.Connect(QStringLiteral("server://") + Peer.Address()));
    // QTRY keeps the event loop running for up to 10000 ms, which lets queued messages reach the
    // listener until 2007, the last one, has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!Got.isEmpty() && Got.last().Command == 2007, 10000);
    QList<int> Commands;
    for (const TGot &G : Got)
      Commands << G.Command;
    // 2006 failed the cipher's count check and was dropped.
    QCOMPARE(Commands, (QList<int>{2001, 2002, 2003, 2004, 2005, 2007}));
    const QList<QJsonObject> R = Peer.Messages();
    QCOMPARE(Int(R[0], "command"), 1004);
    // The first answer names the client's own connect message as its request, so its RequestMsgID
    // equals the msgid the peer logged for R[0].
    QCOMPARE(Got[0].RequestMsgID, PeerID(R[0], "msgid"));
    QCOMPARE(Got[0].ParamInt1, 1);
    QCOMPARE(Got[0].ParamInt2, -2);
    QCOMPARE(Got[0].ParamFloat1, 1.5);
    QCOMPARE(Got[0].ParamFloat2, -0.25);
    QCOMPARE(Got[0].Result, 42);
    QCOMPARE(Got[0].MsgType, mmtBroadcast);
    QVERIFY(Got[0].Stream.isEmpty());
    QCOMPARE(Got[1].Text, QStringLiteral("nach Müll"));
    QCOMPARE(Got[2].DataType, mdtString);
    QCOMPARE(Got[2].Text, QStringLiteral("Stück für Stück"));
    QCOMPARE(Got[3].DataType, mdtXML);
    QCOMPARE(Got[3].Ort, QStringLiteral("Büro €"));
    QCOMPARE(Got[4].Stream.size(), 256);
    QCOMPARE(uchar(Got[4].Stream.at(255)), uchar(255));
    // Dropping 2006 leaves the connection open.
    QVERIFY(Client.Active());
  }

  // The Server text can contain %1, which is replaced by the peer's port, or %2, which is replaced
  // by a port nobody listens on.
  void Connections_data()
  {
    QTest::addColumn<QString>("Server");
    QTest::addColumn<bool>("UsePeerAsPort");
    QTest::addColumn<bool>("Connects");
    QTest::newRow("host, Port set") << QStringLiteral("127.0.0.1") << true << true;
    QTest::newRow("URI with its port") << QStringLiteral("server://127.0.0.1:%1") << false << true;
    QTest::newRow("host:port") << QStringLiteral("127.0.0.1:%1") << false << true;
    QTest::newRow("closed port") << QStringLiteral("server://127.0.0.1:%2") << false << false;
    QTest::newRow("file address") << QStringLiteral("file:///tmp/a.qldb") << false << false;
  }

  void Connections()
  {
    QFETCH(QString, Server);
    QFETCH(bool, UsePeerAsPort);
    QFETCH(bool, Connects);
    TPeer Peer(QStringLiteral("record"));
    QVERIFY(Peer.Port());
    const QString Text = Server.contains(QLatin1String("%1")) ? Server.arg(Peer.Port())
                         : Server.contains(QLatin1String("%2")) ? QString(Server).replace(QLatin1String("%2"), QString::number(ClosedPort()))
                                                                : Server;
    TTraloApplicationClient Client(11);
    // Without SetPort the client uses 10487, so only the row with a bare host needs the peer's
    // port set.
    QCOMPARE(Client.Port(), quint16(10487));
    if (UsePeerAsPort)
      Client.SetPort(Peer.Port());
    TListenerLog Log;
    Client.AddListener(Log.Listener());
    QCOMPARE(Client.Connect(Text), Connects);
    QCOMPARE(Client.Active(), Connects);
    // Server() returns the text exactly as given, whether or not the connect succeeded.
    QCOMPARE(Client.Server(), Text);
    // A failed connect reports acaDisconnected exactly once, before Connect returns, and nothing
    // more arrives in the next 100 ms.
    if (!Connects) {
      QCOMPARE(Log.Actions, QList<TTraloApplicationClientAction>{acaDisconnected});
      QTest::qWait(100);
      QCOMPARE(Log.Actions.size(), 1);
      return;
    }
    // A successful connect has already reported acaConnected by the time Connect returns.
    QCOMPARE(Log.Actions, QList<TTraloApplicationClientAction>{acaConnected});
    QVERIFY(Peer.WaitForMessages(1));
    QCOMPARE(Int(Peer.Messages()[0], "command"), 1004);
    QCOMPARE(Int(Peer.Messages()[0], "p2"), 11);
    // Disconnect reports synchronously and sends 1004 with p1 1 as the peer's last logged message.
    Client.Disconnect();
    QCOMPARE(Log.Actions, (QList<TTraloApplicationClientAction>{acaConnected, acaDisconnected}));
    QVERIFY(!Client.Active());
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close")));
    QCOMPARE(Int(Peer.Messages().last(), "command"), 1004);
    QCOMPARE(Int(Peer.Messages().last(), "p1"), 1);
    // Once per connection: nothing more follows, also not from a second call.
    Client.Disconnect();
    QTest::qWait(100);
    QCOMPARE(Log.Actions.size(), 2);
    // OffThread stays false only if every listener call came on the test's own thread.
    QVERIFY(!Log.OffThread);
  }

  // Connect must fail after its own wait. The window of 1900 to 6000 ms rejects both an immediate
  // failure and a hang.
  void ConnectTimesOut()
  {
    // The peer fills the only slot of its listening socket itself.
    TPeer Peer(QStringLiteral("backlog"));
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    TListenerLog Log;
    Client.AddListener(Log.Listener());
    QElapsedTimer T;
    T.start();
    QVERIFY(!Client.Connect(Peer.Address()));
    const qint64 Elapsed = T.elapsed();
    QVERIFY2(Elapsed >= 1900 && Elapsed < 6000, qPrintable(QString::number(Elapsed)));
    QCOMPARE(Log.Actions, QList<TTraloApplicationClientAction>{acaDisconnected});
    QVERIFY(!Client.Active());
  }

  void PeerEndsConnection_data()
  {
    QTest::addColumn<QString>("Scenario");
    QTest::newRow("closes mid-header") << QStringLiteral("closemid");
    // The huge announced length must end the connection rather than make the client wait for that
    // many bytes.
    QTest::newRow("announces 0x7FFFFFF0 bytes") << QStringLiteral("hugelength");
  }

  void PeerEndsConnection()
  {
    QFETCH(QString, Scenario);
    TPeer Peer(Scenario);
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    TListenerLog Log;
    Client.AddListener(Log.Listener());
    QVERIFY(Client.Connect(Peer.Address()));
    QTRY_COMPARE_WITH_TIMEOUT(Log.Count(acaDisconnected), 1, 10000);
    QCOMPARE(Log.Actions, (QList<TTraloApplicationClientAction>{acaConnected, acaDisconnected}));
    QVERIFY(!Client.Active());
    // Once the connection is lost, CreateMessage throws, just as it does before any connect.
    QVERIFY_THROWS_EXCEPTION(Exception, Client.CreateMessage());
    // A Disconnect after the loss reports nothing more, so there are still two actions after 100
    // ms.
    Client.Disconnect();
    QTest::qWait(100);
    QCOMPARE(Log.Actions.size(), 2);
    QVERIFY(!Log.OffThread);
    // The client closed its end as well.
    QVERIFY(Peer.WaitForEvent(QStringLiteral("close")));
  }

  void LeftoversOfAnEarlierConnectionAreDropped()
  {
    TPeer Peer(QStringLiteral("sendcases"));
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    TListenerLog Log;
    Client.AddListener(Log.Listener());
    QVERIFY(Client.Connect(Peer.Address()));
    // The read thread queues the peer's messages meanwhile; none is handled.
    QThread::msleep(1500);
    // Reconnecting ends the first connection, which reports acaDisconnected, and then reports
    // acaConnected for the new one.
    QVERIFY(Client.Connect(Peer.Address()));
    QTest::qWait(300);
    QCOMPARE(Log.Actions.mid(0, 3),
             (QList<TTraloApplicationClientAction>{acaConnected, acaDisconnected, acaConnected}));
    // What the first connection read never reaches the listeners; the
    // second one's messages do.
    QTRY_VERIFY_WITH_TIMEOUT(Log.Commands.contains(2007), 10000);
    // 2001 is counted once, which means it came only from the second connection and the first
    // connection's queue was discarded.
    QCOMPARE(Log.Commands.count(2001), 1);
    QCOMPARE(Log.Count(acaDisconnected), 1);
  }

  void NotConnected()
  {
    TTraloApplicationClient Client(11);
    QVERIFY(!Client.Active());
    try {
      // Without a connection, CreateMessage throws an Exception with the message checked below.
      Client.CreateMessage();
      QFAIL("no exception");
    } catch (const Exception &E) {
      QCOMPARE(E.Message(), QStringLiteral("Nicht verbunden."));
    }
    QVERIFY_THROWS_EXCEPTION(Exception, Client.SendLogin(QStringLiteral("a"), QStringLiteral("b"), QString()));
    TListenerLog Log;
    Client.AddListener(Log.Listener());
    Client.Disconnect(); // nothing to end, nothing to report
    QVERIFY(Log.Actions.isEmpty());
  }

  // The peer in "server" mode answers logins. The listener records the username from UserInfo and
  // the result of each answer, which shows that UserInfo is updated before listeners run.
  void LoginAnswerFillsUserInfo()
  {
    // The debug channel hears everything the client says.
    QList<QString> Debug;
    // Lowers the debug level so that the info messages are captured too, and 480 sets it back to
    // dlError.
    bfwDebug().ShowMessageLevel = dlInfo;
    // SetSink returns the previous sink. It is restored before Debug goes out of scope, so the
    // sink never writes to a destroyed list.
    const TbfwDebugSink Old = bfwDebug().SetSink([&Debug](const TbfwDebugMessage &M) { Debug << M.Text; });
    const QString Connection = QStringLiteral("provider=SQLOLEDB,server=db,user=sa,password=Geheim-42");
    // The peer receives a connection string with a password, so the test can check that none of
    // its parts appear in a debug line.
    TPeer Peer(QStringLiteral("server"), {QStringLiteral("--connection"), Connection});
    QVERIFY(Peer.Port());
    TTraloApplicationClient Client(11);
    QList<QString> SeenByListener;
    // AddListener returns a handle, which RemoveListener takes at the end of the test.
    int Remove = Client.AddListener([&](TTraloApplicationClient *ASender, TTraloApplicationClientAction A,
                                        TTraloApplicationServerMessage *M) {
      if (A == acaMessage)
        SeenByListener << ASender->UserInfo().PathText(QStringLiteral("user/username")) + QLatin1Char('|') +
                              QString::number(M->Result);
    });
    QVERIFY(Client.Connect(Peer.Address()));
    // A wrong password returns result 17 with an empty username. The correct one returns 0 with
    // "anna", and a later failed login clears the username again.
    Client.SendLogin(QStringLiteral("anna"), QStringLiteral("falsch"), QString());
    QTRY_COMPARE(SeenByListener.size(), 1);
    Client.SendLogin(QStringLiteral("anna"), QStringLiteral("geheim"), QString());
    QTRY_COMPARE(SeenByListener.size(), 2);
    Client.SendDBLogin(QStringLiteral("Kalk"));
    QTRY_COMPARE(SeenByListener.size(), 3);
    Client.SendLogin(QStringLiteral("anna"), QStringLiteral("nochmals falsch"), QString());
    QTRY_COMPARE(SeenByListener.size(), 4);
    // UserInfo is up to date before the listeners hear the answer.
    QCOMPARE(SeenByListener, (QList<QString>{"|17", "anna|0", "anna|0", "|17"}));
    QVERIFY(Client.UserInfo().PathText(QStringLiteral("user/username")).isEmpty());
    Client.RemoveListener(Remove);
    Client.Disconnect();
    bfwDebug().SetSink(Old);
    bfwDebug().ShowMessageLevel = dlError;
    QVERIFY(!Debug.isEmpty());
    // No debug line may contain a password, any part of the connection string, raw message XML or
    // the login name.
    for (const QString &Line : Debug)
      for (const char *Secret : {"geheim", "falsch", "Geheim-42", "provider", "<msg", "anna"})
        QVERIFY2(!Line.contains(QLatin1String(Secret)), qPrintable(Line));
  }
};

TRALO_TEST(AppClient)
#include "tst_AppClient.moc"
