// RTF written from and read into QTextDocument, judged by unrtf and by
// LibreOffice (our RTF converted to flat ODF and read by Python's XML
// parser; RTF that LibreOffice wrote read by our reader).
#include "TraloTest.h"
#include "tests/fixtures/richtext/OfficeSupport.h"

#include "platform/richtext/rtxRTFReader.h"
#include "platform/richtext/rtxRTFWriter.h"
#include "platform/richtext/rtxStyleSheet.h"
#include "platform/rtl/rtlCodePage.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

// Style names are these brace-wrapped identifiers rather than readable words.
// LibreOfficeReadsOurOutput expects them back unchanged as paragraph style names, so the writer
// must carry them through as they are.
const QString kHeading = QStringLiteral("{8FA477FE-3AE0-45EC-8FF6-A36B2168A2FA}");
const QString kStandard = QStringLiteral("{F5584971-CDC4-4977-8C4A-A13B992C8291}");

using TraloTest::OfficeConvert;

// A sheet with a paragraph and a text style for "Standard" and a heading.
void FillSheet(TRichTextStyleSheet &ASheet)
{
  // Each Add call returns the index of the new style. TextStyle(n) and ParaStyle(n) then edit that
  // style in place, and n is reused for the next one.
  int n = ASheet.AddTextStyle(kStandard);
  ASheet.TextStyle(n).Values.FontName = QStringLiteral("Liberation Serif");
  ASheet.TextStyle(n).Values.Size = 10;
  n = ASheet.AddTextStyle(kHeading);
  ASheet.TextStyle(n).Values.Size = 14;
  ASheet.TextStyle(n).Values.Bold = true;
  // The Standard paragraph style keeps its default values. Only its name is used, so the returned
  // index is not kept.
  ASheet.AddParaStyle(kStandard);
  n = ASheet.AddParaStyle(kHeading);
  ASheet.ParaStyle(n).Values.Alignment = raCenter;
  ASheet.ParaStyle(n).Values.SpaceAfter = 6;
}

// Heading (centred, 14 pt bold), a paragraph with a bold and a red run, a
// tab and a line break, a justified paragraph after a page break, a 2x2
// table and a picture.
void BuildDocument(QTextDocument &ADoc, const TRichTextStyleSheet &ASheet)
{
  // The document default font differs from the sheet's Standard font. RoundTrip expects
  // "Liberation Serif" in every run, and that can only come from the run formats, not from this
  // default.
  ADoc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
  QTextCursor c(&ADoc);
  // setBlockFormat styles the block the new document already has. insertBlock here would leave an
  // empty, unstyled first paragraph in front of the heading.
  c.setBlockFormat(ASheet.BlockFormat(ASheet.FindParaStyle(kHeading)));
  c.insertText(QStringLiteral("Angebot für Grüße"), ASheet.CharFormat(ASheet.FindTextStyle(kHeading)));

  c.insertBlock(ASheet.BlockFormat(ASheet.FindParaStyle(kStandard)));
  QTextCharFormat normal = ASheet.CharFormat(ASheet.FindTextStyle(kStandard));
  c.insertText(QStringLiteral("Preis "), normal);
  QTextCharFormat bold = normal;
  bold.setFontWeight(QFont::Bold);
  c.insertText(QStringLiteral("1'250 €"), bold);
  QTextCharFormat red = normal;
  red.setForeground(QColor(255, 0, 0));
  // One red run holds a tab, a U+2028 line separator, braces and a trailing backslash.
  // EncodeText_data shows that RTF writes these as \tab, \line, \{, \} and \\. RoundTrip expects
  // all of them back inside this single fragment.
  c.insertText(QStringLiteral(" netto\tGődöllő") + QChar(0x2028) + QStringLiteral("{zweite} Zeile\\"), red);

  QTextBlockFormat justified;
  justified.setAlignment(Qt::AlignJustify);
  justified.setLeftMargin(40);
  // The page break before this paragraph comes back as break-before "page" in LibreOffice. The
  // left margin of 40 is read back as LeftIndent 40 in RoundTrip.
  justified.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(justified);
  c.insertText(QStringLiteral("Neue Seite"), normal);

  QTextTableFormat tf;
  tf.setBorder(1);
  // The table goes in after the "Neue Seite" paragraph. Its four cells are the four table lines in
  // LibreOfficeReadsOurOutput's expected output.
  QTextTable *t = c.insertTable(2, 2, tf);
  const char *cells[] = {"Reinigung", "100.00", "Fenster", "25.50"};
  for (int i = 0; i < 4; ++i)
    t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromUtf8(cells[i]), normal);
  // lastCursorPosition is inside the last cell. Moving to the next block leaves the table, so the
  // picture is placed after it and not in a cell.
  c = t->lastCursorPosition();
  c.movePosition(QTextCursor::NextBlock);

  // The image is 20x10 pixels but is shown at 40x20. RoundTrip can therefore tell the displayed
  // width (40) apart from the embedded pixel size (20x10).
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ADoc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo.png")), img);
  QTextImageFormat imf;
  imf.setName(QStringLiteral("logo.png"));
  imf.setWidth(40);
  imf.setHeight(20);
  // LibreOffice reports the displayed width in inches: 40 / 96 = 0.4167, which the script prints
  // as 0.42.
  c.insertImage(imf);
}

