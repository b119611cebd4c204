/*
 * Draws the shared 16 x 16 images with QPainter on demand and keeps each result in a
 * function-local cache keyed by its number, so each number is painted at most once per process;
 * numbers with no drawing are cached too, as null icons.
 */
#include "wdgSmallImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A sheet with a folded corner.
void Sheet(QPainter &P)
{
  // Coordinates sit on half pixels so the one-pixel antialiased pen falls on pixel centres and the
  // outline stays sharp; the two lines after the path draw the fold at the top right.
  QPainterPath path;
  path.moveTo(3.5, 1.5);
  path.lineTo(10.5, 1.5);
  path.lineTo(13.5, 4.5);
  path.lineTo(13.5, 14.5);
  path.lineTo(3.5, 14.5);
  path.closeSubpath();
  P.setPen(QColor(90, 90, 90));
  P.setBrush(Qt::white);
  P.drawPath(path);
  P.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
  P.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

QPixmap Draw(int AIndex)
{
  // Filled transparent before painting, since a new QPixmap's contents are undefined; only the
  // drawn strokes and fills end up opaque.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (AIndex) {
  case 1: // folder
    p.setPen(QColor(160, 120, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    break;
  case 2: // a document going out
    Sheet(p);
    p.setPen(QPen(QColor(30, 120, 50), 1.6));
    p.drawLine(QPointF(6, 9.5), QPointF(15, 9.5));
    p.drawLine(QPointF(12, 6.5), QPointF(15, 9.5));
    p.drawLine(QPointF(12, 12.5), QPointF(15, 9.5));
    break;
  case 25: // a letter
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(250, 245, 225));
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    break;
  case 90: // new, empty document
    Sheet(p);
    p.setPen(QColor(230, 170, 0));
    p.drawLine(1, 12, 5, 12);
    p.drawLine(3, 10, 3, 14);
    break;
  case 91: // text document
    Sheet(p);
    p.setPen(QColor(40, 80, 160));
    // Four text lines, at y = 6, 8, 10 and 12.
    for (int y = 6; y <= 12; y += 2)
      p.drawLine(5, y, 12, y);
    break;
  case 112: // table document
    Sheet(p);
    p.setPen(QColor(30, 130, 60));
    p.drawRect(QRectF(5.5, 6.5, 6, 6));
    p.drawLine(QPointF(8.5, 6.5), QPointF(8.5, 12.5));
    p.drawLine(QPointF(5.5, 9.5), QPointF(11.5, 9.5));
    break;
  case 149: // report
    Sheet(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 40));
    p.drawRect(QRectF(5, 10, 2, 3));
    p.setBrush(QColor(40, 110, 190));
    p.drawRect(QRectF(8, 7, 2, 6));
    p.setBrush(QColor(60, 160, 70));
    p.drawRect(QRectF(11, 9, 1.5, 4));
    break;
  case 163: // holds entries (a tab with content): a green dot with a tick
    p.setPen(QColor(30, 120, 50));
    p.setBrush(QColor(70, 180, 90));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(5, 8.5), QPointF(7, 10.5));
    p.drawLine(QPointF(7, 10.5), QPointF(11, 5.5));
    break;
  // An unknown number gives a null pixmap, which wdgSmallImage turns into a null QIcon.
  default:
    return QPixmap();
  }
  return pm;
}

} // namespace

QIcon wdgSmallImage(int AIndex)
{
  // Filled lazily; a number once asked for is never drawn again, null results included, so a
  // repeated unknown number costs only the lookup.
  static QHash<int, QIcon> cache;
  auto it = cache.find(AIndex);
  if (it == cache.end()) {
    const QPixmap pm = Draw(AIndex);
    // A null QIcon is stored for a null pixmap, so isNull() on the returned icon tells the caller
    // the number has no image.
    it = cache.insert(AIndex, pm.isNull() ? QIcon() : QIcon(pm));
  }
  return *it;
}
