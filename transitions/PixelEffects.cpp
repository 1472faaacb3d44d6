// The engine's own pixel-buffer effects (1..30): blends, straight wipes, corner
// slides, pushes, random points and boxes, centre wipes and zooms. They read the
// shots and write the frame through the row tables, four bytes a pixel (blue,
// green, red, unused); the centre zooms and the edge lines go through the canvas.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define LNV_PIXEL_SSE2 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LNV_PIXEL_AVX2 1
#endif

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"

namespace lnv {

namespace {

using TLines = std::vector<uchar*>;

constexpr TColor kEdgeRed = RGBColor(255, 0, 0);
constexpr TColor kEdgeGray = RGBColor(128, 128, 128);

// The blends: each byte of Dest becomes (A * (1024 - Weight) + B * Weight) >> 10,
// which is A + floor((B - A) * Weight / 1024): no byte can pass 255, and an unused
// byte that is 0xFF on both sides stays so. B is a row of the same length or, with
// BRepeats, one pixel.
//
// The vector loops take the second form: 2 (B - A) and 32 Weight both fit 16 bits
// for 0 < Weight < 1024, and the high half of their product is exactly the floor.
// Compilers leave the plain loop nearly scalar, at four times the cost.

#ifdef LNV_PIXEL_SSE2
int BlendSse2(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats, int Weight, int Pixels) {
  const __m128i w = _mm_set1_epi16(int16_t(Weight * 32));
  const __m128i zero = _mm_setzero_si128();
  uint32_t pixel = 0;
  if (BRepeats) std::memcpy(&pixel, B, 4);
  const __m128i repeated = _mm_set1_epi32(int(pixel));
  int x = 0;
  for (; x + 4 <= Pixels; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + x * 4));
    const __m128i b = BRepeats ? repeated : _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + x * 4));
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo);
    __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi);
    dlo = _mm_add_epi16(dlo, dlo);
    dhi = _mm_add_epi16(dhi, dhi);
    const __m128i lo = _mm_add_epi16(alo, _mm_mulhi_epi16(dlo, w));
    const __m128i hi = _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, w));
    const __m128i bytes = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x * 4), bytes);
    if (Copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(Copy + x * 4), bytes);
  }
  return x;
}
#endif

#ifdef LNV_PIXEL_AVX2
// The same on twice the width, for the processors that have it.
__attribute__((target("avx2"))) int BlendAvx2(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats,
                                              int Weight, int Pixels) {
  const __m256i w = _mm256_set1_epi16(int16_t(Weight * 32));
  const __m256i zero = _mm256_setzero_si256();
  uint32_t pixel = 0;
  if (BRepeats) std::memcpy(&pixel, B, 4);
  const __m256i repeated = _mm256_set1_epi32(int(pixel));
  int x = 0;
  for (; x + 8 <= Pixels; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + x * 4));
    const __m256i b = BRepeats ? repeated : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + x * 4));
    const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
    __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), alo);
    __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), ahi);
    dlo = _mm256_add_epi16(dlo, dlo);
    dhi = _mm256_add_epi16(dhi, dhi);
    const __m256i lo = _mm256_add_epi16(alo, _mm256_mulhi_epi16(dlo, w));
    const __m256i hi = _mm256_add_epi16(ahi, _mm256_mulhi_epi16(dhi, w));
    const __m256i bytes = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + x * 4), bytes);
    if (Copy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(Copy + x * 4), bytes);
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Copy, when given, receives the same bytes as Dest.
void BlendRow(uchar* Dest, uchar* Copy, const uchar* A, const uchar* B, bool BRepeats, int Weight, int Pixels) {
  const size_t bytes = size_t(Pixels) * 4;
  if (Weight <= 0 || (Weight >= 1024 && !BRepeats)) {
    std::memcpy(Dest, Weight <= 0 ? A : B, bytes);
    if (Copy) std::memcpy(Copy, Dest, bytes);
    return;
  }
  if (Weight >= 1024) {
    uint32_t pixel;
    std::memcpy(&pixel, B, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(Dest), Pixels, pixel);
    if (Copy) std::fill_n(reinterpret_cast<uint32_t*>(Copy), Pixels, pixel);
    return;
  }
  int x = 0;
#ifdef LNV_PIXEL_AVX2
  if (HasAvx2()) x = BlendAvx2(Dest, Copy, A, B, BRepeats, Weight, Pixels);
#endif
#ifdef LNV_PIXEL_SSE2
  x += BlendSse2(Dest + x * 4, Copy ? Copy + x * 4 : nullptr, A + x * 4, BRepeats ? B : B + x * 4, BRepeats, Weight,
                 Pixels - x);
#endif
  const uint32_t wa = uint32_t(1024 - Weight), wb = uint32_t(Weight);
  for (int i = x * 4; i < Pixels * 4; ++i) {
    const uint32_t b = BRepeats ? B[i & 3] : B[i];
    Dest[i] = uchar((A[i] * wa + b * wb) >> 10);
    if (Copy) Copy[i] = Dest[i];
  }
}

