#pragma once
// One page of the main window (a page of its page control with hidden
// tabs). A later unit installs the page's content and says what the page
// does when it is refreshed, which entry actions ("Neu", "Bearbeiten", ...)
// it offers, and which grids it shows; the window does the rest.
//
//   TOffertePage *P = Window->Page(pgiKunden);
//   P->SetContent(new TCustomerList(P));
//   P->OnRefresh = [list] { list->Reload(); };
//   P->SetEntryAction(eaNeu, [list] { list->NewPerson(); });
//   P->RegisterGrid(list->View(), glNone);
//
// Registered grids get the window's row-separator colour (light grey) and
// the program's grid style for their look.
#include "mainwindow/uOfferteRules.h"
#include "mainwindow/uOfferteState.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QVBoxLayout;
class TOfferteController;

// The looks of the window's grids: none (lists), hot-tracked records
// (result lists), hot-tracked and editable (the quote's tables).
enum TOfferteGridLook { glNone, glHotTrack, glHotTrackEditable };

class TOffertePage : public QWidget
{
  Q_OBJECT
public:
  TOffertePage(int APageIndex, TOfferteController *AController, QWidget *AParent);

  int PageIndex() const { return FPageIndex; }
  QString Caption() const { return OffertePageCaption(FPageIndex); }
  QString QuickHelpGUID() const { return OffertePageQuickHelpGUID(FPageIndex); }

  // The page's content; the page owns it. A second call replaces the first.
  void SetContent(QWidget *AContent);
  QWidget *Content() const { return FContent; }

  // Runs when the window refreshes this page (after a view switch, a
  // filter change, ...).
  std::function<void()> OnRefresh;
  void Refresh();

  // What the entry commands do while this page is shown; empty removes it.
  void SetEntryAction(TOfferteEntryAction AAction, std::function<void()> AHandler);

  // A grid of the page: its row separators take the window's colour and
  // its look the grid style (none, hot-tracked, hot-tracked and editable).
  void RegisterGrid(QAbstractItemView *AGrid, TOfferteGridLook ALook);
  QList<QAbstractItemView *> Grids() const;

  // The colour of the row separators of every grid of the window.
  static QColor RowSeparatorColor() { return QColor(230, 230, 230); }

private:
  int FPageIndex;
  TOfferteController *FController;
  QVBoxLayout *FLayout;
  QPointer<QWidget> FContent;
  QList<QPointer<QAbstractItemView>> FGrids;
};
