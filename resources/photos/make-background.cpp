// Draws back4.jpg, the picture that the background setting names by default: a light woven
// pattern that tiles without a seam, quiet enough for the toolbar's captions to stand on it.
// Run by the build: make-background <output file>.
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kSide = 256;
constexpr double kTurn = 2 * 3.14159265358979323846;

// A wave that repeats a whole number of times across the tile, so that tiles meet without
// a seam.
double Wave(double at, int times) { return std::sin(kTurn * at * times / kSide); }

// A fixed grain for each pixel, so that every build draws the same picture.
double Grain(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return double(h & 0xFFFF) / 65535.0 - 0.5;
}

QImage Background() {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  // Threads across and along, crossing like a loose weave, over a pale blue.
  const double light[3] = {226, 234, 246}, deep[3] = {190, 206, 232};
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < kSide; ++x) {
      const double across = 0.5 + 0.5 * Wave(y, 32) * Wave(x, 4);
      const double along = 0.5 + 0.5 * Wave(x, 32) * Wave(y, 4);
      const double swell = 0.5 + 0.25 * (Wave(x + y, 2) + Wave(x - y, 3));
      const double t = std::clamp(0.45 * std::max(across, along) + 0.4 * swell + 0.12 * Grain(x, y), 0.0, 1.0);
      int c[3];
      for (int k = 0; k < 3; ++k) c[k] = int(std::lround(light[k] + (deep[k] - light[k]) * t));
      row[x] = qRgb(c[0], c[1], c[2]);
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-background <output file>\n");
    return 2;
  }
  return Background().save(QString::fromLocal8Bit(argv[1]), "JPG", 90) ? 0 : 1;
}
