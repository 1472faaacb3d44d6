// The engine's own pixel-buffer effects 1..30, drawn through the engine's two modes.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Arith.h"
#include "imaging/PVView.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"
#include "tests/support/Pictures.h"

namespace lnv {
struct TPVTransitionEffectsProbe {
  static const TBitmap& Frame(const TPVTransitionEffects& e) { return e.fCurrentView; }
};
}  // namespace lnv

using namespace lnv;
using Probe = TPVTransitionEffectsProbe;

namespace {

using lnvtest::Flat;
using lnvtest::Noise;
using lnvtest::Raw;
using lnvtest::SamePixels;

constexpr uint32_t Opaque(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Every pixel tells which picture it comes from and where: red 100 for the source,
// 200 for the target, green the row, blue the column.
QImage Coded(int w, int h, int which) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(which ? 200 : 100, y, x));
  return img;
}
uint32_t CodedPixel(int which, int x, int y) { return Opaque(which ? 200 : 100, y, x); }

// The percentage CreateBitmap turns back into exactly this step.
float Percent(int step) { return float(step * 25) / 256.f; }


// The first pixel where Frame differs from what Expected says, as text; empty when none.
std::string Mismatch(const QImage& frame, const std::function<uint32_t(int, int)>& expected) {
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (Raw(frame, x, y) != expected(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is %08x, expected %08x", x, y, Raw(frame, x, y), expected(x, y));
        return text;
      }
  return {};
}

// An engine in the frame-on-demand mode with the two pictures prepared.
struct Demand {
  TPVTransitionEffects e{nullptr};
  QImage frame;
  Demand(int effect, const QImage& source, const QImage& target, uint32_t seed = 1) {
    e.SetTransition(TPVTransitionType(effect));
    e.SetBackground(QColor(30, 60, 90));
    e.PrepareBitmap(source, target);
    e.Context().Rng.RandSeed = seed;
  }
  const QImage& At(int step) {
    e.CreateBitmap(Percent(step), frame);
    return frame;
  }
};

// Flips the engine-wide alternative drawing for one test.
struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

const QColor kBackground(30, 60, 90);
const uint32_t kBackgroundPixel = Opaque(30, 60, 90);
const uint32_t kRed = Opaque(255, 0, 0);

struct Size {
  int w, h;
};
const Size kSizes[] = {{1, 2}, {2, 1}, {5, 3}, {13, 7}, {64, 48}};

TEST(PixelEffects, FirstAndLastFramesOfEveryEffect) {
  for (const Size sz : kSizes) {
    const QImage source = Coded(sz.w, sz.h, 0), target = Coded(sz.w, sz.h, 1);
    for (int effect = 1; effect <= 30; ++effect) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << sz.w << "x" << sz.h);
      Demand d(effect, source, target);
      const QImage first = d.At(0);
      if (effect == pvttFadeIn) {
        EXPECT_EQ(Mismatch(first, [](int, int) { return kBackgroundPixel; }), "");
      } else if (effect == pvttLeftRight2 || effect == pvttUpDown2) {
        // The edge is drawn where the wipe starts: the left column or the top row.
        const bool columns = effect == pvttLeftRight2;
        EXPECT_EQ(Mismatch(first, [&](int x, int y) { return (columns ? x : y) == 0 ? kRed : CodedPixel(0, x, y); }),
                  "");
      } else {
        EXPECT_TRUE(SamePixels(first, source));
      }
      EXPECT_TRUE(SamePixels(Probe::Frame(d.e), first)) << "the engine's frame and the copy differ";
      for (int step : {256, 512, 768}) d.At(step);
      const QImage& last = d.At(1024);
      switch (effect) {
        case pvttFadeOut: EXPECT_EQ(Mismatch(last, [](int, int) { return kBackgroundPixel; }), ""); break;
        case pvttRightLeft2:  // the edge stays along the left column
          EXPECT_EQ(Mismatch(last, [&](int x, int y) { return x == 0 ? kRed : CodedPixel(1, x, y); }), "");
          break;
        case pvttDownUp2:  // and along the top row
          EXPECT_EQ(Mismatch(last, [&](int x, int y) { return y == 0 ? kRed : CodedPixel(1, x, y); }), "");
          break;
        case pvttRandomPoints:
        case pvttRandomBoxes: {
          // Mostly covered; the engine's final copy of the target does the rest.
          int covered = 0;
          for (int y = 0; y < sz.h; ++y)
            for (int x = 0; x < sz.w; ++x) {
              const uint32_t p = Raw(last, x, y);
              EXPECT_TRUE(p == CodedPixel(0, x, y) || p == CodedPixel(1, x, y)) << x << "," << y;
              covered += p == CodedPixel(1, x, y);
            }
          if (sz.w * sz.h >= 64 * 48) {
            EXPECT_GT(covered, sz.w * sz.h * 95 / 100);
          }
          break;
        }
        default: EXPECT_TRUE(SamePixels(last, target));
      }
    }
  }
}

