// The main window's controller on real database files: opening by URI in
// every outcome, creating (also over an existing file), the own-firm row,
// the password, the login, the recent list and the start. Files are judged
// with the sqlite3 program; questions are answered by the recording handler.
#include "OfferteTestSupport.h"

#include "database/ubfwOptionsStorageDB.h"
#include "framework/ubfwMessages.h"
#include "platform/os/osFileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <sys/file.h>

using namespace OfferteTest;

namespace {

// All files of this test live in the sandbox folder "controller" from TraloTest::SandboxFolder, so
// every name passed to Copy lands beside FBase.
QString Folder() { return TraloTest::SandboxFolder(QStringLiteral("controller")); }

// Copies ASource to AName in that folder and returns the new path, or an empty string when the
// copy fails.
QString Copy(const QString &ASource, const QString &AName)
{
  const QString Target = Folder() + QLatin1Char('/') + AName;
  // QFile::copy refuses to overwrite an existing target, so a copy left by an earlier row or run
  // is removed first; its lock file goes too, so the fresh copy does not start next to an old lock
  // file.
  QFile::remove(Target);
  QFile::remove(TbfwSQLiteDataModule::LockFileName(Target));
  return QFile::copy(ASource, Target) ? Target : QString();
}

// A database protected by APassword (stored as the program stores it).
bool SetPassword(const QString &AFile, const QString &APassword)
{
  // The file is opened through the program's own data module, with structure dsTraloCalculation
  // and provider cspACRFile, so the password lands in the form EncipherDatabasePassword produces;
  // a failed connect returns false and stops the caller's QVERIFY.
  TDataACR Data;
  Data.SetDatabaseStructure(dsTraloCalculation);
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  if (!Data.Connect(C.SaveToString(false)))
    return false;
  // The options store works on tRegistry; option (6, 1) receives the enciphered text, which the
  // "password" rows of OpenFile then meet as a password prompt.
  TbfwOptionsValuesDB Store(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
  Store.GetOption(6, 1)->SetAsString(EncipherDatabasePassword(APassword));
  return true;
}

QString Mru1()
{
  // Empty when the key is absent; OpenFile and StartOpensWhatItFinds use it to see whether an open
  // deleted "db-mru1".
  return bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("db-mru1"), QString());
}

// Builds the string a login dialog hands back: the provider under test, the server or the file,
// and always database "doc", user "sa" and password "x"; OpenServer queues it in UI.LoginAnswers.
QString LoginString(TbfwConnectionStringProvider AProvider, const QString &AServer, const QString &AFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(AProvider);
  C.SetServer(AServer);
  C.SetFilename(AFile);
  C.SetDatabase(QStringLiteral("doc"));
  C.SetUser(QStringLiteral("sa"));
  C.SetPassword(QStringLiteral("x"));
  return C.SaveToString(true);
}

} // namespace

// Each slot builds its own TOfferteController on a TScriptUserInterface and a
// TbfwRecordingMessageHandler, works on a copy of FBase, and checks the result through the
// controller's getters, the recorded questions and sqlite3.
class OfferteController : public QObject
{
  Q_OBJECT

  QString FBase; // a fresh database, copied by the tests

private Q_SLOTS:
  // Runs once: FBase is created a single time and every test copies it, so no test changes the
  // base file; an empty path means the creation failed and the case stops here.
  void initTestCase()
  {
    FillIdentity();
    SetArguments({});
    FBase = NewDatabase(Folder() + QStringLiteral("/base.qldb"));
    QVERIFY(!FBase.isEmpty());
  }

  // Runs before every slot so no test inherits the previous one's state: no program arguments, no
  // "db-mru1" key, and empty options (4, 2) and (1, 2), which FormClose writes and RecentList
  // reads back as the stored recent list.
  void init()
  {
    SetArguments({});
    TSimpleRegistry &R = bfwApplication().RegistryCurrentUser();
    R.DeleteValue(QStringLiteral("db-mru1"));
    bfwApplication().Options().RegistryCurrent()->GetOption(4, 2)->SetAsString(QString());
    bfwApplication().Options().RegistryCurrent()->GetOption(1, 2)->SetAsString(QString());
  }

  // ------------------------------------------------------------ opening

