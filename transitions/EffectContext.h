#pragma once
// What the effects keep from one frame to the next. Each engine owns one context
// and hands it to every routine, so the main view and the Options preview never
// disturb each other, and a routine can be driven alone with a fixed seed and a
// fake clock.
#include <array>
#include <cstdint>

#include "platform/Arith.h"
#include "platform/Clock.h"

namespace lnv {

struct TEffectContext {
  TPVRandom Rng;                      // the effects' generator (RandSeed)
  bool RunSetupDone = false;          // cleared at the start of every routine-drawn run
  std::array<int, 30> RandomOrder{};  // order in which the wide bars appear
  uint32_t PacmanLastTick = 0;        // tick of the last change of the Pacman mouth
  uint8_t PacmanMouthFrame = 0;       // 0..3
  // Seed of the random-cell effects, taken when a run starts: each frame draws its
  // cells from a generator of its own seeded with it, so every frame of the run
  // repeats the same pattern and Rng is left alone.
  uint32_t RunSeed = 0;

  // The clock the effects read; tests may point it elsewhere.
  uint32_t (*Clock)() = &GetTickCount;
};

}  // namespace lnv
