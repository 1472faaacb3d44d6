#include "imaging/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "imaging/VectorPixels.h"
#include "platform/Arith.h"
#include "platform/Exceptions.h"

namespace lnv {

namespace {

using i128 = __int128;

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
i128 floorDiv(i128 n, i128 d) { return floorDivOf<i128>(n, d); }
i128 ceilDiv(i128 n, i128 d) { return ceilDivOf<i128>(n, d); }

// Source pixels in the 4-byte layout the loops expect; anything else is converted.
const QImage& fourBytes(const QImage& src, QImage& holder) {
  switch (src.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return src;
    default: holder = src.convertToFormat(QImage::Format_RGB32); return holder;
  }
}

}  // namespace

bool TCanvas::Prepare() {
  if (fImage->isNull()) return false;
  if (fImage->format() != QImage::Format_RGB32) {
    *fImage = fImage->convertToFormat(QImage::Format_RGB32);
    MarkWritten(0, 0, Width(), Height());
  }
  return true;
}

void TCanvas::MarkWritten(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (!fTracking) return;
  const int l = int(std::max<int64_t>(left, 0)), t = int(std::max<int64_t>(top, 0));
  const int r = int(std::min<int64_t>(right, Width())), b = int(std::min<int64_t>(bottom, Height()));
  if (r <= l || b <= t) return;
  if (fWritten.IsEmpty()) {
    fWritten = Rect(l, t, r, b);
    return;
  }
  fWritten = Rect(std::min(fWritten.Left, l), std::min(fWritten.Top, t), std::max(fWritten.Right, r),
                  std::max(fWritten.Bottom, b));
}

void TCanvas::SelectClipRgn(const TRegion* region) {
  if (region) fClip = *region;
  else fClip.reset();
}

// Calls f(y, x0, x1) for every run of pixels inside the rectangle, the image and
// the clipping region.
template <typename F>
void TCanvas::ForVisibleSpans(int64_t left, int64_t top, int64_t right, int64_t bottom, F&& f) {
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
  for (int y = t; y < b; ++y) {
    if (!fClip) {
      f(y, l, r);
      continue;
    }
    for (const TSpan& s : fClip->Row(y)) {
      if (s.X1 <= l) continue;
      if (s.X0 >= r) break;
      f(y, std::max(s.X0, l), std::min(s.X1, r));
    }
  }
}

void TCanvas::BitBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc) {
  if (W <= 0 || H <= 0 || Source.isNull() || !Prepare()) return;
  QImage holder;
  if (&Source == fImage) holder = Source.copy();  // overlapping copy within one image
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  // Only the part of the destination that has source pixels behind it.
  int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  int64_t l = std::max<int64_t>(X, -dx), r = std::min<int64_t>(int64_t(X) + W, src.width() - dx);
  int64_t t = std::max<int64_t>(Y, -dy), b = std::min<int64_t>(int64_t(Y) + H, src.height() - dy);
  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  ForVisibleSpans(l, t, r, b, [&](int y, int x0, int x1) {
    std::memcpy(dst + y * dstStride + x0 * 4, sp + (y + dy) * srcStride + (x0 + dx) * 4, size_t(x1 - x0) * 4);
  });
}

void TCanvas::Draw(int X, int Y, const TBitmap& Source) { BitBlt(X, Y, Source.width(), Source.height(), Source, 0, 0); }

void TCanvas::CopyRect(const TRect& Dest, const TBitmap& Source, const TRect& SourceRect) {
  StretchBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source, SourceRect.Left, SourceRect.Top,
             SourceRect.Width(), SourceRect.Height());
}

namespace {

struct TAxis {
  int64_t D0 = 0, Dn = 0;  // destination pixels D0 .. D0 + Dn - 1
  int64_t S0 = 0, Sn = 0;  // source pixels S0 .. S0 + Sn - 1
  bool Flip = false;       // destination order runs against source order
  int64_t Lo = 0, Hi = 0;  // source pixels that exist and belong to the rectangle
};

// A negative extent mirrors: it covers origin + extent + 1 .. origin.
TAxis makeAxis(int dest, int destExtent, int src, int srcExtent, int srcSize) {
  TAxis a;
  bool df = destExtent < 0, sf = srcExtent < 0;
  a.D0 = df ? int64_t(dest) + destExtent + 1 : dest;
  a.Dn = df ? -int64_t(destExtent) : destExtent;
  a.S0 = sf ? int64_t(src) + srcExtent + 1 : src;
  a.Sn = sf ? -int64_t(srcExtent) : srcExtent;
  a.Flip = df != sf;
  a.Lo = std::max<int64_t>(a.S0, 0);
  a.Hi = std::min<int64_t>(a.S0 + a.Sn, srcSize);
  return a;
}

// Destination pixels (absolute, [first, last)) whose source centre lies on a source
// pixel that exists, within [lo, hi) of the destination.
void visibleRange(const TAxis& a, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  first = std::max(lo, a.D0);
  last = std::min(hi, a.D0 + a.Dn);
  if (last <= first || a.Hi <= a.Lo) {
    last = first;
    return;
  }
  // Source-order index k maps to the centre S0 + (2k + 1) Sn / (2 Dn); keep those in [Lo, Hi).
  i128 kMin = ceilDiv(i128(2) * (a.Lo - a.S0) * a.Dn - a.Sn, i128(2) * a.Sn);
  i128 kMax = ceilDiv(i128(2) * (a.Hi - a.S0) * a.Dn - a.Sn, i128(2) * a.Sn);  // excluded
  kMin = std::max<i128>(kMin, 0);
  kMax = std::min<i128>(kMax, a.Dn);
  if (kMax <= kMin) {
    last = first;
    return;
  }
  int64_t d0, d1;  // destination indices relative to D0
  if (a.Flip) {
    d0 = a.Dn - int64_t(kMax);
    d1 = a.Dn - int64_t(kMin);
  } else {
    d0 = int64_t(kMin);
    d1 = int64_t(kMax);
  }
  first = std::max(first, a.D0 + d0);
  last = std::min(last, a.D0 + d1);
  if (last < first) last = first;
}

// Source taps of each visible destination pixel along one axis: K neighbouring
// source pixels from First[i] with the weights Weight[i * K .. i * K + K) (a pixel
// with fewer taps has zero weights at the end).
//
// Two ways to weigh them. With a few taps a pixel (every enlargement and mild
// reduction) the weights are the exact shares rounded so that their running sum never
// strays half a unit from the exact one and ends on exactly kOne, and a shift
// divides. A large reduction gives every whole source pixel under the span one and
// the same weight, rounds only the two partly covered ends, and divides each pixel by
// its own sum (Scale = 1 / sum): forcing many equal shares onto a fixed sum would
// round them all the same way and tilt the average towards one end.
struct TTaps {
  int K = 1;
  bool Shift = true;  // the weights of every pixel sum to kOne
  int64_t MaxSum = 0;
  std::vector<int32_t> First;
  std::vector<int16_t> Weight;
  std::vector<float> Scale;
};

constexpr int kOneShift = 14;
constexpr int64_t kOne = int64_t(1) << kOneShift;
constexpr int kFewTaps = 8;  // the running rounding then stays far below a level

// SumLimit bounds the sum of a pixel's weights in a large reduction, so that the
// 32-bit sums of the pass cannot overflow.
TTaps buildTaps(const TAxis& a, int64_t first, int64_t last, TStretchMode mode, int64_t SumLimit) {
  const size_t n = size_t(last - first);
  // Raw weights are exact integers, whole being the weight of one whole source pixel.
  int64_t whole = 1;
  if (a.Sn != a.Dn && mode == smHalftone) whole = a.Sn > a.Dn ? a.Dn : 2 * a.Dn;
  std::vector<int32_t> firsts(n), counts(n);
  std::vector<int64_t> raw;
  raw.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    int64_t rel = first + int64_t(i) - a.D0;
    int64_t k = a.Flip ? a.Dn - 1 - rel : rel;
    const size_t from = raw.size();
    int64_t p0;
    if (a.Sn == a.Dn) {
      p0 = a.S0 + k;
      raw.push_back(1);
    } else if (mode != smHalftone) {
      // Nearest: the source pixel under the destination pixel's centre.
      p0 = std::clamp(a.S0 + int64_t(floorDiv(i128(2 * k + 1) * a.Sn, i128(2) * a.Dn)), a.Lo, a.Hi - 1);
      raw.push_back(1);
    } else if (a.Sn > a.Dn) {
      // Shrinking: the source span under the pixel, in units of 1/Dn of a source pixel.
      i128 A = i128(a.S0) * a.Dn + i128(k) * a.Sn, B = A + a.Sn;
      p0 = std::max<int64_t>(int64_t(floorDiv(A, a.Dn)), a.Lo);
      const int64_t p1 = std::min<int64_t>(int64_t(ceilDiv(B, a.Dn)), a.Hi);
      for (int64_t p = p0; p < p1; ++p)
        raw.push_back(int64_t(std::min<i128>(B, i128(p + 1) * a.Dn) - std::max<i128>(A, i128(p) * a.Dn)));
      if (raw.size() == from) {
        p0 = std::clamp<int64_t>(int64_t(floorDiv(A, a.Dn)), a.Lo, a.Hi - 1);
        raw.push_back(whole);
      }
    } else {
      // Enlarging: linear between the two source centres around the pixel's centre,
      // in units of 1/(2 Dn).
      const i128 num = i128(2) * a.S0 * a.Dn + i128(2 * k + 1) * a.Sn - a.Dn, den = i128(2) * a.Dn;
      p0 = int64_t(floorDiv(num, den));
      const int64_t rem = int64_t(num - i128(p0) * den);
      if (p0 < a.Lo) {
        p0 = a.Lo;
        raw.push_back(whole);
      } else if (p0 + 1 >= a.Hi || rem == 0) {
        p0 = std::min(p0, a.Hi - 1);
        raw.push_back(whole);
      } else {
        raw.push_back(whole - rem);
        raw.push_back(rem);
      }
    }
    firsts[i] = int32_t(p0);
    counts[i] = int32_t(raw.size() - from);
  }
  TTaps t;
  t.K = n ? *std::max_element(counts.begin(), counts.end()) : 1;
  t.Shift = t.K <= kFewTaps;
  const int64_t unit = std::clamp<int64_t>(SumLimit / t.K, 1, INT16_MAX);
  t.First = std::move(firsts);
  t.Weight.assign(n * size_t(t.K), 0);
  if (!t.Shift) t.Scale.assign(n, 0.f);
  for (size_t i = 0, r = 0; i < n; ++i) {
    int16_t* w = &t.Weight[i * size_t(t.K)];
    const int64_t* rw = &raw[r];
    const int c = counts[i];
    r += size_t(c);
    if (t.Shift) {
      i128 total = 0, running = 0;
      for (int k = 0; k < c; ++k) total += rw[k];
      int64_t before = 0;
      for (int k = 0; k < c; ++k) {
        running += rw[k];
        const int64_t upTo = int64_t((running * kOne * 2 + total) / (total * 2));
        w[k] = int16_t(upTo - before);
        before = upTo;
      }
      t.MaxSum = kOne;
      continue;
    }
    int64_t sum = 0;
    int biggest = 0;
    for (int k = 0; k < c; ++k) {
      w[k] = int16_t((i128(rw[k]) * unit * 2 + whole) / (i128(whole) * 2));
      sum += w[k];
      if (rw[k] > rw[biggest]) biggest = k;
    }
    if (sum == 0) {  // slivers only: the biggest stands for the pixel
      w[biggest] = 1;
      sum = 1;
    }
    t.Scale[i] = 1.0f / float(sum);
    t.MaxSum = std::max(t.MaxSum, sum);
  }
  return t;
}

