// Draws the two pictures of the Options dialog's preview and the resource list that
// compiles them into the program: PHOTO_1 (185 x 209), a lighthouse at night, and PHOTO_2
// (228 x 228), a meadow at noon. One dark and one bright picture, so that every effect of
// the preview shows clearly. Run by the build: make-preview-photos <output folder>.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// A fixed sequence, so that every build draws the same stars and flowers.
class TSequence {
 public:
  double Next() {
    // The state wraps modulo 2^64, which unsigned arithmetic defines, so the sequence is the same
    // on every machine.
    fState = fState * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the upper 53 bits, as many as a double holds exactly, so the result lies in
    // [0, 1) and does not reach 1.
    return double(fState >> 11) / double(1ull << 53);
  }

 private:
  // Both pictures make a sequence of their own from this start, so a change to the draws in one
  // leaves the other as it was.
  unsigned long long fState = 20240611ull;
};

QImage Lighthouse() {
  const int w = 185, h = 209;
  // The pixels start out undefined. The sky fill down to the horizon and the sea fill below it
  // together cover the whole image.
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TSequence seq;
  const double horizon = 142;

  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, QColor(8, 14, 44));
  sky.setColorAt(0.7, QColor(32, 44, 96));
  sky.setColorAt(1, QColor(92, 78, 128));
  p.fillRect(QRectF(0, 0, w, horizon), sky);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 40; ++i) {
    // A star takes four numbers in a fixed order: x, y, radius, opacity. Another draw in between
    // would move everything that follows, the waves included. The height stays above 112, 30
    // pixels clear of the horizon.
    const double x = seq.Next() * w, y = seq.Next() * (horizon - 30);
    const double r = 0.4 + seq.Next() * 0.9;
    p.setBrush(QColor(255, 255, 230, 140 + int(seq.Next() * 115)));
    p.drawEllipse(QPointF(x, y), r, r);
  }
  // The moon with a darker bite taken out of it.
  QRadialGradient glow(QPointF(146, 34), 30);
  glow.setColorAt(0, QColor(255, 250, 210, 120));
  glow.setColorAt(1, QColor(255, 250, 210, 0));
  p.setBrush(glow);
  p.drawEllipse(QPointF(146, 34), 30, 30);
  p.setBrush(QColor(250, 244, 214));
  p.drawEllipse(QPointF(146, 34), 13, 13);
  // The bite has a sky colour and lies 6 right and 4 up of the moon's centre. It reaches past the
  // moon's edge, which leaves a crescent open to the upper right.
  p.setBrush(QColor(20, 28, 70));
  p.drawEllipse(QPointF(152, 30), 11, 11);

  // The beam, then the sea and the rock under the tower.
  QPainterPath beam;
  beam.moveTo(62, 60);
  beam.lineTo(0, 36);
  beam.lineTo(0, 78);
  beam.closeSubpath();
  // The gradient runs along the beam's axis, from the lamp to the middle of its far edge: 57 lies
  // halfway between 36 and 78. The beam thus fades to nothing at the border.
  QLinearGradient beamFill(62, 60, 0, 57);
  beamFill.setColorAt(0, QColor(255, 240, 170, 170));
  beamFill.setColorAt(1, QColor(255, 240, 170, 0));
  p.setBrush(beamFill);
  p.drawPath(beam);

  QLinearGradient sea(0, horizon, 0, h);
  sea.setColorAt(0, QColor(40, 52, 104));
  sea.setColorAt(1, QColor(6, 12, 36));
  p.fillRect(QRectF(0, horizon, w, h - horizon), sea);
  for (int i = 0; i < 26; ++i) {
    // Keeps the waves between y 146 and 207, inside the sea. To the right a wave may run past the
    // image, where it is cut off.
    const double y = horizon + 4 + seq.Next() * (h - horizon - 6);
    const double x = seq.Next() * w, len = 6 + seq.Next() * 18;
    p.setPen(QPen(QColor(120, 140, 200, 110), 1));
    p.drawLine(QPointF(x, y), QPointF(x + len, y));
  }
  // The moon's path on the water.
  for (int i = 0; i < 12; ++i) {
    // The streaks grow wider and fainter towards the viewer: the last, i = 11, lies at y 204.4, is
    // 17.3 wide to either side and has opacity 48.
    const double y = horizon + 3 + i * 5.4, half = 3 + i * 1.3;
    p.setPen(QPen(QColor(250, 240, 190, 180 - i * 12), 1.5));
    p.drawLine(QPointF(146 - half, y), QPointF(146 + half, y));
  }
  // The wave loops left a pen set; without this the rock and the tower would get an outline.
  p.setPen(Qt::NoPen);
  QPainterPath rock;
  rock.moveTo(10, h);
  rock.cubicTo(18, 150, 40, 138, 70, 134);
  rock.cubicTo(96, 132, 112, 150, 120, h);
  rock.closeSubpath();
  p.setBrush(QColor(26, 24, 30));
  p.drawPath(rock);

  // The tower: white and red bands, the lantern room and its light.
  QPainterPath tower;
  tower.moveTo(52, 136);
  tower.lineTo(57, 66);
  tower.lineTo(75, 66);
  tower.lineTo(80, 136);
  tower.closeSubpath();
  p.setBrush(QColor(236, 232, 224));
  p.drawPath(tower);
  // The clip trims the bands to the slanting sides of the tower. It must be undone before the
  // gallery, lantern and roof, which lie above the tower and would vanish.
  p.save();
  p.setClipPath(tower);
  p.setBrush(QColor(178, 36, 40));
  // Bands start at 80, 104 and 128; the last would end at 139, and the clip cuts it at the tower's
  // foot, 136.
  for (double y = 80; y < 136; y += 24) p.drawRect(QRectF(40, y, 60, 11));
  p.restore();
  p.setBrush(QColor(40, 40, 48));
  p.drawRect(QRectF(54, 62, 24, 5));
  QRadialGradient light(QPointF(66, 56), 20);
  light.setColorAt(0, QColor(255, 246, 190, 255));
  light.setColorAt(0.35, QColor(255, 220, 120, 160));
  light.setColorAt(1, QColor(255, 220, 120, 0));
  p.setBrush(light);
  p.drawEllipse(QPointF(66, 56), 20, 20);
  p.setBrush(QColor(255, 248, 200));
  p.drawRect(QRectF(59, 50, 14, 12));
  QPainterPath roof;
  roof.moveTo(56, 50);
  roof.lineTo(66, 40);
  roof.lineTo(76, 50);
  roof.closeSubpath();
  p.setBrush(QColor(60, 40, 44));
  p.drawPath(roof);
  // Closes the painter before the image is returned, so that none is still at work on it.
  p.end();
  return img;
}

