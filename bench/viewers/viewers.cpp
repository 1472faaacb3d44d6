// Lanternova beside feh on one X screen: launch until the first picture is on
// screen, a key until the next picture is drawn, an effect's first frame, and
// resident memory. Every time is read from the X server's own frame buffer (a
// few rows of the root window, polled every 2 ms), never from what a program
// says about itself, and every key reaches the window through the X server.
// Run it through bench/viewers/run.sh, which starts the X server.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/viewers/Launch.h"
#include "tools/ToolOptions.h"


namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ------------------------------------------------------------------ pictures

struct Rgb {
  int r, g, b;
};

// Each picture carries one of these saturated colours in its middle. Nothing
// else on the screen comes within kTolerance of any of them: not the white
// root, not Lanternova's blue gradient and toolbars, not feh's black, and not
// the greyish texture around the middle block (its channels lie close
// together, these colours' channels far apart).
constexpr Rgb kPalette[] = {{200, 30, 30},  {30, 200, 30},  {30, 30, 200},  {200, 200, 30},
                            {200, 30, 200}, {30, 200, 200}, {200, 115, 30}, {200, 30, 115},
                            {115, 200, 30}, {30, 200, 115}, {115, 30, 200}, {30, 115, 200}};
constexpr int kPaletteSize = int(std::size(kPalette));
constexpr int kTolerance = 40;

Rgb PictureColour(int index) { return kPalette[index % kPaletteSize]; }

// A picture of the given size: the middle half in both directions is its own
// colour with a little noise; around it a photo-like texture (gradients,
// edges, fine noise), shifted and tinted per picture, so the decoders have
// real work and an effect changes pixels everywhere.
QImage MakePicture(int w, int h, int index) {
  QImage im(w, h, QImage::Format_RGB32);
  const Rgb id = PictureColour(index);
  const int tint = (index % 3) * 10 - 10;
  const int ox = index * 37, oy = index * 23;
  std::uint32_t seed = 2654435761u * std::uint32_t(index + 1);
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(im.scanLine(y));
    const bool middleRow = y >= h / 4 && y < h * 3 / 4;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 27) - 16;
      if (middleRow && x >= w / 4 && x < w * 3 / 4) {
        line[x] = qRgb(clamp(id.r + noise / 4), clamp(id.g + noise / 4), clamp(id.b + noise / 4));
      } else {
        const int edge = (((x + ox) / 97 + (y + oy) / 61) % 2) * 40;
        const int l = 50 + int(std::int64_t(x) * 110 / w) + int(std::int64_t(y) * 50 / h) + edge + noise;
        line[x] = qRgb(clamp(l + tint), clamp(l), clamp(l - tint));
      }
    }
  }
  return im;
}

