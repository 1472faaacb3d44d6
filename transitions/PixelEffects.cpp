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
#include "platform/Canvas.h"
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

// Copies the W x H block at (XSrc, YSrc) of Source to (X, Y) of Dest, both pictures
// Width x Height; whatever lies outside either picture is left out.
void CopyBlock(const TLines& Dest, const TLines& Source, int Width, int Height, int X, int Y, int W, int H, int XSrc,
               int YSrc) {
  int64_t l = X, t = Y, r = int64_t(X) + W, b = int64_t(Y) + H;
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  l = std::max({l, int64_t(0), -dx});
  t = std::max({t, int64_t(0), -dy});
  r = std::min({r, int64_t(Width), Width - dx});
  b = std::min({b, int64_t(Height), Height - dy});
  if (r <= l || b <= t) return;
  const size_t pixels = size_t(r - l);
  for (int64_t y = t; y < b; ++y)
    CopyPixels(Dest[size_t(y)] + l * 4, Source[size_t(y + dy)] + (l + dx) * 4, pixels);
}

void CopyWhole(const TLines& Dest, const TLines& Source, int Width, int Height) {
  for (int y = 0; y < Height; ++y) CopyPixels(Dest[size_t(y)], Source[size_t(y)], size_t(Width));
}

// Frame pixels 0..Split-1 of every row from Left starting at LeftFrom, the rest
// from Right starting at RightFrom.
void HorizontalRuns(const TLines& Dest, int Width, int Height, int Split, const TLines& Left, int LeftFrom,
                    const TLines& Right, int RightFrom) {
  for (int y = 0; y < Height; ++y) {
    uchar* d = Dest[size_t(y)];
    CopyPixels(d, Left[size_t(y)] + size_t(LeftFrom) * 4, size_t(Split));
    CopyPixels(d + size_t(Split) * 4, Right[size_t(y)] + size_t(RightFrom) * 4, size_t(Width - Split));
  }
}

// Frame rows 0..Split-1 from Top starting at row TopFrom, the rest from Bottom
// starting at row BottomFrom.
void VerticalRuns(const TLines& Dest, int Width, int Height, int Split, const TLines& Top, int TopFrom,
                  const TLines& Bottom, int BottomFrom) {
  for (int y = 0; y < Split; ++y) CopyPixels(Dest[size_t(y)], Top[size_t(TopFrom + y)], size_t(Width));
  for (int y = Split; y < Height; ++y)
    CopyPixels(Dest[size_t(y)], Bottom[size_t(BottomFrom + y - Split)], size_t(Width));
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
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int x = Shift10(int64_t(Step) * fWidth);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, 0, 0, x, fHeight, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::RightLeftEx(int Step, bool ShowEdge) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  // Position and width are rounded each by itself, so their sum may fall a
  // column short of the right edge for a frame.
  const int x = int(Round(double(int64_t(1024 - Step) * fWidth) / 1024.0));
  const int w = int(Round(double(int64_t(Step) * fWidth) / 1024.0));
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, x, 0, w, fHeight, x, 0);
  if (ShowEdge) DrawEdge(fCurrentView, x, 0, x, fHeight);
}

void TPVTransitionEffects::UpDownEx(int Step, bool ShowEdge) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, 0, 0, fWidth, y, 0, 0);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

void TPVTransitionEffects::DownUpEx(int Step, bool ShowEdge) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int y = int(Round(double(int64_t(1024 - Step) * fHeight) / 1024.0));
  const int h = int(Round(double(int64_t(Step) * fHeight) / 1024.0));
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, 0, y, fWidth, h, 0, y);
  if (ShowEdge) DrawEdge(fCurrentView, 0, y, fWidth, y);
}

// Corner slides: the whole target moves towards (0, 0) over the source, and each
// frame's target covers all of the one before.

void TPVTransitionEffects::FromUpLeft(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int dx = Shift10(int64_t(1024 - Step) * fWidth), dy = Shift10(int64_t(1024 - Step) * fHeight);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, -dx, -dy, fWidth, fHeight, 0, 0);
}

void TPVTransitionEffects::FromUpRight(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int dx = Shift10(int64_t(1024 - Step) * fWidth), dy = Shift10(int64_t(1024 - Step) * fHeight);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, dx, -dy, fWidth, fHeight, 0, 0);
}

void TPVTransitionEffects::FromBottomLeft(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int dx = Shift10(int64_t(1024 - Step) * fWidth), dy = Shift10(int64_t(1024 - Step) * fHeight);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, -dx, dy, fWidth, fHeight, 0, 0);
}

void TPVTransitionEffects::FromBottomRight(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const int dx = Shift10(int64_t(1024 - Step) * fWidth), dy = Shift10(int64_t(1024 - Step) * fHeight);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, dx, dy, fWidth, fHeight, 0, 0);
}

// Pushes and slide-outs: every frame is rebuilt from two runs per row (or two
// runs of rows).

