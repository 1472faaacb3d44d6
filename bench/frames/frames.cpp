// The frames of Lanternova's effects as they reach the screen: the program runs a
// timed show full screen on an Xvfb screen, and every change of the screen is read
// from the frame buffer file that Xvfb -fbdir keeps (mapped, and polled every half
// millisecond), never from what the program says about itself. Changes closer
// together than a few milliseconds are one frame, as a large frame may reach the
// screen in several updates; a pause of a few hundred milliseconds ends an effect.
// Run it through bench/frames/run.sh, which starts the X server.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/viewers/Launch.h"
#include "tools/ToolOptions.h"

namespace {

using benchlaunch::Clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The screen as Xvfb keeps it in its frame buffer file: an XWD dump, its header
// in the most significant byte first, then the pixels, 32 bits each.
class ScreenFile {
 public:
  ~ScreenFile() {
    if (fMap != MAP_FAILED) munmap(fMap, fSize);
  }

  bool Open(const char* Path) {
    const int fd = open(Path, O_RDONLY);
    if (fd < 0) return Fail("cannot open the screen file");
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 100) {
      close(fd);
      return Fail("the screen file is too short");
    }
    fSize = size_t(st.st_size);
    fMap = mmap(nullptr, fSize, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (fMap == MAP_FAILED) return Fail("cannot map the screen file");
    const auto* p = static_cast<const uint8_t*>(fMap);
    const auto field = [p](int i) {
      return uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    };
    if (field(1) != 7 || field(11) != 32) return Fail("not a 32-bit XWD screen");
    width = int(field(4));
    height = int(field(5));
    fStride = field(12);
    const size_t offset = size_t(field(0)) + size_t(field(19)) * 12;  // the header, then the colour map
    if (offset + size_t(fStride) * size_t(height) > fSize) return Fail("the screen file is cut short");
    fPixels = p + offset;
    return true;
  }

  // Every second pixel of every eighth row: enough to see any effect's frame, and
  // read in a fraction of a millisecond even at 3840 x 2160.
  void Sample(std::vector<uint32_t>& Out) const {
    Out.clear();
    for (int y = 0; y < height; y += 8) {
      const auto* row = reinterpret_cast<const uint32_t*>(fPixels + size_t(y) * fStride);
      for (int x = 0; x < width; x += 2) Out.push_back(row[x] & 0xFFFFFFu);
    }
  }

  int width = 0, height = 0;

 private:
  static bool Fail(const char* Why) {
    std::fprintf(stderr, "frames: %s\n", Why);
    return false;
  }

