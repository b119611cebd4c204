/*
 * Checks the XML dataset document, which copies a table's field definitions and records into defs
 * and recs elements and fills a table back from them. A table holding every field type is written,
 * saved, parsed by Python's ElementTree, loaded again and compared value by value. Further tests
 * cover the text-to-field conversion with and without a default, copy rules that remap keys, fix
 * or skip values or ask an event for them, the count of fields that could not be placed, the table
 * state after a conversion error, and the reading of older Windows-1252 documents. FullRow must
 * list its values in the same order as kTypes.
 */
#include "database/ubfwXMLDataset.h"
#include "framework/ubfwDataConverter.h"
#include "platform/data/dataMemTable.h"
#include "platform/rtl/rtlCodePage.h"
#include "tests/testmain/TraloTest.h"

#include <QDir>
#include <QFile>

namespace {

// One field as it is passed to AddField; Size is non-zero only for the string and GUID types.
struct TTypeCase
{
  const char *Name;
  TFieldType Type;
  int Size;
};

// Every field type of the dataset.
const TTypeCase kTypes[] = {
    {"fString", ftString, 40},   {"fWideString", ftWideString, 40}, {"fGuid", ftGuid, 38},
    {"fMemo", ftMemo, 0},        {"fWideMemo", ftWideMemo, 0},      {"fFmtMemo", ftFmtMemo, 0},
    {"fShortint", ftShortint, 0}, {"fByte", ftByte, 0},             {"fSmallint", ftSmallint, 0},
    {"fWord", ftWord, 0},        {"fInteger", ftInteger, 0},        {"fAutoInc", ftAutoInc, 0},
    {"fLargeint", ftLargeint, 0}, {"fBoolean", ftBoolean, 0},       {"fFloat", ftFloat, 0},
    {"fExtended", ftExtended, 0}, {"fCurrency", ftCurrency, 0},     {"fBCD", ftBCD, 0},
    {"fDate", ftDate, 0},        {"fTime", ftTime, 0},              {"fDateTime", ftDateTime, 0},
    {"fTimeStamp", ftTimeStamp, 0}, {"fBlob", ftBlob, 0},           {"fGraphic", ftGraphic, 0},
    {"fTypedBinary", ftTypedBinary, 0},
};

// The order of kTypes is the field order, and FullRow and the def indexes in the XML depend on it;
// value i belongs to field i.
std::unique_ptr<TMemTable> AllTypes()
{
  auto t = std::make_unique<TMemTable>();
  for (const auto &c : kTypes)
    t->AddField(QLatin1String(c.Name), c.Type, c.Size);
  t->Open();
  return t;
}

QVariantList FullRow()
{
  const QString guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  // The explicit length stops the leading zero byte from ending the data. The 13 bytes are the
  // five escaped bytes, the seven of " binary" and the literal's closing zero.
  const QByteArray blob("\x00\x01\x02\xff\xfe binary", 13);
  // The first value holds quote, angle bracket and ampersand characters plus non-ASCII text, so
  // the Python check also proves that escaping works.
  return {QStringLiteral("Größe 12 € \"x\" <y> & z"),
          QStringLiteral("Wide ÄÖÜ"),
          guid,
          QStringLiteral("Zeile 1\r\nZeile 2 mit ß und €"),
          QStringLiteral("Memo wide ☺"),
          QStringLiteral("{\\rtf1 Format}"),
          -12,
          250,
          -32000,
          65000,
          2000000000,
          QVariant(), // numbered by the table
          qlonglong(9000000000000LL),
          true,
          3.14159265358979,
          1.5e-7,
          1234.5678,
          -0.0001,
          45322.0,              // 2024-01-31
          0.5,                  // 12:00
          45322.5451388888889, // 2024-01-31 13:05:00
          45322.25,
          blob,
          QByteArray("PNG\x89", 4),
          QByteArray(1000, 'a')};
}

} // namespace

class XMLDataset : public QObject
{
  Q_OBJECT

