#pragma once
// What the canvas's drawing files share: exact floor and ceiling division, and the
// drawing of rows, at once or as steps.
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "imaging/Canvas.h"
#include "imaging/RowBands.h"

namespace lnv {

namespace canvasdetail {

using i128 = __int128;

// What starting a run of pixels costs, in pixels copied.
constexpr int64_t kRunWork = 32;

// In a chosen width, for loops that 64 bits serve when the sizes are small.
template <class Int>
Int floorDivOf(Int n, Int d) {  // d > 0
  const Int q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
template <class Int>
Int ceilDivOf(Int n, Int d) {
  return -floorDivOf<Int>(-n, d);
}
inline i128 floorDiv(i128 n, i128 d) { return floorDivOf<i128>(n, d); }
inline i128 ceilDiv(i128 n, i128 d) { return ceilDivOf<i128>(n, d); }

// A source's rows as a drawing reads them: the picture (sharing its pixels), which
// keeps them alive for a drawing that runs later, and where its rows lie.
struct TSourceRows {
  explicit TSourceRows(QImage Picture)
      : Image(std::move(Picture)), Bits(Image.constBits()), Stride(Image.bytesPerLine()) {}
  const uchar* Row(int64_t Y) const { return Bits + Y * Stride; }

  QImage Image;
  const uchar* Bits;
  qsizetype Stride;
};

}  // namespace canvasdetail

template <typename F>
void TCanvas::DrawRows(int Top, int Bottom, int64_t WorkPerRow, F&& Draw) {
  if (fSteps) fSteps->Add(Top, Bottom, WorkPerRow, std::forward<F>(Draw));
  else ForRowBands(Top, Bottom, WorkPerRow, Draw);
}

template <typename F>
void TCanvas::ForVisibleSpans(int64_t left, int64_t top, int64_t right, int64_t bottom, TPixelWork Kind, F f) {
  int l = int(std::max<int64_t>(left, 0)), t = int(std::max<int64_t>(top, 0));
  int r = int(std::min<int64_t>(right, Width())), b = int(std::min<int64_t>(bottom, Height()));
  if (fClip) {
    TRect cb = fClip->Bounds();
    l = std::max(l, cb.Left);
    t = std::max(t, cb.Top);
    r = std::min(r, cb.Right);
    b = std::min(b, cb.Bottom);
  }
  if (r <= l || b <= t) return;
  MarkWritten(l, t, r, b);
  // Through a clipping region only its pixels are drawn, in runs that each cost
  // about as much as kRunWork pixels copied besides.
  const int64_t pixelWork = Work(Kind);
  int64_t work = int64_t(r - l) * (b - t) * pixelWork;
  if (fClip) {
    work = 0;
    for (int y = t; y < b; ++y)
      for (const TSpan& s : fClip->Row(y))
        if (s.X1 > l && s.X0 < r) work += (std::min(s.X1, r) - std::max(s.X0, l)) * pixelWork + canvasdetail::kRunWork;
  }
  DrawRows(t, b, work / (b - t), [l, r, clip = fClip, f = std::move(f)](TRowBand band) {
    for (int y = band.Top; y < band.Bottom; ++y) {
      if (!clip) {
        f(y, l, r);
        continue;
      }
      for (const TSpan& s : clip->Row(y)) {
        if (s.X1 <= l) continue;
        if (s.X0 >= r) break;
        f(y, std::max(s.X0, l), std::min(s.X1, r));
      }
    }
  });
}

}  // namespace lnv
