// The update service's client: request addresses as the service expects
// them, the module download's results, and https to a server nobody vouches
// for.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "updater/uHTTPConnection.h"

#include "UpdaterTestSupport.h"

#include <QBuffer>

using namespace UpdaterTest;

class HTTPConnection : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetTraloUpdatesIdentity(); }

  void requests_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("module");
    QTest::addColumn<QString>("path");
    const QString M = QStringLiteral("moduleid=%7B6BA7B810-9DAD-11D1-80B4-00C04FD40011%7D");
    QTest::newRow("catalogue, no code") << QString() << false << "/traloupdates?";
    QTest::newRow("catalogue, ABC") << "ABC" << false << "/traloupdates?&edition=ABC";
    QTest::newRow("catalogue, A&B C") << "A&B C" << false << "/traloupdates?&edition=A%26B%20C";
    QTest::newRow("module, no code") << QString() << true << "/module?" + M + "&edition=";
    QTest::newRow("module, ABC") << "ABC" << true << "/module?" + M + "&edition=ABC&edition=ABC";
    QTest::newRow("module, A&B C") << "A&B C" << true << "/module?" + M + "&edition=A%26B%20C&edition=A%26B%20C";
  }

  void requests()
  {
    QFETCH(QString, code);
    QFETCH(bool, module);
    QFETCH(QString, path);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    const QString Zip = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("m.zip"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray("A")}}));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", QStringLiteral("<t><products/></t>")},
                                    {"modules", QJsonObject{{Id(11), QJsonObject{{"file", Zip}}}}}}));
    THTTPConnection Con(QStringLiteral("127.0.0.1"), Web.Port());
    Con.SetEdition(code);
    if (module) {
      const QString Out = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("out.zip"));
      QVERIFY(Con.GetModule(Id(11), Out, QStringLiteral("Modul")));
      QCOMPARE(TraloTest::ReadFile(Out), TraloTest::ReadFile(Zip));
    } else {
      QCOMPARE(Con.GetUpdateXML(), QStringLiteral("<t><products/></t>"));
    }
    const QList<TWebServiceRequest> R = Web.Requests();
    QCOMPARE(R.size(), 1);
    QCOMPARE(R[0].Method, QStringLiteral("GET"));
    QCOMPARE(R[0].Path, path);
  }

  void address_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("name") << "updates.example.com" << "http://updates.example.com:9000/traloupdates?";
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
    QVERIFY(TraloTest::WriteFile(Out, QByteArray("left over")));
    TbfwRecordingMessageHandler Messages;
    THTTPConnection Con(QStringLiteral("127.0.0.1"), Web.Port());
    QCOMPARE(DownloadModule(Con, Id(11), QString(), Out), result);
    QCOMPARE(TraloTest::ReadFile(Out), result == 0 ? TraloTest::ReadFile(Zip) : QByteArray());
    QCOMPARE(Messages.Questions.size(), errorBox ? 1 : 0);
    if (errorBox) {
      QCOMPARE(Messages.Questions[0].DlgType, mtError);
      QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Beim Herunterladen der Datei ist der Fehler -1 aufgetreten."));
    }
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
    QVERIFY(Web.SetPlan(QJsonObject{{"modules", QJsonObject{{Id(11), QJsonObject{{"file", Zip}, {"fail", fail}}}}}}));
    TUpdateServerSettings S;
    S.Host = QStringLiteral("127.0.0.1");
    S.Port = Web.Port();
    S.MaxDownload = 100000;
    THTTPConnection Con(S);
    QBuffer Body;
    Body.open(QIODevice::ReadWrite);
    QCOMPARE(Con.Get(QStringLiteral("module?moduleid=") + TbfwInternet::URLEncode(Id(11)), &Body, S.MaxDownload,
                     S.ModuleDeadlineMs),
             -1);
    QVERIFY(Body.size() <= 100000);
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
    TUpdateServerSettings S;
    S.Host = QStringLiteral("127.0.0.1");
    S.Port = Web.Port();
    S.CatalogueDeadlineMs = 1000;
    S.ModuleDeadlineMs = 1000;
    THTTPConnection Con(S);
    QCOMPARE(Con.GetUpdateXML(), QString());
    TbfwRecordingMessageHandler Messages;
    const QString Out = TraloTest::NewSandboxFile(QStringLiteral("http"), QStringLiteral("slow-out.zip"));
    QCOMPARE(DownloadModule(Con, Id(11), QString(), Out), int(mdrRequestFailed));
    QCOMPARE(TraloTest::ReadFile(Out), QByteArray());
    QCOMPARE(Web.Requests().size(), 2);
  }

  void settings()
  {
    DeleteSetting(QStringLiteral("updateserver-host"));
    DeleteSetting(QStringLiteral("updateserver-port"));
    DeleteSetting(QStringLiteral("updateserver-scheme"));
    DeleteSetting(QStringLiteral("updateserver-maxdownload"));
    TUpdateServerSettings S = TUpdateServerSettings::Read();
    QCOMPARE(S.Scheme, QStringLiteral("http"));
    QCOMPARE(S.Host, QString());
    QCOMPARE(S.Port, 9000);
    QCOMPARE(S.MaxDownload, qint64(1) << 30);
    WriteSetting(QStringLiteral("updateserver-host"), QStringLiteral("updates.example.com"));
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
    WriteSetting(QStringLiteral("updateserver-port"), QStringLiteral("70000"));
    QCOMPARE(TUpdateServerSettings::Read().Port, 9000);
  }

  // A certificate nobody vouches for: no catalogue, no module.
  void httpsSelfSigned()
  {
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("tls"));
    const QString Cert = Dir + QStringLiteral("/cert.pem"), Key = Dir + QStringLiteral("/key.pem");
    QByteArray Err;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("openssl"),
                                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key, "-out", Cert,
                                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                                   nullptr, &Err),
             0);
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
    QCOMPARE(Con.Get(QStringLiteral("traloupdates"), &Body, 1000, S.CatalogueDeadlineMs), -1);
    QCOMPARE(Body.size(), qint64(0));
    QCOMPARE(Con.GetUpdateXML(), QString());
    QCOMPARE(Web.Requests().size(), 0);
  }
};

TRALO_TEST(HTTPConnection)
#include "tst_HTTPConnection.moc"
