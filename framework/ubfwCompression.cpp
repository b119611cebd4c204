/*
 * Wraps the LH5 codec with a 4-byte little-endian size field and adds Blowfish enciphering of byte
 * arrays. The stream and byte-array paths both write the field first and then the encoded body.
 * Decoding reads the field, refuses sizes above the caller's bound, and lets Lh5::Decode hand
 * pieces to a writer callback that fills a device or a growing QByteArray. The cipher builds a
 * fresh key schedule on every call, enciphers each 8-byte block on its own, and wipes the schedule
 * before returning.
 */
#include "framework/ubfwCompression.h"

#include "framework/ubfwCompressionLh5.h"
#include "platform/rtl/rtlCodePage.h"

// The low-level Blowfish calls are deprecated in OpenSSL 3 but still the
// only way to reach the S-boxes for the repeated-entry check.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <QtEndian>

#include <algorithm>
#include <limits>

ECorruptFile::ECorruptFile() : Exception(QStringLiteral("Compressed file is corrupt")) {}

namespace {

// Size of each piece pulled from a source device, 64 KiB.
constexpr qint64 IOPIECE = 1 << 16;

Lh5::TWriteFunc DeviceWriter(QIODevice *ADest)
{
  // Any short write throws, so a full device ends the whole encode or decode instead of leaving a
  // shortened stream behind.
  return [ADest](const char *AData, qint64 ASize) {
    if (ADest->write(AData, ASize) != ASize)
      throw Exception(QStringLiteral("Fehler beim Schreiben der komprimierten Daten"));
  };
}

QByteArray SizeField(qint64 ASize)
{
  // The field is a signed 32-bit value, so inputs of 2 GiB or more cannot be described and are
  // refused before any encoding starts.
  if (ASize > std::numeric_limits<qint32>::max())
    throw Exception(QStringLiteral("Die Daten sind zu gross für die Komprimierung"));
  char B[4];
  qToLittleEndian<qint32>(qint32(ASize), B);
  return QByteArray(B, 4);
}

// Reads the size field; refuses a size above AMaxSize before anything is
// allocated for it.
qint64 ReadSizeField(const char *AData, qint64 AAvailable, qint64 AMaxSize)
{
  if (AAvailable < 4)
    throw ECorruptFile();
  // Read as a signed value: a negative size is below any bound here, and Decode writes nothing for
  // a size of zero or less.
  const qint64 Size = qFromLittleEndian<qint32>(AData);
  if (Size > AMaxSize)
    throw ECorruptFile();
  return Size;
}

void UnCompressFrom(QIODevice *ASource, const Lh5::TWriteFunc &AWrite, qint64 AMaxSize)
{
  const QByteArray Head = ASource->read(4);
  const qint64 Size = ReadSizeField(Head.constData(), Head.size(), AMaxSize);
  // Pulls 64 KiB pieces as the decoder asks for them, so bytes lying after the compressed body may
  // be read from the device as well.
  const Lh5::TReadFunc Read = [ASource]() { return ASource->read(IOPIECE); };
  Lh5::Decode(Read, Size, AWrite);
}

void CompressFrom(QIODevice *ASource, QIODevice *ADest)
{
  // Everything from the current position to the end is counted; Left both fills the size field and
  // caps what the reader hands to the encoder, and an empty read ends the input early.
  qint64 Left = std::max<qint64>(0, ASource->size() - ASource->pos());
  const QByteArray Field = SizeField(Left);
  if (ADest->write(Field) != 4)
    throw Exception(QStringLiteral("Fehler beim Schreiben der komprimierten Daten"));
  const Lh5::TReadFunc Read = [ASource, &Left]() {
    if (Left <= 0)
      return QByteArray();
    QByteArray Piece = ASource->read(std::min(Left, IOPIECE));
    Left -= Piece.size();
    if (Piece.isEmpty())
      Left = 0;
    return Piece;
  };
  Lh5::Encode(Read, DeviceWriter(ADest));
}

// Key schedule into AKey. False when the key text is empty, longer than 255
// bytes, or gives an S-box with two equal entries.
bool MakeKey(const QByteArray &AKeyText, BF_KEY &AKey)
{
  if (AKeyText.isEmpty() || AKeyText.size() > 255)
    return false;
  BF_set_key(&AKey, int(AKeyText.size()), reinterpret_cast<const unsigned char *>(AKeyText.constData()));
  BF_LONG Box[256];
  // Sorting a copy of each of the four 256-entry S-boxes puts equal entries next to each other, so
  // one adjacent_find per box finds any repeat.
  for (int B = 0; B < 4; ++B) {
    std::copy(AKey.S + B * 256, AKey.S + (B + 1) * 256, Box);
    std::sort(std::begin(Box), std::end(Box));
    if (std::adjacent_find(std::begin(Box), std::end(Box)) != std::end(Box)) {
      // The sorted copy holds key-derived words, so it is wiped on both exits.
      OPENSSL_cleanse(Box, sizeof Box);
      return false;
    }
  }
  OPENSSL_cleanse(Box, sizeof Box);
  return true;
}

// Each block is two little-endian words, the first being the left half.
void CipherBlocks(char *AData, qint64 ASize, const BF_KEY &AKey, bool AEncrypt)
{
  // Only whole 8-byte blocks are processed; a trailing remainder of 1 to 7 bytes is left
  // untouched, and no block depends on its neighbours.
  for (qint64 I = 0; I + 8 <= ASize; I += 8) {
    BF_LONG W[2] = {qFromLittleEndian<quint32>(AData + I), qFromLittleEndian<quint32>(AData + I + 4)};
    if (AEncrypt)
      BF_encrypt(W, &AKey);
    else
      BF_decrypt(W, &AKey);
    qToLittleEndian<quint32>(W[0], AData + I);
    qToLittleEndian<quint32>(W[1], AData + I + 4);
  }
}

} // namespace

