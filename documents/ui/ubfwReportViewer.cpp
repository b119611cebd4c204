/*
 * Shows a report's laid-out pages as a vertical column on a graphics scene, with zooming, paging
 * and layout in the background. SetReport and UpdatePreview rebuild the page items; a
 * zero-interval timer runs LayoutMore, which lays out a few pages at a time and lets AddPages
 * append items below the last one. ApplyZoom turns the zoom mode into a view transform and scroll
 * position. FScrolling marks scroll-bar changes made by the code itself, so that only the user's
 * scrolling moves FCurrentPage. PreviewChanged is emitted after each change of page, zoom or page
 * count.
 */
#include "ubfwReportViewer.h"

#include "platform/report/rptPainter.h"
#include "platform/report/rptReport.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>
#include <limits>

namespace {

// Room around and between the pages, and the pages' shadow, in pixels at 96 dpi.
const double kGap = 10;
// The shadow is drawn this far right of and below each page.
const double kShadow = 3;

// One laid-out page, painted by the same routine as printer and PDF.
class TPageItem : public QGraphicsItem
{
public:
  // The item keeps only the viewer and a page index, and fetches the page from the report each
  // time it paints.
  TPageItem(const TbfwReportViewer &AViewer, int AIndex, const QSizeF &ASize)
      : FViewer(AViewer), FIndex(AIndex), FSize(ASize)
  {
  }

  // The bounds include the shadow's offset so the shadow is repainted with the page.
  QRectF boundingRect() const override { return QRectF(QPointF(0, 0), FSize + QSizeF(kShadow, kShadow)); }

  void paint(QPainter *APainter, const QStyleOptionGraphicsItem *, QWidget *) override
  {
    const QRectF Page(QPointF(0, 0), FSize);
    APainter->fillRect(Page.translated(kShadow, kShadow), QColor(0, 0, 0, 60));
    APainter->fillRect(Page, Qt::white);
    // The report may have been laid out again since the items were made.
    const TReport *Report = FViewer.Report();
    if (Report && FIndex < Report->PageCount()) {
      APainter->save();
      APainter->setClipRect(Page);
      // Decoded for painting; the store keeps the last few pages decoded.
      const std::shared_ptr<const TReportPreparedPage> Prepared = Report->Page(FIndex);
      if (Report->LayoutComplete()) {
        // Scene units are already 96-dpi pixels, so the page is painted unscaled.
        PaintReportPage(*APainter, *Prepared, 1.0);
      } else {
        // The page count is not known until the last page is laid out.
        TReportPreparedPage Shown = *Prepared;
        // The total-pages marker in such items is shown as an ellipsis until layout is complete;
        // LayoutMore then repaints the viewport.
        for (TReportItem &It : Shown.Items)
          if (It.NeedsTotalPages)
            It.Text.replace(ReportTotalPagesMarker(), QStringLiteral("…"));
        PaintReportPage(*APainter, Shown, 1.0);
      }
      APainter->restore();
    }
    // A pen of width 0 draws the border one device pixel wide at any zoom.
    APainter->setPen(QPen(Qt::darkGray, 0));
    APainter->setBrush(Qt::NoBrush);
    APainter->drawRect(Page);
  }

private:
  const TbfwReportViewer &FViewer;
  int FIndex;
  QSizeF FSize;
};

} // namespace

TbfwReportViewer::TbfwReportViewer(QWidget *AParent) : QGraphicsView(AParent)
{
  setScene(new QGraphicsScene(this));
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  setDragMode(QGraphicsView::ScrollHandDrag);
  // Without anchors, resizing and scaling do not move the view on their own; ApplyZoom and
  // ScrollToPage set the position.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setResizeAnchor(QGraphicsView::NoAnchor);
  viewport()->setBackgroundRole(QPalette::Dark);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TbfwReportViewer::ScrolledByUser);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TbfwReportViewer::ScrolledByUser);
  // An interval of 0 runs LayoutMore whenever the event loop is idle, so layout continues while
  // the user reads.
  FBackground.setInterval(0);
  connect(&FBackground, &QTimer::timeout, this, &TbfwReportViewer::LayoutMore);
}

TbfwReportViewer::~TbfwReportViewer() = default;

