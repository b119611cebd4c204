#include "TraloTest.h"
#include "platform/os/osTempFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

class TempFiles : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void folderIsPrivate()
  {
    const QString folder = TempFolder();
    QVERIFY(!folder.isEmpty());
    QCOMPARE(TempFolder(), folder);
    const QFileInfo info(folder);
    QVERIFY(info.isDir());
    QCOMPARE(info.absolutePath(), TraloTest::SandboxDir() + QLatin1String("/tmp"));
    const QRegularExpression name(QStringLiteral("^tralo-%1-[A-Za-z0-9]{6}$").arg(::getuid()));
    QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %U"), folder}, &out), 0);
    QVERIFY2(out.startsWith("700 "), out.constData());
  }

  void filesAreNewAndExclusive()
  {
    const QString a = CreateTempFile(QStringLiteral("tra"));
    const QString b = CreateTempFile(QStringLiteral("tra"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(a != b);
    for (const QString &f : {a, b}) {
      const QFileInfo info(f);
      QVERIFY(info.isFile());
      QCOMPARE(info.size(), qint64(0));
      QCOMPARE(info.absolutePath(), TempFolder());
      QVERIFY(info.fileName().startsWith(QLatin1String("tra")));
      struct stat st{};
      QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
      QCOMPARE(int(st.st_mode & 0777), 0600);
    }
  }

  void prefixCannotLeaveFolder_data()
  {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("start");
    QTest::newRow("dots and slashes") << QStringLiteral("../../evil") << QStringLiteral("....evil");
    QTest::newRow("absolute") << QStringLiteral("/etc/x") << QStringLiteral("etcx");
    QTest::newRow("blanks") << QStringLiteral("a b;c") << QStringLiteral("abc");
    QTest::newRow("empty") << QString() << QString();
  }

  void prefixCannotLeaveFolder()
  {
    QFETCH(QString, prefix);
    QFETCH(QString, start);
    const QString f = CreateTempFile(prefix);
    QVERIFY(!f.isEmpty());
    const QFileInfo info(f);
    QCOMPARE(info.absolutePath(), TempFolder());
    QVERIFY(info.fileName().startsWith(start));
    QCOMPARE(info.fileName().size(), start.size() + 6);
  }

  void removedWhenProcessEnds()
  {
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral(TRALO_OS_TEST_HELPER), {QStringLiteral("temp")}, &out), 0);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QString folder = QString::fromLocal8Bit(lines.at(0));
    const QString file = QString::fromLocal8Bit(lines.at(1));
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder != TempFolder());
    QVERIFY(file.startsWith(folder + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(folder));
  }

  void removeAndRecreate()
  {
    const QString before = TempFolder();
    const QString f = CreateTempFile(QStringLiteral("x"));
    RemoveTempFolder();
    QVERIFY(!QFileInfo::exists(f));
    QVERIFY(!QFileInfo::exists(before));
    const QString after = TempFolder();
    QVERIFY(QFileInfo(after).isDir());
  }
};

TRALO_TEST(TempFiles)
#include "tst_TempFiles.moc"
