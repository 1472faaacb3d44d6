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
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Arith.h"
#include "platform/Exceptions.h"

namespace lnv {

namespace {

using i128 = __int128;

i128 floorDiv(i128 n, i128 d) {  // d > 0
  i128 q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
i128 ceilDiv(i128 n, i128 d) { return -floorDiv(-n, d); }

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
  if (fImage->format() != QImage::Format_RGB32) *fImage = fImage->convertToFormat(QImage::Format_RGB32);
  return true;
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

// Weights of one axis of a stretch are fixed-point with this sum, so a flat
// picture stays exactly flat and a 1:1 axis is an exact copy.
constexpr uint32_t kOne = 1u << 12;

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
// source pixels from First[i] with the weights Weight[i * K .. i * K + K), which sum
// to kOne (a pixel with fewer taps has zero weights at the end).
struct TTaps {
  int K = 1;
  std::vector<int32_t> First;
  std::vector<uint32_t> Weight;
};

TTaps buildTaps(const TAxis& a, int64_t first, int64_t last, TStretchMode mode) {
  const size_t n = size_t(last - first);
  std::vector<int32_t> firsts(n), counts(n);
  std::vector<uint32_t> weights;
  std::vector<std::pair<int64_t, int64_t>> raw;
  for (size_t i = 0; i < n; ++i) {
    int64_t rel = first + int64_t(i) - a.D0;
    int64_t k = a.Flip ? a.Dn - 1 - rel : rel;
    raw.clear();
    if (a.Sn == a.Dn) {
      raw.push_back({a.S0 + k, 1});
    } else if (mode != smHalftone) {
      // Nearest: the source pixel under the destination pixel's centre.
      int64_t p = a.S0 + int64_t(floorDiv(i128(2 * k + 1) * a.Sn, i128(2) * a.Dn));
      raw.push_back({std::clamp(p, a.Lo, a.Hi - 1), 1});
    } else if (a.Sn > a.Dn) {
      // Shrinking: the average over the source span under the pixel, in units of 1/Dn.
      i128 A = i128(a.S0) * a.Dn + i128(k) * a.Sn, B = A + a.Sn;
      int64_t p0 = std::max<int64_t>(int64_t(floorDiv(A, a.Dn)), a.Lo);
      int64_t p1 = std::min<int64_t>(int64_t(ceilDiv(B, a.Dn)), a.Hi);
      for (int64_t p = p0; p < p1; ++p) {
        i128 w = std::min<i128>(B, i128(p + 1) * a.Dn) - std::max<i128>(A, i128(p) * a.Dn);
        if (w > 0) raw.push_back({p, int64_t(w)});
      }
      if (raw.empty()) raw.push_back({std::clamp<int64_t>(int64_t(floorDiv(A, a.Dn)), a.Lo, a.Hi - 1), 1});
    } else {
      // Enlarging: linear between the two source centres around the pixel's centre.
      i128 num = i128(2) * a.S0 * a.Dn + i128(2 * k + 1) * a.Sn - a.Dn, den = i128(2) * a.Dn;
      int64_t p0 = int64_t(floorDiv(num, den));
      i128 rem = num - i128(p0) * den;
      int64_t w1 = int64_t((rem * kOne + den / 2) / den);
      if (p0 < a.Lo) raw.push_back({a.Lo, 1});
      else if (p0 + 1 >= a.Hi || w1 == 0) raw.push_back({std::min(p0, a.Hi - 1), 1});
      else if (w1 >= int64_t(kOne)) raw.push_back({p0 + 1, 1});
      else {
        raw.push_back({p0, int64_t(kOne) - w1});
        raw.push_back({p0 + 1, w1});
      }
    }
    // Integer weights that sum exactly to kOne, so a flat picture stays flat.
    int64_t total = 0;
    for (auto& [p, w] : raw) total += w;
    size_t from = weights.size(), biggest = from;
    uint32_t sum = 0;
    for (auto& [p, w] : raw) {
      uint32_t q = uint32_t(i128(w) * kOne / total);
      weights.push_back(q);
      sum += q;
      if (q > weights[biggest]) biggest = weights.size() - 1;
    }
    weights[biggest] += kOne - sum;
    firsts[i] = int32_t(raw.front().first);
    counts[i] = int32_t(raw.size());
  }
  TTaps t;
  t.K = n ? *std::max_element(counts.begin(), counts.end()) : 1;
  t.First = std::move(firsts);
  t.Weight.assign(n * size_t(t.K), 0);
  for (size_t i = 0, w = 0; i < n; ++i)
    for (int k = 0; k < counts[i]; ++k) t.Weight[i * size_t(t.K) + size_t(k)] = weights[w++];
  return t;
}

// The two passes work on 16-bit channels (blue, green, red, unused): first the
// source rows of a destination row are weighed into one row at 128 times the
// pixel values, rounded; then each destination pixel weighs its source columns of
// that row. Both passes are the same integer arithmetic with or without SSE2.
constexpr int kInterShift = 5;                   // 4096 -> 128 per unit
constexpr int kOutShift = 19;                    // 128 * 4096 per unit

void verticalPass(const uint32_t* const* rows, const int16_t* weights, int taps, int cols, int16_t* out) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kInterShift - 1));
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
    acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, round), kInterShift);
    acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, round), kInterShift);
    acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, round), kInterShift);
    acc3 = _mm_srai_epi32(_mm_add_epi32(acc3, round), kInterShift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(acc0, acc1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 8), _mm_packs_epi32(acc2, acc3));
  }