// Blends every row of A with B (or with the one pixel BPixel when B is absent) into
// the frame, and into Canvas too when there is one; tells whether it wrote Canvas.
bool BlendFrame(const TLines& Frame, TBitmap* Canvas, const TLines& A, const TLines* B, uint32_t BPixel, int Weight,
                int Width, int Height) {
  uchar* canvasBits = Canvas ? Canvas->bits() : nullptr;
  const qsizetype canvasStride = Canvas ? Canvas->bytesPerLine() : 0;
  for (int y = 0; y < Height; ++y) {
    const uchar* b = B ? (*B)[size_t(y)] : reinterpret_cast<const uchar*>(&BPixel);
    BlendRow(Frame[size_t(y)], canvasBits ? canvasBits + y * canvasStride : nullptr, A[size_t(y)], b, !B, Weight,
             Width);
  }
  return canvasBits != nullptr;
}

// Copies a run of pixels. The library's string-move copy runs several times slower
// here when the two rows lie a few bytes apart modulo 4 KiB, as the shots and the
// frame usually do (one heap block after the other); a plain vector loop does not.
#ifdef LNV_PIXEL_AVX2
__attribute__((target("avx2"))) size_t CopyAvx2(uchar* Dest, const uchar* Source, size_t Bytes) {
  size_t i = 0;
  for (; i + 32 <= Bytes; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + i)));
  return i;
}
#endif

void CopyPixels(uchar* Dest, const uchar* Source, size_t Pixels) {
  const size_t bytes = Pixels * 4;
  size_t i = 0;
#ifdef LNV_PIXEL_AVX2
  if (HasAvx2()) i = CopyAvx2(Dest, Source, bytes);
#endif
#ifdef LNV_PIXEL_SSE2
  for (; i + 16 <= bytes; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + i)));
#endif
  if (i < bytes) std::memcpy(Dest + i, Source + i, bytes - i);
}

// Where a method writes: the frame's rows and, for a method that rewrites every
// pixel, also the canvas the engine copies the frame to, which then needs no copy.
class TFrameOut {
 public:
  explicit TFrameOut(const TLines& Frame, TBitmap* Canvas = nullptr)
      : fFrame(Frame), fCanvasBits(Canvas ? Canvas->bits() : nullptr), fStride(Canvas ? Canvas->bytesPerLine() : 0) {}
  bool CanvasDrawn() const { return fCanvasBits != nullptr; }
  // Pixels pixels from Source to (X, Y).
  void Put(int64_t X, int64_t Y, const uchar* Source, size_t Pixels) const {
    CopyPixels(fFrame[size_t(Y)] + X * 4, Source, Pixels);
    if (fCanvasBits) CopyPixels(fCanvasBits + Y * fStride + X * 4, Source, Pixels);
  }
  // What the frame holds inside Rect, also on the canvas.
  void FrameToCanvas(const TRect& Rect) const {
    if (!fCanvasBits || Rect.Width() <= 0) return;
    for (int y = Rect.Top; y < Rect.Bottom; ++y)
      CopyPixels(fCanvasBits + y * fStride + Rect.Left * 4, fFrame[size_t(y)] + Rect.Left * 4, size_t(Rect.Width()));
  }

 private:
  const TLines& fFrame;
  uchar* fCanvasBits;
  qsizetype fStride;
};