// Walks every block in document order, including the blocks inside table cells. The cell texts
// therefore appear as separate entries.
QStringList BlockTexts(const QTextDocument &ADoc)
{
  QStringList r;
  for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
    r << b.text();
  return r;
}

} // namespace

class RTF : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void EncodeText_data()
  {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QByteArray>("Rtf");
    QTest::newRow("ascii") << QStringLiteral("Abc 12") << QByteArray("Abc 12");
    QTest::newRow("escapes") << QStringLiteral("a\\b{c}") << QByteArray("a\\\\b\\{c\\}");
    QTest::newRow("cp1252") << QStringLiteral("Grüße €") << QByteArray("Gr\\'fc\\'dfe \\'80");
    QTest::newRow("outside cp1252") << QStringLiteral("ő") << QByteArray("\\u337?");
    QTest::newRow("negative unit") << QStringLiteral("\uFB01") << QByteArray("\\u-1279?");
    QTest::newRow("surrogates") << QString::fromUtf8("\xF0\x9D\x84\x9E") << QByteArray("\\u-10188?\\u-8930?");
    QTest::newRow("tab, line, nbsp") << (QStringLiteral("a\tb") + QChar(0x2028) + QChar(0x00A0))
                                     << QByteArray("a\\tab b\\line \\~");
  }
  void EncodeText()
  {
    QFETCH(QString, Text);
    QFETCH(QByteArray, Rtf);
    QCOMPARE(TbfwRTFWriter::EncodeText(Text), Rtf);
  }

  // Writes the built document to a sandbox file and reads it back with unrtf's text output.
  void UnrtfReadsOurOutput()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("rtf"), QStringLiteral("unrtf.rtf"));
    QVERIFY(TbfwRTFWriter(&sheet).SaveToFile(doc, file));
    QByteArray out, err;
    // unrtf must exit with 0. Its text output lands in out, and its messages land in err.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), file}, &out, &err), 0);
    // unrtf writes the text in the document's code page.
    const QString text = Cp1252ToUnicode(out);
    // Each fragment is looked up on its own, so the line breaks and spacing unrtf puts between
    // them do not matter. On failure the message shows the whole text.
    for (const char *expected : {"Angebot für Grüße", "Preis 1'250", "netto", "{zweite} Zeile\\", "Neue Seite",
                                 "Reinigung", "25.50"})
      QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
  }

  void LibreOfficeReadsOurOutput()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("lo-ours"));
    const QString file = dir + QStringLiteral("/ours.rtf");
    QVERIFY(TbfwRTFWriter(&sheet).SaveToFile(doc, file));
    QString error;
    const QString fodt = OfficeConvert(file, QStringLiteral("fodt"), dir, error);
    // OfficeConvert returns an empty path when the conversion failed, and error then holds the
    // reason.
    QVERIFY2(!fodt.isEmpty(), qPrintable(error));
    // One line per paragraph: its text, alignment, paragraph style, page
    // break, and its pieces of text with their size and weight; then the
    // width of each picture.
    const char *script = R"PY(
import sys, xml.etree.ElementTree as ET
ns = {'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
      'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
      'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
      'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
      'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
      'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0'}
S, T, FO, D = ('{%s}' % ns[k] for k in ('style', 'text', 'fo', 'draw'))
root = ET.parse(sys.argv[1]).getroot()
styles = {(st.get(S + 'family'), st.get(S + 'name')): st for st in root.iter(S + 'style')}
parent = {c: p for p in root.iter() for c in p}
def chain(family, name, kind, attr):
    seen = set()
    while name and (family, name) not in seen:
        seen.add((family, name))
        st = styles.get((family, name))
        if st is None: return None
        p = st.find('style:' + kind, ns)
        if p is not None and p.get(attr) is not None: return p.get(attr)
        name = st.get(S + 'parent-style-name')
    return None
