/*
 * Tests the clipboard data object TbfwCustomClipboardData: its binary stream checked against a
 * fixed golden byte sequence and by round trips, its text form, and how it refuses damaged input
 * while leaving the object unchanged. It also covers saving to files and streams and the clipboard
 * itself. TTestWidget is a registered component that items carry. Fill builds an object that uses
 * every property, and Describe flattens everything a load sets into one string, so each
 * before-and-after check is one comparison. Stream and NestedStream write streams by hand with
 * TWriter to produce damaged or deeply nested input. FreePascal and X11 test exchange with Free
 * Pascal's run-time library through FpcProgram and with xclip; when not already on xcb, X11 starts
 * Xvfb and runs itself again in a child process.
 */
#include "tests/platform/rtl/FpcProgram.h"
#include "tests/testmain/TraloTest.h"

#include "framework/ubfwClipboard.h"
#include "platform/rtl/rtlGuid.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>

namespace {

// A component the clipboard items can carry, registered by the test.
class TTestWidget : public TComponent
{
public:
  static QString StaticClassName() { return QStringLiteral("TTestWidget"); }
  QString ClassName() const override { return StaticClassName(); }
  QString Caption;

protected:
  // Caption is the only property the widget streams. ReadProperty returns false for any other
  // name, leaving it unhandled.
  void WriteProperties(TWriter &W) const override { W.WriteStringProperty(QStringLiteral("Caption"), Caption); }
  bool ReadProperty(const QString &N, TReader &R) override
  {
    if (N != QLatin1String("Caption"))
      return false;
    Caption = R.ReadString();
    return true;
  }
};

// The stream of a data object with only TextData "Hallo".
const QByteArray kGolden = QByteArray::fromHex("545046301754626677437573746f6d436c6970626f6172644461746116626677"
                                               "437573746f6d436c6970626f617264446174610e436f6c6c656374696f6e6e61"
                                               "6d650616626677437573746f6d436c6970626f61726444617461085465787444"
                                               "617461060548616c6c6f056974656d730e000000");

// Used both as DataID and as an item type. Only the DataID survives streaming.
const QUuid kKind(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));

// A data object with every property, two items and a component.
void Fill(TbfwCustomClipboardData &D)
{
  // Uses a non-ASCII name, a 300-character text and a CJK Mandant. The second Add leaves an item
  // with defaults, so streams contain one full item and one empty item.
  D.SetName(QStringLiteral("Büro"));
  D.SetDataID(kKind);
  D.SetTextData(QString(300, QLatin1Char('t')));
  D.SetMandant(QStringLiteral("中文"));
  TbfwCustomClipboardDataItem *I = D.Add();
  I->SetItemType(kKind);
  I->SetTextData(QStringLiteral("Position 1"));
  I->SetBinaryData(QByteArray("\x01\x02\x03", 3));
  auto W = std::make_unique<TTestWidget>();
  W->Name = QStringLiteral("Gruppe");
  W->Caption = QStringLiteral("Unterhaltsreinigung");
  // Ownership of the widget moves to the item.
  I->SetComponent(std::move(W));
  D.Add();
}

// Everything a load sets, as one text.
QString Describe(const TbfwCustomClipboardData &D)
{
  // The multi-argument arg fills %1 to %5 with the five strings. Binary and Count are not strings,
  // so they fill %6 and %7 through separate calls.
  QString S = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                  .arg(D.Collectionname(), D.Name(), D.DataIDStr(), D.TextData(), D.Mandant())
                  .arg(D.Binary())
                  .arg(D.Count());
  for (int i = 0; i < D.Count(); ++i) {
    const TbfwCustomClipboardDataItem *I = D.Items(i);
    S += QStringLiteral("|[%1,%2,%3").arg(GUIDToString(I->ItemType()), I->TextData(),
                                          QString::fromLatin1(I->BinaryData().toHex()));
    // A component is listed only when it is a TTestWidget; any other component adds nothing.
    if (const auto *W = dynamic_cast<const TTestWidget *>(I->Component()))
      S += QStringLiteral(",%1:%2").arg(W->Name, W->Caption);
    S += QLatin1Char(']');
  }
  return S;
}

