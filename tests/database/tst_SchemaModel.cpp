/*
 * Qt Test cases that pin down the schema model: field type names and ordinals, enumeration texts,
 * how columns, relationships and indexes read and write XML attributes, and how schema files load
 * and save. Most cases parse SmallSchemaXML into a TsqlxFile. ReadTables then fills a TsqlxTables
 * collection, and WriteTables and SaveToFile go the other way. File cases write into a sandbox
 * subdirectory and run a Python 3 interpreter, whose standard XML parser gives an independent
 * check on what was saved.
 */
#include "SchemaSamples.h"
#include "database/sqlxCore.h"
#include "platform/rtl/rtlCodePage.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>

class SchemaModel : public QObject
{
  Q_OBJECT

  QString Dir()
  {
    // Each call builds the path under the sandbox and creates it if absent, so callers can write
    // there directly; the mkpath result is not checked.
    const QString d = TraloTest::SandboxDir() + QStringLiteral("/schema");
    QDir().mkpath(d);
    return d;
  }

  static TXMLNode Element(TbfwXMLDoc &ADoc, const QString &AXML)
  {
    // Loads the snippet as the document's whole content and returns its root, so a later call on
    // the same document replaces an earlier snippet; tests reuse one doc this way.
    ADoc.LoadXML(AXML);
    return ADoc.RootNode();
  }

  // Canonical XML (C14N 2.0) of a file, by Python's own parser.
  QByteArray Canonical(const QString &AFile)
  {
    QByteArray out, err;
    // strip_text=True trims text and drops whitespace-only text, so indentation differences
    // between two saves do not count.
    const int rc = TraloTest::RunProgram(
        TraloTest::Python3(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                        "sys.stdout.write(ET.canonicalize(from_file=sys.argv[1], strip_text=True))\n"),
         AFile},
        &out, &err);
    // On a non-zero exit stderr is logged and stdout is still returned, possibly empty, so callers
    // must check for emptiness themselves.
    if (rc != 0)
      qWarning() << err;
    return out;
  }

