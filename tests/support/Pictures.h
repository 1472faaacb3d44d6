#pragma once
// Pictures and comparisons shared by the effect tests (RGB32, four bytes a pixel).
#include <QImage>
#include <QRandomGenerator>
#include <cstdint>
#include <cstring>

namespace lnvtest {

// Random colours, the same for the same seed.
inline QImage Noise(int w, int h, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator gen(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, gen.generate() | 0xFF000000u);
  return img;
}

inline QImage Flat(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// Red the column, green the row (each to 8 bits), blue as given: a pixel tells
// where it comes from, and a neighbouring one differs by one in red or green.
inline QImage Coordinates(int w, int h, int blue) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, blue));
  return img;
}

// A pixel's four bytes, the unused one included.
inline uint32_t Raw(const QImage& img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img.constScanLine(y) + x * 4, 4);
  return v;
}

inline bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

}  // namespace lnvtest
