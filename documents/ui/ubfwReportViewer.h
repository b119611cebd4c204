#pragma once
// TbfwReportViewer: the laid-out pages of a report on screen, one below the
// other, each in its own size and orientation, so a landscape page among
// portrait ones is shown landscape as it prints. Zoom by factor (1.0 shows a
// page at its paper size), to the page width or to the whole page; the
// current page follows scrolling.
//
//   auto *Viewer = new TbfwReportViewer(Parent);
//   Viewer->SetReport(&Report);        // not owned; SetReport(nullptr) clears
//   Viewer->FitToWidth();
//   Viewer->SetCurrentPage(2);
//
// The report must outlive the viewer or be taken away with SetReport first;
// after the report was laid out again, UpdatePreview shows the new pages.
// A report still being laid out in steps (TReport::BeginLayout) shows its
// finished pages; the viewer lays out a page asked for at once and the rest
// a few pages at a time while the event loop is idle, so a report of
// thousands of pages shows its first page without waiting for the last.
#include <QGraphicsView>
#include <QList>
#include <QTimer>

class QGraphicsItem;
class TReport;

class TbfwReportViewer : public QGraphicsView
{
  Q_OBJECT
public:
  enum TZoomMode { zmCustom, zmPageWidth, zmWholePage };

  explicit TbfwReportViewer(QWidget *AParent = nullptr);
  ~TbfwReportViewer() override;

  void SetReport(TReport *AReport);
  // Lays out the rest at once (printing and exports need every page); false
  // when the layout failed.
  bool CompleteLayout();
  // Pages laid out per idle step in the background.
  static constexpr int kBackgroundPages = 10;
  const TReport *Report() const { return FReport; }
  // Builds the pages again from the report's laid-out pages.
  void UpdatePreview();

  int PageCount() const { return int(FPages.size()); }
  // 1-based; 0 without pages.
  int CurrentPage() const { return FCurrentPage; }
  void SetCurrentPage(int APage);
  // Where page APage (1-based) lies on the scene, in pixels at 96 dpi.
  QRectF PageRect(int APage) const;

  double ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(double AFactor);
  TZoomMode ZoomMode() const { return FZoomMode; }
  // The widest page fills the width; the zoom follows the window's size.
  void FitToWidth();
  // The current page is shown whole, also after paging.
  void FitInView();

Q_SIGNALS:
  // After the pages, the current page or the zoom changed.
  void PreviewChanged();
  // Laying out further pages failed (the report's LastError says why, its
  // pages are gone); the owner ends the preview.
  void LayoutFailed();

protected:
  void resizeEvent(QResizeEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  void ApplyZoom();
  void ScrollToPage(int APage);
  void ScrolledByUser();
  int PageInView() const;
  void AddPages();
  void LayoutMore();

  TReport *FReport = nullptr;
  QTimer FBackground;
  double FBottom = 0, FMaxWidth = 0;
  QList<QGraphicsItem *> FPages;
  int FCurrentPage = 0;
  double FZoomFactor = 1.0;
  TZoomMode FZoomMode = zmPageWidth;
  bool FScrolling = false;
};
