// The two forms that overwrite parts of the open calculation, offscreen on
// a database filled by sqlite3 from calc-full.sql (quote 12, template 13,
// other calculation 20); questions are answered by the recording handler.
#include "database/ui/uBCSpinner.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uImportDataObjekt.h"
#include "tests/database/CalcDatabaseFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Each test opens its own copy of the calculation database with the fixture loaded and disconnects
// it in cleanup, so writes made by one test never reach the next. A test builds a dialog on that
// module and calls Prepare with the target calculation before anything else, because Prepare fills
// the lists and sets the OK button. It then checks entries and clicks OK with answers queued in
// advance. The database file is judged afterwards by sqlite3, comparing its text output.
const QString kFolder = QStringLiteral("datenuebernehmendialog");

// The output of sqlite3 comes back as one string, with rows joined by newlines and columns by "|",
// so tests compare it as text.
QString Sqlite3(const QString &AFile, const QString &ASQL) { return SQLiteTest::Sqlite3Script(AFile, ASQL); }

// ARow must exist, because the item is dereferenced without a check.
void Check(QListWidget *AList, int ARow) { AList->item(ARow)->setCheckState(Qt::Checked); }

} // namespace

class DatenUebernehmenDialog : public QObject
{
  Q_OBJECT

  TbfwSQLiteDataModule FData;
  QString FFile;

private Q_SLOTS:
  void init()
  {
    FFile = DatabaseTest::OpenCalcDatabaseCopy(FData, kFolder, QStringLiteral("calc.qldb"));
    QVERIFY2(!FFile.isEmpty(), qPrintable(FData.LastErrorMsg()));
    // An empty string from LoadFixtures means the fixture loaded without error.
    QCOMPARE(DatabaseTest::LoadFixtures(FData, FFile, {QStringLiteral("calc-full.sql")}), QString());
  }
  void cleanup() { FData.Disconnect(); }

  void templateForm_data()
  {
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("enabled");
    // Target 12 offers the template 240502-11. Target 13 offers only "keine" and disables OK.
    // Passing shift also lists the other calculation 240503-12.
    QTest::newRow("templates") << 12 << false << QStringList{"240502-11, Vorlage Büro, Mustertal"} << true;
    QTest::newRow("none") << 13 << false << QStringList{"keine"} << false;
    QTest::newRow("Shift") << 12 << true
                           << QStringList{"240502-11, Vorlage Büro, Mustertal", "240503-12, Andere Strasse 9, 3000 Bern"}
                           << true;
  }
  void templateForm()
  {
    QFETCH(int, target);
    QFETCH(bool, shift);
    QFETCH(QStringList, entries);
    QFETCH(bool, enabled);
    TDlgDatenUebernehmen Dlg(FData);
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Daten aus Vorlage übernehmen"));
    QCOMPARE(Dlg.laVorlage->text(), QStringLiteral("&Vorlage:"));
    QCOMPARE(Dlg.laDaten->text(), QStringLiteral("&Daten:"));
    QCOMPARE(Dlg.btnOK->text(), QStringLiteral("Übernehmen"));
    // The data list is filled when the dialog is built, before Prepare, and starts fully
    // unchecked.
    QStringList Items;
    for (int i = 0; i < Dlg.chkDaten->count(); ++i) {
      Items << Dlg.chkDaten->item(i)->text();
      QCOMPARE(Dlg.chkDaten->item(i)->checkState(), Qt::Unchecked);
    }
    QCOMPARE(Items, (QStringList{"Dokumente", "Berechnungsschema", "Variable", "Wegleitung", "Notizen"}));
    // Prepare fills coVorlage and selects its first entry in every row.
    Dlg.Prepare(target, shift);
    QStringList Got;
    for (int i = 0; i < Dlg.coVorlage->count(); ++i)
      Got << Dlg.coVorlage->itemText(i);
    QCOMPARE(Got, entries);
    QCOMPARE(Dlg.coVorlage->currentIndex(), 0);
    QCOMPARE(Dlg.btnOK->isEnabled(), enabled);
  }

