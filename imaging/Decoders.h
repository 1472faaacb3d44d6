#pragma once
// The picture decoders behind the loader. Each one reads a whole file held in
// memory and gives an RGB32 picture, or fails with a short English reason that
// the view shows after the file name ("damaged JPEG file", "file ends early");
// none of them throws. Before it allocates the picture each one refuses
// dimensions beyond the limits, and a file whose data is shorter than the
// least its format could code the claimed picture with ("file ends early"):
// a few bytes must not cost the memory of a picture of 200 million pixels.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace lnv {

class TTiffSource;

enum class TPictureFormat {
  Unknown, Jpeg, Png, Jpeg2000, Bmp, Gif, Ico, Cur, Pnm, Tiff, Tga, Pcx,
  Fax, FaxNormal, FaxFine,  // raw Group 3 fax data: resolution unknown, normal, fine
  Wmf
};

// The vertical resolution of raw fax data: a normal-resolution line is shown
// twice so that the picture keeps its proportions; an unknown one is taken as
// normal unless the page is longer than a normal-resolution page can be.
enum class TFaxResolution { Unknown, Normal, Fine };

struct TPictureLimits {
  int MaxSide = 20000;                   // pixels on either side
  std::int64_t MaxPixels = 200'000'000;  // width times height
  std::int64_t MaxFileSize = std::int64_t(1) << 30;
};

// Process-wide limits; tests and the fuzz targets lower them.
TPictureLimits& PictureLimits();
bool DimensionsAllowed(std::int64_t width, std::int64_t height);
// The reason to refuse a picture of this size ("empty picture", "picture too
// large"), or null when it is allowed.
const char* DimensionsRefused(std::int64_t width, std::int64_t height);
// The most pixels a picture decoded on this thread may have now.
std::int64_t MaxPixelsAllowed();
// The most memory a decoder may take for its own work beside the picture it
// gives (OpenJPEG's planes of samples, a progressive JPEG's coefficients), in
// bytes: 512 MB, less where this thread's pixel budget is smaller. A decoder
// that can read the picture at a lower resolution does so until its figure
// fits ProcessWorkBudget; one that cannot refuses it as too large to show here.
std::int64_t DecodeWorkBudget();
// The same budget by the process-wide limits alone, whatever this thread's:
// the resolution a picture is read at follows it, so that a picture decoded
// ahead is the one the show would read, or is refused for the budget.
std::int64_t ProcessWorkBudget();
// The reason to refuse a decode whose own work would take this many bytes
// ("too large to show here"), or null when it fits the budget.
const char* WorkRefused(std::int64_t bytes);
// A picture of this size is refused only for this thread's budget: the
// process-wide limits allow it.
bool OverBudgetOnly(std::int64_t width, std::int64_t height);

// While it lives, the pictures decoded on this thread may hold at most
// maxPixels pixels (and never more than the process-wide limits allow): a
// larger one fails as too large before its picture is allocated. The worker
// that decodes ahead keeps to its memory budget this way.
class TThreadPixelBudget {
 public:
  explicit TThreadPixelBudget(std::int64_t maxPixels);
  ~TThreadPixelBudget();
  TThreadPixelBudget(const TThreadPixelBudget&) = delete;
  TThreadPixelBudget& operator=(const TThreadPixelBudget&) = delete;

 private:
  std::int64_t fOuter;
};

// While it lives, the decoders on this thread give up as soon as *flag
// becomes true, failing with the reason "cancelled": a picture that is no
// longer wanted, or the program's end, does not wait for a long decode. They
// look at the flag in their row loops and between their steps; Qt's readers
// and OpenJPEG are asked only before and after their work.
class TThreadDecodeCancel {
 public:
  explicit TThreadDecodeCancel(const std::atomic<bool>* flag);
  ~TThreadDecodeCancel();
  TThreadDecodeCancel(const TThreadDecodeCancel&) = delete;
  TThreadDecodeCancel& operator=(const TThreadDecodeCancel&) = delete;

 private:
  friend bool DecodeCancelled();
  const std::atomic<bool>* fFlag;
  const TThreadDecodeCancel* fOuter;
};

// True when a flag of a TThreadDecodeCancel living on this thread is set.
bool DecodeCancelled();

struct TDecodeOptions {
  bool AdjustOrientation = false;  // turn JPEG pictures by their EXIF orientation
  // A metafile larger than this at 96 dots an inch is drawn scaled down to fit,
  // its proportions kept (0: no bound on that side).
  int MaxDrawWidth = 0, MaxDrawHeight = 0;
};