void TPVTransitionEffects::MoveLeftRight1(int Step) {
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(fCurrentViewLines, fWidth, fHeight, b, fTargetShotLines, fWidth - b, fSourceShotLines, 0);
}

void TPVTransitionEffects::MoveLeftRight2(int Step) {
  const int b = Shift10(int64_t(Step) * fWidth);
  HorizontalRuns(fCurrentViewLines, fWidth, fHeight, b, fTargetShotLines, 0, fSourceShotLines, 0);
}

void TPVTransitionEffects::MoveRightLeft1(int Step) {
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(fCurrentViewLines, fWidth, fHeight, b, fSourceShotLines, fWidth - b, fTargetShotLines, 0);
}

void TPVTransitionEffects::MoveRightLeft2(int Step) {
  const int b = Shift10(int64_t(1024 - Step) * fWidth);
  HorizontalRuns(fCurrentViewLines, fWidth, fHeight, b, fSourceShotLines, 0, fTargetShotLines, 0);
}

void TPVTransitionEffects::MoveUpDown1(int Step) {
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(fCurrentViewLines, fWidth, fHeight, h, fTargetShotLines, fHeight - h, fSourceShotLines, 0);
}

void TPVTransitionEffects::MoveUpDown2(int Step) {
  const int h = Shift10(int64_t(Step) * fHeight);
  VerticalRuns(fCurrentViewLines, fWidth, fHeight, h, fTargetShotLines, 0, fSourceShotLines, 0);
}

void TPVTransitionEffects::MoveDownUp1(int Step) {
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(fCurrentViewLines, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, 0);
}

void TPVTransitionEffects::MoveDownUp2(int Step) {
  const int h = Shift10(int64_t(1024 - Step) * fHeight);
  VerticalRuns(fCurrentViewLines, fWidth, fHeight, h, fSourceShotLines, fHeight - h, fTargetShotLines, h);
}

// Random points and boxes: fAccum1 holds the count already drawn, so each frame
// adds only what its step has beyond it, and a smaller step adds nothing.

void TPVTransitionEffects::RandomPoints(int Step) {
  if (Step == 0 || fFirstStep) {
    CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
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
  TPVRandom& rng = fContext.Rng;
  for (int y = 0; y < fHeight; ++y) {
    uint32_t* dest = reinterpret_cast<uint32_t*>(fCurrentViewLines[size_t(y)]);
    const uint32_t* target = reinterpret_cast<const uint32_t*>(fTargetShotLines[size_t(y)]);
    for (int k = 0; k < d; ++k) {
      const int x = rng.Random(fWidth);
      const int last = std::min(x + extra, fWidth - 1);
      for (int i = x; i <= last; ++i) dest[i] = target[i];
    }
  }
}

void TPVTransitionEffects::RandomBoxes(int Step) {
  if (Step == 0) {
    CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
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
    CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, x, y, side, side, x, y);
  }
}

// Centre wipes and zooms ------------------------------------------------------

namespace {

// The rectangle centred on the frame whose size is Weight / 1024 of the frame's.
TRect CentredRect(int Weight, int Width, int Height) {
  const int hw = Width / 2, hh = Height / 2;
  const int dx = Shift10(int64_t(Weight) * hw), dy = Shift10(int64_t(Weight) * hh);
  const int w = Shift10(int64_t(Weight) * Width), h = Shift10(int64_t(Weight) * Height);
  return Bounds(hw - dx, hh - dy, w, h);
}

}  // namespace

void TPVTransitionEffects::Center1(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const TRect r = CentredRect(Step, fWidth, fHeight);
  CopyBlock(fCurrentViewLines, fTargetShotLines, fWidth, fHeight, r.Left, r.Top, r.Width(), r.Height(), r.Left,
            r.Top);
}

void TPVTransitionEffects::Center2(int Step) {
  CopyWhole(fCurrentViewLines, fTargetShotLines, fWidth, fHeight);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  CopyBlock(fCurrentViewLines, fSourceShotLines, fWidth, fHeight, r.Left, r.Top, r.Width(), r.Height(), r.Left,
            r.Top);
}

void TPVTransitionEffects::CenterZoom1(int Step) {
  if (Step == 0 || fFirstStep) CopyWhole(fCurrentViewLines, fSourceShotLines, fWidth, fHeight);
  const TRect r = CentredRect(Step, fWidth, fHeight);
  TCanvas canvas(fCurrentView);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fTargetShot, 0, 0, fWidth, fHeight);
}

void TPVTransitionEffects::CenterZoom2(int Step) {
  CopyWhole(fCurrentViewLines, fTargetShotLines, fWidth, fHeight);
  const TRect r = CentredRect(1024 - Step, fWidth, fHeight);
  TCanvas canvas(fCurrentView);
  canvas.SetStretchBltMode(smHalftone);
  canvas.StretchBlt(r.Left, r.Top, r.Width(), r.Height(), fSourceShot, 0, 0, fWidth, fHeight);
}

}  // namespace lnv
