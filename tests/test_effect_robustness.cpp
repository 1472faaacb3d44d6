// Every effect from 31 to 249 at tiny, odd and empty sizes, with rising and jumping
// progress and the alternative drawing off and on. Run under the sanitizers, this
// is where an out-of-range read, a division by zero or an unpainted edge shows.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "imaging/Canvas.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"

using namespace lnv;

namespace {

// Every picture carries its tag in red (source 100, target 200) and a pattern in
// green and blue, so a copied, stretched or warped pixel still tells where it
// comes from: a constant channel stays constant under any resampling.
constexpr int kSourceTag = 100, kTargetTag = 200;

QImage Tagged(int w, int h, int tag) {
  if (w <= 0 || h <= 0) return QImage();
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(tag, (x * 7 + y * 3) & 255, (x * 13 + y * 29) & 255));
  return img;
}

// Effects whose drawing includes black (the through-black sweeps, for instance).
const std::set<int> kDrawsBlack = {
    139, 140, 235, 236,  // the sweeps pass through black in the alternative drawing
    247, 248, 249,       // the word sweeps always do
};
// Effects that blend or shade the two pictures, so a pixel may carry a mixed tag:
// the engine's own methods in this range.
bool MixesPictures(int effect) { return IsEngineMethodEffect(effect); }
// Effects whose alternative drawing darkens the part of the source the target has
// not covered yet: there a pixel carries the source's tag, darkened (below 100).
const std::set<int> kDarkensSourceInAlternative = {31, 32, 33, 34};
// Effects that by their own design do not end exactly on the target.
const std::set<int> kNotExactlyTargetAt100 = {
    184,  // the turning triangle never reaches the frame's corners; the engine's closing copy of the target does
    // The page flips' last fold line lies on column 0, which stays black.
    186, 187,
    // Shape grids: the cells at their full size leave gaps between their shapes
    // (the hearts' notches, the stars' and explosions' points, the bolts at the
    // edges, the letters' holes).
    196, 197, 199, 200, 243,
    // Outward shape wipes and the in-and-out wipes: the outer shape at its end size,
    // fitted to its own proportions, leaves the corners of a wider or taller frame.
    201, 203, 205, 207, 211, 212, 213, 214,
    // The word grown past the frame shows its counter and the gap between its legs
    // through the frame; the random letters keep their holes.
    244, 246, 242,
    // The 24 cells are Round(W / 6) x Round(H / 4): at 200 x 120 they fall two columns
    // short, and that band keeps the before picture (the engine's closing copy of the
    // target covers it at the end of a timed run).
    225,
    // Cells of odd width or height (33 at 200 x 120) collapse onto a one-pixel
    // sliver of the before picture rather than onto a line.
    226,
};

// Copies, pushes, squeezes and twists whose share of the after picture is empty at
// 0 %. The build-ups (57-60) stretch a tenth of the after picture over the frame
// from the start; the twists in cells (225, 226) keep their cell geometry.
bool StartsEmptyPastStepZero(int effect) {
  return (effect >= 31 && effect <= 76 && !(effect >= 57 && effect <= 60)) || (effect >= 151 && effect <= 158) ||
         effect == 223 || effect == 224;
}

struct Size {
  int w, h;
};
const Size kSizes[] = {{2, 1}, {1, 2},  {1, 1},  {3, 3},   {5, 4},   {9, 11},  {27, 27},
                       {1, 40}, {40, 1}, {59, 7}, {47, 20}, {7, 59}, {101, 37}};

std::vector<std::vector<int>> PercentSequences() {
  std::vector<int> rising;
  for (int p = 0; p <= 100; ++p) rising.push_back(p);
  return {rising, {100, 0, 50}, {3, 97, 40, 60, 100}};
}

struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

