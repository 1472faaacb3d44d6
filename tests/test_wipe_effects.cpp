// The wipes that reveal the target through a region built anew every frame:
// curved, bar and crisscross wipes (77-94, 119-132) and shredded, diagonal and
// speckled wipes (95-112, 114, 133-138, 147-150).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/Canvas.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"

using namespace lnv;

namespace {

std::vector<int> FamilyEffects() {
  std::vector<int> effects;
  for (int e = 77; e <= 112; ++e) effects.push_back(e);
  effects.push_back(114);
  for (int e = 119; e <= 138; ++e) effects.push_back(e);
  for (int e = 147; e <= 150; ++e) effects.push_back(e);
  return effects;
}

// The shredded and speckled wipes reveal a ragged fringe already at 0 %.
bool HasFringe(int effect) { return (effect >= 95 && effect <= 112) || (effect >= 147 && effect <= 150); }

// Red 100 marks the source, 200 the target; green and blue carry a pattern.
QImage Tagged(int w, int h, int tag) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(tag, (x * 7 + y * 3) & 255, (x * 13 + y * 29) & 255));
  return img;
}

struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

// Which pixels show the target; a pixel of neither picture fails the test.
struct Mask {
  int w = 0, h = 0;
  std::vector<char> target;
  bool At(int x, int y) const { return target[size_t(y) * size_t(w) + size_t(x)] != 0; }
  int Count() const { return int(std::count(target.begin(), target.end(), 1)); }
  friend bool operator==(const Mask&, const Mask&) = default;
};

Mask MaskOf(const QImage& frame, const QImage& source, const QImage& target) {
  Mask m{frame.width(), frame.height(), {}};
  m.target.resize(size_t(m.w) * size_t(m.h));
  int foreign = 0;
  for (int y = 0; y < m.h; ++y) {
    const auto* f = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    const auto* t = reinterpret_cast<const QRgb*>(target.constScanLine(y));
    for (int x = 0; x < m.w; ++x) {
      m.target[size_t(y) * size_t(m.w) + size_t(x)] = f[x] == t[x];
      foreign += f[x] != t[x] && f[x] != s[x];
    }
  }
  EXPECT_EQ(foreign, 0) << "pixels of neither picture";
  return m;
}

// One call of the effect's routine on a frame holding the source, as the first
// frame of a run.
Mask DrawOnce(int effect, int w, int h, int step, uint32_t seed = 1) {
  const QImage source = Tagged(w, h, 100), target = Tagged(w, h, 200);
  QImage frame = source;
  TCanvas canvas(frame);
  TEffectContext ctx;
  ctx.Rng.RandSeed = seed;
  TRect rect(0, 0, w, h);
  DrawTransitionEffect(ctx, effect, canvas, source, target, rect, step);
  return MaskOf(frame, source, target);
}

constexpr int StepOf(int percent) { return percent * 1024 / 100; }