// Copies the W x H block at (XSrc, YSrc) of Source to (X, Y) of the frame, both
// pictures Width x Height; whatever lies outside either picture is left out.
void CopyBlock(const TFrameOut& Out, const TLines& Source, int Width, int Height, int X, int Y, int W, int H, int XSrc,
               int YSrc) {
  int64_t l = X, t = Y, r = int64_t(X) + W, b = int64_t(Y) + H;
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  l = std::max({l, int64_t(0), -dx});
  t = std::max({t, int64_t(0), -dy});
  r = std::min({r, int64_t(Width), Width - dx});
  b = std::min({b, int64_t(Height), Height - dy});
  if (r <= l || b <= t) return;
  const size_t pixels = size_t(r - l);
  for (int64_t y = t; y < b; ++y) Out.Put(l, y, Source[size_t(y + dy)] + (l + dx) * 4, pixels);
}

void CopyWhole(const TFrameOut& Out, const TLines& Source, int Width, int Height) {
  for (int y = 0; y < Height; ++y) Out.Put(0, y, Source[size_t(y)], size_t(Width));
}

// Source everywhere but inside Rect, a rectangle within the frame.
void CopyAround(const TFrameOut& Out, const TLines& Source, int Width, int Height, const TRect& Rect) {
  CopyBlock(Out, Source, Width, Height, 0, 0, Width, Rect.Top, 0, 0);
  CopyBlock(Out, Source, Width, Height, 0, Rect.Top, Rect.Left, Rect.Height(), 0, Rect.Top);
  CopyBlock(Out, Source, Width, Height, Rect.Right, Rect.Top, Width - Rect.Right, Rect.Height(), Rect.Right,
            Rect.Top);
  CopyBlock(Out, Source, Width, Height, 0, Rect.Bottom, Width, Height - Rect.Bottom, 0, Rect.Bottom);
}

// Frame pixels 0..Split-1 of every row from Left starting at LeftFrom, the rest
// from Right starting at RightFrom.
void HorizontalRuns(const TFrameOut& Out, int Width, int Height, int Split, const TLines& Left, int LeftFrom,
                    const TLines& Right, int RightFrom) {
  for (int y = 0; y < Height; ++y) {
    Out.Put(0, y, Left[size_t(y)] + size_t(LeftFrom) * 4, size_t(Split));
    Out.Put(Split, y, Right[size_t(y)] + size_t(RightFrom) * 4, size_t(Width - Split));
  }
}

// Frame rows 0..Split-1 from Top starting at row TopFrom, the rest from Bottom
// starting at row BottomFrom.
void VerticalRuns(const TFrameOut& Out, int Width, int Height, int Split, const TLines& Top, int TopFrom,
                  const TLines& Bottom, int BottomFrom) {
  for (int y = 0; y < Split; ++y) Out.Put(0, y, Top[size_t(TopFrom + y)], size_t(Width));
  for (int y = Split; y < Height; ++y) Out.Put(0, y, Bottom[size_t(BottomFrom + y - Split)], size_t(Width));
}

// p / 1024 of a non-negative product.
constexpr int Shift10(int64_t p) { return int(p >> 10); }

// Round(q) of (Step x Count, an integer) x (Step / 180) / 1024: how many random
// points a row, or random boxes a frame, hold at this step.
int RandomCount(int Step, int64_t Count) {
  return int(Round(double(int64_t(Step) * Count) * (double(Step) / 180.0) / 1024.0));
}

}  // namespace

// Blends ------------------------------------------------------------------------

// The blends rewrite every pixel, so they also write the canvas the frame goes to
// and spare the engine its copy.

