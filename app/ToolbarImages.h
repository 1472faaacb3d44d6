#pragma once
// The toolbar and menu pictures, 32 by 32, drawn by the program itself: the
// coloured set for enabled items and a greyed set for disabled ones.
#include <QImage>
#include <QList>

namespace lnv {

constexpr int ToolbarImageCount = 26;
constexpr int ToolbarImageSize = 32;

// Picture number index (0..25) in colour; a transparent picture for any
// other number.
QImage ToolbarImage(int index);
// A picture of ToolbarImage greyed and lightened as for a disabled item.
QImage ToolbarImageDisabled(const QImage& enabled);

}  // namespace lnv
