// The engine's soft wipes, page flips and cube rotations (186-189, 215-222,
// 237-240), and the canvas's perspective drawing they stand on.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Arith.h"
#include "imaging/Canvas.h"
#include "imaging/Region.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"
#include "tests/support/Pictures.h"

using namespace lnv;
using lnvtest::Coordinates;
using lnvtest::Flat;
using lnvtest::Noise;
using lnvtest::Raw;
using lnvtest::SamePixels;

namespace {

const std::vector<int> kFamily = {186, 187, 188, 189, 215, 216, 217, 218, 219, 220, 221, 222, 237, 238, 239, 240};

// The largest difference of one colour channel between two pictures of one size.
int MaxChannelDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 24; c += 8)
        most = std::max(most, std::abs(int((Raw(a, x, y) >> c) & 255) - int((Raw(b, x, y) >> c) & 255)));
  return most;
}

QImage Mirrored(const QImage& img, bool horizontal) { return img.mirrored(horizontal, !horizontal); }

// The percentage CreateBitmap turns back into exactly this step.
float Percent(int step) { return float(step * 25) / 256.f; }

struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

// An engine on demand for one effect over two pictures.
struct EffectRun {
  TPVTransitionEffects engine{nullptr};
  QImage frame;
  EffectRun(int effect, const QImage& source, const QImage& target, QColor background = QColor(0, 0, 0)) {
    engine.SetTransition(TPVTransitionType(effect));
    engine.SetBackground(background);
    engine.PrepareBitmap(source, target);
  }
  const QImage& At(int step) {
    engine.CreateBitmap(Percent(step), frame);
    return frame;
  }
};

// (p * f + c * (1024 - f)) >> 10 on each colour byte.
QRgb Shaded(QRgb p, int f, QRgb c) {
  auto one = [&](int pc, int cc) { return (pc * f + cc * (1024 - f)) >> 10; };
  return qRgb(one(qRed(p), qRed(c)), one(qGreen(p), qGreen(c)), one(qBlue(p), qBlue(c)));
}

// ---- first and last frames --------------------------------------------------------

TEST(CubeFlipEffects, StartOnTheSourceAndEndOnTheTarget) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const QSize size : {QSize(64, 48), QSize(48, 64), QSize(47, 31), QSize(31, 47)}) {
      const QImage source = Noise(size.width(), size.height(), 1), target = Noise(size.width(), size.height(), 2);
      for (const int effect : kFamily) {
        SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << size.width() << "x" << size.height()
                                        << ", alternative " << alternative);
        EffectRun run(effect, source, target);
        EXPECT_TRUE(SamePixels(run.At(0), source));
        const QImage& last = run.At(1024);
        const bool oddWidth = size.width() % 2 == 1;
        if (effect == 186 || effect == 187) {
          // The last fold line lies on column 0; the flat flip draws it only
          // when it shades.
          QImage expected = target;
          if (effect == 187 || !alternative)
            for (int y = 0; y < size.height(); ++y) expected.setPixel(0, y, qRgb(0, 0, 0));
          EXPECT_TRUE(SamePixels(last, expected));
        } else if ((effect == 188 || effect == 189) && oddWidth) {
          // The turned page ends hw columns wide: the right half, one column
          // wider, is squeezed into it.
          const int hw = size.width() / 2;
          EXPECT_TRUE(SamePixels(last.copy(0, 0, hw, size.height()), target.copy(0, 0, hw, size.height())));
        } else {
          EXPECT_TRUE(SamePixels(last, target));
        }
      }
    }
  }
}

