// Small stored documents that declare huge tables, nest without end or
// repeat tables of the header: both readers refuse them with one German
// text, leave the document on screen as it was, and stay small while doing
// so, measured in a child process that reads the file as the program does.
// A long quote and the documents of the fixtures stay well below the caps.
#include "TraloTest.h"

#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxRTFReader.h"
#include "platform/richtext/rtxRTFWriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

const QString kRefused = QStringLiteral("Das Dokument ist zu gross oder beschädigt.");
// Reading a refused file, Qt and the process included, stays below this.
constexpr qint64 kMaxPeakKB = 100 * 1024;

QByteArray Repeat(const QByteArray &APiece, int ACount) { return APiece.repeated(ACount); }

// APattern ACount times, "%1" numbered from 0.
QByteArray Numbered(const char *APattern, int ACount)
{
  QByteArray r;
  for (int i = 0; i < ACount; ++i)
    r += QByteArray(APattern).replace("%1", QByteArray::number(i));
  return r;
}

QByteArray Stored(const QByteArray &ABody)
{
  return "<?xml version=\"1.0\"?><richtext version=\"1\"><body>" + ABody + "</body></richtext>";
}

// A quote of about 300 pages as the editor makes it: paragraphs of running
// text with a bold word, a table of 5 x 3 every forty paragraphs.
void BuildLongQuote(QTextDocument &ADoc)
{
  QTextCursor c(&ADoc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (int i = 1; i <= 3600; ++i) {
    c.insertBlock();
    c.insertText(QStringLiteral("%1. Reinigung der Büroflächen inklusive Sanitärräume ").arg(i), QTextCharFormat());
    c.insertText(QStringLiteral("wöchentlich"), bold);
    c.insertText(QStringLiteral(" gemäss Leistungsverzeichnis."), QTextCharFormat());
    if (i % 40 == 0) {
      QTextTable *t = c.insertTable(5, 3);
      for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
          t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("Zelle %1/%2").arg(r).arg(k));
      c = t->lastCursorPosition();
      c.movePosition(QTextCursor::NextBlock);
    }
  }
}

} // namespace

