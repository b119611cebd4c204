#include "TraloTest.h"

#include "framework/ui/uBaseChild.h"
#include "framework/ui/ubfwDialogWizard.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "framework/ui/ubfwWindowPlacement.h"
#include "platform/widgets/wdgIcons.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class TNoPlacement : public TbfwPlacementStore
{
public:
  QString RestoreWindow(QWidget *, const QString &) override { return {}; }
  void SaveWindow(QWidget *, const QString &, const QString &) override {}
};

// Writes the picture when TRALO_SCREENSHOT_DIR names a folder (the
// screenshot script sets it); always checks that something was drawn.
void Keep(const QImage &AImage, const QString &AName)
{
  QVERIFY(!AImage.isNull());
  QVERIFY(AImage.width() > 100 && AImage.height() > 60);
  const QString dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (!dir.isEmpty())
    QVERIFY(AImage.save(dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

} // namespace

// The windows a person should look at after changing the stand-ins.
class Screenshots : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void initTestCase()
  {
    bfwInstallSkinApplier();
    FOld = bfwSetPlacementStore(&FStore);
  }
  void cleanupTestCase()
  {
    bfwSetPlacementStore(FOld);
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  }

  void RibbonChildForm_data()
  {
    QTest::addColumn<QString>("skin");
    QTest::newRow("Standard") << "Standard";
    QTest::newRow("Nacht") << "Nacht";
    QTest::newRow("Lagune") << "Lagune";
  }
  void RibbonChildForm()
  {
    QFETCH(QString, skin);
    bfwStyleManager()->SetSkin(skin);
    TBaseChild f;
    f.setWindowTitle(QStringLiteral("Tralo Kalkulation"));
    auto *print = new QAction(wdgIcon(wiPrint), QStringLiteral("Drucken"), &f);
    auto *menu = new QMenu(&f);
    menu->addAction(QStringLiteral("Vorschau"));
    TRibbonGroup *docs = f.rbMainAllgemein->AddGroup(QStringLiteral("Dokumente"));
    docs->AddSplitButton(print, menu);
    docs->AddSmallButton(new QAction(wdgIcon(wiNew), QStringLiteral("Neu"), &f));
    docs->AddSmallButton(new QAction(wdgIcon(wiOpen), QStringLiteral("Öffnen"), &f));
    docs->AddSmallButton(new QAction(wdgIcon(wiOptions), QStringLiteral("Optionen"), &f));
    f.bmbAnsicht->AddLargeButton(new QAction(wdgIcon(wiInfo), QStringLiteral("Details"), &f));
    f.rbMain->AddTab(QStringLiteral("Berechnung"));
    TRibbonTab *ctx = f.rbMain->AddContextualTab(QStringLiteral("Raumbuch"));
    f.rbMain->SetTabVisible(ctx, true);
    f.rbMain->AddQuickAccess(f.mbSpeichern);
    auto *client = new QWidget(&f);
    auto *col = new QVBoxLayout(client);
    col->addWidget(new QLabel(QStringLiteral("Objekt: Schulhaus Matte, Reinigung Werktag"), client));
    col->addStretch(1);
    f.SetClientWidget(client);
    f.rsbStatus->showMessage(QStringLiteral("Bereit"));
    f.resize(760, 420);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Keep(f.grab().toImage(), QStringLiteral("childform-") + skin);
  }

  void TaskDialog()
  {
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    TbfwQuestion q = bfwBuildTaskQuestion(
        QStringLiteral("Die Offerte wurde geändert. Wollen Sie die Änderungen speichern?"),
        QStringLiteral("Objekt 4711\nGeändert: Reinigungsgruppe 3"), mtConfirmation,
        QStringLiteral("Wollen Sie die Änderungen speichern?"), mbnYes, 0, mbYesNoCancel | mbHelp, false);
    std::unique_ptr<TTaskDialog> d(TbfwTaskDialogHandler::CreateDialog(q, nullptr));
    d->DetailsButton()->click();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    Keep(d->grab().toImage(), QStringLiteral("taskdialog"));

    std::unique_ptr<TbfwCommandLinkDialog> links = CreateTaskDialog(QStringLiteral("Neue Offerte"),
                                                                    QStringLiteral("Wie soll die Offerte entstehen?"));
    links->AddButton(QStringLiteral("Leere Offerte"));
    links->AddButton(QStringLiteral("Aus einer Vorlage"));
    std::unique_ptr<TTaskDialog> l(TbfwTaskDialogHandler::CreateDialog(links->Question(), nullptr));
    l->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.get()));
    Keep(l->grab().toImage(), QStringLiteral("taskdialog-commandlinks"));
  }

  void Wizard()
  {
    bfwStyleManager()->SetSkin(QStringLiteral("Lagune"));
    TbfwDialogWizard w;
    w.stepWelcome->SetCaption(QStringLiteral("Willkommen"));
    w.stepWelcome->SetHint(QStringLiteral("Dieser Assistent legt ein neues Objekt an."));
    w.AddPage(QStringLiteral("Adresse"));
    w.GoToPage(w.stepWelcome);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Keep(w.grab().toImage(), QStringLiteral("wizard"));
  }

private:
  TNoPlacement FStore;
  TbfwPlacementStore *FOld = nullptr;
};

TRALO_TEST(Screenshots)
#include "tst_Screenshots.moc"
