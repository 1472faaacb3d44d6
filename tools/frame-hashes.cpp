// frame-hashes: hashes of effect frames drawn through the frame-on-demand mode, over
// sizes, percent sequences, both drawings and several ways of handing in the
// destination. For checking that speed work changes no byte.
//   frame-hashes FIRST LAST [--big] [--verbose]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Arith.h"
#include "transitions/GlobalSettings.h"
#include "transitions/TransitionEffects.h"
#include "transitions/TransitionList.h"

using namespace lnv;

namespace {

// Renders a range of effects under fully fixed conditions and prints one hash for each
// combination, so that the outputs of two builds can be compared line by line. Pictures come from
// seeded generators, and the engine's clock and random seed are replaced with fixed ones. The main
// loop nests effect, drawing alternative, size, percent sequence, destination mode and pan
// variant, with a new engine innermost. Frame hashes are chained in order into the combination's
// hash, and --verbose prints them singly to find the first frame that differs.
uint32_t gFake = 1000;
// Time advances by 7 per call, not with the real clock, so what an engine sees depends only on how
// often it asks. After a reset to 1000 the first reading is 1007.
uint32_t FakeClock() { return gFake += 7; }

// Fills a picture from the seed alone, so equal arguments give equal pixels. Smooth pictures are
// ramps with a jitter of 0 to 7 in blue: at x 10, y 4 and seed 7, red is 17, green 12 and blue 14
// plus the jitter. The others take the upper 24 bits of the generator as an opaque colour.
QImage Noise(int w, int h, uint32_t seed, bool smooth) {
  QImage a(w, h, QImage::Format_RGB32);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y) {
    auto* p = reinterpret_cast<QRgb*>(a.scanLine(y));
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      if (smooth) p[x] = qRgb((x + seed) & 255, (y * 3) & 255, ((x ^ y) + (s >> 29)) & 255);
      else p[x] = 0xFF000000u | (s >> 8);
    }
  }
  return a;
}

// Works on whole 32-bit pixels, so the unused fourth byte counts too, while padding at a row's end
// does not. Mixing in the dimensions keeps a 2x1 picture apart from a 1x2 one with the same
// pixels.
uint64_t Hash(const QImage& img, uint64_t h = 1469598103934665603ull) {
  for (int y = 0; y < img.height(); ++y) {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int i = 0; i < img.width(); ++i) {
      h = (h ^ p[i]) * 0x9E3779B97F4A7C15ull;
      // Multiplication carries differences only towards higher bits; this shift brings them back
      // down.
      h ^= h >> 29;
    }
  }
  h = (h ^ uint64_t(img.width())) * 1099511628211ull;
  return (h ^ uint64_t(img.height())) * 1099511628211ull;
}

