// The memory-data table stream and its enciphered file. The first byte
// chooses the path: 0 - the rest is a table stream, loaded into a table
// without fields and into the sample table; 1 - the rest is an enciphered
// file under the fixed password; 2 - the rest is a table stream enciphered
// here, so the deciphered stream is fuzzed; 3 - the rest is a file whose
// descriptors define the fields. A failed load leaves the table as it was; a
// table that loaded saves a stream that loads back to the same stream.
#include "FuzzSupport.h"
#include "platform/data/dataBCMemData.h"
#include "platform/rtl/rtlSysUtils.h"

static const QString kPassword = QStringLiteral("Kennwort");

// Every value read through the field accessors, as a program would show them.
static void Touch(TDataSet &ATable)
{
  for (ATable.First(); !ATable.Eof(); ATable.Next())
    for (int I = 0; I < ATable.FieldCount(); ++I) {
      (void)ATable.Fields(I).AsString();
      (void)ATable.Fields(I).Value();
    }
}

static void CheckRoundTrip(const TBCMemData &ATable)
{
  const QByteArray Saved = ATable.SaveToStream();
  TBCMemData Again;
  Again.LoadFromStream(Saved); // raises only on a fault of the writer
  FUZZ_CHECK(Again.SaveToStream() == Saved);
}

static void LoadInto(TBCMemData &ATable, const QByteArray &AStream)
{
  const QByteArray Before = ATable.FieldCount() ? ATable.SaveToStream() : QByteArray();
  const int Fields = ATable.FieldCount();
  try {
    ATable.LoadFromStream(AStream);
  } catch (const Exception &) {
    FUZZ_CHECK(ATable.FieldCount() == Fields);
    if (Fields)
      FUZZ_CHECK(ATable.SaveToStream() == Before);
    return;
  }
  Touch(ATable);
  CheckRoundTrip(ATable);
}

static void DefineSample(TBCMemData &ATable)
{
  const auto Sample = Fuzz::SampleTable(true);
  ATable.LoadFromDataSet(*Sample, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  switch (AData[0] % 4) {
  case 0: {
    TBCMemData Empty;
    LoadInto(Empty, Rest);
    TBCMemData Sample;
    DefineSample(Sample);
    LoadInto(Sample, Rest);
    break;
  }
  case 1:
  case 2: {
    const QByteArray File = AData[0] % 4 == 1 ? Rest : TBCMemData::EncryptStream(Rest, kPassword);
    TBCMemData T;
    DefineSample(T);
    const QByteArray Before = T.SaveToStream();
    if (T.LoadFromEncryptedStream(File, kPassword)) {
      FUZZ_CHECK(T.LastMsgID() == 99999);
      Touch(T);
      CheckRoundTrip(T);
    } else {
      FUZZ_CHECK(T.LastMsgID() == 1 && !T.LastMsg().isEmpty());
      FUZZ_CHECK(T.SaveToStream() == Before);
    }
    break;
  }
  case 3: {
    const QString File = Fuzz::Folder("memdata") + QStringLiteral("/table.dat");
    Fuzz::WriteFile(File, Rest);
    TBCMemData T;
    T.CreateFieldsFromFilename(File);
    T.Open();
    Touch(T);
    break;
  }
  }
  return 0;
}
