#pragma once
// The report: a template with its datasets and style sheet, laid out into
// pages of drawing items. Preview, printer, PDF and PNG all paint the same
// items (rptPainter.h).
//
//   TReport R;
//   R.LoadFromXML(Template, ParentLoader);        // datasets come from the factory
//   R.Template().SetVariable("repTitle", "'Raumbuch'");
//   if (!R.PrepareReport()) ... R.LastError();
//   ExportReportPDF(R, "raumbuch.pdf", Meta);
//
// Bands: the page header on every page, the report title once, the column
// header (and its child) below it on every page, master-data bands with
// their group headers before and group footers after them, the summary at
// the end, the page footer at the foot of every page and the overlay over
// each page. A band that does not fit starts a new page; a rich-text object
// breaks between its lines. TotalPages# is filled in after layout.
#include "rptExpression.h"
#include "rptTemplate.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

class QTextDocument;
class TDataSet;
class TMemTable;
class TReport;
class TReportPageStore;

// One dataset of a report. The base gives an empty placeholder table with
// the field "tempid"; a program's own dataset class runs the SQL.
class TReportDataset
{
public:
  TReportDataset(TReport &AOwner, const TReportDatasetDef &ADef);
  virtual ~TReportDataset();
  TReportDataset(const TReportDataset &) = delete;
  TReportDataset &operator=(const TReportDataset &) = delete;

  TReport &Owner() const { return FOwner; }
  const QString &Name() const { return FDef.Name; }
  const TReportDatasetDef &Definition() const { return FDef; }
  QString SQL() const { return FDef.SQL; }
  // Setting the SQL refreshes the data.
  void SetSQL(const QString &ASQL);
  bool UseParentFilter() const { return FDef.UseParentFilter; }
  void SetUseParentFilter(bool AValue) { FDef.UseParentFilter = AValue; }

  // The rows the bands walk; never null.
  virtual TDataSet *DataSet() const;
  virtual void RefreshData() {}
  TMemTable *Placeholder() const { return FPlaceholder.get(); }

protected:
  TReportDatasetDef FDef;

private:
  TReport &FOwner;
  std::unique_ptr<TMemTable> FPlaceholder;
};

using TReportDatasetFactory =
    std::function<std::unique_ptr<TReportDataset>(TReport &AOwner, const TReportDatasetDef &ADef)>;
// The program's dataset class; without one reports get placeholders.
void SetReportDatasetFactory(TReportDatasetFactory AFactory);

// One drawing item of a laid-out page, in pixels at 96 dpi from the page's
// top left corner.
struct TReportItem
{
  // Pages grow by moving items; none of the members throws on a move.
  TReportItem() = default;
  TReportItem(const TReportItem &) = default;
  TReportItem(TReportItem &&) noexcept = default;
  TReportItem &operator=(const TReportItem &) = default;
  TReportItem &operator=(TReportItem &&) noexcept = default;

  TReportObjectKind Kind = okMemo;
  QRectF Rect;
  TReportBandKind BandKind = bkMasterData;
  int BandInstance = 0; // counts every band printed in the report
  QString ObjectName;
  // Memo
  QString Text;
  QFont Font; // point size as designed
  QColor Color = Qt::black;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
  bool WordWrap = true;
  // A memo of one numeric or date expression keeps its value and format.
  TReportValue Value;
  QString Format;
  // Frame and fill of memos and shapes
  QColor Fill = Qt::transparent;
  QColor FrameColor = Qt::black;
  int Frame = 0;
  double FrameWidth = 1;
  // Picture
  QImage Picture;
  bool Center = false, KeepAspect = true, StretchPicture = true;
  // Shape ("rect", "roundrect", "ellipse") and line
  QString Shape;
  double LineWidth = 1;
  // Rich text: the part of the document from RichTop, Rect.height() high.
  std::shared_ptr<QTextDocument> Rich;
  double RichTop = 0;
  bool NeedsTotalPages = false;
};

struct TReportPreparedPage
{
  double Width = 0, Height = 0; // pixels at 96 dpi
  double WidthMM = 210, HeightMM = 297;
  bool Landscape = false;
  std::vector<TReportItem> Items;

  // Size and orientation alone, without the items.
  TReportPreparedPage Frame() const
  {
    TReportPreparedPage f;
    f.Width = Width;
    f.Height = Height;
    f.WidthMM = WidthMM;
    f.HeightMM = HeightMM;
    f.Landscape = Landscape;
    return f;
  }
};

// The laid-out pages of a report as a sequence. Pages are kept encoded
// (rptPageStore.h): each read decodes one, so a loop takes a page once
// (TReport::Page) rather than reading items through it again and again.
class TReportPages
{
public:
  explicit TReportPages(const TReport &AReport) : FReport(AReport) {}
  size_t size() const;
  bool empty() const { return size() == 0; }
  TReportPreparedPage operator[](size_t AIndex) const;
  TReportPreparedPage front() const { return (*this)[0]; }
  TReportPreparedPage back() const { return (*this)[size() - 1]; }

