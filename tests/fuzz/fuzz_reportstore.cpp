// The report store (".qrep", an SQLite file) from arbitrary bytes, opened
// read-only as the program opens a store beside it: every item is read and
// a report found by its GUID. A read-only store leaves no file behind and
// the file unchanged.
#include "FuzzSupport.h"
#include "documents/ubfwReportDatabase.h"
#include "platform/sql/sqlQuery.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString Dir = Fuzz::Folder("reportstore");
  const QString File = Dir + QStringLiteral("/TraloCalculation.qrep");
  const QByteArray Input = Fuzz::Bytes(AData, ASize);
  Fuzz::WriteFile(File, Input);
  {
    TbfwReportDatabase Store(File, false, true);
    if (Store.Active()) {
      FUZZ_CHECK(Store.LastError().isEmpty());
      TSQLiteQuery *Items = Store.Items();
      QStringList Gids;
      for (Items->First(); !Items->Eof(); Items->Next()) {
        for (int I = 0; I < Items->FieldCount(); ++I)
          (void)Items->Fields(I).AsBytes();
        Gids << Items->FieldByName(QStringLiteral("itemGID")).AsString();
      }
      for (const QString &Gid : Gids.mid(0, 5)) {
        const QUuid Id(Gid);
        if (!Id.isNull())
          (void)Store.LocateReport(Id);
      }
      (void)Store.LocateReport(QUuid(QStringLiteral("{C97F7FA8-B857-4BC0-B557-6884DE418814}")));
    }
  }
  Fuzz::CheckUntouched(Dir, File, Input);
  return 0;
}
