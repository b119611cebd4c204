// A quote in the real window, offscreen: the page "Kalkulation" shows the
// contract and site, typing marks them unsaved and enables "Speichern",
// which writes them; closing the window with unsaved edits asks once.
#include "tests/mainwindow/QuoteTestSupport.h"
#include "tests/mainwindow/ui/QuoteWindowSupport.h"

#include "framework/ui/ubfwStyleManagerUI.h"
#include "database/ui/uDatenUebernehmen.h"
#include "database/ui/uImportDataObjekt.h"
#include "database/ui/uTransferDialog.h"
#include "calculation/ui/uDlgImportRaumbuch.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePageRaumbuch.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePage.h"
#include "mainwindow/ui/uOffertePageAllgemein.h"
#include "mainwindow/ui/uOfferteUebersetzen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace OfferteTest;

namespace {

// Reads the stored address of site 7, the site of quote 12 in this database.
QString Adresse(const QString &AFile)
{
  return Sqlite3Value(AFile, QStringLiteral("SELECT Adresse FROM tObjekt WHERE ObjektID = 7;"));
}

// Focusing and selecting all first makes the typed text replace the old value, and the edit
// arrives as key events, as a user's typing would.
void Type(QLineEdit *AEdit, const QString &AText)
{
  AEdit->setFocus();
  AEdit->selectAll();
  QTest::keyClicks(AEdit, AText);
}

} // namespace

