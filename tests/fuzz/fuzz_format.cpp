// FormatFloat and FormatDateTime patterns from arbitrary text. The first 8
// bytes are the value (any double: NaN, infinities and dates far outside
// the calendar included); the rest is the pattern.
#include "FuzzSupport.h"
#include "platform/rtl/rtlFormat.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 8)
    return 0;
  double Value;
  std::memcpy(&Value, AData, sizeof Value);
  const QString Pattern = Fuzz::Text(AData + 8, ASize - 8);
  // A pattern yields a bounded text: no digit loop runs away.
  FUZZ_CHECK(FormatFloat(Pattern, Value).size() <= 4 * Pattern.size() + 400);
  try {
    FUZZ_CHECK(FormatDateTime(Pattern, Value).size() <= 64 * Pattern.size() + 400);
  } catch (const Exception &) {
  }
  return 0;
}
