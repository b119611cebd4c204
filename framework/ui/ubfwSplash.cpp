#include "ubfwSplash.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <memory>

namespace {

std::unique_ptr<QSplashScreen> &Splash()
{
  static std::unique_ptr<QSplashScreen> splash;
  return splash;
}

QPixmap SplashPixmap(const QString &AName, const QString &AVersion)
{
  QPixmap pm(480, 260);
  pm.fill(QColor(0x1f, 0x4e, 0x79));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = QApplication::font();
  f.setPointSize(24);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(24, 60, 432, 60), Qt::AlignLeft | Qt::AlignVCenter, AName);
  f.setPointSize(10);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(24, 200, 432, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Version %1").arg(AVersion));
  return pm;
}

} // namespace

void ShowSplash(const QString &AName, const QString &AVersion)
{
  Splash() = std::make_unique<QSplashScreen>(SplashPixmap(AName, AVersion));
  Splash()->show();
  QApplication::processEvents();
}

void FinishSplash(QWidget *AMainWindow)
{
  if (!Splash())
    return;
  if (AMainWindow)
    Splash()->finish(AMainWindow);
  else
    Splash()->close();
}

void HideSplash()
{
  if (Splash())
    Splash()->hide();
}

void FreeSplash() { Splash().reset(); }
