// A module is installed whole or not at all: a failure at any of its 20
// files, a subfolder on another file system, a process killed midway and
// recovered at the next start, and a folder the user may not write. Each
// time the folder is, file by file, the old build or the new one.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "platform/os/osInstallTransaction.h"
#include "updater/uTraloInstallation.h"

#include "UpdaterTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace UpdaterTest;

namespace {

const QString kRegister = QStringLiteral("TraloInstallation.config");

// The module's 20 files in the order they are swapped: 10 replace files of
// the folder, 6 replace files of "lib", 4 are new in a new folder "neu".
QStringList ModuleFiles()
{
  QStringList Files{QStringLiteral("TraloCalculation")};
  for (int i = 1; i < 10; ++i)
    Files << QStringLiteral("datei%1.txt").arg(i, 2, 10, QLatin1Char('0'));
  for (int i = 10; i < 16; ++i)
    Files << QStringLiteral("lib/modul%1.so").arg(i);
  for (int i = 16; i < 20; ++i)
    Files << QStringLiteral("neu/a%1.txt").arg(i);
  return Files;
}

// The build in a folder: its hashes without the register and without a
// staging folder an install left.
QMap<QString, QString> WithoutRegister(QMap<QString, QString> AHashes)
{
  AHashes.remove(kRegister);
  AHashes.removeIf([](const auto &AEntry) { return AEntry.key().startsWith(QLatin1String(".tralo-update-")); });
  return AHashes;
}

} // namespace

class WholeInstall : public QObject
{
  Q_OBJECT

  // The old build in the target (with a file the module leaves alone) and
  // the module's archive; AOld and ANew get the hashes of both builds.
  static bool MakeBuilds(const TInstallation &AInst, QString &AZip, QMap<QString, QString> &AOld,
                         QMap<QString, QString> &ANew)
  {
    const QStringList Files = ModuleFiles();
    QList<QPair<QString, QByteArray>> Entries;
    for (int i = 0; i < Files.size(); ++i) {
      if (!Files[i].startsWith(QLatin1String("neu/")) &&
          !TraloTest::WriteFile(AInst.Target + QLatin1Char('/') + Files[i], "alt " + Files[i].toUtf8()))
        return false;
      Entries.append({Files[i], "neu " + Files[i].toUtf8() + QByteArray(i * 100, char('a' + i))});
    }
    if (!TraloTest::WriteFile(AInst.Target + QStringLiteral("/liesmich.txt"), "bleibt"))
      return false;
    AZip = AInst.Folder + QStringLiteral("/modul.zip");
    if (!MakeZip(AZip, Entries, {QStringLiteral("--deflate")}) || !SignArchive(AZip, Id(71), 7))
      return false;
    AOld = WithoutRegister(Hashes(AInst.Target));
    // The new build as zipfile unpacks it over a copy of the old one.
    const QString Reference = AInst.Folder + QStringLiteral("/reference");
    if (TraloTest::RunProgram(QStringLiteral("cp"), {QStringLiteral("-a"), AInst.Target, Reference}) != 0 ||
        !ExtractWithPython(AZip, Reference))
      return false;
    ANew = WithoutRegister(Hashes(Reference));
    return ANew != AOld && ANew.size() == AOld.size() + 5;
  }

  static QStringList StagingFolders(const QString &ATarget)
  {
    return QDir(ATarget).entryList({QStringLiteral(".tralo-update-*")}, QDir::AllEntries | QDir::Hidden);
  }

  // The catalogue offers module 71 at build 7 (the build MakeBuilds signs);
  // build 5 is registered.
  static void Offer(TWebServiceFixture &AWeb, const TInstallation &AInst, const QString &AZip)
  {
    const QString M = Id(71);
    AWeb.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|7|Modul"})},
                             {"modules", QJsonObject{{M, QJsonObject{{"file", AZip}}}}}});
    TTraloInstallationXML Reg(AInst.Target);
    Reg.RegisterProduct(Id(1));
    Reg.RegisterModule(M, 5);
  }

