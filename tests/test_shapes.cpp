// Shape outlines: the sweep over every built shape, the point counts, the aspect
// fit, the turning conventions and the failures.
#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <climits>
#include <cmath>
#include <functional>

#include "platform/Exceptions.h"
#include "transitions/GlobalSettings.h"
#include "transitions/Shapes.h"

using namespace lnv;

namespace {

struct SettingsGuard {
  TPVImgGlobalSettings saved = PVGlobalSettings();
  ~SettingsGuard() { PVGlobalSettings() = saved; }
};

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

Outline generate(int shape, int l, int t, int w, int h, int angle, bool keep = false) {
  Outline o;
  PVGenerateShapePoints(o.pts, o.count, shape, l, t, w, h, angle, keep, 0, 1.0);
  return o;
}

std::vector<int> builtShapes() {
  std::vector<int> shapes;
  for (const TPVStoredOutline& t : PVStoredOutlines())
    for (auto [s, o] : t.Shapes) shapes.push_back(s);
  shapes.push_back(pvsHeart);
  shapes.push_back(pvsDoubleHeart);
  return shapes;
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

TEST(Shapes, SweepOverEveryBuiltShapeSizeAndAngle) {
  const int sizes[][2] = {{3, 3}, {4, 7}, {64, 64}, {200, 100}, {997, 41}, {41, 997}, {333, 334}};
  const int angles[] = {0, 17, 45, 90, 135, 180, 270, 359, -90, 360, -45};
  const auto shapes = builtShapes();
  EXPECT_EQ(shapes.size(), 38u);
  for (int shape : shapes)
    for (auto [w, h] : sizes)
      for (int angle : angles) {
        SCOPED_TRACE(testing::Message() << PVShapeName(shape) << " " << w << "x" << h << " at " << angle);
        Outline o;
        ASSERT_NO_THROW(o = generate(shape, 10, -20, w, h, angle, angle == 45));
        ASSERT_GT(o.count, 0);
        ASSERT_LE(o.count, 1000);
        TRect b = o.box();
        ASSERT_GE(b.Left, 10);
        ASSERT_GE(b.Top, -20);
        ASSERT_LE(b.Right, 10 + w - 1);
        ASSERT_LE(b.Bottom, -20 + h - 1);
        for (TPVBooleanEx fit : {pvbDefault, pvbFalse, pvbTrue}) {
          TRegion r;
          ASSERT_NO_THROW(r = PVCreateShapeRegion(shape, TRect{10, -20, 10 + w, -20 + h}, fit, angle, 0));
          TRect rb = r.Bounds();
          if (!r.IsEmpty()) {
            ASSERT_GE(rb.Left, 10);
            ASSERT_GE(rb.Top, -20);
            ASSERT_LE(rb.Right, 10 + w);
            ASSERT_LE(rb.Bottom, -20 + h);
          }
          if (w >= 64 && h >= 64) {
            ASSERT_FALSE(r.IsEmpty());
          }
        }
      }
}

TEST(Shapes, PointCounts) {
  const std::pair<int, int> counts[] = {{pvsRectangle, 5},      {pvsTriangle, 4},     {pvsStar5, 11},
                                        {pvsStar6, 13},         {pvsArrowLeft, 7},    {pvsArrowUpDown, 10},
                                        {pvsArrowSE, 8},        {pvsShootingArrowNE, 31}, {pvsLightningRight, 12},
                                        {pvsExplosion, 25},     {pvsCross, 13},       {pvsShield, 16},
                                        {pvsNamePlate, 21},     {pvsEnvelope, 10},    {pvsTagDown, 6},
                                        {pvsHeart, 92},         {pvsDoubleHeart, 185}};
  for (auto [shape, n] : counts) EXPECT_EQ(generate(shape, 0, 0, 100, 100, 0).count, n) << PVShapeName(shape);

  SettingsGuard guard;
  PVGlobalSettings().LayerCurveQuality = 1;
  EXPECT_EQ(generate(pvsHeart, 0, 0, 100, 100, 0).count, 362);
  EXPECT_EQ(generate(pvsDoubleHeart, 0, 0, 100, 100, 0).count, 725);
  PVGlobalSettings().LayerCurveQuality = 0;  // no curve points: an empty outline, not a division by zero
  EXPECT_EQ(generate(pvsHeart, 0, 0, 100, 100, 0).count, 0);
  EXPECT_TRUE(PVCreateShapeRegion(pvsDoubleHeart, 0, 0, 100, 100, pvbDefault, 0, 0).IsEmpty());
  EXPECT_EQ(generate(pvsStar5, 0, 0, 100, 100, 0).count, 11);  // tables do not depend on it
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
  // The shapes of the computed recipes say which shape is missing.
  for (int shape : {int(pvsRoundRect), int(pvsCloud), int(pvsTag2Down), int(pvsHalfEllipse)})
    EXPECT_NE(messageOf([&] { PVCreateShapeRegion(shape, 0, 0, 50, 50, pvbDefault, 0, 0); }).find(PVShapeName(shape)),
              std::string::npos)
        << PVShapeName(shape);
  EXPECT_NO_THROW(PVCreateShapeRegion(pvsEllipse, 0, 0, 50, 50, pvbDefault, 0, 0));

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
