// Format choice, limits and the decoders that go through Qt's image readers.
#include "imaging/Decoders.h"

#include "imaging/ByteOrder.h"
#include "platform/SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lnv {

TPictureLimits& PictureLimits() {
  static TPictureLimits limits;
  return limits;
}

namespace {
thread_local std::int64_t tPixelBudget = -1;  // none
// The last refusal on this thread was for its budget alone: DecodePicture
// tells so, whichever decoder refused.
thread_local bool tRefusedForBudget = false;
}  // namespace

TThreadPixelBudget::TThreadPixelBudget(std::int64_t maxPixels) : fOuter(tPixelBudget) {
  tPixelBudget = std::max<std::int64_t>(0, maxPixels);
}

TThreadPixelBudget::~TThreadPixelBudget() { tPixelBudget = fOuter; }

std::int64_t MaxPixelsAllowed() {
  const std::int64_t limit = PictureLimits().MaxPixels;
  return tPixelBudget < 0 ? limit : std::min(limit, tPixelBudget);
}

bool DimensionsAllowed(std::int64_t width, std::int64_t height) {
  const TPictureLimits& l = PictureLimits();
  return width > 0 && height > 0 && width <= l.MaxSide && height <= l.MaxSide && width * height <= MaxPixelsAllowed();
}

bool OverBudgetOnly(std::int64_t width, std::int64_t height) {
  const TPictureLimits& l = PictureLimits();
  return !DimensionsAllowed(width, height) && width > 0 && height > 0 && width <= l.MaxSide &&
         height <= l.MaxSide && width * height <= l.MaxPixels;
}

namespace {
// A decoder's own work may take as much memory as the picture it makes, up to
// this: the planes of a 48-megapixel JPEG 2000 photograph, the coefficients of
// a progressive JPEG of 170 megapixels.
constexpr std::int64_t kMostWork = std::int64_t(512) << 20;
}  // namespace

std::int64_t DecodeWorkBudget() { return std::min(kMostWork, 4 * MaxPixelsAllowed()); }

std::int64_t ProcessWorkBudget() { return std::min(kMostWork, 4 * PictureLimits().MaxPixels); }

const char* WorkRefused(std::int64_t bytes) {
  if (bytes <= DecodeWorkBudget()) return nullptr;
  // Refused for a thread's budget alone when the process-wide one allows it.
  tRefusedForBudget = bytes <= ProcessWorkBudget();
  return "too large to show here";
}

const char* DimensionsRefused(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return "empty picture";
  if (DimensionsAllowed(width, height)) return nullptr;
  tRefusedForBudget = OverBudgetOnly(width, height);
  return "picture too large";
}

namespace {
thread_local const TThreadDecodeCancel* tCancel = nullptr;
}  // namespace

TThreadDecodeCancel::TThreadDecodeCancel(const std::atomic<bool>* flag) : fFlag(flag), fOuter(tCancel) {
  tCancel = this;
}

TThreadDecodeCancel::~TThreadDecodeCancel() { tCancel = fOuter; }

bool DecodeCancelled() {
  for (const TThreadDecodeCancel* c = tCancel; c; c = c->fOuter)
    if (c->fFlag && c->fFlag->load(std::memory_order_relaxed)) return true;
  return false;
}

QImage NewPicture(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0) return {};
#ifdef __linux__
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  if (bytes >= 2 * kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
      madvise(memory, rounded, MADV_HUGEPAGE);
      QImage image(static_cast<uchar*>(memory), width, height, qsizetype(width) * 4, format, std::free, memory);
      if (!image.isNull()) return image;
      std::free(memory);
      return {};
    }
  }
#endif
  return QImage(width, height, format);
}

QImage FlattenToRGB32(const QImage& image) {
  if (image.isNull()) return {};
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  if (src.isNull()) return {};
  QImage out(src.size(), QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) o[x] = OverWhite(in[x]);
  }
  return out;
}

QImage RotateQuarterTurns(const QImage& image, int angle) {
  if (image.isNull() || angle % 90 != 0) return image;
  const int turns = ((angle / 90) % 4 + 4) % 4;  // counter-clockwise quarter turns
  if (turns == 0) return image;
  // QTransform turns clockwise for positive angles on screen.
  return image.transformed(QTransform().rotate(-90.0 * turns));
}

QImage ApplyExifOrientation(const QImage& image, int orientation) {
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return RotateQuarterTurns(image, 180);
    case 4: return image.mirrored(false, true);
    case 5: return RotateQuarterTurns(image, -90).mirrored(true, false);
    case 6: return RotateQuarterTurns(image, -90);
    case 7: return RotateQuarterTurns(image, -90).mirrored(false, true);
    case 8: return RotateQuarterTurns(image, 90);
    default: return image;
  }
}

