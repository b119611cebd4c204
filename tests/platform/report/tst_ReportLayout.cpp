// Templates, layout and output: a three-page report with header, footer,
// groups, sums and a stretched memo, judged in its PDF by poppler's tools
// and qpdf; template errors, inheritance, tree order, rich text over pages
// and the PNG output.
#include "TraloTest.h"

#include "ReportFixture.h"

#include "platform/data/dataMemTable.h"
#include "platform/report/rptPainter.h"
#include "platform/report/rptReport.h"
#include "platform/rtl/rtlFormat.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

// Runs a program and returns its standard output followed by its standard error as one UTF-8
// string, so a pattern check searches both streams. The exit code is written only when ARc is
// given.
QString Run(const QString &AProgram, const QStringList &AArgs, int *ARc = nullptr)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(AProgram, AArgs, &out, &err);
  if (ARc)
    *ARc = rc;
  return QString::fromUtf8(out + err);
}

} // namespace

using namespace ReportFixture;

namespace {

// Datasets of one integer field "Nr" holding ANumbers, for the next template loaded.
void SetNumberedRows(const QList<int> &ANumbers)
{
  // The lambda copies ANumbers, so the list stays valid after the caller's list is gone. Every
  // dataset the factory builds gets the same single field and rows, whatever its definition D
  // says.
  SetReportDatasetFactory([ANumbers](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
    auto ds = std::make_unique<TTestDataset>(R, D);
    // The field must be added before Open, and the rows appended after it.
    ds->Table.AddField(QStringLiteral("Nr"), ftInteger);
    ds->Table.Open();
    for (int nr : ANumbers)
      ds->Table.AppendRecord({nr});
    return ds;
  });
}

} // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows that QFETCH reads
// in the test of the same name.
class ReportLayout : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Lays out the fixture report, exports it as a PDF with a title and a creator, then checks the
  // file from outside: page count and size with pdfinfo, text and order with pdftotext, fonts with
  // pdffonts and structure with qpdf.
  void threePagesToPDF()
  {
    auto r = FixtureReport();
    QVERIFY2(r->PrepareReport(), qPrintable(r->LastError()));
    // Preparation can succeed and still collect messages in Errors(), so the list is checked on
    // its own.
    QVERIFY2(r->Errors().isEmpty(), qPrintable(r->Errors().join(QLatin1Char('\n'))));
    QCOMPARE(r->PageCount(), 3);
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("report"), QStringLiteral("gruppen.pdf"));
    QString err;
    // The third argument gives the title first and the creator second, as the Title and Creator
    // checks below confirm.
    QVERIFY2(ExportReportPDF(*r, pdf, {QStringLiteral("Gruppenliste"), QStringLiteral("Tralo Test")}, &err),
             qPrintable(err));

    int rc = 0;
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf}, &rc);
    QCOMPARE(rc, 0);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
    // A4 is about 595.28 x 841.89 pt. The pattern accepts 841 or 842, with or without decimals,
    // because writers round the height differently.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Gruppenliste"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tralo Test"))), qPrintable(info));

    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    // pdftotext ends each page with a form feed, so pages[0] to pages[2] hold pages 1 to 3.
    const QStringList pages = text.split(QLatin1Char('\f'));
    for (int p = 1; p <= 3; ++p) {
      // Each footer must already show the final count of 3, not a marker.
      QVERIFY2(pages[p - 1].contains(QStringLiteral("Seite %1 / 3").arg(p)), qPrintable(pages[p - 1]));
      QVERIFY(pages[p - 1].contains(QStringLiteral("Kopf Gruppenliste")));
    }
    // Order: each group's header, its rows, its sum; the total last.
    int at = 0;
    // Adds up the three group sums so the grand total line can be checked with the same format.
    double total = 0;
    for (int g = 0; g < 3; ++g) {
      // The groups are named A, B and C.
      const QString name = QString(QChar('A' + g));
      // Each search starts at the previous group's sum, so a group printed out of order fails
      // here.
      const int head = text.indexOf(QStringLiteral("Gruppe ") + name, at);
      QVERIFY2(head >= at, qPrintable(name));
      // The last row of a group carries the number kRowsPerGroup after the group letter, and it
      // must come after that group's header.
      const int last = text.indexOf(QStringLiteral("Raum %1%2").arg(name).arg(kRowsPerGroup), head);
      QVERIFY(last > head);
      // Formats with the same pattern as the report, so the expected text matches the report's
      // thousands separator.
      const QString sum = QStringLiteral("Summe %1: %2").arg(name, FormatFloat(QStringLiteral("#,0.00"), GroupSum(g)));
      const int foot = text.indexOf(sum, last);
      QVERIFY2(foot > last, qPrintable(sum));
      // Moves the search start so that the next header must follow this sum.
      at = foot;
      total += GroupSum(g);
    }
    // The grand total must come after the last group's sum.
    QVERIFY(text.indexOf(QStringLiteral("Gesamt 135 Zeilen: ") + FormatFloat(QStringLiteral("#,0.00"), total), at) > at);
    // The display format of the amount column, in de-CH.
    QVERIFY(text.contains(QStringLiteral("1'002.50")));
    // The stretched memo shows all of its text, over several lines.
    QVERIFY(text.contains(QStringLiteral("damit die folgende Zeile")));

    // The left margin of 30 mm is 85.04 pt.
    const QString bbox = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    // The -bbox output lists each word in an element that carries its xMin. The first "Raum" word
    // is taken as the left edge of the rows.
    QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>Raum</word>"));
    auto m = word.match(bbox);
    QVERIFY(m.hasMatch());
    const double xMin = m.captured(1).toDouble();
    // 30 mm is 30 / 25.4 * 72 = 85.04 pt. The upper bound leaves 4 pt for the memo's inner margin.
    QVERIFY2(xMin >= 85.04 && xMin < 85.04 + 4, qPrintable(m.captured(1))); // plus the memo's inner margin

    const QString fonts = Run(QStringLiteral("pdffonts"), {pdf}, &rc);
    QCOMPARE(rc, 0);
    // pdffonts prints a line of column titles and a dashed rule before the fonts, and mid(2) drops
    // both.
    const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    // Every font embedded; Arial is served by its metric twin.
    for (const QString &l : fontLines)
      QVERIFY2(l.contains(QRegularExpression(QStringLiteral("^(Arial|LiberationSans)\\S*\\s.*\\syes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))),
               qPrintable(fonts));

    // qpdf --check exits non-zero when the file's structure has errors. Its output is shown if it
    // fails.
    const QString check = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &rc);
    QVERIFY2(rc == 0, qPrintable(check));
  }

  // Laid out in steps, a page or a few at a time, the report has the same
  // pages as laid out at once: the finished pages never change afterwards
  // but for the page count, filled in at the end.
  void layoutInStepsGivesTheSamePages_data()
  {
    // step is the number of pages asked for in each LayoutPages call.
    QTest::addColumn<int>("step");
    QTest::newRow("one page at a time") << 1;
    QTest::newRow("seven pages at a time") << 7;
  }

  void layoutInStepsGivesTheSamePages()
  {
    QFETCH(int, step);
    // The report laid out in one go is the reference for every page laid out in steps.
    auto whole = ManyPagesReport(30);
    QVERIFY2(whole->PrepareReport(), qPrintable(whole->LastError()));
    const int total = whole->PageCount();
    QVERIFY2(total >= 24, qPrintable(QString::number(total)));
    auto lazy = ManyPagesReport(30);
    // BeginLayout only starts the layout, so it cannot be complete yet.
    QVERIFY(lazy->BeginLayout());
    QVERIFY(!lazy->LayoutComplete());
    int finished = 0;
    while (!lazy->LayoutComplete()) {
      // LayoutPages takes the total number of finished pages wanted, not an increment, hence
      // finished + step.
      QVERIFY2(lazy->LayoutPages(finished + step), qPrintable(lazy->LastError()));
      // At least the pages asked for must be finished, or all of them when fewer remain.
      QVERIFY(lazy->FinishedPages() >= qMin(total, finished + step));
      // Only the pages asked for, give or take the one being filled.
      QVERIFY(lazy->PageCount() <= finished + step + 1);
      // Only the pages finished in this step are compared. The lazy page is read with the final
      // total supplied, because its count is filled in only when the layout ends.
      for (int p = finished; p < lazy->FinishedPages(); ++p)
        QCOMPARE(PageText(lazy->PreparedPages()[size_t(p)], QString::number(total)),
                 PageText(whole->PreparedPages()[size_t(p)]));
      finished = lazy->FinishedPages();
    }
    // When complete, the stepped layout has exactly as many pages as the one-go layout.
    QCOMPARE(lazy->PageCount(), total);
    QCOMPARE(lazy->Errors(), whole->Errors());
    for (int p = 0; p < total; ++p)
      QCOMPARE(PageText(lazy->PreparedPages()[size_t(p)]), PageText(whole->PreparedPages()[size_t(p)]));
    // The last page's footer shows the final count on both sides, for example "Seite 27 / 27".
    QVERIFY(PageText(lazy->PreparedPages().back()).join(QLatin1Char('\n')).contains(
        QStringLiteral("Seite %1 / %1").arg(total)));
  }

  // Finished pages are kept encoded; what comes back out is what the
  // layout made: the same items, the same pixels and the same PDF text as
  // the pages held whole.
  void storedPagesAreThePagesAsLaidOut_data()
  {
    // The "xml" column holds RTF for the second row. An empty value selects the grouped report.
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("groups over some dozens of pages") << QByteArray();
    // Builds 300 paragraphs, each a bold word followed by a three-digit number, for example "Zeile
    // 007".
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    for (int i = 1; i <= 300; ++i)
      rtf += QStringLiteral("{\\b Zeile} %1\\par ").arg(i, 3, 10, QLatin1Char('0'));
    rtf += QLatin1Char('}');
    QTest::newRow("rich text, picture and shapes") << rtf.toLatin1();
  }

  void storedPagesAreThePagesAsLaidOut()
  {
    QFETCH(QByteArray, xml);
    std::unique_ptr<TReport> r;
    if (xml.isEmpty()) {
      // An empty row takes the many-page grouped report with 30 as its argument.
      r = ManyPagesReport(30);
    } else {
      const QByteArray rtf = xml;
      r = std::make_unique<TReport>();
      // The header has a picture and a filled shape, the footer shows the page number and the
      // total, and the title band holds a rich text that stretches over several pages.
      r->LoadFromXML(R"(<report><page>
        <band name="bndPageHeader" type="page-header" height="60">
          <picture name="imgLogo" left="500" top="0" width="100" height="50"/>
          <shape name="sBar" left="0" top="52" width="600" height="4" fill="navy"/>
        </band>
        <band name="bndPageFooter" type="page-footer" height="20"><memo name="f" width="200" height="20">[&lt;Page#&gt;]/[TotalPages#]</memo></band>
        <band name="bndTitle" type="report-title" height="40">
          <memo name="t" width="200" height="20" bold="1" color="maroon">Titel</memo>
          <line name="l" top="20" width="600" height="0"/>
          <richtext name="rvMain" top="22" width="600" height="20" stretch="1"/>
        </band></page></report>)");
      // SetRichText succeeds only on an object of the richtext kind.
      QVERIFY(r->SetRichText(QStringLiteral("rvMain"), rtf));
      QImage logo(40, 20, QImage::Format_RGB32);
      logo.fill(QColor(20, 160, 60));
      // The picture is set on the loaded template before preparing, so every page header carries
      // it.
      r->Template().FindObject(QStringLiteral("imgLogo"))->Picture = logo;
    }
    std::vector<TReportPreparedPage> held;
    // Keeps a copy of each page as it is finished, to compare against what the report stores and
    // later decodes.
    r->OnPageFinished = [&held](const TReportPreparedPage &APage) { held.push_back(APage); };
    QVERIFY2(r->PrepareReport(), qPrintable(r->LastError()));
    // One callback per page: the held count equals the stored count.
    QCOMPARE(int(held.size()), r->PageCount());
    QVERIFY2(held.size() >= 4, qPrintable(QString::number(held.size())));
    const QString total = QString::number(held.size());
    // Held copies still carry the total-pages marker. Replacing it here with the final count, and
    // clearing the flag, makes them match the stored pages, which have the count filled in.
    for (TReportPreparedPage &pg : held)
      for (TReportItem &it : pg.Items)
        if (it.NeedsTotalPages) {
          it.Text.replace(ReportTotalPagesMarker(), total);
          it.NeedsTotalPages = false;
        }

    // Paints a page at scale 1.0 onto a white image exactly as large as the page in report pixels.
    auto render = [](const TReportPreparedPage &APage) {
      QImage img(qRound(APage.Width), qRound(APage.Height), QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      PaintReportPage(p, APage, 1.0);
      return img;
    };
    for (size_t p = 0; p < held.size(); ++p) {
      // Page(p) decodes the stored page, and the result must not be empty.
      const auto stored = r->Page(int(p));
      QVERIFY(stored);
      const TReportPreparedPage &a = *stored, &b = held[p];
      // Every field is compared exactly, floats included, since decoding must give back the same
      // values.
      QCOMPARE(a.Width, b.Width);
      QCOMPARE(a.Height, b.Height);
      QCOMPARE(a.WidthMM, b.WidthMM);
      QCOMPARE(a.HeightMM, b.HeightMM);
      QCOMPARE(a.Landscape, b.Landscape);
      QCOMPARE(a.Items.size(), b.Items.size());
      for (size_t i = 0; i < a.Items.size(); ++i) {
        const TReportItem &x = a.Items[i], &y = b.Items[i];
        QCOMPARE(x.Kind, y.Kind);
        QCOMPARE(x.Rect, y.Rect);
        QCOMPARE(x.BandKind, y.BandKind);
        QCOMPARE(x.BandInstance, y.BandInstance);
        QCOMPARE(x.ObjectName, y.ObjectName);
        QCOMPARE(x.Text, y.Text);
        QCOMPARE(x.Font, y.Font);
        QCOMPARE(x.Color, y.Color);
        QCOMPARE(x.Alignment, y.Alignment);
        QCOMPARE(x.WordWrap, y.WordWrap);
        QCOMPARE(x.Value.Kind, y.Value.Kind);
        QCOMPARE(x.Value.Number, y.Value.Number);
        QCOMPARE(x.Value.Text, y.Value.Text);
        QCOMPARE(x.Format, y.Format);
        QCOMPARE(x.Fill, y.Fill);
        QCOMPARE(x.FrameColor, y.FrameColor);
        QCOMPARE(x.Frame, y.Frame);
        QCOMPARE(x.FrameWidth, y.FrameWidth);
        QCOMPARE(x.Picture, y.Picture);
        QCOMPARE(x.Center, y.Center);
        QCOMPARE(x.KeepAspect, y.KeepAspect);
        QCOMPARE(x.StretchPicture, y.StretchPicture);
        QCOMPARE(x.Shape, y.Shape);
        QCOMPARE(x.LineWidth, y.LineWidth);
        // Rich is compared by address, so both items must point to the same rich text object
        // rather than to equal copies.
        QCOMPARE(x.Rich.get(), y.Rich.get());
        QCOMPARE(x.RichTop, y.RichTop);
        QCOMPARE(x.NeedsTotalPages, y.NeedsTotalPages);
      }
      // Both pages must also paint to identical pixels.
      QVERIFY2(render(a) == render(b), qPrintable(QStringLiteral("page %1").arg(p + 1)));
    }

    // The export, a page decoded at a time, against the held pages painted
    // into a PDF of their own; judged by poppler.
    const QString streamed = TraloTest::NewSandboxFile(QStringLiteral("report"), QStringLiteral("streamed.pdf"));
    QString err;
    // This export reads the stored pages, decoding them one at a time.
    QVERIFY2(ExportReportPDF(*r, streamed, {QStringLiteral("Seiten")}, &err), qPrintable(err));
    const QString whole = TraloTest::NewSandboxFile(QStringLiteral("report"), QStringLiteral("held.pdf"));
    {
      QPdfWriter w(whole);
      // At 1200 dpi, the scale resolution / 96 = 12.5 device dots per report pixel below.
      w.setResolution(1200);
      // A4 portrait without margins, so the painted page starts at the paper's corner.
      w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
      QPainter p(&w);
      for (size_t i = 0; i < held.size(); ++i) {
        // A new page is started only between pages, so the file has exactly held.size() pages.
        if (i > 0)
          w.newPage();
        PaintReportPage(p, held[i], w.resolution() / 96.0);
      }
    }
    int rc = 0;
    const QString a = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), streamed, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    const QString b = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), whole, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    // One form feed per page confirms the page count of the streamed file.
    QCOMPARE(a.count(QLatin1Char('\f')), int(held.size()));
    QCOMPARE(a, b);
    // The footer format differs between the two data rows, so either form of "last page of total"
    // is accepted.
    QVERIFY(a.contains(QStringLiteral("%1/%1").arg(total)) || a.contains(QStringLiteral("Seite %1 / %1").arg(total)));
  }

  // The prepared items keep more than their text: the raw value and type, the format, the band
  // kind and which printed instance of the band they belong to.
  void displayListKeepsValuesAndBands()
  {
    auto r = FixtureReport();
    QVERIFY(r->PrepareReport());
    const TReportPreparedPage &p1 = r->PreparedPages()[0];
    // The page is 210 mm wide, held in report pixels.
    QCOMPARE(p1.Width, 210 * kReportPixelsPerMM);
    int instance = -1;
    bool sawAmount = false;
    for (const TReportItem &it : p1.Items) {
      // Only the first amount is checked, and its BandInstance is remembered to find the name
      // printed in the same row.
      if (it.ObjectName == QLatin1String("mBetrag") && !sawAmount) {
        sawAmount = true;
        QCOMPARE(it.BandKind, bkMasterData);
        QCOMPARE(it.Value.Kind, TReportValue::vkFloat);
        QCOMPARE(it.Value.Number, 100.25);
        // The stored format keeps its leading letter exactly as written here.
        QCOMPARE(it.Format, QStringLiteral("n#,0.00"));
        // 100.25 has no thousands, so the text shows no separator.
        QCOMPARE(it.Text, QStringLiteral("100.25"));
        // The left margin of 30 mm plus the object's own left of 400.
        QCOMPARE(it.Rect.left(), 30 * kReportPixelsPerMM + 400);
        instance = it.BandInstance;
      } else if (it.ObjectName == QLatin1String("mName") && it.BandInstance == instance) {
        QCOMPARE(it.Text, QStringLiteral("Raum A1"));
      }
      if (it.ObjectName == QLatin1String("mPage")) {
        QCOMPARE(it.BandKind, bkPageFooter);
        QCOMPARE(it.Text, QStringLiteral("Seite 1 / 3"));
        // The expected bottom places the footer band's top 10 mm plus 30 px above the page's lower
        // edge, then adds 4 and 20 px.
        QCOMPARE(it.Rect.bottom(), 297 * kReportPixelsPerMM - 10 * kReportPixelsPerMM - 30 + 4 + 20);
      }
    }
    QVERIFY(sawAmount);
    // The stretched row is taller than the others, and the next row follows it.
    const TReportItem *longRow = nullptr, *next = nullptr;
    // longRow is set after the check for next, so next becomes the first name item after the long
    // one.
    for (const TReportItem &it : p1.Items)
      if (it.ObjectName == QLatin1String("mName")) {
        if (longRow && !next)
          next = &it;
        if (it.Text == kLongText)
          longRow = &it;
      }
    QVERIFY(longRow && next);
    QVERIFY(longRow->Rect.height() > 30);
    // The following row starts exactly where the stretched row ends: no gap and no overlap.
    QCOMPARE(next->Rect.top(), longRow->Rect.bottom());
  }

  void templateErrors_data()
  {
    // Each row gives a faulty template and the start of the message it must raise.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    // The "\n" breaks put the offending element on the line the message names.
    QTest::newRow("unknown element names its line")
        << "<report>\n<page>\n<band name=\"b\" type=\"master-data\">\n<knopf/>\n</band></page></report>"
        << "Zeile 4: Unbekanntes Element <knopf>";
    QTest::newRow("unknown band type") << "<report>\n<page>\n<band name=\"b\" type=\"fuss\"/></page></report>"
                                       << "Zeile 3: Unbekannte Bandart „fuss“";
    QTest::newRow("bad number") << "<report><page>\n<band name=\"b\" type=\"child\" height=\"zehn\"/></page></report>"
                                << "Zeile 2: „zehn“ ist keine Zahl (Attribut height)";
    // Non-finite values are refused like text that is not a number.
    QTest::newRow("not a finite number") << "<report>\n<page paper=\"custom\" width=\"nan\"/></report>"
                                         << "Zeile 2: „nan“ ist keine Zahl (Attribut width)";
    QTest::newRow("infinite number") << "<report><page>\n<band name=\"b\" type=\"child\" height=\"-inf\"/></page></report>"
                                     << "Zeile 2: „-inf“ ist keine Zahl (Attribut height)";
    // The loader used below returns an empty array for any name, so every parent is reported as
    // not found.
    QTest::newRow("missing parent") << "<report parent=\"fehlt\"/>" << "Zeile 1: Die Elternvorlage „fehlt“ wurde nicht gefunden";
    QTest::newRow("not a report") << "<vorlage/>" << "Die Vorlage beginnt nicht mit <report>";
    // An unclosed root element is not well-formed XML.
    QTest::newRow("no xml") << "<report>" << "Die Vorlage ist kein gültiges XML";
  }
  void templateErrors()
  {
    QFETCH(QString, xml);
    QFETCH(QString, message);
    TReportTemplate t;
    try {
      t.LoadFromXML(xml.toUtf8(), [](const QString &) { return QByteArray(); });
      // Reached only if loading did not throw.
      QFAIL("no error raised");
    } catch (const EReportTemplate &e) {
      // The message may continue after the expected prefix.
      QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
  }

  void entitiesAreNotExpanded()
  {
    // The DOCTYPE declares an external entity that names a system file, and the memo's text uses
    // that entity.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                           "<report><page><band name=\"b\" type=\"child\"><memo name=\"m\">&x;</memo></band></page></report>";
    TReportTemplate t;
    t.LoadFromXML(xml);
    // That file holds the word "root". Its absence shows the entity was not replaced with the
    // file's content.
    QVERIFY(!t.FindObject(QStringLiteral("m"))->Text.contains(QStringLiteral("root")));
  }

  void childOverridesParentByName()
  {
    // The parent sets margins, a header with a logo and a title, a footer with the page number,
    // and two variables in a category.
    const QByteArray parent = R"(<report name="basis">
      <variables><category name="Bericht"><variable name="repTitle" value="''"/><variable name="repUser" value="'x'"/></category></variables>
      <page name="Page1" left="10" top="10" right="10" bottom="10">
        <band name="bndPageHeader" type="page-header" height="75.59">
          <picture name="imgHeaderLogo" left="500" top="0" width="100" height="70"/>
          <memo name="mHeaderTitle" left="0" top="0" width="300" height="20">[repTitle]</memo>
        </band>
        <band name="bndPageFooter" type="page-footer" height="20">
          <memo name="mFooterRight" left="500" top="0" width="200" height="20">[&lt;Page#&gt;]</memo>
        </band>
      </page></report>)";
    // The child names the parent, overrides repTitle, adds a variable, redefines the header
    // without a type, and adds a data band.
    const QByteArray child = R"(<report name="kind" parent="basis">
      <variables><variable name="repTitle" value="'Kind'"/><variable name="neu" value="1"/></variables>
      <page>
        <band name="bndPageHeader" height="40">
          <memo name="mHeaderTitle" size="16">[repTitle]!</memo>
        </band>
        <band name="bndData" type="master-data" dataset="ds" height="18"/>
      </page></report>)";
    TReportTemplate t;
    QString asked;
    // The loader is called with the parent's name, which is recorded so the test can check what
    // was asked for.
    t.LoadFromXML(child, [&](const QString &AName) {
      asked = AName;
      return parent;
    });
    QCOMPARE(asked, QStringLiteral("basis"));
    QCOMPARE(t.Name, QStringLiteral("kind"));
    // The child's unnamed page merges into the parent's single page instead of adding a second
    // one.
    QCOMPARE(int(t.Pages.size()), 1);
    // Margins come from the parent.
    QCOMPARE(t.Pages[0].MarginLeft, 10.0);
    // Header and footer come from the parent, and the data band comes from the child.
    QCOMPARE(int(t.Pages[0].Bands.size()), 3);
    TReportBand *h = t.Pages[0].FindBand(QStringLiteral("bndPageHeader"));
    // The height comes from the child, and the kind from the parent, since the child gives no
    // type.
    QCOMPARE(h->Height, 40.0);
    QCOMPARE(h->Kind, bkPageHeader);
    // The parent's logo stays beside the merged title.
    QCOMPARE(int(h->Objects.size()), 2);
    TReportObject *title = t.FindObject(QStringLiteral("mHeaderTitle"));
    // The text is replaced, the width is kept from the parent, and the child adds only the font
    // size.
    QCOMPARE(title->Text, QStringLiteral("[repTitle]!"));
    QCOMPARE(title->Width, 300.0);
    QCOMPARE(*title->Look.FontSize, 16.0);
    // Lookup ignores case, and the child's value wins.
    QCOMPARE(t.FindVariable(QStringLiteral("reptitle"))->Value, QStringLiteral("'Kind'"));
    // The category is kept from the parent although the child declares the variable outside any
    // category.
    QCOMPARE(t.FindVariable(QStringLiteral("repTitle"))->Category, QStringLiteral("Bericht"));
    QVERIFY(t.FindVariable(QStringLiteral("repUser")));
    QVERIFY(t.FindVariable(QStringLiteral("neu")));
  }

  void treeOrderWithDepth()
  {
    // The indent expression shifts the memo right by 20 px per tree level.
    const QByteArray xml = R"(<report><datasets><dataset name="ds"/></datasets><page>
      <band name="bndData" type="master-data" dataset="ds" height="10" tree-key="ArbeitspositionID" tree-parent="FkOrdner" tree-sort="Position" tree-depth="Tiefe">
        <memo name="m" width="300" height="10" indent="&lt;Tiefe&gt; * 20">[Tiefe]:[ds.Bezeichnung]</memo>
        <memo name="n" left="300" width="50" height="10">[Line#]</memo>
      </band></page></report>)";
    SetReportDatasetFactory([](TReport &R, const TReportDatasetDef &D) -> std::unique_ptr<TReportDataset> {
      auto ds = std::make_unique<TTestDataset>(R, D);
      ds->Table.AddField(QStringLiteral("ArbeitspositionID"), ftInteger);
      ds->Table.AddField(QStringLiteral("FkOrdner"), ftInteger);
      ds->Table.AddField(QStringLiteral("Position"), ftInteger);
      ds->Table.AddField(QStringLiteral("Bezeichnung"), ftString, 20);
      ds->Table.Open();
      // Rows are appended out of order. Tree: 1 is the root (null parent), 2 and 5 are its
      // children in Position order, and 3 and 4 are children of 2. Depth first gives 1, 2, 3, 4,
      // 5.
      ds->Table.AppendRecord({4, 2, 2, QStringLiteral("Büro 2")});
      ds->Table.AppendRecord({2, 1, 1, QStringLiteral("Stock 1")});
      ds->Table.AppendRecord({1, QVariant(), 1, QStringLiteral("Gebäude")});
      ds->Table.AppendRecord({3, 2, 1, QStringLiteral("Büro 1")});
      ds->Table.AppendRecord({5, 1, 2, QStringLiteral("Stock 2")});
      return ds;
    });
    TReport r;
    r.LoadFromXML(xml);
    // Resetting the factory before PrepareReport still leaves the rows in place, so the datasets
    // are built while loading.
    SetReportDatasetFactory({});
    QVERIFY(r.PrepareReport());
    QStringList lines, numbers;
    QList<double> lefts;
    for (const TReportItem &it : r.PreparedPages()[0].Items)
      if (it.ObjectName == QLatin1String("m")) {
        lines << it.Text;
        // Subtracting 10 mm leaves only the indent, for example 40 for depth 2.
        lefts << it.Rect.left() - 10 * kReportPixelsPerMM;
      } else {
        numbers << it.Text;
      }
    QCOMPARE(lines, QStringList({"0:Gebäude", "1:Stock 1", "2:Büro 1", "2:Büro 2", "1:Stock 2"}));
    QCOMPARE(lefts, QList<double>({0, 20, 40, 40, 20}));
    // Line# counts the printed rows in tree order, not in the order they were stored.
    QCOMPARE(numbers, QStringList({"1", "2", "3", "4", "5"}));
  }

  void richTextBreaksBetweenLines()
  {
    // 120 plain paragraphs "Zeile 001" to "Zeile 120" at a 10 pt font.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    for (int i = 1; i <= 120; ++i)
      rtf += QStringLiteral("Zeile %1\\par ").arg(i, 3, 10, QLatin1Char('0'));
    rtf += QLatin1Char('}');
    const QByteArray xml = R"(<report><page>
      <band name="bndPageFooter" type="page-footer" height="20"><memo name="f" width="200" height="20">[&lt;Page#&gt;]/[TotalPages#]</memo></band>
      <band name="bndTitle" type="report-title" height="40">
        <memo name="t" width="200" height="20">Titel</memo>
        <richtext name="rvMain" top="20" width="600" height="20" stretch="1"/>
      </band></page></report>)";
    TReport r;
    r.LoadFromXML(xml);
    QVERIFY(r.SetRichText(QStringLiteral("rvMain"), rtf.toLatin1()));
    // A memo is not a rich text object, so the call fails.
    QVERIFY(!r.SetRichText(QStringLiteral("t"), rtf.toLatin1()));
    QVERIFY(r.PrepareReport());
    // The stretched rich text must carry over onto at least a second page.
    QVERIFY(r.PageCount() >= 2);
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("report"), QStringLiteral("rich.pdf"));
    QVERIFY(ExportReportPDF(r, pdf, {}));
    int rc = 0;
    const QString text = Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    // Every line once, in order, none cut in half at a page end.
    int at = -1;
    for (int i = 1; i <= 120; ++i) {
      const QString line = QStringLiteral("Zeile %1").arg(i, 3, 10, QLatin1Char('0'));
      // A count of exactly one means no line was split or repeated across a page break.
      QCOMPARE(text.count(line), 1);
      const int pos = text.indexOf(line);
      QVERIFY2(pos > at, qPrintable(line));
      at = pos;
    }
    // Page 1's footer must show the final page count.
    QVERIFY(text.contains(QStringLiteral("1/%1").arg(r.PageCount())));
  }

  void pngShowsThePage()
  {
    // A red rectangle 100 x 50 at the band's top left and a 2 px line below it.
    const QByteArray xml = R"(<report><page>
      <band name="b" type="report-title" height="100">
        <shape name="s" left="0" top="0" width="100" height="50" fill="#ff0000"/>
        <line name="l" left="0" top="80" width="200" height="0" line-width="2"/>
      </band></page></report>)";
    TReport r;
    r.LoadFromXML(xml);
    QVERIFY(r.PrepareReport());
    const QString png = TraloTest::NewSandboxFile(QStringLiteral("report"), QStringLiteral("p.png"));
    // Pages are counted from 0, so index 1 does not exist in a one-page report and the export
    // fails.
    QVERIFY(ExportReportPNG(r, 0, png, 96));
    QVERIFY(!ExportReportPNG(r, 1, png, 96));
    QImage img(png);
    // At 96 dpi, one image pixel is one report pixel, so the width matches the page's 210 mm.
    QCOMPARE(img.width(), qRound(210 * kReportPixelsPerMM));
    // Samples the middle of the rectangle: the 10 mm margin plus 50 and 25.
    const QColor c = img.pixelColor(qRound(10 * kReportPixelsPerMM + 50), qRound(10 * kReportPixelsPerMM + 25));
    QCOMPARE(c.red(), 255);
    QCOMPARE(c.green(), 0);
  }

  void hiddenObjectsAndVisibleExpressions()
  {
    // "a" is shown only when optHideBetrag is not '1', which is false here, "c" is hidden
    // outright, and only "d" is printed.
    const QByteArray xml = R"(<report>
      <variables><variable name="optHideBetrag" value="'1'"/></variables>
      <page><band name="b" type="report-title" height="20">
        <memo name="a" width="100" height="20" visible="&lt;optHideBetrag&gt; &lt;&gt; '1'">Betrag</memo>
        <memo name="c" width="100" height="20" hidden="1">Versteckt</memo>
        <memo name="d" width="100" height="20">Sichtbar</memo>
      </band></page></report>)";
    TReport r;
    r.LoadFromXML(xml);
    QVERIFY(r.PrepareReport());
    QStringList names;
    for (const TReportItem &it : r.PreparedPages()[0].Items)
      names << it.ObjectName;
    QCOMPARE(names, QStringList{QStringLiteral("d")});
    // A value changed after it was read is read anew.
    TReportValue v;
    // Variable names ignore case, and the expression '1' yields the text 1.
    QVERIFY(r.GetVariable(QStringLiteral("OPTHIDEBETRAG"), v));
    QCOMPARE(v.Text, QStringLiteral("1"));
    // The new value is read on the next call, and '0' + 'x' joins the texts into "0x".
    r.Template().SetVariable(QStringLiteral("optHideBetrag"), QStringLiteral("'0' + 'x'"));
    QVERIFY(r.GetVariable(QStringLiteral("optHideBetrag"), v));
    QCOMPARE(v.Text, QStringLiteral("0x"));
    // An unknown name gives false instead of a value.
    QVERIFY(!r.GetVariable(QStringLiteral("fehlt"), v));
    r.Template().SetVariable(QStringLiteral("a"), QStringLiteral("b"));
    r.Template().SetVariable(QStringLiteral("b"), QStringLiteral("a"));
    // "a" and "b" refer to each other, and reading either throws instead of recursing without end.
    QVERIFY_THROWS_EXCEPTION(EReportExpression, r.GetVariable(QStringLiteral("a"), v));
  }

  // A variable that others use many times is evaluated once per band (v1 =
  // v0 + v0, v2 = v1 + v1, ...: 2^N evaluations otherwise), and again for
  // the next row.
  void variablesOncePerBand_data()
  {
    // At 40 levels, 2^40 evaluations would never finish, so only a cached value passes.
    QTest::addColumn<int>("levels");
    QTest::newRow("16 levels") << 16;
    QTest::newRow("40 levels") << 40;
  }
  void variablesOncePerBand()
  {
    QFETCH(int, levels);
    // Static so that the lambda, which captures nothing, can count. It is reset for each data row.
    static int calls = 0;
    calls = 0;
    // Registers a function that returns its argument and counts every call.
    RegisterReportFunction(TReportFunctionInfo{QStringLiteral("Gezaehlt"), QStringLiteral("Test"),
                                               QStringLiteral("function Gezaehlt(X: Integer): Integer"), QString(),
                                               [](TReportExprContext &, const std::vector<TReportValue> &a) {
                                                 ++calls;
                                                 return a.at(0);
                                               }});
    // v0 is the row's Nr through the counting function, and each level doubles the one before it,
    // so vN = Nr * 2^N.
    QString vars = QStringLiteral("<variable name=\"v0\" value=\"Gezaehlt(ds.Nr)\"/>");
    for (int i = 1; i <= levels; ++i)
      vars += QStringLiteral("<variable name=\"v%1\" value=\"v%2 + v%2\"/>").arg(i).arg(i - 1);
    // Prints vN and vN div v0. For example, with Nr 2 and 16 levels the output is "131072 65536".
    const QString xml = QStringLiteral(R"(<report><variables>%1</variables><datasets><dataset name="ds"/></datasets>
      <page><band name="b" type="master-data" dataset="ds" height="10">
        <memo name="m" width="300" height="10">[v%2] [v%2 div v0]</memo>
      </band></page></report>)")
                            .arg(vars)
                            .arg(levels);
    SetNumberedRows({1, 2, 3});
    TReport r;
    r.LoadFromXML(xml.toUtf8());
    SetReportDatasetFactory({});
    QVERIFY(r.PrepareReport());
    QCOMPARE(r.Errors(), QStringList());
    QStringList texts;
    for (const TReportItem &it : r.PreparedPages()[0].Items)
      texts << it.Text;
    // 2^40 does not fit in an int, so the power is computed as qint64.
    const qint64 power = qint64(1) << levels;
    QCOMPARE(texts, (QStringList{QStringLiteral("%1 %2").arg(power).arg(power),
                                 QStringLiteral("%1 %2").arg(2 * power).arg(power),
                                 QStringLiteral("%1 %2").arg(3 * power).arg(power)}));
    // One call per row: v0 is evaluated once for each band printed.
    QCOMPARE(calls, 3);
  }

  // Variables that use each other in a circle, or in a chain deeper than
  // the evaluator goes, give an error in the report, not a crash.
  void variableCirclesAndDeepChains_data()
  {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("circle");
    QTest::addColumn<QString>("error");
    QTest::newRow("circle of two") << 2 << true << "verweist auf sich selbst";
    QTest::newRow("circle of 1000") << 1000 << true << "verweist auf sich selbst";
    QTest::newRow("chain of 4000") << 4000 << false << "zu tief verschachtelt";
  }
  void variableCirclesAndDeepChains()
  {
    QFETCH(int, count);
    QFETCH(bool, circle);
    QFETCH(QString, error);
    QString vars;
    for (int i = 1; i <= count; ++i)
      vars += QStringLiteral("<variable name=\"v%1\" value=\"v%2 + 1\"/>").arg(i).arg(i == count ? (circle ? 1 : 0) : i + 1);
    // The constant v0 = 0 ends a chain.
    vars += QStringLiteral("<variable name=\"v0\" value=\"0\"/>");
    TReport r;
    r.LoadFromXML(QStringLiteral(R"(<report><variables>%1</variables><page>
      <band name="b" type="report-title" height="10"><memo name="m" width="300" height="10">[v1]</memo></band>
      </page></report>)")
                      .arg(vars)
                      .toUtf8());
    // Preparation still succeeds, and the problem shows up only in Errors().
    QVERIFY(r.PrepareReport());
    QVERIFY2(r.Errors().join(QLatin1Char('\n')).contains(error), qPrintable(r.Errors().join(QLatin1Char('\n'))));
  }

  // A band's child that leads back to it would print without end: the
  // template is refused, however long the circle.
  void childBandCircles_data()
  {
    QTest::addColumn<int>("length");
    QTest::newRow("itself") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three hundred") << 300;
  }
  void childBandCircles()
  {
    QFETCH(int, length);
    // The title band leads to c1, each c_i leads to the next, and the last leads back to c1.
    QString bands = QStringLiteral("<band name=\"t\" type=\"report-title\" height=\"10\" child=\"c1\"/>");
    for (int i = 1; i <= length; ++i)
      bands += QStringLiteral("<band name=\"c%1\" type=\"child\" height=\"10\" child=\"c%2\"><memo name=\"m%1\" "
                              "width=\"100\" height=\"10\">%1</memo></band>")
                   .arg(i)
                   .arg(i == length ? 1 : i + 1);
    TReport r;
    try {
      r.LoadFromXML(QStringLiteral("<report><page>%1</page></report>").arg(bands).toUtf8());
      QFAIL("no error raised");
    } catch (const EReportTemplate &e) {
      // The message must name the circle and the band c1 where it starts.
      QVERIFY2(e.Message().contains(QStringLiteral("im Kreis")), qPrintable(e.Message()));
      QVERIFY2(e.Message().contains(QStringLiteral("„c1“")), qPrintable(e.Message()));
    }
    // A chain as long that ends prints every band, one after the other.
    bands.replace(QStringLiteral("child=\"c1\"><memo name=\"m%1\"").arg(length), QStringLiteral("><memo name=\"m%1\"").arg(length));
    r.LoadFromXML(QStringLiteral("<report><page>%1</page></report>").arg(bands).toUtf8());
    QVERIFY(r.PrepareReport());
    int printed = 0;
    for (const TReportPreparedPage &p : r.PreparedPages())
      printed += int(p.Items.size());
    // The title band has no objects and each child band has one memo, so exactly length items are
    // printed.
    QCOMPARE(printed, length);
  }

  // A column header whose child does not fit on a page would start a new
  // page, whose column header would start the next: it overflows instead.
  void columnHeaderTallerThanAPage()
  {
    // The column header's child is 2000 px high, taller than a whole page.
    const QByteArray xml = R"(<report><datasets><dataset name="ds"/></datasets><page>
      <band name="h" type="column-header" height="20" child="hc"><memo name="mh" width="100" height="20">Kopf</memo></band>
      <band name="hc" type="child" height="2000"><memo name="mc" width="100" height="20">Riesig</memo></band>
      <band name="d" type="master-data" dataset="ds" height="20"><memo name="md" width="100" height="20">[ds.Nr]</memo></band>
      </page></report>)";
    SetNumberedRows({1, 2, 3});
    TReport r;
    r.LoadFromXML(xml);
    SetReportDatasetFactory({});
    QVERIFY(r.PrepareReport());
    QStringList rows;
    for (const TReportPreparedPage &p : r.PreparedPages())
      for (const TReportItem &it : p.Items)
        if (it.ObjectName == QLatin1String("md"))
          rows << it.Text;
    // Every row is printed once and in order despite the oversized header.
    QCOMPARE(rows, (QStringList{"1", "2", "3"}));
    // The page count stays bounded, so no endless run of new pages occurs.
    QVERIFY(r.PageCount() <= 4);
  }

  // A template of hundreds of thousands of elements is refused before its
  // names are matched against each other.
  void hugeTemplateIsRefused()
  {
    // 200000 variable elements, each with its own name.
    QByteArray xml = "<report><variables>";
    for (int i = 0; i < 200000; ++i)
      xml += "<variable name=\"v" + QByteArray::number(i) + "\" value=\"1\"/>";
    xml += "</variables></report>";
    TReport r;
    try {
      r.LoadFromXML(xml);
      QFAIL("no error raised");
    } catch (const EReportTemplate &e) {
      // Loading is refused with a size message.
      QVERIFY2(e.Message().contains(QStringLiteral("zu gross")), qPrintable(e.Message()));
    }
  }
};

// The moc output included after this line is needed because the Q_OBJECT class is defined in this
// .cpp file.
TRALO_TEST(ReportLayout)
#include "tst_ReportLayout.moc"
