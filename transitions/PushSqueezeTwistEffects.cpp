// Effect routines: pushes, squeezes and twists.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterPushSqueezeTwistEffects(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