// Every effect at a wide odd frame half way, and at frames too narrow for a soft
// edge, under the sanitizers; the soft wipes then cut hard and stay exact.
TEST(CubeFlipEffects, OddAndNarrowFramesDrawSafely) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const QSize size : {QSize(801, 37), QSize(5, 5), QSize(5, 9), QSize(9, 5), QSize(2, 1), QSize(1, 2)}) {
      const QImage source = Noise(size.width(), size.height(), 3), target = Noise(size.width(), size.height(), 4);
      for (const int effect : kFamily) {
        EffectRun run(effect, source, target);
        for (const int step : {0, 256, 511, 512, 513, 1000, 1024, 512}) run.At(step);
        ASSERT_EQ(run.frame.size(), size) << effect;
      }
    }
  }
  // 5 wide: the front of 219 at step 512 is MulDiv(5, 512, 1024) = 3.
  const QImage source = Flat(5, 5, qRgb(10, 20, 30)), target = Flat(5, 5, qRgb(200, 100, 50));
  EffectRun run(219, source, target);
  const QImage& frame = run.At(512);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(Raw(frame, x, 2), (x < 3 ? target : source).pixel(0, 0)) << x;
}

// The soft wipes, the cubes and the perspective page flips rebuild every pixel:
// a frame does not depend on the frames drawn before it.
TEST(CubeFlipEffects, WholeFrameEffectsKeepNothingFromTheFrameBefore) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const QSize size : {QSize(64, 48), QSize(37, 61), QSize(3, 2), QSize(2, 7)}) {
      const QImage source = Noise(size.width(), size.height(), 10), target = Noise(size.width(), size.height(), 11);
      for (const int effect : kFamily) {
        if (effect == 186 || effect == 188) continue;  // the flat flips paint over the frame before
        EffectRun run(effect, source, target, QColor(250, 0, 250));
        for (const int step : {700, 100, 1024, 512, 3, 333}) {
          const QImage after = run.At(step).copy();
          EffectRun fresh(effect, source, target, QColor(250, 0, 250));
          ASSERT_TRUE(SamePixels(after, fresh.At(step)))
              << effect << " at step " << step << ", " << size.width() << "x" << size.height();
        }
      }
    }
  }
}

// ---- soft wipes ----------------------------------------------------------------------

// The soft wipe bytes as a division a pixel, as the weights are defined.
QImage SoftWipeReference(const QImage& source, const QImage& target, int step, bool horizontal, bool forward,
                         bool alternative) {
  const int w = source.width(), h = source.height(), along = horizontal ? w : h;
  const int edge = alternative ? along / 4 : along / 8;
  const int front = MulDiv(edge + along, forward ? step : 1024 - step, 1024);
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int pos = horizontal ? x : y;
      int weight = 0;
      if (pos <= front) weight = edge > 0 ? std::min(1024, MulDiv(1024, front - pos, edge)) : (pos < front ? 1024 : 0);
      const uint32_t a = Raw(forward ? source : target, x, y), b = Raw(forward ? target : source, x, y);
      uint32_t v = 0;
      for (int c = 0; c < 32; c += 8)
        v |= ((((a >> c) & 255) * uint32_t(1024 - weight) + ((b >> c) & 255) * uint32_t(weight)) >> 10) << c;
      std::memcpy(out.scanLine(y) + x * 4, &v, 4);
    }
  return out;
}

TEST(SoftWipes, MatchTheWeightOfEveryColumnOrRow) {
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const QSize size : {QSize(97, 61), QSize(7, 7), QSize(3, 40)}) {
      const QImage source = Noise(size.width(), size.height(), 5), target = Noise(size.width(), size.height(), 6);
      for (const int effect : {219, 220, 221, 222}) {
        EffectRun run(effect, source, target);
        for (const int step : {0, 1, 100, 300, 512, 777, 1000, 1023, 1024}) {
          const QImage expected =
              SoftWipeReference(source, target, step, effect <= 220, effect == 219 || effect == 221, alternative);
          EXPECT_TRUE(SamePixels(run.At(step), expected))
              << effect << " at step " << step << ", " << size.width() << "x" << size.height();
        }
      }
    }
  }
}

