// Shape outlines: the sweep over every shape, the point counts and errors of the
// recipes, what the computed shapes look like, the golden masks, the aspect fit,
// the turning conventions and the failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "platform/Exceptions.h"
#include "transitions/GlobalSettings.h"
#include "transitions/Shapes.h"
#include "support/TestSupport.h"

using namespace lnv;
using lnvtest::SettingsGuard;

namespace {

struct Outline {
  std::array<TPoint, 1001> pts{};
  int count = 0;
  TRect box() const {  // inclusive bounding box of the points
    TRect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < count; ++i) {
      b.Left = std::min(b.Left, pts[size_t(i)].X);
      b.Top = std::min(b.Top, pts[size_t(i)].Y);
      b.Right = std::max(b.Right, pts[size_t(i)].X);
      b.Bottom = std::max(b.Bottom, pts[size_t(i)].Y);
    }
    return b;
  }
  // The single point farthest along (dx, dy), or -1 when two points share the extreme.
  int tip(int dx, int dy) const {
    int best = -1;
    int64_t bestV = INT64_MIN;
    bool tie = false;
    for (int i = 0; i < count; ++i) {
      int64_t v = int64_t(pts[size_t(i)].X) * dx + int64_t(pts[size_t(i)].Y) * dy;
      if (v > bestV) {
        bestV = v;
        best = i;
        tie = false;
      } else if (v == bestV && !(pts[size_t(i)] == pts[size_t(best)])) {
        tie = true;
      }
    }
    return tie ? -1 : best;
  }
};

// Whether inner lies within outer, both read the same way (inclusive or exclusive).
bool within(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

Outline generate(int shape, int l, int t, int w, int h, int angle, bool keep = false, int modifier = 0) {
  Outline o;
  PVGenerateShapePoints(o.pts, o.count, shape, l, t, w, h, angle, keep, modifier, 1.0);
  return o;
}

std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EPVException& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Shapes, SweepOverEveryShapeSizeAndAngle) {
  const int sizes[][2] = {{3, 3}, {5, 9}, {64, 64}, {200, 100}, {100, 300}, {997, 41}};
  const int angles[] = {0, 90, 180, 270, 13, 45, 359};
  constexpr int L = 10, T = -20;
  for (int shape = 0; shape < kPVShapeCount; ++shape)
    for (auto [w, h] : sizes)
      for (int angle : angles) {
        SCOPED_TRACE(testing::Message() << PVShapeName(shape) << " " << w << "x" << h << " at " << angle);
        Outline o;
        ASSERT_NO_THROW(o = generate(shape, L, T, w, h, angle, angle == 45));
        ASSERT_GT(o.count, 0);
        ASSERT_LE(o.count, 1000);
        ASSERT_TRUE(within(o.box(), TRect{L, T, L + w - 1, T + h - 1}));
        for (TPVBooleanEx fit : {pvbDefault, pvbFalse, pvbTrue}) {
          // The effects fit by preference; the other two fits, upright and turned, are enough.
          if (fit != pvbDefault && angle != 0 && angle != 13) continue;
          TRegion r;
          ASSERT_NO_THROW(r = PVCreateShapeRegion(shape, TRect{L, T, L + w, T + h}, fit, angle, 0));
          if (!r.IsEmpty()) {
            ASSERT_TRUE(within(r.Bounds(), TRect{L, T, L + w, T + h}));
          }
          if (w < 64 || h < 64) continue;
          // The rectangle the region fits the shape into; the lightning's bolt is
          // never wider than high.
          int a = 360 - angle, fl = L, ft = T, fw = w, fh = h;
          PVFixAngle360(a);
          PVAdjustShapeRectToAspectRatio(fl, ft, fw, fh, shape, fit, a);
          if ((shape == pvsLightningLeft || shape == pvsLightningRight) && fw > fh) fl += (fw - fh) / 2, fw = fh;
          ASSERT_FALSE(r.IsEmpty());
          const TRect fitted{fl, ft, fl + fw, ft + fh}, b = r.Bounds();
          if (shape == pvsEllipse || (shape == pvsRectangle && a % 90 == 0)) {
            ASSERT_EQ(b, fitted);
            continue;
          }
          // The outline spans the fitted rectangle from its first to its last pixel.
          // The region holds the pixels whose centres the outline encloses, so it
          // stops short of that box by a pixel on the right and at the bottom, and by
          // more where a tip is thinner than a pixel (the moon's horns, the sun's rays,
          // the pin's needle).
          Outline f = generate(shape, fl, ft, fw, fh, a);
          ASSERT_EQ(f.box(), (TRect{fitted.Left, fitted.Top, fitted.Right - 1, fitted.Bottom - 1}));
          ASSERT_TRUE(within(b, fitted));
        }
      }
}