// The rows of a destination row are first weighed into one row of 16-bit channels
// (blue, green, red, unused) at 128 times the pixel values; then each destination
// pixel weighs its columns of that row. A destination row with a single source row
// skips the first pass: its columns are weighed straight from the source row. Sums
// are 32-bit; a large reduction divides by its sum with a float multiplication
// (exact to far below a level), and where the sums could pass 32 bits the scalar
// loops, on 64 bits, do the whole row.
constexpr int kInterShift = 7;  // 128 times the pixel value
// Limits of the sum of a pixel's weights in a large reduction: 255 (a byte) or
// 255 * 128 (a weighed value) times the sum stays below 2^31.
constexpr int64_t kRowSumLimit = 8'000'000;
constexpr int64_t kColumnSumLimit = 65'000;

// The channels of two pixels as eight 16-bit values.
#if defined(__SSE2__)
inline __m128i twoPixels(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i twoPixels(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif
inline int channel(const uint8_t* pixels, int64_t i, int c) { return pixels[4 * i + c]; }
inline int channel(const int16_t* pixels, int64_t i, int c) { return pixels[4 * i + c]; }

#ifdef LNV_VECTOR_PIXELS_AVX2
// The sums divided by 2^Shift, rounded; with Shift 0 multiplied by the scale instead.
template <int Shift>
__attribute__((target("avx2"), always_inline)) inline __m256i finishSums(__m256i acc, __m256 scale) {
  if constexpr (Shift > 0) return _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32(1 << (Shift - 1))), Shift);
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(acc), scale), _mm256_set1_ps(0.5f)));
}

// The vector loop of the vertical pass eight pixels at a time, with the same sums and
// the same rounding. Returns the column it got to.
template <typename Out, int Shift>
__attribute__((target("avx2"))) int verticalPassAvx2(const uint32_t* const* rows, const int16_t* weights, int taps,
                                                     int cols, float scale, Out* out) {
  constexpr bool pixels = std::is_same_v<Out, uint32_t>;
  const __m256i zero = _mm256_setzero_si256();
  const __m256 vscale = _mm256_set1_ps(scale);
  int x = 0;
  for (; x + 8 <= cols; x += 8) {
    // Within each half: acc0 pixel 0 (4), acc1 pixel 1 (5), acc2 pixel 2 (6), acc3 pixel 3 (7).
    __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int t = 0; t < taps; t += 2) {
      const bool pair = t + 1 < taps;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + x));
      const __m256i b = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t + 1] + x)) : zero;
      const __m256i w = _mm256_set1_epi32(int(uint16_t(weights[t])) | (pair ? int(weights[t + 1]) << 16 : 0));
      const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
      const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), w));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), w));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), w));
      acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), w));
    }
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
    const __m256i lo = _mm256_packs_epi32(finishSums<Shift>(acc0, vscale), finishSums<Shift>(acc1, vscale));
    const __m256i hi = _mm256_packs_epi32(finishSums<Shift>(acc2, vscale), finishSums<Shift>(acc3, vscale));
    if constexpr (pixels) {
      const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  return x;
}
#endif

// Columns [0, cols) of the rows weighed into out: 16-bit channels at 128 times the
// pixel value, or finished pixels. Scale is (128 or 1) / sum of the row's weights
// when they do not sum to kOne.
template <typename Out>
void verticalPass(const uint32_t* const* rows, const int16_t* weights, int taps, int cols, bool shift, float scale,
                  bool simd, Out* out) {
  constexpr bool pixels = std::is_same_v<Out, uint32_t>;
  constexpr int down = pixels ? kOneShift : kOneShift - kInterShift;
  int x = 0;
  const float half = 0.5f;
#if defined(__SSE2__)
  if (simd) {
#ifdef LNV_VECTOR_PIXELS_AVX2
    if (CpuHasAvx2())
      x = shift ? verticalPassAvx2<Out, down>(rows, weights, taps, cols, scale, out)
                : verticalPassAvx2<Out, 0>(rows, weights, taps, cols, scale, out);
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (down - 1));
    const __m128 vscale = _mm_set1_ps(scale), vhalf = _mm_set1_ps(half);
    auto finish = [&](__m128i acc) {
      if (shift) return _mm_srai_epi32(_mm_add_epi32(acc, round), down);
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), vscale), vhalf));
    };
    for (; x + 4 <= cols; x += 4) {
      __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int t = 0; t < taps; t += 2) {
        const bool pair = t + 1 < taps;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x));
        const __m128i b = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x)) : zero;
        const __m128i w = _mm_set1_epi32(int(uint16_t(weights[t])) | (pair ? int(weights[t + 1]) << 16 : 0));
        const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
        const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), w));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), w));
        acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), w));
        acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), w));
      }
      const __m128i lo = _mm_packs_epi32(finish(acc0), finish(acc1));
      const __m128i hi = _mm_packs_epi32(finish(acc2), finish(acc3));
      if constexpr (pixels) {
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8), hi);
      }
    }
  }
#else
  (void)simd;
#endif
  for (; x < cols; ++x) {
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 4; ++c) {
      int64_t m = 0;
      for (int t = 0; t < taps; ++t) m += int64_t((rows[t][x] >> (8 * c)) & 0xFFu) * weights[t];
      const int64_t v = shift ? (m + (1 << (down - 1))) >> down : int64_t(float(m) * scale + half);
      if constexpr (pixels) {
        if (c < 3) pixel |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * c);
      } else {
        out[4 * x + c] = int16_t(v);
      }
    }
    if constexpr (pixels) out[x] = pixel;
  }
}

// Destination pixels [from, to) of one row from the weighed row or, with bytes, the
// source row itself. Pairs holds each pixel's weights two by two (low half the
// first), Halves pairs a pixel (the template's count, or halves when it is 0); Scale
// is each pixel's 1 / sum, in units of the input, when the weights do not sum to kOne.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// The horizontal pass straight from source bytes with weights that sum to kOne, one
// or two pairs of taps a pixel: a byte shuffle puts each pair's channels side by
// side (blue of the first, blue of the second, green, ...), where the plain vector
// loop unpacks and interleaves. The sums are the same. Returns the pixel it got to.
template <int Halves>
__attribute__((target("ssse3"), always_inline)) inline __m128i weighBytePairs(const uint8_t* px, const uint32_t* wp) {
  const __m128i spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  __m128i acc;
  if constexpr (Halves == 1) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px));
    acc = _mm_madd_epi16(_mm_shuffle_epi8(v, spread), _mm_set1_epi32(int(wp[0])));
  } else {
    // The 16 bytes of both pairs, as the plain loop reads them in two halves.
    const __m128i spreadHigh = _mm_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    acc = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, spread), _mm_set1_epi32(int(wp[0]))),
                        _mm_madd_epi16(_mm_shuffle_epi8(v, spreadHigh), _mm_set1_epi32(int(wp[1]))));
  }
  return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kOneShift - 1))), kOneShift);
}

template <int Halves>
__attribute__((target("ssse3"))) size_t bytePairsPass(const uint8_t* in, const int32_t* first,
                                                      const uint32_t* pairs, size_t from, size_t to, uint32_t* d) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  size_t i = from;
  for (; i + 2 <= to; i += 2, d += 2) {
    const __m128i words = _mm_packs_epi32(weighBytePairs<Halves>(in + 4 * first[i], pairs + i * Halves),
                                          weighBytePairs<Halves>(in + 4 * first[i + 1], pairs + (i + 1) * Halves));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(words, words), opaque));
  }
  return i;
}
#define LNV_CANVAS_SSSE3 1
#endif

