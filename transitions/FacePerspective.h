#pragma once
// The projective drawing of the page flips and cubes in perspective. Their faces
// keep two edges upright or level; with level edges each row of the face shows one
// row of the picture, and those faces are drawn here with the same pixels as
// TCanvas::PerspectiveTransform, only faster. Every other case is left to the canvas.
#include "imaging/Canvas.h"
#include "imaging/Geometry.h"

namespace lnv {

// The whole of Source onto the quadrilateral with the corners top-left, top-right,
// bottom-right, bottom-left, as Canvas.PerspectiveTransform draws it.
void DrawFacePerspective(TCanvas& Canvas, const TBitmap& Source, const TPoint Corners[4]);

}  // namespace lnv
