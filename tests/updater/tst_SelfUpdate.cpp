// The updater replaces itself for real: a copy of TraloUpdates, started with
// "/restart", installs an archive whose program file is a shell script
// (made on MS-DOS, so without modes), ends, and the script runs in its
// place with "/restart" and the copy's arguments.
#include "UpdaterTestSupport.h"

#include <QProcess>
#include <sys/stat.h>

using namespace UpdaterTest;

// Starts a copy of the updater against the fixture service, which offers the updater's own product
// with its module at build 50, and checks what the copy leaves behind.
class SelfUpdate : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetTraloUpdatesIdentity(); }

  void replacesItselfAndRestarts()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    const QString Dir = TraloTest::SandboxFolder(QStringLiteral("selfupdate"));
    QDir(Dir).removeRecursively();
    QDir().mkpath(Dir);
    const QString Program = Dir + QStringLiteral("/TraloUpdates");
    // The copy gets the original's permissions, so it stays executable and can be started.
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_UPDATES_PROGRAM), Program));
    QVERIFY(QFile::setPermissions(Program, QFile::permissions(TraloTest::Path(TRALO_UPDATES_PROGRAM))));
    const QString Record = Dir + QStringLiteral("/arguments.txt");
    // The replacement program writes each argument it receives on its own line into arguments.txt
    // in its own folder, which proves it ran in the copy's place.
    const QByteArray Script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n";
    // The archive lies one level above Dir, outside the folder being updated.
    const QString Zip = Dir + QStringLiteral("/../selfupdate.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("TraloUpdates"), Script}}, {QStringLiteral("--host0")}));
    const QString OwnP = TUpdaterController::OwnProductID, OwnM = TUpdaterController::OwnModuleID;
    QVERIFY(SignArchive(Zip, OwnM, 50));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(OwnP, "Tralo Updates", {OwnM}), {OwnM + "|50|Updater"})},
                                    {"modules", QJsonObject{{OwnM, QJsonObject{{"file", Zip}}}}}}));

    QProcess Copy;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Copy.setProcessEnvironment(Env);
    const QStringList Args{QStringLiteral("/restart"), QStringLiteral("/x=ein Wert"), QStringLiteral("-m")};
    Copy.start(Program, Args);
    QVERIFY(Copy.waitForStarted(30000));
    // The long wait covers the download, the check and the install before the copy ends.
    QVERIFY2(Copy.waitForFinished(300000), "the copy did not end");
    QCOMPARE(Copy.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Copy.exitCode(), 0);

    // The script starts only after the copy has ended, so the record is polled until its last
    // argument, "-m", has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Record) && TraloTest::ReadFile(Record).endsWith("-m\n"), 60000);
    // "/restart" appears twice: once added for the restart and once as the first of the copy's own
    // arguments.
    QCOMPARE(TraloTest::ReadFile(Record), QByteArray("/restart\n/restart\n/x=ein Wert\n-m\n"));
    QCOMPARE(TraloTest::ReadFile(Program), Script);
    struct stat S;
    QCOMPARE(::stat(QFile::encodeName(Program).constData(), &S), 0);
    // The program file must be executable even though the archive carries no modes.
    QVERIFY(S.st_mode & S_IXUSR);
    QVERIFY(!QFile::exists(Program + QStringLiteral(".save")));
    const QByteArray Register = TraloTest::ReadFile(Dir + QStringLiteral("/TraloInstallation.config"));
    // The register beside the program holds the updater's module at build 50 and its product as
    // installed.
    QVERIFY2(Register.contains(QByteArray(OwnM.toLatin1() + "=50")), Register.constData());
    QVERIFY(Register.contains(QByteArray(OwnP.toLatin1() + "=1")));
  }
};

TRALO_TEST(SelfUpdate)
#include "tst_SelfUpdate.moc"
