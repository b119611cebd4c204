// The stored form of rich-text documents: saved, loaded and saved again to
// the same bytes, read by Python's XML parser, and refusing what it cannot
// read without touching the document on screen.
#include "TraloTest.h"
#include "tests/fixtures/richtext/OfficeSupport.h"

#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/richtext/rtxStyleSheet.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

const QString kStandard = QStringLiteral("{F5584971-CDC4-4977-8C4A-A13B992C8291}");
const QString kHeading = QStringLiteral("{8FA477FE-3AE0-45EC-8FF6-A36B2168A2FA}");

// HTML with ADepth tables, each in the one cell of the one before.
QByteArray NestedHtmlTables(int ADepth)
{
  // Example: ADepth 2 gives two opening "<table><tr><td>" sequences, then "A", then two closing
  // ones, all wrapped in html and body.
  QByteArray Html = "<html><body>";
  for (int I = 0; I < ADepth; ++I)
    Html += "<table><tr><td>";
  Html += "A";
  for (int I = 0; I < ADepth; ++I)
    Html += "</td></tr></table>";
  return Html + "</body></html>";
}

void FillSheet(TRichTextStyleSheet &ASheet)
{
  // Standard is added first, so its index is 0. The heading's BaseStyleNo = 0 below relies on
  // that.
  int n = ASheet.AddTextStyle(kStandard);
  ASheet.TextStyle(n).Values.FontName = QStringLiteral("Liberation Serif");
  ASheet.TextStyle(n).Values.Size = 11;
  n = ASheet.AddTextStyle(kHeading);
  ASheet.TextStyle(n).BaseStyleNo = 0;
  ASheet.TextStyle(n).Values.Size = 16;
  ASheet.TextStyle(n).Values.Bold = true;
  // Only size and bold are marked as the heading's own properties. Other values such as the font
  // name come from its base, and StoredStylesKeepTheLookWithoutTheSheet expects "Liberation Serif"
  // on the heading.
  ASheet.TextStyle(n).ModifiedProperties = rtfSize | rtfBold;
  // Called after the base and the own properties are set, so the derived heading takes its
  // remaining values from Standard.
  ASheet.UpdateDerivedStyles();
  ASheet.AddParaStyle(kStandard);
  n = ASheet.AddParaStyle(kHeading);
  ASheet.ParaStyle(n).Values.Alignment = raCenter;
}

// The sheet the mid-size quote fixture was made with: FillSheet's styles
// and a third one based on "Standard"; the heading has space after.
void FillQuoteSheet(TRichTextStyleSheet &ASheet)
{
  // The .saved fixture bytes depend on this exact sheet. Any change here changes what
  // MidSizeQuoteReadsAsBefore must compare against.
  FillSheet(ASheet);
  const QString note = QStringLiteral("{2B1C9D7E-0A41-4C55-9E0B-6D3F8E2A7C10}");
  int n = ASheet.AddTextStyle(note);
  ASheet.TextStyle(n).BaseStyleNo = 0;
  ASheet.TextStyle(n).Values.Italic = true;
  ASheet.TextStyle(n).Values.Color = QColor(0x40, 0x40, 0x90);
  ASheet.TextStyle(n).ModifiedProperties = rtfItalic | rtfColor;
  ASheet.UpdateDerivedStyles();
  // The heading's paragraph style, created by FillSheet, gets its space after only here, for the
  // quote fixture.
  ASheet.ParaStyle(ASheet.FindParaStyle(kHeading)).Values.SpaceAfter = 6;
  n = ASheet.AddParaStyle(note);
  ASheet.ParaStyle(n).Values.LeftIndent = 30;
  ASheet.ParaStyle(n).Values.Alignment = raJustify;
}

// Turns a Standard character format into a field: an object type, a data list and the text shown
// for it. It is inserted with U+FFFC as its single character.
QTextCharFormat Field(const TRichTextStyleSheet &ASheet, const QStringList &AData, const QString &ADisplay)
{
  QTextCharFormat f = ASheet.CharFormat(ASheet.FindTextStyle(kStandard));
  f.setObjectType(RichTextField::ObjectType);
  f.setProperty(RichTextField::DataProperty, AData);
  f.setProperty(RichTextField::DisplayTextProperty, ADisplay);
  return f;
}

