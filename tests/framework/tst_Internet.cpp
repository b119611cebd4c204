// The internet object against the test web service: progress only with a
// known total, a nested call, the transfer timeout, answers outside 2xx and
// a closed port leaving the target untouched, and the endpoint setting.
#include "TraloTest.h"

#include "framework/ubfwInternet.h"
#include "tests/fixtures/WebServiceFixture.h"
#include "tests/framework/UpdatesTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

namespace {

QByteArray Payload(int ASize)
{
  QByteArray B(ASize, '\0');
  for (int I = 0; I < ASize; ++I)
    B[I] = char(I % 251);
  return B;
}

// A port nobody listens on.
int ClosedPort()
{
  // Port 0 lets the system choose a free port. The server closes when `S` goes out of scope, so
  // nothing listens there afterwards.
  QTcpServer S;
  S.listen(QHostAddress::LocalHost, 0);
  return S.serverPort();
}

// One entry per `OnProgress` call in each list, kept in parallel.
struct TProgressRecord
{
  QList<double> Percent;
  QList<qint64> Total;
  QList<qint64> Bytes;
};

} // namespace

class Internet : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // A proxy of the machine running the tests must not take loopback.
    qputenv("no_proxy", "127.0.0.1,localhost");
    UpdatesTest::FillIdentity();
    QVERIFY(FWeb.Start());
  }

  // Progress comes only with a known total. Percent is bytes * 100 / total, never falls, and ends
  // at 100; for example, 150000 of 300000 bytes gives 50.0.
  void ProgressWithKnownTotal()
  {
    TProgressRecord R;
    QObject Receiver;
    connect(&bfwInternet(), &TbfwInternet::OnProgress, &Receiver,
            [&R](double APercent, qint64 ATotal, qint64 ABytes, const QString &, const QString &) {
              R.Percent << APercent;
              R.Total << ATotal;
              R.Bytes << ABytes;
            });
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("sized-300000")) + QStringLiteral("x"), &Out), 0);
    QCOMPARE(Out.data(), Payload(300000));
    QVERIFY(R.Percent.size() > 1);
    for (int I = 1; I < R.Percent.size(); ++I) {
      QVERIFY(R.Percent[I] >= R.Percent[I - 1]);
      QVERIFY(R.Bytes[I] >= R.Bytes[I - 1]);
    }
    QCOMPARE(R.Percent.last(), 100.0);
    for (int I = 0; I < R.Percent.size(); ++I) {
      QCOMPARE(R.Total[I], qint64(300000));
      QCOMPARE(R.Percent[I], double(R.Bytes[I]) * 100.0 / 300000.0);
    }
  }

  void NoProgressWhenChunked()
  {
    int Calls = 0;
    QObject Receiver;
    connect(&bfwInternet(), &TbfwInternet::OnProgress, &Receiver,
            [&Calls](double, qint64, qint64, const QString &, const QString &) { ++Calls; });
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("chunked-200000")) + QStringLiteral("x"), &Out), 0);
    QCOMPARE(Out.data(), Payload(200000));
    // A chunked answer announces no length, so `OnProgress` is never emitted.
    QCOMPARE(Calls, 0);
  }

  // A receiver gone before the request hears nothing and harms nothing; a
  // throwing one does not end the transfer.
  void ReceiverGoneOrThrowing()
  {
    auto *Gone = new QObject;
    int GoneCalls = 0;
    connect(&bfwInternet(), &TbfwInternet::OnProgress, Gone,
            [&GoneCalls](double, qint64, qint64, const QString &, const QString &) { ++GoneCalls; });
    // Qt drops the connection when its context object is deleted, so that lambda never runs.
    delete Gone;
    QObject Thrower;
    int Throws = 0;
    connect(&bfwInternet(), &TbfwInternet::OnProgress, &Thrower,
            [&Throws](double, qint64, qint64, const QString &, const QString &) {
              ++Throws;
              throw std::runtime_error("kaputt");
            });
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("sized-100000")) + QStringLiteral("x"), &Out), 0);
    QCOMPARE(Out.data(), Payload(100000));
    // The exception from the receiver does not end the transfer: it still returns 0 with the full
    // body.
    QVERIFY(Throws > 0);
    QCOMPARE(GoneCalls, 0);
  }

  // A `httpGet` started from inside a progress handler returns -1 at once and writes nothing.
  void NestedCallGetsMinusOne()
  {
    QList<int> Nested;
    QObject Receiver;
    connect(&bfwInternet(), &TbfwInternet::OnProgress, &Receiver,
            [this, &Nested](double, qint64, qint64, const QString &, const QString &) {
              QBuffer Inner;
              Inner.open(QIODevice::ReadWrite);
              Nested << bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("build-1")) + QStringLiteral("x"), &Inner);
              QVERIFY(Inner.data().isEmpty());
            });
    const int Before = FWeb.Requests().size();
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("sized-100000")) + QStringLiteral("x"), &Out), 0);
    QVERIFY(!Nested.isEmpty());
    for (int R : Nested)
      QCOMPARE(R, -1);
    // Only the outer request reached the server.
    QCOMPARE(FWeb.Requests().size(), Before + 1);
    QVERIFY(!bfwInternet().Busy());
  }

  void Timeout()
  {
    const int Old = bfwInternet().TransferTimeout();
    // The default transfer timeout is 30000 ms.
    QCOMPARE(Old, 30000);
    bfwInternet().SetTransferTimeout(500);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    Out.write("alt");
    QElapsedTimer T;
    T.start();
    const int Result = bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("silent")) + QStringLiteral("x"), &Out);
    // The old timeout is put back before any check, so a failing check cannot leave 500 ms for
    // later slots.
    bfwInternet().SetTransferTimeout(Old);
    QCOMPARE(Result, -1);
    QVERIFY2(T.elapsed() < 10000, qPrintable(QString::number(T.elapsed())));
    // A transfer that timed out leaves what the target already held.
    QCOMPARE(Out.data(), QByteArray("alt"));
  }

  // Failures give -1 and write nothing, whatever the server sent.
  void FailuresLeaveTheStreamEmpty_data()
  {
    QTest::addColumn<QString>("url");
    QTest::newRow("404 with an error page") << FWeb.BaseURL(QStringLiteral("404")) + QStringLiteral("x");
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort());
    QTest::newRow("no endpoint") << QString();
    QTest::newRow("not http") << QStringLiteral("file:///etc/passwd");
  }
  void FailuresLeaveTheStreamEmpty()
  {
    QFETCH(QString, url);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpGet(url, &Out), -1);
    QVERIFY(Out.data().isEmpty());
    // `httpPost` fails the same way for each of these addresses.
    QCOMPARE(bfwInternet().httpPost(url, "a=1"), -1);
  }

  // Streamed downloads: the body as it came, within the limit; an answer
  // above the limit, announced or not, and an error page give -1.
  void Download_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("result");
    // The limit is inclusive: 200000 bytes pass a limit of 200000 and fail one of 199999.
    QTest::newRow("sized within") << "sized-200000" << qint64(200000) << 0;
    QTest::newRow("chunked within") << "chunked-200000" << qint64(200000) << 0;
    QTest::newRow("sized above") << "sized-200000" << qint64(199999) << -1;
    QTest::newRow("chunked above") << "chunked-200000" << qint64(100000) << -1;
    QTest::newRow("error page") << "404" << qint64(1000000) << -1;
  }
  void Download()
  {
    QFETCH(QString, mode);
    QFETCH(qint64, limit);
    QFETCH(int, result);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    QCOMPARE(bfwInternet().httpDownload(FWeb.BaseURL(mode) + QStringLiteral("x"), &Out, {limit, 60000}), result);
    if (result == 0) {
      // Same bytes as `Payload(200000)`.
      QByteArray Expected(200000, Qt::Uninitialized);
      for (int i = 0; i < Expected.size(); ++i)
        Expected[i] = char(i % 251);
      QCOMPARE(Out.data(), Expected);
    } else {
      // A streamed download may have written part of the body before failing, but never more than
      // the limit.
      QVERIFY(Out.size() <= limit);
      if (mode == QLatin1String("404"))
        QVERIFY(Out.data().isEmpty());
    }
  }

  // Every transfer ends at its deadline, however slowly the bytes come
  // (the stall timeout never sees a pause), and at its size limit, told by
  // the announced length or by the bytes: -1, nothing written.
  void LimitsEndTransfers_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<bool>("streamed");
    // "trickle-500" keeps bytes coming, so only the overall deadline ends it. "endless" is ended
    // by the byte count, and "huge" by the length it announces.
    QTest::newRow("a byte every 0.5 s, 1.5 s deadline") << "trickle-500" << qint64(1000) << 1500 << false;
    QTest::newRow("streamed, a byte every 0.5 s, 1.5 s deadline") << "trickle-500" << qint64(1000) << 1500 << true;
    QTest::newRow("without end, 64 KB") << "endless" << qint64(65536) << 60000 << false;
    QTest::newRow("streamed, without end, 64 KB") << "endless" << qint64(65536) << 60000 << true;
    QTest::newRow("800 MB announced, 1 MB") << "huge" << (qint64(1) << 20) << 60000 << false;
  }
  void LimitsEndTransfers()
  {
    QFETCH(QString, mode);
    QFETCH(qint64, maxBytes);
    QFETCH(int, deadline);
    QFETCH(bool, streamed);
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    const QString URL = FWeb.BaseURL(mode) + QStringLiteral("x");
    if (streamed) {
      QCOMPARE(bfwInternet().httpDownload(URL, &Out, {maxBytes, deadline}), -1);
      QVERIFY(Out.size() <= maxBytes);
    } else {
      Out.write("alt");
      // `httpGet` takes body, content type and then the limits. It keeps the target as it was,
      // unlike the streamed download.
      QCOMPARE(bfwInternet().httpGet(URL, &Out, {}, {}, {maxBytes, deadline}), -1);
      QCOMPARE(Out.data(), QByteArray("alt"));
    }
    QVERIFY(!bfwInternet().Busy());
  }

  // Start returns at once; the transfer tells its end, its body or why it
  // failed.
  void StartDoesNotWait()
  {
    // `Start` takes a body, a content type and the limits, and returns a transfer object without
    // waiting.
    TbfwInternetTransfer *Good = bfwInternet().Start(FWeb.BaseURL(QStringLiteral("build-7")) + QStringLiteral("s"),
                                                     "<a/>", "text/xml", {1000, 60000});
    TbfwInternetTransfer *Slow =
        bfwInternet().Start(FWeb.BaseURL(QStringLiteral("trickle-500")) + QStringLiteral("s"), {}, {}, {1000, 1500});
    TbfwInternetTransfer *NoURL = bfwInternet().Start(QStringLiteral("file:///etc/passwd"), {}, {}, {1000, 1500});
    QSignalSpy GoodDone(Good, &TbfwInternetTransfer::Finished);
    QSignalSpy SlowDone(Slow, &TbfwInternetTransfer::Finished);
    QSignalSpy NoURLDone(NoURL, &TbfwInternetTransfer::Finished);
    QVERIFY(!Good->IsFinished());
    QVERIFY(!Slow->IsFinished());
    // Transfers started this way do not count as `Busy`.
    QVERIFY(!bfwInternet().Busy());
    QTRY_COMPARE(GoodDone.size(), 1);
    QCOMPARE(Good->Result(), 0);
    QVERIFY(Good->Body().contains("<build>7</build>"));
    // The slow transfer needs its 1500 ms deadline plus time to finish, so it waits longer than
    // the default.
    QTRY_COMPARE_WITH_TIMEOUT(SlowDone.size(), 1, 20000);
    QCOMPARE(Slow->Result(), -1);
    QVERIFY2(Slow->ErrorText().startsWith(QStringLiteral("Die Übertragung hat ihre Frist von 1500 ms")),
             qPrintable(Slow->ErrorText()));
    QVERIFY(Slow->Body().isEmpty());
    // An address that is not http still finishes through `Finished`, with result -1.
    QTRY_COMPARE(NoURLDone.size(), 1);
    QCOMPARE(NoURL->Result(), -1);
    // The caller owns the transfers and deletes them.
    for (TbfwInternetTransfer *T : {Good, Slow, NoURL})
      delete T;
  }

  void PostSendsBodyAndType()
  {
    // The fixture's request list grows across slots, so only requests after this count belong to
    // this slot.
    const int Before = FWeb.Requests().size();
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    // A body turns `httpGet` into a POST that carries the given content type.
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("build-7")) + QStringLiteral("p"), &Out,
                                   QByteArray("<a>ä</a>"), QByteArray("text/xml; charset=UTF-8")),
             0);
    // `httpPost` sends a form-encoded body.
    QCOMPARE(bfwInternet().httpPost(FWeb.BaseURL(QStringLiteral("empty")) + QStringLiteral("q"), "x=1"), 0);
    // A null output is allowed; the GET then sends no body.
    QCOMPARE(bfwInternet().httpGet(FWeb.BaseURL(QStringLiteral("empty")) + QStringLiteral("g"), nullptr), 0);
    const QList<TWebServiceRequest> R = FWeb.Requests().mid(Before);
    QCOMPARE(R.size(), 3);
    QCOMPARE(R[0].Method, QStringLiteral("POST"));
    QCOMPARE(R[0].ContentType, QStringLiteral("text/xml; charset=UTF-8"));
    QCOMPARE(R[0].Body, QByteArray("<a>ä</a>"));
    QVERIFY(Out.data().contains("<build>7</build>"));
    QCOMPARE(R[1].Method, QStringLiteral("POST"));
    QCOMPARE(R[1].ContentType, QStringLiteral("application/x-www-form-urlencoded"));
    QCOMPARE(R[1].Body, QByteArray("x=1"));
    QCOMPARE(R[2].Method, QStringLiteral("GET"));
    QVERIFY(R[2].Body.isEmpty());
  }

  // The per-user value wins over the per-machine one; a missing slash is
  // added; neither gives no address.
  void Endpoint()
  {
    const QString Key = bfwApplication().RegistryKeyPath().mid(1);
    QJsonObject Value{{QStringLiteral("type"), QStringLiteral("string")},
                      {QStringLiteral("data"), QStringLiteral("https://maschine.example/dienst")}};
    QJsonObject Keys{{Key, QJsonObject{{QStringLiteral("WebServiceURL"), Value}}}};
    // A per-machine registry file in JSON, holding only the web service address under the
    // program's key.
    const QByteArray Machine = QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("tralo-registry")},
                                                         {QStringLiteral("version"), 1},
                                                         {QStringLiteral("keys"), Keys}})
                                   .toJson();
    QVERIFY(TraloTest::WriteFile(TRegistry::RootFileName(HKEY_LOCAL_MACHINE), Machine));
    // With no per-user value, the machine value is used and a slash is added before the path:
    // "…/dienst" gives "…/dienst/ws.dll/checkversion".
    UpdatesTest::SetEndpoint(QString());
    QCOMPARE(TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/checkversion")),
             QStringLiteral("https://maschine.example/dienst/ws.dll/checkversion"));
    UpdatesTest::SetEndpoint(QStringLiteral("http://127.0.0.1:1/benutzer/"));
    // The per-user value already ends with a slash, and no second one is added.
    QCOMPARE(TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/checkversion")),
             QStringLiteral("http://127.0.0.1:1/benutzer/ws.dll/checkversion"));
    QFile::remove(TRegistry::RootFileName(HKEY_LOCAL_MACHINE));
    UpdatesTest::SetEndpoint(QString());
    QVERIFY(TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/checkversion")).isEmpty());
  }

  void Encodings_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("mime");
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("plain") << "abc-._~XYZ09" << "abc-._~XYZ09" << "YWJjLS5fflhZWjA5";
    // Only letters, digits and -._~ stay as they are; every other byte becomes %XX. ä is UTF-8 C3
    // A4, so it becomes %C3%A4.
    QTest::newRow("reserved") << "a b&c=d/e?" << "a%20b%26c%3Dd%2Fe%3F" << "YSBiJmM9ZC9lPw==";
    QTest::newRow("umlaut") << "Bodenbeläge" << "Bodenbel%C3%A4ge" << "Qm9kZW5iZWzDpGdl";
  }
  void Encodings()
  {
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, mime);
    QCOMPARE(TbfwInternet::URLEncode(text), url);
    // `EncodeMIME` is base64 of the UTF-8 bytes, without line breaks.
    QCOMPARE(TbfwInternet::EncodeMIME(text), mime);
  }

private:
  // One web service fixture, started in `initTestCase` and shared by all slots; it records every
  // request it gets.
  TWebServiceFixture FWeb;
};

TRALO_TEST(Internet)
#include "tst_Internet.moc"
