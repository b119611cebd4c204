/*
 * Tests the HTML help. The help folder beside the program is picked by language, a context number
 * leads through context.map to a page, and no request opens a page outside the folder.
 * `initTestCase` points the program file name into a sandbox folder and installs a document opener
 * that only records pages in `FOpened`. Missing help is seen through the messages that
 * `TbfwRecordingMessageHandler` collects. `cleanupTestCase` resets the three global hooks.
 */
#include "TraloTest.h"

#include "framework/ubfwHTMLHelp.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwWindows.h"

#include <QDir>

namespace {

const QString kMissing = QStringLiteral("Die Hilfedatei konnte nicht gefunden werden.");

QString ProgramFolder() { return TraloTest::SandboxFolder(QStringLiteral("helpprog")); }

// A help folder beside the program with an index, two pages and a map.
QString MakeHelp(const QString &ASuffix)
{
  // Rows check the map's rules: comment lines, blanks around number and page, and a page that is
  // missing. Two lines try to leave the folder, one by a parent step and one by an absolute path,
  // and one parent step stays inside. There is also a line without '=' and a second 310, which
  // `Requests` shows does not replace the first.
  const QString dir = ProgramFolder() + QStringLiteral("/TraloCalculation-") + ASuffix;
  TraloTest::WriteFile(dir + QStringLiteral("/index.html"), "<h1>Inhalt</h1>");
  TraloTest::WriteFile(dir + QStringLiteral("/raumbuch.html"), "<h1>Raumbuch</h1>");
  TraloTest::WriteFile(dir + QStringLiteral("/teil/objekt.html"), "<h1>Objekt</h1>");
  // A real page outside the folder, so the escaping map line is refused for where it points, not
  // because the file is missing.
  TraloTest::WriteFile(ProgramFolder() + QStringLiteral("/geheim.html"), "<h1>outside</h1>");
  TraloTest::WriteFile(dir + QStringLiteral("/context.map"),
                       "# Kontexte\n"
                       "310=raumbuch.html\n"
                       " 320 = teil/objekt.html \n"
                       "330=fehlt.html\n"
                       "340=../geheim.html\n"
                       "350=/etc/passwd\n"
                       "360=teil/../raumbuch.html\n"
                       "keine Zeile\n"
                       "310=index.html\n");
  return dir;
}

} // namespace

