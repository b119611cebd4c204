// The window side of the print system: printing laid-out pages through
// QPrinter (as a PDF printer here), judged by pdfinfo and pdftotext.
#include "TraloTest.h"

#include "documents/ubfwPrintSystem.h"
#include "documents/ui/ubfwPrintSystemUI.h"
#include "platform/report/rptReport.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

class PrintSystemUI : public QObject
{
  Q_OBJECT

  static QString Run(const QString &AProgram, const QStringList &AArgs)
  {
    // Stdout and stderr are joined, so the QVERIFY2 messages show everything the tool printed.
    QByteArray out, err;
    TraloTest::RunProgram(AProgram, AArgs, &out, &err);
    return QString::fromUtf8(out + err);
  }

private Q_SLOTS:
  void printsEveryPageInItsOrientation()
  {
    TReport r;
    // Page a is portrait and page b is landscape, so the pages differ in layout.
    r.LoadFromXML(R"(<report>
      <page name="a"><band name="t" type="report-title" height="20"><memo name="m" width="300" height="20">Hochformat</memo></band></page>
      <page name="b" orientation="landscape"><band name="t2" type="report-title" height="20"><memo name="m2" width="300" height="20">Querformat</memo></band></page>
    </report>)");
    QVERIFY(r.PrepareReport());
    QCOMPARE(r.PageCount(), 2);
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("printui"), QStringLiteral("printer.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // PrintReportPages must report success for the PDF printer.
    QVERIFY(PrintReportPages(r, printer));
    // With -f 1 -l 2, pdfinfo prints one size line per page.
    const QString info = Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QStringLiteral("2"), pdf});
    // The regex allows an optional fraction on the first number and 841 or 842 for the long side;
    // page 2 must have the same two sizes swapped.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12]"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595"))), qPrintable(info));
    const QString text = Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The portrait text must come before the landscape text, so the pages print in report order.
    QVERIFY(text.indexOf(QStringLiteral("Hochformat")) < text.indexOf(QStringLiteral("Querformat")));
  }

  // Qt's print preview paints through an engine that refuses a new layout
  // once printing has started (with a warning per page): pages in the
  // layout of the first never ask for one.
  void previewEngineIsNotAskedForALayout()
  {
    TReport r;
    // All three pages share the first page's layout.
    r.LoadFromXML(R"(<report>
      <page name="a"><band name="t" type="report-title" height="20"><memo name="m" width="300" height="20">Eins</memo></band></page>
      <page name="b"><band name="t2" type="report-title" height="20"><memo name="m2" width="300" height="20">Zwei</memo></band></page>
      <page name="c"><band name="t3" type="report-title" height="20"><memo name="m3" width="300" height="20">Drei</memo></band></page>
    </report>)");
    QVERIFY(r.PrepareReport());
    QCOMPARE(r.PageCount(), 3);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    connect(&preview, &QPrintPreviewWidget::paintRequested, this, [&r](QPrinter *APrinter) { PrintReportPages(r, *APrinter); });
    // These are statics because a message handler is a plain function pointer and the lambda can't
    // capture; previous forwards every message on to the handler that was installed before.
    static QStringList warnings;
    warnings.clear();
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext &AContext, const QString &AText) {
      if (AType == QtWarningMsg)
        warnings << AText;
      previous(AType, AContext, AText);
    });
    preview.updatePreview();
    // The old handler is restored right after the preview, before any check can fail.
    qInstallMessageHandler(previous);
    QCOMPARE(preview.pageCount(), 3);
    // No warning may mention setPageLayout.
    QCOMPARE(warnings.filter(QStringLiteral("setPageLayout")), QStringList());
  }

  void registersPreviewAndPrint()
  {
    // The handlers are cleared before and after, so the check sees only what
    // RegisterPrintSystemWindows sets, and other tests find no windows registered.
    bfwPrintSystem().Handlers() = TbfwPrintSystemHandlers();
    RegisterPrintSystemWindows();
    QVERIFY(bfwPrintSystem().Handlers().Preview);
    QVERIFY(bfwPrintSystem().Handlers().Print);
    bfwPrintSystem().Handlers() = TbfwPrintSystemHandlers();
  }
};

TRALO_TEST(PrintSystemUI)
#include "tst_PrintSystemUI.moc"
