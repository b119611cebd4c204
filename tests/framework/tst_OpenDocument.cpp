// Opening a file or the help with the desktop's program through a real
// xdg-open on the PATH (a script written here): one that fails or is
// missing gives a German message naming the file.
#include "TraloTest.h"

#include "framework/uHTMLHelp.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"

#include <QDir>
#include <QFile>

namespace {

// PATH is ABin alone while it lives (the shell of the script is found by
// its full path).
class TPath
{
public:
  explicit TPath(const QString &ABin) : FOld(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(ABin)); }
  ~TPath() { qputenv("PATH", FOld); }

private:
  QByteArray FOld;
};

// A folder with an xdg-open that writes its argument to "called" beside it
// and ends with AExitCode; without AExitCode an empty folder.
QString OpenerFolder(const QString &AName, int AExitCode = -1)
{
  const QString Dir = TraloTest::SandboxFolder(QStringLiteral("open-document/") + AName);
  QFile::remove(Dir + QStringLiteral("/called"));
  if (AExitCode >= 0) {
    const QString Script = Dir + QStringLiteral("/xdg-open");
    TraloTest::WriteFile(Script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1/called'\nexit %2\n")
                                     .arg(Dir)
                                     .arg(AExitCode)
                                     .toUtf8());
    QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return Dir;
}

} // namespace

class OpenDocument : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void fileOrMessage_data()
  {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("opened");
    QTest::newRow("xdg-open opens") << 0 << true;
    QTest::newRow("xdg-open fails") << 4 << false;
    QTest::newRow("no xdg-open") << -1 << false;
  }
  void fileOrMessage()
  {
    QFETCH(int, exitCode);
    QFETCH(bool, opened);
    const QString File = TraloTest::SandboxFolder(QStringLiteral("open-document")) + QStringLiteral("/Offerte 12.pdf");
    QVERIFY(TraloTest::WriteFile(File, "%PDF-1.4\n"));
    const QString Bin = OpenerFolder(QString::number(exitCode), exitCode);
    TbfwRecordingMessageHandler Messages;
    {
      const TPath Path(Bin);
      QCOMPARE(TbfwWindows::OpenDocumentOrSay(File), opened);
    }
    if (exitCode >= 0)
      QCOMPARE(QString::fromUtf8(TraloTest::ReadFile(Bin + QStringLiteral("/called"))), File);
    if (opened) {
      QVERIFY(Messages.Questions.isEmpty());
      return;
    }
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content,
             QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden. Es ist kein Programm eingerichtet, das sie "
                            "öffnet.")
                 .arg(File));
  }

  // The help's pages go the same way.
  void helpPageOrMessage()
  {
    const QString Page = TraloTest::SandboxFolder(QStringLiteral("open-document/hilfe")) + QStringLiteral("/index.html");
    QVERIFY(TraloTest::WriteFile(Page, "<h1>Inhalt</h1>"));
    const QString Bin = OpenerFolder(QStringLiteral("hilfe"), 1);
    TbfwRecordingMessageHandler Messages;
    {
      const TPath Path(Bin);
      QVERIFY(!THTMLHelp::OpenDocument(Page));
    }
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY2(Messages.Questions.at(0).Content.contains(Page), qPrintable(Messages.Questions.at(0).Content));
  }
};

TRALO_TEST(OpenDocument)
#include "tst_OpenDocument.moc"