  void OpenFile_data()
  {
    // One row per outcome of OpenDatabase; "answer" is queued only when non-zero, and "filter" is
    // the FilterIndex the list shows afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer"); // to the first question
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message"); // start of the last message; empty: none
    QTest::addColumn<bool>("mru1Kept");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("updater");

    // A plain copy opens with result 0, state osDB, the quote page and filter 0; the successful
    // open deletes "db-mru1", hence mru1Kept false.
    QTest::newRow("valid file") << "valid" << 0 << "" << 0 << int(osDB) << "" << false << int(pgiKalkulationen) << 0
                                << false;
    // A path with no file returns -3 and leaves the window on the empty page; the information
    // message names the file and "db-mru1" survives because nothing opened.
    QTest::newRow("missing file") << "missing" << 0 << "" << -3 << int(osClosed)
                                  << "Die angegebende Datenbank (" << true << int(pgiLeer) << 0 << false;
    QTest::newRow("file:// alone") << "empty" << 0 << "" << -1 << int(osClosed) << "" << true << int(pgiLeer) << 0
                                   << false;
    // The .QLTE extension opens like a database but with FilterIndex 2 and TemplateFile() true.
    QTest::newRow("template .QLTE") << "template" << 0 << "" << 0 << int(osDB) << "" << false
                                    << int(pgiKalkulationen) << 2 << false;
    // The raised file version makes the open ask a confirmation; Yes starts the updater in
    // usRunNow mode and requests the window to close, yet the open itself still fails with -3.
    QTest::newRow("version 23, Yes") << "version23" << int(mrYes) << "" << -3 << int(osClosed)
                                     << "Die angegebene Datenbank (" << true << int(pgiLeer) << 0 << true;
    QTest::newRow("version 23, No") << "version23" << int(mrNo) << "" << -3 << int(osClosed)
                                    << "Die angegebene Datenbank (" << true << int(pgiLeer) << 0 << false;
    // The first question is the password prompt, answered with "falsch" and mrOk; the wrong
    // password ends in -3 with an information message, like a missing file, and so does the
    // cancelled prompt in the next row.
    QTest::newRow("wrong password") << "password" << int(mrOk) << "falsch" << -3 << int(osClosed)
                                    << "Die angegebende Datenbank (" << true << int(pgiLeer) << 0 << false;
    QTest::newRow("password cancelled") << "password" << int(mrCancel) << "" << -3 << int(osClosed)
                                        << "Die angegebende Datenbank (" << true << int(pgiLeer) << 0 << false;
    // The text answered here must equal the password SetPassword stores for the "password" kind.
    QTest::newRow("right password") << "password" << int(mrOk) << "Geheim 1" << 0 << int(osDB) << "" << false
                                    << int(pgiKalkulationen) << 0 << false;
  }

  void OpenFile()
  {
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, answerText);
    QFETCH(int, result);
    QFETCH(int, state);
    QFETCH(QString, message);
    QFETCH(bool, mru1Kept);
    QFETCH(int, page);
    QFETCH(int, filter);
    QFETCH(bool, updater);

    QString File;
    if (kind == QLatin1String("valid"))
      File = Copy(FBase, QStringLiteral("valid.qldb"));
    else if (kind == QLatin1String("missing"))
      File = Folder() + QStringLiteral("/gibt-es-nicht.qldb");
    else if (kind == QLatin1String("template"))
      File = Copy(FBase, QStringLiteral("Vorlage.QLTE"));
    else if (kind == QLatin1String("version23")) {
      File = Copy(FBase, QStringLiteral("neuer.qldb"));
      // sqlite3 prints nothing for an UPDATE, so an empty result means the statement ran; 23 is
      // above the version 22 that CreateInDocumentsFolder finds in a database the controller
      // creates.
      QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE pmxFileInfo SET fiiDBVersion = 23;")), QString());
    } else if (kind == QLatin1String("password")) {
      File = Copy(FBase, QStringLiteral("kennwort.qldb"));
      QVERIFY(SetPassword(File, QStringLiteral("Geheim 1")));
    }
    // A known "db-mru1" is written before every open, so mru1Kept shows whether this open removed
    // it: only the three successful rows expect it gone.
    bfwApplication().RegistryCurrentUser().WriteString(QStringLiteral("db-mru1"), QStringLiteral("file:///alt.qldb"));

    TbfwRecordingMessageHandler Messages;
    // Only rows with an answer queue one, together with answerText.
    if (answer != 0)
      Messages.AddAnswer(answer, answerText, !answerText.isEmpty());
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    // StartUpdater is replaced by a recorder so no updater process starts; the spy on
    // CloseRequested shows whether the updater path also asked the window to close.
    QList<TOfferteUpdaterStart> Started;
    C.Services.StartUpdater = [&Started](TOfferteUpdaterStart AMode) { Started << AMode; };
    QSignalSpy Close(&C, &TOfferteController::CloseRequested);
    C.FormCreate();

