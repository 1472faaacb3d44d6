// The rectangle copies (31..76), the pushes, squeezes and twists (151..158,
// 223..226) and the two canvas operations they stand on: the HALFTONE reduction
// against an exact area average, the parallelogram sampler against a per-pixel
// reference, mirrored pairs against each other, whole-frame effects over a garbage
// frame, and the last frame at odd sizes.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Canvas.h"
#include "platform/Arith.h"
#include "transitions/EffectDispatch.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"

using namespace lnv;

namespace {

// Deterministic noise: every pixel independent of its neighbours, the hardest case
// for any resampler's rounding.
QImage Noise(int w, int h, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  TPVRandom rng{seed};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(rng.Random(256), rng.Random(256), rng.Random(256)));
  return img;
}

// Rows (or columns) alternating between black and white, with a grey ramp in blue.
QImage Stripes(int w, int h, bool rows) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = ((rows ? y : x) & 1) ? 255 : 0;
      img.setPixel(x, y, qRgb(v, 255 - v, (x + y) & 255));
    }
  return img;
}

QImage Mirrored(const QImage& img, bool horizontal) {
  return img.mirrored(horizontal, !horizontal).convertToFormat(QImage::Format_RGB32);
}

// The largest difference of any channel between two images of one size.
int MaxDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most =
          std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

// ---- HALFTONE reduction ---------------------------------------------------------------

// The share of source pixel p in the span [a, b) (source units).
double Coverage(double a, double b, int p) { return std::max(0.0, std::min(b, p + 1.0) - std::max(a, double(p))); }

// The exact area average, in double precision, of the source span under destination
// pixel (i, j) of an sw x sh -> dw x dh reduction of the source rectangle at (0, 0).
std::array<double, 3> AreaAverage(const QImage& src, int sw, int sh, int dw, int dh, int i, int j) {
  const double x0 = double(i) * sw / dw, x1 = double(i + 1) * sw / dw;
  const double y0 = double(j) * sh / dh, y1 = double(j + 1) * sh / dh;
  std::array<double, 3> sum{};
  double total = 0;
  for (int y = int(y0); y < std::min(int(std::ceil(y1)), sh); ++y) {
    const double wy = Coverage(y0, y1, y);
    for (int x = int(x0); x < std::min(int(std::ceil(x1)), sw); ++x) {
      const double w = wy * Coverage(x0, x1, x);
      const QRgb p = src.pixel(x, y);
      sum[0] += w * qRed(p);
      sum[1] += w * qGreen(p);
      sum[2] += w * qBlue(p);
      total += w;
    }
  }
  for (double& s : sum) s /= total;
  return sum;
}

// A source of sw x sh stretched to dw x dh.
struct StretchCase {
  int sw, sh, dw, dh;
};

TEST(HalftoneReduction, EveryPixelIsWithinOneLevelOfTheExactAreaAverage) {
  // Reductions from 1:1 to 1:1080 on each axis alone, and on both together; the
  // last one too long a row for the 32-bit sums.
  const StretchCase cases[] = {{24, 1080, 24, 1080}, {24, 1080, 24, 1079}, {24, 1080, 24, 540}, {24, 1080, 24, 333},
                               {24, 1080, 24, 197},  {24, 1080, 24, 11},   {24, 1080, 24, 5},   {24, 1080, 24, 2},
                               {24, 1080, 24, 1},    {1080, 24, 1079, 24}, {1080, 24, 457, 24}, {1080, 24, 19, 24},
                               {1080, 24, 3, 24},    {1080, 24, 1, 24},    {333, 197, 3, 2},    {333, 197, 1, 1},
                               {640, 360, 7, 4},     {1080, 1080, 1, 1},   {197, 1080, 13, 1},  {1080, 31, 1, 30},
                               {70000, 2, 1, 1}};
  for (const StretchCase& c : cases) {
    for (int picture = 0; picture < 3; ++picture) {
      const QImage src = picture == 0 ? Noise(c.sw, c.sh, 99u + uint32_t(c.dh)) : Stripes(c.sw, c.sh, picture == 1);
      QImage dst(c.dw, c.dh, QImage::Format_RGB32);
      dst.fill(Qt::black);
      TCanvas canvas(dst);
      canvas.SetStretchBltMode(smHalftone);
      canvas.StretchBlt(0, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh);
      for (int j = 0; j < c.dh; ++j)
        for (int i = 0; i < c.dw; ++i) {
          const auto want = AreaAverage(src, c.sw, c.sh, c.dw, c.dh, i, j);
          const QRgb got = dst.pixel(i, j);
          const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
          for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::abs(channels[k] - want[size_t(k)]), 1.0)
                << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << ", picture " << picture << ", pixel (" << i
                << ", " << j << ") channel " << k;
        }
    }
  }
}