bool SavePicture(const QString& file, int w, int h, int index) {
  const bool png = file.endsWith(".png");
  if (!MakePicture(w, h, index).save(file, png ? "PNG" : "JPG", png ? -1 : 90)) {
    std::fprintf(stderr, "viewers: cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ the screen

// A few full-width rows of the root window, read back from the X server. With
// no compositor the root window's image is what the screen shows.
class ScreenRows {
 public:
  ~ScreenRows() {
    if (fDisplay) XCloseDisplay(fDisplay);
  }

  bool Open() {
    fDisplay = XOpenDisplay(nullptr);
    if (!fDisplay) {
      std::fprintf(stderr, "viewers: cannot open the X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
      return false;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(fDisplay, &eventBase, &errorBase, &major, &minor)) {
      std::fprintf(stderr, "viewers: the X server has no XTest extension\n");
      return false;
    }
    fRoot = DefaultRootWindow(fDisplay);
    width = DisplayWidth(fDisplay, DefaultScreen(fDisplay));
    height = DisplayHeight(fDisplay, DefaultScreen(fDisplay));
    Visual* v = DefaultVisual(fDisplay, DefaultScreen(fDisplay));
    if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
      std::fprintf(stderr, "viewers: needs a 24-bit true-colour screen\n");
      return false;
    }
    // Rows through the middle of the screen, where a fitted picture's middle
    // block lies whether it fills the screen or a window at the top left.
    for (int k = 3; k <= 6; ++k) fRows.push_back(height * k / 10);
    pixels.resize(fRows.size() * size_t(width));
    return true;
  }

  void Grab() {
    for (size_t r = 0; r < fRows.size(); ++r) {
      XImage* im = XGetImage(fDisplay, fRoot, 0, fRows[r], unsigned(width), 1, AllPlanes, ZPixmap);
      if (!im) continue;
      std::uint32_t* out = pixels.data() + r * size_t(width);
      if (im->bits_per_pixel == 32) {
        std::copy_n(reinterpret_cast<const std::uint32_t*>(im->data), width, out);
      } else {
        for (int x = 0; x < width; ++x) out[x] = std::uint32_t(XGetPixel(im, x, 0));
      }
      XDestroyImage(im);
    }
  }

  static Rgb Split(std::uint32_t p) { return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}; }

  int Count(const Rgb& c) const {
    return int(std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) {
      const Rgb s = Split(p);
      return std::abs(s.r - c.r) <= kTolerance && std::abs(s.g - c.g) <= kTolerance &&
             std::abs(s.b - c.b) <= kTolerance;
    }));
  }

  // Pixels that differ clearly from those of an earlier grab.
  int Changed(const std::vector<std::uint32_t>& before) const {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const Rgb a = Split(pixels[i]), b = Split(before[i]);
      if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24) ++n;
    }
    return n;
  }

  // Pixels other than the empty screen's white.
  int Covered() const {
    return int(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }));
  }

  void PointerTo(int x, int y) {
    XTestFakeMotionEvent(fDisplay, -1, x, y, CurrentTime);
    XSync(fDisplay, False);
  }

  // The focus follows the pointer, so a key goes to the window under it, as
  // it would for a person with no window manager; a program may still take
  // the focus for its window itself.
  void FocusUnderPointer() {
    XSetInputFocus(fDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(fDisplay, False);
  }

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(fDisplay, sym);
    XTestFakeKeyEvent(fDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(fDisplay, code, False, CurrentTime);
    XSync(fDisplay, False);
  }

  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;

 private:
  Display* fDisplay = nullptr;
  Window fRoot = 0;
  std::vector<int> fRows;
};

// Polls the screen until done(at) holds, at being the milliseconds from t0 to
// the grab: that time, or -1 after timeoutMs.
double WaitFor(ScreenRows& screen, Clock::time_point t0, double timeoutMs, const std::function<bool(double)>& done) {
  for (;;) {
    const Clock::time_point grab = Clock::now();
    screen.Grab();
    const double at = std::chrono::duration<double, std::milli>(grab - t0).count();
    if (done(at)) return at;
    if (at > timeoutMs) return -1;
    std::this_thread::sleep_until(grab + std::chrono::milliseconds(2));
  }
}

// ------------------------------------------------------------------ the programs

struct Options {
  QString lanternova, feh, work;
  int launches = 7, shows = 3, presses = 20, effectPresses = 8, effect = 5, duration = 1000;
  int windowWidth = 1280, windowHeight = 960;
  bool keep = false, verbose = false, showFullScreen = false;
  QStringList only;
};

// How one program is started: a picture or folder, in a window or full screen,
// with effects or without.
struct Launch {
  QString path;
  bool fullScreen = false;
  bool effects = false;
};

struct Program {
  std::string name;
  std::function<std::vector<std::string>(const Launch&)> argv;
  // Lanternova's settings for the run; feh needs none.
  std::function<std::string(const Launch&)> settings;
};

using benchlaunch::Running;

// A run of Program as Launch asks, with its own folders under the work folder.
std::unique_ptr<Running> Start(const Options& o, const Program& p, const Launch& l, int serial) {
  const QString home = QStringLiteral("%1/run-%2-%3").arg(o.work, QString::fromStdString(p.name)).arg(serial);
  return std::make_unique<Running>(home, p.argv(l), p.settings ? p.settings(l) : std::string());
}

