// The region toolkit of the effects: progress sizes, the rectangle collector, bar,
// strip, speckle, pie and word regions, the random bar order and the blits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "platform/Exceptions.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"
#include "support/TestSupport.h"

using namespace lnv;
using lnvtest::SettingsGuard;
using lnvtest::Flat;

namespace {

TRegion frame(int w, int h) { return CreateRectRgn(0, 0, w, h); }

bool within(const TRegion& r, const TRect& box) {
  TRect b = r.Bounds();
  return r.IsEmpty() || (b.Left >= box.Left && b.Top >= box.Top && b.Right <= box.Right && b.Bottom <= box.Bottom);
}

}  // namespace

TEST(RegionToolkit, ProgressSizesFollowTheLongerSide) {
  struct Case { TRect rect; int percent, w, h, pw, ph; };
  const Case cases[] = {
      {{0, 0, 800, 600}, 50, 800, 600, 400, 300}, {{0, 0, 600, 800}, 33, 600, 800, 198, 264},
      {{0, 0, 800, 600}, 100, 800, 600, 800, 600}, {{0, 0, 800, 600}, 0, 800, 600, 0, 0},
      {{0, 0, 0, 0}, 50, 0, 0, 0, 0},              {{0, 0, 1, 1}, 50, 1, 1, 1, 1},
      {{0, 0, 0, 600}, 50, 0, 600, 0, 0},          {{10, 10, 5, 5}, 50, -5, -5, 0, 0}};
  for (const Case& c : cases) {
    int w, h, pw, ph;
    CalcProgressSizes(c.rect, c.percent, w, h, pw, ph);
    EXPECT_EQ((std::array{w, h, pw, ph}), (std::array{c.w, c.h, c.pw, c.ph}))
        << c.rect.Right << "x" << c.rect.Bottom << " at " << c.percent;
  }
}

TEST(RegionToolkit, ComplexRegionGrowsByFiveHundredAndIsNoneUntilFilled) {
  TComplexRegion cr;
  EXPECT_FALSE(cr.CreateRegion().has_value());
  EXPECT_EQ(cr.Bounds(), (TRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX}));
  for (int i = 0; i < 500; ++i) cr.AddRect(i, 0, i + 1, 1);
  EXPECT_EQ(cr.Capacity(), 500);
  cr.AddRect(0, 5, 0, 9);  // empty, still stored and counted
  EXPECT_EQ(cr.Capacity(), 1000);
  EXPECT_EQ(cr.Count(), 501);
  EXPECT_EQ(cr.Bounds(), (TRect{0, 0, 500, 9}));
  auto r = cr.CreateRegion();
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(*r == CreateRectRgn(0, 0, 500, 1));
  cr.Clear();
  EXPECT_FALSE(cr.CreateRegion().has_value());

  TComplexRegion onlyEmpty;
  onlyEmpty.AddRect(3, 3, 1, 1);
  ASSERT_TRUE(onlyEmpty.CreateRegion().has_value());
  EXPECT_TRUE(onlyEmpty.CreateRegion()->IsEmpty());
}

TEST(RegionToolkit, BarsRegion) {
  // 800 x 600: bars of 13, rows from the left, 100 long, every second band.
  std::vector<TRect> want;
  for (int y = 0; y <= 598; y += 26) want.push_back({0, y, 100, y + 13});
  auto bars = CreateBarsRegion(100, 0, 800, 600, 2, 0);
  ASSERT_TRUE(bars.has_value());
  EXPECT_TRUE(*bars == TRegion::FromRects(want));

  // Both phases end with the whole frame covered, in every mode with extent 2W, 2H,
  // and mode 3 with extent W, H.
  for (int mode = 1; mode <= 5; ++mode) {
    int extentW = mode == 3 ? 800 : 1600, extentH = mode == 3 ? 600 : 1200;
    auto rows = CreateBarsRegion(extentW, 0, 800, 600, mode, 0);
    auto cols = CreateBarsRegion(0, extentH, 800, 600, 0, mode);
    ASSERT_TRUE(rows && cols);
    EXPECT_TRUE(rows->Clipped({0, 0, 800, 600}) == frame(800, 600)) << "rows mode " << mode;
    EXPECT_TRUE(cols->Clipped({0, 0, 800, 600}) == frame(800, 600)) << "columns mode " << mode;
  }
  // At the start nothing shows; negative sizes give no region at all.
  auto start = CreateBarsRegion(0, 0, 800, 600, 2, 2);
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(start->IsEmpty());
  EXPECT_FALSE(CreateBarsRegion(10, 10, -800, 600, 2, 2).has_value());
}

