// Effect routines: in-and-out shapes, Pacman, puzzle and random-cell effects.
#include "transitions/EffectDispatch.h"

namespace lnv {

// Until the routines of this family are written, the table's stand-in draws each
// of its numbers.
void RegisterInOutShapesPacmanPuzzle(TEffectDispatch& /*Dispatch*/) {}

}  // namespace lnv
