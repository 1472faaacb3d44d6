#include "imaging/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace lnv {

QRgb ColorToRGB(TColor color) {
  if (color < 0) {
    // System colour indices of the old platform that the windows use.
    QPalette::ColorRole role = QPalette::Window;
    switch (color & 0xFF) {
      case 5: role = QPalette::Base; break;         // window background
      case 8: role = QPalette::Text; break;         // window text
      case 13: role = QPalette::Highlight; break;   // selection
      case 14: role = QPalette::HighlightedText; break;
      case 15: role = QPalette::Button; break;      // button face
      case 18: role = QPalette::ButtonText; break;
      default: break;
    }
    QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    return pal.color(QPalette::Active, role).rgb() | 0xFF000000u;
  }
  return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor RGBToColor(QRgb rgb) { return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

}  // namespace lnv
