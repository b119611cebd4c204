// The splash window (texts, fonts, where the labels stand, one window at a
// time) and the product-information dialog with its "Updates..." button.
// With TRALO_SCREENSHOT_DIR set, both are saved as pictures.
#include "TraloTest.h"

#include "framework/uTraloUpdates.h"
#include "framework/ui/ubfwSplash.h"
#include "framework/ui/ubfwmInfoDialog.h"
#include "tests/framework/UpdatesTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace UpdatesTest;

namespace {

// Only saves a picture. With no TRALO_SCREENSHOT_DIR it returns at once and checks nothing; the
// 100 ms wait gives the widget time to paint before the grab.
void Keep(QWidget *AWidget, const QString &AName)
{
  const QString Dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (Dir.isEmpty())
    return;
  QTest::qWait(100);
  QVERIFY(AWidget->grab().save(Dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

// Finds splash windows by the object name "bfwSplash" among all top-level widgets, so a stray
// window that Current() no longer points at is counted too.
QList<QWidget *> SplashWindows()
{
  QList<QWidget *> R;
  for (QWidget *W : QApplication::topLevelWidgets())
    if (W->objectName() == QLatin1String("bfwSplash"))
      R << W;
  return R;
}

} // namespace

class Splash : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Both initTestCase and cleanup call FillIdentity, so a version cleared by a Texts row does not
  // reach the next test.
  void initTestCase() { FillIdentity(); }

  void cleanup()
  {
    // Hides any splash a test left open, so the next test starts with none.
    TbfwSplash::HideSplash();
    FillIdentity();
  }

  void Texts_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("versionText");
    // Without a caption the name falls back to "Tralo Kalkulation" if there is a version, else to
    // "Tralo Software". Without a version the version label is empty.
    QTest::newRow("caption, version") << "Eigener Name" << true << "Eigener Name" << "Version 4.13";
    QTest::newRow("product name, version") << "" << true << "Tralo Kalkulation" << "Version 4.13";
    QTest::newRow("caption, no version") << "Eigener Name" << false << "Eigener Name" << "";
    QTest::newRow("no caption, no version") << "" << false << "Tralo Software" << "";
  }
  void Texts()
  {
    QFETCH(QString, caption);
    QFETCH(bool, version);
    QFETCH(QString, name);
    QFETCH(QString, versionText);
    // An empty TbfwApplicationInfoVersion is how a row removes the version; cleanup restores it.
    if (!version)
      bfwApplication().Info().Version = TbfwApplicationInfoVersion();
    TbfwSplash::ShowSplash(caption);
    TbfwSplash *S = TbfwSplash::Current();
    QVERIFY(S);
    QWidget *F = S->Form();
    QVERIFY(F->isVisible());
    QVERIFY(F->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(F->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(F->size(), QSize(400, 250));
    QCOMPARE(S->Image()->geometry(), QRect(0, 0, 400, 250));
    QCOMPARE(S->Image()->pixmap().size(), QSize(400, 250));
    // The whole frame, not just the client area, is centred on the primary screen's available
    // area.
    QCOMPARE(F->frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    struct
    {
      QLabel *Label;
      QString Text;
      int PointSize;
      int Top;
    } const Rows[] = {{S->NameLabel(), name, 13, 187}, {S->VersionLabel(), versionText, 7, 207}};
    for (const auto &R : Rows) {
      QCOMPARE(R.Label->text(), R.Text);
      QCOMPARE(R.Label->font().family(), QStringLiteral("Arial"));
      QCOMPARE(R.Label->font().pointSize(), R.PointSize);
      QCOMPARE(R.Label->palette().color(QPalette::WindowText), QColor(Qt::white));
      QCOMPARE(R.Label->y(), R.Top);
      // Both labels are right-aligned to x = 369 whatever their text: a label 200 wide starts at
      // 169.
      QCOMPARE(R.Label->x() + R.Label->width(), 369);
      QVERIFY(R.Label->isVisible());
    }
    // The texts fit on the picture and the name's full width shows.
    QVERIFY(S->NameLabel()->x() > 0);
    QVERIFY(S->NameLabel()->width() >= S->NameLabel()->sizeHint().width());
    // Only the product-name row with a version is saved, as splash.png.
    if (version && caption.isEmpty())
      Keep(F, QStringLiteral("splash"));
  }

  void TwiceGivesOneWindow()
  {
    TbfwSplash::ShowSplash(QStringLiteral("Erster"));
    // QPointer turns null once the first form is deleted, which shows that the second ShowSplash
    // replaced it instead of adding a window.
    QPointer<QWidget> First = TbfwSplash::Current()->Form();
    TbfwSplash::ShowSplash(QStringLiteral("Zweiter"));
    QVERIFY(First.isNull());
    QCOMPARE(SplashWindows().size(), 1);
    QCOMPARE(TbfwSplash::Current()->NameLabel()->text(), QStringLiteral("Zweiter"));
  }

  void HideSplash()
  {
    // Hiding when no splash is shown must be harmless, as is hiding twice at the end.
    TbfwSplash::HideSplash();
    TbfwSplash::ShowSplash(QString());
    QPointer<QWidget> F = TbfwSplash::Current()->Form();
    TbfwSplash::HideSplash();
    QVERIFY(!TbfwSplash::Current());
    QVERIFY(F.isNull());
    QVERIFY(SplashWindows().isEmpty());
    TbfwSplash::HideSplash();
  }

  void InfoTexts()
  {
    QVERIFY(UseProgramFolder(true));
    TbfwmInfoDialog D;
    QCOMPARE(D.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(D.laProdukt->text(), QStringLiteral("Tralo Kalkulation"));
    QCOMPARE(D.laHersteller->text(), QStringLiteral("Tralo Software AG"));
    QCOMPARE(D.laCopyright->text(), QStringLiteral("Copyright © Tralo Software AG"));
    QCOMPARE(D.laVersion->text(), QStringLiteral("Version 4.13.22.10122"));
    QVERIFY(!D.imgIcon->pixmap().isNull());
    QCOMPARE(D.btnUpdates->text(), QStringLiteral("Updates..."));
    D.show();
    Keep(&D, QStringLiteral("info-dialog"));
  }

  // "Updates..." is there only with the update program beside the program.
  void UpdatesButton_data()
  {
    QTest::addColumn<bool>("updater");
    QTest::newRow("with updater") << true;
    QTest::newRow("without updater") << false;
  }
  void UpdatesButton()
  {
    QFETCH(bool, updater);
    QVERIFY(UseProgramFolder(updater));
    TbfwmInfoDialog D;
    QCOMPARE(D.btnUpdates->isEnabled(), updater);
  }

  // Result 4 starts the updater at once with just "/start=".
  void UpdatesStartsTheUpdater()
  {
    QVERIFY(UseProgramFolder(true));
    // ShowProductInformation blocks in the modal dialog, so a zero-delay timer clicks the button
    // from inside that dialog's event loop.
    QTimer::singleShot(0, [] {
      auto *D = qobject_cast<TbfwmInfoDialog *>(QApplication::activeModalWidget());
      QVERIFY(D);
      D->btnUpdates->click();
    });
    QCOMPARE(ShowProductInformation(), TbfwmInfoDialog::mrUpdates);
    // QTRY_COMPARE keeps polling until the updater log shows one run, since the entry need not
    // exist immediately.
    QTRY_COMPARE(LoggedRuns(UpdaterLog()).size(), 1);
    QCOMPARE(LoggedRuns(UpdaterLog()).first(), QStringList{QStringLiteral("/start=") + ProgramFile()});
    // The updater started at once, so nothing is left pending for after the program closes.
    QVERIFY(!TTraloUpdates::StartAfterClosePending());
  }

  void OkStartsNothing()
  {
    QVERIFY(UseProgramFolder(true));
    QTimer::singleShot(0, [] {
      auto *D = qobject_cast<TbfwmInfoDialog *>(QApplication::activeModalWidget());
      QVERIFY(D);
      D->btnOK->click();
    });
    QCOMPARE(ShowProductInformation(), int(mrOk));
    // Waits 300 ms, and even then the updater log must not exist.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(UpdaterLog()));
  }
};

TRALO_TEST(Splash)
#include "tst_Splash.moc"
