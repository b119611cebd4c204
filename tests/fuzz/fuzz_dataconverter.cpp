// Base64 texts from outside turned back into (compressed) streams.
#include "framework/ubfwCompression.h"
#include "framework/ubfwDataConverter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Text = QString::fromLatin1(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  // Each input is decoded both as plain and as compressed data. An Exception from bad text is
  // caught and ignored, so only crashes count.
  for (bool Compressed : {false, true}) {
    QByteArray Out;
    try {
      TbfwDataConverter::TextToStream(Text, Out, Compressed);
    } catch (const Exception &) {
    }
  }
  return 0;
}
