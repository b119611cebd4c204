// The corporate-identity page and the style editors, offscreen; the page
// loads and saves the options of a calculation database, which sqlite3
// reads back.
#include "TraloTest.h"

#include "database/ubfwOptionsStorageDB.h"
#include "database/ubfwSQLiteDataModule.h"
#include "documents/ui/ubfwTextStylesEditor.h"
#include "documents/ui/ubfwTextStylesEditorItem.h"
#include "documents/ui/uOptionsCorporateIdentity.h"
#include "framework/ubfwConnectionString.h"
#include "framework/ubfwMessages.h"
#include "platform/rtl/rtlGuid.h"
#include "tests/fixtures/TaskDialogKeys.h"
#include "tests/fixtures/sqlite/SQLiteTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Style IDs come from the built-in style definitions, so the tests follow them if they change.
QUuid Id(TbfwDefaultTextStyle AStyle) { return bfwDefaultTextStyleDef(AStyle).ID; }

// Runs AAction on the next modal dialog of ours, then closes it with OK.
void OnNextDialog(std::function<void(TbfwDialog *)> AAction = {})
{
  // The timer fires only after the modal dialog's event loop has started, so this must be called
  // before the click that opens the dialog.
  QTimer::singleShot(0, [AAction] {
    auto *d = qobject_cast<TbfwDialog *>(QApplication::activeModalWidget());
    QVERIFY(d);
    if (AAction)
      AAction(d);
    // btnOKClick closes the dialog, so the blocking call in the test returns with the dialog's
    // changes accepted.
    d->btnOKClick();
  });
}

// The tree as "name<parent" lines.
QStringList TreeRows(QTreeWidget *ATree)
{
  QStringList r;
  std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *AItem, const QString &AParent) {
    // A top-level item has "-" as its parent, so "Seitenvorlagen<-" marks a root.
    r << AItem->text(0) + QLatin1Char('<') + AParent;
    for (int i = 0; i < AItem->childCount(); ++i)
      walk(AItem->child(i), AItem->text(0));
  };
  for (int i = 0; i < ATree->topLevelItemCount(); ++i)
    walk(ATree->topLevelItem(i), QStringLiteral("-"));
  return r;
}

