// The report browser on a store made by our builder: hidden reports, the
// open state each report needs, pruned empty folders, the order, OK only on
// reports, Enter, Backspace, double-click, the name search, an empty store
// and option 8-1.
#include "TraloTest.h"

#include "documents/ubfwReportDatabase.h"
#include "documents/ubfwReportStoreBuilder.h"
#include "documents/ui/ubfwPrintSystemBrowser.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwOptions.h"
#include "platform/data/dataItemModel.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTreeView>
#include <functional>

namespace {

// Fixed gids that tie the folders of the store XML to their reports; kFolderUnter names
// kFolderLeer as its parent, so Leer holds only a subfolder with no reports.
const char *kFolderOfferte = "{A0000000-0000-4000-8000-000000000001}";
const char *kFolderAuswertungen = "{A0000000-0000-4000-8000-000000000002}";
const char *kFolderLeer = "{A0000000-0000-4000-8000-000000000003}";
const char *kFolderUnter = "{A0000000-0000-4000-8000-000000000004}";
const char *kFolderVersteckt = "{A0000000-0000-4000-8000-000000000005}";
// The gid okOnlyOnReports expects back in FReportGID after OK on Alpha.
const char *kAlpha = "{B0000000-0000-4000-8000-000000000001}";

// Writes a template r.qrept and a store.xml into a new sandbox folder, builds store.qrep from them
// with TbfwReportStoreBuilder and returns that path; a failed Build only logs LastError, and the
// path is returned anyway.
QString BuildStore(bool AEmpty)
{
  // Each call gets its own folder (s1, s2, ...), so the empty store of emptyStore never overwrites
  // the full one built in initTestCase.
  static int counter = 0;
  const QString dir = TraloTest::SandboxFolder(QStringLiteral("browser")) + QStringLiteral("/s%1").arg(++counter);
  QDir().mkpath(dir);
  TraloTest::WriteFile(dir + QStringLiteral("/r.qrept"), QByteArray("<report name=\"r\"/>"));
  // The three-string arg fills %1 to %3, and the two int args then fill %4 and %5; a null AFolder
  // drops the folder attribute, which puts the report at the top level, as with Lose.
  auto report = [](const char *AGid, const QString &AName, const char *AFolder, int AVisible, int ATag1) {
    return QStringLiteral("<report gid=\"%1\" name=\"%2\" %3 template=\"r.qrept\" visible=\"%4\" tag1=\"%5\"/>")
        .arg(QLatin1String(AGid), AName,
             AFolder ? QStringLiteral("folder=\"%1\"").arg(QLatin1String(AFolder)) : QString())
        .arg(AVisible)
        .arg(ATag1);
  };
  QString items;
  // With AEmpty the store is just "<store></store>", with no folders and no reports.
  if (!AEmpty) {
    items += QStringLiteral("<folder gid=\"%1\" name=\"Offerte\"/>").arg(QLatin1String(kFolderOfferte));
    items += QStringLiteral("<folder gid=\"%1\" name=\"Auswertungen\"/>").arg(QLatin1String(kFolderAuswertungen));
    items += QStringLiteral("<folder gid=\"%1\" name=\"Leer\"/>").arg(QLatin1String(kFolderLeer));
    items += QStringLiteral("<folder gid=\"%1\" name=\"Unterordner\" parent=\"%2\"/>")
                 .arg(QLatin1String(kFolderUnter), QLatin1String(kFolderLeer));
    items += QStringLiteral("<folder gid=\"%1\" name=\"Versteckt\"/>").arg(QLatin1String(kFolderVersteckt));
    // Zeta comes before Alpha in the store, yet the expected trees list Alpha first, so the order
    // checked is the dialog's own. Each tag1 here matches the lowest FMax_State at which
    // treeByOpenState expects the report: Alpha and Lose at 0, Kunden at 1, Zeta at 2.
    items += report("{B0000000-0000-4000-8000-000000000002}", QStringLiteral("Zeta"), kFolderOfferte, 0, 2);
    items += report(kAlpha, QStringLiteral("Alpha"), kFolderOfferte, 0, 0);
    items += report("{B0000000-0000-4000-8000-000000000003}", QStringLiteral("Kunden"), kFolderAuswertungen, 0, 1);
    // Geheim, the only report with visible 1, is in no expected tree, and its folder Versteckt is
    // missing too.
    items += report("{B0000000-0000-4000-8000-000000000004}", QStringLiteral("Geheim"), kFolderVersteckt, 1, 0);
    items += report("{B0000000-0000-4000-8000-000000000005}", QStringLiteral("Lose"), nullptr, 0, 0);
  }
  TraloTest::WriteFile(dir + QStringLiteral("/store.xml"), (QStringLiteral("<store>") + items + QStringLiteral("</store>")).toUtf8());
  const QString out = dir + QStringLiteral("/store.qrep");
  TbfwReportStoreBuilder b;
  if (!b.Build(dir + QStringLiteral("/store.xml"), out))
    qWarning() << b.LastError();
  return out;
}

// The dialog with its modal part replaced by a test step.
class TBrowser : public TbfwPrintSystemBrowserDialog
{
public:
  // Stands in for the modal loop: ShowModal returns whatever Step returns, or mrCancel when Step
  // is unset.
  std::function<int(TBrowser &)> Step;
  int ShowModal() override { return Step ? Step(*this) : mrCancel; }

