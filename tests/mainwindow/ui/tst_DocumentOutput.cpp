// What a new user gets out of the real window's documents: the footers and
// page numbers of the offer letter and the room book as pdftotext reads
// them, printing without layout warnings, the preview's PDF export, and
// printing the ticked documents into one PDF file.
#include "tests/mainwindow/ReportsTestSupport.h"
#include "tests/mainwindow/ui/DocumentWindowSupport.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ui/ubfwPrintOptions.h"
#include "documents/ui/ubfwPrintPreview.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "documents/ui/ubfwReportViewer.h"
#include "documents/ui/uPrintOptionsRaumbuch.h"
#include "mainwindow/ui/uDlgDocumentCreate.h"
#include "mainwindow/ui/uOfferte.h"
#include "mainwindow/ui/uOffertePageDokumente.h"
#include "platform/os/osShellFolders.h"
#include "platform/report/rptReport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QListWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

using namespace OfferteTest;
using namespace ReportsTest;

namespace {

// Runs the program and returns its standard output followed by its error output, decoded as UTF-8.
// Any complaint of the tool therefore ends up in the failure messages. The exit code is not looked
// at.
QString Run(const QString &AProgram, const QStringList &AArgs)
{
  QByteArray Out, Err;
  TraloTest::RunProgram(AProgram, AArgs, &Out, &Err);
  return QString::fromUtf8(Out + Err);
}

// With "-" as the output file, pdftotext writes the text to standard output.
QString PdfText(const QString &AFile) { return Run(QStringLiteral("pdftotext"), {AFile, QStringLiteral("-")}); }

// "Page    n size: w x h pts" of every page.
QStringList PdfPageSizes(const QString &AFile)
{
  // "-f 1 -l 9999" makes pdfinfo print one size line per page instead of one for the whole file.
  const QString Info = Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("9999"), AFile});
  QStringList Sizes;
  // Only the integer parts are captured. "Page    1 size: 595.276 x 841.89 pts" becomes "595x841".
  const QRegularExpression Re(QStringLiteral("^Page\\s+\\d+ size:\\s+(\\d+)(?:\\.\\d+)? x (\\d+)"));
  for (const QString &Line : Info.split(QLatin1Char('\n')))
    if (const auto M = Re.match(Line); M.hasMatch())
      Sizes << M.captured(1) + QLatin1Char('x') + M.captured(2);
  return Sizes;
}

// Warnings of Qt while it is installed.
struct TWarnings
{
  // The handler passed to qInstallMessageHandler is a lambda without captures, so what it collects
  // must live in a function-local static.
  static QStringList &Seen()
  {
    static QStringList S;
    return S;
  }
  QtMessageHandler Previous;
  // Each instance clears the collected warnings and installs its handler. The handler collects
  // warnings and passes every message on to the handler that was installed before it.
  TWarnings()
  {
    Seen().clear();
    Previous = qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext &AContext, const QString &AText) {
      if (AType == QtWarningMsg)
        Seen() << AText;
      if (Chained())
        Chained()(AType, AContext, AText);
    });
    Chained() = Previous;
  }
  // The handler that was installed before is put back when the object leaves scope.
  ~TWarnings() { qInstallMessageHandler(Previous); }
  static QtMessageHandler &Chained()
  {
    static QtMessageHandler H = nullptr;
    return H;
  }
  // Returns the collected warnings that contain APart.
  QStringList Matching(const QString &APart) const { return Seen().filter(APart); }
};

// What a painter draws as text; nothing else is kept.
class TTextRecorder : public QPaintDevice
{
  // Every drawing call other than drawTextItem is ignored, so a painted cell leaves only its text
  // behind.
  class TEngine : public QPaintEngine
  {
  public:
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList Texts;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &AItem) override { Texts << AItem.text(); }
    Type type() const override { return QPaintEngine::User; }
  };
  // mutable because paintEngine() is const but must return a writable engine.
  mutable TEngine FEngine;

