// Frames drawn in bands of rows by the worker threads: the work decides how many
// threads draw it, the bands cover every row once, a failing band ends the work
// only when every band has stopped, the steps of a frame keep their order in each
// band and are weighed together, and every effect draws, byte for byte, the frames
// that one thread draws.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/RowBands.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

// More threads than a small machine has still draws with what it has.
constexpr int kThreads = 4;

using lnvtest::BandsEverywhere;

TEST(RowBands, EveryRowIsDrawnOnceWhateverTheSplit) {
  for (const int threads : {1, 2, kThreads})
    for (const auto& [top, bottom] : {std::pair{0, 1}, {0, 2}, {3, 17}, {-5, 5}, {0, 1000}}) {
      BandsEverywhere bands(threads);
      std::vector<std::atomic<int>> drawn(size_t(bottom - top));
      ForRowBands(top, bottom, 1, [&](TRowBand band) {
        ASSERT_LT(band.Top, band.Bottom);
        for (int y = band.Top; y < band.Bottom; ++y) drawn[size_t(y - top)].fetch_add(1);
      });
      for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i].load(), 1) << "row " << top + int(i) << " of [" << top << ", " << bottom << ") on "
                                      << threads << " threads";
    }
}

// The bands of one piece of work and the threads that drew them.
struct TDrawn {
  std::mutex Lock;
  std::vector<TRowBand> Bands;
  std::set<std::thread::id> Threads;

  void Add(TRowBand Band) {
    std::lock_guard lock(Lock);
    Bands.push_back(Band);
    Threads.insert(std::this_thread::get_id());
  }
  // Drawn as the work deserves: on this thread alone, each step as one band over
  // [Top, Bottom), or in more bands on at most Count threads.
  void Expect(int Count, int Steps, int Top, int Bottom) const {
    if (Count == 1) {
      ASSERT_EQ(Bands.size(), size_t(Steps));
      for (const TRowBand& b : Bands) EXPECT_TRUE(b.Top == Top && b.Bottom == Bottom) << b.Top << ".." << b.Bottom;
      EXPECT_EQ(Threads, std::set{std::this_thread::get_id()});
    } else {
      EXPECT_GE(Bands.size(), size_t(Count * Steps));
      EXPECT_LE(Threads.size(), size_t(Count));
    }
  }
};

// Threads at the default work a thread, until the end of the scope.
struct ThreadsAtDefaultWork {
  explicit ThreadsAtDefaultWork(int Threads) { SetBandThreads(Threads); }
  ~ThreadsAtDefaultWork() { SetBandThreads(0); }
};

TEST(RowBands, TheWorkDecidesHowManyThreadsDrawIt) {
  ThreadsAtDefaultWork guard(kThreads);
  const int most = BandThreads();
  constexpr int kRows = 1024;
  const struct {
    int64_t Work;
    int Threads;
  } cases[] = {
      {kRows, 1},
      {kThreadWork - kRows, 1},
      {kThreadWork, 1},
      {2 * kThreadWork, std::min(2, most)},
      {3 * kThreadWork - kRows, std::min(2, most)},
      {100 * kThreadWork, most},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "work " << c.Work);
    TDrawn drawn;
    ForRowBands(0, kRows, c.Work / kRows, [&](TRowBand band) { drawn.Add(band); });
    drawn.Expect(c.Threads, 1, 0, kRows);
  }
  // However much work, no band is less than a row.
  TDrawn drawn;
  ForRowBands(5, 7, 100 * kThreadWork, [&](TRowBand band) { drawn.Add(band); });
  drawn.Expect(std::min(2, most), 1, 5, 7);
}

