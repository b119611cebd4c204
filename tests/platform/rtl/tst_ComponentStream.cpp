/*
 * Checks the component stream: a binary form that starts with "TPF0", the class name and the
 * component name, followed by tagged property values and nested children, plus a text form
 * converted to and from it. TTestPart is registered in initTestCase so readers can build it from
 * its class name. Its WriteProperties and ReadProperty supply the stream's content. The tests
 * cover round trips, the tag chosen for each text and integer, a nesting bound of 64, damaged or
 * cut bytes that must raise EReadError, hand-written text, the class registry, and agreement with
 * Free Pascal's run-time library through FpcProgram::Run.
 */
#include "FpcProgram.h"
#include "tests/testmain/TraloTest.h"

#include "platform/rtl/rtlComponentStream.h"

#include <QTest>

namespace {

// A component with a text, a number, a flag and children, as a form's
// controls would be.
class TTestPart : public TComponent
{
public:
  // The stream stores this name, and the registry finds the class by it when reading.
  static QString StaticClassName() { return QStringLiteral("TTestPart"); }
  QString ClassName() const override { return StaticClassName(); }

  QString Caption;
  qint64 Count = 0;
  bool Flag = false;

protected:
  // Caption is always written. Count and Flag are written only when they differ from their
  // defaults, so a reader that never sees them keeps 0 and false.
  void WriteProperties(TWriter &W) const override
  {
    W.WriteStringProperty(QStringLiteral("Caption"), Caption);
    if (Count != 0) {
      W.WritePropName(QStringLiteral("Count"));
      W.WriteInteger(Count);
    }
    if (Flag) {
      W.WritePropName(QStringLiteral("Flag"));
      W.WriteBoolean(Flag);
    }
  }
  // Returning false for an unknown name leads to a read error; the "property" row of Damage
  // expects that message to contain "Gibt".
  bool ReadProperty(const QString &N, TReader &R) override
  {
    if (N == QLatin1String("Caption"))
      Caption = R.ReadString();
    else if (N == QLatin1String("Count"))
      Count = R.ReadInt64();
    else if (N == QLatin1String("Flag"))
      Flag = R.ReadBoolean();
    else
      return false;
    return true;
  }
};

// Parts nested ADepth deep (the root is level 1).
std::unique_ptr<TTestPart> Chain(int ADepth)
{
  auto Root = std::make_unique<TTestPart>();
  Root->Name = QStringLiteral("p1");
  TComponent *Last = Root.get();
  // Each child, named p2 to pN, is inserted into the previous one. InsertComponent's result
  // becomes the parent of the next child, so the chain has ADepth levels in a single line.
  for (int i = 2; i <= ADepth; ++i) {
    auto Child = std::make_unique<TTestPart>();
    Child->Name = QStringLiteral("p%1").arg(i);
    Last = Last->InsertComponent(std::move(Child));
  }
  return Root;
}

// Counts levels along the first child only, which suits the single-child chains that Chain builds.
int DepthOf(const TComponent &C) { return C.ComponentCount() ? 1 + DepthOf(*C.Components(0)) : 1; }

QByteArray Hex(const char *AText) { return QByteArray::fromHex(AText); }

} // namespace