// Writes the head the loader reads, which is the signature, the class name and the object name,
// then whatever ABody adds. Each caller must close its own lists.
QByteArray Stream(const std::function<void(TWriter &)> &ABody)
{
  QByteArray B;
  TWriter W(B);
  W.WriteSignature();
  W.WriteStr(QStringLiteral("TbfwCustomClipboardData"));
  W.WriteStr(QStringLiteral("bfwCustomClipboardData"));
  ABody(W);
  return B;
}

// One item whose "Component" holds ADepth nested widgets.
QByteArray NestedStream(int ADepth)
{
  // Builds a chain of ADepth widgets, each inserted into the one before it; ADepth 1 gives the
  // root alone. The chain's bytes become the Component of the only item. NestingLimit loads the
  // 63-deep result, which shows the stream is well formed apart from its depth.
  auto Root = std::make_unique<TTestWidget>();
  TComponent *Last = Root.get();
  for (int i = 1; i < ADepth; ++i)
    Last = Last->InsertComponent(std::make_unique<TTestWidget>());
  const QByteArray Inner = TWriter::ComponentToBytes(*Root);
  return Stream([&](TWriter &W) {
    W.WritePropName(QStringLiteral("items"));
    W.WriteValue(vaCollection);
    W.WriteListBegin();
    W.WritePropName(QStringLiteral("Component"));
    W.WriteBinary(Inner);
    W.WriteListEnd();
    W.WriteListEnd();
    W.WriteListEnd();
    W.WriteListEnd();
  });
}

// This is the text Free Pascal's ObjectBinaryToText makes of Fill's stream, with %1 standing for
// the 300 't' characters. It has no item type, and the empty item still carries a zero-size
// BinaryData and an empty Component.
const char *const kFilledText =
    "object bfwCustomClipboardData: TbfwCustomClipboardData\n"
    "  Collectionname = 'bfwCustomClipboardData'\n"
    "  Name = 'B'#252'ro'\n"
    "  DataIDStr = '{6F9619FF-8B86-D011-B42D-00C04FC964FF}'\n"
    "  TextData = '%1'\n"
    "  Mandant = #20013#25991\n"
    "  items = <  \n"
    "    item\n"
    "      TextData = 'Position 1'\n"
    "      BinaryData = {\n"
    "        03000000010203\n"
    "      }\n"
    "      Component = {\n"
    "        545046300B5454657374576964676574064772757070650743617074696F6E06\n"
    "        13556E74657268616C74737265696E6967756E670000\n"
    "      }\n"
    "    end  \n"
    "    item\n"
    "      BinaryData = {\n"
    "        00000000\n"
    "      }\n"
    "      Component = {\n"
    "      }\n"
    "    end>\n"
    "end\n";

QString FilledText()
{
  return QString::fromLatin1(kFilledText).arg(QString(300, QLatin1Char('t')));
}

} // namespace

