// Draws a few small sample pictures into a folder, so a fresh checkout has
// something to show without any downloaded artwork.
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: make-samples FOLDER\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  struct Sample { const char* name; QColor a, b; };
  const Sample samples[] = {
      {"01-dawn.jpg", QColor(250, 180, 90), QColor(60, 40, 120)},
      {"02-sea.png", QColor(20, 90, 160), QColor(200, 230, 250)},
      {"03-forest.jpg", QColor(30, 110, 50), QColor(220, 240, 160)},
      {"04-dusk.bmp", QColor(120, 30, 80), QColor(250, 140, 60)},
  };
  int n = 0;
  for (const auto& s : samples) {
    QImage img(640, 420, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, s.a);
    g.setColorAt(1, s.b);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(160 + 90 * n, 150), 70, 70);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"), 28, QFont::Bold);
    p.setFont(f);
    p.drawText(img.rect().adjusted(0, 0, 0, -30), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Lanternova sample %1").arg(++n));
    p.end();
    if (!img.save(dir.filePath(QString::fromLatin1(s.name)))) {
      std::fprintf(stderr, "cannot write %s\n", s.name);
      return 1;
    }
  }
  return 0;
}
