// TGA, read here: Qt's reader takes only uncompressed true-colour files that end
// with the 2.0 footer, and most TGA files are run-length coded, colour-mapped or older.
#include <cstring>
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
  TDecoded result;
  const auto fail = &TDecoded::Failed;
  if (size < 18) return fail("not a TGA file");
  const int idLength = data[0], mapType = data[1], type = data[2];
  const int mapFirst = data[3] | data[4] << 8, mapLength = data[5] | data[6] << 8, mapBits = data[7];
  const int width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
  const int depth = data[16], descriptor = data[17];
  const bool rle = type >= 9;
  const int kind = rle ? type - 8 : type;  // 1 colour-mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3 || mapType > 1) return fail("not a TGA file");
  if (width == 0 || height == 0) return fail("bad picture size");
  if (!DimensionsAllowed(width, height)) return fail("picture too large");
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
      for (int i = 0; i < mapLength; ++i) palette[std::size_t(mapFirst + i)] = Pixel(data + pos + std::size_t(i) * std::size_t(entryBytes), entryBytes, false);
    }
    pos += mapSize;
  }
  if (pos > size) return fail("file ends early");

  const int bytes = (depth + 7) / 8;
  QImage image(width, height, depth == 32 && !mapped ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return fail("out of memory");
  const bool bottomUp = !(descriptor & 0x20), rightToLeft = (descriptor & 0x10) != 0;
  auto colour = [&](const std::uint8_t* p) -> QRgb {
    if (!mapped) return Pixel(p, bytes, grey);
    const std::size_t index = bytes == 1 ? p[0] : std::size_t(p[0] | p[1] << 8);
    return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
  };
  const std::int64_t total = std::int64_t(width) * height;
  std::int64_t done = 0;
  std::uint8_t runPixel[4] = {};
  int runLeft = 0, rawLeft = 0;
  while (done < total) {
    QRgb c;
    if (!rle) {
      if (size - pos < std::size_t(bytes)) return fail("file ends early");
      c = colour(data + pos);
      pos += std::size_t(bytes);
    } else {
      if (runLeft == 0 && rawLeft == 0) {
        if (pos >= size) return fail("file ends early");
        const int head = data[pos++];
        if (head & 0x80) {
          if (size - pos < std::size_t(bytes)) return fail("file ends early");
          std::memcpy(runPixel, data + pos, std::size_t(bytes));
          pos += std::size_t(bytes);
          runLeft = (head & 0x7F) + 1;
        } else {
          rawLeft = head + 1;
        }
      }
      if (runLeft > 0) {
        c = colour(runPixel);
        --runLeft;
      } else {
        if (size - pos < std::size_t(bytes)) return fail("file ends early");
        c = colour(data + pos);
        pos += std::size_t(bytes);
        --rawLeft;
      }
    }
    const int row = int(done / width), col = int(done % width);
    const int y = bottomUp ? height - 1 - row : row, x = rightToLeft ? width - 1 - col : col;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
    ++done;
  }
  // Files that never set their alpha bits would otherwise vanish on white.
  const bool useAlpha = image.format() == QImage::Format_ARGB32 && (descriptor & 0x0F) != 0;
  result.Image = useAlpha ? FlattenToRGB32(image) : image.convertToFormat(QImage::Format_RGB32);
  if (!useAlpha && image.format() == QImage::Format_ARGB32) {
    // Drop the alpha byte: RGB32 keeps 0xFF there.
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(result.Image.scanLine(y));
      for (int x = 0; x < width; ++x) line[x] |= 0xFF000000u;
    }
  }
  if (result.Image.isNull()) result.Error = QStringLiteral("out of memory");
  return result;
}

}  // namespace lnv
