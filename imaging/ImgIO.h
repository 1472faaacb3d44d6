#pragma once
// TImgIO: reads picture files into the view it is attached to. The format comes
// from the file name's extension and, when that decoder cannot read the file
// (or the extension names no format), from the file's content.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>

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
  // background only) and LastError says why. The file is always read; it is
  // decoded only when neither the picture decoded ahead (Prefetch) nor the one
  // the view still holds from the last load came from exactly these bytes.
  bool LoadFromFile(const QString& FileName, bool DetectByContent = true);
  const QString& LastError() const { return fLastError; }

  // Starts decoding FileName on the worker thread as LoadFromFile would decode
  // it now, in place of whatever was asked for before. A picture of more than
  // MaxPixels pixels is not decoded ahead.
  void Prefetch(const QString& FileName, bool DetectByContent, std::int64_t MaxPixels);

 private:
  TPictureHolder* fView;
  QString fLastError;
  // The last load: what was read, and the picture the view got from it.
  struct TLoaded {
    QString File;
    bool DetectByContent = false;
    bool AdjustOrientation = false;
    std::size_t Digest = 0;
    qsizetype Size = -1;
    qint64 Key = 0;  // the view's picture as it was set
  } fLoaded;
};

// Reads a picture file; the result is Format_RGB32, or null with a reason in error.
QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error = nullptr);
// The two halves of LoadPicture: the whole file read into memory (false, with
// the reason in error, when it cannot be opened or read, or is empty or too
// large), and those bytes decoded, the file name's extension choosing the format.
bool ReadPictureFile(const QString& fileName, QByteArray& bytes, QString* error = nullptr);
QImage DecodePictureFile(const QString& fileName, const QByteArray& bytes, bool detectByContent,
                         bool adjustOrientation, QString* error = nullptr);
// Pictures decoded so far on the calling thread.
int PictureDecodeCount();
// Tells the bytes of one file from another's (a seeded hash).
std::size_t PictureDigest(const QByteArray& bytes);

// True when the loader reads pictures with this file name's extension. No video
// format is read, so excluding videos changes nothing.
bool IsKnownFormat(const QString& FileName, bool ExcludeVideos = true);

}  // namespace lnv
