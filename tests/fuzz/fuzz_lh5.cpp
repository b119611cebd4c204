// The LH5 decoder on arbitrary streams, and the encoder on arbitrary data
// (what it writes must read back unchanged).
#include "framework/ubfwCompression.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QByteArray Input(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  try {
    TbfwCompressionStream::UnCompress(Input, 1 << 20);
  } catch (const ECorruptFile &) {
  }
  const QByteArray Packed = TbfwCompressionStream::Compress(Input);
  if (TbfwCompressionStream::UnCompress(Packed) != Input)
    std::abort();
  return 0;
}
