/*
 * Fetches a category's document list and single documents from the web service, falling back to a
 * local cache when the service gives nothing usable. FillDocs asks for the list, keeps a parsed
 * answer in the cache as "<LCID>-idx", and fills FDocs from the children of "docs". GetDocument
 * downloads a compressed document, caches the raw bytes once they decode, and writes the decoded
 * bytes to the caller's stream. Caching works only after EnableLocalCache; until then CacheFile
 * returns nothing and both methods use the network alone.
 */
#include "ubfwWebDocs.h"

#include "framework/ubfwCompression.h"
#include "framework/ubfwInternet.h"
#include "framework/ubfwWindows.h"
#include "framework/ubfwXMLDoc.h"
#include "platform/rtl/rtlClasses.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Numbers in the list are plain decimal: " 12 " gives 12, while "", "x" and "0x10" give 0.
int DecimalOrZero(const QString &AText)
{
  bool Ok = false;
  const int V = AText.trimmed().toInt(&Ok, 10);
  return Ok ? V : 0;
}

// The list's "docs" element; null when the text did not parse or has none.
TXMLNode DocsNode(TbfwXMLDoc &ADoc)
{
  if (ADoc.ParseFailed() || !ADoc.Doc())
    return TXMLNode();
  const TXMLNode Root(xmlDocGetRootElement(ADoc.Doc()));
  return Root ? Root.SelectSingleNode(QStringLiteral("//docs")) : TXMLNode();
}

bool ParseList(TbfwXMLDoc &ADoc, const QByteArray &ABytes)
{
  QBuffer Buffer;
  Buffer.setData(ABytes);
  Buffer.open(QIODevice::ReadOnly);
  ADoc.LoadFromStream(&Buffer);
  return !DocsNode(ADoc).IsNull();
}

// Files over AMaxBytes are refused without being read; AOk is false then and on a read error,
// while an empty file gives AOk true.
QByteArray ReadSmallFile(const QString &AFilename, qint64 AMaxBytes, bool &AOk)
{
  AOk = false;
  QFile F(AFilename);
  if (!F.open(QIODevice::ReadOnly) || F.size() > AMaxBytes)
    return QByteArray();
  const QByteArray Bytes = F.readAll();
  AOk = F.error() == QFileDevice::NoError;
  return Bytes;
}

} // namespace

// --- TbfwWebDocsDoc -----------------------------------------------------------

QString TbfwWebDocsDoc::GetOptionValue(const QString &AName) const
{
  TStringList Lines;
  Lines.SetText(Options);
  return Lines.Values(AName);
}

TbfwWebDocsDocs::TbfwWebDocsDocs()
    : TCollection([] { return std::unique_ptr<TCollectionItem>(new TbfwWebDocsDoc); })
{
}

// --- TbfwWebDocs ---------------------------------------------------------------

TbfwWebDocs::TbfwWebDocs(const QString &AApplication, const QString &AWebDocsCategory, int ALCID)
    : FCategory(AWebDocsCategory), FLCID(ALCID == 0 ? 2055 : ALCID), FApplicationName(AApplication)
{
}

bool TbfwWebDocs::IsSafeCacheName(const QString &AName)
{
  // Allows 1 to 100 ASCII letters, digits and { } _ . -, not starting with a dot, so "{A1-B2}"
  // passes while "..", "a/b" and ".idx" do not.
  static const QRegularExpression Safe(QStringLiteral("^[A-Za-z0-9{}_.\\-]{1,100}$"));
  return !AName.startsWith(QLatin1Char('.')) && Safe.match(AName).hasMatch();
}

void TbfwWebDocs::EnableLocalCache(const QString &ABaseFolder)
{
  QString Base = ABaseFolder;
  if (!Base.endsWith(QLatin1Char('/')))
    Base += QLatin1Char('/');
  // Base "/data" and category "Help" give the folder "/data/WebDocs/Cache/Help/", where CacheFile
  // places files named "<LCID>-<key>".
  FLocalCacheBaseFolder = Base + QStringLiteral("WebDocs/Cache");
  FLocalCacheFolder = FLocalCacheBaseFolder + QLatin1Char('/') + FCategory + QLatin1Char('/');
  FLocalCache = true;
}

void TbfwWebDocs::DeleteCache()
{
  // Removes the whole cache tree, with the lists and documents of every category and LCID.
  if (!FLocalCacheBaseFolder.isEmpty() && QFileInfo(FLocalCacheBaseFolder).isDir())
    TbfwWindows::DelTree(FLocalCacheBaseFolder);
}

QString TbfwWebDocs::CacheFile(const QString &AKey) const
{
  if (!FLocalCache || !IsSafeCacheName(FCategory) || !IsSafeCacheName(AKey))
    return QString();
  const QString Folder = QDir::cleanPath(FLocalCacheFolder);
  const QString File = QDir::cleanPath(FLocalCacheFolder + QString::number(FLCID) + QLatin1Char('-') + AKey);
  // The names are checked already; this guards the path as a whole.
  if (!File.startsWith(Folder + QLatin1Char('/')) || File.mid(Folder.size() + 1).contains(QLatin1Char('/')))
    return QString();
  return File;
}