private Q_SLOTS:
  void FieldTypeNames_data()
  {
    // Matching ignores case (smallint, MEMO), ordinals are not contiguous, and unknown or empty
    // names fall back to 0, the same ordinal as Unknown.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ordinal");
    QTest::newRow("unknown") << "Unknown" << 0;
    QTest::newRow("string") << "String" << 1;
    QTest::newRow("smallint lower") << "smallint" << 2;
    QTest::newRow("integer") << "integer" << 3;
    QTest::newRow("float lower") << "float" << 6;
    QTest::newRow("currency") << "Currency" << 7;
    QTest::newRow("autoinc") << "AutoInc" << 14;
    QTest::newRow("memo") << "MEMO" << 16;
    QTest::newRow("fixedchar") << "FixedChar" << 23;
    QTest::newRow("widestring") << "WideString" << 24;
    QTest::newRow("largeint") << "LargeInt" << 25;
    QTest::newRow("guid") << "Guid" << 35;
    QTest::newRow("timestamp first") << "SQLTimeStamp" << 36;
    QTest::newRow("fmtbcd") << "FMTBcdField" << 37;
    QTest::newRow("widememo") << "WideMemo" << 39;
    QTest::newRow("byte") << "Byte" << 44;
    QTest::newRow("single") << "Single" << 51;
    QTest::newRow("not a type") << "Zahl" << 0;
    QTest::newRow("empty") << "" << 0;
  }

  void FieldTypeNames()
  {
    QFETCH(QString, name);
    QFETCH(int, ordinal);
    QCOMPARE(int(sqlxFieldTypeByName(name)), ordinal);
  }

  void FieldTypeOrdinalsRepeatNames()
  {
    // Ordinals 40 and 41 repeat names already held by 36 and 1, so looking those names up returns
    // the earlier ordinal; the loop below skips exactly these two.
    QCOMPARE(sqlxFieldTypeName(40), QStringLiteral("SQLTimeStamp"));
    QCOMPARE(sqlxFieldTypeName(41), QStringLiteral("String"));
    QCOMPARE(sqlxFieldTypeName(49), QStringLiteral("SQLTimeStampOffset"));
    QCOMPARE(sqlxFieldTypeName(52), QString());
    // Every name reads back as the first ordinal that carries it.
    for (int i = 0; i < sqlxFieldTypeCount; ++i)
      if (i != 40 && i != 41)
        QCOMPARE(int(sqlxFieldTypeByName(sqlxFieldTypeName(i))), i);
  }

  void EnumerationTexts_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Each row picks one of three parsers by kind; matching ignores case, and empty or
    // unrecognised text yields daCreate, rsaNone or sftUnknown.
    QTest::newRow("action drop upper") << "action" << "DROP" << int(daDrop);
    QTest::newRow("action alter") << "action" << "Alter" << int(daAlter);
    QTest::newRow("action empty") << "action" << "" << int(daCreate);
    QTest::newRow("action unknown") << "action" << "remove" << int(daCreate);
    QTest::newRow("rel cascade") << "rel" << "CASCADE" << int(rsaCascade);
    QTest::newRow("rel setnull") << "rel" << "setNull" << int(rsaSetNull);
    QTest::newRow("rel empty") << "rel" << "" << int(rsaNone);
    QTest::newRow("rel unknown") << "rel" << "restrict" << int(rsaNone);
    QTest::newRow("file schema") << "file" << "Schema" << int(sftSchema);
    QTest::newRow("file ddl") << "file" << "ddl" << int(sftDDL);
    QTest::newRow("file resource") << "file" << "resource" << int(sftUnknown);
  }

  void EnumerationTexts()
  {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, value);
    // Any kind other than action or rel goes to the file-type parser.
    if (kind == QLatin1String("action"))
      QCOMPARE(int(sqlxDDLActionByText(text)), value);
    else if (kind == QLatin1String("rel"))
      QCOMPARE(int(sqlxRelationShipActionByText(text)), value);
    else
      QCOMPARE(int(sqlxFiletypeByText(text)), value);
  }

  void ColumnReadsItsAttributes()
  {
    TbfwXMLDoc doc(QStringLiteral("x"));
    TsqlxColumn c;
    // With only a name, the column reads as type 0, size 0 and not required.
    c.LoadFromXML(Element(doc, QStringLiteral("<column name=\"a\"/>")));
    QCOMPARE(int(c.DataType), 0);
    QCOMPARE(c.Size, 0);
    QVERIFY(!c.Required);
    c.LoadFromXML(Element(doc, QStringLiteral("<column name=\"b\" type=\"smallint\" size=\"12\" required=\"1\" "
                                              "compression=\"1\" action=\"DROP\"/>")));
    QCOMPARE(c.Name, QStringLiteral("b"));
    QCOMPARE(c.DataType, xftSmallInt);
    QCOMPARE(c.Size, 12);
    QVERIFY(c.Required);
    QCOMPARE(c.CompressionMode, 1);
    QCOMPARE(c.DDLAction, daDrop);
    // Reusing c shows that a load sets Required from the new element instead of keeping true from
    // the previous load.
    c.LoadFromXML(Element(doc, QStringLiteral("<column name=\"c\" required=\"true\"/>")));
    QVERIFY(!c.Required); // only "1" sets it
  }

  void ItemsWriteAttributesInOrder()
  {
    TbfwXMLDoc doc(QStringLiteral("t"));
    TsqlxColumn c;
    c.Name = QStringLiteral("x");
    c.DataType = xftString;
    c.Size = 50;
    c.Required = true;
    c.CompressionMode = 1;
    TXMLNode n = doc.RootNode().AppendElement(QStringLiteral("column"));
    c.SaveToXML(n);
    // Attributes come out in a fixed order, compression before size, and the exact list is
    // compared.
    QCOMPARE(n.AttributeNames(), (QStringList{"name", "type", "compression", "size", "required"}));
    TsqlxColumn d;
    d.Name = QStringLiteral("y");
    d.DDLAction = daDrop;
    TXMLNode m = doc.RootNode().AppendElement(QStringLiteral("column"));
    d.SaveToXML(m);
    // d leaves size, required and compression at their defaults and none is written, yet type is
    // written as Unknown and the action text comes out lowercased.
    QCOMPARE(m.AttributeNames(), (QStringList{"name", "type", "action"}));
    QCOMPARE(m.Attribute(QStringLiteral("type")), QStringLiteral("Unknown"));
    QCOMPARE(m.Attribute(QStringLiteral("action")), QStringLiteral("drop"));

    TsqlxRelationShip r;
    // An empty ondelete parses to rsaNone and lowercase cascade to rsaCascade.
    r.LoadFromXML(Element(doc, QStringLiteral("<relationship name=\"fk\" columns=\"a\" reftable=\"t\" "
                                              "refcolumns=\"b\" ondelete=\"\" onupdate=\"cascade\"/>")));
    QCOMPARE(r.DeleteAction, rsaNone);
    QCOMPARE(r.UpdateAction, rsaCascade);
    TbfwXMLDoc out(QStringLiteral("r"));
    r.SaveToXML(out.RootNode());
    // ondelete is left out because its action is rsaNone, while action is written although the
    // loaded element had none.
    QCOMPARE(out.RootNode().AttributeNames(),
             (QStringList{"name", "columns", "reftable", "refcolumns", "onupdate", "action"}));
    QVERIFY(!out.RootNode().HasAttribute(QStringLiteral("ondelete")));

    TsqlxIndex i;
    i.LoadFromXML(Element(doc, QStringLiteral("<index name=\"ix\" columns=\"a,b\" unique=\"1\"/>")));
    QVERIFY(i.Unique);
    QVERIFY(!i.PrimaryKey);
    TbfwXMLDoc io(QStringLiteral("i"));
    i.SaveToXML(io.RootNode());
    // unique is written because it was set; no primary-key attribute appears while PrimaryKey is
    // false.
    QCOMPARE(io.RootNode().AttributeNames(), (QStringList{"name", "columns", "unique", "action"}));
  }

  void TableWithoutRelationships()
  {
    TsqlxFile f;
    QVERIFY(f.LoadXML(SchemaSamples::SmallSchemaXML()));
    TsqlxTables tables;
    f.ReadTables(tables);
    QCOMPARE(tables.Count(), 4);
    // Find is given an all-caps name here and a differently cased one below, so table lookup
    // ignores case.
    TsqlxTable *t = tables.Find(QStringLiteral("TBODENBELAG"));
    QVERIFY(t);
    QCOMPARE(t->RelationShips.Count(), 0);
    QCOMPARE(t->Columns.Count(), 2);
    QCOMPARE(t->Indexes.Count(), 1);
    // A table read without an action attribute gets daCreate.
    QCOMPARE(t->DDLAction, daCreate);
    // Key columns are matched without regard to case.
    TsqlxTable *v = tables.Find(QStringLiteral("tObjektVertrag"));
    QVERIFY(v->Columns.Find(QStringLiteral("ObjektVertragID"))->Key);
    QVERIFY(!v->Columns.Find(QStringLiteral("ObjektNr"))->Key);
    QCOMPARE(v->Tag, 0);
  }

  void FileRoundTripIsCanonicallyEqual()
  {
    const QString a = Dir() + QStringLiteral("/a.xml");
    const QString b = Dir() + QStringLiteral("/b.xml");
    TsqlxFile f;
    // NewFile prepares an empty schema-type document before tables are written into it.
    f.NewFile(sftSchema);
    {
      TsqlxFile src;
      QVERIFY(src.LoadXML(SchemaSamples::SmallSchemaXML()));
      TsqlxTables tables;
      src.ReadTables(tables);
      // The non-ASCII column name forces UTF-8 output; src and tables die at the end of this
      // scope, so f must hold everything it saves.
      tables.Find(QStringLiteral("tBodenbelag"))->Columns.Add().Name = QStringLiteral("Größe");
      f.WriteTables(tables);
    }
    f.SaveToFile(a);
    QCOMPARE(f.FileType, sftSchema);

    TsqlxFile g;
    QVERIFY(g.LoadFromFile(a));
    QCOMPARE(g.FileType, sftSchema);
    TsqlxTables tables;
    g.ReadTables(tables);
    // A second read, write and save must give a file canonically equal to a; byte equality is not
    // required.
    g.WriteTables(tables);
    g.SaveToFile(b);

    QFile fa(a);
    QVERIFY(fa.open(QIODevice::ReadOnly));
    const QByteArray bytes = fa.readAll();
    // The file must start with a UTF-8 declaration and hold the name as raw UTF-8 bytes, not a
    // character reference.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(bytes.contains("Größe"));

    const QByteArray ca = Canonical(a);
    // An empty result means the Python step failed and would let the comparison pass trivially.
    QVERIFY(!ca.isEmpty());
    QCOMPARE(Canonical(b), ca);

    // Python's parser sees what our loader sees.
    QByteArray out;
    // The script prints the file type, then each table's name with counts of columns, indexes and
    // relationships, then the third column of tBodenbelag, which is the one added above (2
    // original plus 1).
    QCOMPARE(TraloTest::RunProgram(
                 TraloTest::Python3(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                 "r = ET.parse(sys.argv[1]).getroot()\n"
                                 "print(r.findtext('properties/type'))\n"
                                 "for t in r.findall('schema/tables/table'):\n"
                                 "  print(t.get('name'), len(t.findall('columns/column')), "
                                 "len(t.findall('indexes/index')), len(t.findall('relationships/relationship')))\n"
                                 "print(r.find(\"schema/tables/table[@name='tBodenbelag']/columns/column[3]\").get('name'))\n"),
                  a},
                 &out),
             0);
    // trimmed drops the final newline so split yields no empty last entry.
    QCOMPARE(QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')),
             (QStringList{"schema", "tObjektVertrag 10 2 0", "tArbeitsposition 6 2 2", "tBodenbelag 3 1 0",
                          "tBeziehung 6 1 1", "Größe"}));
  }

  void FileWithoutDeclarationIsWindows1252()
  {
    const QString p = Dir() + QStringLiteral("/ansi.xml");
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // With no declaration the loader must read the bytes as Windows-1252; the euro sign lies
    // outside Latin-1, so it tells the two apart.
    f.write(UnicodeToCp1252(QStringLiteral("<sqlx><properties><type>resource</type></properties><schema><tables>"
                                           "<table name=\"tGröße\"><columns><column name=\"Preis€\" type=\"float\"/>"
                                           "</columns></table></tables></schema></sqlx>")));
    f.close();
    TsqlxFile s;
    QVERIFY(s.LoadFromFile(p));
    // The text resource is not a known file type, so FileType reads as sftUnknown.
    QCOMPARE(s.FileType, sftUnknown);
    TsqlxTables tables;
    s.ReadTables(tables);
    QCOMPARE(tables.Count(), 1);
    QCOMPARE(tables[0].Name, QStringLiteral("tGröße"));
    QCOMPARE(tables[0].Columns[0].Name, QStringLiteral("Preis€"));
    QCOMPARE(tables[0].Columns[0].DataType, xftFloat);

    // A declaration is honoured.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The same TsqlxFile and tables are reused, so loading and ReadTables must replace earlier
    // content for tables[0] to become tÄ.
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sqlx><schema><tables><table name=\"tÄ\"/>"
                           "</tables></schema></sqlx>")
                .toUtf8());
    f.close();
    QVERIFY(s.LoadFromFile(p));
    s.ReadTables(tables);
    QCOMPARE(tables[0].Name, QStringLiteral("tÄ"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A Latin-1 declaration over Latin-1 bytes must decode to the same name.
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><sqlx><schema><tables><table name=\"tÄ\"/>"
                           "</tables></schema></sqlx>")
                .toLatin1());
    f.close();
    QVERIFY(s.LoadFromFile(p));
    s.ReadTables(tables);
    QCOMPARE(tables[0].Name, QStringLiteral("tÄ"));
  }

  void FileRefusesEntities()
  {
    TsqlxFile s;
    // A DOCTYPE with an external entity must make loading fail, set ParseFailed, and keep the
    // referenced file's content out of the held XML.
    QVERIFY(!s.LoadFromBytes(QByteArrayLiteral("<?xml version=\"1.0\"?><!DOCTYPE sqlx [<!ENTITY x SYSTEM "
                                               "\"file:///etc/passwd\">]><sqlx>&x;</sqlx>")));
    QVERIFY(s.ParseFailed());
    QVERIFY(!s.XML().contains(QStringLiteral("root:")));
  }

  void ScriptsAndInitialData()
  {
    TsqlxFile f;
    QVERIFY(f.LoadXML(SchemaSamples::SmallSchemaXML()));
    // The sample carries a script numbered 2 but none numbered 3.
    QVERIFY(f.ScriptNode(2));
    QVERIFY(!f.ScriptNode(3));
    // The sample holds one initial data element, tied to its table by the name attribute.
    const QList<TXMLNode> data = f.InitialDataNodes();
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().Attribute(QStringLiteral("name")), QStringLiteral("tBodenbelag"));
  }
};

// The moc include follows because Q_OBJECT is declared in this source file.
TRALO_TEST(SchemaModel)
#include "tst_SchemaModel.moc"