// Each byte of the blends: (a * (1024 - w) + b * w) >> 10, for widths that leave
// every remainder of the vector loops, through the engine's frame and the copy.
TEST(PixelEffects, BlendsWeighEachByteAndTruncate) {
  const std::vector<int> steps = {1, 3, 300, 511, 512, 513, 1000, 1023};
  for (int w : {1, 3, 4, 7, 8, 9, 15, 16, 17, 33}) {
    const QImage source = Noise(w, 3, 11), target = Noise(w, 3, 12);
    for (int effect : {1, 2, 3, 4}) {
      Demand d(effect, source, target);
      for (int s : steps) {
        SCOPED_TRACE(testing::Message() << "effect " << effect << " width " << w << " step " << s);
        const QImage& frame = d.At(s);
        EXPECT_TRUE(SamePixels(Probe::Frame(d.e), frame));
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < w; ++x) {
            const uint32_t src = Raw(source, x, y), tgt = Raw(target, x, y), out = Raw(frame, x, y);
            for (int c = 0; c < 4; ++c) {
              const uint32_t a = src >> (8 * c) & 255, b = tgt >> (8 * c) & 255, bg = kBackgroundPixel >> (8 * c) & 255;
              uint32_t want = 0, lo = 0, hi = 0;
              switch (effect) {
                case 1: want = (a * (1024 - s) + b * s) >> 10, lo = a, hi = b; break;
                case 2: want = (a * (1024 - s) + bg * s) >> 10, lo = a, hi = bg; break;
                case 3: want = (b * s + bg * (1024 - s)) >> 10, lo = b, hi = bg; break;
                case 4: {
                  const uint32_t u = s < 512 ? 2 * s : 2 * s - 1024;
                  want = s < 512 ? (a * (1024 - u) + bg * u) >> 10 : (b * u + bg * (1024 - u)) >> 10;
                  lo = s < 512 ? a : b, hi = bg;
                  break;
                }
              }
              const uint32_t got = out >> (8 * c) & 255;
              ASSERT_EQ(got, want) << "pixel " << x << "," << y << " byte " << c;
              ASSERT_GE(got, std::min(lo, hi));
              ASSERT_LE(got, std::max(lo, hi));
            }
          }
      }
    }
  }
  // The middle of the fade through the background is the plain background.
  Demand d(pvttFadeOutIn, Noise(9, 2, 1), Noise(9, 2, 2));
  EXPECT_EQ(Mismatch(d.At(512), [](int, int) { return kBackgroundPixel; }), "");
}

