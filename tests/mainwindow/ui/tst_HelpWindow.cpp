// F1 in the real main window, offscreen, with the help the build puts
// beside the program: each page of the window opens its own help page, the
// preview over a page opens the preview's, and a dialog in front opens the
// page of what it shows. The pages are caught where the help hands them to
// the desktop.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "framework/ubfwHTMLHelp.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "mainwindow/ui/uOptionsFrames.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

using namespace OfferteTest;

class HelpWindow : public QObject
{
  Q_OBJECT

  std::unique_ptr<TbfwHTMLHelp> FHelp;
  QStringList FOpened;
  QPointer<TChldOfferteUH> W;

  // The file names of the pages opened since the last call.
  QStringList Opened()
  {
    QStringList Names;
    for (const QString &Page : std::as_const(FOpened))
      Names << QFileInfo(Page).fileName();
    FOpened.clear();
    return Names;
  }

  // Offscreen windows report no activation of their own, so
  // qWaitForWindowActive only waits for the exposure; F1 needs the window to
  // be the active one, which a modal dialog becomes a little later.
  bool PressF1(QWidget *AWindow)
  {
    AWindow->activateWindow();
    if (!QTest::qWaitFor([AWindow] { return AWindow->isActiveWindow(); }, 5000))
      return false;
    QTest::keyClick(AWindow, Qt::Key_F1);
    return true;
  }

  // The fixture's quote 12 open in a window started on a new database.
  bool OpenQuote(const QString &AName)
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("help-window"), AName);
    if (File.isEmpty())
      return false;
    W = StartWindow(File);
    return QTest::qWaitFor([this] { return W->Controller().OpenState() == osDB; }, 20000) &&
           W->Session().OpenQuote(12) == 0;
  }

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
    // The help folder and the resource file beside the program, as the
    // build puts them there.
    const QString Program = TbfwWindows::GetMyFilename();
    QVERIFY(TraloTest::CopyFolder(TraloTest::Path(TRALO_CALCULATION_HELP), Program + QStringLiteral("-ch-de")));
    QFile::remove(Program + QStringLiteral(".qres"));
    QVERIFY(QFile::copy(TraloTest::Path(TRALO_CALCULATION_QRES), Program + QStringLiteral(".qres")));
    RegisterRVFunctionItem();
    RegisterPrintSystemWindows();
    RegisterOptionsFrames();
    FHelp = std::make_unique<TbfwHTMLHelp>();
    FHelp->Load(2055);
    THTMLHelp::SetDocumentOpener([this](const QString &APage) {
      FOpened << APage;
      return true;
    });
  }
  void cleanupTestCase()
  {
    THTMLHelp::SetDocumentOpener({});
    FHelp.reset();
  }
  void cleanup()
  {
    if (W) {
      W->Controller().SetModifications(0);
      W->close();
      delete W;
    }
    SetArguments({});
    FOpened.clear();
  }

  // Every page of the window opens a page of its own, inside the help
  // folder beside the program.
  void F1OpensThePageShown()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(OpenQuote(QStringLiteral("seiten.qldb")));
    const QList<QPair<int, QString>> Pages{{pgiKalkulationen, QStringLiteral("objekte.html")},
                                           {pgiKunden, QStringLiteral("kunden.html")},
                                           {pgiAllgemein, QStringLiteral("kalkulation.html")},
                                           {pgiRaumdaten, QStringLiteral("raumbuch.html")},
                                           {pgiLeistungsverzeichnis, QStringLiteral("leistungsverzeichnis.html")},
                                           {pgiUnterlagen, QStringLiteral("dokumente.html")},
                                           {pgiSdBodenbelag, QStringLiteral("bodenbelaege.html")},
                                           {pgiSdTaetigkeiten, QStringLiteral("taetigkeiten.html")},
                                           {pgiSdDisposition, QStringLiteral("dispositionsplaene.html")},
                                           {pgiSdReinigungsgruppen, QStringLiteral("reinigungsgruppen.html")},
                                           {pgiRessourcen, QStringLiteral("ressourcen.html")},
                                           {pgiLeer, QStringLiteral("start.html")}};
    QStringList Expected, Seen;
    for (const auto &[Page, File] : Pages) {
      W->Controller().SwitchView(Page);
      QCOMPARE(W->Controller().ActivePage(), Page);
      QVERIFY(PressF1(W));
      Expected << File;
      Seen << Opened();
    }
    QCOMPARE(Seen, Expected);
    QCOMPARE(QSet<QString>(Seen.cbegin(), Seen.cend()).size(), Seen.size());
    // The ribbon's help button asks for the same page.
    W->Controller().SwitchView(pgiRaumdaten);
    W->rbMain->HelpButton()->click();
    QCOMPARE(Opened(), QStringList{QStringLiteral("raumbuch.html")});
    // Every page lies in the help beside the program.
    W->Controller().SwitchView(pgiKunden);
    QVERIFY(PressF1(W));
    QCOMPARE(FOpened.size(), 1);
    QCOMPARE(QFileInfo(FOpened.first()).path(), QFileInfo(TbfwWindows::GetMyFilename() + QStringLiteral("-ch-de"))
                                                    .absoluteFilePath());
    QVERIFY(Messages.Questions.isEmpty());
  }

  // What lies in front answers F1: the preview over a page, then the page
  // again; the settings dialog with the page it shows.
  void F1OpensWhatIsInFront()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(OpenQuote(QStringLiteral("vorne.qldb")));
    W->Controller().SwitchView(pgiSdDisposition);
    W->Controller().Commands().Click(QStringLiteral("mbSeitenansicht"));
    TbfwPrintPreview *Preview = W->ReportRunner()->GetPrintPreview();
    QTRY_VERIFY(Preview->Active());
    QVERIFY(PressF1(W));
    QCOMPARE(Opened(), QStringList{QStringLiteral("seitenansicht.html")});
    Preview->ClosePreview();
    QVERIFY(PressF1(W));
    QCOMPARE(Opened(), QStringList{QStringLiteral("dispositionsplaene.html")});

    bool Shown = false, Pressed = false;
    QTimer Driver;
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<TbfwOptionsDialog *>(QApplication::activeModalWidget());
      if (!D || Shown)
        return;
      Shown = true;
      Driver.stop();
      Pressed = PressF1(D);
      D->tlCat->setCurrentItem(
          D->tlCat->findItems(QStringLiteral("Zugriffsschutz"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
      Pressed = PressF1(D) && Pressed;
      // Closed whatever happened, so that a failure cannot hang the run.
      D->btnAbbrechen->click();
    });
    Driver.start(20);
    W->Controller().Commands().Click(QStringLiteral("mbOptionen"));
    QVERIFY(Shown);
    QVERIFY(Pressed);
    QCOMPARE(Opened(), (QStringList{QStringLiteral("einstellungen-raumbuch.html"),
                                    QStringLiteral("einstellungen-zugriffsschutz.html")}));
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }
};

TRALO_TEST(HelpWindow)
#include "tst_HelpWindow.moc"