TEST(Shapes, RecipeNumbers) {
  // Points of every outline at the default curve quality 4 (n = K div 4 a curve),
  // with the shape modifier where the shape reads one.
  struct Count {
    int shape, modifier, points;
  };
  const Count counts[] = {
      {pvsEllipse, 0, 91}, {pvsHalfEllipse, 0, 47}, {pvsQuarterEllipse, 0, 24},
      {pvsEllipseSegment, 0, 13},    // 0 is 45 degrees: the start, 11 arc points and the centre
      {pvsEllipseSegment, 400, 91},  // a full turn has no centre point
      {pvsEllipseSegment, -90, 3},   // counter-clockwise, one arc point
      {pvsEllipseSegment, -360, 3},
      {pvsRoundRect, 0, 93}, {pvsPentagon, 0, 5}, {pvsHexagon, 0, 6}, {pvsHeptagon, 0, 7}, {pvsOctagon, 0, 8},
      {pvsCustomShape, 0, 10}, {pvsCustomShape, 3, 10}, {pvsCustomShape, 4, 4}, {pvsCustomShape, 60, 50},
      {pvsCustomStar, 0, 20}, {pvsCustomStar, 5, 10}, {pvsCustomExplosion, 0, 25}, {pvsCustomExplosion, 8, 17},
      {pvsHeart, 0, 92}, {pvsDoubleHeart, 0, 185}, {pvsCloud, 0, 361}, {pvsMoon, 0, 91},
      {pvsSpeechBubbleLeftInShort, 0, 96}, {pvsSpeechBubbleRightOutLong, 0, 96}, {pvsThoughtBubbleLeft, 0, 676},
      {pvsThoughtBubbleRight, 0, 676}, {pvsFrame, 0, 16}, {pvsNarrowFrame, 0, 16}, {pvsFatFrame, 0, 16},
      {pvsCircularFrame, 0, 184}, {pvsPinLeft, 0, 92}, {pvsPinRight, 0, 92}, {pvsMarker, 0, 47},
      {pvsRainDrop, 0, 47}, {pvsBanner, 0, 182}, {pvsFemale, 0, 156}, {pvsMale, 0, 152}, {pvsMusic, 0, 146},
      {pvsPower, 0, 220}, {pvsSmile, 0, 91}, {pvsRainbow, 0, 92}, {pvsCandy, 0, 76}, {pvsSun, 0, 120},
      {pvsBrooch, 0, 76}, {pvsCog, 0, 64}, {pvsCog2, 0, 736}, {pvsCustomCog, 0, 72}, {pvsCustomCog, 7, 64},
      {pvsAsterisk, 0, 32}, {pvsCustomAsterisk, 0, 48}, {pvsClover, 0, 193}, {pvsFlower, 0, 241},
      {pvsFlower2, 0, 289}, {pvsCustomFlower, 0, 577}, {pvsCustomFlower, 19, 961}, {pvsRadiance, 0, 721},
      {pvsCustomRadiance, 0, 577}, {pvsCustomRadiance2, 0, 577}, {pvsSplat, 0, 577}, {pvsCrown, 0, 496},
      {pvsHandPointLeft, 0, 166}, {pvsHandPointRight, 0, 166}, {pvsTag2Left, 0, 137}, {pvsTag2Down, 0, 137},
  };
  for (auto [shape, modifier, points] : counts)
    EXPECT_EQ(generate(shape, 0, 0, 100, 100, 0, false, modifier).count, points)
        << PVShapeName(shape) << " modifier " << modifier;

  // The recipes with many curves keep to 999 points at the finest quality; a
  // quality of 0 or less counts as 1.
  SettingsGuard guard;
  for (int q : {1, 0, -3}) {
    PVGlobalSettings().LayerCurveQuality = q;
    EXPECT_EQ(generate(pvsEllipse, 0, 0, 100, 100, 0).count, 361) << q;
    EXPECT_EQ(generate(pvsHeart, 0, 0, 100, 100, 0).count, 362) << q;
    EXPECT_EQ(generate(pvsDoubleHeart, 0, 0, 100, 100, 0).count, 725) << q;
    EXPECT_EQ(generate(pvsCloud, 0, 0, 100, 100, 0).count, 993) << q;              // 124 a curve
    EXPECT_EQ(generate(pvsThoughtBubbleLeft, 0, 0, 100, 100, 0).count, 991) << q;  // 66 a curve
    EXPECT_EQ(generate(pvsPower, 0, 0, 100, 100, 0).count, 850) << q;
    EXPECT_EQ(generate(pvsStar5, 0, 0, 100, 100, 0).count, 11) << q;  // tables do not depend on it
  }
}