struct TDecoded {
  QImage Image;   // Format_RGB32, null on failure
  QString Error;  // why it failed
  // Refused as too large for this thread's pixel budget alone (see
  // OverBudgetOnly); set by DecodePicture.
  bool OverBudget = false;
  bool ok() const { return !Image.isNull(); }
  static TDecoded Failed(const char* why) {
    TDecoded d;
    d.Error = QString::fromLatin1(why);
    return d;
  }
};

TDecoded DecodeJpeg(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options);
TDecoded DecodePng(const std::uint8_t* data, std::size_t size);
TDecoded DecodeJpeg2000(const std::uint8_t* data, std::size_t size);
TDecoded DecodeTga(const std::uint8_t* data, std::size_t size);
// PCX: 1, 2, 4 and 8 bits in one plane, 2 to 4 planes of one bit, 24 bits in three planes.
TDecoded DecodePcx(const std::uint8_t* data, std::size_t size);
// Raw CCITT Group 3 one-dimensional data, 1728 pixels a line, either bit order.
TDecoded DecodeFax(const std::uint8_t* data, std::size_t size, TFaxResolution resolution);
// Windows metafiles, with or without the placeable header.
TDecoded DecodeWmf(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options);
// BMP/DIB/RLE: uncompressed, run-length and bit-field pictures of 1 to 32 bits.
TDecoded DecodeBmp(const std::uint8_t* data, std::size_t size);
// ICO and CUR (format says which): the largest picture the file holds.
TDecoded DecodeIco(const std::uint8_t* data, std::size_t size, TPictureFormat format);
// TIFF through libtiff: the first page, from a file held in memory or from a
// source that reads it where it is asked (then only the strips or tiles being
// decoded are held).
TDecoded DecodeTiff(const std::uint8_t* data, std::size_t size);
TDecoded DecodeTiff(TTiffSource& source);
// GIF (first frame) and PBM/PGM/PPM, through Qt's readers; the formats above
// too, for comparison.
TDecoded DecodeWithQt(const std::uint8_t* data, std::size_t size, TPictureFormat format);

// Every reason the loader gives in its own words, so that the interface can
// say them in its language; the system's own reasons (a file that cannot be
// opened) come as the system words them.
std::span<const char* const> LoaderReasons();

TDecoded DecodePicture(const std::uint8_t* data, std::size_t size, TPictureFormat format, const TDecodeOptions& options);
// A TIFF file read from its source, as the loader reads one that it need not hold whole.
TDecoded DecodePicture(TTiffSource& source);

// The file-name extensions that the loader reads (lower case, without the dot),
// grouped by the format each one picks. FormatFromExtension, and with it
// IsKnownFormat, answers from this table.
struct TFormatExtension {
  const char* Extension;
  TPictureFormat Format;
};
std::span<const TFormatExtension> FormatExtensions();

TPictureFormat FormatFromExtension(const QString& fileName);
TPictureFormat FormatFromContent(const std::uint8_t* data, std::size_t size);

// The size that the header of a file of this format claims, read from the
// file's first bytes so that a picture too large is refused before the rest
// is read. Width and Height are 0 when the header does not tell (or no header
// of this format is read here); Needed, when it is larger than size, is how
// many bytes of the file must be at hand to tell.
struct THeaderSize {
  std::int64_t Width = 0, Height = 0;
  std::size_t Needed = 0;
};
THeaderSize HeaderSize(TPictureFormat format, const std::uint8_t* data, std::size_t size);
// The n bytes of a file at `at`, or null where they are not at hand.
using TFileBytes = std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>;
// The size a TIFF file's first directory claims, read where it lies; Needed
// tells how far the file must be at hand when bytes gives null first.
THeaderSize TiffHeaderSize(const TFileBytes& bytes);

// The EXIF orientation (1 to 8) recorded in an APP1 segment's payload, 0 when there is none.
int ExifOrientation(const std::uint8_t* app1, std::size_t size);

// A turn by a multiple of 90 degrees, counter-clockwise for positive angles;
// the picture itself for any other angle.
QImage RotateQuarterTurns(const QImage& image, int angle);
// The upright picture for an EXIF orientation 1 to 8.
QImage ApplyExifOrientation(const QImage& image, int orientation);

// A new picture of the given size and format (RGB32 or ARGB32), null when out of
// memory. Large ones ask the system for huge pages: touching a 24-megapixel
// picture page by page costs more than half of its decoding.
QImage NewPicture(int width, int height, QImage::Format format = QImage::Format_RGB32);

// Lays a picture with an alpha channel over white and gives it as RGB32.
QImage FlattenToRGB32(const QImage& image);
// One pixel laid over white, opaque.
inline QRgb OverWhite(QRgb p) {
  const int a = qAlpha(p), rest = 255 * (255 - a) + 127;
  return qRgb((qRed(p) * a + rest) / 255, (qGreen(p) * a + rest) / 255, (qBlue(p) * a + rest) / 255);
}

}  // namespace lnv