public:
  QStringList Texts() const { return FEngine.Texts; }
  QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
  // A fixed 2000×200 pixel device at 96 dpi. The millimetre sizes follow from that: 2000 / 96 ×
  // 25.4 ≈ 529, and 200 / 96 × 25.4 ≈ 53.
  int metric(PaintDeviceMetric AMetric) const override
  {
    switch (AMetric) {
    case PdmWidth: return 2000;
    case PdmHeight: return 200;
    case PdmWidthMM: return 529;
    case PdmHeightMM: return 53;
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 96; // the resolutions
    }
  }
};

// The text the view paints in a cell.
QString PaintedText(QAbstractItemView *AView, const QModelIndex &AIndex)
{
  // The cell's delegate is painted into the recorder, so the result is the text after the delegate
  // has formatted it, not the raw model value.
  TTextRecorder Device;
  QPainter P(&Device);
  QStyleOptionViewItem Option;
  Option.initFrom(AView);
  // A 1000-pixel-wide rectangle keeps the delegate from eliding the text.
  Option.rect = QRect(0, 0, 1000, 30); // wide enough for the whole text
  Option.features |= QStyleOptionViewItem::HasDisplay;
  AView->itemDelegateForIndex(AIndex)->paint(&P, Option, AIndex);
  P.end();
  return Device.Texts().join(QString());
}

} // namespace

// The window and its database file are kept as members, so cleanup can close whatever the last
// Open started, even when a test failed halfway.
class DocumentOutput : public QObject
{
  Q_OBJECT

  QPointer<TChldOfferteUH> W;
  QString File;

  // Creates the database, runs the optional SQL on it and starts the window. It then switches to
  // the delivered reports and opens quote 12. It returns false at the first step that fails, and W
  // may already be set by then.
  bool Open(const QString &AName, const QString &ASQL = QString())
  {
    File = NewDocumentsDatabase(QStringLiteral("document-output"), AName);
    if (File.isEmpty())
      return false;
    if (!ASQL.isEmpty())
      Sqlite3(File, ASQL);
    W = StartWindow(File);
    if (!UseDeliveredReports(QStringLiteral("document-output")))
      return false;
    // OpenQuote returns 0 on success.
    return W->Controller().OpenState() == osDB && W->Session().OpenQuote(12) == 0;
  }

private Q_SLOTS:
  void initTestCase()
  {
    QVERIFY(PrepareDocumentWindowTests());
  }

  // The QPointer is null once the window is gone, so only a live window is reset and deleted.
  // Resetting the modification count first lets it close without pending changes.
  void cleanup()
  {
    ResetDocumentDialogHooks();
    if (W) {
      W->Controller().SetModifications(0);
      W->close();
      delete W;
    }
    SetArguments({});
  }

