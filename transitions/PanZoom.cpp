// The pan-zoom effect: a camera move over the full image. Until it is written the
// frame shows the before picture at step 0 and the after picture from then on,
// and every layout starts and ends on the whole image.
#include "transitions/TransitionEffects.h"

namespace lnv {

void TPVTransitionEffects::PanZoom(int Step) { DrawPlaceholderFrame(Step); }

void GetPanZoomEffectStartEndRects(int /*ViewWidth*/, int /*ViewHeight*/, int ImageWidth, int ImageHeight,
                                   TPVPanZoomType PanZoomEffect, int /*ZoomAmount*/, TRect& StartRect,
                                   TRect& EndRect) {
  if (int(PanZoomEffect) >= PVPanZoomTypeCount) return;
  StartRect = Rect(0, 0, ImageWidth, ImageHeight);
  EndRect = StartRect;
}

}  // namespace lnv
