#pragma once
#include <cstdint>
#include <functional>

namespace lnv {

// Milliseconds from a monotonic clock, as an unsigned 32-bit number that wraps
// after 49.7 days; callers subtract ticks as uint32_t so the wrap is harmless.
uint32_t GetTickCount();

// Tests replace the clock to step a timed run deterministically; an empty
// function restores the real one.
void SetTickSourceForTesting(std::function<uint32_t()> source);

}  // namespace lnv
