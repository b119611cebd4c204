// LH5 streams and the Blowfish cipher, judged by LHA programs and openssl.
#include "framework/ubfwCompression.h"
#include "framework/ubfwCompressionLzh.h"

#include "tests/testmain/TraloTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>

#include <thread>

namespace {

// Builds ASize bytes of reproducible German-like text from ASeed. Words drawn from the list are
// joined by a blank, and about one separator in twelve is a full stop and CRLF instead. The result
// is cut to exactly ASize; a size of 0 gives an empty array.
QByteArray GermanText(qint64 ASize, quint32 ASeed)
{
  static const char *const Words[] = {
      "Unterhaltsreinigung", "Büro",   "Fläche", "Quadratmeter", "wöchentlich", "Glasreinigung",
      "Treppenhaus",         "und",    "die",    "der",          "Reinigungskraft", "Stundensatz",
      "Grundreinigung",      "Boden",  "Sanitär", "täglich",     "für",          "Objekt",
      "Leistungsverzeichnis", "Kalkulation", "Zuschlag", "Fenster", "Küche", "Aufwand", "Minuten"};
  QRandomGenerator Rng(ASeed);
  QByteArray Out;
  while (Out.size() < ASize) {
    Out += QByteArray(Words[Rng.bounded(int(std::size(Words)))]);
    Out += Rng.bounded(12) == 0 ? ".\r\n" : " ";
  }
  Out.truncate(ASize);
  return Out;
}

// The same seed gives the same bytes, so every run and data row sees identical input.
QByteArray RandomBytes(qint64 ASize, quint32 ASeed)
{
  QRandomGenerator Rng(ASeed);
  QByteArray Out(ASize, Qt::Uninitialized);
  for (char &C : Out)
    C = char(Rng.bounded(256));
  return Out;
}

// Maps a data-row kind to test input; any kind not named here gives the mixed layout, whose thirds
// are rounded down with the remainder in the last part, e.g. 70001 gives 23333 text, 23333 random
// and 23335 bytes of 0x7f.
QByteArray MakeData(const QString &AKind, qint64 ASize)
{
  if (AKind == "random")
    return RandomBytes(ASize, 7);
  if (AKind == "zero")
    return QByteArray(ASize, '\0');
  if (AKind == "repeated")
    return QByteArray(ASize, 'x');
  if (AKind == "german")
    return GermanText(ASize, 11);
  // Text, a table-like binary run and noise one after the other.
  return GermanText(ASize / 3, 3) + RandomBytes(ASize / 3, 5)
         + QByteArray(ASize - 2 * (ASize / 3), '\x7f');
}

// Our words are little-endian, openssl and the published vectors big-endian.
QByteArray SwapWords(const QByteArray &AData)
{
  // Reverses each group of four bytes, so 01 02 03 04 becomes 04 03 02 01; a tail shorter than
  // four bytes stays as it is.
  QByteArray Out = AData;
  for (int I = 0; I + 4 <= Out.size(); I += 4)
    std::reverse(Out.begin() + I, Out.begin() + I + 4);
  return Out;
}

// Returns the program's standard output on exit code 0; otherwise it logs the code and stderr and
// returns <failed>, which makes the caller's comparison fail visibly.
QByteArray RunOk(const QString &AProgram, const QStringList &AArgs, const QByteArray &AIn = {})
{
  QByteArray Out, Err;
  const int Rc = TraloTest::RunProgram(AProgram, AArgs, &Out, &Err, AIn);
  if (Rc != 0)
    qWarning().noquote() << AProgram << "exit" << Rc << QString::fromLocal8Bit(Err);
  return Rc == 0 ? Out : QByteArray("<failed>");
}

// Runs Blowfish ECB through the openssl command. -nopad keeps openssl from adding its own padding,
// so the Padded layout is compared as it is, and the legacy provider is loaded because OpenSSL 3
// keeps Blowfish there.
QByteArray OpenSslEcb(bool AEncrypt, const QByteArray &AKey, const QByteArray &AData)
{
  return RunOk("openssl", {"enc", AEncrypt ? "-e" : "-d", "-bf-ecb", "-provider", "legacy", "-provider",
                           "default", "-nopad", "-K", QString::fromLatin1(AKey.toHex())},
               AData);
}

// openssl's enc command cuts keys to 16 bytes; for longer keys the same
// library is driven through EVP with the key length set explicitly.
QByteArray OpenSslLibEcb(const QByteArray &AKey, const QByteArray &AData)
{
  // Python runs this with the hex key as argument and the data on stdin. It always enciphers, sets
  // the key length before applying the key, turns padding off and writes exactly the bytes
  // EVP_CipherUpdate produced.
  static const char *const Script = R"(
import ctypes, sys
key = bytes.fromhex(sys.argv[1]); data = sys.stdin.buffer.read()
lib = ctypes.CDLL("libcrypto.so.3")
for f in ("OSSL_PROVIDER_load", "EVP_CIPHER_fetch", "EVP_CIPHER_CTX_new"):
    getattr(lib, f).restype = ctypes.c_void_p
lib.OSSL_PROVIDER_load(None, b"legacy"); lib.OSSL_PROVIDER_load(None, b"default")
cipher = ctypes.c_void_p(lib.EVP_CIPHER_fetch(None, b"BF-ECB", None))
ctx = ctypes.c_void_p(lib.EVP_CIPHER_CTX_new())
assert lib.EVP_CipherInit_ex(ctx, cipher, None, None, None, 1) == 1
assert lib.EVP_CIPHER_CTX_set_key_length(ctx, len(key)) == 1
assert lib.EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
assert lib.EVP_CipherInit_ex(ctx, None, None, key, None, 1) == 1
out = ctypes.create_string_buffer(len(data) + 16); n = ctypes.c_int(0)
assert lib.EVP_CipherUpdate(ctx, out, ctypes.byref(n), data, len(data)) == 1
sys.stdout.buffer.write(out.raw[:n.value])
)";
  return RunOk(TraloTest::Python3(), {"-c", Script, QString::fromLatin1(AKey.toHex())}, AData);
}

