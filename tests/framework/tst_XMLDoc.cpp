#include "framework/ubfwXMLDoc.h"
#include "tests/testmain/TraloTest.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
// Euro (in Windows-1252, not in Latin-1), L with stroke (in neither), a
// Chinese character and an emoji outside the BMP, besides Latin-1 umlauts.
const QString kWide = QStringLiteral("€ Ł 中 😀 äöü ß");

QByteArray ReadFile(const QString &AName)
{
  QFile f(AName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString &AName, const QByteArray &ABytes)
{
  QFile f(AName);
  return f.open(QIODevice::WriteOnly) && f.write(ABytes) == ABytes.size();
}

// Body of XML() without the declaration line.
QString Body(const TbfwXMLDoc &ADoc)
{
  const QString x = ADoc.XML();
  return x.mid(x.indexOf(QLatin1Char('\n')) + 1).trimmed();
}

// What Python's ElementTree finds at APaths (relative to the root element):
// per path a list of [tag, name attribute, all text]. The file is read in
// its declared encoding, or decoded from AEncoding when one is given (the
// Windows-1252 streams declare ISO-8859-1).
QJsonArray ElementTreeSelect(const QString &AFile, const QStringList &APaths, const QString &AEncoding = QString())
{
  static const QByteArray script = R"PY(
import json, sys
import xml.etree.ElementTree as ET
if sys.argv[2]:
    with open(sys.argv[1], "rb") as f:
        root = ET.fromstring(f.read().decode(sys.argv[2]))
else:
    root = ET.parse(sys.argv[1]).getroot()
out = []
for p in sys.argv[3:]:
    out.append([[e.tag, e.get("name", ""), "".join(e.itertext())] for e in root.findall(p)])
print(json.dumps(out))
)PY";
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(
      TraloTest::Python3(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script), AFile, AEncoding} + APaths, &out,
      &err);
  if (rc != 0) {
    qWarning("python3 failed (%d): %s", rc, err.constData());
    return {};
  }
  return QJsonDocument::fromJson(out).array();
}

QJsonArray Describe(const QList<TXMLNode> &ANodes)
{
  QJsonArray r;
  for (const TXMLNode &n : ANodes)
    r.append(QJsonArray{n.NodeName(), n.Attribute(QStringLiteral("name")), n.Text()});
  return r;
}

} // namespace

class XMLDoc : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void NewDocHoldsDeclarationOnly();
  void RootNameDefaultsToRoot();
  void WritingPathTextCreatesPathOnce();
  void ReadingMissingPathCreatesOnlyRoot();
  void SelectionsMatchElementTree();
  void FileRoundTripInDeclaredEncoding();
  void StreamRoundTripInWindows1252();
  void LoadFromStreamReadsFromBeginning();
  void LoadFromStreamEncodings_data();
  void LoadFromStreamEncodings();
  void TextIgnoresDeclaredEncoding();
  void FileFollowsDeclaredEncoding_data();
  void FileFollowsDeclaredEncoding();
  void EntityDeclarationsRefused_data();
  void EntityDeclarationsRefused();
  void ParseFailureStaysObservable();
  void MissingFileGivesNewDocument();
  void SaveToUnwritablePathRaises();
  void NodeRoutines();
  void TextIsTakenLiterally();
  void TextsXMLCannotCarry_data();
  void TextsXMLCannotCarry();
  void ForceNodePathSteps();
  void ForceNodePathRejectsInvalidName();
  void AddNodeForcesPath();
  void FormattedCreatesRootAndIndents();
  void NodeNavigationAndEditing();
  void MalformedXPathSelectsNothing();
  void DocumentsOnSeveralThreads();
  void StreamReadsFilesBeyondTenMB();
  void StreamStopsAtTheHandlersException();
};

void XMLDoc::NewDocHoldsDeclarationOnly()
{
  TbfwXMLDoc doc(QStringLiteral("sqlx"));
  QCOMPARE(doc.XML().trimmed(), kDecl);
  QVERIFY(!xmlDocGetRootElement(doc.Doc()));
  QCOMPARE(doc.RootNode().NodeName(), QStringLiteral("sqlx"));
  QCOMPARE(doc.XML(), kDecl + QStringLiteral("\n<sqlx/>\n"));
  // Reading it again does not add a second root.
  QCOMPARE(doc.RootNode(), TXMLNode(xmlDocGetRootElement(doc.Doc())));
  doc.Clear();
  QCOMPARE(doc.XML().trimmed(), kDecl);
}

