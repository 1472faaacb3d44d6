// The engine's own pixel-buffer effects (1..30). Until each is written it shows
// the before picture at step 0 and the after picture from then on.
#include "transitions/TransitionEffects.h"

namespace lnv {

void TPVTransitionEffects::CrossDissolve(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FadeOut(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FadeIn(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FadeOutIn(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::LeftRightEx(int Step, bool /*ShowEdge*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::RightLeftEx(int Step, bool /*ShowEdge*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::UpDownEx(int Step, bool /*ShowEdge*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::DownUpEx(int Step, bool /*ShowEdge*/) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FromUpLeft(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FromUpRight(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FromBottomLeft(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::FromBottomRight(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveLeftRight1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveLeftRight2(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveRightLeft1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveRightLeft2(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveUpDown1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveUpDown2(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveDownUp1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::MoveDownUp2(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::RandomPoints(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::RandomBoxes(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::Center1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::Center2(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CenterZoom1(int Step) { DrawPlaceholderFrame(Step); }
void TPVTransitionEffects::CenterZoom2(int Step) { DrawPlaceholderFrame(Step); }

}  // namespace lnv
