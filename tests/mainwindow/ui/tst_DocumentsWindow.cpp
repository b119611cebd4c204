// The page "Dokumente" and the printing of a quote's documents in the real
// window, offscreen: the grid in its order, the buttons, drag ordering
// (read back by sqlite3), the preview that follows the focus, the detail
// tabs, and the print-documents dialog printing into one PDF that pdfinfo,
// pdftotext and pdffonts judge.
#include "tests/mainwindow/ReportsTestSupport.h"
#include "tests/mainwindow/ui/DocumentWindowSupport.h"

#include "database/ubfwOptionsStorageDB.h"
#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwTextStylesConst.h"
#include "calculation/uRaumbuchGruppierung.h"
#include "documents/ui/ubfwPrintOptions.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "framework/ui/ubcxControls.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ui/ubfwReportViewer.h"
#include "framework/ui/ubfwStyleManagerUI.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOfferteDetails.h"
#include "mainwindow/ui/uOffertePageDokumente.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

using namespace OfferteTest;
using namespace ReportsTest;

namespace {

// Standard output and standard error are joined into one string, so callers that search the text
// also see what a tool wrote to stderr. The result of RunProgram is not checked here; a tool that
// prints nothing yields an empty string.
QString Run(const QString &AProgram, const QStringList &AArgs)
{
  QByteArray Out, Err;
  TraloTest::RunProgram(AProgram, AArgs, &Out, &Err);
  return QString::fromUtf8(Out + Err);
}

// Reads the "Pages:" line of pdfinfo. mid(6) skips the six characters of "Pages:", so "Pages:
// 3" gives 3. Without such a line the result is -1, so a comparison with an expected count fails
// instead of matching zero.
int PdfPages(const QString &AFile)
{
  const QString Info = Run(QStringLiteral("pdfinfo"), {AFile});
  for (const QString &Line : Info.split(QLatin1Char('\n')))
    if (Line.startsWith(QLatin1String("Pages:")))
      return Line.mid(6).trimmed().toInt();
  return -1;
}

// pdftotext writes to standard output when the output name is "-", and Run captures that output.
QString PdfText(const QString &AFile) { return Run(QStringLiteral("pdftotext"), {AFile, QStringLiteral("-")}); }

// The print dialog answered with a PDF file as the printer.
void PrintTo(const QString &AFile)
{
  // The hook stands in for the print dialog. Returning true counts as the user confirming, and the
  // printer then writes a PDF to AFile. AFile is captured by value, so the hook stays valid after
  // PrintTo returns.
  TDlgDocumentCreate::SetPrintDialogHook([AFile](QPrinter &APrinter) {
    APrinter.setOutputFormat(QPrinter::PdfFormat);
    APrinter.setOutputFileName(AFile);
    return true;
  });
}

// Starts from the default print text styles, sets only the font name of the standard style, and
// returns the whole repository as XML. wegleitungToPdf stores this XML in database option 5-2 and
// then finds the font in the printed PDF.
QString CorporateIdentityWithFont(const QString &AFont)
{
  TbfwTextStylesRepository Repo;
  Repo.LoadFromXML(bfwTextStylesPrintDefault());
  Repo.FindItem(bfwDefaultTextStyleDef(dtStandard).ID)->SetStyleProperty(sipFontName, AFont, false);
  return Repo.SaveToXML();
}

} // namespace