// Where each pixel of a wipe, slide, push or centre wipe comes from after the
// frames at step 0 and at step s: (picture, x, y) of the shot, or the edge colour.
uint32_t Expected(int effect, int s, int W, int H, int x, int y) {
  const int t = 1024 - s;
  auto src = [&](int px, int py) { return CodedPixel(0, px, py); };
  auto tgt = [&](int px, int py) { return CodedPixel(1, px, py); };
  auto band = [&](bool inside) { return inside ? tgt(x, y) : src(x, y); };
  switch (effect) {
    case 5: case 6: {
      const int e = s * W / 1024;
      if (effect == 6 && x == e) return kRed;
      return band(x < e);
    }
    case 7: case 8: {
      const int e = Round32(t * W / 1024.0), w = Round32(s * W / 1024.0);
      if (effect == 8 && x == e) return kRed;
      return band(x >= e && x < e + w);
    }
    case 9: case 10: {
      const int e = Round32(s * H / 1024.0);
      if (effect == 10 && y == e) return kRed;
      return band(y < e);
    }
    case 11: case 12: {
      const int e = Round32(t * H / 1024.0), h = Round32(s * H / 1024.0);
      if (effect == 12 && y == e) return kRed;
      return band(y >= e && y < e + h);
    }
    case 13: case 14: case 15: case 16: {
      const int dx = t * W / 1024, dy = t * H / 1024;
      const int ox = (effect == 14 || effect == 16) ? dx : -dx, oy = effect >= 15 ? dy : -dy;
      const int px = x - ox, py = y - oy;
      return (px >= 0 && px < W && py >= 0 && py < H) ? tgt(px, py) : src(x, y);
    }
    case 17: { const int b = s * W / 1024; return x < b ? tgt(W - b + x, y) : src(x - b, y); }
    case 18: { const int b = s * W / 1024; return x < b ? tgt(x, y) : src(x - b, y); }
    case 19: { const int b = t * W / 1024; return x < b ? src(W - b + x, y) : tgt(x - b, y); }
    case 20: { const int b = t * W / 1024; return x < b ? src(x, y) : tgt(x - b, y); }
    case 21: { const int h = s * H / 1024; return y < h ? tgt(x, H - h + y) : src(x, y - h); }
    case 22: { const int h = s * H / 1024; return y < h ? tgt(x, y) : src(x, y - h); }
    case 23: { const int h = t * H / 1024; return y < h ? src(x, H - h + y) : tgt(x, y - h); }
    case 24: { const int h = t * H / 1024; return y < h ? src(x, H - h + y) : tgt(x, y); }
    case 27: case 28: {
      const int u = effect == 27 ? s : t, hw = W / 2, hh = H / 2;
      const int l = hw - u * hw / 1024, top = hh - u * hh / 1024, w = u * W / 1024, h = u * H / 1024;
      const bool inside = x >= l && x < l + w && y >= top && y < top + h;
      return effect == 27 ? band(inside) : band(!inside);
    }
  }
  ADD_FAILURE() << "no expectation for effect " << effect;
  return 0;
}

TEST(PixelEffects, WipesSlidesAndPushesPlaceEveryPixel) {
  std::vector<int> effects;
  for (int k = 5; k <= 24; ++k) effects.push_back(k);
  effects.push_back(27);
  effects.push_back(28);
  for (const Size sz : kSizes) {
    const QImage source = Coded(sz.w, sz.h, 0), target = Coded(sz.w, sz.h, 1);
    for (int effect : effects)
      for (int s : {1, 100, 333, 512, 700, 1000, 1023}) {
        Demand d(effect, source, target);
        d.At(0);
        const QImage& frame = d.At(s);
        EXPECT_EQ(Mismatch(frame, [&](int x, int y) { return Expected(effect, s, sz.w, sz.h, x, y); }), "")
            << "effect " << effect << " at " << sz.w << "x" << sz.h << ", step " << s;
      }
  }
}

TEST(PixelEffects, EdgeLinesOfTheAlternativeDrawingAreGray) {
  Alternative alt(true);
  const QImage source = Coded(20, 10, 0), target = Coded(20, 10, 1);
  Demand d(pvttLeftRight2, source, target);
  d.At(0);
  const QImage& frame = d.At(512);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Raw(frame, 10, y), Opaque(128, 128, 128)) << y;
  EXPECT_EQ(Raw(frame, 9, 5), CodedPixel(1, 9, 5));
}

