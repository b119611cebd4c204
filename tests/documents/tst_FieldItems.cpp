// Field items: their display names and values, and quote documents whose
// fields are resolved into RTF that unrtf and LibreOffice read (as text,
// as flat ODF for Python's XML parser, and as PDF for poppler).
#include "TraloTest.h"
#include "tests/fixtures/richtext/OfficeSupport.h"

#include "documents/ubfwRVFunctionItemInfo.h"
#include "documents/ubfwTextStyles.h"
#include "documents/ubfwVarFuncDocumentInfo.h"
#include "documents/ubfwVarFuncSystem.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwDebug.h"
#include "platform/richtext/rtxDocumentFormat.h"
#include "platform/richtext/rtxFieldObject.h"
#include "platform/richtext/rtxRTFReader.h"
#include "platform/rtl/rtlCodePage.h"
#include "platform/rtl/rtlGuid.h"

#include <QDate>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Category under which the four test functions are registered in RegisterTestFunctions.
const QUuid kTestCategory(QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-000000000000}"));
// Ids of the test functions, compared as strings in TestValues; kUnknown is registered nowhere, so
// an item naming it cannot resolve.
const QString kThreeLines = QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-000000000001}");
const QString kAmount = QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-000000000002}");
const QString kEcho = QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-000000000003}");
const QString kRaises = QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-000000000004}");
const QString kUnknown = QStringLiteral("{0D7F3C4E-1111-4A2B-9C3D-0000000000FF}");

// One provider serves all four test functions and picks its value by the sender's id. The base
// HandleGetValue runs first, then the value is overwritten for known ids, and ProcessOptionen
// applies the option bits last. For example, Echo with options 2 turns "Wert abc" into "WERT ABC".
// kRaises throws before ProcessOptionen, which lets the tests see how an item handles a failing
// provider.
void TestValues(TbfwCustomVarFunction *ASender, const QString &AFormat, int AOptions, const TStringList &AParams,
                QVariant &AValue)
{
  TbfwVarFunctionsCallHandler::HandleGetValue(ASender, AFormat, AOptions, AParams, AValue);
  const QString id = GUIDToString(ASender->ID);
  // The three-line value mixes "\r\n" and "\n" so both line ends are exercised; ResolvedTexts
  // expects each to become a line separator inside one block.
  if (id == kThreeLines)
    AValue = QStringLiteral("Zeile 1\r\nZeile 2\nZeile 3");
  else if (id == kAmount)
    AValue = 1234.5;
  else if (id == kEcho)
    AValue = QString(QStringLiteral("Wert ") + AParams.Values(VarFuncParamName()));
  else if (id == kRaises)
    throw Exception(QStringLiteral("Kein Wert"));
  TbfwVarFunctionsCallHandler::ProcessOptionen(AValue, AOptions);
}

// Registers the system and document-info functions, then the test functions. The Find guard
// returns early once the test functions exist, so a second call does not add them again.
void RegisterTestFunctions()
{
  TbfwVarFunctions *r = bfwVarFunctions();
  RegisterSystemVarFunctions(r);
  RegisterDocumentInfoVarFunctions(r);
  if (r->Find(StringToGUID(kThreeLines)) >= 0)
    return;
  r->Categories().Add(kTestCategory, QStringLiteral("Test"));
  r->Add(kTestCategory, StringToGUID(kThreeLines), vftFunction, vftString, QStringLiteral("Drei Zeilen"), QString(),
         &TestValues);
  r->Add(kTestCategory, StringToGUID(kAmount), vftFunction, vftFloat, QStringLiteral("Betrag"), QString(),
         &TestValues);
  TbfwVarFunction *echo = r->Add(kTestCategory, StringToGUID(kEcho), vftFunction, vftString,
                                 QStringLiteral("Echo"), QString(), &TestValues);
  // Echo's single string parameter is the one the items fill from their "10=" line, shown in
  // quotes in the display name.
  echo->Parameters.Add(QUuid::createUuid(), vftString, QStringLiteral("Text"), QString());
  r->Add(kTestCategory, StringToGUID(kRaises), vftFunction, vftString, QStringLiteral("Fehler"), QString(),
         &TestValues);
}