TEST(Shapes, RecipeErrors) {
  struct Case {
    int shape, modifier, quality;
    const char* message;
  };
  const Case cases[] = {
      // Round-tipped custom radial shapes with 24 or 30 teeth pass the limit.
      {pvsCustomFlower, 24, 4, "Too many points to generate shape array (1153)"},
      {pvsCustomFlower, 30, 4, "Too many points to generate shape array (1441)"},
      {pvsCustomRadiance2, 21, 4, "Too many points to generate shape array (1153)"},
      {pvsCog2, 0, 1, "Too many points to generate shape array (2866)"},
      {pvsCog2, 0, 0, "Too many points to generate shape array (2866)"},
      {pvsEllipseSegment, -361, 4, "Unexpected SweepAngle"},
      {pvsEllipseSegment, INT_MIN, 4, "Unexpected SweepAngle"},
  };
  SettingsGuard guard;
  for (const Case& c : cases) {
    PVGlobalSettings().LayerCurveQuality = c.quality;
    EXPECT_EQ(messageOf([&] { generate(c.shape, 0, 0, 100, 100, 0, false, c.modifier); }), c.message)
        << PVShapeName(c.shape) << " modifier " << c.modifier;
    EXPECT_EQ(messageOf([&] { PVCreateShapeRegion(c.shape, 0, 0, 100, 100, pvbDefault, 0, c.modifier); }),
              c.message);
  }

  // A ring whose base and tooth do not divide the turn would add more than it
  // reserved: the append stops at the reservation instead of writing past it.
  TPVDPointArray a;
  EXPECT_EQ(messageOf([&] { PVGenerateRadialShapePoints(a, false, false, 50, 0.3, 50, 0.5, 0, 1, 1); }).rfind(
                "Unexpected point count (", 0),
            0u);
  // Less than a degree a tooth would never close the ring.
  EXPECT_EQ(messageOf([&] { PVGenerateRadialShapePoints(a, false, false, 0.5, 0.3, 0.2, 0.5, 0, 1, 1); }),
            "Unexpected SweepAngle");
}

TEST(Shapes, NoAreaOrNoRatioNeverReachesThePoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (int shape = 0; shape < kPVShapeCount; ++shape) {
    SCOPED_TRACE(PVShapeName(shape));
    for (auto [w, h] : {std::pair{0, 50}, {50, 0}, {0, 0}, {-4, 30}}) {
      Outline o;
      o.count = -1;
      ASSERT_NO_THROW(PVGenerateShapePoints(o.pts, o.count, shape, 3, 4, w, h, 30, false, 0, 1.0));
      EXPECT_EQ(o.count, 0);
      EXPECT_TRUE(PVCreateShapeRegion(shape, 3, 4, w, h, pvbFalse, 30, 0).IsEmpty());
    }
    // A ratio that is not a number stands for the rectangle's own, as 1.0 does.
    const Outline own = generate(shape, 0, 0, 120, 80, 0);
    for (double ratio : {nan, inf, -inf}) {
      Outline o;
      ASSERT_NO_THROW(PVGenerateShapePoints(o.pts, o.count, shape, 0, 0, 120, 80, 0, false, 0, ratio));
      ASSERT_EQ(o.count, own.count);
      EXPECT_TRUE(std::equal(o.pts.begin(), o.pts.begin() + o.count, own.pts.begin())) << ratio;
    }
  }
}

namespace {

double distance(TPoint p, double cx, double cy) { return std::hypot(p.X - cx, p.Y - cy); }

// The runs of consecutive outline points farther than `reach` from the centre,
// taken round the closed outline: the teeth, rays or petals of a radial shape.
std::vector<std::vector<int>> tips(const Outline& o, double cx, double cy, double reach) {
  int start = 0;  // begin the walk at a point inside the reach, so no run is cut in two
  while (start < o.count && distance(o.pts[size_t(start)], cx, cy) > reach) ++start;
  std::vector<std::vector<int>> runs;
  bool in = false;
  for (int k = 1; k <= o.count; ++k) {
    const int i = (start + k) % o.count;
    const bool out = distance(o.pts[size_t(i)], cx, cy) > reach;
    if (out && !in) runs.emplace_back();
    if (out) runs.back().push_back(i);
    in = out;
  }
  return runs;
}

}  // namespace

