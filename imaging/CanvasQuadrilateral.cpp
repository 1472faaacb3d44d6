// The canvas's quadrilaterals: a projective map of a picture onto a
// quadrilateral with nearest-pixel sampling, and the exact samplers of the
// quadrilaterals whose opposite edges are upright or level.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "imaging/CanvasPixels.h"
#include "imaging/Region.h"
#include "imaging/RowBands.h"
#include "imaging/VectorPixels.h"

namespace lnv {

using namespace canvasdetail;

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
  const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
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
    const __m256i pixels = PickPixelsOfRows(Source, Stride, Columns, rows, columns);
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

// The pixels a drawing writes, and the rows of them it draws: Draw draws any band
// of rows [Top, Bottom) and keeps what it reads.
struct TDestination {
  uchar* Bits;
  qsizetype Stride;
  int Width, Height;
};
struct TRowsDrawing {
  int Top = 0, Bottom = 0;
  std::function<void(TRowBand)> Draw;
};

// A quadrilateral whose left edge runs down x = Xl from T0 to B0 and whose right
// edge runs down x = Xr from T1 to B1 (Xl < Xr, both edges of positive length).
// The two edges being parallel, the map keeps every column straight and upright:
// each column of the quadrilateral shows one column of the source, with the source
// coordinate u = r HR / (HL (1 - r) + HR r) at the fraction r of the way across
// (HL and HR the edges' lengths), and down the column the map is linear. Which
// pixels are inside and which source column each shows is worked out exactly; the
// row within the column in floating point, exact at 1:1.
// Column i (x0 + i) of such a quadrilateral shows rows [First, Last) from source
// column Sx, source row y A + B of row y.
struct TColumns {
  std::vector<int32_t> First, Last, Sx;
  std::vector<double> A, B;
};

// The columns [X0, X0 + N) of the quadrilateral, in the integers Int.
template <class Int>
void columnTable(TColumns& c, int64_t x0, size_t n, int height, int sw, int sh, int64_t xl, int64_t t0, int64_t b0,
                 int64_t xr, int64_t t1, int64_t b1) {
  const Int dx = xr - xl, hl = b0 - t0, hr = b1 - t1;
  c.First.resize(n);
  c.Last.resize(n);
  c.Sx.resize(n);
  c.A.resize(n);
  c.B.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Pixel centres (x + 1/2) lie at the fraction r = m / (2 dx) of the way across.
    const Int m = 2 * (int64_t(x0 + int64_t(i)) - xl) + 1;
    // A centre belongs when top <= y + 1/2 < bottom.
    c.First[i] = int32_t(
        std::clamp<Int>(ceilDivOf<Int>(4 * Int(t0) * dx + 2 * Int(t1 - t0) * m - 2 * dx, 4 * dx), 0, height));
    c.Last[i] = int32_t(
        std::clamp<Int>(ceilDivOf<Int>(4 * Int(b0) * dx + 2 * Int(b1 - b0) * m - 2 * dx, 4 * dx), 0, height));
    c.Sx[i] = int32_t(std::clamp<Int>(floorDivOf<Int>(m * hr * sw, hl * (2 * dx - m) + hr * m), 0, sw - 1));
    const double r = double(m) / double(2 * dx);
    const double yt = double(t0) + double(t1 - t0) * r, yb = double(b0) + double(b1 - b0) * r;
    c.A[i] = sh / (yb - yt);
    c.B[i] = (0.5 - yt) * c.A[i];
  }
}

