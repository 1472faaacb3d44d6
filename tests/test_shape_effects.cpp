// The shaped effects: shape wipes and grids, in-and-out shapes, Pacman, the puzzle
// and the random cells, at the points their geometry is built on.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionToolkit.h"
#include "transitions/ShapeEffects.h"
#include "transitions/Shapes.h"
#include "transitions/TransitionEffects.h"
#include "support/TestSupport.h"

using namespace lnv;
using lnvtest::SettingsGuard;
using lnvtest::Flat;

namespace {

constexpr QRgb kSource = 0xFF000000u, kTarget = 0xFFFFFFFFu;

// A black source, a white target and the frame drawn between them.
struct Frame {
  Frame(int w, int h) : W(w), H(h), Source(Flat(w, h, kSource)), Target(Flat(w, h, kTarget)), Image(Source) {}
  void Draw(int effect, TEffectContext& ctx, int percent) {
    TCanvas canvas(Image);
    TRect rect{0, 0, W, H};
    EffectDispatch().Call(effect, ctx, canvas, Source, Target, rect, percent, 0);
  }
  bool IsTarget(int x, int y) const { return Image.pixel(x, y) == kTarget; }
  // Every pixel either picture's, and the target ones as a mask.
  std::vector<bool> Mask() const {
    std::vector<bool> m(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const QRgb p = Image.pixel(x, y);
        EXPECT_TRUE(p == kSource || p == kTarget) << x << "," << y;
        m[size_t(y) * W + x] = p == kTarget;
      }
    return m;
  }
  std::vector<bool> MaskOf(const TRegion& r) const {
    std::vector<bool> m(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) m[size_t(y) * W + x] = r.Contains(x, y);
    return m;
  }
  int W, H;
  QImage Source, Target, Image;
};

bool Within(const std::vector<bool>& a, const std::vector<bool>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] && !b[i]) return false;
  return true;
}
size_t Count(const std::vector<bool>& m) { return size_t(std::count(m.begin(), m.end(), true)); }

uint32_t gNow = 0;
uint32_t FakeClock() { return gNow; }

}  // namespace

// One row at 1000 x 100, 50 %: RowH 101, the front at 500, the mouth's tip at 550,
// pills of radius 8 every 100 from 50, those beyond the tip still uneaten.
TEST(ShapeEffects, PacmanEatsTowardsItsPills) {
  SettingsGuard guard;
  TEffectContext ctx;
  ctx.Clock = FakeClock;
  gNow = 5000;
  ctx.RunSetupDone = true;
  ctx.PacmanLastTick = gNow;
  for (const uint8_t mouth : {0, 2}) {
    ctx.PacmanMouthFrame = mouth;
    Frame f(1000, 100);
    f.Draw(pvttPacmanFromLeft, ctx, 50);
    EXPECT_EQ(ctx.PacmanMouthFrame, mouth);  // no time has passed
    EXPECT_TRUE(f.IsTarget(480, 50));
    EXPECT_FALSE(f.IsTarget(520, 50));  // inside the mouth
    EXPECT_EQ(f.IsTarget(540, 30), mouth == 2) << "mouth " << int(mouth);
    for (const int pill : {650, 750, 850, 950}) EXPECT_TRUE(f.IsTarget(pill, 50)) << pill;
    for (const int gap : {600, 700, 900, 999}) EXPECT_FALSE(f.IsTarget(gap, 50)) << gap;
  }
  // Without pills in the alternative drawing; from the right, the mirror image.
  PVGlobalSettings().TransitionsDrawAlternative = true;
  ctx.PacmanMouthFrame = 0;
  Frame plain(1000, 100);
  plain.Draw(pvttPacmanFromLeft, ctx, 50);
  EXPECT_FALSE(plain.IsTarget(650, 50));
  PVGlobalSettings().TransitionsDrawAlternative = false;
  Frame mirrored(1000, 100);
  mirrored.Draw(pvttPacmanFromRight, ctx, 50);
  EXPECT_TRUE(mirrored.IsTarget(519, 50));
  EXPECT_FALSE(mirrored.IsTarget(479, 50));
  EXPECT_TRUE(mirrored.IsTarget(350, 50));  // a pill
}