  QString Dir()
  {
    // mkpath also succeeds when the folder already exists, so each call may create it again.
    const QString d = TraloTest::SandboxDir() + QStringLiteral("/xmldataset");
    QDir().mkpath(d);
    return d;
  }

private Q_SLOTS:
  void RoundTripOverEveryFieldType()
  {
    auto src = AllTypes();
    src->AppendRecord(FullRow());
    src->AppendRecord({}); // all Null (the AutoInc field is numbered)
    // Moving to the second record lets the test see that AddDataset puts the cursor back after
    // walking every row.
    src->First();
    src->Next();
    TbfwXMLDataset x;
    x.SetName(QStringLiteral("tAlles"));
    x.AddDataset(*src);
    QCOMPARE(src->RecNo(), 2); // position kept

    // A Boolean is written as -1, a blob compressed, Null not at all.
    const QList<TXMLNode> recs = x.RootNode().SelectNodes(QStringLiteral("recs/rec"));
    QCOMPARE(recs.size(), 2);
    // Field index 13 is fBoolean in kTypes. In XPath rec[1] is the first record.
    QCOMPARE(x.RootNode().SelectSingleNode(QStringLiteral("recs/rec[1]/fld[@i='13']")).Text(), QStringLiteral("-1"));
    QCOMPARE(recs[1].ChildElements().size(), 1); // only the AutoInc key
    QCOMPARE(x.RootNode().SelectSingleNode(QStringLiteral("defs/def[@name='fSmallint']")).Attribute(QStringLiteral("datatype")),
             QStringLiteral("SmallInt"));
    QCOMPARE(x.RootNode().SelectSingleNode(QStringLiteral("defs/def[@name='fString']")).Attribute(QStringLiteral("size")),
             QStringLiteral("40"));
    // Each def carries a type name and a type index; only the values shown here are checked.
    QCOMPARE(x.RootNode().SelectSingleNode(QStringLiteral("defs/def[@name='fByte']")).Attribute(QStringLiteral("datatype-index")),
             QStringLiteral("44"));

    const QString file = Dir() + QStringLiteral("/alles.xml");
    x.SaveToFile(file);

    // Python's parser reads the same document.
    QByteArray out;
    // Exit code 0 and the printed line show that an independent parser reads the file: the name,
    // 25 defs, 25 fields in the first record and only the key in the second, then field 0's text
    // decoded from its entities.
    QCOMPARE(TraloTest::RunProgram(TraloTest::Python3(),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                                                   "r = ET.parse(sys.argv[1]).getroot()\n"
                                                   "print(r.get('name'), len(r.findall('defs/def')), "
                                                   "[len(x) for x in r.findall('recs/rec')])\n"
                                                   "sys.stdout.buffer.write(r.find(\"recs/rec/fld[@i='0']\").text.encode('utf-8'))\n"),
                                    file},
                                   &out),
             0);
    QCOMPARE(QString::fromUtf8(out),
             QStringLiteral("tAlles 25 [25, 1]\nGröße 12 € \"x\" <y> & z"));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    TbfwXMLDataset y;
    QVERIFY(y.LoadFromBytes(f.readAll()));
    QCOMPARE(y.Name(), QStringLiteral("tAlles"));
    auto dst = AllTypes();
    // SaveToDataset returns the number of records appended. Both rows come back, and no field is
    // skipped because the target has the same fields.
    QCOMPARE(y.SaveToDataset(*dst), 2);
    QCOMPARE(y.SkippedFields(), 0);
    QCOMPARE(dst->RecordCount(), 2);
    dst->First();
    const QVariantList row = FullRow();
    // Each type is compared as its conversion allows: numbers with fuzzy tolerance, the Boolean as
    // true, binary blobs byte for byte, dates within one second, and all others, memos included,
    // as text.
    for (int i = 0; i < dst->FieldCount(); ++i) {
      const TField &fd = dst->Fields(i);
      if (fd.DataType() == ftAutoInc)
        continue;
      if (fd.DataType() == ftFloat || fd.DataType() == ftExtended || IsIntegerType(fd.DataType()) ||
          fd.DataType() == ftCurrency || fd.DataType() == ftBCD)
        QVERIFY2(qFuzzyCompare(fd.AsFloat(), row[i].toDouble()), qPrintable(fd.FieldName()));
      else if (fd.DataType() == ftBoolean)
        QVERIFY(fd.AsBoolean());
      else if (IsBlobType(fd.DataType()) && !(fd.DataType() == ftMemo || fd.DataType() == ftWideMemo || fd.DataType() == ftFmtMemo))
        QCOMPARE(fd.AsBytes(), row[i].toByteArray());
      else if (fd.DataType() == ftDate || fd.DataType() == ftTime || fd.DataType() == ftDateTime || fd.DataType() == ftTimeStamp)
        QVERIFY2(qAbs(fd.AsDateTime() - row[i].toDouble()) < 1.0 / 86400, qPrintable(fd.FieldName()));
      else
        QCOMPARE(fd.AsString(), row[i].toString());
    }
    dst->Next();
    // Every field of the second record except the numbered key must come back Null.
    for (int i = 0; i < dst->FieldCount(); ++i)
      if (dst->Fields(i).DataType() != ftAutoInc)
        QVERIFY2(dst->Fields(i).IsNull(), qPrintable(dst->Fields(i).FieldName()));
  }

  void TextToField_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("def");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<QVariant>("expected");
    // Each row gives the field type, the text, the default handed to the converter, whether
    // EConvertError is expected, and the value the field should then hold.
    QTest::newRow("integer") << int(ftInteger) << "42" << QVariant() << false << QVariant(42);
    QTest::newRow("integer abc, no default") << int(ftInteger) << "abc" << QVariant() << true << QVariant();
    QTest::newRow("integer abc, default 7") << int(ftInteger) << "abc" << QVariant(7) << false << QVariant(7);
    QTest::newRow("boolean -1") << int(ftBoolean) << "-1" << QVariant() << false << QVariant(true);
    QTest::newRow("boolean 0") << int(ftBoolean) << "0" << QVariant() << false << QVariant(false);
    QTest::newRow("boolean True") << int(ftBoolean) << "True" << QVariant() << false << QVariant(true);
    QTest::newRow("boolean x") << int(ftBoolean) << "x" << QVariant() << true << QVariant();
    QTest::newRow("boolean x, default") << int(ftBoolean) << "x" << QVariant(true) << false << QVariant(true);
    QTest::newRow("float") << int(ftFloat) << "1.5E-7" << QVariant() << false << QVariant(1.5e-7);
    // A bad float without a default gives 0, while a bad integer or Boolean raises.
    QTest::newRow("float abc") << int(ftFloat) << "abc" << QVariant() << false << QVariant(0.0);
    QTest::newRow("float abc, default") << int(ftFloat) << "abc" << QVariant(2.5) << false << QVariant(2.5);
    QTest::newRow("currency") << int(ftCurrency) << "12.3456" << QVariant() << false << QVariant(12.3456);
    // 45322 is 2024-01-31 on the scale FullRow uses, and .5 is noon.
    QTest::newRow("date") << int(ftDateTime) << "2024-01-31T12:00:00" << QVariant() << false << QVariant(45322.5);
    // A date in a form other than ISO also gives 0 instead of raising.
    QTest::newRow("date bad") << int(ftDateTime) << "31.01.2024" << QVariant() << false << QVariant(0.0);
    QTest::newRow("largeint") << int(ftLargeint) << "9000000000000" << QVariant() << false
                              << QVariant(qlonglong(9000000000000LL));
    QTest::newRow("byte") << int(ftByte) << "200" << QVariant() << false << QVariant(200);
    QTest::newRow("guid") << int(ftGuid) << "{6f9619ff-8b86-d011-b42d-00c04fc964ff}" << QVariant() << false
                          << QVariant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    QTest::newRow("guid bad") << int(ftGuid) << "nope" << QVariant() << true << QVariant();
    // For a GUID a default does not prevent the error.
    QTest::newRow("guid bad, default") << int(ftGuid) << "nope" << QVariant(QStringLiteral("x")) << true << QVariant();
  }

  void TextToField()
  {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QVariant, def);
    QFETCH(bool, raises);
    QFETCH(QVariant, expected);
    TMemTable t;
    // 38 is the GUID size, as in kTypes; the other types take no size.
    t.AddField(QStringLiteral("f"), TFieldType(type), type == ftGuid ? 38 : 0);
    t.Open();
    t.Append();
    TField &f = t.FieldByName(QStringLiteral("f"));
    if (raises) {
      QVERIFY_THROWS_EXCEPTION(EConvertError, TbfwDataConverterDB::TextToFieldDef(text, f, def));
      return;
    }
    TbfwDataConverterDB::TextToFieldDef(text, f, def);
    // The comparison is chosen by the type of the expected value. 1.0 is added on both sides
    // because qFuzzyCompare cannot compare against 0, which the rows expecting 0.0 need.
    if (expected.userType() == QMetaType::Double)
      QVERIFY2(qFuzzyCompare(1.0 + f.AsFloat(), 1.0 + expected.toDouble()), qPrintable(QString::number(f.AsFloat())));
    else if (expected.userType() == QMetaType::Bool)
      QCOMPARE(f.AsBoolean(), expected.toBool());
    else if (expected.userType() == QMetaType::QString)
      QCOMPARE(f.AsString(), expected.toString());
    else
      QCOMPARE(f.AsLargeInt(), expected.toLongLong());
  }

  void CopyRules()
  {
    // Old rows: key 10 and 11; FkParent refers to them.
    TbfwXMLDataset x;
    QVERIFY(x.LoadXML(QStringLiteral(
        "<dataset name=\"tChild\"><defs>"
        "<def i=\"0\" name=\"ID\" size=\"0\" datatype=\"AutoInc\" datatype-index=\"14\"/>"
        "<def i=\"1\" name=\"FkRequired\" size=\"0\" datatype=\"Integer\" datatype-index=\"3\"/>"
        "<def i=\"2\" name=\"FkOptional\" size=\"0\" datatype=\"Integer\" datatype-index=\"3\"/>"
        "<def i=\"3\" name=\"Code\" size=\"10\" datatype=\"FixedChar\" datatype-index=\"23\"/>"
        "<def i=\"4\" name=\"Fix\" size=\"0\" datatype=\"Integer\" datatype-index=\"3\"/>"
        "<def i=\"5\" name=\"Skip\" size=\"10\" datatype=\"String\" datatype-index=\"1\"/>"
        "<def i=\"6\" name=\"Asked\" size=\"10\" datatype=\"String\" datatype-index=\"1\"/>"
        "</defs><recs>"
        "<rec><fld i=\"0\">10</fld><fld i=\"1\">1</fld><fld i=\"2\">1</fld><fld i=\"3\">A</fld><fld i=\"4\">5</fld>"
        "<fld i=\"5\">alt</fld><fld i=\"6\">alt</fld></rec>"
        "<rec><fld i=\"0\">11</fld><fld i=\"1\">2</fld><fld i=\"2\">2</fld></rec>"
        "</recs></dataset>")));
    TMemTable t;
    t.AddField(QStringLiteral("ID"), ftAutoInc);
    // The field is named in lower case while the XML and the rule use FkRequired, so matching by
    // name ignores case; FieldByName below also finds it under another case.
    t.AddField(QStringLiteral("fkrequired"), ftInteger);
    t.AddField(QStringLiteral("FkOptional"), ftInteger);
    t.AddField(QStringLiteral("Code"), ftString, 10);
    t.AddField(QStringLiteral("Fix"), ftInteger);
    t.AddField(QStringLiteral("Skip"), ftString, 10);
    t.AddField(QStringLiteral("Asked"), ftString, 10);
    t.Open();
    t.AppendRecord({QVariant(), 0, 0, QStringLiteral("schon"), 0, QVariant(), QVariant()}); // takes key 1

    TbfwFieldValueMapping parents; // only old parent 1 is known
    parents.Register(1, 100);
    TbfwFieldValueMapping keys;
    TbfwCopyRecordFields rules;
    // The key rule records each old ID together with the new key the table assigned. The rule name
    // id matches the field ID regardless of case.
    rules.Add(QStringLiteral("id"), ftAutoInc).FillValueMapping = &keys;
    // Required keeps the old value when the mapping has no entry for it. Without Required an
    // unmapped value becomes Null, as FkOptional shows for old parent 2.
    TbfwCopyRecordField &req = rules.Add(QStringLiteral("FkRequired"), ftInteger);
    req.SetUseValueMapping(&parents);
    req.Required = true;
    rules.Add(QStringLiteral("FkOptional"), ftInteger).SetUseValueMapping(&parents);
    rules.Add(QStringLiteral("Fix"), ftInteger).SetUseFixValue(77);
    rules.Add(QStringLiteral("Skip"), ftString).CopyMode = fcmDontCopy;
    // The value of Asked comes from OnGetValue. The handler counts its calls, and only a row that
    // carries the field leads to one.
    rules.Add(QStringLiteral("Asked"), ftString).CopyMode = fcmGetValueEvent;
    int asked = 0;
    rules.OnGetValue = [&](TbfwCopyRecordField &AField, QVariant &AValue) {
      QCOMPARE(AField.Fieldname, QStringLiteral("Asked"));
      AValue = QStringLiteral("neu%1").arg(++asked);
    };
    // FindField ignores case and returns the address of the rule; Asked is the sixth rule, index
    // 5.
    QCOMPARE(rules.FindField(QStringLiteral("ASKED")), &rules.Items(5));
    QCOMPARE(rules.FindField(QStringLiteral("nothere")), nullptr);

    // Two rows are copied after the row already present, which gives three records.
    QCOMPARE(x.SaveToDataset(t, &rules), 2);
    QCOMPARE(t.RecordCount(), 3);
    t.First();
    // Steps past the row that existed before the copy.
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("FkRequired")).AsInteger(), 100);
    QCOMPARE(t.FieldByName(QStringLiteral("FkOptional")).AsInteger(), 100);
    QCOMPARE(t.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("A")); // FixedChar fills a String
    QCOMPARE(t.FieldByName(QStringLiteral("Fix")).AsInteger(), 77);
    // fcmDontCopy leaves the field Null although the XML carried alt.
    QVERIFY(t.FieldByName(QStringLiteral("Skip")).IsNull());
    QCOMPARE(t.FieldByName(QStringLiteral("Asked")).AsString(), QStringLiteral("neu1"));
    const int firstKey = t.FieldByName(QStringLiteral("ID")).AsInteger();
    t.Next();
    // Old parent 2 was never registered: required keeps 2, optional is Null.
    QCOMPARE(t.FieldByName(QStringLiteral("FkRequired")).AsInteger(), 2);
    QVERIFY(t.FieldByName(QStringLiteral("FkOptional")).IsNull());
    // Rules act on the values a row carries; this one carries no others.
    QVERIFY(t.FieldByName(QStringLiteral("Fix")).IsNull());
    QVERIFY(t.FieldByName(QStringLiteral("Asked")).IsNull());
    QCOMPARE(asked, 1);
    const int secondKey = t.FieldByName(QStringLiteral("ID")).AsInteger();

    // Each old key with the new key it received.
    QVERIFY(firstKey != 10 && secondKey != 11 && firstKey != secondKey);
    QCOMPARE(keys.Count(), 2);
    QCOMPARE(keys.GetNewValue(10).toInt(), firstKey);
    QCOMPARE(keys.GetNewValue(11).toInt(), secondKey);
    // An unregistered old value gives -1 from Find and an invalid QVariant from GetNewValue.
    QCOMPARE(keys.Find(12), -1);
    QVERIFY(!keys.GetNewValue(12).isValid());
  }

  void SkippedFieldsAreCounted()
  {
    TbfwXMLDataset x;
    // The first rec contains five fields that cannot be placed: B has another type than its def,
    // Missing has no target field, index 9 has no def, x is not a number, and the last fld has no
    // index.
    QVERIFY(x.LoadXML(QStringLiteral(
        "<dataset><defs>"
        "<def i=\"0\" name=\"A\" size=\"0\" datatype=\"Integer\"/>"
        "<def i=\"1\" name=\"B\" size=\"0\" datatype=\"Float\"/>"
        "<def i=\"2\" name=\"Missing\" size=\"0\" datatype=\"Integer\"/>"
        "</defs><recs><rec>"
        "<fld i=\"0\">1</fld><fld i=\"1\">2.5</fld><fld i=\"2\">3</fld><fld i=\"9\">4</fld><fld i=\"x\">5</fld>"
        "<fld>6</fld></rec><rec/></recs></dataset>")));
    TMemTable t;
    t.AddField(QStringLiteral("A"), ftInteger);
    t.AddField(QStringLiteral("B"), ftInteger); // another type than the def
    t.Open();
    QCOMPARE(x.SaveToDataset(t), 2);
    // The count covers the whole document, although only the first rec contributes to it.
    QCOMPARE(x.SkippedFields(), 5);
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("A")).AsInteger(), 1);
    // B was skipped, so it stays Null instead of receiving a converted 2.5.
    QVERIFY(t.FieldByName(QStringLiteral("B")).IsNull());
    t.Next();
    QVERIFY(t.FieldByName(QStringLiteral("A")).IsNull()); // the empty rec is a new record
  }

  void BadValueRaisesAndLeavesNoPendingRecord()
  {
    TbfwXMLDataset x;
    QVERIFY(x.LoadXML(QStringLiteral("<dataset><defs><def i=\"0\" name=\"A\" datatype=\"Integer\"/></defs>"
                                     "<recs><rec><fld i=\"0\">1</fld></rec><rec><fld i=\"0\">abc</fld></rec></recs>"
                                     "</dataset>")));
    TMemTable t;
    t.AddField(QStringLiteral("A"), ftInteger);
    t.Open();
    // The second record's abc cannot be converted to an integer and raises, after the first record
    // was already appended.
    QVERIFY_THROWS_EXCEPTION(EConvertError, x.SaveToDataset(t));
    // After the exception the table is back in browse state with no half-filled record, only the
    // first one is kept, and controls are enabled again.
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(t.RecordCount(), 1);
    QVERIFY(!t.ControlsDisabled());
  }

  void WindowsDocumentsAreRead()
  {
    // The Windows programs wrote Windows-1252 and memos as Windows-1252 bytes.
    const QByteArray memo = TbfwDataConverter::StreamToText(UnicodeToCp1252(QStringLiteral("Grüsse €")), true).toLatin1();
    // The document has no XML declaration, yet its Windows-1252 bytes are read correctly, the name
    // attribute included.
    const QByteArray doc = UnicodeToCp1252(QStringLiteral("<dataset name=\"tGröße\"><defs>"
                                                          "<def i=\"0\" name=\"S\" datatype=\"String\"/>"
                                                          "<def i=\"1\" name=\"M\" datatype=\"Memo\"/></defs>"
                                                          "<recs><rec><fld i=\"0\">Straße €</fld><fld i=\"1\">")) +
                           memo + "</fld></rec></recs></dataset>";
    TbfwXMLDataset x;
    QVERIFY(x.LoadFromBytes(doc));
    QCOMPARE(x.Name(), QStringLiteral("tGröße"));
    TMemTable t;
    t.AddField(QStringLiteral("S"), ftString, 20);
    t.AddField(QStringLiteral("M"), ftMemo);
    t.Open();
    QCOMPARE(x.SaveToDataset(t), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("S")).AsString(), QStringLiteral("Straße €"));
    // The memo is decoded back to the same text, the euro sign included.
    QCOMPARE(t.FieldByName(QStringLiteral("M")).AsString(), QStringLiteral("Grüsse €"));
    // Written again, the document is UTF-8.
    QVERIFY(x.XML().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
  }
};

TRALO_TEST(XMLDataset)
#include "tst_XMLDataset.moc"
