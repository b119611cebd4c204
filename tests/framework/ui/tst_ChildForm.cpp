/*
 * Tests for ribbon child forms. Window placement goes through a replaceable TbfwPlacementStore,
 * and init/cleanup swap in an in-memory store for each test so the calls can be counted. The other
 * cases cover the close command, Execute loading a record before showing, the help button and F1
 * asking for the form's help context, and the ribbon's colour scheme following the global skin,
 * including while forms are created and deleted.
 */
#include "TraloTest.h"

#include "framework/ubfwMessages.h"
#include "framework/ui/uBaseChild.h"
#include "framework/ui/ubfwWindowPlacement.h"
#include "framework/ui/ubfwStyleManagerUI.h"

#include <QAction>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Keeps placements in memory, like the registry would.
class TMemoryStore : public TbfwPlacementStore
{
public:
  // Logs the call and applies a geometry only when this key was saved before; an unknown key
  // leaves the form as it is. It always returns an empty string, which is why each later save
  // shows nothing after the '|'.
  QString RestoreWindow(QWidget *AForm, const QString &AKey) override
  {
    Calls << QStringLiteral("restore ") + AKey;
    if (Saved.contains(AKey))
      AForm->setGeometry(Saved.value(AKey));
    return QString();
  }
  // Logs key and special data joined by '|', then records the form's current geometry, replacing
  // any earlier value under the same key.
  void SaveWindow(QWidget *AForm, const QString &AKey, const QString &ASpecialData) override
  {
    Calls << QStringLiteral("save ") + AKey + QLatin1Char('|') + ASpecialData;
    Saved.insert(AKey, AForm->geometry());
  }
  QStringList Calls;
  QMap<QString, QRect> Saved;
};

// Logs LoadRecord and SaveRecord calls. Log is dereferenced without a check, so it must be set
// before Execute or any save.
class TRecordChild : public TBaseChild
{
public:
  QStringList *Log = nullptr;
  void LoadRecord() override { *Log << QStringLiteral("load %1").arg(RecordID()); }
  bool SaveRecord() override
  {
    *Log << QStringLiteral("save");
    return true;
  }
};

} // namespace

