/*
 * Checks integer scaling, the rounding of doubles and the seeded number generator against exact
 * expected values. The generator tests read the public seed as well as the drawn numbers, so they
 * fix the sequence itself and not just its range.
 */
#include <gtest/gtest.h>

#include "platform/Arith.h"

using namespace lnv;

TEST(Arith, MulDivRoundsHalvesAwayFromZero) {
  struct Case { int32_t a, b, c, want; };
  const Case cases[] = {
      {5, 1, 2, 3},      {-5, 1, 2, -3},   {5, -1, 2, -3},  {-5, -1, 2, 3},
      {7, 1, 3, 2},      {8, 1, 3, 3},     {0, 5, 7, 0},    {1, 1, 0, -1},
      {INT32_MAX, 2, 1, -1}, {INT32_MAX, 2, 2, INT32_MAX}, {INT32_MIN, 1, 1, INT32_MIN},
      {100, 512, 1024, 50},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Arith, RoundTakesHalvesToEven) {
  const std::pair<double, int64_t> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.6, 3}, {-2.6, -3}};
  for (auto [v, want] : cases) EXPECT_EQ(Round(v), want) << v;
}

TEST(Arith, GeneratorFollowsTheLinearCongruence) {
  TPVRandom r;
  EXPECT_EQ(r.Random(0), 0);
  EXPECT_EQ(r.RandSeed, 1u);
  r.RandSeed = 0;
  r.Random(100);  // seed 1: (1 * 100) >> 32 == 0
  EXPECT_EQ(r.RandSeed, 1u);
  // The seed goes from 1 to 134775814 here, and 134775814 * 100 / 2^32 is about 3.14, so this draw
  // is 3.
  EXPECT_EQ(r.Random(100), int32_t((uint64_t(134775814u) * 100u) >> 32));
  r.RandSeed = 0xFFFFFFFFu;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = r.Random(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
  }
}

TEST(Arith, SkippingDrawsLeavesTheSeedDrawingLeaves) {
  for (const uint32_t seed : {0u, 12345u, 0xFFFFFFFFu})
    for (const uint64_t draws : {0ull, 1ull, 2ull, 7ull, 1000ull, 65537ull}) {
      // Both start from the same seed; with no draws to skip it must stay as it was.
      TPVRandom drawn{seed}, skipped{seed};
      for (uint64_t i = 0; i < draws; ++i) drawn.Random(10);
      skipped.Skip(draws);
      EXPECT_EQ(skipped.RandSeed, drawn.RandSeed) << seed << " after " << draws;
    }
}
