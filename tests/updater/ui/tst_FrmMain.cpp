// The updater's window, offscreen, against the test service: the list, the
// menu, the options page, and closing.
#include "framework/ubfwInternet.h"
#include "framework/ubfwMessages.h"
#include "updater/ui/uHTTPConnectionDownloadDialog.h"
#include "updater/ui/uMain.h"
#include "updater/uHTTPConnection.h"
#include "updater/uTraloInstallation.h"

#include "tests/fixtures/TaskDialogKeys.h"
#include "tests/updater/UpdaterTestSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <sys/stat.h>
#include <unistd.h>

using namespace UpdaterTest;

namespace {


// Serves AZip as module 11 (build 20) and module 12 (build 8), signed for
// each unless ASigned is false.
QString Plan(TWebServiceFixture &AWeb, const QString &AZip, const QString &AFail = QString(), bool ASigned = true)
{
  // Product 1 holds modules 11 and 12; both serve the same archive but each gets its own signature
  // file, named after the archive and the module, e.g. "m.zip.11.sig".
  const QString P = Id(1), M1 = Id(11), M2 = Id(12);
  const QString Sig1 = AZip + QStringLiteral(".11.sig"), Sig2 = AZip + QStringLiteral(".12.sig");
  // Signatures from an earlier plan on the same archive are removed first, so a plan with ASigned
  // false really serves none.
  QFile::remove(Sig1);
  QFile::remove(Sig2);
  // A failed signing only warns; the test then fails later at its own checks.
  if (ASigned && !(SignArchive(AZip, M1, 20, TestKey(), Sig1) && SignArchive(AZip, M2, 8, TestKey(), Sig2)))
    qWarning("the archive %s could not be signed", qPrintable(AZip));
  // One category with the product; each catalogue entry reads id|build|title, so the service
  // offers module 11 at build 20 and module 12 at build 8. AFail is passed to both modules.
  AWeb.SetPlan(QJsonObject{
      {"catalogue", Catalogue("<category><title>Tralo Kalkulation</title>" + Product(P, "Kalkulation 4", {M1, M2}) +
                                  "</category>",
                              {M1 + "|20|Programm", M2 + "|8|Berichte"})},
      {"modules", QJsonObject{{M1, QJsonObject{{"file", AZip}, {"fail", AFail}, {"sig", Sig1}}},
                              {M2, QJsonObject{{"file", AZip}, {"fail", AFail}, {"sig", Sig2}}}}}});
  // The product's id; the tests here ignore it and use Id(1) directly.
  return P;
}

} // namespace

// Window tests that share one web service fixture and one archive across all test functions; each
// test builds its own installation folder and plan.
class FrmMain : public QObject
{
  Q_OBJECT

  std::unique_ptr<TWebServiceFixture> FWeb;
  // Archive with a single programm.txt containing "neu", made once in initTestCase and served by
  // most plans.
  QString FZip;

  // Product 1 with module 11 at build 10 and 12 at 8, in the target.
  static void Register(const TInstallation &AInst)
  {
    // Against Plan, module 11 at 10 versus the offered 20 is the one update, while module 12 at 8
    // equals the offered 8 and stays current; listAndReinstall counts on exactly this split.
    TTraloInstallationXML Reg(AInst.Target);
    Reg.RegisterProduct(Id(1));
    Reg.RegisterModule(Id(11), 10);
    Reg.RegisterModule(Id(12), 8);
  }

private Q_SLOTS:
  void initTestCase()
  {
    SetTraloUpdatesIdentity();
    // Module downloads run through the modal download dialog, as the real program does.
    SetModuleDownloadRunner(&TDlgHTTPDownload::Execute);
    // A short transfer timeout, so the "stall" plan in closingAndStart ends in an error instead of
    // holding the test.
    bfwInternet().SetTransferTimeout(1000);
    FWeb = std::make_unique<TWebServiceFixture>();
    // Every later test depends on the running service, so a failed start stops the whole case.
    QVERIFY(FWeb->Start());
    FZip = TraloTest::SandboxFolder(QStringLiteral("frm")) + QStringLiteral("/m.zip");
    QVERIFY(MakeZip(FZip, {{QStringLiteral("programm.txt"), QByteArray("neu")}}));
  }
  // Runs before each test: the updater is pointed at the fixture's server again.
  void init() { UseServer(*FWeb); }