// The whole picture shrunk into the centred rectangle: a flat picture stays flat,
// so the rectangle shows exactly.
TEST(PixelEffects, CentreZoomsFillTheCentredRectangle) {
  const QRgb a = qRgb(10, 200, 30), b = qRgb(250, 5, 120);
  for (const Size sz : {Size{64, 48}, Size{13, 7}, Size{5, 3}})
    for (int effect : {29, 30})
      for (int s : {100, 512, 900}) {
        Demand d(effect, Flat(sz.w, sz.h, a), Flat(sz.w, sz.h, b));
        d.At(0);
        const QImage& frame = d.At(s);
        const int u = effect == 29 ? s : 1024 - s, hw = sz.w / 2, hh = sz.h / 2;
        const int l = hw - u * hw / 1024, top = hh - u * hh / 1024, w = u * sz.w / 1024, h = u * sz.h / 1024;
        const uint32_t inside = 0xFF000000u | (effect == 29 ? b : a), outside = 0xFF000000u | (effect == 29 ? a : b);
        EXPECT_EQ(Mismatch(frame,
                           [&](int x, int y) {
                             return x >= l && x < l + w && y >= top && y < top + h ? inside : outside;
                           }),
                  "")
            << "effect " << effect << " at " << sz.w << "x" << sz.h << ", step " << s;
      }
}

// A view that shows what the engine draws and nothing else.
class FakeView : public TPVView {
 public:
  FakeView(int w, int h) : canvas(w, h, QImage::Format_RGB32) { canvas.fill(0xFF000000u); }
  void LockPaint() override {}
  void NPUnlockPaint() override {}
  void Update() override {}
  TCanvas& GetCanvas() override { return fCanvas; }
  void ShowCanvas() override {}
  void DrawBackgroundToCanvas(TCanvas&, int, int) override {}
  QImage canvas;

 private:
  TCanvas fCanvas{canvas};
};

uint32_t gNow = 0;
uint32_t FakeClock() { return gNow; }

// A timed run ticked every 20 ms: the step and the frame of each tick, the frame
// both as the engine kept it and as it reached the view.
struct TimedFrame {
  int step;
  QImage frame, shown;
};
std::vector<TimedFrame> TimedRun(int effect, const QImage& source, const QImage& target, uint32_t seed,
                                 QSize canvasSize = {}) {
  FakeView view(canvasSize.isValid() ? canvasSize.width() : source.width(),
                canvasSize.isValid() ? canvasSize.height() : source.height());
  TPVTransitionEffects e(&view);
  e.Context().Clock = &FakeClock;
  e.Context().Rng.RandSeed = seed;
  e.SetBackground(kBackground);
  std::vector<TimedFrame> frames;
  e.SetOnTransitionPaint([&](QObject*, const TBitmap& bmp, TPVTransitionEffects&, int step) {
    frames.push_back({step, bmp.copy(), view.canvas.copy()});
  });
  e.SetSizes(source.width(), source.height());
  e.SourceShot() = source;
  e.TargetShot() = target;
  e.SetTransition(TPVTransitionType(effect));
  e.SetDuration(500);
  gNow = 1000;
  e.Run(false);
  for (int tick = 0; tick < 40 && e.Running(); ++tick) {
    gNow += 20;
    e.TimerEvent();
  }
  return frames;
}

// The view gets the frame the engine composed, also from the blends that write it
// there themselves, and also when the view is larger than the frame.
TEST(PixelEffects, TimedRunsShowTheFramesTheyCompose) {
  const QImage source = Noise(21, 9, 3), target = Noise(21, 9, 4);
  for (int effect : {1, 2, 3, 4, 5, 17, 24, 28, 29, 30})
    for (QSize canvas : {QSize(), QSize(30, 12)}) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " canvas " << canvas.width());
      const std::vector<TimedFrame> frames = TimedRun(effect, source, target, 5, canvas);
      ASSERT_GT(frames.size(), 20u);
      Demand d(effect, source, target);
      for (const TimedFrame& f : frames) {
        EXPECT_TRUE(SamePixels(f.shown.copy(0, 0, 21, 9), f.frame)) << "step " << f.step;
        EXPECT_TRUE(SamePixels(d.At(f.step), f.frame)) << "step " << f.step;
      }
    }
}

int TargetPixels(const QImage& frame, const QImage& source, const QImage& target) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const uint32_t p = Raw(frame, x, y);
      if (p == Raw(target, x, y)) ++count;
      else if (p != Raw(source, x, y)) ADD_FAILURE() << "pixel " << x << "," << y << " is from neither picture";
    }
  return count;
}