  // "Folder(child child) Report" of the whole tree.
  QString TreeText(const QModelIndex &AParent = QModelIndex()) const
  {
    QStringList parts;
    for (int r = 0; r < Model()->rowCount(AParent); ++r) {
      const QModelIndex i = Model()->index(r, 0, AParent);
      QString t = i.data().toString();
      // Reports appear as bare names, and folders add their children in parentheses; for example,
      // state 2 gives "Auswertungen(Kunden) Offerte(Alpha Zeta) Lose".
      if (!IsReport(i))
        t += QLatin1Char('(') + TreeText(i) + QLatin1Char(')');
      parts << t;
    }
    return parts.join(QLatin1Char(' '));
  }
  QModelIndex Find(const QString &AName) const
  {
    // Starts at the first top-level row and uses MatchRecursive, so it searches the whole tree; it
    // returns the first exact hit, or an invalid index when nothing matches.
    const auto found = Model()->match(Model()->index(0, 0), Qt::DisplayRole, AName, 1,
                                      Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
  }
};

// The option that optionShowOptions expects chkOptions to show and to write back.
TbfwOptionValue *Option81()
{
  return bfwApplication().Options().RegistryCurrent()->GetOption(8, 1);
}

} // namespace

class PrintSystemBrowser : public QObject
{
  Q_OBJECT

  QString FStore;

private Q_SLOTS:
  // The full store is built once; init clears the dialog's saved state before each test, so a
  // layout kept by layoutKeptForTheRun doesn't carry into other tests.
  void initTestCase() { FStore = BuildStore(false); }
  void init() { TbfwPrintSystemBrowserDialog::ResetSavedState(); }

  void treeByOpenState_data()
  {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tree");
    QTest::newRow("nothing open") << 0 << "Offerte(Alpha) Lose";
    QTest::newRow("database open") << 1 << "Auswertungen(Kunden) Offerte(Alpha) Lose";
    QTest::newRow("quote open") << 2 << "Auswertungen(Kunden) Offerte(Alpha Zeta) Lose";
  }
  void treeByOpenState()
  {
    QFETCH(int, state);
    QFETCH(QString, tree);
    TbfwReportDatabase store(FStore, false, true);
    TBrowser d;
    // The same store gives three trees: folders with nothing to show (Leer, Versteckt, and
    // Auswertungen at state 0) are left out.
    d.FMax_State = state;
    QString shown;
    bool okOnFirst = true, enabled = false;
    d.Step = [&](TBrowser &B) {
      shown = B.TreeText();
      okOnFirst = B.btnOK->isEnabled(); // the first node is a folder
      enabled = B.tlReports->isEnabled();
      return mrCancel;
    };
    // Execute returns false here because Step cancels.
    QVERIFY(!d.Execute(store));
    QCOMPARE(shown, tree);
    QVERIFY(!okOnFirst);
    QVERIFY(enabled);
  }