  void listAndReinstall()
  {
    TInstallation Inst(QStringLiteral("frm-list"));
    Register(Inst);
    Plan(*FWeb, FZip);
    TbfwRecordingMessageHandler Messages;
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Frm));
    // The check runs after the window shows, hence the wait of up to 30000 ms. The leading spaces
    // belong to the label's text.
    QTRY_COMPARE_WITH_TIMEOUT(Frm.laStatus->text(), QStringLiteral("             Es sind 1 Updates vorhanden."), 30000);
    QCOMPARE(Frm.windowTitle(), QStringLiteral("Tralo Updates"));
    // With an update pending, the warning image shows, not the OK one; check and options buttons
    // stay hidden.
    QVERIFY(Frm.imgWarning->isVisibleTo(&Frm));
    QVERIFY(!Frm.imgOK->isVisibleTo(&Frm));
    QVERIFY(Frm.btnInstall->isEnabled());
    QVERIFY(!Frm.btnCheck->isVisibleTo(&Frm));
    QVERIFY(!Frm.btnOptions->isVisibleTo(&Frm));

    // Category open, product closed; the first row is current.
    QAbstractItemModel *M = Frm.tvUpdates->model();
    // A single top-level row, the category.
    QCOMPARE(M->rowCount(), 1);
    const QModelIndex Category = M->index(0, 0);
    QCOMPARE(Category.data().toString(), QStringLiteral("Tralo Kalkulation"));
    QVERIFY(Frm.tvUpdates->isExpanded(Category));
    QCOMPARE(Frm.tvUpdates->currentIndex(), Category);
    // The window opens the category again after a collapse; QTRY waits for that.
    Frm.tvUpdates->collapse(Category);
    QTRY_VERIFY(Frm.tvUpdates->isExpanded(Category));
    const QModelIndex Product = M->index(0, 0, Category);
    // The product row shows "Update" because one of its modules has one.
    QCOMPARE(M->index(0, 1, Category).data().toString(), QStringLiteral("Update"));
    QVERIFY(!Frm.tvUpdates->isExpanded(Product));
    Frm.tvUpdates->expand(Product);
    QCOMPARE(M->rowCount(Product), 2);
    QCOMPARE(M->index(0, 1, Product).data().toString(), QStringLiteral("Update"));
    // Module 12 is current, so its state column is empty.
    QCOMPARE(M->index(1, 1, Product).data().toString(), QString());

    // The status panel follows the current row: for module 12 it shows the current build, for
    // module 11 the old and new builds (10 and 20).
    Frm.tvUpdates->setCurrentIndex(M->index(1, 0, Product));
    QCOMPARE(Frm.StatusPanel[0]->text(), QStringLiteral("Version ist aktuell (8)"));
    Frm.tvUpdates->setCurrentIndex(M->index(0, 0, Product));
    QCOMPARE(Frm.StatusPanel[0]->text(), QStringLiteral("Programm von 10 auf 20"));
    TraloTest::Keep(&Frm, QStringLiteral("updater-main"));

    // Reinstalling the current module 12 flags it, which raises the update count from 1 to 2 and
    // keeps Install enabled.
    Frm.tvUpdates->setCurrentIndex(M->index(1, 0, Product));
    QVERIFY(Frm.Controller().CanReinstallCurrent());
    QCOMPARE(Frm.acReinstall->text(), QStringLiteral("Diese Modul erneut installieren"));
    Frm.acReinstall->trigger();
    QCOMPARE(M->index(1, 1, Product).data().toString(), QStringLiteral("Update"));
    QCOMPARE(Frm.Controller().UpdateCount(), 2);
    QVERIFY(Frm.btnInstall->isEnabled());

    // The install runs inside the click, so rows and status can be checked right after it returns.
    QTest::mouseClick(Frm.btnInstall, Qt::LeftButton);
    QCOMPARE(M->index(0, 1, Product).data().toString(), QStringLiteral("Erfolgreich"));
    QCOMPARE(M->index(1, 1, Product).data().toString(), QStringLiteral("Erfolgreich"));
    QCOMPARE(Frm.laStatus->text(), QStringLiteral("             Alle Updates wurden erfolgreich installiert"));
    QVERIFY(Frm.imgOK->isVisibleTo(&Frm));
    QVERIFY(!Frm.btnInstall->isEnabled());
    // The summary is the only message during the whole run.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Alle Updates wurden erfolgreich installiert"));
    QVERIFY(Frm.isVisible()); // no "start": the window stays
  }

  // Build 5 is installed and the service offers a genuine build 3. The row
  // says so; "Diese Modul erneut installieren" from the row's context menu
  // asks first, Return keeps "Nein" (nothing is flagged or fetched), and
  // only "Ja" flags the row, which "Installieren" then installs.
  void reinstallOfOlderBuildAsks()
  {
    TInstallation Inst(QStringLiteral("frm-older"));
    const QString P = Id(1), M = Id(11);
    {
      TTraloInstallationXML Reg(Inst.Target);
      Reg.RegisterProduct(P);
      Reg.RegisterModule(M, 5);
    }
    const QString Zip = TraloTest::SandboxFolder(QStringLiteral("frm")) + QStringLiteral("/build3.zip");
    QVERIFY(MakeZip(Zip, {{QStringLiteral("programm.txt"), QByteArray("Build 3")}}));
    // Build 3 is properly signed; it is refused as an update only because it is older than 5.
    QVERIFY(SignArchive(Zip, M, 3));
    QVERIFY(FWeb->SetPlan(QJsonObject{{"catalogue", Catalogue(Product(P, "Kalkulation 4", {M}), {M + "|3|Programm"})},
                                      {"modules", QJsonObject{{M, QJsonObject{{"file", Zip}}}}}}));
    // Baseline of module downloads; declining or accepting the question must not add any before
    // Install.
    const int Fetched = ModuleRequests(*FWeb);
    TbfwRecordingMessageHandler Messages;
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Frm));
    // An older build is no update, so the check reports everything current and Install stays
    // disabled.
    QTRY_COMPARE_WITH_TIMEOUT(Frm.laStatus->text(), QStringLiteral("             Alle Ihre Produkte sind auf dem aktuellen Stand"), 30000);
    QVERIFY(!Frm.btnInstall->isEnabled());
    QAbstractItemModel *Model = Frm.tvUpdates->model();
    const QModelIndex Product = Model->index(0, 0);
    Frm.tvUpdates->expand(Product);
    const QModelIndex Row = Model->index(0, 0, Product);
    QCOMPARE(Row.data().toString(), QStringLiteral("Programm"));

    // A right click on the row makes it current and opens the menu; a click
    // on the entry chooses it.
    const auto ChooseReinstall = [&] {
      QWidget *Viewport = Frm.tvUpdates->viewport();
      const QPoint At = Frm.tvUpdates->visualRect(Row).center();
      // The right click makes the row current; QTest's click delivers no context menu event, so
      // one is sent by hand at the same point.
      QTest::mouseClick(Viewport, Qt::RightButton, {}, At);
      QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, Viewport->mapToGlobal(At));
      QApplication::sendEvent(Viewport, &Menu);
      QTRY_VERIFY(Frm.pmTree->isVisible());
      QVERIFY(Frm.acReinstall->isEnabled());
      // Clicks the middle of the menu entry, as a user would.
      QTest::mouseClick(Frm.pmTree, Qt::LeftButton, {}, Frm.pmTree->actionGeometry(Frm.acReinstall).center());
    };
    const QString Question = QStringLiteral("Build 3 ersetzt den installierten Build 5. Wollen Sie Programm wirklich "
                                            "auf diesen älteren Build zurücksetzen?");
    {
      // Return alone answers the question with its default, "Nein".
      TTaskDialogKeys Keys({Qt::Key_Return});
      ChooseReinstall();
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{Question});
    }
    // Declining leaves the row current, explains the older build in the panel, and flags nothing.
    QCOMPARE(Frm.tvUpdates->currentIndex(), Row);
    QCOMPARE(Frm.StatusPanel[0]->text(), QStringLiteral("Programm: installiert ist Build 5, angeboten wird der ältere Build 3"));
    QCOMPARE(Model->index(0, 1, Product).data().toString(), QString());
    QVERIFY(!Frm.btnInstall->isEnabled());

    {
      // Tab moves the focus off the default button, so Return answers "Ja".
      TTaskDialogKeys Keys({Qt::Key_Tab, Qt::Key_Return});
      ChooseReinstall();
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{Question});
    }
    QCOMPARE(Model->index(0, 1, Product).data().toString(), QStringLiteral("Update"));
    QVERIFY(Frm.btnInstall->isEnabled());
    // Flagging the row fetched nothing; the download happens only with Install.
    QCOMPARE(ModuleRequests(*FWeb), Fetched);
    QTest::mouseClick(Frm.btnInstall, Qt::LeftButton);
    QCOMPARE(Model->index(0, 1, Product).data().toString(), QStringLiteral("Erfolgreich"));
    // The older build is really unpacked and registered: the file holds "Build 3" and the
    // installed build is 3.
    QCOMPARE(TraloTest::ReadFile(Inst.Target + QStringLiteral("/programm.txt")), QByteArray("Build 3"));
    QCOMPARE(Frm.Controller().InstallationXML().GetModuleBuildInstalled(M), 3);
    QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Alle Updates wurden erfolgreich installiert"));
  }

  // A failed module: the download error and the summary are real message
  // boxes, and Return closes each of them; the window stays.
  void summaryClosesOnReturn()
  {
    TInstallation Inst(QStringLiteral("frm-return"));
    Register(Inst);
    // Both modules fail with "500", but only module 11 is downloaded, so the summary reports one
    // error.
    Plan(*FWeb, FZip, QStringLiteral("500"));
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    QTRY_VERIFY_WITH_TIMEOUT(Frm.btnInstall->isEnabled(), 30000);

    TTaskDialogKeys Keys({Qt::Key_Return});
    // Two dialogs are expected, the download error and then the summary, each closed with Return.
    Keys.Dialogs = 2;
    QTest::mouseClick(Frm.btnInstall, Qt::LeftButton);
    QCOMPARE(Keys.Count, 2);
    QVERIFY2(Keys.Closed, "Return left a message open");
    QCOMPARE(Keys.Contents.size(), 2);
    QCOMPARE(Keys.Contents.last(), QStringLiteral("Beim Update sind 1 Fehler aufgetreten"));
    // No modal dialog is left open after the install.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Frm.laStatus->text(), QStringLiteral("             Beim Update sind 1 Fehler aufgetreten"));
    QVERIFY(Frm.isVisible());
  }

  // A module refused for its signature keeps the reason on its row.
  void refusedSignatureOnItsRow()
  {
    TInstallation Inst(QStringLiteral("frm-unsigned"));
    Register(Inst);
    const QString Unsigned = TraloTest::SandboxFolder(QStringLiteral("frm")) + QStringLiteral("/unsigned.zip");
    QVERIFY(MakeZip(Unsigned, {{QStringLiteral("programm.txt"), QByteArray("fremd")}}));
    // ASigned false: the plan serves no signature file for either module.
    Plan(*FWeb, Unsigned, QString(), false);
    TbfwRecordingMessageHandler Messages;
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    QTRY_VERIFY_WITH_TIMEOUT(Frm.btnInstall->isEnabled(), 30000);
    QTest::mouseClick(Frm.btnInstall, Qt::LeftButton);

    const QString Reason = QStringLiteral("Das Update Programm ist nicht signiert oder die Signatur ist ungültig.");
    QAbstractItemModel *M = Frm.tvUpdates->model();
    // The product sits under the category at the top.
    const QModelIndex Product = M->index(0, 0, M->index(0, 0));
    QCOMPARE(M->index(0, 0, Product).data().toString(), QStringLiteral("Programm"));
    // The refusal marks the row "Fehler" and keeps the reason both in column 2 and in the row's
    // tooltip.
    QCOMPARE(M->index(0, 1, Product).data().toString(), QStringLiteral("Fehler"));
    QCOMPARE(M->index(0, 2, Product).data().toString(), Reason);
    QCOMPARE(M->index(0, 0, Product).data(Qt::ToolTipRole).toString(), Reason);
    // Module 12 was never installed, so it carries no reason.
    QCOMPARE(M->index(1, 2, Product).data().toString(), QString());
    // The first message is the reason itself, before the summary.
    QCOMPARE(Messages.Questions.first().Content, Reason);
    // The refused archive is not unpacked into the target.
    QVERIFY(!QFile::exists(Inst.Target + QStringLiteral("/programm.txt")));
    TraloTest::Keep(&Frm, QStringLiteral("updater-unsigned"));
  }

  void optionsPage()
  {
    TInstallation Inst(QStringLiteral("frm-options"));
    Register(Inst);
    Plan(*FWeb, FZip);
    // The edition setting is read at start and sent with the check.
    WriteSetting(QStringLiteral("edition"), QStringLiteral("ALT"));
    TFrmMain Frm(Inst.Environment());
    Frm.show();
    // Wait until the check is done: Close enabled and the one update counted.
    QTRY_VERIFY_WITH_TIMEOUT(Frm.btnClose->isEnabled() && Frm.Controller().UpdateCount() == 1, 30000);
    // Baseline of service requests; Cancel must not add one, Save exactly one.
    const int Before = FWeb->Requests().size();
    QCOMPARE(FWeb->Requests().last().Path, QStringLiteral("/traloupdates?&edition=ALT"));

    Frm.acOptions->trigger();
    QVERIFY(Frm.OptionsVisible());
    QCOMPARE(Frm.edEdition->text(), QStringLiteral("ALT"));
    Frm.edEdition->clear();
    QTest::keyClicks(Frm.edEdition, QStringLiteral("spez-9b"));
    // The edition field turns the typed text to upper case.
    QCOMPARE(Frm.edEdition->text(), QStringLiteral("SPEZ-9B"));
    TraloTest::Keep(&Frm, QStringLiteral("updater-options"));
    // Cancel hides the page and keeps "ALT", without a new check.
    QTest::mouseClick(Frm.btnCancel, Qt::LeftButton);
    QVERIFY(!Frm.OptionsVisible());
    QCOMPARE(Frm.Controller().Edition(), QStringLiteral("ALT"));
    QCOMPARE(FWeb->Requests().size(), Before);

    Frm.acOptions->trigger();
    Frm.edEdition->clear();
    QTest::keyClicks(Frm.edEdition, QStringLiteral("spez-9b"));
    // Save keeps "SPEZ-9B" and runs the check again, which sends the new edition.
    QTest::mouseClick(Frm.btnSave, Qt::LeftButton);
    QVERIFY(!Frm.OptionsVisible());
    QCOMPARE(Frm.Controller().Edition(), QStringLiteral("SPEZ-9B"));
    QTRY_COMPARE(FWeb->Requests().size(), Before + 1);
    QCOMPARE(FWeb->Requests().last().Path, QStringLiteral("/traloupdates?&edition=SPEZ-9B"));
  }

  // The download dialog shows the module's title and the amounts while the
  // body comes, and hears no more once it is closed.
  void downloadDialog()
  {
    const QString Big = TraloTest::SandboxFolder(QStringLiteral("frm")) + QStringLiteral("/big.zip");
    // A 300 KiB entry gives a body large enough for several progress calls.
    QByteArray Data(300 * 1024, Qt::Uninitialized);
    for (int i = 0; i < Data.size(); ++i)
      Data[i] = char((i * 7919) % 251);
    QVERIFY(MakeZip(Big, {{QStringLiteral("gross.bin"), Data}}));
    // "slow" spreads the body out, so OnProgress fires while the dialog is still open.
    FWeb->SetPlan(QJsonObject{{"modules", QJsonObject{{Id(11), QJsonObject{{"file", Big}, {"fail", "slow"}}}}}});
    THTTPConnection Con(PlainServer(*FWeb));
    const QString Out = TraloTest::NewSandboxFile(QStringLiteral("frm"), QStringLiteral("big-out.zip"));
    // The output file exists, empty, before the download.
    QVERIFY(TraloTest::WriteFile(Out, QByteArray()));
    QString Title, Amounts, Caption;
    int Shown = -1;
    // Connected before the dialog: each call sees what the one before showed.
    const auto Conn = connect(&bfwInternet(), &TbfwInternet::OnProgress, this, [&] {
      // Reads the labels only while the download dialog is the active modal widget.
      if (auto *Dlg = qobject_cast<TDlgHTTPDownload *>(QApplication::activeModalWidget())) {
        Title = Dlg->laTitle->text();
        Amounts = Dlg->laKb->text();
        Caption = Dlg->windowTitle();
        Shown = Dlg->progress->value();
      }
    });
    // Execute is modal and returns 0 only after the whole body has arrived.
    QCOMPARE(TDlgHTTPDownload::Execute(Con, Id(11), QString(), QStringLiteral("Grosses Modul"), Out), 0);
    disconnect(Conn);
    QCOMPARE(TraloTest::ReadFile(Out), TraloTest::ReadFile(Big));
    QCOMPARE(Title, QStringLiteral("Grosses Modul"));
    QCOMPARE(Caption, QStringLiteral("Modul herunterladen..."));
    // The total is the archive's size in whole kb by integer division, e.g. 307300 bytes gives
    // "300 kb".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ kb / %1 kb \\(.*\\)$").arg(QFileInfo(Big).size() / 1024))
                 .match(Amounts)
                 .hasMatch(),
             qPrintable(Amounts));
    // The bar's last value lies between 0 and 100.
    QVERIFY(Shown >= 0 && Shown <= 100);
    QVERIFY(!QApplication::activeModalWidget());
  }

  // The window stays while it installs; with "start" it closes after the
  // summary and runs that program: as the user who called pkexec when the
  // updater runs as root, never as root, and then in that user's own
  // environment, not in root's (here the tests' private HOME and XDG
  // folders stand for root's).
  void closingAndStart()
  {
    const bool Root = ::geteuid() == 0;
    // World-writable, so the script can still write its files when it runs as "nobody".
    QTemporaryDir Shared(QStringLiteral("/tmp/tralo-start-XXXXXX"));
    QVERIFY(Shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(Shared.path()).constData(), 0777) == 0);
    const QString Marker = Shared.path() + QStringLiteral("/started.txt");
    // The script name holds a space, so it must reach the shell as one argument.
    const QString Script = Shared.path() + QStringLiteral("/Tralo Start.sh");
    const QString Env = Shared.path() + QStringLiteral("/environment.txt");
    // The uid is written last, so the marker's final line means env and pwd are already written.
    QVERIFY(TraloTest::WriteFile(Script, "#!/bin/sh\nenv > '" + Env.toUtf8() + "'\npwd >> '" + Env.toUtf8() +
                                             "'\nid -u > '" + Marker.toUtf8() + "'\n"));
    const QByteArray Lang = qgetenv("LANG");
    // DISPLAY and LANG must reach the started program; the guard restores both on every exit path.
    qputenv("DISPLAY", ":73");
    qputenv("LANG", "de_CH.UTF-8");
    const auto Restore = qScopeGuard([&Lang] {
      qunsetenv("DISPLAY");
      if (Lang.isEmpty())
        qunsetenv("LANG");
      else
        qputenv("LANG", Lang);
    });
    QVERIFY(::chmod(QFile::encodeName(Script).constData(), 0755) == 0);
    const uint Nobody = 65534;
    // As root, PKEXEC_UID names the user who called pkexec; here that is "nobody".
    if (Root)
      qputenv("PKEXEC_UID", QByteArray::number(Nobody));
    // The program to start is handed over in quotes because of the space in its name.
    TInstallation Inst(QStringLiteral("frm-close"), {QStringLiteral("/start=\"") + Script + QLatin1Char('"')});
    Register(Inst);
    // "stall" keeps the download running while close is attempted, then it ends as one error.
    Plan(*FWeb, FZip, QStringLiteral("stall"));
    TbfwRecordingMessageHandler Messages;
    // With WA_DeleteOnClose the window deletes itself once it really closes, and the QPointer
    // turns null.
    QPointer<TFrmMain> Frm(new TFrmMain(Inst.Environment()));
    Frm->setAttribute(Qt::WA_DeleteOnClose);
    Frm->show();
    QTRY_VERIFY_WITH_TIMEOUT(Frm->btnInstall->isEnabled(), 30000);

    bool Refused = false;
    // Tries to close on the first progress call; Refused holds only if close returned false and
    // the window stayed visible.
    const auto Conn = connect(&bfwInternet(), &TbfwInternet::OnProgress, this, [&] {
      if (!Refused)
        Refused = !Frm->close() && Frm->isVisible();
    });
    QTest::mouseClick(Frm->btnInstall, Qt::LeftButton);
    disconnect(Conn);
    QVERIFY(Refused);
    QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Beim Update sind 1 Fehler aufgetreten"));
    // Nothing is started during the install.
    QVERIFY(!QFile::exists(Marker));
    QTRY_VERIFY_WITH_TIMEOUT(Frm.isNull(), 30000);
    // The marker ends with a newline once id has finished writing.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Marker) && TraloTest::ReadFile(Marker).endsWith('\n'), 30000);
    // As root the program runs as nobody (65534), otherwise as the test's own user.
    QCOMPARE(TraloTest::ReadFile(Marker).trimmed().toUInt(), Root ? Nobody : uint(::getuid()));
    // The scope guard does not restore this variable, so it is cleared here.
    qunsetenv("PKEXEC_UID");
    QMap<QString, QString> Seen;
    const QStringList Lines = QString::fromUtf8(TraloTest::ReadFile(Env)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each line splits at its first '=', so values may themselves contain '='.
    for (const QString &Line : Lines)
      Seen.insert(Line.section(QLatin1Char('='), 0, 0), Line.section(QLatin1Char('='), 1));
    QCOMPARE(Seen.value(QStringLiteral("DISPLAY")), QStringLiteral(":73"));
    QCOMPARE(Seen.value(QStringLiteral("LANG")), QStringLiteral("de_CH.UTF-8"));
    if (Root) {
      // The environment is nobody's: its home, names, and the working folder "/" because that home
      // does not exist.
      QCOMPARE(Seen.value(QStringLiteral("HOME")), QStringLiteral("/nonexistent"));
      QCOMPARE(Seen.value(QStringLiteral("USER")), QStringLiteral("nobody"));
      QCOMPARE(Seen.value(QStringLiteral("LOGNAME")), QStringLiteral("nobody"));
      QCOMPARE(Lines.last(), QStringLiteral("/")); // the home does not exist
      for (const char *Var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                              "XDG_CONFIG_DIRS", "TMPDIR", "PKEXEC_UID"})
        QVERIFY2(!Seen.contains(QString::fromLatin1(Var)), Var);
      // Only the user's own runtime folder, where the system made one.
      QVERIFY(Seen.value(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/65534")) ==
              QStringLiteral("/run/user/65534"));
    } else {
      // Without root the program keeps the test's own HOME.
      QCOMPARE(Seen.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME"));
    }
  }
};

TRALO_TEST(FrmMain)
#include "tst_FrmMain.moc"
