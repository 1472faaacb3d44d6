// Effect routines: shredded, diagonal and speckled wipes.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterShreddedAndDiagonalWipes(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