std::string LanternovaSettings(const Options& o, const Launch& l) {
  return benchlaunch::LanternovaSettings({{"Enable Transition", l.effects ? 1 : 0},
                                          {"Effect", o.effect},
                                          {"Duration", o.duration},
                                          {"Timed", 0},
                                          {"AutoOpenFolder", 0},
                                          {"Repeat", 1},
                                          {"WindowState", 0},
                                          {"WindowLeft", 0},
                                          {"WindowTop", 0},
                                          {"WindowWidth", o.windowWidth},
                                          {"WindowHeight", o.windowHeight}});
}

std::vector<Program> Programs(const Options& o) {
  std::vector<Program> all;
  if (!o.lanternova.isEmpty())
    all.push_back({"Lanternova",
                   [&o](const Launch& l) {
                     std::vector<std::string> a{o.lanternova.toStdString(), l.path.toStdString()};
                     if (l.fullScreen) a.push_back("/fullscr");
                     return a;
                   },
                   [&o](const Launch& l) { return LanternovaSettings(o, l); }});
  if (!o.feh.isEmpty())
    all.push_back({"feh",
                   [&o](const Launch& l) {
                     std::vector<std::string> a{o.feh.toStdString(), "--sort", "filename", "--scale-down"};
                     if (l.fullScreen) {
                       a.push_back("--fullscreen");
                     } else {
                       a.push_back("--geometry");
                       a.push_back(QStringLiteral("%1x%2+0+0").arg(o.windowWidth).arg(o.windowHeight).toStdString());
                     }
                     a.push_back(l.path.toStdString());
                     return a;
                   },
                   nullptr});
  return all;
}

// ------------------------------------------------------------------ results

// Samples per row and program, printed as medians with their range.
class Table {
 public:
  void Add(const std::string& row, const std::string& program, double v) {
    if (std::find(fRows.begin(), fRows.end(), row) == fRows.end()) fRows.push_back(row);
    fData[row][program].push_back(v);
  }

  static double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  void Print(const std::vector<Program>& programs) const {
    // The times first, then the memory, each in the order measured.
    std::vector<std::string> rows = fRows;
    std::stable_partition(rows.begin(), rows.end(), [](const std::string& r) { return r.find("(MiB)") == r.npos; });
    const int labelWidth = 66, cellWidth = 22;
    std::printf("\n%-*s", labelWidth, "median (min-max)");
    for (const Program& p : programs) std::printf("%*s", cellWidth, p.name.c_str());
    if (programs.size() == 2) std::printf("%8s", "ratio");
    std::printf("\n");
    for (const std::string& row : rows) {
      std::printf("%-*s", labelWidth, row.c_str());
      std::vector<double> medians;
      for (const Program& p : programs) {
        const auto it = fData.at(row).find(p.name);
        if (it == fData.at(row).end() || it->second.empty()) {
          std::printf("%*s", cellWidth, "-");
          medians.push_back(-1);
          continue;
        }
        const std::vector<double>& v = it->second;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        const double m = Median(v);
        medians.push_back(m);
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.0f (%.0f-%.0f)", m, *lo, *hi);
        std::printf("%*s", cellWidth, cell);
      }
      if (medians.size() == 2 && medians[0] > 0 && medians[1] > 0) std::printf("%8.2f", medians[0] / medians[1]);
      std::printf("\n");
    }
  }

 private:
  std::vector<std::string> fRows;
  std::map<std::string, std::map<std::string, std::vector<double>>> fData;
};

// ------------------------------------------------------------------ the runs

struct Pictures {
  QString portraitPng;        // 1080x1920, colour 0
  QString bigJpeg;            // 14 MP, colour 1
  QString showFolder;         // a00..a20.jpg at 1920x1080, then z-14mp.jpg
  int showCount = 21;         // 1080p pictures in the show folder
};

bool MakePictures(const Options& o, Pictures& p) {
  const QString one = o.work + "/portrait", big = o.work + "/big", show = o.work + "/show";
  for (const QString& d : {one, big, show}) QDir().mkpath(d);
  p.portraitPng = one + "/portrait-1080x1920.png";
  p.bigJpeg = big + "/big-4592x3056.jpg";
  p.showFolder = show;
  if (!SavePicture(p.portraitPng, 1080, 1920, 0) || !SavePicture(p.bigJpeg, 4592, 3056, 1)) return false;
  for (int i = 0; i < p.showCount; ++i)
    if (!SavePicture(QStringLiteral("%1/a%2.jpg").arg(show).arg(i, 2, 10, QLatin1Char('0')), 1920, 1080, i))
      return false;
  // The large picture comes last, so it follows the twenty 1080p ones.
  return SavePicture(show + "/z-4592x3056.jpg", 4592, 3056, p.showCount);
}

