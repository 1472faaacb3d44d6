// The engine's own soft wipes, page flips and cube rotations. Until each is
// written it shows the before picture at step 0 and the after picture from then on.
#include "transitions/TransitionEffects.h"

namespace lnv {

void TPVTransitionEffects::SoftWipeHorizontalEx(int Step, bool /*FromLeft*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::SoftWipeFromLeft(int Step) { SoftWipeHorizontalEx(Step, true); }
void TPVTransitionEffects::SoftWipeFromRight(int Step) { SoftWipeHorizontalEx(Step, false); }
void TPVTransitionEffects::SoftWipeVerticalEx(int Step, bool /*FromTop*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::SoftWipeFromTop(int Step) { SoftWipeVerticalEx(Step, true); }
void TPVTransitionEffects::SoftWipeFromBottom(int Step) { SoftWipeVerticalEx(Step, false); }
void TPVTransitionEffects::PageFlipEffect(int Step, bool /*RightPage*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::PageFlipEffect3D(int Step, bool /*RightPage*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::PageFlipDarkenEdges(int /*X*/, int /*Step*/, bool /*RightPage*/) {}
void TPVTransitionEffects::CubeRotateFromLeft(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromRight(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromTop(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromBottom(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromLeft3D(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromRight3D(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromTop3D(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateFromBottom3D(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CubeRotateDarkenEdges(bool /*Vertical*/, bool /*TargetFirst*/, int /*Split*/,
                                                 int /*Step*/) {}

}  // namespace lnv
