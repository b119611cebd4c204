/*
 * Builds a ribbon out of plain Qt widgets and hosts it in a main window. TRibbon stacks a top row
 * (application button, quick-access bar, tab bar, help button) over a TRibbonPages stack, shown
 * through a TRibbonPagesView that scrolls sideways. Tab bar index i and FTabs[i] name the same
 * page, because every add appends to both. A TRibbonGroup places large buttons side by side and
 * small ones in columns of three. TRibbonWindow makes the ribbon its menu widget, keeps the window
 * as wide as the ribbon needs and remembers the last client widget that had the focus.
 */
#include "platform/widgets/wdgRibbon.h"

#include "platform/widgets/wdgGrid.h"
#include "platform/widgets/wdgIcons.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QScrollBar>
#include <QScrollArea>

namespace {
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;

// A ribbon button never shrinks below what its caption needs; large ones keep a common width.
class TRibbonButton : public QToolButton
{
public:
  TRibbonButton(bool ALarge, QWidget *AParent) : QToolButton(AParent), FLarge(ALarge) {}
  // Large buttons are at least 52 px wide, so a row of them looks even: a caption needing 40 px
  // gets 52, and one needing 70 keeps 70.
  QSize sizeHint() const override
  {
    QSize s = QToolButton::sizeHint();
    if (FLarge)
      s.setWidth(qMax(s.width(), 52));
    return s;
  }
  // The minimum equals the preferred size, so a layout cannot squeeze a button below what its
  // caption needs.
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  // The button takes no focus, so the edit would still be open when the
  // command runs ("Speichern" without the value just typed).
  void mousePressEvent(QMouseEvent *AEvent) override
  {
    // GridFinishEdit returns false when the focus edits no cell, and the press then goes on as
    // usual.
    GridFinishEdit(QApplication::focusWidget());
    QToolButton::mousePressEvent(AEvent);
  }

private:
  bool FLarge;
};

// A long caption under a large button goes on two lines, split at the space nearest
// its middle. Only the button's text changes: menus show the action's full text.
void WrapLargeCaption(QAction *AAction)
{
  if (!AAction)
    return;
  QString t = AAction->iconText();
  // Captions of up to 14 characters, and those that already hold a line break, stay as they are,
  // so a second call changes nothing.
  if (t.size() <= 14 || t.contains(QLatin1Char('\n')))
    return;
  // Each space is compared by its distance from the middle, and a tie keeps the earlier one. For
  // "Export all records" (18 characters, middle 9), the spaces at 6 and 10 lie 3 and 1 away, which
  // gives "Export all" over "records".
  int best = -1;
  for (int i = t.indexOf(QLatin1Char(' ')); i >= 0; i = t.indexOf(QLatin1Char(' '), i + 1))
    if (best < 0 || qAbs(i - t.size() / 2) < qAbs(best - t.size() / 2))
      best = i;
  // best stays -1 when there is no space. A chosen space at index 0 would leave an empty first
  // line, so it is not used.
  if (best > 0) {
    t[best] = QLatin1Char('\n');
    AAction->setIconText(t);
  }
}

// The tab pages as wide as the current tab needs, not the widest one, and
// as high as the highest, so that the ribbon keeps its height.
class TRibbonPages : public QStackedWidget
{
public:
  explicit TRibbonPages(QWidget *AParent) : QStackedWidget(AParent)
  {
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
  }
  QSize minimumSizeHint() const override
  {
    // The width comes from the current page only and the height is the greatest among all pages,
    // so switching tabs never changes the ribbon's height. expandedTo keeps a minimum set on the
    // stack itself, such as the height TRibbon gives it.
    const QWidget *w = currentWidget();
    QSize s(w ? w->minimumSizeHint().width() : 0, 0);
    for (int i = 0; i < count(); ++i)
      s.setHeight(qMax(s.height(), widget(i)->minimumSizeHint().height()));
    return s.expandedTo(minimumSize());
  }
  QSize sizeHint() const override { return minimumSizeHint(); }
};

// A tab wider than the window is not squeezed (captions would be cut off):
// it keeps its width and scrolls sideways with the arrows at either edge or
// the mouse wheel.
class TRibbonPagesView : public QScrollArea
{
public:
  TRibbonPagesView(TRibbonPages *APages, QWidget *AParent) : QScrollArea(AParent), FPages(APages)
  {
    setObjectName(QStringLiteral("RibbonPagesView"));
    // A click on a button would otherwise give the focus to the scroll
    // area, and commands that act on the focused grid or editor would no
    // longer find it. Tab still reaches the buttons inside.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // The scroll bars stay hidden, but the horizontal one still holds the range and the value that
    // the arrows and the wheel change.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(APages);
    // An ignored width lets the window grow narrower than the pages, and scrolling makes up the
    // rest. The height is fixed at the sizeHint's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Index 0 is the left arrow and 1 the right. Auto-repeat keeps scrolling while an arrow is
    // held, KStep (120 px) per click. Both arrows start hidden until PlaceArrows finds room to
    // scroll.
    for (int i = 0; i < 2; ++i) {
      auto *b = new QToolButton(this);
      b->setObjectName(i == 0 ? QStringLiteral("RibbonScrollLeft") : QStringLiteral("RibbonScrollRight"));
      b->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
      b->setAutoRepeat(true);
      b->setToolTip(i == 0 ? tr("Nach links") : tr("Nach rechts"));
      b->hide();
      connect(b, &QToolButton::clicked, this, [this, i] { ScrollBy(i == 0 ? -KStep : KStep); });
      FArrows[i] = b;
    }
    QScrollBar *h = horizontalScrollBar();
    // A change of range (window or page width) or of position can reveal or hide an arrow.
    connect(h, &QScrollBar::rangeChanged, this, [this] { PlaceArrows(); });
    connect(h, &QScrollBar::valueChanged, this, [this] { PlaceArrows(); });
    connect(APages, &QStackedWidget::currentChanged, this, [this] {
      // A newly chosen tab starts at its left edge and asks for new geometry, because the width is
      // that of the new page.
      horizontalScrollBar()->setValue(0);
      updateGeometry();
    });
  }
  // The preferred width is the whole current page and the minimum width is 0; in both, the height
  // is the highest page's minimum.
  QSize sizeHint() const override { return QSize(FPages->sizeHint().width(), FPages->minimumSizeHint().height()); }
  QSize minimumSizeHint() const override { return QSize(0, FPages->minimumSizeHint().height()); }

protected:
  void resizeEvent(QResizeEvent *AEvent) override
  {
    QScrollArea::resizeEvent(AEvent);
    PlaceArrows();
  }
  void wheelEvent(QWheelEvent *AEvent) override
  {
    const QPoint d = AEvent->angleDelta();
    // A horizontal delta wins when there is one. One notch (120) scrolls 60 px, and turning the
    // wheel up moves left. With nothing to scroll, the event is ignored so that a parent gets it.
    const int delta = d.x() != 0 ? d.x() : d.y();
    if (horizontalScrollBar()->maximum() > 0 && delta != 0) {
      ScrollBy(-delta / 2);
      AEvent->accept();
    } else
      AEvent->ignore();
  }

private:
  static constexpr int KStep = 120;
  void ScrollBy(int ADelta) { horizontalScrollBar()->setValue(horizontalScrollBar()->value() + ADelta); }
  void PlaceArrows()
  {
    const QScrollBar *h = horizontalScrollBar();
    // Both arrows are 14 px strips over the full height at the edges. The left one shows only past
    // the start, the right one only before the end, and raise keeps them above the viewport.
    const int w = 14;
    FArrows[0]->setGeometry(0, 0, w, height());
    FArrows[1]->setGeometry(width() - w, 0, w, height());
    FArrows[0]->setVisible(h->value() > h->minimum());
    FArrows[1]->setVisible(h->value() < h->maximum());
    for (QToolButton *b : FArrows)
      b->raise();
  }
  TRibbonPages *FPages;
  QToolButton *FArrows[2];
};
} // namespace

