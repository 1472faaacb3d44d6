#pragma once
// TImgIO: reads picture files into the view it is attached to. The format comes
// from the file name's extension and, when that decoder cannot read the file
// (or the extension names no format), from the file's content.
#include <QImage>
#include <QObject>
#include <QString>

#include "imaging/PictureHolder.h"

namespace lnv {

struct TIOParams {
  bool JPEG_EnableAdjustOrientation = false;  // turn JPEG pictures upright by their EXIF orientation
};

class TImgIO : public QObject {
  Q_OBJECT

 public:
  explicit TImgIO(TPictureHolder* view = nullptr, QObject* parent = nullptr);

  TPictureHolder* AttachedImgView() const { return fView; }
  void SetAttachedImgView(TPictureHolder* view) { fView = view; }
  TIOParams Params;

  // True when the picture was read. On failure the view shows no picture (its
  // background only) and LastError says why.
  bool LoadFromFile(const QString& FileName, bool DetectByContent = true);
  const QString& LastError() const { return fLastError; }

 private:
  TPictureHolder* fView;
  QString fLastError;
};

// Reads a picture file; the result is Format_RGB32, or null with a reason in error.
QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error = nullptr);

// True when the loader reads pictures with this file name's extension. No video
// format is read, so excluding videos changes nothing.
bool IsKnownFormat(const QString& FileName, bool ExcludeVideos = true);

}  // namespace lnv
