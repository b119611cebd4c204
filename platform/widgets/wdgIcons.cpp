/*
 * Draws each of the program's icons at request time with QPainter instead of loading images.
 * wdgIcon and wdgTileIcon wrap a drawing function in a TDrawnIconEngine, and QIcon calls that
 * engine's paint or pixmap at whatever size the widget asks for, so one description serves every
 * size. Paint picks the shapes for a TWdgIcon and shares the badge, page, text-line and letter
 * helpers among several kinds. All coordinates are fractions of the target rect's width. The
 * engine dims disabled icons and leaves the caller's painter as it found it.
 */
#include "platform/widgets/wdgIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// A filled circle inset by one pixel, with ASign centred in white bold. The outline is a darker
// shade of AFill, a 24th of the rect wide (about 0.67 px at 16 px). The font is 70 % of the rect's
// height and at least 6 px, so int(16 * 0.7) gives 11 px.
void DrawBadge(QPainter &p, const QRectF &r, const QColor &AFill, const QString &ASign)
{
  p.setPen(QPen(AFill.darker(130), r.width() / 24.0));
  p.setBrush(AFill);
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(qMax(6, int(r.height() * 0.7)));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, ASign);
}

// The sheet leaves 18 % of the width on each side and 6 % of the height at top and bottom. Its
// four lines sit at 1/5.5 to 4/5.5 of the sheet's height (about 18 % to 73 %), so a margin stays
// below the last one, and each line is inset by 15 % of the sheet's width.
void DrawPage(QPainter &p, const QRectF &r, const QColor &ALines)
{
  const QRectF page = r.adjusted(r.width() * 0.18, r.height() * 0.06, -r.width() * 0.18, -r.height() * 0.06);
  p.setPen(QPen(QColor(90, 90, 90), r.width() / 24.0));
  p.setBrush(Qt::white);
  p.drawRect(page);
  p.setPen(QPen(ALines, r.width() / 16.0));
  for (int i = 1; i <= 4; ++i) {
    const qreal y = page.top() + page.height() * i / 5.5;
    p.drawLine(QPointF(page.left() + page.width() * 0.15, y), QPointF(page.right() - page.width() * 0.15, y));
  }
}

// Text lines of a paragraph; AAlign 0 left, 1 centre, 2 right, 3 justified.
void DrawLines(QPainter &p, const QRectF &r, int AAlign, qreal AIndent = 0)
{
  // Four lines, 0.2 w apart and starting 0.2 w down, lie in a band 0.84 w wide after a 0.08 w
  // margin. AIndent, a fraction of w, moves the band right and shortens it by the same amount.
  // Justified lines fill the band; the others take their fraction from widths. For w = 16,
  // centred: the second line has full 13.44 and len 7.53, and starts 2.96 px into the band.
  const qreal w = r.width();
  p.setPen(QPen(QColor(50, 50, 60), qMax(1.0, w / 12.0), Qt::SolidLine, Qt::FlatCap));
  const qreal widths[4] = {0.84, 0.56, 0.76, 0.5};
  for (int i = 0; i < 4; ++i) {
    const qreal y = r.top() + w * (0.2 + 0.2 * i);
    const qreal left = r.left() + w * 0.08 + AIndent * w, full = w * 0.84 - AIndent * w;
    const qreal len = AAlign == 3 ? full : full * widths[i];
    const qreal x = AAlign == 1 ? left + (full - len) / 2 : AAlign == 2 ? left + full - len : left;
    p.drawLine(QPointF(x, y), QPointF(x + len, y));
  }
}

// The letter fills 80 % of the rect's height in the named serif family, or in Qt's fallback when
// that family is missing; ABold, AItalic and AUnderline choose the face and the decoration.
void DrawLetter(QPainter &p, const QRectF &r, const QString &ALetter, bool ABold, bool AItalic, bool AUnderline)
{
  QFont f = p.font();
  f.setFamily(QStringLiteral("DejaVu Serif"));
  f.setBold(ABold);
  f.setItalic(AItalic);
  f.setUnderline(AUnderline);
  f.setPixelSize(qMax(6, int(r.height() * 0.8)));
  p.setFont(f);
  p.setPen(QColor(30, 30, 40));
  p.drawText(r, Qt::AlignCenter, ALetter);
}