// Encodes a 12x8 image as PNG bytes in memory. The bytes are stored as an image resource, which
// the Python check reports as type "png".
QByteArray Png()
{
  QImage img(12, 8, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return data;
}

// A heading, a paragraph with own bold, a line break, a tab and two fields
// in a row, a page break, a table with a merged cell holding a field, a
// picture, text outside Latin-1.
void BuildDocument(QTextDocument &ADoc, const TRichTextStyleSheet &ASheet)
{
  QTextCursor c(&ADoc);
  c.setBlockFormat(ASheet.BlockFormat(ASheet.FindParaStyle(kHeading)));
  c.insertText(QStringLiteral("Angebot"), ASheet.CharFormat(ASheet.FindTextStyle(kHeading)));
  c.insertBlock(ASheet.BlockFormat(ASheet.FindParaStyle(kStandard)));
  const QTextCharFormat normal = ASheet.CharFormat(ASheet.FindTextStyle(kStandard));
  c.insertText(QStringLiteral("Preis "), normal);
  QTextCharFormat bold = normal;
  bold.setFontWeight(QFont::Bold);
  // Marks bold as the run's own property rather than a value taken from its style.
  bold.setProperty(TRichTextStyleSheet::OwnPropertiesProperty, int(rtfBold));
  c.insertText(QStringLiteral("1'250 € ő"), bold);
  // The tab and the XML special characters "<&>" must survive in the run text. The Python check
  // shows the stored run text as "\tnetto<&>" with no U+2028 between the two parts.
  c.insertText(QStringLiteral("\tnetto") + QChar(QChar::LineSeparator) + QStringLiteral("<&>"), normal);
  const QTextCharFormat f1 = Field(ASheet, {QStringLiteral("0={C555220E-D292-4C01-9CEB-345694765D75}"),
                                            QStringLiteral("2=dd/mm/yyyy")},
                                   QStringLiteral("{Date}"));
  // Two identical fields in a row can merge into one fragment of length 2. CountFields therefore
  // counts characters, not fragments.
  c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f1);
  c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), f1);
  QTextBlockFormat brk = ASheet.BlockFormat(ASheet.FindParaStyle(kStandard));
  brk.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  brk.setLeftMargin(40);
  // The left indent of 40 is marked as this paragraph's own property, apart from its style.
  brk.setProperty(TRichTextStyleSheet::OwnPropertiesProperty, int(rtpLeftIndent));
  c.insertBlock(brk);
  c.insertText(QStringLiteral("Neue Seite"), normal);
  QTextTableFormat tf;
  tf.setBorder(1);
  // Column widths of 60 % and 40 % for the two columns.
  tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 60),
                                QTextLength(QTextLength::PercentageLength, 40)});
  QTextTable *t = c.insertTable(3, 2, tf);
  // Row 0 spans both columns. The Python check reads this back as colspan 2 on the first stored
  // cell.
  t->mergeCells(0, 0, 1, 2);
  t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Kopf"), normal);
  QTextCursor cc = t->cellAt(1, 0).firstCursorPosition();
  cc.insertText(QString(QChar(QChar::ObjectReplacementCharacter)),
                Field(ASheet, {QStringLiteral("0={A94D767C-F920-4F3A-9751-4287DA20105B}")}, QStringLiteral("{App}")));
  t->cellAt(2, 1).firstCursorPosition().insertText(QStringLiteral("25.50"), normal);
  // Leaves the table so that the picture lands after it.
  c = t->lastCursorPosition();
  c.movePosition(QTextCursor::NextBlock);
  ADoc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), Png());
  QTextImageFormat imf;
  imf.setName(QStringLiteral("logo"));
  imf.setWidth(24);
  imf.setHeight(16);
  c.insertImage(imf);
}

// Python's XML parser run on AFile with AScript; its output, or empty with a
// warning when it failed.
QString RunPython(const char *AScript, const QString &AFile)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(AScript), AFile},
                                       &out, &err);
  if (rc != 0 || !err.isEmpty()) {
    qWarning("python3 failed (%d): %s", rc, err.constData());
    return QString();
  }
  return QString::fromUtf8(out);
}

