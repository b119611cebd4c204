// The update service's client: request addresses as the service expects
// them, the module download's results, https by default and plain http only
// when switched on, redirects, and https to a server nobody vouches for.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "updater/uHTTPConnection.h"

#include "UpdaterTestSupport.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>

using namespace UpdaterTest;

// Qt Test class for THTTPConnection; each function ending in _data fills the rows that the test
// function of the same name reads with QFETCH.
class HTTPConnection : public QObject
{
  Q_OBJECT

  // A self-signed certificate for 127.0.0.1 made by openssl: ATls gets the
  // certificate and the key file.
  static bool MakeCertificate(const QString &AFolder, QStringList &ATls)
  {
    const QString Dir = TraloTest::SandboxFolder(AFolder);
    // The certificate path comes first and the key second, the order in which the fixture server's
    // Start takes them.
    ATls = QStringList{Dir + QStringLiteral("/cert.pem"), Dir + QStringLiteral("/key.pem")};
    QByteArray Err;
    const int Rc = TraloTest::RunProgram(QStringLiteral("openssl"),
                                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ATls[1], "-out",
                                          ATls[0], "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                          "subjectAltName=IP:127.0.0.1"},
                                         nullptr, &Err);
    if (Rc != 0)
      qWarning("%s", Err.constData());
    return Rc == 0;
  }

private Q_SLOTS:
  // Runs once, before the first test of the class.
  void initTestCase() { SetTraloUpdatesIdentity(); }