class OfferteQuoteWindow : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase()
  {
    PrepareWindowTests();
  }

  void cleanup() { SetArguments({}); }

  void SaveAndCloseThroughTheWindow()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("quote-window"), QStringLiteral("fenster.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    TOffertePageAllgemein *P = W->PageAllgemein();
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiAllgemein));
    QCOMPARE(P->eAdresse->text(), QStringLiteral("Bahnhofstrasse 1"));
    QCOMPARE(P->eNr->text(), QStringLiteral("240501-10"));
    // The flat effort is shown with an apostrophe as thousands separator and the unit " Std.".
    QCOMPARE(P->ePauschalAufwand->text(), QStringLiteral("1'234.50 Std."));
    QVERIFY(P->ePauschalAufwand->alignment() & Qt::AlignLeft);
    // The ampersand marks the label's mnemonic, so it is removed before comparing.
    QVERIFY2(P->liAdr->text().remove(QLatin1Char('&')) == QStringLiteral("Adresse:"), qPrintable(P->liAdr->text()));
    QCOMPARE(P->lgObjekt->title(), QStringLiteral("Objekt"));
    QVERIFY(W->windowTitle().contains(QStringLiteral("fenster")));
    // "Speichern" stays disabled until something is changed.
    QVERIFY(!W->Action(QStringLiteral("mbSpeichern"))->isEnabled());

    Type(P->eAdresse, QStringLiteral("Seestrasse 9"));
    // One address edit sets exactly the site's modification flag.
    QCOMPARE(W->Controller().Modifications(), int(miObjekt));
    QVERIFY(W->Action(QStringLiteral("mbSpeichern"))->isEnabled());
    // Saving writes the address, clears every flag and disables the command again, without asking
    // anything.
    W->Action(QStringLiteral("mbSpeichern"))->trigger();
    QCOMPARE(Adresse(File), QStringLiteral("Seestrasse 9"));
    QCOMPARE(W->Controller().Modifications(), 0);
    QVERIFY(!W->Action(QStringLiteral("mbSpeichern"))->isEnabled());
    QVERIFY(Messages.Questions.isEmpty());

    // Edited again: Cancel keeps the window, No closes it without saving.
    Type(P->eAdresse, QStringLiteral("Am See 1"));
    // The answer is queued before close because the save question is asked while close runs.
    Messages.AddAnswer(mrCancel);
    W->close();
    // Cancel keeps the window alive and visible.
    QVERIFY(!W.isNull());
    QVERIFY(W->isVisible());
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.last().Content, QStringLiteral("Wollen Sie die Änderungen speichern?"));
    Messages.AddAnswer(mrNo);
    W->close();
    // With No the window closes; the pointer turns null once the window object is destroyed, which
    // the check waits for.
    QTRY_VERIFY(W.isNull());
    QCOMPARE(Messages.Questions.size(), 2);
    // The file still holds the saved address, not the unsaved "Am See 1".
    QCOMPARE(Adresse(File), QStringLiteral("Seestrasse 9"));
  }

  void TemplateCaptions()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("quote-window"), QStringLiteral("vorlage.qldb"));
    QVERIFY(!File.isEmpty());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    // Quote 13 is a template, so the page shows its template captions and hides the customer and
    // title labels.
    QCOMPARE(W->Session().OpenQuote(13), 0);
    TOffertePageAllgemein *P = W->PageAllgemein();
    QCOMPARE(P->liAdr->text().remove(QLatin1Char('&')), QStringLiteral("Titel:"));
    QCOMPARE(P->liOrt->text().remove(QLatin1Char('&')), QStringLiteral("Version:"));
    QCOMPARE(P->lgObjekt->title(), QStringLiteral("Vorlage"));
    QVERIFY(!P->liKunde->isVisibleTo(W));
    QVERIFY(!P->liTitel->isVisibleTo(W));
    QCOMPARE(P->eAdresse->text(), QStringLiteral("Vorlage Büro"));
    // "Schliessen" closes the quote and shows the list; the editors let go.
    W->Action(QStringLiteral("mnbSchliessen"))->trigger();
    // Closing the quote returns the controller to osDB and the main stack to the list page, while
    // the window stays open.
    QCOMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->pcMain->currentWidget(), W->Page(pgiKalkulationen));
    QVERIFY(P->eAdresse->text().isEmpty());
    QVERIFY(W->isVisible());
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // "Daten aus Vorlage übernehmen" and the room book's import (in the
  // scheme-result grid) open their dialogs on the open quote; OK reloads
  // it, Cancel changes nothing.
  void DataFromTemplateAndSchemeImport()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("quote-window"), QStringLiteral("daten.qldb"));
    QVERIFY(!File.isEmpty());
    // The scheme tab shows, so its result grid can take the focus.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = "
                                               "'berechnungsschema-aktiv=1' WHERE ObjektVertragID = 12;")),
             QString());
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QVERIFY(W->Action(QStringLiteral("mbDatenAusVorlageUebernehmen"))->isEnabled());
    QVERIFY(W->Action(QStringLiteral("mbRaumdatenImportieren"))->isEnabled());

    // Seen collects what each dialog showed; TakeOver picks OK or Cancel in the template dialog.
    QStringList Seen;
    bool TakeOver = false;
    QTimer Driver;
    // The commands block inside their modal dialogs, so this timer checks the top modal widget
    // every 20 ms and answers whichever of the three dialog types is open; with no modal widget it
    // does nothing.
    connect(&Driver, &QTimer::timeout, this, [&] {
      QWidget *Top = QApplication::activeModalWidget();
      if (auto *D = qobject_cast<TDlgDatenUebernehmen *>(Top)) {
        Seen << D->coVorlage->currentText();
        if (TakeOver) {
          // Queued for the confirmation that OK asks before taking data over.
          Messages.AddAnswer(mrYes);
          D->chkDaten->item(3)->setCheckState(Qt::Checked); // "Wegleitung"
          D->btnOK->click();
        } else
          D->btnAbbrechen->click();
      } else if (auto *I = qobject_cast<TDlgImportDataObjekt *>(Top)) {
        Seen << I->windowTitle();
        I->btnAbbrechen->click();
      } else if (auto *R = qobject_cast<TDlgImportRaumbuch *>(Top)) {
        Seen << R->windowTitle();
        R->reject();
      }
    });
    Driver.start(20);
    // Cancel makes the take-over return false; OK makes it return true, and the quote stays open
    // afterwards.
    QVERIFY(!W->DatenAusVorlageUebernehmen());
    TakeOver = true;
    QVERIFY(W->DatenAusVorlageUebernehmen());
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    // From the scheme-result grid of the page "Kalkulation" the room
    // book's import takes schemes; from the room book it imports rooms.
    QApplication::setActiveWindow(W);
    W->Controller().SwitchView(pgiAllgemein);
    TOfferteDetails *Details = W->pagesDetails;
    QVERIFY(Details->isTabVisible(Details->indexOf(Details->tabBerechnungsschema)));
    Details->setCurrentWidget(Details->tabBerechnungsschema);
    QTableView *Grid = Details->gridBerechnungResultView;
    QTRY_VERIFY(Grid->isVisible());
    Grid->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Grid);
    // With the scheme-result grid focused, the import opens the dialog for data from another site.
    W->Action(QStringLiteral("mbRaumdatenImportieren"))->trigger();
    W->Controller().SwitchView(pgiRaumdaten);
    QTreeView *Tree = W->PageRaumbuch()->tlRaumdaten;
    QTRY_VERIFY(Tree->isVisible());
    QApplication::setActiveWindow(W);
    Tree->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Tree);
    // With the room tree focused, the same command opens the room import instead.
    W->Action(QStringLiteral("mbRaumdatenImportieren"))->trigger();
    Driver.stop();
    // Two template-dialog entries, from the Cancel run and the OK run, then the titles of the two
    // import dialogs.
    QCOMPARE(Seen, (QStringList{"240502-11, Vorlage Büro, 2", "240502-11, Vorlage Büro, 2",
                                "Daten aus anderem Objekt importieren", "Raumdaten importieren"}));
    // After the take-over the quote's Wegleitung column in the file reads NULL; COALESCE turns
    // that into the compared text.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT COALESCE(Wegleitung, 'NULL') FROM tObjektVertrag WHERE "
                                               "ObjektVertragID = 12;")),
             QStringLiteral("NULL"));
    // Neither the take-over nor the imports replaced the open quote.
    QCOMPARE(W->Controller().ObjektVertragID(), 12);
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // "Transfer": the wizard starts from the open quote, a file export
  // leaves it as a file, and an import through the same command opens the
  // imported calculation in place of the open one.
  void TransferCommand()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("quote-window"), QStringLiteral("transfer.qldb"));
    QVERIFY(!File.isEmpty());
    // The same sandbox file is the export's target and then the import's source.
    const QString Transfer = TraloTest::NewSandboxFile(QStringLiteral("quote-window"), QStringLiteral("k.qtransfer"));
    // The hooks go back to the defaults however the test ends.
    struct THooks
    {
      // The current hooks are copied here and written back in the destructor.
      TDlgTransfer::TFileDialog Dialog = TDlgTransfer::FileDialogHook();
      std::function<void(const QString &)> Folder = TDlgTransfer::ShowFolderHook();
      ~THooks()
      {
        TDlgTransfer::FileDialogHook() = Dialog;
        TDlgTransfer::ShowFolderHook() = Folder;
      }
    } Hooks;
    QStringList Shown;
    // The folder hook records the file instead of showing its folder; the file dialog hook returns
    // the sandbox file for every call.
    TDlgTransfer::ShowFolderHook() = [&](const QString &AFile) { Shown << AFile; };
    TDlgTransfer::FileDialogHook() = [&](QWidget *, bool, const QString &, const QString &) { return Transfer; };
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QVERIFY(W->Action(QStringLiteral("mbTransfer"))->isEnabled());

    QString Kind = QStringLiteral("Objekt in Datei schreiben");
    QList<int> Active;
    QTimer Driver;
    // The driver acts only while the wizard is on its welcome step, so later ticks do not drive it
    // again. It records the quote the wizard started from, picks the transfer kind by its text,
    // sets the file name and presses Next until it is disabled, then Finish.
    connect(&Driver, &QTimer::timeout, this, [&] {
      auto *D = qobject_cast<TDlgTransfer *>(QApplication::activeModalWidget());
      if (!D || D->ActivePage() != D->stepWelcome)
        return;
      Active << D->ActiveObjektVertragID();
      for (QTreeWidgetItem *I : D->KindItems())
        if (I->text(0) == Kind)
          D->lvTransferArt->setCurrentItem(I);
      D->btnNext->click();
      D->eDateiname->setText(Transfer);
      while (D->btnNext->isEnabled())
        D->btnNext->click();
      D->btnFinish->click();
    });
    Driver.start(20);
    W->Action(QStringLiteral("mbTransfer"))->trigger();
    // One run, started from the open quote 12.
    QCOMPARE(Active, QList<int>{12});
    QVERIFY(QFile::exists(Transfer));
    // The export showed the folder of exactly the written file.
    QCOMPARE(Shown, QStringList{Transfer});
    QCOMPARE(W->Controller().ObjektVertragID(), 12);

    Kind = QStringLiteral("Objekt aus Datei einlesen");
    // The highest contract ID before the import; the imported calculation must get a higher one.
    const QString Before = Sqlite3Value(File, QStringLiteral("SELECT MAX(ObjektVertragID) FROM tObjektVertrag;"));
    W->Action(QStringLiteral("mbTransfer"))->trigger();
    Driver.stop();
    // The import run also started from quote 12.
    QCOMPARE(Active, (QList<int>{12, 12}));
    const QString After = Sqlite3Value(File, QStringLiteral("SELECT MAX(ObjektVertragID) FROM tObjektVertrag;"));
    QVERIFY(After.toInt() > Before.toInt());
    // The imported calculation replaces quote 12 as the open one.
    QCOMPARE(W->Controller().ObjektVertragID(), After.toInt());
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    // Only the export says a word: where its file is.
    QCOMPARE(Messages.Questions.size(), 1);
    QVERIFY(Messages.Questions.at(0).Content.contains(Transfer));
    W->close();
    QTRY_VERIFY(W.isNull());
  }

  // "Übersetzen" through the window: the dialog's choice reaches the file,
  // the quote is opened again and the user is told.
  void TranslateThroughTheWindow()
  {
    const QString File = QuoteTest::NewQuoteDatabase(QStringLiteral("quote-window"), QStringLiteral("uebersetzen.qldb"));
    QVERIFY(!File.isEmpty());
    // The translation memory file sits beside the program and is filled from the fixture; it is
    // removed after the run.
    const QString Memory = TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx"));
    QVERIFY(TraloTest::WriteFile(Memory, TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("translations/translate.qtmx")))));
    TbfwRecordingMessageHandler Messages;
    QPointer<TChldOfferteUH> W = StartWindow(File);
    QTRY_COMPARE(W->Controller().OpenState(), osDB);
    QCOMPARE(W->Session().OpenQuote(12), 0);
    QVERIFY(W->Action(QStringLiteral("mbUebersetzen"))->isEnabled());
    QStringList Seen;
    QTimer Driver;
    // Records the direction the dialog opened with, sets the target to "en" and confirms.
    connect(&Driver, &QTimer::timeout, this, [&] {
      if (auto *D = qobject_cast<TDlgOfferteUebersetzen *>(QApplication::activeModalWidget())) {
        Seen << D->LanguageFrom() + QLatin1Char('>') + D->LanguageTo();
        D->coNach->setCurrentIndex(D->coNach->findData(QStringLiteral("en")));
        D->btnOK->click();
      }
    });
    Driver.start(20);
    W->Action(QStringLiteral("mbUebersetzen"))->trigger();
    Driver.stop();
    QFile::remove(Memory);
    // The dialog opened as German to French, before the target was changed.
    QCOMPARE(Seen, QStringList{QStringLiteral("de>fr")});
    // Group 41's name reads "Office" in the file after the translation.
    QCOMPARE(Sqlite3Value(File, QStringLiteral("SELECT orgBezeichnung FROM tObjektVertragReinigungsgruppe WHERE "
                                               "orgID = 41;")).trimmed(),
             QStringLiteral("Office"));
    QCOMPARE(W->Controller().OpenState(), osKalkulation);
    QCOMPARE(W->Controller().ObjektVertragID(), 12);
    // One message, the notice that the site was translated.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.first().Content, QStringLiteral("Das Objekt wurde übersetzt."));
    W->close();
    QTRY_VERIFY(W.isNull());
  }
};

TRALO_TEST(OfferteQuoteWindow)
#include "tst_OfferteQuoteWindow.moc"
