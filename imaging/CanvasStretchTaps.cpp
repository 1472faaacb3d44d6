// The taps of the canvas's stretch: for each destination pixel along an axis,
// the source pixels it weighs and their weights.
#include "imaging/CanvasStretchTaps.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imaging/CanvasPixels.h"

namespace lnv {

namespace stretchdetail {

using namespace canvasdetail;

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

}  // namespace stretchdetail

}  // namespace lnv
