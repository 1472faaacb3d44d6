// Effect routines: curved, bar and crisscross wipes.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterCurvedBarCrisscrossWipes(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
