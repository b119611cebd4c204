/*
 * Builds and manages the single start-up splash: a frameless, stay-on-top widget showing a painted
 * picture under two right-aligned white text labels. The instance lives in a function-local static
 * unique_ptr. ShowSplash replaces it and processes events so it paints; HideSplash closes and
 * frees it. The label positions use the constants that also end the rule drawn by Picture, and the
 * image label is lowered beneath the texts.
 */
#include "ubfwSplash.h"

#include "framework/ubfwApplication.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// Where the texts end: right edge and the tops of both lines.
constexpr int kTextRight = 369;
constexpr int kNameTop = 187;
constexpr int kVersionTop = 207;

std::unique_ptr<TbfwSplash> &Instance()
{
  // Created on first use and destroyed at exit; Current() stays null until ShowSplash fills it.
  static std::unique_ptr<TbfwSplash> instance;
  return instance;
}

QLabel *TextLabel(QWidget *AParent, const QString &AName, const QString &AText, int APointSize, int ATop)
{
  auto *L = new QLabel(AParent);
  L->setObjectName(AName);
  L->setAttribute(Qt::WA_TranslucentBackground);
  QFont F(QStringLiteral("Arial"));
  F.setPointSize(APointSize);
  L->setFont(F);
  QPalette P = L->palette();
  P.setColor(QPalette::WindowText, Qt::white);
  L->setPalette(P);
  L->setText(AText);
  L->adjustSize();
  // Right-aligned: adjustSize fixes the width first, so a 100-pixel text starts at x 269 and ends
  // at kTextRight 369.
  L->move(kTextRight - L->width(), ATop);
  return L;
}

} // namespace

TbfwSplash::TbfwSplash(const QString &AAlternativeCaption)
{
  FForm = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  FForm->setObjectName(QStringLiteral("bfwSplash"));
  FForm->setAttribute(Qt::WA_ShowWithoutActivating);
  FImage = new QLabel(FForm.get());
  FImage->setObjectName(QStringLiteral("imgSplash"));
  FImage->resize(100, 100);

  const TbfwApplicationInfo &Info = bfwApplication().Info();
  const bool HasVersion = !Info.Version.Version.isEmpty();
  QString Name = AAlternativeCaption;
  if (Name.isEmpty())
    Name = HasVersion ? Info.Name : QStringLiteral("Tralo Software");
  const QString Version =
      HasVersion ? QApplication::translate("TbfwSplash", "Version") + QLatin1Char(' ') +
                       QString::number(Info.Version.Major) + QLatin1Char('.') + QString::number(Info.Version.Minor)
                 : QString();
  laName = TextLabel(FForm.get(), QStringLiteral("laName"), Name, 13, kNameTop);
  laVersion = TextLabel(FForm.get(), QStringLiteral("laVersion"), Version, 7, kVersionTop);

  const QPixmap Pm = Picture();
  FImage->setPixmap(Pm);
  FImage->resize(Pm.size());
  // The image label was created before the texts, so lower is needed to keep it behind both
  // labels.
  FImage->lower();
  FForm->setFixedSize(Pm.size());
  // Centred on the primary screen's available area: for a 400 x 250 form, rect().center() is (199,
  // 124), so an area centre of (960, 520) moves it to (761, 396). Without a primary screen, the
  // position is left alone.
  if (const QScreen *Screen = QGuiApplication::primaryScreen())
    FForm->move(Screen->availableGeometry().center() - FForm->rect().center());
}

TbfwSplash::~TbfwSplash() = default;

void TbfwSplash::ShowSplash(const QString &AAlternativeCaption)
{
  // The new one is made before the old one goes, as a name may come from
  // a language just loaded.
  auto Splash = std::unique_ptr<TbfwSplash>(new TbfwSplash(AAlternativeCaption));
  Instance() = std::move(Splash);
  Instance()->FForm->show();
  // Painted before the main window takes its time to build.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TbfwSplash::HideSplash()
{
  if (!Instance())
    return;
  Instance()->FForm->close();
  Instance().reset();
}

TbfwSplash *TbfwSplash::Current() { return Instance().get(); }

QPixmap TbfwSplash::Picture()
{
  const QSize Size(400, 250);
  QPixmap Pm(Size);
  QPainter P(&Pm);
  P.setRenderHint(QPainter::Antialiasing);

  QLinearGradient Back(0, 0, Size.width(), Size.height());
  Back.setColorAt(0.0, QColor(0x16, 0x4a, 0x7a));
  Back.setColorAt(1.0, QColor(0x0a, 0x1f, 0x38));
  P.fillRect(QRect(QPoint(0, 0), Size), Back);

  // Soft sweeps across the picture, like a wiped floor.
  for (int I = 0; I < 3; ++I) {
    QPainterPath Sweep;
    // Three bands at Y 70, 104 and 138, each a closed shape between two cubic curves, with alpha
    // 14, 20 and 26, so each lower band is a little stronger.
    const qreal Y = 70 + I * 34;
    Sweep.moveTo(-20, Y + 40);
    Sweep.cubicTo(120, Y - 30, 260, Y + 50, 430, Y - 10);
    Sweep.lineTo(430, Y + 6);
    Sweep.cubicTo(260, Y + 66, 120, Y - 14, -20, Y + 56);
    Sweep.closeSubpath();
    P.fillPath(Sweep, QColor(255, 255, 255, 14 + I * 6));
  }

  // The mark: a rounded tile with a "T" and a sparkle.
  const QRectF Tile(32, 32, 76, 76);
  QLinearGradient TileFill(Tile.topLeft(), Tile.bottomRight());
  TileFill.setColorAt(0.0, QColor(0x4f, 0xc3, 0xf7));
  TileFill.setColorAt(1.0, QColor(0x00, 0x83, 0x8f));
  P.setPen(Qt::NoPen);
  P.setBrush(TileFill);
  P.drawRoundedRect(Tile, 16, 16);
  P.setBrush(Qt::white);
  // The T in white: a 40 x 10 bar inset 18 pixels from the tile's top left, and a 10 x 42 stem
  // centred on the tile.
  P.drawRoundedRect(QRectF(Tile.left() + 18, Tile.top() + 18, 40, 10), 3, 3);
  P.drawRoundedRect(QRectF(Tile.center().x() - 5, Tile.top() + 18, 10, 42), 3, 3);
  QPainterPath Star;
  // A four-pointed sparkle: quadratic curves bent toward centre C join the points 9 pixels up,
  // right, down and left, pinching the sides inward.
  const QPointF C(Tile.right() - 14, Tile.bottom() - 16);
  Star.moveTo(C + QPointF(0, -9));
  Star.quadTo(C, C + QPointF(9, 0));
  Star.quadTo(C, C + QPointF(0, 9));
  Star.quadTo(C, C + QPointF(-9, 0));
  Star.quadTo(C, C + QPointF(0, -9));
  P.fillPath(Star, Qt::white);

  // A fine rule above the texts.
  P.setPen(QPen(QColor(255, 255, 255, 110), 1));
  // The half-pixel y keeps the 1-pixel line on one pixel row under antialiasing. It ends at
  // kTextRight, lining up with the texts' right edge.
  P.drawLine(QPointF(190, 178.5), QPointF(kTextRight, 178.5));
  P.end();
  return Pm;
}