class Clipboard : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void initTestCase()
  {
    // Both registrations come before any load that has to create components by class name.
    bfwRegisterClipboardClasses();
    RegisterClass<TTestWidget>();
  }

  void Golden()
  {
    TbfwCustomClipboardData D;
    D.SetTextData(QStringLiteral("Hallo"));
    // Comparing hex makes a failure show a readable difference.
    QCOMPARE(D.SaveToBytes().toHex(), kGolden.toHex());
    TbfwCustomClipboardData R;
    // Bytes after the object are ignored. The return value is the number of bytes consumed, which
    // here is kGolden's size.
    QCOMPARE(R.LoadFromBytes(kGolden + QByteArray("\0\0junk", 6)), kGolden.size());
    QCOMPARE(R.TextData(), QStringLiteral("Hallo"));
    QCOMPARE(R.Count(), 0);
    QCOMPARE(R.Collectionname(), QStringLiteral("bfwCustomClipboardData"));
  }

  void RoundTrip()
  {
    TbfwCustomClipboardData D;
    Fill(D);
    TbfwCustomClipboardData R;
    R.LoadFromBytes(D.SaveToBytes());
    // The item type is never written.
    QString Expected = Describe(D);
    // The GUID is swapped only where a comma follows it, which happens in item entries ("[guid,").
    // DataIDStr is followed by '|', so it keeps kKind.
    Expected.replace(GUIDToString(kKind) + QLatin1Char(','), GUIDToString(QUuid()) + QLatin1Char(','));
    QCOMPARE(Describe(R), Expected);
    QCOMPARE(R.DataIDStr(), GUIDToString(kKind));
    QVERIFY(R.Items(0)->ItemType().isNull());
    QVERIFY(R.IsDataID(kKind));
    // Saving the loaded object gives the same bytes as the original.
    QCOMPARE(R.SaveToBytes(), D.SaveToBytes());
  }

  void CollectionnameChecked_data()
  {
    QTest::addColumn<QString>("name");
    // Each of these names fails as an identifier. "_Gruppen2" below passes, with a leading
    // underscore and a digit after the first character.
    QTest::newRow("blank") << QStringLiteral("a b");
    QTest::newRow("digit first") << QStringLiteral("1x");
    QTest::newRow("dot") << QStringLiteral("a.b");
    QTest::newRow("empty") << QString();
  }
  void CollectionnameChecked()
  {
    QFETCH(QString, name);
    TbfwCustomClipboardData D;
    try {
      D.SetCollectionname(name);
      QFAIL("no error");
    } catch (const Exception &E) {
      QCOMPARE(E.Message(), QLatin1Char('\'') + name + QStringLiteral("' is not a valid CollectionName!"));
    }
    // A rejected name leaves the previous one, here the default, in place.
    QCOMPARE(D.Collectionname(), QStringLiteral("bfwCustomClipboardData"));
    D.SetCollectionname(QStringLiteral("_Gruppen2"));
    QCOMPARE(D.Collectionname(), QStringLiteral("_Gruppen2"));
  }

  void MandantKept()
  {
    TbfwCustomClipboardData D;
    D.SetMandant(QStringLiteral("Offerte 17"));
    D.SetName(QStringLiteral("alt"));
    // Clear empties Name but keeps Mandant. The golden stream has no Mandant, so loading it keeps
    // "Offerte 17" as well.
    D.Clear();
    QCOMPARE(D.Mandant(), QStringLiteral("Offerte 17"));
    QVERIFY(D.Name().isEmpty());
    D.LoadFromBytes(kGolden);
    QCOMPARE(D.Mandant(), QStringLiteral("Offerte 17"));
    QCOMPARE(D.TextData(), QStringLiteral("Hallo"));
  }

  void DataID()
  {
    TbfwCustomClipboardData D;
    QVERIFY(D.DataID().isNull());
    // An empty DataIDStr counts as the null GUID.
    QVERIFY(D.IsDataID(QUuid()));
    D.SetDataIDStr(QStringLiteral("{kein-guid}"));
    // Malformed text makes IsDataID false even for the null GUID, while DataID throws
    // EConvertError.
    QVERIFY(!D.IsDataID(QUuid()));
    QVERIFY_THROWS_EXCEPTION(EConvertError, D.DataID());
    // Lower-case text still matches kKind.
    D.SetDataIDStr(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    QVERIFY(D.IsDataID(kKind));
  }

  void Assign()
  {
    TbfwCustomClipboardData D;
    Fill(D);
    D.SetCollectionname(QStringLiteral("Gruppen"));
    TbfwCustomClipboardData C;
    // Assign copies properties, collection name and items, including the item type that streaming
    // drops, but not the component.
    C.Assign(D);
    QCOMPARE(C.Collectionname(), QStringLiteral("Gruppen"));
    QCOMPARE(C.Mandant(), D.Mandant());
    QCOMPARE(C.Count(), 2);
    QCOMPARE(C.Items(0)->ItemType(), kKind);
    QCOMPARE(C.Items(0)->BinaryData(), QByteArray("\x01\x02\x03", 3));
    // The component stays with its item.
    QVERIFY(!C.Items(0)->Component());
    QVERIFY(D.Items(0)->Component());
  }

  void Damage_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QByteArray Sig = kGolden;
    // Changes the fourth signature byte.
    Sig[3] = '1';
    QTest::newRow("signature") << Sig << QStringLiteral("Datenstromformat");
    QTest::newRow("unknown property") << Stream([](TWriter &W) {
      W.WriteStringProperty(QStringLiteral("Farbe"), QStringLiteral("rot"));
      W.WriteListEnd();
      W.WriteListEnd();
    }) << QStringLiteral("Unbekannte Eigenschaft Farbe");
    QTest::newRow("unknown tag") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("TextData"));
      W.WriteValue(TValueType(42));
    }) << QStringLiteral("Werttyp 42");
    QTest::newRow("collection tag") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("items"));
      W.WriteValue(vaList);
    }) << QStringLiteral("Werttyp 1");
    QTest::newRow("unknown class") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("items"));
      W.WriteValue(vaCollection);
      W.WriteListBegin();
      W.WritePropName(QStringLiteral("Component"));
      W.WriteBinary(QByteArray("TPF0\x08TUnknown\x00\x00\x00", 15));
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
    }) << QStringLiteral("Klasse TUnknown nicht gefunden");
    QTest::newRow("no component class") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("items"));
      W.WriteValue(vaCollection);
      W.WriteListBegin();
      W.WritePropName(QStringLiteral("Component"));
      W.WriteBinary(QByteArray("TPF0\x17TbfwCustomClipboardData\x00\x00\x00", 30));
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
    }) << QStringLiteral("keine Komponente");
    // The tag announces a long string, but WriteStr writes a one-byte length. Read as a
    // little-endian four-byte length, the bytes 8, 'a', 'b' and 'c' give 0x63626108, which is
    // 1667391752 and far past the end.
    QTest::newRow("length past end") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("TextData"));
      W.WriteValue(vaLString);
      W.WriteStr(QStringLiteral("abcdefgh"));
    }) << QStringLiteral("Länge 1667391752");
    // The four bytes 00 00 00 80 read as a signed 32-bit length give -2147483648, which the loader
    // must refuse.
    QTest::newRow("2 GiB length") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("Name"));
      W.WriteValue(vaUTF8String);
      for (const char C : QByteArray("\x00\x00\x00\x80", 4))
        W.WriteValue(TValueType(quint8(C)));
    }) << QStringLiteral("Länge -2147483648");
    QTest::newRow("binary size above content") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("items"));
      W.WriteValue(vaCollection);
      W.WriteListBegin();
      W.WritePropName(QStringLiteral("BinaryData"));
      // The blob's own first four bytes declare size 5, but only 2 bytes follow.
      W.WriteBinary(QByteArray("\x05\x00\x00\x00\x01\x02", 6));
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
    }) << QStringLiteral("kürzer als seine Größe 5");
    QTest::newRow("binary without size") << Stream([](TWriter &W) {
      W.WritePropName(QStringLiteral("items"));
      W.WriteValue(vaCollection);
      W.WriteListBegin();
      W.WritePropName(QStringLiteral("BinaryData"));
      // A two-byte blob is too short for the four-byte size field.
      W.WriteBinary(QByteArray("\x05\x00", 2));
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
    }) << QStringLiteral("ohne Größe");
    // 64 widgets plus the collection level make 65 levels, one more than the limit.
    QTest::newRow("nesting 65 deep") << NestedStream(64) << QStringLiteral("64 Ebenen");
    QTest::newRow("missing end") << kGolden.left(kGolden.size() - 1) << QStringLiteral("Unerwartetes Ende");
    // Text input goes through the same LoadFromBytes, so an unknown property there gives the same
    // message.
    QTest::newRow("text") << QByteArray("object X: TbfwCustomClipboardData\n  Farbe = 'rot'\nend\n")
                          << QStringLiteral("Unbekannte Eigenschaft Farbe");
    // The unclosed quote is reported with its line, 2.
    QTest::newRow("broken text") << QByteArray("object X: TbfwCustomClipboardData\n  Name = 'rot\nend\n")
                                 << QStringLiteral("Zeile 2");
  }
  void Damage()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TbfwCustomClipboardData D;
    Fill(D);
    const QString Before = Describe(D);
    try {
      D.LoadFromBytes(bytes);
      QFAIL("no error");
    } catch (const EReadError &E) {
      QVERIFY2(E.Message().contains(message), qPrintable(E.Message()));
    }
    // Loads are all or nothing: after the error, the object reads exactly as it did before.
    QCOMPARE(Describe(D), Before);
  }

  void NestingLimit()
  {
    // The collection is one level, its widgets the other 63.
    TbfwCustomClipboardData D;
    D.LoadFromBytes(NestedStream(63));
    QVERIFY(D.Items(0)->Component());
    QVERIFY_THROWS_EXCEPTION(EReadError, D.LoadFromBytes(NestedStream(64)));
  }

  void CutAtEveryByte()
  {
    TbfwCustomClipboardData Full;
    Fill(Full);
    for (const QByteArray &Bytes : {kGolden, Full.SaveToBytes()}) {
      // Every proper prefix, starting from empty input, must throw EReadError and leave the filled
      // object untouched.
      for (int n = 0; n < Bytes.size(); ++n) {
        TbfwCustomClipboardData D;
        Fill(D);
        const QString Before = Describe(D);
        QVERIFY_THROWS_EXCEPTION(EReadError, D.LoadFromBytes(Bytes.left(n)));
        QCOMPARE(Describe(D), Before);
      }
    }
  }

  void Files()
  {
    TbfwCustomClipboardData D;
    Fill(D);
    const QString File = TraloTest::NewSandboxFile(QStringLiteral("collection"), QStringLiteral("daten.bin"));
    D.SaveToFile(File);
    // The file holds exactly the bytes that SaveToBytes returns.
    QCOMPARE(TraloTest::ReadFile(File), D.SaveToBytes());
    TbfwCustomClipboardData R;
    R.LoadFromFile(File);
    QCOMPARE(R.SaveToBytes(), D.SaveToBytes());

    // The textual form reads back to the same content.
    D.SetBinary(false);
    D.SaveToFile(File);
    QVERIFY(TraloTest::ReadFile(File).startsWith("object bfwCustomClipboardData: TbfwCustomClipboardData\n"));
    TbfwCustomClipboardData T;
    T.LoadFromFile(File);
    // An object loaded from text remembers Binary as false. Switching it back to true gives R's
    // binary stream.
    QVERIFY(!T.Binary());
    T.SetBinary(true);
    QCOMPARE(T.SaveToBytes(), R.SaveToBytes());

    // A damaged file leaves the collection as it was; a failed save the file.
    const QByteArray Before = R.SaveToBytes();
    QVERIFY(TraloTest::WriteFile(File, kGolden.left(40)));
    QVERIFY_THROWS_EXCEPTION(EReadError, R.LoadFromFile(File));
    QCOMPARE(R.SaveToBytes(), Before);
    // A missing file is also reported as EReadError.
    QVERIFY_THROWS_EXCEPTION(EReadError, R.LoadFromFile(File + QStringLiteral(".fehlt")));
    // The target path runs through an existing file as if it were a folder, so the save fails. The
    // check after it shows the file is unchanged.
    QVERIFY_THROWS_EXCEPTION(Exception, D.SaveToFile(File + QStringLiteral("/unter/datei")));
    QCOMPARE(TraloTest::ReadFile(File), kGolden.left(40));

    // The collection's own form: properties and items, no head.
    QBuffer Buf;
    Buf.open(QIODevice::ReadWrite);
    // The qualified calls skip the derived class's head, so only the collection's own form is
    // written and read.
    R.TbfwCustomCollection::SaveToStream(&Buf);
    QVERIFY(Buf.data().startsWith("\x0e" "Collectionname"));
    // The trailing "rest" shows that LoadFromStream stops exactly at the end of the collection.
    Buf.write("rest");
    Buf.seek(0);
    TbfwCustomClipboardData S;
    S.TbfwCustomCollection::LoadFromStream(&Buf);
    QCOMPARE(Buf.read(4), QByteArray("rest"));
    QCOMPARE(S.SaveToBytes(), R.SaveToBytes());
  }

  // Free Pascal's run-time library reads our streams to the expected text,
  // and we read what it makes of a text.
  void FreePascal()
  {
    TbfwCustomClipboardData Golden;
    Golden.LoadFromBytes(kGolden);
    TbfwCustomClipboardData Filled;
    Fill(Filled);
    const QString GoldenText = QStringLiteral("object bfwCustomClipboardData: TbfwCustomClipboardData\n"
                                              "  Collectionname = 'bfwCustomClipboardData'\n"
                                              "  TextData = 'Hallo'\n"
                                              "  items = <>\n"
                                              "end\n");
    QCOMPARE(QString::fromLatin1(ObjectBinaryToText(kGolden)), GoldenText);
    QCOMPARE(QString::fromLatin1(ObjectBinaryToText(Filled.SaveToBytes())), FilledText());
    // This text uses a '+' continuation, #-coded characters, an inline binary with its four-byte
    // size 02000000 before ABCD, and an item with no properties.
    const QByteArray HandWritten = "object Kopie: TbfwCustomClipboardData\n"
                                   "  Name = 'Reinigungsgruppen'\n"
                                   "  TextData = 'Gr'#252'ppe '#8364' ' +\n      '2'\n"
                                   "  Mandant = 'Offerte 17'\n"
                                   "  items = <\n"
                                   "    item\n      TextData = 'erste'\n      BinaryData = {\n"
                                   "        02000000ABCD}\n    end\n"
                                   "    item\n    end>\n"
                                   "end\n";

    // The two ToText calls each print '====' after their text, and the two ToBinary calls print
    // one hex line each. The output therefore splits into three parts: two texts and a last part
    // with two lines.
    QString Body;
    for (const QByteArray &S : {kGolden, Filled.SaveToBytes()})
      Body += QStringLiteral("ToText('%1');\n").arg(QString::fromLatin1(S.toHex()));
    for (const QByteArray &T : {QByteArray(FilledText().toLatin1()), HandWritten})
      Body += QStringLiteral("ToBinary(%1);\n").arg(FpcProgram::PasStr(QString::fromLatin1(T)));
    const QString Decl = QStringLiteral(
        "procedure ToText(const H: string);\n"
        "var I: Integer; B: Byte; S: TMemoryStream; O: TStringStream;\n"
        "begin\n"
        "  S := TMemoryStream.Create;\n"
        "  for I := 0 to Length(H) div 2 - 1 do begin B := StrToInt('$' + Copy(H, 2 * I + 1, 2)); S.Write(B, 1); end;\n"
        "  S.Position := 0; O := TStringStream.Create('');\n"
        "  ObjectBinaryToText(S, O); Write(O.DataString); WriteLn('====');\n"
        "end;\n"
        "procedure ToBinary(const T: string);\n"
        "var I: Integer; S: TStringStream; O: TMemoryStream;\n"
        "begin\n"
        "  S := TStringStream.Create(T); O := TMemoryStream.Create;\n"
        "  ObjectTextToBinary(S, O);\n"
        "  for I := 0 to O.Size - 1 do Write(IntToHex(PByte(O.Memory)[I], 2)); WriteLn;\n"
        "end;\n");
    QStringList Lines;
    QString Error;
    QVERIFY2(FpcProgram::Run(QStringLiteral("Classes, SysUtils"), Decl, Body, Lines, Error), qPrintable(Error));
    const QStringList Parts = Lines.join(QLatin1Char('\n')).split(QStringLiteral("====\n"));
    QCOMPARE(Parts.size(), 3);
    QCOMPARE(Parts[0], GoldenText);
    QCOMPARE(Parts[1], FilledText());
    const QStringList Binaries = Parts[2].split(QLatin1Char('\n'));
    QCOMPARE(Binaries.size(), 2);

    // Free Pascal's stream of our text: the same values (its texts are UTF-16).
    TbfwCustomClipboardData FromOurText;
    FromOurText.LoadFromBytes(QByteArray::fromHex(Binaries[0].toLatin1()));
    QCOMPARE(Describe(FromOurText), Describe(Filled).replace(GUIDToString(kKind) + QLatin1Char(','),
                                                             GUIDToString(QUuid()) + QLatin1Char(',')));
    // Our ObjectTextToBinary gives the same bytes as Free Pascal's for the same text.
    QCOMPARE(QByteArray::fromHex(Binaries[0].toLatin1()), ObjectTextToBinary(FilledText().toLatin1()));

    TbfwCustomClipboardData FromHand;
    FromHand.LoadFromBytes(QByteArray::fromHex(Binaries[1].toLatin1()));
    // The object name in the text, "Kopie", becomes the Collectionname.
    QCOMPARE(FromHand.Collectionname(), QStringLiteral("Kopie"));
    QCOMPARE(FromHand.Name(), QStringLiteral("Reinigungsgruppen"));
    // #252, #8364 and the joined '2' give this text.
    QCOMPARE(FromHand.TextData(), QStringLiteral("Grüppe € 2"));
    QCOMPARE(FromHand.Mandant(), QStringLiteral("Offerte 17"));
    QCOMPARE(FromHand.Count(), 2);
    QCOMPARE(FromHand.Items(0)->TextData(), QStringLiteral("erste"));
    QCOMPARE(FromHand.Items(0)->BinaryData(), QByteArray("\xab\xcd", 2));
    QCOMPARE(FromHand.Items(1)->BinaryDataSize(), 0);
    // Ours reads the hand-written text the same way.
    TbfwCustomClipboardData OursFromHand;
    OursFromHand.LoadFromBytes(HandWritten);
    // A load from text sets Binary to false, and FromHand came from bytes, so Binary is set to
    // true before comparing, because Describe includes it.
    OursFromHand.SetBinary(true);
    QCOMPARE(Describe(OursFromHand), Describe(FromHand));
  }

  void OffscreenClipboard()
  {
    TbfwClipboard &C = bfwClipboard();
    Fill(C.Data());
    C.SaveToClipboard();
    QVERIFY(C.HasTraloFormat());
    // SaveToClipboard also puts TextData on the clipboard as plain text.
    QCOMPARE(QGuiApplication::clipboard()->text(), C.Data().TextData());
    const QString Saved = Describe(C.Data());
    C.Data().Clear();
    C.LoadFromClipboard();
    QString Expected = Saved;
    Expected.replace(GUIDToString(kKind) + QLatin1Char(','), GUIDToString(QUuid()) + QLatin1Char(','));
    QCOMPARE(Describe(C.Data()), Expected);

    // Text from another program: not ours, nothing loaded.
    QGuiApplication::clipboard()->setText(QStringLiteral("von anderswo"));
    QVERIFY(!C.HasTraloFormat());
    C.LoadFromClipboard();
    QCOMPARE(C.Data().Count(), 0);
    QVERIFY(C.Data().TextData().isEmpty());

    // Too large or damaged under our format: an error and empty data.
    for (const QByteArray &Bytes : QList<QByteArray>{QByteArray(kGolden + QByteArray(65 * 1024 * 1024, '\0')), kGolden.left(50)}) {
      Fill(C.Data());
      // setMimeData takes ownership of Mime.
      auto *Mime = new QMimeData;
      Mime->setData(TbfwClipboard::FormatName, Bytes);
      QGuiApplication::clipboard()->setMimeData(Mime);
      QVERIFY(C.HasTraloFormat());
      QVERIFY_THROWS_EXCEPTION(EReadError, C.LoadFromClipboard());
      // Unlike LoadFromBytes, a failed clipboard load leaves the data empty rather than as it was.
      QCOMPARE(C.Data().Count(), 0);
      QVERIFY(C.Data().Name().isEmpty());
    }

    TbfwCustomClipboardData Other;
    Other.SetTextData(QStringLiteral("zugewiesen"));
    // SetData copies Other's content into the clipboard's data object.
    C.SetData(Other);
    QCOMPARE(C.Data().TextData(), QStringLiteral("zugewiesen"));
  }

  // Under an X server: xclip reads our copy and we read xclip's.
  void X11()
  {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      RunUnderXvfb();
      return;
    }
    TbfwClipboard &C = bfwClipboard();
    C.Data().Clear();
    Fill(C.Data());
    C.Data().SetTextData(QStringLiteral("Grüße aus Zürich"));
    C.SaveToClipboard();
    QVERIFY(C.HasTraloFormat());

    QByteArray Out;
    // The TARGETS list must name our format and UTF8_STRING.
    XClip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")}, Out);
    QVERIFY2(Out.contains("Tralo Clipboard Data 1.0"), Out.constData());
    QVERIFY2(Out.contains("UTF8_STRING"), Out.constData());
    XClip({QStringLiteral("-o"), QStringLiteral("-t"), TbfwClipboard::FormatName}, Out);
    QCOMPARE(Out, C.Data().SaveToBytes());
    // Without -t, xclip reads the plain text as UTF-8.
    XClip({QStringLiteral("-o")}, Out);
    QCOMPARE(Out, QStringLiteral("Grüße aus Zürich").toUtf8());

    // A stream of Free Pascal's run-time library put by xclip.
    const QString Text = QStringLiteral("object bfwCustomClipboardData: TbfwCustomClipboardData\n"
                                        "  TextData = 'von Free Pascal'\n  Mandant = 'M'#252'ller'\n"
                                        "  items = <\n    item\n      TextData = 'eins'\n    end>\nend\n");
    QStringList Lines;
    QString Error;
    QVERIFY2(FpcProgram::Run(QStringLiteral("Classes, SysUtils"),
                             QStringLiteral("var S: TStringStream; O: TMemoryStream; I: Integer;"),
                             QStringLiteral("S := TStringStream.Create(%1); O := TMemoryStream.Create;\n"
                                            "ObjectTextToBinary(S, O);\n"
                                            "for I := 0 to O.Size - 1 do Write(IntToHex(PByte(O.Memory)[I], 2));\n")
                                 .arg(FpcProgram::PasStr(Text)),
                             Lines, Error),
             qPrintable(Error));
    const QByteArray Fpc = QByteArray::fromHex(Lines.value(0).toLatin1());
    QVERIFY(Fpc.startsWith("TPF0"));
    // With -quiet, xclip stays in the foreground and serves the selection until it is killed.
    // Ownership passes to it once it has read the bytes, which the first wait below observes.
    QProcess Put;
    Put.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"),
                                        QStringLiteral("-i"), QStringLiteral("-t"), TbfwClipboard::FormatName});
    QVERIFY(Put.waitForStarted(30000));
    Put.write(Fpc);
    Put.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(C.HasTraloFormat(), 60000);
    C.LoadFromClipboard();
    QCOMPARE(C.Data().TextData(), QStringLiteral("von Free Pascal"));
    QCOMPARE(C.Data().Mandant(), QStringLiteral("Müller"));
    QCOMPARE(C.Data().Count(), 1);
    QCOMPARE(C.Data().Items(0)->TextData(), QStringLiteral("eins"));
    // xclip would otherwise go on serving the selection.
    Put.kill();
    Put.waitForFinished(10000);
  }