// ---------------------------------------------------------------- group

TRibbonGroup::TRibbonGroup(const QString &ACaption, QWidget *AParent) : QFrame(AParent)
{
  setObjectName(QStringLiteral("RibbonGroup"));
  setFrameShape(QFrame::StyledPanel);
  // The button row takes all spare height above the caption, so large buttons, which expand
  // vertically, fill it.
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(4, 3, 4, 1);
  col->setSpacing(1);
  FRow = new QHBoxLayout;
  FRow->setSpacing(2);
  col->addLayout(FRow, 1);
  FCaption = new QLabel(ACaption, this);
  FCaption->setObjectName(QStringLiteral("RibbonGroupCaption"));
  FCaption->setAlignment(Qt::AlignCenter);
  col->addWidget(FCaption);
}

QString TRibbonGroup::Caption() const { return FCaption->text(); }

QToolButton *TRibbonGroup::NewButton(QAction *AAction, bool ALarge)
{
  auto *b = new TRibbonButton(ALarge, this);
  b->setDefaultAction(AAction);
  b->setAutoRaise(true);
  b->setObjectName(ALarge ? QStringLiteral("RibbonLargeButton") : QStringLiteral("RibbonSmallButton"));
  if (ALarge) {
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    WrapLargeCaption(AAction);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(kSmallIcon, kSmallIcon));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  FButtons << b;
  return b;
}

