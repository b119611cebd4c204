// The schema document as "dbupdate" names it or as the program carries it:
// loaded from arbitrary bytes (bit 0 of the first byte: the rest is packed
// into the compressed form first), its tables read and written back, the
// DDL of both dialects written, the upgrade steps collected, and (bit 1) a
// new database created from it in memory.
#include "FuzzSupport.h"
#include "database/sqlxDDL.h"
#include "database/sqlxDocumenterMSSQL.h"
#include "database/sqlxDocumenterSQLite.h"
#include "database/uCalcDatabase.h"
#include "framework/ubfwCompression.h"
#include "platform/sql/sqlSQLite.h"

#include <QtEndian>

// The DDL of a document, or the writer's complaint.
template <typename TWriter> static QString DDL(TsqlxFile &ASchema)
{
  TWriter Writer;
  try {
    return Writer.GetSQL(ASchema);
  } catch (const Exception &E) {
    return QStringLiteral("error: ") + E.Message();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  QByteArray Input = Fuzz::Bytes(AData + 1, ASize - 1);
  if (AData[0] & 1)
    Input = TbfwCompressionStream::Compress(Input);
  TsqlxFile Schema;
  if (!TCalcDatabase::LoadSchemaBytes(Schema, Input))
    return 0;

  TsqlxTables Tables;
  Schema.ReadTables(Tables);
  const QString Lite = DDL<TsqlxDocumenterSQLite>(Schema);
  const QString MSSQL = DDL<TsqlxDocumenterMSSQL>(Schema);
  // The model keeps what the writers use.
  TsqlxFile Copy;
  Copy.NewFile(sftSchema);
  Copy.WriteTables(Tables);
  FUZZ_CHECK(DDL<TsqlxDocumenterSQLite>(Copy) == Lite);
  FUZZ_CHECK(DDL<TsqlxDocumenterMSSQL>(Copy) == MSSQL);

  for (TsqlxSQLLanguage Language : {sqlSQLite, sqlMSSQL}) {
    TsqlxDDLExec Exec(&Schema, QString(), 0, 40, emSimulate, Language);
    Exec.Execute();
    for (int I = 0; I < Exec.Count(); ++I)
      (void)Exec.Items(I).Text();
  }

  if (AData[0] & 2) {
    TSQLiteConnection DB;
    FUZZ_CHECK(DB.Open(QStringLiteral(":memory:"), sofCreate));
    QString Error;
    if (TCalcDatabase::Create(DB, Schema, Error) == TCalcDatabase::crOK)
      (void)TCalcDatabase::DatabaseVersion(DB);
  }
  return 0;
}