void TPVTransitionEffects::CrossDissolve(int Step) {
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fSourceShotLines, &fTargetShotLines, 0, Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeOut(int Step) {
  const uint32_t background = ColorToPixel(RGBColor(fBackground.red(), fBackground.green(), fBackground.blue()));
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fSourceShotLines, nullptr, background, Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeIn(int Step) {
  const uint32_t background = ColorToPixel(RGBColor(fBackground.red(), fBackground.green(), fBackground.blue()));
  fFrameCanvasDrawn =
      BlendFrame(fCurrentViewLines, fFrameCanvas, fTargetShotLines, nullptr, background, 1024 - Step, fWidth, fHeight);
}

void TPVTransitionEffects::FadeOutIn(int Step) {
  if (Step < 512) FadeOut(2 * Step);
  else FadeIn(2 * Step - 1024);
}

// Straight wipes ----------------------------------------------------------------

namespace {

void DrawEdge(TBitmap& Frame, int X1, int Y1, int X2, int Y2) {
  TCanvas canvas(Frame);
  if (PVGlobalSettings().TransitionsDrawAlternative) {
    canvas.Pen.Color = kEdgeGray;
    canvas.Pen.Width = 2;
  } else {
    canvas.Pen.Color = kEdgeRed;
    canvas.Pen.Width = 1;
  }
  canvas.MoveTo(X1, Y1);
  canvas.LineTo(X2, Y2);
}

}  // namespace

void TPVTransitionEffects::LeftRightEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int x = Shift10(int64_t(Step) * fWidth);
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, 0, x, fHeight, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::RightLeftEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  // Position and width are rounded each by itself, so their sum may fall a
  // column short of the right edge for a frame.
  const int x = int(Round(double(int64_t(1024 - Step) * fWidth) / 1024.0));
  const int w = int(Round(double(int64_t(Step) * fWidth) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, x, 0, w, fHeight, x, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::UpDownEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, 0, fWidth, y, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

void TPVTransitionEffects::DownUpEx(int Step, bool ShowEdge) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(1024 - Step) * fHeight) / 1024.0));
  const int h = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, 0, y, fWidth, h, 0, y);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

// Corner slides: the whole target moves towards (0, 0) over the source, and each
// frame's target covers all of the one before.

namespace {

void SlideFromCorner(const TLines& Frame, const TLines& Source, const TLines& Target, int Width, int Height, int Step,
                     bool FirstFrame, bool FromRight, bool FromBottom) {
  const TFrameOut frame(Frame);
  if (FirstFrame) CopyWhole(frame, Source, Width, Height);
  const int dx = Shift10(int64_t(1024 - Step) * Width), dy = Shift10(int64_t(1024 - Step) * Height);
  CopyBlock(frame, Target, Width, Height, FromRight ? dx : -dx, FromBottom ? dy : -dy, Width, Height, 0, 0);
}

}  // namespace

void TPVTransitionEffects::FromUpLeft(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, false, false);
}

void TPVTransitionEffects::FromUpRight(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, true, false);
}

void TPVTransitionEffects::FromBottomLeft(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, false, true);
}

void TPVTransitionEffects::FromBottomRight(int Step) {
  SlideFromCorner(fCurrentViewLines, fSourceShotLines, fTargetShotLines, fWidth, fHeight, Step,
                  Step == 0 || fFirstStep, true, true);
}

// Pushes and slide-outs: every frame is rebuilt from two runs per row (or two
// runs of rows), straight onto the canvas as well.

