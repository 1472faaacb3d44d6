// Effect routines: shape wipes and shape grids.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterShapeWipes(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