// Three rows at 50 % (Share 33): the first row eaten, the middle one running in
// from the right edge, the last one untouched; each frame starts from the source.
TEST(ShapeEffects, PacmanRowsOneAfterAnother) {
  TEffectContext ctx;
  ctx.Clock = FakeClock;
  Frame f(990, 300);  // RowH 101
  f.Draw(pvttPacman3Row, ctx, 90);
  f.Draw(pvttPacman3Row, ctx, 50);
  const int front = 990 - MulDiv(990, 50 - 33, 33);
  EXPECT_TRUE(f.IsTarget(10, 50));
  EXPECT_TRUE(f.IsTarget(front + 60, 151));
  EXPECT_FALSE(f.IsTarget(front - 60, 151));
  EXPECT_FALSE(f.IsTarget(900, 250));  // the third row is back to the source
}

TEST(ShapeEffects, PacmanMouthClock) {
  for (const uint32_t start : {100000u, 0xFFFFFFC0u}) {  // the second wraps during the run
    TEffectContext ctx;
    ctx.Clock = FakeClock;
    const uint32_t times[] = {0, 50, 100, 101, 150, 202, 303, 404};
    const int mouths[] = {0, 0, 0, 1, 1, 2, 3, 0};
    Frame f(40, 20);
    for (size_t i = 0; i < std::size(times); ++i) {
      gNow = start + times[i];
      f.Draw(pvttPacman2SimRow, ctx, 30);
      EXPECT_EQ(ctx.PacmanMouthFrame, mouths[i]) << "at " << times[i] << " ms from " << start;
    }
  }
}

namespace {

const int kRandomCells[] = {pvttRandomPuzzlePieces, pvttRandomBoxesWithWord, pvttRandomBigBoxes,
                            pvttRandomHearts,       pvttRandomStar5s,        pvttRandomStar6s,
                            pvttRandomExplosions,   pvttRandomWord};

}  // namespace

TEST(ShapeEffects, RandomCellsKeepTheirNumbersForTheRun) {
  for (const int effect : kRandomCells) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    TEffectContext ctx;
    ctx.RunSeed = 4242;
    ctx.Rng.RandSeed = 99;
    auto maskAt = [&](int percent) {
      Frame f(160, 120);
      f.Draw(effect, ctx, percent);
      return f.Mask();
    };
    EXPECT_EQ(Count(maskAt(0)), 0u);
    EXPECT_EQ(maskAt(37), maskAt(37));
    EXPECT_EQ(ctx.Rng.RandSeed, 99u) << "the shared generator moved";
    // The letter's counter and the gap between its legs stay open in every cell.
    if (effect != pvttRandomWord) {
      EXPECT_EQ(Count(maskAt(100)), 160u * 120u);
    }
    // What shows at one percent shows at every higher one; the explosions turn with
    // the percent's parity, so they are compared at equal parity.
    const int step = effect == pvttRandomExplosions ? 2 : 1;
    std::vector<bool> before = maskAt(2);
    for (int p = 2 + step; p <= 100; p += step) {
      const std::vector<bool> now = maskAt(p);
      ASSERT_TRUE(Within(before, now)) << "shrinks from " << p - step << " to " << p << " %";
      before = now;
    }
    const std::vector<bool> seeded = maskAt(50);
    ctx.RunSeed = 4243;
    EXPECT_NE(maskAt(50), seeded) << "the seed makes no difference";
  }
}