void TPVTransitionEffects::MoveLeftRight1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fTargetShotLines, fWidth - b, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveLeftRight2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fTargetShotLines, 0, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveRightLeft1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fSourceShotLines, fWidth - b, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveRightLeft2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(out, fWidth, fHeight, b, fSourceShotLines, 0, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveUpDown1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fTargetShotLines, fHeight - h, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveUpDown2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fTargetShotLines, 0, fSourceShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveDownUp1(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, 0);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::MoveDownUp2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(out, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, h);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

// Random points and boxes: fAccum1 holds the count already drawn, so each frame
// adds only what its step has beyond it, and a smaller step adds nothing.

void TPVTransitionEffects::RandomPoints(int Step) {
  if (Step == 0 || fFirstStep) {
    CopyWhole(TFrameOut(fCurrentViewLines), fSourceShotLines, fWidth, fHeight);
    // The frame holds no points any more; counting on from the old number would
    // leave the next frames short of the points their step asks for.
    fAccum1 = 0;
  }
  if (Step <= 0) return;
  const int n = RandomCount(Step, fWidth);
  const int d = n - fAccum1;
  fAccum1 = n;
  if (d <= 0) return;
  const int extra = PVGlobalSettings().TransitionsDrawAlternative ? 5 : 0;
  // With many points a row, nearly every cache line of the row is hit in random
  // order; fetching the next row ahead keeps the points from waiting on memory.
  const bool fetchAhead = int64_t(d) * (extra + 1) * 16 >= fWidth;
  TPVRandom rng = fContext.Rng;
  for (int y = 0; y < fHeight; ++y) {
    uint32_t* dest = reinterpret_cast<uint32_t*>(fCurrentViewLines[size_t(y)]);
    const uint32_t* target = reinterpret_cast<const uint32_t*>(fTargetShotLines[size_t(y)]);
#if defined(__GNUC__)
    if (fetchAhead && y + 1 < fHeight)
      for (int x = 0; x < fWidth; x += 16) {
        __builtin_prefetch(fTargetShotLines[size_t(y) + 1] + x * 4, 0);
        __builtin_prefetch(fCurrentViewLines[size_t(y) + 1] + x * 4, 1);
      }
#endif
    for (int k = 0; k < d; ++k) {
      const int x = rng.Random(fWidth);
      const int last = std::min(x + extra, fWidth - 1);
      for (int i = x; i <= last; ++i) dest[i] = target[i];
    }
  }
  fContext.Rng = rng;
}

void TPVTransitionEffects::RandomBoxes(int Step) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0) {
    CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
    fAccum1 = 0;  // as for the random points
    return;
  }
  const int side = PVGlobalSettings().TransitionsDrawAlternative ? 16 : 8;
  const int64_t cells = int64_t(fWidth) * fHeight / (side * side);
  const int n = RandomCount(Step, cells);
  const int d = n - fAccum1;
  fAccum1 = n;
  TPVRandom& rng = fContext.Rng;
  for (int k = 0; k < d; ++k) {
    // Both sizes sit on the 8-pixel grid, so the 16-pixel boxes overlap.
    const int x = rng.Random(fWidth) & ~7;
    const int y = rng.Random(fHeight) & ~7;
    CopyBlock(frame, fTargetShotLines, fWidth, fHeight, x, y, side, side, x, y);
  }
}

// Centre wipes and zooms ------------------------------------------------------

namespace {

// The rectangle centred on the frame whose size is Weight / 1024 of the frame's;
// it never reaches past the frame.
TRect CentredRect(int Weight, int Width, int Height) {
  const int hw = Width / 2, hh = Height / 2;
  const int dx = Shift10(int64_t(Weight) * hw), dy = Shift10(int64_t(Weight) * hh);
  const int w = Shift10(int64_t(Weight) * Width), h = Shift10(int64_t(Weight) * Height);
  return Bounds(hw - dx, hh - dy, w, h);
}

}  // namespace

void TPVTransitionEffects::Center1(int Step) {
  const TFrameOut frame(fCurrentViewLines);
  if (Step == 0 || fFirstStep) CopyWhole(frame, fSourceShotLines, fWidth, fHeight);
  const TRect r = CentredRect(Step, fWidth, fHeight);
  CopyBlock(frame, fTargetShotLines, fWidth, fHeight, r.Left, r.Top, r.Width(), r.Height(), r.Left, r.Top);
}

// The two that shrink the source rebuild the whole frame: the target around the
// rectangle and the source inside it, straight onto the canvas as well.

void TPVTransitionEffects::Center2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  CopyAround(out, fTargetShotLines, fWidth, fHeight, r);
  CopyBlock(out, fSourceShotLines, fWidth, fHeight, r.Left, r.Top, r.Width(), r.Height(), r.Left, r.Top);
  fFrameCanvasDrawn = out.CanvasDrawn();
}

void TPVTransitionEffects::CenterZoom1(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(TFrameOut(fCurrentViewLines), fSourceShotLines, fWidth, fHeight);
  const TRect r = CentredRect(Step, fWidth, fHeight);
  TCanvas canvas(fCurrentView);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fTargetShot, 0, 0, fWidth, fHeight);
}

void TPVTransitionEffects::CenterZoom2(int Step) {
  const TFrameOut out(fCurrentViewLines, fFrameCanvas);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  CopyAround(out, fTargetShotLines, fWidth, fHeight, r);
  if (r.Width() > 0 && r.Height() > 0) {
    // The stretch fills every pixel of the rectangle, the whole source being there.
    TCanvas canvas(fCurrentView);
    canvas.SetStretchBltMode(smHalftone);
    canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fSourceShot, 0, 0, fWidth, fHeight);
    out.FrameToCanvas(r);
  }
  fFrameCanvasDrawn = out.CanvasDrawn();
}

}  // namespace lnv
