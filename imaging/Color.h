#pragma once
// Colours as the settings and the windows keep them: 0x00BBGGRR; a negative value
// (high byte 0xFF) is a system colour whose low byte is its index.
#include <QRgb>
#include <cstdint>

namespace lnv {

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = TColor(0xFF00000FU);
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor RGBColor(int r, int g, int b) { return TColor((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF)); }

// The colour as 0xAARRGGBB with full alpha; system colours come from the
// application's palette (button face, window, text), the others as stored.
QRgb ColorToRGB(TColor color);
TColor RGBToColor(QRgb rgb);

}  // namespace lnv