  void* fMap = MAP_FAILED;
  size_t fSize = 0;
  const uint8_t* fPixels = nullptr;
  uint32_t fStride = 0;
};

struct Options {
  QString lanternova, screenFile, work;
  std::vector<int> effects{1, 25, 187, 189, 215, 226, 237, 238};
  int runs = 3, duration = 1000, showDelay = 2500;
  double mergeMs = 10, pauseMs = 300;
  bool verbose = false;
};

// One effect on the screen: its frames' times from its first one.
using Burst = std::vector<double>;

// The effects of a show of Effect, until Runs of them have been seen (or the show
// gave up): every run of frames without a pause of pauseMs that lasts at least half
// the effect's duration. What the screen shows before it first keeps still for half
// the show's delay is the program starting and its first picture, no effect.
std::vector<Burst> WatchShow(const Options& o, const ScreenFile& screen, const QString& folder, int effect,
                             int serial) {
  const QString home = QStringLiteral("%1/run-%2").arg(o.work).arg(serial);
  benchlaunch::Running run(home, {o.lanternova.toStdString(), folder.toStdString(), "/fullscr"},
                           benchlaunch::LanternovaSettings({{"Enable Transition", 1},
                                                            {"Effect", effect},
                                                            {"Duration", o.duration},
                                                            {"Timed", 1},
                                                            {"ShowDelay", o.showDelay},
                                                            {"AutoOpenFolder", 0},
                                                            {"Repeat", 1}}));
  std::vector<Burst> effects;
  if (!run.ok()) return effects;
  const double giveUpMs = 10000.0 + (o.runs + 1) * double(o.showDelay + o.duration) * 2;
  std::vector<uint32_t> last, now;
  screen.Sample(last);
  Burst burst;
  double lastChange = 0;
  bool started = false;
  for (;;) {
    const Clock::time_point poll = Clock::now();
    const double at = MsSince(run.started);
    screen.Sample(now);
    if (now != last) {
      if (at - lastChange > o.pauseMs) burst.clear();
      if (at - lastChange > o.mergeMs) burst.push_back(at);
      lastChange = at;
      last.swap(now);
    } else if (!started) {
      started = lastChange > 0 && at - lastChange > o.showDelay / 2.0;
      burst.clear();
    } else if (!burst.empty() && at - lastChange > o.pauseMs) {
      if (burst.back() - burst.front() >= o.duration / 2.0) effects.push_back(burst);
      burst.clear();
      if (int(effects.size()) >= o.runs) break;
    }
    if (at > giveUpMs || !run.Alive()) {
      std::fprintf(stderr, "frames: effect %d: %zu of %d effects seen\n", effect, effects.size(), o.runs);
      break;
    }
    std::this_thread::sleep_until(poll + std::chrono::microseconds(500));
  }
  return effects;
}

// Two pictures of the screen's size that differ in every pixel by far, so that any
// frame of any effect changes the screen.
bool MakePictures(const QString& Folder, int W, int H) {
  QDir().mkpath(Folder);
  for (int k = 0; k < 2; ++k) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < W; ++x) {
        const int r = x * 255 / W, g = y * 255 / H, b = ((x / 64 + y / 64) & 1) * 160 + 40;
        row[x] = k ? qRgb(255 - r, 255 - g, 255 - b) : qRgb(r, g, b);
      }
    }
    if (!img.save(QStringLiteral("%1/%2.jpg").arg(Folder).arg(k), "JPG", 92)) return false;
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Usage() {
  std::printf(
      "usage: frames --lanternova FILE --screen-file FILE [options]   (see bench/frames/run.sh)\n"
      "  --effects LIST     effect numbers, comma-separated (1,25,187,189,215,226,237,238)\n"
      "  --runs N           effects counted of each number (3)\n"
      "  --duration MS      the effects' duration (1000)\n"
      "  --merge MS         screen updates closer than this are one frame (10)\n"
      "  --work DIR         where the pictures and the runs' settings go, kept (a temporary folder)\n"
      "  --verbose 1        print every effect's frames\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  const int exit = lnvtools::ReadOptions(app.arguments(), "frames", Usage, [&](const QString& n, const QString& v) {
    bool ok = true;
    if (n == "--lanternova") o.lanternova = v;
    else if (n == "--screen-file") o.screenFile = v;
    else if (n == "--effects") {
      o.effects.clear();
      for (const QString& e : v.split(',', Qt::SkipEmptyParts)) {
        o.effects.push_back(e.toInt(&ok));
        if (!ok || o.effects.back() < 1 || o.effects.back() > 250) ok = false;
        if (!ok) break;
      }
    } else if (n == "--runs") o.runs = v.toInt(&ok);
    else if (n == "--duration") o.duration = v.toInt(&ok);
    else if (n == "--merge") o.mergeMs = v.toDouble(&ok);
    else if (n == "--work") o.work = v;
    else if (n == "--verbose") o.verbose = v.toInt(&ok) != 0;
    else {
      std::fprintf(stderr, "frames: unknown option %s\n", qPrintable(n));
      return false;
    }
    if (!ok) std::fprintf(stderr, "frames: bad value for %s: %s\n", qPrintable(n), qPrintable(v));
    return ok;
  });
  if (exit >= 0) return exit;
  if (o.lanternova.isEmpty() || o.screenFile.isEmpty() || o.effects.empty() || o.runs < 1 || o.duration < 1) {
    Usage();
    return 2;
  }
  ScreenFile screen;
  if (!screen.Open(qPrintable(o.screenFile))) return 1;
  std::optional<QTemporaryDir> temp;
  if (o.work.isEmpty()) {
    temp.emplace();
    if (!temp->isValid()) return 1;
    o.work = temp->path();
  }
  const QString pictures = o.work + "/pictures";
  if (!MakePictures(pictures, screen.width, screen.height)) return 1;

  std::printf("Screen %dx%d, effects of %d ms, %d of each; frames are screen changes %.0f ms apart or more\n",
              screen.width, screen.height, o.duration, o.runs, o.mergeMs);
  std::printf("%-7s %-22s %s\n", "effect", "frames: median (all)", "median ms between frames");
  int serial = 0;
  for (const int effect : o.effects) {
    const std::vector<Burst> seen = WatchShow(o, screen, pictures, effect, ++serial);
    std::vector<double> counts, gaps;
    std::string all;
    for (const Burst& b : seen) {
      counts.push_back(double(b.size()));
      if (!all.empty()) all += ' ';
      all += std::to_string(b.size());
      for (size_t i = 1; i < b.size(); ++i) gaps.push_back(b[i] - b[i - 1]);
      if (o.verbose) {
        std::printf("  effect %d:", effect);
        for (const double t : b) std::printf(" %.0f", t - b.front());
        std::printf("\n");
      }
    }
    std::printf("%-7d %-22s %.1f\n", effect, (std::to_string(int(Median(counts))) + " (" + all + ")").c_str(),
                Median(gaps));
    std::fflush(stdout);
  }
  return 0;
}
