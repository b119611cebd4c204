#pragma once
// TbfwListViewTabHeader turns a list (QListWidget) into the tab header of a
// page control (QTabWidget, whose own tab bar it hides): one item per page
// whose tab is visible, in page order, with the page's caption and icon;
// choosing an item shows its page.
//
// Usage:
//   auto *h = new TbfwListViewTabHeader(this);
//   h->SetListView(lvDetails);
//   h->SetPageControl(pagesDetails);
//   ... pages shown or hidden: h->UpdateTabList();
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QTabWidget>

class TbfwListViewTabHeader : public QObject
{
  Q_OBJECT

public:
  explicit TbfwListViewTabHeader(QObject *AOwner = nullptr);

  QListWidget *ListView() const { return FListView; }
  void SetListView(QListWidget *AListView);
  QTabWidget *PageControl() const { return FPageControl; }
  void SetPageControl(QTabWidget *APageControl);

  // Rebuilds the items; keeps an item selected (the active page's, else the
  // first).
  void UpdateTabList();

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
  QListWidgetItem *ItemOfPage(QWidget *APage) const;
  void SelectActivePage();

  QPointer<QListWidget> FListView;
  QPointer<QTabWidget> FPageControl;
  QMetaObject::Connection FSelect, FPageChanged;
};
