// The zip reader on arbitrary bytes: opens them as an archive, lists it and
// extracts what it lets through into a folder of its own. Nothing may appear
// outside that folder. Each entry read piece by piece gives what it gives
// read whole, or fails as that fails.
#include "framework/ZipMcpt.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QString Root()
{
  static const QString root = [] {
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/tralo-fuzz-zip-XXXXXX";
    if (!mkdtemp(tmpl.data()))
      std::abort();
    return QString::fromLocal8Bit(tmpl);
  }();
  return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  const QString archive = Root() + QStringLiteral("/in.zip");
  const QString out = Root() + QStringLiteral("/out/target");
  {
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize))
      std::abort();
  }
  TMiniZip zip;
  zip.SetMaxMemSize(1 << 20);
  if (zip.OpenZipfile(archive, false)) {
    zip.ListUnzFiles();
    zip.UnzipAllTo(out);
    for (const TZipFileEntry &e : zip.FileHeaderList()) {
      const bool whole = zip.ExtractFileToMemStream(e.Name);
      const QByteArray data = zip.MemStream().data();
      const auto stream = zip.OpenFileStream(e.Name);
      if (!stream) {
        if (whole)
          std::abort();
        continue;
      }
      QByteArray read;
      char buffer[777];
      qint64 n = 0;
      while ((n = stream->Read(buffer, sizeof buffer)) > 0)
        read.append(buffer, n);
      if ((n == 0) != whole || (whole && read != data))
        std::abort();
    }
  }
  const QStringList top = QDir(Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  const QStringList mid =
      QDir(Root() + QStringLiteral("/out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &n : top)
    if (n != QLatin1String("in.zip") && n != QLatin1String("out"))
      std::abort();
  for (const QString &n : mid)
    if (n != QLatin1String("target"))
      std::abort();
  QDir(out).removeRecursively();
  return 0;
}