void TbfwReportViewer::SetReport(TReport *AReport)
{
  FReport = AReport;
  // The timer runs only while pages remain to be laid out.
  if (FReport && !FReport->LayoutComplete())
    FBackground.start();
  else
    FBackground.stop();
  UpdatePreview();
}

bool TbfwReportViewer::CompleteLayout()
{
  FBackground.stop();
  if (!FReport)
    return false;
  // The largest int asks for every page, so the timer is stopped first and the items are rebuilt
  // afterwards.
  const bool Ok = FReport->LayoutPages(std::numeric_limits<int>::max());
  UpdatePreview();
  return Ok;
}

void TbfwReportViewer::LayoutMore()
{
  if (!FReport || FReport->LayoutComplete()) {
    FBackground.stop();
    return;
  }
  // Each tick asks for kBackgroundPages pages beyond those already finished.
  if (!FReport->LayoutPages(FReport->FinishedPages() + kBackgroundPages)) {
    FBackground.stop();
    Q_EMIT LayoutFailed();
    return;
  }
  AddPages();
  if (FReport->LayoutComplete()) {
    FBackground.stop();
    viewport()->update(); // the page count is in the footers now
  }
  Q_EMIT PreviewChanged();
}

// Items for the pages finished since the last call, below the others.
void TbfwReportViewer::AddPages()
{
  if (!FReport)
    return;
  // The previous FScrolling is restored rather than cleared, because UpdatePreview calls this with
  // FScrolling already set.
  const bool Scrolling = FScrolling;
  FScrolling = true;
  for (int I = int(FPages.size()); I < FReport->FinishedPages(); ++I) {
    const TReportPreparedPage P = FReport->PageFrame(I);
    auto *Item = new TPageItem(*this, I, QSizeF(P.Width, P.Height));
    // Pages are centred on x = 0 and stacked. Starting at FBottom 10, a 794×1123 page sits at
    // (−397, 10) and moves FBottom to 10 + 1123 + 10 = 1143.
    Item->setPos(-P.Width / 2, FBottom);
    scene()->addItem(Item);
    FPages << Item;
    FBottom += P.Height + kGap;
    FMaxWidth = qMax(FMaxWidth, P.Width);
  }
  // The scene is the widest page plus a gap on each side, from y = 0 down to the last gap.
  scene()->setSceneRect(-FMaxWidth / 2 - kGap, 0, FMaxWidth + 2 * kGap, FBottom);
  FScrolling = Scrolling;
}

void TbfwReportViewer::UpdatePreview()
{
  FScrolling = true;
  // Clearing the scene deletes the old items, so FPages is emptied with it.
  scene()->clear();
  FPages.clear();
  FBottom = kGap;
  FMaxWidth = 0;
  AddPages();
  scene()->setSceneRect(-FMaxWidth / 2 - kGap, 0, FMaxWidth + 2 * kGap, FBottom);
  // The current page is kept where possible and clamped to the new page count; it is 0 only when
  // there are no pages.
  FCurrentPage = FPages.isEmpty() ? 0 : qBound(1, FCurrentPage, int(FPages.size()));
  FScrolling = false;
  ApplyZoom();
  Q_EMIT PreviewChanged();
}

QRectF TbfwReportViewer::PageRect(int APage) const
{
  // Pages are numbered from 1; a number out of range gives a null rect, which ScrollToPage
  // ignores.
  if (APage < 1 || APage > FPages.size())
    return QRectF();
  const QGraphicsItem *Item = FPages.at(APage - 1);
  return QRectF(Item->pos(), Item->boundingRect().size() - QSizeF(kShadow, kShadow));
}

void TbfwReportViewer::SetCurrentPage(int APage)
{
  // A page not laid out yet is laid out now.
  if (FReport && APage > FPages.size() && !FReport->LayoutComplete()) {
    // The report is asked to lay out up to APage pages. If it has fewer, the clamp below settles
    // on the last one: asking for 10 of 5 gives page 5.
    if (!FReport->LayoutPages(APage)) {
      FBackground.stop();
      Q_EMIT LayoutFailed();
      return;
    }
    AddPages();
  }
  if (FPages.isEmpty())
    return;
  FCurrentPage = qBound(1, APage, int(FPages.size()));
  if (FZoomMode == zmWholePage)
    ApplyZoom(); // the new page whole, whatever its orientation
  else
    ScrollToPage(FCurrentPage);
  Q_EMIT PreviewChanged();
}

