/*
 * Turns or rescales the bitmap of the attached picture holder and stores the result back through
 * SetBitmap; without a holder, a picture or usable arguments nothing changes.
 */
#include "imaging/ImgProc.h"

#include <cmath>

namespace lnv {

QImage ResampleImage(const QImage& image, int width, int height, TResampleFilter filter) {
  if (image.isNull() || width < 1 || height < 1) return image;
  if (image.size() == QSize(width, height)) return image;
  return image.scaled(width, height, Qt::IgnoreAspectRatio,
                      filter == rfNone ? Qt::FastTransformation : Qt::SmoothTransformation);
}

TImgProc::TImgProc(TPictureHolder* view, QObject* parent) : QObject(parent), fView(view) {}

void TImgProc::Rotate(double Angle, bool, TPVRotateQuality, TColor) {
  if (!fView || !fView->HasPicture() || !std::isfinite(Angle) || std::fmod(Angle, 90.0) != 0) return;
  // The remainder keeps its sign and fits an int however large the angle: 450 becomes 90, -450
  // becomes -90.
  const QImage turned = RotateQuarterTurns(fView->Bitmap(), int(std::fmod(Angle, 360.0)));
  if (!turned.isNull()) fView->SetBitmap(turned);
}

void TImgProc::Resample(int NewWidth, int NewHeight, TResampleFilter Filter) {
  if (!fView || !fView->HasPicture() || NewWidth < 1) return;
  const QImage& src = fView->Bitmap();
  // 1000 x 500 at width 300 gives height 150; 3000 x 2 at width 100 rounds to 0 and is held at 1.
  if (NewHeight < 1) NewHeight = std::max(1, int(std::nearbyint(double(src.height()) * NewWidth / src.width())));
  const QImage scaled = ResampleImage(src, NewWidth, NewHeight, Filter);
  if (!scaled.isNull()) fView->SetBitmap(scaled);
}

}  // namespace lnv