TEST(SoftWipes, TargetNeverRecedesAndBytesStayBetweenThePictures) {
  const QImage dark = Flat(120, 90, qRgb(0, 0, 0)), light = Flat(120, 90, qRgb(255, 255, 255));
  const QImage source = Noise(120, 90, 7), target = Noise(120, 90, 8);
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const int effect : {219, 220, 221, 222}) {
      const bool horizontal = effect <= 220;
      EffectRun ramp(effect, dark, light), mixed(effect, source, target);
      std::vector<int> last(120, -1);
      for (int step = 0; step <= 1024; step += 8) {
        const QImage& frame = ramp.At(step);
        for (int i = 0; i < (horizontal ? 120 : 90); ++i) {
          const int value = qRed(frame.pixel(horizontal ? i : 0, horizontal ? 0 : i));
          ASSERT_GE(value, last[size_t(i)]) << effect << " position " << i << " at step " << step;
          last[size_t(i)] = value;
        }
        const QImage& blend = mixed.At(step);
        for (int y = 0; y < 90; y += 7)
          for (int x = 0; x < 120; ++x)
            for (int c = 0; c < 24; c += 8) {
              const int v = (Raw(blend, x, y) >> c) & 255, s = (Raw(source, x, y) >> c) & 255,
                        t = (Raw(target, x, y) >> c) & 255;
              ASSERT_TRUE(v >= std::min(s, t) && v <= std::max(s, t)) << effect << " at step " << step;
            }
      }
    }
  }
}

// ---- mirror pairs --------------------------------------------------------------------

// Each pair on mirrored pictures draws the mirror of its partner: the flat cubes
// exactly, the perspective ones up to a tie of the nearest-pixel sampling (one
// level on the gradient pictures).
TEST(CubeFlipEffects, MirrorPairs) {
  struct Pair {
    int first, second;
    bool horizontal;
    int tolerance;
  };
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Pair p : {Pair{215, 216, true, 0}, Pair{217, 218, false, 0}, Pair{237, 238, true, 1},
                         Pair{239, 240, false, 1}}) {
      for (const QSize size : {QSize(120, 90), QSize(91, 117), QSize(37, 23)}) {
        const QImage source = Coordinates(size.width(), size.height(), 60),
                     target = Coordinates(size.width(), size.height(), 180);
        EffectRun a(p.first, source, target, QColor(30, 90, 200));
        EffectRun b(p.second, Mirrored(source, p.horizontal), Mirrored(target, p.horizontal), QColor(30, 90, 200));
        for (int step = 0; step <= 1024; step += 32) {
          const QImage expected = Mirrored(a.At(step), p.horizontal);
          const int difference = MaxChannelDifference(b.At(step), expected);
          ASSERT_LE(difference, p.tolerance) << p.first << "/" << p.second << " at step " << step << ", "
                                             << size.width() << "x" << size.height() << ", alternative "
                                             << alternative;
        }
      }
    }
  }
}

// ---- shading -------------------------------------------------------------------------

TEST(CubeFlipEffects, FacesShadeTowardsTheBackground) {
  const QRgb s = qRgb(40, 80, 120), t = qRgb(220, 160, 20), white = qRgb(255, 255, 255);
  const QImage source = Flat(100, 60, s), target = Flat(100, 60, t);
  // 215 at step 600: the target's face [0, 59) at s + 257 = 857, the source's at
  // 1024 - 600 + 257 = 681; towards white a byte never passes 255.
  EffectRun cube(215, source, target, QColor(white));
  const QImage& frame = cube.At(600);
  const int x = MulDiv(100, 600, 1024);
  EXPECT_EQ(x, 59);
  EXPECT_EQ(frame.pixel(0, 30), Shaded(t, 857, white));
  EXPECT_EQ(frame.pixel(x - 1, 30), Shaded(t, 857, white));
  EXPECT_EQ(frame.pixel(x, 30), Shaded(s, 681, white));
  EXPECT_EQ(frame.pixel(99, 59), Shaded(s, 681, white));
  // 218 from the bottom puts the source first: rows above the split at 681.
  EffectRun up(218, source, target, QColor(white));
  const int y = 60 - MulDiv(MulDiv(100, 600, 1024), 60, 100);
  EXPECT_EQ(up.At(600).pixel(50, y - 1), Shaded(s, 681, white));
  EXPECT_EQ(up.At(600).pixel(50, y), Shaded(t, 857, white));

  // 186 at step 256: the page [50, 75) of the source, a black fold line at 75, the
  // target beyond it shaded at 256 + 512.
  const QRgb grey = qRgb(100, 100, 100);
  EffectRun flip(186, source, target, QColor(grey));
  flip.At(0);
  const QImage& page = flip.At(256);
  EXPECT_EQ(page.pixel(49, 10), s);
  EXPECT_EQ(page.pixel(50, 10), s);
  EXPECT_EQ(page.pixel(74, 10), s);
  EXPECT_EQ(page.pixel(75, 10), qRgb(0, 0, 0));
  EXPECT_EQ(page.pixel(76, 10), Shaded(t, 768, grey));

  // 187 at step 512: the page stands upright on the spine, whose fold line is
  // then covered with the background at 128 / 255.
  EffectRun flip3d(187, source, target, QColor(grey));
  flip3d.At(0);
  EXPECT_EQ(flip3d.At(512).pixel(50, 30), qRgb(50, 50, 50));
}