TEST(Shapes, RadialShapes) {
  const std::pair<int, int> counts[] = {{2, 3},  {3, 3},   {7, 8},   {11, 12}, {13, 15}, {25, 30},
                                        {30, 30}, {1, 12}, {31, 12}, {0, 12},  {-5, 12}, {INT_MAX, 12}};
  for (auto [in, want] : counts) EXPECT_EQ(PVValidShapeCount(in), want) << in;

  // Teeth, rays and petals counted on the outline in a 1001 x 1001 square, as the
  // runs of points beyond a reach between the base and the tips. The rings whose
  // teeth are spread evenly over the four sides fill the square without stretching.
  const std::tuple<int, int, double, size_t> teeth[] = {
      {pvsCog, 0, 440, 8},          {pvsCustomCog, 7, 440, 8},  {pvsCustomCog, 1, 440, 12},
      {pvsCustomCog, 31, 440, 12},  {pvsCustomCog, 20, 440, 20}, {pvsSun, 0, 360, 24},
      {pvsAsterisk, 0, 300, 8},     {pvsCustomAsterisk, 0, 300, 12}, {pvsClover, 0, 300, 4},
      {pvsFlower2, 0, 460, 6}, {pvsCustomFlower, 8, 440, 8}, {pvsCustomRadiance2, 12, 300, 12},
  };
  for (auto [shape, modifier, reach, want] : teeth) {
    const Outline o = generate(shape, 0, 0, 1001, 1001, 0, false, modifier);
    EXPECT_EQ(tips(o, 500, 500, reach).size(), want) << PVShapeName(shape) << " modifier " << modifier;
  }

  // The cog's teeth have parallel sides: base, tip, tip, base in a row, the two
  // sides pointing the same way.
  const Outline cog = generate(pvsCog, 0, 0, 1001, 1001, 0);
  for (const auto& run : tips(cog, 500, 500, 440)) {
    ASSERT_EQ(run.size(), 2u);
    auto at = [&](int i) { return cog.pts[size_t((i + cog.count) % cog.count)]; };
    const TPoint b1 = at(run[0] - 1), t1 = at(run[0]), t2 = at(run[1]), b2 = at(run[1] + 1);
    const double cross = double(t1.X - b1.X) * (t2.Y - b2.Y) - double(t1.Y - b1.Y) * (t2.X - b2.X);
    EXPECT_LT(std::abs(cross) / (distance(t1, b1.X, b1.Y) * distance(t2, b2.X, b2.Y)), 0.02);
  }

  // The sun's rays alternate long (0.5) and short (0.425).
  const Outline sun = generate(pvsSun, 0, 0, 1001, 1001, 0);
  const auto rays = tips(sun, 500, 500, 360);
  ASSERT_EQ(rays.size(), 24u);
  std::vector<double> reach;
  for (const auto& ray : rays) {
    double r = 0;
    for (int i : ray) r = std::max(r, distance(sun.pts[size_t(i)], 500, 500));
    reach.push_back(r);
  }
  for (size_t r = 0; r < reach.size(); ++r) {
    const double longer = std::max(reach[r], reach[(r + 1) % reach.size()]);
    const double shorter = std::min(reach[r], reach[(r + 1) % reach.size()]);
    EXPECT_NEAR(longer, 500, 5) << r;
    EXPECT_NEAR(shorter, 425, 5) << r;
  }
}