// Vertical offsets are mostly measured in the width too, so the shapes assume a square rect; only
// the spinner's step button scales by the height. Each case sets its own pens and brushes, which
// the engine's save and restore discard afterwards, and wiNone draws nothing.
void Paint(QPainter &p, TWdgIcon AIcon, const QRectF &r)
{
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = r.width();
  switch (AIcon) {
  case wiWarning: {
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top() + w * 0.06);
    tri.lineTo(r.right() - w * 0.04, r.bottom() - w * 0.08);
    tri.lineTo(r.left() + w * 0.04, r.bottom() - w * 0.08);
    tri.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 0), w / 24.0));
    p.setBrush(QColor(250, 200, 40));
    p.drawPath(tri);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(qMax(6, int(w * 0.6)));
    p.setFont(f);
    p.setPen(Qt::black);
    // The text rect is moved down by 15 % of the width so that the mark sits in the triangle's
    // lower, wider part.
    p.drawText(r.adjusted(0, w * 0.15, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
    break;
  }
  case wiError: DrawBadge(p, r, QColor(200, 40, 40), QStringLiteral("\u00d7")); break;
  case wiInformation:
  case wiInfo: DrawBadge(p, r, QColor(40, 100, 200), QStringLiteral("i")); break;
  case wiQuestion:
  case wiHelp: DrawBadge(p, r, QColor(40, 120, 160), QStringLiteral("?")); break;
  case wiClose: {
    p.setPen(QPen(QColor(180, 40, 40), w / 7.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft() + QPointF(w * 0.25, w * 0.25), r.bottomRight() - QPointF(w * 0.25, w * 0.25));
    p.drawLine(r.topRight() + QPointF(-w * 0.25, w * 0.25), r.bottomLeft() + QPointF(w * 0.25, -w * 0.25));
    break;
  }
  case wiSave: {
    const QRectF body = r.adjusted(w * 0.12, w * 0.12, -w * 0.12, -w * 0.12);
    p.setPen(QPen(QColor(30, 60, 120), w / 24.0));
    p.setBrush(QColor(60, 110, 190));
    p.drawRoundedRect(body, w * 0.06, w * 0.06);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(body.left() + body.width() * 0.2, body.top(), body.width() * 0.6, body.height() * 0.38));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(body.left() + body.width() * 0.25, body.bottom() - body.height() * 0.35, body.width() * 0.5,
                      body.height() * 0.35));
    break;
  }
  case wiOpen: {
    p.setPen(QPen(QColor(140, 100, 20), w / 24.0));
    p.setBrush(QColor(240, 190, 80));
    p.drawRect(r.adjusted(w * 0.08, w * 0.25, -w * 0.08, -w * 0.15));
    p.setBrush(QColor(250, 215, 120));
    QPainterPath flap;
    flap.moveTo(r.left() + w * 0.2, r.top() + w * 0.45);
    flap.lineTo(r.right() - w * 0.02, r.top() + w * 0.45);
    flap.lineTo(r.right() - w * 0.14, r.bottom() - w * 0.15);
    flap.lineTo(r.left() + w * 0.08, r.bottom() - w * 0.15);
    flap.closeSubpath();
    p.drawPath(flap);
    break;
  }
  case wiNew: DrawPage(p, r, QColor(120, 170, 90)); break;
  case wiPrint: {
    p.setPen(QPen(QColor(60, 60, 60), w / 24.0));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(w * 0.28, w * 0.08, -w * 0.28, -w * 0.5));
    p.setBrush(QColor(110, 110, 120));
    p.drawRoundedRect(r.adjusted(w * 0.08, w * 0.4, -w * 0.08, -w * 0.18), w * 0.05, w * 0.05);
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(w * 0.28, w * 0.65, -w * 0.28, -w * 0.05));
    break;
  }
  case wiOptions: {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(100, 100, 110));
    p.drawEllipse(r.center(), w * 0.36, w * 0.36);
    p.setBrush(Qt::white);
    p.drawEllipse(r.center(), w * 0.14, w * 0.14);
    p.setPen(QPen(QColor(100, 100, 110), w / 8.0));
    // There are eight teeth, one every 45 degrees. Each is a radial stroke from 0.3 w to 0.46 w,
    // drawn after translating to the centre and rotating; save and restore undo that transform
    // before the next tooth.
    for (int i = 0; i < 8; ++i) {
      p.save();
      p.translate(r.center());
      p.rotate(i * 45);
      p.drawLine(QPointF(0, w * 0.3), QPointF(0, w * 0.46));
      p.restore();
    }
    break;
  }
  case wiApplication: {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 120, 110));
    p.drawRoundedRect(r.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06), w * 0.18, w * 0.18);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(qMax(6, int(w * 0.62)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
    break;
  }
  case wiInfoControlGoto: {
    // An arrow pointing into a page: go to the record.
    p.setPen(QPen(QColor(90, 90, 90), w / 16.0));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(w * 0.45, w * 0.15, -w * 0.08, -w * 0.15));
    p.setPen(QPen(QColor(30, 90, 190), w / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(r.left() + w * 0.1, r.center().y()), QPointF(r.left() + w * 0.7, r.center().y()));
    p.drawLine(QPointF(r.left() + w * 0.5, r.center().y() - w * 0.2), QPointF(r.left() + w * 0.7, r.center().y()));
    p.drawLine(QPointF(r.left() + w * 0.5, r.center().y() + w * 0.2), QPointF(r.left() + w * 0.7, r.center().y()));
    break;
  }
  case wiEllipsis: {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int i = 0; i < 3; ++i)
      p.drawEllipse(QPointF(r.left() + w * (0.25 + 0.25 * i), r.top() + w * 0.7), w * 0.07, w * 0.07);
    break;
  }
  case wiSpinnerUpDown: {
    // Two small triangles; the step button is narrow, so they fill its width.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // half is 0.3 w on either side of the centre, so each triangle spans 60 % of the narrow width.
    // The tips sit 12 % of the height from the top and the bottom, and the bases sit at 40 %.
    const qreal cx = r.center().x(), half = w * 0.3;
    QPolygonF up{QPointF(cx, r.top() + r.height() * 0.12), QPointF(cx + half, r.top() + r.height() * 0.4),
                 QPointF(cx - half, r.top() + r.height() * 0.4)};
    QPolygonF down{QPointF(cx, r.bottom() - r.height() * 0.12), QPointF(cx + half, r.bottom() - r.height() * 0.4),
                   QPointF(cx - half, r.bottom() - r.height() * 0.4)};
    p.drawPolygon(up);
    p.drawPolygon(down);
    break;
  }
  case wiSpinnerRight: {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    QPolygonF right{QPointF(r.left() + w * 0.35, r.top() + w * 0.25), QPointF(r.left() + w * 0.7, r.center().y()),
                    QPointF(r.left() + w * 0.35, r.bottom() - w * 0.25)};
    p.drawPolygon(right);
    break;
  }
  case wiSpinnerSearch: {
    // A magnifier.
    p.setPen(QPen(QColor(60, 60, 60), w / 9.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QPointF(r.left() + w * 0.42, r.top() + w * 0.42), w * 0.24, w * 0.24);
    p.drawLine(QPointF(r.left() + w * 0.6, r.top() + w * 0.6), QPointF(r.right() - w * 0.14, r.bottom() - w * 0.14));
    break;
  }
  case wiAlignLeft: DrawLines(p, r, 0); break;
  case wiAlignCenter: DrawLines(p, r, 1); break;
  case wiAlignRight: DrawLines(p, r, 2); break;
  case wiAlignJustify: DrawLines(p, r, 3); break;
  case wiIndent:
  case wiOutdent: {
    // Justified lines indented by 38 % of the width leave the left part free for the arrow, which
    // spans 0.06 w to 0.34 w at half height; it points right for indent and left for outdent.
    DrawLines(p, r, 3, 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 190));
    const qreal y = r.top() + w * 0.5;
    QPolygonF arrow = AIcon == wiIndent
                          ? QPolygonF{QPointF(r.left() + w * 0.06, y - w * 0.18), QPointF(r.left() + w * 0.34, y),
                                      QPointF(r.left() + w * 0.06, y + w * 0.18)}
                          : QPolygonF{QPointF(r.left() + w * 0.34, y - w * 0.18), QPointF(r.left() + w * 0.06, y),
                                      QPointF(r.left() + w * 0.34, y + w * 0.18)};
    p.drawPolygon(arrow);
    break;
  }
  case wiBold: DrawLetter(p, r, QStringLiteral("F"), true, false, false); break;
  case wiItalic: DrawLetter(p, r, QStringLiteral("K"), false, true, false); break;
  case wiUnderline: DrawLetter(p, r, QStringLiteral("U"), false, false, true); break;
  case wiShowAll: DrawLetter(p, r, QStringLiteral("\u00b6"), false, false, false); break;
  case wiNone: break;
  }
}