  // Printed into a PDF by the documents dialog: the offer letter alone and
  // the room book alone, each read back by pdftotext.
  void footersCarryThePageNumber_data()
  {
    QTest::addColumn<QString>("document");
    QTest::newRow("offer letter") << QStringLiteral("Offerte");
    QTest::newRow("room book") << QStringLiteral("Raumbuch");
  }
  void footersCarryThePageNumber()
  {
    QFETCH(QString, document);
    QVERIFY(Open(QStringLiteral("footer.qldb")));
    // The hooks make a printer available and turn the print dialog into PDF output to the given
    // file. Returning true accepts the dialog.
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("document-output"), document + QStringLiteral(".pdf"));
    TDlgDocumentCreate::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      return true;
    });
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    int Row = -1;
    // If several items carry the name, the last one wins.
    for (int I = 0; I < Dlg.chksUL->count(); ++I)
      if (Dlg.chksUL->item(I)->text() == document)
        Row = I;
    QVERIFY(Row >= 0);
    Dlg.CheckOnly(Row);
    QVERIFY(Dlg.PrintTicked());
    const QString Text = PdfText(Pdf);
    // The document fits on one page, so its footer must read "1 / 1".
    QVERIFY2(Text.contains(QRegularExpression(QStringLiteral("\\b1\\s*/\\s*1\\b"))), qPrintable(Text));
    // No page-of text with an empty part.
    QVERIFY2(!Text.contains(QRegularExpression(QStringLiteral(" /\\s*\\n"))), qPrintable(Text));

    // The page on the page "Dokumente": its page number within the paper.
    W->Controller().SwitchView(pgiUnterlagen);
    TOffertePageDokumente *P = W->PageDokumente();
    QTRY_VERIFY_WITH_TIMEOUT(!P->tmUnterlagenPreview->isActive(), 20000);
    // The row found in the dialog is reused here, which relies on both listing the documents in
    // the same order.
    P->gridDocsView->setCurrentCell(Row, 1);
    QTRY_VERIFY_WITH_TIMEOUT(P->Preview->Report() && !P->tmUnterlagenPreview->isActive(), 20000);
    QCOMPARE(P->Preview->Report()->Options()->PathText(QStringLiteral("variables/reptitle")), document);
    // On the first prepared page, the right-hand footer must lie within the page width.
    const TReportPreparedPage &Page = P->Preview->Report()->Report()->PreparedPages().front();
    bool Found = false;
    for (const TReportItem &It : Page.Items)
      if (It.ObjectName == QLatin1String("mFooterRight")) {
        Found = true;
        QVERIFY2(It.Rect.left() >= 0 && It.Rect.right() <= Page.Width,
                 qPrintable(QStringLiteral("%1..%2 of %3").arg(It.Rect.left()).arg(It.Rect.right()).arg(Page.Width)));
      }
    QVERIFY(Found);
  }

  // A room book of several pages in the window's preview and printed from
  // it: Qt is never asked to change the layout of an active printer, and
  // every page of the PDF is the report's A4 portrait page.
  void printingKeepsTheLayoutOfEveryPage()
  {
    // The recursive query adds 150 positions, IDs 1001 to 1150, all in the same folder and group.
    // This is enough for the room book to run over several pages.
    QVERIFY(Open(QStringLiteral("pages.qldb"),
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
                                "INSERT INTO tArbeitsposition (ArbeitspositionID, FkObjektvertrag, FkOrdner, FkArt, "
                                "Bezeichnung, FkAufwandBerechnungsart, FkFaktorSchwierigkeit, FkFaktorVerschmutzung, "
                                "Inaktiv, Position, NachAufwand, NachBedarf, NachBestellung, wMo, Flaeche, "
                                "FkObjektDispositionsplan, FkObjektVertragReinigungsgruppe, FkObjektVertragBodenbelag, "
                                "JahrTotalMinuten, JahrTotalBetrag) "
                                "SELECT 1000 + i, 12, 102, 15, 'Raum ' || i, 0, 0, 0, 0, 10 + i, 0, 0, 0, 0, 10, 21, "
                                "41, 31, 10, 5 FROM n;")));
    // Installed before the preview opens, so warnings from preparing and printing are both
    // collected.
    const TWarnings Warnings;
    W->Reports().HandleReportClick(QStringLiteral("mnrdAuswertungRaumbuch"));
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QVERIFY(Host->Active());
    const int Pages = Host->Report()->Report()->PageCount();
    QVERIFY(Pages >= 3);
    // The viewer may finish its pages after the report has, so this is retried.
    QTRY_COMPARE(Host->Viewer()->PageCount(), Pages);
    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("document-output"), QStringLiteral("seiten.pdf"));
    TbfwPrintPreview::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      return true;
    });
    Host->Print();
    Host->ClosePreview();
    QCOMPARE(Warnings.Matching(QStringLiteral("setPageLayout")), QStringList());
    const QStringList Sizes = PdfPageSizes(Pdf);
    // An A4 portrait page is 595.276 × 841.89 points, which gives "595x841". 842 is accepted as
    // well.
    QCOMPARE(Sizes.size(), Pages);
    for (const QString &Size : Sizes)
      QVERIFY2(QRegularExpression(QStringLiteral("^595x84[12]$")).match(Size).hasMatch(), qPrintable(Sizes.join(u' ')));
  }

  // "PDF" in the preview of a new user who has no documents folder yet: it
  // asks for the file under the document's name in that folder, which it
  // creates, writes the file and says where; a file it cannot write it
  // says so.
  void previewPdfAsksAndTells()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("pdf.qldb")));
    // Removing the documents folder makes the user look new: the export must create the folder
    // itself.
    const QString Documents = GetSpecialFolder(CSIDL_PERSONAL);
    QVERIFY(QDir(Documents).removeRecursively());
    QStringList Suggested;
    QString Answer;
    // Records each proposal as "name|suffix". It answers with the proposed name unless Answer is
    // set.
    TbfwPrintPreview::SetSaveDialogHook([&](const QString &ASuggested, const QString &, const QString &ASuffix) {
      Suggested << ASuggested + QLatin1Char('|') + ASuffix;
      return Answer.isEmpty() ? ASuggested : Answer;
    });
    W->Reports().HandleReportClick(QStringLiteral("mnrdAuswertungRaumbuch"));
    TbfwPrintPreview *Host = W->ReportRunner()->GetPrintPreview();
    QVERIFY(Host->Active());
    Host->actPDF->trigger();
    // The preview closes once the export has run.
    QVERIFY(!Host->Active());
    QCOMPARE(Suggested.size(), 1);
    const QString Pdf = Suggested.at(0).section(QLatin1Char('|'), 0, 0);
    QCOMPARE(Suggested.at(0).section(QLatin1Char('|'), 1), QStringLiteral("pdf"));
    QCOMPARE(QFileInfo(Pdf).absolutePath(), QFileInfo(Documents).absoluteFilePath());
    QVERIFY2(QFileInfo(Pdf).fileName().startsWith(QStringLiteral("Raumbuch")), qPrintable(Pdf));
    QVERIFY2(PdfText(Pdf).contains(QStringLiteral("Gebäude A")), qPrintable(Pdf));
    // Exactly one message so far: an information naming the file.
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).DlgType, mtInformation);
    QVERIFY2(Messages.Questions.at(0).Content.contains(Pdf), qPrintable(Messages.Questions.at(0).Content));

    // Into a folder that is not there.
    Answer = TraloTest::SandboxFolder(QStringLiteral("document-output")) + QStringLiteral("/fehlt/x.pdf");
    W->Reports().HandleReportClick(QStringLiteral("mnrdAuswertungRaumbuch"));
    QVERIFY(Host->Active());
    Host->actPDF->trigger();
    QVERIFY(!Host->Active());
    QCOMPARE(Messages.Questions.size(), 2);
    QCOMPARE(Messages.Questions.at(1).DlgType, mtError);
    QCOMPARE(Messages.Questions.at(1).Content, QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.").arg(Answer));
  }

  // "Dokumente drucken" without a printer: the output "In PDF-Datei
  // drucken" asks for the file in the window's save dialog (proposed in
  // the documents folder) and prints the ticked documents into it.
  void printTickedDocumentsToPdf()
  {
    TbfwRecordingMessageHandler Messages;
    QVERIFY(Open(QStringLiteral("pdf-datei.qldb")));
    // Without a printer the dialog shows the output choice, and index 1 prints into a PDF file.
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return false; });
    TDlgDocumentCreate Dlg(W->Reports(), W);
    Dlg.Fill();
    QVERIFY(Dlg.coAusgabe->isVisibleTo(&Dlg));
    QCOMPARE(Dlg.coAusgabe->itemText(1), QStringLiteral("In PDF-Datei drucken"));
    Dlg.coAusgabe->setCurrentIndex(1);
    QCOMPARE(Dlg.chksUL->item(0)->text(), QStringLiteral("Deckblatt"));
    QCOMPARE(Dlg.chksUL->item(1)->text(), QStringLiteral("Offerte"));
    // Deckblatt and Offerte are ticked, and nothing else.
    Dlg.CheckOnly(0);
    Dlg.chksUL->item(1)->setCheckState(Qt::Checked);
    Dlg.show();
    TraloTest::Keep(&Dlg, QStringLiteral("dokumente-drucken-pdf"));
    Dlg.hide();

    // The pages each document has alone, counted by a job that prints nothing.
    TbfwPrintSystemHandlers Saved = bfwPrintSystem().Handlers();
    int Expected = 0;
    bfwPrintSystem().Handlers().PrintJob = [&](const std::vector<TbfwPrintSystemReport *> &AReports, QPrinter *) {
      for (TbfwPrintSystemReport *R : AReports)
        Expected += R->Report()->PageCount();
      return 0;
    };
    W->Reports().PrintDocuments(Dlg.Documents(), Dlg.Ticked(), nullptr);
    bfwPrintSystem().Handlers() = Saved;
    QVERIFY(Expected >= 2);

    const QString Pdf = TraloTest::NewSandboxFile(QStringLiteral("document-output"), QStringLiteral("dokumente.pdf"));
    QString Proposed;
    QTimer Driver;
    // Waits until the file dialog is both modal and the active window. If the name field is not
    // found, the dialog is rejected, and the checks below then fail.
    connect(&Driver, &QTimer::timeout, this, [&] {
      // The dialog as the user meets it: shown and active, its name field
      // holding the focus. selectFile then leaves that field alone, so the
      // name is typed into it.
      auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!D || QApplication::activeWindow() != D)
        return;
      Proposed = D->selectedFiles().value(0);
      auto *Name = D->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      if (!Name) {
        QMetaObject::invokeMethod(D, "reject");
        return;
      }
      D->selectFile(Pdf);
      Name->setText(Pdf);
      QMetaObject::invokeMethod(D, "accept");
    });
    Driver.start(20);
    // The file dialog opens from within btnOKClick and is answered by the timer there.
    Dlg.btnOKClick();
    Driver.stop();
    QCOMPARE(Dlg.ModalResult(), int(mrOk));
    QCOMPARE(QFileInfo(Proposed).absolutePath(), QFileInfo(GetSpecialFolder(CSIDL_PERSONAL)).absoluteFilePath());
    QVERIFY2(QFileInfo(Proposed).fileName().endsWith(QStringLiteral(".pdf")), qPrintable(Proposed));
    const QString Text = PdfText(Pdf);
    const int Deckblatt = Text.indexOf(QStringLiteral("Deckblatt von Reinigung Muster AG"));
    const int Offerte = Text.indexOf(QStringLiteral("Offerte Nummer 240501-10 für Immobilien Kunz AG"));
    // Both documents are in the file, Deckblatt before Offerte.
    QVERIFY2(Deckblatt >= 0 && Offerte > Deckblatt, qPrintable(Text));
    // Printed together, the documents must have as many pages as they had alone.
    QCOMPARE(PdfPageSizes(Pdf).size(), Expected);
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Messages.Questions.at(0).DlgType, mtInformation);
    QVERIFY2(Messages.Questions.at(0).Content.contains(Pdf), qPrintable(Messages.Questions.at(0).Content));
  }

  // Amounts of currency variables (type 7, "Währung") are shown from
  // their four places, rounded half away from zero, as every amount: in
  // the column "Wert" on "Kalkulation" and in a printed document whose
  // report shows them with two places (pdftotext reads the PDF).
  void currencyVariablesShowTheirExactAmount()
  {
    TbfwRecordingMessageHandler Messages;
    // Each amount ends on a half cent. The amounts are rounded half away from zero: 0.005 becomes
    // 0.01, 166.075 becomes 166.08 and -0.125 becomes -0.13.
    const struct
    {
      const char *Kurz;
      double Value;
      const char *Shown;
    } Amounts[] = {{"betraga", 0.005, "0.01"},
                   {"betragb", 166.075, "166.08"},
                   {"betragc", 10.145, "10.15"},
                   {"betragd", -0.125, "-0.13"}};
    QString SQL = QStringLiteral("UPDATE tObjektVertrag SET Bearbeitungsoptionen = 'variablen-aktiv=1' WHERE "
                                 "ObjektVertragID = 12;");
    // The variables get IDs 130 to 133.
    int Id = 130;
    for (const auto &A : Amounts)
      SQL += QStringLiteral("INSERT INTO tObjektVertragVariable (ovvID, ovvKurz, ovvBezeichnung, ovvDatentyp, "
                            "ovvValueDouble, ovvFkObjektVertrag) VALUES (%1, '%2', '%2', 7, %3, 12);")
                 .arg(Id++)
                 .arg(QLatin1String(A.Kurz))
                 .arg(QString::number(A.Value, 'g', 17));
    // A document of the quote: a report that shows the four amounts.
    const QString Guid = QStringLiteral("{5A0C7E2B-3D41-4C8E-9B6A-2F1D0E7C9A31}");
    SQL += QStringLiteral("INSERT INTO tObjektVertragPosition (ovpID, ovpFkObjektVertrag, ovpFkTyp, ovpBezeichnung, "
                          "ovpSortierung, ovpText) VALUES (95, 12, 3, 'Beträge', 5, '%1');")
               .arg(Guid);
    QVERIFY(Open(QStringLiteral("waehrung.qldb"), SQL));
    const QString Folder = TraloTest::SandboxFolder(QStringLiteral("document-output/waehrung"));
    QString Memos;
    // One memo per amount, 20 units apart, each showing its variable with two decimal places.
    for (int I = 0; I < 4; ++I)
      Memos += QStringLiteral("<memo name=\"m%1\" left=\"0\" top=\"%2\" width=\"300\" height=\"18\" "
                              "format=\"n#,0.00\">[%3]</memo>")
                   .arg(I)
                   .arg(I * 20)
                   .arg(QLatin1String(Amounts[I].Kurz));
    QFile Template(Folder + QStringLiteral("/betraege.qrept"));
    QVERIFY(Template.open(QIODevice::WriteOnly));
    Template.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><report name=\"Beträge\"><page>"
                                  "<band name=\"bndTitle\" type=\"report-title\" height=\"90\">%1</band></page>"
                                  "</report>")
                       .arg(Memos)
                       .toUtf8());
    Template.close();
    QFile Manifest(Folder + QStringLiteral("/store.xml"));
    QVERIFY(Manifest.open(QIODevice::WriteOnly));
    Manifest.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><store><folder gid=\"{EF45B689-17A8-"
                                  "4DC0-8441-0361DB1FCAAC}\" name=\"Offerte\"/><report gid=\"%1\" name=\"Beträge\" "
                                  "folder=\"{EF45B689-17A8-4DC0-8441-0361DB1FCAAC}\" template=\"betraege.qrept\" "
                                  "state=\"0\" visible=\"0\" tag1=\"2\" tag2=\"0\" tag3=\"0\"/></store>")
                       .arg(Guid)
                       .toUtf8());
    Manifest.close();
    // The store is built from the manifest and the template. The print system is then pointed at
    // it, so this report is the one that gets printed.
    const QString Store = Folder + QStringLiteral("/TraloCalculation.qrep");
    TbfwReportStoreBuilder Builder;
    QVERIFY2(Builder.Build(Manifest.fileName(), Store), qPrintable(Builder.LastError()));
    bfwPrintSystem().SetReportDatabaseFilename(Store);

    // "Wert" on "Kalkulation", tab "Variablen".
    W->Controller().SwitchView(pgiAllgemein);
    const QList<QListWidgetItem *> Entry = W->lvDetails->findItems(QStringLiteral("Variablen"), Qt::MatchExactly);
    QCOMPARE(Entry.size(), 1);
    QTest::mouseClick(W->lvDetails->viewport(), Qt::LeftButton, {},
                      W->lvDetails->visualItemRect(Entry.first()).center());
    QTableView *G = W->pagesDetails->gridVariableView;
    QTRY_VERIFY(G->isVisible());
    // The "Wert" column is found by its header text. If several headers match, the last one wins.
    int Wert = -1;
    for (int C = 0; C < G->model()->columnCount(); ++C)
      if (G->model()->headerData(C, Qt::Horizontal).toString() == QLatin1String("Wert"))
        Wert = C;
    QVERIFY(Wert >= 0);
    TraloTest::Keep(W, QStringLiteral("waehrungsvariablen"));
    for (const auto &A : Amounts) {
      QModelIndex Row;
      // The row is the first one that holds the variable's name in any column. Its "Wert" cell is
      // the one checked.
      for (int R = 0; R < G->model()->rowCount() && !Row.isValid(); ++R)
        for (int C = 0; C < G->model()->columnCount(); ++C)
          if (G->model()->index(R, C).data().toString() == QLatin1String(A.Kurz))
            Row = G->model()->index(R, Wert);
      QVERIFY2(Row.isValid(), A.Kurz);
      QCOMPARE(PaintedText(G, Row), QString::fromLatin1(A.Shown));
    }

    // Printed by "Dokumente drucken" into a PDF.
    const QString Pdf = Folder + QStringLiteral("/betraege.pdf");
    // Removing any existing PDF means only a file printed by this test can pass.
    QFile::remove(Pdf);
    TDlgDocumentCreate::SetPrinterAvailableHook([] { return true; });
    TDlgDocumentCreate::SetPrintDialogHook([Pdf](QPrinter &APrinter) {
      APrinter.setOutputFormat(QPrinter::PdfFormat);
      APrinter.setOutputFileName(Pdf);
      return true;
    });
    bool Printed = false;
    // Answers the documents dialog when it opens: "Keine" clears every tick, the click then ticks
    // Beträge alone, and OK prints it.
    OnModal<TDlgDocumentCreate>([&](TDlgDocumentCreate &D) {
      QCOMPARE(D.chksUL->item(0)->text(), QString::fromUtf8("Beträge"));
      QTest::mouseClick(D.btnKeine, Qt::LeftButton);
      QListWidgetItem *Item = D.chksUL->item(0);
      const QRect R = D.chksUL->visualItemRect(Item);
      // The tick box at the item's left.
      QTest::mouseClick(D.chksUL->viewport(), Qt::LeftButton, {}, QPoint(R.left() + R.height() / 2, R.center().y()));
      QTRY_COMPARE(Item->checkState(), Qt::Checked);
      QCOMPARE(D.Ticked(), QList<int>{0});
      Click(D.btnOK);
      Printed = true;
    });
    QVERIFY(ClickRibbonCommand(W, QStringLiteral("mbUnterlagenErstellen")));
    QTRY_VERIFY(Printed);
    const QString Text = PdfText(Pdf);
    for (const auto &A : Amounts)
      QVERIFY2(Text.contains(QString::fromLatin1(A.Shown)), qPrintable(Text));
    // Rules out the amounts one cent lower that rounding down would give.
    QVERIFY2(!Text.contains(QStringLiteral("166.07")) && !Text.contains(QStringLiteral("10.14")), qPrintable(Text));
  }
};

TRALO_TEST(DocumentOutput)
#include "tst_DocumentOutput.moc"
