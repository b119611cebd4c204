// The transfer container from bytes. The first byte chooses the path:
// 0 - the rest is a table stream enciphered here under the transfer
// password, so the deciphered stream and the index are fuzzed; 1 - the rest
// is the file itself. A failed load leaves table and index empty; a load
// that succeeds holds valid, distinct keys and saves a table that loads back
// to the same table.
#include "FuzzSupport.h"
#include "database/uTransferFile.h"
#include "platform/rtl/rtlSysUtils.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  const QByteArray File = AData[0] % 2 == 0 ? TBCMemData::EncryptStream(Rest, TransferFilePassword()) : Rest;
  TTransferFile T;
  T.SetContent(QStringLiteral("alt"), QByteArray("alt"));
  if (!T.LoadFromBytes(File)) {
    FUZZ_CHECK(!T.LastError().isEmpty());
    FUZZ_CHECK(T.Table().RecordCount() == 0);
    FUZZ_CHECK(T.Info(QStringLiteral("data-type")).isEmpty());
    return 0;
  }
  QSet<QString> Keys;
  for (T.Table().First(); !T.Table().Eof(); T.Table().Next()) {
    const QString Key = T.Table().Fields(0).AsString().toLower();
    FUZZ_CHECK(!Key.isEmpty() && Key.size() <= TTransferFile::MaxKeyLength && !Keys.contains(Key));
    Keys.insert(Key);
    (void)T.Table().Fields(1).AsBytes();
  }
  (void)T.Info(QStringLiteral("data-type"));
  (void)T.Info(QStringLiteral("data-version"));
  const QByteArray Saved = T.Table().SaveToStream();
  TTransferFile Again;
  FUZZ_CHECK(Again.LoadFromBytes(TBCMemData::EncryptStream(Saved, TransferFilePassword())));
  FUZZ_CHECK(Again.Table().SaveToStream() == Saved);
  return 0;
}