void XMLDoc::RootNameDefaultsToRoot()
{
  TbfwXMLDoc doc{QString()};
  QCOMPARE(doc.RootNode().NodeName(), QStringLiteral("root"));
}

void XMLDoc::WritingPathTextCreatesPathOnce()
{
  TbfwXMLDoc doc(QStringLiteral("sqlx"));
  doc.SetPathText(QStringLiteral("a/b"), QStringLiteral("1"));
  QCOMPARE(Body(doc), QStringLiteral("<sqlx><a><b>1</b></a></sqlx>"));
  doc.SetPathText(QStringLiteral("a/b"), QStringLiteral("2"));
  QCOMPARE(Body(doc), QStringLiteral("<sqlx><a><b>2</b></a></sqlx>"));
  QCOMPARE(doc.PathText(QStringLiteral("a/b")), QStringLiteral("2"));
  // A sibling path reuses the existing parent.
  doc.SetPathText(QStringLiteral("a/c"), QStringLiteral("3"));
  QCOMPARE(Body(doc), QStringLiteral("<sqlx><a><b>2</b><c>3</c></a></sqlx>"));
}

void XMLDoc::ReadingMissingPathCreatesOnlyRoot()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QCOMPARE(doc.PathText(QStringLiteral("options/stylesheet")), QString());
  QCOMPARE(Body(doc), QStringLiteral("<root/>"));
}

void XMLDoc::SelectionsMatchElementTree()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("options/stylesheet"), QStringLiteral("standard.xsl"));
  doc.SetPathText(QStringLiteral("corporateidentity/logofilename"), QStringLiteral("/home/u/logo €.png"));
  doc.SetPathText(QStringLiteral("sql/filter"), QStringLiteral("Nr > 5 AND Name <> 'Ł&中'"));
  TXMLNode schema = doc.RootNode().AppendElement(QStringLiteral("schema"));
  const struct { const char *Table; QStringList Cols; } tables[] = {
      {"tKunde", {"Nr", "Name"}}, {"tObjekt", {"ObjektID", "Bezeichnung", "Nr"}}, {"tVertrag", {"VertragID"}}};
  for (const auto &t : tables) {
    TXMLNode table = schema.AppendElement(QStringLiteral("table"));
    table.SetAttribute(QStringLiteral("name"), QString::fromLatin1(t.Table));
    for (const QString &c : t.Cols) {
      TXMLNode col = table.AppendElement(QStringLiteral("col"));
      col.SetAttribute(QStringLiteral("name"), c.toLower());
      col.SetText(c);
    }
  }
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("options.xml"));
  doc.SaveToFile(file);

  // XPath of ours next to the same selection in ElementTree's path language.
  const QList<QPair<QString, QString>> paths = {
      {"options/stylesheet", "options/stylesheet"},
      {"corporateidentity/logofilename", "corporateidentity/logofilename"},
      {"sql/filter", "sql/filter"},
      {"schema/table", "schema/table"},
      {"schema/table[@name='tObjekt']", "schema/table[@name='tObjekt']"},
      {"schema/table[@name='tObjekt']/col", "schema/table[@name='tObjekt']/col"},
      {"schema/table[@name='tNone']/col", "schema/table[@name='tNone']/col"},
      {"schema/table[2]/col[1]", "schema/table[2]/col[1]"},
      {"schema/table[col='Nr']", "schema/table[col='Nr']"},
      {"//col", ".//col"},
      {"schema/table/col[@name='nr']", "schema/table/col[@name='nr']"},
      {"missing/path", "missing/path"},
  };
  QStringList etPaths;
  for (const auto &p : paths)
    etPaths << p.second;
  const QJsonArray expected = ElementTreeSelect(file, etPaths);
  QCOMPARE(expected.size(), paths.size());

  TbfwXMLDoc loaded(QStringLiteral("root"));
  QVERIFY(loaded.LoadFromFile(file));
  for (int i = 0; i < paths.size(); ++i) {
    const QJsonArray ours = Describe(loaded.RootNode().SelectNodes(paths[i].first));
    if (ours != expected[i].toArray())
      QFAIL(qPrintable(QStringLiteral("%1: ours %2, ElementTree %3")
                           .arg(paths[i].first, QString::fromUtf8(QJsonDocument(ours).toJson(QJsonDocument::Compact)),
                                QString::fromUtf8(QJsonDocument(expected[i].toArray()).toJson(QJsonDocument::Compact)))));
  }
  QCOMPARE(loaded.PathText(QStringLiteral("sql/filter")), QStringLiteral("Nr > 5 AND Name <> 'Ł&中'"));
  QCOMPARE(loaded.RootNode().SelectNodes(QStringLiteral("//col")).size(), 6);
}

