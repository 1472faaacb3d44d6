#include "imaging/ImgIO.h"

#include <QFile>
#include <QPointer>
#include <cstring>

#include "imaging/Decoders.h"
#include "imaging/Geometry.h"
#include "imaging/PictureLoader.h"
#include "imaging/TiffSource.h"
#include "platform/SysUtils.h"

namespace lnv {

namespace {

// Pictures up to this size are turned and fitted where they are asked for:
// it costs less than a frame. Larger ones go to the worker.
constexpr std::int64_t kDisplayHereMaxPixels = 1'000'000;

thread_local int tDecodes = 0;
thread_local qint64 tBytesRead = 0;

// Enough of a file to know what it holds before the rest is read.
constexpr qint64 kPrefixBytes = 4096;
constexpr qint64 kChunk = qint64(1) << 20;

// Formats whose files always begin with their signature, and whose decoders
// read nothing else: a file named so that does not begin with it is no such
// picture, and when it is no other format either, the rest need not be read.
bool SignatureFits(TPictureFormat byName, const std::uint8_t* data, std::size_t size) {
  switch (byName) {
    case TPictureFormat::Jpeg:
    case TPictureFormat::Png:
    case TPictureFormat::Jpeg2000:
    case TPictureFormat::Gif:
    case TPictureFormat::Tiff:
    case TPictureFormat::Pnm:
      return FormatFromContent(data, size) == byName;
    default:
      return true;
  }
}

// Reads up to n bytes from where the file stands, a piece at a time so that
// a cancel is heard between them: the bytes read (fewer where the file ends),
// or -1 and why.
qint64 ReadCounted(QFile& file, char* out, qint64 n, QString& why) {
  qint64 done = 0;
  while (done < n) {
    if (DecodeCancelled()) {
      why = QStringLiteral("cancelled");
      return -1;
    }
    const qint64 got = file.read(out + done, std::min(n - done, kChunk));
    if (got < 0) {
      why = file.errorString();
      return -1;
    }
    tBytesRead += got;
    done += got;
    if (got == 0) break;
  }
  return done;
}

// Reads on until the file ends or bytes holds upTo bytes; a file of more
// than limit bytes fails.
bool ReadOn(QFile& file, QByteArray& bytes, qint64 upTo, qint64 limit, QString& why) {
  for (;;) {
    if (qint64(bytes.size()) > limit) {
      why = QStringLiteral("file too large");
      return false;
    }
    const qint64 room = std::min(upTo, limit + 1) - qint64(bytes.size());
    if (room <= 0) return true;
    const qint64 spare = qint64(bytes.capacity()) - qint64(bytes.size());
    const qint64 want = std::min({room, spare > 0 ? spare : kChunk, kChunk});
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(want));
    const qint64 got = ReadCounted(file, bytes.data() + at, want, why);
    if (got < 0) return false;
    bytes.resize(at + qsizetype(got));
    if (got == 0) return true;
  }
}

// A TIFF file read where libtiff and its decoder ask, on the thread that
// opened it; the bytes the loader has already read come from memory. Nothing
// past the size it had when it was opened is read.
class TTiffFile final : public TTiffSource {
 public:
  TTiffFile(QFile& file, const QByteArray& start, qint64 size)
      : fFile(file), fStart(start), fSize(std::uint64_t(std::max<qint64>(size, 0))) {}
  std::uint64_t Size() const override { return fSize; }

  std::int64_t Read(std::uint64_t at, std::uint8_t* out, std::uint64_t n) override {
    if (at >= fSize) return 0;
    n = std::min(n, fSize - at);
    std::uint64_t done = 0;
    if (at < std::uint64_t(fStart.size())) {
      done = std::min(n, std::uint64_t(fStart.size()) - at);
      std::memcpy(out, fStart.constData() + at, std::size_t(done));
    }
    if (done == n) return std::int64_t(n);
    if (!fFile.seek(qint64(at + done))) {
      Why = fFile.errorString();
      return -1;
    }
    const qint64 got = ReadCounted(fFile, reinterpret_cast<char*>(out + done), qint64(n - done), Why);
    return got < 0 ? -1 : std::int64_t(done) + got;
  }

  QString Why;  // why reading failed, when it did