// What a frame's pixel work is worth a thread for: a copy of a small frame stays
// here, the same copy of a large one, or costlier work on the small one, is shared.
TEST(RowBands, SmallOrCheapFramesStayOnTheCallingThread) {
  ThreadsAtDefaultWork guard(kThreads);
  const struct {
    int Width, Height;
    TPixelWork Kind;
    int Times;  // pictures written, or source pixels weighed, for each pixel
    bool Shared;
  } cases[] = {
      {640, 480, pwCopy, 2, false},        {640, 480, pwFill, 1, false},       {640, 480, pwBlend, 1, false},
      {640, 480, pwPerspective, 1, true},  {640, 480, pwResample, 3, true},    {1920, 1080, pwCopy, 1, true},
      {1920, 1080, pwWarp, 1, true},       {3840, 2160, pwCopy, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << ", kind " << c.Kind << " times " << c.Times);
    TDrawn drawn;
    const int64_t rowWork = c.Width * c.Times * PixelWork(c.Kind, int64_t(c.Width) * c.Height);
    ForRowBands(0, c.Height, rowWork, [&](TRowBand band) { drawn.Add(band); });
    if (!c.Shared || BandThreads() == 1) drawn.Expect(1, 1, 0, c.Height);
    else EXPECT_GT(drawn.Bands.size(), 1u);
  }
}

TEST(RowSteps, TheStepsOfAFrameAreWeighedTogether) {
  ThreadsAtDefaultWork guard(kThreads);
  constexpr int kRows = 512;
  // Each step alone stays on this thread; the three together pay for two.
  const int64_t perRow = kThreadWork * 9 / 10 / kRows;
  for (const int count : {1, 3}) {
    TDrawn drawn;
    TRowSteps steps;
    for (int i = 0; i < count; ++i) steps.Add(0, kRows, perRow, [&](TRowBand band) { drawn.Add(band); });
    steps.Draw();
    drawn.Expect(count == 1 ? 1 : std::min(2, BandThreads()), count, 0, kRows);
  }
}

TEST(RowBands, WorkStartedInABandStaysInIt) {
  BandsEverywhere bands(kThreads);
  std::atomic<int> outer{0}, whole{0}, elsewhere{0};
  ForRowBands(0, 64, 1, [&](TRowBand) {
    outer.fetch_add(1);
    const auto self = std::this_thread::get_id();
    ForRowBands(0, 100, 1000, [&](TRowBand band) {
      if (std::this_thread::get_id() != self) elsewhere.fetch_add(1);
      if (band.Top == 0 && band.Bottom == 100) whole.fetch_add(1);
    });
  });
  EXPECT_EQ(outer.load() > 1, BandThreads() > 1);
  EXPECT_EQ(whole.load(), outer.load());
  EXPECT_EQ(elsewhere.load(), 0);
}

TEST(RowBands, AFailingBandEndsTheWorkOnlyWhenNoBandRunsAnyMore) {
  BandsEverywhere bands(kThreads);
  std::atomic<int> started{0}, finished{0};
  try {
    ForRowBands(0, 32, 1, [&](TRowBand band) {
      started.fetch_add(1);
      if (band.Top == 0) throw std::runtime_error("band failed");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      finished.fetch_add(1);
    });
    FAIL() << "the band's exception was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "band failed");
  }
  const int done = finished.load();
  EXPECT_EQ(done, started.load() - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(finished.load(), done) << "a band ran on after the work had ended";
  // The pool takes the next work as usual.
  std::atomic<int> rows{0};
  ForRowBands(0, 32, 1, [&](TRowBand band) { rows.fetch_add(band.Bottom - band.Top); });
  EXPECT_EQ(rows.load(), 32);
}

TEST(RowSteps, EachBandRunsTheStepsInTheirOrder) {
  BandsEverywhere bands(kThreads);
  std::vector<int> rows(200, 0);
  TRowSteps steps;
  // Each step reads what the one before left in the row; the third covers only part.
  steps.Add(0, 200, 1, [&](TRowBand b) { std::fill(rows.begin() + b.Top, rows.begin() + b.Bottom, 1); });
  steps.Add(0, 200, 1, [&](TRowBand b) {
    for (int y = b.Top; y < b.Bottom; ++y) rows[size_t(y)] = rows[size_t(y)] * 10 + 2;
  });
  steps.Add(50, 120, 1, [&](TRowBand b) {
    for (int y = b.Top; y < b.Bottom; ++y) rows[size_t(y)] = rows[size_t(y)] * 10 + 3;
  });
  steps.Draw();
  EXPECT_TRUE(steps.Empty());
  for (int y = 0; y < 200; ++y) ASSERT_EQ(rows[size_t(y)], y >= 50 && y < 120 ? 123 : 12) << "row " << y;
}

// ---- every effect, drawn by the pool and by one thread ----------------------------

QImage Noise(int w, int h, uint32_t seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      p[x] = 0xFF000000u | (seed >> 8);
    }
  }
  return img;
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

