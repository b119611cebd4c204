/*
 * Stores prepared report pages compactly. Each page's items are written to a byte stream and
 * compressed with qCompress, while shared appearance attributes, format strings and rich-text
 * documents go into tables that the stream refers to by index. Append writes the fields of each
 * item in a fixed order, and Page reads them back in that same order. Page rebuilds each item from
 * its look, restores its format and document by index, and replaces the total-pages marker when a
 * total is given. Decoded pages stay in a small cache ordered from least to most recently used,
 * keyed by page index and total text.
 */
#include "rptPageStore.h"

#include <cstring>

namespace {

// Decoded pages kept for painting the same page again.
const size_t kCachedPages = 6;

// Appends the raw bytes of each value in host byte order. A string is written as a qint32 count of
// UTF-16 units followed by those units.
class TWriter
{
public:
  explicit TWriter(QByteArray &AOut) : FOut(AOut) {}
  template <typename T> void Put(T AValue) { FOut.append(reinterpret_cast<const char *>(&AValue), sizeof(T)); }
  void PutString(const QString &AText)
  {
    Put<qint32>(qint32(AText.size()));
    FOut.append(reinterpret_cast<const char *>(AText.utf16()), AText.size() * qsizetype(sizeof(char16_t)));
  }

private:
  QByteArray &FOut;
};

// Reads what TWriter wrote; the data never leaves the process, so a short
// read is a programming error and stops at the end.
class TReader
{
public:
  explicit TReader(const QByteArray &AIn) : FIn(AIn) {}
  // A read past the end returns a value-initialized T but still advances FPos, so AtEnd turns true
  // and the loop in Page ends.
  template <typename T> T Get()
  {
    T v{};
    if (FPos + qsizetype(sizeof(T)) <= FIn.size())
      std::memcpy(&v, FIn.constData() + FPos, sizeof(T));
    FPos += qsizetype(sizeof(T));
    return v;
  }
  QString GetString()
  {
    const qint32 n = Get<qint32>();
    // An empty string was written as count 0 with no units after it, so returning without
    // advancing keeps the stream aligned.
    if (n <= 0 || FPos + n * 2 > FIn.size())
      return {};
    QString s(reinterpret_cast<const QChar *>(FIn.constData() + FPos), n);
    FPos += qsizetype(n) * 2;
    return s;
  }
  bool AtEnd() const { return FPos >= FIn.size(); }

private:
  const QByteArray &FIn;
  qsizetype FPos = 0;
};

// Checks exactly the attributes that LookIndex copies into a look. Pictures compare by cacheKey,
// so equal images with different keys become separate looks.
bool SameLook(const TReportItem &A, const TReportItem &B)
{
  return A.Kind == B.Kind && A.BandKind == B.BandKind && A.ObjectName == B.ObjectName && A.Font == B.Font &&
         A.Color == B.Color && A.Alignment == B.Alignment && A.WordWrap == B.WordWrap && A.Fill == B.Fill &&
         A.FrameColor == B.FrameColor && A.Frame == B.Frame && A.FrameWidth == B.FrameWidth &&
         A.Picture.cacheKey() == B.Picture.cacheKey() && A.Center == B.Center && A.KeepAspect == B.KeepAspect &&
         A.StretchPicture == B.StretchPicture && A.Shape == B.Shape && A.LineWidth == B.LineWidth;
}

} // namespace

// Pages, tables and cache are cleared together because stored page data holds indices into FLooks,
// FFormats and FDocs.
void TReportPageStore::Clear()
{
  FPages.clear();
  FLooks.clear();
  FLooksByName.clear();
  FFormats.clear();
  FFormatIndex.clear();
  FDocs.clear();
  FDocIndex.clear();
  FCache.clear();
}

// Looks are bucketed by ObjectName, so only items of the same object are compared. An item that
// matches none adds a new look, and the returned index is what Append writes.
int TReportPageStore::LookIndex(const TReportItem &AItem)
{
  std::vector<int> &candidates = FLooksByName[AItem.ObjectName];
  for (int i : candidates)
    if (SameLook(FLooks[size_t(i)], AItem))
      return i;
  // Only the appearance fields are copied here; Rect, Text, Value and the other per-item fields
  // are written to the page data instead.
  TReportItem look;
  look.Kind = AItem.Kind;
  look.BandKind = AItem.BandKind;
  look.ObjectName = AItem.ObjectName;
  look.Font = AItem.Font;
  look.Color = AItem.Color;
  look.Alignment = AItem.Alignment;
  look.WordWrap = AItem.WordWrap;
  look.Fill = AItem.Fill;
  look.FrameColor = AItem.FrameColor;
  look.Frame = AItem.Frame;
  look.FrameWidth = AItem.FrameWidth;
  look.Picture = AItem.Picture;
  look.Center = AItem.Center;
  look.KeepAspect = AItem.KeepAspect;
  look.StretchPicture = AItem.StretchPicture;
  look.Shape = AItem.Shape;
  look.LineWidth = AItem.LineWidth;
  FLooks.push_back(std::move(look));
  candidates.push_back(int(FLooks.size()) - 1);
  return int(FLooks.size()) - 1;
}