TEST(Shapes, ComputedShapesLookAsDescribed) {
  // Ellipse parts: the arc runs clockwise from the top and is stretched to the rectangle.
  const TRegion half = PVCreateShapeRegion(pvsHalfEllipse, 0, 0, 100, 200, pvbDefault, 0, 0);
  EXPECT_TRUE(half.Contains(1, 100));  // the flat side on the left
  EXPECT_FALSE(half.Contains(95, 5));
  EXPECT_TRUE(half.Contains(95, 100));
  const TRegion quarter = PVCreateShapeRegion(pvsQuarterEllipse, 0, 0, 100, 100, pvbDefault, 0, 0);
  EXPECT_TRUE(quarter.Contains(1, 98));  // the centre at the bottom left
  EXPECT_FALSE(quarter.Contains(97, 2));
  auto near = [](TPoint p, TPoint q) { return std::abs(p.X - q.X) <= 1 && std::abs(p.Y - q.Y) <= 1; };
  const Outline ellipse = generate(pvsEllipse, 0, 0, 101, 101, 0);
  EXPECT_TRUE(near(ellipse.pts[0], {50, 0}));
  EXPECT_TRUE(near(ellipse.pts[90], {50, 0}));   // a full turn ends where it began
  EXPECT_TRUE(near(ellipse.pts[45], {50, 100}));  // clockwise: the right half first
  EXPECT_GT(ellipse.pts[20].X, 90);

  // Polygons start at the top; a custom explosion ends where it began.
  EXPECT_TRUE(near(generate(pvsPentagon, 0, 0, 101, 101, 0).pts[0], {50, 0}));
  const Outline explosion = generate(pvsCustomExplosion, 0, 0, 101, 101, 0);
  EXPECT_EQ(explosion.pts[0], explosion.pts[24]);
  const Outline star = generate(pvsCustomStar, 0, 0, 101, 101, 0);
  EXPECT_TRUE(near(star.pts[0], {50, 75}));  // an inner corner below the centre

  // The smile is the moon with x and y exchanged.
  const Outline moon = generate(pvsMoon, 0, 0, 100, 200, 0), smile = generate(pvsSmile, 0, 0, 200, 100, 0);
  ASSERT_EQ(moon.count, smile.count);
  for (int i = 0; i < moon.count; ++i)
    EXPECT_EQ(smile.pts[size_t(i)], (TPoint{moon.pts[size_t(i)].Y, moon.pts[size_t(i)].X})) << i;

  // The frame is a ring 1/16 of the shorter side deep (10 px of 160) with an empty middle.
  const TRegion frame = PVCreateShapeRegion(pvsFrame, 0, 0, 320, 160, pvbDefault, 0, 0);
  for (auto [x, y] : {std::pair{8, 80}, {310, 80}, {160, 8}, {160, 151}})
    EXPECT_TRUE(frame.Contains(x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{11, 80}, {306, 80}, {160, 11}, {160, 147}, {160, 80}})
    EXPECT_FALSE(frame.Contains(x, y)) << x << "," << y;
  const TRegion ring = PVCreateShapeRegion(pvsCircularFrame, 0, 0, 160, 160, pvbDefault, 0, 0);
  EXPECT_TRUE(ring.Contains(5, 80));
  EXPECT_FALSE(ring.Contains(80, 80));

  // Speech bubbles: the tail's tip is the lowest point, leaning in or out, mirrored on the right.
  const std::pair<int, double> tails[] = {
      {pvsSpeechBubbleLeftInShort, 0.45},  {pvsSpeechBubbleLeftOutShort, 0.08}, {pvsSpeechBubbleRightInShort, 0.55},
      {pvsSpeechBubbleRightOutShort, 0.92}, {pvsSpeechBubbleLeftInLong, 0.45},  {pvsSpeechBubbleLeftOutLong, 0.08},
      {pvsSpeechBubbleRightInLong, 0.55},  {pvsSpeechBubbleRightOutLong, 0.92},
  };
  for (auto [shape, x] : tails) {
    const Outline o = generate(shape, 0, 0, 201, 101, 0);
    const int tip = o.tip(0, 1);
    ASSERT_GE(tip, 0) << PVShapeName(shape);
    EXPECT_NEAR(o.pts[size_t(tip)].X, x * 200, 1.5) << PVShapeName(shape);
  }

  // The pointing hand's finger tip (at x 1.03 before the refit) touches the edge
  // it points to, in the upper half; the left hand is the right one mirrored.
  const Outline right = generate(pvsHandPointRight, 0, 0, 201, 101, 0),
                left = generate(pvsHandPointLeft, 0, 0, 201, 101, 0);
  EXPECT_EQ(right.box().Right, 200);
  for (int i = 0; i < right.count; ++i)
    if (right.pts[size_t(i)].X == 200) EXPECT_LT(right.pts[size_t(i)].Y, 50) << i;
  for (int i = 0; i < right.count; ++i) {
    EXPECT_NEAR(left.pts[size_t(i)].X, 200 - right.pts[size_t(i)].X, 1) << i;
    EXPECT_EQ(left.pts[size_t(i)].Y, right.pts[size_t(i)].Y) << i;
  }

  // Orientations: each tag2 points where its name says; the pin, marker and thought
  // bubble mirror their partners.
  const std::pair<int, std::pair<int, int>> pointing[] = {
      {pvsTag2Left, {-1, 0}}, {pvsTag2Right, {1, 0}}, {pvsTag2Up, {0, -1}}, {pvsTag2Down, {0, 1}}};
  for (auto [shape, dir] : pointing) {
    const Outline o = generate(shape, 0, 0, 101, 101, 0);
    // The rounded end's farthest points lie about the middle of that side.
    auto along = [&](TPoint p) { return p.X * dir.first + p.Y * dir.second; };
    int farthest = INT_MIN, across = 0, n = 0;
    for (int i = 0; i < o.count; ++i) farthest = std::max(farthest, along(o.pts[size_t(i)]));
    for (int i = 0; i < o.count; ++i) {
      const TPoint p = o.pts[size_t(i)];
      if (along(p) == farthest) across += dir.first ? p.Y : p.X, ++n;
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(double(across) / n, 50, 2) << PVShapeName(shape);
  }
  const std::tuple<int, int, bool> mirrors[] = {
      {pvsPinLeft, pvsPinRight, true}, {pvsThoughtBubbleLeft, pvsThoughtBubbleRight, true},
      {pvsRainDrop, pvsMarker, false}};
  for (auto [a, b, acrossX] : mirrors) {
    const Outline oa = generate(a, 0, 0, 101, 101, 0), ob = generate(b, 0, 0, 101, 101, 0);
    ASSERT_EQ(oa.count, ob.count);
    for (int i = 0; i < oa.count; ++i) {
      const TPoint p = oa.pts[size_t(i)], q = ob.pts[size_t(i)];
      EXPECT_EQ((acrossX ? TPoint{100 - p.X, p.Y} : TPoint{p.X, 100 - p.Y}), q) << PVShapeName(b) << " " << i;
    }
  }
}

TEST(Shapes, GoldenMasks) {
  // Every shape's region in a 48 x 48 square, as the shaped effects cut it. After a
  // deliberate change, look at `shape-dump --sheet` and rebuild the table with
  //   build/shape-dump --masks tests/data/shape-masks-48.txt
  constexpr int N = 48;
  QFile file(lnvtest::dataDir() + "/shape-masks-48.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  std::vector<bool> seen(kPVShapeCount, false);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList fields = line.split(' ');
    ASSERT_EQ(fields.size(), N + 1) << qPrintable(line.left(40));
    int shape = 0;
    while (shape < kPVShapeCount && fields[0] != PVShapeName(shape)) ++shape;
    ASSERT_LT(shape, kPVShapeCount) << qPrintable(fields[0]);
    seen[size_t(shape)] = true;

    std::array<std::array<char, N>, N> want, got;
    for (int y = 0; y < N; ++y) {
      want[size_t(y)].fill('.');
      if (fields[y + 1] == ".") continue;
      for (const QString& span : fields[y + 1].split(',')) {
        const QStringList ends = span.split('-');
        ASSERT_EQ(ends.size(), 2) << qPrintable(span);
        for (int x = ends[0].toInt(); x < ends[1].toInt() && x < N; ++x) want[size_t(y)][size_t(std::max(x, 0))] = '#';
      }
    }
    const TRegion r = PVCreateShapeRegion(shape, 0, 0, N, N, pvbDefault, 0, 0);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) got[size_t(y)][size_t(x)] = r.Contains(x, y) ? '#' : '.';
    if (want != got) {
      std::string picture;
      for (int y = 0; y < N; ++y)
        picture += std::string(want[size_t(y)].data(), N) + "   " + std::string(got[size_t(y)].data(), N) + "\n";
      ADD_FAILURE() << PVShapeName(shape) << " differs from its golden mask (left: golden, right: now):\n"
                    << picture;
    }
  }
  for (int shape = 0; shape < kPVShapeCount; ++shape) EXPECT_TRUE(seen[size_t(shape)]) << PVShapeName(shape);
}

