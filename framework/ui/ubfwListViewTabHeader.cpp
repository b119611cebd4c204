/*
 * Keeps a list widget and a tab widget in step: UpdateTabList fills the list with one item per
 * visible tab, each item holding its page widget, and selecting an item makes that page current. A
 * page changed in code moves the selection along, except while the list has focus, and leaving the
 * list with nothing selected reselects the active page. Both setters drop their own earlier
 * connection before wiring the new widget and then rebuild, so they may be called in either order;
 * the list is left as it is until both are set.
 */
#include "framework/ui/ubfwListViewTabHeader.h"

#include <QEvent>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Null for a null item or when the stored object is not a widget.
QWidget *PageOf(const QListWidgetItem *AItem)
{
  return AItem ? qobject_cast<QWidget *>(AItem->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

// A tab caption without its accelerator marks ("&&" stays one "&").
QString Caption(QString AText)
{
  QString r;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    // Example: "&Datei && Ende" gives "Datei & Ende"; a lone "&" at the very end is kept.
    if (AText[i] == u'&' && i + 1 < AText.size())
      ++i;
    r += AText[i];
  }
  return r;
}

} // namespace

TbfwListViewTabHeader::TbfwListViewTabHeader(QObject *AOwner) : QObject(AOwner) {}

void TbfwListViewTabHeader::SetListView(QListWidget *AListView)
{
  if (FListView) {
    // Only this header's own selection connection is dropped; the old list's other connections
    // stay.
    disconnect(FSelect);
    FListView->removeEventFilter(this);
  }
  FListView = AListView;
  if (FListView) {
    // One column as wide as the list, no header: a plain list.
    FListView->setViewMode(QListView::ListMode);
    FListView->setSelectionMode(QAbstractItemView::SingleSelection);
    FListView->setResizeMode(QListView::Adjust);
    // Items whose page is no longer in the tab widget are ignored, so a stale item cannot switch
    // pages.
    FSelect = connect(FListView, &QListWidget::itemSelectionChanged, this, [this] {
      const QList<QListWidgetItem *> s = FListView->selectedItems();
      if (!s.isEmpty() && FPageControl)
        if (QWidget *page = PageOf(s.first()); page && FPageControl->indexOf(page) >= 0)
          FPageControl->setCurrentWidget(page);
    });
    FListView->installEventFilter(this);
  }
  UpdateTabList();
}

void TbfwListViewTabHeader::SetPageControl(QTabWidget *APageControl)
{
  if (FPageControl)
    disconnect(FPageChanged);
  FPageControl = APageControl;
  if (FPageControl) {
    FPageControl->tabBar()->hide();
    // A page chosen in code moves the selection along.
    FPageChanged = connect(FPageControl, &QTabWidget::currentChanged, this, [this] {
      // Skipped while the list has focus, where the selection itself is what changed the page.
      if (FListView && !FListView->hasFocus())
        SelectActivePage();
    });
  }
  UpdateTabList();
}

QListWidgetItem *TbfwListViewTabHeader::ItemOfPage(QWidget *APage) const
{
  // A linear search by stored page; a null page gives null.
  for (int i = 0; APage && i < FListView->count(); ++i)
    if (PageOf(FListView->item(i)) == APage)
      return FListView->item(i);
  return nullptr;
}

void TbfwListViewTabHeader::SelectActivePage()
{
  // Does nothing when the current page has no item, for instance because its tab is hidden.
  if (QListWidgetItem *item = ItemOfPage(FPageControl->currentWidget())) {
    FListView->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TbfwListViewTabHeader::UpdateTabList()
{
  if (!FListView || !FPageControl)
    return;
  {
    // Signals are blocked while rebuilding, so clearing and refilling do not switch pages through
    // the selection handler.
    const QSignalBlocker block(FListView);
    FListView->clear();
    for (int i = 0; i < FPageControl->count(); ++i) {
      if (!FPageControl->isTabVisible(i))
        continue;
      auto *item = new QListWidgetItem(FPageControl->tabIcon(i), Caption(FPageControl->tabText(i)));
      item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(FPageControl->widget(i)));
      FListView->addItem(item);
    }
  }
  FListView->setIconSize(FPageControl->iconSize());
  if (!FListView->selectedItems().isEmpty())
    return;
  if (ItemOfPage(FPageControl->currentWidget()))
    SelectActivePage();
  else if (FListView->count() > 0) {
    // The active page has no item: the first item's page is shown instead.
    FListView->setCurrentItem(FListView->item(0));
    // The blocker has ended here, so this selection runs the handler that makes the first item's
    // page current.
    FListView->item(0)->setSelected(true);
  }
}

bool TbfwListViewTabHeader::eventFilter(QObject *AObject, QEvent *AEvent)
{
  // Leaving the list with nothing selected selects the active page again.
  if (AObject == FListView && AEvent->type() == QEvent::FocusOut && FPageControl
      && FListView->selectedItems().isEmpty())
    SelectActivePage();
  // The event is never consumed; the list still receives its focus-out.
  return QObject::eventFilter(AObject, AEvent);
}