 private:
  QFile& fFile;
  const QByteArray& fStart;
  std::uint64_t fSize;
};

// What the loader tells of a decode, whichever decoder made it.
TDecoded Settled(TDecoded decoded) {
  if (DecodeCancelled() && !decoded.ok()) return TDecoded::Failed("cancelled");
  if (!decoded.ok() && decoded.Error.isEmpty()) decoded.Error = QStringLiteral("not a picture file");
  return decoded;
}

// The size the header claims, read on as far as the header lies (a JPEG's
// frame header may follow a large EXIF block), or an empty size when the
// header does not tell. False when the reading fails. What is at hand at
// least doubles each time: the header is looked for from the start again.
bool ReadHeaderSize(QFile& file, QByteArray& bytes, TPictureFormat format, qint64 limit, THeaderSize& claimed,
                    QString& why) {
  for (;;) {
    claimed = HeaderSize(format, reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    const qint64 needed = qint64(claimed.Needed);
    if (needed <= bytes.size()) return true;
    if (!ReadOn(file, bytes, std::max(needed, 2 * qint64(bytes.size())), limit, why)) return false;
    if (bytes.size() < needed) {  // the file ends first
      claimed = THeaderSize();
      return true;
    }
  }
}

TDecoded Decode(const TLoadRequest& r, const QByteArray& bytes) {
  const TPictureFormat byName = FormatFromExtension(r.File);
  ++tDecodes;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::size_t size = std::size_t(bytes.size());
  TDecodeOptions options;
  options.AdjustOrientation = r.AdjustOrientation;
  options.MaxDrawWidth = r.MaxDrawWidth;
  options.MaxDrawHeight = r.MaxDrawHeight;

  TDecoded decoded;
  if (byName != TPictureFormat::Unknown) decoded = DecodePicture(data, size, byName, options);
  if (!decoded.ok() && r.DetectByContent && !DecodeCancelled()) {
    // A file whose name lies about its format is read by what it holds.
    const TPictureFormat byContent = FormatFromContent(data, size);
    if (byContent != TPictureFormat::Unknown && byContent != byName) {
      TDecoded second = DecodePicture(data, size, byContent, options);
      if (second.ok() || byName == TPictureFormat::Unknown) decoded = std::move(second);
    }
  }
  return Settled(std::move(decoded));
}

}  // namespace

int PictureDecodeCount() { return tDecodes; }
qint64 PictureBytesRead() { return tBytesRead; }

TLoaded LoadNow(const TLoadRequest& request) {
  TLoaded out;
  out.Request = request;
  auto fail = [&](const QString& why) {
    out.Picture = QImage();
    out.Error = why;
    return out;
  };
  const TPictureFormat byName = FormatFromExtension(request.File);
  if (byName == TPictureFormat::Unknown && !request.DetectByContent)
    return fail(QStringLiteral("unknown picture format"));
  QFile file;
  QString why;
  if (!OpenRegularFile(file, request.File, &why)) return fail(why);
  out.Stamp = OpenFileStamp(file);
  const qint64 limit = PictureLimits().MaxFileSize;
  qint64 reported = file.size();
  if (reported > limit) return fail(QStringLiteral("file too large"));

  // The file is read once: its first bytes tell whether it can be a picture
  // at all, and they stay the start of what the decoder is given.
  QByteArray bytes;
  bytes.resize(qsizetype(kPrefixBytes));
  const qint64 got = file.read(bytes.data(), kPrefixBytes);
  if (got < 0) return fail(file.errorString());
  bytes.resize(qsizetype(got));
  tBytesRead += got;
  if (bytes.isEmpty()) return fail(QStringLiteral("empty file"));
  const auto* head = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const TPictureFormat byContent = FormatFromContent(head, std::size_t(bytes.size()));
  const bool fits = SignatureFits(byName, head, std::size_t(bytes.size()));
  if (!fits && (!request.DetectByContent || byContent == TPictureFormat::Unknown))
    return fail(QStringLiteral("not a picture file"));
  // A TIFF file is not read whole: its decoder reads the directory where it
  // lies (often after the picture data), refusing a picture too large from it,
  // and then only the strips or tiles it decodes.
  const bool inPlace = byName == TPictureFormat::Tiff && byContent == TPictureFormat::Tiff;
  if (!inPlace) bytes.reserve(qsizetype(std::min(std::max<qint64>(reported, 0), limit) + 1));
  // The header tells the size when the content's decoder is the one that will
  // read the file: the name's, or the one that reads what the name cannot.
  const bool nameCannot = byName == TPictureFormat::Unknown || !fits;
  if (!inPlace && byContent != TPictureFormat::Unknown &&
      (byContent == byName || (nameCannot && request.DetectByContent))) {
    THeaderSize claimed;
    if (!ReadHeaderSize(file, bytes, byContent, limit, claimed, why)) return fail(why);
    if (claimed.Width > 0 && claimed.Height > 0) {
      if (const char* refused = DimensionsRefused(claimed.Width, claimed.Height)) {
        out.OverBudget = OverBudgetOnly(claimed.Width, claimed.Height);
        return fail(QString::fromLatin1(refused));
      }
    }
  }
  TDecoded decoded;
  if (inPlace) {
    // Read over a longer time than a whole file, it may change meanwhile: it
    // is then decoded once more, from what it holds then. Should it change
    // again, the picture keeps the stamp of before, which the file no longer
    // has, so that it is read anew when it is shown again.
    for (int pass = 0;; ++pass) {
      ++tDecodes;
      TTiffFile source(file, bytes, reported);
      decoded = Settled(DecodePicture(source));
      if (!source.Why.isEmpty()) return fail(source.Why);
      const TFileStamp now = OpenFileStamp(file);
      if (now == out.Stamp || pass > 0 || DecodeCancelled()) break;
      out.Stamp = now;
      bytes.clear();
      reported = file.size();
      if (reported > limit) return fail(QStringLiteral("file too large"));
    }
  } else {
    if (!ReadOn(file, bytes, limit + 1, limit, why)) return fail(why);
    file.close();
    decoded = Decode(request, bytes);
  }
  out.OverBudget = decoded.OverBudget;
  if (!decoded.ok()) return fail(decoded.Error);
  out.Picture = std::move(decoded.Image);
  out.Error.clear();
  return out;
}

QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error) {
  TLoadRequest r;
  r.File = fileName;
  r.DetectByContent = detectByContent;
  r.AdjustOrientation = adjustOrientation;
  TLoaded loaded = LoadNow(r);
  if (error) *error = loaded.Error;
  return std::move(loaded.Picture);
}

