// Draws a few small sample pictures into a folder, so a fresh checkout has
// something to show without any downloaded artwork.
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void Usage(std::FILE* to) { std::fprintf(to, "usage: make-samples FOLDER\n  draws five sample pictures into FOLDER\n"); }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  // An option mistyped is no folder name: "./-x" names such a folder.
  if (argc != 2 || argv[1][0] == '-') {
    if (argc >= 2 && argv[1][0] == '-') std::fprintf(stderr, "make-samples: unknown option %s\n", argv[1]);
    Usage(stderr);
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  // Landscape, portrait and one small picture, so that shrinking and
  // enlarging to the window both have something to show.
  struct Sample { const char* name; QColor a, b; int w, h; };
  const Sample samples[] = {
      {"01-dawn.jpg", QColor(250, 180, 90), QColor(60, 40, 120), 640, 420},
      {"02-sea.png", QColor(20, 90, 160), QColor(200, 230, 250), 640, 420},
      {"03-forest.jpg", QColor(30, 110, 50), QColor(220, 240, 160), 360, 560},
      {"04-dusk.bmp", QColor(120, 30, 80), QColor(250, 140, 60), 640, 420},
      {"05-pebble.png", QColor(90, 90, 100), QColor(200, 190, 170), 200, 140},
  };
  int n = 0;
  for (const auto& s : samples) {
    QImage img(s.w, s.h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, s.a);
    g.setColorAt(1, s.b);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    const double r = img.width() / 9.0;
    p.drawEllipse(QPointF(img.width() * (0.25 + 0.12 * n), img.height() * 0.36), r, r);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(12, img.width() / 17));
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect().adjusted(0, 0, 0, -img.height() / 14), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Lanternova sample %1").arg(++n));
    p.end();
    if (!img.save(dir.filePath(QString::fromLatin1(s.name)))) {
      std::fprintf(stderr, "cannot write %s\n", s.name);
      return 1;
    }
  }
  return 0;
}
