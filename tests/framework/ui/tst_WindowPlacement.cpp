/*
 * Qt tests for saving and restoring window placement through the registry wrapper. A saved
 * geometry and its extra text come back after the window is moved. Off-screen and minimised
 * placements are corrected on restore. A maximised window saves its state but keeps the stored
 * normal bounds. Holding Shift alone skips the restore.
 */
#include "TraloTest.h"

#include "framework/ui/uSimpleRegWindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace {
const QString kPath = QStringLiteral("\\Software\\Tralo Software AG\\Tralo Calculation\\4.0");
}

class WindowPlacement : public QObject
{
  Q_OBJECT

private Q_SLOTS:
  void SaveMoveRestore()
  {
    TSimpleRegistry reg(HKEY_CURRENT_USER, kPath);
    // With this prefix the value is stored under "fd_" plus the window's object name, which the
    // ValueExists check below relies on.
    reg.SetSaveWindowPrefix(QStringLiteral("fd_"));
    QMainWindow w;
    w.setObjectName(QStringLiteral("frmPlacement"));
    w.setGeometry(40, 50, 640, 480);
    // An empty name makes SaveWindow use the object name, and the last argument is extra text that
    // RestoreWindow later returns.
    SaveWindow(reg, &w, {}, QStringLiteral("spalten=3"));
    QVERIFY(reg.ValueExists(QStringLiteral("fd_frmPlacement")));

    // The window is moved and resized first, so the comparisons prove that the restore actually
    // reapplied 40,50 and 640x480.
    w.move(300, 300);
    w.resize(200, 200);
    QCOMPARE(RestoreWindow(reg, &w), QStringLiteral("spalten=3"));
    QCOMPARE(w.pos(), QPoint(40, 50));
    QCOMPARE(w.size(), QSize(640, 480));
  }

  void OffScreenAndStates()
  {
    TSimpleRegistry reg(HKEY_CURRENT_USER, kPath);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    TWindowPlacement p;
    // The stored position lies beyond the primary screen's bottom-right corner, so the restore is
    // expected to place the window at 100,100 while keeping the stored 500x400 size.
    p.Left = screen.width() + 3080;
    p.Top = screen.height() + 1;
    p.Width = 500;
    p.Height = 400;
    // A minimised state is stored on purpose: the restored window must not come up minimised.
    p.State = wsMinimized;
    reg.WriteWindowPlacement(QStringLiteral("frmFar"), p, {});
    QMainWindow w;
    RestoreWindow(reg, &w, QStringLiteral("frmFar"));
    QCOMPARE(w.pos(), QPoint(100, 100));
    QCOMPARE(w.size(), QSize(500, 400));
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));

    // A dialog with a fixed size keeps its own size.
    QDialog d;
    d.setFixedSize(321, 123);
    RestoreWindow(reg, &d, QStringLiteral("frmFar"));
    QCOMPARE(d.size(), QSize(321, 123));

    // The same far-off placement, saved as maximised, must come back maximised.
    p.State = wsMaximized;
    reg.WriteWindowPlacement(QStringLiteral("frmMax"), p, {});
    QMainWindow m;
    RestoreWindow(reg, &m, QStringLiteral("frmMax"));
    QVERIFY(m.windowState() & Qt::WindowMaximized);
  }

  void MaximisedKeepsNormalBounds()
  {
    TSimpleRegistry reg(HKEY_CURRENT_USER, kPath);
    TWindowPlacement p;
    p.Left = 11;
    p.Top = 22;
    p.Width = 333;
    p.Height = 444;
    // These are the normal bounds: saving the maximised window must write the maximised state, yet
    // leave Left 11 and Width 333 as they were.
    reg.WriteWindowPlacement(QStringLiteral("frmKeep"), p, {});
    QMainWindow w;
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SaveWindow(reg, &w, QStringLiteral("frmKeep"));
    TWindowPlacement back;
    QVERIFY(reg.ReadWindowPlacement(QStringLiteral("frmKeep"), back));
    QCOMPARE(int(back.State), int(wsMaximized));
    QCOMPARE(back.Left, 11);
    QCOMPARE(back.Width, 333);
  }

  void ShiftSkipsRestore_data()
  {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("restored");
    QTest::newRow("none") << int(Qt::NoModifier) << true;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
    // Shift together with Ctrl still restores, so only Shift on its own skips the restore.
    QTest::newRow("shift and ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << true;
  }

  void ShiftSkipsRestore()
  {
    QFETCH(int, modifiers);
    QFETCH(bool, restored);
    TSimpleRegistry reg(HKEY_CURRENT_USER, kPath);
    TWindowPlacement p;
    p.Left = 70;
    p.Top = 80;
    p.Width = 300;
    p.Height = 200;
    reg.WriteWindowPlacement(QStringLiteral("frmShift"), p, {});
    QMainWindow w;
    w.setGeometry(10, 10, 100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const Qt::KeyboardModifiers mods(modifiers);
    // Shift is held only while RestoreWindow runs and is released afterwards, so later rows start
    // without it.
    if (mods & Qt::ShiftModifier)
      QTest::keyPress(&w, Qt::Key_Shift, mods);
    RestoreWindow(reg, &w, QStringLiteral("frmShift"));
    if (mods & Qt::ShiftModifier)
      QTest::keyRelease(&w, Qt::Key_Shift, Qt::NoModifier);
    // 300x200 is the stored size, while a window whose restore was skipped keeps its 100x100.
    QCOMPARE(w.size() == QSize(300, 200), restored);
  }
};

TRALO_TEST(WindowPlacement)
#include "tst_WindowPlacement.moc"
