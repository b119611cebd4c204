#pragma once
// Documents of the vendor's web service (quote templates and the like), per
// category and language, with a local cache so that the last list and the
// documents fetched before stay available when the service cannot be
// reached.
//
//   TbfwWebDocs Web(QStringLiteral("TraloCalculation"), QStringLiteral("vorlagen"), 0);  // LCID 2055
//   Web.EnableLocalCache(CacheBase);        // <base>/WebDocs/Cache/vorlagen/
//   if (Web.FillDocs() == 0)
//     for (int i = 0; i < Web.Docs().Count(); ++i) ... Web.Docs().Items(i)->Title() ...
//   QBuffer Out;
//   Out.open(QIODevice::ReadWrite);
//   if (Web.GetDocument(&Out, Gid, Version) == 0) ... Out.data() ...
//
// Network failures never raise: FillDocs falls back to the cached list,
// GetDocument to the cached document. Names that come from the service or
// the caller only become cache file names when they cannot leave the
// cache folder.
#include "platform/rtl/rtlComponentStream.h"

#include <QString>
#include <functional>

class QIODevice;

class TbfwWebDocsDoc : public TCollectionItem
{
public:
  static QString StaticClassName() { return QStringLiteral("TbfwWebDocsDoc"); }
  QString ClassName() const override { return StaticClassName(); }

  QString Title;
  QString GID;
  QString Autor;
  int Version = 0;
  // As the service sent it.
  QString Edited;
  QString FileType;
  int Size = 0;
  int LCID = 0;
  // Name=value lines.
  QString Options;

  // The value of AName in Options (the name without regard to case); empty
  // when missing.
  QString GetOptionValue(const QString &AName) const;
};

class TbfwWebDocsDocs : public TCollection
{
public:
  TbfwWebDocsDocs();
  QString ClassName() const override { return QStringLiteral("TbfwWebDocsDocs"); }
  TbfwWebDocsDoc *Items(int AIndex) const { return static_cast<TbfwWebDocsDoc *>(TCollection::Items(AIndex)); }
  TbfwWebDocsDoc *Add() { return static_cast<TbfwWebDocsDoc *>(TCollection::Add()); }
};

class TbfwWebDocs;
using TbfwWebDocsProgressEvent = std::function<void(TbfwWebDocs *ASender, int APosition, int AMax)>;

class TbfwWebDocs
{
public:
  // GetDocument's results.
  static constexpr int DocDelivered = 0;
  static constexpr int DocNotAvailable = 253;
  static constexpr int DocError = 254;
  static constexpr int DocNothing = 255;

  // Limits for what the service sends. A list names a document in about
  // 400 bytes: a thousand fit in a few hundred KB, and it comes within
  // half a minute or not at all.
  static constexpr qint64 MaxListBytes = qint64(1) << 20;
  static constexpr int ListDeadlineMs = 30000;
  // A document is a quote template (a calculation database of a few MB)
  // sent compressed: 64 MB take four and a half minutes at 2 Mbit/s.
  static constexpr qint64 MaxDocumentBytes = qint64(64) << 20;
  static constexpr int DocumentDeadlineMs = 300000;
  // Decoded, it may grow to four times the largest download.
  static constexpr qint64 MaxDecodedBytes = qint64(256) << 20;

  // An LCID of 0 means 2055 (German, Switzerland).
  TbfwWebDocs(const QString &AApplication, const QString &AWebDocsCategory, int ALCID);

  // The cache in ABaseFolder + "WebDocs/Cache/" + category + "/".
  void EnableLocalCache(const QString &ABaseFolder);
  // Removes the cache of every category (to the trash where there is one).
  void DeleteCache();

  // Fetches the list of documents into Docs: 0 with the list from the
  // service or, when the service gives none, from the cache; -1 when
  // neither has one (Docs is then empty).
  int FillDocs();
  // Writes the document, decoded, to AOutStream and rewinds it:
  // DocDelivered; DocNotAvailable when neither the service nor the cache
  // has it; DocError for a damaged cached copy; DocNothing for an empty
  // document. AOutStream holds one whole document or nothing.
  int GetDocument(QIODevice *AOutStream, const QString &ADocumentGID, int AVersion);

  TbfwWebDocsDocs &Docs() { return FDocs; }
  const QString &Category() const { return FCategory; }
  int LCID() const { return FLCID; }
  bool LocalCache() const { return FLocalCache; }
  const QString &LocalCacheFolder() const { return FLocalCacheFolder; }
  const QString &LocalCacheBaseFolder() const { return FLocalCacheBaseFolder; }
  const QString &ApplicationName() const { return FApplicationName; }

  // Not fired by these operations.
  TbfwWebDocsProgressEvent OnProgress;

  // A name that may become part of a cache path: letters, digits and
  // "{}_.-", at most 100 characters, not starting with ".".
  static bool IsSafeCacheName(const QString &AName);

private:
  // The cache file LCID + "-" + AKey ("idx" or a GID); empty when the
  // cache is off or the key or category is not safe.
  QString CacheFile(const QString &AKey) const;
  bool ReadList(const QByteArray &ABytes);

  QString FCategory;
  TbfwWebDocsDocs FDocs;
  int FLCID = 2055;
  bool FLocalCache = false;
  QString FLocalCacheFolder;
  QString FLocalCacheBaseFolder;
  QString FApplicationName;
};
