/*
 * Builds representative windows (a ribbon child form in each shipped skin, task dialogs, a wizard,
 * grids, the program's own controls, and the settings dialog with its language and help path).
 * Each window is shown, waited on until exposed, and grabbed into an image that Keep checks and
 * can save as a PNG. initTestCase installs the skin applier and swaps in a placement store that
 * restores and saves nothing. cleanupTestCase puts the previous store back and returns to the
 * Standard skin. Most tests set a skin first, because the style manager is shared and a previous
 * test's skin would otherwise carry over.
 */
#include "TraloTest.h"
#include "tests/framework/LanguageFixtures.h"

#include "framework/ubfwApplication.h"
#include "framework/ubfwHTMLHelp.h"
#include "framework/ui/ubfwLanguageOptions.h"
#include "framework/ui/ubfwOptionsDialog.h"
#include "framework/ui/ubfwOptionsStyle.h"

#include "framework/ui/uBaseChild.h"
#include "framework/ui/ubcxControls.h"
#include "framework/ui/ubfwGridStyle.h"
#include "framework/ui/ucxGrid.h"
#include "platform/data/dataItemModel.h"
#include "platform/data/dataMemTable.h"
#include "framework/ui/ubfwDialogWizard.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "framework/ui/ubfwTaskDialogHandler.h"
#include "framework/ui/ubfwWindowPlacement.h"
#include "platform/widgets/wdgIcons.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTreeView>
#include <QMenu>
#include <QStatusBar>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Placement store that keeps nothing: RestoreWindow answers an empty string and SaveWindow ignores
// its arguments, so no stored position or size reaches the windows built here.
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
  // A null image means the grab produced nothing. Both size bounds are strict, so an image of
  // exactly 101 by 61 passes and one of 100 by 400 fails.
  QVERIFY(!AImage.isNull());
  QVERIFY(AImage.width() > 100 && AImage.height() > 60);
  // Without the variable, the checks above still run but no file is written. With it set to
  // "shots" and the name "wizard", the file is shots/wizard.png.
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
    // FOld keeps the store installed before, so cleanupTestCase can put it back. FStore is a
    // member, so the pointer handed over stays valid for the whole test run.
    FOld = bfwSetPlacementStore(&FStore);
  }
  void cleanupTestCase()
  {
    bfwSetPlacementStore(FOld);
    // The style manager is shared by every test in the program, so it is left on Standard for
    // whatever runs next.
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
  }

  void RibbonChildForm_data()
  {
    // One row per shipped skin; each row writes childform-<skin>.png.
    QTest::addColumn<QString>("skin");
    QTest::newRow("Standard") << "Standard";
    QTest::newRow("Nacht") << "Nacht";
    QTest::newRow("Lagune") << "Lagune";
  }
  void RibbonChildForm()
  {
    QFETCH(QString, skin);
    // The skin is set before the form exists, so nothing from an earlier row's skin is left on it.
    bfwStyleManager()->SetSkin(skin);
    TBaseChild f;
    f.setWindowTitle(QStringLiteral("Tralo Kalkulation"));
    // The actions and the menu are parented to the form, so Qt deletes them with it when the test
    // function returns.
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
    // The contextual tab is made visible explicitly so that it appears in the picture.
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
    // The grab waits for exposure so the image shows the form as it was painted on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Keep(f.grab().toImage(), QStringLiteral("childform-") + skin);
  }

  void TaskDialog()
  {
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    // A Yes/No/Cancel question with Help, Yes as the named default, and a two-line second text.
    TbfwQuestion q = bfwBuildTaskQuestion(
        QStringLiteral("Die Offerte wurde geändert. Wollen Sie die Änderungen speichern?"),
        QStringLiteral("Objekt 4711\nGeändert: Reinigungsgruppe 3"), mtConfirmation,
        QStringLiteral("Wollen Sie die Änderungen speichern?"), mbnYes, 0, mbYesNoCancel | mbHelp, false);
    // The dialog has no parent and is owned by the unique_ptr, so it is deleted when the test
    // ends.
    std::unique_ptr<TTaskDialog> d(TbfwTaskDialogHandler::CreateDialog(q, nullptr));
    // Clicked before show, so the first picture already has the details expanded.
    d->DetailsButton()->click();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    Keep(d->grab().toImage(), QStringLiteral("taskdialog"));

    std::unique_ptr<TbfwCommandLinkDialog> links = CreateTaskDialog(QStringLiteral("Neue Offerte"),
                                                                    QStringLiteral("Wie soll die Offerte entstehen?"));
    links->AddButton(QStringLiteral("Leere Offerte"));
    links->AddButton(QStringLiteral("Aus einer Vorlage"));
    // The command-link dialog only collects the question and its two links; a TTaskDialog built
    // from links->Question() is what gets shown and grabbed.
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
    // The welcome step is opened explicitly, so the picture shows the caption and hint set above.
    w.GoToPage(w.stepWelcome);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Keep(w.grab().toImage(), QStringLiteral("wizard"));
  }

  // The same records as a browse grid (the focused record in light blue)
  // and as an editable grid (cell focus, a drop-down button in the focused
  // row, lines both ways), and a tree list.
  void GridStyles()
  {
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    TMemTable t;
    t.AddField(QStringLiteral("treeID"), ftInteger).SetDisplayLabel(QStringLiteral("Nr"));
    // treeID and treeParent carry the hierarchy for the tree model; treeParent is marked
    // invisible.
    t.AddField(QStringLiteral("treeParent"), ftInteger).Visible = false;
    t.AddField(QStringLiteral("Bezeichnung"), ftString, 40);
    t.AddField(QStringLiteral("Plan"), ftInteger).SetDisplayLabel(QStringLiteral("Disposition"));
    t.AddField(QStringLiteral("Flaeche"), ftFloat).DisplayFormat = QStringLiteral("#,0.00");
    t.Open();
    const QStringList names = {"Gebäude A", "EG", "Büro 1", "Büro 2", "Gang", "OG", "Sitzungszimmer", "WC"};
    // parents[i] is the treeID of record i's parent; ids run 1 to 8 from i + 1, and 0 marks a
    // root, stored as a null QVariant. For example, "Büro 1" (i = 2, id 3) has parent 2, "EG",
    // whose parent is 1, "Gebäude A".
    const int parents[] = {0, 1, 2, 2, 2, 1, 6, 6};
    for (int i = 0; i < names.size(); ++i)
      t.AppendRecord({i + 1, parents[i] ? QVariant(parents[i]) : QVariant(), names[i], 1 + i % 3, 12.5 * (i + 1)});
    // Both models read the same table; only tree gets SetTreeFields, so flat lists the records
    // while tree nests them by treeID and treeParent.
    TDataSetItemModel flat(&t), tree(&t);
    tree.SetTreeFields(QStringLiteral("treeID"), QStringLiteral("treeParent"));
    TGridColumnEditor plan;
    plan.Kind = gekCombo;
    // Maps each Plan value 1 to 3 to the text shown in the combo.
    plan.Items = {{1, QStringLiteral("1 x pro Woche")}, {2, QStringLiteral("2 x pro Woche")}, {3, QStringLiteral("täglich")}};

    QWidget w;
    w.setWindowTitle(QStringLiteral("Rasterstile"));
    auto *l = new QHBoxLayout(&w);
    auto *browse = new QTableView(&w);
    auto *edit = new QTableView(&w);
    auto *list = new QTreeView(&w);
    browse->setModel(&flat);
    edit->setModel(&flat);
    list->setModel(&tree);
    bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack, browse);
    bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack | gsEditable, edit);
    bfwGridStyleManager()->ApplyGridStyle(gsRecordHotTrack, list);
    // The casts give the initializer list one element type. Column 2 gets the combo editor in all
    // three views.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(browse), static_cast<QAbstractItemView *>(edit),
                                 static_cast<QAbstractItemView *>(list)})
      GridDelegate(v)->SetColumnEditor(2, plan);
    l->addWidget(browse);
    l->addWidget(edit);
    l->addWidget(list);
    w.resize(1200, 320);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Different rows in the two tables (2 and 3), so the browse and edit pictures show their focus
    // on different records.
    browse->setCurrentIndex(flat.index(2, 1));
    edit->setCurrentIndex(flat.index(3, 1));
    // The tree is expanded before focusing id 4 ("Büro 2"), so that node sits under open parents.
    list->expandAll();
    list->setCurrentIndex(tree.IndexOfId(QStringLiteral("4"), 1));
    // Sections are sized after the data and focus are set, so each column fits its longest text.
    for (QHeaderView *h : {browse->horizontalHeader(), edit->horizontalHeader(), list->header()})
      h->resizeSections(QHeaderView::ResizeToContents);
    Keep(w.grab().toImage(), QStringLiteral("grid-styles"));
  }

  void OwnControls()
  {
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    QWidget w;
    w.setWindowTitle(QStringLiteral("Eigene Steuerelemente"));
    auto *l = new QVBoxLayout(&w);
    auto *box = new TbcxGroupBox(QStringLiteral("Objekt"), &w);
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(new TbcxLabel(QStringLiteral("Kunde:"), box));
    auto *info = new TbcxInfoControl(box);
    info->SetCaption(QStringLiteral("Meier Reinigungen AG"));
    // Only info gets a jump target (form 1, record 42), so the picture sets a linked info control
    // beside the unlinked one below.
    info->SetJumpFormID(1);
    info->SetJumpRecordID(42);
    bl->addWidget(info);
    auto *plain = new TbcxInfoControl(box);
    plain->SetCaption(QStringLiteral("ohne Verknüpfung"));
    bl->addWidget(plain);
    auto *edit = new TbcxButtonEdit(box);
    edit->setText(QStringLiteral("C:/Daten/Raumbuch.xlsx"));
    bl->addWidget(edit);
    auto *combo = new TbcxDBComboBox(box);
    combo->AddItem(1, QStringLiteral("1 x pro Woche"), 0);
    combo->AddItem(5, QStringLiteral("täglich"), 0);
    // Index 1 selects the second item added, "täglich" with value 5.
    combo->setCurrentIndex(1);
    bl->addWidget(combo);
    auto *date = new TbcxDBDateEdit(box);
    // A leap day, 29 February 2024.
    date->SetDate(QDate(2024, 2, 29));
    bl->addWidget(date);
    auto *buttons = new QHBoxLayout;
    // One button per speed-button style; only the flat one puts its glyph on the left, the others
    // centre glyph and caption.
    for (TBCSpeedbuttonStyle s : {sbsNormal, sbsFlat, sbsFatWhenMouseOver}) {
      auto *b = new TBCSpeedbutton(box);
      b->SetStyle(s);
      b->SetLayout(s == sbsFlat ? sblGlyphLeft : sblBothCentered);
      b->SetCaption(QStringLiteral("Öffnen"));
      b->SetGlyph(wdgIconPixmap(wiOpen, 16));
      b->setMinimumSize(110, 26);
      buttons->addWidget(b);
    }
    bl->addLayout(buttons);
    l->addWidget(box);
    w.resize(420, 330);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Keep(w.grab().toImage(), QStringLiteral("own-controls"));
  }

  // The settings dialog in German with a French module beside the program;
  // French chosen, the next start's language step, the dialog in French;
  // F1 there opens the help's index page.
  void SettingsLanguageAndHelp()
  {
    using namespace LanguageFixtures;
    bfwStyleManager()->SetSkin(QStringLiteral("Standard"));
    // Reset starts from a known language state; the same call at the end leaves that state for
    // later tests.
    Reset();
    QVERIFY(PutFrench(QStringLiteral("FRA")));
    // Option (2, 6) is what the language page writes: it is cleared here and must hold 1036 after
    // OK.
    TbfwOptionValue *option = bfwApplication().Options().RegistryCurrent()->GetOption(2, 6);
    option->SetValue(QVariant());
    TbfwOptionsFrames frames;
    // Only two pages are registered, the style page and the language page, which keeps the
    // category tree to what the checks below expect.
    frames.RegisterFrame<TbfwOptionsStyle>(ofoAlways, -1, 20);
    frames.RegisterFrame<TbfwLanguageOptions>(ofoAlways, -1, 90);

    {
      TbfwOptionsDialog d(nullptr, &frames);
      d.Prepare(QString(), ofoAlways, true);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QCOMPARE(d.tlCat->currentItem()->text(0), QStringLiteral("Erscheinungsbild"));
      Keep(d.grab().toImage(), QStringLiteral("options-appearance"));
      // MatchRecursive also searches nested categories; value(0) takes the first hit.
      d.tlCat->setCurrentItem(d.tlCat->findItems(QStringLiteral("Sprache / Language"), Qt::MatchRecursive).value(0));
      auto *page = qobject_cast<TbfwLanguageOptions *>(d.ActiveFrame());
      QVERIFY(page);
      page->lbLang->setCurrentItem(page->lbLang->findItems(QStringLiteral("Français (France)"), Qt::MatchExactly).value(0));
      // A short wait lets the page repaint with the new selection before the grab.
      QTest::qWait(50);
      Keep(d.grab().toImage(), QStringLiteral("options-language"));
      d.btnOK->click();
      QCOMPARE(d.ModalResult(), mrOk);
      // Choosing another language makes the dialog ask for a restart and store 1036 in the option.
      QVERIFY(d.NeedRestart());
      QCOMPARE(option->AsInteger(), 1036);
    }

    // What the next start does before its first window.
    LoadStartLanguage();
    QCOMPARE(ActiveLanguageModuleCode(), QStringLiteral("FRA"));
    const QString help = ProgramFolder() + QStringLiteral("/TraloCalculation-ch-de");
    // The German help is copied beside the program; even after Load(1036), the page F1 opens is
    // looked up in this folder, as the comparison below shows.
    QVERIFY(TraloTest::CopyFolder(TraloTest::Path(TRALO_SOURCE_DIR "/resources/help/ch-de"), help));
    TbfwHTMLHelp helpObject;
    helpObject.Load(1036);
    QStringList opened;
    // The lambda only records the page F1 would open. It captures the local list by reference, so
    // it is cleared again after the dialog's block.
    THTMLHelp::SetDocumentOpener([&opened](const QString &APage) {
      opened << APage;
      return true;
    });
    {
      TbfwOptionsDialog d(nullptr, &frames);
      d.Prepare(QString(), ofoAlways, true);
      d.show();
      d.activateWindow();
      // The dialog is activated and waited on, because the F1 key below must reach an active
      // window.
      QVERIFY(QTest::qWaitForWindowActive(&d));
      QCOMPARE(d.windowTitle(), QStringLiteral("Options"));
      QCOMPARE(d.gbCat->title(), QStringLiteral("Catégories"));
      QCOMPARE(d.tlCat->topLevelItem(0)->text(0), QStringLiteral("Application"));
      QCOMPARE(d.gbTitle->title(), QStringLiteral("Apparence"));
      QCOMPARE(d.btnAbbrechen->text(), QStringLiteral("Annuler"));
      Keep(d.grab().toImage(), QStringLiteral("options-french"));
      // F1 is pressed while the appearance page, "Apparence", is shown.
      QTest::keyClick(&d, Qt::Key_F1);
    }
    THTMLHelp::SetDocumentOpener({});
    // F1 explains the page shown, "Apparence" (the appearance page).
    QCOMPARE(opened, QStringList{help + QStringLiteral("/einstellungen-erscheinungsbild.html")});
    QTextBrowser page;
    // The recorded page is loaded into a plain text browser to check its text and keep a picture
    // of it.
    page.setSource(QUrl::fromLocalFile(opened.first()));
    page.resize(700, 520);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.toPlainText().contains(QStringLiteral("Aussehen der Fenster")));
    Keep(page.grab().toImage(), QStringLiteral("help-page"));

    // The option, the language state and the program file name are all restored, so other tests
    // start clean.
    option->SetValue(QVariant());
    Reset();
    TbfwWindows::SetMyFilename(QString());
  }

private:
  TNoPlacement FStore;
  TbfwPlacementStore *FOld = nullptr;
};

TRALO_TEST(Screenshots)
#include "tst_Screenshots.moc"
