// Application-server messages read from arbitrary bytes. The first byte
// chooses how: odd - the rest is a byte stream as it comes off the socket,
// fed in pieces of 1 to 97 bytes; even - the rest is one header and a plain
// payload, enciphered here, so the XML and string decoding see fuzzed text.
#include "database/uAppServerCore.h"
#include "framework/ubfwCompression.h"

#include <QtEndian>
#include <cstdint>

static const QByteArray kKey("fuzz-key-0123456789x");

static void Drain(TTraloApplicationServerMessageReader &AReader)
{
  int Rc = 0;
  std::unique_ptr<TTraloApplicationServerMessage> M;
  while (AReader.Next(Rc, M)) {
    if (!M)
      continue;
    (void)M->StreamAsText();
    if (M->HasXML())
      (void)M->StreamAsXML().PathText(QStringLiteral("database/connectionstring"));
    // What was read goes out again.
    (void)M->Encode(kKey);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest(reinterpret_cast<const char *>(AData + 1), qsizetype(ASize - 1));
  TTraloApplicationServerMessageReader Reader(kKey);
  if (AData[0] & 1) {
    const int Piece = 1 + AData[0] % 97;
    for (qsizetype Pos = 0; Pos < Rest.size() && !Reader.Broken(); Pos += Piece) {
      Reader.Feed(Rest.mid(Pos, Piece));
      Drain(Reader);
    }
    return 0;
  }
  if (Rest.size() < TTraloApplicationServerMessage::HeaderSize)
    return 0;
  QByteArray Header = Rest.left(TTraloApplicationServerMessage::HeaderSize);
  QByteArray Payload = Rest.mid(TTraloApplicationServerMessage::HeaderSize);
  TbfwCompressionStream::EncryptStream(Payload, kKey);
  qToLittleEndian<quint32>(quint32(Payload.size()), Header.data() + 24);
  Reader.Feed(Header + Payload);
  Drain(Reader);
  return 0;
}