template <typename In, bool Shift, int Halves>
void horizontalPass(const In* in, const int32_t* first, const uint32_t* pairs, const float* scale, int halves,
                    size_t from, size_t to, bool simd, uint32_t* d) {
  constexpr int shift = kOneShift + (std::is_same_v<In, int16_t> ? kInterShift : 0);
  const size_t n = Halves > 0 ? size_t(Halves) : size_t(halves);
  size_t i = from;
#ifdef LNV_CANVAS_SSSE3
  if constexpr (std::is_same_v<In, uint8_t> && Shift && Halves > 0) {
    if (simd && hasSsse3()) {
      i = bytePairsPass<Halves>(in, first, pairs, from, to, d);
      d += i - from;
    }
  }
#endif
#if defined(__SSE2__)
  if (simd) {
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto weigh = [&](size_t p) {
      const In* px = in + 4 * first[p];
      const uint32_t* wp = pairs + p * n;
      __m128i acc = _mm_setzero_si128();
      for (size_t h = 0; h < n; ++h) {
        const __m128i v = twoPixels(px + 8 * h);
        const __m128i byChannel = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(byChannel, _mm_set1_epi32(int(wp[h]))));
      }
      if constexpr (Shift) return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (shift - 1))), shift);
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(scale[p])), _mm_set1_ps(0.5f)));
    };
    for (; i + 2 <= to; i += 2, d += 2) {
      const __m128i words = _mm_packs_epi32(weigh(i), weigh(i + 1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(words, words), opaque));
    }
  }
#else
  (void)simd;
#endif
  for (; i < to; ++i, ++d) {
    const uint32_t* wp = pairs + i * n;
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      int64_t s = 0;
      for (size_t t = 0; t < 2 * n; ++t) {
        const int w = int16_t(wp[t / 2] >> (16 * (t & 1)));
        if (w != 0) s += int64_t(channel(in, first[i] + int64_t(t), c)) * w;
      }
      const int64_t v = Shift ? (s + (int64_t(1) << (shift - 1))) >> shift : int64_t(float(s) * scale[i] + 0.5f);
      out |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * c);
    }
    *d = out;
  }
}

// A single tap a pixel: each destination pixel is its source column's value.
template <typename In>
void columnPass(const In* in, const int32_t* first, size_t from, size_t to, uint32_t* d) {
  size_t i = from;
  if constexpr (std::is_same_v<In, uint8_t>) {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(in);
    for (; i < to; ++i, ++d) *d = px[first[i]] | 0xFF000000u;
    return;
  }
#if defined(__SSE2__)
  const __m128i round = _mm_set1_epi16(1 << (kInterShift - 1)), opaque = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 2 <= to; i += 2, d += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * first[i]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * first[i + 1]));
    const __m128i v = _mm_srai_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), round), kInterShift);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(v, v), opaque));
  }
#endif
  for (; i < to; ++i, ++d) {
    const In* px = in + 4 * first[i];
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
      out |= uint32_t(std::clamp((px[c] + (1 << (kInterShift - 1))) >> kInterShift, 0, 255)) << (8 * c);
    *d = out;
  }
}

#if defined(__SSE2__)
// Each column k of a row as the pixels k and k + 1 channel by channel (blue of k,
// blue of k + 1, green of k, ...), so that one multiply-add weighs two taps. Where a
// row has fewer columns than destination pixels (an enlargement) this is cheaper
// than pairing the taps of every destination pixel anew.
template <typename In>
void pairColumns(const In* in, int64_t count, int16_t* out) {
  for (int64_t k = 0; k < count; ++k) {
    const __m128i v = twoPixels(in + 4 * k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)));
  }
}

// The two weights of a pair of taps, four times over.
struct alignas(16) TPairWeights {
  uint32_t W[4];
};

// Destination pixels [from, to) from the paired columns, Halves pairs of taps a
// pixel with the weights w; the sums are divided by 2^Shift, or with Shift 0 by
// multiplying with the pixel's scale.

template <int Halves, int Shift>
void pairedPass(const int16_t* paired, const int32_t* first, const TPairWeights* w, const float* scale, size_t from,
                size_t to, uint32_t* d) {
  auto weights = [&](size_t k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(w[k].W)); };
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  auto weigh = [&](size_t i) {
    const int16_t* p = paired + 8 * first[i];
    __m128i acc = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), weights(i * Halves));
    if constexpr (Halves == 2)
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                                              weights(i * Halves + 1)));
    if constexpr (Shift > 0) return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (Shift - 1))), Shift);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(scale[i])), _mm_set1_ps(0.5f)));
  };
  size_t i = from;
  for (; i + 4 <= to; i += 4, d += 4) {
    const __m128i a = _mm_packs_epi32(weigh(i), weigh(i + 1)), b = _mm_packs_epi32(weigh(i + 2), weigh(i + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(a, b), opaque));
  }
  for (; i < to; ++i, ++d) {
    const __m128i a = _mm_packs_epi32(weigh(i), weigh(i));
    *d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(a, a))) | 0xFF000000u;
  }
}

template <int Shift>
void pairedPass(int halves, const int16_t* paired, const int32_t* first, const TPairWeights* w, const float* scale,
                size_t from, size_t to, uint32_t* d) {
  if (halves == 1) pairedPass<1, Shift>(paired, first, w, scale, from, to, d);
  else pairedPass<2, Shift>(paired, first, w, scale, from, to, d);
}
#endif

#ifdef LNV_VECTOR_PIXELS_AVX2
// The horizontal pass for one or two pairs of taps a pixel, eight pixels at a time,
// straight from the weighed row (16-bit) or the source bytes: a byte shuffle puts
// each pair's channels side by side (blue of the first, blue of the second, green,
// ...), so neither the pairs of a row nor those of a pixel are laid out beforehand.
// The sums and the rounding are those of the other passes. Shift divides the sums,
// or with 0 each pixel's scale multiplies them. Returns the pixel it got to.
template <typename In, int Halves>
__attribute__((target("avx2"), always_inline)) inline __m256i pairTaps(const In* in, int32_t a, int32_t b, int half) {
  // Pixels of one pair (or of both pairs) of a destination pixel: a in the low half, b in the high.
  if constexpr (std::is_same_v<In, int16_t>) {
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (a + 2 * half)))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (b + 2 * half))), 1);
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                   3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
  } else {
    const __m256i v =
        Halves == 1
            ? _mm256_inserti128_si256(
                  _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * a))),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * b)), 1)
            : _mm256_inserti128_si256(
                  _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * a))),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * b)), 1);
    const int o = 8 * half;
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(o, -1, o + 4, -1, o + 1, -1, o + 5, -1, o + 2, -1, o + 6, -1, o + 3,
                                                   -1, o + 7, -1, o, -1, o + 4, -1, o + 1, -1, o + 5, -1, o + 2, -1,
                                                   o + 6, -1, o + 3, -1, o + 7, -1));
  }
}

template <typename In, int Halves, int Shift>
__attribute__((target("avx2"))) size_t pairsPassAvx2(const In* in, const int32_t* first, const uint32_t* pairs,
                                                     const float* scale, size_t from, size_t to, uint32_t* d) {
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  size_t i = from;
  for (; i + 8 <= to; i += 8, d += 8) {
    // Eight pixels in four registers, each pixel k with k + 2: (0, 2), (1, 3), (4, 6), (5, 7),
    // so that packing brings them back in order.
    __m256i sums[4];
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i * Halves));
    const __m256i w1 =
        Halves == 2 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i * Halves + 8)) : w0;
    const __m256 sc = Shift == 0 ? _mm256_loadu_ps(scale + i) : _mm256_setzero_ps();
    for (int r = 0; r < 4; ++r) {
      const int k = (r & 1) + 4 * (r >> 1);  // 0, 1, 4, 5
      __m256i acc = _mm256_setzero_si256();
      for (int h = 0; h < Halves; ++h) {
        // The weights of pixels k and k + 2 for this pair, each four times.
        const int at = Halves == 1 ? k : 2 * (k & 3) + h;
        const __m256i w = _mm256_permutevar8x32_epi32(Halves == 2 && k >= 4 ? w1 : w0,
                                                      _mm256_setr_epi32(at, at, at, at, at + 2 * Halves, at + 2 * Halves,
                                                                        at + 2 * Halves, at + 2 * Halves));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(pairTaps<In, Halves>(in, first[i + k], first[i + k + 2], h), w));
      }
      const __m256 s = _mm256_permutevar8x32_ps(sc, _mm256_setr_epi32(k, k, k, k, k + 2, k + 2, k + 2, k + 2));
      sums[r] = finishSums<Shift>(acc, s);
    }
    const __m256i low = _mm256_packs_epi32(sums[0], sums[1]);   // pixels 0, 1 | 2, 3
    const __m256i high = _mm256_packs_epi32(sums[2], sums[3]);  // pixels 4, 5 | 6, 7
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(bytes, opaque));
  }
  return i;
}

template <typename In, int Shift>
size_t pairsPassAvx2(int halves, const In* in, const int32_t* first, const uint32_t* pairs, const float* scale,
                     size_t from, size_t to, uint32_t* d) {
  return halves == 1 ? pairsPassAvx2<In, 1, Shift>(in, first, pairs, scale, from, to, d)
                     : pairsPassAvx2<In, 2, Shift>(in, first, pairs, scale, from, to, d);
}
#endif