TEST(Shapes, TheHeartIsTwoHalfCirclesAndAPoint) {
  // Unit outline (0.1, 0.5), lobes of radius 0.25 round (0.3, 0.35) and (0.7, 0.35),
  // the notch at (0.5, 0.2) and the point at (0.5, 1): refitted, the box is
  // [0.05, 0.95] x [0.1, 1]. With 90 points a curve, point 45 is the first lobe's middle.
  SettingsGuard guard;
  PVGlobalSettings().LayerCurveQuality = 2;
  Outline o = generate(pvsHeart, 0, 0, 1001, 1001, 0);
  ASSERT_EQ(o.count, 182);
  auto near = [](TPoint p, double ux, double uy) {
    double x = (ux - 0.05) / 0.9 * 1000, y = (uy - 0.1) / 0.9 * 1000;
    return std::abs(p.X - x) <= 2 && std::abs(p.Y - y) <= 2;
  };
  EXPECT_TRUE(near(o.pts[0], 0.1, 0.5));
  EXPECT_TRUE(near(o.pts[45], 0.15, 0.15));
  EXPECT_TRUE(near(o.pts[90], 0.5, 0.2));
  EXPECT_TRUE(near(o.pts[135], 0.85, 0.15));
  EXPECT_TRUE(near(o.pts[180], 0.9, 0.5));
  EXPECT_TRUE(near(o.pts[181], 0.5, 1.0));
  EXPECT_EQ(o.box(), (TRect{0, 0, 1000, 1000}));
}

TEST(Shapes, AspectFit) {
  int l = 0, t = 0, w = 200, h = 100;
  PVAdjustShapeRectToAspectRatio(l, t, w, h, pvsStar5, pvbDefault, 0);
  EXPECT_EQ((std::array{l, t, w, h}), (std::array{50, 0, 100, 100}));
  EXPECT_EQ(generate(pvsStar5, l, t, w, h, 0).box(), (TRect{50, 0, 149, 99}));
  // The region's pixels lie in that square (a vertex alone covers no pixel centre).
  const TRect star = PVCreateShapeRegion(pvsStar5, 0, 0, 200, 100, pvbDefault, 0, 0).Bounds();
  EXPECT_GE(star.Left, 50);
  EXPECT_LE(star.Left, 51);
  EXPECT_LE(star.Right, 150);

  l = 0, t = 0, w = 200, h = 100;
  PVAdjustShapeRectToAspectRatio(l, t, w, h, pvsExplosion, pvbDefault, 0);
  EXPECT_EQ((std::array{l, t, w, h}), (std::array{0, 0, 200, 100}));
  EXPECT_EQ(generate(pvsExplosion, 0, 0, 200, 100, 0).box(), (TRect{0, 0, 199, 99}));

  l = 0, t = 0, w = 200, h = 100;
  PVAdjustShapeRectToAspectRatio(l, t, w, h, pvsDoubleHeart, pvbDefault, 0);
  EXPECT_EQ((std::array{l, t, w, h}), (std::array{37, 0, 125, 100}));
  // Turned a quarter, the preferred proportions turn with it.
  l = 0, t = 0, w = 200, h = 100;
  PVAdjustShapeRectToAspectRatio(l, t, w, h, pvsDoubleHeart, pvbDefault, 90);
  EXPECT_EQ((std::array{l, t, w, h}), (std::array{60, 0, 80, 100}));
  // Forced on a shape without preferred proportions: a centred square.
  l = 0, t = 0, w = 200, h = 100;
  PVAdjustShapeRectToAspectRatio(l, t, w, h, pvsExplosion, pvbTrue, 0);
  EXPECT_EQ((std::array{l, t, w, h}), (std::array{50, 0, 100, 100}));
  // A rectangle without area, before or after the fit, is an empty region.
  for (int shape : {int(pvsEllipse), int(pvsRectangle), int(pvsStar6), int(pvsHeart)}) {
    EXPECT_TRUE(PVCreateShapeRegion(shape, 5, 5, 0, 50, pvbDefault, 0, 0).IsEmpty());
    EXPECT_TRUE(PVCreateShapeRegion(shape, 5, 5, 50, -3, pvbDefault, 30, 0).IsEmpty());
  }
  EXPECT_TRUE(PVCreateShapeRegion(pvsDoubleHeart, 0, 0, 1, 100, pvbDefault, 0, 0).IsEmpty());  // 1 x 0 after the fit
}

