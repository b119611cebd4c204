// The database functions dialog offscreen on a database filled by sqlite3
// from calc-full.sql: its form, the three functions through the action
// button (gzip and sqlite3 judge the files), refusals that leave the file
// as it was, and the files it cannot open.
#include "database/ui/ubfwAccuracerDatabaseFunctions.h"
#include "tests/database/CalcDatabaseFixture.h"
#include "tests/database/DatabaseTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

using namespace SQLiteDatabaseFunctions;

namespace {

const QString kFolder = QStringLiteral("dbfunctionsdialog");

QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }
// The sqlite3 shell's .sha3sum hashes the database content rather than the file bytes, so a
// restored or unpacked copy compares equal when its data match.
QString Sha3(const QString &AFile) { return Sqlite3(AFile, QStringLiteral(".sha3sum")); }

// AOut, when given, receives gzip's standard output, as "-dc" needs. Success requires finishing
// within 120 s, a normal exit and exit code 0.
bool Gzip(const QStringList &AArgs, const QString &AOut = QString())
{
  QProcess P;
  if (!AOut.isEmpty())
    P.setStandardOutputFile(AOut);
  P.start(QStringLiteral("gzip"), AArgs);
  return P.waitForFinished(120000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Builds an ACR file connection string for AFile with autodbupdate set to 1.
QString Connection(const QString &AFile)
{
  TbfwDBConnectionString C;
  C.SetProvider(cspACRFile);
  C.SetFilename(AFile);
  C.SetParams(QStringLiteral("autodbupdate"), QStringLiteral("1"));
  return C.SaveToString(false);
}

} // namespace

class DatabaseFunctionsDialog : public QObject
{
  Q_OBJECT

  QString FFile;

  // Files in the database's folder besides database, lock and template.
  QStringList Strays()
  {
    // removeAll removes every copy of each name and ignores names that are absent, so a missing
    // lock or template file does no harm.
    const QFileInfo I(FFile);
    QStringList Left = QDir(I.absolutePath()).entryList(QDir::Files);
    for (const QString &K : {I.fileName(), QFileInfo(TbfwSQLiteDataModule::LockFileName(FFile)).fileName(),
                             QStringLiteral("template.qldb"), QStringLiteral("template.qldb.lock")})
      Left.removeAll(K);
    return Left;
  }

  // Runs the function of AFunction's page with ASave / AOpen in the boxes.
  static void Run(TbfwAccuracerDatabaseFunctions &ADlg, TFunction AFunction, const QString &AFile = QString())
  {
    // The function is selected first because its page decides which box applies. Reorganise uses
    // no file, and an empty AFile leaves the box empty, as the "backup without a name" row needs.
    ADlg.SelectFunction(AFunction);
    if (AFunction == dfBackup)
      ADlg.eFileSave->setText(AFile);
    else if (AFunction == dfRestore)
      ADlg.eFileOpen->setText(AFile);
    ADlg.btnAction->click();
  }

private Q_SLOTS:
  void init()
  {
    TbfwSQLiteDataModule Data;
    // OpenCalcDatabaseCopy returns an empty name on failure. The module is then disconnected so
    // sqlite3 can load the fixtures into a closed file.
    FFile = DatabaseTest::OpenCalcDatabaseCopy(Data, kFolder, QStringLiteral("Kalk.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(Data.LastErrorMsg()));
    Data.Disconnect();
    // LoadFixtures returns an empty string when all statements loaded.
    QCOMPARE(SQLiteTest::LoadFixtures(FFile, {QStringLiteral("calc-full.sql")}), QString());
    QDir Out(TraloTest::SandboxFolder(kFolder));
    // Removes backups such as Kalk.qldbx and Kalk.qldbx.sqlite, and any .gz files left by earlier
    // tests. Otherwise Strays would list them.
    for (const QString &F : Out.entryList({QStringLiteral("*.qldbx*"), QStringLiteral("*.gz")}, QDir::Files))
      Out.remove(F);
  }

  void form()
  {
    TbfwAccuracerDatabaseFunctions Dlg;
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Datenbankfunktionen"));
    QStringList Entries;
    for (int i = 0; i < Dlg.lvFunctions->count(); ++i)
      Entries << Dlg.lvFunctions->item(i)->text();
    QCOMPARE(Entries, (QStringList{"Datenbank sichern", "Datenbank wiederherstellen", "Datenbank reorganisieren"}));
    // Before any connection, the first entry is already chosen and shows the backup page.
    QCOMPARE(Dlg.lvFunctions->currentRow(), 0);
    QCOMPARE(Dlg.pages->currentWidget(), Dlg.tsBackup);
    QCOMPARE(Dlg.btnAction->text(), QStringLiteral("Datenbank sichern"));
    QCOMPARE(Dlg.btnOK->text(), QStringLiteral("Schliessen"));
    QCOMPARE(Dlg.laDBSave->text(), QStringLiteral("&Datenbank:"));
    QCOMPARE(Dlg.laDBRestore->text(), QStringLiteral("D&atenbank:"));
    QVERIFY(Dlg.eDB->isReadOnly());
    QVERIFY(Dlg.progress->isHidden());
    Dlg.lvFunctions->setCurrentRow(1);
    QCOMPARE(Dlg.pages->currentWidget(), Dlg.tsRestore);
    QCOMPARE(Dlg.btnAction->text(), QStringLiteral("Datenbank wiederherstellen"));
    Dlg.lvFunctions->setCurrentRow(2);
    QCOMPARE(Dlg.pages->currentWidget(), Dlg.tsReorg);
    QCOMPARE(Dlg.btnAction->text(), QStringLiteral("Datenbank reorganisieren"));
    // No entry chosen: neither page nor action.
    Dlg.lvFunctions->setCurrentRow(-1);
    QVERIFY(Dlg.pages->isHidden());
    QVERIFY(Dlg.btnAction->isHidden());

    // After Connect, eDB shows the file, and both file boxes default to its name plus "x". For
    // example, Kalk.qldb becomes Kalk.qldbx.
    Dlg.SetConnectionString(Connection(FFile));
    QString Message;
    QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
    QCOMPARE(Dlg.eDB->text(), FFile);
    QCOMPARE(Dlg.eFileSave->text(), FFile + QLatin1Char('x'));
    QCOMPARE(Dlg.eFileOpen->text(), FFile + QLatin1Char('x'));
    Dlg.lvFunctions->setCurrentRow(0);
    QVERIFY(!Dlg.pages->isHidden() && !Dlg.btnAction->isHidden());
    Dlg.show();
    TraloTest::Keep(&Dlg, QStringLiteral("dbfunctions-backup"));
    // Held exclusively: another program cannot open the file meanwhile.
    QVERIFY(TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                           TbfwSQLiteDataModule::LockFileName(FFile),
                                                           QStringLiteral("true")}) != 0);

    // The file buttons take the chosen name; a cancelled choice keeps it.
    QStringList Asked;
    QString Answer = QStringLiteral("/tmp/anders.qldbx");
    // Replaces the file chooser. It receives the save flag and the current box text. An empty
    // answer acts as a cancelled choice and leaves the box as it was.
    Dlg.FileDialog = [&](bool ASave, const QString &AFile) {
      Asked << QStringLiteral("%1 %2").arg(ASave ? "save" : "open", AFile);
      return Answer;
    };
    Dlg.btnFileSave->click();
    QCOMPARE(Dlg.eFileSave->text(), Answer);
    Answer.clear();
    Dlg.btnFileOpen->click();
    QCOMPARE(Dlg.eFileOpen->text(), FFile + QLatin1Char('x'));
    QCOMPARE(Asked, (QStringList{"save " + FFile + "x", "open " + FFile + "x"}));
  }

  void backupRestoreAndReorganise()
  {
    // One handler spans all three dialogs, so later checks read the last question instead of the
    // first.
    TbfwRecordingMessageHandler Messages;
    const QString Original = Sha3(FFile);
    const QString Backup = FFile + QLatin1Char('x');
    {
      TbfwAccuracerDatabaseFunctions Dlg;
      Dlg.SetConnectionString(Connection(FFile));
      QString Message;
      QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
      Dlg.show();
      // While the backup runs, another program cannot open the file.
      int Steps = 0, Locked = 0;
      // Each progress value above zero counts as a step and probes the lock. Locked equal to Steps
      // means the lock was held at every step.
      connect(Dlg.progress, &QProgressBar::valueChanged, this, [&](int AValue) {
        if (AValue <= 0)
          return;
        ++Steps;
        Locked += TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                                  TbfwSQLiteDataModule::LockFileName(FFile),
                                                                  QStringLiteral("true")}) != 0;
      });
      Run(Dlg, dfBackup, Backup);
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die Datenbank wurde erfolgreich gesichert."));
      QCOMPARE(Dlg.ModalResult(), int(mrOk));
      QVERIFY(Steps > 0);
      QCOMPARE(Locked, Steps);
    }
    // "-t" checks the archive, and "-dc" unpacks it into Backup.sqlite. Equal hashes show the
    // backup is a gzip of a database with the original content.
    QVERIFY(Gzip({QStringLiteral("-t"), Backup}));
    QVERIFY(Gzip({QStringLiteral("-dc"), Backup}, Backup + QStringLiteral(".sqlite")));
    QCOMPARE(Sha3(Backup + QStringLiteral(".sqlite")), Original);

    // Rows lost since the backup come back.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("DELETE FROM tArbeitsposition; DELETE FROM tObjektVertragStundensatz;")),
             QString());
    QVERIFY(Sha3(FFile) != Original);
    {
      TbfwAccuracerDatabaseFunctions Dlg;
      Dlg.SetConnectionString(Connection(FFile));
      QString Message;
      QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
      Dlg.show();
      Run(Dlg, dfRestore, Backup);
      QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Die Datenbank wurde erfolgreich wiederhergestellt."));
      QCOMPARE(Dlg.ModalResult(), int(mrOk));
    }
    QCOMPARE(Sha3(FFile), Original);
    // Only the backup and its unpacked copy remain, so the restore left no working files behind.
    QCOMPARE(Strays(), (QStringList{"Kalk.qldbx", "Kalk.qldbx.sqlite"}));

    // Reorganising after deletes: the status texts of both steps, a
    // compact file with the same data.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("DELETE FROM tArbeitsposition; CREATE TABLE tBallast(x); WITH RECURSIVE "
                                           "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT INTO "
                                           "tBallast SELECT randomblob(1000) FROM n; DROP TABLE tBallast;")),
             QString());
    // A snapshot of tObjekt's row count and total text length, compared after the reorganise.
    const QString Data = Sqlite3(FFile, QStringLiteral("SELECT COUNT(*), SUM(length(Text)) FROM tObjekt;"));
    const qint64 Before = QFileInfo(FFile).size();
    QVERIFY(Sqlite3(FFile, QStringLiteral("PRAGMA freelist_count;")).toInt() > 0);
    {
      TbfwAccuracerDatabaseFunctions Dlg;
      Dlg.SetConnectionString(Connection(FFile));
      QString Message;
      QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
      QStringList Texts;
      // Records each new text in eDB and skips repeats. The expected sequence is step 1, step 2,
      // then the file name again.
      connect(Dlg.eDB, &QLineEdit::textChanged, this, [&](const QString &AText) {
        if (Texts.isEmpty() || Texts.last() != AText)
          Texts << AText;
      });
      Dlg.show();
      Run(Dlg, dfReorganise);
      QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Die Datenbank wurde erfolgreich reorganisiert."));
      QCOMPARE(Texts, (QStringList{ReorganiseStep1Text(), ReorganiseStep2Text(), FFile}));
    }
    // No free pages, a smaller file, the same tObjekt data and a passing integrity check.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA freelist_count;")), QStringLiteral("0"));
    QVERIFY(QFileInfo(FFile).size() < Before);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("SELECT COUNT(*), SUM(length(Text)) FROM tObjekt;")), Data);
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
  }

  void failedFunctionKeepsTheDialogOpen_data()
  {
    QTest::addColumn<int>("function");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The explicit sizes keep the bytes after embedded zero bytes. The first row expects the
    // Windows-backup reason in the details. The second expects only non-empty details, since an
    // empty reason is contained in any text.
    QTest::newRow("Windows backup") << int(dfRestore) << QByteArray("ACRBACKUP\x01\x02", 11)
                                    << WindowsBackupText();
    QTest::newRow("damaged gzip") << int(dfRestore) << QByteArray("\x1f\x8b\x08\x00garbage", 12) << QString();
  }
  void failedFunctionKeepsTheDialogOpen()
  {
    QFETCH(int, function);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TbfwRecordingMessageHandler Messages;
    // The bad file lives in a separate "-in" folder, so Strays of the database folder must stay
    // empty.
    const QString Bad = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-in"), QStringLiteral("bad.qldbx"));
    QVERIFY(TraloTest::WriteFile(Bad, content));
    const QString Before = Sha3(FFile);
    TbfwAccuracerDatabaseFunctions Dlg;
    Dlg.SetConnectionString(Connection(FFile));
    QString Message;
    QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
    Dlg.show();
    Run(Dlg, TFunction(function), Bad);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die Datenbank konnte nicht wiederhergestellt werden."));
    QVERIFY(!Messages.Questions[0].Details.isEmpty());
    QVERIFY2(Messages.Questions[0].Details.contains(reason), qPrintable(Messages.Questions[0].Details));
    // Controls back, still open and holding the file.
    QVERIFY(Dlg.isVisible());
    // After the failure: no modal result, nothing running, controls enabled again, progress
    // hidden, eDB showing the file again, content unchanged and no files left behind.
    QCOMPARE(Dlg.ModalResult(), int(mrNone));
    QVERIFY(!Dlg.Running());
    QVERIFY(Dlg.btnAction->isEnabled() && Dlg.btnOK->isEnabled() && Dlg.lvFunctions->isEnabled());
    QVERIFY(Dlg.progress->isHidden());
    QCOMPARE(Dlg.eDB->text(), FFile);
    QCOMPARE(Sha3(FFile), Before);
    QCOMPARE(Strays(), QStringList());
  }

  void stillDamagedIsNotCompacted()
  {
    TbfwRecordingMessageHandler Messages;
    // Free pages, and a row that breaks its table's rule: no index rebuild
    // mends that.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("CREATE TABLE tBallast(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                           "i + 1 FROM n WHERE i < 300) INSERT INTO tBallast SELECT randomblob(1000) "
                                           "FROM n; DELETE FROM tBallast; INSERT INTO tBallast VALUES (NULL); PRAGMA "
                                           "writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE "
                                           "tBallast(x NOT NULL)' WHERE name = 'tBallast'; PRAGMA writable_schema = OFF;")),
             QString());
    const QString Free = Sqlite3(FFile, QStringLiteral("PRAGMA freelist_count;"));
    QVERIFY(Free.toInt() > 0);
    TbfwAccuracerDatabaseFunctions Dlg;
    Dlg.SetConnectionString(Connection(FFile));
    QString Message;
    QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
    Dlg.show();
    Run(Dlg, dfReorganise);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Die Datenbank konnte nicht reorganisiert werden."));
    QVERIFY2(Messages.Questions[0].Details.contains(RestoreBackupHintText()), qPrintable(Messages.Questions[0].Details));
    QVERIFY(Dlg.isVisible());
    // The unchanged freelist count shows nothing was compacted.
    QCOMPARE(Sqlite3(FFile, QStringLiteral("PRAGMA freelist_count;")), Free);
  }

  void invalidFileNames_data()
  {
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("file");
    QTest::newRow("backup into a missing folder") << int(dfBackup) << "missing/Kalk.qldbx";
    QTest::newRow("backup onto the database") << int(dfBackup) << "Kalk.qldb";
    QTest::newRow("backup without a name") << int(dfBackup) << "";
    QTest::newRow("restore from a missing file") << int(dfRestore) << "none.qldbx";
    QTest::newRow("restore from the database") << int(dfRestore) << "Kalk.qldb";
  }
  void invalidFileNames()
  {
    QFETCH(int, function);
    QFETCH(QString, file);
    TbfwRecordingMessageHandler Messages;
    const QString Before = Sha3(FFile);
    TbfwAccuracerDatabaseFunctions Dlg;
    Dlg.SetConnectionString(Connection(FFile));
    QString Message;
    QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
    Dlg.show();
    // Names are taken relative to the database folder. An empty name stays empty, which the
    // "backup without a name" row needs.
    Run(Dlg, TFunction(function), file.isEmpty() ? QString() : QFileInfo(FFile).absolutePath() + QLatin1Char('/') + file);
    QCOMPARE(Messages.Questions.size(), 1);
    // Each row must be rejected with the same text before anything runs: no progress shown,
    // content unchanged, no files left.
    QCOMPARE(Messages.Questions[0].Content, InvalidFileNameText());
    QVERIFY(Dlg.isVisible());
    QVERIFY(Dlg.progress->isHidden());
    QCOMPARE(Sha3(FFile), Before);
    QCOMPARE(Strays(), QStringList());
  }

  void executeResults()
  {
    TbfwRecordingMessageHandler Messages;
    // Closed by the user: 1.
    {
      TbfwAccuracerDatabaseFunctions Dlg;
      Dlg.SetConnectionString(Connection(FFile));
      QTimer::singleShot(0, &Dlg, [&Dlg] { Dlg.btnOK->click(); });
      // Execute is never preceded by Connect here. Closing with btnOK without running a function
      // gives 1.
      QCOMPARE(Dlg.Execute(), 1);
    }
    // A function carried out: 0.
    {
      TbfwAccuracerDatabaseFunctions Dlg;
      Dlg.SetConnectionString(Connection(FFile));
      QTimer::singleShot(0, &Dlg, [&Dlg] { Run(Dlg, dfReorganise); });
      // Running a function inside the modal loop makes Execute return 0.
      QCOMPARE(Dlg.Execute(), 0);
    }
    // Only the reorganise's success message was shown.
    QCOMPARE(Messages.Questions.size(), 1);
    // The lock went with the dialog.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                            TbfwSQLiteDataModule::LockFileName(FFile),
                                                            QStringLiteral("true")}),
             0);
  }

  void notOpened_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another process") << "held" << "";
    QTest::newRow("version 21") << "v21" << "DB: 21 - App:22";
    QTest::newRow("missing folder") << "folder" << "";
    QTest::newRow("password refused") << "password" << "Kennwort";
  }
  void notOpened()
  {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TbfwRecordingMessageHandler Messages;
    QString File = FFile;
    QProcess Holder;
    if (kind == QLatin1String("held")) {
      // flock takes a shared lock and runs "echo ready; cat". cat blocks on standard input, so the
      // lock is held until the write channel closes. Reading "ready" shows the lock is in place.
      Holder.start(QStringLiteral("flock"), {QStringLiteral("-s"), TbfwSQLiteDataModule::LockFileName(FFile),
                                             QStringLiteral("-c"), QStringLiteral("echo ready; cat")});
      QVERIFY(Holder.waitForStarted(30000));
      QVERIFY(Holder.waitForReadyRead(60000));
    } else if (kind == QLatin1String("v21")) {
      File = TraloTest::NewSandboxFile(kFolder + QStringLiteral("-in"), QStringLiteral("v21.qldb"));
      // Version21File returns an empty string on failure. The expected reason names both version
      // numbers.
      QVERIFY(!DatabaseTest::Version21File(File).isEmpty());
    } else if (kind == QLatin1String("folder"))
      File = TraloTest::SandboxFolder(kFolder) + QStringLiteral("/missing/Kalk.qldb");
    else {
      TbfwSQLiteDataModule Protect;
      Protect.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY(Protect.Connect(Connection(FFile)));
      // Stores an enciphered password in tRegistry, so opening the file requires the security
      // check. The check below always refuses, and the message must mention "Kennwort".
      QVERIFY(Protect.RunCommand(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                                "VALUES (1, ?, 6, 1)"),
                                 {EncipherDatabasePassword(QStringLiteral("geheim"))}));
    }
    // The missing-folder case has no file, so there is nothing to compare.
    const QString Before = QFileInfo::exists(File) ? Sha3(File) : QString();
    TbfwAccuracerDatabaseFunctions Dlg;
    Dlg.SetConnectionString(Connection(File));
    Dlg.OnSecurityCheck = [](TbfwDataModule &, TStringList &, bool &ASuccess) { ASuccess = false; };
    // A database that cannot be opened makes Execute return 2 after one message.
    QCOMPARE(Dlg.Execute(), 2);
    QCOMPARE(Messages.Questions.size(), 1);
    const QString Shown = Messages.Questions[0].Content;
    QVERIFY2(Shown.startsWith(QStringLiteral("Die Datenbank kann nicht für Datenbankfunktionen geöffnet werden. ")),
             qPrintable(Shown));
    // The prefix is 66 characters, so a length above 70 requires a reason after it.
    QVERIFY2(Shown.size() > 70 && Shown.contains(reason), qPrintable(Shown));
    if (Holder.state() != QProcess::NotRunning) {
      // Closing the write channel ends cat, so flock releases the lock and exits.
      Holder.closeWriteChannel();
      QVERIFY(Holder.waitForFinished(60000));
    }
    // The failed opening must not have changed the file's content.
    if (!Before.isEmpty())
      QCOMPARE(Sha3(File), Before);
  }

  void protectedDatabaseAsksForThePassword()
  {
    {
      TbfwSQLiteDataModule Protect;
      Protect.SetDatabaseStructure(dsTraloCalculation);
      QVERIFY(Protect.Connect(Connection(FFile)));
      QVERIFY(Protect.RunCommand(QStringLiteral("INSERT INTO tRegistry (regType, regString, regCategory, regKey) "
                                                "VALUES (1, ?, 6, 1)"),
                                 {EncipherDatabasePassword(QStringLiteral("geheim"))}));
    }
    QStringList Asked;
    TbfwAccuracerDatabaseFunctions Dlg;
    Dlg.SetConnectionString(Connection(FFile));
    // Receives the stored password deciphered in AValues under "password". Setting ASuccess to
    // true lets Connect go on.
    Dlg.OnSecurityCheck = [&](TbfwDataModule &, TStringList &AValues, bool &ASuccess) {
      Asked << AValues.Values(QStringLiteral("password"));
      ASuccess = true;
    };
    QString Message;
    QVERIFY2(Dlg.Connect(Message), qPrintable(Message));
    // The check ran exactly once, with the stored password.
    QCOMPARE(Asked, QStringList{"geheim"});
  }
};

TRALO_TEST(DatabaseFunctionsDialog)
#include "tst_DatabaseFunctionsDialog.moc"
