// Effect routines: rectangle copies: expands, wipes, build-ups, unrolls, slides, shrinks and quarters.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterRectangleCopyEffects(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
