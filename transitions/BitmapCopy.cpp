/*
 * Copies pixels between 32-bit images with memcpy, handing the rows to the band helpers with a
 * work figure per row. The whole-picture copy converts other formats first, while the rectangle
 * copy returns without drawing. Resizing fills a new image through the whole-picture copy.
 */
#include "transitions/BitmapCopy.h"

#include <algorithm>
#include <cstring>

#include "imaging/RowBands.h"

namespace lnv {

void CopyBitmapPixels(QImage& Dest, const QImage& Source) {
  if (Dest.isNull() || Source.isNull()) return;
  const int w = std::min(Dest.width(), Source.width());
  const int h = std::min(Dest.height(), Source.height());
  if (w <= 0 || h <= 0) return;
  const QImage src = Source.format() == QImage::Format_RGB32 ? Source : Source.convertToFormat(QImage::Format_RGB32);
  // Conversion replaces the storage of Dest, so it must come before its pointer and stride are
  // taken.
  if (Dest.format() != QImage::Format_RGB32) Dest = Dest.convertToFormat(QImage::Format_RGB32);
  uchar* d = Dest.bits();
  const uchar* s = src.constBits();
  const qsizetype dStride = Dest.bytesPerLine(), sStride = src.bytesPerLine();
  const int64_t rowWork = w * PixelWork(pwCopy, int64_t(w) * h);
  // With equal strides and full width in both images, a band is one block, row padding included. A
  // narrower w must go row by row, or pixels beyond it would be overwritten.
  if (dStride == sStride && w == Dest.width() && w == src.width()) {
    ForRowBands(0, h, rowWork, [=](TRowBand b) {
      std::memcpy(d + b.Top * dStride, s + b.Top * sStride, size_t(dStride) * size_t(b.Bottom - b.Top));
    });
    return;
  }
  ForEachRow(0, h, rowWork, [=](int y) { std::memcpy(d + y * dStride, s + y * sStride, size_t(w) * 4); });
}

void CopyBitmapRect(QImage& Dest, const QImage& Source, const TRect& Area) {
  if (Dest.isNull() || Source.isNull() || Dest.format() != QImage::Format_RGB32 ||
      Source.format() != QImage::Format_RGB32)
    return;
  const int l = std::max(Area.Left, 0), t = std::max(Area.Top, 0);
  // Area 5..30 with widths 20 and 16 gives columns 5..16, right end excluded.
  const int r = std::min({Area.Right, Dest.width(), Source.width()});
  const int b = std::min({Area.Bottom, Dest.height(), Source.height()});
  if (r <= l || b <= t) return;
  uchar* d = Dest.bits();
  const uchar* s = Source.constBits();
  const qsizetype dStride = Dest.bytesPerLine(), sStride = Source.bytesPerLine();
  const int64_t pixels = int64_t(std::min(Dest.width(), Source.width())) * std::min(Dest.height(), Source.height());
  ForEachRow(t, b, (r - l) * PixelWork(pwCopy, pixels), [=](int y) {
    std::memcpy(d + y * dStride + l * 4, s + y * sStride + l * 4, size_t(r - l) * 4);
  });
}

void ResizeBitmap(QImage& Bitmap, int Width, int Height) {
  if (Width <= 0 || Height <= 0) {
    Bitmap = QImage();
    return;
  }
  if (Bitmap.width() == Width && Bitmap.height() == Height && Bitmap.format() == QImage::Format_RGB32) return;
  QImage resized(Width, Height, QImage::Format_RGB32);
  if (resized.isNull()) {  // too large to allocate: the engine's size test refuses it
    Bitmap = QImage();
    return;
  }
  // A new QImage holds uninitialised pixels, and the copy below covers only the shared part, or
  // nothing when Bitmap is null.
  resized.fill(0xff000000u);
  CopyBitmapPixels(resized, Bitmap);
  Bitmap = std::move(resized);
}

}  // namespace lnv
