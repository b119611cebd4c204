/*
 * Drives TbfwOptionsDialog against registries of stub pages that log each create, load, save and
 * free into gLog, so tests can check which pages exist and in what order they were touched.
 * TStubRegistry registers seven standard stubs in an order that differs from the tree's, with sort
 * indexes deciding the order within a category; each stub's TStubDef stays editable after
 * registration because the page class reads it at call time. A test builds a dialog over a
 * registry, calls Prepare or Execute with option flags and a default page, then inspects tlCat,
 * gbTitle, ActiveFrame, ModalResult and gLog. The later tests use the real appearance and language
 * pages with the global style manager, language fixtures and option store, which cleanupTestCase
 * resets.
 */
#include "TraloTest.h"
#include "tests/framework/LanguageFixtures.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwHelpContexts.h"
#include "framework/ubfwMessages.h"
#include "framework/ubfwStyleManager.h"
#include "framework/ui/ubfwLanguageOptions.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwOptionsStyle.h"
#include "framework/ui/ubfwStyleManagerUI.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

// What a stub page says about itself and does when saved.
struct TStubDef
{
  // Category, name, visibility and help context are what GetInfo reports; SaveResult is returned
  // by Save, where a nonzero value makes the dialog refuse OK, and NeedRestart is handed to the
  // page on save.
  QString Category;
  QString Name;
  bool Visible = true;
  int SaveResult = 0;
  bool NeedRestart = false;
  int HelpContext = 0;
};

// Shared by every stub page; init clears it so each test sees only its own entries.
QStringList gLog;

class TStubPage : public TbfwOptionsFrame
{
  Q_OBJECT
public:
  // ADef stays owned by the registry's Defs, which must outlive every page built from it.
  TStubPage(QWidget *AOwner, TStubDef *ADef) : TbfwOptionsFrame(AOwner), FDef(ADef)
  {
    gLog << QStringLiteral("create ") + FDef->Name;
  }
  ~TStubPage() override { gLog << QStringLiteral("free ") + FDef->Name; }
  void Load() override { gLog << QStringLiteral("load ") + FDef->Name; }
  int Save() override
  {
    gLog << QStringLiteral("save ") + FDef->Name;
    // Copied on each save, so a page reports a restart need only after its Save ran.
    FNeedRestart = FDef->NeedRestart;
    return FDef->SaveResult;
  }

private:
  TStubDef *FDef;
};

// The lambdas capture the def pointer, not its values, so changes made to a def after
// registration, as in F1OpensThePageShown, are seen when the dialog asks.
TbfwOptionsFrameClass StubClass(TStubDef *ADef)
{
  TbfwOptionsFrameClass c;
  c.MetaObject = &TStubPage::staticMetaObject;
  c.Create = [ADef](QWidget *AOwner) -> TbfwOptionsFrame * { return new TStubPage(AOwner, ADef); };
  c.GetInfo = [ADef](TbfwOptionsFrameInfo &AInfo) {
    AInfo.Category = ADef->Category;
    AInfo.Name = ADef->Name;
    AInfo.Visible = ADef->Visible;
    AInfo.HelpContext = ADef->HelpContext;
  };
  return c;
}

// A registry of stub pages; registration order differs from tree order.
struct TStubRegistry
{
  TbfwOptionsFrames Frames;
  // unique_ptr keeps each def at a fixed address when the vector grows, which the pointers
  // captured by StubClass depend on.
  std::vector<std::unique_ptr<TStubDef>> Defs;

  TbfwOptionsFrameItem *Add(TbfwOptionsFrameOptions AOptions, int ASort, const QString &ACategory,
                            const QString &AName, bool AVisible = true)
  {
    Defs.push_back(std::make_unique<TStubDef>(TStubDef{ACategory, AName, AVisible}));
    // The -1 is the global image index; ASort orders pages within their category.
    return Frames.RegisterFrame(StubClass(Defs.back().get()), AOptions, -1, ASort);
  }
  // Returns the first def with that name, or nullptr when none has it.
  TStubDef *Def(const QString &AName)
  {
    for (auto &s : Defs)
      if (s->Name == AName)
        return s.get();
    return nullptr;
  }