private:
  // Runs xclip on the clipboard while this process keeps serving it.
  void XClip(const QStringList &AArgs, QByteArray &AOut)
  {
    QProcess P;
    P.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + AArgs);
    QVERIFY2(P.waitForStarted(30000), "xclip does not start (is xclip installed?)");
    // The QTRY macro keeps processing events while it waits. That lets this process answer xclip's
    // request for the selection it owns; a blocking wait could leave both sides waiting.
    QTRY_VERIFY_WITH_TIMEOUT(P.state() == QProcess::NotRunning, 60000);
    AOut = P.readAllStandardOutput();
  }

  // Starts Xvfb and this test class again in it with the xcb platform.
  void RunUnderXvfb()
  {
    QProcess X;
    X.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1, Xvfb prints its display number on stdout once it is ready, and the line
    // read below takes that number.
    X.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("640x480x24")});
    QVERIFY2(X.waitForStarted(30000), "Xvfb does not start (is xvfb installed?)");
    QTRY_VERIFY_WITH_TIMEOUT(X.canReadLine(), 60000);
    const QByteArray Display = X.readLine().trimmed();
    QVERIFY(!Display.isEmpty());

    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(Display));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the same test binary with the class and slot names, so only X11 runs, this time under
    // xcb.
    Child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("Clipboard"), QStringLiteral("X11")});
    QVERIFY(Child.waitForStarted(30000));
    const bool Done = Child.waitForFinished(300000);
    const QByteArray Out = Child.readAll();
    X.terminate();
    X.waitForFinished(10000);
    // On failure, the child's merged output is shown.
    QVERIFY2(Done && Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0, Out.constData());
  }
};

TRALO_TEST(Clipboard)
#include "tst_Clipboard.moc"
