// Rows of a dataset as XML (initial data, the quote clipboard) read from
// arbitrary bytes into the sample table. What was read is written as XML
// again and read into a second table: the rows must come back the same
// (floating-point numbers aside, which the text keeps to 15 digits; an
// empty value and Null are one text, so they count as one here).
#include "FuzzSupport.h"
#include "database/ubfwXMLDataset.h"

static QStringList Dump(TDataSet &ATable)
{
  QStringList Rows;
  for (ATable.First(); !ATable.Eof(); ATable.Next()) {
    QStringList Cells;
    for (int I = 0; I < ATable.FieldCount(); ++I)
      if (ATable.Fields(I).DataType() != ftFloat)
        Cells << (ATable.Fields(I).IsNull() || ATable.Fields(I).AsBytes().isEmpty()
                      ? QStringLiteral("<null>")
                      : QString::fromLatin1(ATable.Fields(I).AsBytes().toHex()));
    Rows << Cells.join(u'|');
  }
  return Rows;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  TbfwXMLDataset Doc;
  if (!Doc.LoadFromBytes(Fuzz::Bytes(AData, ASize)))
    return 0;
  (void)Doc.Name();
  auto Table = Fuzz::SampleTable(false);
  try {
    Doc.SaveToDataset(*Table);
  } catch (const Exception &) {
    return 0;
  }
  if (Table->State() != dsBrowse)
    Table->Cancel();
  TbfwXMLDataset Copy;
  Copy.SetName(Doc.Name());
  Copy.AddDataset(*Table);
  TbfwXMLDataset Back;
  FUZZ_CHECK(Back.LoadXML(Copy.XML()));
  auto Again = Fuzz::SampleTable(false);
  FUZZ_CHECK(Back.SaveToDataset(*Again) == Table->RecordCount());
  FUZZ_CHECK(Back.SkippedFields() == 0);
  FUZZ_CHECK(Dump(*Again) == Dump(*Table));
  return 0;
}