class ChildForm : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  // Runs before every test function; the previous store is kept so cleanup can put it back.
  void init() { FOld = bfwSetPlacementStore(&FStore); }
  void cleanup()
  {
    bfwSetPlacementStore(FOld);
    // Resets Calls and Saved, so one test's placements never restore into the next.
    FStore = TMemoryStore();
  }

  void ShowRestoresAndDestroySaves()
  {
    auto *f = new TbfwRibbonChildForm;
    f->SetRegistryWindowName(QStringLiteral("Offerte"));
    f->show();
    // Showing the form restores once under the registry window name.
    QCOMPARE(FStore.Calls, QStringList{"restore Offerte"});
    f->setGeometry(120, 130, 640, 480);
    // The test keeps the geometry as read back from the form, not the requested numbers, and
    // compares the second window against that.
    const QRect moved = f->geometry();
    delete f;
    // Deleting the form saves it, with empty special data after the '|'.
    QCOMPARE(FStore.Calls.last(), QStringLiteral("save Offerte|"));

    // A second window of the same name comes back where the first one was.
    auto *g = new TbfwRibbonChildForm;
    g->SetRegistryWindowName(QStringLiteral("Offerte"));
    g->show();
    QCOMPARE(g->geometry(), moved);
    delete g;
  }

  // Without SetRegistryWindowName the object name is the key. Two shows give only one restore, and
  // the single delete gives one save.
  void EmptyNameUsesTheFormName()
  {
    auto *f = new TbfwChildForm;
    f->setObjectName(QStringLiteral("frmTest"));
    f->show();
    f->hide();
    f->show(); // a second show does not restore again
    delete f;
    QCOMPARE(FStore.Calls, (QStringList{"restore frmTest", "save frmTest|"}));
  }

  void CloseCommandFreesTheWindow()
  {
    // QPointer turns null once the form is destroyed, which is how the test sees that the close
    // command deleted it.
    QPointer<TbfwRibbonChildForm> f = new TbfwRibbonChildForm;
    f->show();
    QCOMPARE(f->rbMain->Tabs().first()->Caption(), QStringLiteral("Allgemein"));
    f->mnbSchliessen->trigger();
    // Polled, because the deletion may only happen later in the event loop.
    QTRY_VERIFY(f.isNull());
    QVERIFY(FStore.Calls.last().startsWith(QStringLiteral("save")));
  }

  void ExecuteLoadsThenShows()
  {
    QStringList log;
    auto *f = new TRecordChild;
    f->Log = &log;
    // Execute(17) is expected to set RecordID, call LoadRecord, and show the form.
    f->Execute(17);
    QCOMPARE(f->RecordID(), 17);
    QVERIFY(f->isVisible());
    // The save command runs SaveRecord, which logs after the earlier load entry.
    f->mbSpeichern->trigger();
    QCOMPARE(log, (QStringList{"load 17", "save"}));
    delete f;
  }

  // The ribbon's help button and F1 ask for the form's context, or for the
  // contents when the form has none.
  void HelpOpensTheFormContext_data()
  {
    QTest::addColumn<int>("context");
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("command");
    // A non-zero context asks for HELP_CONTEXT with that number; a context of 0 falls back to
    // HELP_CONTENTS.
    QTest::newRow("button, context") << 310 << false << int(HELP_CONTEXT);
    QTest::newRow("button, none") << 0 << false << int(HELP_CONTENTS);
    QTest::newRow("F1, context") << 310 << true << int(HELP_CONTEXT);
    QTest::newRow("F1, none") << 0 << true << int(HELP_CONTENTS);
  }
  void HelpOpensTheFormContext()
  {
    QFETCH(int, context);
    QFETCH(bool, key);
    QFETCH(int, command);
    QList<QPair<int, int>> got;
    // Replaces the help opener with a recorder of (command, context) pairs; returning true reports
    // the help as opened.
    bfwSetHelpOpener([&](int C, int D) {
      got << qMakePair(C, D);
      return true;
    });
    auto *f = new TbfwRibbonChildForm;
    f->SetHelpContext(context);
    // F1 needs an active window to reach the form; the button path works on a form that is never
    // shown.
    if (key) {
      f->show();
      f->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(f));
      QTest::keyClick(f, Qt::Key_F1);
    } else {
      f->rbMain->HelpButton()->click();
    }
    // Exactly one request is expected, so neither path may open help twice.
    QCOMPARE(got, (QList<QPair<int, int>>{{command, context}}));
    // Puts back an empty opener, because the lambda holds a reference to got, a local that goes
    // out of scope.
    bfwSetHelpOpener({});
    delete f;
  }

  void RibbonFollowsTheSkin_data()
  {
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("empty is Standard") << "" << "Standard";
    QTest::newRow("Nacht") << "Nacht" << "Nacht";
    QTest::newRow("unknown applied by name") << "Gibtsnicht" << "Gibtsnicht";
  }
  void RibbonFollowsTheSkin()
  {
    QFETCH(QString, skin);
    QFETCH(QString, scheme);
    // The skin applier is installed before the form exists; the skin is then changed on a form
    // that already exists.
    bfwInstallSkinApplier();
    auto *f = new TbfwRibbonChildForm;
    // An empty skin gives the Standard scheme, and an unknown skin name is passed on to the ribbon
    // as it is.
    bfwStyleManager()->SetSkin(skin);
    QCOMPARE(f->rbMain->ColorSchemeName(), scheme);
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    QCOMPARE(f->rbMain->ColorSchemeName(), QStringLiteral("Standard"));
    delete f;
  }

  void TwoSkinsLookDifferent()
  {
    bfwInstallSkinApplier();
    // Renders a 700x400 form under ASkin into an image; if TRALO_SCREENSHOT_DIR is set, the image
    // is also saved as a PNG named after the skin.
    auto grab = [](const QString &ASkin) {
      bfwStyleManager()->SetSkin(ASkin);
      auto *f = new TbfwRibbonChildForm;
      f->rsbStatus->showMessage(QStringLiteral("Bereit"));
      f->resize(700, 400);
      f->show();
      const QImage img = f->grab().toImage();
      if (!qEnvironmentVariableIsEmpty("TRALO_SCREENSHOT_DIR"))
        img.save(qEnvironmentVariable("TRALO_SCREENSHOT_DIR") + QStringLiteral("/childform-") + ASkin +
                 QStringLiteral(".png"));
      delete f;
      return img;
    };
    const QImage standard = grab(QStringLiteral("Standard"));
    const QImage nacht = grab(QStringLiteral("Nacht"));
    const QImage lagune = grab(QStringLiteral("Lagune"));
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    // Equal sizes make sure the inequality checks below come from colours, not from different
    // dimensions.
    QCOMPARE(standard.size(), nacht.size());
    QVERIFY(standard != nacht);
    QVERIFY(standard != lagune);
    QVERIFY(nacht != lagune);
    // The dark skin is darker overall, not just different in a few pixels.
    auto lightness = [](const QImage &I) {
      qint64 sum = 0;
      for (int y = 0; y < I.height(); y += 4)
        for (int x = 0; x < I.width(); x += 4)
          sum += qGray(I.pixel(x, y));
      return sum;
    };
    // Nacht must come in below two thirds of Standard's summed grey; the product is taken in
    // qint64 before dividing.
    QVERIFY(lightness(nacht) < lightness(standard) * 2 / 3);
  }

  void SkinChangesWhileFormsComeAndGo()
  {
    // The options dialog switches skins, the plain look included, while
    // windows are opened and closed; deleted hidden widgets must not linger
    // in the style caches.
    bfwInstallSkinApplier();
    const QStringList skins{QStringLiteral("Nacht"), QStringLiteral("Gibtsnicht"), QStringLiteral("Standard"),
                            QStringLiteral("Lagune")};
    // Twelve rounds cycle the four skins, each round with three switches at offsets i, i + 1 and i
    // + 2, so every skin follows every other.
    for (int i = 0; i < 12; ++i) {
      auto *hidden = new TbfwRibbonChildForm;
      auto *shown = new TbfwRibbonChildForm;
      shown->show();
      bfwStyleManager()->SetSkin(skins.at(i % skins.size()));
      bfwStyleManager()->SetSkin(skins.at((i + 1) % skins.size()));
      // The form that was never shown must end up with the same scheme as the shown one.
      QCOMPARE(hidden->rbMain->ColorSchemeName(), shown->rbMain->ColorSchemeName());
      delete hidden;
      delete shown;
      // This switch runs after both forms were deleted, so the style code meets widgets that no
      // longer exist.
      bfwStyleManager()->SetSkin(skins.at((i + 2) % skins.size()));
    }
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  }

private:
  // The same object serves every test and is reset in cleanup.
  TMemoryStore FStore;
  TbfwPlacementStore *FOld = nullptr;
};

TRALO_TEST(ChildForm)
#include "tst_ChildForm.moc"