std::string Where(int effect, int w, int h) {
  return "effect " + std::to_string(effect) + " at " + std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// What a frame has revealed stays revealed: the regions only ever copy the target.
class RisingRun : public testing::TestWithParam<int> {};

TEST_P(RisingRun, RevealedPixelsNeverTurnBack) {
  struct Size { int w, h; };
  const int effect = GetParam();
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : {Size{200, 120}, Size{57, 31}, Size{2, 1}, Size{1, 2}}) {
      SCOPED_TRACE(Where(effect, sz.w, sz.h) + (alternative ? ", alternative" : ""));
      const QImage source = Tagged(sz.w, sz.h, 100), target = Tagged(sz.w, sz.h, 200);
      TPVTransitionEffects engine(nullptr);
      engine.SetTransition(TPVTransitionType(effect));
      engine.PrepareBitmap(source, target);
      engine.Context().Rng.RandSeed = 4242;
      QImage frame;
      Mask before;
      for (int percent = 0; percent <= 100; ++percent) {
        engine.CreateBitmap(float(percent), frame);
        const Mask now = MaskOf(frame, source, target);
        int turnedBack = 0;
        for (size_t i = 0; i < before.target.size(); ++i) turnedBack += before.target[i] && !now.target[i];
        ASSERT_EQ(turnedBack, 0) << "pixels back to the source at " << percent << " %";
        before = now;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Wipes, RisingRun, testing::ValuesIn(FamilyEffects()),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// At 0 % (the first steps of a run) nothing is revealed but the fringes of the
// shredded and speckled wipes, and these lie within a tenth of the frame of where
// their strips start. At 100 % the frame alone reveals everything; the square
// frame puts pixel centres on the diagonal that the sweeps' triangles share.
TEST(WipeEffects, ZeroPercentShowsTheSourceAndOneHundredTheTarget) {
  struct Size { int w, h; };
  for (const int effect : FamilyEffects()) {
    for (const Size sz : {Size{200, 120}, Size{120, 200}, Size{120, 120}}) {
      SCOPED_TRACE(Where(effect, sz.w, sz.h));
      const Mask start = DrawOnce(effect, sz.w, sz.h, 1);
      if (!HasFringe(effect)) {
        EXPECT_EQ(start.Count(), 0);
      }
      EXPECT_EQ(DrawOnce(effect, sz.w, sz.h, 1024).Count(), sz.w * sz.h);
    }
  }
  // The fringes: rows from the left (95, 147), from the right (96), out from the
  // vertical centre line (112), in from both sides (110); columns likewise.
  struct Fringe {
    int effect;
    std::function<bool(int x, int y)> allowed;
  };
  const int w = 200, h = 120;
  const Fringe fringes[] = {
      {95, [](int x, int) { return x < w / 10; }},
      {96, [](int x, int) { return x >= w - w / 10; }},
      {97, [](int, int y) { return y < h / 10; }},
      {98, [](int, int y) { return y >= h - h / 10; }},
      {110, [](int x, int) { return x < w / 20 || x >= w - w / 20; }},
      {112, [](int x, int) { return x >= w / 2 - w / 20 && x < w / 2 + w / 20; }},
      {147, [](int x, int) { return x < w / 10; }},
      {148, [](int x, int) { return x >= w - w / 10; }},
      {149, [](int, int y) { return y < h / 10; }},
      {150, [](int, int y) { return y >= h - h / 10; }},
  };
  for (const Fringe& f : fringes) {
    const Mask m = DrawOnce(f.effect, w, h, 1, 99);
    EXPECT_GT(m.Count(), 0) << f.effect;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (m.At(x, y)) {
          ASSERT_TRUE(f.allowed(x, y)) << "effect " << f.effect << " reveals (" << x << ", " << y << ")";
        }
  }
}

// Mirrored and transposed pairs draw mirrored and transposed frames. 102 x 62 has
// bars of 2 pixels and both sides an odd number of bars, so the bands of rows and
// columns map onto themselves. The triangles' percents keep pixel centres off
// their slanted sides (pw and ph of different parity for the diagonal wipes, ph
// odd beside the even width for the sweeps), where the rule that a centre on an
// edge goes to the shape on its right would tell mirror images apart.
TEST(WipeEffects, MirroredAndTransposedPairsDrawMirroredFrames) {
  enum Transform { flipX, flipY, transpose };
  struct Pair {
    int a, b;
    Transform how;
    std::vector<int> percents;
  };
  const std::vector<int> all = {0, 10, 25, 37, 50, 51, 75, 99, 100};
  const std::vector<int> slanted = {0, 3, 12, 24, 37, 53, 69, 100};  // pw and ph of different parity
  const std::vector<int> swept = {0, 5, 21, 37, 50, 73, 100};        // ph odd
  const Pair pairs[] = {
      {77, 78, flipX, all},         {79, 80, flipY, all},         {81, 82, flipX, all},
      {83, 84, flipX, all},         {81, 83, flipY, all},         {85, 86, flipX, all},
      {87, 88, flipY, all},         {89, 90, flipX, all},         {91, 92, flipY, all},
      {119, 120, flipX, all},       {119, 121, flipY, all},       {120, 122, flipY, all},
      {123, 124, flipX, all},       {123, 125, flipY, all},       {127, 128, flipY, all},
      {95, 96, flipX, all},         {97, 98, flipY, all},         {95, 97, transpose, all},
      {147, 148, flipX, all},       {149, 150, flipY, all},       {133, 134, flipX, slanted},
      {133, 135, flipY, slanted},   {136, 135, flipX, slanted},   {137, 138, transpose, swept},
  };
  const int w = 102, h = 62;
  for (const Pair& p : pairs) {
    for (const int percent : p.percents) {
      SCOPED_TRACE(testing::Message() << p.a << "/" << p.b << " at " << percent << " %");
      const int bw = p.how == transpose ? h : w, bh = p.how == transpose ? w : h;
      const Mask a = DrawOnce(p.a, w, h, StepOf(percent), 31337);
      const Mask b = DrawOnce(p.b, bw, bh, StepOf(percent), 31337);
      Mask moved{bw, bh, std::vector<char>(size_t(bw) * size_t(bh))};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int mx = p.how == flipX ? w - 1 - x : p.how == transpose ? y : x;
          const int my = p.how == flipY ? h - 1 - y : p.how == transpose ? x : y;
          moved.target[size_t(my) * size_t(bw) + size_t(mx)] = a.At(x, y);
        }
      EXPECT_TRUE(moved == b);
    }
  }
}

// The shredded wipes draw one number a strip and the speckled wipes one a cell of
// the band ahead of the front, whatever the geometry; the others draw none.
TEST(WipeEffects, RandomWipesDrawTheExpectedNumberOfValues) {
  struct Case {
    int effect, percent;
    bool alternative;
    int draws;
  };
  // 640 x 480: strips of 3 pixels (5 in the alternative), 160 rows and 214 columns;
  // speckle cells of 3 pixels for rows (21 a row, a row every pixel), of 2 for
  // columns (24 a column); at 100 % the speckled band is empty.
  const Case cases[] = {
      {95, 30, false, 160},  {96, 100, false, 160}, {97, 30, false, 214},     {107, 30, false, 374},
      {108, 60, false, 374}, {95, 30, true, 96},    {147, 30, false, 10080},  {148, 30, false, 10080},
      {149, 30, false, 15360}, {147, 30, true, 15360}, {150, 100, false, 0}, {77, 30, false, 0},
      {114, 30, false, 0},   {133, 30, false, 0},
  };
  for (const Case& c : cases) {
    Alternative alt(c.alternative);
    const QImage source = Tagged(640, 480, 100), target = Tagged(640, 480, 200);
    QImage frame = source;
    TCanvas canvas(frame);
    TEffectContext ctx;
    ctx.Rng.RandSeed = 2024;
    TPVRandom expected{2024};
    for (int i = 0; i < c.draws; ++i) expected.Random(1);
    TRect rect(0, 0, 640, 480);
    DrawTransitionEffect(ctx, c.effect, canvas, source, target, rect, StepOf(c.percent));
    EXPECT_EQ(ctx.Rng.RandSeed, expected.RandSeed) << "effect " << c.effect << " at " << c.percent << " %";
  }
}

// Frames whose geometry the table rows decide, checked against the descriptions.
TEST(WipeEffects, GeometryOfSingleFrames) {
  const int w = 200, h = 120;  // bars of 3 pixels
  auto rows = [&](const Mask& m, const std::function<bool(int x, int y)>& want) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (m.At(x, y) != want(x, y)) return testing::AssertionFailure() << "(" << x << ", " << y << ")";
    return testing::AssertionSuccess();
  };
  // Bars from the left at 50 %: 2 x pw is the width, so the even bars are full and
  // the odd ones still empty; one percent later the odd bars start from the left.
  EXPECT_TRUE(rows(DrawOnce(85, w, h, StepOf(50)), [](int, int y) { return (y / 3) % 2 == 0; }));
  EXPECT_TRUE(rows(DrawOnce(85, w, h, StepOf(51)), [](int x, int y) { return (y / 3) % 2 == 0 || x < 4; }));
  // Left then right: the odd bars come from the right.
  EXPECT_TRUE(rows(DrawOnce(89, w, h, StepOf(51)), [](int x, int y) { return (y / 3) % 2 == 0 || x >= w - 4; }));
  // From both sides at 50 %: even bars from the right, odd bars from the left.
  EXPECT_TRUE(rows(DrawOnce(93, w, h, StepOf(50)),
                   [](int x, int y) { return (y / 3) % 2 == 0 ? x >= w / 2 : x < w / 2; }));

  // The curved wipe from the left at 50 %: its tip reaches the right edge at
  // mid-height, while the top and bottom rows lag behind.
  const Mask curved = DrawOnce(77, w, h, StepOf(50));
  EXPECT_TRUE(curved.At(w - 1, h / 2));
  EXPECT_FALSE(curved.At(w - 1, 0));
  EXPECT_FALSE(curved.At(w - 1, h - 1));
  EXPECT_TRUE(curved.At(0, 0));

  // The crossings from bottom left and top right start in those corners only.
  const Mask cross = DrawOnce(132, w, h, StepOf(10));
  EXPECT_GT(cross.Count(), 0);
  EXPECT_TRUE(rows(cross, [&](int x, int y) {
    const bool topRight = x >= 160 && y < 24, bottomLeft = x < 40 && y >= 96;
    return cross.At(x, y) && (topRight || bottomLeft);
  }));

  // The expanding triangles point down, or up in the alternative drawing: near the
  // top of the first cell's triangle its base is wide, near its bottom only the
  // point is there.
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    const Mask m = DrawOnce(114, w, h, StepOf(30));
    EXPECT_EQ(m.At(12, 6), !alternative);
    EXPECT_EQ(m.At(12, 19), alternative);
  }
}

