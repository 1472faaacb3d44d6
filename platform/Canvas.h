#pragma once
// A small GDI-like drawing surface over a QImage in Format_RGB32 (four bytes a
// pixel: blue, green, red, unused). The effects draw their frames through it.
#include <QImage>

#include "platform/Geometry.h"

namespace lnv {

// Bitmaps of the engine and the effects are plain RGB32 images.
using TBitmap = QImage;

enum TStretchMode { smColorOnColor = 3, smHalftone = 4 };

class TCanvas {
 public:
  explicit TCanvas(QImage& image) : fImage(&image) {}

  QImage& Image() const { return *fImage; }
  int Width() const { return fImage->width(); }
  int Height() const { return fImage->height(); }

  TStretchMode StretchMode() const { return fStretchMode; }
  void SetStretchBltMode(TStretchMode mode) { fStretchMode = mode; }

 private:
  QImage* fImage;
  TStretchMode fStretchMode = smColorOnColor;
};

}  // namespace lnv
