// The wizard "Raumdaten importieren" offscreen: a CSV through every page
// into the room book, Back from "Importieren" without conversions, the
// conversion tabs and sheet list of a workbook, a missing file, Cancel.
#include "TraloTest.h"

#include "calculation/ui/uDlgImportRaumbuch.h"
#include "framework/ubfwMessages.h"
#include "platform/widgets/wdgGrid.h"
#include "tests/calculation/ImportTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Sandbox subfolder that holds the files each test writes.
const QString kFolder = QStringLiteral("importwizard");

// Queues AAct to run once Execute has entered its modal loop. Afterwards the wizard is closed if
// it is still visible, so Execute always returns.
void WhenShown(QWidget *AWizard, std::function<void()> AAct)
{
  QTimer::singleShot(0, AWizard, [AWizard, AAct] {
    // AAct runs only while this wizard is the active modal window, not some message box on top of
    // it.
    if (QApplication::activeModalWidget() == AWizard)
      AAct();
    // A failed check returns early: the wizard must not wait for a click.
    if (AWizard->isVisible())
      AWizard->close();
  });
}

// Points the wizard's import logic at the test's room-book datasets and contract 12. The import
// then writes into R, where the checks read it back.
void Wire(TDlgImportRaumbuch &AWizard, ImportTest::TRaumbuch &R)
{
  TImportRaumbuch &I = AWizard.Import();
  I.Arbeitspositionen = &R.Book;
  I.Dispoplan = &R.Dispo;
  I.Bodenbelag = &R.Belag;
  I.Reinigungsgruppe = &R.RG;
  I.ObjektVertragID = 12;
}

} // namespace

