#pragma once
// TImgProc: turns and resamples the picture of the view it is attached to.
#include <QImage>
#include <QObject>

#include "imaging/Canvas.h"
#include "imaging/Decoders.h"
#include "imaging/PictureHolder.h"

namespace lnv {

enum TPVRotateQuality { pvrFast };
// rfNone picks the nearest pixel; rfFastLinear averages when shrinking and
// interpolates when enlarging.
enum TResampleFilter { rfNone, rfFastLinear };

class TImgProc : public QObject {
  Q_OBJECT

 public:
  explicit TImgProc(TPictureHolder* view = nullptr, QObject* parent = nullptr);

  TPictureHolder* AttachedImgView() const { return fView; }
  void SetAttachedImgView(TPictureHolder* view) { fView = view; }

  // Angle in degrees, positive counter-clockwise. Quarter turns are exact; the
  // program turns by nothing else, so other angles leave the picture alone.
  void Rotate(double Angle, bool AntiAlias = false, TPVRotateQuality Quality = pvrFast, TColor BackgroundColor = -1);
  // A height below 1 follows the picture's aspect ratio.
  void Resample(int NewWidth, int NewHeight = -1, TResampleFilter Filter = rfFastLinear);

 private:
  TPictureHolder* fView;
};

QImage ResampleImage(const QImage& image, int width, int height, TResampleFilter filter);

}  // namespace lnv
