#include "transitions/FacePerspective.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LNV_FACE_AVX2 1
#endif

namespace lnv {

namespace {

// Coordinates and sizes below this keep every product of the exact arithmetic
// below 2^60, so that 64 bits do.
constexpr int64_t kSmall = int64_t(1) << 18;

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

#ifdef LNV_FACE_AVX2
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The eight pixels Source[Index[k]]. Neighbouring pixels of a face mostly come from
// within sixteen pixels of each other: those are two loads and two permutations,
// far cheaper than a gather. Total bounds the pixels that may be read.
__attribute__((target("avx2"))) inline __m256i PickPixels(const uint32_t* Source, int64_t Total, __m256i Index) {
  const int32_t base = _mm_cvtsi128_si32(_mm256_castsi256_si128(Index));
  const __m256i offsets = _mm256_sub_epi32(Index, _mm256_set1_epi32(base));
  if (int64_t(base) + 16 <= Total && _mm256_testz_si256(offsets, _mm256_set1_epi32(~15))) {
    const __m256i low = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + base)), offsets);
    const __m256i high = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + base + 8)), offsets);
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                                _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28))));
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(Source), Index, 4);
}

// Pixels [From, To) of a row: pixel i shows source row Y A[i] + B[i] (clamped to
// the last) of source column Sx[i]. Stride is the source's row length in pixels.
__attribute__((target("avx2"))) size_t ColumnsRowAvx2(uint32_t* D, const uint32_t* Source, int32_t Stride,
                                                      int SourceRows, const double* A, const double* B,
                                                      const int32_t* Sx, double Y, size_t From, size_t To) {
  const __m256d y = _mm256_set1_pd(Y), zero = _mm256_setzero_pd(), last = _mm256_set1_pd(SourceRows - 1);
  const __m256i stride = _mm256_set1_epi32(Stride), opaque = _mm256_set1_epi32(int(0xFF000000u));
  const int64_t total = int64_t(Stride) * SourceRows;
  size_t i = From;
  for (; i + 8 <= To; i += 8) {
    const __m256d v0 = _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(y, _mm256_loadu_pd(A + i)), _mm256_loadu_pd(B + i)), zero), last);
    const __m256d v1 = _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(y, _mm256_loadu_pd(A + i + 4)), _mm256_loadu_pd(B + i + 4)), zero),
        last);
    const __m256i rows = _mm256_set_m128i(_mm256_cvttpd_epi32(v1), _mm256_cvttpd_epi32(v0));
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(rows, stride),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Sx + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i), _mm256_or_si256(PickPixels(Source, total, index), opaque));
  }
  return i;
}

// Pixels [From, To) of a row from one source row: pixel x shows column x A + B.
__attribute__((target("avx2"))) int RowAvx2(uint32_t* D, const uint32_t* Source, int SourceColumns, double A,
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

void ColumnsRow(uint32_t* D, const uchar* Source, qsizetype SourceStride, int SourceRows, const double* A,
                const double* B, const int32_t* Sx, double Y, size_t From, size_t To) {
  const double lastRow = SourceRows - 1;
  size_t i = From;
#ifdef LNV_FACE_AVX2
  // The vector loop takes 32-bit offsets.
  if (HasAvx2() && int64_t(SourceStride / 4) * SourceRows < INT32_MAX)
    i = ColumnsRowAvx2(D, reinterpret_cast<const uint32_t*>(Source), int32_t(SourceStride / 4), SourceRows, A, B, Sx,
                       Y, From, To);
#endif
  for (; i < To; ++i) {
    const int row = int(std::clamp(Y * A[i] + B[i], 0.0, lastRow));
    D[i] = reinterpret_cast<const uint32_t*>(Source + row * SourceStride)[Sx[i]] | 0xFF000000u;
  }
}

void SourceRow(uint32_t* D, const uint32_t* Source, int SourceColumns, double A, double B, int From, int To) {
  const double lastColumn = SourceColumns - 1;
  int x = From;
#ifdef LNV_FACE_AVX2
  if (HasAvx2()) x = RowAvx2(D, Source, SourceColumns, A, B, From, To);
#endif
  for (; x < To; ++x) D[x] = Source[int(std::clamp(x * A + B, 0.0, lastColumn))] | 0xFF000000u;
}

// The left edge runs down x = Xl from T0 to B0 and the right edge down x = Xr from
// T1 to B1 (Xl < Xr, both edges of positive length): each column shows one column
// of the source at u = r HR / (HL (1 - r) + HR r), r of the way across, and down
// the column the map is linear.
void ByColumns(QImage& dst, const QImage& src, int64_t xl, int64_t t0, int64_t b0, int64_t xr, int64_t t1,
               int64_t b1) {
  const int sw = src.width(), sh = src.height();
  const int64_t x0 = std::max<int64_t>(xl, 0), x1 = std::min<int64_t>(xr, dst.width());
  if (x1 <= x0) return;
  const int64_t dx = xr - xl, hl = b0 - t0, hr = b1 - t1;
  const size_t n = size_t(x1 - x0);
  // Column i (x0 + i) shows rows [First, Last) from source column Sx, source row
  // y A + B of row y.
  std::vector<int32_t> first(n), last(n), sx(n);
  std::vector<double> a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    // Pixel centres (x + 1/2) lie at the fraction r = m / (2 dx) of the way across,
    // and a centre belongs when top <= y + 1/2 < bottom.
    const int64_t m = 2 * (int64_t(x0 + int64_t(i)) - xl) + 1;
    first[i] = int32_t(std::clamp<int64_t>(CeilDiv(4 * t0 * dx + 2 * (t1 - t0) * m - 2 * dx, 4 * dx), 0, dst.height()));
    last[i] = int32_t(std::clamp<int64_t>(CeilDiv(4 * b0 * dx + 2 * (b1 - b0) * m - 2 * dx, 4 * dx), 0, dst.height()));
    sx[i] = int32_t(std::clamp<int64_t>(FloorDiv(m * hr * sw, hl * (2 * dx - m) + hr * m), 0, sw - 1));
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
    if (topFalls)
      from = size_t(std::partition_point(first.begin(), first.end(), std::not_fn(isBelowTop)) - first.begin());
    else
      to = size_t(std::partition_point(first.begin(), first.end(), isBelowTop) - first.begin());
    if (bottomFalls)
      to = std::min(to, size_t(std::partition_point(last.begin(), last.end(), isAboveBottom) - last.begin()));
    else
      from = std::max(
          from, size_t(std::partition_point(last.begin(), last.end(), std::not_fn(isAboveBottom)) - last.begin()));
    ColumnsRow(reinterpret_cast<uint32_t*>(dp + y * dstStride) + x0, sp, srcStride, sh, a.data(), b.data(), sx.data(),
               y, from, to);
  }
}

