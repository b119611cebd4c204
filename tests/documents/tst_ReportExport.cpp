// Exports of a three-page report to RTF, XLSX and PDF, each judged by the
// programs that read them: LibreOffice, unrtf, openpyxl, pdfinfo, qpdf and
// pypdf; the export file names.
#include "TraloTest.h"

#include "documents/ubfwReportExport.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/rtl/rtlFormat.h"
#include "tests/platform/report/ReportFixture.h"

#include <QRegularExpression>

using namespace ReportFixture;

namespace {

// Runs a program and returns its standard output followed by its error output as one text, so a
// failing check can print both. The exit code is passed back only when ARc is given.
QString Run(const QString &AProgram, const QStringList &AArgs, int *ARc = nullptr)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(AProgram, AArgs, &out, &err, {}, 180000);
  if (ARc)
    *ARc = rc;
  return QString::fromUtf8(out + err);
}

// Every field holds non-ASCII letters, so each format's encoding of the metadata is tested. The
// PDF test expects these four values as title, creator, author and subject, in that order.
TReportPDFInfo Info()
{
  return {QStringLiteral("Gruppenliste für Zürich"), QStringLiteral("Tralo Kalkulation"),
          QStringLiteral("Jürg Müller"), QStringLiteral("Offerte Übersicht")};
}

