// Blinds, sweeps, rotations, wide bars, and the arrow, bow-tie, cross, zigzag and
// diamond wipes: what holds for this family beyond the robustness table of every
// effect.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/Canvas.h"
#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/RegionWipes.h"
#include "transitions/TransitionEffects.h"

using namespace lnv;

namespace {

// The source's pixels are red 100, the target's red 200; black is 0.
constexpr int kSource = 100, kTarget = 200;

QImage Flat(int w, int h, int tag) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(tag, 40, 90));
  return img;
}

int Tag(const QImage& img, int x, int y) { return qRed(img.pixel(x, y)); }

struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

// A routine driven straight through the table, frame after frame, on a canvas that
// starts as the source, the way the engine drives it.
class RoutineRun {
 public:
  RoutineRun(int effect, int w, int h)
      : fEffect(effect), fSource(Flat(w, h, kSource)), fTarget(Flat(w, h, kTarget)), fFrame(fSource.copy()),
        fCanvas(fFrame) {}

  const QImage& Draw(int percent) {
    TRect rect{0, 0, fFrame.width(), fFrame.height()};
    // A step that the dispatcher turns back into exactly this percent.
    DrawTransitionEffect(fCtx, fEffect, fCanvas, fSource, fTarget, rect, Round32(percent * 10.24));
    return fFrame;
  }
  TEffectContext& Context() { return fCtx; }
  const QImage& Frame() const { return fFrame; }

 private:
  int fEffect;
  QImage fSource, fTarget, fFrame;
  TCanvas fCanvas;
  TEffectContext fCtx;
};

bool AllTagged(const QImage& img, int tag) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (Tag(img, x, y) != tag) return false;
  return true;
}

const std::vector<int>& FamilyEffects() {
  static const std::vector<int> effects = [] {
    std::vector<int> e = {113, 116, 184, 190, 191, 235, 236, 247, 248, 249};
    for (int n = 139; n <= 146; ++n) e.push_back(n);
    for (int n = 159; n <= 182; ++n) e.push_back(n);
    return e;
  }();
  return effects;
}

}  // namespace

// The sweeps close, the blinds, bars and polygons cover: one frame at 100 % drawn
// on the source is the whole target, at odd sizes and at full HD too. With an odd
// side, the shapes laid out about (W div 2, H div 2) fall short of the last row or
// column (the upright rectangles, the star's and the diamonds' corners, the cross's
// diagonal seams) by no more than a seam, which the engine's closing copy of the
// target fills; the turning triangle never reaches the corners at all.
TEST(SweepEffects, OneFrameAtFullProgressShowsTheWholeTarget) {
  const std::set<int> oddSizeSeams = {143, 144, 145, 146, 169, 170, 178, 181, 182};
  struct Size {
    int w, h;
  };
  auto notTarget = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += Tag(img, x, y) != kTarget;
    return n;
  };
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : {Size{200, 120}, Size{201, 121}, Size{121, 201}, Size{7, 3}, Size{19, 59}, Size{1920, 1080}}) {
      const bool odd = sz.w % 2 || sz.h % 2;
      for (const int effect : FamilyEffects()) {
        if (effect == 184) continue;
        RoutineRun run(effect, sz.w, sz.h);
        const int left = notTarget(run.Draw(100));
        if (odd && oddSizeSeams.count(effect)) {
          EXPECT_LE(left, sz.w + sz.h) << "effect " << effect << " at " << sz.w << "x" << sz.h;
        } else {
          EXPECT_EQ(left, 0) << "effect " << effect << " at " << sz.w << "x" << sz.h << ", alternative "
                             << alternative;
        }
      }
    }
  }
}

namespace {

// Rows (horizontal bars) or columns (vertical bars) of bar k, within the frame.
std::pair<int, int> BarExtent(int k, int n, int across) {
  const int t = across / n + 1;
  return {std::min(k * t, across), std::min((k + 1) * t, across)};
}

// The tags of bar k: all the target's, all the source's, or mixed (0).
int BarTag(const QImage& frame, int k, int n, bool horizontal) {
  const auto [lo, hi] = BarExtent(k, n, horizontal ? frame.height() : frame.width());
  std::set<int> tags;
  for (int a = lo; a < hi; ++a)
    for (int b = 0; b < (horizontal ? frame.width() : frame.height()); ++b)
      tags.insert(horizontal ? Tag(frame, b, a) : Tag(frame, a, b));
  return tags.size() == 1 ? *tags.begin() : 0;
}

bool IsPermutation(const TEffectContext& ctx, int n) {
  std::vector<int> order(ctx.RandomOrder.begin(), ctx.RandomOrder.begin() + n);
  std::sort(order.begin(), order.end());
  for (int i = 0; i < n; ++i)
    if (order[size_t(i)] != i) return false;
  return true;
}

}  // namespace