QImage Transposed(const QImage& img) {
  QImage t(img.height(), img.width(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) t.setPixel(y, x, img.pixel(x, y));
  return t;
}

// Rows and columns take different ways through the resampler (a single source row is
// weighed in place, columns one to one skip their pass, enlargements pair their
// columns first); all of them weigh alike, so stretching the transposed picture gives
// the transposed stretch.
TEST(HalftoneStretch, RowsAndColumnsWeighAlike) {
  const StretchCase cases[] = {{40, 30, 97, 30},   {40, 30, 40, 71},  {40, 30, 17, 30}, {40, 30, 40, 9},
                               {40, 30, 333, 211}, {40, 30, 13, 200}, {40, 30, 61, 29}, {40, 30, 5, 3},
                               {90, 7, 91, 7},     {90, 7, 400, 7},   {3, 50, 3, 17},   {200, 150, 45, 150}};
  for (const StretchCase& c : cases) {
    const QImage src = Noise(c.sw, c.sh, 31);
    QImage a(c.dw, c.dh, QImage::Format_RGB32), b(c.dh, c.dw, QImage::Format_RGB32);
    TCanvas ca(a), cb(b);
    ca.SetStretchBltMode(smHalftone);
    cb.SetStretchBltMode(smHalftone);
    ca.StretchBlt(0, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh);
    cb.StretchBlt(0, 0, c.dh, c.dw, Transposed(src), 0, 0, c.sh, c.sw);
    EXPECT_LE(MaxDifference(a, Transposed(b)), 1) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

// ---- Parallelogram sampler ------------------------------------------------------------

// Pixel (x, y) of the canvas after PlgBlt, worked out alone: its centre as
// P0 + u (P1 - P0) + v (P2 - P0), drawn when u and v lie in [0, 1), from the source
// pixel at (XSrc + floor(u W), YSrc + floor(v H)) when that exists.
std::optional<QRgb> PlgPixel(const TPoint p[3], const QImage& src, int sx, int sy, int w, int h, int x, int y) {
  const int64_t ax = p[1].X - p[0].X, ay = p[1].Y - p[0].Y, bx = p[2].X - p[0].X, by = p[2].Y - p[0].Y;
  const int64_t det = ax * by - ay * bx;
  if (det == 0) return std::nullopt;
  // Doubled coordinates keep the centre on integers.
  const int64_t cx = 2 * x + 1 - 2 * int64_t(p[0].X), cy = 2 * y + 1 - 2 * int64_t(p[0].Y);
  int64_t un = cx * by - cy * bx, vn = ax * cy - ay * cx, d = 2 * det;
  if (d < 0) {
    un = -un;
    vn = -vn;
    d = -d;
  }
  if (un < 0 || un >= d || vn < 0 || vn >= d) return std::nullopt;
  const int64_t px = sx + un * w / d, py = sy + vn * h / d;
  if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) return std::nullopt;
  return src.pixel(int(px), int(py));
}

TEST(ParallelogramSampler, MatchesThePerPixelMapEverywhere) {
  const QImage src = Noise(53, 41, 7);
  struct Case {
    TPoint p[3];
    int sx, sy, w, h;
  };
  const Case cases[] = {
      {{{0, 0}, {53, 0}, {0, 41}}, 0, 0, 53, 41},            // identity
      {{{26, 20}, {60, 0}, {0, 45}}, 0, 0, 53, 41},          // a twist, past the frame
      {{{31, 22}, {60, 0}, {0, 45}}, 0, 0, 53, 41},          // nearly flat
      {{{60, 45}, {0, 45}, {60, 0}}, 0, 0, 53, 41},          // half turn
      {{{-20, 10}, {30, -15}, {10, 70}}, 5, 3, 30, 30},      // turned and cut by every edge
      {{{40, 5}, {47, 3}, {38, 12}}, 45, 36, 9, 9},          // a cell reaching past the source
      {{{5, 40}, {50, 2}, {8, 41}}, 0, 0, 53, 41},           // a sliver, mirrored orientation
      {{{0, 0}, {200000, 1}, {-1, 200000}}, 0, 0, 53, 41},   // too large an area for fixed point
      {{{0, 0}, {1000000, 3}, {-2, 1000000}}, 0, 0, 53, 41}  // too large for 64-bit rows
  };
  for (const Case& c : cases) {
    QImage dst(60, 45, QImage::Format_RGB32);
    dst.fill(qRgb(1, 2, 3));
    TCanvas canvas(dst);
    canvas.PlgBlt(c.p, src, c.sx, c.sy, c.w, c.h);
    for (int y = 0; y < dst.height(); ++y)
      for (int x = 0; x < dst.width(); ++x) {
        const QRgb want = PlgPixel(c.p, src, c.sx, c.sy, c.w, c.h, x, y).value_or(qRgb(1, 2, 3));
        ASSERT_EQ(dst.pixel(x, y), want) << "P0 (" << c.p[0].X << ", " << c.p[0].Y << ") at " << x << "," << y;
      }
  }
}

// ---- The effects ----------------------------------------------------------------------

// One frame drawn by the routine of Effect straight onto Canvas at Step.
void DrawStep(int effect, QImage& frame, const QImage& source, const QImage& target, int step) {
  TCanvas canvas(frame);
  canvas.SetStretchBltMode(smHalftone);
  TEffectContext ctx;
  TRect rect(0, 0, frame.width(), frame.height());
  DrawTransitionEffect(ctx, effect, canvas, source, target, rect, step);
}

// The frames of a run through the engine's frame on demand, one per percent.
std::vector<QImage> RunFrames(int effect, const QImage& source, const QImage& target,
                              const std::vector<int>& percents) {
  TPVTransitionEffects engine(nullptr);
  engine.SetTransition(TPVTransitionType(effect));
  engine.PrepareBitmap(source, target);
  std::vector<QImage> frames;
  for (const int p : percents) {
    QImage frame;
    engine.CreateBitmap(float(p), frame);
    frames.push_back(frame);
  }
  return frames;
}

struct Alternative {
  explicit Alternative(bool on) { PVGlobalSettings().TransitionsDrawAlternative = on; }
  ~Alternative() { PVGlobalSettings().TransitionsDrawAlternative = false; }
};

// Each effect drawn on mirrored pictures is the mirror of its partner drawn on the
// pictures themselves: copies exactly, stretches within one level.
TEST(RectangleCopyEffects, MirroredPairsAreMirrorImages) {
  struct Pair {
    int effect, partner;
    bool horizontal;  // mirrored left to right, else top to bottom
    bool exact;
  };
  const Pair pairs[] = {
      {31, 32, true, false},   {35, 36, true, false},   {37, 38, true, false},  {39, 40, true, false},
      {49, 50, true, true},    {51, 52, true, true},    {57, 58, true, false},  {61, 62, true, false},
      {65, 66, true, true},    {69, 70, true, false},   {71, 72, true, false},  {151, 152, true, true},
      {155, 156, true, false}, {33, 34, false, false},  {35, 37, false, false}, {36, 38, false, false},
      {41, 42, false, false},  {49, 51, false, true},   {50, 52, false, true},  {59, 60, false, false},
      {63, 64, false, false},  {67, 68, false, true},   {69, 71, false, false}, {70, 72, false, false},
      {153, 154, false, true}, {157, 158, false, false}};
  const std::vector<int> percents = {3, 9, 17, 26, 38, 50, 61, 77, 88, 95, 100};
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (auto [w, h] : {std::pair{61, 37}, std::pair{40, 64}}) {
      const QImage source = Noise(w, h, 1), target = Noise(w, h, 2);
      for (const Pair& p : pairs) {
        const auto plain = RunFrames(p.partner, source, target, percents);
        const auto mirrored =
            RunFrames(p.effect, Mirrored(source, p.horizontal), Mirrored(target, p.horizontal), percents);
        for (size_t k = 0; k < percents.size(); ++k) {
          const int diff = MaxDifference(Mirrored(mirrored[k], p.horizontal), plain[k]);
          ASSERT_LE(diff, p.exact ? 0 : 1) << p.effect << " against " << p.partner << " at " << w << "x" << h << ", "
                                           << percents[k] << " %, alternative " << alternative;
        }
      }
    }
  }
}

// The effects that paint the whole frame in every frame leave nothing of what was
// there before: drawn over garbage they equal the frame drawn over the source.
TEST(RectangleCopyEffects, WholeFrameEffectsPaintEveryPixel) {
  std::vector<int> effects;
  for (int e = 39; e <= 44; ++e) effects.push_back(e);
  for (int e = 57; e <= 60; ++e) effects.push_back(e);
  for (int e = 69; e <= 73; ++e) effects.push_back(e);
  for (int e = 151; e <= 158; ++e) effects.push_back(e);
  effects.push_back(224);
  effects.push_back(226);
  for (auto [w, h] : {std::pair{200, 120}, std::pair{120, 200}, std::pair{201, 121}}) {
    const QImage source = Noise(w, h, 3), target = Noise(w, h, 4), garbage = Noise(w, h, 5);
    for (const int effect : effects)
      // From step 6 on the percent is at least 1, so the strips the expansions in
      // and the shrinks magnify are never empty at these sizes.
      for (const int step : {6, 25, 77, 128, 301, 512, 700, 897, 1000, 1024}) {
        QImage overGarbage = garbage.copy(), overSource = source.copy();
        DrawStep(effect, overGarbage, source, target, step);
        DrawStep(effect, overSource, source, target, step);
        ASSERT_EQ(overGarbage, overSource) << "effect " << effect << " at " << w << "x" << h << ", step " << step;
      }
  }
}

// One frame at 100 % over garbage is the whole target, odd sizes included: the halves
// and quarters of 45, 46, 53, 55 and 74 to 76 meet without a gap and each lands in
// its own place, and the mirrored roll of the unrolls stays within its rectangle.
TEST(RectangleCopyEffects, TheLastFrameIsTheTargetAtEverySize) {
  std::vector<int> effects;
  for (int e = 31; e <= 76; ++e) effects.push_back(e);
  for (int e = 151; e <= 158; ++e) effects.push_back(e);
  effects.push_back(223);
  for (auto [w, h] : {std::pair{61, 37}, std::pair{37, 61}, std::pair{60, 37}, std::pair{61, 36}, std::pair{3, 3},
                      std::pair{2, 1}, std::pair{1, 2}, std::pair{1, 1}}) {
    const QImage source = Noise(w, h, 6), target = Noise(w, h, 7);
    for (const int effect : effects) {
      QImage frame = Noise(w, h, 8);
      DrawStep(effect, frame, source, target, 1024);
      ASSERT_EQ(frame, target) << "effect " << effect << " at " << w << "x" << h;
    }
  }
  // The multiple twist in ends on the target wherever its cells tile the frame: its
  // cells end on their own corners, not one pixel up and left.
  for (auto [w, h] : {std::pair{120, 80}, std::pair{66, 44}, std::pair{6, 4}}) {
    const QImage source = Noise(w, h, 9), target = Noise(w, h, 10);
    QImage frame = source.copy();
    DrawStep(225, frame, source, target, 1024);
    EXPECT_EQ(frame, target) << w << "x" << h;
  }
}

// The unroll's roll is the next columns of the target, mirrored onto exactly the
// roll's own rectangle in front of the unrolled part.
TEST(RectangleCopyEffects, UnrollMirrorsTheNextColumnsOntoTheRoll) {
  const int w = 100, h = 10;
  const QImage source = Noise(w, h, 11), target = Noise(w, h, 12);
  QImage frame = source.copy();
  DrawStep(61, frame, source, target, 512);  // 50 %: pw = 50, a roll of W div 10
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 50; ++x) ASSERT_EQ(frame.pixel(x, y), target.pixel(x, y));
    for (int x = 50; x < 60; ++x) ASSERT_EQ(frame.pixel(x, y), target.pixel(119 - x, y)) << x;
    for (int x = 60; x < w; ++x) ASSERT_EQ(frame.pixel(x, y), source.pixel(x, y)) << x;
  }
}

