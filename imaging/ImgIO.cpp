#include "imaging/ImgIO.h"

#include <QFile>

#include "imaging/Decoders.h"
#include "platform/SysUtils.h"

namespace lnv {

QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QImage();
  };
  const TPictureFormat byName = FormatFromExtension(fileName);
  if (byName == TPictureFormat::Unknown && !detectByContent) return fail(QStringLiteral("unknown picture format"));
  QFile file;
  QByteArray bytes;
  QString why;
  if (!OpenRegularFile(file, fileName, &why) || !ReadAtMost(file, PictureLimits().MaxFileSize, bytes, &why))
    return fail(why);
  if (bytes.isEmpty()) return fail(QStringLiteral("empty file"));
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

bool IsKnownFormat(const QString& FileName, bool) { return FormatFromExtension(FileName) != TPictureFormat::Unknown; }

TImgIO::TImgIO(TPictureHolder* view, QObject* parent) : QObject(parent), fView(view) {}

bool TImgIO::LoadFromFile(const QString& FileName, bool DetectByContent) {
  const QImage picture = LoadPicture(FileName, DetectByContent, Params.JPEG_EnableAdjustOrientation, &fLastError);
  if (fView) fView->SetBitmap(picture);
  return !picture.isNull();
}

}  // namespace lnv