void XMLDoc::FileRoundTripInDeclaredEncoding()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("text"), kWide);
  SetNodeAttribute(doc.RootNode(), QStringLiteral("title"), kWide);
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("wide.xml"));
  doc.SaveToFile(file);

  const QByteArray bytes = ReadFile(file);
  QVERIFY(bytes.startsWith(kDecl.toLatin1()));
  // Latin-1 characters as single bytes, the rest as character references.
  QVERIFY(bytes.contains("\xE4\xF6\xFC \xDF"));
  for (const char *ref : {"&#8364;", "&#321;", "&#20013;", "&#128512;"})
    QVERIFY2(bytes.contains(ref), ref);
  QVERIFY(!bytes.contains("\xC3"));

  TbfwXMLDoc loaded(QStringLiteral("root"));
  QVERIFY(loaded.LoadFromFile(file));
  QVERIFY(!loaded.ParseFailed());
  QCOMPARE(loaded.PathText(QStringLiteral("text")), kWide);
  QCOMPARE(loaded.RootNode().Attribute(QStringLiteral("title")), kWide);
  // The declared encoding survives the load.
  QVERIFY(loaded.XML().startsWith(kDecl));

  // Another parser reads the same characters.
  const QJsonArray et = ElementTreeSelect(file, {QStringLiteral("text")});
  QCOMPARE(et.size(), 1);
  QCOMPARE(et[0].toArray()[0].toArray()[2].toString(), kWide);
}

void XMLDoc::StreamRoundTripInWindows1252()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("text"), kWide);
  SetNodeAttribute(doc.RootNode(), QStringLiteral("title"), kWide);
  QBuffer buf;
  QVERIFY(buf.open(QIODevice::ReadWrite));
  buf.write("prefix:");
  doc.SaveToStream(&buf);
  QByteArray bytes = buf.data();
  QVERIFY(bytes.startsWith(QByteArray("prefix:" + kDecl.toLatin1())));
  // The euro exists in Windows-1252; what the code page lacks is referenced.
  QVERIFY(bytes.contains("\x80 &#321; &#20013; &#128512; \xE4\xF6\xFC \xDF"));
  QCOMPARE(bytes.count('?'), 2); // only those of the declaration

  QBuffer in;
  bytes.remove(0, 7);
  in.setData(bytes);
  QVERIFY(in.open(QIODevice::ReadOnly));
  TbfwXMLDoc loaded(QStringLiteral("root"));
  QVERIFY(loaded.LoadFromStream(&in));
  QCOMPARE(loaded.PathText(QStringLiteral("text")), kWide);
  QCOMPARE(loaded.RootNode().Attribute(QStringLiteral("title")), kWide);
}

void XMLDoc::LoadFromStreamReadsFromBeginning()
{
  QBuffer buf;
  buf.setData(QByteArray("<root><a>x</a></root>"));
  QVERIFY(buf.open(QIODevice::ReadOnly));
  QVERIFY(buf.seek(buf.size()));
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.LoadFromStream(&buf));
  QCOMPARE(doc.PathText(QStringLiteral("a")), QStringLiteral("x"));
}

void XMLDoc::LoadFromStreamEncodings_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("expected");
  QTest::newRow("windows-1252 without declaration") << QByteArray("<r>\x80\xE4</r>") << "€ä";
  QTest::newRow("ISO-8859-1 declared, read as Windows-1252")
      << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\x80\xE4</r>") << "€ä";
  QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF<r>\xE2\x82\xAC\xC3\xA4</r>") << "€ä";
  QTest::newRow("UTF-8 declared") << QByteArray("<?xml version='1.0' encoding='utf-8'?><r>\xE2\x82\xAC\xC3\xA4</r>")
                                  << "€ä";
  QTest::newRow("character references") << QByteArray("<r>&#321;&#x4E2D;</r>") << "Ł中";
}

void XMLDoc::LoadFromStreamEncodings()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, expected);
  QBuffer buf(&bytes);
  QVERIFY(buf.open(QIODevice::ReadOnly));
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY2(doc.LoadFromStream(&buf), qPrintable(doc.LastParseError()));
  QCOMPARE(doc.RootNode().Text(), expected);
}