  explicit TStubRegistry(bool AStandardPages = true)
  {
    if (!AStandardPages)
      return;
    // Registration indexes are 0 Richtleistungen & Kontrollreinigung, 1 Raumbuch, 2 Sprache /
    // Language, 3 Zugriffsschutz, 4 Benutzer & Firma, 5 Erscheinungsbild, 6 Unsichtbar; Items(3)
    // and Items(5) in later tests refer to these.
    Add(ofoDocumentOpen, 11, QStringLiteral("Objekt"), QStringLiteral("Richtleistungen & Kontrollreinigung"));
    Add(ofoDocumentOpen, 10, QStringLiteral("Objekt"), QStringLiteral("Raumbuch"));
    Add(ofoAlways, 90, QStringLiteral("Anwendung"), QStringLiteral("Sprache / Language"));
    Add(ofoFileOpen, 31, QStringLiteral("Datenbank"), QStringLiteral("Zugriffsschutz"));
    Add(ofoFileOpen, 10, QStringLiteral("Datenbank"), QStringLiteral("Benutzer & Firma"));
    Add(ofoAlways, 20, QStringLiteral("Anwendung"), QStringLiteral("Erscheinungsbild"));
    // Registered as invisible, so no tree in these tests lists it.
    Add(ofoAlways, 50, QStringLiteral("Anwendung"), QStringLiteral("Unsichtbar"), false);
  }
};

// The tree as shown: categories, and pages indented.
QStringList TreeLines(QTreeWidget *ATree)
{
  // Reads two levels only, prefixing each page with two spaces; deeper children would be left out.
  QStringList lines;
  for (int i = 0; i < ATree->topLevelItemCount(); ++i) {
    QTreeWidgetItem *top = ATree->topLevelItem(i);
    lines << top->text(0);
    for (int c = 0; c < top->childCount(); ++c)
      lines << QStringLiteral("  ") + top->child(c)->text(0);
  }
  return lines;
}

QTreeWidgetItem *FindNode(QTreeWidget *ATree, const QString &AName)
{
  const QList<QTreeWidgetItem *> found = ATree->findItems(AName, Qt::MatchExactly | Qt::MatchRecursive);
  // First exact match at any depth, or nullptr when the name is absent.
  return found.isEmpty() ? nullptr : found.first();
}

// Runs AAction once the modal dialog is up.
void WhenShown(std::function<void()> AAction) { QTimer::singleShot(0, std::move(AAction)); }

} // namespace

