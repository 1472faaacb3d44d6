#pragma once
// The engine-wide settings the effects read. The program never changes them, so
// every run uses the defaults below; tests may flip them to reach the alternative
// drawings.
#include <QString>
#include <cstdint>

#include "imaging/Canvas.h"   // TFontStyle, TFontStyles
#include "imaging/ImgProc.h"  // TResampleFilter

namespace lnv {

struct TPVWordTransitionParams {
  QString Word = QStringLiteral("A");
  QString FontName = QStringLiteral("Arial");
  TFontStyles Style = fsBold;
  uint16_t Quality = 200;  // the largest font height in pixels
};

struct TPVImgGlobalSettings {
  bool TransitionsDrawAlternative = false;
  uint8_t TransitionsDrawShape = 15;  // pvsStar6 of the shape outlines
  TPVWordTransitionParams WordTransitionParams;
  TResampleFilter PanZoomQualityFilter = rfNone;
  int LayerCurveQuality = 4;  // points per arc of the computed shape outlines: K div this
};

TPVImgGlobalSettings& PVGlobalSettings();

}  // namespace lnv
