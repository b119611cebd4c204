// The application resource file (".qres", an SQLite file beside the
// program) from arbitrary bytes, opened read-only as the program opens it:
// every category shown, every row's data read, an item found by its GUID.
// The file stays as it was and nothing appears beside it.
#include "FuzzSupport.h"
#include "framework/ubfwAppResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Dir = Fuzz::Folder("appresource");
  const QString File = Dir + QStringLiteral("/TraloCalculation.qres");
  const QByteArray Input = Fuzz::Bytes(AData, ASize);
  Fuzz::WriteFile(File, Input);
  {
    TbfwAppResourceFile Res(File, false, true);
    if (Res.Active()) {
      for (int Category : {0, int(TbfwAppResourceFile::rcQuickHelp), int(TbfwAppResourceFile::rcOfflineTemplates), 0}) {
        Res.SetCategoryFilter(Category);
        int Rows = 0;
        for (Res.Items().First(); !Res.Items().Eof() && Rows < 100; Res.Items().Next(), ++Rows) {
          for (int I = 0; I < Res.Items().FieldCount(); ++I)
            (void)Res.Items().Fields(I).AsString();
          (void)Res.DataID();
          (void)Res.DataBlob();
          (void)Res.DataText();
          (void)Res.DataRichText();
        }
      }
      if (Res.LocateItem(QUuid(QStringLiteral("{C97F7FA8-B857-4BC0-B557-6884DE418814}"))))
        (void)Res.DataText();
    }
  }
  Fuzz::CheckUntouched(Dir, File, Input);
  return 0;
}