// Builds one "index=value" line of an item's data. For example, Line("0", kEcho) gives "0="
// followed by the id. In the rows below, 0 holds the function id, 2 the format, 3 the options and
// 10 the first parameter.
QString Line(const QString &A, const QString &B) { return A + QLatin1Char('=') + B; }

// Collects one string per block in document order, so a multi-line value that stays in one block
// shows up as one entry.
QStringList BlockTexts(const QTextDocument &ADoc)
{
  QStringList r;
  for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
    r << b.text();
  return r;
}

// Reads the fixture afresh on each call, so no test sees bytes changed by another.
QByteArray Fixture() { return TraloTest::ReadFile(TraloTest::Fixture(QStringLiteral("richtext/quote-fields.xml"))); }

// Returns the name that initTestCase sets, which the Application field resolves to.
QString AppName() { return bfwApplication().Info().Name; }

// Expected block texts of the resolved fixture. The three address lines stay in one block, joined
// by U+2028. Numbers use an apostrophe as thousands separator. "Leer:|" shows an empty value
// leaving nothing. The last block holds only an object replacement character.
QStringList ResolvedTexts()
{
  const QString ls(QChar(QChar::LineSeparator));
  const QString app = AppName();
  return {QStringLiteral("Offerte Gődöllő"),
          QStringLiteral("Programm: ") + app + QStringLiteral(" – Preis 1'250 €"),
          QStringLiteral("Adresse: Zeile 1") + ls + QStringLiteral("Zeile 2") + ls + QStringLiteral("Zeile 3 Ende"),
          QStringLiteral("Leer:|"),
          QStringLiteral("Wert AlphaWert Beta"),
          QStringLiteral("Zweite Seite"),
          QStringLiteral("Betrag 1'234.50"),
          QStringLiteral("Reinigung"),
          QStringLiteral("100.00"),
          QString(QChar(QChar::ObjectReplacementCharacter))};
}

// Exports the fixture as RTF, optionally restyled by AStyleXML, into a new sandbox file and
// returns its path. A failed export only logs a warning and still writes the file, so the reader
// that follows is the one that fails.
QString ExportRtf(const QString &AStyleXML = QString())
{
  QByteArray rtf;
  QString error;
  if (!TbfwRVFunctionItemInfo::ExportDocumentStream(Fixture(), AStyleXML, TbfwRVFunctionItemInfo::fmtRTF, rtf,
                                                    &error))
    qWarning() << error;
  const QString file = TraloTest::NewSandboxFile(QStringLiteral("fields"), QStringLiteral("quote.rtf"));
  TraloTest::WriteFile(file, rtf);
  return file;
}

} // namespace

