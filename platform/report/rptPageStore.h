#pragma once
// TReportPageStore: the finished pages of a report in a compact form. A
// page is encoded into bytes when it is finished and decoded again when it
// is painted, so a report of thousands of pages holds a few compressed
// bytes per item instead of a whole item (font, colours, strings) each.
//
//   TReportPageStore Store;
//   Store.Append(Page);                             // the page is encoded
//   auto P = Store.Page(0, QStringLiteral("12"));   // decoded, TotalPages# = 12
//
// What many items share is kept once beside the pages: the look of each
// object (font, colours, frame, picture), display formats and rich-text
// documents. The last few decoded pages are kept, so painting one page
// several times (a preview scrolling) decodes it once.
#include "rptReport.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class TReportPageStore
{
public:
  TReportPageStore() = default;
  TReportPageStore(const TReportPageStore &) = delete;
  TReportPageStore &operator=(const TReportPageStore &) = delete;

  void Clear();
  int Count() const { return int(FPages.size()); }
  void Append(const TReportPreparedPage &APage);
  // Page AIndex (from 0) as it was appended; when ATotal is not empty the
  // marker of TotalPages# is replaced by it.
  std::shared_ptr<const TReportPreparedPage> Page(int AIndex, const QString &ATotal) const;
  // Size and orientation of page AIndex, without its items.
  TReportPreparedPage Frame(int AIndex) const;

private:
  struct TStoredPage
  {
    TReportPreparedPage Frame; // without items
    QByteArray Data; // the items, encoded and compressed
  };
  int LookIndex(const TReportItem &AItem);
  int FormatIndex(const QString &AFormat);
  int DocIndex(const std::shared_ptr<QTextDocument> &ADoc);

  std::vector<TStoredPage> FPages;
  // Items with only their look filled in; the items of one object share one.
  std::vector<TReportItem> FLooks;
  QHash<QString, std::vector<int>> FLooksByName;
  std::vector<QString> FFormats;
  QHash<QString, int> FFormatIndex;
  std::vector<std::shared_ptr<QTextDocument>> FDocs;
  std::map<const QTextDocument *, int> FDocIndex;

  struct TCached
  {
    int Index;
    QString Total;
    std::shared_ptr<const TReportPreparedPage> Page;
  };
  mutable std::vector<TCached> FCache; // most recent last
};