  class const_iterator
  {
  public:
    const_iterator(const TReportPages &APages, size_t AIndex) : FPages(APages), FIndex(AIndex) {}
    TReportPreparedPage operator*() const { return FPages[FIndex]; }
    const_iterator &operator++()
    {
      ++FIndex;
      return *this;
    }
    bool operator!=(const const_iterator &AOther) const { return FIndex != AOther.FIndex; }

  private:
    const TReportPages &FPages;
    size_t FIndex;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size()}; }

private:
  const TReport &FReport;
};

class TReport : public TReportExprContext
{
public:
  TReport();
  ~TReport() override;
  TReport(const TReport &) = delete;
  TReport &operator=(const TReport &) = delete;

  QString Name; // document title of exports
  QString Author;
  QString PrinterName; // empty: the default printer
  bool ShowPrintDialog = true;
  void *Tag = nullptr; // the program's object behind the report
  // Called with each page when it is finished, whole and before it is
  // stored encoded; TotalPages# still stands as its marker.
  std::function<void(const TReportPreparedPage &)> OnPageFinished;

  // Replaces template and datasets. Raises EReportTemplate. No dataset
  // runs yet: PrepareReport (or the program's own preparation) opens them.
  void LoadFromXML(const QByteArray &AXML, const TReportParentLoader &ALoader = {});
  void Clear();
  TReportTemplate &Template() { return FTemplate; }
  TReportStyleSheet &StyleSheet() { return FStyleSheet; }

  const std::vector<std::unique_ptr<TReportDataset>> &Datasets() const { return FDatasets; }
  TReportDataset *FindDataset(const QString &AName) const;

  // Refreshes every dataset, then lays the pages out; false with LastError
  // when that failed, also when memory ran out (the pages are dropped).
  bool PrepareReport();
  TReportPages PreparedPages() const { return TReportPages(*this); }
  // Pages laid out so far, the one under way included.
  int PageCount() const;
  // Page AIndex (from 0), decoded; TotalPages# is filled in once the layout
  // is complete. Null for a page that does not exist.
  std::shared_ptr<const TReportPreparedPage> Page(int AIndex) const;
  // Size and orientation of page AIndex without decoding its items.
  TReportPreparedPage PageFrame(int AIndex) const;

  // The same layout in steps, for a preview that shows the first pages
  // before the last are laid out: BeginLayout refreshes the datasets and
  // starts; LayoutPages goes on until at least ACount pages are finished or
  // all are. Finished pages do not change any more, except that TotalPages#
  // is filled in when the last is done. False with LastError on failure.
  bool BeginLayout();
  bool LayoutPages(int ACount);
  bool LayoutComplete() const { return !FLayoutActive; }
  int FinishedPages() const { return FLayoutActive ? qMax(0, PageCount() - 1) : PageCount(); }
  QString LastError() const { return FLastError; }
  // Expressions that could not be evaluated during the last layout.
  const QStringList &Errors() const { return FErrors; }

  // Rich-text content of an object, from RTF. False when there is no such
  // rich-text object or the data is no RTF.
  bool SetRichText(const QString &AObjectName, const QByteArray &ARTF);

  // TReportExprContext
  bool GetVariable(const QString &AName, TReportValue &AValue) override;
  bool GetField(const QString &ADataSet, const QString &AField, TReportValue &AValue) override;

private:
  class TLayout;
  friend class TLayout;
  class TLayoutRun;
  void FinishLayout();
  // Ends a failed layout: no pages, AError as LastError.
  void AbandonLayout(const QString &AError);
  // Moves the page under way into the store.
  void StorePage();

  TReportTemplate FTemplate;
  TReportStyleSheet FStyleSheet;
  std::vector<std::unique_ptr<TReportDataset>> FDatasets;
  // Finished pages, encoded; the page under way stays whole until the
  // next one starts.
  std::unique_ptr<TReportPageStore> FStore;
  TReportPreparedPage FOpenPage;
  bool FPageIsOpen = false;
  QString FLastError;
  QStringList FErrors;
  // Layout state the expressions read.
  int FPageNo = 0;
  int FLineNo = 0;
  QHash<QString, TReportValue> FExtraVariables; // tree depth variables
  QHash<QString, std::pair<QString, std::shared_ptr<TReportExpression>>> FVariableCache; // value, parsed
  QStringList FEvaluating; // variables under evaluation, against cycles
  // Values of variables while the layout runs, forgotten whenever the band,
  // the row or the page changes: a variable that others use many times
  // (v2 = v1 + v1, v3 = v2 + v2, ...) is evaluated once per band.
  QHash<QString, TReportValue> FVariableValues;
  bool FLayoutRunning = false;
  // The layout under way between LayoutPages calls; last, so that it ends
  // while the datasets it walks still exist.
  bool FLayoutActive = false;
  size_t FLayoutPage = 0;
  std::unique_ptr<TLayout> FLayout;
};

// The marker that stands for TotalPages# until the page count is known.
QString ReportTotalPagesMarker();
// LastError of a layout that ran out of memory.
QString ReportOutOfMemoryText();
