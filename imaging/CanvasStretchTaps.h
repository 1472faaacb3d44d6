#pragma once
// The taps of the canvas's stretch along one axis: which source pixels each
// destination pixel weighs, and with what weights.
#include <cstdint>
#include <vector>

#include "imaging/Canvas.h"

namespace lnv {

namespace stretchdetail {

struct TAxis {
  int64_t D0 = 0, Dn = 0;  // destination pixels D0 .. D0 + Dn - 1
  int64_t S0 = 0, Sn = 0;  // source pixels S0 .. S0 + Sn - 1
  bool Flip = false;       // destination order runs against source order
  int64_t Lo = 0, Hi = 0;  // source pixels that exist and belong to the rectangle
};

// A negative extent mirrors: it covers origin + extent + 1 .. origin.
TAxis makeAxis(int dest, int destExtent, int src, int srcExtent, int srcSize);

// Destination pixels (absolute, [first, last)) whose source centre lies on a source
// pixel that exists, within [lo, hi) of the destination.
void visibleRange(const TAxis& a, int64_t lo, int64_t hi, int64_t& first, int64_t& last);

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
TTaps buildTaps(const TAxis& a, int64_t first, int64_t last, TStretchMode mode, int64_t SumLimit);

}  // namespace stretchdetail

}  // namespace lnv