void XMLDoc::TextIgnoresDeclaredEncoding()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.LoadXML(kDecl + QStringLiteral("<root><t>") + kWide + QStringLiteral("</t></root>")));
  QCOMPARE(doc.PathText(QStringLiteral("t")), kWide);
  QVERIFY(doc.XML().startsWith(kDecl));
  QVERIFY(doc.XML().contains(kWide));

  // A text without declaration keeps none that names an encoding.
  doc.SetXML(QStringLiteral("<root>ä</root>"));
  QVERIFY(!doc.ParseFailed());
  QVERIFY(!doc.XML().contains(QStringLiteral("encoding")));
  QCOMPARE(doc.RootNode().Text(), QStringLiteral("ä"));
}

void XMLDoc::FileFollowsDeclaredEncoding_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("expected");
  QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE4\xDF</r>")
                              << "äß";
  QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\x80\xE4</r>")
                                << "€ä";
  QTest::newRow("no declaration is UTF-8") << QByteArray("<r>\xE2\x82\xAC\xC3\xA4</r>") << "€ä";
  QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF<r>\xC3\xA4</r>") << "ä";
}

void XMLDoc::FileFollowsDeclaredEncoding()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, expected);
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("in.xml"));
  QVERIFY(WriteFile(file, bytes));
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY2(doc.LoadFromFile(file), qPrintable(doc.LastParseError()));
  QCOMPARE(doc.RootNode().Text(), expected);
}

void XMLDoc::EntityDeclarationsRefused_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("external entity")
      << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"
                    "<root><t>&xxe;</t></root>");
  QTest::newRow("external entity over the network")
      << QByteArray("<!DOCTYPE root [<!ENTITY xxe SYSTEM \"http://127.0.0.1:9/x\">]><root>&xxe;</root>");
  QTest::newRow("parameter entity")
      << QByteArray("<!DOCTYPE root [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><root/>");
  QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
    for (int k = 0; k < 10; ++k)
      laughs += "&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<lolz>&lol9;</lolz>";
  QTest::newRow("billion laughs") << laughs;
  QTest::newRow("external DTD") << QByteArray("<!DOCTYPE root SYSTEM \"file:///etc/passwd\"><root>x</root>");
}

void XMLDoc::EntityDeclarationsRefused()
{
  QFETCH(QByteArray, bytes);
  TbfwXMLDoc doc(QStringLiteral("root"));
  const bool loaded = doc.LoadXML(QString::fromUtf8(bytes));
  // Whatever the outcome, nothing from outside and no expansion is in the document.
  const QString all = doc.XML();
  QVERIFY(!all.contains(QStringLiteral("root:")));
  QVERIFY(!all.contains(QStringLiteral("lollol")));
  QVERIFY(all.size() < 4096);
  if (bytes.contains("<!ENTITY")) {
    QVERIFY(!loaded);
    QVERIFY(doc.ParseFailed());
    QVERIFY2(doc.LastParseError().contains(QStringLiteral("Entität")), qPrintable(doc.LastParseError()));
  } else {
    // An external DTD is not fetched: the document reads without it.
    QVERIFY(loaded);
    QCOMPARE(doc.RootNode().Text(), QStringLiteral("x"));
  }

  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("evil.xml"));
  QVERIFY(WriteFile(file, bytes));
  TbfwXMLDoc fromFile(QStringLiteral("root"));
  QCOMPARE(fromFile.LoadFromFile(file), loaded);
  QVERIFY(!fromFile.XML().contains(QStringLiteral("root:")));
}

void XMLDoc::ParseFailureStaysObservable()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.LoadXML(QStringLiteral("<root><a>1</a></root>")));
  QVERIFY(!doc.ParseFailed());
  QVERIFY(!doc.LoadXML(QStringLiteral("<root><a>1</b></root>")));
  QVERIFY(doc.ParseFailed());
  QVERIFY(!doc.LastParseError().isEmpty());
  // The broken text leaves an empty document, not a partial one.
  QCOMPARE(doc.XML().trimmed(), kDecl);
  QCOMPARE(doc.PathText(QStringLiteral("a")), QString());

  doc.SetXML(QStringLiteral("<root><a>2</a></root>"));
  QVERIFY(!doc.ParseFailed());
  QVERIFY(doc.LastParseError().isEmpty());
  doc.SetXML(QStringLiteral("not xml"));
  QVERIFY(doc.ParseFailed());
  doc.Clear();
  QVERIFY(!doc.ParseFailed());

  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("broken.xml"));
  QVERIFY(WriteFile(file, "<root><a>"));
  QVERIFY(!doc.LoadFromFile(file));
  QVERIFY(doc.ParseFailed());

  QBuffer buf;
  buf.setData("<root");
  QVERIFY(buf.open(QIODevice::ReadOnly));
  QVERIFY(!doc.LoadFromStream(&buf));
  QVERIFY(doc.ParseFailed());
}