private Q_SLOTS:
  void initTestCase()
  {
    SetTraloUpdatesIdentity();
    bfwInternet().SetTransferTimeout(1000);
  }
  void cleanup()
  {
    TInstallTransaction::SetSwapHook({});
    TbfwWindows::SetCommandLine(QCoreApplication::arguments());
    TbfwWindows::SetMyFilename(QString());
  }

  // A failure injected before each file's swap (and once all are swapped,
  // before the journal says so) puts back every file already replaced.
  void failureAtEachFile_data()
  {
    QTest::addColumn<int>("failAt");
    QTest::newRow("no failure") << -1;
    const QStringList Files = ModuleFiles();
    for (int i = 0; i < Files.size(); ++i)
      QTest::addRow("file %d, %s", i, qPrintable(Files[i])) << i;
    QTest::newRow("all swapped") << int(Files.size());
  }

  void failureAtEachFile()
  {
    QFETCH(int, failAt);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("whole-%1").arg(failAt + 1));
    QString Zip;
    QMap<QString, QString> Old, New;
    QVERIFY(MakeBuilds(Inst, Zip, Old, New));
    Offer(Web, Inst, Zip);
    QStringList Swapped;
    TInstallTransaction::SetSwapHook([failAt, &Swapped](int AIndex, const QString &APath) {
      if (AIndex != failAt && AIndex < ModuleFiles().size())
        Swapped << APath;
      return AIndex != failAt;
    });

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.CheckForUpdates();
    QCOMPARE(C.UpdateCount(), 1);
    C.InstallUpdates();
    QCOMPARE(Swapped, failAt < 0 ? ModuleFiles() : ModuleFiles().mid(0, failAt));
    QCOMPARE(WithoutRegister(Hashes(Inst.Target)), failAt < 0 ? New : Old);
    QCOMPARE(AktionOf(C, QStringLiteral("Modul")), failAt < 0 ? 100 : 200);
    QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(Id(71)), failAt < 0 ? 7 : 5);
    QCOMPARE(StagingFolders(Inst.Target), QStringList());
    QCOMPARE(Messages.Questions.last().Content, failAt < 0 ? QStringLiteral("Alle Updates wurden erfolgreich installiert")
                                                           : QStringLiteral("Beim Update sind 1 Fehler aufgetreten"));
  }

  // "lib" lies on another file system (a link to a folder in /dev/shm): no
  // file can be renamed into it, so nothing is replaced at all.
  void subfolderOnAnotherFileSystem()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("whole-otherfs"));
    QString Zip;
    QMap<QString, QString> Old, New;
    QVERIFY(MakeBuilds(Inst, Zip, Old, New));
    QTemporaryDir Shm(QStringLiteral("/dev/shm/tralo-lib-XXXXXX"));
    QVERIFY(Shm.isValid());
    struct stat A, B;
    QVERIFY(::stat(QFile::encodeName(Inst.Target).constData(), &A) == 0);
    QVERIFY(::stat(QFile::encodeName(Shm.path()).constData(), &B) == 0);
    QVERIFY2(A.st_dev != B.st_dev, "/dev/shm is on the sandbox's file system");
    const QString Lib = Inst.Target + QStringLiteral("/lib");
    QVERIFY(TraloTest::RunProgram(QStringLiteral("cp"), {QStringLiteral("-a"), Lib + QStringLiteral("/."), Shm.path()}) == 0);
    QVERIFY(QDir(Lib).removeRecursively());
    QVERIFY(QFile::link(Shm.path(), Lib));
    Offer(Web, Inst, Zip);
    const QMap<QString, QString> Before = WithoutRegister(Hashes(Inst.Target));
    const QMap<QString, QString> LibBefore = Hashes(Shm.path());

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.CheckForUpdates();
    C.InstallUpdates();
    QCOMPARE(AktionOf(C, QStringLiteral("Modul")), 200);
    QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(Id(71)), 5);
    QCOMPARE(WithoutRegister(Hashes(Inst.Target)), Before);
    QCOMPARE(Hashes(Shm.path()), LibBefore);
    QCOMPARE(StagingFolders(Inst.Target), QStringList());
  }

  // The updater is killed at a point of its swap; the next start's recovery
  // leaves the old build, or the new one once the journal said it was done.
  void killedAndRecovered_data()
  {
    QTest::addColumn<int>("killAt");
    QTest::addColumn<bool>("committed");
    QTest::newRow("journal written, nothing swapped") << 0 << false;
    QTest::newRow("one file swapped") << 1 << false;
    QTest::newRow("half swapped") << 10 << false;
    QTest::newRow("all but the last swapped") << 19 << false;
    QTest::newRow("all swapped, not committed") << 20 << false;
    QTest::newRow("committed") << 21 << true;
  }

  void killedAndRecovered()
  {
    QFETCH(int, killAt);
    QFETCH(bool, committed);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("whole-killed-%1").arg(killAt));
    QString Zip;
    QMap<QString, QString> Old, New;
    QVERIFY(MakeBuilds(Inst, Zip, Old, New));
    Offer(Web, Inst, Zip);

    QProcess Helper;
    Helper.start(TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                 {QStringLiteral("install"), Inst.Program, Inst.Target, QStringLiteral("--kill-at=%1").arg(killAt)});
    QVERIFY(Helper.waitForFinished(120000));
    QCOMPARE(Helper.exitStatus(), QProcess::CrashExit);
    const QStringList Left = StagingFolders(Inst.Target);
    QCOMPARE(Left.size(), 1);
    QVERIFY(QFile::exists(Inst.Target + QLatin1Char('/') + Left[0] + QStringLiteral("/journal")));
    const QMap<QString, QString> Killed = WithoutRegister(Hashes(Inst.Target));
    if (killAt > 0 && killAt < 20)
      QVERIFY(Killed != Old && Killed != New); // what the next start must mend
    // The killed run registered nothing.
    QCOMPARE(TTraloInstallationXML(Inst.Target).GetModuleBuildInstalled(Id(71)), 5);

    QCOMPARE(RecoverInterruptedInstalls(Inst.Target).Finished, 1);
    QCOMPARE(WithoutRegister(Hashes(Inst.Target)), committed ? New : Old);
    QCOMPARE(StagingFolders(Inst.Target), QStringList());
    QCOMPARE(RecoverInterruptedInstalls(Inst.Target).Finished, 0);
  }

  // Root's install in a package's program folder is killed after the first
  // of its three files; an ordinary user's start then finds root's staging
  // folder, which it may not roll back: it says so and does not run the
  // half-new build. Once root's start has rolled it back, the same user's
  // start runs. The user is nobody (setpriv), the program a copy of the real
  // TraloCalculation with the installation check, which reports instead of
  // asking.
  void killedAsRootThenStartedAsUser()
  {
    if (::geteuid() != 0)
      QSKIP("needs root to install as root and start as another user");
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-mixed-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(Shared.path()).constData(), 0755) == 0);
    const QString Target = Shared.path() + QStringLiteral("/install");
    const QString Home = Shared.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(Target) && QDir().mkpath(Home + QStringLiteral("/Documents")));
    QCOMPARE(::chown(QFile::encodeName(Home).constData(), 65534, 65534), 0);
    QCOMPARE(::chown(QFile::encodeName(Home + QStringLiteral("/Documents")).constData(), 65534, 65534), 0);
    const QString Program = Target + QStringLiteral("/TraloCalculation");
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_PROGRAM), Program));
    QVERIFY(QFile::setPermissions(Program, QFile::permissions(TraloTest::Path(TRALO_CALCULATION_PROGRAM))));
    const QStringList Names{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    QList<QPair<QString, QByteArray>> Entries;
    for (const QString &N : Names) {
      QVERIFY(TraloTest::WriteFile(Target + QLatin1Char('/') + N, "alt " + N.toUtf8()));
      Entries.append({N, "neu " + N.toUtf8()});
    }
    const QString Zip = Shared.path() + QStringLiteral("/modul.zip");
    const QString M = Id(73);
    QVERIFY(MakeZip(Zip, Entries) && SignArchive(Zip, M, 7));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|7|Modul"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));
    {
      TTraloInstallationXML Reg(Target);
      Reg.RegisterProduct(Id(1));
      Reg.RegisterModule(M, 5);
    }
    const QMap<QString, QString> Old = WithoutRegister(Hashes(Target));

    QProcess Helper;
    Helper.start(TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                 {QStringLiteral("install"), Shared.path() + QStringLiteral("/app/TraloUpdates"), Target,
                  QStringLiteral("--kill-at=1")});
    QVERIFY(Helper.waitForFinished(120000));
    QCOMPARE(Helper.exitStatus(), QProcess::CrashExit);
    QCOMPARE(TraloTest::ReadFile(Target + QStringLiteral("/a.txt")), QByteArray("neu a.txt"));
    QCOMPARE(TraloTest::ReadFile(Target + QStringLiteral("/b.txt")), QByteArray("alt b.txt"));
    const QStringList Left = StagingFolders(Target);
    QCOMPARE(Left.size(), 1);
    const QMap<QString, QString> Mixed = Hashes(Target);

    QProcessEnvironment Env = HomeEnvironment(Home);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto StartAsUser = [&](QByteArray &AOut) {
      return RunProgramAs(true, Program, {QStringLiteral("-check-installation")}, Env, &AOut);
    };
    QByteArray Out;
    QCOMPARE(StartAsUser(Out), 1);
    const QString Said = QString::fromLocal8Bit(Out);
    QVERIFY2(Said.startsWith(QStringLiteral("update: interrupted ") + Target + QLatin1Char('/') + Left[0] +
                             QLatin1Char('\n')),
             qPrintable(Said));
    QVERIFY2(Said.contains(QStringLiteral("messages: missing [")) &&
                 Said.contains(QStringLiteral("Ein Update von Tralo Kalkulation wurde unterbrochen. Das Programm "
                                              "wird nicht gestartet, weil seine Dateien nur zum Teil ersetzt sind.\n"
                                              "Bitte starten Sie \"Tralo Updates\" als Administrator, damit es die "
                                              "Installation wiederherstellt.")),
             qPrintable(Said));
    // The window never came: no database line, no database, the folder as
    // root's killed install left it.
    QVERIFY2(!Said.contains(QStringLiteral("database:")), qPrintable(Said));
    QCOMPARE(QDir(Home + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());
    QCOMPARE(Hashes(Target), Mixed);

    // Root's next start rolls it back; then the user's start runs.
    QCOMPARE(RecoverInterruptedInstalls(Target).Finished, 1);
    QCOMPARE(WithoutRegister(Hashes(Target)), Old);
    QVERIFY(StartAsUser(Out) >= 0);
    QVERIFY2(QString::fromLocal8Bit(Out).contains(QStringLiteral("database: ok ")), Out.constData());
  }

  // A user who may not write the program folder, or a folder in it, gets
  // the message before anything is touched. As root this runs as nobody.
  void noWriteAccess_data()
  {
    QTest::addColumn<QString>("locked");
    QTest::newRow("program folder") << "";
    QTest::newRow("subfolder") << "lib";
  }

  void noWriteAccess()
  {
    QFETCH(QString, locked);
    const bool Root = ::geteuid() == 0;
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-nowrite-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(Shared.path()).constData(), 0777) == 0);
    const QString Home = Shared.path() + QStringLiteral("/home");
    const QString Target = Shared.path() + QStringLiteral("/install");
    QVERIFY(QDir().mkpath(Home) && QDir().mkpath(Target + QStringLiteral("/lib")));
    const QString Zip = Shared.path() + QStringLiteral("/modul.zip");
    QVERIFY(TraloTest::WriteFile(Target + QStringLiteral("/TraloCalculation"), "alt"));
    QVERIFY(TraloTest::WriteFile(Target + QStringLiteral("/lib/modul.so"), "alte Bibliothek"));
    QVERIFY(MakeZip(Zip, {{QStringLiteral("TraloCalculation"), QByteArray("neu")},
                          {QStringLiteral("lib/modul.so"), QByteArray("neue Bibliothek")}}));
    const QString M = Id(72);
    QVERIFY(SignArchive(Zip, M, 7));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|7|Modul"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));
    {
      TTraloInstallationXML Reg(Target);
      Reg.RegisterProduct(Id(1));
      Reg.RegisterProduct(TUpdaterController::OwnProductID);
      Reg.RegisterModule(M, 5);
    }
    // Everyone may work in the home and, for the subfolder case, in the
    // program folder; the locked folder only its owner (root) or nobody.
    QVERIFY(::chmod(QFile::encodeName(Home).constData(), 0777) == 0);
    const QString Locked = locked.isEmpty() ? Target : Target + QLatin1Char('/') + locked;
    if (!locked.isEmpty())
      QVERIFY(::chmod(QFile::encodeName(Target).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(Locked).constData(), Root ? 0755 : 0555) == 0);
    const QMap<QString, QString> Before = Hashes(Target);

    const QProcessEnvironment Env = HomeEnvironment(Home);
    const auto Run = [&](const QStringList &AArgs, QByteArray &AOut) {
      return RunProgramAs(Root, TraloTest::Path(TRALO_UPDATER_TEST_HELPER), AArgs, Env, &AOut);
    };
    QByteArray Out;
    QCOMPARE(Run({QStringLiteral("settings"), QString::number(Web.Port()), QString::fromLatin1(TestKey().PublicBase64)}, Out), 0);
    QCOMPARE(Run({QStringLiteral("install"), Shared.path() + QStringLiteral("/app/TraloUpdates"), Target}, Out), 0);
    const QStringList Said = QString::fromUtf8(Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    const QString Message = QStringLiteral("Keine Schreibrechte im Programmordner ") + Locked;
    if (locked.isEmpty()) {
      // Refused before anything is fetched: the module stays flagged.
      QCOMPARE(Said, (QStringList{QStringLiteral("message ") + Message, QStringLiteral("row Modul 2 ")}));
      QCOMPARE(ModuleRequests(Web), 0);
    } else {
      QCOMPARE(Said, (QStringList{QStringLiteral("message ") + Message,
                                  QStringLiteral("message Beim Update sind 1 Fehler aufgetreten"),
                                  QStringLiteral("row Modul 200 ") + Message}));
    }
    QCOMPARE(Hashes(Target), Before);
    QCOMPARE(TTraloInstallationXML(Target).GetModuleBuildInstalled(M), 5);
  }
};

TRALO_TEST(WholeInstall)
#include "tst_WholeInstall.moc"