template <typename In>
void weighColumns(const TTaps& tx, const In* in, const int32_t* first, const uint32_t* pairs, const float* scale,
                  int halves, size_t from, size_t to, bool simd, uint32_t* d) {
  if (tx.K == 1) return columnPass(in, first, from, to, d);
  if (tx.Shift) {
    if (halves == 1) return horizontalPass<In, true, 1>(in, first, pairs, scale, 1, from, to, simd, d);
    if (halves == 2) return horizontalPass<In, true, 2>(in, first, pairs, scale, 2, from, to, simd, d);
    return horizontalPass<In, true, 0>(in, first, pairs, scale, halves, from, to, simd, d);
  }
  horizontalPass<In, false, 0>(in, first, pairs, scale, halves, from, to, simd, d);
}

}  // namespace

void TCanvas::StretchBlt(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, int WSrc,
                         int HSrc) {
  if (W == 0 || H == 0 || WSrc == 0 || HSrc == 0 || Source.isNull() || !Prepare()) return;
  if (W > 0 && H > 0 && W == WSrc && H == HSrc) {
    BitBlt(X, Y, W, H, Source, XSrc, YSrc);
    return;
  }
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  TAxis ax = makeAxis(X, W, XSrc, WSrc, src.width());
  TAxis ay = makeAxis(Y, H, YSrc, HSrc, src.height());
  int64_t clipL = 0, clipT = 0, clipR = Width(), clipB = Height();
  if (fClip) {
    TRect cb = fClip->Bounds();
    clipL = std::max<int64_t>(clipL, cb.Left);
    clipT = std::max<int64_t>(clipT, cb.Top);
    clipR = std::min<int64_t>(clipR, cb.Right);
    clipB = std::min<int64_t>(clipB, cb.Bottom);
  }
  int64_t x0, x1, y0, y1;
  visibleRange(ax, clipL, clipR, x0, x1);
  visibleRange(ay, clipT, clipB, y0, y1);
  if (x1 <= x0 || y1 <= y0) return;
  MarkWritten(x0, y0, x1, y1);

  // Only the visible part is worked out: taps for the visible columns and rows, and
  // of each source row only the columns those taps reach.
  const TTaps tx = buildTaps(ax, x0, x1, fStretchMode, kColumnSumLimit);
  const TTaps ty = buildTaps(ay, y0, y1, fStretchMode, kRowSumLimit);
  const bool simd = tx.MaxSum <= std::max(kColumnSumLimit, kOne) && ty.MaxSum <= std::max(kRowSumLimit, kOne);
  const int32_t colLo = *std::min_element(tx.First.begin(), tx.First.end());
  const int32_t colHi = int32_t(std::min<int64_t>(*std::max_element(tx.First.begin(), tx.First.end()) + tx.K, ax.Hi));
  const int cols = int(colHi - colLo);
  const int K2 = (tx.K + 1) & ~1;
  const int halves = K2 / 2;
  std::vector<int32_t> firstRel(tx.First.size());
  std::vector<uint32_t> pairs(tx.First.size() * size_t(halves), 0);
  std::vector<float> scaleBytes(tx.Scale), scaleInter(tx.Scale);
  for (size_t i = 0; i < firstRel.size(); ++i) {
    firstRel[i] = tx.First[i] - colLo;
    for (int k = 0; k < tx.K; ++k)
      pairs[i * size_t(halves) + size_t(k / 2)] |= uint32_t(uint16_t(tx.Weight[i * size_t(tx.K) + size_t(k)]))
                                                   << (16 * (k & 1));
  }
  for (float& s : scaleInter) s /= float(1 << kInterShift);
  // The vector loops read whole pairs of taps; past the last column the weight is 0,
  // and the weighed row is padded so that those reads stay inside it. A source row
  // weighed straight away is read in place when the pairs stay inside the picture.
  std::vector<int16_t> inter(size_t(cols + K2 + 2) * 4, 0);
  const int64_t readEnd = int64_t(*std::max_element(tx.First.begin(), tx.First.end())) + K2;
  const bool pairsInsideRow = readEnd <= src.width();
  bool columnsInOrder = tx.K == 1;
  for (size_t i = 1; columnsInOrder && i < firstRel.size(); ++i) columnsInOrder = firstRel[i] == firstRel[i - 1] + 1;
  std::vector<const uint32_t*> rows(size_t(ty.K)), shifted(size_t(ty.K));
  std::vector<int16_t> weights(size_t(ty.K));
#ifdef LNV_VECTOR_PIXELS_AVX2
  // Up to two pairs of taps a pixel: the wide pass pairs the columns as it goes.
  const bool widePairs = simd && tx.K > 1 && halves <= 2 && CpuHasAvx2();
#else
  const bool widePairs = false;
#endif
#if defined(__SSE2__)
  // Where a row has clearly fewer columns than destination pixels (an enlargement),
  // with up to two pairs of taps a pixel, the columns are paired once a row.
  const int64_t pairCount = readEnd - colLo - 1;
  const bool paired = !widePairs && simd && tx.K > 1 && halves <= 2 && pairCount * 3 <= (x1 - x0) * 2;
  std::vector<int16_t> pairedRow(paired ? size_t(pairCount) * 8 : 0);
  std::vector<TPairWeights> pairWeights(paired ? pairs.size() : 0);
  for (size_t i = 0; i < pairWeights.size(); ++i) std::fill_n(pairWeights[i].W, 4, pairs[i]);
#endif

  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  for (int64_t y = y0; y < y1; ++y) {
    std::span<const TSpan> clipRow;
    if (fClip) {
      clipRow = fClip->Row(int(y));
      if (clipRow.empty()) continue;
    }
    const size_t j = size_t(y - y0);
    int taps = 0, lastRow = 0;
    for (int k = 0; k < ty.K; ++k) {
      const int16_t w = ty.Weight[j * size_t(ty.K) + size_t(k)];
      if (w == 0) continue;
      lastRow = ty.First[j] + k;
      rows[size_t(taps)] = reinterpret_cast<const uint32_t*>(sp + lastRow * srcStride) + colLo;
      weights[size_t(taps)] = w;
      ++taps;
    }
    const bool rowShift = ty.Shift || taps == 1;
    const float rowScale = ty.Shift ? 1.f : ty.Scale[j];
    uint32_t* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    const bool inPlace = taps == 1 && (pairsInsideRow || lastRow + 1 < src.height());
    if (columnsInOrder && !inPlace) {
      // Columns one to one: the weighed rows are the destination pixels.
      auto put = [&](int64_t a, int64_t b) {
        for (int t = 0; t < taps; ++t) shifted[size_t(t)] = rows[size_t(t)] + firstRel[size_t(a - x0)];
        verticalPass(shifted.data(), weights.data(), taps, int(b - a), rowShift, rowScale, simd, drow + a);
      };
      if (!fClip) put(x0, x1);
      else
        for (const TSpan& s : clipRow) {
          if (s.X1 <= x0) continue;
          if (s.X0 >= x1) break;
          put(std::max<int64_t>(s.X0, x0), std::min<int64_t>(s.X1, x1));
        }
      continue;
    }
    if (!inPlace)
      verticalPass(rows.data(), weights.data(), taps, cols, rowShift, float(1 << kInterShift) * rowScale, simd,
                   inter.data());
#if defined(__SSE2__)
    if (paired) {
      if (inPlace) pairColumns(reinterpret_cast<const uint8_t*>(rows[0]), pairCount, pairedRow.data());
      else pairColumns(inter.data(), pairCount, pairedRow.data());
    }
#endif
    auto put = [&](int64_t a, int64_t b) {
      size_t from = size_t(a - x0);
      const size_t to = size_t(b - x0);
#ifdef LNV_VECTOR_PIXELS_AVX2
      if (widePairs) {
        // The last few pixels of the row are left to the pass below.
        const int32_t* f = firstRel.data();
        size_t done;
        if (inPlace) {
          const uint8_t* in = reinterpret_cast<const uint8_t*>(rows[0]);
          done = tx.Shift ? pairsPassAvx2<uint8_t, kOneShift>(halves, in, f, pairs.data(), nullptr, from, to, drow + a)
                          : pairsPassAvx2<uint8_t, 0>(halves, in, f, pairs.data(), scaleBytes.data(), from, to, drow + a);
        } else {
          done = tx.Shift ? pairsPassAvx2<int16_t, kOneShift + kInterShift>(halves, inter.data(), f, pairs.data(),
                                                                            nullptr, from, to, drow + a)
                          : pairsPassAvx2<int16_t, 0>(halves, inter.data(), f, pairs.data(), scaleInter.data(), from,
                                                      to, drow + a);
        }
        a += int64_t(done - from);
        from = done;
      }
#endif
#if defined(__SSE2__)
      if (paired) {
        const int32_t* f = firstRel.data();
        const TPairWeights* w = pairWeights.data();
        if (!tx.Shift)
          pairedPass<0>(halves, pairedRow.data(), f, w, (inPlace ? scaleBytes : scaleInter).data(), from, to, drow + a);
        else if (inPlace)
          pairedPass<kOneShift>(halves, pairedRow.data(), f, w, nullptr, from, to, drow + a);
        else
          pairedPass<kOneShift + kInterShift>(halves, pairedRow.data(), f, w, nullptr, from, to, drow + a);
        return;
      }
#endif
      if (inPlace)
        weighColumns(tx, reinterpret_cast<const uint8_t*>(rows[0]), firstRel.data(), pairs.data(), scaleBytes.data(),
                     halves, from, to, simd, drow + a);
      else
        weighColumns(tx, inter.data(), firstRel.data(), pairs.data(), scaleInter.data(), halves, from, to, simd,
                     drow + a);
    };
    if (!fClip) {
      put(x0, x1);
      continue;
    }
    for (const TSpan& s : clipRow) {
      if (s.X1 <= x0) continue;
      if (s.X0 >= x1) break;
      put(std::max<int64_t>(s.X0, x0), std::min<int64_t>(s.X1, x1));
    }
  }
}

