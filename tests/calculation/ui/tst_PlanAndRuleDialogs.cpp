// The deployment-plan dialog on a created database (judged by sqlite3), the
// correction rule dialog, and the contract page "Richtleistungen &
// Kontrollreinigung".
#include "TraloTest.h"

#include "OfferteFixture.h"
#include "calculation/ui/uDlgDispositionsplan.h"
#include "calculation/ui/uDlgRichtleistungskorrektur.h"
#include "calculation/ui/uOptionsRichtleistung.h"
#include "framework/ui/ubcxControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using OfferteTest::WhenModal;

namespace {

// Folder name handed to the fixture's Open with the file "plans.qldb".
const QString kFolder = QStringLiteral("planruledialogs");

// findText gives -1 for a missing entry, which is then passed on to ChooseItem unchanged.
void Choose(TbcxDBComboBox *ACombo, const QString &AText) { OfferteTest::ChooseItem(ACombo, ACombo->findText(AText)); }

// Rules written "G" (greater or equal) and "K" (smaller than).
TRichtleistungskorrekturRegel RegelOf(const QString &A) { return A == QLatin1String("K") ? rkrKleinerAls : rkrGroesserAls; }

} // namespace

// Tests the deployment plan dialog, the guideline correction rule dialog and its summary text, and
// the options page for guideline calculation and control cleaning.
class PlanAndRuleDialogs : public QObject
{
  Q_OBJECT

  OfferteTest::TFixture F;

private Q_SLOTS:
  void init()
  {
    // Open returns an error text, empty on success.
    const QString Error = F.Open(kFolder, QStringLiteral("plans.qldb"));
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
  }
  void cleanup() { F.Close(); }

