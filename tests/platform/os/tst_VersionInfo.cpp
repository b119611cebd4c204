/*
 * Checks that the version getters report the numbers the build was made with, and that
 * ComputerName and UserName match what a Python 3 child process reads from the system. The version
 * text must be the four numbers major, minor, database version and build, joined by dots.
 */
#include "TraloTest.h"
#include "platform/os/osVersionInfo.h"
#include "traloVersion.h"

class VersionInfo : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void numbersFromBuild()
  {
    QCOMPARE(TOSVersionInfo::Major(), TRALO_VERSION_MAJOR);
    QCOMPARE(TOSVersionInfo::Minor(), TRALO_VERSION_MINOR);
    QCOMPARE(TOSVersionInfo::DatabaseVersion(), TRALO_DATABASE_VERSION);
    QCOMPARE(TOSVersionInfo::Build(), TRALO_BUILD);
    QCOMPARE(TOSVersionInfo::Version(),
             QStringLiteral("%1.%2.%3.%4").arg(TRALO_VERSION_MAJOR).arg(TRALO_VERSION_MINOR)
                 .arg(TRALO_DATABASE_VERSION).arg(TRALO_BUILD));
    QCOMPARE(TOSVersionInfo::Version().split(QLatin1Char('.')).size(), 4);
  }

  void computerAndUser()
  {
    QByteArray out;
    // The Python snippet prints the host name and then the name of the effective user, one per
    // line. The run must exit with 0 before its output is compared.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {QStringLiteral("-c"), QStringLiteral("import socket,os,pwd\n"
                                                                         "print(socket.gethostname())\n"
                                                                         "print(pwd.getpwuid(os.geteuid()).pw_name)\n")},
                                   &out),
             0);
    // SkipEmptyParts drops the empty piece after the final newline, so exactly two lines must
    // remain.
    const QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(ComputerName(), lines.at(0));
    QCOMPARE(UserName(), lines.at(1));
  }
};

TRALO_TEST(VersionInfo)
#include "tst_VersionInfo.moc"