void XMLDoc::MissingFileGivesNewDocument()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.LoadXML(QStringLiteral("<root><a>1</a></root>")));
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  QVERIFY(doc.LoadFromFile(tmp.filePath(QStringLiteral("none.xml"))));
  QVERIFY(!doc.ParseFailed());
  QCOMPARE(doc.XML().trimmed(), kDecl);
  // A folder of that name is no document.
  QVERIFY(!doc.LoadFromFile(tmp.path()));
  QVERIFY(doc.ParseFailed());
}

void XMLDoc::SaveToUnwritablePathRaises()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("a"), QStringLiteral("1"));
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  QVERIFY_THROWS_EXCEPTION(EXMLError, doc.SaveToFile(tmp.filePath(QStringLiteral("no/such/folder/x.xml"))));
}

void XMLDoc::NodeRoutines()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QString text = QStringLiteral("old");
  QVERIFY(!GetNodeText(TXMLNode(), text));
  QCOMPARE(text, QString());
  text = QStringLiteral("old");
  QVERIFY(!GetNodeAttribute(TXMLNode(), QStringLiteral("a"), text));
  QCOMPARE(text, QString());
  QVERIFY(!SetNodeText(TXMLNode(), QStringLiteral("x")));
  QVERIFY(!SetNodeAttribute(TXMLNode(), QStringLiteral("a"), QStringLiteral("x")));

  TXMLNode root = doc.RootNode();
  QVERIFY(!GetNodeAttribute(root, QStringLiteral("name"), text));
  QVERIFY(SetNodeAttribute(root, QStringLiteral("name"), QStringLiteral("tObjekt")));
  QVERIFY(GetNodeAttribute(root, QStringLiteral("name"), text));
  QCOMPARE(text, QStringLiteral("tObjekt"));
  QVERIFY(SetNodeAttribute(root, QStringLiteral("name"), QString()));
  QVERIFY(GetNodeAttribute(root, QStringLiteral("name"), text));
  QCOMPARE(text, QString());
  QVERIFY(SetNodeText(root, QStringLiteral("t")));
  QVERIFY(GetNodeText(root, text));
  QCOMPARE(text, QStringLiteral("t"));
  QCOMPARE(Body(doc), QStringLiteral("<root name=\"\">t</root>"));

  // Text of an attribute node selected by XPath.
  TXMLNode attr = root.SelectSingleNode(QStringLiteral("@name"));
  QVERIFY(SetNodeText(attr, QStringLiteral("v")));
  QCOMPARE(root.Attribute(QStringLiteral("name")), QStringLiteral("v"));
  QVERIFY(GetNodeText(attr, text));
  QCOMPARE(text, QStringLiteral("v"));
}

void XMLDoc::TextIsTakenLiterally()
{
  const QString tricky = QStringLiteral("a &amp; b <c/> &lt; ]]> \"q\" 'x' &#65;");
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("t"), tricky);
  doc.RootNode().SetAttribute(QStringLiteral("v"), tricky);
  QCOMPARE(doc.PathText(QStringLiteral("t")), tricky);
  TbfwXMLDoc again(QStringLiteral("root"));
  QVERIFY(again.LoadXML(doc.XML()));
  QCOMPARE(again.PathText(QStringLiteral("t")), tricky);
  QCOMPARE(again.RootNode().Attribute(QStringLiteral("v")), tricky);
}

