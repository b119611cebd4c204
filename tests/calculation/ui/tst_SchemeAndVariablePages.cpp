// The calculation-scheme position dialog and editor, the pages
// "Berechnungsschema" and "Variablen" with the variable dialog, on a
// database filled by sqlite3; sqlite3 reads back what they write.
#include "TraloTest.h"

#include "OfferteFixture.h"
#include "calculation/ui/uDlgBerechnungsschemaPosition.h"
#include "calculation/ui/uOptionsBerechnungsschema.h"
#include "calculation/ui/uOptionsVariablen.h"
#include "framework/ubfwMessages.h"
#include "framework/ui/ubcxControls.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/widgets/wdgGrid.h"
#include "tests/fixtures/TaskDialogKeys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

using OfferteTest::WhenModal;

namespace {

// Subfolder passed to F.Open in init, so every test opens its database file schemes.qldb in this
// same folder.
const QString kFolder = QStringLiteral("schemepages");

// Collects the visible texts of every entry in list order, empty ones included;
// positionDialogLists relies on this to see the blank first interval entry.
QStringList ItemTexts(const QComboBox *ACombo)
{
  QStringList Out;
  for (int i = 0; i < ACombo->count(); ++i)
    Out << ACombo->itemText(i);
  return Out;
}

// Picks an entry by its stored value, not by its row: Choose(D.coTyp, 31) selects the entry whose
// value is 31, although coTyp has only nine rows.
void Choose(TbcxDBComboBox *ACombo, const QVariant &AValue)
{
  OfferteTest::ChooseItem(ACombo, ACombo->IndexOfValue(AValue));
}

// The names of the rows the page's grid shows, in its order.
QStringList Shown(TfraOptionsBerechnungsschema &APage)
{
  // Only the rows of the scheme on the current tab come from ShownRows, so switching tabs changes
  // the result while the dataset still holds both schemes.
  QStringList Out;
  TDataSet *D = APage.BerechnungsschemaPos();
  // The column index is looked up once and reused for each bookmark in the loop below.
  const int Field = D->FieldByName(QStringLiteral("obspBezeichnung")).Index();
  for (TBookmark R : APage.ShownRows())
    Out << D->RecordValue(R, Field).toString();
  return Out;
}

// Returns the grid index of the first shown row with that name, or an invalid index when none
// matches; callers pass it on to setCurrentIndex or to the drag methods.
QModelIndex RowNamed(TfraOptionsBerechnungsschema &APage, const QString &AName)
{
  TDataSet *D = APage.BerechnungsschemaPos();
  const int Field = D->FieldByName(QStringLiteral("obspBezeichnung")).Index();
  for (TBookmark R : APage.ShownRows())
    if (D->RecordValue(R, Field).toString() == AName)
      return APage.IndexOf(R);
  return QModelIndex();
}

// Writes the picture when TRALO_SCREENSHOT_DIR names a folder (the
// screenshot script sets it); always checks that something was drawn.
void Keep(QWidget &AWidget, const QString &AName)
{
  // The size check catches an empty grab, for example from a widget that has no size yet, which a
  // plain null check would let through.
  const QImage Image = AWidget.grab().toImage();
  QVERIFY(!Image.isNull() && Image.width() > 100 && Image.height() > 60);
  const QString Dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (!Dir.isEmpty())
    QVERIFY(Image.save(Dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

} // namespace

// Each test slot works on the fixture F, which init opens and cleanup closes, so tests share no
// rows; most start with Fill to load the sample schemes and variables.
class SchemeAndVariablePages : public QObject
{
  Q_OBJECT

  OfferteTest::TFixture F;

  // LoadFixtures returns an error text, empty on success; Reopen makes the open contract re-read
  // the rows that sqlite3 wrote behind its back, so the pages see them.
  void Fill()
  {
    QCOMPARE(SQLiteTest::LoadFixtures(F.File, {QStringLiteral("calculation-schemes.sql")}), QString());
    QVERIFY(F.Offerte->Reopen());
  }
  // A one-row query for a position by obspID; the dialogs edit this dataset directly, which is why
  // tests can read its fields while a dialog is still open.
  std::unique_ptr<TDataSet> Position(int AId)
  {
    return F.Data.CreateQuery(QStringLiteral("SELECT * FROM tObjektVertragBerechnungsschemaPos WHERE obspID = ?"), {AId});
  }
  // The options column is read through hex() so that the CR LF line end is compared byte for byte
  // instead of being folded away by the sqlite3 output.
  QString Options() { return F.Sqlite3(QStringLiteral("SELECT hex(Bearbeitungsoptionen) FROM tObjektVertrag;")).trimmed(); }
  // Builds the expected value in the same form: UTF-8 bytes as uppercase hex, matching what
  // sqlite's hex() prints.
  static QString Hex(const QString &AText) { return QString::fromLatin1(AText.toUtf8().toHex().toUpper()); }

private Q_SLOTS:
  void init()
  {
    // An empty string means the fixture opened; any other text is the error and is shown in the
    // failure message.
    const QString Error = F.Open(kFolder, QStringLiteral("schemes.qldb"));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
  }
  void cleanup() { F.Close(); }

  void pageInfo()
  {
    // One info record is filled by both pages in turn; only Name is checked after the second call,
    // so Category is tested for the scheme page alone.
    TbfwOptionsFrameInfo Info;
    TfraOptionsBerechnungsschema::GetInfo(Info);
    QCOMPARE(Info.Category, QStringLiteral("Objekt"));
    QCOMPARE(Info.Name, QStringLiteral("Berechnungsschema"));
    TfraOptionsVariablen::GetInfo(Info);
    QCOMPARE(Info.Name, QStringLiteral("Variablen"));
  }

  // --- Position dialog --------------------------------------------------

  void positionDialogLists()
  {
    Fill();
    // The second argument is passed the same way by every test in this file; the dialog is built
    // before any row is given to it.
    TDlgBerechnungsschemaPosition Dlg(&F.Data, 1);
    // Titles run from level 1 down to level 3, then the plain types, then the totals from level 3
    // back up to level 1.
    QCOMPARE(ItemTexts(Dlg.coTyp), QStringList({"Stufe 1 - Titel", "Stufe 2 - Titel", "Stufe 3 - Titel", "Addieren",
                                                "Anzeigen", "Kommentar", "Stufe 3 - Total", "Stufe 2 - Total",
                                                "Stufe 1 - Total"}));
    // The empty first entry stands for a position with no interval.
    QCOMPARE(ItemTexts(Dlg.coIntervall), QStringList({"", "monatlich", "täglich", "wöchentlich"}));
    QCOMPARE(Dlg.pages->currentIndex(), 0);
    QCOMPARE(Dlg.pages->tabText(1), QStringLiteral("Berechnung"));
  }

  // A browsing stored row keeps its basis values; once the row is being
  // edited, a basis type brings its lists and defaults.
  void positionDialogBasis()
  {
    Fill();
    auto Q = Position(2);
    TDlgBerechnungsschemaPosition Dlg(&F.Data, 1);
    QStringList Log;
    // WhenModal runs the lambda once the dialog is shown modally by Execute; clicking a button
    // inside it ends Execute with that result.
    WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
      // Each snapshot records obspBasisID/obspBasisParam from the dataset, then both follow-up
      // lists with + when enabled and - when disabled.
      const auto Snap = [&](const QString &AWhen) {
        Log << AWhen + QStringLiteral(": ") + Q->FieldByName(QStringLiteral("obspBasisID")).AsString() + QLatin1Char('/') +
                   Q->FieldByName(QStringLiteral("obspBasisParam")).AsString() + QLatin1Char(' ') +
                   ItemTexts(D.coBasis2).join(QLatin1Char(',')) + (D.coBasis2->isEnabled() ? "+" : "-") +
                   QLatin1Char(' ') + ItemTexts(D.coBasis3).join(QLatin1Char(',')) + (D.coBasis3->isEnabled() ? "+" : "-");
      };
      // Loading a stored row changes nothing: basis ID 2 stays, coBasis2 lists the day choices and
      // selects Werktags, coBasis3 stays empty and disabled.
      Snap(QStringLiteral("load"));
      Log << D.coBasis2->currentText();
      // Type 3 clears obspBasisID, sets obspBasisParam to 1 and enables both lists; type 4 leaves
      // both fields empty with a two-item list; type 1 sets obspBasisID to 1.
      Choose(D.coBasis1, 3);
      Snap(QStringLiteral("3"));
      Choose(D.coBasis1, 4);
      Snap(QStringLiteral("4"));
      Choose(D.coBasis1, 1);
      Snap(QStringLiteral("1"));
      D.btnAbbrechen->click();
    });
    // Cancelling makes Execute return false; the sqlite3 read below shows the stored type and ID
    // untouched although the dataset fields changed in the dialog.
    QVERIFY(!Dlg.Execute(Q.get()));
    QCOMPARE(Log, QStringList({"load: 2/ Gesamt,Werktags,Samstag,Sonntag+ -", "Werktags",
                               "3: /1 ,Zusatzarbeit Reinigung,Zusatzarbeit Administration,Diverses,Fenster,Storen,"
                               "Lampen,Vorhang,Nasszellen+ Summiert+",
                               "4: / ,Lampen,Storen+ -", "1: 1/ Gesamt,Werktags,Samstag,Sonntag+ -"}));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obspBasisTyp, obspBasisID FROM tObjektVertragBerechnungsschemaPos "
                                      "WHERE obspID = 2;")).trimmed(),
             QStringLiteral("1|2"));
  }

  // The boxes show the bits and store them again; "Stundensatz" is stored
  // nowhere.
  void positionDialogBits()
  {
    Fill();
    auto Q = Position(12);
    // Calc and Eval keep the states of the boxes as loaded, in the order BerechnungBoxes and
    // AuswertenBoxes return them.
    QList<bool> Calc, Eval;
    {
      TDlgBerechnungsschemaPosition Dlg(&F.Data, 1);
      WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
        for (QCheckBox *B : D.BerechnungBoxes())
          Calc << B->isChecked();
        for (QCheckBox *B : D.AuswertenBoxes())
          Eval << B->isChecked();
        // For this row the unit price is editable and the quantity is not; after all boxes are
        // flipped and Stundensatz is clicked, the two swap roles below.
        QVERIFY(D.eEinzelpreis->isEnabled());
        QVERIFY(!D.eMenge->isEnabled());
        Keep(D, QStringLiteral("scheme-position-general"));
        // Tab 1 is the calculation tab; each tab is grabbed separately because only the current
        // one is drawn.
        D.pages->setCurrentIndex(1);
        Keep(D, QStringLiteral("scheme-position-calculation"));
        QVERIFY(D.coBasis1->isEnabled());
        // Everything the other way round.
        for (QCheckBox *B : D.BerechnungBoxes() + D.AuswertenBoxes())
          B->click();
        // Stundensatz is not part of either box list, so it is clicked on its own; the second
        // dialog below shows it unchecked again.
        D.chkBerechnungStundensatz->click();
        QVERIFY(D.eMenge->isEnabled());
        QVERIFY(!D.coBasis1->isEnabled());
        D.btnOK->click();
      });
      QVERIFY(Dlg.Execute(Q.get()));
    }
    QCOMPARE(Calc, QList<bool>({true, false, false, false, false, true}));
    QCOMPARE(Eval, QList<bool>({true, true, false, false, true}));
    // The stored numbers are read back through sqlite3, so the check covers what Execute wrote to
    // the file and not just the dataset.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obspFelderBerechnen, obspFelderBearbeiten, obspAuswerten FROM "
                                      "tObjektVertragBerechnungsschemaPos WHERE obspID = 12;")).trimmed(),
             QStringLiteral("30|30|12"));
    TDlgBerechnungsschemaPosition Dlg(&F.Data, 1);
    bool Stundensatz = true;
    WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
      Stundensatz = D.chkBerechnungStundensatz->isChecked();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(Q.get()));
    QVERIFY(!Stundensatz);
  }

  // Numbers only ("'" groups digits); other text is refused with a message
  // and the old value stays; an empty box stores Null.
  void positionDialogNumbers()
  {
    Fill();
    auto Q = Position(2);
    TbfwRecordingMessageHandler Messages;
    TDlgBerechnungsschemaPosition Dlg(&F.Data, 1);
    WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
      D.pages->setCurrentIndex(1);
      // The grouping apostrophe is accepted: the stored quantity comes back as 1234.5.
      D.eMenge->setText(QStringLiteral("1'234.5"));
      D.eFaktor->setFocus();
      D.eFaktor->selectAll();
      // selectAll makes the typed minus replace the whole field, leaving text that is not a
      // number.
      QTest::keyClicks(D.eFaktor, QStringLiteral("-"));
      D.btnOK->click();
      // The refused OK keeps the dialog open and puts the old value 12.5 back into the box.
      QVERIFY(D.isVisible());
      QCOMPARE(D.eFaktor->text(), QStringLiteral("12.5"));
      // An empty box is valid and passes OK; it becomes NULL in the file, which coalesce turns
      // into the text NULL for the comparison.
      D.eFaktor->clear();
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(Q.get()));
    // Only the one refusal is recorded; the second OK with the empty box raises no message.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content,
             QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen Wert an."));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obspMenge, coalesce(obspFaktor, 'NULL') FROM "
                                      "tObjektVertragBerechnungsschemaPos WHERE obspID = 2;")).trimmed(),
             QStringLiteral("1234.5|NULL"));
  }

  // --- Editor -------------------------------------------------------------

  void editorItems_data()
  {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("canShow");
    QTest::addColumn<QString>("items"); // M F I R
    QTest::addColumn<QString>("focus");
    // Row 13 has nothing to edit, so CanShow is false and the test stops before building the
    // editor.
    QTest::newRow("basis only") << 13 << false << "" << "";
    QTest::newRow("quantity, factor") << 2 << true << "MF" << "eMenge";
    QTest::newRow("interval") << 11 << true << "I" << "coIntervall";
    QTest::newRow("guideline") << 3 << true << "R" << "eRichtleistung";
  }
  void editorItems()
  {
    QFETCH(int, id);
    QFETCH(bool, canShow);
    QFETCH(QString, items);
    QFETCH(QString, focus);
    Fill();
    auto Q = Position(id);
    // CanShow is checked before the editor is built, so callers can tell in advance whether the
    // editor has anything to show for a row.
    QCOMPARE(TDlgBerechnungsschemaPositionDefinitionEditor::CanShow(Q.get()), canShow);
    if (!canShow)
      return;
    TDlgBerechnungsschemaPositionDefinitionEditor Dlg(&F.Data, 1);
    QString Items, Focus;
    WhenModal<TDlgBerechnungsschemaPositionDefinitionEditor>([&](TDlgBerechnungsschemaPositionDefinitionEditor &D) {
      // Each layout item is tested with isHidden, so an item counts as shown even though the
      // dialog may not be visible at that moment.
      for (auto [Item, Letter] : {std::pair{D.liMenge, 'M'}, {D.liFaktor, 'F'}, {D.liIntervall, 'I'},
                                  {D.liRichtleistung, 'R'}})
        if (!Item->isHidden())
          Items += QLatin1Char(Letter);
      Focus = D.FirstEditor() ? D.FirstEditor()->objectName() : QString();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(Q.get()));
    QCOMPARE(Items, items);
    QCOMPARE(Focus, focus);
  }

  void editorFormats()
  {
    Fill();
    // The row is changed through the application's own connection before Position reads it, so the
    // editor sees the new calculation fields and a guideline of 1234.
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertragBerechnungsschemaPos SET obspFelderBerechnen = 30, "
                                            "obspRichtleistungProStd = 1234 WHERE obspID = 2")));
    auto Q = Position(2);
    TDlgBerechnungsschemaPositionDefinitionEditor Dlg(&F.Data, 1);
    QString Faktor, Richtleistung, Menge;
    WhenModal<TDlgBerechnungsschemaPositionDefinitionEditor>([&](TDlgBerechnungsschemaPositionDefinitionEditor &D) {
      Faktor = D.eFaktor->text();
      Keep(D, QStringLiteral("scheme-position-editor"));
      // 1234 is shown as 1'234.00 m²/Std.: apostrophe grouping, two decimals and the unit suffix;
      // the factor gets a percent sign from the field's DisplayFormat.
      Richtleistung = D.eRichtleistung->text();
      // Interval value 2 is chosen by value; after OK it appears in obspFkIntervall, while the
      // factor is stored as the plain number 12.5.
      Choose(D.coIntervall, 2);
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(Q.get()));
    QCOMPARE(Faktor, QStringLiteral("12.5%"));
    QCOMPARE(Richtleistung, QStringLiteral("1'234.00 m²/Std."));
    QCOMPARE(Q->FieldByName(QStringLiteral("obspFaktor")).DisplayFormat, QStringLiteral("#,0.0\"%\""));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obspFkIntervall, obspFaktor FROM tObjektVertragBerechnungsschemaPos "
                                      "WHERE obspID = 2;")).trimmed(),
             QStringLiteral("2|12.5"));
  }

  // --- Page "Berechnungsschema" ------------------------------------------

  // A contract without a scheme gets "Standard" at once, kept although the
  // dialog is cancelled (nothing else is written).
  void schemePageStandard()
  {
    // No Fill here: the contract starts without schemes, and Load alone inserts the Standard
    // scheme, which sqlite3 sees right away.
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obsName, obsStandardSchema, obsFkObjektVertrag FROM "
                                      "tObjektVertragBerechnungsschema;")).trimmed(),
             QStringLiteral("Standard|1|1"));
    // Only one tab, for the one new scheme; the settings group stays hidden while Aktiv is
    // unchecked.
    QCOMPARE(Page.pages->count(), 1);
    QVERIFY(!Page.chkAktiv->isChecked());
    QVERIFY(Page.lgEinstellungen->isHidden());
    // A new position on the empty tab is number 10.
    WhenModal<TDlgBerechnungsschemaPosition>([](TDlgBerechnungsschemaPosition &D) {
      QTest::keyClicks(D.eBezeichnung, QStringLiteral("Neu"));
      D.btnOK->click();
    });
    // Inserting runs the dialog shown above; on an empty tab the first position gets number 10.
    Page.mbEinfuegen->trigger();
    QCOMPARE(Shown(Page), QStringList({"Neu"}));
    QCOMPARE(Page.BerechnungsschemaPos()->FieldByName(QStringLiteral("obspPosition")).AsInteger(), 10);
    // A new row is inserted: the first basis type and its defaults are set.
    QCOMPARE(Page.BerechnungsschemaPos()->FieldByName(QStringLiteral("obspBasisTyp")).AsInteger(), 1);
    QCOMPARE(Page.BerechnungsschemaPos()->FieldByName(QStringLiteral("obspBasisID")).AsInteger(), 1);
    QVERIFY(Page.BerechnungsschemaPos()->FieldByName(QStringLiteral("obspBasisParam")).IsNull());
    // The new position lives only in the page's dataset; the file still holds no position rows
    // until Save.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektVertragBerechnungsschemaPos;")).trimmed(),
             QStringLiteral("0"));
  }

  void schemePageTabs()
  {
    Fill();
    // Tabs follow the schemes, Standard first, and the grid starts on the first tab.
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    QCOMPARE(Page.pages->count(), 2);
    QCOMPARE(Page.pages->tabText(0), QStringLiteral("Standard"));
    QCOMPARE(Page.pages->tabText(1), QStringLiteral("Reinigung"));
    QCOMPARE(Shown(Page), QStringList({"Titel", "Aufwand", "Fläche", "Untertitel", "Unterunter", "Summe 3", "Summe 2",
                                       "Summe 1"}));
    // Aktiv is checked before the grab so the picture includes the settings group.
    Page.chkAktiv->setChecked(true);
    Page.resize(640, 480);
    Keep(Page, QStringLiteral("scheme-page"));
    Page.pages->setCurrentIndex(1);
    QCOMPARE(Shown(Page), QStringList({"Fenster", "Zusatz", "Variable", "Hinweis"}));
    QCOMPARE(Page.gridData->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
    QCOMPARE(Page.gridData->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Typ"));
    // Column 1 shows the position type through a column editor that aligns it right.
    const TGridColumnEditor *Typ = GridDelegate(Page.gridData)->ColumnEditor(1);
    QVERIFY(Typ);
    QCOMPARE(Typ->Alignment, Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    // The six leading spaces are part of the description, so a comment row shows indented in the
    // list.
    QCOMPARE(Typ->ItemOf(31)->Description, QStringLiteral("      Kommentar"));
  }

  void rowStyles_data()
  {
    QTest::addColumn<int>("typ");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("color");
    QTest::newRow("1") << 1 << true << 13 << "#008000";
    QTest::newRow("11") << 11 << true << 13 << "#008000";
    QTest::newRow("2") << 2 << true << 11 << "#800000";
    QTest::newRow("12") << 12 << true << 11 << "#800000";
    QTest::newRow("3") << 3 << true << 11 << "#000080";
    QTest::newRow("13") << 13 << true << 11 << "#000080";
    QTest::newRow("31") << 31 << false << -1 << "#c0c0c0";
    QTest::newRow("20") << 20 << false << -1 << "";
  }
  void rowStyles()
  {
    QFETCH(int, typ);
    QFETCH(bool, bold);
    QFETCH(int, pixels);
    QFETCH(QString, color);
    // A bare option with the application font; ZeilenStil is static and needs neither a page nor a
    // database.
    QStyleOptionViewItem Option;
    Option.font = QApplication::font();
    const QColor Before = Option.palette.color(QPalette::Text);
    TfraOptionsBerechnungsschema::ZeilenStil(typ, Option);
    QCOMPARE(Option.font.bold(), bold);
    // pixels -1 means the style set no pixel size, since QFont reports -1 for a font sized in
    // points.
    QCOMPARE(Option.font.pixelSize(), pixels);
    // The application's font family stays.
    QCOMPARE(Option.font.family(), QApplication::font().family());
    // An empty expected color means the text color must stay what the palette had before.
    QCOMPARE(Option.palette.color(QPalette::Text).name(), color.isEmpty() ? Before.name() : color);
  }

  void schemePageNewAfterThirty()
  {
    Fill();
    // Deleting every position above ID 3 leaves three rows in scheme 1, the last at 30; scheme 2
    // loses all its rows.
    QVERIFY(F.Data.RunCommand(QStringLiteral("DELETE FROM tObjektVertragBerechnungsschemaPos WHERE obspID > 3")));
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    WhenModal<TDlgBerechnungsschemaPosition>([](TDlgBerechnungsschemaPosition &D) { D.btnOK->click(); });
    Page.mbEinfuegen->trigger();
    TDataSet *Pos = Page.BerechnungsschemaPos();
    // The new position is placed 10 after the last, so 30 gives 40; it also gets the default
    // obspAuswerten.
    QCOMPARE(Pos->FieldByName(QStringLiteral("obspPosition")).AsInteger(), 40);
    QCOMPARE(Pos->FieldByName(QStringLiteral("obspAuswerten")).AsInteger(), 19);
    QCOMPARE(Shown(Page).size(), 4);
  }

  // "Bearbeiten" and "Löschen..." act on the focused row of the shown
  // scheme; a tab without rows gets a new one, and deletes nothing.
  void schemePageEmptyTab()
  {
    Fill();
    // Scheme 2 loses all its rows, so its tab is empty while scheme 1 keeps its eight.
    QVERIFY(F.Data.RunCommand(QStringLiteral("DELETE FROM tObjektVertragBerechnungsschemaPos WHERE obspFkBerechnungsschema = 2")));
    TbfwRecordingMessageHandler Messages;
    Messages.DefaultAnswer.Result = mrYes;
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    Page.pages->setCurrentIndex(1);
    // With nothing focused on the empty tab, delete asks nothing and removes nothing: the dataset
    // still counts eight rows, all from scheme 1.
    Page.mbLoeschen->trigger();
    QVERIFY(Messages.Questions.isEmpty());
    QCOMPARE(Page.BerechnungsschemaPos()->RecordCount(), 8);
    QString Name;
    WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
      Name = D.eBezeichnung->toPlainText();
      QTest::keyClicks(D.eBezeichnung, QStringLiteral("Erste"));
      D.btnOK->click();
    });
    // On the empty tab edit opens a blank dialog, and OK adds that row to this scheme as its
    // first.
    Page.mbBearbeiten->trigger();
    QCOMPARE(Name, QString());
    QCOMPARE(Shown(Page), QStringList({"Erste"}));
    Page.pages->setCurrentIndex(0);
    // Back on the first tab, edit opens the focused row, so the dialog shows its name.
    Page.gridData->setCurrentIndex(RowNamed(Page, QStringLiteral("Fläche")));
    WhenModal<TDlgBerechnungsschemaPosition>([&](TDlgBerechnungsschemaPosition &D) {
      Name = D.eBezeichnung->toPlainText();
      D.btnAbbrechen->click();
    });
    Page.mbBearbeiten->trigger();
    QCOMPARE(Name, QStringLiteral("Fläche"));
  }

  void schemePageDelete_data()
  {
    // Each answer other than -1 is given by the recording handler; -1 lets the real task dialog
    // appear and be closed with Return by TTaskDialogKeys.
    QTest::addColumn<int>("answer"); // -1: the real question, answered with Return
    QTest::addColumn<int>("rows");
    // Scheme 2 shows four rows; only yes removes Zusatz, leaving three.
    QTest::newRow("yes") << int(mrYes) << 3;
    QTest::newRow("no") << int(mrNo) << 4;
    QTest::newRow("return keeps it") << -1 << 4;
  }
  void schemePageDelete()
  {
    QFETCH(int, answer);
    QFETCH(int, rows);
    Fill();
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(answer);
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    Page.pages->setCurrentIndex(1);
    Page.gridData->setCurrentIndex(RowNamed(Page, QStringLiteral("Zusatz")));
    if (answer < 0) {
      TTaskDialogKeys Keys({Qt::Key_Return});
      Page.mbLoeschen->trigger();
      // Return closes the question on its default answer, which keeps the row, as the unchanged
      // count shows.
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")});
    } else {
      Page.mbLoeschen->trigger();
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?"));
    }
    QCOMPARE(Shown(Page).size(), rows);
    QCOMPARE(Shown(Page).contains(QStringLiteral("Zusatz")), answer != mrYes);
  }

  // Dropping the row at 30 onto the row at 10 renumbers the shown scheme
  // and puts the dragged row first; the other scheme keeps its numbers.
  void schemePageDrag()
  {
    Fill();
    // Scheme 1 is cut down to Titel, Aufwand and Fläche at 10, 20 and 30; scheme 2 is shifted by
    // 5, to 15, 25, 35 and 45, so any renumbering there would show.
    QVERIFY(F.Data.RunCommand(QStringLiteral("DELETE FROM tObjektVertragBerechnungsschemaPos WHERE obspID > 3 AND "
                                            "obspFkBerechnungsschema = 1")));
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertragBerechnungsschemaPos SET obspPosition = obspPosition + 5 "
                                            "WHERE obspFkBerechnungsschema = 2")));
    TfraOptionsBerechnungsschema Page;
    Page.resize(600, 500);
    // The page is shown and exposed so that visualRect gives real coordinates for the drop point
    // below.
    Page.show();
    Page.Load();
    QVERIFY(QTest::qWaitForWindowExposed(&Page));
    const QModelIndex From = RowNamed(Page, QStringLiteral("Fläche"));
    const QModelIndex To = RowNamed(Page, QStringLiteral("Titel"));
    // Before a drag starts no row accepts a drop, and during the drag the source row refuses
    // itself as target.
    QVERIFY(!Page.gridDataViewDragOver(To));
    Page.gridDataViewStartDrag(From);
    QVERIFY(!Page.gridDataViewDragOver(From));
    QVERIFY(Page.gridDataViewDragOver(To));
    // The drop as the viewport receives it.
    QMimeData Mime;
    // The MIME type is the one the grid's viewport accepts; enter and move must be accepted before
    // the drop is sent.
    Mime.setData(QStringLiteral("application/x-tralo-berechnungsschemapos"), "1");
    const QPointF At = Page.gridData->visualRect(To).center();
    QDragEnterEvent Enter(At.toPoint(), Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Page.gridData->viewport(), &Enter);
    QVERIFY(Enter.isAccepted());
    QDragMoveEvent Move(At.toPoint(), Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Page.gridData->viewport(), &Move);
    QVERIFY(Move.isAccepted());
    QDropEvent Drop(At, Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Page.gridData->viewport(), &Drop);
    // Fläche now comes first: it gets 9, one below the target Titel at 10, while Titel and Aufwand
    // keep 10 and 20 and scheme 2 keeps its shifted numbers.
    QCOMPARE(Shown(Page), QStringList({"Fläche", "Titel", "Aufwand"}));
    TDataSet *Pos = Page.BerechnungsschemaPos();
    QStringList Numbers;
    const int Name = Pos->FieldByName(QStringLiteral("obspBezeichnung")).Index();
    const int Number = Pos->FieldByName(QStringLiteral("obspPosition")).Index();
    // AllRecords covers both schemes in dataset order, unlike Shown, which covers only the current
    // tab.
    for (TBookmark R : Pos->AllRecords())
      Numbers << Pos->RecordValue(R, Name).toString() + QLatin1Char('=') + Pos->RecordValue(R, Number).toString();
    QCOMPARE(Numbers, QStringList({"Titel=10", "Aufwand=20", "Fläche=9", "Fenster=15", "Zusatz=25", "Variable=35",
                                   "Hinweis=45"}));
  }

  // Save writes edits, deletions and new rows (of the scheme's obsID) and
  // the option; unchecking keeps the schemes and stores an empty option.
  void schemePageSave()
  {
    Fill();
    TbfwRecordingMessageHandler Messages;
    // Each question is answered yes, so the delete below goes through; it is the only question
    // asked, as checked after Save.
    Messages.DefaultAnswer.Result = mrYes;
    {
      TfraOptionsBerechnungsschema Page;
      Page.Load();
      Page.chkAktiv->setChecked(true);
      QVERIFY(!Page.lgEinstellungen->isHidden());
      Page.pages->setCurrentIndex(1);
      Page.gridData->setCurrentIndex(RowNamed(Page, QStringLiteral("Hinweis")));
      Page.mbLoeschen->trigger();
      Page.gridData->setCurrentIndex(RowNamed(Page, QStringLiteral("Fenster")));
      WhenModal<TDlgBerechnungsschemaPosition>([](TDlgBerechnungsschemaPosition &D) {
        D.eBezeichnung->setPlainText(QStringLiteral("Fenster innen"));
        D.btnOK->click();
      });
      Page.mbBearbeiten->trigger();
      WhenModal<TDlgBerechnungsschemaPosition>([](TDlgBerechnungsschemaPosition &D) {
        D.eBezeichnung->setPlainText(QStringLiteral("Neu"));
        Choose(D.coTyp, 31);
        D.btnOK->click();
      });
      Page.mbEinfuegen->trigger();
      // Save returns 0 on success; the page is destroyed at the end of the block before the file
      // is read.
      QCOMPARE(Page.Save(), 0);
      QVERIFY(Messages.Questions.size() == 1);
    }
    // Scheme 2 keeps IDs 11 to 13 with the edited name, Hinweis is gone and the new row has ID 15
    // at position 90, type 31 and the default obspAuswerten.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT obspID, obspBezeichnung, obspPosition, obspPosTyp, obspAuswerten FROM "
                                      "tObjektVertragBerechnungsschemaPos WHERE obspFkBerechnungsschema = 2 ORDER BY "
                                      "obspPosition;")).trimmed(),
             QStringLiteral("11|Fenster innen|10|20|19\n12|Zusatz|20|20|19\n13|Variable|30|29|1\n15|Neu|90|31|19"));
    QCOMPARE(Options(), Hex(QStringLiteral("berechnungsschema-aktiv=1\r\n")));
    // Reopen before a new page is loaded, so Aktiv comes back checked from the stored option.
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsBerechnungsschema Page;
    Page.Load();
    QVERIFY(Page.chkAktiv->isChecked());
    Page.chkAktiv->setChecked(false);
    QVERIFY(Page.lgEinstellungen->isHidden());
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(Options(), QString());
    // Twelve rows remain: eight in scheme 1 and four in scheme 2 after one deletion and one
    // insertion.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektVertragBerechnungsschemaPos;")).trimmed(),
             QStringLiteral("12"));
  }

  // A refused write leaves the file as it was and the page as the user left
  // it; once the cause is gone, one OK stores each change once.
  void saveFailure_data()
  {
    QTest::addColumn<bool>("variables");
    QTest::newRow("positions") << false;
    QTest::newRow("variables") << true;
  }
  void saveFailure()
  {
    QFETCH(bool, variables);
    Fill();
    const QString Table = variables ? QStringLiteral("tObjektVertragVariable") : QStringLiteral("tObjektVertragBerechnungsschemaPos");
    // The dump covers the target table and the options column; it is compared before and after the
    // failed save to show nothing reached the file.
    const QString Dump = QStringLiteral("SELECT * FROM %1; SELECT hex(Bearbeitungsoptionen) FROM tObjektVertrag;").arg(Table);
    // The trigger aborts each insert into the target table, so the save fails when it reaches the
    // new row.
    QCOMPARE(F.Sqlite3(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT,'kaputt'); END;")
                           .arg(Table)),
             QString());
    const QString Before = F.Sqlite3(Dump);
    TbfwRecordingMessageHandler Messages;
    Messages.DefaultAnswer.Result = mrYes;
    std::unique_ptr<TbfwOptionsFrame> Page;
    if (variables) {
      auto *P = new TfraOptionsVariablen();
      Page.reset(P);
      P->Load();
      P->chkAktiv->setChecked(true);
      // An invalid index targets the first variable for delete.
      P->gridDataset->setCurrentIndex(QModelIndex());
      P->mbLoeschen->trigger(); // the first variable
      WhenModal<TDlgVariable>([](TDlgVariable &D) {
        QTest::keyClicks(D.eID, QStringLiteral("Neu"));
        D.btnOK->click();
      });
      P->mbEinfuegen->trigger();
    } else {
      auto *P = new TfraOptionsBerechnungsschema();
      Page.reset(P);
      P->Load();
      P->chkAktiv->setChecked(true);
      P->gridData->setCurrentIndex(RowNamed(*P, QStringLiteral("Titel")));
      P->mbLoeschen->trigger();
      WhenModal<TDlgBerechnungsschemaPosition>([](TDlgBerechnungsschemaPosition &D) {
        D.eBezeichnung->setPlainText(QStringLiteral("Neu"));
        D.btnOK->click();
      });
      P->mbEinfuegen->trigger();
    }
    // The delete confirmation is cleared so that only the save-failure message is counted.
    Messages.Questions.clear();
    // Save returns 1 on failure; the message carries the database error, which names the trigger,
    // in its details.
    QCOMPARE(Page->Save(), 1);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."));
    QVERIFY2(Messages.Questions.at(0).Details.contains(QStringLiteral("kaputt")),
             qPrintable(Messages.Questions.at(0).Details));
    QCOMPARE(F.Sqlite3(Dump), Before);
    QCOMPARE(F.Sqlite3(QStringLiteral("DROP TRIGGER kaputt;")), QString());
    // With the trigger dropped, saving again writes the deletion, the new row and the option once
    // each.
    QCOMPARE(Page->Save(), 0);
    const QString Count = F.Sqlite3(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'Neu';")
                                        .arg(Table, variables ? QStringLiteral("ovvKurz") : QStringLiteral("obspBezeichnung")));
    QCOMPARE(Count.trimmed(), QStringLiteral("1"));
    // The counts stay as loaded: one row deleted and one added leaves 7 variables or 12 positions.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM %1;").arg(Table)).trimmed(),
             variables ? QStringLiteral("7") : QStringLiteral("12"));
    QCOMPARE(Options(), Hex(variables ? QStringLiteral("variablen-aktiv=1\r\n") : QStringLiteral("berechnungsschema-aktiv=1\r\n")));
    // A second OK writes nothing twice.
    QCOMPARE(Page->Save(), 0);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM %1;").arg(Table)).trimmed(),
             variables ? QStringLiteral("7") : QStringLiteral("12"));
  }

  // --- Page "Variablen" ----------------------------------------------------

  void variablesPage()
  {
    Fill();
    TfraOptionsVariablen Page;
    Page.Load();
    // The settings group stays hidden because the variables option is unchecked.
    QVERIFY(Page.lgEinstellungen->isHidden());
    QAbstractItemModel *M = Page.gridDataset->model();
    QStringList Headers;
    // Hidden columns are skipped, so the header list shows only the visible columns, while model
    // column numbers still count the hidden ones.
    for (int c = 0; c < M->columnCount(); ++c)
      if (!Page.gridDataset->isColumnHidden(c))
        Headers << M->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(Headers, QStringList({"ID", "Bezeichnung", "Typ", "Einheit", "Format"}));
    // Two categories, expanded: 2 group rows and 7 variables.
    QCOMPARE(M->rowCount(), 9);
    // Column 3 of the model is Typ; its editor maps data type 7 to Währung.
    const TGridColumnEditor *Typ = GridDelegate(Page.gridDataset)->ColumnEditor(3);
    QVERIFY(Typ);
    QCOMPARE(Typ->ItemOf(7)->Description, QStringLiteral("Währung"));
    Page.chkAktiv->setChecked(true);
    Page.resize(640, 480);
    Keep(Page, QStringLiteral("variables-page"));
    // The dialog suggests the categories, sorted.
    QStringList Kategorien;
    // The category list comes from the variables loaded; cancelling leaves the dataset at seven
    // rows.
    WhenModal<TDlgVariable>([&](TDlgVariable &D) {
      Kategorien = ItemTexts(D.coKategorie);
      QCOMPARE(ItemTexts(D.coDatentyp), QStringList({"Text", "Memo", "Zahl", "Kommazahl", "Währung", "Ja/Nein", "Datum"}));
      QCOMPARE(ItemTexts(D.coFunktion), QStringList({"", "Stundensätze", "Intervalle"}));
      Keep(D, QStringLiteral("variable-dialog"));
      D.btnAbbrechen->click();
    });
    Page.mbEinfuegen->trigger();
    QCOMPARE(Kategorien, QStringList({"Allgemein", "Zahlen"}));
    QCOMPARE(Page.SyncDataset()->RecordCount(), 7);
  }

  // The delete question's default is "Nein": Return keeps the variable,
  // the user has to move to "Ja" to delete it.
  void variablesDeleteKeys_data()
  {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("count");
    QTest::newRow("return keeps it") << "Return" << 7;
    QTest::newRow("tab to yes, return") << "Tab Return" << 6;
  }
  void variablesDeleteKeys()
  {
    QFETCH(QString, keys);
    QFETCH(int, count);
    Fill();
    TfraOptionsVariablen Page;
    Page.Load();
    Page.chkAktiv->setChecked(true);
    // An invalid index makes delete act on the first variable.
    Page.gridDataset->setCurrentIndex(QModelIndex()); // the first variable
    {
      TTaskDialogKeys Keys(keys == QLatin1String("Return") ? QList<Qt::Key>{Qt::Key_Return}
                                                           : QList<Qt::Key>{Qt::Key_Tab, Qt::Key_Return});
      Page.mbLoeschen->trigger();
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")});
    }
    QCOMPARE(Page.SyncDataset()->RecordCount(), count);
  }

  void variablesEmpty()
  {
    // No Fill: with no variables at all, edit opens the dialog for a new variable.
    TfraOptionsVariablen Page;
    Page.Load();
    Page.chkAktiv->setChecked(true);
    WhenModal<TDlgVariable>([](TDlgVariable &D) {
      QTest::keyClicks(D.eID, QStringLiteral("Anzahl"));
      Choose(D.coDatentyp, 3);
      // The category is typed into the editable box, not picked, so a new category name is
      // accepted.
      D.coKategorie->setEditText(QStringLiteral("Zahlen"));
      D.btnOK->click();
    });
    Page.mbBearbeiten->trigger();
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT ovvKurz, ovvDatentyp, ovvKategorie, ovvFkObjektVertrag FROM "
                                      "tObjektVertragVariable;")).trimmed(),
             QStringLiteral("Anzahl|3|Zahlen|1"));
    QCOMPARE(Options(), Hex(QStringLiteral("variablen-aktiv=1\r\n")));
    // Unchecking clears the stored option but keeps the saved variable, as the count of 1 shows.
    Page.chkAktiv->setChecked(false);
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(Options(), QString());
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektVertragVariable;")).trimmed(), QStringLiteral("1"));
  }

  void variableID_data()
  {
    // Each ID is typed into an otherwise empty dialog; accepted IDs close it, refused ones leave
    // it open with one message.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("digit first") << "1a" << false;
    QTest::newRow("beside FLAECHE") << "FLAECHE" << false;
    QTest::newRow("valid") << "Zimmer_1" << true;
  }
  void variableID()
  {
    QFETCH(QString, id);
    QFETCH(bool, accepted);
    Fill();
    TbfwRecordingMessageHandler Messages;
    TfraOptionsVariablen Page;
    Page.Load();
    bool Open = false;
    WhenModal<TDlgVariable>([&](TDlgVariable &D) {
      // A refused OK keeps the dialog visible, so the test cancels it to let Execute return.
      D.eID->setText(id);
      D.btnOK->click();
      Open = D.isVisible();
      if (Open)
        D.btnAbbrechen->click();
    });
    Page.mbEinfuegen->trigger();
    QCOMPARE(!Open, accepted);
    QCOMPARE(Messages.Questions.size(), accepted ? 0 : 1);
    if (!accepted)
      QCOMPARE(Messages.Questions.at(0).Content,
               QStringLiteral("Bitte geben Sie eine eindeutige ID an (zuerst ein Buchstabe, dann Buchstaben, Ziffern, _ - .)."));
    // Seven variables are loaded; only an accepted ID adds an eighth.
    QCOMPARE(Page.SyncDataset()->RecordCount(), accepted ? 8 : 7);
  }
};

TRALO_TEST(SchemeAndVariablePages)
#include "tst_SchemeAndVariablePages.moc"
