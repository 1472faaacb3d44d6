// Raw fax files: CCITT Group 3 data, one-dimensional, 1728 pixels a line, with
// no header at all. libtiff's fax codec decodes them: the data is laid behind a
// TIFF directory made in memory that describes it, and read line by line.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/Decoders.h"
#include "imaging/TiffSource.h"

namespace lnv {

namespace {

constexpr int kFaxWidth = 1728;
constexpr int kFaxLineBytes = kFaxWidth / 8;
// A normal-resolution page of the longest common paper (legal, 356 mm at 3.85
// lines a millimetre) has fewer lines; a fine-resolution page has about twice
// as many.
constexpr int kLongestNormalPage = 1400;

void Put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A little-endian TIFF header and one directory: a strip of `size` bytes of
// Group 3 one-dimensional data right after it, `rows` lines at most.
std::vector<std::uint8_t> Directory(std::uint32_t rows, std::uint32_t size, int fillOrder) {
  struct TEntry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  constexpr std::uint16_t kShort = 3, kLong = 4;
  constexpr int kEntries = 11;
  constexpr std::uint32_t kDataOffset = 8 + 2 + kEntries * 12 + 4;
  const TEntry entries[kEntries] = {
      {TIFFTAG_IMAGEWIDTH, kLong, kFaxWidth},
      {TIFFTAG_IMAGELENGTH, kLong, rows},
      {TIFFTAG_BITSPERSAMPLE, kShort, 1},
      {TIFFTAG_COMPRESSION, kShort, COMPRESSION_CCITTFAX3},
      {TIFFTAG_PHOTOMETRIC, kShort, PHOTOMETRIC_MINISWHITE},
      {TIFFTAG_FILLORDER, kShort, std::uint32_t(fillOrder)},
      {TIFFTAG_STRIPOFFSETS, kLong, kDataOffset},
      {TIFFTAG_SAMPLESPERPIXEL, kShort, 1},
      {TIFFTAG_ROWSPERSTRIP, kLong, rows},
      {TIFFTAG_STRIPBYTECOUNTS, kLong, size},
      {TIFFTAG_GROUP3OPTIONS, kLong, 0},
  };
  std::vector<std::uint8_t> v = {'I', 'I', 42, 0};
  Put32(v, 8);
  Put16(v, kEntries);
  for (const TEntry& e : entries) {
    Put16(v, e.tag);
    Put16(v, e.type);
    Put32(v, 1);
    if (e.type == kShort) {
      Put16(v, e.value);
      Put16(v, 0);
    } else {
      Put32(v, e.value);
    }
  }
  Put32(v, 0);
  return v;
}

// The lines that decode, one bit a pixel, 1 for black; it stops at the first
// line that does not, or after maxRows + 1 lines.
std::vector<std::uint8_t> DecodeLines(const std::uint8_t* data, std::size_t size, int fillOrder, int maxRows) {
  std::vector<std::uint8_t> lines;
  TTiffInMemory file(data, size, Directory(std::uint32_t(maxRows) + 1, std::uint32_t(size), fillOrder));
  // A damaged line only ends the picture there.
  TIFF* tif = OpenTiff(file, 0);
  if (!tif) return lines;
  if (TIFFScanlineSize(tif) == kFaxLineBytes) {
    std::uint8_t line[kFaxLineBytes];
    for (std::uint32_t row = 0; row <= std::uint32_t(maxRows) && !DecodeCancelled(); ++row) {
      if (TIFFReadScanline(tif, line, row, 0) < 0) break;
      lines.insert(lines.end(), line, line + kFaxLineBytes);
    }
  }
  TIFFClose(tif);
  return lines;
}

}  // namespace

TDecoded DecodeFax(const std::uint8_t* data, std::size_t size, TFaxResolution resolution) {
  TDecoded result;
  const auto fail = &TDecoded::Failed;
  // A fax kept as a TIFF file is read as one.
  if (FormatFromContent(data, size) == TPictureFormat::Tiff) return fail("a TIFF file, not raw fax data");
  if (size == 0 || size > 0xFFFFFFFFu) return fail("not a fax file");
  if (!DimensionsAllowed(kFaxWidth, 1)) return fail("picture too large");

  // The rows the limits allow, as the file's lines count them (a normal
  // resolution line is shown twice).
  const TPictureLimits& l = PictureLimits();
  const std::int64_t allowed = std::min<std::int64_t>(l.MaxSide, l.MaxPixels / kFaxWidth);
  const int maxRows = int(std::min<std::int64_t>(resolution == TFaxResolution::Fine ? allowed : allowed / 2, 1 << 24));
  if (maxRows < 1) return fail("picture too large");

  // Modems send each byte's bits in reverse order and most programs keep them
  // so; others store them in the usual order. The order that decodes more lines
  // is the file's.
  std::vector<std::uint8_t> lines = DecodeLines(data, size, FILLORDER_MSB2LSB, maxRows);
  std::vector<std::uint8_t> reversed = DecodeLines(data, size, FILLORDER_LSB2MSB, maxRows);
  if (reversed.size() > lines.size()) lines.swap(reversed);
  reversed = {};
  if (DecodeCancelled()) return fail("cancelled");
  const int rows = int(lines.size() / kFaxLineBytes);
  if (rows == 0) return fail("not a fax file");
  if (rows > maxRows) return fail("picture too large");

  const bool doubled = resolution == TFaxResolution::Normal ||
                       (resolution == TFaxResolution::Unknown && rows <= kLongestNormalPage);
  if (const char* why = DimensionsRefused(kFaxWidth, doubled ? std::int64_t(rows) * 2 : rows)) return fail(why);
  QImage image = NewPicture(kFaxWidth, doubled ? rows * 2 : rows);
  if (image.isNull()) return fail("out of memory");
  for (int r = 0; r < rows; ++r) {
    if (DecodeCancelled()) return fail("cancelled");
    const std::uint8_t* in = lines.data() + std::size_t(r) * kFaxLineBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(doubled ? 2 * r : r));
    for (int x = 0; x < kFaxWidth; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    if (doubled) std::memcpy(image.scanLine(2 * r + 1), out, std::size_t(kFaxWidth) * 4);
  }
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