// Characters XML 1.0 lacks become blanks on the way in, so the file and the
// stream both parse, with our parser and with Python's; nothing else changes.
void XMLDoc::TextsXMLCannotCarry_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  const QString high(QChar(0xD83D)), low(QChar(0xDE00));
  QTest::newRow("vertical tab") << QStringLiteral("Bahnhofstrasse 1\vHinterhaus")
                                << QStringLiteral("Bahnhofstrasse 1 Hinterhaus");
  QTest::newRow("U+0001 and NUL") << (QStringLiteral("a") + QChar(0x01) + QChar(0) + QStringLiteral("b"))
                                  << QStringLiteral("a  b");
  QTest::newRow("form feed, escape, U+001F") << QStringLiteral("\f1\x1b" "2\x1f") << QStringLiteral(" 1 2 ");
  QTest::newRow("tab, line feed, carriage return stay") << QStringLiteral("a\tb\nc\rd")
                                                        << QStringLiteral("a\tb\nc\rd");
  QTest::newRow("umlauts and euro stay") << QStringLiteral("ü ß €") << QStringLiteral("ü ß €");
  QTest::newRow("emoji stays") << QStringLiteral("😀 Büro") << QStringLiteral("😀 Büro");
  QTest::newRow("lone high surrogate") << (high + QStringLiteral("x")) << QStringLiteral(" x");
  QTest::newRow("lone low surrogate") << (QStringLiteral("x") + low) << QStringLiteral("x ");
  QTest::newRow("pair in the wrong order") << (low + high) << QStringLiteral("  ");
  QTest::newRow("U+FFFE and U+FFFF") << (QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xFFFF))
                                     << QStringLiteral("a b ");
  QTest::newRow("DEL and C1 controls stay") << (QStringLiteral("a") + QChar(0x7F) + QStringLiteral("b") + QChar(0x85))
                                            << (QStringLiteral("a") + QChar(0x7F) + QStringLiteral("b") + QChar(0x85));
}

void XMLDoc::TextsXMLCannotCarry()
{
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(XMLSafeText(text), expected);

  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("wert"), text);
  doc.RootNode().FirstChildElement(QStringLiteral("wert")).SetAttribute(QStringLiteral("name"), text);
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString saved = tmp.filePath(QStringLiteral("datei.xml"));
  doc.SaveToFile(saved);
  QBuffer buf;
  QVERIFY(buf.open(QIODevice::WriteOnly));
  doc.SaveToStream(&buf);
  const QString streamed = tmp.filePath(QStringLiteral("strom.xml"));
  QVERIFY(WriteFile(streamed, buf.data()));
  for (const QString &file : {saved, streamed}) {
    const QJsonArray et = ElementTreeSelect(file, {QStringLiteral("wert")},
                                            file == streamed ? QStringLiteral("cp1252") : QString());
    QCOMPARE(et.size(), 1);
    const QJsonArray e = et[0].toArray()[0].toArray();
    QCOMPARE(e[1].toString(), expected);
    QCOMPARE(e[2].toString(), expected);
    // The stream is read back the way the program reads its streams.
    TbfwXMLDoc loaded(QStringLiteral("root"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY2(file == streamed ? loaded.LoadFromStream(&in) : loaded.LoadFromFile(file),
             qPrintable(loaded.LastParseError()));
    QCOMPARE(loaded.PathText(QStringLiteral("wert")), expected);
    QCOMPARE(loaded.RootNode().FirstChildElement(QStringLiteral("wert")).Attribute(QStringLiteral("name")), expected);
  }
}

void XMLDoc::ForceNodePathSteps()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  TXMLNode root = doc.RootNode();
  QCOMPARE(ForceNodePath(root, QString()), root);
  QVERIFY(ForceNodePath(TXMLNode(), QStringLiteral("a")).IsNull());

  TXMLNode b = ForceNodePath(root, QStringLiteral("a/b"));
  QCOMPARE(b.NodeName(), QStringLiteral("b"));
  QCOMPARE(ForceNodePath(root, QStringLiteral("a/b")), b);
  // Blanks outside quotes split steps as in delimited text.
  TXMLNode d = ForceNodePath(root, QStringLiteral("a c/d"));
  QCOMPARE(d.ParentNode().NodeName(), QStringLiteral("c"));
  QCOMPARE(d.ParentNode().ParentNode().NodeName(), QStringLiteral("a"));
  // Doubled or outer "/" add no step.
  QCOMPARE(ForceNodePath(root, QStringLiteral("/a//b/")), b);
  QCOMPARE(Body(doc), QStringLiteral("<root><a><b/><c><d/></c></a></root>"));

  // A step with a predicate selects an existing element.
  TXMLNode t1 = root.AppendElement(QStringLiteral("table"));
  t1.SetAttribute(QStringLiteral("name"), QStringLiteral("tKunde"));
  TXMLNode t2 = root.AppendElement(QStringLiteral("table"));
  t2.SetAttribute(QStringLiteral("name"), QStringLiteral("tObjekt"));
  TXMLNode col = ForceNodePath(root, QStringLiteral("table[@name='tObjekt']/col"));
  QCOMPARE(col.ParentNode(), t2);
}

