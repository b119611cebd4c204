/*
 * Stores a widget's position, size and window state in TSimpleRegistry under a key, and puts them
 * back. SaveWindow writes the current bounds; for a maximised window it keeps the normal bounds
 * already stored, or takes normalGeometry when none are stored. RestoreWindow reads the data text
 * first, then moves, resizes and maximises the form from the stored placement.
 */
#include "uSimpleRegWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// With no key given, forms need distinct object names or they share one entry.
QString PlacementKey(QWidget *AForm, const QString &AKey)
{
  return AKey.isEmpty() ? AForm->objectName() : AKey;
}

// A fixed-size dialog hint, or equal minimum and maximum sizes, means the stored size is not
// applied.
bool IsSizeable(const QWidget *AForm)
{
  if (AForm->windowFlags() & Qt::MSWindowsFixedSizeDialogHint)
    return false;
  return AForm->minimumSize() != AForm->maximumSize();
}

} // namespace

void SaveWindow(TSimpleRegistry &AReg, QWidget *AForm, const QString &AKey, const QString &ASpecialData)
{
  if (!AForm)
    return;
  const QString key = PlacementKey(AForm, AKey);
  TWindowPlacement p;
  if (AForm->isMaximized()) {
    if (!AReg.ReadWindowPlacement(key, p)) {
      const QRect normal = AForm->normalGeometry();
      p.Left = normal.x();
      p.Top = normal.y();
      p.Width = normal.width();
      p.Height = normal.height();
    }
    p.State = wsMaximized;
  } else {
    p.Left = AForm->x();
    p.Top = AForm->y();
    p.Width = AForm->width();
    p.Height = AForm->height();
    p.State = AForm->isMinimized() ? wsMinimized : wsNormal;
  }
  AReg.WriteWindowPlacement(key, p, ASpecialData);
}

QString RestoreWindow(TSimpleRegistry &AReg, QWidget *AForm, const QString &AKey)
{
  if (!AForm)
    return {};
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  if ((mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier))
    return {};
  const QString key = PlacementKey(AForm, AKey);
  // Read before the placement so the data text is returned even when no placement exists.
  const QString data = AReg.ReadWindowData(key);
  TWindowPlacement p;
  if (!AReg.ReadWindowPlacement(key, p))
    return data;

  QScreen *screen = AForm->screen() ? AForm->screen() : QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
  // Only positions past the right or bottom edge are reset: on a 1920 wide screen Left 2500
  // becomes 100; negative values pass unchanged.
  const int left = p.Left > screenSize.width() ? 100 : p.Left;
  const int top = p.Top > screenSize.height() ? 100 : p.Top;
  AForm->move(left, top);
  if (IsSizeable(AForm) && p.Width > 0 && p.Height > 0)
    AForm->resize(p.Width, p.Height);
  // The minimised state is never restored; other state flags such as full screen stay as they are.
  Qt::WindowStates states = AForm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (p.State == wsMaximized)
    states |= Qt::WindowMaximized;
  AForm->setWindowState(states);
  return data;
}
