#pragma once
// LH5 compressed streams (a 32-bit size in front of an LHA -lh5- bit stream)
// and the Blowfish cipher for memory streams and ANSI strings. Both formats
// are exchanged with other installations, so their bytes are fixed.
//
// Every call keeps its codec and cipher state to itself: the UI thread and
// the application-server receive thread call these at the same time.
#include "platform/rtl/rtlSysUtils.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Raised for compressed data that cannot be decoded; the destination keeps
// what was written before.
class ECorruptFile : public Exception
{
public:
  ECorruptFile();
  using Exception::Exception;
};

class TbfwCompressionStream
{
public:
  // Upper bound on the declared uncompressed size unless a caller passes its
  // own; the size field comes from outside and is checked before allocation.
  static constexpr qint64 DefaultMaxSize = qint64(1) << 30;

  // Rewinds ASource and writes its whole content, compressed, at the current
  // position of ADest.
  static void CompressStream(QIODevice *ASource, QIODevice *ADest);
  // Rewinds ASource and decodes it into ADest at its current position. The
  // compressed data must be the last thing in ASource. Raises ECorruptFile
  // for broken data or a declared size above AMaxSize.
  static void UnCompressStream(QIODevice *ASource, QIODevice *ADest,
                               qint64 AMaxSize = DefaultMaxSize);

  static QByteArray Compress(const QByteArray &AData);
  static QByteArray UnCompress(const QByteArray &ACompressed, qint64 AMaxSize = DefaultMaxSize);

  // Pads and enciphers AData in place. False when the key is unusable (empty,
  // longer than 255 bytes, or an S-box with a repeated entry); AData is then
  // unchanged. An empty AData stays empty and reports true.
  static bool EncryptStream(QByteArray &AData, const QByteArray &AKey);
  // Deciphers AData in place and cuts the padding off. False when the key is
  // unusable or the padding count is impossible; AData is then unchanged.
  static bool DecryptStream(QByteArray &AData, const QByteArray &AKey);
  // The password goes into the key as Windows-1252 bytes.
  static bool EncryptString(QByteArray &AString, const QString &APassword);
  static bool DecryptString(QByteArray &AString, const QString &APassword);

  // The instance form: a memory stream whose bytes are compressed into, or
  // decoded from, another stream.
  TbfwCompressionStream() = default;
  explicit TbfwCompressionStream(const QByteArray &AData) : FData(AData) {}
  QByteArray &Data() { return FData; }
  const QByteArray &Data() const { return FData; }
  // Compresses the object's bytes into AStream at its current position.
  void SaveToStreamCompressed(QIODevice *AStream) const;
  // Empties the object and decodes AStream, read from its current position.
  void LoadFromStreamCompressed(QIODevice *AStream, qint64 AMaxSize = DefaultMaxSize);

private:
  QByteArray FData;
};