// The first pixel whose tag is neither picture's, as text; empty when all are sound.
std::string ForeignPixel(const QImage& frame, int effect, bool alternative) {
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb p = row[x];
      const int tag = qRed(p);
      if (tag == kSourceTag || tag == kTargetTag) continue;
      if (kDrawsBlack.count(effect) && (p & 0xFFFFFFu) == 0) continue;
      if (alternative && kDarkensSourceInAlternative.count(effect) && tag < kSourceTag) continue;
      return "(" + std::to_string(x) + ", " + std::to_string(y) + ") has red " + std::to_string(tag);
    }
  }
  return {};
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

class EffectRobustness : public testing::TestWithParam<int> {};

TEST_P(EffectRobustness, TinyOddSizesAndJumpsDrawOnlyThePictures) {
  const int effect = GetParam();
  const auto sequences = PercentSequences();
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : kSizes) {
      const QImage source = Tagged(sz.w, sz.h, kSourceTag), target = Tagged(sz.w, sz.h, kTargetTag);
      for (const auto& sequence : sequences) {
        TPVTransitionEffects engine(nullptr);
        engine.SetTransition(TPVTransitionType(effect));
        engine.SetBackground(QColor(0, 0, 0));
        engine.PrepareBitmap(source, target);
        engine.Context().Rng.RandSeed = 12345;
        QImage frame;
        for (const int percent : sequence) {
          engine.CreateBitmap(float(percent), frame);
          ASSERT_EQ(frame.size(), source.size());
          if (!MixesPictures(effect)) {
            const std::string foreign = ForeignPixel(frame, effect, alternative);
            ASSERT_TRUE(foreign.empty()) << "effect " << effect << " at " << sz.w << "x" << sz.h << ", " << percent
                                         << " %, alternative " << alternative << ": " << foreign;
          }
        }
      }
    }
  }
}

// A routine called straight through the table with an empty frame draws nothing
// and divides by nothing.
TEST_P(EffectRobustness, EmptyFramesAreNoOps) {
  const int effect = GetParam();
  if (!IsRoutineEffect(effect)) GTEST_SKIP() << "drawn by the engine's own method";
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (const Size sz : {Size{0, 5}, Size{5, 0}, Size{0, 0}}) {
      QImage canvasImage, source, target;
      TCanvas canvas(canvasImage);
      TEffectContext ctx;
      for (const int step : {1, 512, 1024}) {
        TRect rect(0, 0, sz.w, sz.h);
        DrawTransitionEffect(ctx, effect, canvas, source, target, rect, step);
      }
      EXPECT_TRUE(canvasImage.isNull());
    }
  }
}

TEST_P(EffectRobustness, StartsOnTheSourceAndEndsOnTheTarget) {
  const int effect = GetParam();
  for (const Size sz : {Size{200, 120}, Size{120, 200}}) {
    SCOPED_TRACE(testing::Message() << "effect " << effect << " at " << sz.w << "x" << sz.h);
    const QImage source = Tagged(sz.w, sz.h, kSourceTag), target = Tagged(sz.w, sz.h, kTargetTag);
    TPVTransitionEffects engine(nullptr);
    engine.SetTransition(TPVTransitionType(effect));
    engine.PrepareBitmap(source, target);
    engine.Context().Rng.RandSeed = 777;
    QImage frame;
    engine.CreateBitmap(0.f, frame);
    EXPECT_TRUE(SamePixels(frame, source)) << "0 % is not the source";
    if (StartsEmptyPastStepZero(effect)) {
      // Step 3 is still 0 % to the routine, and unlike step 0 it reaches the
      // routine instead of the engine's plain copy of the before picture.
      engine.CreateBitmap(0.3f, frame);
      EXPECT_TRUE(SamePixels(frame, source)) << "the first steps are not the source";
    }
    for (int percent = 1; percent <= 100; ++percent) engine.CreateBitmap(float(percent), frame);
    if (!kNotExactlyTargetAt100.count(effect)) {
      EXPECT_TRUE(SamePixels(frame, target)) << "100 % is not the target";
    }
  }
}

std::string EffectName(const testing::TestParamInfo<int>& info) { return std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Effects31To249, EffectRobustness, testing::Range(31, 250), EffectName);

}  // namespace