// With one seed, a timed run and frames asked for at the same steps draw the same
// points and boxes, and the target only ever spreads. Boxes near the right and
// bottom edges run past the frame.
TEST(PixelEffects, RandomPointsAndBoxesRepeatWithTheSeed) {
  for (bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : {Size{13, 7}, Size{64, 48}, Size{5, 3}}) {
      const QImage source = Coded(sz.w, sz.h, 0), target = Coded(sz.w, sz.h, 1);
      for (int effect : {pvttRandomPoints, pvttRandomBoxes}) {
        SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << sz.w << "x" << sz.h
                                        << (alternative ? ", alternative" : ""));
        const std::vector<TimedFrame> timed = TimedRun(effect, source, target, 77);
        ASSERT_GT(timed.size(), 20u);
        EXPECT_EQ(timed.front().step, 0);
        Demand d(effect, source, target, 77);
        int before = 0;
        for (const TimedFrame& f : timed) {
          const QImage& frame = d.At(f.step);
          EXPECT_TRUE(SamePixels(frame, f.frame)) << "step " << f.step;
          const int count = TargetPixels(frame, source, target);
          EXPECT_GE(count, before) << "step " << f.step;
          before = count;
        }
        if (sz.w == 64) {
          EXPECT_GT(before, 64 * 48 * 9 / 10);
        }
      }
    }
  }
}

// Points take one Random(W) per point, row by row; boxes Random(W) then Random(H),
// each with its three lowest bits cleared.
TEST(PixelEffects, RandomPositionsComeFromTheGeneratorInOrder) {
  const uint32_t seed = 12345;
  {
    // 16 x 4 at step 300: Round(16 * 300 * (300 / 180) / 1024) = 8 points a row.
    const QImage source = Coded(16, 4, 0), target = Coded(16, 4, 1);
    Demand d(pvttRandomPoints, source, target, seed);
    d.At(0);
    const QImage& frame = d.At(300);
    TPVRandom rng{seed};
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < 4; ++y)
      for (int k = 0; k < 8; ++k) points.insert({rng.Random(16), y});
    EXPECT_EQ(Mismatch(frame, [&](int x, int y) { return CodedPixel(points.count({x, y}) ? 1 : 0, x, y); }), "");
  }
  {
    // 20 x 13 at step 400: 260 div 64 = 4 cells, Round(400 * 4 * (400 / 180) / 1024) = 3 boxes.
    const QImage source = Coded(20, 13, 0), target = Coded(20, 13, 1);
    Demand d(pvttRandomBoxes, source, target, seed);
    d.At(0);
    const QImage& frame = d.At(400);
    TPVRandom rng{seed};
    std::vector<std::pair<int, int>> boxes;
    for (int k = 0; k < 3; ++k) {
      const int x = rng.Random(20) & ~7;
      const int y = rng.Random(13) & ~7;
      boxes.push_back({x, y});
    }
    EXPECT_EQ(Mismatch(frame,
                       [&](int x, int y) {
                         for (auto [bx, by] : boxes)
                           if (x >= bx && x < bx + 8 && y >= by && y < by + 8) return CodedPixel(1, x, y);
                         return CodedPixel(0, x, y);
                       }),
              "");
  }
}

// Asked for a smaller step, the random effects draw nothing; back at step 0 they
// start over, so the next frames draw all their step asks for again.
TEST(PixelEffects, RandomCountsFollowTheStepsAskedFor) {
  const QImage source = Coded(40, 30, 0), target = Coded(40, 30, 1);
  for (int effect : {pvttRandomPoints, pvttRandomBoxes}) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Demand d(effect, source, target, 9);
    d.At(0);
    const QImage half = d.At(512);
    EXPECT_TRUE(SamePixels(d.At(300), half)) << "a smaller step drew something";
    EXPECT_GT(TargetPixels(d.At(700), source, target), TargetPixels(half, source, target));

    d.e.Context().Rng.RandSeed = 9;
    EXPECT_TRUE(SamePixels(d.At(0), source));
    EXPECT_TRUE(SamePixels(d.At(512), half)) << "the frame after a new start is short of points";
  }
}

}  // namespace