def named(name):
    st = styles.get(('paragraph', name))
    while st is not None and st.get(S + 'parent-style-name') and st.get(S + 'display-name') is None \
            and name.startswith('P') and name[1:].isdigit():
        name = st.get(S + 'parent-style-name'); st = styles.get(('paragraph', name))
    return st.get(S + 'display-name') or name if st is not None else name
def eff(el, attr):
    e = el
    while e is not None:
        if e.tag == T + 'span':
            v = chain('text', e.get(T + 'style-name'), 'text-properties', FO + attr)
            if v: return v
        if e.tag in (T + 'p', T + 'h'):
            return chain('paragraph', e.get(T + 'style-name'), 'text-properties', FO + attr)
        e = parent.get(e)
def pieces(n, out):
    if n.tag == D + 'frame': return
    if n.text: out.append((n.text, n))
    for c in n:
        if c.tag == T + 'tab': out.append(('\\t', n))
        elif c.tag == T + 'line-break': out.append(('\\n', n))
        else: pieces(c, out)
        if c.tail: out.append((c.tail, n))
for p in root.find('office:body/office:text', ns).iter():
    if p.tag not in (T + 'p', T + 'h'): continue
    out = []; pieces(p, out)
    runs = []
    for text, el in out:
        key = '%s/%s' % (eff(el, 'font-size'), eff(el, 'font-weight') or 'normal')
        if runs and runs[-1][1] == key: runs[-1][0] += text
        else: runs.append([text, key])
    text = ''.join(r[0] for r in runs)
    if text.strip():
        pst = p.get(T + 'style-name')
        align = chain('paragraph', pst, 'paragraph-properties', FO + 'text-align') or 'start'
        brk = chain('paragraph', pst, 'paragraph-properties', FO + 'break-before') or 'auto'
        print('%s|%s|%s|%s|%s' % (text, {'start': 'left'}.get(align, align), named(pst), brk,
                                  ';'.join('%s/%s' % tuple(r) for r in runs)))
    for f in p.iter(D + 'frame'):
        print('frame|%.2f' % float(f.get('{%s}width' % ns['svg']).rstrip('in')))
)PY";
    QByteArray out, err;
    // The script is passed with -c and the flat ODF file becomes sys.argv[1]. A non-zero exit code
    // from Python fails the test.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(script), fodt}, &out,
                                   &err),
             0);
    // Anything on stderr fails the test, even when Python exits with 0.
    QVERIFY2(err.isEmpty(), err.constData());
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    // Only the heading and the first paragraph were built from sheet styles, and they keep those
    // names. The justified paragraph and the table cells have no sheet style and come out under
    // LibreOffice's "Standard". The tab and the line break appear as \t and \n, because that is
    // how the script's pieces function marks them.
    const QStringList expected{
        QStringLiteral("Angebot für Grüße|center|") + kHeading + QStringLiteral("|auto|Angebot für Grüße/14pt/bold"),
        QStringLiteral("Preis 1'250 € netto\\tGődöllő\\n{zweite} Zeile\\|left|") + kStandard +
            QStringLiteral("|auto|Preis /10pt/normal;1'250 €/10pt/bold; netto\\tGődöllő\\n{zweite} Zeile\\/10pt/normal"),
        QStringLiteral("Neue Seite|justify|Standard|page|Neue Seite/10pt/normal"),
        QStringLiteral("Reinigung|left|Standard|auto|Reinigung/10pt/normal"),
        QStringLiteral("100.00|left|Standard|auto|100.00/10pt/normal"),
        QStringLiteral("Fenster|left|Standard|auto|Fenster/10pt/normal"),
        QStringLiteral("25.50|left|Standard|auto|25.50/10pt/normal"),
        // 40 pixels at 96 dpi
        QStringLiteral("frame|0.42"),
    };
    QCOMPARE(lines, expected);
  }

  // Our own writer and reader agree on every property they carry.
  void RoundTrip()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    QTextDocument back;
    TbfwRTFReader reader;
    // Write returns the RTF bytes, and Read parses them into an empty second document.
    QVERIFY(reader.Read(TbfwRTFWriter(&sheet).Write(doc), back));
    // The block lists match, including the cell blocks and the block holding the picture.
    QCOMPARE(BlockTexts(back), BlockTexts(doc));

    const QTextBlock heading = back.begin();
    // The reader must restore both the style name and every paragraph value of the heading style,
    // not just its visible look.
    QCOMPARE(heading.blockFormat().stringProperty(TRichTextStyleSheet::StyleNameProperty), kHeading);
    QCOMPARE(TRichParaValues::FromBlockFormat(heading.blockFormat()),
             sheet.ParaStyle(sheet.FindParaStyle(kHeading)).Values);
    const QTextCharFormat h = heading.begin().fragment().charFormat();
    QCOMPARE(h.stringProperty(TRichTextStyleSheet::StyleNameProperty), kHeading);
    QCOMPARE(TRichTextValues::FromCharFormat(h), sheet.TextStyle(sheet.FindTextStyle(kHeading)).Values);

    const QTextBlock second = heading.next();
    QStringList runs;
    // One entry per fragment in the form "text/font/size/bold/colour", with bold printed as 0 or
    // 1. Colours come from QColor::name(), for example #ff0000 for the red run.
    for (auto it = second.begin(); !it.atEnd(); ++it) {
      const TRichTextValues v = TRichTextValues::FromCharFormat(it.fragment().charFormat());
      runs << QStringLiteral("%1/%2/%3/%4/%5")
                  .arg(it.fragment().text(), v.FontName)
                  .arg(v.Size)
                  .arg(v.Bold)
                  .arg(v.Color.name());
    }
    // The third run keeps its tab and U+2028 inside its own text. This shows that \tab and \line
    // are read back as characters, not as new paragraphs.
    QCOMPARE(runs, (QStringList{QStringLiteral("Preis /Liberation Serif/10/0/#000000"),
                                QStringLiteral("1'250 €/Liberation Serif/10/1/#000000"),
                                QStringLiteral(" netto\tGődöllő") + QChar(0x2028) +
                                    QStringLiteral("{zweite} Zeile\\/Liberation Serif/10/0/#ff0000")}));

    const QTextBlock third = second.next();
    // The page break policy is a set of flags, so only the AlwaysBefore bit is tested.
    QVERIFY(third.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(TRichParaValues::FromBlockFormat(third.blockFormat()).Alignment, raJustify);
    QCOMPARE(TRichParaValues::FromBlockFormat(third.blockFormat()).LeftIndent, 40);

    // The scan keeps the first table it meets and the last image fragment in the whole document.
    QTextTable *table = nullptr;
    QTextImageFormat image;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next()) {
      // currentTable() returns null for blocks outside a table, so table stays null until the
      // first cell block is reached.
      if (!table)
        table = QTextCursor(b).currentTable();
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
          image = it.fragment().charFormat().toImageFormat();
    }
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("25.50"));
    QVERIFY(image.isValid());
    QCOMPARE(image.width(), 40.0);
    // The resource registered under the image's name must have the original 20x10 pixels. This
    // means the pixel data travelled through the RTF, not just the 40x20 display size.
    QCOMPARE(back.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size(), QSize(20, 10));
  }

  // A cell spanning two columns and one spanning two rows come back as
  // spans.
  void RoundTripSpans()
  {
    // The table is built without a style sheet. Writer and reader below are also
    // default-constructed.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable *t = c.insertTable(3, 3);
    // Row 0 joins columns 0 and 1. The next line joins rows 1 and 2 in column 2. Cell (2,1) stays
    // a plain cell.
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(1, 2, 2, 1);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("breit"));
    t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("hoch"));
    t->cellAt(2, 1).firstCursorPosition().insertText(QStringLiteral("unten"));
    QTextDocument back;
    QVERIFY(TbfwRTFReader().Read(TbfwRTFWriter().Write(doc), back));
    QTextTable *b = nullptr;
    // The loop stops at the first block that belongs to a table.
    for (QTextBlock k = back.begin(); k.isValid() && !b; k = k.next())
      b = QTextCursor(k).currentTable();
    QVERIFY(b);
    QCOMPARE(b->rows(), 3);
    QCOMPARE(b->columns(), 3);
    QCOMPARE(b->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(b->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("breit"));
    // The reader must rebuild the vertical merge as a row span of 2, with the text of the top
    // cell.
    QCOMPARE(b->cellAt(1, 2).rowSpan(), 2);
    QCOMPARE(b->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("hoch"));
    QCOMPARE(b->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("unten"));
  }

  void ReaderSkipsWhatItDoesNotKnow_data()
  {
    QTest::addColumn<QByteArray>("Rtf");
    QTest::addColumn<QString>("Text");
    QTest::newRow("unknown starred group")
        << QByteArray("{\\rtf1{\\*\\unknown {nested} text}Hallo{\\*\\generator x;}}") << QStringLiteral("Hallo");
    QTest::newRow("info and header")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\header Kopf\\par}Hallo}") << QStringLiteral("Hallo");
    QTest::newRow("uc2 fallback") << QByteArray("{\\rtf1\\uc2 a\\u337\\'3f\\'3fb}") << QStringLiteral("a\u0151b");
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0 \\u8364 x}") << QStringLiteral("\u20acx");
    QTest::newRow("unicode in group keeps uc")
        << QByteArray("{\\rtf1\\uc1{\\u-1279?}z}") << QStringLiteral("\uFB01z");
    QTest::newRow("field result") << QByteArray("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} Seiten}")
                                  << QStringLiteral("7 Seiten");
    QTest::newRow("binary data skipped") << QByteArray("{\\rtf1{\\*\\blob\\bin3 }}}}x}") << QStringLiteral("x");
    QTest::newRow("bin beyond the end") << QByteArray("{\\rtf1 a{\\pict\\bin99999 xy") << QStringLiteral("a");
    QTest::newRow("special characters")
        << QByteArray("{\\rtf1 a\\~b\\emdash c\\ldblquote d\\rdblquote\\{\\}\\\\}")
        << QStringLiteral("a\u00a0b\u2014c\u201cd\u201d{}\\");
    // The raw byte \xe4 outside any escape is read as the cp1252 character ä, just like the \'
    // escapes before it.
    QTest::newRow("cp1252 bytes") << QByteArray("{\\rtf1\\ansi Gr\\'fc\\'dfe \\'80 \xe4}") << QStringLiteral("Grüße € ä");
  }
  void ReaderSkipsWhatItDoesNotKnow()
  {
    QFETCH(QByteArray, Rtf);
    QFETCH(QString, Text);
    QTextDocument doc;
    QVERIFY(TbfwRTFReader().Read(Rtf, doc));
    // The text of every block is joined with newlines, so the field result and "Seiten" must end
    // up in one paragraph.
    QCOMPARE(BlockTexts(doc).join(QLatin1Char('\n')), Text);
  }

  void ReaderRefusesOtherData()
  {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("bleibt"));
    TbfwRTFReader r;
    // HTML is not taken as RTF. Read returns false, gives a reason, and leaves the document's old
    // text as it was.
    QVERIFY(!r.Read(QByteArray("<html>kein RTF</html>"), doc));
    QVERIFY(!r.LastError().isEmpty());
    QCOMPARE(doc.toPlainText(), QStringLiteral("bleibt"));
  }

  // RTF that LibreOffice writes: table cells and text outside the code page.
  void ReadsLibreOfficeOutput()
  {
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("lo-theirs"));
    // QFile::copy does not overwrite an existing file, so a copy left from an earlier run is
    // removed first.
    QFile::remove(dir + QStringLiteral("/table.fodt"));
    QVERIFY(QFile::copy(TraloTest::Fixture(QStringLiteral("richtext/table.fodt")), dir + QStringLiteral("/table.fodt")));
    QString error;
    const QString rtf = OfficeConvert(dir + QStringLiteral("/table.fodt"), QStringLiteral("rtf"), dir, error);
    QVERIFY2(!rtf.isEmpty(), qPrintable(error));
    QTextDocument doc;
    TbfwRTFReader reader;
    // The file that LibreOffice wrote is read straight from disk with LoadFromFile.
    QVERIFY(reader.LoadFromFile(rtf, doc));
    const QTextBlock first = doc.begin();
    QCOMPARE(first.text(), QStringLiteral("Offerte für Gődöllő: 1'250 €"));
    QCOMPARE(TRichParaValues::FromBlockFormat(first.blockFormat()).Alignment, raCenter);
    QStringList bold;
    // Collects every fragment of the first paragraph whose weight is at least Bold. Exactly one
    // such fragment, "1'250 €", is allowed.
    for (auto it = first.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
        bold << it.fragment().text();
    QCOMPARE(bold, QStringList{QStringLiteral("1'250 €")});
    QTextTable *table = nullptr;
    for (QTextBlock b = doc.begin(); b.isValid() && !table; b = b.next())
      table = QTextCursor(b).currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    QStringList cells;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        cells << table->cellAt(r, c).firstCursorPosition().block().text();
    // Cells are listed row by row: (0,0), (0,1), (1,0), (1,1).
    QCOMPARE(cells, (QStringList{QStringLiteral("Reinigung"), QStringLiteral("100 €"), QStringLiteral("Fenster ő"),
                                 QStringLiteral("25.50 €")}));
    // "Ende" must appear somewhere, which shows that the reader went on past the table.
    QVERIFY(doc.toPlainText().contains(QStringLiteral("Ende")));
  }
};

TRALO_TEST(RTF)
#include "tst_RTF.moc"
