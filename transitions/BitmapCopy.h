#pragma once
// Whole-picture copies between RGB32 images of the engine. Every copy is clipped
// to both images, so a picture of another size can never be read or written past
// its edge.
#include <QImage>

#include "imaging/Geometry.h"

namespace lnv {

// Copies Source onto Dest at (0, 0), as far as both reach, into Dest's own storage.
void CopyBitmapPixels(QImage& Dest, const QImage& Source);

// Copies the part Area of Source onto the same place of Dest, clipped to both;
// Dest keeps its format (only RGB32 images of the engine are copied this way).
void CopyBitmapRect(QImage& Dest, const QImage& Source, const TRect& Area);

// Gives Bitmap the size Width x Height in RGB32 and keeps the pixels the old and
// the new size share (the rest black); a size of 0 or less leaves a null image.
void ResizeBitmap(QImage& Bitmap, int Width, int Height);

}  // namespace lnv