void TbfwCompressionStream::CompressStream(QIODevice *ASource, QIODevice *ADest)
{
  ASource->seek(0);
  CompressFrom(ASource, ADest);
}

void TbfwCompressionStream::UnCompressStream(QIODevice *ASource, QIODevice *ADest, qint64 AMaxSize)
{
  ASource->seek(0);
  UnCompressFrom(ASource, DeviceWriter(ADest), AMaxSize);
}

QByteArray TbfwCompressionStream::Compress(const QByteArray &AData)
{
  // The size field is built before encoding, so an oversized array throws without running the
  // encoder.
  return SizeField(AData.size()) + Lh5::Encode(AData.constData(), AData.size());
}

QByteArray TbfwCompressionStream::UnCompress(const QByteArray &ACompressed, qint64 AMaxSize)
{
  const qint64 Size = ReadSizeField(ACompressed.constData(), ACompressed.size(), AMaxSize);
  QByteArray Out;
  // Reserve no more than the input can plausibly hold; the rest grows on
  // demand, so a forged size field costs nothing up front.
  Out.reserve(std::clamp<qint64>(ACompressed.size() * 16, 0, std::max<qint64>(Size, 0)));
  bool Given = false;
  const QByteArray Body = ACompressed.mid(4);
  // Hands the whole body to the decoder as one piece, then reports end of input.
  const Lh5::TReadFunc Read = [&]() {
    if (Given)
      return QByteArray();
    Given = true;
    return Body;
  };
  Lh5::Decode(Read, Size, [&Out](const char *D, qint64 N) { Out.append(D, N); });
  return Out;
}

void TbfwCompressionStream::SaveToStreamCompressed(QIODevice *AStream) const
{
  const QByteArray Packed = Compress(FData);
  if (AStream->write(Packed) != Packed.size())
    throw Exception(QStringLiteral("Fehler beim Schreiben der komprimierten Daten"));
}

void TbfwCompressionStream::LoadFromStreamCompressed(QIODevice *AStream, qint64 AMaxSize)
{
  // FData is emptied first and assigned only after a complete decode, so a corrupt stream leaves
  // the object empty rather than half filled.
  FData.clear();
  QByteArray Out;
  UnCompressFrom(AStream, [&Out](const char *D, qint64 N) { Out.append(D, N); }, AMaxSize);
  FData = Out;
}

bool TbfwCompressionStream::EncryptStream(QByteArray &AData, const QByteArray &AKey)
{
  if (AData.isEmpty())
    return true;
  BF_KEY Key;
  const bool Usable = MakeKey(AKey, Key);
  if (Usable) {
    // The padding makes the length plus one count byte a multiple of 8 and is always 1 to 8 bytes:
    // 5 bytes give Pad 2 (5+2+1 = 8), and 7 bytes give Pad 8 (7+8+1 = 16). The filler bytes are
    // 0x01 and the last byte holds Pad.
    const int Pad = 8 - int((AData.size() + 1) % 8);
    AData.append(Pad, '\x01');
    AData.append(char(Pad));
    CipherBlocks(AData.data(), AData.size(), Key, true);
  }
  // The schedule is wiped even when MakeKey refused the key.
  OPENSSL_cleanse(&Key, sizeof Key);
  return Usable;
}

bool TbfwCompressionStream::DecryptStream(QByteArray &AData, const QByteArray &AKey)
{
  if (AData.isEmpty())
    return true;
  BF_KEY Key;
  if (!MakeKey(AKey, Key)) {
    OPENSSL_cleanse(&Key, sizeof Key);
    return false;
  }
  // Works on a copy so that AData stays as it was when the count byte turns out impossible.
  QByteArray Plain = AData;
  // A trailing partial block stays as it is, and its last byte is still
  // taken as the count.
  CipherBlocks(Plain.data(), Plain.size(), Key, false);
  OPENSSL_cleanse(&Key, sizeof Key);
  const int Pad = uchar(Plain.back());
  // Only the count byte is checked; the filler bytes are not compared. Example: 16 bytes ending in
  // the count 8 keep their first 7 bytes.
  if (Pad < 1 || Pad > 8 || Pad + 1 > Plain.size())
    return false;
  Plain.chop(Pad + 1);
  AData = Plain;
  return true;
}

bool TbfwCompressionStream::EncryptString(QByteArray &AString, const QString &APassword)
{
  return EncryptStream(AString, UnicodeToCp1252(APassword));
}

bool TbfwCompressionStream::DecryptString(QByteArray &AString, const QString &APassword)
{
  return DecryptStream(AString, UnicodeToCp1252(APassword));
}