  // Counts typed in (empty: not touched), an interval chosen, OK pressed
  // while the last editor still has the focus.
  void planDialog_data()
  {
    // When non-empty, this is a SQL SET clause applied to plan 7, inserted with the name 'Alt'
    // before the dialog runs.
    QTest::addColumn<QString>("before"); // an existing plan's values, or empty for a new one
    // Five counts in the order workdays, evenings, nights, Saturday, Sunday, matching the edit
    // array in the test.
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("interval");
    // Columns as selected below, ending with a computed yearly count ProWoche*52 + ProMonat*12 +
    // ProJahr; e.g. 5 workdays and 1 Saturday weekly give AnzahlGesamt 6, ProWoche 6, and 6*52 =
    // 312.
    QTest::addColumn<QString>("row");
    const QString Weekly6 = QStringLiteral("Intervall = 1, AnzahlWerktage = 6, AnzahlGesamt = 6, ProWoche = 6");
    QTest::newRow("5 working days and a Saturday, weekly")
        << QString() << QStringList{"5", "", "", "1", ""} << "Wöchentlich" << "1|5|NULL|NULL|1|NULL|6|6|NULL|NULL|312";
    QTest::newRow("all counts 0") << QString() << QStringList{"0", "0", "0", "0", "0"} << "Wöchentlich"
                                  << "NULL|0|0|0|0|0|0|NULL|NULL|NULL|0";
    // The 6 counts kept and monthly chosen move them to ProMonat: 6*12 = 72.
    QTest::newRow("weekly to monthly") << Weekly6 << QStringList{"", "", "", "", ""} << "Monatlich"
                                       << "2|6|NULL|NULL|NULL|NULL|6|NULL|6|NULL|72";
    // With "Nie", 6 + 2 = 8 is still summed into AnzahlGesamt, but no per-period count is stored,
    // so the yearly figure is 0.
    QTest::newRow("Nie with counts") << Weekly6 << QStringList{"", "2", "", "", ""} << "Nie"
                                     << "NULL|6|2|NULL|NULL|NULL|8|NULL|NULL|NULL|0";
    // 3 + 4 + 5 = 12 yearly puts 12 in ProJahr and the yearly figure is 12 as well.
    QTest::newRow("yearly, evenings and nights") << QString() << QStringList{"", "3", "4", "", "5"} << "Jährlich"
                                                 << "3|NULL|3|4|NULL|5|12|NULL|NULL|12|12";
  }
  void planDialog()
  {
    QFETCH(QString, before);
    QFETCH(QStringList, counts);
    QFETCH(QString, interval);
    QFETCH(QString, row);
    if (!before.isEmpty())
      QVERIFY(F.Data.RunCommand(QStringLiteral("INSERT INTO tObjektDispositionsplan (ObjektDispositionsplanID, "
                                              "FkObjektVertrag, Bezeichnung) VALUES (7, 1, 'Alt')")) &&
              F.Data.RunCommand(QStringLiteral("UPDATE tObjektDispositionsplan SET ") + before));
    auto Plans = F.Data.CreateQuery(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = 1"));
    if (before.isEmpty()) {
      // A new plan is appended to the dataset with its contract set before the dialog opens.
      Plans->Append();
      Plans->FieldByName(QStringLiteral("FkObjektVertrag")).SetAsInteger(1);
    }
    TDlgDispositionsplan Dlg;
    QString Caption, ShownInterval;
    WhenModal<TDlgDispositionsplan>([&](TDlgDispositionsplan &D) {
      Caption = D.windowTitle();
      ShownInterval = D.coIntervall->currentText();
      // End first, so the text is appended: "Alt" becomes "AltUnterhalt", an empty name becomes
      // "Unterhalt".
      QTest::keyClick(D.eBezeichnung, Qt::Key_End);
      QTest::keyClicks(D.eBezeichnung, QStringLiteral("Unterhalt"));
      QLineEdit *const Edits[] = {D.eWerktage, D.eWerktageAbend, D.eWerktageNacht, D.eSamstag, D.eSonntag};
      // The interval is chosen before any count is typed.
      Choose(D.coIntervall, interval);
      for (int i = 0; i < 5; ++i)
        if (!counts[i].isEmpty()) {
          // Focus and select all so the typed digits replace what the box held.
          Edits[i]->setFocus();
          Edits[i]->selectAll();
          QTest::keyClicks(Edits[i], counts[i]);
        }
      // A click on the checkbox is expected to store NachBedarf as 1, while NachAufwand stays
      // NULL.
      QTest::mouseClick(D.chkBedarf, Qt::LeftButton);
      // OK is clicked while the last typed edit still has the focus, so its value must be taken
      // without a focus change.
      D.btnOK->click();
    });
    QVERIFY(Dlg.Execute(Plans.get()));
    QCOMPARE(Caption, QStringLiteral("Dispositionsplan bearbeiten"));
    // A new plan shows "Nie", the existing one "Wöchentlich" from Intervall = 1.
    QCOMPARE(ShownInterval, before.isEmpty() ? QStringLiteral("Nie") : QStringLiteral("Wöchentlich"));
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT Intervall, AnzahlWerktage, AnzahlWerktageAbend, AnzahlWerktageNacht, "
                                           "AnzahlSamstag, AnzahlSonntag, AnzahlGesamt, ProWoche, ProMonat, ProJahr, "
                                           "COALESCE(ProWoche, 0) * 52 + COALESCE(ProMonat, 0) * 12 + "
                                           "COALESCE(ProJahr, 0) FROM tObjektDispositionsplan")),
             row);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT Bezeichnung, NachBedarf, NachAufwand FROM tObjektDispositionsplan")),
             (before.isEmpty() ? QStringLiteral("Unterhalt") : QStringLiteral("AltUnterhalt")) + QStringLiteral("|1|NULL"));
  }

  // Counts are Byte columns: a value above 255 is not taken, but every key
  // typed stays in the box to be mended; OK says why and stays open.
  void planCountsAreBytes()
  {
    TbfwRecordingMessageHandler Messages;
    TDlgDispositionsplan Dlg;
    auto Plans = F.Data.CreateQuery(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = 1"));
    Plans->Append();
    Plans->FieldByName(QStringLiteral("FkObjektVertrag")).SetAsInteger(1);
    QString Typed, Shown;
    QVariant Field;
    bool Open = false;
    WhenModal<TDlgDispositionsplan>([&](TDlgDispositionsplan &D) {
      // 3000 is above the 255 a Byte column holds.
      QTest::keyClicks(D.eWerktage, QStringLiteral("3000"));
      Typed = D.eWerktage->text();
      // An invalid variant here means the field was not set from the typed value.
      Field = Plans->FieldByName(QStringLiteral("AnzahlWerktage")).Value();
      D.btnOK->click();
      // Read after OK: the dialog is expected to still be shown after its one message.
      Open = D.isVisible();
      // After OK the box is expected to be empty.
      Shown = D.eWerktage->text();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(Plans.get()));
    QCOMPARE(Typed, QStringLiteral("3000"));
    QVERIFY(!Field.isValid());
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY(Open);
    QCOMPARE(Shown, QString());
    // The dialog is closed with Abbrechen, so the appended plan is not stored.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektDispositionsplan")), QStringLiteral("0"));
  }

  // Counts whose sum leaves the Byte of AnzahlGesamt: an error, the dialog
  // stays open and nothing is stored.
  void planTotalTooLarge()
  {
    auto Plans = F.Data.CreateQuery(QStringLiteral("SELECT * FROM tObjektDispositionsplan WHERE FkObjektVertrag = 1"));
    Plans->Append();
    Plans->FieldByName(QStringLiteral("FkObjektVertrag")).SetAsInteger(1);
    TbfwRecordingMessageHandler Messages;
    TDlgDispositionsplan Dlg;
    bool StillOpen = false;
    WhenModal<TDlgDispositionsplan>([&](TDlgDispositionsplan &D) {
      // 200 and 100 each fit a Byte, but their sum 300 does not fit AnzahlGesamt.
      QTest::keyClicks(D.eWerktage, QStringLiteral("200"));
      QTest::keyClicks(D.eSonntag, QStringLiteral("100"));
      D.btnOK->click();
      StillOpen = D.isVisible();
      D.btnAbbrechen->click();
    });
    QVERIFY(!Dlg.Execute(Plans.get()));
    QVERIFY(StillOpen);
    QCOMPARE(Messages.Questions.size(), 1);
    // The one message has to be an error, not a question.
    QCOMPARE(Messages.Questions[0].DlgType, mtError);
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT count(*) FROM tObjektDispositionsplan")), QStringLiteral("0"));
  }

  // Existing rules (g greater-or-equal, k smaller-than) and the kind of the
  // rule edited: the entries offered and the one selected, or a refusal.
  void ruleOffer_data()
  {
    // Numbers of existing "greater or equal" and "smaller than" rules; as the rows show, a kind
    // that already has two rules is not offered and the edited rule switches to the other kind.
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("offered"); // empty: refused
    QTest::addColumn<QString>("selected");
    const QString G = QStringLiteral("Grösser oder gleich als"), K = QStringLiteral("Kleiner als");
    QTest::newRow("none, G") << 0 << 0 << "G" << QStringList{G, K} << G;
    QTest::newRow("none, K") << 0 << 0 << "K" << QStringList{G, K} << K;
    QTest::newRow("1+1, K") << 1 << 1 << "K" << QStringList{G, K} << K;
    // Two G rules exist, so G is dropped and the new G rule is shown as K.
    QTest::newRow("two G, G") << 2 << 0 << "G" << QStringList{K} << K;
    QTest::newRow("two G, K") << 2 << 1 << "K" << QStringList{K} << K;
    QTest::newRow("two K, K") << 1 << 2 << "K" << QStringList{G} << G;
    // Two rules of each kind: the dialog refuses with an error instead of opening.
    QTest::newRow("full") << 2 << 2 << "G" << QStringList{} << QString();
    QTest::newRow("full, K") << 2 << 2 << "K" << QStringList{} << QString();
  }
  void ruleOffer()
  {
    QFETCH(int, g);
    QFETCH(int, k);
    QFETCH(QString, kind);
    QFETCH(QStringList, offered);
    QFETCH(QString, selected);
    TRichtleistungskorrektur Rules;
    // Existing rules get areas 10, 20, ..., with SetNew(false); the rule edited is added last and
    // stays new.
    for (int i = 0; i < g + k; ++i) {
      TRichtleistungskorrekturEintrag &E = Rules.Add();
      E.SetRegel(i < g ? rkrGroesserAls : rkrKleinerAls);
      E.SetFlaeche(10 * (i + 1));
      E.SetNew(false);
    }
    TRichtleistungskorrekturEintrag &Item = Rules.Add();
    Item.SetRegel(RegelOf(kind));
    TbfwRecordingMessageHandler Messages;
    TDlgRichtleistungskorrektur Dlg;
    QStringList Shown;
    QString Current;
    // The action is queued only when the dialog is expected to open; in the refused case no modal
    // dialog appears, which would make the lambda's check fail.
    if (!offered.isEmpty())
      WhenModal<TDlgRichtleistungskorrektur>([&](TDlgRichtleistungskorrektur &D) {
        for (int i = 0; i < D.coRegel->count(); ++i)
          Shown << D.coRegel->itemText(i);
        Current = D.coRegel->currentText();
        D.btnAbbrechen->click();
      });
    // Execute returns false both for a refusal and for Abbrechen.
    QVERIFY(!Dlg.Execute(Item));
    if (offered.isEmpty()) {
      QCOMPARE(Messages.Questions.size(), 1);
      QCOMPARE(Messages.Questions[0].DlgType, mtError);
      QVERIFY(Messages.Questions[0].Describe().contains(QStringLiteral("Es können keine weiteren Regeln erfasst werden.")));
      return;
    }
    QCOMPARE(Messages.Questions.size(), 0);
    QCOMPARE(Shown, offered);
    QCOMPARE(Current, selected);
    // The rule itself is not among the rules it is counted against.
    QVERIFY(Item.New());
    // Cancelled, so the rule keeps its default factor of 100.
    QCOMPARE(Item.Faktor100(), 100.0);
  }

  void ruleOkAndCancel_data()
  {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }
  void ruleOkAndCancel()
  {
    QFETCH(bool, ok);
    TRichtleistungskorrektur Rules;
    TRichtleistungskorrekturEintrag &Item = Rules.Add();
    TDlgRichtleistungskorrektur Dlg;
    // The example guideline of 120 m²/h feeds the summary: 120 * 80 % = 96.00.
    Dlg.SetBeispielRichtleistung(120);
    QString Summary;
    WhenModal<TDlgRichtleistungskorrektur>([&](TDlgRichtleistungskorrektur &D) {
      D.coRegel->setCurrentIndex(D.coRegel->findText(QStringLiteral("Kleiner als")));
      D.eFlaeche->selectAll();
      QTest::keyClicks(D.eFlaeche, QStringLiteral("1250"));
      D.seFaktor->selectAll();
      QTest::keyClicks(D.seFaktor, QStringLiteral("80"));
      Summary = D.mZusammenfassung->toPlainText();
      (ok ? D.btnOK : D.btnAbbrechen)->click();
    });
    QCOMPARE(Dlg.Execute(Item), ok);
    // The area is shown with an apostrophe for thousands and one decimal, the factor and result
    // with two; the memo gives line breaks as "\n".
    QCOMPARE(Summary, QStringLiteral("Wenn die Fläche kleiner als 1'250.0 m² ist, wird die Richtleistung mit dem Faktor "
                                     "80.00 % multipliziert.\n\nRichtleistung: 120.0 m²/h\n"
                                     "Berechnete Richtleistung: 96.00 m²/h"));
    // On Abbrechen the rule keeps its defaults: new, greater-or-equal, area 0, factor 100.
    QCOMPARE(Item.New(), !ok);
    QCOMPARE(Item.Regel(), ok ? rkrKleinerAls : rkrGroesserAls);
    QCOMPARE(Item.Flaeche(), ok ? 1250.0 : 0.0);
    QCOMPARE(Item.Faktor100(), ok ? 80.0 : 100.0);
  }

  void ruleSummary_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("example");
    QTest::addColumn<QString>("text");
    // An example of 0 is shown as 100, so the result is 100 * 110 % = 110.00.
    QTest::newRow("G, example 0 is 100")
        << "G" << 0.0
        << "Wenn die Fläche grösser als 1'250.0 m² ist, wird die Richtleistung mit dem Faktor 110.00 % multipliziert."
           "\r\n\r\nRichtleistung: 100.0 m²/h\r\nBerechnete Richtleistung: 110.00 m²/h";
    // 85.5 * 110 % = 94.05; the function itself separates lines with "\r\n", unlike the dialog's
    // memo.
    QTest::newRow("K, example 85.5")
        << "K" << 85.5
        << "Wenn die Fläche kleiner als 1'250.0 m² ist, wird die Richtleistung mit dem Faktor 110.00 % multipliziert."
           "\r\n\r\nRichtleistung: 85.5 m²/h\r\nBerechnete Richtleistung: 94.05 m²/h";
  }
  void ruleSummary()
  {
    QFETCH(QString, kind);
    QFETCH(double, example);
    QFETCH(QString, text);
    QCOMPARE(RichtleistungskorrekturZusammenfassung(RegelOf(kind), 1250, 110, example), text);
  }

  // Load and Save of the page: the two options, FaktorKR and whether the
  // settings group shows; the memo judged by its bytes.
  void guidelinePage_data()
  {
    // A SQL expression for the stored Bearbeitungsoptionen: NULL, or key=value lines joined with
    // CR LF.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("faktor");
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<bool>("aktivKR");
    QTest::addColumn<bool>("setAktiv");
    QTest::addColumn<bool>("setAktivKR");
    QTest::addColumn<QString>("newFaktor");
    // Expected memo text and FaktorKR after Save, split at '|'; other lines such as "x=2" must
    // survive, and each line ends with CR LF.
    QTest::addColumn<QString>("stored");
    QTest::newRow("both off, switched on")
        << "NULL" << "NULL" << false << false << true << true << "50"
        << "richtleistungenberechnen-aktiv=1\r\nkontrollreinigung-aktiv=1\r\n|50.0";
    QTest::newRow("both on, switched off")
        << "'x=2' || char(13, 10) || 'richtleistungenberechnen-aktiv=1' || char(13, 10) || 'kontrollreinigung-aktiv=1'"
        << "75" << true << true << false << false << "" << "x=2\r\n|75.0";
    QTest::newRow("control cleaning only") << "'kontrollreinigung-aktiv=1'" << "60" << false << true << false << true
                                           << "62.5" << "kontrollreinigung-aktiv=1\r\n|62.5";
  }
  void guidelinePage()
  {
    QFETCH(QString, memo);
    QFETCH(QString, faktor);
    QFETCH(bool, aktiv);
    QFETCH(bool, aktivKR);
    QFETCH(bool, setAktiv);
    QFETCH(bool, setAktivKR);
    QFETCH(QString, newFaktor);
    QFETCH(QString, stored);
    // The memo is SQL text put straight into the statement, hence the quoted strings in the data.
    QVERIFY(F.Data.RunCommand(QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = %1, FaktorKR = %2")
                                 .arg(memo, faktor)));
    // Reopened so the offer's data reflects the update before the page loads.
    QVERIFY(F.Offerte->Reopen());
    TfraOptionsRichtleistung Page;
    Page.Load();
    QCOMPARE(Page.chkAktiv->isChecked(), aktiv);
    QCOMPARE(Page.chkAktivKR->isChecked(), aktivKR);
    // The settings group is shown only while control cleaning is active, both on Load and when the
    // checkbox changes.
    QCOMPARE(!Page.lgEinstellungen->isHidden(), aktivKR);
    // A NULL FaktorKR loads as 0.0.
    QCOMPARE(Page.eKontrollreinigungsfaktor->value(), faktor == QLatin1String("NULL") ? 0.0 : faktor.toDouble());
    QVERIFY(Page.lKontrollreinigungsfaktorInfo->text().startsWith(QStringLiteral("Der Kontrollreinigungsfaktor legt fest")));
    Page.chkAktiv->setChecked(setAktiv);
    Page.chkAktivKR->setChecked(setAktivKR);
    QCOMPARE(!Page.lgEinstellungen->isHidden(), setAktivKR);
    // An empty newFaktor leaves the loaded factor, e.g. 75 stays 75.0.
    if (!newFaktor.isEmpty())
      Page.eKontrollreinigungsfaktor->setValue(newFaktor.toDouble());
    QCOMPARE(Page.Save(), 0);
    const QStringList Parts = stored.split(u'|');
    // The memo is compared as hex so the exact CR LF bytes count; the factor is printed with one
    // decimal.
    QCOMPARE(F.Sqlite3(QStringLiteral("SELECT hex(Bearbeitungsoptionen), printf('%.1f', FaktorKR) FROM tObjektVertrag")),
             QString::fromLatin1(Parts[0].toUtf8().toHex().toUpper()) + u'|' + Parts[1]);
  }

  void guidelinePageInfo()
  {
    TbfwOptionsFrameInfo Info;
    // GetInfo is static and fills the page's category, name and visibility without building a
    // page.
    TfraOptionsRichtleistung::GetInfo(Info);
    QCOMPARE(Info.Category, QStringLiteral("Objekt"));
    QCOMPARE(Info.Name, QStringLiteral("Richtleistungen & Kontrollreinigung"));
    QVERIFY(Info.Visible);
  }
};

TRALO_TEST(PlanAndRuleDialogs)
#include "tst_PlanAndRuleDialogs.moc"