// The wide bars appear in an order drawn from the clock.
bool OrderFromTheClock(int effect) { return effect >= pvttRectanglesFromTheLeft && effect <= 168; }

struct TDrawer {
  TPVTransitionEffects Engine{nullptr};
  QImage Frame;
  uint32_t Tick = 1000;
};

uint32_t gTick = 0;
uint32_t FakeClock() { return gTick += 7; }

void Prepare(TDrawer& d, int effect, const QImage& source, const QImage& target, const QImage& full) {
  d.Engine.Context().Clock = &FakeClock;
  d.Engine.Context().Rng.RandSeed = 4242;
  d.Engine.SetTransition(TPVTransitionType(effect));
  d.Engine.SetBackground(QColor(30, 60, 90));
  d.Engine.SetFullImage(&full);
  if (effect == pvttPanZoom) {
    TRect start, end;
    GetPanZoomEffectStartEndRects(source.width(), source.height(), full.width(), full.height(),
                                  pvpzPanTopLeftToBottomRight, 20, start, end);
    d.Engine.SetStartRect(start);
    d.Engine.SetEndRect(end);
    d.Engine.SetSmoothing(128);
  }
  d.Engine.PrepareBitmap(source, target);
}

// One frame on the threads given; the engine's clock is its own.
void DrawFrame(TDrawer& d, int threads, float percent) {
  BandsEverywhere bands(threads);
  gTick = d.Tick;
  d.Engine.CreateBitmap(percent, d.Frame);
  d.Tick = gTick;
}

class FrameBands : public testing::TestWithParam<int> {};

TEST_P(FrameBands, ThePoolDrawsTheFramesOneThreadDraws) {
  const int effect = GetParam();
  const float percents[] = {0, 0.2f, 3, 10, 25, 40, 50, 50, 62, 75, 90, 99, 100, 30, 100};
  for (const bool alternative : {false, true}) {
    PVGlobalSettings().TransitionsDrawAlternative = alternative;
    for (const QSize size : {QSize(97, 61), QSize(64, 48), QSize(7, 5), QSize(1, 3), QSize(33, 130)}) {
      const QImage source = Noise(size.width(), size.height(), 7), target = Noise(size.width(), size.height(), 99);
      const QImage full = Noise(size.width() * 3 / 2 + 5, size.height() * 3 / 2 + 3, 31);
      TDrawer one, pool;
      Prepare(one, effect, source, target, full);
      Prepare(pool, effect, source, target, full);
      for (const float percent : percents) {
        DrawFrame(one, 1, percent);
        if (OrderFromTheClock(effect) && one.Engine.Context().RunSetupDone && !pool.Engine.Context().RunSetupDone) {
          // The pool's run takes the order the one thread's drew.
          pool.Engine.Context().RandomOrder = one.Engine.Context().RandomOrder;
          pool.Engine.Context().RunSetupDone = true;
        }
        DrawFrame(pool, kThreads, percent);
        ASSERT_TRUE(SamePixels(one.Frame, pool.Frame))
            << "effect " << effect << " at " << size.width() << "x" << size.height() << ", " << percent
            << " %, alternative " << alternative;
      }
    }
  }
  PVGlobalSettings().TransitionsDrawAlternative = false;
}

std::string EffectName(const testing::TestParamInfo<int>& info) { return std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Effects, FrameBands, testing::Range(1, int(pvttPanZoom) + 1), EffectName);

}  // namespace
