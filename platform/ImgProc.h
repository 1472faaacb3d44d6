#pragma once
// TImgProc: turns and resamples the picture of the view it is attached to.
#include <QImage>
#include <QObject>

#include "platform/Canvas.h"
#include "platform/Decoders.h"
#include "platform/ImgView.h"

namespace lnv {

enum TPVRotateQuality { pvrFast };

class TImgProc : public QObject {
  Q_OBJECT

 public:
  explicit TImgProc(TImgView* view = nullptr, QObject* parent = nullptr);

  TImgView* AttachedImgView() const { return fView; }
  void SetAttachedImgView(TImgView* view) { fView = view; }

  // Angle in degrees, positive counter-clockwise. Quarter turns are exact; the
  // program turns by nothing else, so other angles leave the picture alone.
  void Rotate(double Angle, bool AntiAlias = false, TPVRotateQuality Quality = pvrFast, TColor BackgroundColor = -1);
  // A height below 1 follows the picture's aspect ratio.
  void Resample(int NewWidth, int NewHeight = -1, TResampleFilter Filter = rfFastLinear);

 private:
  TImgView* fView;
};

// rfNone picks the nearest pixel; rfFastLinear averages when shrinking and
// interpolates when enlarging.
QImage ResampleImage(const QImage& image, int width, int height, TResampleFilter filter);

}  // namespace lnv
