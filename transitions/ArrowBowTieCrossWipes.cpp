// Effect routines: arrow, bow-tie, cross, zigzag and diamond wipes.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterArrowBowTieCrossWipes(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
