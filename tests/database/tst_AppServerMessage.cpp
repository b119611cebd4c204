// Application-server messages as bytes: the header layout, payloads through
// the reader in pieces of any size, a foreign signature, impossible sizes
// and counts, the Windows-1252 rules, and the key setting.
#include "database/uAppServerCore.h"
#include "framework/ubfwApplication.h"
#include "framework/ubfwCompression.h"
#include "platform/os/osRegistry.h"
#include "tests/testmain/TraloTest.h"

#include <QFile>
#include <QtEndian>

namespace {

// The key passed to every Encode and reader here unless a test gives another; KeySetting writes it
// into the registry and expects exactly these bytes back.
const QByteArray kKey("0123456789abcdefghijk"); // 21 bytes

// Every byte of this UUID differs, so HeaderLayout can see which groups are swapped on the wire.
QUuid Fixed() { return QUuid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")); }

// Every message the reader produced from AWire fed in pieces of APiece bytes.
struct TRead
{
  // One code per successful Next call, in order, including codes that came without a message, such
  // as -1 and -3.
  QList<int> Results;
  // Only the messages Next actually handed over, so its size can be smaller than Results.
  std::vector<std::unique_ptr<TTraloApplicationServerMessage>> Messages;
  // Read once, after the last piece has been fed.
  bool Broken = false;
};

// The last piece may be shorter than APiece, and a piece larger than the wire feeds it all at
// once.
TRead ReadAll(const QByteArray &AWire, int APiece, const QByteArray &AKey = kKey)
{
  TRead R;
  TTraloApplicationServerMessageReader Reader(AKey);
  // After each Feed the reader is drained until Next returns false. A message whose last byte
  // arrives in this piece is therefore collected before the next piece goes in.
  for (int I = 0; I < AWire.size(); I += APiece) {
    Reader.Feed(AWire.mid(I, APiece));
    int Rc = 0;
    std::unique_ptr<TTraloApplicationServerMessage> M;
    while (Reader.Next(Rc, M)) {
      R.Results << Rc;
      if (M)
        R.Messages.push_back(std::move(M));
    }
  }
  R.Broken = Reader.Broken();
  return R;
}

// Builds a correct header for a message with no payload, then overwrites the data type at offset
// 20 and the little-endian payload length at offsets 24 to 27. The result announces a payload it
// does not carry, and the caller appends whatever bytes the test needs.
QByteArray Header(int ACommand, quint32 ALength, int ADataType = 0)
{
  TTraloApplicationServerMessage M;
  M.Command = ACommand;
  QByteArray H = M.Encode(kKey);
  H[20] = char(ADataType);
  qToLittleEndian<quint32>(ALength, H.data() + 24);
  return H;
}

// Runs once from initTestCase, before any test touches the registry through
// bfwApplication().RegistryKeyPath().
void SetIdentity()
{
  TbfwApplicationInfo &Info = bfwApplication().Info();
  Info.Manufacturer = QStringLiteral("Tralo Software AG");
  Info.RegistryApplicationName = QStringLiteral("Tralo Calculation");
  Info.RegistryVersion = QStringLiteral("4.0");
}

// An empty value deletes the entry under HKEY_CURRENT_USER, and any other value is written as a
// string. OpenKey is called with true, so the key path is created if needed.
void SetUserKey(const QString &AValue)
{
  TRegistry Reg(HKEY_CURRENT_USER);
  QVERIFY(Reg.OpenKey(bfwApplication().RegistryKeyPath(), true));
  if (AValue.isEmpty())
    Reg.DeleteValue(TraloApplicationServerKeyValueName());
  else
    Reg.WriteString(TraloApplicationServerKeyValueName(), AValue);
}

} // namespace

class AppServerMessage : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { SetIdentity(); }