// ---- the canvas's perspective drawing -------------------------------------------------

// The per-column and per-row drawing of quadrilaterals with two upright (or level)
// edges against the general projective sampler, which a clipping region over the
// whole picture selects: the same pixels, each within a tie of the same source pixel.
// The pictures are reduced mildly (neighbouring pixels come from a few columns apart)
// and strongly (from far apart), since the row drawing picks the two cases apart.
TEST(PerspectiveCanvas, TrapezoidsMatchTheProjectiveMap) {
  const TPoint quads[][4] = {
      {{0, 0}, {160, 0}, {160, 120}, {0, 120}},      // the identity
      {{0, 20}, {70, 0}, {70, 120}, {0, 100}},       // a cube face
      {{70, 0}, {160, 25}, {160, 95}, {70, 120}},    // the other face
      {{-30, 10}, {190, -40}, {190, 170}, {-30, 90}},  // beyond the frame
      {{20, 7}, {140, 7}, {160, 113}, {3, 113}},     // level edges
      {{40, 0}, {120, 0}, {160, 50}, {0, 50}},
      {{40, -9}, {120, -9}, {170, 50}, {-10, 50}},   // level, past the frame
      {{13, 3}, {17, 9}, {17, 100}, {13, 60}},       // narrow
  };
  const TRegion whole = TRegion::FromRect({0, 0, 160, 120});
  for (const QImage& source : {Coordinates(200, 150, 77), Coordinates(250, 150, 77)})
    for (const auto& quad : quads) {
      QImage fast = Flat(160, 120, qRgb(1, 2, 3)), general = fast;
      TCanvas(fast).PerspectiveTransform(source, quad);
      TCanvas canvas(general);
      canvas.SelectClipRgn(whole);
      canvas.PerspectiveTransform(source, quad);
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
          const QRgb a = fast.pixel(x, y), b = general.pixel(x, y);
          ASSERT_EQ(qBlue(a), qBlue(b)) << "coverage differs at (" << x << ", " << y << ") of quad at " << quad[0].X;
          ASSERT_LE(std::abs(qRed(a) - qRed(b)), 1) << x << ", " << y << " from " << source.width();
          ASSERT_LE(std::abs(qGreen(a) - qGreen(b)), 1) << x << ", " << y << " from " << source.width();
        }
    }
  // The identity copies exactly; a quadrilateral without width draws nothing.
  const QImage source = Coordinates(200, 150, 77);
  QImage frame = Flat(200, 150, qRgb(1, 2, 3));
  const TPoint identity[4] = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
  TCanvas(frame).PerspectiveTransform(source, identity);
  EXPECT_TRUE(SamePixels(frame, source));
  const QImage before = frame.copy();
  const TPoint flat[4] = {{50, 0}, {50, 10}, {60, 150}, {40, 150}};
  TCanvas(frame).PerspectiveTransform(Noise(20, 20, 9), flat);
  EXPECT_TRUE(SamePixels(frame, before));
}

}  // namespace