// Adds up fragment lengths, not fragment counts. In BuildDocument the two adjacent fields plus the
// one in the table give 3.
int CountFields(const QTextDocument &ADoc)
{
  int n = 0;
  for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (RichTextField::IsField(it.fragment().charFormat()))
        n += it.fragment().length();
  return n;
}

} // namespace

class RichTextFormat : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void SaveLoadSaveGivesTheSameBytes()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    // The document is saved, loaded into a fresh document with the same sheet, and saved again.
    // The second save must equal the first byte for byte.
    const QByteArray first = TRichTextDocumentFormat::Save(doc, &sheet);
    QTextDocument again;
    TRichTextDocumentFormat f;
    QVERIFY2(f.Load(first, again, &sheet), qPrintable(f.LastError()));
    QCOMPARE(TRichTextDocumentFormat::Save(again, &sheet), first);
    QCOMPARE(again.toPlainText(), doc.toPlainText());
    QCOMPARE(CountFields(again), 3);
    QCOMPARE(again.blockCount(), doc.blockCount());
  }

  // A quote of twelve sections (styles, own run and paragraph properties,
  // fields, pictures, page breaks, tables with spans and a nested table; in
  // RTF also a vertical merge and cells without a definition) read the way
  // the readers read it before they were made faster: the same document
  // saved again, byte for byte, and the same plain text. A short RTF adds
  // what quotes rarely hold: broken and foreign pictures before good ones,
  // skipped destinations, odd \' escapes, \uc fallbacks, a last paragraph
  // without \par.
  void MidSizeQuoteReadsAsBefore_data()
  {
    // Each Input has two sibling fixtures: Input.saved holds the expected saved bytes and
    // Input.txt the expected plain text. The RTF rows load without a sheet even though one is
    // filled.
    QTest::addColumn<QString>("Input");
    QTest::addColumn<bool>("WithSheet");
    QTest::newRow("stored form") << QStringLiteral("richtext/quote-midsize.xml") << true;
    QTest::newRow("RTF") << QStringLiteral("richtext/quote-midsize.rtf") << false;
    QTest::newRow("RTF edge cases") << QStringLiteral("richtext/edge-cases.rtf") << false;
  }

  void MidSizeQuoteReadsAsBefore()
  {
    QFETCH(QString, Input);
    QFETCH(bool, WithSheet);
    const QByteArray data = TraloTest::ReadFile(TraloTest::Fixture(Input));
    const QByteArray saved = TraloTest::ReadFile(TraloTest::Fixture(Input + QStringLiteral(".saved")));
    const QByteArray text = TraloTest::ReadFile(TraloTest::Fixture(Input + QStringLiteral(".txt")));
    QVERIFY(!data.isEmpty() && !saved.isEmpty() && !text.isEmpty());
    TRichTextStyleSheet sheet;
    FillQuoteSheet(sheet);
    QTextDocument doc;
    TRichTextDocumentFormat f;
    // Runs that carry no style name are given this style on load.
    f.DefaultStyleName = kStandard;
    QVERIFY2(f.Load(data, doc, WithSheet ? &sheet : nullptr), qPrintable(f.LastError()));
    QCOMPARE(doc.toPlainText(), QString::fromUtf8(text));
    // The saved form must equal the stored .saved fixture exactly, so any change to how the
    // document is saved or read shows up here.
    QCOMPARE(TRichTextDocumentFormat::Save(doc, WithSheet ? &sheet : nullptr), saved);
  }

  void StoredStylesKeepTheLookWithoutTheSheet()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    const QByteArray bytes = TRichTextDocumentFormat::Save(doc, &sheet);
    QTextDocument again;
    TRichTextStyleSheet empty;
    TRichTextDocumentFormat f;
    // The loading sheet starts empty. Loading must add both styles to it from the stored data and
    // link the heading to Standard as its base.
    QVERIFY(f.Load(bytes, again, &empty));
    // The heading's run has the stored look; the sheet learnt both styles.
    const QTextCharFormat head = again.begin().begin().fragment().charFormat();
    QCOMPARE(head.fontPointSize(), 16.0);
    QCOMPARE(head.fontWeight(), int(QFont::Bold));
    QCOMPARE(head.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    QCOMPARE(again.begin().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QVERIFY(empty.FindTextStyle(kHeading) >= 0);
    QCOMPARE(empty.TextStyle(empty.FindTextStyle(kHeading)).BaseStyleNo, empty.FindTextStyle(kStandard));
    // Without any sheet as well.
    QTextDocument third;
    // Even with no sheet at all, the stored style data still gives the heading run its 16 pt size.
    QVERIFY(f.Load(bytes, third, nullptr));
    QCOMPARE(third.begin().begin().fragment().charFormat().fontPointSize(), 16.0);
  }

  void DataListsRoundTrip_data()
  {
    QTest::addColumn<QStringList>("Data");
    QTest::newRow("plain") << QStringList{QStringLiteral("0={A94D767C-F920-4F3A-9751-4287DA20105B}")};
    // These data items hold blanks, commas, both kinds of quote and XML special characters. Each
    // must come back as the same list of items, with nothing split or merged.
    QTest::newRow("blanks") << QStringList{QStringLiteral("2=dd mm yyyy"), QStringLiteral("10=zwei Worte")};
    QTest::newRow("commas") << QStringList{QStringLiteral("2=#,0.00"), QStringLiteral("10=a,b")};
    QTest::newRow("quotes") << QStringList{QStringLiteral("10=er sagte \"ja\""), QStringLiteral("11='x'")};
    QTest::newRow("xml") << QStringList{QStringLiteral("10=<a & b>")};
  }
  void DataListsRoundTrip()
  {
    QFETCH(QStringList, Data);
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), Field(sheet, Data, QStringLiteral("{x}")));
    QTextDocument again;
    TRichTextDocumentFormat f;
    QVERIFY(f.Load(TRichTextDocumentFormat::Save(doc, &sheet), again, &sheet));
    const QTextCharFormat cf = again.begin().begin().fragment().charFormat();
    QVERIFY(RichTextField::IsField(cf));
    QCOMPARE(RichTextField::Data(cf), Data);
    QCOMPARE(cf.stringProperty(RichTextField::DisplayTextProperty), QStringLiteral("{x}"));
  }

  // The Python script reads the saved file. The style count of 4 matches FillSheet's two text and
  // two paragraph styles. The runs of the second paragraph are joined with "|". The table line
  // prints rows, columns and the first cell's colspan, giving "3 2 2".
  void PythonParsesOurOutput()
  {
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    BuildDocument(doc, sheet);
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("rtx"), QStringLiteral("doc.xml"));
    QVERIFY(TraloTest::WriteFile(file, TRichTextDocumentFormat::Save(doc, &sheet)));
    const char *script = R"PY(
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
print(r.tag, r.get('version'))
print(len(r.findall('styles/style')))
body = r.find('body')
print('|'.join(''.join(x.itertext()) for x in body.findall('p')[1].findall('r')))
print(len(body.findall('.//field')))
t = body.find('table')
print(t.get('rows'), t.get('cols'), t.find('row/cell').get('colspan'))
print(next(body.iter('img')).get('type'))
)PY";
    QCOMPARE(RunPython(script, file).trimmed().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("richtext 1"), QStringLiteral("4"),
                          QStringLiteral("Preis |1'250 € ő|\tnetto<&>"), QStringLiteral("3"),
                          QStringLiteral("3 2 2"), QStringLiteral("png")}));
  }

  // A character XML cannot carry becomes a blank in runs and in field
  // texts; the rest stays, and Python's parser reads the document.
  void TextsXMLCannotCarry_data()
  {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected");
    // The vertical tab, U+0001, a lone surrogate and U+FFFF each become a single blank. A correct
    // surrogate pair such as the emoji is kept.
    QTest::newRow("vertical tab") << QStringLiteral("Zeile\vzwei") << QStringLiteral("Zeile zwei");
    QTest::newRow("U+0001") << (QStringLiteral("a") + QChar(0x01) + QStringLiteral("b")) << QStringLiteral("a b");
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                    << QStringLiteral("a b");
    QTest::newRow("U+FFFF") << (QStringLiteral("a") + QChar(0xFFFF)) << QStringLiteral("a ");
    QTest::newRow("umlauts, euro, emoji stay") << QStringLiteral("ü ß € 😀") << QStringLiteral("ü ß € 😀");
  }
  void TextsXMLCannotCarry()
  {
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    TRichTextStyleSheet sheet;
    FillSheet(sheet);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(Text, sheet.CharFormat(sheet.FindTextStyle(kStandard)));
    c.insertText(QString(QChar(QChar::ObjectReplacementCharacter)),
                 Field(sheet, {QStringLiteral("10=") + Text}, Text));
    const QByteArray bytes = TRichTextDocumentFormat::Save(doc, &sheet);
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("rtx"), QStringLiteral("chars.xml"));
    QVERIFY(TraloTest::WriteFile(file, bytes));
    const char *script = R"PY(