// Through the engine: the seed comes from the clock when the run starts, so equal
// starts draw equal runs, whatever percents a run draws, and the canvas only gains.
TEST(ShapeEffects, RandomCellRunsRepeatAndOnlyReveal) {
  for (const int effect : kRandomCells) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    const std::vector<std::vector<int>> runs = {{5, 20, 40, 60, 61, 80, 100}, {3, 58, 62, 97, 100}, {70, 100}};
    for (const auto& run : runs) {
      std::vector<QImage> frames[2];
      for (auto& drawn : frames) {
        SetTickSourceForTesting([] { return 777u; });
        TPVTransitionEffects engine(nullptr);
        engine.SetTransition(TPVTransitionType(effect));
        engine.PrepareBitmap(Flat(120, 90, kSource), Flat(120, 90, kTarget));
        QImage frame;
        engine.CreateBitmap(0.f, frame);
        EXPECT_EQ(engine.Context().RunSeed, 777u);
        for (const int p : run) {
          engine.CreateBitmap(float(p), frame);
          drawn.push_back(frame);
        }
        SetTickSourceForTesting({});
      }
      ASSERT_EQ(frames[0].size(), frames[1].size());
      for (size_t i = 0; i < frames[0].size(); ++i) {
        EXPECT_EQ(frames[0][i], frames[1][i]) << run[i] << " %";
        if (i > 0) {
          Frame a(120, 90), b(120, 90);
          a.Image = frames[0][i - 1];
          b.Image = frames[0][i];
          EXPECT_TRUE(Within(a.Mask(), b.Mask())) << run[i] << " %";
        }
      }
      // A run that skips 60 % still ends on the whole target. (The letters keep their
      // holes, and explosions of cells this small leave slivers between their spikes.)
      if (effect != pvttRandomWord && effect != pvttRandomExplosions) {
        EXPECT_EQ(frames[0].back(), Flat(120, 90, kTarget));
      }
    }
  }
}

// Boxes with word: up to 60 % the boxes around the word, at 60 % the whole frame
// but the word; then the boxes inside it.
TEST(ShapeEffects, BoxesAroundTheWordThenInIt) {
  TEffectContext ctx;
  ctx.RunSeed = 1;
  Frame f(400, 300);
  const std::optional<TRegion> word = CreateWordRegion({20, 15, 380, 285}, 60, 0, 0, true, true);
  ASSERT_TRUE(word && !word->IsEmpty());
  TRegion around = CreateRectRgn(0, 0, 400, 300);
  around.CombineWith(*word, RGN_DIFF);
  f.Draw(pvttRandomBoxesWithWord, ctx, 60);
  EXPECT_EQ(f.Mask(), f.MaskOf(around));
  // At 61 % about 3 in 100 boxes of the word show (numbers 0..2 of 0..99).
  Frame g(400, 300);
  g.Draw(pvttRandomBoxesWithWord, ctx, 61);
  const double share = double(Count(g.Mask()) - Count(g.MaskOf(around))) / double(word->Area());
  EXPECT_GT(share, 0.01);
  EXPECT_LT(share, 0.06);
  EXPECT_TRUE(Within(g.MaskOf(around), g.Mask()));
}

// The grid of a 100 x 100 frame: Cell 11, centres 11, 33, 55, 77, 99 on each axis;
// at 20 % each circle has Half = MulDiv(33, 20, 200) = 3.
TEST(ShapeEffects, GridCellsOfAHundredSquareFrame) {
  TEffectContext ctx;
  Frame f(100, 100);
  f.Draw(pvttExpandingCircles, ctx, 20);
  TRegion expected;
  for (const int x : {11, 33, 55, 77, 99})
    for (const int y : {11, 33, 55, 77, 99}) expected.CombineWith(CreateEllipticRgn(x - 3, y - 3, x + 3, y + 3), RGN_OR);
  EXPECT_EQ(f.Mask(), f.MaskOf(expected));
}

// The puzzle and the big boxes of a 400 x 300 frame at 50 %: every cell draws its
// number from the run's seed, columns outer, and shows when it is below the percent.
TEST(ShapeEffects, RandomGridsDrawTheirNumbersColumnByColumn) {
  constexpr uint32_t seed = 31337;
  auto drawn = [](int effect) {
    TEffectContext ctx;
    ctx.RunSeed = seed;
    Frame f(400, 300);
    f.Draw(effect, ctx, 50);
    return f;
  };
  // The puzzle: Cell 38, knob 12, N 2; centres 14, 90, 166, ... on both axes.
  const Frame puzzle = drawn(pvttRandomPuzzlePieces);
  TPVRandom rng{seed};
  TRegion expected;
  std::vector<int> centres;
  for (int c = 0; 76 * c - 24 < 400; ++c)
    for (int k = 0; 76 * k - 24 < 300; ++k) {
      const int x = 76 * c + 14, y = 76 * k + 14;
      if (k == 0) centres.push_back(x);
      if (rng.Random(100) >= 50) continue;
      TRegion piece = PuzzlePieceRegion(38, 12, 2, (c + k) % 2 == 1);
      expected.CombineWith(TRegion::UnionOf(std::vector<TRegion::TCopy>{{&piece, {x, y}}}), RGN_XOR);
    }
  EXPECT_EQ(centres, (std::vector<int>{14, 90, 166, 242, 318, 394}));
  EXPECT_EQ(puzzle.Mask(), puzzle.MaskOf(expected));

  // The big boxes: side 2 * 16 from (0, 0).
  const Frame boxes = drawn(pvttRandomBigBoxes);
  rng.RandSeed = seed;
  expected = TRegion();
  for (int x = 0; x < 400; x += 32)
    for (int y = 0; y < 300; y += 32)
      if (rng.Random(100) < 50) expected.CombineWith(CreateRectRgn(x, y, x + 32, y + 32), RGN_OR);
  EXPECT_EQ(boxes.Mask(), boxes.MaskOf(expected));
}