  void takeOverCloses()
  {
    TbfwRecordingMessageHandler Messages;
    // The single Yes is left for the second click, because the first click must not ask anything.
    Messages.AddAnswer(mrYes);
    TDlgDatenUebernehmen Dlg(FData);
    Dlg.Prepare(12, false);
    // Nothing checked: the dialog stays, nothing is asked.
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrNone);
    QVERIFY(Messages.Questions.isEmpty());
    // Row 2 is "Variable" in the order checked above, so DataItems holds only ccdVariablen, and
    // the variables of 12 become the template's, whose short name is "Vorlage".
    Check(Dlg.chkDaten, 2);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrOk);
    QCOMPARE(Dlg.DataItems(), TCopyCalculationDataItems{ccdVariablen});
    QCOMPARE(Sqlite3(FFile, "SELECT group_concat(ovvKurz) FROM tObjektVertragVariable WHERE ovvFkObjektVertrag = 12;"),
             QStringLiteral("Vorlage"));
  }

  void takeOverRefusedStays()
  {
    // A hash of the whole file is taken, so any write after the No answer would change it.
    const QString Before = Sqlite3(FFile, QStringLiteral(".sha3sum"));
    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrNo);
    TDlgDatenUebernehmen Dlg(FData);
    Dlg.Prepare(12, false);
    Check(Dlg.chkDaten, 0);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrNone);
    // Exactly one question is asked, and the refusal stops the dialog before it writes anything.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Sqlite3(FFile, QStringLiteral(".sha3sum")), Before);
  }

  void importForm()
  {
    TDlgImportDataObjekt Dlg(FData);
    QCOMPARE(Dlg.windowTitle(), QStringLiteral("Daten aus anderem Objekt importieren"));
    QCOMPARE(Dlg.laObjekt->text(), QStringLiteral("&Objekt:"));
    QCOMPARE(Dlg.laData->text(), QStringLiteral("&Daten:"));
    QVERIFY(!Dlg.btnOK->isEnabled());
    // An empty preset leaves the single entry unchecked. OK waits for a chosen object.
    Dlg.Prepare(12, {});
    QCOMPARE(Dlg.clbData->count(), 1);
    QCOMPARE(Dlg.clbData->item(0)->text(), QStringLiteral("Berechnungsschema"));
    QCOMPARE(Dlg.clbData->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(!Dlg.btnOK->isEnabled());
    // The target is not offered.
    QVERIFY(!Dlg.spObjekt->Locate(QStringLiteral("12")));
    // Locating calculation 20 selects it and enables OK, even though no data is checked yet.
    QVERIFY(Dlg.spObjekt->Locate(QStringLiteral("20")));
    QCOMPARE(Dlg.spObjekt->ID(), QStringLiteral("20"));
    QVERIFY(Dlg.btnOK->isEnabled());

    TbfwRecordingMessageHandler Messages;
    Messages.AddAnswer(mrYes);
    // The Yes confirms the import. The Ok dismisses the second message, which reports that a field
    // is still empty because no data was checked.
    Messages.AddAnswer(mrOk);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrNone);
    QCOMPARE(Messages.Questions.size(), 2);
    QVERIFY(Messages.Questions[1].Describe().contains(QStringLiteral("Bitte füllen Sie alle Felder aus.")));
    // Each click asks again, so the retry needs a fresh Yes.
    Messages.AddAnswer(mrYes);
    Check(Dlg.clbData, 0);
    Dlg.btnOK->click();
    QCOMPARE(Dlg.ModalResult(), mrOk);
    // The names are sorted in the subquery so that group_concat is compared in name order.
    // Calculation 12 ends with its own scheme plus the imported one.
    QCOMPARE(Sqlite3(FFile, "SELECT group_concat(obsName) FROM (SELECT obsName FROM tObjektVertragBerechnungsschema "
                            "WHERE obsFkObjektVertrag = 12 ORDER BY 1);"),
             QStringLiteral("Fremd,Variante"));
  }

  void importPreset()
  {
    TDlgImportDataObjekt Dlg(FData);
    // A preset naming idoiBerechnungsschema checks the matching entry during Prepare.
    Dlg.Prepare(12, {idoiBerechnungsschema});
    QCOMPARE(Dlg.clbData->item(0)->checkState(), Qt::Checked);
  }
};

TRALO_TEST(DatenUebernehmenDialog)
#include "tst_DatenUebernehmenDialog.moc"
