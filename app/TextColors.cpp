#include "app/TextColors.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <cstdint>

namespace lnv {

namespace {

// The share of light a colour gives, 0 (black) to 1 (white), as the eye weighs
// red, green and blue once their gamma is undone.
double Luminance(const QColor& c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Part of the way from one colour to another.
QColor Mix(const QColor& from, const QColor& to, double share) {
  auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// How far disabled text goes from the text colour towards the background: far
// enough to look greyed, not so far that it stops reading.
constexpr double kDisabledShare = 0.4;
// How far a button's panel goes from the background towards the text colour.
constexpr double kPanelShare = 0.2;

}  // namespace

bool IsDarkBackground(const QColor& background) {
  // Above this luminance black text has the higher contrast, below it white:
  // (L + 0.05) / 0.05 = 1.05 / (L + 0.05).
  const double even = std::sqrt(1.05 * 0.05) - 0.05;
  return Luminance(background) < even;
}

QColor MeanColor(const QImage& picture) {
  if (picture.isNull()) return QColor();
  const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                         ? picture
                         : picture.convertToFormat(QImage::Format_RGB32);
  uint64_t red = 0, green = 0, blue = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      red += uint64_t(qRed(row[x]));
      green += uint64_t(qGreen(row[x]));
      blue += uint64_t(qBlue(row[x]));
    }
  }
  const uint64_t n = uint64_t(rgb.width()) * uint64_t(rgb.height());
  return QColor(int((red + n / 2) / n), int((green + n / 2) / n), int((blue + n / 2) / n));
}

void SetTextColorsFor(QWidget& widget, const QColor& background) {
  const QPalette own = QApplication::palette(&widget);
  const bool dark = IsDarkBackground(background);
  // The application's colours are kept wherever they read, so the look stays as it is there.
  const bool ownReads = IsDarkBackground(own.color(QPalette::Active, QPalette::WindowText)) != dark;
  const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
  const QColor disabled = Mix(text, background, kDisabledShare);
  // A pressed or hovered button is drawn on a panel of the button colour, which stays on the
  // background's side so that the same text reads on it.
  const QColor panel = Mix(background, text, kPanelShare);
  QPalette pal = widget.palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      pal.setColor(group, role, ownReads ? own.color(group, role) : group == QPalette::Disabled ? disabled : text);
    pal.setColor(group, QPalette::Button, ownReads ? own.color(group, QPalette::Button) : panel);
  }
  widget.setPalette(pal);
}

}  // namespace lnv
