// Deciphering arbitrary data under an arbitrary key, and the round trip.
// First byte: key length; then the key; the rest is the data.
#include "framework/ubfwCompression.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const size_t KeyLen = std::min<size_t>(AData[0], ASize - 1);
  const QByteArray Key(reinterpret_cast<const char *>(AData + 1), qsizetype(KeyLen));
  const QByteArray Data(reinterpret_cast<const char *>(AData + 1 + KeyLen), qsizetype(ASize - 1 - KeyLen));

  QByteArray D = Data;
  if (!TbfwCompressionStream::DecryptStream(D, Key) && D != Data)
    std::abort(); // a refused call must leave the data alone
  if (D.size() > Data.size())
    std::abort();

  QByteArray E = Data;
  if (TbfwCompressionStream::EncryptStream(E, Key)) {
    if (!Data.isEmpty() && (E.size() % 8 != 0 || E.size() <= Data.size()))
      std::abort();
    if (!TbfwCompressionStream::DecryptStream(E, Key) || E != Data)
      std::abort();
  } else if (E != Data) {
    std::abort();
  }
  return 0;
}
