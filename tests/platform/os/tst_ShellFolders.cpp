/*
 * Checks GetSpecialFolder, which maps folder numbers to paths. Known numbers give folders inside
 * the sandbox without a trailing slash, and unknown, negative and unsupported numbers give an
 * empty string. The program-files number gives the application's own folder.
 */
#include "TraloTest.h"
#include "platform/os/osShellFolders.h"

#include <QCoreApplication>

class ShellFolders : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void folders_data()
  {
    QTest::addColumn<int>("csidl");
    QTest::addColumn<QString>("expected"); // below the sandbox; "" = empty result
    QTest::newRow("personal") << 5 << QStringLiteral("/home/Documents");
    QTest::newRow("appdata") << 26 << QStringLiteral("/home/.local/share");
    // Roaming and local application data map to the same folder.
    QTest::newRow("local appdata") << 28 << QStringLiteral("/home/.local/share");
    QTest::newRow("common appdata") << 35 << QStringLiteral("/usr/share");
    QTest::newRow("common documents") << 46 << QStringLiteral("/usr/share");
    QTest::newRow("desktop") << 0 << QStringLiteral("/home/Desktop");
    QTest::newRow("system") << 37 << QString();
    QTest::newRow("unknown") << 999 << QString();
    QTest::newRow("negative") << -1 << QString();
  }

  void folders()
  {
    QFETCH(int, csidl);
    QFETCH(QString, expected);
    const QString got = GetSpecialFolder(csidl);
    if (expected.isEmpty())
      QCOMPARE(got, QString());
    else
      QCOMPARE(got, TraloTest::SandboxDir() + expected);
    // This check runs for every row, the empty results included.
    QVERIFY(!got.endsWith(QLatin1Char('/')));
  }

  void programFiles()
  {
    QCOMPARE(GetSpecialFolder(CSIDL_PROGRAM_FILES), QCoreApplication::applicationDirPath());
  }
};

TRALO_TEST(ShellFolders)
#include "tst_ShellFolders.moc"
