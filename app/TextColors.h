#pragma once
// Text that reads on what lies under it: light on dark, dark on light.
#include <QColor>

class QImage;
class QWidget;

namespace lnv {

// Light text stands out more than dark text on this background.
bool IsDarkBackground(const QColor& background);

// The mean colour of a picture's pixels. It looks at every pixel: a worker's job
// for a large picture.
QColor MeanColor(const QImage& picture);

// Gives the widget, and what it holds, text colours that read on the background:
// the application's own where they do, else white or black, the disabled ones
// dimmed towards the background.
void SetTextColorsFor(QWidget& widget, const QColor& background);

}  // namespace lnv
