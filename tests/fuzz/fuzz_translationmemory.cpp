// The translation memory ("<program>.qtmx" beside the program) from
// arbitrary bytes, read for two language pairs; a memory that does not
// parse is empty, and every text it holds translates.
#include "FuzzSupport.h"
#include "framework/ubfwTranslationMemory.h"
#include "framework/ubfwWindows.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // The memory is found beside the program: make that the private folder.
  TbfwWindows::SetMyFilename(Fuzz::Folder("translationmemory") + QStringLiteral("/TraloCalculation"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  Fuzz::WriteFile(TbfwWindows::GetMyFilenameINI(QStringLiteral("qtmx")), Fuzz::Bytes(AData, ASize));
  for (const char *To : {"fr", "it"}) {
    TbfwTranslationMemory Memory(QStringLiteral("ignored"), QStringLiteral("DE"), QString::fromLatin1(To));
    if (!Memory.Loaded()) {
      FUZZ_CHECK(Memory.Count() == 0);
      continue;
    }
    TBCMemData &Table = Memory.Table();
    QStringList Sources;
    for (Table.First(); !Table.Eof() && Sources.size() < 20; Table.Next())
      Sources << Table.FieldByName(QStringLiteral("text")).AsString();
    for (const QString &Source : Sources) {
      FUZZ_CHECK(!Source.isEmpty());
      QString Text = Source;
      FUZZ_CHECK(Memory.Translate(Text));
    }
    QString Missing = QStringLiteral("\x01 kein Eintrag");
    (void)Memory.Translate(Missing);
  }
  return 0;
}