void XMLDoc::ForceNodePathRejectsInvalidName()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY_THROWS_EXCEPTION(EXMLError, ForceNodePath(doc.RootNode(), QStringLiteral("a/1x")));
  QVERIFY_THROWS_EXCEPTION(EXMLError, ForceNodePath(doc.RootNode(), QStringLiteral("table[@name='none']")));
  QVERIFY_THROWS_EXCEPTION(EXMLError, doc.RootNode().AppendElement(QStringLiteral("a<b")));
  QVERIFY_THROWS_EXCEPTION(EXMLError, doc.RootNode().SetAttribute(QStringLiteral("1x"), QStringLiteral("v")));
}

void XMLDoc::AddNodeForcesPath()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.AddNode(QStringLiteral("export"), QStringLiteral("format"), QString()).IsNull());
  QCOMPARE(doc.XML().trimmed(), kDecl);
  TXMLNode n = doc.AddNode(QStringLiteral("export"), QStringLiteral("format"), QStringLiteral("pdf"));
  QCOMPARE(n.NodeName(), QStringLiteral("format"));
  QCOMPARE(doc.PathText(QStringLiteral("export/format")), QStringLiteral("pdf"));
  QCOMPARE(doc.AddNode(QStringLiteral("export"), QStringLiteral("format"), QStringLiteral("xlsx")), n);
  QCOMPARE(doc.AddNode(QString(), QStringLiteral("top"), QStringLiteral("1")).ParentNode(), doc.RootNode());
  QCOMPARE(Body(doc), QStringLiteral("<root><export><format>xlsx</format></export><top>1</top></root>"));
}

void XMLDoc::FormattedCreatesRootAndIndents()
{
  TbfwXMLDoc doc(QStringLiteral("sqlx"));
  QCOMPARE(doc.GetXMLFormatted(), kDecl + QStringLiteral("\n<sqlx/>\n"));
  doc.SetPathText(QStringLiteral("a/b"), QStringLiteral("1"));
  QCOMPARE(doc.GetXMLFormatted(), kDecl + QStringLiteral("\n<sqlx>\n  <a>\n    <b>1</b>\n  </a>\n</sqlx>\n"));
  // Indentation read back is no content.
  TbfwXMLDoc again(QStringLiteral("sqlx"));
  QVERIFY(again.LoadXML(doc.GetXMLFormatted()));
  QCOMPARE(Body(again), QStringLiteral("<sqlx><a><b>1</b></a></sqlx>"));
}

void XMLDoc::NodeNavigationAndEditing()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  QVERIFY(doc.LoadXML(QStringLiteral("<root><x>1</x><!-- c --><y k='v' m='w'>2</y><x>3</x></root>")));
  TXMLNode root = doc.RootNode();
  QCOMPARE(root.ChildElements().size(), 3);
  QList<TXMLNode> xs = root.ChildElements(QStringLiteral("x"));
  QCOMPARE(xs.size(), 2);
  QCOMPARE(root.FirstChildElement().Text(), QStringLiteral("1"));
  QCOMPARE(root.FirstChildElement().NextSiblingElement().NodeName(), QStringLiteral("y"));
  QCOMPARE(root.FirstChildElement().NextSiblingElement(QStringLiteral("x")).Text(), QStringLiteral("3"));
  TXMLNode y = root.FirstChildElement(QStringLiteral("y"));
  QCOMPARE(y.AttributeNames(), (QStringList{"k", "m"}));
  QVERIFY(y.HasAttribute(QStringLiteral("k")));
  QVERIFY(y.RemoveAttribute(QStringLiteral("k")));
  QVERIFY(!y.RemoveAttribute(QStringLiteral("k")));
  QCOMPARE(y.Attribute(QStringLiteral("k"), QStringLiteral("dflt")), QStringLiteral("dflt"));
  QCOMPARE(y.OwnerDocument(), doc.Doc());
  QVERIFY(root.ParentNode().IsNull());
  QVERIFY(!xs.first().RemoveChild(y));
  QVERIFY(root.RemoveChild(xs.first()));
  QCOMPARE(y.XML(), QStringLiteral("<y m=\"w\">2</y>"));
  QCOMPARE(Body(doc), QStringLiteral("<root><!-- c --><y m=\"w\">2</y><x>3</x></root>"));
}

void XMLDoc::MalformedXPathSelectsNothing()
{
  TbfwXMLDoc doc(QStringLiteral("root"));
  doc.SetPathText(QStringLiteral("a"), QStringLiteral("1"));
  QVERIFY(doc.RootNode().SelectSingleNode(QStringLiteral("a[")).IsNull());
  QVERIFY(doc.RootNode().SelectNodes(QStringLiteral("count(a)")).isEmpty());
  QCOMPARE(doc.PathText(QStringLiteral("/root/a")), QStringLiteral("1"));
  QCOMPARE(doc.PathText(QStringLiteral("a[")), QString());
}