#endif
  for (; x < cols; ++x)
    for (int c = 0; c < 4; ++c) {
      int32_t m = 0;
      for (int t = 0; t < taps; ++t) m += int32_t((rows[t][x] >> (8 * c)) & 0xFFu) * weights[t];
      out[4 * x + c] = int16_t((m + (1 << (kInterShift - 1))) >> kInterShift);
    }
}

// Destination pixels [from, to) of one row from the weighed row; pairs holds each
// pixel's weights two by two (low half the first), Halves pairs a pixel (the
// template's count, or halves when it is 0).
#if defined(__SSE2__)
template <int Halves>
inline __m128i weighPixel(const int16_t* px, const uint32_t* wp, int halves) {
  const int n = Halves > 0 ? Halves : halves;
  __m128i acc = _mm_set1_epi32(1 << (kOutShift - 1));
  for (int h = 0; h < n; ++h) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 8 * h));
    const __m128i byChannel = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(byChannel, _mm_set1_epi32(int(wp[h]))));
  }
  return _mm_srai_epi32(acc, kOutShift);
}
#endif

template <int Halves>
void horizontalPass(const int16_t* in, const int32_t* first, const uint32_t* pairs, int halves, size_t from,
                    size_t to, uint32_t* d) {
  const size_t n = Halves > 0 ? size_t(Halves) : size_t(halves);
  size_t i = from;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 2 <= to; i += 2, d += 2) {
    const __m128i a = weighPixel<Halves>(in + 4 * first[i], pairs + i * n, halves);
    const __m128i b = weighPixel<Halves>(in + 4 * first[i + 1], pairs + (i + 1) * n, halves);
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_packus_epi16(words, words), opaque));
  }
  for (; i < to; ++i, ++d) {
    const __m128i a = weighPixel<Halves>(in + 4 * first[i], pairs + i * n, halves);
    const __m128i words = _mm_packs_epi32(a, a);
    *d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | 0xFF000000u;
  }
#else
  for (; i < to; ++i, ++d) {
    const int16_t* px = in + 4 * first[i];
    const uint32_t* wp = pairs + i * n;
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      int32_t s = 1 << (kOutShift - 1);
      for (size_t h = 0; h < n; ++h)
        s += int32_t(px[8 * h + c]) * int16_t(wp[h] & 0xFFFF) + int32_t(px[8 * h + 4 + c]) * int16_t(wp[h] >> 16);
      out |= uint32_t(std::clamp(s >> kOutShift, 0, 255)) << (8 * c);
    }
    *d = out;
  }