// Builds the plaintext layout the encryptor is expected to produce: Pad filler bytes of 0x01, then
// a count byte equal to Pad, for a total that is a multiple of 8. For example, 6 bytes get 1
// filler (8 in all), 7 bytes get 8 fillers (16), and 8 bytes get 7 fillers and count 7 (16).
QByteArray Padded(const QByteArray &APlain)
{
  const int Pad = 8 - int((APlain.size() + 1) % 8);
  return APlain + QByteArray(Pad, '\x01') + QByteArray(1, char(Pad));
}

} // namespace

// Tests TbfwCompressionStream's LH5 compression in byte-array, stream and instance form, against
// itself and against external LHA tools, and its Blowfish encryption against published vectors and
// openssl.
class Compression : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void RoundTrip_data()
  {
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<qint64>("Size");
    // Every kind is paired with sizes from empty to beyond 64 KiB, including the neighbours of 256
    // and 8192.
    for (const char *Kind : {"random", "zero", "repeated", "german"})
      for (qint64 Size : {0, 1, 3, 255, 256, 257, 8191, 8192, 8193, 16640, 70001})
        QTest::newRow(qPrintable(QString("%1-%2").arg(Kind).arg(Size))) << QString(Kind) << Size;
    QTest::addRow("mixed-300000") << QString("mixed") << qint64(300000);
  }

  // Byte-array and stream forms give the same bytes and read back exactly.
  void RoundTrip()
  {
    QFETCH(QString, Kind);
    QFETCH(qint64, Size);
    const QByteArray Plain = MakeData(Kind, Size);
    const QByteArray Packed = TbfwCompressionStream::Compress(Plain);
    // The packed data begins with the original size as a little-endian 32-bit integer.
    QCOMPARE(qFromLittleEndian<qint32>(Packed.constData()), qint32(Size));
    QCOMPARE(TbfwCompressionStream::UnCompress(Packed), Plain);

    QBuffer Source;
    Source.setData(Plain);
    Source.open(QIODevice::ReadOnly);
    Source.seek(Size / 2); // the class form rewinds its source
    QBuffer Dest;
    Dest.open(QIODevice::ReadWrite);
    // Output lands at the destination's current position, after these bytes, so the prefix
    // survives.
    Dest.write("head");
    TbfwCompressionStream::CompressStream(&Source, &Dest);
    QCOMPARE(Dest.data(), QByteArray("head") + Packed);

    QBuffer PackedDev;
    PackedDev.setData(Packed);
    PackedDev.open(QIODevice::ReadOnly);
    // Starting at the end shows that the decompressing form also reads its source from the
    // beginning.
    PackedDev.seek(PackedDev.size());
    QBuffer Back;
    Back.open(QIODevice::ReadWrite);
    TbfwCompressionStream::UnCompressStream(&PackedDev, &Back);
    QCOMPARE(Back.data(), Plain);
  }

  void EmptyStream()
  {
    const QByteArray Packed = TbfwCompressionStream::Compress({});
    // Size 0, then one block whose code count is 0.
    QVERIFY(Packed.size() >= 6);
    QCOMPARE(Packed.left(6), QByteArray(6, '\0'));
    QCOMPARE(TbfwCompressionStream::UnCompress(Packed), QByteArray());
    // A size field with no block after it is also accepted as empty.
    QCOMPARE(TbfwCompressionStream::UnCompress(QByteArray(4, '\0')), QByteArray());
  }

  // The instance form reads from the stream's current position.
  void InstanceForm()
  {
    const QByteArray Plain = GermanText(20000, 2);
    TbfwCompressionStream Stream(Plain);
    QBuffer Buf;
    Buf.open(QIODevice::ReadWrite);
    Buf.write("prefix");
    Stream.SaveToStreamCompressed(&Buf);
    // Skips the six prefix bytes so that loading starts at the compressed data.
    Buf.seek(6);
    TbfwCompressionStream Loaded(QByteArray("old"));
    Loaded.LoadFromStreamCompressed(&Buf);
    // The earlier content "old" is replaced entirely, not added to.
    QCOMPARE(Loaded.Data(), Plain);
  }

  void ForeignExtract_data()
  {
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<qint64>("Size");
    QTest::addColumn<bool>("Bsdtar");
    QTest::addRow("german") << QString("german") << qint64(100000) << true;
    QTest::addRow("random") << QString("random") << qint64(20000) << true;
    QTest::addRow("zero") << QString("zero") << qint64(70001) << true;
    QTest::addRow("zero, many blocks") << QString("zero") << qint64(3000000) << true;
    QTest::addRow("mixed") << QString("mixed") << qint64(200000) << true;
    QTest::addRow("three bytes") << QString("german") << qint64(3) << true;
    // One literal only: its table is the one-symbol short form, which
    // libarchive 3.6 refuses while lhasa and jlha read it.
    QTest::addRow("one byte") << QString("german") << qint64(1) << false;
  }

  // Our -lh5- data in an LHA header is extracted by lhasa and bsdtar.
  void ForeignExtract()
  {
    QFETCH(QString, Kind);
    QFETCH(qint64, Size);
    QFETCH(bool, Bsdtar);
    const QByteArray Plain = MakeData(Kind, Size);
    // mid(4) drops our size prefix, leaving the bare -lh5- stream that goes into the LHA member.
    const QByteArray Packed = TbfwCompressionStream::Compress(Plain).mid(4);
    const QString Archive = TraloTest::SandboxDir() + "/ours-" + QTest::currentDataTag() + ".lzh";
    QFile F(Archive);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(LzhWrapLevel0("data.bin", Plain, Packed));
    F.close();
    QCOMPARE(RunOk("lhasa", {"pq", Archive}), Plain);
    if (Bsdtar)
      QCOMPARE(RunOk("bsdtar", {"-xOf", Archive}), Plain);
  }

  void JlhaArchives_data()
  {
    QTest::addColumn<QString>("Kind");
    QTest::addColumn<qint64>("Size");
    QTest::addRow("german") << QString("german") << qint64(300000);
    QTest::addRow("mixed") << QString("mixed") << qint64(120000);
    QTest::addRow("repeated") << QString("repeated") << qint64(70001);
  }

  // jlha's -lh5- data decodes here; our output is no more than 1 % larger.
  void JlhaArchives()
  {
    QFETCH(QString, Kind);
    QFETCH(qint64, Size);
    const QByteArray Plain = MakeData(Kind, Size);
    QTemporaryDir Dir(TraloTest::SandboxDir() + "/jlha-XXXXXX");
    QVERIFY(Dir.isValid());
    QFile In(Dir.filePath("data.bin"));
    QVERIFY(In.open(QIODevice::WriteOnly));
    In.write(Plain);
    In.close();
    const QString Archive = Dir.filePath("data.lzh");
    // The exit result is not checked here; a failed run shows up when the archive cannot be
    // opened.
    RunOk("jlha", {"a", Archive, In.fileName()});
    QFile A(Archive);
    QVERIFY2(A.open(QIODevice::ReadOnly), "jlha wrote no archive");
    TLzhMember Member;
    QVERIFY(LzhReadFirstMember(A.readAll(), Member));
    QCOMPARE(Member.Method, QByteArray("-lh5-"));
    QCOMPARE(Member.OriginalSize, Size);
    // jlha's member has no size prefix, so a 4-byte little-endian size is rebuilt in front of its
    // packed data.
    QByteArray Prefixed(4, '\0');
    qToLittleEndian<qint32>(qint32(Size), Prefixed.data());
    const QByteArray Decoded = TbfwCompressionStream::UnCompress(Prefixed + Member.Packed);
    QCOMPARE(Decoded, Plain);
    QCOMPARE(LzhCrc16(Decoded), Member.Crc);
    // Our size without the 4-byte prefix, to match jlha's bare stream.
    const qint64 Ours = TbfwCompressionStream::Compress(Plain).size() - 4;
    qInfo("%s: ours %lld bytes, jlha %lld bytes", qPrintable(Kind), Ours, qint64(Member.Packed.size()));
    // Integer form of "ours is at most 1.01 times jlha": a 10000-byte jlha member allows at most
    // 10100 bytes of ours.
    QVERIFY2(Ours * 100 <= Member.Packed.size() * 101, "more than 1 % larger than jlha");
  }

  void Corrupt_data()
  {
    QTest::addColumn<QByteArray>("Data");
    QTest::addColumn<qint64>("MaxSize");
    const QByteArray Good = TbfwCompressionStream::Compress(GermanText(50000, 9));
    const qint64 Max = TbfwCompressionStream::DefaultMaxSize;
    // Two bytes cannot hold the 4-byte size field.
    QTest::addRow("no size field") << QByteArray("\x10\x00", 2) << Max;
    QTest::addRow("size only") << Good.left(4) << Max;
    // Keeps the size field and only 8 bytes after it.
    QTest::addRow("cut in the tables") << Good.left(12) << Max;
    QTest::addRow("cut in half") << Good.left(Good.size() / 2) << Max;
    QTest::addRow("last byte missing") << Good.chopped(1) << Max;
    // The plaintext is 50000 bytes, one more than this cap, so decoding must stop.
    QTest::addRow("above the cap") << Good << qint64(49999);
    QByteArray Huge = Good;
    // The size field is set to the largest positive 32-bit value while the packed data stay
    // unchanged.
    qToLittleEndian<qint32>(0x7FFFFFFF, Huge.data());
    QTest::addRow("forged size") << Huge << Max;
    QByteArray Noise = Good.left(4) + RandomBytes(4000, 3);
    QTest::addRow("noise") << Noise << Max;
    QByteArray Ones = Good.left(4) + QByteArray(64, '\xff');
    QTest::addRow("all ones") << Ones << Max;
    // A literal/length table with more entries than the format has.
    QByteArray Counts = Good.left(4) + QByteArray::fromHex("0001" "08" "ff80") + QByteArray(40, '\x55');
    QTest::addRow("table count too large") << Counts << Max;
    // Each row flips one bit past the 4-byte size field, counting from the most significant bit of
    // each byte: bit 40 is 0x80 of byte 5, bit 45 is 0x04 of byte 5, bit 60 is 0x08 of byte 7.
    for (int Bit : {40, 45, 60, 90, 140}) {
      QByteArray Flipped = Good;
      Flipped[Bit / 8] = char(Flipped[Bit / 8] ^ (0x80 >> (Bit % 8)));
      QTest::addRow("table bit %d flipped, cut", Bit) << Flipped.left(300) << Max;
    }
  }

  // Broken input ends in ECorruptFile rather than in invented data.
  void Corrupt()
  {
    QFETCH(QByteArray, Data);
    QFETCH(qint64, MaxSize);
    try {
      const QByteArray Out = TbfwCompressionStream::UnCompress(Data, MaxSize);
      // Reaching this line means corrupt input produced data; the message reports how much.
      QFAIL(qPrintable(QString("decoded %1 bytes").arg(Out.size())));
    } catch (const ECorruptFile &E) {
      // The exception text is checked as well as its type.
      QCOMPARE(E.Message(), QString("Compressed file is corrupt"));
    }
    QBuffer Source;
    Source.setData(Data);
    Source.open(QIODevice::ReadOnly);
    QBuffer Dest;
    Dest.open(QIODevice::WriteOnly);
    // The stream form must reject the same input under the same cap.
    QVERIFY_THROWS_EXCEPTION(ECorruptFile, TbfwCompressionStream::UnCompressStream(&Source, &Dest, MaxSize));
  }

  void BlowfishVectors_data()
  {
    QTest::addColumn<QByteArray>("Key");
    QTest::addColumn<QByteArray>("Plain");
    QTest::addColumn<QByteArray>("Cipher");
    // Adds one row from hex strings for the key, the plaintext and the expected ciphertext.
    const auto Row = [](const char *AName, const char *AKey, const char *APlain, const char *ACipher) {
      QTest::newRow(AName) << QByteArray::fromHex(AKey) << QByteArray::fromHex(APlain)
                           << QByteArray::fromHex(ACipher);
    };
    Row("zero", "0000000000000000", "0000000000000000", "4EF997456198DD78");
    Row("ones", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A");
    Row("3000", "3000000000000000", "1000000000000001", "7D856F9A613063F2");
    Row("1111", "1111111111111111", "1111111111111111", "2466DD878B963C9D");
    Row("0123", "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096");
    Row("fedc", "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D");
    Row("0101", "0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2");
    Row("fedc-ff", "FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A");
    // The keys of different lengths are prefixes of this hex string, two digits per byte, so
    // left(42) gives 21 bytes.
    const char *Long = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
    Row("key 1 byte", QByteArray(Long).left(2), "FEDCBA9876543210", "F9AD597C49DB005E");
    Row("key 8 bytes", QByteArray(Long).left(16), "FEDCBA9876543210", "E87A244E2CC85E82");
    Row("key 16 bytes", QByteArray(Long).left(32), "FEDCBA9876543210", "93142887EE3BE15C");
    Row("key 21 bytes", QByteArray(Long).left(42), "FEDCBA9876543210", "E6F51ED79B9DB21F");
    Row("key 24 bytes", Long, "FEDCBA9876543210", "05044B62FA52D080");
  }

  // The published vectors, with each word stored little-endian.
  void BlowfishVectors()
  {
    QFETCH(QByteArray, Key);
    QFETCH(QByteArray, Plain);
    QFETCH(QByteArray, Cipher);
    QByteArray Data = SwapWords(Plain);
    QVERIFY(TbfwCompressionStream::EncryptStream(Data, Key));
    // An 8-byte plaintext gains a whole padding block, hence 16 bytes.
    QCOMPARE(Data.size(), 16);
    // Only the first block corresponds to the vector; it is swapped back to big-endian for the
    // comparison.
    QCOMPARE(SwapWords(Data.left(8)), Cipher);
    QVERIFY(TbfwCompressionStream::DecryptStream(Data, Key));
    // Decryption strips the padding block and restores the swapped plaintext.
    QCOMPARE(Data, SwapWords(Plain));
  }

  void AgainstOpenSsl_data()
  {
    QTest::addColumn<int>("KeySize");
    QTest::addColumn<int>("PlainSize");
    QTest::addColumn<int>("CipherSize");
    // CipherSize follows Padded: 6 bytes fit one block with count 1, 7 bytes need a second block,
    // and 1000 bytes grow to 1008.
    QTest::newRow("16-byte key, 6 bytes") << 16 << 6 << 8;
    QTest::newRow("16-byte key, 7 bytes") << 16 << 7 << 16;
    QTest::newRow("16-byte key, 8 bytes") << 16 << 8 << 16;
    QTest::newRow("16-byte key, 1000 bytes") << 16 << 1000 << 1008;
    QTest::newRow("21-byte key, 8 bytes") << 21 << 8 << 16;
    QTest::newRow("21-byte key, 300 bytes") << 21 << 300 << 304;
    QTest::newRow("68-byte key, 8 bytes") << 68 << 8 << 16;
    QTest::newRow("68-byte key, 301 bytes") << 68 << 301 << 304;
  }

  // openssl deciphers our blocks (words swapped) to plaintext, filler and
  // count, and enciphers that back to our bytes.
  void AgainstOpenSsl()
  {
    QFETCH(int, KeySize);
    QFETCH(int, PlainSize);
    QFETCH(int, CipherSize);
    // The seeds depend on the sizes, so rows get different but reproducible keys and data.
    const QByteArray Key = RandomBytes(KeySize, 100 + KeySize);
    const QByteArray Plain = RandomBytes(PlainSize, 200 + PlainSize);
    QByteArray Data = Plain;
    QVERIFY(TbfwCompressionStream::EncryptStream(Data, Key));
    QCOMPARE(Data.size(), CipherSize);
    const QByteArray Expected = Padded(Plain);
    // With exactly 8 bytes, the second block is seven fillers of 0x01 followed by count 7.
    if (PlainSize == 8)
      QCOMPARE(Expected.mid(8), QByteArray::fromHex("0101010101010107"));
    // For 16-byte keys the enc command checks both directions; longer keys go through the library
    // script, which only enciphers.
    if (KeySize == 16) {
      QCOMPARE(SwapWords(OpenSslEcb(false, Key, SwapWords(Data))), Expected);
      QCOMPARE(SwapWords(OpenSslEcb(true, Key, SwapWords(Expected))), Data);
    } else {
      QCOMPARE(SwapWords(OpenSslLibEcb(Key, SwapWords(Expected))), Data);
    }
    QVERIFY(TbfwCompressionStream::DecryptStream(Data, Key));
    QCOMPARE(Data, Plain);
  }

  void Strings()
  {
    // The literal is split so that the e is not read as part of the \xdf escape; 7 bytes pad to
    // 16.
    QByteArray S("Gr\xfc\xdf" "e\0\xff", 7); // every byte value survives, zero included
    const QByteArray Orig = S;
    QVERIFY(TbfwCompressionStream::EncryptString(S, QString::fromUtf8("Passwört")));
    QCOMPARE(S.size(), 16);
    QByteArray ByBytes = Orig;
    QVERIFY(TbfwCompressionStream::EncryptStream(ByBytes, QByteArray("Passw\xf6rt")));
    QCOMPARE(S, ByBytes); // the password goes in as Windows-1252
    QVERIFY(TbfwCompressionStream::DecryptString(S, QString::fromUtf8("Passwört")));
    QCOMPARE(S, Orig);
    QByteArray Empty;
    // An empty string stays empty in both directions, with no padding block added.
    QVERIFY(TbfwCompressionStream::EncryptString(Empty, "k"));
    QVERIFY(Empty.isEmpty());
    QVERIFY(TbfwCompressionStream::DecryptString(Empty, "k"));
    QVERIFY(Empty.isEmpty());
  }

  void UnusableKey_data()
  {
    QTest::addColumn<QByteArray>("Key");
    // Both an empty key and a 256-byte key are expected to be refused.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("256 bytes") << QByteArray(256, 'k');
    // Its schedule gives the first S-box two equal entries.
    QTest::newRow("repeated S-box entry") << QByteArray("Schluessel9961");
  }

  void UnusableKey()
  {
    QFETCH(QByteArray, Key);
    QByteArray Data("Raumbuch 2025");
    // A refused key must make the call return false and leave the data untouched, in both
    // directions.
    QVERIFY(!TbfwCompressionStream::EncryptStream(Data, Key));
    QCOMPARE(Data, QByteArray("Raumbuch 2025"));
    QVERIFY(!TbfwCompressionStream::DecryptStream(Data, Key));
    QCOMPARE(Data, QByteArray("Raumbuch 2025"));
  }

  void BadPadding_data()
  {
    QTest::addColumn<int>("Count");
    QTest::addColumn<bool>("Ok");
    // Left is what remains of the 8-byte block after removing Count fillers and the count byte,
    // e.g. 8 - 1 - 1 = 6 for count 1; count 0 and counts above 7 must be rejected.
    QTest::addColumn<int>("Left");
    QTest::newRow("count 0") << 0 << false << 0;
    QTest::newRow("count 9") << 9 << false << 0;
    QTest::newRow("count 255") << 255 << false << 0;
    QTest::newRow("count 8 leaves nothing to cut from") << 8 << false << 0;
    QTest::newRow("count 7 takes the whole block") << 7 << true << 0;
    QTest::newRow("count 1") << 1 << true << 6;
  }

  // A count byte that cannot be right leaves the data alone.
  void BadPadding()
  {
    QFETCH(int, Count);
    QFETCH(bool, Ok);
    QFETCH(int, Left);
    const QByteArray Key("Schluessel");
    // Seven letters with the count as the last byte; enciphering appends a padding block, so the
    // first cipher block holds exactly these 8 bytes.
    QByteArray Block = QByteArray("abcdefg") + char(Count);
    QVERIFY(TbfwCompressionStream::EncryptStream(Block, Key));
    const QByteArray Cipher = Block.left(8); // ECB: the first block alone
    QByteArray Data = Cipher;
    // Counts 1 and 7 succeed even though their filler bytes are letters rather than 0x01.
    QCOMPARE(TbfwCompressionStream::DecryptStream(Data, Key), Ok);
    if (Ok)
      QCOMPARE(Data, QByteArray("abcdefg").left(Left));
    else
      QCOMPARE(Data, Cipher);
  }

  // Calls on several threads at once give what they give alone.
  void Overlapping()
  {
    // Reference results are computed on this thread before any worker starts.
    const QByteArray Plain = MakeData("mixed", 150000);
    const QByteArray Packed = TbfwCompressionStream::Compress(Plain);
    QByteArray Sealed = Plain;
    QVERIFY(TbfwCompressionStream::EncryptStream(Sealed, "Schluessel"));
    // Workers count mismatches in an atomic instead of using test macros; the main thread checks
    // the count after all workers have joined.
    std::atomic<int> Failures{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 6; ++T)
      Threads.emplace_back([&, T] {
        for (int I = 0; I < 4; ++I) {
          if (T % 2 == 0) {
            if (TbfwCompressionStream::Compress(Plain) != Packed
                || TbfwCompressionStream::UnCompress(Packed) != Plain)
              ++Failures;
          } else {
            QByteArray D = Plain;
            if (!TbfwCompressionStream::EncryptStream(D, "Schluessel") || D != Sealed
                || !TbfwCompressionStream::DecryptStream(D, "Schluessel") || D != Plain)
              ++Failures;
          }
        }
      });
    for (auto &T : Threads)
      T.join();
    QCOMPARE(Failures.load(), 0);
  }

  // The check tool writes our stream and reads it back.
  void Tool()
  {
    // The lh5 tool from the build tree: c compresses one file into another and d decompresses.
    const QString Lh5 = TraloTest::Path(TRALO_BINARY_DIR "/tools/lh5/lh5");
    const QString Dir = TraloTest::SandboxDir();
    const QByteArray Plain = MakeData("mixed", 90000);
    QFile In(Dir + "/tool.in");
    QVERIFY(In.open(QIODevice::WriteOnly));
    In.write(Plain);
    In.close();
    QCOMPARE(TraloTest::RunProgram(Lh5, {"c", Dir + "/tool.in", Dir + "/tool.lh5"}), 0);
    QCOMPARE(TraloTest::RunProgram(Lh5, {"d", Dir + "/tool.lh5", Dir + "/tool.out"}), 0);
    QFile Packed(Dir + "/tool.lh5"), Out(Dir + "/tool.out");
    QVERIFY(Packed.open(QIODevice::ReadOnly) && Out.open(QIODevice::ReadOnly));
    // The tool's file equals Compress's output byte for byte, size prefix included.
    QCOMPARE(Packed.readAll(), TbfwCompressionStream::Compress(Plain));
    QCOMPARE(Out.readAll(), Plain);
  }
};

TRALO_TEST(Compression)
#include "tst_Compression.moc"