// Knobs and sockets fit bit for bit: a 3 x 3 block of pieces never overlaps and
// covers its middle piece's square whole, whatever the cell size.
TEST(ShapeEffects, PuzzleKnobsFillTheirNeighboursSockets) {
  for (int cell = 1; cell <= 120; cell += 7) {
    const int k = cell / 3, n = k / 5;
    const TRegion kinds[] = {PuzzlePieceRegion(cell, k, n, false), PuzzlePieceRegion(cell, k, n, true)};
    TRegion block;
    int64_t area = 0;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) {
        TRegion piece = TRegion::UnionOf(std::vector<TRegion::TCopy>{{&kinds[(c + r) % 2], {2 * cell * c, 2 * cell * r}}});
        area += piece.Area();
        block.CombineWith(piece, RGN_OR);
      }
    EXPECT_EQ(block.Area(), area) << "pieces overlap at cell " << cell;
    EXPECT_TRUE(TRegion::Combine(CreateRectRgn(cell, cell, 3 * cell, 3 * cell), block, RGN_DIFF).IsEmpty())
        << "a gap at cell " << cell;
  }
}

// The grids and the random shapes make their shape once and copy it into every
// cell; made cell by cell and united one at a time, the frame is the same.
TEST(ShapeEffects, CellsCopiedAreCellsMadeOneByOne) {
  SettingsGuard guard;
  PVGlobalSettings().WordTransitionParams.Word = QStringLiteral("AB");
  struct Case {
    int effect, shape;
    float scale;  // grids: the scale; random shapes: the spacing
    int divisor;  // 0 for a grid
    bool alternative;
  };
  const Case cases[] = {{pvttExpandingHearts, pvsHeart, 3, 0, false},
                        {pvttExpandingHearts, pvsDoubleHeart, 3, 0, true},
                        {pvttExpandingStar5, pvsStar5, 4, 0, false},
                        {pvttExpandingLightningBolts, pvsLightningRight, 6, 0, true},
                        {pvttExpandingWord, kShapeWord, 6, 0, false},
                        {pvttRandomHearts, pvsHeart, 0.2f, 12, false},
                        {pvttRandomStar6s, pvsStar6, 0.4f, 14, false},
                        {pvttRandomExplosions, pvsExplosion, 0.5f, 18, false},
                        {pvttRandomWord, kShapeWord, 0.4f, 14, false}};
  for (const Case& c : cases) {
    PVGlobalSettings().TransitionsDrawAlternative = c.alternative;
    for (const int percent : {41, 42, 77}) {
      SCOPED_TRACE(testing::Message() << "effect " << c.effect << " at " << percent);
      TEffectContext ctx;
      ctx.RunSeed = 8;
      Frame f(230, 170);
      f.Draw(c.effect, ctx, percent);
      TPVRandom rng;
      rng.RandSeed = 8;
      TRegion expected;
      const int angle = c.effect == pvttRandomExplosions && percent % 2 == 0 ? 180 : c.alternative && c.shape == pvsStar6 ? 90 : 0;
      const int cell = c.divisor ? std::max<int>(1, int(double(170 / c.divisor + 1) * double(c.scale))) : 170 / 10 + 1;
      const int half = c.divisor ? 170 / c.divisor + 1 : MulDiv(int(Round(cell * double(c.scale))), percent, 200);
      for (int x = cell; x - cell < 230; x += 2 * cell)
        for (int y = cell; y - cell < 170; y += 2 * cell) {
          if (c.divisor && rng.Random(100) >= percent) continue;
          const TRect square{x - half, y - half, x + half, y + half};
          const std::optional<TRegion> shape =
              c.shape == kShapeWord ? CreateWordRegion(square, percent, 0, 50, false, c.divisor == 0)
                                    : PVCreateShapeRegion(c.shape, square, pvbDefault, angle, 0);
          if (shape) expected.CombineWith(*shape, RGN_OR);
        }
      EXPECT_EQ(f.Mask(), f.MaskOf(expected));
    }
  }
}