std::vector<float> RunPercents() {
  std::vector<float> percents{0.f};
  // Imitates a one-second run with a frame every 20 ms, with progress cut to whole 1024ths: at 20
  // ms, 20.48 becomes 20, which is 1.953125 %. The first step repeats the 0 already in the list.
  for (int ms = 0; ms < 1000; ms += 20) percents.push_back(float(Trunc(ms / 1000.0 * 1024.0)) * 100.f / 1024.f);
  percents.push_back(100.f);
  return percents;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) return 2;
  const int firstEffect = std::atoi(argv[1]), lastEffect = std::atoi(argv[2]);
  bool big = false, verbose = false;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--big")) big = true;
    if (!std::strcmp(argv[i], "--verbose")) verbose = true;
  }
  struct Seq {
    const char* name;
    std::vector<float> p;
  };
  // The mixed sequence jumps back and forth and repeats 50, so results that depend on percents
  // only rising will show.
  std::vector<Seq> seqs = {{"run", RunPercents()},
                           {"mixed", {100, 0, 50, 30, 70, 10, 90, 1, 99, 50, 50, 0.2f, 100}},
                           {"fine", {}}};
  // Index 2 must stay the "fine" entry. It gets 0.25, 3.25 and so on up to 99.25.
  for (int p = 0; p <= 100; p += 3) seqs[2].p.push_back(float(p) + 0.25f);
  std::vector<QSize> sizes = {{333, 197}, {801, 601}, {64, 48}, {7, 5}, {2, 1}, {1, 2}, {120, 200}, {5, 4}, {3, 3}, {59, 7}};
  if (big) sizes = {{1920, 1080}, {1280, 1024}};
  const char* modes[] = {"same", "fresh", "poked"};
  for (int effect = firstEffect; effect <= lastEffect; ++effect) {
    for (int alt = 0; alt < 2; ++alt) {
      PVGlobalSettings().TransitionsDrawAlternative = alt != 0;
      for (const QSize& size : sizes) {
        // The alternative also swaps the characters of the pictures: with alt 0 the source is
        // noise and the destination smooth, with alt 1 the reverse.
        const QImage src = Noise(size.width(), size.height(), 7, alt), dst = Noise(size.width(), size.height(), 99, !alt);
        // Larger than the frame and of a slightly different shape: 64x48 gives 101x75.
        const QImage full = Noise(size.width() * 3 / 2 + 5, size.height() * 3 / 2 + 3, 31, true);
        for (const Seq& seq : seqs) {
          if (big && std::string(seq.name) != "run") continue;
          for (int mode = 0; mode < 3; ++mode) {
            if (big && mode != 0) continue;
            // Must match the number of entries in layouts below, which pz indexes.
            const int pzVariants = effect == pvttPanZoom ? 6 : 1;
            for (int pz = 0; pz < pzVariants; ++pz) {
              // Reset for each combination, so a line does not depend on which combinations ran
              // before it.
              gFake = 1000;
              TPVTransitionEffects engine(nullptr);
              engine.Context().Clock = &FakeClock;
              engine.Context().Rng.RandSeed = 12345;
              engine.SetTransition(TPVTransitionType(effect));
              engine.SetBackground(QColor(30, 60, 90));
              engine.SetFullImage(&full);
              if (effect == pvttPanZoom) {
                static const TPVPanZoomType layouts[] = {pvpzPanTopLeftToBottomRight, TPVPanZoomType(4),
                                                         TPVPanZoomType(18), TPVPanZoomType(28), TPVPanZoomType(13),
                                                         TPVPanZoomType(40)};
                TRect s, e;
                GetPanZoomEffectStartEndRects(size.width(), size.height(), full.width(), full.height(), layouts[pz],
                                              20, s, e);
                if (pz == 5) e = Rect(-5, -3, full.width() + 9, full.height() / 2);  // clamped
                engine.SetStartRect(s);
                engine.SetEndRect(e);
                // Variants 0 and 3 use 128, 1 and 4 use 0, and 2 and 5 use 255.
                engine.SetSmoothing(pz % 3 == 0 ? 128 : pz % 3 == 1 ? 0 : 255);
              }
              engine.PrepareBitmap(src, dst);
              // Noise instead of a blank picture makes pixels that an effect leaves undrawn show
              // up in the hash.
              QImage dest = Noise(size.width(), size.height(), 5, false);
              uint64_t h = 1469598103934665603ull;
              int frame = 0;
              for (float p : seq.p) {
                // In "fresh" mode the seed changes with the frame, so nothing of the previous
                // frame is there to build on.
                if (mode == 1) dest = Noise(size.width(), size.height(), 5 + frame, false);
                // In "poked" mode the top left part is overpainted before every second frame. An
                // effect that redraws only what changed since its last frame gives a different
                // hash here than in "same" mode.
                if (mode == 2 && frame % 2 == 1 && !dest.isNull()) {
                  QPainter painter(&dest);
                  painter.fillRect(0, 0, std::max(1, dest.width() / 3), std::max(1, dest.height() / 2), Qt::magenta);
                }
                engine.CreateBitmap(p, dest);
                const uint64_t fh = Hash(dest);
                if (verbose) std::printf("  frame %d p=%g %016llx\n", frame, double(p), (unsigned long long)fh);
                h = (h ^ fh) * 1099511628211ull;
                ++frame;
              }
              std::printf("%d alt%d %dx%d %s %s pz%d %016llx\n", effect, alt, size.width(), size.height(), seq.name,
                          modes[mode], pz, (unsigned long long)h);
            }
          }
        }
      }
    }
    // Flushed after each effect, so finished lines are out even if a later effect ends the
    // process.
    std::fflush(stdout);
  }
  return 0;
}
