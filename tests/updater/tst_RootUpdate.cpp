// The updater started as root with a user's environment ("sudo -E"): the
// user's TMPDIR, and a process of that user that swaps the download between
// the check of its signature and its unpacking, put no byte into the program
// folder that was not checked; Qt's plugin variables from that environment
// load no code. The runs are the real programs (the helper for the install,
// with its pause after the check; TraloUpdates for the plugins); the user is
// "nobody", through setpriv.
#include "updater/uTraloInstallation.h"

#include "UpdaterTestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace UpdaterTest;

namespace {

constexpr uint kNobody = 65534;

bool Chown(const QString &APath, uint AUid)
{
  return ::chown(QFile::encodeName(APath).constData(), AUid, AUid) == 0;
}

bool Chmod(const QString &APath, mode_t AMode) { return ::chmod(QFile::encodeName(APath).constData(), AMode) == 0; }

QStringList AsNobody() { return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), QStringLiteral("--")}; }

} // namespace

class RootUpdate : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetTraloUpdatesIdentity(); }

  // Module 95, build 3, is offered; while the install waits after the
  // check, the user moves the folder that holds the download away and puts
  // a folder of their own with another archive under its name. As root the
  // download lies where the user cannot reach it; where the user can (their
  // own run), the unpacked bytes are still the checked ones.
  void downloadSwappedAfterCheck_data()
  {
    QTest::addColumn<bool>("rootRuns");
    QTest::addColumn<QString>("attack"); // what the user's attempt reports
    QTest::newRow("root's run, the user's TMPDIR") << true << "refused";
    QTest::newRow("the user's own run") << false << "swapped";
  }

  void downloadSwappedAfterCheck()
  {
    QFETCH(bool, rootRuns);
    QFETCH(QString, attack);
    const bool Root = ::geteuid() == 0;
    if (rootRuns && !Root)
      QSKIP("root's run needs root");
    // As root the user's part runs as nobody; otherwise as this user.
    const bool UserIsNobody = Root;
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-rootupd-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(Chmod(Shared.path(), 0755));
    const QString Home = Shared.path() + QStringLiteral("/home");
    const QString Target = Shared.path() + QStringLiteral("/install");
    const QString UserTmp = Shared.path() + QStringLiteral("/usertmp");
    const QString Attack = Shared.path() + QStringLiteral("/attack");
    for (const QString &F : {Home, Target, UserTmp, Attack})
      QVERIFY(QDir().mkpath(F));
    QVERIFY(Chmod(Attack, 0777) && Chmod(UserTmp, 0700));
    if (UserIsNobody) {
      QVERIFY(Chown(UserTmp, kNobody));
      if (!rootRuns)
        QVERIFY(Chown(Home, kNobody) && Chown(Target, kNobody));
    }

    const QString M = Id(95);
    const QString Zip = Shared.path() + QStringLiteral("/modul.zip");
    const QString Evil = Attack + QStringLiteral("/anders.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("a.txt"), QByteArray("geprüft")}}));
    QVERIFY(MakeZip(Evil, {{QStringLiteral("a.txt"), QByteArray("untergeschoben")}}));
    QVERIFY(Chmod(Evil, 0644));
    QVERIFY(SignArchive(Zip, M, 3));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(Product(Id(1), "Produkt", {M}), {M + "|3|Modul"})},
                                    {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));

    // The user's part: the folder of the download renamed (allowed in a
    // folder the user owns without the sticky bit), and their own in its
    // place. It reports what it did and where the download lay.
    const QString Report = Attack + QStringLiteral("/report.txt");
    const QString UserPart = Attack + QStringLiteral("/swap.sh");
    QVERIFY(TraloTest::WriteFile(
        UserPart, "a=\"$1\"; d=\"${a%/*}\"\n"
                  "if mv \"$d\" \"$d.alt\" 2>/dev/null && mkdir \"$d\" && cp '" + Evil.toUtf8() + "' \"$a\"; then\n"
                  "  echo \"swapped $a\" > '" + Report.toUtf8() + "'\n"
                  "else\n"
                  "  echo \"refused $a\" > '" + Report.toUtf8() + "'\n"
                  "fi\n"));
    const QString Hook = Attack + QStringLiteral("/after-check.sh");
    const QStringList Runner = rootRuns ? AsNobody() : QStringList();
    QVERIFY(TraloTest::WriteFile(Hook, "#!/bin/sh\nexec " + Runner.join(QLatin1Char(' ')).toUtf8() + " /bin/sh '" +
                                           UserPart.toUtf8() + "' \"$1\"\n"));
    QVERIFY(Chmod(Hook, 0755) && Chmod(UserPart, 0644));
    {
      TTraloInstallationXML Reg(Target);
      Reg.RegisterProduct(Id(1));
      Reg.RegisterModule(M, 1);
    }
    if (UserIsNobody && !rootRuns)
      QVERIFY(Chown(Target + QStringLiteral("/TraloInstallation.config"), kNobody));

    QProcessEnvironment Env = HomeEnvironment(Home);
    Env.insert(QStringLiteral("TMPDIR"), UserTmp);
    const bool HelperAsNobody = UserIsNobody && !rootRuns;
    QCOMPARE(RunProgramAs(HelperAsNobody, TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                          {QStringLiteral("settings"), QString::number(Web.Port()),
                           QString::fromLatin1(TestKey().PublicBase64)},
                          Env),
             0);
    QByteArray Out;
    QCOMPARE(RunProgramAs(HelperAsNobody, TraloTest::Path(TRALO_UPDATER_TEST_HELPER),
                          {QStringLiteral("install"), Shared.path() + QStringLiteral("/app/TraloUpdates"), Target,
                           QStringLiteral("--after-check=") + Hook},
                          Env, &Out),
             0);

    // Installed: the bytes that were checked, never the user's.
    QCOMPARE(TraloTest::ReadFile(Target + QStringLiteral("/a.txt")), QByteArray("geprüft"));
    QCOMPARE(QString::fromUtf8(Out), QStringLiteral("message Alle Updates wurden erfolgreich installiert\n"
                                                    "row Modul 100 \n"));
    QCOMPARE(TTraloInstallationXML(Target).GetModuleBuildInstalled(M), 3);
    // The user's part ran, between the check and the unpacking.
    const QString Did = QString::fromUtf8(TraloTest::ReadFile(Report)).trimmed();
    QCOMPARE(Did.section(QLatin1Char(' '), 0, 0), attack);
    if (rootRuns) {
      // Root's download lay in a private folder below /tmp, none of it in
      // the user's TMPDIR.
      QVERIFY2(Did.section(QLatin1Char(' '), 1).startsWith(QStringLiteral("/tmp/tralo-0-")), qPrintable(Did));
      QCOMPARE(QDir(UserTmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
  }

  // Fake plugins of each kind that Qt's variables name (the platform
  // plugin's folder, the plugin folder with a platform theme, a style and a
  // generic plugin) leave a mark when Qt loads them. A user's TraloUpdates
  // loads every one (it stops at the box that asks for an administrator);
  // root's, in the same environment, loads none up to its window asking the
  // service for the catalogue.
  void pluginVariablesLoadNothingAsRoot_data()
  {
    QTest::addColumn<bool>("rootRuns");
    QTest::newRow("as a user") << false;
    QTest::newRow("as root") << true;
  }

  void pluginVariablesLoadNothingAsRoot()
  {
    QFETCH(bool, rootRuns);
    const bool Root = ::geteuid() == 0;
    if (rootRuns && !Root)
      QSKIP("root's run needs root");
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", Catalogue(QString(), {})}}));
    QTemporaryDir Marks(QStringLiteral("/tmp/tralo-plugins-XXXXXX"));
    QVERIFY(Marks.isValid());
    QVERIFY(Chmod(Marks.path(), 0777));
    const QString Fake = TraloTest::Path(TRALO_FAKE_QT_PLUGINS);
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TRALO_FAKE_PLUGIN_MARKERS"), Marks.path());
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("tralofake;offscreen"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), Fake + QStringLiteral("/platforms"));
    Env.insert(QStringLiteral("QT_PLUGIN_PATH"), Fake + QStringLiteral("/plugins"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("tralofake"));
    Env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("tralofake"));
    Env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tralofake"));

    QProcess Updater;
    Updater.setProcessEnvironment(Env);
    Updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The register goes to the sandbox, not beside the program.
    const QStringList Command = (Root && !rootRuns ? AsNobody() : QStringList())
                                << TraloTest::Path(TRALO_UPDATES_PROGRAM)
                                << QStringLiteral("/outputpath=") + TraloTest::SandboxFolder(QStringLiteral("plugins"));
    Updater.start(Command.first(), Command.mid(1));
    const auto Stop = qScopeGuard([&Updater] {
      Updater.kill();
      Updater.waitForFinished(30000);
    });
    QVERIFY(Updater.waitForStarted(30000));
    const QStringList Kinds{QStringLiteral("generic"), QStringLiteral("platform"), QStringLiteral("style"),
                            QStringLiteral("theme")};
    const auto Marked = [&Marks] {
      QStringList L = QDir(Marks.path()).entryList(QDir::Files);
      L.sort();
      return L;
    };
    if (!rootRuns) {
      QTRY_COMPARE_WITH_TIMEOUT(Marked(), Kinds, 30000);
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Web.Requests().isEmpty(), 30000);
    QCOMPARE(Web.Requests().first().Path, QStringLiteral("/traloupdates?"));
    QCOMPARE(Updater.state(), QProcess::Running);
    QCOMPARE(Marked(), QStringList());
  }
};

TRALO_TEST(RootUpdate)
#include "tst_RootUpdate.moc"