class Bench {
 public:
  Bench(const Options& o, ScreenRows& s, Table& t) : fO(o), fScreen(s), fTable(t) {}

  // The screen is empty again (the white root) once the last program's window
  // has gone.
  void WaitEmpty() {
    if (WaitFor(fScreen, Clock::now(), 5000, [&](double) { return fScreen.Covered() == 0; }) < 0)
      std::fprintf(stderr, "viewers: the screen did not clear\n");
  }

  bool Shown(int index) const { return fScreen.Count(PictureColour(index)) >= kMinMatch; }
  bool Gone(int index) const { return fScreen.Count(PictureColour(index)) == 0; }

  void MeasureLaunch(const Program& p, const Launch& l, int colour, const std::string& what) {
    WaitEmpty();
    const auto started = Start(fO, p, l, ++fSerial);
    Running& run = *started;
    if (!run.ok()) return;
    double window = -1;
    const double picture = WaitFor(fScreen, run.started, 30000, [&](double at) {
      if (window < 0 && fScreen.Covered() > 0) window = at;
      return Shown(colour) || !run.Alive();
    });
    if (picture < 0 || !run.Alive()) {
      std::fprintf(stderr, "viewers: %s: %s never showed up\n", p.name.c_str(), what.c_str());
      return;
    }
    fTable.Add("launch to its window on screen, " + what + " (ms)", p.name, window);
    fTable.Add("launch to the picture on screen, " + what + " (ms)", p.name, picture);
    if (fO.verbose) std::printf("%s %s: window %.0f ms, picture %.0f ms\n", p.name.c_str(), what.c_str(), window, picture);
  }

  // A key Right until picture `to` has replaced picture `from` on screen.
  double KeyTo(int from, int to) {
    const Clock::time_point t0 = Clock::now();
    fScreen.Key(XK_Right);
    return WaitFor(fScreen, t0, 30000, [&](double) { return Shown(to) && Gone(from); });
  }

  // The show's first picture is on screen, and the pointer lies over the
  // window, so that the keys reach it.
  bool ShowStarted(Running& run, const Program& p) {
    if (!run.ok()) return false;
    if (WaitFor(fScreen, run.started, 30000, [&](double) { return Shown(0) || !run.Alive(); }) < 0 || !run.Alive()) {
      std::fprintf(stderr, "viewers: %s: the show's first picture never showed up\n", p.name.c_str());
      return false;
    }
    fScreen.PointerTo(fO.windowWidth / 2, fO.windowHeight / 2);
    return true;
  }

  // Twenty (--presses) 1080p pictures by key, effects off, then the 14 MP one and back to
  // the first: the key times and the resident memory along the way.
  void MeasureShow(const Program& p, const Pictures& pics) {
    WaitEmpty();
    const auto started = Start(fO, p, {pics.showFolder, fO.showFullScreen, false}, ++fSerial);
    Running& run = *started;
    if (!ShowStarted(run, p)) return;
    SleepMs(1000);
    fTable.Add("resident memory after start (MiB)", p.name, run.StatusMiB("VmRSS"));
    for (int i = 1; i <= fO.presses; ++i) {
      SleepMs(250);
      const double ms = KeyTo(i - 1, i);
      if (ms < 0) {
        std::fprintf(stderr, "viewers: %s: picture %d never showed up after the key\n", p.name.c_str(), i);
        return;
      }
      fTable.Add("key Right to the next 1080p JPEG drawn, effects off (ms)", p.name, ms);
      if (fO.verbose) std::printf("%s key %d: %.0f ms\n", p.name.c_str(), i, ms);
    }
    SleepMs(1000);
    fTable.Add(QStringLiteral("resident memory after %1 more 1080p pictures (MiB)").arg(fO.presses).toStdString(), p.name,
               run.StatusMiB("VmRSS"));
    // On to the 14 MP picture at the end of the folder, and past it to the first.
    for (int at = fO.presses; at < pics.showCount - 1; ++at) {
      SleepMs(250);
      if (KeyTo(at, at + 1) < 0) return;
    }
    SleepMs(250);
    const double big = KeyTo(pics.showCount - 1, pics.showCount);
    if (big < 0) return;
    fTable.Add("key Right to a 14 MP JPEG drawn, effects off (ms)", p.name, big);
    SleepMs(500);
    if (KeyTo(pics.showCount, 0) < 0) return;
    SleepMs(1000);
    fTable.Add("resident memory after a 14 MP picture has left the screen (MiB)", p.name, run.StatusMiB("VmRSS"));
    fTable.Add("peak resident memory over the whole show (MiB)", p.name, run.StatusMiB("VmHWM"));
  }