class FieldItems : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Registration and the application name must be in place before any item resolves, since several
  // rows expect "Tralo Kalkulation".
  void initTestCase()
  {
    RegisterTestFunctions();
    bfwApplication().Info().Name = QStringLiteral("Tralo Kalkulation");
  }

  // Each row gives an item's data lines, the expected display name and the expected resolved text.
  void DisplayNameAndText_data()
  {
    QTest::addColumn<QStringList>("Data");
    QTest::addColumn<QString>("Display");
    QTest::addColumn<QString>("Text");
    const QString app = GUIDToString(VarFuncSystem::ApplicationID());
    // An id that is not registered, like no data at all, gives "{Field Error}" and an empty text.
    QTest::newRow("unknown GUID") << QStringList{Line("0", kUnknown)} << QStringLiteral("{Field Error}") << QString();
    QTest::newRow("empty GUID") << QStringList{} << QStringLiteral("{Field Error}") << QString();
    QTest::newRow("application, name")
        << QStringList{Line("0", app), Line("10", VarFuncSystem::ApplicationNameKey())}
        << QStringLiteral("{Application \"Name\"}") << QStringLiteral("Tralo Kalkulation");
    // A key other than the name key finds no parameter, and the display name says so.
    QTest::newRow("application, another key")
        << QStringList{Line("0", app), Line("10", kUnknown)} << QStringLiteral("{Application (Parameter not found)}")
        << QString();
    QTest::newRow("application, no key") << QStringList{Line("0", app)}
                                         << QStringLiteral("{Application (Parameter not found)}") << QString();
    QTest::newRow("date") << QStringList{Line("0", GUIDToString(VarFuncSystem::DateID())), Line("2", "yyyy")}
                          << QStringLiteral("{Date}") << QString::number(QDate::currentDate().year());
    QTest::newRow("string parameter") << QStringList{Line("0", kEcho), Line("10", "zwei Worte")}
                                      << QStringLiteral("{Echo \"zwei Worte\"}") << QStringLiteral("Wert zwei Worte");
    QTest::newRow("document field")
        << QStringList{Line("0", GUIDToString(VarFuncDocumentInfo::FieldID())),
                       Line("10", VarFuncDocumentInfo::FieldKeys().at(0))}
        << QStringLiteral("{Field \"Kalkulation: Nummer\"}") << QStringLiteral("Wert vonField");
    // Options "2" make ProcessOptionen upper-case the value. Options that are not a number leave
    // it unchanged in the next row.
    QTest::newRow("options 2") << QStringList{Line("0", kEcho), Line("3", "2"), Line("10", "abc")}
                               << QStringLiteral("{Echo \"abc\"}") << QStringLiteral("WERT ABC");
    QTest::newRow("options not a number") << QStringList{Line("0", kEcho), Line("3", "x"), Line("10", "abc")}
                                          << QStringLiteral("{Echo \"abc\"}") << QStringLiteral("Wert abc");
    // The format "#,0.00" applied to 1234.5 gives "1'234.50".
    QTest::newRow("float format") << QStringList{Line("0", kAmount), Line("2", "#,0.00")} << QStringLiteral("{Betrag}")
                                  << QStringLiteral("1'234.50");
    // When the provider throws, the label keeps the function's name but the text stays empty.
    QTest::newRow("provider raises") << QStringList{Line("0", kRaises)} << QStringLiteral("{Fehler}") << QString();
  }
  // Loads the row's lines into a fresh item and checks both the label and the resolved text.
  void DisplayNameAndText()
  {
    QFETCH(QStringList, Data);
    QFETCH(QString, Display);
    QFETCH(QString, Text);
    TbfwRVFunctionItemInfo item;
    item.SetData(TStringList(Data));
    QCOMPARE(item.DisplayName(), Display);
    QCOMPARE(item.FieldText(), Text);
  }

  // A new item has no function and shows the error label. Setting the id by index renames it to
  // Echo with an empty quoted parameter, and setting Param1 renames it again.
  void SetByIndexRenamesTheLabel()
  {
    TbfwRVFunctionItemInfo item;
    QCOMPARE(item.DisplayName(), QStringLiteral("{Field Error}"));
    item.SetByIndex(TbfwRVFunctionItemInfo::idxFunctionID, kEcho);
    QCOMPARE(item.DisplayName(), QStringLiteral("{Echo \"\"}"));
    item.SetByIndex(TbfwRVFunctionItemInfo::idxParam1, QStringLiteral("x"));
    QCOMPARE(item.DisplayName(), QStringLiteral("{Echo \"x\"}"));
    QCOMPARE(item.Param1(), QStringLiteral("x"));
    // The format carries the data and the label; read back it is the same field.
    const TbfwRVFunctionItemInfo back(item.ToCharFormat(QTextCharFormat()));
    // The item rebuilt from the char format must carry exactly the same data lines and label.
    QCOMPARE(back.Data().Items(), item.Data().Items());
    QCOMPARE(back.DisplayName(), item.DisplayName());
  }

  // Lowers the level to dlInfo and routes messages into a local list, so the provider's exception
  // text can be seen.
  void ProviderThatRaisesWritesADebugLine()
  {
    QStringList lines;
    TbfwDebug &debug = bfwDebug();
    const TbfwDebugLevel level = debug.ShowMessageLevel;
    debug.ShowMessageLevel = dlInfo;
    const TbfwDebugSink old = debug.SetSink([&](const TbfwDebugMessage &AMsg) { lines << AMsg.Text; });
    TbfwRVFunctionItemInfo item;
    item.SetByIndex(0, kRaises);
    QCOMPARE(item.FieldText(), QString());
    // Sink and level are restored before the checks, because a failing QCOMPARE returns at once.
    // It would otherwise leave the sink writing into the destroyed local list.
    debug.SetSink(old);
    debug.ShowMessageLevel = level;
    // Exactly one debug line, and it carries the exception's text.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("Kein Wert")), qPrintable(lines[0]));
  }

  // Exports in the stored format with fields resolved, reloads the result, and compares its blocks
  // with ResolvedTexts.
  void ResolvesTheFixture()
  {
    const QByteArray source = Fixture();
    QByteArray stored;
    QString error;
    QVERIFY2(TbfwRVFunctionItemInfo::ExportDocumentStream(source, QString(), TbfwRVFunctionItemInfo::fmtStored,
                                                          stored, &error),
             qPrintable(error));
    QTextDocument doc;
    TRichTextDocumentFormat f;
    QVERIFY(f.Load(stored, doc));
    QCOMPARE(BlockTexts(doc), ResolvedTexts());
    // No field element may remain in the resolved stream.
    QVERIFY(!stored.contains("<field"));
    // The lines of a value keep the field's format (bold here).
    const QTextBlock address = doc.findBlockByNumber(2);
    for (auto it = address.begin(); !it.atEnd(); ++it)
      if (it.fragment().text().contains(QStringLiteral("Zeile")))
        QCOMPARE(it.fragment().charFormat().fontWeight(), int(QFont::Bold));
    // The stored document keeps its fields.
    QTextDocument original;
    QVERIFY(f.Load(source, original));
    // The unresolved source, loaded directly, still shows seven object replacement characters.
    QVERIFY(original.toPlainText().count(QChar(QChar::ObjectReplacementCharacter)) == 7);
  }

  void UnreadableBytesFail_data()
  {
    QTest::addColumn<QByteArray>("Data");
    // One input looks like an RVF header and the other is arbitrary bytes; neither can be read.
    QTest::newRow("rvf") << QByteArray("-8 1 3\r\n0 1 0 0 0 0\r\n");
    QTest::newRow("binary") << QByteArray("\x01\x02\x03\x04", 4);
  }
  void UnreadableBytesFail()
  {
    QFETCH(QByteArray, Data);
    // The output starts as "alt" so the test can prove that a failed export empties it rather than
    // leaving old bytes.
    QByteArray out("alt");
    QString error;
    QVERIFY(!TbfwRVFunctionItemInfo::ExportDocumentStream(Data, QString(), TbfwRVFunctionItemInfo::fmtRTF, out,
                                                          &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(out.isEmpty());
  }

  // A stored document above the readers' caps is not printed: the user
  // reads why in German, the debug channel which cap it passed.
  void OversizedDocumentFailsWithItsDetailInTheDebugChannel()
  {
    // Even one of these tables declares 1000 × 1000 = 1,000,000 cells, ten times the 100000-cell
    // limit named in the expected debug line.
    const QByteArray Data = "<richtext version=\"1\"><body>" +
                            QByteArray("<table rows=\"1000\" cols=\"1000\"/>").repeated(15) + "</body></richtext>";
    QStringList lines;
    TbfwDebug &debug = bfwDebug();
    const TbfwDebugLevel level = debug.ShowMessageLevel;
    debug.ShowMessageLevel = dlInfo;
    const TbfwDebugSink old = debug.SetSink([&](const TbfwDebugMessage &AMsg) { lines << AMsg.Text; });
    QByteArray out("alt");
    QString error;
    const bool Ok =
        TbfwRVFunctionItemInfo::ExportDocumentStream(Data, QString(), TbfwRVFunctionItemInfo::fmtRTF, out, &error);
    debug.SetSink(old);
    debug.ShowMessageLevel = level;
    QVERIFY(!Ok);
    QCOMPARE(error, QStringLiteral("Das Dokument ist zu gross oder beschädigt."));
    QVERIFY(out.isEmpty());
    // The debug channel gets exactly one line naming the limit, while the user's error stays the
    // general German message.
    QCOMPARE(lines, QStringList{QStringLiteral("Dokument nicht gelesen: Das Dokument hat mehr als 100000 "
                                               "Tabellenzellen.")});
  }

  void NullIsAnEmptyDocument()
  {
    QByteArray out;
    // A null QVariant counts as an empty document and still exports a valid RTF header.
    QVERIFY(TbfwRVFunctionItemInfo::ExportDocumentStream(QVariant(), QString(), TbfwRVFunctionItemInfo::fmtRTF, out));
    QVERIFY(out.startsWith("{\\rtf1"));
  }

  void EmptyStyleXmlKeepsTheStoredFont()
  {
    QTextDocument doc;
    TbfwRTFReader reader;
    QVERIFY(reader.Read(TraloTest::ReadFile(ExportRtf()), doc));
    // Block 5 is "Zweite Seite". Its first run shows which font family the export wrote.
    const QTextCharFormat run = doc.findBlockByNumber(5).begin().fragment().charFormat();
    QCOMPARE(run.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    // A repository restyles: the print default's "Standard" font.
    TbfwTextStylesRepository repository;
    repository.LoadFromXML(bfwTextStylesPrintDefault());
    const QString font =
        repository.FindItem(bfwDefaultTextStyleDef(dtStandard).ID)->GetStyleProperty(sipFontName, true);
    QTextDocument restyled;
    QVERIFY(reader.Read(TraloTest::ReadFile(ExportRtf(bfwTextStylesPrintDefault())), restyled));
    QCOMPARE(restyled.findBlockByNumber(5).begin().fragment().charFormat().fontFamilies().toStringList().value(0),
             font);
  }

  void UnrtfShowsTheLinesInOrder()
  {
    QByteArray out, err;
    // unrtf must exit with 0; its plain text is then searched in order.
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("unrtf"), {QStringLiteral("--text"), ExportRtf()}, &out, &err), 0);
    // unrtf writes the code page of the document; it maps neither "€" nor "–" to it.
    const QString text = Cp1252ToUnicode(out);
    // Each expected piece is searched from where the previous one was found, so the pieces must
    // appear in this order.
    qsizetype at = 0;
    for (const char *expected : {"Programm: Tralo Kalkulation", "Preis 1'250", "Adresse: Zeile 1",
                                 "Zeile 2", "Zeile 3 Ende", "Leer:|", "Wert AlphaWert Beta", "Zweite Seite",
                                 "Betrag 1'234.50", "Reinigung", "100.00"}) {
      const qsizetype i = text.indexOf(QString::fromUtf8(expected), at);
      QVERIFY2(i >= 0, qPrintable(QString::fromUtf8(expected) + QStringLiteral("\n") + text));
      at = i;
    }
  }

  // Copies the RTF to a fixed name in its own folder and converts it with LibreOffice to flat ODF.
  void LibreOfficeReadsTheResolvedDocument()
  {
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("fields-lo"));
    const QString rtf = dir + QStringLiteral("/quote.rtf");
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(rtf);
    QVERIFY(QFile::copy(ExportRtf(), rtf));
    QString error;
    const QString fodt = TraloTest::OfficeConvert(rtf, QStringLiteral("fodt"), dir, error);
    QVERIFY2(!fodt.isEmpty(), qPrintable(error));
    // Per paragraph with text: text|alignment|left margin|bold pieces|font.
    const char *script = R"PY(
import sys, xml.etree.ElementTree as ET
ns = {'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
      'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
      'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
      'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0'}
S, T, FO = ('{%s}' % ns[k] for k in ('style', 'text', 'fo'))
root = ET.parse(sys.argv[1]).getroot()
styles = {(st.get(S + 'family'), st.get(S + 'name')): st for st in root.iter(S + 'style')}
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
def cm(v):
    if not v: return '0'
    for unit, f in (('cm', 1), ('mm', 0.1), ('in', 2.54), ('pt', 2.54 / 72)):
        if v.endswith(unit): return '%.2f' % (float(v[:-len(unit)]) * f)
    return v
for p in root.find('office:body/office:text', ns).iter():
    if p.tag not in (T + 'p', T + 'h'): continue
    text = ''.join(p.itertext())
    if not text.strip(): continue
    pst = p.get(T + 'style-name')
    bold = [''.join(s.itertext()) for s in p.iter(T + 'span')
            if chain('text', s.get(T + 'style-name'), 'text-properties', FO + 'font-weight') == 'bold']
    font = None
    for s in p.iter(T + 'span'):
        font = chain('text', s.get(T + 'style-name'), 'text-properties', S + 'font-name') or font
    font = font or chain('paragraph', pst, 'text-properties', S + 'font-name')
    print('%s|%s|%s|%s|%s' % (text, chain('paragraph', pst, 'paragraph-properties', FO + 'text-align') or 'start',
                              cm(chain('paragraph', pst, 'paragraph-properties', FO + 'margin-left')),
                              '+'.join(bold), font))
)PY";
    // The script resolves each property through the style's parent chain and stops if a name
    // repeats. It converts lengths to centimetres with two decimals and prints one line per
    // paragraph that has text.
    QByteArray out, err;
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(), {QStringLiteral("-c"), QString::fromUtf8(script), fodt}, &out,
                                   &err),
             0);
    // Any output on stderr, such as a Python traceback, fails the test and is shown.
    QVERIFY2(err.isEmpty(), err.constData());
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 8, out.constData());
    // The title is centred, has no left margin, is bold as a whole and uses Liberation Serif.
    QVERIFY2(lines[0].startsWith(QStringLiteral("Offerte Gődöllő|center|0.00|Offerte Gődöllő|Liberation Serif")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Programm: Tralo Kalkulation – Preis 1'250 €|")), qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(QStringLiteral("|Liberation Serif")), qPrintable(lines[1]));
    // 48 pixels at 96 dpi: 1.27 cm; the field's value is bold like the field.
    QVERIFY2(lines[2].startsWith(QStringLiteral("Adresse: Zeile 1Zeile 2Zeile 3 Ende|start|1.27|")),
             qPrintable(lines[2]));
    // Section 3 onward holds the bold pieces, so finding "Zeile 1" there shows the value inherited
    // the field's bold.
    QVERIFY2(lines[2].contains(QStringLiteral("Zeile 3")) && lines[2].section(QLatin1Char('|'), 3).contains(
                                                                 QStringLiteral("Zeile 1")),
             qPrintable(lines[2]));
    // The amount paragraph may sit at any position, so the whole output is searched.
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Betrag 1'234.50|")));
  }

  // Converts the RTF to PDF and checks with poppler that it has two pages and exactly one image.
  void LibreOfficePrintsTwoPagesWithThePicture()
  {
    const QString dir = TraloTest::SandboxFolder(QStringLiteral("fields-pdf"));
    const QString rtf = dir + QStringLiteral("/quote.rtf");
    QFile::remove(rtf);
    QVERIFY(QFile::copy(ExportRtf(), rtf));
    QString error;
    const QString pdf = TraloTest::OfficeConvert(rtf, QStringLiteral("pdf"), dir, error);
    QVERIFY2(!pdf.isEmpty(), qPrintable(error));
    QByteArray out;
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("pdfinfo"), {pdf}, &out), 0);
    QVERIFY2(QString::fromUtf8(out).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), out.constData());
    out.clear();
    QCOMPARE(TraloTest::RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &out), 0);
    const QStringList rows = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    // pdfimages -list prints two header lines, then one row per image.
    QCOMPARE(rows.size(), 3); // two header lines, one picture
    // Column 3 of a pdfimages row is the image width in pixels.
    QVERIFY2(rows[2].simplified().split(QLatin1Char(' ')).value(3) == QStringLiteral("8"), out.constData());
  }
};

TRALO_TEST(FieldItems)
#include "tst_FieldItems.moc"