namespace {

template <typename T>
T floorDivT(T n, T d) {  // d > 0
  T q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
template <typename T>
T ceilDivT(T n, T d) {
  return -floorDivT<T>(-n, d);
}

// floor(n / d) kept up to date while n grows by a fixed step, on exact integers.
template <typename T>
struct TFloorStepper {
  T Q = 0, R = 0, D = 1, StepQ = 0, StepR = 0;
  void Start(T n, T d, T step) {
    D = d;
    Q = floorDivT(n, d);
    R = n - Q * d;
    StepQ = floorDivT(step, d);
    StepR = step - StepQ * d;
  }
  void Next() {
    Q += StepQ;
    R += StepR;
    if (R >= D) {
      R -= D;
      ++Q;
    }
  }
};

// x range [first, last) where 0 <= base + slope * x < limit.
template <typename T>
void linearRange(T base, T slope, T limit, T& first, T& last) {
  if (slope == 0) {
    if (base < 0 || base >= limit) last = first;  // none
    return;
  }
  T lo, hi;
  if (slope > 0) {
    lo = ceilDivT<T>(-base, slope);
    hi = ceilDivT<T>(limit - base, slope);
  } else {
    lo = floorDivT<T>(base - limit, -slope) + 1;
    hi = floorDivT<T>(base, -slope) + 1;
  }
  first = std::max(first, lo);
  last = std::min(last, hi);
}

// The parallelogram sampler's map. A pixel centre c lies at P0 + u (P1 - P0) +
// v (P2 - P0) and is drawn when u and v are in [0, 1); in doubled coordinates
// u = U / D and v = V / D with integers, linear in x and y:
//   U(x, y) = ((2x + 1 - 2 p0x) by - (2y + 1 - 2 p0y) bx) sign,
//   V(x, y) = (ax (2y + 1 - 2 p0y) - ay (2x + 1 - 2 p0x)) sign.
// Its source pixel is (XSrc + floor(U W / D), YSrc + floor(V H / D)).
struct TPlgMap {
  i128 p0x, p0y, ax, ay, bx, by, D, UStep, VStep;
  int sign;
  int XSrc, YSrc, W, H, SrcW, SrcH;
  bool SourceInside;  // the source rectangle lies within the picture
  // The steps of the source coordinates from one pixel to the next, in fixed point.
  bool FixedSteps;
  int64_t FixedDu, FixedDv;
  // The same steps from one row to the next, only to fetch ahead.
  int64_t FixedDuY, FixedDvY;
};

constexpr int kAheadRows = 2;

// Fixed point with kFrac fraction bits: each value is rounded up by less than
// 2^-kFrac, and the fraction of an exact n / D is never above 1 - 1 / D, so over a
// span of n steps with (n + 1) D < 2^kFrac the fixed point floors exactly as the
// integers do.
constexpr int kFrac = 40;

template <typename T>
int64_t fixedPoint(T n, T d) {
  const T q = floorDivT<T>(n, d), r = n - q * d;  // 0 <= r < d < 2^kFrac
  // r 2^kFrac / d rounded up, in two halves so that no product passes 2^62.
  const T r1 = r << (kFrac / 2), q1 = r1 / d, r2 = (r1 - q1 * d) << (kFrac / 2);
  return int64_t(q) * (int64_t(1) << kFrac) + int64_t(q1 << (kFrac / 2)) + int64_t(ceilDivT<T>(r2, d));
}

// Row y, pixels [xa, xb): the span inside the parallelogram and on source pixels,
// stepped along the row. T is 64-bit wherever the numbers of the map allow.
template <typename T>
std::pair<int64_t, int64_t> plgRow(const TPlgMap& m, int y, int64_t xa, int64_t xb, const uchar* sp,
                                   qsizetype srcStride, uint32_t* d) {
  const T D = T(m.D), uStep = T(m.UStep), vStep = T(m.VStep);
  const T dy2 = 2 * T(y) + 1 - 2 * T(m.p0y), dx2 = 1 - 2 * T(m.p0x);
  const T u0 = (dx2 * T(m.by) - dy2 * T(m.bx)) * m.sign;  // U at x = 0
  const T v0 = (T(m.ax) * dy2 - T(m.ay) * dx2) * m.sign;
  T first = xa, last = xb;
  linearRange<T>(u0, uStep, D, first, last);
  linearRange<T>(v0, vStep, D, first, last);
  if (!m.SourceInside) {
    linearRange<T>(u0 * m.W + T(m.XSrc) * D, uStep * m.W, T(m.SrcW) * D, first, last);
    linearRange<T>(v0 * m.H + T(m.YSrc) * D, vStep * m.H, T(m.SrcH) * D, first, last);
  }
  if (last <= first) return {xa, xa};
  const T nu = (u0 + uStep * first) * m.W + T(m.XSrc) * D, nv = (v0 + vStep * first) * m.H + T(m.YSrc) * D;
  const int64_t x0 = int64_t(first), x1 = int64_t(last);
  if (m.FixedSteps && D < (T(1) << kFrac) / (last - first + 1)) {
    int64_t fu = fixedPoint<T>(nu, D), fv = fixedPoint<T>(nv, D);
    // A slanted row reads a few pixels from each of many source rows, where the
    // hardware sees no stream to fetch ahead. The row a few rows below reads nearly
    // the same source lines plus the next few, so its pixels are asked for now, while
    // this row's come from the cache.
    const int64_t aheadU = kAheadRows * m.FixedDuY, aheadV = kAheadRows * m.FixedDvY;
    for (int64_t x = x0; x < x1; ++x, fu += m.FixedDu, fv += m.FixedDv) {
      __builtin_prefetch(reinterpret_cast<const void*>(
          reinterpret_cast<uintptr_t>(sp) + uintptr_t(((fv + aheadV) >> kFrac) * srcStride + ((fu + aheadU) >> kFrac) * 4)));
      d[x] = reinterpret_cast<const uint32_t*>(sp + (fv >> kFrac) * srcStride)[fu >> kFrac] | 0xFF000000u;
    }
    return {x0, x1};
  }
  TFloorStepper<T> su, sv;
  su.Start(nu, D, uStep * m.W);
  sv.Start(nv, D, vStep * m.H);
  for (int64_t x = x0; x < x1; ++x, su.Next(), sv.Next())
    d[x] = reinterpret_cast<const uint32_t*>(sp + int64_t(sv.Q) * srcStride)[int64_t(su.Q)] | 0xFF000000u;
  return {x0, x1};
}

}  // namespace

void TCanvas::PlgBlt(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H) {
  plgBlt(Points, Source, XSrc, YSrc, W, H, nullptr, {});
}

void TCanvas::PlgBltOver(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H,
                         const TBitmap& Backdrop, const TRect& Area) {
  plgBlt(Points, Source, XSrc, YSrc, W, H, &Backdrop, Area);
}

void TCanvas::plgBlt(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H,
                     const TBitmap* Backdrop, TRect Area) {
  if (!Prepare()) return;
  // The backdrop's part of the area, where it lies on the picture and is not the picture.
  QImage backHolder;
  const QImage* back = nullptr;
  if (Backdrop && Backdrop != fImage && !Backdrop->isNull()) {
    back = &fourBytes(*Backdrop, backHolder);
    Area = Rect(std::max(Area.Left, 0), std::max(Area.Top, 0), std::min(Area.Right, back->width()),
                std::min(Area.Bottom, back->height()));
  }
  if (!back || Area.IsEmpty()) {
    back = nullptr;
    Area = {};
  }
  const auto backdropOnly = [&] {
    if (back) BitBlt(Area.Left, Area.Top, Area.Width(), Area.Height(), *back, Area.Left, Area.Top);
  };
  if (W <= 0 || H <= 0 || Source.isNull()) return backdropOnly();
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  TPlgMap m;
  m.p0x = Points[0].X;
  m.p0y = Points[0].Y;
  m.ax = i128(Points[1].X) - m.p0x;
  m.ay = i128(Points[1].Y) - m.p0y;
  m.bx = i128(Points[2].X) - m.p0x;
  m.by = i128(Points[2].Y) - m.p0y;
  const i128 det = m.ax * m.by - m.ay * m.bx;
  if (det == 0) return backdropOnly();
  m.sign = det > 0 ? 1 : -1;
  m.D = 2 * det * m.sign;
  m.UStep = 2 * m.by * m.sign;
  m.VStep = -2 * m.ay * m.sign;
  m.XSrc = XSrc;
  m.YSrc = YSrc;
  m.W = W;
  m.H = H;
  m.SrcW = src.width();
  m.SrcH = src.height();
  m.SourceInside = XSrc >= 0 && YSrc >= 0 && int64_t(XSrc) + W <= m.SrcW && int64_t(YSrc) + H <= m.SrcH;
  // Source coordinates stay below 2^22, and so does a step that a span of two pixels can take.
  constexpr int64_t kFixedLimit = int64_t(1) << 22;
  const i128 du = floorDiv(m.UStep * W, m.D), dv = floorDiv(m.VStep * H, m.D);
  m.FixedSteps = m.D < (i128(1) << kFrac) && std::max(m.SrcW, m.SrcH) < kFixedLimit && du > -kFixedLimit &&
                 du < kFixedLimit && dv > -kFixedLimit && dv < kFixedLimit;
  if (m.FixedSteps) {
    m.FixedDu = fixedPoint<i128>(m.UStep * W, m.D);
    m.FixedDv = fixedPoint<i128>(m.VStep * H, m.D);
    // Rough, for fetching ahead only; bounded so that no sum along a row overflows.
    constexpr double kAheadLimit = 1 << 16;
    const auto rowStep = [&](i128 n) {
      return int64_t(std::clamp(double(n) / double(m.D), -kAheadLimit, kAheadLimit) * double(int64_t(1) << kFrac));
    };
    m.FixedDuY = rowStep(-2 * m.bx * m.sign * W);
    m.FixedDvY = rowStep(2 * m.ax * m.sign * H);
  }
  const int64_t p3x = int64_t(Points[1].X) + Points[2].X - Points[0].X;
  const int64_t p3y = int64_t(Points[1].Y) + Points[2].Y - Points[0].Y;
  const int64_t minX = std::min<int64_t>({Points[0].X, Points[1].X, Points[2].X, p3x}) - 1;
  const int64_t maxX = std::max<int64_t>({Points[0].X, Points[1].X, Points[2].X, p3x}) + 1;
  const int64_t minY = std::min<int64_t>({Points[0].Y, Points[1].Y, Points[2].Y, p3y}) - 1;
  const int64_t maxY = std::max<int64_t>({Points[0].Y, Points[1].Y, Points[2].Y, p3y}) + 1;
  // Every number of a row's arithmetic is below 64 C^3, C bounding the coordinates
  // and sizes involved; 64-bit rows need C below 2^18.
  int64_t c = std::max<int64_t>({Width(), Height(), std::abs(int64_t(XSrc)), std::abs(int64_t(YSrc)), W, H, m.SrcW,
                                 m.SrcH});
  for (int k = 0; k < 3; ++k) c = std::max({c, std::abs(int64_t(Points[k].X)), std::abs(int64_t(Points[k].Y))});
  const bool narrow = c < (int64_t(1) << 18);
  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  // With a backdrop the rows run over its area as well; each row's span outside the
  // parallelogram takes the backdrop.
  const qsizetype backStride = back ? back->bytesPerLine() : 0;
  const uchar* bp = back ? back->constBits() : nullptr;
  const int backH = back ? back->height() : 0;
  const auto fill = [&](int y, int64_t from, int64_t to, uint32_t* d) {
    from = std::max<int64_t>(from, Area.Left);
    to = std::min<int64_t>(to, Area.Right);
    if (to > from)
      std::memcpy(d + from, reinterpret_cast<const uint32_t*>(bp + y * backStride) + from, size_t(to - from) * 4);
  };
  int64_t left = minX, top = minY, right = maxX, bottom = maxY;
  if (back) {
    left = std::min<int64_t>(left, Area.Left);
    top = std::min<int64_t>(top, Area.Top);
    right = std::max<int64_t>(right, Area.Right);
    bottom = std::max<int64_t>(bottom, Area.Bottom);
  }
  ForVisibleSpans(left, top, right, bottom, [&](int y, int xa, int xb) {
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    if (back && y + kAheadRows < Height()) {
      // Short rows (the cells of a grid) are too short for the hardware to stream
      // them; the row below is asked for ahead, as the source pixels are.
      const uchar* da = dst + (y + kAheadRows) * dstStride;
      const uchar* ba = y + kAheadRows < backH ? bp + (y + kAheadRows) * backStride : nullptr;
      const int64_t backEnd = std::min<int64_t>(xb, Area.Right);
      for (int64_t x = xa; x < xb; x += 16) {
        __builtin_prefetch(da + x * 4, 1);
        if (ba && x < backEnd) __builtin_prefetch(ba + x * 4);
      }
    }
    const auto [first, last] = narrow ? plgRow<int64_t>(m, y, xa, xb, sp, srcStride, d)
                                      : plgRow<i128>(m, y, xa, xb, sp, srcStride, d);
    if (!back || y < Area.Top || y >= Area.Bottom) return;
    fill(y, xa, first, d);
    fill(y, last, xb, d);
  });
}

namespace {

// The samplers' inner loops: one row of nearest source pixels, with the source
// position of each pixel an affine function in floating point (a product and a
// sum, the same in both forms, so that every processor draws the same pixels).
#ifdef LNV_VECTOR_PIXELS_AVX2
// Pixels [From, To) of a row: pixel i shows source row Y A[i] + B[i] (clamped to
// the last) of source column Sx[i]. Stride is the source's row length in memory and
// Columns its width, both in pixels.
__attribute__((target("avx2"))) size_t columnsRowAvx2(uint32_t* D, const uint32_t* Source, int32_t Stride,
                                                      int32_t Columns, const double* A, const double* B,
                                                      const int32_t* Sx, double Y, double LastRow, size_t From,
                                                      size_t To) {
  const __m256d y = _mm256_set1_pd(Y), zero = _mm256_setzero_pd(), last = _mm256_set1_pd(LastRow);
  const __m256i stride = _mm256_set1_epi32(Stride), opaque = _mm256_set1_epi32(int(0xFF000000u));
  size_t i = From;
  for (; i + 8 <= To; i += 8) {
    const __m256d v0 = _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(y, _mm256_loadu_pd(A + i)), _mm256_loadu_pd(B + i)), zero), last);
    const __m256d v1 = _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(y, _mm256_loadu_pd(A + i + 4)), _mm256_loadu_pd(B + i + 4)), zero),
        last);
    const __m256i rows = _mm256_set_m128i(_mm256_cvttpd_epi32(v1), _mm256_cvttpd_epi32(v0));
    const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Sx + i));
    // Eight neighbours of a face mostly lie on one source row, where picking them
    // from that row costs far less than a gather.
    const int32_t row0 = _mm_cvtsi128_si32(_mm256_castsi256_si128(rows));
    const __m256i pixels =
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(rows, _mm256_set1_epi32(row0))) == -1
            ? PickPixels(Source + int64_t(row0) * Stride, Columns, columns)
            : _mm256_i32gather_epi32(reinterpret_cast<const int*>(Source),
                                     _mm256_add_epi32(_mm256_mullo_epi32(rows, stride), columns), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i), _mm256_or_si256(pixels, opaque));
  }
  return i;
}

