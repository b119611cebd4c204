// Filter texts of datasets: parsed from arbitrary text and, when they parse,
// applied to the sample table. The first byte holds the filter options.
#include "FuzzSupport.h"
#include "platform/data/dataFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QString Text = Fuzz::Text(AData + 1, ASize - 1);
  std::unique_ptr<TFilterExpression> Expr;
  try {
    Expr = TFilterExpression::Parse(Text);
  } catch (const Exception &) {
    return 0;
  }
  auto Table = Fuzz::SampleTable(true);
  Table->SetFilterOptions(AData[0] & 3);
  try {
    Table->SetFilter(Text);
    Table->SetFiltered(true);
  } catch (const Exception &) {
    return 0; // a field the table lacks
  }
  int Count = 0;
  for (Table->First(); !Table->Eof(); Table->Next())
    ++Count;
  FUZZ_CHECK(Count == Table->RecordCount() && Count <= 5);
  return 0;
}