// Rows Band of the quadrilateral whose columns from X0 on Columns holds; the top
// and bottom edges fall to the right or rise.
void columnRows(const TColumns& Columns, const TDestination& dst, const QImage& src, int64_t x0, bool topFalls,
                bool bottomFalls, TRowBand Band) {
  const std::vector<int32_t> &first = Columns.First, &last = Columns.Last, &sx = Columns.Sx;
  const std::vector<double> &a = Columns.A, &b = Columns.B;
  const int sw = src.width(), sh = src.height();
  const uchar* sp = src.constBits();
  const qsizetype srcStride = src.bytesPerLine();
  const size_t n = first.size();
  for (int y = Band.Top; y < Band.Bottom; ++y) {
    auto isBelowTop = [y](int32_t f) { return f <= y; };
    auto isAboveBottom = [y](int32_t l) { return l > y; };
    size_t from = 0, to = n;
    if (topFalls) from = size_t(std::partition_point(first.begin(), first.end(), std::not_fn(isBelowTop)) - first.begin());
    else to = size_t(std::partition_point(first.begin(), first.end(), isBelowTop) - first.begin());
    if (bottomFalls) to = std::min(to, size_t(std::partition_point(last.begin(), last.end(), isAboveBottom) - last.begin()));
    else from = std::max(from, size_t(std::partition_point(last.begin(), last.end(), std::not_fn(isAboveBottom)) - last.begin()));
    uint32_t* d = reinterpret_cast<uint32_t*>(dst.Bits + y * dst.Stride) + x0;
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
    columnsRow(d, sp, srcStride, sw, sh, a.data(), b.data(), sx.data(), double(y), from, to);
  }
}

TRowsDrawing perspectiveByColumns(const TDestination& dst, const QImage& src, int64_t xl, int64_t t0, int64_t b0,
                                  int64_t xr, int64_t t1, int64_t b1) {
  const int sw = src.width(), sh = src.height();
  const int64_t x0 = std::max<int64_t>(xl, 0), x1 = std::min<int64_t>(xr, dst.Width);
  if (x1 <= x0) return {};
  const size_t n = size_t(x1 - x0);
  auto columns = std::make_shared<TColumns>();
  // Below 2^18 every product of the exact arithmetic stays under 2^60.
  int64_t c = std::max<int64_t>({sw, sh, dst.Height});
  for (const int64_t v : {xl, t0, b0, xr, t1, b1}) c = std::max(c, std::abs(v));
  if (c < (int64_t(1) << 18)) columnTable<int64_t>(*columns, x0, n, dst.Height, sw, sh, xl, t0, b0, xr, t1, b1);
  else columnTable<i128>(*columns, x0, n, dst.Height, sw, sh, xl, t0, b0, xr, t1, b1);
  const std::vector<int32_t> &first = columns->First, &last = columns->Last;
  // The edges are straight, so First and Last run one way each, and the columns a
  // row crosses are one run: where First <= y < Last.
  const bool topFalls = t1 < t0, bottomFalls = b1 < b0;
  const int top = *std::min_element(first.begin(), first.end());
  const int bottom = *std::max_element(last.begin(), last.end());
  return {top, bottom, [=](TRowBand band) { columnRows(*columns, dst, src, x0, topFalls, bottomFalls, band); }};
}

// The same turned a quarter: the top edge runs along y = Yt from L0 to R0 and the
// bottom edge along y = Yb from L1 to R1; each row shows one source row.
template <class Int>
TRowsDrawing perspectiveByRows(const TDestination& dst, const QImage& src, int64_t yt, int64_t l0, int64_t r0,
                               int64_t yb, int64_t l1, int64_t r1) {
  const int64_t y0 = std::max<int64_t>(yt, 0), y1 = std::min<int64_t>(yb, dst.Height);
  if (y1 <= y0) return {};
  return {int(y0), int(y1), [=](TRowBand band) {
            const int sw = src.width(), sh = src.height();
            const Int dy = yb - yt, wt = r0 - l0, wb = r1 - l1;
            const uchar* sp = src.constBits();
            const qsizetype srcStride = src.bytesPerLine();
            for (int y = band.Top; y < band.Bottom; ++y) {
              const Int n = 2 * (y - yt) + 1;
              const Int first = ceilDivOf<Int>(4 * Int(l0) * dy + 2 * Int(l1 - l0) * n - 2 * dy, 4 * dy);
              const Int last = ceilDivOf<Int>(4 * Int(r0) * dy + 2 * Int(r1 - r0) * n - 2 * dy, 4 * dy);
              const int xa = int(std::clamp<Int>(first, 0, dst.Width)), xb = int(std::clamp<Int>(last, 0, dst.Width));
              if (xb <= xa) continue;
              const int sy = int(std::clamp<Int>(floorDivOf<Int>(n * wb * sh, wt * (2 * dy - n) + wb * n), 0, sh - 1));
              const double r = double(n) / double(2 * dy);
              const double xl = double(l0) + double(l1 - l0) * r, xr = double(r0) + double(r1 - r0) * r;
              const double a = sw / (xr - xl), b = (0.5 - xl) * a;
              sourceRow(reinterpret_cast<uint32_t*>(dst.Bits + y * dst.Stride),
                        reinterpret_cast<const uint32_t*>(sp + sy * srcStride), sw, a, b, xa, xb);
            }
          }};
}

}  // namespace

