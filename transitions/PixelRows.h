#pragma once
// Row work shared by the engine's own effects: blends of two rows with one weight
// for the whole row or one weight a column, shading towards a colour, and fast
// pixel copies. Rows are RGB32, four bytes a pixel (blue, green, red, unused).
//
// Every blend gives each byte (A * (1024 - w) + B * w) >> 10, which is
// A + floor((B - A) * w / 1024): no byte passes 255, and an unused byte that is
// 0xFF on both sides stays so. Dest may be A itself.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Canvas.h"
#include "imaging/Geometry.h"
#include "imaging/RowBands.h"

namespace lnv {

using TLines = std::vector<uchar*>;

// Pixels pixels. Copy, when given, receives the same bytes as Dest. B is a row of
// the same length or, with BRepeats, one pixel.
void BlendRow(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats, int Weight, int Pixels);
// The same with the weight of each pixel from Weights (0..1024 each).
void BlendRowByColumn(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, const uint16_t* Weights, int Pixels);
// Each byte p of the row, in place, becomes (p * Factor + c * (1024 - Factor)) >> 10
// with c the same byte of Colour (an RGB32 pixel); Factor 1024 leaves it alone.
void ShadeRow(uchar* Row, uchar* Copy, uint32_t Colour, int Factor, int Pixels);
void CopyPixels(uchar* Dest, const uchar* Source, size_t Pixels);
// Dest[i] = Source[Index[i]], opaque. Every index lies in [0, SourcePixels).
void GatherPixels(uint32_t* Dest, const uint32_t* Source, int SourcePixels, const int32_t* Index, int Pixels);
// Source laid over Frame at the constant opacity Alpha, the blend of AlphaBlendPixels,
// with the result in Frame and, when given, in Copy too.
void AlphaBlendRow(uint32_t* Frame, uint32_t* Copy, const uint32_t* Source, int Pixels, uint8_t Alpha);

// Blends every row of A with B (or with the one pixel BPixel when B is absent) into
// the frame, and into Canvas too when there is one; tells whether it wrote Canvas.
bool BlendFrame(const TLines& Frame, TBitmap* Canvas, const TLines& A, const TLines* B, uint32_t BPixel, int Weight,
                int Width, int Height);

// Where a method writes: the frame's rows and, for a method that rewrites every
// pixel, also the canvas the engine copies the frame to, which then needs no copy.
class TFrameOut {
 public:
  explicit TFrameOut(const TLines& Frame, TBitmap* Canvas = nullptr)
      : fFrame(Frame), fCanvasBits(Canvas ? Canvas->bits() : nullptr), fStride(Canvas ? Canvas->bytesPerLine() : 0) {}
  bool CanvasDrawn() const { return fCanvasBits != nullptr; }
  // The pictures each pixel put goes to.
  int Outputs() const { return fCanvasBits ? 2 : 1; }
  uchar* Row(int64_t Y) const { return fFrame[size_t(Y)]; }
  // The canvas row, or none.
  uchar* CanvasRow(int64_t Y) const { return fCanvasBits ? fCanvasBits + Y * fStride : nullptr; }
  // Pixels pixels from Source to (X, Y).
  void Put(int64_t X, int64_t Y, const uchar* Source, size_t Pixels) const {
    CopyPixels(fFrame[size_t(Y)] + X * 4, Source, Pixels);
    if (fCanvasBits) CopyPixels(fCanvasBits + Y * fStride + X * 4, Source, Pixels);
  }
  // What the frame holds inside Rect, also on the canvas.
  void FrameToCanvas(const TRect& Rect) const {
    if (!fCanvasBits || Rect.Width() <= 0) return;
    const int64_t pixels = int64_t(fFrame.size()) * (fStride / 4);
    ForEachRow(Rect.Top, Rect.Bottom, Rect.Width() * PixelWork(pwCopy, pixels),
               [&](int y) { FrameRowToCanvas(y, Rect.Left, Rect.Right); });
  }
  // The same for columns [Left, Right) of row Y.
  void FrameRowToCanvas(int64_t Y, int Left, int Right) const {
    if (fCanvasBits && Right > Left)
      CopyPixels(fCanvasBits + Y * fStride + Left * 4, fFrame[size_t(Y)] + Left * 4, size_t(Right - Left));
  }

 private:
  const TLines& fFrame;
  uchar* fCanvasBits;
  qsizetype fStride;
};

}  // namespace lnv