  // Lanternova with its effect on: from the key to the first frame that
  // changes the screen, and to the frame that completes the effect.
  void MeasureEffect(const Program& p, const Pictures& pics) {
    WaitEmpty();
    const auto started = Start(fO, p, {pics.showFolder, fO.showFullScreen, true}, ++fSerial);
    Running& run = *started;
    if (!ShowStarted(run, p)) return;
    SleepMs(fO.duration + 500);
    const std::string effect = QStringLiteral("effect %1 of %2 ms").arg(fO.effect).arg(fO.duration).toStdString();
    for (int i = 1; i <= fO.effectPresses; ++i) {
      SleepMs(300);
      fScreen.Grab();
      const std::vector<std::uint32_t> before = fScreen.pixels;
      const Clock::time_point t0 = Clock::now();
      fScreen.Key(XK_Right);
      const double first = WaitFor(fScreen, t0, 30000, [&](double) { return fScreen.Changed(before) >= 4; });
      // The effect's last frame is the last change before the screen keeps still.
      double last = first;
      std::vector<std::uint32_t> previous = fScreen.pixels;
      WaitFor(fScreen, t0, 30000, [&](double at) {
        if (fScreen.pixels != previous) {
          last = at;
          previous = fScreen.pixels;
        }
        return at - last > kStillMs;
      });
      const double done = Shown(i) && Gone(i - 1) ? last : -1;
      if (first < 0 || done < 0) {
        std::fprintf(stderr, "viewers: %s: the effect to picture %d never showed up\n", p.name.c_str(), i);
        return;
      }
      fTable.Add("key Right to the first frame of " + effect + " (ms)", p.name, first);
      fTable.Add("key Right to the last frame of that effect (ms)", p.name, done);
      if (fO.verbose) std::printf("%s effect key %d: first %.0f ms, done %.0f ms\n", p.name.c_str(), i, first, done);
    }
  }

 private:
  // Pixels of a picture's own colour in the sampled rows before it counts as
  // shown: far more than a stray edge pixel, far fewer than the smallest
  // middle block that the rows cross.
  static constexpr int kMinMatch = 100;
  // A pause in the frames this long ends an effect; its frames come every 20 ms.
  static constexpr double kStillMs = 400;

  const Options& fO;
  ScreenRows& fScreen;
  Table& fTable;
  int fSerial = 0;
};

