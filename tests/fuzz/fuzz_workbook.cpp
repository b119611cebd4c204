// The room-data import's workbook reader on arbitrary bytes: the first byte
// chooses .xls (FreeXL and our compound-file and BIFF reading of formula
// results) or .xlsx (zip reader and libxml2); the rest is the file. Every
// sheet is read.
#include "calculation/uImportSheetReader.h"
#include "calculation/uXlsCellExtras.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QString Root()
{
  static const QString root = [] {
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/tralo-fuzz-workbook-XXXXXX";
    if (!mkdtemp(tmpl.data()))
      std::abort();
    return QString::fromLocal8Bit(tmpl);
  }();
  return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const bool Xls = AData[0] & 1;
  const QString File = Root() + (Xls ? QStringLiteral("/in.xls") : QStringLiteral("/in.xlsx"));
  {
    QFile f(File);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(AData + 1), qint64(ASize - 1)) != qint64(ASize - 1))
      std::abort();
  }
  TImportSheetReader Reader;
  Reader.SetMaxPartSize(1 << 20);
  if (Reader.Open(File)) {
    for (int I = 0; I < Reader.SheetNames().size() && I < 8; ++I) {
      QList<QStringList> Rows;
      Reader.ReadSheet(I, Rows);
    }
  }
  if (Xls) {
    QHash<quint32, QString> Cells;
    QString Error;
    ReadXlsCellExtras(File, QStringLiteral("Tabelle1"), Cells, Error, &TImportSheetReader::NumberText);
  }
  return 0;
}