// Pixels [From, To) of a row from one source row of SourceColumns pixels: pixel x
// shows column x A + B.
__attribute__((target("avx2"))) int rowAvx2(uint32_t* D, const uint32_t* Source, int SourceColumns, double A,
                                            double B, int From, int To) {
  const __m256d a = _mm256_set1_pd(A), b = _mm256_set1_pd(B), zero = _mm256_setzero_pd(),
                last = _mm256_set1_pd(SourceColumns - 1), four = _mm256_set1_pd(4);
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  __m256d x = _mm256_add_pd(_mm256_set1_pd(From), _mm256_set_pd(3, 2, 1, 0));
  int i = From;
  for (; i + 8 <= To; i += 8) {
    const __m256d v0 = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(x, a), b), zero), last);
    x = _mm256_add_pd(x, four);
    const __m256d v1 = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(x, a), b), zero), last);
    x = _mm256_add_pd(x, four);
    const __m256i index = _mm256_set_m128i(_mm256_cvttpd_epi32(v1), _mm256_cvttpd_epi32(v0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i),
                        _mm256_or_si256(PickPixels(Source, SourceColumns, index), opaque));
  }
  return i;
}
#endif

void columnsRow(uint32_t* D, const uchar* Source, qsizetype SourceStride, int SourceColumns, int SourceRows,
                const double* A, const double* B, const int32_t* Sx, double Y, size_t From, size_t To) {
  const double lastRow = SourceRows - 1;
  size_t i = From;
#ifdef LNV_VECTOR_PIXELS_AVX2
  // The gather takes 32-bit offsets.
  if (CpuHasAvx2() && int64_t(SourceStride / 4) * SourceRows < INT32_MAX)
    i = columnsRowAvx2(D, reinterpret_cast<const uint32_t*>(Source), int32_t(SourceStride / 4), SourceColumns, A, B,
                       Sx, Y, lastRow, From, To);
#endif
  for (; i < To; ++i) {
    const int row = int(std::clamp(Y * A[i] + B[i], 0.0, lastRow));
    D[i] = reinterpret_cast<const uint32_t*>(Source + row * SourceStride)[Sx[i]] | 0xFF000000u;
  }
}

void sourceRow(uint32_t* D, const uint32_t* Source, int SourceColumns, double A, double B, int From, int To) {
  const double lastColumn = SourceColumns - 1;
  int x = From;
#ifdef LNV_VECTOR_PIXELS_AVX2
  if (CpuHasAvx2()) x = rowAvx2(D, Source, SourceColumns, A, B, From, To);
#endif
  for (; x < To; ++x) D[x] = Source[int(std::clamp(x * A + B, 0.0, lastColumn))] | 0xFF000000u;
}

