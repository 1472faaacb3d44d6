// Frame cost of every effect: one whole run of a second drawn through the
// frame-on-demand mode, a frame every 20 ms (the steps the timed mode draws), and a
// closing table of the median milliseconds per frame.
//   effects [--size 1920x1080] [--threads 1] [Google Benchmark's options]
// --threads 0 draws with as many threads as the processor has. --threads 1,0 times
// both, a run with each in turn, so that a machine whose load changes meanwhile
// weighs on both alike; the table then holds both and their ratio.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "imaging/RowBands.h"
#include "platform/Arith.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionList.h"

using namespace lnv;

namespace {

int gWidth = 1920;
int gHeight = 1080;

QImage MakePicture(bool target) {
  QImage a(gWidth, gHeight, QImage::Format_RGB32);
  for (int y = 0; y < gHeight; ++y) {
    auto* p = reinterpret_cast<QRgb*>(a.scanLine(y));
    for (int x = 0; x < gWidth; ++x)
      p[x] = target ? qRgb(255 - (y & 255), (x * 3) & 255, 128) : qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  return a;
}

const QImage& Picture(bool target) {
  static const QImage pictures[2] = {MakePicture(false), MakePicture(true)};
  return pictures[target ? 1 : 0];
}

// The steps of a 1000 ms linear run ticked every 20 ms: the first tick draws
// step 0, each later tick the step of the tick before.
std::vector<float> RunPercents() {
  std::vector<float> percents{0.f};
  for (int ms = 0; ms < 1000; ms += 20) percents.push_back(float(Trunc(ms / 1000.0 * 1024.0)) * 100.f / 1024.f);
  return percents;
}

// The thread counts timed, each run by run in turn.
std::vector<int> gThreads{1};

std::map<int, std::vector<double>>& Medians() {
  static std::map<int, std::vector<double>> medians;
  return medians;
}

double Median(std::vector<double> Values) {
  std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
  return Values[Values.size() / 2];
}

void BM_Effect(benchmark::State& state) {
  const int effect = int(state.range(0));
  const std::vector<float> percents = RunPercents();
  std::vector<std::vector<double>> frameMs(gThreads.size());
  QImage dest(gWidth, gHeight, QImage::Format_RGB32);
  double runSeconds = 0;
  const auto run = [&](std::vector<double>& ms) {
    TPVTransitionEffects engine(nullptr);
    engine.SetTransition(TPVTransitionType(effect));
    engine.SetFullImage(&Picture(false));
    if (effect == pvttPanZoom) {
      // A pan over the picture, each frame blended over the last one.
      TRect start, end;
      GetPanZoomEffectStartEndRects(gWidth, gHeight, gWidth, gHeight, pvpzPanTopLeftToBottomRight, 20, start, end);
      engine.SetStartRect(start);
      engine.SetEndRect(end);
      engine.SetSmoothing(128);
    }
    engine.PrepareBitmap(Picture(false), Picture(true));
    for (float p : percents) {
      const auto t0 = std::chrono::steady_clock::now();
      engine.CreateBitmap(p, dest);
      const auto t1 = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(t1 - t0).count();
      runSeconds += s;
      ms.push_back(s * 1000.0);
    }
    benchmark::DoNotOptimize(dest.constBits());
  };
  for (auto _ : state) {
    runSeconds = 0;
    for (size_t i = 0; i < gThreads.size(); ++i) {
      SetBandThreads(gThreads[i]);
      run(frameMs[i]);
    }
    state.SetIterationTime(runSeconds);
  }
  std::vector<double> medians;
  for (size_t i = 0; i < gThreads.size(); ++i) {
    medians.push_back(Median(frameMs[i]));
    std::string counter = "median_ms_per_frame";
    if (gThreads.size() > 1) counter.append("_").append(std::to_string(gThreads[i]));
    state.counters[counter] = medians.back();
  }
  Medians()[effect] = std::move(medians);
  state.counters["frames"] = double(frameMs[0].size());
}

// Takes --size and --threads out of the arguments; false for a bad value.
bool ReadOwnOptions(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const bool size = !std::strcmp(argv[i], "--size"), count = !std::strcmp(argv[i], "--threads");
    if (!size && !count) {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    char rest = 0;
    if (size) {
      if (std::sscanf(value, "%dx%d%c", &gWidth, &gHeight, &rest) != 2 || gWidth < 1 || gHeight < 1) return false;
      continue;
    }
    gThreads.clear();
    for (const char* p = value;; ++p) {
      int threads = 0, used = 0;
      if (!std::isdigit(static_cast<unsigned char>(*p)) || std::sscanf(p, "%d%n", &threads, &used) != 1) return false;
      if (threads == 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
      gThreads.push_back(threads);
      p += used;
      if (*p != ',') {
        if (*p) return false;
        break;
      }
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReadOwnOptions(argc, argv)) {
    std::fprintf(stderr, "usage: effects [--size WxH] [--threads N[,N...]] [Google Benchmark's options]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (int effect = 1; effect <= pvttPanZoom; ++effect) {
    const TEffect* row = PVTransitionList(effect);
    const std::string name = "effect/" + std::to_string(effect) + "/" + (row ? row->Name : "Pan Zoom");
    benchmark::RegisterBenchmark(name.c_str(), BM_Effect)
        ->Arg(effect)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%dx%d, median ms per frame\n%-7s %-48s", gWidth, gHeight, "effect", "name");
  for (const int threads : gThreads) std::printf(" %7d thread%s", threads, threads == 1 ? " " : "s");
  if (gThreads.size() == 2) std::printf("    ratio");
  std::printf("\n");
  for (const auto& [effect, medians] : Medians()) {
    const TEffect* row = PVTransitionList(effect);
    std::printf("%-7d %-48s", effect, row ? row->Name : "Pan Zoom");
    for (const double median : medians) std::printf(" %15.3f", median);
    if (medians.size() == 2) std::printf(" %8.2f", medians[0] / medians[1]);
    std::printf("\n");
  }
  return 0;
}
