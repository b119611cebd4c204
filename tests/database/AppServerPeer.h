/*
 * Starts the Python fixture appserver_peer.py with a scenario, a fresh record file and extra
 * options, feeds it the key and reads its port from its first line of standard output. Records,
 * Messages and Events reread that JSON-lines file on every call, and the Wait helpers poll them.
 * ClosedPort, TListenerLog and Keep are separate helpers for client tests.
 */
#pragma once
// The stand-in application server (tests/fixtures/appserver_peer.py) as a
// test sees it: started with a scenario, given the key on standard input,
// its port, and the messages it recorded. Ends the process when it goes.
#include "database/uAppClient.h"
#include "tests/testmain/TraloTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QWidget>

namespace AppServerTest {

class TPeer
{
public:
  explicit TPeer(const QString &AScenario, const QStringList &AOptions = {},
                 const QByteArray &AKey = TraloApplicationServerKey())
  {
    // Numbers the record files so that peers of one scenario in one run never share a file: the
    // second peer for scenario "x" writes peer-x-2.jsonl.
    static int Count = 0;
    FRecordFile = TraloTest::NewSandboxFile(QStringLiteral("appserver"),
                                            QStringLiteral("peer-%1-%2.jsonl").arg(AScenario).arg(++Count));
    FProcess.setProgram(TraloTest::Python3());
    FProcess.setArguments(QStringList{TraloTest::Fixture(QStringLiteral("appserver_peer.py")), AScenario,
                                      FRecordFile} +
                          AOptions);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start();
    // If the process does not start within 10 s, FPort stays 0.
    if (!FProcess.waitForStarted(10000))
      return;
    FProcess.write(AKey);
    // Closing standard input after the key gives the peer an end of input right behind it.
    FProcess.closeWriteChannel();
    QByteArray Line;
    QElapsedTimer T;
    T.start();
    // Polls in 200 ms steps for up to 15 s, adding each partial read to Line, until a newline
    // arrives or the process stops running.
    while (!Line.contains('\n') && T.elapsed() < 15000) {
      FProcess.waitForReadyRead(200);
      Line += FProcess.readAllStandardOutput();
      if (FProcess.state() != QProcess::Running)
        break;
    }
    // toUInt yields 0 for empty or non-numeric text, so a peer that printed no port leaves Port()
    // at 0.
    FPort = quint16(Line.trimmed().toUInt());
    if (FPort == 0)
      qWarning().noquote() << "peer did not start:" << FProcess.readAllStandardError();
  }

  ~TPeer()
  {
    // Kills and reaps a running peer so it does not outlive the test.
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(5000);
    }
  }

  quint16 Port() const { return FPort; }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

  // Every record so far: messages and {"event": ...} lines.
  QList<QJsonObject> Records() const
  {
    QList<QJsonObject> Out;
    QFile F(FRecordFile);
    if (!F.open(QIODevice::ReadOnly))
      return Out;
    // The whole file is read again on each call; blank lines are skipped, and a line that is not a
    // JSON object becomes an empty object.
    for (const QByteArray &Line : F.readAll().split('\n'))
      if (!Line.trimmed().isEmpty())
        Out << QJsonDocument::fromJson(Line).object();
    return Out;
  }
  QList<QJsonObject> Messages() const
  {
    QList<QJsonObject> Out;
    // Only records with a "command" key count as messages; event lines are left out.
    for (const QJsonObject &R : Records())
      if (R.contains(QStringLiteral("command")))
        Out << R;
    return Out;
  }
  int Events(const QString &AEvent) const
  {
    int N = 0;
    for (const QJsonObject &R : Records())
      N += R.value(QStringLiteral("event")).toString() == AEvent;
    return N;
  }
  bool WaitForMessages(int ACount, int ATimeoutMs = 10000) const
  {
    // qWaitFor keeps the event loop running and rereads the file on each check; it returns false
    // if the count is not reached before the timeout.
    return QTest::qWaitFor([&] { return Messages().size() >= ACount; }, ATimeoutMs);
  }
  bool WaitForEvent(const QString &AEvent, int ACount = 1, int ATimeoutMs = 10000) const
  {
    return QTest::qWaitFor([&] { return Events(AEvent) >= ACount; }, ATimeoutMs);
  }

private:
  QProcess FProcess;
  QString FRecordFile;
  quint16 FPort = 0;
};

// A port on which nothing listens.
inline quint16 ClosedPort()
{
  QTcpServer S;
  // Port 0 lets the system choose a free port; closing the server leaves that port with no
  // listener.
  S.listen(QHostAddress::LocalHost, 0);
  const quint16 Port = S.serverPort();
  S.close();
  return Port;
}

// What a listener heard, and whether it ran on the UI thread.
struct TListenerLog
{
  QList<TTraloApplicationClientAction> Actions;
  QList<int> Commands; // of acaMessage, else 0
  QList<int> Results;
  QList<QString> Texts;
  bool OffThread = false;

  TTraloApplicationClientActionEvent Listener()
  {
    return [this](TTraloApplicationClient *, TTraloApplicationClientAction AAction,
                  TTraloApplicationServerMessage *AMsg) {
      // Once set, OffThread stays true for the rest of the log.
      if (QThread::currentThread() != QCoreApplication::instance()->thread())
        OffThread = true;
      Actions << AAction;
      // A null message records 0 and an empty text, so all four lists stay aligned index by index.
      Commands << (AMsg ? AMsg->Command : 0);
      Results << (AMsg ? AMsg->Result : 0);
      Texts << (AMsg ? AMsg->StreamAsText() : QString());
    };
  }
  int Count(TTraloApplicationClientAction AAction) const { return int(Actions.count(AAction)); }
};

// Writes a picture of a dialog when TRALO_SCREENSHOT_DIR names a folder.
inline void Keep(QWidget *AWidget, const QString &AName)
{
  const QString Dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (Dir.isEmpty())
    return;
  // qWait runs the event loop for 100 ms before the grab.
  QTest::qWait(100); // pending layouts
  AWidget->grab().toImage().save(Dir + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

} // namespace AppServerTest
