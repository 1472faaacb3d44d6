#include "transitions/FacePerspective.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// The eight pixels Source[Index[k]] of a row of Total pixels. Neighbouring pixels
// of a face come from within sixteen pixels of each other unless it is reduced to
// less than half: those are two loads and two permutations, far cheaper than a
// gather.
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

void SourceRow(uint32_t* D, const uint32_t* Source, int SourceColumns, double A, double B, int From, int To) {
  const double lastColumn = SourceColumns - 1;
  int x = From;
#ifdef LNV_FACE_AVX2
  if (HasAvx2()) x = RowAvx2(D, Source, SourceColumns, A, B, From, To);
#endif
  for (; x < To; ++x) D[x] = Source[int(std::clamp(x * A + B, 0.0, lastColumn))] | 0xFF000000u;
}

// The top edge runs along y = Yt from L0 to R0 and the bottom edge along y = Yb
// from L1 to R1 (both of positive length): each row shows one row of the source, and
// along the row the map is linear.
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
  for (int k = 0; k < 4; ++k)
    plain = plain && std::abs(int64_t(Corners[k].X)) < kSmall && std::abs(int64_t(Corners[k].Y)) < kSmall;
  const bool level = tl.Y == tr.Y && bl.Y == br.Y && tl.Y < bl.Y && tr.X > tl.X && br.X > bl.X;
  // A quadrilateral with upright edges is drawn column by column, where the source
  // rows change every few pixels along a row and the canvas's loop, waiting on
  // memory, is as fast as any; that, the general case and the quadrilaterals the
  // canvas leaves undrawn are the canvas's.
  const bool upright = tl.X == bl.X && tr.X == br.X && tl.X < tr.X && bl.Y > tl.Y && br.Y > tr.Y;
  if (!plain || !level || upright || tl.X == tr.X || tl.Y == br.Y) {
    Canvas.PerspectiveTransform(Source, Corners);
    return;
  }
  ByRows(dst, Source, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X);
}

}  // namespace lnv
