// The ribbon of the real window, offscreen, with quote 12 open: what the
// tabs "Extras" and "Start" (on the page "Objekte") show either works or
// looks disabled, and what the program does not offer is not shown.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "platform/widgets/wdgRibbon.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

using namespace OfferteTest;

namespace {

TRibbonTab *Tab(TChldOfferteUH *AWindow, const char *AName)
{
  return AWindow->findChild<TRibbonTab *>(QString::fromLatin1(AName));
}

// The ribbon buttons and menu entries that show the command AName.
int Shown(TChldOfferteUH *AWindow, const QString &AName)
{
  int Count = 0;
  for (TRibbonTab *T : AWindow->rbMain->Tabs())
    for (TRibbonGroup *G : T->Groups())
      for (QToolButton *B : G->Buttons()) {
        if (B->defaultAction() && B->defaultAction()->objectName() == AName && !B->isHidden())
          ++Count;
        if (QMenu *M = B->menu())
          for (QAction *A : M->actions())
            if (A->objectName() == AName && A->isVisible())
              ++Count;
      }
  return Count;
}

QToolButton *Button(TChldOfferteUH *AWindow, const QString &AName)
{
  for (TRibbonTab *T : AWindow->rbMain->Tabs())
    for (TRibbonGroup *G : T->Groups())
      for (QToolButton *B : G->Buttons())
        if (B->defaultAction() && B->defaultAction()->objectName() == AName)
          return B;
  return nullptr;
}

// The darkest pixel of a picture: the caption's colour on a light skin.
int Darkest(const QImage &AImage)
{
  int Result = 255;
  for (int Y = 0; Y < AImage.height(); ++Y)
    for (int X = 0; X < AImage.width(); ++X)
      Result = std::min(Result, qGray(AImage.pixel(X, Y)));
  return Result;
}

} // namespace

class RibbonCommandsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> FWindow;
  QString FFile;

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
    FFile = QuoteTest::NewQuoteDatabase(QStringLiteral("ribbon-commands"), QStringLiteral("ribbon.qldb"));
    QVERIFY(!FFile.isEmpty());
    FWindow = StartWindow(FFile);
    QTRY_COMPARE(FWindow->Controller().OpenState(), osDB);
    QCOMPARE(FWindow->Session().OpenQuote(12), 0);
  }

  void cleanupTestCase()
  {
    if (FWindow) {
      FWindow->close();
      QTRY_VERIFY(FWindow.isNull());
    }
    SetArguments({});
  }

  // Commands without any work behind them are not shown at all; the
  // "Ausschreibung" group goes with them.
  void NotOffered_data()
  {
    QTest::addColumn<QString>("command");
    for (const char *Name : {"mbImport", "mbExportXML", "mbAusschreibungPub", "mbAusschreibungEinlesen",
                             "mbAusschreibungEinstellungen", "mnVorlageVeroeffentlichen", "mbBeratungEinlesen",
                             "mbBeratungBeantworten"})
      QTest::newRow(Name) << QString::fromLatin1(Name);
  }
  void NotOffered()
  {
    QFETCH(QString, command);
    QCOMPARE(Shown(FWindow, command), 0);
    for (TRibbonGroup *G : Tab(FWindow, "rbMainExtras")->Groups())
      QVERIFY(G->Caption() != QLatin1String("Ausschreibung"));
  }

  // "Exportieren" and its entries do what they say: the workbook asks for
  // its file, "Tralo Kalkulation" opens the transfer wizard.
  void ExportsWork_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Exportieren") << "mbKalkulationExportieren" << "DlgSaveFile";
    QTest::newRow("Excel-Arbeitsmappe") << "mbExportExcel" << "DlgSaveFile";
    QTest::newRow("Tralo Kalkulation") << "mbExportTraloKalkulation" << "DlgTransfer";
  }
  void ExportsWork()
  {
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    TbfwRecordingMessageHandler Messages;
    FWindow->rbMain->SetActiveTab(Tab(FWindow, "rbMainExtras"));
    QVERIFY(Shown(FWindow, command) > 0);
    QAction *A = FWindow->Action(command);
    QVERIFY(A->isEnabled());
    QString Seen;
    QTimer Poll;
    Poll.setInterval(20);
    connect(&Poll, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!D)
        return;
      Seen = D->objectName().isEmpty() ? QString::fromLatin1(D->metaObject()->className()) : D->objectName();
      D->reject();
    });
    Poll.start();
    A->trigger();
    QTRY_VERIFY(!Seen.isEmpty());
    Poll.stop();
    QCOMPARE(Seen, dialog);
    QVERIFY2(Messages.Questions.isEmpty(), qPrintable(Messages.Questions.value(0).Describe()));
  }

  // A command that cannot run looks so: "Kopieren" and "Einfügen" on the
  // page "Objekte", and on "Extras" what needs a quote while none is open.
  // The caption of a disabled button (these have no icon) is lighter than
  // that of an enabled one.
  void DisabledLooksDisabled_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("quote");
    QTest::newRow("Kopieren") << "mbEintragKopieren" << true;
    QTest::newRow("Einfügen") << "mbEintragEinfuegen" << true;
    QTest::newRow("Daten aus Vorlage übernehmen") << "mbDatenAusVorlageUebernehmen" << false;
    QTest::newRow("Daten exportieren") << "mbDatenExport" << false;
  }
  void DisabledLooksDisabled()
  {
    QFETCH(QString, command);
    QFETCH(bool, quote);
    if (!quote)
      FWindow->Session().CloseQuote(true);
    else if (FWindow->Controller().OpenState() != osKalkulation)
      QCOMPARE(FWindow->Session().OpenQuote(12), 0);
    FWindow->Action(QStringLiteral("mbKalkulationen"))->trigger();
    QCOMPARE(FWindow->Controller().ActivePage(), int(pgiKalkulationen));
    QAction *A = FWindow->Action(command);
    QToolButton *B = Button(FWindow, command);
    QVERIFY(B);
    for (TRibbonTab *T : FWindow->rbMain->Tabs())
      if (T->isAncestorOf(B))
        FWindow->rbMain->SetActiveTab(T);
    QTRY_VERIFY(B->isVisible());
    QVERIFY(!A->isEnabled());
    QVERIFY(B->icon().isNull());
    const QImage Disabled = B->grab().toImage();
    // The same button enabled, for the comparison only.
    A->setEnabled(true);
    const QImage Enabled = B->grab().toImage();
    A->setEnabled(false);
    QVERIFY2(Darkest(Disabled) > Darkest(Enabled) + 40,
             qPrintable(QStringLiteral("%1 / %2").arg(Darkest(Disabled)).arg(Darkest(Enabled))));
    FWindow->Controller().UpdateActions();
  }
};

TRALO_TEST(RibbonCommandsWindow)
#include "tst_RibbonCommandsWindow.moc"