void XMLDoc::DocumentsOnSeveralThreads()
{
  // Each thread works on its own documents, including failing parses whose
  // messages must not leak into another thread's document.
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      for (int i = 0; i < 200; ++i) {
        TbfwXMLDoc doc(QStringLiteral("root"));
        const QString value = QStringLiteral("%1-%2 Ł").arg(t).arg(i);
        doc.SetPathText(QStringLiteral("a/b"), value);
        TbfwXMLDoc copy(QStringLiteral("root"));
        if (!copy.LoadXML(doc.XML()) || copy.PathText(QStringLiteral("a/b")) != value)
          ++faults;
        if ((i % 2 == 0) == (t % 2 == 0)) {
          if (copy.LoadXML(QStringLiteral("<root><x></root>")) || !copy.ParseFailed())
            ++faults;
        } else if (copy.RootNode().SelectNodes(QStringLiteral("//b")).size() != 1 || copy.ParseFailed()) {
          ++faults;
        }
      }
    });
  }
  for (std::thread &th : threads)
    th.join();
  QCOMPARE(faults.load(), 0);
}

namespace {

// Counts elements and the characters of every text.
class TCountingHandler : public TbfwXMLStreamHandler
{
public:
  void StartElement(int ADepth, const char *, const TbfwXMLStreamAttributes &) override
  {
    ++Elements;
    MaxDepth = qMax(MaxDepth, ADepth);
    if (ThrowAt > 0 && Elements == ThrowAt)
      throw std::bad_alloc();
  }
  void Characters(int, const char *AText, int ALength) override { Text += QByteArray(AText, ALength).count('x'); }
  void EndElement(int) override { ++Ends; }

  qint64 Elements = 0;
  qint64 Ends = 0;
  qint64 Text = 0;
  int MaxDepth = 0;
  qint64 ThrowAt = 0;
};

} // namespace

// libxml2 refuses one piece of input beyond 10 MB; a streamed read hands
// the file over in pieces and reads it whole, texts across piece borders
// included.
void XMLDoc::StreamReadsFilesBeyondTenMB()
{
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("large.xml"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<m>\n");
  const QByteArray text(997, 'x');
  const int entries = 12000;
  for (int i = 0; i < entries; ++i)
    f.write("<e n=\"" + QByteArray::number(i) + "\"><t>" + text + "</t></e>\n");
  f.write("</m>\n");
  f.close();
  QVERIFY(f.size() > 12 * 1000 * 1000);
  TCountingHandler h;
  QString error;
  QVERIFY2(bfwReadXMLStream(file, h, &error), qPrintable(error));
  QCOMPARE(h.Elements, 1 + 2 * qint64(entries));
  QCOMPARE(h.Ends, h.Elements);
  QCOMPARE(h.Text, qint64(entries) * text.size());
  QCOMPARE(h.MaxDepth, 2);

  // Cut off in the middle: not well-formed, and the reason names the place.
  QVERIFY(f.resize(f.size() / 2));
  TCountingHandler cut;
  QVERIFY(!bfwReadXMLStream(file, cut, &error));
  QVERIFY2(error.startsWith(QStringLiteral("Zeile ")), qPrintable(error));
}

// What the handler throws (running out of memory, say) ends the read and
// reaches the caller; no more is reported after it.
void XMLDoc::StreamStopsAtTheHandlersException()
{
  QTemporaryDir tmp;
  QVERIFY(tmp.isValid());
  const QString file = tmp.filePath(QStringLiteral("stream.xml"));
  QByteArray xml("<m>");
  for (int i = 0; i < 1000; ++i)
    xml += "<e>x</e>";
  QVERIFY(WriteFile(file, xml + "</m>"));
  TCountingHandler h;
  h.ThrowAt = 10;
  QVERIFY_THROWS_EXCEPTION(std::bad_alloc, bfwReadXMLStream(file, h));
  QCOMPARE(h.Elements, 10);
  QVERIFY(h.Ends < 10);
  // The parser is usable again afterwards.
  TCountingHandler again;
  QVERIFY(bfwReadXMLStream(file, again));
  QCOMPARE(again.Elements, 1001);
}

TRALO_TEST(XMLDoc)
#include "tst_XMLDoc.moc"