void TCanvas::PerspectiveTransform(const TBitmap& Source, const TPoint Corners[4]) {
  if (Source.isNull() || !Prepare()) return;
  if (Corners[0].X == Corners[1].X || Corners[0].Y == Corners[2].Y) return;
  const QImage src = SourceImage(Source);
  const int sw = src.width(), sh = src.height();
  MarkWritten(0, 0, Width(), Height());
  const TPoint& tl = Corners[0];
  const TPoint& tr = Corners[1];
  const TPoint& br = Corners[2];
  const TPoint& bl = Corners[3];
  const TDestination dest{Pixels(), fImage->bytesPerLine(), Width(), Height()};
  // A row of the quadrilateral reaches no further than its corners.
  const int64_t left = std::max<int64_t>(std::min({tl.X, tr.X, br.X, bl.X}), 0);
  const int64_t right = std::min<int64_t>(std::max({tl.X, tr.X, br.X, bl.X}), Width());
  const int64_t rowWork = std::max<int64_t>(right - left, 0) * Work(pwPerspective);
  const auto draw = [&](TRowsDrawing rows) { DrawRows(rows.Top, rows.Bottom, rowWork, std::move(rows.Draw)); };
  if (!fClip && tl.X == bl.X && tr.X == br.X && tl.X < tr.X && bl.Y > tl.Y && br.Y > tr.Y)
    return draw(perspectiveByColumns(dest, src, tl.X, tl.Y, bl.Y, tr.X, tr.Y, br.Y));
  if (!fClip && tl.Y == tr.Y && bl.Y == br.Y && tl.Y < bl.Y && tr.X > tl.X && br.X > bl.X) {
    // Below 2^18 every product of the exact arithmetic stays under 2^60.
    int64_t c = std::max<int64_t>(sw, sh);
    for (int k = 0; k < 4; ++k) c = std::max({c, std::abs(int64_t(Corners[k].X)), std::abs(int64_t(Corners[k].Y))});
    if (c < (int64_t(1) << 18)) return draw(perspectiveByRows<int64_t>(dest, src, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X));
    return draw(perspectiveByRows<i128>(dest, src, tl.Y, tl.X, tr.X, bl.Y, bl.X, br.X));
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

  uchar* dst = Pixels();
  const qsizetype dstStride = fImage->bytesPerLine();
  // Over the quadrilateral the homogeneous weight has the sign of the map's
  // determinant; a pixel that maps through the other side belongs to a fold of a
  // crossed quadrilateral and is left alone.
  const double wSign = det < 0 ? -1.0 : 1.0;
  const TRect bounds = inside.Bounds();
  const double a1 = A * wSign, d1 = D * wSign, g1 = G * wSign;
  const double uLo = -0.5 / sw, vLo = -0.5 / sh, uHi = 1 + 0.5 / sw, vHi = 1 + 0.5 / sh;
  auto region = std::make_shared<const TRegion>(std::move(inside));
  DrawRows(bounds.Top, bounds.Bottom, bounds.Width() * Work(pwPerspective), [=](TRowBand band) {
    const uchar* sp = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    for (int y = band.Top; y < band.Bottom; ++y) {
      const double py = y + 0.5;
      const double u0 = (B * py + C) * wSign, v0 = (E * py + F) * wSign, w0 = (Hh * py + I) * wSign;
      uint32_t* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
      for (const TSpan& s : region->Row(y)) {
        for (int x = s.X0; x < s.X1; ++x) {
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
  });
}

void PVPerspectiveTransform(const TBitmap& Source, TBitmap& Target, int x0, int y0, int x1, int y1, int x2, int y2,
                            int x3, int y3) {
  TCanvas canvas(Target);
  const TPoint corners[4] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
  canvas.PerspectiveTransform(Source, corners);
}

}  // namespace lnv
