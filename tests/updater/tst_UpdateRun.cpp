// The installation run against the test service: one run in which every
// module meets another fault, programs that run, the locks held while
// files change, and the updater replacing itself in process.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "platform/os/osInstanceLock.h"
#include "updater/uHTTPConnection.h"
#include "updater/uTraloInstallation.h"

#include "UpdaterTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace UpdaterTest;

namespace {

// Module id listed in runningProgramsBlock's catalogue; that test waits until TInstanceLock
// reports this id running after starting the calculation program, so the program must take the
// lock for this id.
const QString kCalculationModule = QStringLiteral("{0F7DEB73-2F4B-4490-880C-5B13EFA2CABC}");

// Seed 42 gives the same bytes for the same size on every call and every run. Random bytes hardly
// compress, so the big module's 100000-byte entry keeps its archive above the 60000 download limit
// while the good module's 5000 bytes stay under it.
QByteArray Noise(int ASize)
{
  QByteArray B(ASize, Qt::Uninitialized);
  QRandomGenerator Rng(42);
  for (char &C : B)
    C = char(Rng.bounded(256));
  return B;
}

// Returns the permission and special bits, or 0 when stat fails, so a missing file never matches a
// real mode such as 0700.
mode_t ModeOf(const QString &AFile)
{
  struct stat S;
  return ::stat(QFile::encodeName(AFile).constData(), &S) == 0 ? (S.st_mode & 07777) : 0;
}

// One module of oneRunEveryOutcome: the fault the service plays, how its archive is built, and
// whether it should install.
struct TModule
{
  QString Title;
  QString Fail;      // the server's fault
  // Only --flip is passed on to MakeZip; the other three choose how the archive itself is built.
  QString ZipFlags;  // "--flip", "notzip", "dotdot", "big"
  bool Good = false;
};

} // namespace