// A quadrilateral whose left edge runs down x = Xl from T0 to B0 and whose right
// edge runs down x = Xr from T1 to B1 (Xl < Xr, both edges of positive length).
// The two edges being parallel, the map keeps every column straight and upright:
// each column of the quadrilateral shows one column of the source, with the source
// coordinate u = r HR / (HL (1 - r) + HR r) at the fraction r of the way across
// (HL and HR the edges' lengths), and down the column the map is linear. Which
// pixels are inside and which source column each shows is worked out exactly; the
// row within the column in floating point, exact at 1:1.
void perspectiveByColumns(QImage& dst, const QImage& src, int64_t xl, int64_t t0, int64_t b0, int64_t xr,
                          int64_t t1, int64_t b1) {
  const int sw = src.width(), sh = src.height();
  const int64_t x0 = std::max<int64_t>(xl, 0), x1 = std::min<int64_t>(xr, dst.width());
  if (x1 <= x0) return;
  const i128 dx = xr - xl, hl = b0 - t0, hr = b1 - t1;
  const size_t n = size_t(x1 - x0);
  // Column i (x0 + i) shows rows [First, Last) from source column Sx, source row
  // y A + B of row y.
  std::vector<int32_t> first(n), last(n), sx(n);
  std::vector<double> a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    // Pixel centres (x + 1/2) lie at the fraction r = m / (2 dx) of the way across.
    const i128 m = 2 * (int64_t(x0 + i) - xl) + 1;
    // A centre belongs when top <= y + 1/2 < bottom.
    first[i] = int32_t(std::clamp<i128>(ceilDiv(4 * i128(t0) * dx + 2 * i128(t1 - t0) * m - 2 * dx, 4 * dx), 0,
                                        dst.height()));
    last[i] = int32_t(std::clamp<i128>(ceilDiv(4 * i128(b0) * dx + 2 * i128(b1 - b0) * m - 2 * dx, 4 * dx), 0,
                                       dst.height()));
    sx[i] = int32_t(std::clamp<i128>(floorDiv(m * hr * sw, hl * (2 * dx - m) + hr * m), 0, sw - 1));
    const double r = double(m) / double(2 * dx);
    const double yt = double(t0) + double(t1 - t0) * r, yb = double(b0) + double(b1 - b0) * r;
    a[i] = sh / (yb - yt);
    b[i] = (0.5 - yt) * a[i];
  }
  // The edges are straight, so First and Last run one way each, and the columns a
  // row crosses are one run: where First <= y < Last.
  const bool topFalls = t1 < t0, bottomFalls = b1 < b0;
  const int top = *std::min_element(first.begin(), first.end());
  const int bottom = *std::max_element(last.begin(), last.end());
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  uchar* dp = dst.bits();
  const qsizetype dstStride = dst.bytesPerLine();
  for (int y = top; y < bottom; ++y) {
    auto isBelowTop = [y](int32_t f) { return f <= y; };
    auto isAboveBottom = [y](int32_t l) { return l > y; };
    size_t from = 0, to = n;
    if (topFalls) from = size_t(std::partition_point(first.begin(), first.end(), std::not_fn(isBelowTop)) - first.begin());
    else to = size_t(std::partition_point(first.begin(), first.end(), isBelowTop) - first.begin());
    if (bottomFalls) to = std::min(to, size_t(std::partition_point(last.begin(), last.end(), isAboveBottom) - last.begin()));
    else from = std::max(from, size_t(std::partition_point(last.begin(), last.end(), std::not_fn(isAboveBottom)) - last.begin()));
    uint32_t* d = reinterpret_cast<uint32_t*>(dp + y * dstStride) + x0;
    const double fy = y;
#if defined(__GNUC__)
    // Along a row the source rows change every few pixels, which the processor's
    // own fetching ahead does not follow; the rows a few lines further down are
    // asked for now, every eight pixels, as sixteen may already cross two rows.
    const double ahead = y + 12;
    for (size_t i = from; i < to; i += 8) {
      const int row = std::clamp(int(ahead * a[i] + b[i]), 0, sh - 1);
      __builtin_prefetch(sp + row * srcStride + sx[i] * 4);
    }
#endif
    columnsRow(d, sp, srcStride, sw, sh, a.data(), b.data(), sx.data(), fy, from, to);
  }
}

// The same turned a quarter: the top edge runs along y = Yt from L0 to R0 and the
// bottom edge along y = Yb from L1 to R1; each row shows one source row.
template <class Int>
void perspectiveByRows(QImage& dst, const QImage& src, int64_t yt, int64_t l0, int64_t r0, int64_t yb, int64_t l1,
                       int64_t r1) {
  const int sw = src.width(), sh = src.height();
  const int64_t y0 = std::max<int64_t>(yt, 0), y1 = std::min<int64_t>(yb, dst.height());
  const Int dy = yb - yt, wt = r0 - l0, wb = r1 - l1;
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  for (int64_t y = y0; y < y1; ++y) {
    const Int n = 2 * (y - yt) + 1;
    const Int first = ceilDivOf<Int>(4 * Int(l0) * dy + 2 * Int(l1 - l0) * n - 2 * dy, 4 * dy);
    const Int last = ceilDivOf<Int>(4 * Int(r0) * dy + 2 * Int(r1 - r0) * n - 2 * dy, 4 * dy);
    const int xa = int(std::clamp<Int>(first, 0, dst.width())), xb = int(std::clamp<Int>(last, 0, dst.width()));
    if (xb <= xa) continue;
    const int sy = int(std::clamp<Int>(floorDivOf<Int>(n * wb * sh, wt * (2 * dy - n) + wb * n), 0, sh - 1));
    const double r = double(n) / double(2 * dy);
    const double xl = double(l0) + double(l1 - l0) * r, xr = double(r0) + double(r1 - r0) * r;
    const double a = sw / (xr - xl), b = (0.5 - xl) * a;
    sourceRow(reinterpret_cast<uint32_t*>(dst.scanLine(int(y))), reinterpret_cast<const uint32_t*>(sp + sy * srcStride),
              sw, a, b, xa, xb);
  }
}

}  // namespace

void TCanvas::PerspectiveTransform(const TBitmap& Source, const TPoint Corners[4]) {
  if (Source.isNull() || !Prepare()) return;
  if (Corners[0].X == Corners[1].X || Corners[0].Y == Corners[2].Y) return;
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  const int sw = src.width(), sh = src.height();
  MarkWritten(0, 0, Width(), Height());
  const TPoint& tl = Corners[0];
  const TPoint& tr = Corners[1];
  const TPoint& br = Corners[2];
  const TPoint& bl = Corners[3];
  if (!fClip && tl.X == bl.X && tr.X == br.X && tl.X < tr.X && bl.Y > tl.Y && br.Y > tr.Y) {
    perspectiveByColumns(*fImage, src, tl.X, tl.Y, bl.Y, tr.X, tr.Y, br.Y);
    return;
  }
  if (!fClip && tl.Y == tr.Y && bl.Y == br.Y && tl.Y < bl.Y && tr.X > tl.X && br.X > bl.X) {
    // Below 2^18 every product of the exact arithmetic stays under 2^60.
    int64_t c = std::max<int64_t>(sw, sh);
    for (int k = 0; k < 4; ++k) c = std::max({c, std::abs(int64_t(Corners[k].X)), std::abs(int64_t(Corners[k].Y))});
    if (c < (int64_t(1) << 18)) perspectiveByRows<int64_t>(*fImage, src, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X);
    else perspectiveByRows<i128>(*fImage, src, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X);
    return;
  }

  // The map from the unit square to the quadrilateral (corners in the order
  // top-left, top-right, bottom-right, bottom-left), then its inverse.
  const double x0 = Corners[0].X, y0 = Corners[0].Y, x1 = Corners[1].X, y1 = Corners[1].Y;
  const double x2 = Corners[2].X, y2 = Corners[2].Y, x3 = Corners[3].X, y3 = Corners[3].Y;
  double a, b, c, d, e, f, g, h;
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  if (sx == 0 && sy == 0) {
    a = x1 - x0; b = x3 - x0; c = x0;
    d = y1 - y0; e = y3 - y0; f = y0;
    g = 0; h = 0;
  } else {
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0) return;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
    a = x1 - x0 + g * x1; b = x3 - x0 + h * x3; c = x0;
    d = y1 - y0 + g * y1; e = y3 - y0 + h * y3; f = y0;
  }
  // Adjugate of [[a b c] [d e f] [g h 1]].
  const double A = e - f * h, B = c * h - b, C = b * f - c * e;
  const double D = f * g - d, E = a - c * g, F = c * d - a * f;
  const double G = d * h - e * g, Hh = b * g - a * h, I = a * e - b * d;
  if (!std::isfinite(A + B + C + D + E + F + G + Hh + I)) return;
  const double det = a * A + b * D + c * G;
  if (det == 0 || !std::isfinite(det)) return;

  const TPoint quad[4] = {Corners[0], Corners[1], Corners[2], Corners[3]};
  TRegion inside = TRegion::FromPolygon(quad, WINDING);
  if (fClip) inside.CombineWith(*fClip, RGN_AND);
  inside = inside.Clipped({0, 0, Width(), Height()});
  if (inside.IsEmpty()) return;

  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  // Over the quadrilateral the homogeneous weight has the sign of the map's
  // determinant; a pixel that maps through the other side belongs to a fold of a
  // crossed quadrilateral and is left alone.
  const double wSign = det < 0 ? -1.0 : 1.0;
  const TRect bounds = inside.Bounds();
  const double a1 = A * wSign, d1 = D * wSign, g1 = G * wSign;
  const double uLo = -0.5 / sw, vLo = -0.5 / sh, uHi = 1 + 0.5 / sw, vHi = 1 + 0.5 / sh;
  // Destination rows map onto slanted lines through many source rows; walking the
  // frame in narrow bands keeps the source lines of one band in the cache from one
  // row to the next.
  constexpr int kBand = 1048576;
  for (int bandLeft = bounds.Left; bandLeft < bounds.Right; bandLeft += kBand) {
    const int bandRight = std::min(bandLeft + kBand, bounds.Right);
    for (int y = bounds.Top; y < bounds.Bottom; ++y) {
      const double py = y + 0.5;
      const double u0 = (B * py + C) * wSign, v0 = (E * py + F) * wSign, w0 = (Hh * py + I) * wSign;
      uint32_t* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
      for (const TSpan& s : inside.Row(y)) {
        if (s.X1 <= bandLeft) continue;
        if (s.X0 >= bandRight) break;
        for (int x = std::max(s.X0, bandLeft), end = std::min(s.X1, bandRight); x < end; ++x) {
          const double px = x + 0.5;
          const double w = g1 * px + w0;
          if (!(w > 0)) continue;
          const double inv = 1 / w;
          const double u = (a1 * px + u0) * inv, v = (d1 * px + v0) * inv;
          if (!(u > uLo && v > vLo && u < uHi && v < vHi)) continue;
          // Truncation is the floor here: what it rounds up lies within half a pixel
          // of the edge and is clamped onto it anyway.
          const int ix = std::clamp(int(u * sw), 0, sw - 1);
          const int iy = std::clamp(int(v * sh), 0, sh - 1);
          drow[x] = reinterpret_cast<const uint32_t*>(sp + iy * srcStride)[ix] | 0xFF000000u;
        }
      }
    }
  }
}