QToolButton *TRibbonGroup::AddLargeButton(QAction *AAction)
{
  QToolButton *b = NewButton(AAction, true);
  FRow->addWidget(b);
  FSmall = nullptr; // small buttons after a large one start a new column
  return b;
}

QToolButton *TRibbonGroup::AddSmallButton(QAction *AAction)
{
  QToolButton *b = NewButton(AAction, false);
  AddSmallWidget(b);
  return b;
}

void TRibbonGroup::AddSmallWidget(QWidget *AWidget)
{
  // A new column starts for the first small widget, after every third, and after a large button or
  // AddWidget has cleared FSmall. Four small buttons in a row land in rows 0 to 2 of one column
  // and in row 0 of the next.
  if (!FSmall || FSmallCount == 3) {
    FSmall = new QGridLayout;
    FSmall->setSpacing(0);
    FRow->addLayout(FSmall);
    FSmallCount = 0;
  }
  AWidget->setParent(this);
  // Each widget sits at the top left of its cell, so a shorter one is not stretched to the
  // column's width.
  FSmall->addWidget(AWidget, FSmallCount++, 0, Qt::AlignLeft | Qt::AlignTop);
}

void TRibbonGroup::AddWidget(QWidget *AWidget)
{
  AWidget->setParent(this);
  FRow->addWidget(AWidget);
  // Small widgets added after this one start a new column.
  FSmall = nullptr;
}

QToolButton *TRibbonGroup::AddSplitButton(QAction *AAction, QMenu *AMenu, bool ALarge)
{
  QToolButton *b = ALarge ? AddLargeButton(AAction) : AddSmallButton(AAction);
  b->setMenu(AMenu);
  // A click on the button runs the action, and the arrow part opens AMenu.
  b->setPopupMode(QToolButton::MenuButtonPopup);
  return b;
}

// ---------------------------------------------------------------- tab

TRibbonTab::TRibbonTab(const QString &ACaption, bool AContextual, QWidget *AParent)
    : QWidget(AParent), FCaption(ACaption), FContextual(AContextual)
{
  setObjectName(QStringLiteral("RibbonPage"));
  setAttribute(Qt::WA_StyledBackground);
  FRow = new QHBoxLayout(this);
  FRow->setContentsMargins(3, 3, 3, 3);
  FRow->setSpacing(3);
  FRow->addStretch(1);
}

TRibbonGroup *TRibbonTab::AddGroup(const QString &ACaption)
{
  auto *g = new TRibbonGroup(ACaption, this);
  // The stretch added in the constructor stays last. Each group goes in front of it, so groups
  // keep the order they were added in and pack to the left.
  FRow->insertWidget(FRow->count() - 1, g);
  FGroups << g;
  return g;
}

// ---------------------------------------------------------------- application menu

TRibbonApplicationMenu::TRibbonApplicationMenu(QWidget *AParent) : QFrame(AParent, Qt::Popup)
{
  // The window is a popup, so it closes on a click outside. Commands form the left column, and the
  // recent list on the right takes the spare width.
  setObjectName(QStringLiteral("RibbonApplicationMenu"));
  setFrameShape(QFrame::StyledPanel);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  FCommands = new QVBoxLayout;
  FCommands->setSpacing(1);
  FCommands->addStretch(1);
  row->addLayout(FCommands);
  auto *side = new QVBoxLayout;
  FRecentCaption = new QLabel(this);
  FRecentCaption->setObjectName(QStringLiteral("RibbonRecentCaption"));
  QFont f = FRecentCaption->font();
  f.setBold(true);
  FRecentCaption->setFont(f);
  side->addWidget(FRecentCaption);
  FRecent = new QListWidget(this);
  FRecent->setObjectName(QStringLiteral("RibbonRecentList"));
  FRecent->setMinimumWidth(260);
  side->addWidget(FRecent, 1);
  row->addLayout(side, 1);
  connect(FRecent, &QListWidget::itemClicked, this, [this](QListWidgetItem *AItem) {
    // The menu hides before the signal, so the handler runs with it already closed; the signal
    // passes the item's row and text.
    hide();
    Q_EMIT RecentItemClicked(FRecent->row(AItem), AItem->text());
  });
}

