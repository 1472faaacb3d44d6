// Cost of the region toolkit and the canvas at 1920 x 1080: the largest speckled
// region built and copied through, whole-frame HALFTONE stretches, and the shape
// regions of the shaped effects and of every other shape.
#include <benchmark/benchmark.h>

#include <vector>

#include "imaging/Canvas.h"
#include "transitions/RegionToolkit.h"
#include "transitions/Shapes.h"

using namespace lnv;

namespace {

constexpr int W = 1920, H = 1080;

QImage picture(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + seed) & 255, (y * 5 + x) & 255, (x ^ y) & 255);
  }
  return img;
}

const QImage& target() {
  static const QImage img = picture(W, H, 1);
  return img;
}

// Speckles ahead of a front moving down in columns: about 6,700 rectangles a frame.
void BM_SpeckledBuildAndCopy(benchmark::State& state) {
  const int percent = int(state.range(0));
  QImage frame = picture(W, H, 2);
  TCanvas canvas(frame);
  TPVRandom rng{1};
  int w, h, pw, ph;
  CalcProgressSizes({0, 0, W, H}, percent, w, h, pw, ph);
  int64_t rects = 0;
  for (auto _ : state) {
    auto region = CreateSpeckledRegion(rng, pw, ph, W, H, 0, 2);
    BlitThroughRegion(canvas, W, H, region, target());
    benchmark::DoNotOptimize(frame.constBits());
  }
  // The number of rectangles of one frame, counted the way the builder sees them.
  TPVRandom count{1};
  auto probe = CreateSpeckledRegion(count, pw, ph, W, H, 0, 2);
  for (int y = 0; y < H && probe; ++y) rects += int64_t(probe->Row(y).size());
  state.counters["spans"] = double(rects);  // row spans of the region (about 6,800 rectangles)
}
BENCHMARK(BM_SpeckledBuildAndCopy)->Arg(10)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_SpeckledBuildOnly(benchmark::State& state) {
  TPVRandom rng{1};
  int w, h, pw, ph;
  CalcProgressSizes({0, 0, W, H}, 50, w, h, pw, ph);
  for (auto _ : state) benchmark::DoNotOptimize(CreateSpeckledRegion(rng, pw, ph, W, H, 0, 2));
}
BENCHMARK(BM_SpeckledBuildOnly)->Unit(benchmark::kMillisecond);

// Whole-frame HALFTONE stretches as the rectangle-copy and push effects make them.
void BM_HalftoneStretch(benchmark::State& state) {
  const int kind = int(state.range(0));
  QImage frame = picture(W, H, 3);
  TCanvas canvas(frame);
  canvas.SetStretchBltMode(smHalftone);
  for (auto _ : state) {
    switch (kind) {
      case 0: canvas.StretchBlt(0, 0, W * 3 / 4, H, target(), 0, 0, W, H); break;         // squeeze one axis
      case 1: canvas.StretchBlt(0, 0, W, H, target(), 0, 0, W / 2, H); break;             // magnify one axis
      case 2: canvas.StretchBlt(0, 0, W, H, target(), W / 8, H / 8, W * 3 / 4, H * 3 / 4); break;  // magnify both
      case 3: canvas.StretchBlt(0, 0, W / 2, H / 2, target(), 0, 0, W, H); break;         // halve both
      case 4: canvas.StretchBlt(W, H, -W - 2, -H - 2, target(), 0, 0, W, H); break;       // mirrored, near 1:1
      case 5: canvas.StretchBlt(0, 0, W, H, target(), 0, 0, W, H); break;                 // 1:1
    }
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_HalftoneStretch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The shapes of the shaped effects, at the frame's size, twice it (the in-and-out
// wipes' outer shape) and turned.
void BM_ShapeRegion(benchmark::State& state) {
  const int shape = int(state.range(0));
  const int scale = int(state.range(1));
  const int angle = int(state.range(2));
  const TRect r{W / 2 - W * scale / 2, H / 2 - H * scale / 2, W / 2 + W * scale / 2, H / 2 + H * scale / 2};
  for (auto _ : state) benchmark::DoNotOptimize(PVCreateShapeRegion(shape, r, pvbDefault, angle, 0));
  state.SetLabel(PVShapeName(shape));
}
BENCHMARK(BM_ShapeRegion)
    ->ArgsProduct({{pvsEllipse, pvsStar5, pvsStar6, pvsLightningLeft, pvsExplosion, pvsCross, pvsHeart, pvsDoubleHeart},
                   {1, 2},
                   {0, 45}})
    ->Unit(benchmark::kMicrosecond);

// The random hearts at 100 %: 1,620 cells of a 182-pixel heart, united in one
// sweep over moved copies (arg 0) or one at a time (arg 1).
void BM_HeartCellUnion(benchmark::State& state) {
  const int half = H / 12 + 1, step = int(half * double(0.2f));
  const TRegion heart = PVCreateShapeRegion(pvsHeart, {-half, -half, half, half}, pvbDefault, 0, 0);
  std::vector<TRegion::TCopy> cells;
  for (int x = step; x - step < W; x += 2 * step)
    for (int y = step; y - step < H; y += 2 * step) cells.push_back({&heart, {x, y}});
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(TRegion::UnionOf(cells));
    } else {
      TRegion all;
      for (const TRegion::TCopy& c : cells) {
        const int x = c.Offset.X, y = c.Offset.Y;
        all.CombineWith(PVCreateShapeRegion(pvsHeart, {x - half, y - half, x + half, y + half}, pvbDefault, 0, 0),
                        RGN_OR);
      }
      benchmark::DoNotOptimize(all);
    }
  }
  state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_HeartCellUnion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every one of the 100 shapes filling the frame (fitted to its preferred
// proportions), upright and turned.
void BM_EveryShapeRegion(benchmark::State& state) {
  const int shape = int(state.range(0));
  const int angle = int(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(PVCreateShapeRegion(shape, 0, 0, W, H, pvbDefault, angle, 0));
  state.SetLabel(PVShapeName(shape));
}
BENCHMARK(BM_EveryShapeRegion)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kPVShapeCount - 1, 1), {0, 30}})
    ->MinTime(0.05)
    ->Unit(benchmark::kMicrosecond);

// The samplers of the twists and the cubes: a whole-frame parallelogram and the two
// perspective faces of a cube turned half-way.
void BM_PlgBlt(benchmark::State& state) {
  QImage frame = picture(W, H, 4);
  TCanvas canvas(frame);
  const TPoint p[3] = {{W / 4, H / 4}, {W, 0}, {0, H}};
  for (auto _ : state) {
    canvas.PlgBlt(p, target(), 0, 0, W, H);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_PlgBlt)->Unit(benchmark::kMillisecond);

void BM_PerspectiveCube(benchmark::State& state) {
  QImage frame = picture(W, H, 5);
  const QImage& source = target();
  const int x = W / 2, a = H / 8, b = H / 8;
  for (auto _ : state) {
    PVPerspectiveTransform(source, frame, 0, b, x, 0, x, H, 0, H - b);
    PVPerspectiveTransform(source, frame, x, 0, W, a, W, H - a, x, H);
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_PerspectiveCube)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
