#pragma once
// The integer and rounding arithmetic that the effects and the application are
// written against. Every module uses these and never std::round / qRound, so the
// drawing comes out the same on every platform.
#include <cmath>
#include <cstdint>

namespace lnv {

// (a * b) / c on a 64-bit product, rounded to the nearest with halves away from
// zero; -1 when c is 0 or the result does not fit 32 bits.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * int64_t(b);
  bool neg = (p < 0) != (c < 0);
  uint64_t up = p < 0 ? uint64_t(-(p + 1)) + 1 : uint64_t(p);
  uint64_t uc = c < 0 ? uint64_t(-(int64_t(c))) : uint64_t(c);
  uint64_t q = (up + uc / 2) / uc;
  if (q > (neg ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX))) return -1;
  return neg ? int32_t(-int64_t(q)) : int32_t(q);
}

// Round to the nearest integer, halves to the even neighbour (banker's rounding).
inline int64_t Round(double v) { return static_cast<int64_t>(std::nearbyint(v)); }
inline int32_t Round32(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Toward zero, like the C++ cast.
inline int64_t Trunc(double v) { return static_cast<int64_t>(v); }

// Integer division toward zero (the effects' "div"); spelled out where the
// operands' signs make that easy to miss.
constexpr int32_t Div(int32_t a, int32_t b) { return a / b; }

// The effects' pseudo-random generator: a linear congruential seed and the upper
// 32 bits of seed * n. Each engine owns one, so two views never disturb each
// other's sequences.
struct TPVRandom {
  uint32_t RandSeed = 0;

  // Random(n) in [0, n) for n > 0; Random(0) is 0 and still advances the seed.
  int32_t Random(int32_t n) {
    RandSeed = RandSeed * 134775813u + 1u;
    return int32_t((uint64_t(uint32_t(n)) * uint64_t(RandSeed)) >> 32);
  }
  // Random float in [0, 1).
  double RandomFloat() {
    RandSeed = RandSeed * 134775813u + 1u;
    return double(RandSeed) / 4294967296.0;
  }
  void Randomize();  // seeds from the monotonic clock
  // The seed as Draws more draws leave it, in a few steps: each draw is the same map
  // seed -> seed * 134775813 + 1, and the maps compose.
  void Skip(uint64_t Draws) {
    uint32_t mul = 1u, add = 0u;           // the draws so far
    uint32_t stepMul = 134775813u, stepAdd = 1u;  // 1, 2, 4, ... draws
    for (; Draws != 0; Draws >>= 1) {
      if (Draws & 1) {
        add = add * stepMul + stepAdd;
        mul *= stepMul;
      }
      stepAdd = stepAdd * stepMul + stepAdd;
      stepMul *= stepMul;
    }
    RandSeed = RandSeed * mul + add;
  }
};

}  // namespace lnv