QToolButton *TRibbonApplicationMenu::AddAction(QAction *AAction)
{
  auto *b = new QToolButton(this);
  b->setDefaultAction(AAction);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setIconSize(QSize(24, 24));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Every command added here closes the menu once it runs.
  connect(AAction, &QAction::triggered, this, &QWidget::hide);
  FCommands->insertWidget(FCommands->count() - 1, b);
  return b;
}

QToolButton *TRibbonApplicationMenu::AddMenu(QMenu *AMenu)
{
  QToolButton *b = AddAction(AMenu->menuAction());
  b->setPopupMode(QToolButton::InstantPopup);
  return b;
}

void TRibbonApplicationMenu::SetRecentCaption(const QString &ACaption) { FRecentCaption->setText(ACaption); }

void TRibbonApplicationMenu::SetRecentItems(const QStringList &AItems)
{
  FRecent->clear();
  FRecent->addItems(AItems);
}

QStringList TRibbonApplicationMenu::RecentItems() const
{
  QStringList l;
  for (int i = 0; i < FRecent->count(); ++i)
    l << FRecent->item(i)->text();
  return l;
}

void TRibbonApplicationMenu::Popup(const QPoint &AGlobalPos)
{
  // adjustSize runs first, so the menu fits its current commands and recent list before it shows
  // with its top-left corner at AGlobalPos.
  adjustSize();
  move(AGlobalPos);
  show();
}

// ---------------------------------------------------------------- ribbon

TRibbon::TRibbon(QWidget *AParent) : QWidget(AParent)
{
  setObjectName(QStringLiteral("Ribbon"));
  setAttribute(Qt::WA_StyledBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto *col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto *top = new QHBoxLayout;
  top->setContentsMargins(2, 2, 2, 0);
  FAppButton = new QToolButton(this);
  FAppButton->setObjectName(QStringLiteral("RibbonApplicationButton"));
  FAppButton->setIcon(wdgIcon(wiApplication));
  FAppButton->setIconSize(QSize(22, 22));
  FAppButton->setAutoRaise(true);
  top->addWidget(FAppButton);
  FQuickAccess = new QToolBar(this);
  FQuickAccess->setObjectName(QStringLiteral("RibbonQuickAccess"));
  FQuickAccess->setIconSize(QSize(kSmallIcon, kSmallIcon));
  top->addWidget(FQuickAccess);
  FTabBar = new QTabBar(this);
  FTabBar->setObjectName(QStringLiteral("RibbonTabBar"));
  FTabBar->setDrawBase(false);
  FTabBar->setExpanding(false);
  top->addWidget(FTabBar, 1, Qt::AlignBottom);
  FHelpButton = new QToolButton(this);
  FHelpButton->setObjectName(QStringLiteral("RibbonHelpButton"));
  FHelpButton->setIcon(wdgIcon(wiHelp));
  FHelpButton->setAutoRaise(true);
  FHelpButton->setToolTip(tr("Hilfe"));
  top->addWidget(FHelpButton, 0, Qt::AlignVCenter);
  col->addLayout(top);

  auto *pages = new TRibbonPages(this);
  FPages = pages;
  FPages->setObjectName(QStringLiteral("RibbonPages"));
  FPages->setMinimumHeight(92);
  FPagesView = new TRibbonPagesView(pages, this);
  col->addWidget(FPagesView);

  FAppMenu = new TRibbonApplicationMenu(this);
  FAppMenu->hide();
  connect(FAppButton, &QToolButton::clicked, this,
          [this] { FAppMenu->Popup(FAppButton->mapToGlobal(QPoint(0, FAppButton->height()))); });
  connect(FHelpButton, &QToolButton::clicked, this, &TRibbon::HelpRequested);
  connect(FTabBar, &QTabBar::currentChanged, this, [this](int AIndex) {
    // The tab bar and FTabs share indexes. The bound check covers -1, which the tab bar reports
    // when it has no current tab.
    if (AIndex >= 0 && AIndex < FTabs.size())
      FPages->setCurrentWidget(FTabs.at(AIndex));
  });
}

TRibbonTab *TRibbon::AddTab(const QString &ACaption)
{
  // The page's parent is the stack. Appending to FTabs and to the tab bar together keeps index i
  // of both on the same page.
  auto *t = new TRibbonTab(ACaption, false, FPages);
  FPages->addWidget(t);
  FTabs << t;
  FTabBar->addTab(ACaption);
  return t;
}

TRibbonTab *TRibbon::AddContextualTab(const QString &ACaption)
{
  auto *t = new TRibbonTab(ACaption, true, FPages);
  FPages->addWidget(t);
  FTabs << t;
  const int i = FTabBar->addTab(ACaption);
  // Contextual tabs get their own text colour and stay hidden until SetTabVisible shows them.
  FTabBar->setTabTextColor(i, QColor(170, 90, 0));
  FTabBar->setTabVisible(i, false);
  return t;
}

void TRibbon::SetTabVisible(TRibbonTab *ATab, bool AVisible)
{
  // Unknown tabs are ignored. When the current tab is hidden, the first visible tab becomes
  // current; when no tab is visible, the current index stays.
  const int i = FTabs.indexOf(ATab);
  if (i < 0)
    return;
  FTabBar->setTabVisible(i, AVisible);
  if (!AVisible && FTabBar->currentIndex() == i) {
    for (int j = 0; j < FTabs.size(); ++j)
      if (FTabBar->isTabVisible(j)) {
        FTabBar->setCurrentIndex(j);
        break;
      }
  }
}

bool TRibbon::IsTabVisible(TRibbonTab *ATab) const
{
  const int i = FTabs.indexOf(ATab);
  return i >= 0 && FTabBar->isTabVisible(i);
}

void TRibbon::SetActiveTab(TRibbonTab *ATab)
{
  const int i = FTabs.indexOf(ATab);
  if (i >= 0 && FTabBar->isTabVisible(i))
    FTabBar->setCurrentIndex(i);
}

TRibbonTab *TRibbon::ActiveTab() const
{
  const int i = FTabBar->currentIndex();
  return i >= 0 && i < FTabs.size() ? FTabs.at(i) : nullptr;
}

void TRibbon::AddQuickAccess(QAction *AAction) { FQuickAccess->addAction(AAction); }

void TRibbon::SetColorSchemeName(const QString &AName)
{
  FColorScheme = AName;
  // Sets the property that style sheet property selectors match, then unpolishes and polishes the
  // ribbon and every descendant widget so that the new value applies.
  setProperty("colorScheme", AName);
  // Property selectors are evaluated at polish time only.
  const auto widgets = findChildren<QWidget *>();
  style()->unpolish(this);
  style()->polish(this);
  for (QWidget *w : widgets) {
    w->style()->unpolish(w);
    w->style()->polish(w);
  }
  update();
}

// ---------------------------------------------------------------- window

TRibbonWindow::TRibbonWindow(QWidget *AParent, Qt::WindowFlags AFlags) : QMainWindow(AParent, AFlags)
{
  FRibbon = new TRibbon(this);
  setMenuWidget(FRibbon);
  // The main window's layout ignores its menu widget's width: without this the
  // ribbon's buttons are squeezed over each other in a narrow window.
  FRibbon->installEventFilter(this);
  auto *client = new QWidget(this);
  client->setObjectName(QStringLiteral("RibbonClient"));
  setCentralWidget(client);
  statusBar()->setObjectName(QStringLiteral("RibbonStatusBar"));
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ANow) {
    // Remembers the last widget of this window outside the ribbon that got the focus. Focus moving
    // into the ribbon or into another window leaves it unchanged.
    if (ANow && ANow->window() == this && !FRibbon->isAncestorOf(ANow))
      FClientFocus = ANow;
  });
}