class RichTextLimits : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void HostileDocumentsAreRefused_data()
  {
    QTest::addColumn<QString>("kind"); // the probe's mode
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("15 empty tables of 1000 x 1000")
        << "document" << Stored(Repeat("<table rows=\"1000\" cols=\"1000\"/>", 15));
    QTest::newRow("one table of 2^31 x 2^31")
        << "document" << Stored("<table rows=\"2147483647\" cols=\"2147483647\"/>");
    QTest::newRow("tables nested 20,000 deep")
        << "document"
        << Stored(Repeat("<table rows=\"1\" cols=\"1\"><row><cell>", 20000) +
                  Repeat("</cell></row></table>", 20000));
    QTest::newRow("elements nested 200,000 deep")
        << "document" << Stored(Repeat("<x>", 200000) + Repeat("</x>", 200000));
    QTest::newRow("300,000 paragraphs") << "document" << Stored(Repeat("<p/>", 300000));
    QTest::newRow("300,000 runs") << "document" << Stored("<p>" + Repeat("<r>a</r>", 300000) + "</p>");
    QTest::newRow("5,000 stored styles")
        << "document"
        << ("<richtext version=\"1\"><styles>" + Repeat("<style id=\"s\" kind=\"text\"/>", 5000) +
            "</styles><body><p/></body></richtext>");
    QTest::newRow("RTF: 8 MB of {") << "rtf" << ("{\\rtf1 " + QByteArray(8 << 20, '{'));
    QTest::newRow("RTF: 8 MB of { as a stored document") << "document" << ("{\\rtf1 " + QByteArray(8 << 20, '{'));
    {
      // Every row ends at another border: 2,000 rows x 2,000 columns.
      QByteArray rtf = "{\\rtf1 ";
      for (int r = 1; r <= 2000; ++r)
        rtf += "\\trowd\\cellx" + QByteArray::number(r * 10) + "\\pard\\intbl a\\cell\\row\n";
      QTest::newRow("RTF: a table whose rows name 2,000 borders") << "rtf" << rtf + "}";
    }
    QTest::newRow("RTF: 300,000 paragraphs") << "rtf" << ("{\\rtf1 " + Repeat("\\par ", 300000) + "}");
    QTest::newRow("RTF: 300,000 runs") << "rtf" << ("{\\rtf1 " + Repeat("{\\b a}{\\i a}", 150000) + "}");
    QTest::newRow("RTF: 200,000 cell borders in one row")
        << "rtf" << ("{\\rtf1 \\trowd" + Repeat("\\cellx1", 200000) + "\\pard\\intbl a\\cell\\row}");
    QTest::newRow("RTF: 5,000 fonts") << "rtf" << ("{\\rtf1{\\fonttbl" + Numbered("{\\f%1 Arial;}", 5000) + "}a}");
    QTest::newRow("RTF: 5,000 colours")
        << "rtf" << ("{\\rtf1{\\colortbl" + Repeat("\\red1\\green2\\blue3;", 5000) + "}a}");
    QTest::newRow("RTF: 5,000 styles") << "rtf" << ("{\\rtf1{\\stylesheet" + Numbered("{\\s%1 Stil;}", 5000) + "}a}");
  }

  void HostileDocumentsAreRefused()
  {
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("limits"), QStringLiteral("hostile.doc"));
    QVERIFY(TraloTest::WriteFile(File, data));

    // First in a process of its own: a reader that does not stop here ends
    // there, in its memory limit.
    const TraloTest::TChildRun Run = TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE), {kind, File});
    QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
    QCOMPARE(QString::fromUtf8(Run.Out).section(QLatin1Char('\n'), 0, 0), QStringLiteral("refused ") + kRefused);
    QVERIFY2(Run.PeakKB < kMaxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));

    // Here: nothing changes on screen, and the detail names the cap.
    QTextDocument Doc;
    Doc.setPlainText(QStringLiteral("Vorher"));
    QString Error, Detail;
    if (kind == QLatin1String("rtf")) {
      TbfwRTFReader R;
      QVERIFY(!R.Read(data, Doc));
      Error = R.LastError();
      Detail = R.LastErrorDetail();
    } else {
      TRichTextDocumentFormat F;
      QVERIFY(!F.Load(data, Doc));
      Error = F.LastError();
      Detail = F.LastErrorDetail();
    }
    QCOMPARE(Error, kRefused);
    QVERIFY2(Detail.startsWith(QStringLiteral("Das Dokument hat mehr als ")), qPrintable(Detail));
    QCOMPARE(Doc.toPlainText(), QStringLiteral("Vorher"));
  }

  // HTML documents at each cap and just over it, and the same content in
  // the stored form: the one at the cap is read, the one over it refused
  // from its text before Qt builds anything (below a second and 100 MB in a
  // process of its own), the document on screen left as it was.
  void HtmlAtAndOverTheCaps_data()
  {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("stored"); // empty: the stored form has no such thing
    QTest::addColumn<QString>("detail");    // empty: read
    auto Html = [](const QByteArray &ABody) -> QByteArray { return "<html><body>" + ABody + "</body></html>"; };
    auto Both = [&](const char *ATag, const QByteArray &AHtml, const QByteArray &AStored, const QString &ADetail) {
      QTest::newRow(ATag) << Html(AHtml) << (AStored.isEmpty() ? QByteArray() : Stored(AStored)) << ADetail;
    };
    const QString Cells = QStringLiteral("Das Dokument hat mehr als 100000 Tabellenzellen.");
    // Cells with spans: one row whose cell spans the columns.
    Both("one cell spanning 100,000 columns", "<table><tr><td colspan=\"100000\">a</td></tr></table>",
         "<table rows=\"1\" cols=\"100000\"><row><cell colspan=\"100000\"/></row></table>", {});
    Both("one cell spanning 100,001 columns", "<table><tr><td colspan=\"100001\">a</td></tr></table>",
         "<table rows=\"1\" cols=\"100001\"><row><cell colspan=\"100001\"/></row></table>", Cells);
    Both("colspan 100,000 in two rows", "<table><tr><td colspan=\"100000\">a</td></tr><tr><td>b</td></tr></table>",
         "<table rows=\"2\" cols=\"100000\"/>", Cells);
    // Cells of the first row span a thousand rows: every later row's cell
    // moves behind them, 100 columns wide.
    Both("99 cells spanning 1,000 rows",
         "<table><tr>" + Repeat("<td rowspan=\"1000\">a</td>", 99) + "</tr>" + Repeat("<tr><td>b</td></tr>", 999) +
             "</table>",
         "<table rows=\"1000\" cols=\"100\"/>", {});
    Both("99 cells spanning 1,001 rows",
         "<table><tr>" + Repeat("<td rowspan=\"1001\">a</td>", 99) + "</tr>" + Repeat("<tr><td>b</td></tr>", 1000) +
             "</table>",
         "<table rows=\"1001\" cols=\"100\"/>", Cells);
    Both("100,000 rows", "<table>" + Repeat("<tr><td>a</td></tr>", 100000) + "</table>",
         "<table rows=\"100000\" cols=\"1\"/>", {});
    Both("100,001 rows", "<table>" + Repeat("<tr><td>a</td></tr>", 100001) + "</table>",
         "<table rows=\"100001\" cols=\"1\"/>", Cells);
    Both("250,000 paragraphs", Repeat("<p>a</p>", 250000), Repeat("<p/>", 250000), {});
    Both("250,001 paragraphs", Repeat("<p>a</p>", 250001), Repeat("<p/>", 250001),
         QStringLiteral("Das Dokument hat mehr als 250000 Absätze."));
    Both("preformatted text of 250,001 lines", "<pre>" + Repeat("a\n", 250001) + "</pre>", {},
         QStringLiteral("Das Dokument hat mehr als 250000 Absätze."));
    Both("250,000 line breaks", "<p>" + Repeat("<br>", 250000) + "</p>", "<p>" + Repeat("<br/>", 250000) + "</p>", {});
    Both("250,001 line breaks", "<p>" + Repeat("<br>", 250001) + "</p>", "<p>" + Repeat("<br/>", 250001) + "</p>",
         QStringLiteral("Das Dokument hat mehr als 250000 Textabschnitte."));
    Both("tables 16 deep", Repeat("<table><tr><td>", 16) + "a" + Repeat("</td></tr></table>", 16),
         Repeat("<table rows=\"1\" cols=\"1\"><row><cell>", 16) + Repeat("</cell></row></table>", 16), {});
    Both("tables 17 deep", Repeat("<table><tr><td>", 17) + "a" + Repeat("</td></tr></table>", 17),
         Repeat("<table rows=\"1\" cols=\"1\"><row><cell>", 17) + Repeat("</cell></row></table>", 17),
         QStringLiteral("Das Dokument hat mehr als 16 Tabellen ineinander."));
    // With the document's own two (html, body; richtext, body).
    Both("elements 64 deep", Repeat("<div>", 62) + "a", Repeat("<x>", 62) + Repeat("</x>", 62), {});
    Both("elements 65 deep", Repeat("<div>", 63) + "a", Repeat("<x>", 63) + Repeat("</x>", 63),
         QStringLiteral("Das Dokument hat mehr als 64 Elemente ineinander."));
    Both("a list of 2,000 items", "<ul>" + Repeat("<li>a", 2000) + "</ul>", {}, {});
    Both("a list of 2,001 items", "<ul>" + Repeat("<li>a", 2001) + "</ul>", {},
         QStringLiteral("Das Dokument hat mehr als 2000 Einträge in einer Liste."));
  }

  void HtmlAtAndOverTheCaps()
  {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, stored);
    QFETCH(QString, detail);
    for (const QByteArray &Data : {html, stored}) {
      if (Data.isEmpty())
        continue;
      const QString File = TraloTest::NewSandboxFile(QStringLiteral("limits"), QStringLiteral("grenze.doc"));
      QVERIFY(TraloTest::WriteFile(File, Data));
      // The time is the reading's processor time: the machines that run the
      // tests are busy.
      const TraloTest::TChildRun Run = TraloTest::RunMeasured(TraloTest::Path(TRALO_INPUT_PROBE),
                                                              {QStringLiteral("document"), File, QStringLiteral("cpu")});
      QVERIFY2(Run.ExitCode == 0, qPrintable(QStringLiteral("exit %1, signal %2").arg(Run.ExitCode).arg(Run.Signal)));
      QStringList Out = QString::fromUtf8(Run.Out).trimmed().split(QLatin1Char('\n'));
      QVERIFY2(Out.last().startsWith(QLatin1String("cpu ")), Run.Out.constData());
      const qint64 Ms = Out.takeLast().mid(4).toLongLong();
      if (detail.isEmpty()) {
        QVERIFY2(Out.first().startsWith(QStringLiteral("ok ")), qPrintable(Out.join(QLatin1Char('\n'))));
        continue;
      }
      QCOMPARE(Out, (QStringList{QStringLiteral("refused ") + kRefused, detail}));
      QVERIFY2(Ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(Ms)));
      QVERIFY2(Run.PeakKB < kMaxPeakKB, qPrintable(QStringLiteral("peak %1 KB").arg(Run.PeakKB)));

      QTextDocument Doc;
      Doc.setPlainText(QStringLiteral("Vorher"));
      TRichTextDocumentFormat F;
      QVERIFY(!F.Load(Data, Doc));
      QCOMPARE(F.LastError(), kRefused);
      QCOMPARE(F.LastErrorDetail(), detail);
      QCOMPARE(Doc.toPlainText(), QStringLiteral("Vorher"));
    }
  }

  // A long quote, saved in the stored form and as RTF, reads back whole; so
  // does the fixture quote.
  void RealDocumentsStayBelowTheCaps()
  {
    QTextDocument Doc;
    BuildLongQuote(Doc);
    const QByteArray Stored = TRichTextDocumentFormat::Save(Doc, nullptr);
    const QByteArray Rtf = TbfwRTFWriter(nullptr).Write(Doc);
    QTextDocument Back;
    TRichTextDocumentFormat F;
    QVERIFY2(F.Load(Stored, Back), qPrintable(F.LastErrorDetail()));
    QCOMPARE(Back.blockCount(), Doc.blockCount());
    TbfwRTFReader R;
    QVERIFY2(R.Read(Rtf, Back), qPrintable(R.LastErrorDetail()));
    QCOMPARE(Back.blockCount(), Doc.blockCount());

    QVERIFY2(F.Load(TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("richtext/quote-fields.xml"))), Back),
             qPrintable(F.LastError()));
    QVERIFY(!Back.isEmpty());
  }
};

TRALO_TEST(RichTextLimits)
#include "tst_RichTextLimits.moc"
