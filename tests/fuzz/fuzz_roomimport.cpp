// The room-data import's text files (csv, txt, tab) from arbitrary bytes,
// taken through the wizard's steps on memory tables: read, columns assigned
// by their names, analysed, and the room book rebuilt. The first byte
// chooses the extension (bits 0-1) and whether the first line names the
// columns (bit 2). Messages are answered with Cancel.
#include "FuzzSupport.h"
#include "tests/calculation/ImportRaumbuchFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const char *const Extensions[] = {"csv", "txt", "tab", "CSV"};
  const QString File = Fuzz::Folder("roomimport") + QStringLiteral("/raeume.") +
                       QString::fromLatin1(Extensions[AData[0] & 3]);
  Fuzz::WriteFile(File, Fuzz::Bytes(AData + 1, ASize - 1));

  ImportTest::TRaumbuch R;
  R.Import.ErsteZeileSpaltennamen = AData[0] & 4;
  const TImportReadResult Read = R.Import.ReadFile(File);
  // irError: a file larger than the preview takes, with its message.
  FUZZ_CHECK(Read == irOK || Read == irNoData || Read == irError);
  if (Read != irOK)
    return 0;
  FUZZ_CHECK(R.Import.SourceColumns().size() > 0);
  // Columns nobody named go to the room's name and area, as a user would set them.
  if (!R.Import.ErsteZeileSpaltennamen) {
    R.Import.SetDestination(0, idRaum);
    if (R.Import.SourceColumns().size() > 1)
      R.Import.SetDestination(1, idFlaeche);
  }
  if (!R.Import.AnalyseData()) {
    FUZZ_CHECK(!R.Import.Errors().isEmpty());
    return 0;
  }
  (void)R.Import.FillSummary();
  const int Before = R.Book.RecordCount();
  FUZZ_CHECK(R.Import.CanFinish());
  if (!R.Import.DoFinish()) {
    FUZZ_CHECK(R.Book.RecordCount() == Before);
    return 0;
  }
  FUZZ_CHECK(R.Book.RecordCount() >= 1);
  return 0;
}
