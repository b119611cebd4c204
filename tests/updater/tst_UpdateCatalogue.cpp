// The update list the catalogue gives: which products and modules are
// listed, which are flagged, the captions, and a catalogue that is none.
#include "framework/ubfwMessages.h"
#include "updater/uTraloInstallation.h"

#include "UpdaterTestSupport.h"

using namespace UpdaterTest;

// Each test function builds its own TInstallation and TUpdaterController, so functions and rows
// share only process-wide state: the identity set once in initTestCase, and the command line and
// program filename that cleanup resets.
class UpdateCatalogue : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetTraloUpdatesIdentity(); }
  // Runs after every data row as well as every function, so switches one row sets on the command
  // line do not carry into the next row.
  void cleanup() { TbfwWindows::SetCommandLine(QCoreApplication::arguments()); TbfwWindows::SetMyFilename(QString()); }

  void fillUpdateList_data()
  {
    QTest::addColumn<QString>("products");     // inside "products"
    QTest::addColumn<QStringList>("details");  // "id|build|title"
    QTest::addColumn<QStringList>("installed"); // "P:id" or "M:id=build"
    // As Dump writes them in these rows, each line is indented two spaces per nesting level and
    // holds the kind (1 category, 2 product, 3 module), the title, the flag (2 offered, 1 not, 0
    // for a category) and, for modules, installed build > catalogue build, where -1 means not
    // installed.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("myOwn");

    const QString P1 = Id(1), P2 = Id(2), P3 = Id(3);
    const QString M1 = Id(11), M2 = Id(12), M3 = Id(13);
    const QString Own = TUpdaterController::OwnProductID, OwnM = TUpdaterController::OwnModuleID;

    // P2 is installed, but both of its listings carry a fourth argument and neither shows; P3 is
    // not installed. Aussen, Innen and Leer are left empty and dropped, and Mit Produkt keeps the
    // second P1 listing. M1 (installed 10, catalogue 20) is flagged under both P1 listings, so the
    // count is 2.
    QTest::newRow("hidden products, empty categories go up to the top")
        << (Product(P1, "Kalkulation", {M1}) + Product(P2, "Versteckt", {M2}, "1") +
            "<category><title>Aussen</title><category><title>Innen</title>" + Product(P3, "Nicht installiert", {M3}) +
            "</category></category>" + "<category><title>Mit Produkt</title>" + Product(P2, "Zustand 2", {M2}, "2") +
            "<category><title>Leer</title></category>" + Product(P1, "Nochmals", {M1}) + "</category>")
        << QStringList{M1 + "|20|Modul 1", M2 + "|20|Modul 2", M3 + "|20|Modul 3"}
        << QStringList{"P:" + P1, "P:" + P2, "M:" + M1 + "=10"}
        << QStringList{"2 Kalkulation 2", "  3 Modul 1 2 10>20", "1 Mit Produkt 0", "  2 Nochmals 2",
                       "    3 Modul 1 2 10>20"}
        << 2 << false;
    // M1 is marked :1 and not installed, so it is left out. M2 is :1 and installed at 5, so it is
    // offered. M3's marker x is no number, and M3 is listed although it is not installed. The two
    // offered rows give a count of 2.
    QTest::newRow("optional module: not installed hidden, installed updated")
        << Product(P1, "Kalkulation", {M1 + ":1", M2 + ":1", M3 + ":x"})
        << QStringList{M1 + "|20|Optional fehlt", M2 + "|20|Optional da", M3 + "|20|Nicht Zahl"}
        << QStringList{"P:" + P1, "M:" + M2 + "=5"}
        << QStringList{"2 Kalkulation 2", "  3 Optional da 2 5>20", "  3 Nicht Zahl 2 -1>20"} << 2 << false;
    // Catalogue builds 0 and abc both read as 0 and are shown unflagged. M3, installed at 30, is
    // above catalogue build 20 and is not taken back. Nothing is flagged, so the count is 0 and
    // the up-to-date caption is shown.
    QTest::newRow("build 0 or not a number is never offered, newer installed stays")
        << Product(P1, "Kalkulation", {M1, M2, M3})
        << QStringList{M1 + "|0|Null", M2 + "|abc|Text", M3 + "|20|Neuer da"}
        << QStringList{"P:" + P1, "M:" + M3 + "=30"}
        << QStringList{"2 Kalkulation 1", "  3 Null 1 -1>0", "  3 Text 1 -1>0", "  3 Neuer da 1 30>20"} << 0
        << false;
    // The quoted-string id is skipped even though it has a details line, M2 has no details line,
    // and product r is skipped even though it is registered. M3, listed in lower case, still
    // matches its upper-case details line.
    QTest::newRow("ids that are no GUID and missing details are skipped")
        << (Product(P1, "Kalkulation", {"x' or '1'='1", M1, M2, M3.toLower()}) + Product("r", "Kein GUID", {M1}))
        << QStringList{"x' or '1'='1|20|Eingeschleust", M1 + "|20|Modul 1", M3 + "|20|Klein geschrieben"}
        << QStringList{"P:" + P1, "P:r"}
        << QStringList{"2 Kalkulation 2", "  3 Modul 1 2 -1>20", "  3 Klein geschrieben 2 -1>20"} << 2 << false;
    // The own module is not installed, so it is flagged, which sets UpdateMyOwn; M1 at 10 < 20 is
    // flagged too.
    QTest::newRow("the updater's own module")
        << Product(Own, "Tralo Updates", {OwnM, M1}) << QStringList{OwnM + "|20|Updater", M1 + "|20|Anderes"}
        << QStringList{"P:" + Own, "M:" + M1 + "=10"}
        << QStringList{"2 Tralo Updates 2", "  3 Updater 2 -1>20", "  3 Anderes 2 10>20"} << 2 << true;
    // The own module at 20 equals the catalogue build and is not flagged, so only M1 counts, and
    // UpdateMyOwn is false although M1 belongs to the own product.
    QTest::newRow("another module of the updater's product is no self-update")
        << Product(Own, "Tralo Updates", {OwnM, M1}) << QStringList{OwnM + "|20|Updater", M1 + "|20|Anderes"}
        << QStringList{"P:" + Own, "M:" + OwnM + "=20", "M:" + M1 + "=10"}
        << QStringList{"2 Tralo Updates 2", "  3 Updater 1 20>20", "  3 Anderes 2 10>20"} << 1 << false;
  }

  void fillUpdateList()
  {
    QFETCH(QString, products);
    QFETCH(QStringList, details);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    QFETCH(bool, myOwn);
    TInstallation Inst(QStringLiteral("catalogue-") + QTest::currentDataTag());
    TUpdaterController C(Inst.Environment());
    // Registers what the row says is installed before the catalogue is loaded, because the fill
    // compares each module against these builds.
    for (const QString &I : installed) {
      if (I.startsWith(QLatin1String("P:")))
        C.InstallationXML().RegisterProduct(I.mid(2));
      else
        C.InstallationXML().RegisterModule(I.mid(2).section(QLatin1Char('='), 0, 0),
                                           I.section(QLatin1Char('='), 1).toInt());
    }
    QVERIFY(C.Products().LoadXML(Catalogue(products, details)));
    // The spy is attached before the fill, so the check sees exactly one ListFilled for one
    // FillUpdateList.
    QSignalSpy Filled(&C, &TUpdaterController::ListFilled);
    C.FillUpdateList();
    QCOMPARE(Filled.size(), 1);
    QCOMPARE(Dump(C), expected);
    QCOMPARE(C.UpdateCount(), count);
    QCOMPARE(C.UpdateMyOwn(), myOwn);
    QCOMPARE(C.InstallEnabled(), count > 0);
    // Both captions start with the same run of spaces; the count goes in as a plain number, so 1
    // reads "Es sind 1 Updates".
    QCOMPARE(C.StatusCaption(), count == 0 ? QStringLiteral("             Alle Ihre Produkte sind auf dem aktuellen Stand")
                                           : QStringLiteral("             Es sind %1 Updates vorhanden.").arg(count));
    QCOMPARE(C.OkIconVisible(), count == 0);
  }

  void statusPanelAndReinstall()
  {
    TInstallation Inst(QStringLiteral("reinstall"));
    TUpdaterController C(Inst.Environment());
    // Id(11) sits at the catalogue build 20, and Id(12) sits at 5, below build 7, so at first only
    // Alt is flagged.
    C.InstallationXML().RegisterProduct(Id(1));
    C.InstallationXML().RegisterModule(Id(11), 20);
    C.InstallationXML().RegisterModule(Id(12), 5);
    QVERIFY(C.Products().LoadXML(Catalogue(Product(Id(1), "Kalkulation", {Id(11), Id(12)}),
                                           {Id(11) + "|20|Aktuell", Id(12) + "|7|Alt"})));
    C.FillUpdateList();
    // Locate moves the current row to the one whose Bezeichnung matches; the status text and the
    // reinstall check read that row.
    QVERIFY(C.qUpdates().Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Kalkulation")));
    QCOMPARE(C.CurrentRowStatusText(), QString());
    QVERIFY(!C.CanReinstallCurrent());
    QVERIFY(C.qUpdates().Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Alt")));
    QCOMPARE(C.CurrentRowStatusText(), QStringLiteral("Alt von 5 auf 7"));
    QVERIFY(!C.CanReinstallCurrent()); // already flagged
    QVERIFY(C.qUpdates().Locate(QStringLiteral("Bezeichnung"), QStringLiteral("Aktuell")));
    QCOMPARE(C.CurrentRowStatusText(), QStringLiteral("Version ist aktuell (20)"));
    // Only a module that is up to date and not yet flagged may be reinstalled.
    QVERIFY(C.CanReinstallCurrent());
    QCOMPARE(C.UpdateCount(), 1);
    C.ReinstallCurrent();
    // ReinstallCurrent flags the current row with Aktion 2, which raises the count from 1 to 2 and
    // enables installing.
    QCOMPARE(C.qUpdates().FieldByName(QStringLiteral("Aktion")).AsInteger(), 2);
    QCOMPARE(C.UpdateCount(), 2);
    QVERIFY(C.InstallEnabled());
  }

  // No host: nothing is asked. A catalogue that is none counts as not
  // received, never as up to date.
  void notReceived_data()
  {
    QTest::addColumn<bool>("host");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("fail");
    const QString Good = Catalogue(Product(Id(1), "Kalkulation", {Id(11)}), {Id(11) + "|20|Modul"});
    // The host setting is deleted, so the check sends no request even though the service would
    // answer.
    QTest::newRow("no host") << false << Good << QString();
    QTest::newRow("404") << true << Good << QStringLiteral("404");
    QTest::newRow("empty answer") << true << QString() << QString();
    QTest::newRow("not XML") << true << QStringLiteral("<html><body>Wartung") << QString();
    QTest::newRow("no products") << true << QStringLiteral("<traloupdates><modules/></traloupdates>") << QString();
    // A document type that declares an entity makes the whole answer count as not received.
    QTest::newRow("entity declared")
        << true
        << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                          "<t><products><category><title>&e;</title></category></products></t>")
        << QString();
  }

  void notReceived()
  {
    QFETCH(bool, host);
    QFETCH(QString, catalogue);
    QFETCH(QString, fail);
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    // UseServer points the settings at the fixture; the no-host row deletes the host afterwards,
    // so only that row loses it.
    UseServer(Web);
    if (!host)
      DeleteSetting(QStringLiteral("updateserver-host"));
    QVERIFY(Web.SetPlan(QJsonObject{{"catalogue", catalogue}, {"catalogue_fail", fail}}));
    TInstallation Inst(QStringLiteral("offline-") + QTest::currentDataTag());
    TUpdaterController C(Inst.Environment());
    C.InstallationXML().RegisterProduct(Id(1));
    QCOMPARE(C.GetUpdateServerHost(), host ? QStringLiteral("127.0.0.1") : QString());
    C.CheckForUpdates();
    QCOMPARE(Web.Requests().size(), host ? 1 : 0);
    // In every row the list stays empty and the connection caption is shown; the buttons are
    // enabled again while install stays disabled.
    QCOMPARE(C.qUpdates().RecordCount(), 0);
    QCOMPARE(C.StatusCaption(),
             QStringLiteral("             Zum Update Server kann keine Verbindung hergestellt werden."));
    QVERIFY(!C.OkIconVisible());
    QVERIFY(C.ButtonsEnabled());
    QVERIFY(!C.InstallEnabled());
    // The updater registers its own product at every check.
    QVERIFY(C.InstallationXML().IsProductInstalled(TUpdaterController::OwnProductID));
  }

  void received()
  {
    TWebServiceFixture Web;
    QVERIFY(Web.Start());
    UseServer(Web);
    QVERIFY(Web.SetPlan(QJsonObject{
        {"catalogue", Catalogue(Product(Id(1), "Kalkulation", {Id(11)}), {Id(11) + "|20|Modul"})}}));
    // The /r switch names Id(1) in lower case; no product is registered by hand here, yet
    // Kalkulation is listed below.
    TInstallation Inst(QStringLiteral("received"), {QStringLiteral("/r=") + Id(1).toLower()});
    TUpdaterController C(Inst.Environment());
    C.Start();
    // The spy is attached after Start, so only changes made during the check are counted.
    QSignalSpy Buttons(&C, &TUpdaterController::ButtonsChanged);
    C.CheckForUpdates();
    QCOMPARE(Dump(C), (QStringList{"2 Kalkulation 2", "  3 Modul 2 -1>20"}));
    QCOMPARE(C.StatusCaption(), QStringLiteral("             Es sind 1 Updates vorhanden."));
    QVERIFY(!C.OkIconVisible());
    QVERIFY(C.InstallEnabled());
    QVERIFY(Buttons.size() >= 2);
  }

  void startSwitchAndCommand_data()
  {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "/opt/tralo/TraloCalculation" << "/opt/tralo/TraloCalculation";
    QTest::newRow("quoted") << "\"/opt/tralo/Tralo Calculation\"" << "/opt/tralo/Tralo Calculation";
    // Only one outer pair of quotes is removed, which leaves the inner pair.
    QTest::newRow("one pair only") << "\"\"/x\"\"" << "\"/x\"";
    QTest::newRow("one quote") << "\"/x" << "\"/x";
  }

  void startSwitchAndCommand()
  {
    QFETCH(QString, value);
    QFETCH(QString, program);
    TInstallation Inst(QStringLiteral("start"), {QStringLiteral("/start=") + value});
    TUpdaterController C(Inst.Environment());
    QCOMPARE(C.StartProgram(), program);
    // With 1000 as the second argument and nothing in the third, the command is the program alone
    // and no environment is added.
    const TUpdaterController::TStartCommand Start = TUpdaterController::StartCommand(program, 1000, QByteArray());
    QCOMPARE(Start.Command, QStringList{program});
    QCOMPARE(Start.Environment, QStringList());
  }

  // As root, the program runs as the user pkexec came from, never as root.
  void startCommandAsRoot()
  {
    const QString P = QStringLiteral("/opt/tralo/TraloCalculation");
    // An empty, zero or non-numeric third argument yields an empty command, so nothing is started.
    QCOMPARE(TUpdaterController::StartCommand(P, 0, QByteArray()).Command, QStringList());
    QCOMPARE(TUpdaterController::StartCommand(P, 0, QByteArray("0")).Command, QStringList());
    QCOMPARE(TUpdaterController::StartCommand(P, 0, QByteArray("abc")).Command, QStringList());
    // Picks a uid that is not root: the tester's own, or 65534 when the test itself runs as root.
    const uint Uid = ::getuid() == 0 ? 65534 : ::getuid();
    const QStringList Cmd = TUpdaterController::StartCommand(P, 0, QByteArray::number(Uid)).Command;
    QCOMPARE(Cmd.value(0), QStringLiteral("/usr/bin/setpriv"));
    QCOMPARE(Cmd.value(1), QStringLiteral("--reuid=%1").arg(Uid));
    // Only the first two words and the last two are fixed; any setpriv options between them are
    // not checked.
    QCOMPARE(Cmd.mid(Cmd.size() - 2), (QStringList{QStringLiteral("--"), P}));
  }
};

TRALO_TEST(UpdateCatalogue)
#include "tst_UpdateCatalogue.moc"