// Without the alternative drawing a side expansion paints only its box; with it,
// every frame starts from the source and darkens what the box has not covered, in
// steps of ten percent.
TEST(RectangleCopyEffects, SideExpansionDarkensTheRestInTheAlternativeDrawing) {
  const int w = 100, h = 20;
  QImage source(w, h, QImage::Format_RGB32), target(w, h, QImage::Format_RGB32);
  source.fill(qRgb(200, 100, 255));
  target.fill(qRgb(10, 20, 30));
  for (const bool alternative : {false, true}) {
    Alternative alt(alternative);
    for (auto [step, alpha] : {std::pair{61, 0}, std::pair{512, 75}, std::pair{1000, 99}}) {
      QImage frame(w, h, QImage::Format_RGB32);
      frame.fill(qRgb(1, 1, 1));
      DrawStep(31, frame, source, target, step);
      const int pw = MulDiv(w, StepToPercent(step), 100);
      const auto dark = [&](int v) { return (v * (255 - alpha) + 127) / 255; };
      const QRgb rest = alternative ? qRgb(dark(200), dark(100), dark(255)) : qRgb(1, 1, 1);
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(frame.pixel(x, h / 2), x < pw ? qRgb(10, 20, 30) : rest)
            << "alternative " << alternative << ", step " << step << ", x " << x;
    }
  }
}

}  // namespace