void Usage() {
  std::printf(
      "usage: viewers --lanternova FILE --feh FILE [options]   (on an X screen; see bench/viewers/run.sh)\n"
      "  --launches N        launches of each kind and program (7)\n"
      "  --shows N           slide shows of each program, for the key times and memory (3)\n"
      "  --presses N         key presses over 1080p pictures in each show (1-20, 20)\n"
      "  --effect N          Lanternova's effect for the effect timing (5)\n"
      "  --duration MS       its duration (1000)\n"
      "  --effect-presses N  key presses with the effect on (1-20, 8)\n"
      "  --window WxH        the window of both programs, at the top left (1280x960)\n"
      "  --show-full 1       the shows (key times, memory, effect) in full screen, not in the window\n"
      "  --only NAMES        Lanternova and/or feh, comma-separated (both)\n"
      "  --work DIR          where the pictures and the runs' settings go, kept (a temporary folder)\n"
      "  --keep 1            keep the temporary folder\n"
      "  --verbose 1         print every sample\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options o;
  const int exit = lnvtools::ReadOptions(app.arguments(), "viewers", Usage, [&](const QString& n, const QString& v) {
    bool ok = true;
    if (n == "--lanternova") o.lanternova = v;
    else if (n == "--feh") o.feh = v;
    else if (n == "--launches") o.launches = v.toInt(&ok);
    else if (n == "--shows") o.shows = v.toInt(&ok);
    else if (n == "--presses") o.presses = v.toInt(&ok);
    else if (n == "--effect") o.effect = v.toInt(&ok);
    else if (n == "--duration") o.duration = v.toInt(&ok);
    else if (n == "--effect-presses") o.effectPresses = v.toInt(&ok);
    else if (n == "--window") {
      const QStringList wh = v.split('x');
      bool okh = false;
      o.windowWidth = wh.value(0).toInt(&ok);
      o.windowHeight = wh.value(1).toInt(&okh);
      ok = ok && okh && wh.size() == 2;
    } else if (n == "--only") o.only = v.toLower().split(',');
    else if (n == "--work") o.work = v;
    else if (n == "--keep") o.keep = v.toInt(&ok) != 0;
    else if (n == "--show-full") o.showFullScreen = v.toInt(&ok) != 0;
    else if (n == "--verbose") o.verbose = v.toInt(&ok) != 0;
    else {
      std::fprintf(stderr, "viewers: unknown option %s\n", qPrintable(n));
      return false;
    }
    if (!ok) std::fprintf(stderr, "viewers: bad value for %s: %s\n", qPrintable(n), qPrintable(v));
    return ok;
  });
  if (exit >= 0) return exit;
  // The presses walk the 1080p pictures of one folder, which the 14 MP one ends.
  if (o.presses < 1 || o.presses > 20 || o.effectPresses < 1 || o.effectPresses > 20) {
    std::fprintf(stderr, "viewers: --presses and --effect-presses take 1 to 20\n");
    return 2;
  }
  if (!o.only.isEmpty()) {
    if (!o.only.contains("lanternova")) o.lanternova.clear();
    if (!o.only.contains("feh")) o.feh.clear();
  }
  if (o.lanternova.isEmpty() && o.feh.isEmpty()) {
    Usage();
    return 2;
  }

  ScreenRows screen;
  if (!screen.Open()) return 1;
  // A folder given with --work is the caller's and stays.
  std::optional<QTemporaryDir> temp;
  if (o.work.isEmpty()) {
    temp.emplace();
    if (!temp->isValid()) return 1;
    temp->setAutoRemove(!o.keep);
    o.work = temp->path();
  }
  std::printf("Making the pictures in %s ...\n", qPrintable(o.work));
  std::fflush(stdout);
  Pictures pics;
  if (!MakePictures(o, pics)) return 1;

  std::ifstream load("/proc/loadavg");
  std::string loadBefore;
  std::getline(load, loadBefore);
  const std::vector<Program> programs = Programs(o);
  Table table;
  Bench bench(o, screen, table);
  screen.FocusUnderPointer();
  // The programs take turns, so a slow spell of the machine falls on both.
  for (int r = 0; r < o.launches; ++r)
    for (const Program& p : programs) {
      bench.MeasureLaunch(p, {pics.portraitPng, false, false}, 0, "1080x1920 PNG, windowed");
      bench.MeasureLaunch(p, {pics.bigJpeg, true, false}, 1, "14 MP JPEG, full screen");
    }
  for (int r = 0; r < o.shows; ++r)
    for (const Program& p : programs) bench.MeasureShow(p, pics);
  for (const Program& p : programs)
    if (p.settings) bench.MeasureEffect(p, pics);
  bench.WaitEmpty();

  std::ifstream loadEnd("/proc/loadavg");
  std::string loadAfter;
  std::getline(loadEnd, loadAfter);
  std::printf("\nScreen %dx%d, window %dx%d at the top left; %d launches, %d shows of %d key presses each.\n",
              screen.width, screen.height, o.windowWidth, o.windowHeight, o.launches, o.shows, o.presses);
  std::printf("Load average before: %s; after: %s (nproc %u)\n", loadBefore.c_str(), loadAfter.c_str(),
              std::thread::hardware_concurrency());
  table.Print(programs);
  return 0;
}
