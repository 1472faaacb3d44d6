/*
 * Paints the toolbar pictures with QPainter from fixed coordinates and derives the disabled look
 * from a finished picture. ToolbarImage prepares a transparent canvas and a smoothed painter, then
 * Draw picks the shapes for the number given, either directly or through small helpers for motifs
 * that several pictures share. The helpers work on the painter handed to them and leave their pen
 * and brush set, so each shape sets what it needs before drawing, and later shapes cover earlier
 * ones. ToolbarImageDisabled takes a picture that ToolbarImage has returned and relies on its
 * pixel format.
 */
#include "app/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace lnv {

namespace {

const QColor kOutline(40, 50, 70);

// Traces a block arrow as one closed outline: a shaft 10 high, from y 11 to 21, and a head 24
// high, from y 4 to 28. The left arrow is the right one mirrored about x = 16, each x becoming 32
// - x (the tip at 29 goes to 3), so a change to one set of points needs the same change in the
// other.
void Arrow(QPainter& p, bool right, QColor c) {
  QPainterPath path;
  if (right) {
    path.moveTo(4, 11); path.lineTo(16, 11); path.lineTo(16, 4); path.lineTo(29, 16);
    path.lineTo(16, 28); path.lineTo(16, 21); path.lineTo(4, 21);
  } else {
    path.moveTo(28, 11); path.lineTo(16, 11); path.lineTo(16, 4); path.lineTo(3, 16);
    path.lineTo(16, 28); path.lineTo(16, 21); path.lineTo(28, 21);
  }
  path.closeSubpath();
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(c);
  p.drawPath(path);
}

// A curved arrow around the centre from `start` degrees sweeping `sweep`
// degrees (Qt's angles: counter-clockwise positive), with its head at the end.
void CurvedArrow(QPainter& p, double start, double sweep, QColor c) {
  // The arc's box is centred on (16, 16) with radius 10, the same centre and radius that the tip
  // below is worked out from.
  const QRectF r(6, 6, 20, 20);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c, 4, Qt::SolidLine, Qt::FlatCap));
  // drawArc counts in sixteenths of a degree, so a sweep of 90 is passed as 1440.
  p.drawArc(r, int(start * 16), int(sweep * 16));
  const double end = (start + sweep) * M_PI / 180.0;
  // The sine is subtracted because y grows downwards in the image while the angles run
  // counter-clockwise. With start 0 and sweep 90 the arc ends at 90 degrees, giving (16, 6), the
  // top of the circle.
  const QPointF tip(16 + 10 * std::cos(end), 16 - 10 * std::sin(end));
  // Tangent direction of travel at the end of the arc.
  const double dir = sweep > 0 ? end + M_PI / 2 : end - M_PI / 2;
  // The unit vector along the travel and, below, the one across it. For the arc that ends at the
  // top going counter-clockwise, t is (-1, 0), so the head's point lies at (10, 6) and its base
  // runs from (16, 0) to (16, 12).
  const QPointF t(std::cos(dir), -std::sin(dir));
  const QPointF n(-t.y(), t.x());
  QPolygonF head;
  head << tip + t * 6 << tip + n * 6 << tip - n * 6;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(head);
}

// A white card with a blue to green gradient set 2 units inside its edge, which leaves a pale
// border like that of a photograph.
void Picture(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(QColor(250, 250, 255));
  p.drawRect(r);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(120, 180, 240));
  g.setColorAt(1, QColor(70, 150, 90));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRect(r.adjusted(2, 2, -2, -2));
}

// The handle comes first because it starts at (19, 19), about 8.5 from the lens centre and so
// inside the radius of 9; the filled lens then hides that end. A sign of 0 leaves the lens empty,
// a negative one draws a minus, and a positive one adds the upright stroke that makes it a plus.
void Magnifier(QPainter& p, int sign) {
  p.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(19, 19), QPointF(28, 28));
  p.setPen(QPen(kOutline, 2));
  p.setBrush(QColor(210, 235, 255));
  p.drawEllipse(QPointF(13, 13), 9, 9);
  if (sign != 0) {
    p.setPen(QPen(QColor(20, 90, 170), 2.5));
    p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
    if (sign > 0) p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
  }
}

// Starts at the bottom point, goes up the left lobe to the notch at (16, 11) and back down the
// right one. The right half's control points mirror the left's about x = 16, and the path ends
// where it began.
void Heart(QPainter& p, QColor fill, QColor line) {
  QPainterPath h;
  h.moveTo(16, 28);
  h.cubicTo(2, 18, 2, 6, 10, 6);
  h.cubicTo(13, 6, 15, 8, 16, 11);
  h.cubicTo(17, 8, 19, 6, 22, 6);
  h.cubicTo(30, 6, 30, 18, 16, 28);
  p.setPen(QPen(line, 1.5));
  p.setBrush(fill);
  p.drawPath(h);
}

