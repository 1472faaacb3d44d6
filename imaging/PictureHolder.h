#pragma once
// What picture input and processing need of the view they are attached to: the
// picture it holds. The image view implements it, so this layer reads into and
// turns a view's picture without knowing the widget.
#include <QImage>

namespace lnv {

class TPictureHolder {
 public:
  // Always Format_RGB32; a null image means none.
  virtual const QImage& Bitmap() const = 0;
  virtual void SetBitmap(const QImage& picture) = 0;
  bool HasPicture() const { return !Bitmap().isNull(); }

 protected:
  ~TPictureHolder() = default;
};

}  // namespace lnv