int TReportPageStore::FormatIndex(const QString &AFormat)
{
  auto it = FFormatIndex.constFind(AFormat);
  if (it != FFormatIndex.constEnd())
    return *it;
  FFormats.push_back(AFormat);
  const int i = int(FFormats.size()) - 1;
  FFormatIndex.insert(AFormat, i);
  return i;
}

// Documents are shared by pointer identity, not by content. A null document is stored as -1, which
// Page leaves unset.
int TReportPageStore::DocIndex(const std::shared_ptr<QTextDocument> &ADoc)
{
  if (!ADoc)
    return -1;
  auto it = FDocIndex.find(ADoc.get());
  if (it != FDocIndex.end())
    return it->second;
  FDocs.push_back(ADoc);
  const int i = int(FDocs.size()) - 1;
  FDocIndex.emplace(ADoc.get(), i);
  return i;
}

// The stream carries no tags, so this field order must match the read order in Page exactly.
void TReportPageStore::Append(const TReportPreparedPage &APage)
{
  QByteArray raw;
  TWriter w(raw);
  for (const TReportItem &it : APage.Items) {
    w.Put<qint32>(LookIndex(it));
    w.Put<double>(it.Rect.x());
    w.Put<double>(it.Rect.y());
    w.Put<double>(it.Rect.width());
    w.Put<double>(it.Rect.height());
    w.Put<qint32>(it.BandInstance);
    w.PutString(it.Text);
    w.Put<quint8>(quint8(it.Value.Kind));
    w.Put<double>(it.Value.Number);
    w.PutString(it.Value.Text);
    w.Put<qint32>(FormatIndex(it.Format));
    w.Put<qint32>(DocIndex(it.Rich));
    w.Put<double>(it.RichTop);
    w.Put<quint8>(it.NeedsTotalPages ? 1 : 0);
  }
  TStoredPage stored;
  stored.Frame = APage.Frame();
  // The fastest level: pages repeat their strings and positions, and most
  // of the size goes at once.
  stored.Data = qCompress(raw, 1);
  FPages.push_back(std::move(stored));
}

TReportPreparedPage TReportPageStore::Frame(int AIndex) const
{
  // An index out of range yields a default-constructed page.
  if (AIndex < 0 || AIndex >= Count())
    return {};
  return FPages[size_t(AIndex)].Frame;
}

std::shared_ptr<const TReportPreparedPage> TReportPageStore::Page(int AIndex, const QString &ATotal) const
{
  if (AIndex < 0 || AIndex >= Count())
    return nullptr;
  // The key includes ATotal because the marker replacement depends on it; page 3 read with "" and
  // with "12" gives two entries. A hit moves to the back, so the front is always the least
  // recently used.
  for (auto c = FCache.begin(); c != FCache.end(); ++c)
    if (c->Index == AIndex && c->Total == ATotal) {
      TCached hit = std::move(*c);
      FCache.erase(c);
      FCache.push_back(std::move(hit));
      return FCache.back().Page;
    }
  const TStoredPage &stored = FPages[size_t(AIndex)];
  auto page = std::make_shared<TReportPreparedPage>(Frame(AIndex));
  const QByteArray raw = qUncompress(stored.Data);
  TReader r(raw);
  const QString marker = ReportTotalPagesMarker();
  while (!r.AtEnd()) {
    const int look = r.Get<qint32>();
    // A look index outside the table yields a default item.
    TReportItem it = look >= 0 && look < int(FLooks.size()) ? FLooks[size_t(look)] : TReportItem();
    const double x = r.Get<double>(), y = r.Get<double>(), wd = r.Get<double>(), ht = r.Get<double>();
    it.Rect = QRectF(x, y, wd, ht);
    it.BandInstance = r.Get<qint32>();
    it.Text = r.GetString();
    it.Value.Kind = TReportValue::TKind(r.Get<quint8>());
    it.Value.Number = r.Get<double>();
    it.Value.Text = r.GetString();
    const int format = r.Get<qint32>();
    if (format >= 0 && format < int(FFormats.size()))
      it.Format = FFormats[size_t(format)];
    const int doc = r.Get<qint32>();
    if (doc >= 0 && doc < int(FDocs.size()))
      it.Rich = FDocs[size_t(doc)];
    it.RichTop = r.Get<double>();
    it.NeedsTotalPages = r.Get<quint8>() != 0;
    // When ATotal is empty, the marker stays in the text and NeedsTotalPages stays true.
    if (it.NeedsTotalPages && !ATotal.isEmpty()) {
      it.Text.replace(marker, ATotal);
      it.NeedsTotalPages = false;
    }
    page->Items.push_back(std::move(it));
  }
  // Once kCachedPages (6) entries are held, the front entry is evicted before the new page is
  // added.
  if (FCache.size() >= kCachedPages)
    FCache.erase(FCache.begin());
  FCache.push_back({AIndex, ATotal, page});
  return page;
}