// The gradient's centre lies up and to the left of the disc's own centre (16, 16), so the disc
// looks like a lit ball.
void Circle(QPainter& p, QColor c) {
  QRadialGradient g(QPointF(12, 11), 16);
  g.setColorAt(0, c.lighter(150));
  g.setColorAt(1, c);
  p.setPen(QPen(kOutline, 1.2));
  p.setBrush(g);
  p.drawEllipse(QRectF(3, 3, 26, 26));
}

// Centres the text in the whole 32 by 32 picture, which is also where Circle has its centre. The
// size is in pixels, so the letter keeps its proportion to the disc whatever the screen's
// resolution.
void Letter(QPainter& p, const QString& s, QColor c, int px) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(px);
  f.setBold(true);
  p.setFont(f);
  p.setPen(c);
  p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, s);
}

// The case numbers are the picture numbers that callers pass, so renumbering a case changes which
// picture they get. A number without a case draws nothing.
void Draw(QPainter& p, int index) {
  switch (index) {
    case 0: {  // open folder
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(230, 180, 60));
      p.drawRect(QRectF(3, 8, 24, 18));
      p.drawRect(QRectF(3, 5, 10, 4));
      QPolygonF front;
      front << QPointF(7, 13) << QPointF(30, 13) << QPointF(26, 27) << QPointF(3, 27);
      p.setBrush(QColor(250, 215, 100));
      p.drawPolygon(front);
      break;
    }
    case 1: {  // options: a cog wheel
      QPainterPath cog;
      for (int i = 0; i < 8; ++i) {
        // Eight teeth, one every 45 degrees. Each is a box above the origin, turned first and then
        // moved to the centre of the picture.
        const double a = i * M_PI / 4;
        QTransform t;
        t.translate(16, 16);
        t.rotateRadians(a);
        cog.addPolygon(t.map(QPolygonF(QRectF(-3, -14, 6, 8))));
      }
      cog.addEllipse(QPointF(16, 16), 9.5, 9.5);
      // The teeth reach inwards to 6 from the centre, under the disc of radius 9.5. With the
      // default odd-even rule those overlaps would come out as holes.
      cog.setFillRule(Qt::WindingFill);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(110, 120, 140));
      p.drawPath(cog.simplified());
      p.setBrush(QColor(235, 235, 240));
      p.drawEllipse(QPointF(16, 16), 4, 4);
      break;
    }
    case 2: Arrow(p, false, QColor(60, 130, 220)); break;
    case 3: Arrow(p, true, QColor(60, 130, 220)); break;
    case 4: {  // exit: a door with an arrow out
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(150, 95, 50));
      p.drawRect(QRectF(5, 3, 14, 26));
      p.setBrush(QColor(240, 200, 80));
      p.drawEllipse(QPointF(16, 17), 1.5, 1.5);
      p.setPen(QPen(QColor(200, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 12), QPointF(28, 12));
      p.drawLine(QPointF(24, 7), QPointF(29, 12));
      p.drawLine(QPointF(24, 17), QPointF(29, 12));
      break;
    }
    case 5: Circle(p, QColor(40, 110, 210)); Letter(p, QStringLiteral("?"), Qt::white, 20); break;
    case 6: {  // content: an open book
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(250, 250, 240));
      p.drawRect(QRectF(3, 7, 13, 19));
      p.drawRect(QRectF(16, 7, 13, 19));
      p.setPen(QPen(QColor(120, 120, 150), 1));
      for (int y = 11; y < 24; y += 3) {
        p.drawLine(QPointF(5, y), QPointF(14, y));
        p.drawLine(QPointF(18, y), QPointF(27, y));
      }
      break;
    }
    case 7: Circle(p, QColor(40, 150, 90)); Letter(p, QStringLiteral("i"), Qt::white, 20); break;
    case 8:  // pause
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(60, 130, 220));
      p.drawRect(QRectF(8, 6, 6, 20));
      p.drawRect(QRectF(18, 6, 6, 20));
      break;
    case 9:  // stop
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(210, 50, 50));
      p.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
      break;
    case 10: {  // start
      QPolygonF tri;
      tri << QPointF(8, 4) << QPointF(28, 16) << QPointF(8, 28);
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(50, 170, 70));
      p.drawPolygon(tri);
      break;
    }
    case 11:
    case 12: {  // full screen / normal screen: a screen with corner marks
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(40, 60, 90));
      p.drawRect(QRectF(2, 5, 28, 20));
      p.setBrush(QColor(110, 90, 60));
      p.drawRect(QRectF(12, 25, 8, 4));
      p.setPen(QPen(QColor(255, 220, 90), 2));
      // The marks for 12 stand on a smaller frame: 20 by 12 shrinks to 12 by 8. There the upright
      // strokes of 4 just meet halfway down, so a larger inset would make them overlap.
      const double in = index == 11 ? 0 : 4;
      const QRectF r = QRectF(6, 9, 20, 12).adjusted(in, in / 2, -in, -in / 2);
      p.drawLine(r.topLeft(), r.topLeft() + QPointF(5, 0));
      p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, 4));
      p.drawLine(r.topRight(), r.topRight() + QPointF(-5, 0));
      p.drawLine(r.topRight(), r.topRight() + QPointF(0, 4));
      p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(5, 0));
      p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(0, -4));
      p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(-5, 0));
      p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(0, -4));
      break;
    }
    case 13: Magnifier(p, 0); break;
    case 14: {  // get language: two speech bubbles with letters
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(255, 240, 170));
      p.drawRoundedRect(QRectF(2, 3, 18, 14), 3, 3);
      p.setBrush(QColor(190, 225, 255));
      p.drawRoundedRect(QRectF(12, 14, 18, 14), 3, 3);
      QFont f(QStringLiteral("Liberation Sans"));
      f.setPixelSize(11);
      f.setBold(true);
      p.setFont(f);
      p.setPen(kOutline);
      p.drawText(QRectF(2, 3, 18, 14), Qt::AlignCenter, QStringLiteral("A"));
      p.drawText(QRectF(12, 14, 18, 14), Qt::AlignCenter, QStringLiteral("a"));
      break;
    }
    // The three turns differ in start and sweep alone, and all end at the top: a quarter
    // counter-clockwise, a quarter clockwise and a half counter-clockwise. The arrow is drawn
    // after the card, whose corners reach under the arc.
    case 15: Picture(p, QRectF(9, 9, 14, 14)); CurvedArrow(p, 0, 90, QColor(30, 120, 200)); break;
    case 16: Picture(p, QRectF(9, 9, 14, 14)); CurvedArrow(p, 180, -90, QColor(30, 120, 200)); break;
    case 17: Picture(p, QRectF(9, 9, 14, 14)); CurvedArrow(p, -90, 180, QColor(30, 120, 200)); break;
    case 18: Magnifier(p, 1); break;
    case 19: Magnifier(p, -1); break;
    case 20: {  // fit: a picture with arrows to its edges
      Picture(p, QRectF(3, 6, 26, 20));
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(QPointF(8, 16), QPointF(24, 16));
      p.drawLine(QPointF(8, 16), QPointF(12, 12));
      p.drawLine(QPointF(8, 16), QPointF(12, 20));
      p.drawLine(QPointF(24, 16), QPointF(20, 12));
      p.drawLine(QPointF(24, 16), QPointF(20, 20));
      break;
    }
    case 21: {  // email: an envelope
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(250, 250, 250));
      p.drawRect(QRectF(3, 8, 26, 17));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(3, 8), QPointF(16, 18));
      p.drawLine(QPointF(29, 8), QPointF(16, 18));
      break;
    }
    case 22: {  // web page: a globe
      Circle(p, QColor(60, 140, 220));
      p.setPen(QPen(QColor(230, 245, 255), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(10, 3, 12, 26));
      p.drawLine(QPointF(16, 3), QPointF(16, 29));
      p.drawLine(QPointF(3, 16), QPointF(29, 16));
      // At 7 above or below the centre the disc of radius 13 is about 10.9 wide on either side, so
      // these lines from 6 to 26 stay inside it.
      p.drawLine(QPointF(6, 9), QPointF(26, 9));
      p.drawLine(QPointF(6, 23), QPointF(26, 23));
      break;
    }
    case 23: Heart(p, QColor(220, 40, 60), QColor(120, 10, 30)); break;
    case 24: {  // compare: two bars side by side
      p.setPen(QPen(kOutline, 1.2));
      p.setBrush(QColor(60, 130, 220));
      p.drawRect(QRectF(6, 12, 8, 16));
      p.setBrush(QColor(240, 150, 40));
      p.drawRect(QRectF(18, 5, 8, 23));
      // Both bars end at y 28, and this line serves as the ground they stand on.
      p.drawLine(QPointF(3, 28.5), QPointF(29, 28.5));
      break;
    }
    case 25: Heart(p, QColor(255, 170, 185), QColor(220, 40, 60)); break;
    default: break;
  }
}

}  // namespace

QImage ToolbarImage(int index) {
  QImage img(ToolbarImageSize, ToolbarImageSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before anything is painted on it.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  Draw(p, index);
  p.end();
  // Painting is done in premultiplied form, but the result is handed out with plain colour values,
  // which ToolbarImageDisabled needs to change colour and alpha independently.
  return img.convertToFormat(QImage::Format_ARGB32);
}

// Expects 32-bit pixels with plain alpha, as ToolbarImage returns them. The copy shares its data
// with the argument until scanLine detaches it, so the caller's picture stays unchanged.
QImage ToolbarImageDisabled(const QImage& enabled) {
  QImage img = enabled;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      // Grey, lifted toward white so the item reads as unavailable.
      const int g = 128 + qGray(c) / 2;
      // Greys land between 128 and 255: the outline colour has a grey of 49 and becomes 152. Full
      // alpha drops from 255 to 191, while transparent pixels keep alpha 0 and the background
      // stays clear.
      row[x] = qRgba(g, g, g, qAlpha(c) * 3 / 4);
    }
  }
  return img;
}

}  // namespace lnv