void PrepareDisplay(TLoaded& loaded, const TDisplay& display) {
  loaded.Display = display;
  loaded.Shown = QImage();
  loaded.Fitted = QImage();
  if (!loaded.ok()) return;
  loaded.Shown = RotateQuarterTurns(loaded.Picture, display.Angle);
  const int w = loaded.Shown.width(), h = loaded.Shown.height();
  if (display.FitWidth > 0 && display.FitHeight > 0 && (w > display.FitWidth || h > display.FitHeight)) {
    // As the view shrinks a picture to fit: the same size, the same filter.
    const QSize size = FitSize(w, h, display.FitWidth, display.FitHeight);
    loaded.Fitted = loaded.Shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
}

bool IsKnownFormat(const QString& FileName, bool) { return FormatFromExtension(FileName) != TPictureFormat::Unknown; }

TImgIO::TImgIO(TPictureHolder* view, QObject* parent) : QObject(parent), fView(view) {}

TImgIO::~TImgIO() { CancelLoad(); }

TLoadRequest TImgIO::Request(const QString& FileName, bool DetectByContent) const {
  TLoadRequest r;
  r.File = FileName;
  r.DetectByContent = DetectByContent;
  r.AdjustOrientation = Params.JPEG_EnableAdjustOrientation;
  r.MaxDrawWidth = Params.MaxDrawWidth;
  r.MaxDrawHeight = Params.MaxDrawHeight;
  return r;
}

void TImgIO::Delivered(const TLoaded& loaded, const TDone& done) {
  fLastError = loaded.Error;
  // A failure is not kept: the file may be mended before it is shown again.
  fLast = loaded.ok() ? loaded : TLoaded();
  if (done) done(loaded);
}

void TImgIO::LoadFromFile(const QString& FileName, bool DetectByContent, const TDisplay& Display, TDone Done) {
  const TLoadRequest request = Request(FileName, DetectByContent);
  fTicket = 0;
  TPictureLoader& loader = PictureLoader();
  std::optional<TLoaded> source;
  if (fLast.ok() && fLast.Request == request && FileStamp(FileName) == fLast.Stamp)
    source = fLast;
  else
    source = loader.TakeReady(request);
  if (source && ReadyHere(*source, Display)) {
    loader.CancelShow();
    Delivered(*source, Done);
    return;
  }
  Ask(request, Display, std::move(source), std::move(Done));
}

bool TImgIO::ReadyHere(TLoaded& loaded, const TDisplay& display) {
  if (!loaded.ok() || loaded.Display == display) return true;
  if (std::int64_t(loaded.Picture.width()) * loaded.Picture.height() > kDisplayHereMaxPixels) return false;
  PrepareDisplay(loaded, display);
  return true;
}

void TImgIO::Ask(const TLoadRequest& request, const TDisplay& display, std::optional<TLoaded> source, TDone done) {
  static std::uint64_t tickets = 0;
  const std::uint64_t ticket = ++tickets;
  fTicket = ticket;
  QPointer<TImgIO> self(this);
  PictureLoader().Show(request, display, std::move(source), [self, ticket, request, display, done](TLoaded loaded) {
    if (!self || self->fTicket != ticket) {
      // Asked for and then passed by: kept, in case the show comes back to it.
      PictureLoader().Keep(std::move(loaded));
      return;
    }
    self->fTicket = 0;
    // A picture decoded ahead for another size of the view is made ready anew.
    if (!self->ReadyHere(loaded, display)) return self->Ask(request, display, std::move(loaded), done);
    self->Delivered(loaded, done);
  });
}

bool TImgIO::Loading() const { return fTicket != 0; }

void TImgIO::CancelLoad() {
  if (!fTicket) return;
  fTicket = 0;
  PictureLoader().CancelShow();
}

void TImgIO::Prefetch(const QString& FileName, bool DetectByContent, const TDisplay& Display,
                      std::int64_t MaxPixels) {
  PictureLoader().Ahead(Request(FileName, DetectByContent), Display, MaxPixels);
}

void TImgIO::CancelPrefetch() { PictureLoader().CancelAhead(); }

}  // namespace lnv