namespace {

// Grouped by format, each format's usual extension first.
constexpr TFormatExtension kFormatExtensions[] = {
    {"jpg", TPictureFormat::Jpeg},     {"jpeg", TPictureFormat::Jpeg},    {"jpe", TPictureFormat::Jpeg},
    {"png", TPictureFormat::Png},      {"jp2", TPictureFormat::Jpeg2000}, {"j2k", TPictureFormat::Jpeg2000},
    {"jpc", TPictureFormat::Jpeg2000}, {"j2c", TPictureFormat::Jpeg2000}, {"bmp", TPictureFormat::Bmp},
    {"dib", TPictureFormat::Bmp},      {"rle", TPictureFormat::Bmp},      {"gif", TPictureFormat::Gif},
    {"ico", TPictureFormat::Ico},      {"cur", TPictureFormat::Cur},      {"pbm", TPictureFormat::Pnm},
    {"pgm", TPictureFormat::Pnm},      {"ppm", TPictureFormat::Pnm},      {"pxm", TPictureFormat::Pnm},
    {"tif", TPictureFormat::Tiff},     {"tiff", TPictureFormat::Tiff},    {"tga", TPictureFormat::Tga},
    {"targa", TPictureFormat::Tga},    {"vda", TPictureFormat::Tga},      {"icb", TPictureFormat::Tga},
    {"vst", TPictureFormat::Tga},      {"pix", TPictureFormat::Tga},      {"pcx", TPictureFormat::Pcx},
    {"fax", TPictureFormat::Fax},      {"g3n", TPictureFormat::FaxNormal}, {"g3f", TPictureFormat::FaxFine},
    {"wmf", TPictureFormat::Wmf},
};

}  // namespace

std::span<const TFormatExtension> FormatExtensions() { return kFormatExtensions; }

TPictureFormat FormatFromExtension(const QString& fileName) {
  static const QHash<QString, TPictureFormat> table = [] {
    QHash<QString, TPictureFormat> t;
    for (const TFormatExtension& e : kFormatExtensions) t.insert(QString::fromLatin1(e.Extension), e.Format);
    return t;
  }();
  // Asked once for every line of a slide list: the extension is taken from the
  // text alone, without a look at the file system's view of the path.
  const QString ext = ExtractFileExt(fileName);
  if (ext.size() < 2) return TPictureFormat::Unknown;
  return table.value(AsciiLowerCase(ext.mid(1)), TPictureFormat::Unknown);
}