int TbfwWebDocs::FillDocs()
{
  const QString URL = TbfwInternet::WebServiceURL(QStringLiteral("ws.dll/docs/list?cat=") +
                                                  TbfwInternet::URLEncode(FCategory) + QStringLiteral("&lcid=") +
                                                  QString::number(FLCID));
  QBuffer Answer;
  Answer.open(QIODevice::ReadWrite);
  QByteArray Text;
  // A non-zero httpGet result or a missing service URL leaves Text empty; MaxListBytes and
  // ListDeadlineMs bound the download.
  if (!URL.isEmpty() &&
      bfwInternet().httpGet(URL, &Answer, QByteArray(), QByteArray(), {MaxListBytes, ListDeadlineMs}) == 0)
    Text = Answer.data();

  const QString CachedList = CacheFile(QStringLiteral("idx"));
  TbfwXMLDoc Doc(QStringLiteral("docs"));
  // An answer that is no list (an error page, say) counts as none, so a
  // good cached list is neither overwritten nor ignored.
  bool HaveList = !Text.isEmpty() && ParseList(Doc, Text);
  if (HaveList) {
    if (!CachedList.isEmpty() && QDir().mkpath(FLocalCacheFolder)) {
      try {
        // The parsed document is saved, not the received bytes, so the cache holds what was
        // accepted as a list.
        Doc.SaveToFile(CachedList);
      } catch (const EXMLError &) {
        // The list is here; the cache only misses it.
      }
    }
  } else if (!CachedList.isEmpty() && QFileInfo(CachedList).isFile()) {
    bool Ok = false;
    // A cached list is read under the same size limit as a downloaded one.
    const QByteArray Cached = ReadSmallFile(CachedList, MaxListBytes, Ok);
    HaveList = Ok && ParseList(Doc, Cached);
  }

  // FDocs is emptied even when no list was found, so -1 leaves no stale entries.
  FDocs.Clear();
  if (!HaveList)
    return -1;
  for (const TXMLNode &E : DocsNode(Doc).ChildElements()) {
    TbfwWebDocsDoc *D = FDocs.Add();
    const auto Sub = [&E](const char *AName) {
      // A missing child element gives an empty string here, and so 0 for the numeric fields.
      const TXMLNode N = E.FirstChildElement(QLatin1String(AName));
      return N.IsNull() ? QString() : N.Text();
    };
    D->GID = Sub("gid");
    D->Title = Sub("title");
    D->Autor = Sub("autor");
    D->LCID = DecimalOrZero(Sub("lcid"));
    D->Version = DecimalOrZero(Sub("ver"));
    D->Edited = Sub("edited");
    D->FileType = Sub("filetype");
    D->Size = DecimalOrZero(Sub("size"));
    D->Options = Sub("options");
  }
  return 0;
}

int TbfwWebDocs::GetDocument(QIODevice *AOutStream, const QString &ADocumentGID, int AVersion)
{
  if (!AOutStream || !AOutStream->isWritable())
    return DocError;
  const QString URL = TbfwInternet::WebServiceURL(
      QStringLiteral("ws.dll/docs/get?doc=") + TbfwInternet::URLEncode(ADocumentGID) + QStringLiteral("&lcid=") +
      QString::number(FLCID) + QStringLiteral("&ver=") + QString::number(AVersion));
  // "idx" would be the list's file.
  const QString CachedDoc = ADocumentGID == QLatin1String("idx") ? QString() : CacheFile(ADocumentGID);

  // Decoded into memory first: the target gets one whole document or nothing.
  QByteArray Document;
  bool Delivered = false;
  QBuffer Answer;
  Answer.open(QIODevice::ReadWrite);
  if (!URL.isEmpty() &&
      bfwInternet().httpGet(URL, &Answer, QByteArray(), QByteArray(), {MaxDocumentBytes, DocumentDeadlineMs}) == 0 &&
      !Answer.data().isEmpty()) {
    try {
      // Decoding is capped at MaxDecodedBytes; a failed decode leaves Delivered false, so the
      // cache is tried instead.
      Document = TbfwCompressionStream::UnCompress(Answer.data(), MaxDecodedBytes);
      Delivered = true;
    } catch (const Exception &) {
      Delivered = false;
    }
    // Only bytes that decoded are cached, and raw as received, so a damaged download never
    // replaces a good cached copy.
    if (Delivered && !CachedDoc.isEmpty() && QDir().mkpath(FLocalCacheFolder)) {
      // A cache that cannot be written does not spoil a delivered document.
      QSaveFile F(CachedDoc);
      if (F.open(QIODevice::WriteOnly) && F.write(Answer.data()) == Answer.data().size())
        F.commit();
    }
  }

  if (!Delivered) {
    if (CachedDoc.isEmpty() || !QFileInfo(CachedDoc).isFile())
      return DocNotAvailable;
    bool Ok = false;
    // A cached document is decoded the same way; a read or decode failure gives DocError, while no
    // cache file at all gives DocNotAvailable.
    const QByteArray Cached = ReadSmallFile(CachedDoc, MaxDocumentBytes, Ok);
    if (!Ok)
      return DocError;
    try {
      Document = TbfwCompressionStream::UnCompress(Cached, MaxDecodedBytes);
    } catch (const Exception &) {
      return DocError;
    }
  }

  // A document that decodes to nothing returns DocNothing and leaves the stream untouched.
  if (Document.isEmpty())
    return DocNothing;
  if (AOutStream->write(Document) != Document.size())
    return DocError;
  // A random-access stream is rewound so the caller reads the document from its start.
  if (!AOutStream->isSequential())
    AOutStream->seek(0);
  return DocDelivered;
}
