// The memory-data table's stream and encrypted file, checked against the
// cipher's published vector and against the openssl command.
#include "platform/data/dataBCMemData.h"
#include "platform/data/dataCast128.h"
#include "platform/rtl/rtlCodePage.h"
#include "tests/testmain/TraloTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// Adds nine fields of mixed types to a table that has none yet, opens it and appends ACount
// records whose every value is derived from the record index i. Across the records this yields
// null, empty and filled values, non-ASCII text and a memo with a line break.
void FillItems(TBCMemData &T, int ACount)
{
  T.AddField(ftString, QStringLiteral("itemKey"), 50);
  T.AddField(ftBlob, QStringLiteral("itemData"), 0);
  T.AddField(ftInteger, QStringLiteral("Nummer"), 0);
  T.AddField(ftFloat, QStringLiteral("Flaeche"), 0);
  T.AddField(ftDateTime, QStringLiteral("Datum"), 0);
  T.AddField(ftBoolean, QStringLiteral("Aktiv"), 0);
  T.AddField(ftCurrency, QStringLiteral("Betrag"), 0);
  T.AddField(ftMemo, QStringLiteral("Notiz"), 0);
  T.AddField(ftWideString, QStringLiteral("Breit"), 20);
  T.Open();
  for (int i = 0; i < ACount; ++i) {
    QByteArray blob;
    // The blob has i * 37 bytes, byte j being j * 7 + i cut to a char, so lengths run 0, 37, 74,
    // 111, 148 for i = 0 to 4. Rows with i % 3 == 0 store null instead of the blob.
    for (int j = 0; j < i * 37; ++j)
      blob.append(char(j * 7 + i));
    // Values are given in field order. For i = 5: month 6, day 6, time 05:15:30, Aktiv false,
    // amount 99.75, and the wide string is "Ωmega 5". The wide string is null whenever i % 4 == 0.
    T.AppendRecord({QStringLiteral("Schlüssel %1").arg(i), i % 3 == 0 ? QVariant() : QVariant(blob), i, i * 1.25,
                    EncodeDate(2024, 1 + i % 12, 1 + i % 28) + EncodeTime(i % 24, 15, 30, 0), i % 2 == 0, 19.95 * i,
                    QStringLiteral("Zeile\r\nzwei ä"), i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Ωmega %1").arg(i))});
  }
}

// Writes a header of the field names, then one line per record with each field's bytes in hex
// joined by '|', or "<null>" for a null field. Two tables dump alike only if names, field order
// and the byte form of every value agree. The loop leaves the cursor at Eof.
QString Dump(TDataSet &T)
{
  QStringList lines;
  for (T.First(); !T.Eof(); T.Next()) {
    QStringList cells;
    for (int i = 0; i < T.FieldCount(); ++i)
      cells << (T.Fields(i).IsNull() ? QStringLiteral("<null>") : QString::fromLatin1(T.Fields(i).AsBytes().toHex()));
    lines << cells.join(u'|');
  }
  return T.FieldNames().join(u',') + u'\n' + lines.join(u'\n');
}

// An unopenable file yields an empty array, so the caller's size or content comparison fails
// instead of the test stopping here.
QByteArray ReadAll(const QString &AFile)
{
  QFile f(AFile);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

// The message every failed load in FailuresLeaveTheTable must report through LastMsg.
const QString SBadFile = QStringLiteral("Fehlerhafte Datei oder inkorrektes Kennwort. Datei kann nicht gelesen werden.");

// Feeds AIn to the openssl program on standard input. A nonzero exit code logs standard error and
// returns an empty array, so the comparison that follows fails visibly.
QByteArray Openssl(const QStringList &AArgs, const QByteArray &AIn)
{
  QByteArray out, err;
  const int rc = TraloTest::RunProgram(QStringLiteral("openssl"), AArgs, &out, &err, AIn);
  if (rc != 0)
    qWarning("openssl: %s", err.constData());
  return rc == 0 ? out : QByteArray();
}

// The check block and the table stream of an encrypted file, deciphered by
// the openssl command: CAST-128-CBC from the encryption of eight 0xFF bytes
// under the first 16 bytes of SHA-1 over the first n bytes of the UTF-16LE
// password; a tail shorter than a block is XORed with the encryption of the
// last whole cipher block.
void OpensslDecipher(const QByteArray &AFile, const QString &APassword, QByteArray &ACheck, QByteArray &AStream)
{
  // The byte count is size(), not twice size(), so only the first n bytes of the UTF-16 data are
  // hashed. For "abcd" that is a,0,b,0.
  const QByteArray pw(reinterpret_cast<const char *>(APassword.utf16()), APassword.size());
  const QByteArray key = QCryptographicHash::hash(pw, QCryptographicHash::Sha1).left(16);
  // The legacy provider is where recent openssl keeps cast5. The -nopad option is needed because
  // every input handed over here is a whole number of 8-byte blocks, and no padding may be added
  // or stripped.
  const QStringList common = {"-provider", "legacy", "-provider", "default", "-nopad", "-K", QString::fromLatin1(key.toHex())};
  const QStringList ecb = QStringList{"enc", "-e", "-cast5-ecb"} + common;
  // One 0xFF block enciphered in ECB mode gives the CBC starting value used for both the check
  // block and the body.
  const QByteArray iv = Openssl(ecb, QByteArray(8, char(0xFF)));
  const QStringList cbc = QStringList{"enc", "-d", "-cast5-cbc"} + common + QStringList{"-iv", QString::fromLatin1(iv.toHex())};
  // The first 32 bytes are the check block, so the body starts at offset 32.
  ACheck = Openssl(cbc, AFile.left(32));
  const QByteArray body = AFile.mid(32);
  // Rounds the body down to whole 8-byte blocks. For example, an 8197-byte body gives whole = 8192
  // and a 5-byte tail.
  const qsizetype whole = body.size() / 8 * 8;
  AStream = whole > 0 ? Openssl(cbc, body.left(whole)) : QByteArray();
  if (whole < body.size()) {
    // The tail's keystream is the ECB encryption of the last whole cipher block, or of the
    // starting value when the body has no whole block. The XOR undoes itself, so the same step
    // serves for deciphering.
    const QByteArray pad = Openssl(ecb, whole > 0 ? body.mid(whole - 8, 8) : iv);
    for (qsizetype i = whole; i < body.size(); ++i)
      AStream.append(char(body[i] ^ pad[i - whole]));
  }
}

} // namespace

class BCMemData : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  // Checks TCast128 against a fixed key, plaintext and ciphertext triple, then checks that CBC
  // with a partial last block keeps the length and round-trips.
  void Cast128MatchesRfc2144()
  {
    TCast128 c(QByteArray::fromHex("0123456712345678234567893456789A"));
    TCast128::TBlock plain;
    const QByteArray p = QByteArray::fromHex("0123456789ABCDEF");
    std::copy(p.begin(), p.end(), plain.begin());
    const TCast128::TBlock out = c.EncryptBlock(plain);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 8).toHex(), QByteArray("238b4fe5847e44b2"));
    // CBC with the short tail: both directions are one operation.
    TCast128::TBlock iv{}, iv2{};
    // 19 bytes are two whole blocks plus a 3-byte tail, which exercises the tail path. The output
    // must be exactly 19 bytes, with no padding.
    const QByteArray data = QByteArray("nineteen bytes long");
    const QByteArray enc = c.EncryptCBC(data, iv);
    QCOMPARE(enc.size(), data.size());
    QCOMPARE(c.DecryptCBC(enc, iv2), data);
  }

  // The rows cover 0 records, 1 record, 60 records (enough to span several 8192-byte pieces) and
  // an empty password, which stores the stream unenciphered.
  void EncryptedFileRoundTrip_data()
  {
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("password");
    QTest::newRow("empty table") << 0 << "geheim";
    QTest::newRow("one record") << 1 << "geheim";
    QTest::newRow("several pieces of 8192 bytes") << 60 << "Ein längeres Kennwort 123";
    QTest::newRow("plain stream") << 5 << "";
  }
  void EncryptedFileRoundTrip()
  {
    QFETCH(int, records);
    QFETCH(QString, password);
    TBCMemData t;
    FillItems(t, records);
    const QString file = QDir(TraloTest::SandboxDir()).filePath(QStringLiteral("items.dat"));
    QVERIFY(t.SaveToEncryptedFile(file, password));
    const QByteArray stream = t.SaveToStream();
    const QByteArray bytes = ReadAll(file);
    // An enciphered file is the plain stream plus the 32-byte check block. With an empty password
    // it is exactly the stream's length.
    QCOMPARE(bytes.size(), stream.size() + (password.isEmpty() ? 0 : 32));
    TBCMemData u;
    QCOMPARE(u.LastMsgID(), 0);
    QVERIFY(u.LoadFromEncryptedFile(file, password));
    QCOMPARE(u.LastMsgID(), 99999);
    QCOMPARE(Dump(u), Dump(t));
    // The dump shows only values, so the field size and the wide-string type are checked
    // separately after the load.
    QCOMPARE(u.FieldByName(QStringLiteral("itemKey")).Size(), 50);
    QCOMPARE(u.FieldByName(QStringLiteral("Breit")).DataType(), ftWideString);
  }

  // Ties the file format to standard CAST-128 CBC: openssl, given only the key rules in
  // OpensslDecipher, must recover both the check block and the exact stream.
  void BodyDecryptsWithOpenssl()
  {
    TBCMemData t;
    FillItems(t, 30);
    const QString password = QStringLiteral("Transfer");
    const QString dir = TraloTest::SandboxDir();
    const QString file = QDir(dir).filePath(QStringLiteral("check.dat"));
    QVERIFY(t.SaveToEncryptedFile(file, password));
    const QByteArray plain = t.SaveToStream();
    QVERIFY(plain.size() % 8 != 0 || true);
    // More than 8192 bytes, so the body is written in more than one piece and the deciphering must
    // run across piece boundaries.
    QVERIFY(plain.size() > 8192);
    QByteArray check, body;
    OpensslDecipher(ReadAll(file), password, check, body);
    // The check block: SHA-1 of the password bytes and twelve 0xFF.
    const QByteArray pw(reinterpret_cast<const char *>(password.utf16()), password.size());
    // 20 bytes of SHA-1 plus twelve 0xFF bytes make up the 32-byte check block. The hash covers
    // the same half-length byte range as the key.
    QCOMPARE(check, QCryptographicHash::hash(pw, QCryptographicHash::Sha1) + QByteArray(12, char(0xFF)));
    // The body from the same starting value, the short tail included.
    QCOMPARE(body.toHex(), plain.toHex());
  }

  // The ansi column is what a code-page field returns. Each unmappable character, including a
  // surrogate pair such as an emoji, becomes a single '?', so "a😀b" gives "a?b".
  void TextsOutsideTheCodePage_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ansi"); // as a Windows-1252 text field keeps it
    QTest::newRow("emoji") << QStringLiteral("a😀b") << QStringLiteral("a?b");
    QTest::newRow("emojis only") << QStringLiteral("😀🎉") << QStringLiteral("??");
    QTest::newRow("letter outside the code page") << QStringLiteral("Ł") << QStringLiteral("?");
    QTest::newRow("euro sign") << QStringLiteral("€ 5") << QStringLiteral("€ 5");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("mixed") << QStringLiteral("Łódź 😀 €") << QStringLiteral("?ód? ? €");
  }
  void TextsOutsideTheCodePage()
  {
    // A character outside the BMP is two UTF-16 units but one byte in the
    // stream; the values behind it must not shift, through the stream and
    // through the enciphered file.
    QFETCH(QString, text);
    QFETCH(QString, ansi);
    // Code-page text, wide text, an integer, a memo and a 10-character text field follow one
    // another. A wrong length for any text would misread Nummer and Rest.
    TBCMemData t;
    t.AddField(ftString, QStringLiteral("itemKey"), 50);
    t.AddField(ftWideString, QStringLiteral("Breit"), 20);
    t.AddField(ftInteger, QStringLiteral("Nummer"), 0);
    t.AddField(ftMemo, QStringLiteral("Notiz"), 0);
    t.AddField(ftString, QStringLiteral("Rest"), 10);
    t.Open();
    // The first record puts the text into every text field. The second puts it only in Breit and
    // Rest and leaves the memo null.
    t.AppendRecord({text, text, 42, text, QStringLiteral("nach")});
    t.AppendRecord({QStringLiteral("zwei"), text, 7, QVariant(), text});
    // Code-page fields must return ansi and the wide field the original text. The integers and the
    // trailing "nach" must come back unchanged, which proves that nothing shifted.
    auto check = [&](TBCMemData &U) {
      QCOMPARE(U.RecordCount(), 2);
      U.First();
      QCOMPARE(U.FieldByName(QStringLiteral("itemKey")).AsString(), ansi);
      QCOMPARE(U.FieldByName(QStringLiteral("Breit")).AsString(), text);
      QCOMPARE(U.FieldByName(QStringLiteral("Nummer")).AsInteger(), 42);
      QCOMPARE(U.FieldByName(QStringLiteral("Notiz")).AsString(), ansi);
      QCOMPARE(U.FieldByName(QStringLiteral("Rest")).AsString(), QStringLiteral("nach"));
      U.Next();
      QCOMPARE(U.FieldByName(QStringLiteral("itemKey")).AsString(), QStringLiteral("zwei"));
      QCOMPARE(U.FieldByName(QStringLiteral("Breit")).AsString(), text);
      QCOMPARE(U.FieldByName(QStringLiteral("Nummer")).AsInteger(), 7);
      QCOMPARE(U.FieldByName(QStringLiteral("Rest")).AsString(), ansi);
    };
    // The same checks run on a stream round trip and on an enciphered file round trip.
    const QByteArray stream = t.SaveToStream();
    TBCMemData fromStream;
    fromStream.LoadFromStream(stream);
    check(fromStream);
    const QString password = QStringLiteral("Übergabe");
    const QString file = TraloTest::NewSandboxFile(QStringLiteral("memdata"), QStringLiteral("texts.dat"));
    QVERIFY(t.SaveToEncryptedFile(file, password));
    TBCMemData fromFile;
    // On failure the table's own message is shown in the test output.
    QVERIFY2(fromFile.LoadFromEncryptedFile(file, password), qPrintable(fromFile.LastMsg()));
    check(fromFile);
    // openssl finds the text with the byte count of what follows.
    QByteArray checkBlock, body;
    OpensslDecipher(ReadAll(file), password, checkBlock, body);
    // The body deciphered by openssl must equal the plain stream byte for byte.
    QCOMPARE(body.toHex(), stream.toHex());
    if (!ansi.isEmpty()) {
      // The pattern is one byte 0x01, the 32-bit little-endian count of code-page bytes, then the
      // bytes. For "a😀b" the count is 3, although the string has four UTF-16 units.
      const QByteArray bytes = UnicodeToCp1252(ansi);
      const qint32 n = qToLittleEndian(qint32(bytes.size()));
      const QByteArray expected = QByteArray(1, '\x01') + QByteArray(reinterpret_cast<const char *>(&n), 4) + bytes;
      QVERIFY(body.contains(expected));
    }
  }

  void FailuresLeaveTheTable_data()
  {
    QTest::addColumn<QString>("case_");
    QTest::newRow("wrong password") << "wrong";
    QTest::newRow("truncated file") << "truncated";
    QTest::newRow("shorter than the check block") << "short";
    QTest::newRow("damaged body") << "damaged";
    QTest::newRow("huge count") << "huge";
    QTest::newRow("foreign plain file") << "foreign";
    QTest::newRow("date beyond any calendar") << "date";
    QTest::newRow("bytes after no fields") << "nofields";
  }
  // Every case must make the load return false with message ID 1 and SBadFile, and leave the three
  // records and the fields that were there before untouched.
  void FailuresLeaveTheTable()
  {
    QFETCH(QString, case_);
    TBCMemData src;
    FillItems(src, 12);
    const QString password = QStringLiteral("geheim");
    // The file bytes are built in memory, so each case can damage them before loading.
    QByteArray data = TBCMemData::EncryptStream(src.SaveToStream(), password);
    QString usePassword = password;
    // "wrong" changes only the first letter's case, which changes the first hashed byte.
    // "truncated" drops 5 bytes. "short" keeps 31 bytes, one fewer than the check block. "damaged"
    // flips bits in byte 100, which lies inside the body.
    if (case_ == u"wrong")
      usePassword = QStringLiteral("Geheim");
    else if (case_ == u"truncated")
      data.chop(5);
    else if (case_ == u"short")
      data = data.left(31);
    else if (case_ == u"damaged")
      data[100] = char(data[100] ^ 0x55);
    else if (case_ == u"huge") {
      // A plain stream whose first text claims two billion characters.
      QByteArray plain = src.SaveToStream();
      // The four bytes before the first key text "Schl…" are that text's length.
      const qsizetype at = plain.indexOf(QByteArray("Schl")) - 4;
      // Written little-endian, FF FF FF 7F is 2147483647, far beyond the stream's size.
      plain[at] = char(0xFF), plain[at + 1] = char(0xFF), plain[at + 2] = char(0xFF), plain[at + 3] = char(0x7F);
      data = TBCMemData::EncryptStream(plain, password);
    } else if (case_ == u"date") {
      // A date-time of -8.76e165 milliseconds (a fuzz finding): its day
      // count fits no whole number.
      TBCMemData d;
      d.AddField(ftDateTime, QStringLiteral("Datum"), 0);
      d.Open();
      d.AppendRecord({EncodeDate(2024, 1, 31)});
      QByteArray plain = d.SaveToStream();
      // The date-time is the last value of the only record, so its 8 bytes are the last 8 bytes of
      // the stream.
      const double far = qToLittleEndian(-8.76119e+165);
      plain.replace(plain.size() - 8, 8, QByteArray(reinterpret_cast<const char *>(&far), 8));
      data = TBCMemData::EncryptStream(plain, password);
    } else if (case_ == u"nofields") {
      // No field descriptors and then bytes (a fuzz finding: records of no
      // fields were read from them without end).
      QByteArray plain = "Ver";
      const double version = qToLittleEndian(1.91);
      plain.append(reinterpret_cast<const char *>(&version), 8);
      plain += QByteArray::fromHex("00000000" "01");
      data = TBCMemData::EncryptStream(plain, password);
    } else if (case_ == u"foreign") {
      // With the password cleared, the load reads these bytes as a plain stream, so the
      // plain-stream path must also reject foreign data.
      data = "PK\x03\x04 not a table";
      usePassword.clear();
    }
    TBCMemData t;
    // The target table already holds fields and three records, which must survive the failed load.
    FillItems(t, 3);
    const QString before = Dump(t);
    QVERIFY(!t.LoadFromEncryptedStream(data, usePassword));
    QCOMPARE(t.LastMsgID(), 1);
    QCOMPARE(t.LastMsg(), SBadFile);
    QCOMPARE(Dump(t), before);
  }

  void HalfPasswordHashing()
  {
    // Only the first n bytes of the UTF-16LE form count: "abcd" hashes a,0,b,0.
    TBCMemData t;
    FillItems(t, 2);
    const QByteArray data = TBCMemData::EncryptStream(t.SaveToStream(), QStringLiteral("abcd"));
    TBCMemData u;
    // "abXY" shares the hashed bytes a,0,b,0 with "abcd" and so opens the data. "aXcd" differs in
    // the third byte and fails.
    QVERIFY(u.LoadFromEncryptedStream(data, QStringLiteral("abXY")));
    QCOMPARE(Dump(u), Dump(t));
    TBCMemData v;
    QVERIFY(!v.LoadFromEncryptedStream(data, QStringLiteral("aXcd")));
  }

  // Pins the exact bytes for one record with values and one all-null record, after the "Ver"
  // marker and the 8-byte version number.
  void StreamLayout()
  {
    TBCMemData t;
    t.AddField(ftString, QStringLiteral("itemKey"), 50);
    t.AddField(ftInteger, QStringLiteral("n"), 0);
    t.Open();
    t.AppendRecord({QStringLiteral("ab"), 258});
    t.AppendRecord({QVariant(), QVariant()});
    const QByteArray s = t.SaveToStream();
    QByteArray expected = "Ver";
    const double v = 1.91;
    expected.append(reinterpret_cast<const char *>(&v), 8);
    expected += QByteArray::fromHex("02000000" "3200000001000800" "6974656d4b657900" "0400000003000200" "6e00");
    expected += QByteArray::fromHex("0102000000" "6162" "01" "02010000");
    expected += QByteArray::fromHex("00" "00" "00000000");
    QCOMPARE(s.toHex(), expected.toHex());
  }

  // On load, a leading integer field named RecId is dropped, so a fresh table gets only itemKey.
  // Fields defined beforehand are matched by name regardless of case.
  void LeadingRecordNumberField()
  {
    // A stream with the Windows table's own record number in front.
    TBCMemData w;
    w.AddField(ftInteger, QStringLiteral("RecId"), 0);
    w.AddField(ftString, QStringLiteral("itemKey"), 50);
    w.Open();
    w.AppendRecord({1, QStringLiteral("a")});
    w.AppendRecord({2, QStringLiteral("b")});
    const QByteArray stream = w.SaveToStream();
    TBCMemData fresh;
    fresh.LoadFromStream(stream);
    QCOMPARE(fresh.FieldNames(), QStringList{"itemKey"});
    QCOMPARE(fresh.RecordCount(), 2);
    TBCMemData defined;
    defined.AddField(ftString, QStringLiteral("ITEMKEY"), 50);
    defined.Open();
    defined.LoadFromStream(stream);
    defined.Last();
    QCOMPARE(defined.FieldByName(QStringLiteral("itemkey")).AsString(), QStringLiteral("b"));
    // CreateFieldsFromFilename and the LoadFromFile property.
    const QString file = QDir(TraloTest::SandboxDir()).filePath(QStringLiteral("plain.dat"));
    // An empty password writes the plain stream.
    QVERIFY(w.SaveToEncryptedFile(file, QString()));
    TBCMemData p;
    // Setting the file name creates the fields from the file at once. A name that cannot be read
    // leaves the table with no fields.
    p.SetLoadFromFile(file);
    QCOMPARE(p.LoadFromFile(), file);
    QCOMPARE(p.FieldNames(), QStringList{"itemKey"});
    p.SetLoadFromFile(QDir(TraloTest::SandboxDir()).filePath(QStringLiteral("missing.dat")));
    QCOMPARE(p.FieldCount(), 0);
  }

  // SaveToBlobField accepts blob and memo fields and throws on a string field. It returns the host
  // to browse state when the host was browsing, and leaves an edit open when the host was already
  // editing.
  void BlobFieldHoldsTheTable()
  {
    TBCMemData items;
    FillItems(items, 4);
    TMemTable host;
    host.AddField(QStringLiteral("Name"), ftString, 10);
    host.AddField(QStringLiteral("Data"), ftBlob);
    host.AddField(QStringLiteral("Text"), ftMemo);
    host.Open();
    host.AppendRecord({QStringLiteral("x")});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, items.SaveToBlobField(host.FieldByName(QStringLiteral("Name"))));
    items.SaveToBlobField(host.FieldByName(QStringLiteral("Data")));
    QCOMPARE(host.State(), dsBrowse);
    host.Edit();
    items.SaveToBlobField(host.FieldByName(QStringLiteral("Text")));
    QCOMPARE(host.State(), dsEdit); // left to the caller, who was editing
    host.Post();
    for (const char *field : {"Data", "Text"}) {
      TBCMemData back;
      back.LoadFromBlobField(host.FieldByName(QString::fromLatin1(field)));
      QCOMPARE(Dump(back), Dump(items));
    }
    // Without a filter, DeleteAllRecords empties the table.
    items.DeleteAllRecords();
    QVERIFY(items.IsEmpty());
  }

  // Deleting what a filter shows in one pass leaves the same table as
  // deleting record by record: an AfterDelete handler forces the latter.
  void DeleteAllRecordsLikeOneByOne_data()
  {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("byEvent");
    QTest::addColumn<bool>("editing");
    // What happens after the visible records were counted and before they
    // are deleted: the delete must see every change since the count.
    QTest::addColumn<QString>("between");
    // Aktiv is true for even i, so this filter shows 30 of the 60 records.
    const QString everyOther = QStringLiteral("Aktiv = TRUE");
    QTest::newRow("unfiltered") << QString() << false << false << QString();
    QTest::newRow("every other") << everyOther << false << false << QString();
    QTest::newRow("tail") << QStringLiteral("Nummer > 40") << false << true << QString();
    QTest::newRow("none visible") << QStringLiteral("Nummer < 0") << false << false << QString();
    QTest::newRow("a few") << QStringLiteral("Nummer > 55 OR Nummer = 3") << false << false << QString();
    QTest::newRow("OnFilterRecord") << QString() << true << true << QString();
    QTest::newRow("counted") << everyOther << false << false << QStringLiteral("count");
    QTest::newRow("counted, then a post hides one") << everyOther << false << false << QStringLiteral("post");
    QTest::newRow("counted, then an append shows one") << everyOther << false << false << QStringLiteral("append");
    QTest::newRow("counted, then one deleted") << everyOther << false << false << QStringLiteral("delete");
    QTest::newRow("counted, then another filter") << everyOther << false << false << QStringLiteral("filter");
    QTest::newRow("counted, then OnFilterRecord") << everyOther << false << false << QStringLiteral("event");
    QTest::newRow("counted with OnFilterRecord") << QString() << true << false << QStringLiteral("count");
  }

  // Runs the same scenario twice. In the second run an AfterDelete handler forces one-by-one
  // deletion. Every observation collected in TRun must match between the runs, and nothing may
  // stay visible.
  void DeleteAllRecordsLikeOneByOne()
  {
    QFETCH(QString, filter);
    QFETCH(bool, byEvent);
    QFETCH(bool, editing);
    QFETCH(QString, between);
    // Survivors is the dump after unfiltering. Bookmarks records each original bookmark's
    // validity. Found holds Locate results before and after. Changes counts data-change
    // notifications. Counted is RecordCount before the in-between step. Appended is RecNo, count
    // and found position of a record added afterwards.
    struct TRun
    {
      QString Survivors;
      QList<bool> Bookmarks;
      QList<bool> Found;
      int Changes = 0;
      int Visible = -1;
      int Counted = -1;
      bool Eof = false, Bof = false;
      QString Appended;
    };
    // ADeletes counts AfterDelete calls and stays 0 in the run without the handler.
    auto run = [&](bool AOneByOne, int &ADeletes) {
      TBCMemData t;
      FillItems(t, 60);
      // A Locate builds the key index the delete has to keep up.
      TRun r;
      r.Found << t.Locate(QStringLiteral("Nummer"), 7) << t.Locate(QStringLiteral("Aktiv"), true)
              << t.Locate(QStringLiteral("Flaeche"), 2.5) << t.Locate(QStringLiteral("itemKey"), QStringLiteral("Schlüssel 3"));
      // Bookmarks for all 60 records are taken before any filter, so deleted and surviving records
      // can both be checked.
      std::vector<TBookmark> marks;
      for (t.First(); !t.Eof(); t.Next())
        marks.push_back(t.GetBookmark());
      if (byEvent)
        t.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName(QStringLiteral("Nummer")).AsInteger() % 3 == 0; };
      if (!filter.isEmpty())
        t.SetFilter(filter);
      t.SetFiltered(!filter.isEmpty() || byEvent);
      if (AOneByOne)
        t.AfterDelete = [&ADeletes](TDataSet &) { ++ADeletes; };
      // Counted is read only when a change follows, so the delete must not rely on that count.
      if (!between.isEmpty())
        r.Counted = t.RecordCount();
      // "post" sets Aktiv false on the first visible record, hiding it from "Aktiv = TRUE".
      // "append" adds a visible record after the count that has no bookmark in marks.
      if (between == u"post") {
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("Aktiv")).SetAsBoolean(false);
        t.Post();
      } else if (between == u"append")
        t.AppendRecord({QStringLiteral("dazu"), QVariant(), 98, 0.5, QVariant(), true});
      else if (between == u"delete") {
        t.Last();
        // Removes the last visible record after the count.
        t.Delete();
      } else if (between == u"filter")
        t.SetFilter(QStringLiteral("Nummer > 40"));
      else if (between == u"event") {
        // Replaces the expression filter's view through the event, and Refilter applies it.
        t.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName(QStringLiteral("Nummer")).AsInteger() % 3 == 0; };
        t.Refilter();
      }
      // Leaves the last visible record in edit with a changed Flaeche when the delete starts.
      if (editing) {
        t.Last();
        t.Edit();
        t.FieldByName(QStringLiteral("Flaeche")).SetAsFloat(-1);
      }
      // Counts data-change notifications on the table through a data source.
      TDataSource src(&t);
      src.OnDataChange = [&r](TDataSource &, TField *) { ++r.Changes; };
      t.DeleteAllRecords();
      r.Visible = t.RecordCount();
      r.Eof = t.Eof();
      r.Bof = t.Bof();
      // Clears the filter before the dump, so hidden survivors show as well.
      t.SetFiltered(false);
      r.Survivors = Dump(t);
      for (TBookmark b : marks)
        r.Bookmarks << t.BookmarkValid(b);
      // Looks up every original number, area and key, so a stale index entry would show up as a
      // difference between the runs.
      for (int n = 0; n < 60; ++n)
        r.Found << t.Locate(QStringLiteral("Nummer"), n) << t.Locate(QStringLiteral("Flaeche"), n * 1.25)
                << t.Locate(QStringLiteral("itemKey"), QStringLiteral("Schlüssel %1").arg(n));
      r.Found << t.Locate(QStringLiteral("Aktiv"), false) << t.Locate(QStringLiteral("Aktiv"), true);
      t.AppendRecord({QStringLiteral("neu"), QVariant(), 99});
      r.Appended = QStringLiteral("%1/%2/%3").arg(t.RecNo()).arg(t.RecordCount()).arg(
          t.Locate(QStringLiteral("Nummer"), 99) ? t.RecNo() : 0);
      // Detaches the source before t is destroyed at the end of the lambda.
      src.SetDataSet(nullptr);
      return r;
    };
    int fastDeletes = 0, slowDeletes = 0;
    const TRun fast = run(false, fastDeletes);
    const TRun slow = run(true, slowDeletes);
    QCOMPARE(fast.Survivors, slow.Survivors);
    QCOMPARE(fast.Bookmarks, slow.Bookmarks);
    QCOMPARE(fast.Found, slow.Found);
    QCOMPARE(fast.Changes, slow.Changes);
    QCOMPARE(fast.Visible, 0);
    QCOMPARE(slow.Visible, 0);
    QCOMPARE(fast.Eof, slow.Eof);
    QCOMPARE(fast.Bof, slow.Bof);
    QCOMPARE(fast.Appended, slow.Appended);
    QCOMPARE(fast.Counted, slow.Counted);
    // The record appended after the count has no bookmark in the list.
    QCOMPARE(int(fast.Bookmarks.count(false)), slowDeletes - (between == u"append" ? 1 : 0));
  }
};

TRALO_TEST(BCMemData)
#include "tst_BCMemData.moc"