namespace {

bool StartsWith(const std::uint8_t* d, std::size_t n, const char* sig, std::size_t len) {
  return n >= len && std::memcmp(d, sig, len) == 0;
}

// A TGA file has no signature; its header is taken when every field is one a
// writer could have put there.
bool LooksLikeTga(const std::uint8_t* d, std::size_t n) {
  if (n < 18) return false;
  const int mapType = d[1], type = d[2], depth = d[16];
  const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  return (mapType == 0 || mapType == 1) && typeOk && depthOk && Le16(d + 12) > 0 && Le16(d + 14) > 0;
}

struct TQtFormat {
  TPictureFormat Format;
  const char* Name;  // Qt's
  const char* NotThis;
  const char* Damaged;
};

constexpr TQtFormat kQtFormats[] = {
    {TPictureFormat::Bmp, "bmp", "not a BMP file", "damaged BMP file"},
    {TPictureFormat::Gif, "gif", "not a GIF file", "damaged GIF file"},
    {TPictureFormat::Ico, "ico", "not an icon file", "damaged icon file"},
    {TPictureFormat::Cur, "cur", "not a cursor file", "damaged cursor file"},
    {TPictureFormat::Pnm, "ppm", "not a PBM, PGM or PPM file", "damaged PBM, PGM or PPM file"},
    {TPictureFormat::Tiff, "tiff", "not a TIFF file", "damaged TIFF file"},
};

const TQtFormat* QtFormat(TPictureFormat f) {
  for (const TQtFormat& q : kQtFormats)
    if (q.Format == f) return &q;
  return nullptr;
}

// Qt makes a GIF's picture as large as its logical screen and decodes the
// first frame into it. The screen beyond the frame is background: it costs its
// pixels, which the limits bound, and nothing more. An LZW code stands for at
// most 4,096 pixels (the longest string its table of 4,096 codes holds) and
// takes at least two bits, so a first frame whose data is shorter than that
// allows cannot be filled: a file whose frame data runs to its end ends
// early, one whose frame data ends as it should is damaged. The reason to
// refuse the file (its screen's size too), or null for what is left to Qt.
const char* GifRefused(const std::uint8_t* d, std::size_t n) {
  constexpr std::uint64_t kMostPixelsPerByte = 4096 * 8 / 2;
  if (n < 13) return nullptr;
  const std::uint64_t width = Le16(d + 6), height = Le16(d + 8);
  if (width > 0 && height > 0) {
    if (const char* why = DimensionsRefused(std::int64_t(width), std::int64_t(height))) return why;
  }
  // Data sub-blocks from at on: the bytes they hold within the file; at ends
  // past them, beyond the file's end when they do not end in it.
  auto subBlocks = [&](std::size_t& at) {
    std::uint64_t held = 0;
    while (at < n && d[at] != 0) {
      held += std::min<std::size_t>(d[at], n - at - 1);
      at += std::size_t(d[at]) + 1;
    }
    ++at;
    return held;
  };
  const auto colourTable = [](int flags) { return flags & 0x80 ? std::size_t(3) << ((flags & 7) + 1) : 0; };
  for (std::size_t p = 13 + colourTable(d[10]); p < n;) {
    if (d[p] == 0x21) {  // an extension
      p += 2;
      subBlocks(p);
      continue;
    }
    if (d[p] != 0x2C || p + 10 > n) break;
    const std::uint64_t pixels = std::uint64_t(Le16(d + p + 5)) * Le16(d + p + 7);
    p += 10 + colourTable(d[p + 9]) + 1;  // past the descriptor, its colour table and the code size
    if (subBlocks(p) * kMostPixelsPerByte < pixels) return p > n ? "file ends early" : "damaged GIF file";
    break;
  }
  return nullptr;  // no frame: Qt's to refuse
}

// Qt's GIF reader gives ARGB32 where the file has a transparent colour and
// RGB32 otherwise, zeroed before the first frame is painted into it: the
// pixels that the frame's data does not reach, and a screen around a frame
// with no colour to paint it, keep an alpha of zero: they are transparent.
// The pixels are laid over white in place, without a copy: a screen's picture
// may be as large as the limits allow.
QImage GifOverWhite(QImage image) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return FlattenToRGB32(image);
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      if (qAlpha(line[x]) != 255) line[x] = OverWhite(line[x]);
  }
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

}  // namespace

TPictureFormat FormatFromContent(const std::uint8_t* d, std::size_t n) {
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return TPictureFormat::Jpeg;
  if (StartsWith(d, n, "\x89PNG\r\n\x1a\n", 8)) return TPictureFormat::Png;
  if (StartsWith(d, n, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(d, n, "\xFF\x4F\xFF\x51", 4))
    return TPictureFormat::Jpeg2000;
  if (StartsWith(d, n, "BM", 2)) return TPictureFormat::Bmp;
  if (StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6)) return TPictureFormat::Gif;
  if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4)) return TPictureFormat::Tiff;
  if (n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && Le16(d + 4) > 0)
    return d[2] == 1 ? TPictureFormat::Ico : TPictureFormat::Cur;
  if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && (d[2] == ' ' || d[2] == '\n' || d[2] == '\r' ||
                                                           d[2] == '\t' || d[2] == '#'))
    return TPictureFormat::Pnm;
  if (StartsWith(d, n, "\xD7\xCD\xC6\x9A", 4) ||
      (n >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0 && d[4] == 0 && (d[5] == 1 || d[5] == 3)))
    return TPictureFormat::Wmf;
  if (n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1 && (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8) &&
      d[65] >= 1 && d[65] <= 4)
    return TPictureFormat::Pcx;
  if (LooksLikeTga(d, n)) return TPictureFormat::Tga;
  return TPictureFormat::Unknown;
}