TEST(Shapes, TurningConventions) {
  // The region turns counter-clockwise, the generator clockwise.
  Outline cw = generate(pvsArrowUp, 0, 0, 101, 101, 90);
  int right = cw.tip(1, 0);
  ASSERT_GE(right, 0);
  EXPECT_NEAR(cw.pts[size_t(right)].Y, 50, 1);
  Outline ccw = generate(pvsArrowUp, 0, 0, 101, 101, 270);
  EXPECT_TRUE(PVCreateShapeRegion(pvsArrowUp, 0, 0, 101, 101, pvbDefault, 90, 0) ==
              CreatePolygonRgn(std::span<const TPoint>(ccw.pts.data(), size_t(ccw.count)), WINDING));
  ASSERT_GE(ccw.tip(-1, 0), 0);

  // A quarter turn looks like the same shape turned by real rotation.
  Outline up1 = generate(pvsArrowLeft, 0, 0, 101, 101, 90), up2 = generate(pvsTagRight, 0, 0, 101, 101, 270);
  ASSERT_GE(up1.tip(0, -1), 0);
  ASSERT_GE(up2.tip(0, -1), 0);
  Outline near89 = generate(pvsArrowLeft, 0, 0, 101, 101, 89);
  EXPECT_NEAR(near89.pts[size_t(near89.tip(0, -1))].X, up1.pts[size_t(up1.tip(0, -1))].X, 3);

  // 360 and -90 leave the outline as it is.
  Outline plain = generate(pvsExplosion, 3, 4, 150, 90, 0);
  for (int angle : {360, -90, 720}) {
    Outline o = generate(pvsExplosion, 3, 4, 150, 90, angle);
    EXPECT_TRUE(std::equal(o.pts.begin(), o.pts.begin() + o.count, plain.pts.begin())) << angle;
  }

  // The ellipse ignores the angle; the rectangle is plain at quarter turns and a
  // diamond-like polygon touching every side at 45 degrees.
  EXPECT_TRUE(PVCreateShapeRegion(pvsEllipse, 0, 0, 80, 50, pvbDefault, 33, 0) == CreateEllipticRgn(0, 0, 80, 50));
  for (int angle : {0, 90, 180, 270, -90})
    EXPECT_TRUE(PVCreateShapeRegion(pvsRectangle, 0, 0, 80, 50, pvbDefault, angle, 0) == CreateRectRgn(0, 0, 80, 50));
  Outline turned = generate(pvsRectangle, 0, 0, 80, 50, 45);
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    bool onSide = false;
    for (int i = 0; i < turned.count; ++i) {
      TPoint p = turned.pts[size_t(i)];
      onSide |= (dx == 1 && p.X == 79) || (dx == -1 && p.X == 0) || (dy == 1 && p.Y == 49) || (dy == -1 && p.Y == 0);
    }
    EXPECT_TRUE(onSide) << dx << "," << dy;
  }
}

TEST(Shapes, LightningAndNamePlateKeepTheirProportions) {
  EXPECT_EQ(generate(pvsLightningLeft, 0, 0, 300, 100, 0).box(), (TRect{100, 0, 199, 99}));
  EXPECT_EQ(generate(pvsLightningLeft, 0, 0, 100, 300, 0).box(), (TRect{0, 0, 99, 299}));

  // The name plate's notches are as deep in a long rectangle as in the square of
  // its height: index 1 is the notch (-0.24, 0) from the left edge, index 2 its
  // (-0.24, -0.12) bottom.
  Outline square = generate(pvsNamePlate, 0, 0, 100, 100, 0), wide = generate(pvsNamePlate, 0, 0, 400, 100, 0);
  EXPECT_NEAR(wide.pts[1].X, square.pts[1].X, 1);
  EXPECT_NEAR(wide.pts[2].Y, square.pts[2].Y, 1);
  Outline tall = generate(pvsNamePlate, 0, 0, 100, 400, 0);
  EXPECT_NEAR(tall.pts[7].Y, square.pts[7].Y, 1);  // (-0.88, -0.24): the same from the top
}