// Runs a Python check with Debian's Python, which has the packages; its
// output is the failure text.
void Python(const QString &AScript, const QStringList &AArgs)
{
  // The script goes into a sandbox file so that Python can run it by path. QVERIFY in this void
  // helper only returns from the helper, so callers must check QTest::currentTestFailed
  // themselves.
  const QString file = TraloTest::NewSandboxFile(QStringLiteral("export"), QStringLiteral("check.py"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(AScript.toUtf8());
  f.close();
  int rc = 0;
  const QString out = Run(QStringLiteral("/usr/bin/python3"), QStringList{file} + AArgs, &rc);
  // A failed Python assert exits with a nonzero code, and its message is in the combined output
  // printed here.
  QVERIFY2(rc == 0, qPrintable(out));
}

} // namespace

class ReportExport : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Writes the RTF under a .doc name and first checks the raw file: the RTF header, the author
  // with each ü written as the RTF hex escape \'fc, and no embedded picture. LibreOffice then
  // converts it to PDF, and pdftotext reads that PDF back as text with its layout kept.
  void rtfReadByLibreOffice()
  {
    auto r = FixtureReport();
    QVERIFY(r->PrepareReport());
    QCOMPARE(r->PageCount(), 3);
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("export-rtf"));
    const QString doc = dir + QStringLiteral("/Gruppen.doc");
    QString err;
    QVERIFY2(ExportReportRTF(*r, doc, Info(), &err), qPrintable(err));
    const QByteArray rtf = TraloTest::ReadFile(doc);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.contains("{\\author J\\'fcrg M\\'fcller}"));
    QVERIFY(!rtf.contains("\\pict"));

    const QString pdf = TraloTest::OfficeConvert(doc, QStringLiteral("pdf"), dir, err);
    QVERIFY2(!pdf.isEmpty(), qPrintable(err));
    int rc = 0;
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &rc);
    QCOMPARE(rc, 0);
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one, so three pages give exactly three parts.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    // Header and footer from the first page, numbered by the fields.
    for (int p = 1; p <= 3; ++p) {
      QVERIFY2(pages[p - 1].contains(QStringLiteral("Kopf Gruppenliste")), qPrintable(pages[p - 1]));
      // \s+ accepts any run of blanks that -layout puts between "Seite" and the page number.
      QVERIFY2(pages[p - 1].contains(QRegularExpression(QStringLiteral("Seite\\s+%1 / 3").arg(p))), qPrintable(pages[p - 1]));
    }
    // Texts in order, each band row on one line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // at is the line where the previous row was found, and the search for the next row starts
    // there. This makes the rows appear in report order.
    int at = 0;
    for (int g = 0; g < 3; ++g) {
      const QString name = QString(QChar('A' + g));
      // Checks the first, second and last row of each group. n numbers the rows across all groups,
      // so A1 has n = 1 and must show the amount 100.25 * 1.
      for (int i : {1, 2, kRowsPerGroup}) {
        const int n = g * kRowsPerGroup + i;
        if (n == 5)
          continue; // the long text wraps
        const QString row = QStringLiteral("Raum %1%2").arg(name).arg(i);
        int found = -1;
        for (int l = at; l < lines.size(); ++l)
          if (lines[l].contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(row)))) {
            found = l;
            break;
          }
        // found stays -1 when the row is missing, and -1 is below any at, so the check fails.
        QVERIFY2(found >= at, qPrintable(row));
        QVERIFY2(lines[found].contains(FormatFloat(QStringLiteral("#,0.00"), 100.25 * n)), qPrintable(lines[found]));
        at = found;
      }
      const QString sum = QStringLiteral("Summe %1: %2").arg(name, FormatFloat(QStringLiteral("#,0.00"), GroupSum(g)));
      QVERIFY2(text.indexOf(sum) > 0, qPrintable(sum));
    }
    QVERIFY(text.contains(QStringLiteral("damit die folgende")));

    // unrtf reads the RTF on its own, without LibreOffice, as a second reader that checks the last
    // row and the total line.
    const QString plain = Run(QStringLiteral("unrtf"), {QStringLiteral("--text"), doc}, &rc);
    QCOMPARE(rc, 0);
    QVERIFY(plain.contains(QStringLiteral("Raum C45")));
    QVERIFY(plain.contains(QStringLiteral("Gesamt 135 Zeilen")));
  }

  void xlsxReadByOpenpyxlAndLibreOffice()
  {
    auto r = FixtureReport();
    QVERIFY(r->PrepareReport());
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("export-xlsx"));
    const QString xlsx = dir + QStringLiteral("/Gruppen.xlsx");
    QString err;
    QVERIFY2(ExportReportXLSX(*r, xlsx, Info(), &err), qPrintable(err));
    int rc = 0;
    // An XLSX file is a zip archive, and listing it shows that the worksheet part is there.
    const QString list = Run(QStringLiteral("unzip"), {QStringLiteral("-l"), xlsx}, &rc);
    QVERIFY2(rc == 0 && list.contains(QStringLiteral("xl/worksheets/sheet1.xml")), qPrintable(list));

    // openpyxl checks several things: no page header or footer text and no row breaks in the
    // sheet, the creator metadata, and one numeric cell 100.25 in the A1 row with Excel format
    // #,##0.00. It also expects 142 rows (3 + 135 + 3 + 1) and a name column that holds only texts
    // or nothing.
    Python(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [[c.value for c in row] for row in ws.iter_rows()]
flat = [str(v) for row in rows for v in row if v is not None]
assert not any('Kopf' in v or 'Seite' in v for v in flat), 'page header or footer in the sheet'
assert not ws.row_breaks.brk, 'row breaks'
assert wb.properties.creator == 'Jürg Müller', wb.properties.creator
names = [(i, row) for i, row in enumerate(ws.iter_rows()) if any(c.value == 'Raum A1' for c in row)]
assert len(names) == 1, names
i, row = names[0]
amounts = [c for c in row if isinstance(c.value, (int, float))]
assert len(amounts) == 1 and abs(amounts[0].value - 100.25) < 1e-9, [c.value for c in row]
assert amounts[0].number_format == '#,##0.00', amounts[0].number_format
assert amounts[0].data_type == 'n'
# One row per band: 3 group headers, 135 rows, 3 sums, the total.
assert ws.max_row == 142, ws.max_row
name_col = [c.column for c in row if c.value == 'Raum A1'][0]
assert all(r[name_col - 1].value is None or isinstance(r[name_col - 1].value, str) for r in ws.iter_rows()), 'mixed column'
)"),
           {xlsx});
    // A failure inside Python only left the helper, so the test stops here before running the CSV
    // conversion.
    if (QTest::currentTestFailed())
      return;
    // LibreOffice converts the sheet to CSV, as a second reader of the same file.
    const QString csv = TraloTest::OfficeConvert(xlsx, QStringLiteral("csv"), dir, err);
    QVERIFY2(!csv.isEmpty(), qPrintable(err));
    const QString text = QString::fromUtf8(TraloTest::ReadFile(csv));
    QVERIFY2(text.contains(QStringLiteral("Raum C45")), qPrintable(text.left(500)));
    QVERIFY2(text.contains(QStringLiteral("Gruppe B")), qPrintable(text.left(500)));
  }

  // The first letter of a report format gives its kind and is dropped from the result. The
  // thousands pattern "#,0" becomes Excel's "#,##0", so "n#,0.00" gives "#,##0.00", and
  // "dddd.mm.yyyy" gives "dd.mm.yyyy". An empty format stays empty.
  void excelFormats_data()
  {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("excel");
    QTest::newRow("thousands") << "n#,0.00" << "#,##0.00";
    QTest::newRow("plain") << "n0.0" << "0.0";
    QTest::newRow("sections") << "n#,0.00;-#,0.00" << "#,##0.00;-#,##0.00";
    QTest::newRow("currency prefix") << "nCHF #,0" << "CHF #,##0";
    QTest::newRow("date") << "dddd.mm.yyyy" << "dd.mm.yyyy";
    QTest::newRow("none") << "" << "";
  }
  void excelFormats()
  {
    QFETCH(QString, format);
    QFETCH(QString, excel);
    QCOMPARE(ReportFormatToExcel(format), excel);
  }

  void pdfInfoWithUmlauts()
  {
    auto r = FixtureReport();
    QVERIFY(r->PrepareReport());
    const QString pdf = TraloTest::NewSandboxFile(QStringLiteral("export-pdf"), QStringLiteral("Gruppen.pdf"));
    QString err;
    QVERIFY2(ExportReportPDF(*r, pdf, Info(), &err), qPrintable(err));
    int rc = 0;
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf}, &rc);
    QCOMPARE(rc, 0);
    // Each pattern ends in a newline, so a value followed by extra text on the same line fails.
    for (const QString &line : {QStringLiteral("Title:\\s+Gruppenliste für Zürich\\n"), QStringLiteral("Author:\\s+Jürg Müller\\n"),
                                QStringLiteral("Subject:\\s+Offerte Übersicht\\n"), QStringLiteral("Creator:\\s+Tralo Kalkulation\\n"),
                                QStringLiteral("Pages:\\s+3\\n")})
      QVERIFY2(info.contains(QRegularExpression(line)), qPrintable(info));
    // qpdf --check tests the file's structure; pypdf then reads the metadata separately from
    // pdfinfo.
    const QString check = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &rc);
    QVERIFY2(rc == 0, qPrintable(check));
    Python(QStringLiteral(R"(
import sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
m = r.metadata
assert m.title == 'Gruppenliste für Zürich', m.title
assert m.author == 'Jürg Müller', m.author
assert m.subject == 'Offerte Übersicht', m.subject
assert m.creator == 'Tralo Kalkulation', m.creator
assert len(r.pages) == 3
)"),
           {pdf});
  }

  void exportInfoFromOptions()
  {
    // Without export/title, the title is the second argument, "Raumbuch". Once export/title is set
    // it takes over, and the creator comes from export/producer.
    TbfwXMLDoc options(QStringLiteral("root"));
    options.SetPathText(QStringLiteral("export/author"), QStringLiteral("A"));
    options.SetPathText(QStringLiteral("export/subject"), QStringLiteral("S"));
    TReportPDFInfo info = ReportExportInfo(options, QStringLiteral("Raumbuch"));
    QCOMPARE(info.Title, QStringLiteral("Raumbuch"));
    QCOMPARE(info.Author, QStringLiteral("A"));
    QCOMPARE(info.Subject, QStringLiteral("S"));
    options.SetPathText(QStringLiteral("export/title"), QStringLiteral("T"));
    options.SetPathText(QStringLiteral("export/producer"), QStringLiteral("P"));
    info = ReportExportInfo(options, QStringLiteral("Raumbuch"));
    QCOMPARE(info.Title, QStringLiteral("T"));
    QCOMPARE(info.Creator, QStringLiteral("P"));
  }

  // Title and subject are joined by a blank. Slash and colon each become a blank, so "Objekt:
  // Schule" gives two blanks in a row, and the ends are trimmed. An empty or blank-only result
  // becomes "Auswertung", and a name of dots only becomes "_".
  void fileNames_data()
  {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("name");
    QTest::newRow("title and subject") << "Raumbuch" << "Offerte 7" << "Raumbuch Offerte 7";
    QTest::newRow("slash in title") << "Raumbuch 1/2" << "Haus" << "Raumbuch 1 2 Haus";
    QTest::newRow("colon in subject") << "Raumbuch" << "Objekt: Schule" << "Raumbuch Objekt  Schule";
    QTest::newRow("no subject") << " Raumbuch " << "" << "Raumbuch";
    QTest::newRow("empty") << "" << "" << "Auswertung";
    QTest::newRow("blanks") << "  " << " " << "Auswertung";
    QTest::newRow("dots only") << ".." << "" << "_";
  }
  void fileNames()
  {
    QFETCH(QString, title);
    QFETCH(QString, subject);
    QFETCH(QString, name);
    QCOMPARE(ReportExportFileName(title, subject), name);
  }
};

TRALO_TEST(ReportExport)
#include "tst_ReportExport.moc"