class ImportWizard : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void csvThroughEveryPage()
  {
    // Header line plus two data rows.
    const QString File = ImportTest::TextFile(kFolder, QStringLiteral("raeume.csv"), "Raum,Fläche\nBüro,12.5\nWC,3\n");
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    TDlgImportRaumbuch W;
    Wire(W, R);
    // The wizard's own copy of the logic takes the tables.
    QStringList Seen;
    WhenShown(&W, [&] {
      QCOMPARE(W.windowTitle(), QStringLiteral("Raumdaten importieren"));
      QCOMPARE(W.laTitle->text(), QStringLiteral("Raumdaten"));
      W.eDatei->setText(File);
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepVorschau);
      // The sheet chooser is hidden for a text file; the header line is not counted among the two
      // preview rows.
      QVERIFY(W.coSheet->isHidden());
      QCOMPARE(W.gridVorschau->model()->rowCount(), 2);
      QCOMPARE(W.gridVorschau->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Raum"));
      TraloTest::Keep(&W, QStringLiteral("import-vorschau"));
      // Without the header the first line is a row too.
      W.chkErsteZeileSpaltennamen->setChecked(false);
      // With the header option off, the header line becomes a third row and the columns get
      // generic names.
      QCOMPARE(W.gridVorschau->model()->rowCount(), 3);
      QCOMPARE(W.gridVorschau->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Spalte 1"));
      W.chkErsteZeileSpaltennamen->setChecked(true);
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepFelder);
      QAbstractItemModel *Felder = W.gridFelder->model();
      // The field page lists one row per file column: its name, a sample value and the target
      // field. "Fläche" shows WC's value 3 from the last row and is already mapped to idFlaeche.
      QCOMPARE(Felder->rowCount(), 2);
      QCOMPARE(Felder->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Zuordnung zu"));
      QCOMPARE(Felder->index(1, 0).data().toString(), QStringLiteral("Fläche"));
      QCOMPARE(Felder->index(1, 1).data().toString(), QStringLiteral("3"));
      QCOMPARE(Felder->index(1, 2).data(Qt::EditRole).toInt(), int(idFlaeche));
      TraloTest::Keep(&W, QStringLiteral("import-felder"));
      // Nothing to convert: straight to "Importieren", and back again.
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepFinish);
      // The summary begins with the chosen file's path.
      QVERIFY(W.mSummary->toPlainText().startsWith(QStringLiteral("Importieren:\nDatei: ") + File));
      W.btnPrior->click();
      QCOMPARE(W.pages->currentWidget(), W.stepFelder);
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepFinish);
      QVERIFY(W.btnFinish->isEnabled());
      Seen << QStringLiteral("finish");
      W.btnFinish->click();
    });
    // Finish makes Execute return true.
    QVERIFY(W.Execute());
    QCOMPARE(Seen, QStringList{"finish"});
    QVERIFY(Messages.Questions.isEmpty());
    // Both rooms land in the room book under its single root entry, in file order.
    QCOMPARE(ImportTest::Tree(R.Book), (QStringList{">1:0:Raumbuch::", "1>2:15:Büro::1", "1>3:15:WC::2"}));
  }

  void workbookWithConversions()
  {
    // The helper builds an .xlsx file and returns an empty name if it could not.
    const QString File = ImportTest::OpenpyxlWorkbook(kFolder, QStringLiteral("raeume.xlsx"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    TDlgImportRaumbuch W;
    Wire(W, R);
    bool Done = false;
    WhenShown(&W, [&] {
      W.eDatei->setText(File);
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepVorschau);
      QVERIFY(!W.coSheet->isHidden());
      // The workbook has three sheets and opens on "Übersicht". Choosing the second sheet sets the
      // import's sheet and reloads the preview with its four rows.
      QCOMPARE(W.coSheet->count(), 3);
      QCOMPARE(W.coSheet->currentText(), QStringLiteral("Übersicht"));
      W.coSheet->setCurrentIndex(1);
      QCOMPARE(W.Import().Sheet(), QStringLiteral("Räume 2"));
      QCOMPARE(W.gridVorschau->model()->rowCount(), 4);
      // Two clicks on Next pass the field page and reach the conversion page, which appears
      // because this sheet has values to convert.
      W.btnNext->click();
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepUmwandlung);
      QCOMPARE(W.pagesUmwandlung->count(), 2);
      QCOMPARE(W.pagesUmwandlung->tabText(0), QStringLiteral("Bodenbelag"));
      QCOMPARE(W.pagesUmwandlung->tabText(1), QStringLiteral("Reinigungsgruppe"));
      QCOMPARE(W.pagesUmwandlung->currentWidget(), W.gridBodenbelag);
      QCOMPARE(W.gridBodenbelag->model()->rowCount(), 2);
      // The conversion column shows the contract's entry of the key.
      const QVariant Key = W.gridBodenbelag->model()->index(0, 1).data(Qt::EditRole);
      // Key 31 must resolve, through the column editor of the conversion column, to the
      // description "Teppich".
      QCOMPARE(Key.toInt(), 31);
      QCOMPARE(GridDelegate(W.gridBodenbelag)->ColumnEditor(1)->ItemOf(Key)->Description, QStringLiteral("Teppich"));
      W.pagesUmwandlung->setCurrentIndex(1);
      QCOMPARE(W.pagesUmwandlung->currentWidget(), W.gridRG);
      QCOMPARE(W.gridRG->model()->rowCount(), 3);
      TraloTest::Keep(&W, QStringLiteral("import-umwandlung"));
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepFinish);
      // Back from "Importieren" comes to the conversions.
      W.btnPrior->click();
      QCOMPARE(W.pages->currentWidget(), W.stepUmwandlung);
      Done = true;
      W.btnCancel->click();
    });
    // Cancel makes Execute return false.
    QVERIFY(!W.Execute());
    QVERIFY(Done);
    // Cancel changes nothing.
    QCOMPARE(ImportTest::Tree(R.Book), QStringList{">1:0:Raumbuch::"});
    // The floor-covering and cleaning-group tables keep 1 and 3 rows, so nothing from the
    // conversion grids was written.
    QCOMPARE(R.Belag.RecordCount(), 1);
    QCOMPARE(R.RG.RecordCount(), 3);
  }

  void missingFileKeepsThePage()
  {
    TbfwRecordingMessageHandler Messages;
    ImportTest::TRaumbuch R;
    TDlgImportRaumbuch W;
    Wire(W, R);
    // OpenFileHook hands out one shared hook for all wizards. It is saved here and restored after
    // Execute so later tests get the real file dialog.
    const auto Dialog = TDlgImportRaumbuch::OpenFileHook();
    TDlgImportRaumbuch::OpenFileHook() = [](QWidget *) -> QString {
      return TraloTest::SandboxFolder(kFolder) + QStringLiteral("/fehlt.csv");
    };
    WhenShown(&W, [&] {
      // The browse button puts the hook's path into the file field. Next with a file that does not
      // exist shows one message and stays on the first page.
      W.btnDateiWahl->click();
      QCOMPARE(W.eDatei->text(), TraloTest::SandboxFolder(kFolder) + QStringLiteral("/fehlt.csv"));
      W.btnNext->click();
      QCOMPARE(W.pages->currentWidget(), W.stepWelcome);
      W.btnCancel->click();
    });
    QVERIFY(!W.Execute());
    TDlgImportRaumbuch::OpenFileHook() = Dialog;
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions[0].Content, QStringLiteral("Bitte geben Sie einen gültigen Dateinamen an."));
    // The filter's first entry offers every readable format at once.
    QVERIFY(TDlgImportRaumbuch::FileFilter().startsWith(
        QStringLiteral("Alle möglichen Dateien (*.xls, *.tab, *.csv, *.txt) (*.xls *.xlsx *.tab *.csv *.txt)")));
  }
};

TRALO_TEST(ImportWizard)
#include "tst_ImportWizard.moc"