TEST(RegionToolkit, ShreddedStripsDrawOneNumberPerStrip) {
  // 640 x 480: strips of 480 / 200 + 1 = 3 pixels; 160 rows, 214 columns.
  struct Case { int rowMode, colMode, draws; };
  const Case cases[] = {{2, 0, 160}, {0, 1, 214}, {3, 4, 374}, {0, 0, 0}};
  for (const Case& c : cases) {
    TPVRandom rng{12345}, expected{12345};
    for (int i = 0; i < c.draws; ++i) expected.Random(1);
    auto r = CreateShreddedRegion(rng, 320, 240, 640, 480, c.rowMode, c.colMode);
    EXPECT_EQ(rng.RandSeed, expected.RandSeed) << c.rowMode << "/" << c.colMode;
    EXPECT_EQ(r.has_value(), c.draws > 0);
    // The jitter stays within a tenth of the width either way: 320 +- 64.
    if (r && c.rowMode == 2 && c.colMode == 0) {
      EXPECT_TRUE(within(*r, {0, 0, 320 + 64, 480}));
      EXPECT_TRUE(TRegion::Combine(CreateRectRgn(0, 0, 320 - 64, 480), *r, RGN_DIFF).IsEmpty());
    }
  }
  // At full length there is no jitter: from either edge the strips cover the frame.
  for (int mode : {1, 2}) {
    TPVRandom rng{7};
    auto rows = CreateShreddedRegion(rng, 640, 0, 640, 481, mode, 0);
    auto cols = CreateShreddedRegion(rng, 0, 481, 640, 481, 0, mode);
    ASSERT_TRUE(rows && cols);
    EXPECT_TRUE(rows->Clipped({0, 0, 640, 481}) == frame(640, 481)) << mode;  // the last strip reaches the edge
    EXPECT_TRUE(cols->Clipped({0, 0, 640, 481}) == frame(640, 481)) << mode;
  }
  // Halving to both sides of the centre line leaves an odd width's last column.
  TPVRandom rng{7};
  auto centre = CreateShreddedRegion(rng, 641, 0, 641, 480, 3, 0);
  ASSERT_TRUE(centre.has_value());
  EXPECT_TRUE(*centre == frame(640, 480));
}

TEST(RegionToolkit, SpeckledFrontWithSpecklesAhead) {
  // 1000 x 500, rows from the left: band 100, cell 5, step 2, 20 draws a row, 250 rows.
  TPVRandom rng{99}, expected{99};
  for (int i = 0; i < 250 * 20; ++i) expected.Random(1);
  auto r = CreateSpeckledRegion(rng, 300, 0, 1000, 500, 2, 0);
  EXPECT_EQ(rng.RandSeed, expected.RandSeed);
  ASSERT_TRUE(r.has_value());
  // The solid front is whole, the speckles lie within the band ahead of it, and the
  // two cells next to the front always show.
  EXPECT_TRUE(TRegion::Combine(CreateRectRgn(0, 0, 300, 500), *r, RGN_DIFF).IsEmpty());
  EXPECT_TRUE(within(*r, {0, 0, 400, 500 + 5}));
  EXPECT_TRUE(TRegion::Combine(CreateRectRgn(300, 0, 310, 500), *r, RGN_DIFF).IsEmpty());
  EXPECT_GT(r->Area(), 300 * 500 + 10 * 500);

  // From the bottom edge in columns, mirrored the same way.
  TPVRandom rng2{99};
  auto c = CreateSpeckledRegion(rng2, 0, 200, 400, 1000, 0, 1);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(TRegion::Combine(CreateRectRgn(0, 800, 400, 1000), *c, RGN_DIFF).IsEmpty());
  EXPECT_TRUE(within(*c, {0, 700, 400 + 5, 1000}));

  // At full length the band is 0: no speckles, no jitter in the number of draws.
  TPVRandom rng3{1};
  auto full = CreateSpeckledRegion(rng3, 1000, 0, 1000, 500, 1, 0);
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE(full->Clipped({0, 0, 1000, 500}) == frame(1000, 500));
  EXPECT_EQ(rng3.RandSeed, 1u);
}