class OptionsDialog : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { bfwInstallSkinApplier(); }
  // Pages log into the global gLog, so it is emptied before each test.
  void init() { gLog.clear(); }
  // Undoes global changes made by the tests: language modules, the stored file name and the skin
  // chosen in AppearanceAppliesAndKeepsTheSkin.
  void cleanupTestCase()
  {
    LanguageFixtures::Reset();
    TbfwWindows::SetMyFilename(QString());
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  }

  // Within a category pages follow their sort index, categories run Objekt, Datenbank, Anwendung,
  // and the focus goes to the default page when it is offered, else to the first page; with no
  // flags the tree is empty.
  void TreeByOptions_data()
  {
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("defaultPage");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("focused");
    const QStringList app{"Anwendung", "  Erscheinungsbild", "  Sprache / Language"};
    const QStringList db{"Datenbank", "  Benutzer & Firma", "  Zugriffsschutz"};
    const QStringList obj{"Objekt", "  Raumbuch", "  Richtleistungen & Kontrollreinigung"};
    QTest::newRow("nothing open") << int(ofoAlways) << "" << app << "Erscheinungsbild";
    QTest::newRow("database") << int(ofoAlways | ofoFileOpen) << "" << db + app << "Benutzer & Firma";
    QTest::newRow("quote") << int(ofoAlways | ofoFileOpen | ofoDocumentOpen) << "" << obj + db + app << "Raumbuch";
    QTest::newRow("default page") << int(ofoAlways | ofoFileOpen | ofoDocumentOpen) << "Sprache / Language"
                                  << obj + db + app << "Sprache / Language";
    QTest::newRow("unknown default page") << int(ofoAlways | ofoFileOpen) << "Gibt es nicht" << db + app
                                          << "Benutzer & Firma";
    QTest::newRow("default page not offered") << int(ofoAlways) << "Raumbuch" << app << "Erscheinungsbild";
    QTest::newRow("quote pages only") << int(ofoDocumentOpen) << "Raumbuch" << obj << "Raumbuch";
    QTest::newRow("no options") << 0 << "" << QStringList{} << "";
  }
  void TreeByOptions()
  {
    QFETCH(int, options);
    QFETCH(QString, defaultPage);
    QFETCH(QStringList, lines);
    QFETCH(QString, focused);
    TStubRegistry r;
    TbfwOptionsDialog d(nullptr, &r.Frames);
    // The third argument true keeps the category tree; WithoutCategories passes false.
    d.Prepare(defaultPage, TbfwOptionsFrameOptions(options), true);
    QCOMPARE(TreeLines(d.tlCat), lines);
    QTreeWidgetItem *current = d.tlCat->currentItem();
    QCOMPARE(current ? current->text(0) : QString(), focused);
    if (focused.isEmpty()) {
      QVERIFY(!d.ActiveFrame());
      QVERIFY(gLog.isEmpty());
      return;
    }
    // Only the focused page exists, and it shows its stored values.
    QCOMPARE(gLog, (QStringList{"create " + focused, "load " + focused}));
    QVERIFY(d.ActiveFrame());
    QCOMPARE(d.ItemOfNode(current)->Frame.data(), d.ActiveFrame());
    // The group box title doubles each ampersand so it is shown rather than taken as a shortcut
    // marker, e.g. "Benutzer & Firma" becomes "Benutzer && Firma".
    QCOMPARE(d.gbTitle->title(), QString(focused).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // Every category node is expected expanded and bold.
    for (int i = 0; i < d.tlCat->topLevelItemCount(); ++i) {
      QVERIFY(d.tlCat->topLevelItem(i)->isExpanded());
      QVERIFY(d.tlCat->topLevelItem(i)->font(0).bold());
    }
  }

  // A category passes the focus to its first page; pages are created once.
  void SelectingNodes()
  {
    TStubRegistry r;
    TbfwOptionsDialog d(nullptr, &r.Frames);
    d.Prepare(QString(), ofoAlways | ofoFileOpen, true);
    TbfwOptionsFrame *first = d.ActiveFrame();
    // Selecting the category Anwendung moves the current item on to Erscheinungsbild, its page
    // with the lowest sort index.
    d.tlCat->setCurrentItem(FindNode(d.tlCat, QStringLiteral("Anwendung")));
    QCOMPARE(d.tlCat->currentItem()->text(0), QStringLiteral("Erscheinungsbild"));
    QCOMPARE(d.gbTitle->title(), QStringLiteral("Erscheinungsbild"));
    // Going back to the first page reuses its frame; the log shows each page created and loaded
    // once.
    d.tlCat->setCurrentItem(FindNode(d.tlCat, QStringLiteral("Benutzer & Firma")));
    QCOMPARE(d.ActiveFrame(), first);
    QVERIFY(first->isVisibleTo(&d));
    QCOMPARE(gLog, (QStringList{"create Benutzer & Firma", "load Benutzer & Firma", "create Erscheinungsbild",
                                "load Erscheinungsbild"}));
    // Incremental search on the names.
    d.tlCat->setFocus();
    // keyboardSearch matches the typed prefix against the item texts and lands on Zugriffsschutz.
    d.tlCat->keyboardSearch(QStringLiteral("Zug"));
    QCOMPARE(d.tlCat->currentItem()->text(0), QStringLiteral("Zugriffsschutz"));
  }

  // F1 explains the page shown: its own help context, the dialog's when it
  // has none.
  void F1OpensThePageShown()
  {
    TStubRegistry r;
    r.Def(QStringLiteral("Zugriffsschutz"))->HelpContext = hcOptionenZugriffsschutz;
    r.Def(QStringLiteral("Erscheinungsbild"))->HelpContext = hcOptionenErscheinungsbild;
    QList<int> Opened;
    // Any call other than HELP_CONTEXT is recorded as -1, so a contents request would show up in
    // the comparison.
    bfwSetHelpOpener([&](int ACommand, int AData) {
      Opened << (ACommand == HELP_CONTEXT ? AData : -1);
      return true;
    });
    TbfwOptionsDialog d(nullptr, &r.Frames);
    d.Prepare(QString(), ofoAlways | ofoFileOpen, true);
    d.show();
    d.activateWindow();
    // F1 only reaches the dialog once its window is active.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    for (const QString &Page : {QStringLiteral("Zugriffsschutz"), QStringLiteral("Benutzer & Firma"),
                                QStringLiteral("Erscheinungsbild")}) {
      d.tlCat->setCurrentItem(FindNode(d.tlCat, Page));
      QTest::keyClick(&d, Qt::Key_F1);
    }
    bfwSetHelpOpener({});
    // Benutzer & Firma has HelpContext 0, so the dialog's own hcEinstellungen is opened for it.
    QCOMPARE(Opened, (QList<int>{hcOptionenZugriffsschutz, hcEinstellungen, hcOptionenErscheinungsbild}));
  }

  // Only the three known categories have a sort value; a page without a
  // name stands at the top level.
  void OtherCategoriesComeFirst()
  {
    TStubRegistry r(false);
    r.Add(ofoAlways, 45, QStringLiteral("ANWENDUNG"), QStringLiteral("Drucker"));
    r.Add(ofoAlways, 99, QStringLiteral("Objekt"), QString());
    r.Add(ofoAlways, 40, QStringLiteral("Extras"), QStringLiteral("Makros"));
    r.Add(ofoAlways, 10, QStringLiteral("Datenbank"), QStringLiteral("Server"));
    TbfwOptionsDialog d(nullptr, &r.Frames);
    d.Prepare(QString(), ofoAlways, true);
    // Extras, not a known category, comes first; ANWENDUNG is placed where Anwendung would be
    // despite its case, and the nameless page is a top-level entry with empty text placed last.
    QCOMPARE(TreeLines(d.tlCat), (QStringList{"Extras", "  Makros", "Datenbank", "  Server", "ANWENDUNG",
                                              "  Drucker", ""}));
    // The focus goes to the first page of the first category.
    QCOMPARE(d.tlCat->currentItem()->text(0), QStringLiteral("Makros"));
  }

  void Veto()
  {
    TStubRegistry r;
    TbfwOptionsDialog d(nullptr, &r.Frames);
    QStringList asked;
    // Called once per offered page in registration order; clearing ADisplay drops that page from
    // the tree.
    d.OnLoadFrame = [&](TbfwOptionsDialog *ASender, const TbfwOptionsFrameClass &AClass, bool &ADisplay) {
      QCOMPARE(ASender, &d);
      TbfwOptionsFrameInfo info;
      AClass.GetInfo(info);
      asked << info.Name;
      if (info.Name == QLatin1String("Zugriffsschutz"))
        ADisplay = false;
    };
    d.Prepare(QStringLiteral("Zugriffsschutz"), ofoAlways | ofoFileOpen, true);
    // Invisible pages are not offered to the handler.
    QCOMPARE(asked, (QStringList{"Sprache / Language", "Zugriffsschutz", "Benutzer & Firma", "Erscheinungsbild"}));
    QVERIFY(!FindNode(d.tlCat, QStringLiteral("Zugriffsschutz")));
    // The vetoed default page cannot take the focus, so the first page of the tree does.
    QCOMPARE(d.tlCat->currentItem()->text(0), QStringLiteral("Benutzer & Firma"));
  }

  void WithoutCategories()
  {
    TStubRegistry r;
    TbfwOptionsDialog wide(nullptr, &r.Frames);
    wide.Prepare(QString(), ofoAlways, true);
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    TbfwOptionsDialog narrow(nullptr, &r.Frames);
    // false hides the category box and disables the tree, so only the default page is reachable.
    narrow.Prepare(QStringLiteral("Raumbuch"), ofoDocumentOpen, false);
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow));
    QVERIFY(!narrow.gbCat->isVisible());
    QVERIFY(!narrow.tlCat->isEnabled());
    // Without categories the dialog shrinks by the category box width plus 8, and the title box
    // moves to where the category box was while keeping its width.
    QCOMPARE(narrow.width(), wide.width() - wide.gbCat->width() - 8);
    QCOMPARE(narrow.gbTitle->width(), wide.gbTitle->width());
    QCOMPARE(narrow.gbTitle->x(), wide.gbCat->x());
    QCOMPARE(narrow.gbTitle->title(), QStringLiteral("Raumbuch"));
  }

  // OK saves the created pages in registration order and stops at the first
  // that refuses; only when all agree are the pages freed.
  void SaveStopsAtARefusal()
  {
    TStubRegistry r;
    r.Def(QStringLiteral("Zugriffsschutz"))->SaveResult = 1;
    r.Def(QStringLiteral("Sprache / Language"))->NeedRestart = true;
    auto *d = new TbfwOptionsDialog(nullptr, &r.Frames);
    d->Prepare(QString(), ofoAlways | ofoFileOpen, true);
    // Visiting the pages creates them; with Benutzer & Firma, focused by Prepare, four pages now
    // exist.
    for (const QString &page : {"Erscheinungsbild", "Zugriffsschutz", "Sprache / Language"})
      d->tlCat->setCurrentItem(FindNode(d->tlCat, page));
    d->show();
    // Drops the create and load entries so only saves and frees remain.
    gLog.clear();
    d->btnOK->click();
    // Registration order: the language page comes before the refusing one.
    QCOMPARE(gLog, (QStringList{"save Sprache / Language", "save Zugriffsschutz"}));
    // The refusal keeps the dialog open with no modal result, yet Sprache / Language, saved before
    // it, has already set the restart flag.
    QVERIFY(d->isVisible());
    QCOMPARE(d->ModalResult(), mrNone);
    QVERIFY(d->NeedRestart());
    // Items(3) is Zugriffsschutz; its frame survives the refused OK.
    QVERIFY(r.Frames.Items(3)->Frame);

    r.Def(QStringLiteral("Zugriffsschutz"))->SaveResult = 0;
    gLog.clear();
    d->btnOK->click();
    QCOMPARE(gLog.mid(0, 4), (QStringList{"save Sprache / Language", "save Zugriffsschutz", "save Benutzer & Firma",
                                          "save Erscheinungsbild"}));
    // The four entries after the saves are the frees of the four created pages.
    QCOMPARE(gLog.mid(4).size(), 4); // freed
    QCOMPARE(d->ModalResult(), mrOk);
    // Every registry item loses its frame once its page is freed.
    for (int i = 0; i < r.Frames.Count(); ++i)
      QVERIFY(!r.Frames.Items(i)->Frame);
    delete d;
  }

  // Execute returns 0 after OK and 1 after Cancel.
  void ExecuteResults()
  {
    TStubRegistry r;
    {
      TbfwOptionsDialog d(nullptr, &r.Frames);
      // Execute blocks until the dialog closes, so the click has to be queued before it is called.
      WhenShown([&d] { d.btnOK->click(); });
      QCOMPARE(d.Execute(QString(), ofoAlways, true), 0);
      QVERIFY(!d.NeedRestart());
      QCOMPARE(gLog, (QStringList{"create Erscheinungsbild", "load Erscheinungsbild", "save Erscheinungsbild",
                                  "free Erscheinungsbild"}));
    }
    gLog.clear();
    {
      TbfwOptionsDialog d(nullptr, &r.Frames);
      WhenShown([&d] { d.btnAbbrechen->click(); });
      QCOMPARE(d.Execute(QString(), ofoAlways, true), 1);
      // Items(5) is Erscheinungsbild; after Cancel its frame still exists as long as the dialog
      // does.
      QVERIFY(r.Frames.Items(5)->Frame);
    }
    // Cancel saves nothing; the pages go with the dialog.
    QCOMPARE(gLog, (QStringList{"create Erscheinungsbild", "load Erscheinungsbild", "free Erscheinungsbild"}));
    QVERIFY(!r.Frames.Items(5)->Frame);
  }

  void RegistryKeepsOrder()
  {
    TbfwOptionsFrames frames;
    // The template form takes the options, the global image index and the sort index, in that
    // order, as the checks on b show.
    TbfwOptionsFrameItem *a = frames.RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
    TbfwOptionsFrameItem *b = frames.RegisterFrame<TbfwLanguageOptions>(ofoAlways | ofoFileOpen, 3, 90);
    QCOMPARE(frames.Count(), 2);
    QCOMPARE(frames.Items(0), a);
    QCOMPARE(frames.Items(1), b);
    QCOMPARE(b->FrameClass.MetaObject, &TbfwLanguageOptions::staticMetaObject);
    QVERIFY(b->Options == (ofoAlways | ofoFileOpen));
    QCOMPARE(b->GlobalImageIndex, 3);
    QCOMPARE(b->SortIndex, 90);
    // A registered item has no frame until a dialog creates one.
    QVERIFY(!b->Frame);
  }

  void AppearanceNeedsMoreThanOneSkin()
  {
    // A style manager pointed at an empty folder offers a single skin, and with it the appearance
    // page hides itself, leaving an empty tree.
    const QString empty = TraloTest::SandboxFolder(QStringLiteral("noskins"));
    TbfwStyleManager one;
    one.SetResourceFolder(empty);
    one.SetProgramFolder(empty);
    QCOMPARE(one.Skins().size(), 1);
    TbfwOptionsFrames frames;
    frames.RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
    // SetStyleManager points the appearance page at one; clearing it with nullptr lists the page
    // again.
    TbfwOptionsStyle::SetStyleManager(&one);
    {
      TbfwOptionsDialog d(nullptr, &frames);
      d.Prepare(QString(), ofoAlways, true);
      QCOMPARE(TreeLines(d.tlCat), QStringList{});
    }
    TbfwOptionsStyle::SetStyleManager(nullptr);
    TbfwOptionsDialog d(nullptr, &frames);
    d.Prepare(QString(), ofoAlways, true);
    QCOMPARE(TreeLines(d.tlCat), (QStringList{"Anwendung", "  Erscheinungsbild"}));
  }

  void AppearanceAppliesAndKeepsTheSkin()
  {
    // Changes the global skin; cleanupTestCase sets it back to Standard.
    bfwStyleManager()->SetSkin(QStringLiteral("Lagune"));
    TbfwOptionsFrames frames;
    frames.RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
    TbfwOptionsDialog d(nullptr, &frames);
    d.Prepare(QString(), ofoAlways, true);
    auto *page = qobject_cast<TbfwOptionsStyle *>(d.ActiveFrame());
    QVERIFY(page);
    // The page lists one entry per skin name and preselects the active skin.
    QCOMPARE(page->lbSkin->count(), bfwStyleManager()->SkinNames().size());
    QCOMPARE(page->lbSkin->currentItem()->text(), QStringLiteral("Lagune"));
    page->lbSkin->setCurrentItem(page->lbSkin->findItems(QStringLiteral("Nacht"), Qt::MatchExactly).first());
    d.btnOK->click();
    QCOMPARE(d.ModalResult(), mrOk);
    QVERIFY(!d.NeedRestart());
    // OK applies the chosen skin at once and stores it under "Theme" for the current user, without
    // asking for a restart.
    QCOMPARE(bfwStyleManager()->Skin(), QStringLiteral("Nacht"));
    QCOMPARE(bfwApplication().RegistryCurrentUser().ReadString(QStringLiteral("Theme")), QStringLiteral("Nacht"));
  }

  void LanguagePageNeedsAModule()
  {
    // Without a language module the language page is hidden; adding one makes it visible under
    // Anwendung.
    LanguageFixtures::Reset();
    TbfwOptionsFrameInfo info;
    TbfwLanguageOptions::GetInfo(info);
    QVERIFY(!info.Visible);
    QVERIFY(LanguageFixtures::PutFrench(QStringLiteral("FRA")));
    TbfwLanguageOptions::GetInfo(info);
    QVERIFY(info.Visible);
    QCOMPARE(info.Category, QStringLiteral("Anwendung"));
    QCOMPARE(info.Name, QStringLiteral("Sprache / Language"));
  }

  void LanguageItems()
  {
    LanguageFixtures::Reset();
    // Three modules are put in place before the page loads its list.
    QVERIFY(LanguageFixtures::PutFrench(QStringLiteral("FRA")));
    QVERIFY(LanguageFixtures::PutFrench(QStringLiteral("IT")));
    QVERIFY(LanguageFixtures::PutFrench(QStringLiteral("DES")));
    TbfwLanguageOptions page;
    page.Load();
    QStringList names;
    for (int i = 0; i < page.lbLang->count(); ++i)
      names << page.lbLang->item(i)->text();
    // Sorted; the German module is the built-in language, listed once.
    QCOMPARE(names, (QStringList{"Deutsch (Schweiz)", "Français (France)", "Italiano"}));
    // With no module active, the built-in German entry is selected and marked as the original
    // language.
    QVERIFY(page.SelectedItem()->OriginalLang);
    QCOMPARE(page.SelectedItem()->Locale, 2055);
    QCOMPARE(page.SelectedItem()->FCode, QStringLiteral("de_CH"));

    // With the French module active, French is selected.
    QVERIFY(SetNewResourceFile(1036, lrfKeepFormats));
    TbfwLanguageOptions active;
    active.Load();
    QCOMPARE(active.SelectedItem()->Locale, 1036);
    QCOMPARE(active.SelectedItem()->FCode, QStringLiteral("fr_FR"));
    QVERIFY(!active.SelectedItem()->OriginalLang);
    LanguageFixtures::Reset();
    // For 16, TLangItem yields a code with no region part.
    QCOMPARE(TLangItem(16).FCode, QStringLiteral("it"));
  }

  // Choosing a different language writes its locale to option 2-6 and asks for a restart; choosing
  // the current one writes nothing.
  void ChoosingALanguage_data()
  {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("written"); // -1: option 2-6 untouched
    QTest::newRow("French") << "Français (France)" << 1036;
    QTest::newRow("the same language") << "Deutsch (Schweiz)" << -1;
  }
  void ChoosingALanguage()
  {
    QFETCH(QString, choice);
    QFETCH(int, written);
    LanguageFixtures::Reset();
    QVERIFY(LanguageFixtures::PutFrench(QStringLiteral("FRA")));
    // The option is cleared first so an untouched option reads as an invalid QVariant.
    TbfwOptionValue *option = bfwApplication().Options().RegistryCurrent()->GetOption(2, 6);
    option->SetValue(QVariant());
    TbfwOptionsFrames frames;
    frames.RegisterFrame<TbfwLanguageOptions>(ofoAlways, -1, 90);
    TbfwOptionsDialog d(nullptr, &frames);
    // choice is captured by value and d by reference, which holds because the lambda runs while
    // Execute still keeps the dialog alive.
    WhenShown([&d, choice] {
      auto *page = qobject_cast<TbfwLanguageOptions *>(d.ActiveFrame());
      QVERIFY(page);
      page->lbLang->setCurrentItem(page->lbLang->findItems(choice, Qt::MatchExactly).value(0));
      d.btnOK->click();
    });
    // Passing the language page as default page makes it the ActiveFrame the queued lambda reads.
    QCOMPARE(d.Execute(QStringLiteral("Sprache / Language"), ofoAlways, true), 0);
    QCOMPARE(d.NeedRestart(), written >= 0);
    if (written >= 0)
      QCOMPARE(option->AsInteger(), written);
    else
      QVERIFY(!option->AsVariant().isValid());
    // The language takes effect at the next start.
    QCOMPARE(ActiveLanguageModuleCode(), QString());
  }
};

TRALO_TEST(OptionsDialog)
#include "tst_OptionsDialog.moc"