TEST(SweepEffects, WideBarsDrawOneOrderPerRun) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    const int n = alternative ? 6 : 12;
    for (const int effect : {165, 166, 167, 168}) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << ", alternative " << alternative);
      const QImage source = Flat(90, 70, kSource), target = Flat(90, 70, kTarget);
      TPVTransitionEffects engine(nullptr);
      engine.SetTransition(TPVTransitionType(effect));
      QImage frame;
      for (int run = 0; run < 2; ++run) {
        engine.PrepareBitmap(source, target);
        engine.Context().RandomOrder.fill(0);
        engine.CreateBitmap(1.f, frame);
        ASSERT_TRUE(IsPermutation(engine.Context(), n));
        const auto order = engine.Context().RandomOrder;
        // Drawing the order again would re-seed the generator from the clock.
        engine.Context().Rng.RandSeed = 4242;
        for (int p = 2; p <= 100; ++p) engine.CreateBitmap(float(p), frame);
        EXPECT_EQ(engine.Context().RandomOrder, order);
        EXPECT_EQ(engine.Context().Rng.RandSeed, 4242u);
      }
    }
  }
}

// Bar i of the order grows over its own slice of the percent: the bars before it
// are complete and stay so, those after it have not started. A second engine that
// starts run after run meanwhile changes none of that.
TEST(SweepEffects, WideBarsGrowInTheirOrderUndisturbedByASecondEngine) {
  constexpr int n = 12, share = 100 / n;
  for (const int effect : {165, 166, 167, 168}) {
    const bool horizontal = effect <= 166;
    for (const auto& [w, h] : {std::pair{200, 120}, std::pair{120, 200}, std::pair{30, 7}}) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << w << "x" << h);
      const QImage source = Flat(w, h, kSource), target = Flat(w, h, kTarget);
      TPVTransitionEffects engine(nullptr), other(nullptr);
      engine.SetTransition(TPVTransitionType(effect));
      other.SetTransition(TPVTransitionType(effect));
      engine.PrepareBitmap(source, target);
      QImage frame, otherFrame;
      std::array<int, 30> order{};
      for (int p = 1; p <= 100; ++p) {
        other.PrepareBitmap(source, target);
        other.CreateBitmap(float(p), otherFrame);
        engine.CreateBitmap(float(p), frame);
        if (p == 1) order = engine.Context().RandomOrder;
        ASSERT_EQ(engine.Context().RandomOrder, order) << "at " << p << " %";
        for (int i = 0; i < n; ++i) {
          const int k = order[size_t(i)];
          if (BarExtent(k, n, horizontal ? h : w).first >= (horizontal ? h : w)) continue;
          if (share * (i + 1) < p) {
            ASSERT_EQ(BarTag(frame, k, n, horizontal), kTarget) << "bar " << i << " of the order at " << p << " %";
          } else if (share * i >= p) {
            ASSERT_EQ(BarTag(frame, k, n, horizontal), kSource) << "bar " << i << " of the order at " << p << " %";
          }
        }
      }
    }
  }
}

namespace {

enum class Symmetry { Mirror, Transpose };

// The other effect's pixel that corresponds to (x, y) of a w x h frame.
QPoint Counterpart(Symmetry s, int w, int x, int y) { return s == Symmetry::Mirror ? QPoint(w - 1 - x, y) : QPoint(y, x); }

// True when a pixel of the other tag touches (x, y): the edge of a shape, where the
// rasterising rule (a centre on an edge goes right and down) need not be symmetric.
bool OnEdge(const QImage& img, int x, int y) {
  const int tag = Tag(img, x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < img.width() && ny < img.height() && Tag(img, nx, ny) != tag) return true;
    }
  return false;
}

}  // namespace

// Mirrored and transposed pairs draw mirrored and transposed frames, frame by frame.
// Rectangle effects match exactly; polygon effects may differ on edge pixels only.
TEST(SweepEffects, PairsAreMirroredOrTransposed) {
  struct Pair {
    int a, b;
    Symmetry symmetry;
    bool exact;
  };
  const Pair pairs[] = {{139, 140, Symmetry::Mirror, false},    {143, 144, Symmetry::Mirror, false},
                        {159, 160, Symmetry::Transpose, true},  {161, 162, Symmetry::Mirror, true},
                        {165, 166, Symmetry::Mirror, true},     {171, 172, Symmetry::Mirror, false},
                        {179, 180, Symmetry::Transpose, false}, {190, 191, Symmetry::Transpose, false}};
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Pair& pair : pairs) {
      for (const auto& [w, h] : {std::pair{200, 120}, std::pair{120, 200}, std::pair{64, 64}}) {
        SCOPED_TRACE(testing::Message() << pair.a << "/" << pair.b << " at " << w << "x" << h << ", alternative "
                                        << alternative);
        const bool transpose = pair.symmetry == Symmetry::Transpose;
        RoutineRun runA(pair.a, w, h), runB(pair.b, transpose ? h : w, transpose ? w : h);
        // The wide bars in the same order on both sides.
        for (RoutineRun* run : {&runA, &runB}) {
          run->Context().RunSetupDone = true;
          run->Context().RandomOrder = {3, 7, 0, 11, 5, 1, 9, 2, 10, 4, 8, 6};
        }
        for (int p = 0; p <= 100; p += 3) {
          const QImage& fa = runA.Draw(p);
          const QImage& fb = runB.Draw(p);
          int differing = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const QPoint q = Counterpart(pair.symmetry, w, x, y);
              if (Tag(fa, x, y) == Tag(fb, q.x(), q.y())) continue;
              ++differing;
              ASSERT_FALSE(pair.exact) << "(" << x << ", " << y << ") at " << p << " %";
              ASSERT_TRUE(OnEdge(fa, x, y) || OnEdge(fb, q.x(), q.y()))
                  << "(" << x << ", " << y << ") away from any edge at " << p << " %";
            }
          EXPECT_LE(differing, w + h) << "at " << p << " %";
        }
      }
    }
  }
}