void TbfwReportViewer::SetZoomFactor(double AFactor)
{
  FZoomMode = zmCustom;
  FZoomFactor = AFactor;
  ApplyZoom();
  Q_EMIT PreviewChanged();
}

void TbfwReportViewer::FitToWidth()
{
  FZoomMode = zmPageWidth;
  ApplyZoom();
  Q_EMIT PreviewChanged();
}

void TbfwReportViewer::FitInView()
{
  FZoomMode = zmWholePage;
  ApplyZoom();
  Q_EMIT PreviewChanged();
}

void TbfwReportViewer::ApplyZoom()
{
  // Scene pixels are 96 dpi; a factor of 1 shows the paper's size.
  const double DpiScale = logicalDpiX() / 96.0;
  double Scale = FZoomFactor * DpiScale;
  const QRectF Scene = scene()->sceneRect();
  if (FZoomMode == zmPageWidth && Scene.width() > 0) {
    double Width = viewport()->width();
    // The vertical scroll bar the pages will need takes its room first.
    if (!verticalScrollBar()->isVisible() && Scene.height() * Width / Scene.width() > viewport()->height())
      Width -= verticalScrollBar()->sizeHint().width();
    Scale = qMax(1.0, Width) / Scene.width();
  } else if (FZoomMode == zmWholePage && FCurrentPage > 0) {
    const QRectF Page = PageRect(FCurrentPage).adjusted(-kGap, -kGap, kGap, kGap);
    // The page with its surrounding gaps must fit both ways, so the smaller of the two ratios
    // wins.
    Scale = qMin(qMax(1, viewport()->width()) / Page.width(), qMax(1, viewport()->height()) / Page.height());
  }
  if (FZoomMode != zmCustom)
    FZoomFactor = Scale / DpiScale;
  FScrolling = true;
  setTransform(QTransform::fromScale(Scale, Scale));
  FScrolling = false;
  if (FZoomMode == zmWholePage && FCurrentPage > 0) {
    FScrolling = true;
    centerOn(PageRect(FCurrentPage).center());
    FScrolling = false;
  } else {
    ScrollToPage(FCurrentPage);
  }
}

void TbfwReportViewer::ScrollToPage(int APage)
{
  const QRectF Page = PageRect(APage);
  if (Page.isNull())
    return;
  const double Scale = transform().m11();
  FScrolling = true;
  // The gap above the page is kept in view.
  verticalScrollBar()->setValue(qRound((Page.top() - kGap) * Scale));
  horizontalScrollBar()->setValue(qRound(Page.center().x() * Scale - viewport()->width() / 2.0));
  FScrolling = false;
}

void TbfwReportViewer::ScrolledByUser()
{
  // Changes made by the code itself are ignored here; the code sets FCurrentPage on its own.
  if (FScrolling || FPages.isEmpty())
    return;
  const int Page = PageInView();
  if (Page != FCurrentPage) {
    FCurrentPage = Page;
    Q_EMIT PreviewChanged();
  }
}

int TbfwReportViewer::PageInView() const
{
  // The page that takes most of the window; the first of equals.
  const QRectF Visible = mapToScene(viewport()->rect()).boundingRect();
  // If no page is visible, the current page stays.
  int Best = FCurrentPage;
  double BestArea = 0;
  for (int I = 1; I <= FPages.size(); ++I) {
    const QRectF Overlap = PageRect(I) & Visible;
    const double Area = Overlap.width() * Overlap.height();
    if (Area > BestArea) {
      BestArea = Area;
      Best = I;
    }
  }
  return Best;
}

void TbfwReportViewer::resizeEvent(QResizeEvent *AEvent)
{
  QGraphicsView::resizeEvent(AEvent);
  // Only the fitting modes depend on the window's size; a custom factor keeps its scale.
  if (FZoomMode != zmCustom) {
    ApplyZoom();
    Q_EMIT PreviewChanged();
  }
}

void TbfwReportViewer::showEvent(QShowEvent *AEvent)
{
  QGraphicsView::showEvent(AEvent);
  // The viewport only has its real size once shown, so the zoom is applied again.
  ApplyZoom();
}