// A tile in AFill with rounded corners and ALetter in white bold.
void DrawTile(QPainter &p, const QRectF &r, const QColor &AFill, const QString &ALetter)
{
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = r.width();
  p.setBrush(AFill);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(r.adjusted(w / 16, w / 16, -w / 16, -w / 16), w / 6, w / 6);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(qMax(6, int(r.height() * 5 / 8)));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, ALetter);
}

// Holds a function that draws into a rect, with the icon's kind, colour or letter captured in it.
// The engine stores no pixmaps, so each request paints afresh at the size asked for.
class TDrawnIconEngine : public QIconEngine
{
public:
  using TPainter = std::function<void(QPainter &, const QRectF &)>;
  explicit TDrawnIconEngine(TPainter APaint) : FPaint(std::move(APaint)) {}
  void paint(QPainter *APainter, const QRect &ARect, QIcon::Mode AMode, QIcon::State) override
  {
    // save and restore keep the opacity and the render hint, pen, brush and font set while drawing
    // from reaching the caller's painter.
    APainter->save();
    // Only the disabled mode changes the look, by drawing at 35 % opacity; every other mode and
    // both states draw the same.
    if (AMode == QIcon::Disabled)
      APainter->setOpacity(0.35);
    FPaint(*APainter, QRectF(ARect));
    APainter->restore();
  }
  QPixmap pixmap(const QSize &ASize, QIcon::Mode AMode, QIcon::State AState) override
  {
    // A new pixmap's contents are undefined, so it is cleared to transparent before paint draws
    // into the whole ASize.
    QPixmap pm(ASize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), ASize), AMode, AState);
    return pm;
  }
  // QIcon clones its engine when a shared icon is detached, and the copy gets the same drawing
  // function.
  QIconEngine *clone() const override { return new TDrawnIconEngine(FPaint); }

private:
  TPainter FPaint;
};

} // namespace

QIcon wdgIcon(TWdgIcon AIcon)
{
  // wiNone gives a null QIcon, which callers can test with isNull.
  if (AIcon == wiNone)
    return QIcon();
  return QIcon(new TDrawnIconEngine([AIcon](QPainter &p, const QRectF &r) { Paint(p, AIcon, r); }));
}

QPixmap wdgIconPixmap(TWdgIcon AIcon, int ASize) { return wdgIcon(AIcon).pixmap(ASize, ASize); }

// AFill and ALetter are captured by value, so the icon stays valid after the caller's objects are
// gone.
QIcon wdgTileIcon(const QColor &AFill, const QString &ALetter)
{
  return QIcon(new TDrawnIconEngine(
      [AFill, ALetter](QPainter &p, const QRectF &r) { DrawTile(p, r, AFill, ALetter); }));
}
