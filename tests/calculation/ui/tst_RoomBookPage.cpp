// The contract page "Raumbuch": additional-work types with their dialog and
// their write-back (judged by sqlite3), the groupings with their entry
// dialog, floor types, dispo groups and operating weeks.
#include "TraloTest.h"

#include "OfferteFixture.h"
#include "calculation/uZusatzarbeitTyp.h"
#include "calculation/ui/uDlgOptionsRaumbuchGruppierungEdit.h"
#include "calculation/ui/uDlgZusatzarbeitDefinition.h"
#include "calculation/ui/uOptionsZusatzarbeiten.h"
#include "framework/ui/ubcxControls.h"
#include "platform/data/dataBCSyncDataset.h"
#include "platform/data/dataMemTable.h"
#include "tests/fixtures/TaskDialogKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

using OfferteTest::WhenModal;

namespace {

// The fixture folder whose roombook.qldb each test opens in init.
const QString kFolder = QStringLiteral("roombookpage");

// Selects the entry by its stored value, not by its position.
void Choose(TbcxDBComboBox *ACombo, const QVariant &AValue)
{
  OfferteTest::ChooseItem(ACombo, ACombo->IndexOfValue(AValue));
}

QStringList ItemTexts(const QComboBox *ACombo)
{
  QStringList Out;
  for (int i = 0; i < ACombo->count(); ++i)
    Out << ACombo->itemText(i);
  return Out;
}

// The names of the rows the grid shows.
QStringList GridNames(TfraOptionsZusatzarbeiten &APage)
{
  QStringList Out;
  // Walks the records the dataset currently shows, so the result follows the tab's filter.
  TDataSet *D = APage.Zusatzarbeiten();
  const int Field = D->FieldByName(QStringLiteral("orztBezeichnung")).Index();
  for (TBookmark R : D->VisibleRecords())
    Out << D->RecordValue(R, Field).toString();
  return Out;
}

// Writes the picture when TRALO_SCREENSHOT_DIR names a folder (the
// screenshot script sets it); always checks that something was drawn.
void Keep(QWidget &AWidget, const QString &AName)
{
  // grab renders the widget offscreen. The size check catches a widget that was never laid out.
  const QImage Image = AWidget.grab().toImage();
  QVERIFY(!Image.isNull() && Image.width() > 100 && Image.height() > 60);
  const QString Dir = qEnvironmentVariable("TRALO_SCREENSHOT_DIR");
  if (!Dir.isEmpty())
    QVERIFY(Image.save(Dir + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

} // namespace

class RoomBookPage : public QObject
{
  Q_OBJECT

  OfferteTest::TFixture F;

  // Adds a type to contract 1 with kind 200 and Berechnung 11, status 1. AErfassung is pasted into
  // the SQL as text, so "NULL" stores a real Null, while the id and the name are bound.
  void AddType(int AId, const QString &AName, const QString &AErfassung)
  {
    QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, "
                                            "orztFkArt, orztBezeichnung, orztBerechnung, orztErfassung, orztStatus) "
                                            "VALUES (?, 1, 200, ?, 11, %1, 1)")
                                 .arg(AErfassung),
                             {AId, AName}));
  }
  // A room of the contract with an addition of type ATyp.
  void AddRoomAddition(int ATyp)
  {
    // The room is work position 1 of contract 1, and the addition points at it with quantity 2.
    // saveTypes checks that this addition goes away with its type.
    QVERIFY(F.Data.RunCommand(QStringLiteral(
        "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkArt, FkAufwandBerechnungsart, "
        "FkFaktorSchwierigkeit, FkFaktorVerschmutzung, Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo) "
        "VALUES (1, 1, 15, 0, 0, 0, 0, 1, 0, 0, 0, 0)")));
    QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragRaumZusatz (orzFkArbeitsposition, "
                                            "orzFkObjektVertrag, orzFkTyp, orzMenge) VALUES (1, 1, ?, 2)"),
                             {ATyp}));
  }
  // A new type through "Neue Definition..." and the dialog.
  void NewType(TfraOptionsZusatzarbeiten &APage, const QString &AName)
  {
    // AName is captured by value; the callback runs after NewType has called trigger. saveTypes
    // reads the choices back as orztFkArt 220 and orztBerechnung 21, so coTyp writes the first and
    // coArt the second.
    WhenModal<TDlgZusatzarbeitDefinition>([AName](TDlgZusatzarbeitDefinition &D) {
      QTest::keyClicks(D.eBezeichnung, AName);
      Choose(D.coTyp, 220);
      Choose(D.coArt, 21);
      D.btnOK->click();
    });
    APage.mbNeu->trigger();
  }

  // On the tab "Raumzusatz": the first type removed (confirmed), a new one
  // added.
  void ReplaceType(TfraOptionsZusatzarbeiten &APage, TbfwRecordingMessageHandler &AMessages, const QString &AName)
  {
    // Queued before the delete, which asks for confirmation.
    AMessages.AddAnswer(mrYes);
    // Load fills the grid; the tab switch and row choice that follow work on the loaded data.
    APage.Load();
    APage.pages->setCurrentIndex(1);
    // The first row of the "Raumzusatz" tab, which in saveTypes and saveTypesFails is "Storen".
    APage.gridZA->setCurrentIndex(APage.gridZA->model()->index(0, 0));
    APage.mbLoeschen->trigger();
    NewType(APage, AName);
  }

