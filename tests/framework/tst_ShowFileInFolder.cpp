// Showing a file in its folder: the desktop's file manager is asked over
// D-Bus (org.freedesktop.FileManager1.ShowItems) on a private session bus
// that a real dbus-daemon runs for this test, with a file manager the test
// registers there; without one, or when it refuses, the folder is opened.
#include "framework/ubfwWindows.h"

#include "tests/testmain/TraloTest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

// A session bus that activates nothing, so no file manager of the machine
// answers in place of the test's own.
const char *kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

} // namespace

// The file manager's side of the call: records what it was asked to show.
class TFileManagerPeer : public QObject, protected QDBusContext
{
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QStringList Shown;
  bool Refuse = false;

public Q_SLOTS:
  void ShowItems(const QStringList &AURIs, const QString &AStartupId)
  {
    Q_UNUSED(AStartupId);
    if (Refuse) {
      sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
      return;
    }
    Shown += AURIs;
  }
};

// The desktop's URL opening, as the fallback reaches it.
class TUrlRecorder : public QObject
{
  Q_OBJECT
public:
  QList<QUrl> Opened;

public Q_SLOTS:
  void Open(const QUrl &AUrl) { Opened << AUrl; }
};

class ShowFileInFolder : public QObject
{
  Q_OBJECT

  QProcess FBus;
  TFileManagerPeer FPeer;
  TUrlRecorder FUrls;
  QString FFolder, FFile;

private Q_SLOTS:
  void initTestCase()
  {
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("dbus"));
    const QString Config = Dir + QStringLiteral("/session.conf");
    QVERIFY(TraloTest::WriteFile(Config, QString::fromLatin1(kBusConfig).arg(Dir).toUtf8()));
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + Config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    QVERIFY2(FBus.waitForStarted(), "dbus-daemon is missing (Debian package dbus-daemon)");
    QTRY_VERIFY(FBus.canReadLine());
    const QByteArray Address = FBus.readLine().trimmed();
    QVERIFY(!Address.isEmpty());
    // Read by the session bus connection when it is first used.
    qputenv("DBUS_SESSION_BUS_ADDRESS", Address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    QDBusConnection Peer = QDBusConnection::connectToBus(QString::fromUtf8(Address), QStringLiteral("file-manager"));
    QVERIFY(Peer.isConnected());
    QVERIFY(Peer.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &FPeer,
                                QDBusConnection::ExportAllSlots));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &FUrls, "Open");

    FFolder = TraloTest::SandboxFolder(QStringLiteral("Export Ordner"));
    FFile = FFolder + QStringLiteral("/Übergabe 1.qtransfer");
    QVERIFY(TraloTest::WriteFile(FFile, "x"));
  }

  void cleanupTestCase()
  {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    FBus.kill();
    FBus.waitForFinished();
  }

  void showItems_data()
  {
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("selected");
    QTest::newRow("file manager answers") << true << false << true;
    QTest::newRow("no file manager on the bus") << false << false << false;
    QTest::newRow("file manager refuses") << true << true << false;
  }
  void showItems()
  {
    QFETCH(bool, registered);
    QFETCH(bool, refuse);
    QFETCH(bool, selected);
    QDBusConnection Peer(QStringLiteral("file-manager"));
    if (registered)
      QVERIFY(Peer.registerService(kService));
    else
      Peer.unregisterService(kService);
    QTRY_COMPARE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(), registered);
    FPeer.Shown.clear();
    FPeer.Refuse = refuse;
    FUrls.Opened.clear();

    QVERIFY(TbfwWindows::ShowFileInFolder(FFile));
    const QUrl FolderUrl = QUrl::fromLocalFile(FFolder);
    if (selected) {
      // The file's URI, encoded as file managers read it.
      QTRY_COMPARE(FPeer.Shown, QStringList{QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(FFile, "/"))});
      QTest::qWait(200);
      QCOMPARE(FUrls.Opened, QList<QUrl>());
    } else {
      QTRY_COMPARE(FUrls.Opened, QList<QUrl>{FolderUrl});
      QCOMPARE(FPeer.Shown, QStringList());
    }
  }
};

TRALO_TEST(ShowFileInFolder)
#include "tst_ShowFileInFolder.moc"