TEST(RegionToolkit, RandomOrderIsAPermutation) {
  TEffectContext ctx;
  ctx.RandomOrder.fill(77);
  BuildRandomOrder(ctx, 11);
  std::set<int> seen;
  for (int i = 0; i <= 11; ++i) seen.insert(RandomOrderAt(ctx, i));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(RandomOrderAt(ctx, 12), 77);  // entries above Last keep older values
  BuildRandomOrder(ctx, 29);
  EXPECT_THROW(BuildRandomOrder(ctx, 30), EPVException);
  EXPECT_THROW(RandomOrderAt(ctx, 30), EPVException);
}

TEST(RegionToolkit, PieAndPolygonRegions) {
  // Count 0 is Count 1: the centre and one arc point, a polygon without area.
  EXPECT_TRUE(CreatePieRegion(50, 50, 40, 0, 1, 0, true).IsEmpty());
  // A quarter fan of many segments is close to a quarter disc, below right of the
  // centre (angles grow clockwise on the screen); reflected, it lies above left.
  TRegion quarter = CreatePieRegion(100, 100, 80, 0, std::numbers::pi_v<long double> / 2, 90, true);
  EXPECT_NEAR(double(quarter.Area()), std::numbers::pi * 80 * 80 / 4, 200);
  EXPECT_TRUE(within(quarter, {100, 100, 181, 181}));
  TRegion reflected = CreatePieRegion(100, 100, 80, 0, std::numbers::pi_v<long double> / 2, 90, false);
  EXPECT_TRUE(within(reflected, {19, 19, 101, 101}));

  const int tri[] = {0, 0, 20, 0, 0, 20, 99};  // an odd count leaves the last number out
  EXPECT_TRUE(CreatePolygonRegion(tri) == CreatePolygonRgn(std::vector<TPoint>{{0, 0}, {20, 0}, {0, 20}}, WINDING));
}

TEST(RegionToolkit, RotatePointsTurnsClockwiseOnScreen) {
  std::vector<TPoint> pts{{10, 0}, {0, 10}, {7, 7}};
  RotatePoints(pts, 1, 0, 0, std::numbers::pi_v<long double> / 2);
  EXPECT_EQ(pts[0], (TPoint{0, 10}));
  EXPECT_EQ(pts[1], (TPoint{-10, 0}));
  EXPECT_EQ(pts[2], (TPoint{7, 7}));  // beyond LastIndex
  RotatePoints(pts, 100, 0, 0, 0);    // a LastIndex past the end stops at the end
}

TEST(RegionToolkit, BlitsThroughRegionsAndMirroredStretch) {
  const QImage target = Flat(60, 40, qRgb(0, 0, 255));
  QImage frameImg = Flat(60, 40, qRgb(255, 0, 0));
  TCanvas canvas(frameImg);
  BlitThroughRegion(canvas, 60, 40, std::optional<TRegion>(), target);
  EXPECT_EQ(frameImg.pixel(10, 10), qRgb(255, 0, 0));
  const TRegion disc = CreateEllipticRgn(-30, -30, 30, 30);  // reaches past the frame
  BlitThroughRegion(canvas, 60, 40, disc, target);
  EXPECT_EQ(frameImg.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(frameImg.pixel(40, 30), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.ClipRegion(), nullptr);

  // Over the source: what copying the whole source and then the target gives, also
  // for a region past the frame and for none.
  QImage source(60, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) source.setPixel(x, y, qRgb(x, y, 7));
  const TRegion ring = TRegion::Combine(CreateEllipticRgn(-20, -10, 90, 50), CreateRectRgn(10, 10, 30, 30), RGN_DIFF);
  for (const std::optional<TRegion>& region : {std::optional<TRegion>(ring), std::optional<TRegion>()})
    for (const QImage& from : {source, source.copy(0, 0, 50, 30)}) {  // a smaller one is cut
      for (const int w : {60, 45}) {
        QImage once = frameImg.copy(), twice = frameImg.copy();
        TCanvas c1(once), c2(twice);
        BlitOverSource(c1, w, 40, region, from, target);
        c2.BitBlt(0, 0, w, 40, from, 0, 0);
        BlitThroughRegion(c2, w, 40, region, target);
        EXPECT_EQ(once, twice) << from.width() << " " << w;
        EXPECT_EQ(c1.ClipRegion(), nullptr);
      }
    }

  // Both flips mirror onto exactly the destination rectangle: the origin on its last
  // pixel (109, 69) and the extents -100 and -50; nothing around it changes.
  QImage src(120, 80, QImage::Format_RGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) src.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) & 255));
  QImage a = Flat(130, 90, 0xFF000000), b = a.copy();
  TCanvas ca(a), cb(b);
  StretchBlitFlipped(ca, {10, 20, 110, 70}, src, {-5, 0, 200, 80}, true, true);
  cb.SetStretchBltMode(smHalftone);
  cb.StretchBlt(109, 69, -100, -50, src, 0, 0, 120, 80);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ca.StretchMode(), smHalftone);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (x < 10 || x >= 110 || y < 20 || y >= 70) {
        ASSERT_EQ(a.pixel(x, y), 0xFF000000u) << x << "," << y;
      }
    }

  // At one to one the mirror is exact.
  QImage m = Flat(30, 20, 0xFF000000);
  TCanvas cm(m);
  StretchBlitFlipped(cm, {5, 4, 17, 12}, src, {40, 30, 52, 38}, true, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(m.pixel(5 + x, 4 + y), src.pixel(51 - x, 30 + y)) << x << "," << y;
}