void PVPerspectiveTransform(const TBitmap& Source, TBitmap& Target, int x0, int y0, int x1, int y1, int x2, int y2,
                            int x3, int y3) {
  TCanvas canvas(Target);
  const TPoint corners[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
  canvas.PerspectiveTransform(Source, corners);
}

void TCanvas::FillRect(const TRect& Rect) {
  if (Brush.Style == bsClear || !Prepare()) return;
  const uint32_t pixel = ColorToPixel(Brush.Color);
  uchar* dst = fImage->bits();
  const qsizetype stride = fImage->bytesPerLine();
  ForVisibleSpans(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, [&](int y, int x0, int x1) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst + y * stride);
    std::fill(row + x0, row + x1, pixel);
  });
}

void TCanvas::AlphaBlendRect(const TRect& Rect, TColor Color, uint8_t Alpha) {
  if (!Prepare()) return;
  const QRgb c = ColorToRGB(Color);
  const uint32_t a = Alpha, ia = 255 - a;
  const uint32_t cb = uint32_t(qBlue(c)) * a, cg = uint32_t(qGreen(c)) * a, cr = uint32_t(qRed(c)) * a;
  uchar* dst = fImage->bits();
  const qsizetype stride = fImage->bytesPerLine();
  ForVisibleSpans(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, [&](int y, int x0, int x1) {
    uchar* p = dst + y * stride + x0 * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = uchar((cb + p[0] * ia + 127) / 255);
      p[1] = uchar((cg + p[1] * ia + 127) / 255);
      p[2] = uchar((cr + p[2] * ia + 127) / 255);
      p[3] = 0xFF;
    }
  });
}

// With x the sum and t = x + 128, (t + (t >> 8)) >> 8 is the rounded quotient by
// 255 for every x up to 255 * 255, and the whole sum fits 16 bits unsigned.
void AlphaBlendPixels(uint32_t* Dest, const uint32_t* Source, int Pixels, uint8_t Alpha) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_set1_epi16(int16_t(Alpha)), ia = _mm_set1_epi16(int16_t(255 - Alpha));
  const __m128i half = _mm_set1_epi16(128), opaque = _mm_set1_epi32(int(0xFF000000u));
  auto mix = [&](__m128i s, __m128i d) {
    const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= Pixels; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + x));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + x));
    const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + x), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  for (; x < Pixels; ++x) {
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
      const uint32_t v = ((Source[x] >> c) & 0xFFu) * Alpha + ((Dest[x] >> c) & 0xFFu) * (255 - Alpha);
      out |= ((v + 127) / 255) << c;
    }
    Dest[x] = out;
  }
}

void TCanvas::AlphaBlend(int X, int Y, int W, int H, const TBitmap& Source, int XSrc, int YSrc, uint8_t Alpha) {
  if (W <= 0 || H <= 0 || Source.isNull() || !Prepare()) return;
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  const int64_t dx = int64_t(XSrc) - X, dy = int64_t(YSrc) - Y;
  const int64_t l = std::max<int64_t>(X, -dx), r = std::min<int64_t>(int64_t(X) + W, src.width() - dx);
  const int64_t t = std::max<int64_t>(Y, -dy), b = std::min<int64_t>(int64_t(Y) + H, src.height() - dy);
  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  ForVisibleSpans(l, t, r, b, [&](int y, int x0, int x1) {
    AlphaBlendPixels(reinterpret_cast<uint32_t*>(dst + y * dstStride) + x0,
                reinterpret_cast<const uint32_t*>(sp + (y + dy) * srcStride) + (x0 + dx), x1 - x0, Alpha);
  });
}

void TCanvas::LineTo(int X, int Y) {
  const TPoint from = fPenPos;
  fPenPos = {X, Y};
  if (!Prepare()) return;
  const uint32_t pixel = ColorToPixel(Pen.Color);
  const int width = std::max(1, Pen.Width);
  uchar* dst = fImage->bits();
  const qsizetype stride = fImage->bytesPerLine();
  auto plot = [&](int64_t px, int64_t py) {
    int64_t l = px - (width - 1) / 2, t = py - (width - 1) / 2;
    ForVisibleSpans(l, t, l + width, t + width, [&](int y, int x0, int x1) {
      uint32_t* row = reinterpret_cast<uint32_t*>(dst + y * stride);
      std::fill(row + x0, row + x1, pixel);
    });
  };
  // One pixel per step along the longer axis, the other axis rounded, the end point
  // left out. Only the steps whose longer-axis coordinate is near the image are
  // walked, so a far-away end point costs nothing.
  const int64_t x0 = from.X, y0 = from.Y;
  const int64_t adx = std::abs(int64_t(X) - x0), ady = std::abs(int64_t(Y) - y0);
  const int64_t sx = X < x0 ? -1 : 1, sy = Y < y0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int64_t n = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  if (n == 0) return;
  const int64_t major0 = xMajor ? x0 : y0, majorStep = xMajor ? sx : sy;
  const int64_t size = xMajor ? Width() : Height();
  // Steps i with major0 + i * majorStep in [-width, size + width).
  int64_t lo = majorStep > 0 ? -width - major0 : major0 - (size + width) + 1;
  int64_t hi = majorStep > 0 ? size + width - major0 : major0 + width + 1;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min(hi, n);
  for (int64_t i = lo; i < hi; ++i) {
    int64_t off = int64_t(floorDiv(i128(2) * i * minor + n, i128(2) * n));
    int64_t px = xMajor ? x0 + i * sx : x0 + off * sx;
    int64_t py = xMajor ? y0 + off * sy : y0 + i * sy;
    plot(px, py);
  }
}

namespace {

QFont makeFont(const TFont& f) {
  static const bool substituted = [] {
    // "Arial" is drawn with the metric-compatible Liberation Sans.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    return true;
  }();
  (void)substituted;
  QFont font(f.Name);
  font.setStyleStrategy(f.Antialiased ? QFont::PreferAntialias : QFont::StyleStrategy(QFont::NoAntialias));
  font.setKerning(false);
  font.setBold((f.Style & fsBold) != 0);
  font.setItalic((f.Style & fsItalic) != 0);
  font.setUnderline((f.Style & fsUnderline) != 0);
  font.setStrikeOut((f.Style & fsStrikeOut) != 0);
  int pixels = 0;
  if (f.Height < 0) {
    pixels = f.Height == INT_MIN ? INT_MAX : -f.Height;
  } else if (f.Height > 0) {
    // A cell height: the em size that gives ascent + descent of that many pixels.
    constexpr int kRef = 2048;
    QFont ref = font;
    ref.setPixelSize(kRef);
    QFontMetricsF m(ref);
    double cell = m.ascent() + m.descent();
    pixels = cell > 0 ? int(Round(double(f.Height) * kRef / cell)) : f.Height;
  }
  font.setPixelSize(std::clamp(pixels, 1, 1 << 14));
  return font;
}

void requireGuiApp() {
  if (!qGuiApp) throw EPVException("Text needs the application object");
}

}  // namespace

QSize TCanvas::TextExtent(const QString& Text) const {
  requireGuiApp();
  if (Font.Height == 0 || Text.isEmpty()) return {0, 0};
  QFontMetrics m(makeFont(Font));
  return {m.horizontalAdvance(Text), m.ascent() + m.descent()};
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  requireGuiApp();
  if (Font.Height == 0 || Text.isEmpty() || !Prepare()) return;
  MarkWritten(0, 0, Width(), Height());
  QFont font = makeFont(Font);
  QFontMetrics m(font);
  QPainter painter(fImage);
  painter.setRenderHint(QPainter::TextAntialiasing, Font.Antialiased);
  painter.setRenderHint(QPainter::Antialiasing, Font.Antialiased);
  painter.translate(X, Y);
  if (Font.Escapement != 0) painter.rotate(-Font.Escapement / 10.0);
  if (Brush.Style != bsClear) {
    painter.fillRect(QRect(0, 0, m.horizontalAdvance(Text), m.ascent() + m.descent()), QColor(ColorToRGB(Brush.Color)));
  }
  painter.setPen(QColor(ColorToRGB(Font.Color)));
  painter.setFont(font);
  painter.drawText(0, m.ascent(), Text);
}

}  // namespace lnv
