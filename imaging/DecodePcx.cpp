// PCX, read here: the Paintbrush format as its public description gives it. One
// header of 128 bytes, then the rows from the top, each row its planes one after
// the other, run-length coded; 8-bit pictures carry 256 colours at the end.
#include <algorithm>
#include <vector>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"

namespace lnv {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTrailingPalette = 769;  // the mark 12 and 256 colours

// The coded bytes of the picture, one after the other: a byte with its two top
// bits set repeats the next byte as often as its low six bits say.
class TRunReader {
 public:
  TRunReader(const std::uint8_t* data, std::size_t size, bool coded) : fData(data), fSize(size), fCoded(coded) {}
  // Fills n bytes; false when the file ends first.
  bool Read(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      if (fRun == 0) {
        if (fPos >= fSize) return false;
        const std::uint8_t b = fData[fPos++];
        if (fCoded && (b & 0xC0) == 0xC0) {
          if (fPos >= fSize) return false;
          fRun = b & 0x3F;
          fValue = fData[fPos++];
          continue;
        }
        *out++ = b;
        --n;
        continue;
      }
      const std::size_t take = std::min<std::size_t>(fRun, n);
      std::fill_n(out, take, fValue);
      out += take;
      n -= take;
      fRun -= int(take);
    }
    return true;
  }

 private:
  const std::uint8_t* fData;
  std::size_t fSize;
  bool fCoded;
  std::size_t fPos = kHeaderSize;
  int fRun = 0;
  std::uint8_t fValue = 0;
};

}  // namespace

TDecoded DecodePcx(const std::uint8_t* data, std::size_t size) {
  TDecoded result;
  const auto fail = &TDecoded::Failed;
  if (size < kHeaderSize || data[0] != 0x0A || data[2] > 1) return fail("not a PCX file");
  const int bits = data[3], planes = data[65], bytesPerLine = Le16(data + 66);
  const int xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
  if (xMax < xMin || yMax < yMin) return fail("damaged PCX file");
  const int width = xMax - xMin + 1, height = yMax - yMin + 1;
  if (const char* why = DimensionsRefused(width, height)) return fail(why);

  // Bits of one pixel spread over the planes (1 to 4 planes of one bit), packed
  // in one plane (1, 2, 4 or 8 bits), or one byte per plane for true colour.
  const bool planar = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
  const bool trueColour = bits == 8 && planes == 3;
  if (!planar && !packed && !trueColour) return fail("unsupported PCX depth");
  if (std::int64_t(bytesPerLine) * 8 < std::int64_t(width) * bits) return fail("damaged PCX file");

  std::vector<QRgb> palette(256, qRgb(0, 0, 0));
  const int indexBits = trueColour ? 24 : bits * planes;
  if (indexBits == 1) {
    // A two-colour picture is black on white whatever the header holds: most
    // writers leave its palette empty.
    palette[1] = qRgb(255, 255, 255);
  } else if (indexBits <= 4) {
    for (int i = 0; i < 16; ++i) palette[i] = qRgb(data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]);
  } else if (indexBits == 8) {
    const std::uint8_t* tail = size >= kHeaderSize + kTrailingPalette ? data + size - kTrailingPalette : nullptr;
    if (tail && tail[0] == 12) {
      for (int i = 0; i < 256; ++i) palette[i] = qRgb(tail[1 + 3 * i], tail[2 + 3 * i], tail[3 + 3 * i]);
    } else {
      for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);
    }
  }

  // Even at the longest runs the rows need this many bytes: a header that
  // claims more than the file can hold is refused before the picture is made.
  const std::int64_t rowBytes = std::int64_t(bytesPerLine) * planes;
  const std::int64_t total = rowBytes * height;
  const std::int64_t least = data[2] == 1 ? (total + 62) / 63 * 2 : total;
  if (std::int64_t(size - kHeaderSize) < least) return fail("file ends early");

  QImage image = NewPicture(width, height);
  if (image.isNull()) return fail("out of memory");
  TRunReader reader(data, size, data[2] == 1);
  std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * std::size_t(planes));
  for (int y = 0; y < height; ++y) {
    if (DecodeCancelled()) return fail("cancelled");
    if (!reader.Read(line.data(), line.size())) return fail("file ends early");
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* row = line.data();
    if (trueColour) {
      const std::uint8_t *r = row, *g = row + bytesPerLine, *b = row + 2 * bytesPerLine;
      for (int x = 0; x < width; ++x) out[x] = qRgb(r[x], g[x], b[x]);
    } else if (planar) {
      for (int x = 0; x < width; ++x) {
        int index = 0;
        for (int p = 0; p < planes; ++p)
          index |= ((row[std::size_t(p) * std::size_t(bytesPerLine) + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1) << p;
        out[x] = palette[std::size_t(index)];
      }
    } else {
      const int perByte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % perByte + 1);
        out[x] = palette[std::size_t((row[x / perByte] >> shift) & mask)];
      }
    }
  }
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
