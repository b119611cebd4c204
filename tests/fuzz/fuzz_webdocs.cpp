// The web-documents list and a cached document from arbitrary bytes, read
// as the program reads them when the service cannot be reached: from the
// local cache. The first byte chooses: even - the rest is the cached list;
// odd - the rest is a cached document, fetched for a list that names it.
// No name from the list may become a file outside the cache.
#include "FuzzSupport.h"
#include "framework/ubfwWebDocs.h"

#include <QBuffer>
#include <QDirIterator>

namespace {

const QString Category = QStringLiteral("vorlagen");
const QString Gid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

QString CacheFolder() { return Fuzz::Folder("webdocs") + QStringLiteral("/WebDocs/Cache/") + Category; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // A registry of its own, so no web-service address is set and every
  // request goes to the cache.
  Fuzz::PrivateHome("webdocs");
  QDir().mkpath(CacheFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
  if (ASize < 1)
    return 0;
  const QByteArray Rest = Fuzz::Bytes(AData + 1, ASize - 1);
  const bool Document = AData[0] & 1;
  const QString ListFile = CacheFolder() + QStringLiteral("/2055-idx");
  if (Document) {
    Fuzz::WriteFile(ListFile, "<docs><doc><gid>" + Gid.toUtf8() + "</gid><ver>3</ver></doc></docs>");
    Fuzz::WriteFile(CacheFolder() + QStringLiteral("/2055-") + Gid, Rest);
  } else {
    Fuzz::WriteFile(ListFile, Rest);
  }

  TbfwWebDocs Web(QStringLiteral("TraloCalculation"), Category, 0);
  Web.EnableLocalCache(Fuzz::Folder("webdocs"));
  const int Filled = Web.FillDocs();
  FUZZ_CHECK(Filled == 0 || Filled == -1);
  if (Filled != 0)
    FUZZ_CHECK(Web.Docs().Count() == 0);
  for (int I = 0; I < Web.Docs().Count() && I < 50; ++I) {
    const TbfwWebDocsDoc *D = Web.Docs().Items(I);
    (void)D->GetOptionValue(QStringLiteral("vorlage"));
    QBuffer Out;
    Out.open(QIODevice::ReadWrite);
    const int Got = Web.GetDocument(&Out, D->GID, D->Version);
    FUZZ_CHECK(Got == TbfwWebDocs::DocDelivered || Got == TbfwWebDocs::DocNotAvailable ||
               Got == TbfwWebDocs::DocError || Got == TbfwWebDocs::DocNothing);
    FUZZ_CHECK((Got == TbfwWebDocs::DocDelivered) == !Out.data().isEmpty());
  }
  // Reading leaves the cache as it was: the list and at most the document.
  QDirIterator It(Fuzz::Folder("webdocs") + QStringLiteral("/WebDocs"), QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString File = It.next();
    FUZZ_CHECK(File == ListFile || File == CacheFolder() + QStringLiteral("/2055-") + Gid);
  }
  return 0;
}