class HTMLHelp : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    // Removes folders left by earlier runs, which would change the language choice.
    QDir(ProgramFolder()).removeRecursively();
    TbfwWindows::SetMyFilename(ProgramFolder() + QStringLiteral("/TraloCalculation.exe"));
    THTMLHelp::SetDocumentOpener([this](const QString &APage) {
      FOpened << APage;
      return true;
    });
  }
  void cleanupTestCase()
  {
    THTMLHelp::SetDocumentOpener({});
    TbfwWindows::SetMyFilename(QString());
    bfwSetHelpOpener({});
  }
  void init() { FOpened.clear(); }

  // Country first; German when the language has no help.
  void FilenameByLanguage()
  {
    const QString base = ProgramFolder() + QStringLiteral("/TraloCalculation");
    // With no help folder present, the name falls back to the -ch-de suffix, which need not exist;
    // a prefix goes before the language part.
    QCOMPARE(TbfwHTMLHelp::GetFilename(1036), base + QStringLiteral("-ch-de"));
    QCOMPARE(TbfwHTMLHelp::GetFilename(1036, QStringLiteral("admin")), base + QStringLiteral("-admin-ch-de"));
    MakeHelp(QStringLiteral("fr-fr"));
    // Once a -fr-fr folder exists, it is chosen for these two numbers but not for 4108.
    QCOMPARE(TbfwHTMLHelp::GetFilename(1036), base + QStringLiteral("-fr-fr"));
    QCOMPARE(TbfwHTMLHelp::GetFilename(12), base + QStringLiteral("-fr-fr"));
    QCOMPARE(TbfwHTMLHelp::GetFilename(4108), base + QStringLiteral("-ch-de"));
    // The prefixed name still falls back, because no -admin-fr-fr folder exists.
    QCOMPARE(TbfwHTMLHelp::GetFilename(1036, QStringLiteral("admin")), base + QStringLiteral("-admin-ch-de"));
    QDir(base + QStringLiteral("-fr-fr")).removeRecursively();
  }

  void NoHelpObjectSaysSo()
  {
    TbfwRecordingMessageHandler messages;
    TbfwHTMLHelp help;
    // Without `Load` there is no help system; the command still counts as handled and shows one
    // error.
    QVERIFY(!help.HelpSystem());
    QVERIFY(bfwHelpCommand(HELP_CONTEXT, 310));
    QCOMPARE(messages.Questions.size(), 1);
    QCOMPARE(messages.Questions[0].Content, kMissing);
    QCOMPARE(messages.Questions[0].DlgType, mtError);
    QVERIFY(FOpened.isEmpty());
  }

  void MissingFolderSaysSo()
  {
    TbfwRecordingMessageHandler messages;
    TbfwHTMLHelp help;
    help.Load(2055);
    // `Load` keeps the language number even when no folder exists. The help system is then present
    // but inactive, and every open request shows the error.
    QCOMPARE(help.LCID(), 2055);
    QVERIFY(help.HelpSystem());
    QVERIFY(!help.HelpSystem()->Active());
    bfwOpenHelp(0);
    bfwOpenHelp(310);
    QCOMPARE(messages.Questions.size(), 2);
    QCOMPARE(messages.Questions[1].Content, kMissing);
    QVERIFY(FOpened.isEmpty());
  }

  void SettingAMissingFolderRaises()
  {
    THTMLHelp help(ProgramFolder());
    QVERIFY(help.Active());
    // Setting a folder that does not exist raises `EHelpError`; its message names the path.
    QVERIFY_THROWS_EXCEPTION(EHelpError, help.SetFileName(ProgramFolder() + QStringLiteral("/fehlt")));
    try {
      help.SetFileName(ProgramFolder() + QStringLiteral("/fehlt"));
    } catch (const EHelpError &e) {
      QCOMPARE(e.Message(), QStringLiteral("Die Hilfedatei '%1' konnte nicht gefunden werden.")
                                .arg(ProgramFolder() + QStringLiteral("/fehlt")));
    }
  }

  void Requests_data()
  {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("page");
    // Any context without a valid page inside the folder opens index.html, and so do contents and
    // `HELP_COMMAND` requests.
    QTest::newRow("known context") << HELP_CONTEXT << 310 << "raumbuch.html";
    QTest::newRow("page in a subfolder") << HELP_CONTEXT << 320 << "teil/objekt.html";
    QTest::newRow("unknown context") << HELP_CONTEXT << 999 << "index.html";
    QTest::newRow("context 0") << HELP_CONTEXT << 0 << "index.html";
    QTest::newRow("page missing") << HELP_CONTEXT << 330 << "index.html";
    QTest::newRow("page outside the folder") << HELP_CONTEXT << 340 << "index.html";
    QTest::newRow("absolute page") << HELP_CONTEXT << 350 << "index.html";
    QTest::newRow("inside after all") << HELP_CONTEXT << 360 << "raumbuch.html";
    QTest::newRow("contents") << HELP_CONTENTS << 0 << "index.html";
    QTest::newRow("command 258") << HELP_COMMAND << 7 << "index.html";
  }
  void Requests()
  {
    QFETCH(int, command);
    QFETCH(int, data);
    QFETCH(QString, page);
    const QString dir = MakeHelp(QStringLiteral("ch-de"));
    TbfwRecordingMessageHandler messages;
    TbfwHTMLHelp help;
    help.Load(1036);
    QVERIFY(help.HelpSystem()->Active());
    QVERIFY(bfwHelpCommand(command, data));
    QCOMPARE(messages.Questions.size(), 0);
    // The opener gets the full path of the page, not the map entry.
    QCOMPARE(FOpened, QStringList{QDir(dir).filePath(page)});
  }

  // F1 and the help buttons: a context above 0, else the contents.
  void OpenHelpRequests()
  {
    QList<QPair<int, int>> got;
    bfwSetHelpOpener([&](int ACommand, int AData) {
      got << qMakePair(ACommand, AData);
      return true;
    });
    bfwOpenHelp(42);
    bfwOpenHelp(0);
    bfwOpenHelp(-1);
    // A context above 0 becomes `HELP_CONTEXT`; 0 and negative values become `HELP_CONTENTS` with
    // data 0.
    QCOMPARE(got, (QList<QPair<int, int>>{{HELP_CONTEXT, 42}, {HELP_CONTENTS, 0}, {HELP_CONTENTS, 0}}));
    bfwSetHelpOpener({});
    // With no opener installed, `bfwHelpCommand` reports the request as not handled.
    QVERIFY(!bfwHelpCommand(HELP_CONTENTS, 0));
  }

  // Its own handler shows a command's number; TbfwHTMLHelp puts its handler
  // back in front of it and takes it out when it goes.
  void HelpSystemHandler()
  {
    const QString dir = MakeHelp(QStringLiteral("ch-de"));
    TbfwRecordingMessageHandler messages;
    {
      THTMLHelp help(dir);
      QVERIFY(bfwHelpCommand(HELP_COMMAND, 258));
      QCOMPARE(messages.Questions.size(), 1);
      QCOMPARE(messages.Questions[0].Content, QStringLiteral("Command: 258"));
      QVERIFY(bfwHelpCommand(HELP_CONTEXT, 310));
      QCOMPARE(FOpened, QStringList{QDir(dir).filePath(QStringLiteral("raumbuch.html"))});
    }
    // Once the help object is gone, no handler is left.
    QVERIFY(!bfwHelpCommand(HELP_CONTENTS, 0));
    {
      TbfwHTMLHelp help;
      help.Load(2055);
      // A second `Load` must not add a second handler. The message count stays at 1, so the
      // `TbfwHTMLHelp` handler takes the command before the number could be shown.
      help.Load(2055);
      QVERIFY(bfwHelpCommand(HELP_COMMAND, 258));
      QCOMPARE(messages.Questions.size(), 1);
    }
    QVERIFY(!bfwHelpCommand(HELP_CONTENTS, 0));
  }

  void GotoContextWithoutHelpDoesNothing()
  {
    TbfwHTMLHelp help;
    help.GotoContext(310);
    QVERIFY(FOpened.isEmpty());
  }

private:
  // Pages the recording document opener was asked for; `init` clears it before each slot.
  QStringList FOpened;
};

TRALO_TEST(HTMLHelp)
#include "tst_HTMLHelp.moc"