  void requests_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("module");
    QTest::addColumn<QString>("path");
    // Id(11) pads the number to four digits, giving "{6BA7B810-9DAD-11D1-80B4-00C04FD40011}";
    // URL-encoding turns its braces into %7B and %7D.
    const QString M = QStringLiteral("moduleid=%7B6BA7B810-9DAD-11D1-80B4-00C04FD40011%7D");
    QTest::newRow("catalogue, no code") << QString() << false << "/traloupdates?";
    QTest::newRow("catalogue, ABC") << "ABC" << false << "/traloupdates?&edition=ABC";
    // The expected path encodes "&" as %26 and the space as %20, so the code cannot add a
    // parameter of its own.
    QTest::newRow("catalogue, A&B C") << "A&B C" << false << "/traloupdates?&edition=A%26B%20C";
    QTest::newRow("module, no code") << QString() << true << "/module?" + M + "&edition=";
    // With a code, the expected module path carries the edition parameter twice; without one it
    // carries a single empty edition parameter.
    QTest::newRow("module, ABC") << "ABC" << true << "/module?" + M + "&edition=ABC&edition=ABC";
    QTest::newRow("module, A&B C") << "A&B C" << true << "/module?" + M + "&edition=A%26B%20C&edition=A%26B%20C";
  }

  void requests()
  {
    QFETCH(QString, code);
    QFETCH(bool, module);
    QFETCH(QString, path);
    // Each row gets a fresh server, so its request list holds only this row's requests.
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    const QString Zip = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("m.zip"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray("A")}}));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", QStringLiteral("<t><products/></t>")},
                                    {"modules", QJsonObject{{Id(11), QJsonObject{{"file", Zip}}}}}}));
    THTTPConnection Con(PlainServer(Web));
    Con.SetEdition(code);
    if (module) {
      const QString Out = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("out.zip"));
      QVERIFY(Con.GetModule(Id(11), Out, QStringLiteral("Modul")));
      QCOMPARE(TraloTest::ReadFile(Out), TraloTest::ReadFile(Zip));
    } else {
      QCOMPARE(Con.GetUpdateXML(), QStringLiteral("<t><products/></t>"));
    }
    // Each row must cause exactly one GET request, and its full path, query included, must match
    // the row.
    const QList<TWebServiceRequest> R = Web.Requests();
    QCOMPARE(R.size(), 1);
    QCOMPARE(R[0].Method, QStringLiteral("GET"));
    QCOMPARE(R[0].Path, path);
  }

  void address_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("name") << "updates.example.com" << "https://updates.example.com:9000/traloupdates?";
    // An empty expected URL means the host is refused: a missing host, or one that carries a path
    // and query or a user part.
    QTest::newRow("no host") << QString() << QString();
    QTest::newRow("path in host") << "evil.example.com/x?y" << QString();
    QTest::newRow("user in host") << "user@evil.example.com" << QString();
  }

  void address()
  {
    QFETCH(QString, host);
    QFETCH(QString, url);
    QCOMPARE(THTTPConnection(host, 9000).RequestURL(QStringLiteral("traloupdates")), url);
  }

  void download_data()
  {
    // fail names how the fixture server spoils the response. result is DownloadModule's expected
    // return and, when GetModule fails, its expected LastErrorID; errorBox says whether one error
    // message is expected.
    QTest::addColumn<QString>("fail");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("errorBox");
    QTest::newRow("saved") << QString() << 0 << false;
    QTest::newRow("404") << "404" << 2 << true;
    QTest::newRow("500") << "500" << 2 << true;
    QTest::newRow("empty") << "empty" << 4 << false;
    QTest::newRow("short") << "short" << 2 << true;
    QTest::newRow("chunked") << "chunked" << 0 << false;
  }

  void download()
  {
    QFETCH(QString, fail);
    QFETCH(int, result);
    QFETCH(bool, errorBox);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    const QString Zip = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("d.zip"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray(70000, 'a')}}));
    QVERIFY(Web.SetPlan(QJsonObject{{"modules", QJsonObject{{Id(11), QJsonObject{{"file", Zip}, {"fail", fail}}}}}}));
    const QString Out = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("d-out.zip"));
    // The target holds old bytes beforehand, so the check below shows that a failed download
    // leaves it empty rather than stale.
    QVERIFY(TraloTest::WriteFile(Out, QByteArray("left over")));
    // Records message boxes instead of showing them, so the test can count and read them.
    TbfwRecordingMessageHandler Messages;
    THTTPConnection Con(PlainServer(Web));
    QCOMPARE(DownloadModule(Con, Id(11), QString(), Out), result);
    QCOMPARE(TraloTest::ReadFile(Out), result == 0 ? TraloTest::ReadFile(Zip) : QByteArray());
    QCOMPARE(Messages.Questions.size(), errorBox ? 1 : 0);
    if (errorBox) {
      QCOMPARE(Messages.Questions[0].DlgType, mtError);
      QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Beim Herunterladen der Datei ist der Fehler -1 aufgetreten."));
    }
    // GetModule downloads the same module again; on failure its error ID and message must carry
    // the same result and the module id.
    const bool Got = Con.GetModule(Id(11), Out, QStringLiteral("Modul"));
    QCOMPARE(Got, result == 0);
    if (!Got) {
      QCOMPARE(Con.LastErrorID(), result);
      QCOMPARE(Con.LastErrorMsg(),
               QStringLiteral("Modul konnte nicht heruntergeladen werden. Fehler: %1. %2").arg(result).arg(Id(11)));
    }
  }

  // A length above the limit is refused before the body, a body without a
  // length once it passes the limit.
  void limit_data()
  {
    QTest::addColumn<QString>("fail");
    QTest::newRow("Content-Length") << QString();
    QTest::newRow("chunked") << QStringLiteral("chunked");
  }

  void limit()
  {
    QFETCH(QString, fail);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    const QString Zip = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("big.zip"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray(200000, 'a')}}));
    // Without fail the server sends a length; "chunked" sends the body without one.
    QVERIFY(Web.SetPlan(QJsonObject{{"modules", QJsonObject{{Id(11), QJsonObject{{"file", Zip}, {"fail", fail}}}}}}));
    TUpdateServerSettings S = PlainServer(Web);
    S.MaxDownload = 100000;
    THTTPConnection Con(S);
    QBuffer Body;
    Body.open(QIODevice::ReadWrite);
    // With a limit of 100000 bytes, Get must fail with -1 and must not have written more than the
    // limit into Body.
    QCOMPARE(Con.Get(QStringLiteral("module?moduleid=") + TbfwInternet::URLEncode(Id(11)), &Body, S.MaxDownload,
                     S.ModuleDeadlineMs),
             -1);
    QVERIFY(Body.size() <= 100000);
    // A higher limit on a new connection must give the whole archive, byte for byte.
    S.MaxDownload = 300000;
    THTTPConnection Larger(S);
    QBuffer All;
    All.open(QIODevice::ReadWrite);
    QCOMPARE(Larger.Get(QStringLiteral("module?moduleid=") + TbfwInternet::URLEncode(Id(11)), &All, S.MaxDownload,
                        S.ModuleDeadlineMs),
             0);
    QCOMPARE(All.data(), TraloTest::ReadFile(Zip));
  }

  // A catalogue or an archive that comes one byte every half second ends
  // at its deadline (shortened here): no catalogue, an empty module file.
  void deadline()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    const QString Zip = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("slow.zip"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray(2000, 'a')}}));
    const QJsonObject Module{{"file", Zip}, {"fail", "trickle"}};
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", QStringLiteral("<t><products/></t>")},
                                    {"catalogue_fail", "trickle"},
                                    {"modules", QJsonObject{{Id(11), Module}}}}));
    TUpdateServerSettings S = PlainServer(Web);
    // Both deadlines are cut to one second, so the slow responses run past them within the test.
    S.CatalogueDeadlineMs = 1000;
    S.ModuleDeadlineMs = 1000;
    THTTPConnection Con(S);
    QCOMPARE(Con.GetUpdateXML(), QString());
    TbfwRecordingMessageHandler Messages;
    const QString Out = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("slow-out.zip"));
    QCOMPARE(DownloadModule(Con, Id(11), QString(), Out), int(mdrRequestFailed));
    QCOMPARE(TraloTest::ReadFile(Out), QByteArray());
    // The server saw two requests in all, one from each call above.
    QCOMPARE(Web.Requests().size(), 2);
  }

  void settings()
  {
    // With every setting deleted, Read must give the defaults: https, no host, port 9000 and a
    // limit of 1 << 30 = 1073741824 bytes.
    DeleteSetting(QStringLiteral("updateserver-host"));
    DeleteSetting(QStringLiteral("updateserver-port"));
    DeleteSetting(QStringLiteral("updateserver-scheme"));
    DeleteSetting(QStringLiteral("updateserver-maxdownload"));
    DeleteSetting(QStringLiteral("UnverschluesselteVerbindung"));
    TUpdateServerSettings S = TUpdateServerSettings::Read();
    QCOMPARE(S.Scheme, QStringLiteral("https"));
    QVERIFY(!S.Unencrypted);
    QCOMPARE(S.Host, QString());
    QCOMPARE(S.Port, 9000);
    QCOMPARE(S.MaxDownload, qint64(1) << 30);
    WriteSetting(QStringLiteral("updateserver-host"), QStringLiteral("updates.example.com"));
    // The port is given as text and must still be read as a number; the scheme "HTTPS" must come
    // back in lower case.
    WriteSetting(QStringLiteral("updateserver-port"), QStringLiteral("9443"));
    WriteSetting(QStringLiteral("updateserver-scheme"), QStringLiteral("HTTPS"));
    WriteSetting(QStringLiteral("updateserver-maxdownload"), 5000);
    S = TUpdateServerSettings::Read();
    QCOMPARE(S.Scheme, QStringLiteral("https"));
    QCOMPARE(S.Host, QStringLiteral("updates.example.com"));
    QCOMPARE(S.Port, 9443);
    QCOMPARE(S.MaxDownload, qint64(5000));
    QCOMPARE(THTTPConnection(S).RequestURL(QStringLiteral("traloupdates")),
             QStringLiteral("https://updates.example.com:9443/traloupdates?"));
    // 70000 is above the highest port, 65535, so Read must fall back to 9000.
    WriteSetting(QStringLiteral("updateserver-port"), QStringLiteral("70000"));
    QCOMPARE(TUpdateServerSettings::Read().Port, 9000);
    // 1, "1" and "True" must turn unencrypted connections on, while 0 and "nein" below must leave
    // them off.
    for (const QVariant &On : {QVariant(1), QVariant(QStringLiteral("1")), QVariant(QStringLiteral("True"))}) {
      WriteSetting(QStringLiteral("UnverschluesselteVerbindung"), On);
      QVERIFY(TUpdateServerSettings::Read().Unencrypted);
    }
    for (const QVariant &Off : {QVariant(0), QVariant(QStringLiteral("nein"))}) {
      WriteSetting(QStringLiteral("UnverschluesselteVerbindung"), Off);
      QVERIFY(!TUpdateServerSettings::Read().Unencrypted);
    }
    // Deleted again so later tests begin without the setting.
    DeleteSetting(QStringLiteral("UnverschluesselteVerbindung"));
  }

  // Plain http only when "UnverschluesselteVerbindung" is on, and a redirect
  // never to plain http. The https servers carry a certificate that this
  // test trusts; the catalogue comes from the last server of the way.
  void encryption_data()
  {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("unencrypted");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<bool>("received");
    QTest::newRow("https") << "https" << false << "" << true;
    QTest::newRow("https, plain http allowed") << "https" << true << "" << true;
    QTest::newRow("plain http, not allowed") << "http" << false << "" << false;
    QTest::newRow("plain http, allowed") << "http" << true << "" << true;
    QTest::newRow("https redirected to https") << "https" << false << "https" << true;
    QTest::newRow("https redirected to plain http") << "https" << true << "http" << false;
    QTest::newRow("plain http redirected to plain http") << "http" << true << "http" << false;
    QTest::newRow("plain http redirected to https") << "http" << true << "https" << true;
  }

  void encryption()
  {
    QFETCH(QString, scheme);
    QFETCH(bool, unencrypted);
    QFETCH(QString, redirect);
    QFETCH(bool, received);
    QStringList Tls;
    QVERIFY(MakeCertificate(QStringLiteral("trusted"), Tls));
    const QList<QSslCertificate> Trusted = QSslCertificate::fromPath(Tls[0]);
    QCOMPARE(Trusted.size(), 1);
    // The default configuration is kept and restored by the scope guard, so the added CA does not
    // outlive this row even when a check returns early.
    const QSslConfiguration Default = QSslConfiguration::defaultConfiguration();
    QSslConfiguration Trusting = Default;
    Trusting.addCaCertificates(Trusted);
    QSslConfiguration::setDefaultConfiguration(Trusting);
    const auto Restore = qScopeGuard([&Default] { QSslConfiguration::setDefaultConfiguration(Default); });

    const QString Catalogue = QStringLiteral("<t><products/></t>");
    TWebServiceFixture First, Last;
    // The first server speaks TLS only when the row's scheme is https.
    QVERIFY(First.Start(QString(), scheme == QLatin1String("https") ? Tls : QStringList()));
    if (redirect.isEmpty()) {
      QVERIFY(First.SetPlan(QJsonObject{{"catalogue", Catalogue}}));
    } else {
      QVERIFY(Last.Start(QString(), redirect == QLatin1String("https") ? Tls : QStringList()));
      QVERIFY(Last.SetPlan(QJsonObject{{"catalogue", Catalogue}}));
      // The first server only points the client to the last one; a row's received value says
      // whether the client may follow.
      QVERIFY(First.SetPlan(QJsonObject{{"redirect", QStringLiteral("%1://127.0.0.1:%2").arg(redirect).arg(Last.Port())}}));
    }
    TUpdateServerSettings S;
    S.Scheme = scheme;
    S.Unencrypted = unencrypted;
    S.Host = QStringLiteral("127.0.0.1");
    S.Port = First.Port();
    THTTPConnection Con(S);
    QCOMPARE(Con.GetUpdateXML(), received ? Catalogue : QString());
    // Refused plain http asks nobody; a refused redirect is not followed.
    QCOMPARE(First.Requests().isEmpty(), scheme == QLatin1String("http") && !unencrypted);
    if (!redirect.isEmpty())
      QCOMPARE(Last.Requests().size(), received ? 1 : 0);
  }

  // A certificate nobody vouches for: no catalogue, no module.
  void httpsSelfSigned()
  {
    QStringList Tls;
    // This certificate is not added to the trusted CAs, so the client cannot verify the server.
    QVERIFY(MakeCertificate(QStringLiteral("tls"), Tls));
    const QString Cert = Tls[0], Key = Tls[1];
    TWebServiceFixture Web;
    QVERIFY(Web.Start(QString(), {Cert, Key}));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", QStringLiteral("<t><products/></t>")}}));
    TUpdateServerSettings S;
    S.Scheme = QStringLiteral("https");
    S.Host = QStringLiteral("127.0.0.1");
    S.Port = Web.Port();
    THTTPConnection Con(S);
    QBuffer Body;
    Body.open(QIODevice::ReadWrite);
    // Get must fail with -1 and write nothing, and the server must log no request.
    QCOMPARE(Con.Get(QStringLiteral("traloupdates"), &Body, 1000, S.CatalogueDeadlineMs), -1);
    QCOMPARE(Body.size(), qint64(0));
    QCOMPARE(Con.GetUpdateXML(), QString());
    QCOMPARE(Web.Requests().size(), 0);
  }
};

TRALO_TEST(HTTPConnection)
#include "tst_HTTPConnection.moc"
