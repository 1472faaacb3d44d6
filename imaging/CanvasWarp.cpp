// The canvas's parallelogram sampler (PlgBlt): each pixel inside the parallelogram
// takes the nearest source pixel, by exact integer arithmetic.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "imaging/CanvasPixels.h"
#include "imaging/VectorPixels.h"

namespace lnv {

using namespace canvasdetail;

namespace {

// floor(n / d) kept up to date while n grows by a fixed step, on exact integers.
template <typename T>
struct TFloorStepper {
  T Q = 0, R = 0, D = 1, StepQ = 0, StepR = 0;
  void Start(T n, T d, T step) {
    D = d;
    Q = floorDivOf(n, d);
    R = n - Q * d;
    StepQ = floorDivOf(step, d);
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
    lo = ceilDivOf<T>(-base, slope);
    hi = ceilDivOf<T>(limit - base, slope);
  } else {
    lo = floorDivOf<T>(base - limit, -slope) + 1;
    hi = floorDivOf<T>(base, -slope) + 1;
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
  const T q = floorDivOf<T>(n, d), r = n - q * d;  // 0 <= r < d < 2^kFrac
  // r 2^kFrac / d rounded up, in two halves so that no product passes 2^62.
  const T r1 = r << (kFrac / 2), q1 = r1 / d, r2 = (r1 - q1 * d) << (kFrac / 2);
  return int64_t(q) * (int64_t(1) << kFrac) + int64_t(q1 << (kFrac / 2)) + int64_t(ceilDivOf<T>(r2, d));
}

#ifdef LNV_VECTOR_PIXELS_AVX2
// The integer parts of eight non-negative fixed-point numbers, four in each of A
// and B, as eight 32-bit numbers.
__attribute__((target("avx2"), always_inline)) inline __m256i wholeParts(__m256i A, __m256i B) {
  const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(_mm256_srli_epi64(A, kFrac), low),
                            _mm256_permutevar8x32_epi32(_mm256_srli_epi64(B, kFrac), low), 0xF0);
}

// Pixels [X, X1) of a row eight at a time, from the fixed-point source positions
// (FU, FV) stepping by (DU, DV) a pixel: lane k starts k steps on, the position the
// plain loop reaches by adding. FU and FV are left where the loop stops; it returns
// the pixel it got to. The source rows of the pixels a few rows below are asked
// for ahead, as the plain loop does.
__attribute__((target("avx2"))) int64_t fixedRowAvx2(uint32_t* D, const uchar* Source, int32_t StridePixels,
                                                     int32_t Columns, int64_t X, int64_t X1, int64_t& FU, int64_t& FV,
                                                     int64_t DU, int64_t DV, int64_t AheadU, int64_t AheadV) {
  const __m256i stepU = _mm256_set1_epi64x(8 * DU), stepV = _mm256_set1_epi64x(8 * DV);
  __m256i u0 = _mm256_setr_epi64x(FU, FU + DU, FU + 2 * DU, FU + 3 * DU);
  __m256i v0 = _mm256_setr_epi64x(FV, FV + DV, FV + 2 * DV, FV + 3 * DV);
  __m256i u1 = _mm256_add_epi64(u0, _mm256_set1_epi64x(4 * DU)), v1 = _mm256_add_epi64(v0, _mm256_set1_epi64x(4 * DV));
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
  const auto* pixels = reinterpret_cast<const uint32_t*>(Source);
  for (; X + 8 <= X1; X += 8) {
    __builtin_prefetch(Source + ((FV + AheadV) >> kFrac) * StridePixels * 4 + ((FU + AheadU) >> kFrac) * 4);
    __builtin_prefetch(Source + ((FV + 7 * DV + AheadV) >> kFrac) * StridePixels * 4 +
                       ((FU + 7 * DU + AheadU) >> kFrac) * 4);
    const __m256i got = PickPixelsOfRows(pixels, StridePixels, Columns, wholeParts(v0, v1), wholeParts(u0, u1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + X), _mm256_or_si256(got, opaque));
    u0 = _mm256_add_epi64(u0, stepU);
    u1 = _mm256_add_epi64(u1, stepU);
    v0 = _mm256_add_epi64(v0, stepV);
    v1 = _mm256_add_epi64(v1, stepV);
    FU += 8 * DU;
    FV += 8 * DV;
  }
  return X;
}
#endif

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
    int64_t x = x0;
#ifdef LNV_VECTOR_PIXELS_AVX2
    // The gather takes 32-bit offsets.
    if (CpuHasAvx2() && int64_t(srcStride / 4) * m.SrcH < INT32_MAX)
      x = fixedRowAvx2(d, sp, int32_t(srcStride / 4), m.SrcW, x, x1, fu, fv, m.FixedDu, m.FixedDv, aheadU, aheadV);
#endif
    for (; x < x1; ++x, fu += m.FixedDu, fv += m.FixedDv) {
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
  QImage back;
  if (Backdrop && Backdrop != fImage && !Backdrop->isNull() && Backdrop->constBits() != fImage->constBits()) {
    back = SourceImage(*Backdrop);
    Area = Rect(std::max(Area.Left, 0), std::max(Area.Top, 0), std::min(Area.Right, back.width()),
                std::min(Area.Bottom, back.height()));
  }
  if (back.isNull() || Area.IsEmpty()) {
    back = QImage();
    Area = {};
  }
  const auto backdropOnly = [&] {
    if (!back.isNull()) BitBlt(Area.Left, Area.Top, Area.Width(), Area.Height(), back, Area.Left, Area.Top);
  };
  if (W <= 0 || H <= 0 || Source.isNull()) return backdropOnly();
  const QImage src = SourceImage(Source);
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
  uchar* dst = Pixels();
  const qsizetype dstStride = fImage->bytesPerLine();
  const int height = Height();
  int64_t left = minX, top = minY, right = maxX, bottom = maxY;
  if (!back.isNull()) {
    left = std::min<int64_t>(left, Area.Left);
    top = std::min<int64_t>(top, Area.Top);
    right = std::max<int64_t>(right, Area.Right);
    bottom = std::max<int64_t>(bottom, Area.Bottom);
  }
  // With a backdrop the rows run over its area as well; each row's span outside the
  // parallelogram takes the backdrop.
  const TSourceRows source(src), backdrop(back);
  ForVisibleSpans(left, top, right, bottom, pwWarp, [=](int y, int xa, int xb) {
    const uchar* sp = source.Bits;
    const qsizetype srcStride = source.Stride;
    const qsizetype backStride = backdrop.Stride;
    const uchar* bp = backdrop.Bits;
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    if (bp && y + kAheadRows < height) {
      // Short rows (the cells of a grid) are too short for the hardware to stream
      // them; the row below is asked for ahead, as the source pixels are.
      const uchar* da = dst + (y + kAheadRows) * dstStride;
      const uchar* ba = y + kAheadRows < backdrop.Image.height() ? bp + (y + kAheadRows) * backStride : nullptr;
      const int64_t backEnd = std::min<int64_t>(xb, Area.Right);
      for (int64_t x = xa; x < xb; x += 16) {
        __builtin_prefetch(da + x * 4, 1);
        if (ba && x < backEnd) __builtin_prefetch(ba + x * 4);
      }
    }
    const auto [first, last] = narrow ? plgRow<int64_t>(m, y, xa, xb, sp, srcStride, d)
                                      : plgRow<i128>(m, y, xa, xb, sp, srcStride, d);
    if (!bp || y < Area.Top || y >= Area.Bottom) return;
    const auto fill = [&](int64_t from, int64_t to) {
      from = std::max<int64_t>(from, Area.Left);
      to = std::min<int64_t>(to, Area.Right);
      if (to > from)
        std::memcpy(d + from, reinterpret_cast<const uint32_t*>(bp + y * backStride) + from, size_t(to - from) * 4);
    };
    fill(xa, first);
    fill(last, xb);
  });
}

}  // namespace lnv