  void okOnlyOnReports()
  {
    TbfwReportDatabase store(FStore, false, true);
    TBrowser d;
    d.FMax_State = 2;
    d.Step = [&](TBrowser &B) {
      // Every failed check returns mrAbort instead of mrOk, and the test needs Execute to return
      // true.
      const QModelIndex folder = B.Find(QStringLiteral("Offerte"));
      B.tlReports->setCurrentIndex(folder);
      if (B.btnOK->isEnabled())
        return mrAbort;
      // A double-click on a folder does nothing.
      Q_EMIT B.tlReports->doubleClicked(folder);
      // A double-click on a folder must leave ModalResult at mrNone, so the dialog stays open.
      if (B.ModalResult() != mrNone)
        return mrAbort;
      B.tlReports->setCurrentIndex(B.Find(QStringLiteral("Alpha")));
      if (!B.btnOK->isEnabled())
        return mrAbort;
      return mrOk;
    };
    QVERIFY(d.Execute(store));
    QCOMPARE(d.FReportGID, QUuid(QString::fromLatin1(kAlpha)));
  }

  void keysAndSearch()
  {
    TbfwReportDatabase store(FStore, false, true);
    TBrowser d;
    d.FMax_State = 2;
    QStringList log;
    d.Step = [&](TBrowser &B) {
      QTreeView *t = B.tlReports;
      const QModelIndex folder = B.Find(QStringLiteral("Offerte"));
      // Collapsing first means any expansion in the log comes from the key alone.
      t->collapseAll();
      t->setCurrentIndex(folder);
      QTest::keyClick(t, Qt::Key_Return);
      // Expected: Return on the collapsed Offerte opens it and moves to its first report, Alpha;
      // Backspace from Alpha closes Offerte and goes back to it.
      log << QStringLiteral("enter:%1:%2").arg(t->isExpanded(folder)).arg(t->currentIndex().data().toString());
      QTest::keyClick(t, Qt::Key_Backspace);
      log << QStringLiteral("backspace:%1:%2").arg(t->isExpanded(folder)).arg(t->currentIndex().data().toString());
      t->collapseAll();
      t->setCurrentIndex(B.Find(QStringLiteral("Lose")));
      QTest::keyClicks(t, QStringLiteral("ze"));
      // Typing "ze" while on Lose, with everything collapsed, must find Zeta inside Offerte and
      // expand that folder.
      log << QStringLiteral("search:%1:%2").arg(t->isExpanded(folder)).arg(t->currentIndex().data().toString());
      return mrCancel;
    };
    // The result is ignored, because only the log matters here.
    d.Execute(store);
    QCOMPARE(log, QStringList({"enter:1:Alpha", "backspace:0:Offerte", "search:1:Zeta"}));
  }

  void emptyStore()
  {
    // An empty store must leave both the tree and OK disabled.
    TbfwReportDatabase store(BuildStore(true), false, true);
    TBrowser d;
    d.FMax_State = 2;
    bool enabled = true, ok = true;
    d.Step = [&](TBrowser &B) {
      enabled = B.tlReports->isEnabled();
      ok = B.btnOK->isEnabled();
      return mrCancel;
    };
    QVERIFY(!d.Execute(store));
    QVERIFY(!enabled);
    QVERIFY(!ok);
  }

  void optionShowOptions()
  {
    TbfwReportDatabase store(FStore, false, true);
    // Set before the dialog opens, and expected back as false after Step unchecks the box, even
    // though the dialog is cancelled.
    Option81()->SetAsBoolean(true);
    TBrowser d;
    bool shown = false;
    d.Step = [&](TBrowser &B) {
      shown = B.chkOptions->isChecked();
      B.chkOptions->setChecked(false);
      return mrCancel;
    };
    d.Execute(store);
    QVERIFY(shown);
    QVERIFY(!Option81()->AsBoolean());
  }

  void layoutKeptForTheRun()
  {
    TbfwReportDatabase store(FStore, false, true);
    {
      TBrowser d;
      d.FMax_State = 2;
      d.Step = [&](TBrowser &B) {
        B.tlReports->collapseAll();
        B.tlReports->setCurrentIndex(B.Find(QStringLiteral("Lose")));
        return mrCancel;
      };
      d.Execute(store);
    }
    TBrowser d;
    d.FMax_State = 2;
    QString current;
    bool expanded = true;
    d.Step = [&](TBrowser &B) {
      current = B.tlReports->currentIndex().data().toString();
      expanded = B.tlReports->isExpanded(B.Find(QStringLiteral("Offerte")));
      return mrCancel;
    };
    d.Execute(store);
    QCOMPARE(current, QStringLiteral("Lose"));
    QVERIFY(!expanded);
  }
};

TRALO_TEST(PrintSystemBrowser)
#include "tst_PrintSystemBrowser.moc"