TEST(Shapes, Failures) {
  EXPECT_EQ(messageOf([] { generate(100, 0, 0, 50, 50, 0); }), "Unexpected Shape");
  EXPECT_EQ(messageOf([] { PVCreateShapeRegion(100, 0, 0, 50, 50, pvbDefault, 0, 0); }), "Unexpected Shape");

  TPVDPointArray a;
  EXPECT_EQ(messageOf([&] { PVSetShapePointCount(a, 1001); }), "Too many points to generate shape array (1001)");
  PVSetShapePointCount(a, 2);
  int count = 0;
  PVAddShapePoint(a, count, 0, 0);
  PVAddShapePoint(a, count, 1, 0);
  EXPECT_EQ(messageOf([&] { PVAddShapePoint(a, count, 1, 1); }), "Unexpected point count (3<>2)");
  EXPECT_EQ(a.size(), 2u);
  PVSetShapePointCount(a, 10);
  count = 1;
  EXPECT_EQ(messageOf([&] { PVAddArcPoints(a, count, 0, 0, 1, 1, 3); }), "Unexpected SweepAngle");
  EXPECT_EQ(messageOf([&] { PVAddArcPoints(a, count, 0, 360.5, 1, 1, 3); }), "Unexpected SweepAngle");
  // An arc that would pass its reservation stops at it.
  EXPECT_EQ(messageOf([&] { PVAddArcPoints(a, count, 0, -90, 1, 1, 20); }), "Unexpected point count (11<>10)");
  // A short output array is refused, never written past.
  std::array<TPoint, 5> small{};
  int n = 0;
  EXPECT_EQ(messageOf([&] { PVGenerateShapePoints(small, n, pvsStar5, 0, 0, 50, 50, 0, false, 0, 1.0); }),
            "Too many points to generate shape array (11)");
}

TEST(Shapes, GeometryHelpers) {
  const std::pair<int, int> fixes[] = {{-90, 270}, {360, 0}, {725, 5}, {0, 0}, {-720, 0}, {INT_MIN, 232}};
  for (auto [in, want] : fixes) {
    int a = in;
    PVFixAngle360(a);
    EXPECT_EQ(a, want) << in;
  }
  EXPECT_DOUBLE_EQ(PVCalcRotatedAR(2, 90), 0.5);
  EXPECT_DOUBLE_EQ(PVCalcRotatedAR(2, 180), 2);
  EXPECT_DOUBLE_EQ(PVCalcRotatedAR(0, 30), 0);
  EXPECT_NEAR(PVCalcRotatedAR(2, 45), 1, 1e-12);
  EXPECT_NEAR(PVCalcRotatedAR(1.25, 30), (1250 * std::cos(0.5236) + 500) / (1250 * 0.5 + 1000 * std::cos(0.5236)), 1e-3);

  // Keeping the aspect uses the smaller factor and centres the other axis.
  std::vector<TPoint> pts{{0, 0}, {10, 0}, {10, 5}};
  PVScalePoints(pts, 3, 0, 0, 40, 40, true);
  EXPECT_EQ(pts, (std::vector<TPoint>{{0, 10}, {40, 10}, {40, 30}}));
  pts = {{3, 3}, {3, 9}};
  PVScalePoints(pts, 2, 0, 0, 20, 20, false);  // no width: that axis is only moved
  EXPECT_EQ(pts, (std::vector<TPoint>{{0, 0}, {0, 20}}));

  pts = {{10, 0}};
  PVRotatePoints(pts, 1, 90, 0, 0);
  EXPECT_EQ(pts[0], (TPoint{0, 10}));  // clockwise on the screen
  TDPoint p = OffsetPoint({1, 1}, 2, 3, 90);
  EXPECT_NEAR(p.X, 1, 1e-12);
  EXPECT_NEAR(p.Y, -2, 1e-12);  // 90 degrees points up

  // Bulge -1: a half circle round the chord's middle, turning clockwise in these
  // angles (to the left of the travel on the screen).
  double start, sweep, radius;
  PVConvertPointsToCurveAngles({0, 0}, {2, 0}, -1, start, sweep, radius);
  EXPECT_DOUBLE_EQ(radius, 1);
  EXPECT_DOUBLE_EQ(start, 180);
  EXPECT_DOUBLE_EQ(sweep, -180);
  PVConvertPointsToCurveAngles({0, 0}, {2, 0}, 2, start, sweep, radius);
  EXPECT_NEAR(sweep, 90, 0.2);  // |bulge| 2: a quarter of a circle
  PVConvertPointsToCurveAngles({1, 1}, {1, 1}, -1, start, sweep, radius);
  EXPECT_EQ(radius, 0);
}