TEST(RegionToolkit, MaskRunsAreScaled) {
  QImage bmp = Flat(4, 2, 0xFFFFFFFF);
  bmp.setPixel(1, 0, 0xFF000000);
  bmp.setPixel(2, 0, 0xFF102030);
  bmp.setPixel(3, 1, 0xFF000000);
  auto r = CreateRegionFromBitmapMask(bmp, 10, 20, 8, 4, clWhite);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(*r == TRegion::FromRects(std::vector<TRect>{{12, 20, 16, 22}, {16, 22, 18, 24}}));
  EXPECT_FALSE(CreateRegionFromBitmapMask(Flat(4, 2, 0xFFFFFFFF), 0, 0, 8, 4, clWhite).has_value());
  EXPECT_FALSE(CreateRegionFromBitmapMask(QImage(), 0, 0, 8, 4, clWhite).has_value());
}

TEST(RegionToolkit, WordLettersAndRegions) {
  SettingsGuard guard;
  TPVWordTransitionParams& p = PVGlobalSettings().WordTransitionParams;
  p.Word = "ABC";
  const std::pair<int, const char*> steps[] = {{0, "A"}, {40, "B"}, {99, "C"}, {100, "C"}, {-5, "A"}};
  for (auto [progress, letter] : steps) EXPECT_EQ(WordRegionText(progress, 0, 100, false), letter) << progress;
  EXPECT_EQ(WordRegionText(40, 0, 100, true), "ABC");
  EXPECT_EQ(WordRegionText(40, 50, 50, false), "A");  // an empty range never divides
  p.Word = "\"\"";
  EXPECT_EQ(WordRegionText(50, 0, 100, false), "X");
  p.Word = "\"Hi\"";
  EXPECT_EQ(WordRegionText(50, 0, 100, false), "Hi");

  // Repairs: an empty word and font and a low quality get their defaults back.
  p.Word = "";
  p.FontName = "";
  p.Quality = 3;
  const TRect box{20, 10, 220, 110};
  auto r = CreateWordRegion(box, 0, 0, 100, true, true);
  EXPECT_EQ(p.Word, "A");
  EXPECT_EQ(p.FontName, "Arial");
  EXPECT_EQ(p.Quality, 200);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->IsEmpty());
  EXPECT_TRUE(within(*r, box));
  // The letter is fitted to the box's height and centred across it.
  EXPECT_GT(r->Bounds().Height(), 50);
  EXPECT_NEAR((r->Bounds().Left + r->Bounds().Right) / 2.0, 120, 15);

  // No room, no ink: no region and no fault.
  EXPECT_FALSE(CreateWordRegion({0, 0, 100, 0}, 0, 0, 100, true, true).has_value());
  EXPECT_FALSE(CreateWordRegion({0, 0, 0, 0}, 0, 0, 100, true, false).has_value());
  EXPECT_FALSE(CreateWordRegion({0, 0, 0, 100}, 0, 0, 100, true, true).has_value());
  p.Word = " ";
  EXPECT_FALSE(CreateWordRegion(box, 0, 0, 100, true, true).has_value());
  EXPECT_TRUE(CreateTextBitmap("A", 0, "Arial", clBlack, 0, clWhite, 0, false, true).isNull());
}
