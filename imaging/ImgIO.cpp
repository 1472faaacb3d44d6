#include "imaging/ImgIO.h"

#include <QFile>
#include <QHashFunctions>

#include "imaging/Decoders.h"
#include "imaging/PicturePrefetch.h"
#include "platform/SysUtils.h"

namespace lnv {

namespace {
thread_local int tDecodes = 0;
}  // namespace

int PictureDecodeCount() { return tDecodes; }

std::size_t PictureDigest(const QByteArray& bytes) {
  return qHash(QByteArrayView(bytes), QHashSeed::globalSeed());
}

bool ReadPictureFile(const QString& fileName, QByteArray& bytes, QString* error) {
  QFile file;
  QString why;
  bytes.clear();
  if (!OpenRegularFile(file, fileName, &why) || !ReadAtMost(file, PictureLimits().MaxFileSize, bytes, &why)) {
    if (error) *error = why;
    return false;
  }
  if (bytes.isEmpty()) {
    if (error) *error = QStringLiteral("empty file");
    return false;
  }
  return true;
}

QImage DecodePictureFile(const QString& fileName, const QByteArray& bytes, bool detectByContent,
                         bool adjustOrientation, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QImage();
  };
  const TPictureFormat byName = FormatFromExtension(fileName);
  if (byName == TPictureFormat::Unknown && !detectByContent) return fail(QStringLiteral("unknown picture format"));
  if (bytes.isEmpty()) return fail(QStringLiteral("empty file"));
  ++tDecodes;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::size_t size = std::size_t(bytes.size());
  TDecodeOptions options;
  options.AdjustOrientation = adjustOrientation;

  TDecoded decoded;
  if (byName != TPictureFormat::Unknown) decoded = DecodePicture(data, size, byName, options);
  if (!decoded.ok() && detectByContent) {
    // A file whose name lies about its format is read by what it holds.
    const TPictureFormat byContent = FormatFromContent(data, size);
    if (byContent != TPictureFormat::Unknown && byContent != byName) {
      TDecoded second = DecodePicture(data, size, byContent, options);
      if (second.ok() || byName == TPictureFormat::Unknown) decoded = std::move(second);
    }
  }
  if (!decoded.ok()) return fail(decoded.Error.isEmpty() ? QStringLiteral("unreadable picture") : decoded.Error);
  if (error) error->clear();
  return std::move(decoded.Image);
}

QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error) {
  if (FormatFromExtension(fileName) == TPictureFormat::Unknown && !detectByContent) {
    if (error) *error = QStringLiteral("unknown picture format");
    return QImage();
  }
  QByteArray bytes;
  if (!ReadPictureFile(fileName, bytes, error)) return QImage();
  return DecodePictureFile(fileName, bytes, detectByContent, adjustOrientation, error);
}

bool IsKnownFormat(const QString& FileName, bool) { return FormatFromExtension(FileName) != TPictureFormat::Unknown; }

TImgIO::TImgIO(TPictureHolder* view, QObject* parent) : QObject(parent), fView(view) {}

bool TImgIO::LoadFromFile(const QString& FileName, bool DetectByContent) {
  const bool adjust = Params.JPEG_EnableAdjustOrientation;
  QImage picture;
  QByteArray bytes;
  std::size_t digest = 0;
  if (FormatFromExtension(FileName) == TPictureFormat::Unknown && !DetectByContent) {
    fLastError = QStringLiteral("unknown picture format");
  } else if (ReadPictureFile(FileName, bytes, &fLastError)) {
    digest = PictureDigest(bytes);
    const bool same = fLoaded.File == FileName && fLoaded.DetectByContent == DetectByContent &&
                      fLoaded.AdjustOrientation == adjust && fLoaded.Digest == digest && fLoaded.Size == bytes.size();
    if (same && fView && fView->HasPicture() && fView->Bitmap().cacheKey() == fLoaded.Key) {
      // The view still holds, untouched, what these very bytes decoded to.
      picture = fView->Bitmap();
    } else {
      picture = PicturePrefetch().Take(FileName, DetectByContent, adjust, digest, bytes.size());
      if (picture.isNull()) picture = DecodePictureFile(FileName, bytes, DetectByContent, adjust, &fLastError);
    }
    if (!picture.isNull()) fLastError.clear();
  }
  const qsizetype size = bytes.size();
  bytes = QByteArray();
  if (fView) fView->SetBitmap(picture);
  fLoaded = TLoaded();
  if (fView && !picture.isNull())
    fLoaded = TLoaded{FileName, DetectByContent, adjust, digest, size, fView->Bitmap().cacheKey()};
  return !picture.isNull();
}

void TImgIO::Prefetch(const QString& FileName, bool DetectByContent, std::int64_t MaxPixels) {
  PicturePrefetch().Request(FileName, DetectByContent, Params.JPEG_EnableAdjustOrientation, MaxPixels);
}

}  // namespace lnv
