/*
 * Qt Test cases for the ribbon window and the task dialog. Each slot builds a fresh TRibbonWindow
 * or TTaskDialog, adds tabs, groups and buttons bound to QActions, and then checks what the
 * widgets show or do. The checks cover buttons that follow their action, tabs that widen the
 * window or scroll, contextual tabs that hide, and clicks or keys that leave keyboard focus in the
 * client widget. TRALO_TEST at the end hands the shared harness a factory for the class, and the
 * moc output is included because the class declares slots.
 */
#include "TraloTest.h"

#include "platform/widgets/wdgRibbon.h"
#include "platform/widgets/wdgTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// QTest runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name.
class Ribbon : public QObject
{
  Q_OBJECT
private Q_SLOTS:
  void ButtonsFollowTheirAction()
  {
    TRibbonWindow w;
    QAction save(QStringLiteral("Speichern"), &w);
    QAction bold(QStringLiteral("Fett"), &w);
    bold.setCheckable(true);
    TRibbonGroup *g = w.Ribbon()->AddTab(QStringLiteral("Allgemein"))->AddGroup(QStringLiteral("Datei"));
    QToolButton *large = g->AddLargeButton(&save);
    QToolButton *small = g->AddSmallButton(&bold);
    // The action is changed only after both buttons exist, so the checks show that a button tracks
    // its action rather than copying its state once.
    save.setEnabled(false);
    save.setText(QStringLiteral("Sichern"));
    QVERIFY(!large->isEnabled());
    QCOMPARE(large->text(), QStringLiteral("Sichern"));
    QCOMPARE(large->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The small button's action is checkable and starts unchecked, so one click must leave it
    // checked.
    small->click();
    QVERIFY(bold.isChecked());
    QCOMPARE(g->Caption(), QStringLiteral("Datei"));
  }

  // The window never gets narrower than its ribbon needs, so no caption is squeezed;
  // a long caption under a large button takes two lines, menus keep the full text.
  void NarrowWindowKeepsEveryCaption()
  {
    TRibbonWindow w;
    TRibbonTab *t = w.Ribbon()->AddTab(QStringLiteral("Start"));
    QList<QToolButton *> buttons;
    QAction saveClose(QStringLiteral("&Speichern und schliessen"), &w);
    buttons << t->AddGroup(QStringLiteral("Dokument"))->AddLargeButton(&saveClose);
    for (int g = 0; g < 3; ++g) {
      TRibbonGroup *group = t->AddGroup(QStringLiteral("Gruppe %1").arg(g));
      for (int i = 0; i < 3; ++i)
        buttons << group->AddSmallButton(new QAction(QStringLiteral("Befehl mit Text %1").arg(i), &w));
    }
    // Adding the action as a large button rewrote its iconText: the mnemonic ampersand is gone and
    // the caption is split over two lines. The text, which menus show, keeps both.
    QCOMPARE(saveClose.iconText(), QStringLiteral("Speichern und\nschliessen"));
    QCOMPARE(saveClose.text(), QStringLiteral("&Speichern und schliessen"));
    // 200 pixels is narrower than four groups need, so the window is expected to grow past this
    // size once it is shown.
    w.resize(200, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The required width is capped at the screen's available width, since a screen narrower than
    // the ribbon cannot hold it; QTRY_VERIFY retries while layouts settle.
    QTRY_VERIFY(w.width() >= qMin(w.Ribbon()->minimumSizeHint().width(), w.screen()->availableGeometry().width()));
    // A button can reach its full size hint only when the whole ribbon fits on the screen, so the
    // per-button check is skipped otherwise.
    if (w.Ribbon()->minimumSizeHint().width() <= w.screen()->availableGeometry().width())
      for (QToolButton *b : buttons)
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
  }

  // A tab wider than the window keeps every button whole and scrolls
  // sideways with the arrows; the ribbon keeps one height for all tabs.
  void WideTabScrolls()
  {
    TRibbonWindow w;
    TRibbon *r = w.Ribbon();
    TRibbonTab *narrow = r->AddTab(QStringLiteral("Start"));
    narrow->AddGroup(QStringLiteral("Eins"))->AddSmallButton(new QAction(QStringLiteral("Kurz"), &w));
    TRibbonTab *wide = r->AddTab(QStringLiteral("Extras"));
    QList<QToolButton *> buttons;
    for (int g = 0; g < 8; ++g) {
      TRibbonGroup *group = wide->AddGroup(QStringLiteral("Gruppe %1").arg(g));
      buttons << group->AddLargeButton(new QAction(QStringLiteral("Gross %1").arg(g), &w));
      for (int i = 0; i < 3; ++i)
        buttons << group->AddSmallButton(new QAction(QStringLiteral("Ein ziemlich langer Befehl %1").arg(i), &w));
    }
    w.resize(600, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The scroll arrows are found by object name, so these names must stay as they are.
    auto *left = r->findChild<QToolButton *>(QStringLiteral("RibbonScrollLeft"));
    auto *right = r->findChild<QToolButton *>(QStringLiteral("RibbonScrollRight"));
    QVERIFY(left && right);
    // This height is taken while the narrow tab is active and is compared after the wide tab and
    // again after switching back.
    const int height = r->height();
    // The narrow tab fits: no arrows.
    QTRY_VERIFY(!right->isVisible());
    QVERIFY(!left->isVisible());
    r->SetActiveTab(wide);
    QTRY_VERIFY(right->isVisible());
    QVERIFY(!left->isVisible());
    QCOMPARE(r->height(), height);
    for (QToolButton *b : buttons)
      QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    QToolButton *last = buttons.last();
    // The right edge of the last button lies past the ribbon's right edge, so the content really
    // overflows before any scrolling.
    QVERIFY(last->mapTo(r, QPoint(last->width(), 0)).x() > r->width());
    const int before = buttons.first()->mapTo(r, QPoint()).x();
    right->click();
    // One click on the right arrow must move the content left, which makes the left arrow appear.
    QTRY_VERIFY(buttons.first()->mapTo(r, QPoint()).x() < before);
    QVERIFY(left->isVisible());
    // The loop stops after 100 clicks, so an arrow that never hides fails the test below instead
    // of hanging it.
    for (int i = 0; i < 100 && right->isVisible(); ++i)
      right->click();
    QVERIFY(!right->isVisible());
    // Once fully scrolled, the last button's right edge is inside the ribbon.
    QVERIFY(last->mapTo(r, QPoint(last->width(), 0)).x() <= r->width());
    // Back on the narrow tab nothing is scrolled.
    r->SetActiveTab(narrow);
    QTRY_VERIFY(!left->isVisible());
    QCOMPARE(r->height(), height);
  }

  void SplitButtonRunsActionAndOffersMenu()
  {
    TRibbonWindow w;
    QAction print(QStringLiteral("Drucken"), &w);
    QMenu menu(&w);
    menu.addAction(QStringLiteral("Vorschau"));
    QSignalSpy triggered(&print, &QAction::triggered);
    QToolButton *b = w.Ribbon()->AddTab(QStringLiteral("A"))->AddGroup(QStringLiteral("G"))->AddSplitButton(&print, &menu);
    // The split button pairs the action with the menu in MenuButtonPopup mode, so the arrow part
    // opens the menu.
    QCOMPARE(b->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(b->menu(), &menu);
    // click() presses the main part, which must trigger the action exactly once and not open the
    // menu.
    b->click();
    QCOMPARE(triggered.count(), 1);
  }

  void ContextualTabsStartHidden()
  {
    TRibbonWindow w;
    TRibbon *r = w.Ribbon();
    TRibbonTab *main = r->AddTab(QStringLiteral("Allgemein"));
    // A contextual tab exists from the start but is hidden until SetTabVisible shows it.
    TRibbonTab *ctx = r->AddContextualTab(QStringLiteral("Tabelle"));
    QVERIFY(ctx->IsContextual());
    QVERIFY(!r->IsTabVisible(ctx));
    r->SetActiveTab(ctx); // hidden tabs cannot be activated
    QCOMPARE(r->ActiveTab(), main);
    r->SetTabVisible(ctx, true);
    r->SetActiveTab(ctx);
    QCOMPARE(r->ActiveTab(), ctx);
    // Hiding the active contextual tab makes the first tab active again.
    r->SetTabVisible(ctx, false);
    QCOMPARE(r->ActiveTab(), main);
  }

  void ApplicationMenuRecentEntries()
  {
    TRibbonWindow w;
    TRibbonApplicationMenu *m = w.Ribbon()->ApplicationMenu();
    m->SetRecentItems({QStringLiteral("a.qldb"), QStringLiteral("b.qldb")});
    QCOMPARE(m->RecentItems(), (QStringList{"a.qldb", "b.qldb"}));
    QSignalSpy clicked(m, &TRibbonApplicationMenu::RecentItemClicked);
    // The list's itemClicked signal is emitted directly instead of clicking with the mouse; the
    // menu must forward it as the row index and the file name.
    Q_EMIT m->RecentList()->itemClicked(m->RecentList()->item(1));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
    QCOMPARE(clicked.first().at(1).toString(), QStringLiteral("b.qldb"));
  }

  // A mouse click on a ribbon button (large, small, on a scrolled tab) or
  // on a tab leaves the focus in the editor the user works in, so the
  // command finds it there.
  void ClickLeavesTheFocusWhereItWas_data()
  {
    // One column names what gets clicked, and each row below runs the next slot once.
    QTest::addColumn<QString>("target");
    QTest::newRow("large button") << "large";
    QTest::newRow("small button") << "small";
    QTest::newRow("tab") << "tab";
  }
  void ClickLeavesTheFocusWhereItWas()
  {
    QFETCH(QString, target);
    TRibbonWindow w;
    QAction paste(QStringLiteral("Einfügen"), &w);
    QAction bold(QStringLiteral("Fett"), &w);
    TRibbonGroup *g = w.Ribbon()->AddTab(QStringLiteral("Start"))->AddGroup(QStringLiteral("Zwischenablage"));
    QToolButton *large = g->AddLargeButton(&paste);
    QToolButton *small = g->AddSmallButton(&bold);
    w.Ribbon()->AddTab(QStringLiteral("Extras"));
    auto *edit = new QLineEdit;
    w.SetClientWidget(edit);
    QWidget *seen = nullptr;
    // Both lambdas record ClientFocusWidget at the moment the action runs, which is what a command
    // would see.
    connect(&paste, &QAction::triggered, this, [&] { seen = w.ClientFocusWidget(); });
    connect(&bold, &QAction::triggered, this, [&] { seen = w.ClientFocusWidget(); });
    w.show();
    // The window is made active before the checks, because a widget inside an inactive window does
    // not become the application's focus widget.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    if (target == QLatin1String("tab")) {
      QTabBar *bar = w.Ribbon()->TabBar();
      // Tab index 1 is "Extras", the second tab added.
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
      QCOMPARE(w.Ribbon()->ActiveTab()->Caption(), QStringLiteral("Extras"));
    } else {
      QToolButton *b = target == QLatin1String("large") ? large : small;
      QTest::mouseClick(b, Qt::LeftButton);
      // A tab click triggers no action, so seen stays null; that is why it is compared only in the
      // button rows.
      QCOMPARE(seen, edit);
    }
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(w.ClientFocusWidget(), edit);
  }

  // A cell being edited when a ribbon button is clicked gets its value
  // before the command runs, as when the focus left it; the grid keeps the
  // focus.
  void ClickEndsACellEdit()
  {
    TRibbonWindow w;
    QAction save(QStringLiteral("Speichern"), &w);
    QToolButton *button =
        w.Ribbon()->AddTab(QStringLiteral("Start"))->AddGroup(QStringLiteral("Datei"))->AddLargeButton(&save);
    auto *grid = new QTableWidget(2, 2);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Büro")));
    w.SetClientWidget(grid);
    QString seen;
    connect(&save, &QAction::triggered, this, [&] { seen = grid->item(0, 0)->text(); });
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    // F2 opens the cell editor, which takes the focus; the editor is expected to be a QLineEdit.
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Selecting all first makes the typed text replace "Büro" instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Empfang"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The lambda read the item while the action ran, so "Empfang" here shows the edit was
    // committed before the command.
    QCOMPARE(seen, QStringLiteral("Empfang"));
    QCOMPARE(QApplication::focusWidget(), grid);
  }

  // The keyboard still reaches the ribbon: Tab gets to the tab bar, whose
  // arrow keys switch tabs, and to the buttons, which Space runs; a
  // command run so still finds the editor the user came from.
  void KeyboardReachesTheRibbon()
  {
    TRibbonWindow w;
    QAction paste(QStringLiteral("Einfügen"), &w);
    QToolButton *button =
        w.Ribbon()->AddTab(QStringLiteral("Start"))->AddGroup(QStringLiteral("Zwischenablage"))->AddLargeButton(&paste);
    w.Ribbon()->AddTab(QStringLiteral("Extras"));
    auto *edit = new QLineEdit;
    w.SetClientWidget(edit);
    QWidget *seen = nullptr;
    connect(&paste, &QAction::triggered, this, [&] { seen = w.ClientFocusWidget(); });
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTabBar *bar = w.Ribbon()->TabBar();
    // No tab order is assumed: Tab is pressed up to 20 times, and the compare below fails if the
    // bar is never reached.
    for (int i = 0; i < 20 && QApplication::focusWidget() != bar; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bar);
    // Right switches to the second tab and Left switches back, so the button on "Start" is on
    // screen for the next steps.
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(w.Ribbon()->ActiveTab()->Caption(), QStringLiteral("Extras"));
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(w.Ribbon()->ActiveTab()->Caption(), QStringLiteral("Start"));
    for (int i = 0; i < 20 && QApplication::focusWidget() != button; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    // Space on the focused tool button clicks it. The action must still see the line edit as the
    // client focus, although keyboard focus is on the button.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(seen, edit);
    QCOMPARE(w.ClientFocusWidget(), edit);
  }

  void QuickAccessAndStatus()
  {
    TRibbonWindow w;
    QAction undo(QStringLiteral("Rückgängig"), &w);
    w.Ribbon()->AddQuickAccess(&undo);
    QVERIFY(w.Ribbon()->QuickAccessBar()->actions().contains(&undo));
    QVERIFY(w.StatusBar());
    w.Ribbon()->SetColorSchemeName(QStringLiteral("Nacht"));
    // The name given to SetColorSchemeName can be read back as the "colorScheme" property.
    QCOMPARE(w.Ribbon()->property("colorScheme").toString(), QStringLiteral("Nacht"));
  }

  void TaskDialogResults_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    // Each row pairs what ends the dialog with the value Execute returns: 101 and 100 are the ids
    // given to AddButton, and both Escape and closing return 2.
    QTest::newRow("custom button") << "Weiter" << 101;
    QTest::newRow("command link") << "Neu anlegen" << 100;
    QTest::newRow("escape") << "Escape" << 2;
    QTest::newRow("close box") << "Close" << 2;
  }
  void TaskDialogResults()
  {
    QFETCH(QString, action);
    QFETCH(int, result);
    TTaskDialog d;
    d.SetTitle(QStringLiteral("Titel"));
    d.SetContent(QStringLiteral("Inhalt"));
    d.AddButton(QStringLiteral("Neu anlegen"), 100, true);
    d.AddButton(QStringLiteral("Weiter"), 101);
    // A zero-delay timer runs only once Execute has entered its event loop, so the key, the close
    // or the click reaches a dialog that is already showing.
    QTimer::singleShot(0, &d, [&] {
      if (action == QLatin1String("Escape"))
        QTest::keyClick(&d, Qt::Key_Escape);
      else if (action == QLatin1String("Close"))
        d.close();
      else
        for (QAbstractButton *b : d.Buttons())
          if (b->text() == action)
            b->click();
    });
    // Execute blocks until the timer's action ends the dialog, then returns that action's code.
    QCOMPARE(d.Execute(), result);
    QVERIFY(!d.HelpRequested());
  }
};

// Registers the class under the name Ribbon; the moc include below supplies the Q_OBJECT code for
// this class.
TRALO_TEST(Ribbon)
#include "tst_Ribbon.moc"
