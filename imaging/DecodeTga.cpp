// TGA, read here: Qt's reader takes only uncompressed true-colour files that end
// with the 2.0 footer, and most TGA files are run-length coded, colour-mapped or older.
#include <algorithm>
#include <vector>

#include "imaging/Decoders.h"

namespace lnv {

namespace {

QRgb Pixel(const std::uint8_t* p, int bytes, bool grey) {
  if (grey) return qRgb(p[0], p[0], p[0]);
  switch (bytes) {
    case 2: {  // A1R5G5B5, alpha ignored
      const int v = p[0] | p[1] << 8;
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
    }
    case 3: return qRgb(p[2], p[1], p[0]);
    case 4: return qRgba(p[2], p[1], p[0], p[3]);
    default: return qRgb(p[0], p[0], p[0]);
  }
}

}  // namespace

TDecoded DecodeTga(const std::uint8_t* data, std::size_t size) {
  const auto fail = &TDecoded::Failed;
  if (size < 18) return fail("not a TGA file");
  const int idLength = data[0], mapType = data[1], type = data[2];
  const int mapFirst = data[3] | data[4] << 8, mapLength = data[5] | data[6] << 8, mapBits = data[7];
  const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
  const int depth = data[16], descriptor = data[17];
  const bool rle = type >= 9;
  const int kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3 || mapType > 1) return fail("not a TGA file");
  if (const char* why = DimensionsRefused(width, height)) return fail(why);
  const bool mapped = kind == 1, grey = kind == 3;
  if (mapped && (mapType != 1 || (depth != 8 && depth != 16))) return fail("unsupported TGA colour map");
  if (!mapped && !grey && depth != 15 && depth != 16 && depth != 24 && depth != 32) return fail("unsupported TGA depth");
  if (grey && depth != 8) return fail("unsupported TGA depth");
  std::size_t pos = 18 + std::size_t(idLength);

  // The colour map, when there is one, even for a picture that does not use it.
  std::vector<QRgb> palette;
  if (mapType == 1) {
    const int entryBytes = (mapBits + 7) / 8;
    if (entryBytes < 2 || entryBytes > 4) return fail("unsupported TGA colour map");
    const std::size_t mapSize = std::size_t(mapLength) * std::size_t(entryBytes);
    if (pos > size || size - pos < mapSize) return fail("file ends early");
    if (mapped) {
      palette.assign(std::size_t(mapFirst) + std::size_t(mapLength), qRgb(0, 0, 0));
      for (int i = 0; i < mapLength; ++i) {
        const std::uint8_t* entry = data + pos + std::size_t(i) * std::size_t(entryBytes);
        palette[std::size_t(mapFirst + i)] = Pixel(entry, entryBytes, false) | 0xFF000000u;
      }
    }
    pos += mapSize;
  }
  if (pos > size) return fail("file ends early");

  // Even in runs of the longest kind (128 pixels in a packet) the pixels need
  // this many bytes: a header that claims more than the file holds is refused
  // before the picture is made.
  const int bytes = (depth + 7) / 8;
  const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);
  const std::uint64_t least = rle ? (total + 127) / 128 * std::uint64_t(1 + bytes) : total * std::uint64_t(bytes);
  if (size - pos < least) return fail("file ends early");

  QImage image = NewPicture(width, height);
  if (image.isNull()) return fail("out of memory");
  // Files that never set their alpha bits would otherwise vanish on white.
  const bool useAlpha = depth == 32 && !mapped && (descriptor & 0x0F) != 0;
  auto colour = [&](const std::uint8_t* p) -> QRgb {
    if (mapped) {
      const std::size_t index = bytes == 1 ? p[0] : std::size_t(p[0] | p[1] << 8);
      return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    }
    const QRgb c = Pixel(p, bytes, grey);
    return useAlpha ? OverWhite(c) : c | 0xFF000000u;
  };
  const bool bottomUp = !(descriptor & 0x20), rightToLeft = (descriptor & 0x10) != 0;
  // Runs may go on from one row into the next.
  QRgb runColour = 0;
  int runLeft = 0, rawLeft = 0;
  for (int row = 0; row < height; ++row) {
    if (DecodeCancelled()) return fail("cancelled");
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(bottomUp ? height - 1 - row : row));
    for (int col = 0; col < width;) {
      if (rle && runLeft == 0 && rawLeft == 0) {
        if (pos >= size) return fail("file ends early");
        const int head = data[pos++];
        if (head & 0x80) {
          if (size - pos < std::size_t(bytes)) return fail("file ends early");
          runColour = colour(data + pos);
          pos += std::size_t(bytes);
          runLeft = (head & 0x7F) + 1;
        } else {
          rawLeft = head + 1;
        }
      }
      if (runLeft > 0) {
        const int n = std::min(runLeft, width - col);
        std::fill_n(line + (rightToLeft ? width - col - n : col), n, runColour);
        runLeft -= n;
        col += n;
        continue;
      }
      // Raw pixels: the rest of a raw packet, or the whole row uncompressed.
      const int n = rle ? std::min(rawLeft, width - col) : width - col;
      if ((size - pos) / std::size_t(bytes) < std::size_t(n)) return fail("file ends early");
      for (int i = 0; i < n; ++i, pos += std::size_t(bytes)) line[rightToLeft ? width - 1 - col - i : col + i] = colour(data + pos);
      if (rle) rawLeft -= n;
      col += n;
    }
  }
  TDecoded result;
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