// The single-precision scales: Round(15 * 1.3f) is 19 (the double 1.3 gives 20),
// so the cross of a 15 % wipe in a 100 x 100 frame spans 31 .. 68.
TEST(ShapeEffects, ScalesStaySinglePrecision) {
  TEffectContext ctx;
  Frame f(100, 100);
  TCanvas canvas(f.Image);
  TRect rect{0, 0, 100, 100};
  DrawShapeWipe(ctx, canvas, f.Source, f.Target, rect, 15, pvsCross, false, 1.3f, 0);
  TRect shown{100, 100, 0, 0};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (f.IsTarget(x, y)) shown = {std::min(shown.Left, x), std::min(shown.Top, y), std::max(shown.Right, x + 1),
                                     std::max(shown.Bottom, y + 1)};
  EXPECT_EQ(shown, (TRect{31, 31, 68, 68}));
}

// The inward wipes: at 0 % the circle and the cross cover the frame (the formulas
// leave frame corners outside the stars and the explosion); at 100 %, odd sizes
// included, the shrunk shape is empty and the whole target shows.
TEST(ShapeEffects, InwardWipesStartOnTheSourceAndEndOnTheTarget) {
  const int inward[] = {pvttCircularWipeToCenter, pvttHeartWipeIn,  pvttStar5WipeIn, pvttStar6WipeIn,
                        pvttExplosionWipeIn,      pvttCrossWipeIn,  pvttWordWipeIn};
  for (const QSize size : {QSize(9, 11), QSize(47, 20), QSize(101, 37), QSize(120, 200), QSize(1, 40)}) {
    for (const int effect : inward) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << size.width() << "x" << size.height());
      TEffectContext ctx;
      // (A frame one pixel wide has no centre to shrink toward: CX is 0.)
      if ((effect == pvttCircularWipeToCenter || effect == pvttCrossWipeIn) && size.width() > 1) {
        Frame start(size.width(), size.height());
        start.Draw(effect, ctx, 0);
        EXPECT_EQ(Count(start.Mask()), 0u);
      }
      Frame end(size.width(), size.height());
      end.Draw(effect, ctx, 100);
      EXPECT_EQ(Count(end.Mask()), size_t(size.width()) * size_t(size.height()));
    }
  }
}

// The in-and-out wipes show nothing at 0 %; at 100 % the diamond's edges pass
// through the frame's corners, so the band covers an even frame.
TEST(ShapeEffects, InAndOutBands) {
  const int effects[] = {pvttDiagonalBoxWipe,       pvttHeartWipeInAndOut,     pvttStar5WipeInAndOut,
                         pvttStar6WipeInAndOut,     pvttExplosionWipeInAndOut, pvttWordWipeInAndOut};
  for (const int effect : effects) {
    TEffectContext ctx;
    Frame f(161, 99);
    f.Draw(effect, ctx, 0);
    EXPECT_EQ(Count(f.Mask()), 0u) << effect;
  }
  TEffectContext ctx;
  Frame f(160, 100);
  f.Draw(pvttDiagonalBoxWipe, ctx, 100);
  EXPECT_EQ(Count(f.Mask()), 160u * 100u);
  Frame half(160, 100);
  half.Draw(pvttDiagonalBoxWipe, ctx, 50);
  EXPECT_FALSE(half.IsTarget(80, 50));  // the inner diamond still holds the middle
  EXPECT_TRUE(half.IsTarget(80, 10));   // the band crosses the middle column
  EXPECT_FALSE(half.IsTarget(0, 0));    // the outer one has not reached the corners
}