// The triangle grid is built from one rasterised triangle repeated at every
// centre; it must cover exactly the union of the triangles drawn one by one.
TEST(WipeEffects, TriangleGridIsTheUnionOfItsTriangles) {
  struct Size { int w, h; };
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : {Size{200, 120}, Size{57, 31}, Size{31, 57}, Size{3, 2}}) {
      for (const int percent : {1, 13, 30, 50, 77, 100}) {
        SCOPED_TRACE(Where(114, sz.w, sz.h) + " at " + std::to_string(percent) + " %");
        const int cw = sz.w / 10 + 1, ch = sz.h / 10 + 1;
        const int hx = MulDiv(cw, percent, 50), hy = MulDiv(ch, percent, 50), pointing = alternative ? -1 : 1;
        TRegion grid;
        for (int x = cw; x - cw < sz.w; x += 2 * cw)
          for (int y = ch; y - ch < sz.h + ch; y += 2 * ch) {
            const TPoint triangle[] = {{x - hx, y - pointing * hy}, {x, y + pointing * hy}, {x + hx, y - pointing * hy}};
            grid.CombineWith(CreatePolygonRgn(triangle, WINDING), RGN_OR);
          }
        const Mask m = DrawOnce(114, sz.w, sz.h, StepOf(percent));
        for (int y = 0; y < sz.h; ++y)
          for (int x = 0; x < sz.w; ++x) ASSERT_EQ(m.At(x, y), grid.Contains(x, y)) << "(" << x << ", " << y << ")";
      }
    }
  }
}