// Each test function opens its own database copy and window through Open, and cleanup closes and
// deletes that window. W is a QPointer, so it reads null if the window was already destroyed, and
// cleanup checks for that.
class DocumentsWindow : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  // Path of the current test's database copy. The tests pass it to Sqlite3 to read back what the
  // window wrote, without going through the window's own datasets.
  QString File;

  // Returns false at the first step that fails, and each test wraps the call in QVERIFY. Quote 12
  // counts as opened only when OpenQuote returns 0, and the controller must report the database
  // state osDB.
  bool Open(const QString &AName, const QString &ASQL = QString())
  {
    File = NewDocumentsDatabase(QStringLiteral("documents-window"), AName);
    if (File.isEmpty())
      return false;
    // The SQL runs on the file before StartWindow, so the window loads the changed rows from the
    // start.
    if (!ASQL.isEmpty())
      Sqlite3(File, ASQL);
    W = StartWindow(File);
    // The window opened the store beside the program; the tests use the delivered one.
    if (!UseDeliveredReports(QStringLiteral("documents-window")))
      return false;
    if (W->Controller().OpenState() != osDB || W->Session().OpenQuote(12) != 0)
      return false;
    return true;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(PrepareDocumentWindowTests());
  }

  // Runs after every test function. It resets the dialog hooks and the print-options hook so the
  // next test does not get this test's answers. Option (8, 1) is turned back off because
  // roomBookByGrouping turns it on. The modification count is cleared before the window is closed
  // and deleted, so every test starts from a new window.
  void cleanup()
  {
    ResetDocumentDialogHooks();
    TbfwPrintOptionsDialog::SetShowModalHook({});
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(false);
    if (W) {
      W->Controller().SetModifications(0);
      W->close();
      delete W;
    }
    SetArguments({});
  }

  void gridAndButtons()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("grid.qldb")));
    W->Controller().SwitchView(pgiUnterlagen);
    TOffertePageDokumente *P = W->PageDokumente();
    // The expected IDs are not in ascending order, so this checks the grid's own ordering. Column
    // 0 holds the kind and column 1 the name, as the next two checks show.
    QCOMPARE(P->GridIDs(), QList<qint64>({85, 81, 83, 82, 84}));
    QCOMPARE(P->gridDocsView->item(0, 1)->text(), QStringLiteral("Deckblatt"));
    QCOMPARE(P->gridDocsView->item(3, 0)->text(), QStringLiteral("Auswertung"));
    // dsDocDataChange: editing only for a text document.
    P->gridDocsView->setCurrentCell(1, 1);
    // Moving the grid's cell moves the document dataset. Row 1 is ovpID 81, the second entry of
    // the expected list.
    QCOMPARE(W->Session().qDoc()->FieldByName(QStringLiteral("ovpID")).AsInteger(), 81);
    QVERIFY(P->btnDocPreview->isEnabled());
    QVERIFY(P->btnDocEdit->isEnabled());
    // Row 3 is ovpID 82, an "Auswertung" document, so it can be previewed but not edited.
    P->gridDocsView->setCurrentCell(3, 1);
    QVERIFY(P->btnDocPreview->isEnabled());
    QVERIFY(!P->btnDocEdit->isEnabled());
    // While a row is edited nothing is previewed or edited.
    W->Session().qDoc()->Edit();
    QVERIFY(!P->btnDocPreview->isEnabled());
    QVERIFY(!P->btnDocEdit->isEnabled());
    W->Session().qDoc()->Cancel();
    QVERIFY(P->btnDocPreview->isEnabled());
    // "Umbenennen" through the button; the grid follows.
    Messages.AddAnswer(mrOk, QStringLiteral("Raumbuch gesamt"));
    P->btnDocRename->click();
    QCOMPARE(P->gridDocsView->item(3, 1)->text(), QStringLiteral("Raumbuch gesamt"));
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT ovpBezeichnung FROM tObjektVertragPosition WHERE ovpID = 82")),
             QStringLiteral("Raumbuch gesamt"));
  }

  // The document filter above the grid: one entry, "Alle Dokumente",
  // chosen, and the documents of every kind listed.
  void documentFilter()
  {
    // The extra type-0 row gets sorting 45, and the expected list places it between 82 and 84.
    QVERIFY(Open(QStringLiteral("filter.qldb"),
                 QStringLiteral("INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, "
                                "ovpBezeichnung, ovpSortierung) VALUES (86, 12, 0, 'Notiz', 45)")));
    W->Controller().SwitchView(pgiUnterlagen);
    auto *Filter = W->findChild<QComboBox *>(QStringLiteral("coUnterlagen"));
    QVERIFY(Filter);
    QVERIFY(Filter->isVisible());
    QCOMPARE(Filter->count(), 1);
    QCOMPARE(Filter->itemText(0), QStringLiteral("Alle Dokumente"));
    QCOMPARE(Filter->currentIndex(), 0);
    TOffertePageDokumente *P = W->PageDokumente();
    QCOMPARE(P->GridIDs(), QList<qint64>({85, 81, 83, 82, 86, 84}));
    QStringList Kinds;
    for (int R = 0; R < P->gridDocsView->rowCount(); ++R)
      Kinds << P->gridDocsView->item(R, 0)->text();
    // Duplicates are removed and the list is sorted, so the check depends only on which kinds
    // appear, not on the row order or the number of rows.
    Kinds.removeDuplicates();
    Kinds.sort();
    QCOMPARE(Kinds, (QStringList{QStringLiteral("Auswertung"), QStringLiteral("Kalkulation"), QStringLiteral("Text")}));
    // Choosing the entry again keeps every document.
    Filter->setCurrentIndex(0);
    // setCurrentIndex on an index that is already current changes nothing, and QComboBox emits
    // activated only on user interaction. The signal is therefore raised by hand, as a user
    // choosing the entry would raise it.
    Q_EMIT Filter->activated(0);
    QCOMPARE(P->GridIDs().size(), 6);
  }

  // Columns: SQL run before the window opens, the ovpID to locate (0 skips locating), whether to
  // put the dataset into edit state, and the expected enabled state of the preview and edit
  // buttons. The "no documents" row deletes every document, so no row is current and both buttons
  // must be off.
  void dsDocDataChange_data()
  {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("document"); // 0: none
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("edit");
    QTest::newRow("text") << QString() << 81 << false << true << true;
    QTest::newRow("report") << QString() << 82 << false << true << false;
    QTest::newRow("calculation") << QString() << 84 << false << true << false;
    QTest::newRow("text being edited") << QString() << 81 << true << false << false;
    QTest::newRow("no documents") << "DELETE FROM tObjektVertragPosition" << 0 << false << false << false;
  }

  void dsDocDataChange()
  {
    QFETCH(QString, sql);
    QFETCH(int, document);
    QFETCH(bool, editing);
    QVERIFY(Open(QStringLiteral("buttons.qldb"), sql));
    W->Controller().SwitchView(pgiUnterlagen);
    TOffertePageDokumente *P = W->PageDokumente();
    TDataSet *Doc = W->Session().qDoc();
    // The result of Locate is verified, so a missing row fails the test instead of leaving the
    // cursor on another document.
    if (document)
      QVERIFY(Doc->Locate(QStringLiteral("ovpID"), document));
    if (editing)
      Doc->Edit();
    // QTEST compares with the data column of the given name for the current row.
    QTEST(P->btnDocPreview->isEnabled(), "preview");
    QTEST(P->btnDocEdit->isEnabled(), "edit");
    // Cancel leaves the dataset out of edit state before cleanup closes the window.
    if (editing)
      Doc->Cancel();
  }

  void dragOrdering()
  {
    TbfwRecordingMessageHandler Messages;
    // With 84 deleted, four documents remain and the grid reads 85, 81, 83, 82. Row 3 is therefore
    // 82.
    QVERIFY(Open(QStringLiteral("drag.qldb"), QStringLiteral("DELETE FROM tObjektVertragPosition WHERE ovpID = 84")));
    W->Controller().SwitchView(pgiUnterlagen);
    TOffertePageDokumente *P = W->PageDokumente();
    P->gridDocsView->setCurrentCell(3, 1);
    // Row 3 is the row being dragged, so it may not be dropped on itself. Row 1 accepts it.
    QVERIFY(!P->gridDocsView->CanDropOn(3));
    QVERIFY(P->gridDocsView->CanDropOn(1));
    // Moving row 3 to row 1 gives the order 85, 82, 81, 83. The sorting values read back in ID
    // order (81, 82, 83, 85) are 20, 19, 30, 10. Taken in grid order that is 10, 19, 20, 30: 82 is
    // now one below 81. The current row follows the moved document to row 1.
    P->gridDocsViewDragDrop(3, 1);
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT group_concat(ovpSortierung, ' ') FROM "
                                          "(SELECT * FROM tObjektVertragPosition ORDER BY ovpID)")),
             QStringLiteral("20 19 30 10"));
    QCOMPARE(P->GridIDs(), QList<qint64>({85, 82, 81, 83}));
    QCOMPARE(P->gridDocsView->currentRow(), 1);
    // Only 85's new value is read back. It is 31, which is above 30, the highest value left by the
    // first move (held by 83).
    P->gridDocsViewDragDrop(0, 2);
    QCOMPARE(Sqlite3(File, QStringLiteral("SELECT ovpSortierung FROM tObjektVertragPosition WHERE ovpID = 85")),
             QStringLiteral("31"));
    // Neither move asked the user anything.
    QVERIFY(Messages.Questions.isEmpty());
  }

  void previewFollowsTheFocus()
  {
    QVERIFY(Open(QStringLiteral("preview.qldb")));
    W->Controller().SwitchView(pgiUnterlagen);
    TOffertePageDokumente *P = W->PageDokumente();
    // Switching the page starts the preview timer itself. The test waits for that first run to
    // finish before taking the count, so it does not count that preview. 20 s leaves room for a
    // slow report load.
    QTRY_VERIFY_WITH_TIMEOUT(!P->tmUnterlagenPreview->isActive(), 20000);
    const int Before = P->PreviewCount();
    // Five moves within the timer's 300 ms preview once, the last one.
    for (int Row : {0, 1, 2, 3, 1})
      P->gridDocsView->setCurrentCell(Row, 1);
    // The timer is still running right after the last move. Once it stops, the count has risen by
    // exactly one, so the rows passed on the way were never previewed.
    QVERIFY(P->tmUnterlagenPreview->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!P->tmUnterlagenPreview->isActive(), 20000);
    QCOMPARE(P->PreviewCount(), Before + 1);
    QVERIFY(P->Preview->Report());
    QCOMPARE(P->Preview->Report()->Options()->PathText(QStringLiteral("variables/reptitle")),
             QStringLiteral("Offerte"));
    QVERIFY(P->Preview->frxPreview->PageCount() >= 1);
    // A page switch frees it.
    W->Controller().SwitchView(pgiRaumdaten);
    QTRY_VERIFY_WITH_TIMEOUT(!P->Preview->Report(), 20000);
    W->Controller().SwitchView(pgiUnterlagen);
    QTRY_VERIFY_WITH_TIMEOUT(P->Preview->Report(), 20000);
    TraloTest::Keep(W, QStringLiteral("dokumente"));
    // Closing the database frees it.
    W->Controller().CloseDatabase(false);
    QVERIFY(!P->Preview->Report());
  }

  void detailTabs()
  {
    // The quote's editing options carry holvar-branding-aktiv=1 before the window loads the quote.
    // The test then expects both the Wegleitung tab and the Vorlage-Information tab to be visible.
    QVERIFY(Open(QStringLiteral("details.qldb"),
                 QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = 'holvar-branding-aktiv=1' "
                                "WHERE ObjektVertragID = 12")));
    TOfferteDetails *D = W->pagesDetails;
    auto *Wegleitung = D->findChild<QTextBrowser *>(QStringLiteral("reWegleitungView"));
    auto *Vorlage = D->findChild<QTextBrowser *>(QStringLiteral("rvVorlage"));
    QVERIFY(Wegleitung && Vorlage);
    QVERIFY(Wegleitung->isReadOnly());
    QVERIFY(Wegleitung->toPlainText().contains(QStringLiteral("Eingang Nord")));
    QVERIFY(D->isTabVisible(D->indexOf(D->tabWegleitung)));
    QVERIFY(D->isTabVisible(D->indexOf(D->tabVorlageInformation)));
    QVERIFY(Vorlage->toPlainText().contains(QStringLiteral("Vorlage-Information")));
    // Edited through the editor seam: the view is reloaded.
    W->ReportRunner()->OnEditRichText = [](QByteArray &AData, const QString &, QString &) {
      AData = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1\"><body><p><r>Nur Hintereingang</r>"
              "</p><p><r>Code 1234</r></p></body></richtext>";
      return 1;
    };
    W->Reports().mbWegleitungBearbeitenClick();
    QVERIFY(Wegleitung->toPlainText().contains(QStringLiteral("Nur Hintereingang")));
    // Sqlite3 reads the file directly, so this shows the text reached the database and not only
    // the view.
    QVERIFY(Sqlite3(File, QStringLiteral("SELECT Wegleitung FROM tObjektVertrag WHERE ObjektVertragID = 12"))
                .contains(QStringLiteral("Nur Hintereingang")));

    // A text that names a picture on disk is shown; the views read no file.
    const QString Png = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("aussen.png"));
    QImage Red(4, 4, QImage::Format_RGB32);
    Red.fill(Qt::red);
    QVERIFY(Red.save(Png));
    W->ReportRunner()->OnEditRichText = [Png](QByteArray &AData, const QString &, QString &) {
      AData = "<html><body background=\"" + QFile::encodeName(Png) + "\"><p>Seiteneingang <img src=\"" +
              QFile::encodeName(Png) + "\"></p></body></html>";
      return 1;
    };
    W->Reports().mbWegleitungBearbeitenClick();
    QVERIFY(Wegleitung->toPlainText().contains(QStringLiteral("Seiteneingang")));
    for (QTextBrowser *View : {Wegleitung, Vorlage})
      QVERIFY(!View->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(Png)).isValid());
  }

  void wegleitungToPdf()
  {
    QVERIFY(Open(QStringLiteral("tag19.qldb")));
    // Option 5-2 receives the style XML with DejaVu Serif, and pdffonts must later list that font
    // in the printed PDF.
    W->Controller().DatabaseOptions()->GetOption(5, 2)->SetAsString(CorporateIdentityWithFont(QStringLiteral("DejaVu Serif")));
    W->Reports().HandleReportClick(QStringLiteral("mbAuswertungWegleitung"));
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QVERIFY(Host->Active());
    // While the preview is open, the controller reports it as active and disables the
    // mbSeitenansicht command.
    QVERIFY(W->Controller().Queries.PrintPreviewActive());
    QVERIFY(!W->Controller().Commands().IsEnabled(QStringLiteral("mbSeitenansicht")));
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("tag19.pdf"));
    // This is the preview's own print-dialog hook, separate from the one on TDlgDocumentCreate. It
    // directs the output into the sandbox PDF.
    TbfwPrintPreview::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      return true;
    });
    Host->Print();
    QVERIFY(QFile::exists(Pdf));
    const QString Text = PdfText(Pdf);
    // QVERIFY2 prints the extracted text on failure, to show what the PDF actually held.
    QVERIFY2(Text.contains(QStringLiteral("240501-10")), qPrintable(Text));
    QVERIFY(Text.contains(QStringLiteral("Eingang Nord")));
    QVERIFY(Run(QStringLiteral("pdffonts"), {Pdf}).contains(QStringLiteral("DejaVuSerif")));
    Host->ClosePreview();
    QVERIFY(!W->Controller().Queries.PrintPreviewActive());
  }

  // The zoom typed into the box of the window's tab "Seitenansicht" and
  // confirmed with Return is taken; a text that is no zoom gives 100 %.
  void typedZoomInThePreview()
  {
    QVERIFY(Open(QStringLiteral("zoom.qldb")));
    W->Reports().HandleReportClick(QStringLiteral("mbAuswertungWegleitung"));
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QVERIFY(Host->Active());
    // The window must be active before clicks and keys reach the zoom box. Ctrl+A selects the
    // current text, so the typed text replaces it instead of being appended.
    QApplication::setActiveWindow(W);
    QVERIFY(QTest::qWaitForWindowActive(W));
    QLineEdit *Box = Host->cbZoom->lineEdit();
    QTRY_VERIFY(Box->isVisible());
    QTest::mouseClick(Box, Qt::LeftButton);
    QTRY_VERIFY(Box->hasFocus());
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Box, QStringLiteral("75%"));
    QTest::keyClick(Box, Qt::Key_Return);
    // The zoom factor is a floating-point value, so it is compared with a tolerance rather than
    // for equality.
    QVERIFY2(qAbs(Host->Viewer()->ZoomFactor() - 0.75) < 1e-6, qPrintable(QString::number(Host->Viewer()->ZoomFactor())));
    QCOMPARE(Host->cbZoom->currentText(), QStringLiteral("75%"));
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Box, QStringLiteral("gross"));
    QTest::keyClick(Box, Qt::Key_Return);
    // A text that is not a zoom value falls back to a factor of 1.0, and the box is rewritten to
    // "100%".
    QVERIFY2(qAbs(Host->Viewer()->ZoomFactor() - 1.0) < 1e-6, qPrintable(QString::number(Host->Viewer()->ZoomFactor())));
    QCOMPARE(Host->cbZoom->currentText(), QStringLiteral("100%"));
    Host->ClosePreview();
  }

  // The room book filtered by a grouping chosen in the print options: the
  // options dialog offers the open quote's groupings, and the printed
  // report holds only the rooms of the chosen entry.
  void roomBookByGrouping()
  {
    TbfwRecordingMessageHandler Messages;
    TStringList Groups;
    // Builds a grouping named "Zone" with the entries "Nord" and "Süd" and saves it as grouping 1.
    // The resulting comma text becomes the quote's raumbuchgruppierung option.
    TRaumbuchGruppierung Zone;
    Zone.SetName(QStringLiteral("Zone"));
    Zone.Add().SetName(QStringLiteral("Nord"));
    Zone.Add().SetName(QStringLiteral("Süd"));
    Zone.SaveToGroups(Groups, 1);
    const QString Option = QStringLiteral("raumbuchgruppierung=") + Groups.CommaText();
    // Room 103 ("Empfang") gets grouping value 1 and room 104 ("Lager") gets value 2. Single
    // quotes in the option are doubled so it stays one SQL string literal.
    QVERIFY(Open(QStringLiteral("gruppierung.qldb"),
                 QStringLiteral("UPDATE tArbeitsposition SET Bezeichnung = 'Empfang', Gruppierung1 = 1 "
                                "WHERE ArbeitspositionID = 103; "
                                "UPDATE tArbeitsposition SET Bezeichnung = 'Lager', Gruppierung1 = 2 "
                                "WHERE ArbeitspositionID = 104; "
                                "UPDATE tObjektVertrag SET Bearbeitungsoptionen = '%1' WHERE ObjektVertragID = 12;")
                     .arg(QString(Option).replace(QLatin1Char('\''), QStringLiteral("''")))));
    QStringList Offered;
    // The hook stands in for showing the options dialog. It records each grouping combo's items as
    // "k:text", chooses value 2 in combo 1, and answers mrOk.
    TbfwPrintOptionsDialog::SetShowModalHook([&](TbfwPrintOptionsDialog &D) {
      for (TbfwPrintOptionControl *C : D.Controls())
        if (auto *F = qobject_cast<TpoFilter_Raumbuch_Gruppierung *>(C))
          for (int k = 1; k <= kRaumbuchGruppierungCount; ++k)
            if (TbcxDBComboBox *Combo = F->Combo(k)) {
              for (int i = 0; i < Combo->count(); ++i)
                Offered << QStringLiteral("%1:%2").arg(k).arg(Combo->itemText(i));
              if (k == 1)
                Combo->SetValue(2);
            }
      return mrOk;
    });
    // Turned on for this test only; cleanup turns it back off.
    bfwApplication().Options().RegistryCurrent()->GetOption(8, 1)->SetAsBoolean(true);
    W->Reports().HandleReportClick(QStringLiteral("mnrdAuswertungRaumbuch"));
    // Only grouping 1 contributes entries: an empty first item, then Nord and Süd.
    QCOMPARE(Offered, (QStringList{"1:", "1:Nord", "1:Süd"}));
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QVERIFY(Host->Active());
    // The preview's PDF export, as the user starts it from its ribbon.
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("gruppierung.pdf"));
    // The save dialog is answered with the sandbox path instead of asking the user.
    TbfwPrintPreview::SetSaveDialogHook([&Pdf](const QString &, const QString &, const QString &) { return Pdf; });
    Host->actPDF->trigger();
    // The PDF export ends the preview.
    QVERIFY(!Host->Active());
    QVERIFY2(QFileInfo(Pdf).size() > 0, qPrintable(Pdf));
    const QString Text = PdfText(Pdf);
    // The rooms of the other entry go; the nodes above the rooms stay.
    QVERIFY2(Text.contains(QStringLiteral("Lager")), qPrintable(Text));
    QVERIFY2(!Text.contains(QStringLiteral("Empfang")), qPrintable(Text));
    QVERIFY2(Text.contains(QStringLiteral("Gebäude A")), qPrintable(Text));
  }

  void printTickedDocuments()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("print.qldb")));
    // A value changed but not saved: printing shows it.
    W->Session().qObjektVertrag()->Edit();
    W->Session().qObjektVertrag()->FieldByName(QStringLiteral("ObjektVertragNr")).SetAsString(QStringLiteral("NR-77"));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    QCOMPARE(Dlg.chksUL->count(), 5);
    QCOMPARE(Dlg.chksUL->item(0)->text(), QStringLiteral("Deckblatt"));
    QCOMPARE(Dlg.Ticked(), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(Dlg.coAusgabe->currentText(), QStringLiteral("Drucker"));
    Dlg.btnKeine->click();
    QVERIFY(Dlg.Ticked().isEmpty());
    Dlg.btnAlle->click();
    QCOMPARE(Dlg.Ticked().size(), 5);
    // CheckOnly(3) leaves only index 3 ticked, and the next two lines add 0 and 1. The ticks are
    // then {0, 1, 3}.
    Dlg.CheckOnly(3);
    QCOMPARE(Dlg.Ticked(), QList<int>({3}));
    // Deckblatt, Offerte and the room-book report.
    Dlg.chksUL->item(0)->setCheckState(Qt::Checked);
    Dlg.chksUL->item(1)->setCheckState(Qt::Checked);

    // The pages each report has alone, counted by a job that prints nothing.
    TbfwPrintSystemHandlers Saved = bfwPrintSystem().Handlers();
    int Expected = 0;
    bfwPrintSystem().Handlers().PrintJob = [&](const std::vector<TbfwPrintSystemReport *> &AReports, QPrinter *) {
      for (TbfwPrintSystemReport *R : AReports)
        Expected += R->Report()->PageCount();
      return 0;
    };
    W->Reports().PrintDocuments(Dlg.Documents(), Dlg.Ticked(), nullptr);
    bfwPrintSystem().Handlers() = Saved;
    // At least one page for each of the three ticked documents.
    QVERIFY(Expected >= 3);

    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("dokumente.pdf"));
    PrintTo(Pdf);
    Dlg.btnOKClick();
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    QVERIFY(Messages.Questions.isEmpty());
    // The real job into one PDF must have exactly the pages the reports have alone, so combining
    // them adds or drops no page.
    QCOMPARE(PdfPages(Pdf), Expected);
    const QString Text = PdfText(Pdf);
    const int Deckblatt = Text.indexOf(QStringLiteral("Deckblatt von Reinigung Muster AG"));
    const int Offerte = Text.indexOf(QStringLiteral("Offerte Nummer NR-77 für Immobilien Kunz AG"));
    const int Raumbuch = Text.indexOf(QStringLiteral("Gebäude A"));
    // The three index positions must rise, which proves the printing order is Deckblatt, Offerte,
    // then the room book. QVERIFY2 prints the text on failure.
    QVERIFY2(Deckblatt >= 0 && Offerte > Deckblatt && Raumbuch > Offerte, qPrintable(Text));
    // Begleitbrief was left unticked, so it must not appear.
    QVERIFY(!Text.contains(QStringLiteral("Begleitbrief")));
    // Without option 5-2 the document keeps its stored font.
    QVERIFY(Run(QStringLiteral("pdffonts"), {Pdf}).contains(QStringLiteral("LiberationSerif")));
  }

  void leftOutDocumentsAreNamed()
  {
    TbfwRecordingMessageHandler Messages;
    // Two documents are given altered content in ovpText and ovpBlob. The rest print, and one
    // message must name the two that were left out.
    QVERIFY(Open(QStringLiteral("leftout.qldb"),
                 QStringLiteral("UPDATE tObjektVertragPosition SET ovpText = '{0B0B0B0B-0000-4000-8000-000000000001}' "
                                "WHERE ovpID = 82; UPDATE tObjektVertragPosition SET ovpBlob = X'00FF00FF' "
                                "WHERE ovpID = 83;")));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("teil.pdf"));
    PrintTo(Pdf);
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    // PrintTicked returns true even though two documents were left out. The single message names
    // them, and Deckblatt, which was not altered, is not named and still reaches the PDF.
    QVERIFY(Dlg.PrintTicked());
    QCOMPARE(Messages.Questions.size(), 1);
    const QString Said = Messages.Questions.at(0).Content + Messages.Questions.at(0).Details;
    QVERIFY(Said.contains(QStringLiteral("Raumbuch")));
    QVERIFY(Said.contains(QStringLiteral("Begleitbrief")));
    QVERIFY(!Said.contains(QStringLiteral("Deckblatt")));
    QVERIFY(PdfText(Pdf).contains(QStringLiteral("Deckblatt von")));
  }

  void copiesCoverTheJob()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("copies.qldb")));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("kopien.pdf"));
    // The print dialog leaves two collated copies on the printer.
    TDlgDocumentCreate::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      APrinter.setCopyCount(2);
      APrinter.setCollateCopies(true);
      return true;
    });
    // The job goes once to the printer as the dialog left it, with every report.
    TbfwPrintSystemHandlers Saved = bfwPrintSystem().Handlers();
    QList<int> Copies, Reports;
    QList<bool> Collate;
    // The wrapper records the printer's copy count, its collate flag and the number of reports,
    // then calls the saved job, so the PDF is still written. Each list gains one entry per job.
    bfwPrintSystem().Handlers().PrintJob = [&](const std::vector<TbfwPrintSystemReport *> &AReports,
                                               QPrinter *APrinter) {
      Copies << (APrinter ? APrinter->copyCount() : -1);
      Collate << (APrinter && APrinter->collateCopies());
      Reports << int(AReports.size());
      return Saved.PrintJob(AReports, APrinter);
    };
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    const bool Printed = Dlg.PrintTicked();
    // The handlers are restored before any QVERIFY, because a failing check returns early and
    // cleanup would not put them back.
    bfwPrintSystem().Handlers() = Saved;
    QVERIFY(Printed);
    QCOMPARE(Copies, QList<int>{2});
    QCOMPARE(Collate, QList<bool>{true});
    // Five documents, four reports in one job.
    QCOMPARE(Reports, QList<int>{4}); // the calculation sheet is no report
    QVERIFY(PdfPages(Pdf) >= 4);
    QVERIFY(Messages.Questions.isEmpty());
  }

  void failedJobIsSaid()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("failed.qldb")));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    // A printer that cannot start: a file in a folder that does not exist.
    PrintTo(TraloTest::SandboxFolder(QStringLiteral("documents-window")) + QStringLiteral("/fehlt/x.pdf"));
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    Dlg.CheckOnly(0);
    // PrintTicked still returns true, and the failure reaches the user as one message with the
    // fixed text.
    QVERIFY(Dlg.PrintTicked());
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Die Dokumente konnten nicht gedruckt werden."));
  }

  void nothingToPrint()
  {
    TbfwRecordingMessageHandler Messages;
    // With every document deleted, the list stays empty.
    QVERIFY(Open(QStringLiteral("empty.qldb"), QStringLiteral("DELETE FROM tObjektVertragPosition")));
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("documents-window"), QStringLiteral("leer.pdf"));
    PrintTo(Pdf);
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    QCOMPARE(Dlg.chksUL->count(), 0);
    // Printing an empty list returns true, creates no file and shows no message.
    QVERIFY(Dlg.PrintTicked());
    QVERIFY(!QFile::exists(Pdf));
    QVERIFY(Messages.Questions.isEmpty());
  }

  void cancelAndNoPrinter()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("cancel.qldb")));
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    Dlg.CheckOnly(1);
    // Without a printer the dialog says so and stays.
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return false; });
    int Asked = 0;
    TDlgDocumentCreate::SetPrintDialogHook([&](QPrinter &) {
      ++Asked;
      return false;
    });
    Dlg.btnOKClick();
    QCOMPARE(Dlg.ModalResult(), int(mrNone));
    QCOMPARE(Asked, 0);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).Content, QStringLiteral("Es ist kein Drucker installiert."));
    // Cancel in the print dialog keeps the dialog and its ticks.
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    // The hook returns false, as a cancelled print dialog would. The dialog is asked exactly once,
    // its modal result stays mrNone, and the single tick on index 1 and the enabled state are
    // kept.
    Dlg.btnOKClick();
    QCOMPARE(Asked, 1);
    QCOMPARE(Dlg.ModalResult(), int(mrNone));
    QCOMPARE(Dlg.Ticked(), QList<int>({1}));
    QVERIFY(Dlg.isEnabled());
  }

  void printCommandAsksToSave()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("command.qldb")));
    int Dialogs = 0;
    // The documents dialog is replaced by a counter, so nothing opens. Each path into it adds one.
    W->ReportRunner()->OnPrintDocumentsDialog = [&] { ++Dialogs; };
    W->Controller().SwitchView(pgiUnterlagen);
    W->PageDokumente()->btnDocUnterlagen->click();
    QCOMPARE(Dialogs, 1);
    // "Seitenansicht" on "Kalkulation" is the same command.
    W->Controller().SwitchView(pgiAllgemein);
    W->Controller().Commands().Click(QStringLiteral("mbSeitenansicht"));
    QCOMPARE(Dialogs, 2);
    QVERIFY(Messages.Questions.isEmpty());
  }

  // The page preview lies over the whole client area of the real window,
  // and closing it leaves the window's hidden tab hidden.
  void pagePreviewCoversTheClientArea()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("preview.qldb")));
    // On this page mbSeitenansicht opens the page preview. On pgiAllgemein, in
    // printCommandAsksToSave, the same command reaches the documents dialog.
    W->Controller().SwitchView(pgiSdDisposition);
    W->Controller().Commands().Click(QStringLiteral("mbSeitenansicht"));
    TbfwPrintPreview *P = W->ReportRunner()->GetPrintPreview();
    QTRY_VERIFY(P->Active());
    QVERIFY(P->Viewer()->isVisible());
    // QTRY waits until layout has placed the viewer exactly over the client widget's rectangle.
    QTRY_COMPARE(P->Viewer()->geometry(), W->ClientWidget()->geometry());
    QVERIFY(P->Viewer()->PageCount() >= 1);
    P->ClosePreview();
    QVERIFY(!P->Viewer()->isVisible());
    // After the preview closes, the Allgemein ribbon tab is still hidden and the Start tab is
    // still visible.
    QVERIFY(!W->rbMain->IsTabVisible(W->rbMainAllgemein));
    QVERIFY(W->rbMain->IsTabVisible(W->rbMainStart));
  }
};

TRALO_TEST(DocumentsWindow)
#include "tst_DocumentsWindow.moc"