QImage Meadow() {
  const int w = 228, h = 228;
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TSequence seq;

  QLinearGradient sky(0, 0, 0, 140);
  sky.setColorAt(0, QColor(60, 140, 230));
  sky.setColorAt(1, QColor(190, 226, 250));
  // The gradient ends at 140 and its last colour goes on below, so this one fill gives every pixel
  // a value.
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  QRadialGradient sun(QPointF(176, 46), 40);
  sun.setColorAt(0, QColor(255, 250, 200));
  sun.setColorAt(0.45, QColor(255, 222, 90));
  sun.setColorAt(1, QColor(255, 222, 90, 0));
  p.setBrush(sun);
  p.drawEllipse(QPointF(176, 46), 40, 40);
  // Clouds of overlapping round puffs.
  p.setBrush(QColor(255, 255, 255, 230));
  // The five puffs of a cloud go from 18 left to 18 right of its centre, the second and fourth 6
  // higher.
  for (const QPointF& c : {QPointF(50, 40), QPointF(112, 66)})
    for (int i = 0; i < 5; ++i) p.drawEllipse(c + QPointF(i * 9 - 18, (i % 2) * -6), 12 + (i % 3) * 3, 10 + (i % 2) * 3);

  // Two hills, the far one bluish.
  QPainterPath far;
  far.moveTo(0, 130);
  far.cubicTo(60, 92, 120, 104, 228, 120);
  far.lineTo(228, h);
  far.lineTo(0, h);
  far.closeSubpath();
  p.setBrush(QColor(104, 160, 120));
  p.drawPath(far);
  QPainterPath nearHill;
  nearHill.moveTo(0, 160);
  nearHill.cubicTo(80, 130, 150, 136, 228, 150);
  nearHill.lineTo(228, h);
  nearHill.lineTo(0, h);
  nearHill.closeSubpath();
  QLinearGradient grass(0, 130, 0, h);
  grass.setColorAt(0, QColor(110, 190, 70));
  grass.setColorAt(1, QColor(40, 120, 40));
  p.setBrush(grass);
  p.drawPath(nearHill);

  // A tree on the far hill.
  p.setBrush(QColor(96, 64, 40));
  // The trunk ends at y 118, below the ridge at about 110 here, so the tree stands in the hill and
  // not on air.
  p.drawRect(QRectF(40, 96, 6, 22));
  p.setBrush(QColor(46, 120, 56));
  p.drawEllipse(QPointF(43, 88), 17, 15);
  p.drawEllipse(QPointF(33, 96), 11, 9);
  p.drawEllipse(QPointF(53, 96), 11, 9);

  // Flowers, larger towards the front.
  const QColor petals[] = {QColor(236, 60, 80), QColor(250, 210, 50), QColor(250, 250, 250), QColor(170, 90, 220)};
  for (int i = 0; i < 46; ++i) {
    const double y = 150 + seq.Next() * 74, x = seq.Next() * w;
    // The radius grows with y from 1.5 at 150 to 5 at 224; halfway, at 187, it is 3.25.
    const double r = 1.5 + (y - 150) / 74 * 3.5;
    p.setPen(QPen(QColor(40, 110, 40), 1));
    // The stem starts at the flower's centre and is drawn first, so the petals cover its upper
    // end.
    p.drawLine(QPointF(x, y), QPointF(x, y + r * 2));
    p.setPen(Qt::NoPen);
    p.setBrush(petals[i % 4]);
    for (int k = 0; k < 5; ++k) {
      // Five petals, 72 degrees apart, with centres at distance r.
      const double a = k * 2 * 3.14159265358979 / 5;
      p.drawEllipse(QPointF(x + std::cos(a) * r, y + std::sin(a) * r), r * 0.8, r * 0.8);
    }
    p.setBrush(QColor(255, 190, 40));
    p.drawEllipse(QPointF(x, y), r * 0.6, r * 0.6);
  }
  p.end();
  return img;
}

bool Save(const QImage& img, const QString& path) {
  // 24 bits a pixel, as bitmap resources are.
  return img.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

}  // namespace

// Exits with 2 for a wrong call and 1 when a folder or file cannot be made, so that the build
// stops.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-preview-photos <output folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // A folder that exists already counts as success, so a repeated build passes.
  if (!QDir().mkpath(out)) return 1;
  const QDir dir(out);
  if (!Save(Lighthouse(), dir.filePath("PHOTO_1.bmp")) || !Save(Meadow(), dir.filePath("PHOTO_2.bmp"))) return 1;
  QFile qrc(dir.filePath("photos.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  // The aliases drop the extension: the program finds the pictures as :/bitmaps/PHOTO_1 and
  // :/bitmaps/PHOTO_2. The file names are relative to the list, which lies in the same folder.
  qrc.write("<RCC>\n  <qresource prefix=\"/bitmaps\">\n"
            "    <file alias=\"PHOTO_1\">PHOTO_1.bmp</file>\n"
            "    <file alias=\"PHOTO_2\">PHOTO_2.bmp</file>\n"
            "  </qresource>\n</RCC>\n");
  qrc.close();
  return qrc.error() == QFileDevice::NoError ? 0 : 1;
}