// The same turned a quarter: the top edge runs along y = Yt from L0 to R0 and the
// bottom edge along y = Yb from L1 to R1; each row shows one source row.
void ByRows(QImage& dst, const QImage& src, int64_t yt, int64_t l0, int64_t r0, int64_t yb, int64_t l1, int64_t r1) {
  const int sw = src.width(), sh = src.height();
  const int64_t y0 = std::max<int64_t>(yt, 0), y1 = std::min<int64_t>(yb, dst.height());
  const int64_t dy = yb - yt, wt = r0 - l0, wb = r1 - l1;
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  uchar* dp = dst.bits();
  const qsizetype dstStride = dst.bytesPerLine();
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t n = 2 * (y - yt) + 1;
    const int64_t first = CeilDiv(4 * l0 * dy + 2 * (l1 - l0) * n - 2 * dy, 4 * dy);
    const int64_t last = CeilDiv(4 * r0 * dy + 2 * (r1 - r0) * n - 2 * dy, 4 * dy);
    const int xa = int(std::clamp<int64_t>(first, 0, dst.width())), xb = int(std::clamp<int64_t>(last, 0, dst.width()));
    if (xb <= xa) continue;
    const int sy = int(std::clamp<int64_t>(FloorDiv(n * wb * sh, wt * (2 * dy - n) + wb * n), 0, sh - 1));
    const double r = double(n) / double(2 * dy);
    const double xl = double(l0) + double(l1 - l0) * r, xr = double(r0) + double(r1 - r0) * r;
    const double a = sw / (xr - xl), b = (0.5 - xl) * a;
    SourceRow(reinterpret_cast<uint32_t*>(dp + y * dstStride), reinterpret_cast<const uint32_t*>(sp + sy * srcStride),
              sw, a, b, xa, xb);
  }
}

}  // namespace

void DrawFacePerspective(TCanvas& Canvas, const TBitmap& Source, const TPoint Corners[4]) {
  QImage& dst = Canvas.Image();
  const TPoint& tl = Corners[0];
  const TPoint& tr = Corners[1];
  const TPoint& br = Corners[2];
  const TPoint& bl = Corners[3];
  const QImage::Format format = Source.format();
  bool plain = !Canvas.ClipRegion() && !dst.isNull() && dst.format() == QImage::Format_RGB32 && !Source.isNull() &&
               &Source != &dst && Source.width() < kSmall && Source.height() < kSmall &&
               (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                format == QImage::Format_ARGB32_Premultiplied);
  for (int k = 0; k < 4; ++k) plain = plain && std::abs(int64_t(Corners[k].X)) < kSmall && std::abs(int64_t(Corners[k].Y)) < kSmall;
  const bool upright = tl.X == bl.X && tr.X == br.X && tl.X < tr.X && bl.Y > tl.Y && br.Y > tr.Y;
  const bool level = tl.Y == tr.Y && bl.Y == br.Y && tl.Y < bl.Y && tr.X > tl.X && br.X > bl.X;
  if (!plain || (!upright && !level) || tl.X == tr.X || tl.Y == br.Y) {
    Canvas.PerspectiveTransform(Source, Corners);
    return;
  }
  if (upright) ByColumns(dst, Source, tl.X, tl.Y, bl.Y, tr.X, tr.Y, br.Y);
  else ByRows(dst, Source, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X);
}

}  // namespace lnv