  // Pins every field to its offset in the 88-byte header. Bytes 0 to 5 are the signature, 8 the
  // command, 12 and 16 the two ints, 20 the data type, 24 the length, 32 and 48 the two UUIDs, 64
  // the message type, 68 and 76 the doubles, and 84 the result.
  void HeaderLayout()
  {
    TTraloApplicationServerMessage M;
    M.Command = 1014;
    M.ParamInt1 = -1;
    M.ParamInt2 = 0x01020304;
    M.MsgID = Fixed();
    M.RequestMsgID = QUuid(QStringLiteral("{FFEEDDCC-BBAA-9988-7766-554433221100}"));
    M.MsgType = mmtBroadcast;
    M.ParamFloat1 = 1.5;
    M.ParamFloat2 = -2.0;
    M.Result = -17;
    const QByteArray W = M.Encode(kKey);
    QCOMPARE(W.size(), 88); // no payload: nothing behind the header
    QCOMPARE(W.left(6).toHex(), QByteArray("134d300a64ea"));
    // 1014 is 0x3F6, written little-endian as f6 03 00 00.
    QCOMPARE(W.mid(8, 4).toHex(), QByteArray("f6030000"));
    QCOMPARE(W.mid(12, 4).toHex(), QByteArray("ffffffff"));
    QCOMPARE(W.mid(16, 4).toHex(), QByteArray("04030201"));
    QCOMPARE(int(W.at(20)), 0);
    QCOMPARE(W.mid(24, 4).toHex(), QByteArray("00000000"));
    // Windows layout: the first three groups little-endian.
    QCOMPARE(W.mid(32, 16).toHex(), QByteArray("33221100554477668899aabbccddeeff"));
    QCOMPARE(W.mid(48, 16).toHex(), QByteArray("ccddeeffaabb88997766554433221100"));
    // mmtBroadcast goes on the wire as the single byte 1.
    QCOMPARE(int(W.at(64)), 1);
    // 1.5 as an IEEE double is 0x3FF8000000000000, and -2.0 is 0xC000000000000000. Both are stored
    // low byte first.
    QCOMPARE(W.mid(68, 8).toHex(), QByteArray("000000000000f83f"));
    QCOMPARE(W.mid(76, 8).toHex(), QByteArray("00000000000000c0"));
    // -17 in two's complement is 0xFFFFFFEF, stored as ef ff ff ff.
    QCOMPARE(W.mid(84, 4).toHex(), QByteArray("efffffff"));
    // These are the gaps between fields: after the signature, after the data-type byte, after the
    // length, and after the message-type byte.
    for (int Reserved : {6, 7, 21, 22, 23, 28, 29, 30, 31, 65, 66, 67})
      QCOMPARE(int(W.at(Reserved)), 0);
  }

  // A fresh message gets a random, non-null MsgID. LoadHeaderDataFrom carries Command over but not
  // Result or the payload, and Clear draws a new MsgID and resets the data type.
  void NewMessageHasNewID()
  {
    TTraloApplicationServerMessage A, B;
    QVERIFY(!A.MsgID.isNull());
    QVERIFY(A.MsgID != B.MsgID);
    QVERIFY(A.RequestMsgID.isNull());
    const QUuid Before = A.MsgID;
    A.Command = 7;
    A.Result = 3;
    A.SetStreamAsText(QStringLiteral("x"));
    B.LoadHeaderDataFrom(A);
    QCOMPARE(B.Command, 7);
    QCOMPARE(B.Result, 0);
    QVERIFY(B.StreamAsString().isEmpty());
    A.Clear();
    QVERIFY(A.MsgID != Before);
    QCOMPARE(A.ParamDataType, mdtUnknown);
  }