#endif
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

  // Only the visible part is worked out: taps for the visible columns and rows, and
  // of each source row only the columns those taps reach.
  const TTaps tx = buildTaps(ax, x0, x1, fStretchMode);
  const TTaps ty = buildTaps(ay, y0, y1, fStretchMode);
  const int32_t colLo = *std::min_element(tx.First.begin(), tx.First.end());
  const int32_t colHi = int32_t(std::min<int64_t>(*std::max_element(tx.First.begin(), tx.First.end()) + tx.K, ax.Hi));
  const int cols = int(colHi - colLo);
  const int K2 = (tx.K + 1) & ~1;
  std::vector<int32_t> firstRel(tx.First.size());
  std::vector<uint32_t> pairs(tx.First.size() * size_t(K2 / 2), 0);
  for (size_t i = 0; i < firstRel.size(); ++i) {
    firstRel[i] = tx.First[i] - colLo;
    for (int k = 0; k < tx.K; ++k)
      pairs[i * size_t(K2 / 2) + size_t(k / 2)] |= tx.Weight[i * size_t(tx.K) + size_t(k)] << (16 * (k & 1));
  }
  // Taps past the last column have zero weight; the row is padded so they read zeros.
  std::vector<int16_t> inter(size_t(cols + K2 + 2) * 4, 0);
  std::vector<const uint32_t*> rows(size_t(ty.K));
  std::vector<int16_t> weights(size_t(ty.K));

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
    int taps = 0;
    for (int k = 0; k < ty.K; ++k) {
      const uint32_t w = ty.Weight[j * size_t(ty.K) + size_t(k)];
      if (w == 0) continue;
      rows[size_t(taps)] = reinterpret_cast<const uint32_t*>(sp + (ty.First[j] + k) * srcStride) + colLo;
      weights[size_t(taps)] = int16_t(w);
      ++taps;
    }
    verticalPass(rows.data(), weights.data(), taps, cols, inter.data());
    uint32_t* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    auto put = [&](int64_t a, int64_t b) {
      const size_t from = size_t(a - x0), to = size_t(b - x0);
      switch (K2 / 2) {
        case 1: horizontalPass<1>(inter.data(), firstRel.data(), pairs.data(), 1, from, to, drow + a); break;
        case 2: horizontalPass<2>(inter.data(), firstRel.data(), pairs.data(), 2, from, to, drow + a); break;
        default: horizontalPass<0>(inter.data(), firstRel.data(), pairs.data(), K2 / 2, from, to, drow + a);
      }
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

// floor(n / d) kept up to date while n grows by a fixed step, on exact integers.
struct TFloorStepper {
  i128 Q = 0, R = 0, D = 1, StepQ = 0, StepR = 0;
  void Start(i128 n, i128 d, i128 step) {
    D = d;
    Q = floorDiv(n, d);
    R = n - Q * d;
    StepQ = floorDiv(step, d);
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
void linearRange(i128 base, i128 slope, i128 limit, i128& first, i128& last) {
  if (slope == 0) {
    if (base < 0 || base >= limit) last = first;  // none
    return;
  }
  i128 lo, hi;
  if (slope > 0) {
    lo = ceilDiv(-base, slope);
    hi = ceilDiv(limit - base, slope);
  } else {
    lo = floorDiv(base - limit, -slope) + 1;
    hi = floorDiv(base, -slope) + 1;
  }
  first = std::max(first, lo);
  last = std::min(last, hi);
}

}  // namespace

void TCanvas::PlgBlt(const TPoint Points[3], const TBitmap& Source, int XSrc, int YSrc, int W, int H) {
  if (W <= 0 || H <= 0 || Source.isNull() || !Prepare()) return;
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  // A pixel centre c lies at P0 + u (P1 - P0) + v (P2 - P0); it is drawn when u and v
  // are in [0, 1). In doubled coordinates u = U / D and v = V / D with integers.
  const i128 p0x = Points[0].X, p0y = Points[0].Y;
  const i128 ax = i128(Points[1].X) - p0x, ay = i128(Points[1].Y) - p0y;
  const i128 bx = i128(Points[2].X) - p0x, by = i128(Points[2].Y) - p0y;
  i128 det = ax * by - ay * bx;
  if (det == 0) return;
  const int sign = det > 0 ? 1 : -1;
  const i128 D = 2 * det * sign;
  // U(x, y) = (2x + 1 - 2 p0x) by - (2y + 1 - 2 p0y) bx; V(x, y) = ax (2y + 1 - 2 p0y) - ay (2x + 1 - 2 p0x).
  const i128 uStep = 2 * by * sign, vStep = -2 * ay * sign;
  const int64_t p3x = int64_t(Points[1].X) + Points[2].X - Points[0].X;
  const int64_t p3y = int64_t(Points[1].Y) + Points[2].Y - Points[0].Y;
  const int64_t minX = std::min<int64_t>({Points[0].X, Points[1].X, Points[2].X, p3x}) - 1;
  const int64_t maxX = std::max<int64_t>({Points[0].X, Points[1].X, Points[2].X, p3x}) + 1;
  const int64_t minY = std::min<int64_t>({Points[0].Y, Points[1].Y, Points[2].Y, p3y}) - 1;
  const int64_t maxY = std::max<int64_t>({Points[0].Y, Points[1].Y, Points[2].Y, p3y}) + 1;
  uchar* dst = fImage->bits();
  const qsizetype dstStride = fImage->bytesPerLine();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  const int sw = src.width(), sh = src.height();
  ForVisibleSpans(minX, minY, maxX, maxY, [&](int y, int xa, int xb) {
    i128 dy2 = 2 * i128(y) + 1 - 2 * p0y;
    i128 u0 = ((1 - 2 * p0x) * by - dy2 * bx) * sign;  // U at x = 0
    i128 v0 = (ax * dy2 - ay * (1 - 2 * p0x)) * sign;
    i128 first = xa, last = xb;
    linearRange(u0, uStep, D, first, last);
    linearRange(v0, vStep, D, first, last);
    if (last <= first) return;
    TFloorStepper su, sv;
    su.Start((u0 + uStep * first) * W, D, uStep * W);
    sv.Start((v0 + vStep * first) * H, D, vStep * H);
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    for (int64_t x = int64_t(first); x < int64_t(last); ++x, su.Next(), sv.Next()) {
      int64_t sx = XSrc + int64_t(su.Q), sy = YSrc + int64_t(sv.Q);
      if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
      d[x] = reinterpret_cast<const uint32_t*>(sp + sy * srcStride)[sx] | 0xFF000000u;
    }
  });
}

void TCanvas::PerspectiveTransform(const TBitmap& Source, const TPoint Corners[4]) {
  if (Source.isNull() || !Prepare()) return;
  if (Corners[0].X == Corners[1].X || Corners[0].Y == Corners[2].Y) return;
  QImage holder;
  if (&Source == fImage) holder = Source.copy();
  const QImage& src = fourBytes(&Source == fImage ? holder : Source, holder);
  const int sw = src.width(), sh = src.height();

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
  constexpr int kBand = 128;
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