QWidget *TRibbonWindow::ClientFocusWidget() const
{
  QWidget *w = QApplication::focusWidget();
  // The focus widget wins when it lies in this window and outside the ribbon.
  if (w && w->window() == this && !FRibbon->isAncestorOf(w))
    return w;
  // A page switched meanwhile hides what had the focus there.
  if (FClientFocus && FClientFocus->isVisible() && FClientFocus->isEnabled())
    return FClientFocus;
  return nullptr;
}

bool TRibbonWindow::eventFilter(QObject *AObject, QEvent *AEvent)
{
  if (AObject == FRibbon && (AEvent->type() == QEvent::LayoutRequest || AEvent->type() == QEvent::Show))
    UpdateMinimumWidth();
  return QMainWindow::eventFilter(AObject, AEvent);
}

void TRibbonWindow::UpdateMinimumWidth()
{
  // The ribbon's minimum width is capped at the screen's available width and is only ever raised:
  // 1200 needed on a 1024 px screen gives 1024, and a later need of 800 leaves 1024 in place.
  int w = FRibbon->minimumSizeHint().width();
  if (const QScreen *s = screen())
    w = qMin(w, s->availableGeometry().width());
  if (w > minimumWidth())
    setMinimumWidth(w);
}

// QMainWindow::statusBar is not const because it creates the bar when there is none, so the cast
// lets a const caller reach it.
QStatusBar *TRibbonWindow::StatusBar() const { return const_cast<TRibbonWindow *>(this)->statusBar(); }