    const QString URI = kind == QLatin1String("empty") ? QStringLiteral("file://") : FileURI(File);
    QCOMPARE(C.OpenDatabase(URI), result);
    QCOMPARE(int(C.OpenState()), state);
    QCOMPARE(C.ActivePage(), page);
    QCOMPARE(C.FilterIndex(), filter);
    QCOMPARE(C.TemplateFile(), kind == QLatin1String("template"));
    QCOMPARE(Mru1().isEmpty(), !mru1Kept);
    // A data module exists only after an open that returned 0; every failing row leaves none.
    QCOMPARE(C.DataModule() != nullptr, result == 0);
    // Busy back at 0 shows each busy start was matched by an end on every path, while BusyCalls >
    // 0 shows the busy state was used even on the failing paths.
    QCOMPARE(UI.Busy, 0);
    QVERIFY(UI.BusyCalls > 0);
    // With no message expected, the only questions allowed are input questions, that is the
    // password prompt of the "right password" row; Describe() names any other question in the
    // failure text.
    if (message.isEmpty()) {
      for (const TbfwQuestion &Q : Messages.Questions)
        QVERIFY2(Q.HasInput, qPrintable(Q.Describe()));
    } else {
      // The last question is the failure report: it starts with the row's text, names the file and
      // carries details.
      QVERIFY(!Messages.Questions.isEmpty());
      const TbfwQuestion &Q = Messages.Questions.last();
      QVERIFY2(Q.Content.startsWith(message), qPrintable(Q.Content));
      QVERIFY(Q.Content.contains(File));
      QVERIFY(!Q.Details.isEmpty());
      // The version case is a confirmation ending with the offer to start the updates; every other
      // failure is plain information.
      if (kind == QLatin1String("version23")) {
        QCOMPARE(Q.DlgType, mtConfirmation);
        QVERIFY(Q.Content.endsWith(QStringLiteral("auf den neusten Stand bringen und dann die Datenbank öffnen. "
                                                  "\n\nWollen Sie jetzt Tralo Updates starten?")));
      } else
        QCOMPARE(Q.DlgType, mtInformation);
    }
    // In every "password" row the first question is the password prompt with its fixed instruction
    // and text, whatever happens after it.
    if (kind == QLatin1String("password")) {
      QCOMPARE(Messages.Questions.first().InputKind, ikPassword);
      QCOMPARE(Messages.Questions.first().Instruction, QStringLiteral("Kennwort eingeben"));
      QCOMPARE(Messages.Questions.first().Content,
               QStringLiteral("Die Datenbank ist mit einem Kennwort geschützt. Bitte geben Sie das Kennwort ein."));
    }
    // Only the version row answered Yes starts the updater, once and in usRunNow mode, and only
    // that row also emits CloseRequested.
    QCOMPARE(Started.size(), updater ? 1 : 0);
    if (updater) {
      QCOMPARE(Started.first(), usRunNow);
      QCOMPARE(Close.count(), 1);
    }
    // On success the connection text is the full path and the caption its complete base name, e.g.
    // "Vorlage" for Vorlage.QLTE; the title shows both, the database options are loaded and the
    // quote page button is down.
    if (result == 0) {
      QCOMPARE(C.ConnectionText(), File);
      QCOMPARE(C.ConnectionCaption(), QFileInfo(File).completeBaseName());
      QCOMPARE(C.Title().StatusConnection, File);
      QCOMPARE(C.Title().DocumentName, QFileInfo(File).completeBaseName());
      QVERIFY(C.DatabaseOptions());
      QVERIFY(C.Commands().IsDown(QStringLiteral("mbKalkulationen")));
    } else {
      // On failure the status line stays empty and the start page button is down.
      QVERIFY(C.Title().StatusConnection.isEmpty());
      QVERIFY(C.Commands().IsDown(QStringLiteral("mbStart")));
    }
  }

  // The open dialog cancelled while a database is open: -2, nothing closes.
  void DialogCancelledKeepsDatabase()
  {
    const QString File = Copy(FBase, QStringLiteral("offen.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    QCOMPARE(C.OpenDatabase(FileURI(File)), 0);
    const TOfferteTitle Before = C.Title();
    // An empty URI shows the open dialog; no answer is queued yet, so the dialog is cancelled and
    // OpenDatabase returns -2 without touching the open file, its title or the message handler.
    QCOMPARE(C.OpenDatabase(QString()), -2);
    QCOMPARE(UI.OpenDialogCalls, 1);
    QCOMPARE(C.OpenState(), osDB);
    QVERIFY(C.DataModule() && C.DataModule()->Connected());
    QCOMPARE(C.ConnectionText(), File);
    QCOMPARE(C.Title(), Before);
    QVERIFY(Messages.Questions.isEmpty());
    // Chosen in the dialog: the same file opens again.
    UI.OpenDialogAnswers << FileURI(File);
    QCOMPARE(C.OpenDatabase(QString()), 0);
  }

  // A quote that refuses to close keeps the database open: -4 everywhere.
  void RefusedQuoteCloseKeepsDatabase()
  {
    const QString File = Copy(FBase, QStringLiteral("quote.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    // A save answer is queued so that NewDatabase below would have a target; the file stays absent
    // only because the refused quote stops the command first.
    UI.SaveAnswers << Folder() + QStringLiteral("/anders.qldb");
    TOfferteController C(&UI);
    C.FormCreate();
    QCOMPARE(C.OpenDatabase(FileURI(File)), 0);
    // The state claims an open quote, so every action that must close the database first asks
    // CloseQuote.
    C.SetOpenState(osKalkulation);
    int Asked = 0;
    C.QuoteHooks.CloseQuote = [&Asked](bool) {
      ++Asked;
      return false;
    };
    // Five actions each ask once and each stops: CloseDatabase, OpenDatabase and CreateDatabase
    // return -4, NewDatabase creates nothing and FormClose returns false, hence Asked is 5.
    QCOMPARE(C.CloseDatabase(), -4);
    QCOMPARE(C.OpenDatabase(FileURI(FBase)), -4);
    QCOMPARE(C.CreateDatabase(FileURI(Folder() + QStringLiteral("/neu-verweigert.qldb"))), -4);
    C.NewDatabase();
    QVERIFY(!QFile::exists(Folder() + QStringLiteral("/anders.qldb")));
    QVERIFY(!C.FormClose());
    QCOMPARE(Asked, 5);
    // After the refusals the quote state, the connection and the module are unchanged, and the
    // refused target of CreateDatabase does not exist.
    QCOMPARE(C.OpenState(), osKalkulation);
    QCOMPARE(C.ConnectionText(), File);
    QVERIFY(C.DataModule()->Connected());
    QVERIFY(!QFile::exists(Folder() + QStringLiteral("/neu-verweigert.qldb")));
    // Once the quote agrees, the database closes.
    C.QuoteHooks.CloseQuote = [](bool) { return true; };
    QCOMPARE(C.CloseDatabase(), 0);
    QCOMPARE(C.OpenState(), osClosed);
    QVERIFY(C.ConnectionText().isEmpty());
  }

  // ------------------------------------------------------------ server

  void OpenServer_data()
  {
    // Each row scripts one login answer, none for "cancel"; "details" is "?" where any non-empty
    // details will do and otherwise the exact details text.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<QString>("details"); // part of the message's details; empty: no message

    // With no login answer queued the dialog is cancelled: result 1, no text and no message.
    QTest::newRow("login cancelled") << "cancel" << 1 << "" << "";
    // A file database chosen in the login opens with result 0; the long text joins database, host
    // and the app server's user name.
    QTest::newRow("provider 3") << "file" << 0 << "doc (host), user" << "";
    // The SQL Server provider at a port with nothing listening fails with result 2 and one
    // information message whose details are only checked to be non-empty.
    QTest::newRow("provider 1, closed port") << "closed" << 2 << "doc (host), user" << "?";
    // The memory provider fails with result 2 and details naming the provider.
    QTest::newRow("provider 4") << "memory" << 2 << "doc (host), user" << "Anbieter 4";
  }

  void OpenServer()
  {
    QFETCH(QString, kind);
    QFETCH(int, result);
    QFETCH(QString, longText);
    QFETCH(QString, details);

    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    if (kind == QLatin1String("file"))
      UI.LoginAnswers << qMakePair(true, LoginString(cspACRFile, QString(), Copy(FBase, QStringLiteral("server.qldb"))));
    else if (kind == QLatin1String("closed")) {
      // Listening without a port picks a free one; closing the server at once leaves a local port
      // where a connection is refused.
      QTcpServer Server;
      QVERIFY(Server.listen(QHostAddress::LocalHost));
      const quint16 Port = Server.serverPort();
      Server.close();
      // The address uses the "host,port" form with the free port; the file name stays empty for
      // this provider.
      UI.LoginAnswers << qMakePair(true, LoginString(cspSQLOLEDB, QStringLiteral("127.0.0.1,%1").arg(Port), {}));
    } else if (kind == QLatin1String("memory"))
      UI.LoginAnswers << qMakePair(true, LoginString(cspACRMemory, QString(), QStringLiteral("x")));
    TOfferteController C(&UI);
    int Disconnects = 0;
    // The app server counts as active with the user "user", which appears in the long text; each
    // disconnect is counted.
    C.Services.AppServerActive = [] { return true; };
    C.Services.AppServerUserName = [] { return QStringLiteral("user"); };
    C.Services.AppServerDisconnect = [&Disconnects] { ++Disconnects; };
    C.FormCreate();

    const QString URI = QStringLiteral("server://host/doc");
    QCOMPARE(C.OpenDatabase(URI), result);
    // The login dialog receives the URI exactly once.
    QCOMPARE(UI.LoginURIs, QStringList{URI});
    // The splash screen is hidden before the login shows, also when the login is cancelled.
    QVERIFY(UI.HideSplashCalls > 0);
    QCOMPARE(int(C.OpenState()), int(result == 0 ? osDB : osClosed));
    QCOMPARE(C.ConnectionText(), longText);
    // The caption is the database name "doc" whenever there is a long text.
    QCOMPARE(C.ConnectionCaption(), longText.isEmpty() ? QString() : QStringLiteral("doc"));
    QCOMPARE(C.Title().StatusConnection, result == 0 ? longText : QString());
    QCOMPARE(Disconnects, 1); // the close before the open
    // The server joins the recent list even when the login is cancelled.
    QCOMPARE(C.RecentMenu().size(), 1);
    QCOMPARE(C.RecentMenu().first().Caption, QStringLiteral("doc"));
    QCOMPARE(C.RecentMenu().first().ImageIndex, 182);
    if (details.isEmpty())
      QVERIFY(Messages.Questions.isEmpty());
    else {
      // The failure is reported once, as information naming the database "doc" from the URI.
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().Content,
               QStringLiteral("Die angegebende Datenbank (doc) kann nicht geöffnet werden."));
      QCOMPARE(Messages.Questions.first().DlgType, mtInformation);
      if (details != QLatin1String("?"))
        QCOMPARE(Messages.Questions.first().Details, details);
      else
        QVERIFY(!Messages.Questions.first().Details.isEmpty());
    }
  }

  // ------------------------------------------------------------ creating

  void CreateInDocumentsFolder()
  {
    // The documents folder of the XDG user dirs, not there yet.
    const QString Home = QDir::homePath();
    const QString Docs = Home + QStringLiteral("/Eigene Dokumente");
    // The folder is removed first, so the controller must create it together with the file.
    QDir(Docs).removeRecursively();
    const QString UserDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    // The user-dirs file under XDG_CONFIG_HOME redirects DOCUMENTS; running xdg-user-dir confirms
    // the redirection works before the controller depends on it.
    QVERIFY(TraloTest::WriteFile(UserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/Eigene Dokumente\"\n"));
    QByteArray Out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("xdg-user-dir"), {QStringLiteral("DOCUMENTS")}, &Out), 0);
    QCOMPARE(QString::fromUtf8(Out).trimmed(), Docs);

    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    // With no arguments, no "db-mru1" and no stored recent list, all cleared by init, the start
    // creates the default database in the documents folder and opens it without a question.
    C.StartTimer();
    // The redirection file is removed right after the start, so later tests see the normal
    // documents folder.
    QFile::remove(UserDirs);

    const QString File = Docs + QStringLiteral("/Meine Tralo Kalkulationen.qldb");
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(C.OpenState(), osDB);
    QCOMPARE(C.ActivePage(), int(pgiKalkulationen));
    QCOMPARE(C.Title().DocumentName, QStringLiteral("Meine Tralo Kalkulationen"));
    QCOMPARE(C.Title().StatusConnection, File);
    QVERIFY(UI.HideSplashCalls > 0);
    // Only the database and its lock file; no temporary file is left.
    QCOMPARE(QDir(Docs).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Meine Tralo Kalkulationen.qldb"),
                          QStringLiteral("Meine Tralo Kalkulationen.qldb.lock")}));
    // FormClose releases the database and its lock before sqlite3 reads the file.
    C.FormClose();
    // The new file holds 36 tables of its own, SQLite's internal ones excluded, passes the
    // integrity check, has the own-firm row with PersonID 1 and file version 22.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                                               "NOT LIKE 'sqlite_%';")),
             QStringLiteral("36"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT count(*) FROM tPerson WHERE PersonID = 1;")),
             QStringLiteral("1"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT fiiDBVersion FROM pmxFileInfo;")), QStringLiteral("22"));
    // The created folder is removed so a later run starts without it.
    QDir(Docs).removeRecursively();
  }

  void OwnFirmRecord_data()
  {
    // "expected" is sqlite3's output for row 1 after open and close: "1|Mandant" when the row was
    // recreated, empty when not; names containing tralo-calc.qldb, in any case, get no row.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("normal file") << "firma.qldb" << "1|Mandant";
    QTest::newRow("tralo-calc.qldb") << "Tralo-Calc.qldb" << "";
    QTest::newRow("tralo-calc.qldb in a longer name") << "alt-tralo-calc.qldb" << "";
  }

  void OwnFirmRecord()
  {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString File = Copy(FBase, name);
    // The own-firm row is deleted first, so only the open or close of the controller can bring it
    // back.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("DELETE FROM tPerson WHERE PersonID = 1;")), QString());
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    QCOMPARE(C.OpenDatabase(FileURI(File)), 0);
    // The database is closed before sqlite3 reads the file.
    C.CloseDatabase();
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT PersonID, Name FROM tPerson WHERE PersonID = 1;")), expected);
    // Nothing while no database is open.
    C.EnsureOwnFirmRecord(true);
  }

  void CreateFailsInUnwritableFolder()
  {
    // A regular file where the folder should be: no one can create it,
    // root included.
    const QString Blocker = Folder() + QStringLiteral("/keinordner");
    // A plain file in place of the folder makes the path below impossible to create.
    QVERIFY(TraloTest::WriteFile(Blocker, "x"));
    const QString File = Copy(FBase, QStringLiteral("vorher.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    // A database is open first: the failed create has already closed it, so state, page and title
    // end empty.
    QCOMPARE(C.OpenDatabase(FileURI(File)), 0);
    QVERIFY(C.CreateDatabase(FileURI(Blocker + QStringLiteral("/neu.qldb"))) != 0);
    QCOMPARE(C.OpenState(), osClosed);
    QCOMPARE(C.ActivePage(), int(pgiLeer));
    QVERIFY(C.Title().StatusConnection.isEmpty());
    // One error message: its fixed opening sentence followed by the reason, hence longer than the
    // sentence alone.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().DlgType, mtError);
    QVERIFY(Messages.Questions.first().Content.startsWith(
        QStringLiteral("Beim Erstellen der Datenbank ist ein Fehler aufgetreten.")));
    QVERIFY(Messages.Questions.first().Content.size() >
            QStringLiteral("Beim Erstellen der Datenbank ist ein Fehler aufgetreten.").size());
  }

  void FailedOverwriteKeepsOldFile_data()
  {
    // Two ways for the create to fail after the target was chosen: another lock on the file, or a
    // -dbupdate argument naming a schema file that does not exist.
    QTest::addColumn<QString>("failure");
    QTest::newRow("another program holds the file") << "lock";
    QTest::newRow("no schema") << "schema";
  }

  void FailedOverwriteKeepsOldFile()
  {
    QFETCH(QString, failure);
    const QString File = Copy(FBase, QStringLiteral("alt.qldb"));
    // Row 2 is changed so the old content differs from any fresh database built from the same
    // schema.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tPerson SET Name = 'Alt' WHERE PersonID = 2;")), QString());
    const QByteArray Before = TraloTest::ReadFile(File);
    TFileLock Other;
    // A shared non-blocking lock on the lock file makes the file look held by another program.
    if (failure == QLatin1String("lock"))
      QVERIFY(Other.Lock(TbfwSQLiteDataModule::LockFileName(File), LOCK_SH | LOCK_NB, true));
    else
      SetArguments({QStringLiteral("-dbupdate=") + Folder() + QStringLiteral("/kein-schema.xml")});

    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    // The save dialog answers with the existing file itself, so mbDatenbankNeu tries to overwrite
    // it.
    UI.SaveAnswers << File;
    TOfferteController C(&UI);
    C.FormCreate();
    C.Commands().Click(QStringLiteral("mbDatenbankNeu"));
    // The lock and the arguments are reset right after the click, before any check can end the
    // test early.
    Other.Release();
    SetArguments({});
    // The save dialog was shown and took its answer.
    QCOMPARE(UI.SaveAnswers.size(), 0);
    QCOMPARE(C.OpenState(), osClosed);
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY(Messages.Questions.first().Content.startsWith(
        QStringLiteral("Beim Erstellen der Datenbank ist ein Fehler aufgetreten.")));
    // The old file keeps its exact bytes, and no hidden file starting with ".alt" is left in the
    // folder.
    QCOMPARE(TraloTest::ReadFile(File), Before);
    QCOMPARE(QDir(Folder()).entryList({QStringLiteral(".alt*")}, QDir::Files | QDir::Hidden), QStringList());
  }

  void NewDatabaseReplacesFile()
  {
    // Row 2 is renamed in the target so the check at the end can tell the old file from the fresh
    // one created over it.
    const QString File = Copy(FBase, QStringLiteral("ersetzt.qldb"));
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tPerson SET Name = 'Alt' WHERE PersonID = 2;")), QString());
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    UI.SaveAnswers << File;
    TOfferteController C(&UI);
    C.FormCreate();
    // The dialog starts in the folder of the open database.
    QCOMPARE(C.OpenDatabase(FileURI(FBase)), 0);
    C.Commands().Click(QStringLiteral("mbDatenbankNeu"));
    // The save dialog was given FBase's folder as its start folder, once.
    QCOMPARE(UI.SaveFolders, QStringList{QFileInfo(FBase).absolutePath()});
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(C.OpenState(), osDB);
    QCOMPARE(C.ConnectionText(), File);
    // Row 2 holds its fresh value again, so the file was replaced, and the replacement is the open
    // database.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT Name FROM tPerson WHERE PersonID = 2;")),
             QStringLiteral("Musterkunde"));
  }

  // ------------------------------------------------------------ recent list

  void RecentList()
  {
    // Three copies in one folder; a.qldb and A.qldb differ only in case and stay two entries.
    const QString A = Copy(FBase, QStringLiteral("a.qldb"));
    const QString B = Copy(FBase, QStringLiteral("B.qldb"));
    const QString UpperA = Copy(FBase, QStringLiteral("A.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    QSignalSpy Menu(&C, &TOfferteController::RecentMenuChanged);
    C.FormCreate();
    // Opened in the order a, B, A, a: newest first this gives a, A, B, with a listed once.
    QCOMPARE(C.OpenDatabase(FileURI(A)), 0);
    QTest::qWait(5); // last-used dates one apart
    QCOMPARE(C.OpenDatabase(FileURI(B)), 0);
    QTest::qWait(5);
    QCOMPARE(C.OpenDatabase(FileURI(UpperA)), 0);
    QTest::qWait(5);
    QCOMPARE(C.OpenDatabase(FileURI(A)), 0);
    QTest::qWait(5);
    // Server addresses: the host without case.
    C.AddRecentConnection(QStringLiteral("server://Host.Example/doc"));
    C.AddRecentConnection(QStringLiteral("server://host.example/doc"));
    QVERIFY(Menu.count() > 0);

    QStringList Captions;
    for (const TOfferteRecentEntry &E : C.RecentMenu())
      Captions << E.Caption;
    // The server entry, added last, leads with its database name as caption; files show their base
    // name.
    QCOMPARE(Captions, QStringList({QStringLiteral("doc"), QStringLiteral("a"), QStringLiteral("A"),
                                    QStringLiteral("B")}));
    QCOMPARE(C.RecentMenu().at(1).Text, A);
    QCOMPARE(C.RecentMenu().at(1).ImageIndex, 0);
    QCOMPARE(C.RecentMenu().at(1).Data, 1);
    // FormClose succeeds and writes the list to option (4, 2).
    QVERIFY(C.FormClose());

    // Option 4-2 holds the list newest first, each URI once.
    TbfwConnectionResources Stored;
    // The stored string is read back through TbfwConnectionResources, one URI per item.
    Stored.LoadFromString(bfwApplication().Options().RegistryCurrent()->GetOption(4, 2)->AsString());
    QStringList URIs;
    for (int I = 0; I < Stored.Count(); ++I)
      URIs << Stored.Items(I)->URI().URI();
    // The entry keeps the address it was added with.
    QCOMPARE(URIs, QStringList({QStringLiteral("server://Host.Example/doc"), FileURI(A), FileURI(UpperA),
                                FileURI(B)}));

    // A click on an entry opens it.
    TOfferteController D(&UI);
    // A second controller reads the stored list on FormCreate: four entries, entry 3 being B;
    // opening it moves B to the front.
    D.FormCreate();
    QCOMPARE(D.RecentMenu().size(), 4);
    QCOMPARE(D.OpenRecentEntry(3), 0);
    QCOMPARE(D.ConnectionText(), B);
    QCOMPARE(D.RecentMenu().first().Text, B);
  }

  // ------------------------------------------------------------ start

  void StartOpensWhatItFinds()
  {
    const QString Param = Copy(FBase, QStringLiteral("parameter.qldb"));
    const QString Mru = Copy(FBase, QStringLiteral("mru.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    // A relative first parameter is taken from the working folder.
    const QString Old = QDir::currentPath();
    // The working folder is switched so the relative argument resolves to Param, and restored
    // after the first start.
    QDir::setCurrent(Folder());
    SetArguments({QStringLiteral("parameter.qldb")});
    {
      TOfferteController C(&UI);
      C.FormCreate();
      C.StartTimer();
      QCOMPARE(C.ConnectionText(), Param);
      C.FormClose();
    }
    QDir::setCurrent(Old);
    // A parameter that is no file: "db-mru1", which the open deletes.
    SetArguments({QStringLiteral("-window-width"), QStringLiteral("800")});
    bfwApplication().RegistryCurrentUser().WriteString(QStringLiteral("db-mru1"), FileURI(Mru));
    {
      TOfferteController C(&UI);
      C.FormCreate();
      C.StartTimer();
      QCOMPARE(C.ConnectionText(), Mru);
      QVERIFY(Mru1().isEmpty());
      // This FormClose stores the recent list with mru.qldb newest, which the third start, with
      // neither a file argument nor "db-mru1", opens.
      C.FormClose();
    }
    // Then the newest recent entry.
    {
      TOfferteController C(&UI);
      C.FormCreate();
      C.StartTimer();
      QCOMPARE(C.ConnectionText(), Mru);
    }
    // None of the three starts asked a question or showed the open dialog.
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(UI.OpenDialogCalls, 0);
  }

  void StartWithAppServerAsks()
  {
    // With -appserver the start shows the open dialog instead of creating the default file; the
    // documents folder is redirected to $HOME/leer so the check below can prove nothing was
    // created there.
    SetArguments({QStringLiteral("-appserver")});
    const QString UserDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    QVERIFY(TraloTest::WriteFile(UserDirs, "XDG_DOCUMENTS_DIR=\"$HOME/leer\"\n"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    C.StartTimer();
    QFile::remove(UserDirs);
    // The dialog has no answer queued, so it is cancelled and the state stays closed.
    QCOMPARE(UI.OpenDialogCalls, 1);
    QCOMPARE(C.OpenState(), osClosed);
    QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/leer/Meine Tralo Kalkulationen.qldb")));
  }

  // The version check offers the updater only for a newer build.
  void UpdateCheck_data()
  {
    // "check" is the version check's result: 1 a newer build, 0 the same, -1 a failure.
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("started");
    QTest::newRow("newer, Yes") << 1 << int(mrYes) << true << true;
    QTest::newRow("newer, No") << 1 << int(mrNo) << true << false;
    QTest::newRow("same") << 0 << int(mrYes) << false << false;
    QTest::newRow("failed") << -1 << int(mrYes) << false << false;
  }

  void UpdateCheck()
  {
    QFETCH(int, check);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, started);
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    // No UI is passed: the check needs neither a window nor a database.
    TOfferteController C;
    QList<bool> Forced;
    QList<TOfferteUpdaterStart> Modes;
    // The hook records the force flag and answers at once with the row's result.
    C.Services.CheckNewVersion = [&Forced, check](bool AForce, std::function<void(int)> ADone) {
      Forced << AForce;
      ADone(check);
    };
    C.Services.StartUpdater = [&Modes](TOfferteUpdaterStart AMode) { Modes << AMode; };
    // The timer runs the check without forcing it; only "newer" asks, and only Yes starts the
    // updater, in usRunAndClose mode rather than the usRunNow used after a version mismatch on
    // open.
    C.UpdateCheckTimer();
    QCOMPARE(Forced, QList<bool>{false});
    QCOMPARE(Messages.Questions.size(), asked ? 1 : 0);
    if (asked)
      QCOMPARE(Messages.Questions.first().Content,
               QStringLiteral("Es ist eine neuere Version von Tralo Kalkulation vorhanden. Wollen Sie die Tralo "
                              "Updates starten und Ihre Installation auf den neusten Stand bringen?"));
    QCOMPARE(Modes.size(), started ? 1 : 0);
    if (started)
      QCOMPARE(Modes.first(), usRunAndClose);
  }

  // Closing stores the quick-help state and the recent list, and closes.
  void FormCloseStoresOptions()
  {
    const QString File = Copy(FBase, QStringLiteral("schliessen.qldb"));
    TbfwRecordingMessageHandler Messages;
    TScriptUserInterface UI;
    TOfferteController C(&UI);
    C.FormCreate();
    QCOMPARE(C.OpenDatabase(FileURI(File)), 0);
    // The quick-help button is put up before closing; afterwards option (1, 2) reads true.
    C.Commands().SetDown(QStringLiteral("mbSchnellhilfe"), false);
    // Nothing is unsaved, so the close query agrees; FormClose then closes the database, frees the
    // module and writes both options.
    QVERIFY(C.FormCloseQuery());
    QVERIFY(C.FormClose());
    QCOMPARE(C.OpenState(), osClosed);
    QVERIFY(!C.DataModule());
    QCOMPARE(bfwApplication().Options().RegistryCurrent()->GetOption(1, 2)->AsBoolean(), true);
    QVERIFY(bfwApplication().Options().RegistryCurrent()->GetOption(4, 2)->AsString().contains(File));
    // The lock of the file is gone with the module.
    TFileLock Exclusive;
    // An exclusive non-blocking lock succeeds only when no other lock is held on the lock file, so
    // the closed module has released its own.
    QVERIFY(Exclusive.Lock(TbfwSQLiteDataModule::LockFileName(File), LOCK_EX | LOCK_NB, true));
  }
};

TRALO_TEST(OfferteController)
#include "tst_OfferteController.moc"
