// Effect routines: blinds, sweeps, rotations and wide bars.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterBlindsSweepsRotations(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