QTreeWidgetItem *Node(QTreeWidget *ATree, const QString &AName)
{
  // The search is recursive and exact, and the first match is used; a name that is not found gives
  // nullptr.
  const QList<QTreeWidgetItem *> found = ATree->findItems(AName, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// A calculation database and the store over its tRegistry.
struct TDatabase
{
  QString File;
  TbfwSQLiteDataModule Data;
  // Store is declared after Data, so it is destroyed first and the query it holds goes before the
  // data module that made it.
  std::unique_ptr<TbfwOptionsValuesDB> Store;

  bool Create()
  {
    File = TraloTest::NewSandboxFile(QStringLiteral("ci"), QStringLiteral("kalk.qldb"));
    // The structure must be set before the database is created, so that the new file gets the
    // calculation tables, tRegistry among them.
    Data.SetDatabaseStructure(dsTraloCalculation);
    TbfwDBConnectionString c;
    c.SetProvider(cspACRFile);
    c.SetFilename(File);
    // CreateDatabaseLocal returns nonzero on failure; then the test reports LastErrorMsg.
    if (Data.CreateDatabaseLocal(File) != 0 || !Data.Connect(c.SaveToString(false)))
      return false;
    Store = std::make_unique<TbfwOptionsValuesDB>(Data.CreateQuery(QStringLiteral("SELECT * FROM tRegistry")));
    // The page reads and writes its options through this getter, so it sees this database's store
    // for as long as the TDatabase lives.
    TfraOptionsCorporateIdentity::SetDatabaseOptions([this] { return Store.get(); });
    return true;
  }
  // Clearing the getter keeps a later page from reaching a store that has already been destroyed.
  ~TDatabase() { TfraOptionsCorporateIdentity::SetDatabaseOptions(nullptr); }
  QString Registry()
  {
    // This reads the file with sqlite3 itself, not through the store: category 5, one line per key
    // as key|type|integer|string, with the string cut to 44 characters and its line breaks shown
    // as '~'.
    return SQLiteTest::Sqlite3Script(File, QStringLiteral("SELECT regKey, regType, coalesce(regInteger, ''), "
                                                          "replace(substr(coalesce(regString, ''), 1, 44), char(10), '~') FROM tRegistry "
                                                          "WHERE regCategory = 5 ORDER BY regKey;"));
  }
};

} // namespace

class CorporateIdentity : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void PageInfo()
  {
    TbfwOptionsFrameInfo info;
    TfraOptionsCorporateIdentity::GetInfo(info);
    QCOMPARE(info.Category, QStringLiteral("Datenbank"));
    QCOMPARE(info.Name, QStringLiteral("Corporate Identity"));
    QCOMPARE(TfraOptionsCorporateIdentity::PictureFilter(),
             QStringLiteral("PNG-Dateien (*.png);;JPG-Dateien (*.jpg *.jpeg);;Bitmap-Dateien (*.bmp)"));
  }

  // On an empty 5-2 the editor shows the print default; OK gives the
  // whole repository, which Save writes into 5-2.
  void LoadAndSaveOnADatabase()
  {
    TDatabase db;
    QVERIFY2(db.Create(), qPrintable(db.Data.LastErrorMsg()));
    const QString logo = TraloTest::NewSandboxFile(QStringLiteral("ci"), QStringLiteral("logo.png"));
    QImage img(30, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(logo));
    TfraOptionsCorporateIdentity page;
    // On an empty database the address block is at index 0, the style is empty and no logo is
    // shown.
    page.Load();
    QCOMPARE(page.coAdressblock->currentIndex(), 0);
    QCOMPARE(page.Style(), QString());
    QVERIFY(page.imgLogo->pixmap().isNull());

    // The index chosen here is saved as key 1 with integer 1.
    page.coAdressblock->setCurrentIndex(1);
    OnNextDialog([](TbfwDialog *AEditor) {
      auto *e = qobject_cast<TbfwTextStylesEditor *>(AEditor);
      QVERIFY(e);
      QCOMPARE(e->windowTitle(), QStringLiteral("Formatvorlagen"));
      QCOMPARE(e->Repository().FindItem(Id(dtStandard))->GetStyleProperty(sipFontName, false),
               QStringLiteral("Arial"));
    });
    // The click blocks until the OnNextDialog action presses OK; the repository the editor returns
    // is then the page's style.
    page.btnEdit->click();
    TbfwTextStylesRepository saved;
    saved.LoadFromXML(page.Style());
    // All 11 styles of the print default are written, not only the changed ones.
    QCOMPARE(saved.Count(), 11);
    QVERIFY(page.Style().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    QCOMPARE(page.Style().count(QStringLiteral("<style ")), 11);

    const auto previous = TfraOptionsCorporateIdentity::OpenPictureHook();
    // The hook replaces the file dialog with the sandbox logo; the old hook is restored before the
    // checks so that a failing check does not leave it set.
    TfraOptionsCorporateIdentity::OpenPictureHook() = [logo](QWidget *) { return logo; };
    page.btnOpen->click();
    TfraOptionsCorporateIdentity::OpenPictureHook() = previous;
    QVERIFY(!page.imgLogo->pixmap().isNull());
    QCOMPARE(page.imgLogo->toolTip(), logo);
    // Save returns 0 on success; the style lands in key 2 and the logo path in key 3, both cut to
    // 44 characters in the comparison.
    QCOMPARE(page.Save(), 0);
    QCOMPARE(db.Registry(), QStringLiteral("1|2|1|\n2|1||<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>~\n3|1||") +
                                logo.left(44));

    // Read back by a new page.
    db.Store->Refresh();
    // Refresh makes the store read the rows again, so the new page loads what was saved rather
    // than the values cached earlier.
    TfraOptionsCorporateIdentity again;
    again.Load();
    QCOMPARE(again.coAdressblock->currentIndex(), 1);
    QCOMPARE(again.Style(), page.Style());
    QCOMPARE(again.LogoFile(), logo);
    QVERIFY(!again.imgLogo->pixmap().isNull());
  }

  // "Zurücksetzen" asks first, with "Nein" as the default: Return keeps the
  // values; on Yes the print default applies again.
  void ResetAsksAndEmpties()
  {
    TDatabase db;
    QVERIFY2(db.Create(), qPrintable(db.Data.LastErrorMsg()));
    // A non-empty style is stored first so that keeping it and clearing it can be told apart.
    db.Store->GetOption(5, 2)->SetAsString(QStringLiteral("<repository/>"));
    TfraOptionsCorporateIdentity page;
    page.Load();
    TbfwRecordingMessageHandler answers;
    // The recorded answers are used in order: the first reset gets No, the last gets Yes.
    answers.AddAnswer(mrNo);
    answers.AddAnswer(mrYes);
    page.btnReset->click();
    QCOMPARE(page.Style(), QStringLiteral("<repository/>"));
    {
      // While these keys are in effect the question is shown as a dialog and answered with Return;
      // one content is read and no recorded answer is used, since Questions still counts 2 at the
      // end.
      TTaskDialogKeys keys({Qt::Key_Return});
      page.btnReset->click();
      QVERIFY(keys.Closed);
      QCOMPARE(keys.Contents.size(), 1);
    }
    QCOMPARE(page.Style(), QStringLiteral("<repository/>"));
    page.btnReset->click();
    // Yes clears the style, and the page falls back to the print default.
    QCOMPARE(page.Style(), QString());
    QCOMPARE(answers.Questions.size(), 2);
    QCOMPARE(answers.Questions[0].Instruction + answers.Questions[0].Content, QStringLiteral("Alle Änderungen am Corporate Identity gehen verloren. "
                                                          "Wollen Sie wirklich die CI-Werte zurücksetzen?"));
    QCOMPARE(answers.Questions[0].DlgType, mtConfirmation);
    page.Save();
    // After a reset the address block is written as 0 and the style and logo as empty strings.
    QCOMPARE(db.Registry(), QStringLiteral("1|2|0|\n2|1||\n3|1||"));
    db.Store->Refresh();
    // Reading through the refreshed store confirms that key 2 was written empty, not left out.
    QCOMPARE(db.Store->GetOption(5, 2)->AsString(), QString());
  }

  void PicturesThatCannotBeShown_data()
  {
    QTest::addColumn<QString>("File");
    QTest::newRow("Windows path") << QStringLiteral("C:\\Daten\\Logo.wmf");
    QTest::newRow("metafile") << QStringLiteral("logo.wmf");
    QTest::newRow("missing") << QStringLiteral("fehlt.png");
  }
  void PicturesThatCannotBeShown()
  {
    QFETCH(QString, File);
    // Only the metafile row writes a real file; the Windows path and the missing file do not
    // exist.
    QString path = File;
    if (File == QLatin1String("logo.wmf")) {
      path = TraloTest::NewSandboxFile(QStringLiteral("ci"), File);
      // A placeable metafile header: Qt has no reader for it.
      TraloTest::WriteFile(path, QByteArray::fromHex("d7cdc69a0000000000000010000c0000000000000000"));
    }
    TDatabase db;
    QVERIFY2(db.Create(), qPrintable(db.Data.LastErrorMsg()));
    db.Store->GetOption(5, 3)->SetAsString(path);
    TfraOptionsCorporateIdentity page;
    page.Load();
    // None of the three can be shown, yet the path is kept and displayed as the tooltip.
    QVERIFY(page.imgLogo->pixmap().isNull());
    QCOMPARE(page.imgLogo->toolTip(), path);
    QCOMPARE(page.LogoFile(), path);
    // Remove clears the path, and Save writes key 3 empty.
    page.btnRemove->click();
    QCOMPARE(page.LogoFile(), QString());
    page.Save();
    QCOMPARE(db.Registry(), QStringLiteral("1|2|0|\n2|1||\n3|1||"));
  }

  void StyleTreeOfThePrintDefault()
  {
    TbfwTextStylesEditor e;
    // An empty string gives the print default.
    e.Prepare(QString());
    QCOMPARE(TreeRows(e.tlStyles), (QStringList{
                                        QStringLiteral("Text- und Absatzvorlagen<-"),
                                        QStringLiteral("Standard<Text- und Absatzvorlagen"),
                                        QStringLiteral("Überschrift 1<Standard"),
                                        QStringLiteral("Überschrift 2<Standard"),
                                        QStringLiteral("Aufzählung Zeichen<Standard"),
                                        QStringLiteral("Aufzählung Numerisch<Standard"),
                                        QStringLiteral("Adressblock<Standard"),
                                        QStringLiteral("Hervorhebung<Standard"),
                                        QStringLiteral("Standard Auswertungen<Text- und Absatzvorlagen"),
                                        QStringLiteral("Seitenvorlagen<-"),
                                        QStringLiteral("Auswertungen<Seitenvorlagen"),
                                        QStringLiteral("Dokumente<Seitenvorlagen"),
                                    }));
    // The first folder is expanded and current when the editor opens.
    QVERIFY(e.tlStyles->topLevelItem(0)->isExpanded());
    QCOMPARE(e.tlStyles->currentItem(), e.tlStyles->topLevelItem(0));
    // A folder opens nothing.
    bool opened = false;
    // If a dialog did open, the timer marks it and cancels it so the test does not hang.
    QTimer::singleShot(0, [&opened] {
      if (auto *d = qobject_cast<TbfwDialog *>(QApplication::activeModalWidget())) {
        opened = true;
        d->btnAbbrechenClick();
      }
    });
    e.btnEditClick();
    // processEvents runs the zero timer, which would otherwise fire only after the check.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
  }

  // Through both dialogs: "Überschrift 1" set to the size of "Standard"
  // keeps no size of its own.
  void EditHeadingSizeLikeStandard()
  {
    TbfwTextStylesEditor e;
    e.Prepare(QString());
    // Heading 1 shows size 14 in Arial bold before the change.
    e.tlStyles->setCurrentItem(Node(e.tlStyles, QStringLiteral("Überschrift 1")));
    OnNextDialog([](TbfwDialog *ADialog) {
      auto *item = qobject_cast<TbfwTextStylesEditorItem *>(ADialog);
      QVERIFY(item);
      QVERIFY(item->pages->isTabVisible(item->pages->indexOf(item->tsFont)));
      QVERIFY(item->pages->isTabVisible(item->pages->indexOf(item->tsPara)));
      QVERIFY(!item->pages->isTabVisible(item->pages->indexOf(item->tsTabs)));
      QVERIFY(!item->pages->isTabVisible(item->pages->indexOf(item->tsSpace)));
      QCOMPARE(item->eFontSize->currentText(), QStringLiteral("14"));
      QCOMPARE(item->eFontName->currentText(), QStringLiteral("Arial"));
      QVERIFY(item->cbBold->isChecked());
      // 10 is the size of Standard, so the heading's own size is dropped.
      item->eFontSize->setEditText(QStringLiteral("10"));
    });
    e.btnEditClick();
    const TbfwTextStylesRepositoryItem *h1 = e.Repository().FindItem(Id(dtHeading1));
    // The font name, matching Standard, is not stored either; with the inherit flag the size reads
    // as 10 from Standard.
    QVERIFY(!h1->UsedStyleProperties.Contains(sipFontSize));
    QVERIFY(!h1->UsedStyleProperties.Contains(sipFontName));
    QCOMPARE(h1->GetStyleProperty(sipFontSize, true), QStringLiteral("10"));
    QString xml;
    OnNextDialog();
    // Execute with a second OK must return true and round-trip the XML without adding the size.
    QVERIFY(e.Execute(xml = e.Repository().SaveToXML()));
    TbfwTextStylesRepository back;
    back.LoadFromXML(xml);
    QVERIFY(!back.FindItem(Id(dtHeading1))->UsedStyleProperties.Contains(sipFontSize));
  }

  // The dialogs' Standard style uses Tahoma, which is not installed: it
  // is offered and kept. Arial is shown with Liberation Sans.
  void UninstalledFontIsKept()
  {
    // The test depends on Tahoma being absent from the system.
    QVERIFY(!QFontDatabase::families().contains(QStringLiteral("Tahoma")));
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesDialogsDefault());
    const int standard = r.FindItem(Id(dtStandard))->Index();
    TbfwTextStylesEditorItem item;
    item.ShowValues(r, standard);
    // The font combo offers the missing family, so it is kept rather than replaced.
    QVERIFY(item.eFontName->findText(QStringLiteral("Tahoma")) >= 0);
    QCOMPARE(item.eFontName->currentText(), QStringLiteral("Tahoma"));
    QCOMPARE(item.eFontSize->currentText(), QStringLiteral("8"));
    // WriteValues writes the shown values back into the repository at the same index.
    item.WriteValues();
    QCOMPARE(r.Items(standard)->GetStyleProperty(sipFontName, false), QStringLiteral("Tahoma"));
    QCOMPARE(r.Items(standard)->GetStyleProperty(sipFontSize, false), QStringLiteral("8"));

    item.eFontName->setEditText(QStringLiteral("Arial"));
    // The preview label is updated later, so the check waits until it shows the new name.
    QTRY_COMPARE(item.lPreview->text(), QStringLiteral("Arial"));
    QCOMPARE(QFontInfo(item.lPreview->font()).family(), QStringLiteral("Liberation Sans"));
  }

  // The font size and the spacing typed with keys in French, as the program
  // sets Qt's locale for it: no key is dropped, a whole number is taken as
  // the style's size, a text with places or no number is refused with the
  // program's message and the box shows what it held.
  void SizesTypedWithKeys_data()
  {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    for (const char *Box : {"eFontSize", "eSpaceBefore"}) {
      QTest::addRow("%s 12", Box) << Box << "12" << "12";
      QTest::addRow("%s 12,5", Box) << Box << "12,5" << "";
      QTest::addRow("%s 12.5", Box) << Box << "12.5" << "";
      QTest::addRow("%s 1000", Box) << Box << "1000" << "";
      QTest::addRow("%s 38,5 CHF", Box) << Box << "38,5 CHF" << "";
    }
  }
  void SizesTypedWithKeys()
  {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // The group separator is left out, so "1000" cannot be read as a number with grouping.
    QLocale French(QStringLiteral("fr_CH"));
    French.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(French);
    struct TBack
    {
      // The destructor resets the locale even when a check returns early.
      ~TBack() { QLocale::setDefault(QLocale::c()); }
    } Back;
    TbfwRecordingMessageHandler Messages;
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesDialogsDefault());
    const int standard = r.FindItem(Id(dtStandard))->Index();
    TbfwTextStylesEditorItem item;
    item.ShowValues(r, standard);
    const bool Size = box == QLatin1String("eFontSize");
    // The spacing box lives on the paragraph page, which must be current before it can take clicks
    // and keys.
    if (!Size)
      item.pages->setCurrentWidget(item.tsPara);
    item.show();
    QVERIFY(QTest::qWaitForWindowActive(&item));
    QWidget *Box = item.findChild<QWidget *>(box);
    QVERIFY(Box);
    // The font size is a combo whose line edit is used directly; the spacing box holds its own
    // line edit, which is searched for.
    QLineEdit *Edit = Size ? item.eFontSize->lineEdit() : Box->findChild<QLineEdit *>();
    const QString Before = Edit->text();
    QTest::mouseClick(Box, Qt::LeftButton);
    QTRY_VERIFY(Box->hasFocus());
    // Ctrl+A selects the old text, so typing replaces it.
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Box, typed);
    QVERIFY2(Edit->text().contains(typed), qPrintable(Edit->text()));
    // Tab moves focus out of the box, and the check runs then.
    QTest::keyClick(Box, Qt::Key_Tab);
    if (stored.isEmpty()) {
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().Content,
               QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."));
      // After refusing, the box shows its previous text again.
      QCOMPARE(Edit->text(), Before);
      return;
    }
    QVERIFY(Messages.Questions.isEmpty());
    item.WriteValues();
    const TbfwTextStyleEditValues Values = item.Values();
    // The spacing is a number, so it is turned into text before the comparison.
    QCOMPARE(Size ? Values.FontSize : QString::number(Values.SpaceBefore), stored);
  }

  void PageStyleEditor()
  {
    TbfwTextStylesRepository r;
    r.LoadFromXML(bfwTextStylesPrintDefault());
    // A page style shows only the page tabs and hides the font tab.
    const int landscape = r.FindItem(Id(dpStandardLandscape))->Index();
    TbfwTextStylesEditorItem item;
    item.ShowValues(r, landscape);
    QVERIFY(!item.pages->isTabVisible(item.pages->indexOf(item.tsFont)));
    QVERIFY(item.pages->isTabVisible(item.pages->indexOf(item.tsSpace)));
    QVERIFY(item.pages->isTabVisible(item.pages->indexOf(item.tsFormat)));
    // Margins are shown in centimetres: the stored 100 reads as 1.0.
    QCOMPARE(item.eMarginLeft->value(), 1.0);
    QCOMPARE(item.eHeader->value(), 2.0);
    QCOMPARE(item.eMarginLeft->suffix(), QStringLiteral(" cm"));
    QCOMPARE(item.coPaper->currentText(), QStringLiteral("A4"));
    QVERIFY(item.coPaper->count() >= 1);
    QCOMPARE(item.coLogoAlignment->currentData().toInt(), 1);
    // 2.5 cm is stored as "250", a hundredfold, as the check below shows.
    item.eMarginLeft->setValue(2.5);
    item.coOrientation->setCurrentIndex(1);
    item.WriteValues();
    QCOMPARE(r.Items(landscape)->GetStyleProperty(sipPageSpaceLeft, false), QStringLiteral("250"));
    QCOMPARE(r.Items(landscape)->GetStyleProperty(sipPageOrientation, false), QStringLiteral("1"));
    // The top margin, not touched here, keeps no value of its own.
    QCOMPARE(r.Items(landscape)->GetStyleProperty(sipPageSpaceTop, false), QString());
  }
};

TRALO_TEST(CorporateIdentity)
#include "tst_CorporateIdentity.moc"