class UpdateRun : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    SetTraloUpdatesIdentity();
    // A short transfer timeout keeps each stall fault from holding the run for long.
    bfwInternet().SetTransferTimeout(1000);
  }
  void cleanup()
  {
    TbfwWindows::SetCommandLine(QCoreApplication::arguments());
    TbfwWindows::SetMyFilename(QString());
    // oneRunEveryOutcome writes this limit; it is removed here so it cannot reach later tests.
    DeleteSetting(QStringLiteral("updateserver-maxdownload"));
  }

  // Each module meets one fault; only the good one is installed, the others
  // leave their files and their registered build as they were.
  void oneRunEveryOutcome()
  {
    // Ten modules, one good and nine faulty: five faults are played by the service and four lie in
    // the archive itself.
    const QList<TModule> Modules{
        {"Gut", "", "", true},          {"Nicht da", "404", ""},     {"Serverfehler", "500", ""},
        {"Leer", "empty", ""},          {"Stockt", "stall", ""},     {"Zu kurz", "short", ""},
        {"Zu gross", "", "big"},        {"Kein Zip", "", "notzip"},  {"Gekippt", "", "--flip"},
        {"Ausbruch", "", "dotdot"}};
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    // The limit lies between the good archive, with about 5000 noise bytes, and the big one, with
    // 100000.
    WriteSetting(QStringLiteral("updateserver-maxdownload"), 60000);
    TInstallation Inst(QStringLiteral("run"));
    // Archives live beside the target, which is why archives appears in the folder listing checked
    // at the end.
    const QString Archives = Inst.Folder + QStringLiteral("/archives");
    QDir().mkpath(Archives);

    QJsonObject PlanModules;
    QStringList Entries, Details;
    QMap<QString, QByteArray> Before;
    QString GoodZip;
    for (int i = 0; i < Modules.size(); ++i) {
      const TModule &M = Modules[i];
      const QString Id = UpdaterTest::Id(100 + i);
      const QString Zip = Archives + QStringLiteral("/m%1.zip").arg(i);
      const QString Own = QStringLiteral("datei%1.txt").arg(i);
      // The good archive holds a nested path, a file that replaces an existing one, and deflated
      // entries.
      if (M.Good) {
        QVERIFY(MakeZip(Zip, {{QStringLiteral("gut.txt"), QByteArray("neu\n")},
                              {QStringLiteral("lib/modul.so"), Noise(5000)},
                              {QStringLiteral("ersetzt.txt"), QByteArray("neue Fassung")}},
                        {QStringLiteral("--deflate")}));
        GoodZip = Zip;
      } else if (M.ZipFlags == QLatin1String("notzip")) {
        QVERIFY(TraloTest::WriteFile(Zip, QByteArray("<html>Dies ist kein Archiv.</html>")));
      } else if (M.ZipFlags == QLatin1String("dotdot")) {
        // An entry that climbs out of the target through ../; the whole module must fail, and
        // nothing may land beside the target.
        QVERIFY(MakeZip(Zip, {{Own, QByteArray("neu")}, {QStringLiteral("../x"), QByteArray("draussen")}}));
      } else if (M.ZipFlags == QLatin1String("big")) {
        QVERIFY(MakeZip(Zip, {{Own, Noise(100000)}}));
      } else {
        // The five service faults get a sound archive; Gekippt's archive is made with --flip, the
        // flag the self-update test's bad CRC row also uses.
        QVERIFY(MakeZip(Zip, {{Own, QByteArray("neu, aber kaputt") + Noise(300)}},
                        M.ZipFlags.isEmpty() ? QStringList() : QStringList{M.ZipFlags}));
      }
      // Every archive, broken or not, is signed for build 7, so each failure must come from its
      // fault and not from the signature.
      QVERIFY(SignArchive(Zip, Id, 7));
      if (!M.Good) {
        // What the failed module would have replaced.
        QVERIFY(TraloTest::WriteFile(Inst.Target + QLatin1Char('/') + Own, QByteArray("alt")));
      }
      PlanModules.insert(Id, QJsonObject{{"file", Zip}, {"fail", M.Fail}});
      Entries << Id;
      Details << Id + QStringLiteral("|7|") + M.Title;
    }
    // ersetzt.txt exists with mode 0700 before the run; after the good module replaces its
    // content, the mode must still be 0700.
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/ersetzt.txt"), QByteArray("alte Fassung")));
    QVERIFY(QFile::setPermissions(Inst.Target + QStringLiteral("/ersetzt.txt"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", Entries), Details)},
                                    {"modules", PlanModules}}));

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    // All ten modules are registered at build 5, below catalogue build 7, so every one is flagged
    // and the count equals Modules.size().
    C.InstallationXML().RegisterProduct(Id(1));
    for (const QString &E : Entries)
      C.InstallationXML().RegisterModule(E, 5);
    C.CheckForUpdates();
    QCOMPARE(C.UpdateCount(), Modules.size());
    // Snapshot taken after the check and before installing; it is the base for the expected end
    // state.
    Before = Files(Inst.Target);
    QSignalSpy Close(&C, &TUpdaterController::CloseRequested);
    C.InstallUpdates();

    for (int i = 0; i < Modules.size(); ++i) {
      // Aktion 100 marks an installed row and 200 a failed one; a failed module keeps build 5.
      QCOMPARE(AktionOf(C, Modules[i].Title), Modules[i].Good ? 100 : 200);
      QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(Entries[i]), Modules[i].Good ? 7 : 5);
    }
    QCOMPARE(C.StatusCaption(), QStringLiteral("             Beim Update sind 9 Fehler aufgetreten"));
    QVERIFY(!C.OkIconVisible());
    QVERIFY(C.ButtonsEnabled());
    QVERIFY(!C.InstallEnabled());
    QCOMPARE(Close.size(), 0); // no "start"
    // Five request failures with their box, then the summary.
    QStringList Boxes;
    for (const TbfwQuestion &Q : Messages.Questions)
      Boxes << Q.Content;
    // The five service faults (404, 500, empty, stall, short) each raise this box with error -1;
    // the four archive faults raise none of their own.
    QCOMPARE(Boxes.count(QStringLiteral("Beim Herunterladen der Datei ist der Fehler -1 aufgetreten.")), 5);
    QCOMPARE(Boxes.last(), QStringLiteral("Beim Update sind 9 Fehler aufgetreten"));
    QCOMPARE(Boxes.size(), 6);

    // The good module's files are those zipfile extracts; nothing else
    // changed, nothing lies outside the target, no staging is left.
    const QString Reference = Inst.Folder + QStringLiteral("/reference");
    QVERIFY(ExtractWithPython(GoodZip, Reference));
    // The expected end state is the old files with the good archive's files laid over them, as
    // Python's zipfile extracts them.
    QMap<QString, QByteArray> Expected = Before;
    const QMap<QString, QByteArray> Good = Files(Reference);
    for (auto It = Good.begin(); It != Good.end(); ++It)
      Expected.insert(It.key(), It.value());
    QMap<QString, QByteArray> After = Files(Inst.Target);
    // The registry file is left out on both sides, since the run rewrites the builds in it.
    After.remove(QStringLiteral("TraloInstallation.config"));
    Expected.remove(QStringLiteral("TraloInstallation.config"));
    // Keys are compared first, so a stray or missing file is named before contents are compared.
    QCOMPARE(After.keys(), Expected.keys());
    QVERIFY(After == Expected);
    QCOMPARE(ModeOf(Inst.Target + QStringLiteral("/ersetzt.txt")), mode_t(0700));
    // Only these four entries may sit beside the target; a file written through the ../x entry
    // would add to this list.
    QCOMPARE(QDir(Inst.Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"app", "archives", "install", "reference"}));
    // No staging folder may remain in the target after the run.
    QCOMPARE(QDir(Inst.Target).entryList(QStringList{QStringLiteral(".tralo-update-*")},
                                         QDir::AllEntries | QDir::Hidden),
             QStringList());
  }

  // With unencrypted connections switched off, the plain http service is
  // not asked at all: no archive, no catalogue, the folder as it was.
  void plainHttpSwitchedOff()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("plain-off"));
    QVERIFY(TraloTest::WriteFile(Inst.Target + QStringLiteral("/a.txt"), QByteArray("alt")));
    const QString Zip = Inst.Folder + QStringLiteral("/m.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray("neu")}}));
    const QString M = Id(61);
    QVERIFY(SignArchive(Zip, M, 3));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|3|Modul"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));
    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    C.CheckForUpdates();
    // Plain http is still allowed at this point, so the check succeeds and the module is flagged
    // before the switch-off.
    QCOMPARE(C.UpdateCount(), 1);
    const QMap<QString, QString> Before = Hashes(Inst.Target);
    // Requests so far; any later request would raise this number.
    const int Asked = Web.Requests().size();

    // Switching plain http off between check and install: the install refuses the download, and
    // the row ends at 200.
    WriteSetting(QStringLiteral("UnverschluesselteVerbindung"), 0);
    C.InstallUpdates();
    QCOMPARE(AktionOf(C, QStringLiteral("Modul")), 200);
    QCOMPARE(Hashes(Inst.Target), Before);
    C.CheckForUpdates();
    QCOMPARE(C.StatusCaption(),
             QStringLiteral("             Zum Update Server kann keine Verbindung hergestellt werden."));
    QCOMPARE(C.qUpdates().RecordCount(), 0);
    QCOMPARE(Web.Requests().size(), Asked);
    // Put back here because cleanup does not remove this setting.
    WriteSetting(QStringLiteral("UnverschluesselteVerbindung"), 1);
  }

  // A program that runs blocks the whole run: a real TraloCalculation and
  // a shared lock of another module, two lines, no download.
  void runningProgramsBlock()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("running"));
    // Other gets a lock held by a shell; Idle gets nothing that runs.
    const QString Other = Id(21), Idle = Id(22);
    QVERIFY(Web.SetPlan(QJsonObject{
        {"catalogue", Catalogue(Product(Id(1), "Produkt", {kCalculationModule, Other, Idle}),
                                {kCalculationModule + "|9|Tralo Kalkulation", Other + "|9|Anderes Modul",
                                 Idle + "|9|Ruhendes Modul"})}}));

    QProcess Calculation;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the program start without a display.
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Calculation.setProcessEnvironment(Env);
    Calculation.start(TraloTest::Path(TRALO_CALCULATION_PROGRAM), {QStringLiteral("/m")});
    QVERIFY(Calculation.waitForStarted(30000));
    // The lock folder must exist for the shell's redirection to create the lock file.
    QDir().mkpath(TInstanceLock::LockFolder());
    QProcess Holder;
    // The shell becomes sleep and keeps the locked descriptor.
    Holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\"; flock -s 9; exec sleep 600"),
                                        TInstanceLock::RunningFileName(Other)});
    QVERIFY(Holder.waitForStarted(30000));
    // Waits until the program has taken its own lock; starting can be slow, so the wait is two
    // minutes.
    QTRY_VERIFY_WITH_TIMEOUT(TInstanceLock::IsRunning(kCalculationModule), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(TInstanceLock::IsRunning(Other), 60000);

    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    C.CheckForUpdates();
    QCOMPARE(C.UpdateCount(), 3);
    // Both running modules are named in catalogue order; Idle, which nothing runs, is absent.
    QCOMPARE(C.GetRunningModuleList(), QStringLiteral("\n- Tralo Kalkulation\n- Anderes Modul"));
    C.InstallUpdates();
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].DlgType, mtInformation);
    QCOMPARE(Messages.Questions[0].Content,
             QStringLiteral("Folgenden Anwendungen laufen und müssen vor dem Update geschlossen werden: \n"
                            "\n- Tralo Kalkulation\n- Anderes Modul"));
    // The run is blocked before any download: no module archive was requested, even Idle stays
    // flagged at 2, and install stays enabled.
    QCOMPARE(ModuleRequests(Web), 0);
    QCOMPARE(AktionOf(C, QStringLiteral("Ruhendes Modul")), 2);
    QVERIFY(C.InstallEnabled());

    Holder.kill();
    Calculation.kill();
    Holder.waitForFinished(30000);
    Calculation.waitForFinished(30000);
  }

  // Other users' lock folders are theirs to fill: a pipe, a link and a lock
  // that a user holds with a program of their own neither hang the run nor
  // stop it. As root, a program counts as running only when its process
  // runs from the program folder. Each run is a helper with a deadline, so a
  // regression fails instead of hanging.
  void otherUsersLockFolders()
  {
    const bool Root = ::geteuid() == 0;
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("other-users"));
    const QStringList Titles{QStringLiteral("Pipe"), QStringLiteral("Link"), QStringLiteral("Fremd"), QStringLiteral("Echt")};
    QStringList Entries, Details;
    QJsonObject Modules;
    // Four modules at catalogue build 2 are registered at 1, so each is offered.
    for (int i = 0; i < Titles.size(); ++i) {
      const QString M = Id(81 + i);
      const QString Zip = Inst.Folder + QStringLiteral("/m%1.zip").arg(i);
      QVERIFY(MakeZip(Zip, {{QStringLiteral("m%1.txt").arg(i), QByteArray("neu")}}));
      QVERIFY(SignArchive(Zip, M, 2));
      Entries << M;
      Details << M + QStringLiteral("|2|") + Titles[i];
      Modules.insert(M, QJsonObject{{"file", Zip}});
    }
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", Entries), Details)},
                                    {"modules", Modules}}));
    {
      TTraloInstallationXML Reg(Inst.Target);
      Reg.RegisterProduct(Id(1));
      for (const QString &M : Entries)
        Reg.RegisterModule(M, 1);
    }

    // User 4711's lock folder.
    const QString Runtime = Inst.Folder + QStringLiteral("/run/user");
    const QString User = Runtime + QStringLiteral("/4711/tralo");
    QVERIFY(QDir().mkpath(User));
    const auto LockFile = [&](int AIndex) -> QString { return User + QStringLiteral("/tralo-") + Entries[AIndex] + QStringLiteral(".running"); };
    const QString Victim = Inst.Folder + QStringLiteral("/opfer.txt");
    QVERIFY(TraloTest::WriteFile(Victim, "Opfer"));
    // Pipe's lock file is a FIFO; opening it for reading would wait for a writer, and the helper's
    // deadline turns such a wait into a failure.
    QCOMPARE(::mkfifo(QFile::encodeName(LockFile(0)).constData(), 0600), 0);
    // Link's lock file points at Victim, which must keep its content.
    QVERIFY(QFile::link(Victim, LockFile(1)));
    QVERIFY(TraloTest::WriteFile(LockFile(2), QByteArray()));
    QVERIFY(TraloTest::WriteFile(LockFile(3), QByteArray()));
    for (const QString &F : QStringList{Runtime + QStringLiteral("/4711"), User, LockFile(0), LockFile(1), LockFile(2), LockFile(3)}) {
      // The link is skipped because chmod would follow it and change Victim.
      QVERIFY(F == LockFile(1) || ::chmod(QFile::encodeName(F).constData(), 0700) == 0);
      // lchown changes the owner of the link itself and not of Victim.
      if (Root)
        QCOMPARE(::lchown(QFile::encodeName(F).constData(), 4711, 4711), 0);
    }
    // "Fremd": held by a program outside the program folder. "Echt": held by
    // a program that runs from it.
    const QString Program = Inst.Target + QStringLiteral("/TraloProgramm");
    // A copy of sleep inside the target, so Real's process runs from the program folder while
    // Fake's runs from /usr/bin.
    QVERIFY(QFile::copy(QStringLiteral("/usr/bin/sleep"), Program));
    QVERIFY(QFile::setPermissions(Program, QFile::permissions(QStringLiteral("/usr/bin/sleep"))));
    QProcess Fake, Real;
    // Kills both holders on every way out of the test, including a failed QVERIFY.
    const auto Stop = qScopeGuard([&Fake, &Real] {
      Fake.kill();
      Real.kill();
      Fake.waitForFinished();
      Real.waitForFinished();
    });
    // Each shell takes a shared lock on descriptor 9, prints held, then execs its program, so the
    // lock stays with that program; Real execs the copy passed as $1.
    Fake.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\"; flock -s 9; echo held; exec sleep 600"), LockFile(2)});
    Real.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\"; flock -s 9; echo held; exec \"$1\" 600"), LockFile(3), Program});
    // held is printed only after the lock is taken, so returning from this wait means both locks
    // are held.
    QVERIFY(Fake.waitForReadyRead(30000) && Real.waitForReadyRead(30000));
    QTest::qWait(200); // the shells become the programs

    const auto Install = [&] {
      QByteArray Out;
      // Runs the install in a separate helper with a 60000 deadline, pointed at the test's runtime
      // root.
      const int Rc = TraloTest::RunProgram(TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                                           {QStringLiteral("install"), Inst.Program, Inst.Target,
                                            QStringLiteral("--runtime-root=") + Runtime},
                                           &Out, nullptr, {}, 60000);
      // A failing exit code becomes text, so the comparison shows it in place of the output.
      return Rc == 0 ? QString::fromUtf8(Out) : QStringLiteral("helper ended with %1").arg(Rc);
    };
    const QString AllInstalled = QStringLiteral("message Alle Updates wurden erfolgreich installiert\n"
                                                "row Pipe 100 \nrow Link 100 \nrow Fremd 100 \nrow Echt 100 \n");
    // As root, only Echt, whose holder runs from the program folder, counts as running; the run is
    // blocked and every row stays at 2.
    if (Root) {
      QCOMPARE(Install(), QStringLiteral("message Folgenden Anwendungen laufen und müssen vor dem Update geschlossen "
                                         "werden: \n\n- Echt\nrow Pipe 2 \nrow Link 2 \nrow Fremd 2 \nrow Echt 2 \n"));
      // With Echt's holder gone, the next run installs all four.
      Real.kill();
      Real.waitForFinished();
    }
    // Without root, this is the first run, and it installs all four although both locks are still
    // held.
    QCOMPARE(Install(), AllInstalled);
    QCOMPARE(TraloTest::ReadFile(Victim), QByteArray("Opfer"));
    QFileInfo Pipe(LockFile(0));
    // The FIFO is still there and was not replaced by a file or a link.
    QVERIFY(Pipe.exists() && !Pipe.isFile() && !Pipe.isSymLink());
  }

  // As root the updater takes its settings only from a file that root alone
  // can have written: with "sudo -E" HOME and the XDG folders are the
  // user's, and the user's file (here the fixture service over plain http,
  // switched on, and the tests' key) must not decide what root installs.
  // The same file counts for the user, and root's own file for root.
  void rootTakesOnlyRootsSettings_data()
  {
    QTest::addColumn<bool>("userWrites");
    QTest::addColumn<bool>("rootRuns");
    QTest::addColumn<bool>("asks");
    QTest::newRow("the user's file, the user's run") << true << false << true;
    // Root reading the user's file under the user's environment must not ask the fixture service.
    QTest::newRow("the user's file, root's run with the user's environment") << true << true << false;
    QTest::newRow("root's file, root's run") << false << true << true;
  }

  void rootTakesOnlyRootsSettings()
  {
    QFETCH(bool, userWrites);
    QFETCH(bool, rootRuns);
    QFETCH(bool, asks);
    if (::geteuid() != 0)
      QSKIP("needs root to run as root and as another user");
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    // Placed under /tmp with mode 0755 so that uid 65534 can reach home and target.
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-sudo-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(Shared.path()).constData(), 0755) == 0);
    const QString Home = Shared.path() + QStringLiteral("/home");
    const QString Target = Shared.path() + QStringLiteral("/install");
    QVERIFY(QDir().mkpath(Home) && QDir().mkpath(Target));
    // Home belongs to uid 65534 only in the rows where the user writes the settings.
    if (userWrites)
      QCOMPARE(::chown(QFile::encodeName(Home).constData(), 65534, 65534), 0);
    const QString M = Id(91);
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|3|Modul"})}}));
    {
      TTraloInstallationXML Reg(Target);
      Reg.RegisterProduct(Id(1));
    }

    // One environment serves both runs, as with sudo -E: the same HOME for writing the settings
    // and for installing.
    const QProcessEnvironment Env = HomeEnvironment(Home);
    // AAsUser selects the run as the other user instead of root.
    const auto Run = [&](bool AAsUser, const QStringList &AArgs) {
      return RunProgramAs(AAsUser, TraloTest::Path(TRALO_UPDATER_TEST_HELPER), AArgs, Env);
    };
    // Writes the fixture's port and the test key into the settings file under Home, as the user or
    // as root, according to userWrites.
    QCOMPARE(Run(userWrites, {QStringLiteral("settings"), QString::number(Web.Port()),
                              QString::fromLatin1(TestKey().PublicBase64)}),
             0);
    QVERIFY(QFileInfo::exists(Home + QStringLiteral("/tralo/registry-user.json")));
    // Installs as root when rootRuns is set, otherwise as the user.
    QCOMPARE(Run(!rootRuns, {QStringLiteral("install"), Shared.path() + QStringLiteral("/app/TraloUpdates"), Target}), 0);
    int Catalogues = 0;
    for (const TWebServiceRequest &R : Web.Requests())
      Catalogues += R.Path.startsWith(QLatin1String("/traloupdates")) ? 1 : 0;
    QCOMPARE(Catalogues > 0, asks);
  }

  // While a download stalls, no program of a module of the run can start
  // (its shared lock is refused); afterwards it can.
  void locksHeldDuringRun()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("locks"));
    const QString Zip = Inst.Folder + QStringLiteral("/m.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), Noise(4000)}}));
    const QString M = Id(31);
    QVERIFY(SignArchive(Zip, M, 3));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|3|Modul"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}, {"fail", "stall"}}}}}}));
    TbfwRecordingMessageHandler Messages;
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    C.CheckForUpdates();
    // flock -n -s exits with 1 when the shared lock cannot be taken at once, and with 0 when it
    // can.
    const auto TryShared = [&M] {
      return TraloTest::RunProgram(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"),
                                                             TInstanceLock::RunningFileName(M), QStringLiteral("true")});
    };
    // -2 means not yet probed, so only the first progress report probes the lock.
    int During = -2;
    // OnProgress fires inside InstallUpdates while the download runs, so the probe sees the locks
    // the run holds.
    const auto Conn = connect(&bfwInternet(), &TbfwInternet::OnProgress, this, [&] {
      if (During == -2)
        During = TryShared();
    });
    C.InstallUpdates();
    disconnect(Conn);
    QCOMPARE(During, 1);
    QCOMPARE(AktionOf(C, QStringLiteral("Modul")), 200);
    // 0 means the lock is free again once the run has ended.
    QCOMPARE(TryShared(), 0);
  }

  // The updater replaces itself: only when its program file comes back
  // whole; else it stays byte for byte and nothing restarts.
  void selfUpdateInProcess_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("done");
    // The good one last: a requested restart stays requested.
    QTest::newRow("bad CRC") << "flip" << false;
    QTest::newRow("no program file") << "missing" << false;
    // Per the row name, --host0 archives carry no file modes, so the mode must come from the old
    // program.
    QTest::newRow("good, no modes in the archive") << "good" << true;
  }

  void selfUpdateInProcess()
  {
    QFETCH(QString, kind);
    QFETCH(bool, done);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    TInstallation Inst(QStringLiteral("self-") + kind);
    // The updater installs into its own folder.
    Inst.SetSwitches({});
    const QString Zip = Inst.Folder + QStringLiteral("/self.zip");
    // The noise hex makes the new program text differ from the old one.
    const QByteArray NewProgram("#!/bin/sh\necho new updater " + Noise(200).toHex() + "\n");
    if (kind == QLatin1String("missing"))
      QVERIFY(MakeZip(Zip, {{QStringLiteral("liesmich.txt"), QByteArray("Hallo")}}, {QStringLiteral("--host0")}));
    else
      QVERIFY(MakeZip(Zip, {{QStringLiteral("TraloUpdates"), NewProgram}},
                      kind == QLatin1String("flip") ? QStringList{"--host0", "--flip"} : QStringList{"--host0"}));
    const QString OwnP = TUpdaterController::OwnProductID, OwnM = TUpdaterController::OwnModuleID;
    // Signed for the own module at build 12; Other gets no archive in the plan.
    QVERIFY(SignArchive(Zip, OwnM, 12));
    const QString Other = Id(41);
    QVERIFY(Web.SetPlan(QJsonObject{
        {"catalogue", Catalogue(Product(OwnP, "Tralo Updates", {OwnM, Other}), {OwnM + "|12|Updater", Other + "|3|Anderes"})},
        {"modules", QJsonObject{{OwnM, QJsonObject{{"file", Zip}}}}}}));
    const QByteArray OldProgram = TraloTest::ReadFile(Inst.Program);
    const mode_t OldMode = ModeOf(Inst.Program);

    TbfwRecordingMessageHandler Messages;
    // The environment is read from the command line the installation set, and it must target the
    // program's own folder.
    TUpdaterController C(TUpdaterEnvironment::FromCommandLine());
    QCOMPARE(C.Environment().TargetFolder, Inst.Folder + QStringLiteral("/app"));
    C.CheckForUpdates();
    QVERIFY(C.UpdateMyOwn());
    QSignalSpy Close(&C, &TUpdaterController::CloseRequested);
    C.InstallUpdates();
    // Only the updater is handled in this run.
    QCOMPARE(AktionOf(C, QStringLiteral("Anderes")), 2);
    // Only the updater's archive was requested.
    QCOMPARE(ModuleRequests(Web), 1);
    QCOMPARE(AktionOf(C, QStringLiteral("Updater")), done ? 100 : 200);
    QCOMPARE(C.UpdateAppRestart(), done);
    QCOMPARE(Close.size(), done ? 1 : 0);
    // A failed self-update leaves the own module unregistered, read back as -1.
    QCOMPARE(C.InstallationXML().GetModuleBuildInstalled(OwnM), done ? 12 : -1);
    QCOMPARE(TraloTest::ReadFile(Inst.Program), done ? NewProgram : OldProgram);
    // The program's mode stays the same whether or not its content was replaced.
    QCOMPARE(ModeOf(Inst.Program), OldMode);
    // The old program is kept as .save until FormDestroy.
    QCOMPARE(QFile::exists(Inst.Program + QStringLiteral(".save")), done);
    QCOMPARE(TbfwWindows::RestartRequested(), done);
    C.FormDestroy();
    // After FormDestroy the backup is gone, and the program file exists in every row.
    QVERIFY(!QFile::exists(Inst.Program + QStringLiteral(".save")));
    QVERIFY(QFile::exists(Inst.Program));
    // The restarted updater tells the result; a failed one says it here.
    QCOMPARE(Messages.Questions.size(), done ? 0 : 1);
  }
};

TRALO_TEST(UpdateRun)
#include "tst_UpdateRun.moc"
