// Icons and cursors, read here: of the pictures a file holds, the largest is
// shown, where Qt's reader shows the first.
#include <cstring>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"
#include "imaging/Dib.h"

namespace lnv {

namespace {

// A directory entry's bytes give each side in one byte, 0 meaning 256.
constexpr std::int64_t kMostSide = 256;

bool IsPng(const std::uint8_t* p, std::size_t n) { return n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0; }

// The bits a pixel of the entry's picture takes, as its own header says; 0
// when it cannot be read. A cursor's directory holds its hot spot where an
// icon's gives the depth.
int PictureDepth(const std::uint8_t* p, std::size_t n) {
  if (IsPng(p, n)) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    if (n < 26 || p[25] > 6) return 0;
    return p[25] == 3 ? p[24] : p[24] * kChannels[p[25]];
  }
  if (n < 16) return 0;
  return int(Le32(p) == 12 ? Le16(p + 10) : Le16(p + 14));
}

struct TIconNames {
  const char* NotThis;
  const char* Damaged;
};

TDecoded DecodePngEntry(const std::uint8_t* p, std::size_t n, const TIconNames& names) {
  if (n >= 24 && std::memcmp(p + 12, "IHDR", 4) == 0 && (Be32(p + 16) > kMostSide || Be32(p + 20) > kMostSide))
    return TDecoded::Failed(names.Damaged);
  TDecoded decoded = DecodePng(p, n);
  // The reasons that name the PNG format are the icon's.
  if (!decoded.ok() && decoded.Error.contains(QLatin1String("PNG file"))) decoded.Error = QString::fromLatin1(names.Damaged);
  return decoded;
}

// A bitmap entry: its header says twice the picture's height, for the colour
// rows and then the mask's rows of one bit, each row padded to 4 bytes. Where
// the mask's bit is set the pixel is transparent.
TDecoded DecodeDibEntry(const std::uint8_t* p, std::size_t n, const TIconNames& names) {
  const auto fail = &TDecoded::Failed;
  TDib dib;
  const TDibRead read = ReadDib(p, n, 0, true, dib);
  if (read == TDibRead::NotThis) return fail(names.Damaged);
  if (read == TDibRead::Short) return fail("file ends early");
  const std::int64_t width = dib.Width, height = dib.Height / 2;
  if (width < 0 || width > kMostSide || height > kMostSide) return fail(names.Damaged);
  if (const char* why = DimensionsRefused(width, height)) return fail(why);
  if (!dib.Supported || dib.Compression == kBiRle8 || dib.Compression == kBiRle4) return fail(names.Damaged);
  const std::uint64_t rows = dib.PaletteEnd, stride = dib.Stride();
  if (rows > n || n - rows < stride * std::uint64_t(height - 1) + dib.RowBytes()) return fail("file ends early");

  QImage image = NewPicture(int(width), int(height));
  if (image.isNull()) return fail("out of memory");
  const auto line = [&](std::int64_t y) {
    return reinterpret_cast<QRgb*>(image.scanLine(int(dib.TopDown ? y : height - 1 - y)));
  };
  for (std::int64_t y = 0; y < height; ++y) DibRow(dib, p + rows + stride * std::uint64_t(y), line(y));
  // A 32-bit picture whose alpha is all zero was written for the mask alone.
  if (dib.HasAlpha() && FinishAlpha(image)) {
    TDecoded result;
    result.Image = std::move(image);
    return result;
  }
  // The mask's rows that the file holds; a pixel without one stays opaque.
  const std::uint64_t maskAt = rows + stride * std::uint64_t(height), maskStride = std::uint64_t(width + 31) / 32 * 4;
  const std::uint64_t maskBytes = std::uint64_t(width + 7) / 8;
  for (std::int64_t y = 0; y < height; ++y) {
    QRgb* out = line(y);
    const std::uint64_t at = maskAt + maskStride * std::uint64_t(y);
    const std::uint8_t* mask = at <= n && n - at >= maskBytes ? p + at : nullptr;
    if (!mask) continue;
    for (int x = 0; x < int(width); ++x)
      if (mask[x >> 3] >> (7 - (x & 7)) & 1) out[x] = 0xFFFFFFFFu;
  }
  TDecoded result;
  result.Image = std::move(image);
  return result;
}

}  // namespace

TDecoded DecodeIco(const std::uint8_t* data, std::size_t size, TPictureFormat format) {
  const TIconNames names = format == TPictureFormat::Cur ? TIconNames{"not a cursor file", "damaged cursor file"}
                                                         : TIconNames{"not an icon file", "damaged icon file"};
  if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) return TDecoded::Failed(names.NotThis);
  const std::size_t count = Le16(data + 4);
  if (count == 0) return TDecoded::Failed(names.Damaged);
  if ((size - 6) / 16 < count) return TDecoded::Failed("file ends early");
  // The largest picture; of those as large, the deepest; then the first.
  std::size_t best = 0;
  std::int64_t bestArea = -1;
  int bestDepth = -1;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* entry = data + 6 + 16 * k;
    const std::int64_t area = std::int64_t(entry[0] ? entry[0] : 256) * (entry[1] ? entry[1] : 256);
    const std::size_t at = Le32(entry + 12);
    const int depth = at < size ? PictureDepth(data + at, size - at) : 0;
    if (area > bestArea || (area == bestArea && depth > bestDepth)) {
      best = k;
      bestArea = area;
      bestDepth = depth;
    }
  }
  const std::size_t at = Le32(data + 6 + 16 * best + 12);
  if (at >= size) return TDecoded::Failed("file ends early");
  if (DecodeCancelled()) return TDecoded::Failed("cancelled");
  // The picture's data is read to the file's end: writers do not all give its length right.
  return IsPng(data + at, size - at) ? DecodePngEntry(data + at, size - at, names)
                                     : DecodeDibEntry(data + at, size - at, names);
}

}  // namespace lnv
