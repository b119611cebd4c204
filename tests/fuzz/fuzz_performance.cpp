// Performance texts typed into the service list: read from arbitrary text,
// shown, shown for editing and as a hint. The edit form read again means
// the same.
#include "FuzzSupport.h"
#include "calculation/uRichtleistungBerechnen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Text = Fuzz::Text(AData, ASize);
  QVariant Kind, Value, Count;
  FUZZ_CHECK(ParseLeistungText(Text, Kind, Value, Count));
  (void)FormatLeistungText(Kind, Value, Count, false);
  (void)FormatLeistungHint(Kind, Value, Count);
  const QString Edit = FormatLeistungText(Kind, Value, Count, true);
  QVariant Kind2, Value2, Count2;
  FUZZ_CHECK(ParseLeistungText(Edit, Kind2, Value2, Count2));
  FUZZ_CHECK(FormatLeistungText(Kind2, Value2, Count2, true) == Edit);
  return 0;
}