class ComponentStream : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { RegisterClass<TTestPart>(); }

  void RoundTrip()
  {
    TTestPart P;
    P.Name = QStringLiteral("Haupt");
    P.Caption = QStringLiteral("Büro 中文 😀");
    // -5,000,000,000 lies outside 32 bits, so the count needs the 64-bit integer form.
    P.Count = -5000000000;
    P.Flag = true;
    auto C = std::make_unique<TTestPart>();
    C->Name = QStringLiteral("Kind");
    // 300 characters are more than a one-byte length can hold, so the child's caption takes the
    // long text form.
    C->Caption = QString(300, QLatin1Char('x'));
    P.InsertComponent(std::move(C));

    const QByteArray Bytes = TWriter::ComponentToBytes(P);
    // After the signature, each name is preceded by its length: 9 for "TTestPart" and 5 for
    // "Haupt".
    QVERIFY(Bytes.startsWith("TPF0\x09TTestPart\x05Haupt"));
    const std::unique_ptr<TComponent> Read = TReader::BytesToComponent(Bytes);
    auto *R = dynamic_cast<TTestPart *>(Read.get());
    QVERIFY(R);
    QCOMPARE(R->Name, P.Name);
    QCOMPARE(R->Caption, P.Caption);
    QCOMPARE(R->Count, P.Count);
    QCOMPARE(R->Flag, true);
    QCOMPARE(R->ComponentCount(), 1);
    QCOMPARE(static_cast<TTestPart *>(R->Components(0))->Caption, QString(300, QLatin1Char('x')));
    // Writing the read component again must give the same bytes, so nothing is lost or reordered
    // on the way.
    QCOMPARE(TWriter::ComponentToBytes(*R), Bytes);
  }

  // The tag follows length and content: up to 255 ASCII characters fit vaString, 256 need
  // vaLString, a Latin umlaut takes vaUTF8String, and CJK, emoji and a lone surrogate take
  // vaWString.
  void TextValues_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::newRow("empty") << QString() << int(vaString);
    QTest::newRow("ascii") << QStringLiteral("Unterhalt") << int(vaString);
    QTest::newRow("255") << QString(255, QLatin1Char('a')) << int(vaString);
    QTest::newRow("256") << QString(256, QLatin1Char('a')) << int(vaLString);
    QTest::newRow("umlaut") << QStringLiteral("Büro") << int(vaUTF8String);
    QTest::newRow("cjk") << QStringLiteral("中文") << int(vaWString);
    QTest::newRow("emoji") << QStringLiteral("😀") << int(vaWString);
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("ab") << int(vaWString);
  }
  void TextValues()
  {
    QFETCH(QString, text);
    QFETCH(int, tag);
    QByteArray B;
    TWriter W(B);
    W.WriteString(text);
    QCOMPARE(int(quint8(B.at(0))), tag);
    TReader R(B);
    QCOMPARE(R.ReadString(), text);
    // No bytes may be left over, so the reader consumes exactly what the writer wrote.
    QCOMPARE(R.BytesLeft(), 0);
  }

  void OtherTextTags()
  {
    // UTF-16 under tag 21, as Free Pascal writes it, and ANSI bytes.
    const QByteArray Utf16 = Hex("15020000002d4e8765");
    // After tag 21 come a four-byte little-endian count of 2 and two 16-bit units, so the count is
    // in characters, not bytes.
    TReader U(Utf16);
    QCOMPARE(U.ReadString(), QStringLiteral("中文"));
    // The ANSI form has a one-byte length of 3, and the byte after "B" reads as "ü".
    const QByteArray Ansi = Hex("060342fc72");
    TReader A(Ansi);
    QCOMPARE(A.ReadString(), QStringLiteral("Bür"));
  }

  // Each value takes the smallest integer tag that holds it: 127 still fits 8 bits and 128 does
  // not, -32769 is one below the 16-bit range, and 2^31 is one above the 32-bit range.
  void Integers_data()
  {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("tag");
    QTest::newRow("-128") << qint64(-128) << int(vaInt8);
    QTest::newRow("127") << qint64(127) << int(vaInt8);
    QTest::newRow("128") << qint64(128) << int(vaInt16);
    QTest::newRow("-32769") << qint64(-32769) << int(vaInt32);
    QTest::newRow("2^31") << (qint64(1) << 31) << int(vaInt64);
  }
  void Integers()
  {
    QFETCH(qint64, value);
    QFETCH(int, tag);
    QByteArray B;
    TWriter W(B);
    W.WriteInteger(value);
    QCOMPARE(int(quint8(B.at(0))), tag);
    TReader R(B);
    QCOMPARE(R.ReadInt64(), value);
  }

  void Nesting()
  {
    // 64 levels read back whole; one level more raises EReadError instead of being read.
    const std::unique_ptr<TComponent> Deepest = TReader::BytesToComponent(TWriter::ComponentToBytes(*Chain(64)));
    QCOMPARE(DepthOf(*Deepest), 64);
    QVERIFY_THROWS_EXCEPTION(EReadError, TReader::BytesToComponent(TWriter::ComponentToBytes(*Chain(65))));
    // The textual form has the same bound.
    QVERIFY(!ObjectBinaryToText(TWriter::ComponentToBytes(*Chain(64))).isEmpty());
    QVERIFY_THROWS_EXCEPTION(EReadError, ObjectBinaryToText(TWriter::ComponentToBytes(*Chain(65))));
    QByteArray Text;
    // The text form is refused at 65 levels as well, even without component names.
    for (int i = 0; i < 65; ++i)
      Text += "object TTestPart\n";
    for (int i = 0; i < 65; ++i)
      Text += "end\n";
    QVERIFY_THROWS_EXCEPTION(EReadError, ObjectTextToBinary(Text));
  }

  void Damage_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Sizes are passed explicitly because the bytes contain NUL characters, where construction
    // from a bare literal would stop.
    QTest::newRow("signature") << QByteArray("TPF1\x09TTestPart\x00\x00\x00", 17) << QStringLiteral("Position 0");
    QTest::newRow("class") << QByteArray("TPF0\x05TNone\x00\x00\x00", 13) << QStringLiteral("TNone");
    QTest::newRow("property") << QByteArray("TPF0\x09TTestPart\x00\x04Gibt\x06\x01x\x00\x00", 25)
                              << QStringLiteral("Gibt");
    // The literal is split after "\x07" because a following "C" would be read as another hex digit
    // of the escape.
    QTest::newRow("tag") << QByteArray("TPF0\x09TTestPart\x00\x07" "Caption\x63\x00\x00", 26)
                         << QStringLiteral("Werttyp 99");
    // The 32-bit length 16 runs past the two bytes that follow it.
    QTest::newRow("length past end") << QByteArray("TPF0\x09TTestPart\x00\x07" "Caption\x0c\x10\x00\x00\x00xy", 31)
                                     << QStringLiteral("Länge 16");
    // The length bytes are read as a signed number, so 0x80000000 appears in the message as
    // -2147483648.
    QTest::newRow("2 GiB") << QByteArray("TPF0\x09TTestPart\x00\x07" "Caption\x12\x00\x00\x00\x80", 29)
                           << QStringLiteral("Länge -2147483648");
    QTest::newRow("4 GiB of UTF-16") << QByteArray("TPF0\x09TTestPart\x00\x07" "Caption\x12\xff\xff\xff\x7f", 29)
                                     << QStringLiteral("Länge 2147483647");
  }
  void Damage()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Only EReadError counts, and a read that returns normally fails the row.
    try {
      TReader::BytesToComponent(bytes);
      QFAIL("no error");
    } catch (const EReadError &E) {
      QVERIFY2(E.Message().contains(message), qPrintable(E.Message()));
    }
  }

  // Every prefix of a valid stream, from empty to one byte short, must raise EReadError in both
  // the reader and the text converter. The 70000 count, the umlaut and the unnamed child put
  // integer, text and child framing at many cut points.
  void CutAnywhere()
  {
    TTestPart P;
    P.Name = QStringLiteral("a");
    P.Caption = QStringLiteral("Büro");
    P.Count = 70000;
    P.InsertComponent(std::make_unique<TTestPart>());
    const QByteArray Bytes = TWriter::ComponentToBytes(P);
    for (int n = 0; n < Bytes.size(); ++n) {
      QVERIFY_THROWS_EXCEPTION(EReadError, TReader::BytesToComponent(Bytes.left(n)));
      QVERIFY_THROWS_EXCEPTION(EReadError, ObjectBinaryToText(Bytes.left(n)));
    }
  }

  // Hand-written files: UTF-8 or the Windows code page inside quotes,
  // Windows line ends, "+" joining parts across lines.
  void TextEncodings()
  {
    // The first quoted part is valid UTF-8 and the second holds single code page bytes. Joined by
    // "+" across a Windows line end and the character code #8364, they read as "Büro Grüß€". The
    // value -$10 is a negative hex number and reads as -16.
    const QByteArray Text = "object Teil: TTestPart\r\n"
                            "  Caption = 'B\xc3\xbcro ' + 'Gr\xfc\xdf' +\r\n    #8364\r\n"
                            "  Count = -$10\r\n"
                            "end\r\n";
    const QByteArray Binary = ObjectTextToBinary(Text);
    const std::unique_ptr<TComponent> C = TReader::BytesToComponent(Binary);
    auto *P = static_cast<TTestPart *>(C.get());
    QCOMPARE(P->Name, QStringLiteral("Teil"));
    QCOMPARE(P->Caption, QStringLiteral("Büro Grüß€"));
    QCOMPARE(P->Count, qint64(-16));
    // A fractional value is refused here, and so is text without the leading "object".
    QVERIFY_THROWS_EXCEPTION(EReadError, ObjectTextToBinary("object Teil: TTestPart\n  Caption = 1.5\nend\n"));
    QVERIFY_THROWS_EXCEPTION(EReadError, ObjectTextToBinary("Teil: TTestPart\nend\n"));
  }

  // GetClass ignores case and returns null for an unknown name, while FindClass throws EReadError
  // with the German message.
  void Registry()
  {
    QVERIFY(GetClass(QStringLiteral("ttestpart")));
    QVERIFY(!GetClass(QStringLiteral("TNichtDa")));
    try {
      FindClass(QStringLiteral("TNichtDa"));
      QFAIL("no error");
    } catch (const EReadError &E) {
      QCOMPARE(E.Message(), QStringLiteral("Klasse TNichtDa nicht gefunden"));
    }
  }

  // Free Pascal's run-time library writes and reads the same text.
  void FreePascalText()
  {
    TTestPart P;
    P.Name = QStringLiteral("Haupt");
    // The caption needs a doubled quote, codes for CR and LF, and characters beyond ASCII, so both
    // libraries must write it the same way.
    P.Caption = QStringLiteral("it's B\u00fcro \u4e2d\r\n~\x7f");
    P.Count = 100000;
    P.Flag = true;
    auto C = std::make_unique<TTestPart>();
    C->Caption = QString(300, QLatin1Char('z'));
    P.InsertComponent(std::move(C));
    const QByteArray Ours = TWriter::ComponentToBytes(P);

    // Extra is written value by value with things TTestPart lacks: a raw value byte before the
    // class and name, binary data of 70 and 0 bytes, a set closed by an empty name, a list of an
    // integer and identifiers, a collection with a one-property item and an empty item, and an
    // empty collection. It is only converted to text, never read as a component.
    QByteArray Extra;
    {
      TWriter W(Extra);
      W.WriteSignature();
      W.WriteValue(TValueType(0xF1));
      W.WriteStr(QStringLiteral("TFoo"));
      W.WriteStr(QStringLiteral("Foo"));
      W.WritePropName(QStringLiteral("Bin"));
      W.WriteBinary(QByteArray(70, '\x5a'));
      W.WritePropName(QStringLiteral("Empty"));
      W.WriteBinary(QByteArray());
      W.WritePropName(QStringLiteral("Set"));
      W.WriteValue(vaSet);
      W.WriteStr(QStringLiteral("akTop"));
      W.WriteStr(QStringLiteral("akLeft"));
      W.WriteStr(QString());
      W.WritePropName(QStringLiteral("List"));
      W.WriteListBegin();
      W.WriteInteger(-1);
      W.WriteIdent(QStringLiteral("clRed"));
      W.WriteIdent(QStringLiteral("nil"));
      W.WriteListEnd();
      W.WritePropName(QStringLiteral("Col"));
      W.WriteValue(vaCollection);
      W.WriteListBegin();
      W.WritePropName(QStringLiteral("X"));
      W.WriteBoolean(false);
      // This ListEnd closes the item's properties, the following pair is an empty item, and the
      // third ListEnd closes the collection.
      W.WriteListEnd();
      W.WriteListBegin();
      W.WriteListEnd();
      W.WriteListEnd();
      W.WritePropName(QStringLiteral("None"));
      W.WriteValue(vaCollection);
      // These close, in turn, the empty collection "None", the properties of Foo and its children.
      W.WriteListEnd();
      W.WriteListEnd();
      W.WriteListEnd();
    }
    // Hand-written text adds what the writers above do not produce: a string joined over lines
    // with a character code, a hex number, a dotted property name, a collection in angle brackets
    // and a child with an index in brackets.
    const QByteArray HandWritten = "object Form1: TForm\n"
                                   "  Caption = 'a' +\n    'b'#252'c'\n"
                                   "  Hex = $7FFF\n"
                                   "  Font.Name = 'Arial'\n"
                                   "  Items = <\n    item\n      A = 1\n    end>\n"
                                   "  object Panel: TPanel [2]\n  end\n"
                                   "end\n";
    const QList<QByteArray> Streams{Ours, Extra};
    const QList<QByteArray> Texts{ObjectBinaryToText(Ours), ObjectBinaryToText(Extra), HandWritten};

    // Streams go to Pascal as hex, which ToText turns back into bytes. Texts go as Pascal string
    // expressions, one character per byte through fromLatin1.
    QString Body;
    for (const QByteArray &S : Streams)
      Body += QStringLiteral("ToText('%1');\n").arg(QString::fromLatin1(S.toHex()));
    for (const QByteArray &T : Texts)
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

    // Each ToText output ends with a "====" line, so the split yields the two texts and a last
    // part holding the three hex lines of ToBinary.
    const QStringList Parts = Lines.join(QLatin1Char('\n')).split(QStringLiteral("====\n"));
    QCOMPARE(Parts.size(), 3);
    // Free Pascal must produce exactly our text for both streams.
    QCOMPARE(Parts[0], QString::fromLatin1(Texts[0]));
    QCOMPARE(Parts[1], QString::fromLatin1(Texts[1]));
    const QStringList Binaries = Parts[2].split(QLatin1Char('\n'));
    QCOMPARE(Binaries.size(), 3);
    // IntToHex prints upper case, so our bytes are compared as upper-case hex.
    for (int i = 0; i < 3; ++i)
      QCOMPARE(Binaries[i], QString::fromLatin1(ObjectTextToBinary(Texts[i]).toHex().toUpper()));
    // Our component reads what Free Pascal made of our text.
    const std::unique_ptr<TComponent> Back =
        TReader::BytesToComponent(QByteArray::fromHex(Binaries[0].toLatin1()));
    QCOMPARE(static_cast<TTestPart *>(Back.get())->Caption, P.Caption);
    QCOMPARE(static_cast<TTestPart *>(Back.get())->Count, P.Count);
    QCOMPARE(static_cast<TTestPart *>(Back->Components(0))->Caption, QString(300, QLatin1Char('z')));
  }
};

TRALO_TEST(ComponentStream)
#include "tst_ComponentStream.moc"