private Q_SLOTS:
  void init()
  {
    const QString Error = F.Open(kFolder, QStringLiteral("roombook.qldb"));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
  }
  void cleanup() { F.Close(); }

  void pageInfo()
  {
    // GetInfo is static, so the category and name need no page instance.
    TbfwOptionsFrameInfo Info;
    TfraOptionsZusatzarbeiten::GetInfo(Info);
    QCOMPARE(Info.Category, QStringLiteral("Objekt"));
    QCOMPARE(Info.Name, QStringLiteral("Raumbuch"));
  }

  // The kind decides label, format and visibility of the price; choosing a
  // kind clears the price and sets its default stage.
  void updateArt_data()
  {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("priceShown");
    QTest::addColumn<int>("stage");
    // "from" is the stored orztBerechnung and "to" is the kind chosen. Label, visibility and stage
    // follow "to" alone and match artDisplay's table. For example, 20 to 12 gives stage 9.
    QTest::newRow("11 -> 21") << 11 << 21 << "Preis:" << false << 1;
    QTest::newRow("11 -> 91") << 11 << 91 << "Preis:" << false << 0;
    QTest::newRow("21 -> 20") << 21 << 20 << "Zeit pro Ausführung:" << true << 1;
    QTest::newRow("20 -> 12") << 20 << 12 << "Preis:" << false << 9;
    QTest::newRow("91 -> 11") << 91 << 11 << "Preis:" << true << 9;
  }
  void updateArt()
  {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, label);
    QFETCH(bool, priceShown);
    QFETCH(int, stage);
    // The stored stage 5 is none of the defaults, so every row proves that the stage was reset.
    QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragRaumZusatzTyp (orztID, orztFkObjektVertrag, "
                                            "orztFkArt, orztBezeichnung, orztBerechnung, orztEinzelpreis, "
                                            "orztBerechnungsstufe, orztErfassung) VALUES (1, 1, 200, 'Fenster', ?, 12.5, 5, 3)"),
                             {from}));
    // Reopen makes RaumZusatzTypen read the row just inserted.
    QVERIFY(F.Offerte->Reopen());
    TDataSet *Typen = F.Offerte->RaumZusatzTypen();
    TDlgZusatzarbeitDefinition Dlg(&F.Data);
    QString Label;
    bool Shown = false;
    QVariant Price;
    int Stage = -1;
    WhenModal<TDlgZusatzarbeitDefinition>([&](TDlgZusatzarbeitDefinition &D) {
      Choose(D.coArt, to);
      Label = D.lEinzelpreis->text();
      Shown = !D.eEinzelpreis->isHidden();
      // Read from the dataset while the dialog is open, so the cleared price is in the row, before
      // Cancel.
      Price = Typen->FieldByName(QStringLiteral("orztEinzelpreis")).Value();
      Stage = Typen->FieldByName(QStringLiteral("orztBerechnungsstufe")).AsInteger();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(Typen));
    QCOMPARE(Label, label);
    QCOMPARE(Shown, priceShown);
    // The cleared price is Null and not 0.
    QVERIFY(!Price.isValid());
    QCOMPARE(Stage, stage);
    // Cancel leaves the row as it was.
    QCOMPARE(Typen->FieldByName(QStringLiteral("orztEinzelpreis")).AsFloat(), 12.5);
  }

  void artDisplay_data()
  {
    QTest::addColumn<QVariant>("art");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("stage");
    // Only kind 20 measures time. Its format adds the unit "Minuten", and its label asks for time
    // per run.
    QTest::newRow("20") << QVariant(20) << "Zeit pro Ausführung" << "#,0.00 \"Minuten\"" << true << 1;
    QTest::newRow("21") << QVariant(21) << "Preis" << "#,0.00" << false << 1;
    QTest::newRow("11") << QVariant(11) << "Preis" << "#,0.00" << true << 9;
    QTest::newRow("12") << QVariant(12) << "Preis" << "#,0.00" << false << 9;
    QTest::newRow("91") << QVariant(91) << "Preis" << "#,0.00" << false << 0;
    // A Null kind gets the same label, format and stage as kind 91.
    QTest::newRow("Null") << QVariant() << "Preis" << "#,0.00" << false << 0;
  }
  void artDisplay()
  {
    QFETCH(QVariant, art);
    QFETCH(QString, label);
    QFETCH(QString, format);
    QFETCH(bool, shown);
    QFETCH(int, stage);
    const TZusatzarbeitArt A = ZusatzarbeitArt(art);
    QCOMPARE(A.PreisLabel, label);
    QCOMPARE(A.DisplayFormat, format);
    QCOMPARE(A.PreisSichtbar, shown);
    QCOMPARE(A.Standardstufe, stage);
  }

  // The lists in the table's order with joined words, the caption from
  // "Erfassung", the contract's rates and plans.
  void typeDialogLists()
  {
    // Only the two rates of type 100 appear. They are sorted by name after "(Standard)", so Abend
    // comes before Nacht although Nacht was inserted first.
    QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektVertragStundensatz (ovsFkObjektVertrag, "
                                            "ovsBezeichnung, ovsTyp) VALUES (1, 'Nacht', 100), (1, 'Abend', 100), "
                                            "(1, 'Anderer Typ', 1)")));
    // Wöchentlich has code A and is listed before Täglich with code B, after the three fixed
    // entries.
    QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektDispositionsplan (FkObjektVertrag, Bezeichnung, Code) "
                                            "VALUES (1, 'Täglich', 'B'), (1, 'Wöchentlich', 'A')")));
    // Erfassung 3 gives the caption "Raumzusatz"; choosing 1 changes it to "Raumeigenschaft".
    AddType(1, QStringLiteral("Storen"), QStringLiteral("3"));
    QVERIFY(F.Offerte->Reopen());
    TDlgZusatzarbeitDefinition Dlg(&F.Data);
    QStringList Typ, Art, Stufe, Erfassung, Status, Satz, Dispo;
    QString Caption, CaptionAfter;
    WhenModal<TDlgZusatzarbeitDefinition>([&](TDlgZusatzarbeitDefinition &D) {
      Typ = ItemTexts(D.coTyp);
      Art = ItemTexts(D.coArt);
      Stufe = ItemTexts(D.coStufe);
      Erfassung = ItemTexts(D.coErfassung);
      Status = ItemTexts(D.coStatus);
      Satz = ItemTexts(D.coStundensatz);
      Dispo = ItemTexts(D.coDisposition);
      Caption = D.windowTitle();
      Choose(D.coErfassung, 1);
      CaptionAfter = D.windowTitle();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(F.Offerte->RaumZusatzTypen()));
    QCOMPARE(Typ, (QStringList{"Zusatzarbeit Reinigung", "Zusatzarbeit Administration", "Diverses", "Fenster", "Storen",
                               "Lampen", "Vorhang", "Nasszellen"}));
    QCOMPARE(Art, (QStringList{"Anzahl * Zeit pro Ausführung (Minuten)", "Stunden", "Menge * Preis", "Pauschalbetrag",
                               "Menge"}));
    QCOMPARE(Stufe, (QStringList{"(keine)", "Aufwand & Betrag", "Betrag"}));
    QCOMPARE(Erfassung, (QStringList{"Raumeigenschaft", "Raumzusatz"}));
    QCOMPARE(Status, (QStringList{"Aktiv", "Inaktiv"}));
    QCOMPARE(Satz, (QStringList{"(Standard)", "Abend", "Nacht"}));
    QCOMPARE(Dispo, (QStringList{"Jährlich (Standard)", "Gemäss Raumbuch-Disposition", "Gemäss Raumdetails",
                                 "Wöchentlich", "Täglich"}));
    QCOMPARE(Caption, QStringLiteral("Raumzusatz"));
    QCOMPARE(CaptionAfter, QStringLiteral("Raumeigenschaft"));
  }

  // The tabs: "Raumeigenschaft" shows Erfassung 1, "Raumzusatz" all others,
  // Null included.
  void tabFilter()
  {
    // The third type has Erfassung Null. The filter sends it to "Raumzusatz", next to Storen with
    // 3.
    AddType(1, QStringLiteral("Fläche Glas"), QStringLiteral("1"));
    AddType(2, QStringLiteral("Storen"), QStringLiteral("3"));
    AddType(3, QStringLiteral("Ohne Erfassung"), QStringLiteral("NULL"));
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    QCOMPARE(Page.pages->count(), 2);
    QCOMPARE(Page.pages->tabText(0), QStringLiteral("Raumeigenschaft"));
    QCOMPARE(Page.pages->tabText(1), QStringLiteral("Raumzusatz"));
    QCOMPARE(Page.pages->currentIndex(), 0);
    QVERIFY(!Page.gbRaum->isHidden());
    QVERIFY(!Page.gbGruppierung->isHidden());
    // The disposition group starts hidden on the first tab.
    QVERIFY(Page.gbDisposition->isHidden());
    QCOMPARE(GridNames(Page), QStringList{"Fläche Glas"});
    // The grid's model rows match the dataset's visible records on each tab.
    QCOMPARE(Page.gridZA->model()->rowCount(), 1);
    Page.pages->setCurrentIndex(1);
    QCOMPARE(GridNames(Page), (QStringList{"Storen", "Ohne Erfassung"}));
    QCOMPARE(Page.gridZA->model()->rowCount(), 2);
    QCOMPARE(Page.mbNeu->text(), QStringLiteral("Neue Definition..."));
    QCOMPARE(Page.mbBearbeiten->text(), QStringLiteral("Bearbeiten"));
    QCOMPARE(Page.mbLoeschen->text(), QStringLiteral("Löschen..."));
  }

  // "Bearbeiten" on an empty tab makes a new type for that tab.
  void editOnEmptyTab_data()
  {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("erfassung");
    // Tab 0 makes Erfassung 1 and tab 1 makes 3, the same values the tab filter reads.
    QTest::newRow("Raumeigenschaft") << 0 << 1;
    QTest::newRow("Raumzusatz") << 1 << 3;
  }
  void editOnEmptyTab()
  {
    QFETCH(int, tab);
    QFETCH(int, erfassung);
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    Page.pages->setCurrentIndex(tab);
    QString Caption;
    WhenModal<TDlgZusatzarbeitDefinition>([&](TDlgZusatzarbeitDefinition &D) {
      Caption = D.windowTitle();
      QTest::keyClicks(D.eBezeichnung, QStringLiteral("Neu"));
      Choose(D.coTyp, 900);
      D.btnOK->click();
    });
    // No row is current on the empty tab, so Bearbeiten opens the dialog for a new type.
    Page.mbBearbeiten->trigger();
    QCOMPARE(Caption, erfassung == 1 ? QStringLiteral("Raumeigenschaft") : QStringLiteral("Raumzusatz"));
    TDataSet *Z = Page.Zusatzarbeiten();
    // The new row gets status 1, stage 0 and contract 1 without the dialog asking for them.
    QCOMPARE(Z->RecordCount(), 1);
    QCOMPARE(Z->FieldByName(QStringLiteral("orztErfassung")).AsInteger(), erfassung);
    QCOMPARE(Z->FieldByName(QStringLiteral("orztStatus")).AsInteger(), 1);
    QCOMPARE(Z->FieldByName(QStringLiteral("orztBerechnungsstufe")).AsInteger(), 0);
    QCOMPARE(Z->FieldByName(QStringLiteral("orztFkObjektVertrag")).AsInteger(), 1);
    QCOMPARE(GridNames(Page), QStringList{"Neu"});
  }

  // A new type cancelled leaves nothing; a type that cannot be deleted
  // stays, with a message; "No" keeps it silently, and so does Return on the
  // real question.
  void cancelAndRefusedDelete()
  {
    AddType(1, QStringLiteral("Storen"), QStringLiteral("3"));
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    Page.pages->setCurrentIndex(1);
    WhenModal<TDlgZusatzarbeitDefinition>([](TDlgZusatzarbeitDefinition &D) {
      QTest::keyClicks(D.eBezeichnung, QStringLiteral("Weg"));
      D.btnAbbrechen->click();
    });
    Page.mbNeu->trigger();
    QCOMPARE(GridNames(Page), QStringList{"Storen"});

    TbfwRecordingMessageHandler Messages;
    // Answers are used in order: No for the first delete, Yes for the one whose BeforeDelete
    // throws.
    Messages.AddAnswer(mrNo);
    Messages.AddAnswer(mrYes);
    Page.gridZA->setCurrentIndex(Page.gridZA->model()->index(0, 0));
    Page.mbLoeschen->trigger();
    QCOMPARE(GridNames(Page), QStringList{"Storen"});
    {
      // Scoped: the key presser acts only on the delete triggered in this block.
      TTaskDialogKeys Keys({Qt::Key_Return});
      Page.mbLoeschen->trigger();
      QVERIFY(Keys.Closed);
      QCOMPARE(Keys.Contents, QStringList{QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")});
    }
    QCOMPARE(GridNames(Page), QStringList{"Storen"});
    // A throwing BeforeDelete stands for a type the database refuses to give up.
    Page.Zusatzarbeiten()->BeforeDelete = [](TDataSet &) { throw Exception(QStringLiteral("gesperrt")); };
    Page.mbLoeschen->trigger();
    // The error shown after the failed delete is the third recorded entry.
    QCOMPARE(Messages.Questions.size(), 3);
    QCOMPARE(Messages.Questions[2].DlgType, mtError);
    QVERIFY(Messages.Questions[2].Describe().contains(QStringLiteral("Der Eintrag kann nicht gelöscht werden.")));
    QCOMPARE(GridNames(Page), QStringList{"Storen"});
    // Nothing is left queued for deletion, so a later Save will not remove the type.
    QCOMPARE(Page.Zusatzarbeiten()->DeletedKeys(), QStringList());
  }

  // Removing a type in use takes its room additions with it; a new type's
  // key comes back, so a second save updates it.
  void saveTypes()
  {
    AddType(1, QStringLiteral("Storen"), QStringLiteral("3"));
    AddRoomAddition(1);
    QVERIFY(F.Offerte->Reopen());
    TbfwRecordingMessageHandler Messages;
    TfraOptionsZusatzarbeiten Page;
    ReplaceType(Page, Messages, QStringLiteral("Lampen putzen"));
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY(Messages.Questions[0].Describe().contains(QStringLiteral("Wollen Sie wirklich den gewählten Eintrag löschen?")));
    // Save returns 0 on success and 1 when something was refused or failed.
    QCOMPARE(Page.Save(), 0);
    // sqlite3 prints each statement's output on its own line: no room additions are left, and one
    // type remains, the new one.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektVertragRaumZusatz; "
                                           "SELECT orztBezeichnung, orztFkArt, orztBerechnung, orztErfassung, "
                                           "orztStatus, orztBerechnungsstufe, orztFkObjektVertrag "
                                           "FROM tObjektVertragRaumZusatzTyp")),
             QStringLiteral("0\nLampen putzen|220|21|3|1|1|1"));
    // The window's dataset holds what the database holds.
    QCOMPARE(F.Offerte->RaumZusatzTypen()->RecordCount(), 1);

    // Saved again after a rename: the same row is updated.
    TDataSet *Z = Page.Zusatzarbeiten();
    // Renamed through the dataset, without the dialog.
    Z->Locate(QStringLiteral("orztBezeichnung"), QStringLiteral("Lampen putzen"));
    Z->Edit();
    Z->FieldByName(QStringLiteral("orztBezeichnung")).SetAsString(QStringLiteral("Lampen"));
    Z->Post();
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*), group_concat(orztBezeichnung) FROM tObjektVertragRaumZusatzTyp")),
             QStringLiteral("1|Lampen"));
    // The delete hook is in the chain once, however often the page saves.
    QCOMPARE(F.Offerte->RaumZusatzTypen()->BeforeDelete.LinkCount(), 1);
  }

  // A failing write leaves the database and the window's dataset as they
  // were, still stores the rest of the page, keeps the dialog open; the next
  // OK stores everything once.
  void saveTypesFails()
  {
    AddType(1, QStringLiteral("Storen"), QStringLiteral("3"));
    AddRoomAddition(1);
    // The trigger aborts every insert of a type, so saving the new "Lampen" fails while the delete
    // of Storen has already been queued.
    QVERIFY(F.Data.RunCommand(QStringLiteral("CREATE TRIGGER tNoType BEFORE INSERT ON tObjektVertragRaumZusatzTyp "
                                            "BEGIN SELECT RAISE(ABORT, 'Typen gesperrt'); END")));
    QVERIFY(F.Offerte->Reopen());
    TbfwRecordingMessageHandler Messages;
    TfraOptionsZusatzarbeiten Page;
    ReplaceType(Page, Messages, QStringLiteral("Lampen"));
    Page.chkBetriebswochen->setChecked(true);
    Page.eBetriebswochen->setText(QStringLiteral("48"));
    // The state before Save: Storen with id 1, and the one room addition that uses it.
    const QString Before = F.Sqlite3(QStringLiteral("SELECT orztID, orztBezeichnung FROM tObjektVertragRaumZusatzTyp; "
                                                         "SELECT count(*) FROM tObjektVertragRaumZusatz"));
    QCOMPARE(Before, QStringLiteral("1|Storen\n1"));

    QCOMPARE(Page.Save(), 1);
    // Entry 0 is the delete confirmation queued by ReplaceType; entry 1 is the error.
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions[1].DlgType, mtError);
    QVERIFY2(Messages.Questions[1].Describe().contains(QStringLiteral("Typen gesperrt")),
             qPrintable(Messages.Questions[1].Describe()));
    // The delete of Storen and its addition did not stay in the table when the insert failed.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT orztID, orztBezeichnung FROM tObjektVertragRaumZusatzTyp; "
                                           "SELECT count(*) FROM tObjektVertragRaumZusatz")),
             Before);
    TDataSet *Typen = F.Offerte->RaumZusatzTypen();
    // The window's dataset is back in browse state with the old row, not left in the middle of an
    // edit.
    QCOMPARE(Typen->State(), dsBrowse);
    QCOMPARE(Typen->RecordCount(), 1);
    Typen->First();
    QCOMPARE(Typen->FieldByName(QStringLiteral("orztBezeichnung")).AsString(), QStringLiteral("Storen"));
    // The contract's fields are stored all the same.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT Betriebswochen FROM tObjektVertrag")), QStringLiteral("48"));
    // The page keeps the user's edits.
    QCOMPARE(GridNames(Page), QStringList{"Lampen"});

    // With the trigger gone, the same page saves its unchanged edits: the type is replaced, and
    // the addition goes with the old type.
    QVERIFY(F.Data.RunCommand(QStringLiteral("DROP TRIGGER tNoType")));
    QCOMPARE(Page.Save(), 0);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT orztBezeichnung FROM tObjektVertragRaumZusatzTyp; "
                                           "SELECT count(*) FROM tObjektVertragRaumZusatz")),
             QStringLiteral("Lampen\n0"));
    QCOMPARE(Typen->RecordCount(), 1);
  }

  // The entry dialog: add, add then cancel the name, rename, remove, and
  // Cancel of the whole dialog.
  void entryDialog()
  {
    TRaumbuchGruppierung G;
    // Stored order Süd, Nord, Ost; the list in the dialog sorts by name, as Rows shows.
    G.SetCommaText(QStringLiteral("n=Zone,f=1,\"1=n=Süd,id=1\",\"2=n=Nord,id=2\",\"3=n=Ost,id=3\""));
    TbfwRecordingMessageHandler Messages;
    // Answers in the order they are asked: West for the first Add, Cancel for the second, Nordost
    // for the rename.
    Messages.AddAnswer(mrOk, QStringLiteral("West"));
    Messages.AddAnswer(mrCancel);
    Messages.AddAnswer(mrOk, QStringLiteral("Nordost"));
    TDlgOptionsRaumbuchGruppierungEdit Dlg;
    QString Caption;
    QStringList Rows, RowsAfter;
    WhenModal<TDlgOptionsRaumbuchGruppierungEdit>([&](TDlgOptionsRaumbuchGruppierungEdit &D) {
      Caption = D.windowTitle();
      for (int i = 0; i < D.lvItems->count(); ++i)
        Rows << D.lvItems->item(i)->text();
      D.btnAdd->click();
      D.btnAdd->click(); // the name is cancelled
      // Row 0 of the sorted list is Nord.
      D.lvItems->setCurrentRow(0);
      D.btnRename->click(); // Nord -> Nordost
      // After adding West, the sorted list ends with West.
      D.lvItems->setCurrentRow(D.lvItems->count() - 1);
      D.btnRemove->click(); // West, now last
      // With West gone, row 1 is Ost.
      D.lvItems->setCurrentRow(1);
      D.btnRemove->click(); // Ost
      for (int i = 0; i < D.lvItems->count(); ++i)
        RowsAfter << D.lvItems->item(i)->text();
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(G));
    QCOMPARE(Caption, QStringLiteral("Raumbuchgruppierung bearbeiten - Zone"));
    QCOMPARE(Rows, (QStringList{"Nord", "Ost", "Süd"}));
    QCOMPARE(RowsAfter, (QStringList{"Nordost", "Süd"}));
    QCOMPARE(Messages.Questions.size(), 3);
    QVERIFY(Messages.Questions[0].Describe().contains(QStringLiteral("Bitte geben Sie den neuen Namen ein.")));
    // The rename prompt starts with the old name.
    QCOMPARE(Messages.Questions[2].InputText, QStringLiteral("Nord"));
    // The stored order keeps Süd first with id 1, and the renamed entry keeps id 2.
    QCOMPARE(G.CommaText(), QStringLiteral("n=Zone,f=4,\"1=n=Süd,id=1\",\"2=n=Nordost,id=2\""));
  }

  void entryDialogAddAndCancel()
  {
    TRaumbuchGruppierung G;
    G.SetCommaText(QStringLiteral("n=Zone,f=1,\"1=n=Süd,id=1\""));
    const QString Before = G.CommaText();
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrOk, QStringLiteral("West"));
    TDlgOptionsRaumbuchGruppierungEdit Dlg;
    WhenModal<TDlgOptionsRaumbuchGruppierungEdit>([&](TDlgOptionsRaumbuchGruppierungEdit &D) {
      D.btnAdd->click();
      // West was added in the dialog, but Cancel leaves G as it was.
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(G));
    QCOMPARE(G.CommaText(), Before);

    // Added and kept: a new entry through Add.
    Messages.AddAnswer(mrOk, QStringLiteral("West"));
    WhenModal<TDlgOptionsRaumbuchGruppierungEdit>([&](TDlgOptionsRaumbuchGruppierungEdit &D) {
      D.btnAdd->click();
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(G));
    // The new entry West follows Süd with id 2.
    QCOMPARE(G.CommaText(), QStringLiteral("n=Zone,f=3,\"1=n=Süd,id=1\",\"2=n=West,id=2\""));
  }

  // A grouping's entries edited from the page reach the contract option
  // when the page saves; names come from the fields.
  void groupingsThroughThePage()
  {
    // The option is stored as a name=value line ending in CR LF; only grouping 1, "Zone", is set.
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = "
                                            "'raumbuchgruppierung=\"1=n=Zone,f=1\"' || char(13, 10)")));
    QVERIFY(F.Offerte->Reopen());
    TbfwRecordingMessageHandler Messages;
    // The comma and the quotes in the answer test that the entry name is quoted correctly when
    // stored.
    Messages.AddAnswer(mrOk, QStringLiteral("Nord, \"oben\""));
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    QCOMPARE(Page.eGruppierung[0]->text(), QStringLiteral("Zone"));
    QCOMPARE(Page.lGruppierung[2]->text(), QStringLiteral("Gruppierung &3:"));
    QCOMPARE(Page.eGruppierung[0]->Button(0)->text(), QStringLiteral("bearbeiten"));
    Page.eGruppierung[1]->setText(QStringLiteral("Mieter"));
    WhenModal<TDlgOptionsRaumbuchGruppierungEdit>([&](TDlgOptionsRaumbuchGruppierungEdit &D) {
      D.btnAdd->click();
      D.btnOK->click();
    });
    // Button 0 of a grouping field opens the entry dialog for that grouping.
    Q_EMIT Page.eGruppierung[0]->ButtonClick(0);
    QCOMPARE(Page.Save(), 0);
    // Reopen reads the option back from the database, not from the page.
    F.Offerte->Reopen();
    TStringList Groups;
    Groups.SetCommaText(F.Offerte->ObjektVertragBL()->GetBearbeitungsoption(QStringLiteral("raumbuchgruppierung")));
    QCOMPARE(Groups.Count(), 5);
    TRaumbuchGruppierung G1, G2;
    G1.LoadFromGroups(Groups, 1);
    G2.LoadFromGroups(Groups, 2);
    QCOMPARE(G1.Name(), QStringLiteral("Zone"));
    QCOMPARE(G1.Count(), 1);
    // The name comes back with its comma and quotes intact.
    QCOMPARE(G1.Items(0).Name(), QStringLiteral("Nord, \"oben\""));
    QCOMPARE(G2.Name(), QStringLiteral("Mieter"));
  }

  // A node's grouping value picks its entry; Null the empty item.
  void groupingCombo()
  {
    TRaumbuchGruppierung G;
    G.SetCommaText(QStringLiteral("n=Zone,f=1,\"1=n=Nord,id=4\",\"2=n=Süd,id=2\""));
    TMemTable Node;
    Node.AddField(QStringLiteral("Gruppierung1"), ftInteger);
    Node.Open();
    // The node's records hold 2 and Null.
    Node.AppendRecord({2});
    Node.AppendRecord({QVariant()});
    TbcxDBComboBox Combo;
    // The stale item "alt" must be gone after FillImageItems.
    Combo.AddItem(9, QStringLiteral("alt"), 0);
    G.FillImageItems(Combo);
    QVERIFY(Combo.updatesEnabled());
    QCOMPARE(ItemTexts(&Combo), (QStringList{"", "Nord", "Süd"}));
    Combo.SetDataBinding(&Node, QStringLiteral("Gruppierung1"));
    Node.First();
    // Value 2 picks Süd, whose id is 2, not the entry at position 2. Nord has id 4.
    QCOMPARE(Combo.currentText(), QStringLiteral("Süd"));
    Node.Next();
    QCOMPARE(Combo.currentIndex(), 0);
  }

  // The floor-type run on the page: fields and buttons follow N.
  void floorTypeButtons()
  {
    // Belagstyp1 and Belagstyp2 are set, so the page starts with two fields.
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET Belagstyp1 = 'Teppich', Belagstyp2 = 'Parkett'")));
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    QCOMPARE(Page.BelagCount(), 2);
    const auto Shown = [&] {
      QString S;
      // Each field is shown as '+' when its add button shows, '-' when only its remove button
      // shows, 'x' when neither does, and '.' when the field is hidden. The five-character strings
      // below cover every field.
      for (int k = 0; k < TfraOptionsZusatzarbeiten::BelagMax; ++k)
        S += !Page.ebt[k]->isHidden() ? (Page.ebt[k]->Button(0)->isVisible() ? u'+' : Page.ebt[k]->Button(1)->isVisible() ? u'-' : u'x')
                                      : u'.';
      return S;
    };
    // Field 2 shows both buttons; "-" stands for the fewer button there.
    QVERIFY(Page.ebt[1]->Button(0)->isVisible() && Page.ebt[1]->Button(1)->isVisible());
    // The first field has no buttons, and the second is the last shown field.
    QCOMPARE(Shown(), QStringLiteral("x+..."));
    Q_EMIT Page.ebt[1]->ButtonClick(0);
    QCOMPARE(Page.BelagCount(), 3);
    QCOMPARE(Shown(), QStringLiteral("xx+.."));
    Q_EMIT Page.ebt[2]->ButtonClick(0);
    Q_EMIT Page.ebt[3]->ButtonClick(0);
    // The fifth field is the last possible one, so it offers only removal.
    QCOMPARE(Shown(), QStringLiteral("xxxx-"));
    Q_EMIT Page.ebt[4]->ButtonClick(1);
    Q_EMIT Page.ebt[3]->ButtonClick(1);
    Q_EMIT Page.ebt[2]->ButtonClick(1);
    Q_EMIT Page.ebt[1]->ButtonClick(1);
    QCOMPARE(Page.BelagCount(), 1);
    // Removing in reverse leaves the first field, which can only add.
    QCOMPARE(Shown(), QStringLiteral("+...."));
    // Field 2 lost its name when it went.
    Q_EMIT Page.ebt[0]->ButtonClick(0);
    // Showing field 2 again shows it empty, not with its earlier "Parkett".
    QCOMPARE(Page.ebt[1]->text(), QString());
  }

  // The page with types, groupings, floor types and weeks, and the two
  // dialogs it opens.
  void Screenshots()
  {
    AddType(1, QStringLiteral("Fläche Glas"), QStringLiteral("1"));
    AddType(2, QStringLiteral("Storen"), QStringLiteral("3"));
    QVERIFY(F.Data.RunCommand(QStringLiteral(
        "UPDATE tObjektVertrag SET Belagstyp1 = 'Teppich', Belagstyp2 = 'Parkett', Betriebswochen = 48, "
        "Bearbeitungsoptionen = 'raumbuchgruppierung=\"1=n=Zone,f=1,\"\"1=n=Nord,id=1\"\"\"'")));
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsZusatzarbeiten Page;
    // A fixed size keeps the pictures the same from one run to the next.
    Page.resize(900, 560);
    Page.Load();
    Page.pages->setCurrentIndex(1);
    Page.show();
    Keep(Page, QStringLiteral("options-raumbuch"));
    WhenModal<TDlgZusatzarbeitDefinition>([](TDlgZusatzarbeitDefinition &D) {
      Keep(D, QStringLiteral("zusatzarbeit-definition"));
      D.btnAbbrechen->click();
    });
    // Bearbeiten on row 0 of the "Raumzusatz" tab, Storen, opens the definition dialog armed just
    // above.
    Page.gridZA->setCurrentIndex(Page.gridZA->model()->index(0, 0));
    Page.mbBearbeiten->trigger();
    WhenModal<TDlgOptionsRaumbuchGruppierungEdit>([](TDlgOptionsRaumbuchGruppierungEdit &D) {
      QCOMPARE(D.lvItems->count(), 1);
      Keep(D, QStringLiteral("raumbuchgruppierung-bearbeiten"));
      D.btnAbbrechen->click();
    });
    Q_EMIT Page.eGruppierung[0]->ButtonClick(0);
  }

  // Page Save: "-" for a field that shows but is empty, nothing for a hidden
  // one (an empty text is stored as Null); dispo names kept though their
  // group is hidden; the weeks, read as every number box reads a count.
  void pageSave_data()
  {
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<QString>("weeks");
    QTest::addColumn<QString>("stored"); // empty or "invalid": refused, the page stays open and nothing is written
    // An empty field and 0 both store 52. 53 is stored, 54 and -3 fail the range check, and text
    // that does not read as a whole number is refused as invalid.
    QTest::newRow("empty") << true << "" << "52";
    QTest::newRow("0") << true << "0" << "52";
    QTest::newRow("abc") << true << "abc" << "invalid";
    QTest::newRow("12,5") << true << "12,5" << "invalid";
    QTest::newRow("4'8") << true << "4'8" << "invalid";
    QTest::newRow("-3") << true << "-3" << "";
    QTest::newRow("54") << true << "54" << "";
    QTest::newRow("48") << true << "48" << "48";
    QTest::newRow("53") << true << "53" << "53";
    // Unchecked stores 0 whatever the field holds.
    QTest::newRow("unchecked") << false << "48" << "0";
  }
  void pageSave()
  {
    QFETCH(bool, aktiv);
    QFETCH(QString, weeks);
    QFETCH(QString, stored);
    TbfwRecordingMessageHandler Messages;
    // Belagstyp2 is left empty, so the page shows three floor fields with the middle one empty,
    // and two dispo groups.
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET Belagstyp1 = 'Teppich', Belagstyp3 = 'Stein', "
                                            "Dispogruppe1 = 'Tag', Dispogruppe2 = 'Nacht', Betriebswochen = 40")));
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsZusatzarbeiten Page;
    Page.Load();
    QVERIFY(Page.chkBetriebswochen->isChecked());
    QVERIFY(Page.eBetriebswochen->isEnabled());
    QCOMPARE(Page.eBetriebswochen->text(), QStringLiteral("40"));
    QCOMPARE(Page.BelagCount(), 3);
    QCOMPARE(Page.DispoCount(), 2);
    QCOMPARE(Page.lbt[0]->text(), QStringLiteral("Belagstyp &1:"));
    QCOMPARE(Page.ldg[2]->text(), QStringLiteral("Typ 3:"));
    // Field 3 goes (losing "Stein"), field 2 stays empty.
    Q_EMIT Page.ebt[2]->ButtonClick(1);
    Page.chkBetriebswochen->setChecked(aktiv);
    // The checkbox enables and disables the weeks field.
    QCOMPARE(Page.eBetriebswochen->isEnabled(), aktiv);
    Page.eBetriebswochen->setText(weeks);
    // The refused rows return early. Neither the floor types nor the weeks reach the table, so
    // Stein and 40 remain.
    if (stored.isEmpty() || stored == QLatin1String("invalid")) {
      QCOMPARE(Page.Save(), 1);
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions.first().Content,
               stored.isEmpty() ? QStringLiteral("Die Anzahl Betriebswochen muss zwischen 0 und 53 liegen.")
                                : QStringLiteral("Der eingegebene Wert ist ungültig. Bitte geben Sie einen gültigen "
                                                 "Wert an."));
      QCOMPARE(F.Sqlite3(QStringLiteral("SELECT quote(Belagstyp3), Betriebswochen FROM tObjektVertrag")),
               QStringLiteral("'Stein'|40"));
      return;
    }
    QCOMPARE(Page.Save(), 0);
    QVERIFY(Messages.Questions.isEmpty());
    // Field 2 shows but is empty, so it is stored as '-'. Field 3 went and is stored as Null, just
    // like field 4, which was never shown.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT quote(Belagstyp1), quote(Belagstyp2), quote(Belagstyp3), "
                                           "quote(Belagstyp4), quote(Dispogruppe1), quote(Dispogruppe2), "
                                           "quote(Dispogruppe3), Betriebswochen FROM tObjektVertrag")),
             QStringLiteral("'Teppich'|'-'|NULL|NULL|'Tag'|'Nacht'|NULL|") + stored);
  }
};

TRALO_TEST(RoomBookPage)
#include "tst_RoomBookPage.moc"