// Sizes whose tenth rounds down a lot used to leave the band short of the far edge:
// the opening zigzag never revealed a strip there, the closing one showed the
// target there from its first frame. Under ten pixels the step was 0 and nothing
// was drawn.
TEST(SweepEffects, ZigzagBandsReachTheFarEdge) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const int length : {19, 59, 89, 7}) {
      for (const bool vertical : {false, true}) {
        SCOPED_TRACE(testing::Message() << "length " << length << (vertical ? ", vertical" : ", horizontal")
                                        << ", alternative " << alternative);
        const int w = vertical ? 40 : length, h = vertical ? length : 40;
        // Pixels along the centre line, from the start edge to the far one.
        auto centreLine = [&](const QImage& frame) {
          std::set<int> tags;
          for (int i = 0; i < length; ++i) tags.insert(vertical ? Tag(frame, w / 2, i) : Tag(frame, i, h / 2));
          return tags;
        };
        RoutineRun opening(vertical ? 180 : 179, w, h);
        for (int p = 1; p < 99; ++p) opening.Draw(p);
        EXPECT_EQ(centreLine(opening.Draw(99)), std::set<int>{kTarget});
        RoutineRun closing(vertical ? 191 : 190, w, h);
        EXPECT_EQ(centreLine(closing.Draw(1)), std::set<int>{kSource});
      }
    }
  }
}

// The grid of expanding diamonds is laid out from one rasterised diamond; it must
// be exactly the union of the diamonds joined one by one.
TEST(SweepEffects, ExpandingDiamondsAreTheUnionOfTheirDiamonds) {
  for (const auto& [w, h] : {std::pair{200, 120}, std::pair{47, 20}, std::pair{9, 11}, std::pair{120, 201}}) {
    for (const int p : {1, 13, 26, 50, 51, 73, 99, 100}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << p << " %");
      const int c = std::min(w, h) / 10 + 1, a = MulDiv(c, p, 50);
      TRegion joined;
      for (int x = c; x - c < w; x += 2 * c)
        for (int y = c; y - c < h; y += 2 * c)
          joined.CombineWith(PolygonRegion({x - a, y, x, y - a, x + a, y, x, y + a}), RGN_OR);
      RoutineRun run(116, w, h);
      const QImage& frame = run.Draw(p);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(Tag(frame, x, y), joined.Contains(x, y) ? kTarget : kSource) << "(" << x << ", " << y << ")";
    }
  }
}

// The word sweeps: black with the word showing the target in the first half, all
// black at 50 %, the target sweeping in over black with the word in the second half.
TEST(SweepEffects, WordSweepsPassThroughBlackWithTheWord) {
  constexpr int w = 200, h = 120;
  // Target pixels in the left part of the word's box from the row top down, away
  // from the thin pies that start on the vertical axis.
  auto wordPixels = [](const QImage& frame, int top) {
    int n = 0;
    for (int y = top; y < h * 85 / 100; ++y)
      for (int x = w * 15 / 100; x < w * 40 / 100; ++x) n += Tag(frame, x, y) == kTarget;
    return n;
  };
  for (const int effect : {247, 248, 249}) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    RoutineRun run(effect, w, h);
    const QImage& first = run.Draw(40);
    EXPECT_GT(wordPixels(first, 0), 0) << "the word shows through the black";
    EXPECT_EQ(Tag(first, w / 2 + 2, 2), 0) << "the black has swept past the top right";
    EXPECT_TRUE(AllTagged(run.Draw(50), 0)) << "50 % is black";
    const QImage& second = run.Draw(51);
    EXPECT_GT(wordPixels(second, h / 2 + 4), 0) << "the word shows the target from 51 %";
    EXPECT_EQ(Tag(second, 2, h - 3), 0);
  }
}

// A word without ink gives no region: the sweep goes on without it.
TEST(SweepEffects, WordSweepWithAnInklessWordDrawsThePiesOnly) {
  const TPVWordTransitionParams saved = PVGlobalSettings().WordTransitionParams;
  PVGlobalSettings().WordTransitionParams.Word = QStringLiteral(" ");
  RoutineRun run(247, 200, 120);
  EXPECT_TRUE(AllTagged(run.Draw(50), 0));
  const QImage& frame = run.Draw(75);  // the blade has swept the right half
  EXPECT_EQ(Tag(frame, 150, 60), kTarget);
  EXPECT_EQ(Tag(frame, 50, 60), 0);
  EXPECT_TRUE(AllTagged(run.Draw(100), kTarget));
  PVGlobalSettings().WordTransitionParams = saved;
}