TDecoded DecodeWithQt(const std::uint8_t* data, std::size_t size, TPictureFormat format) {
  const auto fail = &TDecoded::Failed;
  const TQtFormat* qt = QtFormat(format);
  if (!qt) return fail("not a picture file");
  const TPictureLimits& limits = PictureLimits();
  // Our own limits decide; Qt's smaller default would refuse large pictures
  // that we accept. The limit is Qt's global, and pictures are also decoded
  // ahead on a worker thread.
  {
    static std::mutex guard;
    static int current = -1;
    const int megabytes = int(std::min<std::int64_t>(limits.MaxPixels * 4 / (1 << 20) + 64, 1 << 20));
    const std::lock_guard lock(guard);
    if (megabytes != current) QImageReader::setAllocationLimit(current = megabytes);
  }
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, qt->Name);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  if (!reader.canRead()) return fail(qt->NotThis);
  const QSize announced = reader.size();
  if (announced.isValid()) {
    if (const char* why = DimensionsRefused(announced.width(), announced.height())) return fail(why);
  }
  if (format == TPictureFormat::Gif) {
    if (const char* why = GifRefused(data, size)) return fail(why);
  }
  // Qt's readers cannot be stopped inside: asked before and after.
  if (DecodeCancelled()) return fail("cancelled");
  QImage image;
  try {
    if (!reader.read(&image) || image.isNull()) return fail(qt->Damaged);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
  // Qt's GIF reader keeps the frame it gave for the next one: without the
  // reader's hold the picture is laid over white in place, not copied.
  reader.setDevice(nullptr);
  if (DecodeCancelled()) return fail("cancelled");
  if (const char* why = DimensionsRefused(image.width(), image.height())) return fail(why);
  TDecoded result;
  result.Image = format == TPictureFormat::Gif ? GifOverWhite(std::move(image)) : FlattenToRGB32(image);
  if (result.Image.isNull()) result.Error = QStringLiteral("out of memory");
  return result;
}

namespace {

TDecoded DecodeAs(const std::uint8_t* data, std::size_t size, TPictureFormat format, const TDecodeOptions& options) {
  switch (format) {
    case TPictureFormat::Jpeg: return DecodeJpeg(data, size, options);
    case TPictureFormat::Png: return DecodePng(data, size);
    case TPictureFormat::Jpeg2000: return DecodeJpeg2000(data, size);
    case TPictureFormat::Tga: return DecodeTga(data, size);
    case TPictureFormat::Pcx: return DecodePcx(data, size);
    case TPictureFormat::Fax: return DecodeFax(data, size, TFaxResolution::Unknown);
    case TPictureFormat::FaxNormal: return DecodeFax(data, size, TFaxResolution::Normal);
    case TPictureFormat::FaxFine: return DecodeFax(data, size, TFaxResolution::Fine);
    case TPictureFormat::Wmf: return DecodeWmf(data, size, options);
    case TPictureFormat::Bmp: return DecodeBmp(data, size);
    case TPictureFormat::Ico:
    case TPictureFormat::Cur: return DecodeIco(data, size, format);
    case TPictureFormat::Tiff: return DecodeTiff(data, size);
    case TPictureFormat::Unknown: return TDecoded::Failed("not a picture file");
    default: return DecodeWithQt(data, size, format);
  }
}

}  // namespace

std::span<const char* const> LoaderReasons() {
  static const char* const kReasons[] = {
      "not a picture file", "unknown picture format", "not a regular file", "empty file", "file too large",
      "file ends early", "empty picture", "picture too large", "too large to show here",
      "more work than a picture of this size needs", "out of memory", "cancelled",
      "not a JPEG file", "damaged JPEG file", "unsupported JPEG file", "too many scans in JPEG file",
      "not a PNG file", "damaged PNG file", "unsupported PNG file",
      "not a JPEG 2000 file", "damaged JPEG 2000 file", "too many components in JPEG 2000 file",
      "not a BMP file", "damaged BMP file", "not a GIF file", "damaged GIF file",
      "not an icon file", "damaged icon file", "not a cursor file", "damaged cursor file",
      "not a PBM, PGM or PPM file", "damaged PBM, PGM or PPM file", "not a TIFF file", "damaged TIFF file",
      "unsupported TIFF file",
      "not a TGA file", "not a PCX file", "damaged PCX file", "not a fax file", "a TIFF file, not raw fax data",
      "not a WMF file", "damaged WMF file", "WMF file takes too long to draw", "WMF files cannot be drawn here",
      "cannot draw WMF files now",
  };
  return kReasons;
}

namespace {

template <class Decode>
TDecoded Judged(Decode decode) {
  tRefusedForBudget = false;
  TDecoded decoded = decode();
  decoded.OverBudget = !decoded.ok() && tRefusedForBudget;
  return decoded;
}

}  // namespace

TDecoded DecodePicture(const std::uint8_t* data, std::size_t size, TPictureFormat format,
                       const TDecodeOptions& options) {
  return Judged([&] { return DecodeAs(data, size, format, options); });
}

TDecoded DecodePicture(TTiffSource& source) {
  return Judged([&] { return DecodeTiff(source); });
}

}  // namespace lnv
