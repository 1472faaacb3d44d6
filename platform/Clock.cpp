#include "platform/Clock.h"

#include <QElapsedTimer>

#include "platform/Arith.h"

namespace lnv {
namespace {
std::function<uint32_t()>& tickSource() {
  static std::function<uint32_t()> source;
  return source;
}
}  // namespace

uint32_t GetTickCount() {
  if (auto& s = tickSource()) return s();
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  // Start well away from zero, as a system uptime would be.
  return uint32_t(timer.elapsed()) + 1000000u;
}

void SetTickSourceForTesting(std::function<uint32_t()> source) { tickSource() = std::move(source); }

void TPVRandom::Randomize() {
  // The low bits of a fine-grained monotonic counter, as a performance counter gives.
  QElapsedTimer t;
  t.start();
  RandSeed = uint32_t(t.msecsSinceReference() * 1000003 + t.nsecsElapsed());
}

}  // namespace lnv