  // Four payload kinds times four piece sizes gives sixteen rows. The pieces are 1 byte, 7 bytes
  // (never aligned), 88 bytes (exactly one header) and 100000 bytes (the whole wire at once).
  void RoundTrip_data()
  {
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<int>("Piece");
    for (const char *Kind : {"empty", "string", "xml", "stream"})
      for (int Piece : {1, 7, 88, 100000})
        QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(Kind)).arg(Piece)))
            << QString::fromLatin1(Kind) << Piece;
  }

  // Two copies of the same message come back, so both must carry M's MsgID.
  void RoundTrip()
  {
    QFETCH(QString, Kind);
    QFETCH(int, Piece);
    TTraloApplicationServerMessage M;
    M.Command = 1005;
    M.ParamInt2 = 11;
    M.ParamFloat1 = 0.1;
    M.RequestMsgID = Fixed();
    QByteArray Stream;
    for (int I = 0; I < 1000; ++I)
      Stream.append(char(I * 7));
    if (Kind == "string")
      M.SetStreamAsText(QStringLiteral("Zürich €"));
    else if (Kind == "xml")
      M.StreamAsXML().SetPathText(QStringLiteral("user/name"), QStringLiteral("Zürich € Ω"));
    else if (Kind == "stream") {
      M.ParamDataType = mdtStream;
      M.SetStream(Stream);
    }
    // Two messages back to back, so piece borders fall anywhere.
    const QByteArray Wire = M.Encode(kKey) + M.Encode(kKey);
    // Without a payload, each message is just its 88-byte header, giving 176 bytes. With one, the
    // payload behind the header must be a whole number of 8-byte blocks.
    if (Kind == "empty")
      QCOMPARE(Wire.size(), 176);
    else
      QCOMPARE((Wire.size() / 2 - 88) % 8, 0);
    const TRead R = ReadAll(Wire, Piece);
    QCOMPARE(R.Results, (QList<int>{0, 0}));
    QVERIFY(!R.Broken);
    for (const auto &G : R.Messages) {
      QCOMPARE(G->Command, 1005);
      QCOMPARE(G->ParamInt2, 11);
      QCOMPARE(G->ParamFloat1, 0.1);
      QCOMPARE(G->MsgID, M.MsgID);
      QCOMPARE(G->RequestMsgID, Fixed());
      if (Kind == "string") {
        QCOMPARE(G->ParamDataType, mdtString);
        // In Windows-1252, ü is 0xFC and € is 0x80.
        QCOMPARE(G->StreamAsString(), QByteArray("Z\xfcrich \x80"));
        QCOMPARE(G->StreamAsText(), QStringLiteral("Zürich €"));
      } else if (Kind == "xml") {
        QCOMPARE(G->ParamDataType, mdtXML);
        QCOMPARE(G->StreamAsXML().PathText(QStringLiteral("user/name")), QStringLiteral("Zürich € Ω"));
      } else if (Kind == "stream") {
        QCOMPARE(G->Stream(), Stream);
      } else {
        QVERIFY(G->Stream().isEmpty());
      }
    }
  }

  void XMLPayloadIsWindows1252()
  {
    TTraloApplicationServerMessage M;
    M.StreamAsXML().SetPathText(QStringLiteral("password"), QStringLiteral("€Ω😀"));
    // The declaration names ISO-8859-1, yet the bytes that follow are Windows-1252.
    const QByteArray Plain = M.PlainPayload();
    QVERIFY(Plain.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // "€" as its Windows-1252 byte, what the code page lacks as references.
    QVERIFY(Plain.contains("<password>\x80&#937;&#128512;</password>"));
    // A string has no references: "?" as the ANSI string has always had.
    M.SetStreamAsText(QStringLiteral("€Ω"));
    // € exists in Windows-1252 as 0x80, while Ω does not and becomes '?'.
    QCOMPARE(M.PlainPayload(), QByteArray("\x80?"));
  }

  void ReceivedXMLIgnoresDeclaration()
  {
    // The server declares ISO-8859-1 and sends Windows-1252.
    TTraloApplicationServerMessage M;
    M.ParamDataType = mdtStream;
    // The payload goes in as a raw stream so its bytes are not re-encoded. The data-type byte at
    // offset 20 is then patched to mdtXML, so the reader parses those exact bytes as XML.
    M.SetStream(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><msg><ort>B\xfcro \x80</ort></msg>"));
    QByteArray Wire = M.Encode(kKey);
    Wire[20] = char(mdtXML);
    const TRead R = ReadAll(Wire, 5);
    QCOMPARE(R.Results, QList<int>{0});
    // 0xFC and 0x80 come back as ü and €, which is the Windows-1252 reading and not the declared
    // ISO-8859-1.
    QCOMPARE(R.Messages.front()->StreamAsXML().PathText(QStringLiteral("ort")), QStringLiteral("Büro €"));
  }

  void ForeignSignature()
  {
    TTraloApplicationServerMessage M;
    M.Command = 9;
    QByteArray Junk = M.Encode(kKey);
    // Offset 5 is the last signature byte (0xea in HeaderLayout), so zeroing it makes the first
    // header foreign.
    Junk[5] = '\x00';
    // With 30-byte pieces, the foreign header spans three feeds before the good one starts.
    const TRead R = ReadAll(Junk + M.Encode(kKey), 30);
    // The 88 bytes go, the next 88 are a header again.
    QCOMPARE(R.Results, (QList<int>{-1, 0}));
    QCOMPARE(R.Messages.front()->Command, 9);
  }

  void ImpossibleCount()
  {
    // Eight bytes encrypted with kKey; only the first 8 bytes of the result are kept, forming one
    // block.
    QByteArray Bad("ABCDEFG\x00", 8);
    QVERIFY(TbfwCompressionStream::EncryptStream(Bad, kKey));
    Bad = Bad.left(8); // one block whose count byte reads 0
    TTraloApplicationServerMessage Next;
    Next.Command = 2;
    // The header announces those 8 bytes as a stream payload. Feeding one byte at a time shows the
    // reader rejects the block with -3 and then still decodes the next message.
    const TRead R = ReadAll(Header(1, 8, mdtStream) + Bad + Next.Encode(kKey), 1);
    QCOMPARE(R.Results, (QList<int>{-3, 0}));
    QCOMPARE(R.Messages.front()->Command, 2);
  }

  void Lengths_data()
  {
    QTest::addColumn<quint32>("Length");
    QTest::addColumn<bool>("Broken");
    // A length of exactly MaxPayloadSize is accepted, so the reader just waits for more bytes.
    // Anything larger breaks the stream.
    QTest::newRow("16 MiB waits") << TTraloApplicationServerMessage::MaxPayloadSize << false;
    QTest::newRow("16 MiB + 1") << TTraloApplicationServerMessage::MaxPayloadSize + 1 << true;
    QTest::newRow("0x7FFFFFF0") << quint32(0x7FFFFFF0) << true;
    // 0xFFFFFFFF is -1 when read as a signed length.
    QTest::newRow("negative") << quint32(0xFFFFFFFF) << true;
  }

  void Lengths()
  {
    QFETCH(quint32, Length);
    QFETCH(bool, Broken);
    TTraloApplicationServerMessageReader Reader(kKey);
    // 100 bytes are far fewer than any announced length, so Next has nothing to return in every
    // row.
    Reader.Feed(Header(1, Length) + QByteArray(100, 'x'));
    int Rc = 0;
    std::unique_ptr<TTraloApplicationServerMessage> M;
    QVERIFY(!Reader.Next(Rc, M));
    QCOMPARE(Reader.Broken(), Broken);
    // Once broken, the reader keeps no bytes: neither the 100 after the header nor anything fed
    // later.
    if (Broken) {
      // Nothing of the announced size was kept or reserved.
      QCOMPARE(Reader.Buffered(), 0);
      Reader.Feed(QByteArray(100, 'y'));
      QCOMPARE(Reader.Buffered(), 0);
    }
  }

  void DefaultKeyShape()
  {
    // Removing the user value leaves the built-in default in force.
    SetUserKey(QString());
    const QByteArray Key = TraloApplicationServerKey();
    // Two lines split at '\n': 34 bytes ending in '\r', then 33, plus the '\n' itself, makes 34 +
    // 1 + 33 = 68.
    QCOMPARE(Key.size(), 68);
    const QList<QByteArray> Lines = Key.split('\n');
    QCOMPARE(Lines.size(), 2);
    QCOMPARE(Lines.at(0).size(), 34);
    QVERIFY(Lines.at(0).endsWith('\r'));
    QCOMPARE(Lines.at(1).size(), 33);
    QByteArray Data("probe");
    QVERIFY(TbfwCompressionStream::EncryptStream(Data, Key));
  }

  // Default is captured with no user value set, since DefaultKeyShape, declared earlier, deleted
  // it.
  void KeySetting()
  {
    const QByteArray Default = TraloApplicationServerKey();
    SetUserKey(QString::fromLatin1(kKey));
    QCOMPARE(TraloApplicationServerKey(), kKey);
    // The machine root comes first: a copy of this user file as the
    // machine's, then another user value.
    const QString Machine = TRegistry::RootFileName(HKEY_LOCAL_MACHINE);
    // Any machine file left from an earlier run is removed first, so the copy below is the only
    // machine value.
    QFile::remove(Machine);
    QVERIFY(TraloTest::WriteFile(Machine, TraloTest::ReadFile(TRegistry::RootFileName(HKEY_CURRENT_USER))));
    SetUserKey(QStringLiteral("ein anderer Schlüssel"));
    // The copied machine file still holds kKey, and it wins over the newer user value.
    QCOMPARE(TraloApplicationServerKey(), kKey);
    QVERIFY(QFile::remove(Machine));
    // Once the machine file is gone, the user value applies, converted to single bytes with ü as
    // 0xFC.
    QCOMPARE(TraloApplicationServerKey(), QByteArray("ein anderer Schl\xfcssel"));
    SetUserKey(QString());
    QCOMPARE(TraloApplicationServerKey(), Default);
  }
};

TRALO_TEST(AppServerMessage)
#include "tst_AppServerMessage.moc"