import json, sys, xml.etree.ElementTree as ET
p = ET.parse(sys.argv[1]).getroot().find('body/p')
print(json.dumps([''.join(p.find('r').itertext()), p.find('field').get('display')]))
)PY";
    // Python prints the run text and the display text as JSON, so blanks and non-ASCII characters
    // come through unambiguously.
    QCOMPARE(QJsonDocument::fromJson(RunPython(script, file).toUtf8()).toVariant().toStringList(),
             (QStringList{Expected, Expected}));

    QTextDocument again;
    TRichTextDocumentFormat f;
    QVERIFY2(f.Load(bytes, again, &sheet), qPrintable(f.LastError()));
    // The first fragment is the text run. The next one is the field.
    auto it = again.begin().begin();
    QCOMPARE(it.fragment().text(), Expected);
    ++it;
    const QTextCharFormat cf = it.fragment().charFormat();
    QVERIFY(RichTextField::IsField(cf));
    QCOMPARE(RichTextField::Data(cf), QStringList{QStringLiteral("10=") + Expected});
    QCOMPARE(cf.stringProperty(RichTextField::DisplayTextProperty), Expected);
  }

  void EmptyDataIsAnEmptyDocument_data()
  {
    QTest::addColumn<QByteArray>("Data");
    QTest::newRow("null") << QByteArray();
    QTest::newRow("blanks") << QByteArray(" \r\n");
  }
  void EmptyDataIsAnEmptyDocument()
  {
    QFETCH(QByteArray, Data);
    QTextDocument doc;
    // Old content is set first to show that a successful load of empty or blank data replaces it.
    doc.setPlainText(QStringLiteral("alt"));
    TRichTextDocumentFormat f;
    QVERIFY(f.Load(Data, doc));
    QVERIFY(doc.isEmpty());
  }

  void UnreadableDataFails_data()
  {
    QTest::addColumn<QByteArray>("Data");
    QTest::addColumn<QString>("Reason");
    QByteArray random(4096, '\0');
    // A fixed seed gives the same 4096 bytes on every run.
    QRandomGenerator gen(36);
    for (char &ch : random)
      ch = char(gen.bounded(256));
    random[0] = '\x01';
    QTest::newRow("random bytes") << random << QStringLiteral("unbekanntes Format");
    QTest::newRow("rvf-like text") << QByteArray("-8 1 3\r\n0 1 0 0 0 0\r\nText\r\n")
                                   << QStringLiteral("unbekanntes Format");
    QTest::newRow("broken xml") << QByteArray("<?xml version=\"1.0\"?><richtext version=\"1\"><body><p>")
                                << QStringLiteral("beschädigt");
    QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE richtext [<!ENTITY a \"aaaa\">]>"
                                       "<richtext version=\"1\"><body><p><r>&a;</r></p></body></richtext>")
                         << QStringLiteral("DTD");
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><repository/>")
                               << QStringLiteral("unbekanntes Format");
    QByteArray big("<richtext version=\"1\"><body><p><r>");
    // The header plus MaxSize bytes of text is larger than MaxSize, so the size limit is what
    // rejects it.
    big += QByteArray(TRichTextDocumentFormat::MaxSize, 'x');
    QTest::newRow("oversize") << big << QStringLiteral("64 MB");
    // HTML that Qt would build into more tables in tables than a stored
    // document may hold: saved, no reader would take it again.
    QTest::newRow("html, 17 tables in tables") << NestedHtmlTables(17) << QStringLiteral("zu gross");
  }
  void UnreadableDataFails()
  {
    QFETCH(QByteArray, Data);
    QFETCH(QString, Reason);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("bleibt"));
    TRichTextDocumentFormat f;
    QVERIFY(!f.Load(Data, doc));
    QVERIFY2(f.LastError().contains(Reason), qPrintable(f.LastError()));
    // A failed load must leave the document exactly as it was.
    QCOMPARE(doc.toPlainText(), QStringLiteral("bleibt"));
  }

  void UnknownElementsAndAttributesAreSkipped()
  {
    // A newer version number, unknown attributes, the unknown <future> element and <shape> are all
    // skipped. Inside the run, <sparkle> and its text are dropped, but the "B" after it is kept,
    // giving "AB" then "C".
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<richtext version=\"2\" extra=\"1\"><future><p><r>nein</r></p></future>"
                           "<body><p colour=\"x\"><r glow=\"1\">A<sparkle>nein</sparkle>B</r><shape/></p>"
                           "<p><r>C</r></p></body></richtext>";
    QTextDocument doc;
    TRichTextDocumentFormat f;
    f.DefaultStyleName = kStandard;
    QVERIFY2(f.Load(xml, doc), qPrintable(f.LastError()));
    QCOMPARE(doc.toPlainText(), QStringLiteral("AB\nC"));
    // A run without a style is "Standard".
    QCOMPARE(doc.begin().begin().fragment().charFormat().stringProperty(TRichTextStyleSheet::StyleNameProperty),
             kStandard);
  }

  void OtherFormatsAreDetected_data()
  {
    QTest::addColumn<QByteArray>("Data");
    QTest::addColumn<QString>("Text");
    QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi Hallo\\par Welt}") << QStringLiteral("Hallo\nWelt");
    // The img becomes a U+FFFC picture character. It has no image data, so the save below drops
    // it.
    QTest::newRow("html") << QByteArray("<html><body><p>Hallo</p><p><img src=\"/etc/passwd\">Welt</p></body></html>")
                          << QStringLiteral("Hallo\n") + QChar(QChar::ObjectReplacementCharacter) +
                                 QStringLiteral("Welt");
    // Sixteen nested tables are the deepest accepted. Each level adds one empty line before and
    // one after the "A".
    QTest::newRow("html, 16 tables in tables") << NestedHtmlTables(16) << QString(16, QLatin1Char('\n')) + QLatin1Char('A') + QString(16, QLatin1Char('\n'));
  }
  void OtherFormatsAreDetected()
  {
    QFETCH(QByteArray, Data);
    QFETCH(QString, Text);
    QTextDocument doc;
    TRichTextDocumentFormat f;
    QVERIFY2(f.Load(Data, doc), qPrintable(f.LastError()));
    QCOMPARE(doc.toPlainText(), Text);
    // What was read is saved in our form and read again; a picture without
    // data has nothing to be saved.
    QTextDocument back;
    QVERIFY2(f.Load(TRichTextDocumentFormat::Save(doc, nullptr), back), qPrintable(f.LastError()));
    // The expected text drops the picture character, because a picture without data is not saved.
    QCOMPARE(back.toPlainText(), QString(Text).remove(QChar(QChar::ObjectReplacementCharacter)));
  }

  void ReadsRtfThatLibreOfficeWrote()
  {
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("rtx-lo"));
    // QFile::copy does not overwrite, so a copy left from an earlier run is removed first.
    QFile::remove(dir + QStringLiteral("/table.fodt"));
    QVERIFY(QFile::copy(TraloTest::Fixture(QStringLiteral("richtext/table.fodt")), dir + QStringLiteral("/table.fodt")));
    QString error;
    const QString rtf = TraloTest::OfficeConvert(dir + QStringLiteral("/table.fodt"), QStringLiteral("rtf"), dir, error);
    QVERIFY2(!rtf.isEmpty(), qPrintable(error));
    QTextDocument doc;
    TRichTextDocumentFormat f;
    // The RTF is handed over as bytes to the same Load used for the stored form, so the format is
    // recognised from the content.
    QVERIFY2(f.Load(TraloTest::ReadFile(rtf), doc), qPrintable(f.LastError()));
    QVERIFY(!doc.toPlainText().trimmed().isEmpty());
    // And our form of it loads back to the same text.
    QTextDocument again;
    QVERIFY(f.Load(TRichTextDocumentFormat::Save(doc, nullptr), again));
    QCOMPARE(again.toPlainText(), doc.toPlainText());
  }
};

TRALO_TEST(RichTextFormat)
#include "tst_RichTextFormat.moc"
