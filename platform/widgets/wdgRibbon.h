#pragma once
// The ribbon: a row with the application button and the quick-access bar, a
// tab bar, and per tab a row of groups holding large and small tool buttons.
// Every button is bound to a QAction, so enabling, checking, captions and
// icons are set on the action alone. Contextual tabs are hidden until shown.
// TRibbonWindow puts a ribbon, a central widget and a status bar together.
#include <QFrame>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class TRibbonGroup : public QFrame
{
  Q_OBJECT
public:
  TRibbonGroup(const QString &ACaption, QWidget *AParent);

  QString Caption() const;
  QToolButton *AddLargeButton(QAction *AAction);
  // Small buttons stack three to a column.
  QToolButton *AddSmallButton(QAction *AAction);
  // The action runs on the button, the arrow opens AMenu.
  QToolButton *AddSplitButton(QAction *AAction, QMenu *AMenu, bool ALarge = true);
  // A control of its own (a font box, a gallery) in the row; small
  // buttons after it start a new column.
  void AddWidget(QWidget *AWidget);
  // A control (combo, spin box) in the column of small buttons.
  void AddSmallWidget(QWidget *AWidget);
  QList<QToolButton *> Buttons() const { return FButtons; }

private:
  QToolButton *NewButton(QAction *AAction, bool ALarge);

  QLabel *FCaption;
  QHBoxLayout *FRow;
  QGridLayout *FSmall = nullptr;
  int FSmallCount = 0;
  QList<QToolButton *> FButtons;
};

class TRibbonTab : public QWidget
{
  Q_OBJECT
public:
  TRibbonTab(const QString &ACaption, bool AContextual, QWidget *AParent);

  TRibbonGroup *AddGroup(const QString &ACaption);
  QList<TRibbonGroup *> Groups() const { return FGroups; }
  QString Caption() const { return FCaption; }
  bool IsContextual() const { return FContextual; }

private:
  QString FCaption;
  bool FContextual;
  QHBoxLayout *FRow;
  QList<TRibbonGroup *> FGroups;
};

// The application menu: commands and sub-menus on the left, the recent
// entries on the right.
class TRibbonApplicationMenu : public QFrame
{
  Q_OBJECT
public:
  explicit TRibbonApplicationMenu(QWidget *AParent);

  QToolButton *AddAction(QAction *AAction);
  QToolButton *AddMenu(QMenu *AMenu);
  void SetRecentCaption(const QString &ACaption);
  void SetRecentItems(const QStringList &AItems);
  QStringList RecentItems() const;
  QListWidget *RecentList() const { return FRecent; }
  void Popup(const QPoint &AGlobalPos);

Q_SIGNALS:
  void RecentItemClicked(int AIndex, const QString &AText);

private:
  QVBoxLayout *FCommands;
  QLabel *FRecentCaption;
  QListWidget *FRecent;
};

class TRibbon : public QWidget
{
  Q_OBJECT
public:
  explicit TRibbon(QWidget *AParent);

  TRibbonTab *AddTab(const QString &ACaption);
  // Contextual tabs start hidden.
  TRibbonTab *AddContextualTab(const QString &ACaption);
  QList<TRibbonTab *> Tabs() const { return FTabs; }
  void SetTabVisible(TRibbonTab *ATab, bool AVisible);
  bool IsTabVisible(TRibbonTab *ATab) const;
  void SetActiveTab(TRibbonTab *ATab);
  TRibbonTab *ActiveTab() const;
  QTabBar *TabBar() const { return FTabBar; }

  QToolButton *ApplicationButton() const { return FAppButton; }
  TRibbonApplicationMenu *ApplicationMenu() const { return FAppMenu; }
  QToolBar *QuickAccessBar() const { return FQuickAccess; }
  void AddQuickAccess(QAction *AAction);
  QToolButton *HelpButton() const { return FHelpButton; }

  // The colour scheme is a style-sheet selector: TRibbon[colorScheme="..."].
  void SetColorSchemeName(const QString &AName);
  QString ColorSchemeName() const { return FColorScheme; }

Q_SIGNALS:
  void HelpRequested();

private:
  QToolButton *FAppButton;
  TRibbonApplicationMenu *FAppMenu;
  QToolBar *FQuickAccess;
  QToolButton *FHelpButton;
  QTabBar *FTabBar;
  QStackedWidget *FPages;
  QScrollArea *FPagesView;
  QList<TRibbonTab *> FTabs;
  QString FColorScheme;
};

class TRibbonWindow : public QMainWindow
{
  Q_OBJECT
public:
  explicit TRibbonWindow(QWidget *AParent = nullptr, Qt::WindowFlags AFlags = {});

  TRibbon *Ribbon() const { return FRibbon; }
  QStatusBar *StatusBar() const;
  // The area under the ribbon; replaced with SetClientWidget.
  QWidget *ClientWidget() const { return centralWidget(); }
  void SetClientWidget(QWidget *AWidget) { setCentralWidget(AWidget); }
  // The widget the user works in: the focused one when it lies outside the
  // ribbon, else (the ribbon reached by Tab, a box in the ribbon clicked)
  // the one outside that had the focus last. Commands that act on the
  // focused grid or editor ask this rather than QApplication::focusWidget().
  QWidget *ClientFocusWidget() const;

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
  void UpdateMinimumWidth();
  TRibbon *FRibbon;
  QPointer<QWidget> FClientFocus;
};
