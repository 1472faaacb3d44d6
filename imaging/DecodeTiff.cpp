// TIFF files through libtiff: the first page, decoded a row, a strip or a tile
// at a time straight into the picture, so that a picture of 16-bit or
// floating-point samples costs little more than its own memory. Kinds of
// picture that our rows do not read (CIE L*a*b*, LogLuv, YCbCr without JPEG
// compression) go through libtiff's own RGBA reader, a strip or a row of tiles
// at a time. The orientation tag is not followed: the rows show as stored.
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"
#include "imaging/TiffSource.h"
#include "imaging/TiffSamples.h"

namespace lnv {

namespace {

constexpr const char* kDamaged = "damaged TIFF file";
constexpr const char* kUnsupported = "unsupported TIFF file";

using TTiff = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

enum class TWay { Rows, Rgba, Unsupported };

bool BitsRead(int bits, bool isFloat) {
  return isFloat ? bits == 16 || bits == 32 || bits == 64
                 : bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
}

// How the picture is read: by our own rows (samples then tells how), through
// libtiff's RGBA reader, or not at all.
TWay Plan(TIFF* tif, TTiffSamples& s) {
  std::uint16_t bits = 1, perPixel = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE, photometric = 0, inks = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return TWay::Rgba;  // which guesses
  s.Bits = bits;
  s.Float = format == SAMPLEFORMAT_IEEEFP;
  s.PerPixel = perPixel;
  s.Separate = planar == PLANARCONFIG_SEPARATE && perPixel > 1;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: s.MinIsWhite = true; [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK: s.Colours = TTiffColours::Grey, s.Channels = 1; break;
    case PHOTOMETRIC_RGB: s.Colours = TTiffColours::Rgb, s.Channels = 3; break;
    case PHOTOMETRIC_PALETTE: s.Colours = TTiffColours::Palette, s.Channels = 1; break;
    case PHOTOMETRIC_SEPARATED:
      if (inks != INKSET_CMYK) return TWay::Rgba;
      s.Colours = TTiffColours::Cmyk, s.Channels = 4;
      break;
    case PHOTOMETRIC_YCBCR:
      // libjpeg turns it into RGB, whatever its subsampling.
      if (compression != COMPRESSION_JPEG || s.Separate || bits != 8) return TWay::Rgba;
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      s.Colours = TTiffColours::Rgb, s.Channels = 3;
      break;
    default: return TWay::Rgba;
  }
  // Signed and complex samples would show as other numbers (libtiff's reader
  // takes them as unsigned): no reader here shows them.
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID && format != SAMPLEFORMAT_IEEEFP)
    return TWay::Unsupported;
  if (!BitsRead(bits, s.Float) || perPixel < s.Channels) return TWay::Rgba;
  if (s.Colours == TTiffColours::Palette) {
    std::uint16_t *red, *green, *blue;
    if (s.Float || bits > 16 || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return TWay::Rgba;
    s.Palette = TiffPalette(red, green, blue, std::size_t(1) << bits);
  }
  std::uint16_t extra = 0;
  std::uint16_t* kinds = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0 && kinds) {
    // The first extra sample is alpha, also when the file does not say what
    // it is, as other readers take it.
    if (perPixel - extra != s.Channels) return TWay::Rgba;
    s.Alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA ? TTiffAlpha::Premultiplied : TTiffAlpha::Straight;
  }
  return TWay::Rows;
}

// The least bits of a JPEG stream's scan data for a segment of columns x
// rows, from its frame header within its first n bytes, and where its data
// starts (after its first scan header): two bits a block of each component in
// a sequential Huffman-coded frame (at least a one-bit DC difference and a
// one-bit end of block), one in a progressive one (its first DC scan).
struct TJpegLeast {
  std::int64_t Bits = 0;  // 0: no such least
  std::uint64_t DataAt = 0;
  bool Smaller = false;  // the frame is smaller than the segment: libjpeg would leave the rest unset
};

TJpegLeast LeastJpegBits(TTiffSource& source, std::uint64_t start, std::uint64_t n, std::uint32_t columns,
                         std::uint32_t rows) {
  const auto at = [&](std::uint64_t p, std::size_t k) { return p + k <= n ? source.At(start + p, k) : nullptr; };
  TJpegLeast least;
  const std::uint8_t* soi = at(0, 4);
  if (!soi || soi[0] != 0xFF || soi[1] != 0xD8) return least;  // libjpeg's to refuse
  for (std::uint64_t p = 2;;) {
    const std::uint8_t* d = at(p, 4);
    if (!d) return least;
    if (d[0] != 0xFF) return least;
    const std::uint8_t marker = d[1];
    if (marker == 0xFF) {
      ++p;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      p += 2;
      continue;
    }
    if (marker == 0xD9) return least;
    const std::uint64_t end = p + 2 + Be16(d + 2);
    if (marker == 0xDA) {
      least.DataAt = end;
      return least;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Arithmetic coding takes less than a bit a block: no least.
      const int perBlock = marker == 0xC0 || marker == 0xC1 ? 2 : marker == 0xC2 ? 1 : 0;
      const std::uint8_t* frame = at(p, 10);
      const int components = frame ? frame[9] : 0;
      frame = frame && perBlock ? at(p, 10 + 3 * std::size_t(components)) : nullptr;
      if (!frame) return least;
      const std::uint32_t height = Be16(frame + 5), width = Be16(frame + 7);
      least.Smaller = width < columns || height < rows;
      const std::uint8_t* c = frame + 10;
      int hMost = 0, vMost = 0;
      for (int i = 0; i < components; ++i) {
        hMost = std::max(hMost, c[3 * i + 1] >> 4);
        vMost = std::max(vMost, c[3 * i + 1] & 15);
      }
      std::int64_t blocks = 0;
      for (int i = 0; i < components; ++i) {
        const int h = c[3 * i + 1] >> 4, v = c[3 * i + 1] & 15;
        if (h == 0 || v == 0) return TJpegLeast();
        const std::int64_t w = (std::int64_t(columns) * h + hMost - 1) / hMost;
        const std::int64_t t = (std::int64_t(rows) * v + vMost - 1) / vMost;
        blocks += (w + 7) / 8 * ((t + 7) / 8);
      }
      least.Bits = perBlock * blocks;
    }
    p = end;
  }
}

// Whether `held` bytes coded so can decode to a segment of `bytes` bytes,
// `columns` pixels by `rows` (its stream starting at `start` in the file). Each
// codec's greatest ratio bounds it: PackBits makes 128 bytes of two; Deflate
// 258 of a match in two bits (1,032 : 1); an LZW code takes 9 bits at the
// least and stands for 3,839 bytes at the most (after 256 single bytes and
// two controls, each new code of the 4,096 is one byte longer than a code
// before it); a fax row takes a bit; a JPEG block as above. Codecs without
// such a bound (LZMA, ZSTD, WebP, JBIG, ...) are not weighed.
bool CanFill(int compression, TTiffSource& source, std::uint64_t start, std::uint64_t held, std::uint64_t bytes,
             std::uint32_t columns, std::uint32_t rows) {
  switch (compression) {
    case COMPRESSION_NONE: return held >= bytes;
    case COMPRESSION_PACKBITS: return held * 64 >= bytes;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return held * 1032 >= bytes;
    case COMPRESSION_LZW: return (held * 8 + 8) / 9 * 3839 >= bytes;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return held * 8 >= rows;
    case COMPRESSION_JPEG: {
      const TJpegLeast least = LeastJpegBits(source, start, held, columns, rows);
      if (least.Smaller) return false;
      // A stream that ends before its scan holds no data.
      return least.Bits == 0 ||
             (least.DataAt > 0 && least.DataAt < held && (held - least.DataAt) * 8 >= std::uint64_t(least.Bits));
    }
    default: return true;
  }
}

// Why the picture's strips or tiles cannot fill it, or null; largest tells
// the most bytes one of them holds.
const char* DataRefused(TIFF* tif, TTiffSource& source, int perPixel, bool separate, std::uint64_t& largest) {
  const std::uint64_t size = source.Size();
  std::uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0, rowsPerStrip = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const bool tiled = TIFFIsTiled(tif);
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
  }
  const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const std::uint32_t perPlane = std::max<std::uint32_t>(1, separate ? count / std::uint32_t(perPixel) : count);
  const std::uint64_t tileBytes = tiled ? std::uint64_t(TIFFTileSize64(tif)) : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t top = std::uint64_t(i % perPlane) * rowsPerStrip;
    if (!tiled && top >= height) continue;
    const std::uint32_t rows = tiled ? tileHeight : std::uint32_t(std::min<std::uint64_t>(rowsPerStrip, height - top));
    const std::uint64_t bytes = tiled ? tileBytes : std::uint64_t(TIFFVStripSize64(tif, rows));
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i), length = TIFFGetStrileByteCount(tif, i);
    // libtiff reads no strip that runs past the end. A lone uncompressed
    // strip that does is cut to the end by libtiff, which its rows still run past.
    if (offset > size || length > size - offset) return "file ends early";
    if (compression == COMPRESSION_NONE && bytes > size - offset) return "file ends early";
    if (!CanFill(compression, source, offset, length, bytes, tiled ? tileWidth : width, rows)) return kDamaged;
    largest = std::max(largest, length);
  }
  return nullptr;
}

// Our own rows: a row at a time from strips of all samples, a strip of each
// plane at a time from separate planes, a tile (of each plane) at a time from
// tiles.
const char* ReadRows(TIFF* tif, const TTiffSamples& s, QImage& picture) {
  const int width = picture.width(), height = picture.height();
  const int planes = s.Separate ? s.Used() : 1;
  TTiffRowConverter converter(s, width);
  TTiffRun run;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tif), rowBytes = TIFFTileRowSize(tif);
    if (tileBytes <= 0 || rowBytes <= 0 || tileWidth == 0 || tileHeight == 0) return kDamaged;
    std::vector<std::uint8_t> tiles(std::size_t(planes) * std::size_t(tileBytes));
    for (std::uint32_t y = 0; y < std::uint32_t(height); y += tileHeight) {
      for (std::uint32_t x = 0; x < std::uint32_t(width); x += tileWidth) {
        if (DecodeCancelled()) return "cancelled";
        for (int p = 0; p < planes; ++p) {
          std::uint8_t* tile = tiles.data() + std::size_t(p) * std::size_t(tileBytes);
          if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, std::uint16_t(p)), tile, tileBytes) != tileBytes)
            return kDamaged;
        }
        const int rows = int(std::min<std::uint32_t>(tileHeight, std::uint32_t(height) - y));
        const int columns = int(std::min<std::uint32_t>(tileWidth, std::uint32_t(width) - x));
        for (int r = 0; r < rows; ++r) {
          for (int p = 0; p < planes; ++p)
            run.Rows[p] =
                tiles.data() + std::size_t(p) * std::size_t(tileBytes) + std::size_t(r) * std::size_t(rowBytes);
          converter.Convert(run, columns, reinterpret_cast<QRgb*>(picture.scanLine(int(y) + r)) + x);
        }
      }
    }
    return nullptr;
  }
  const tmsize_t rowBytes = TIFFScanlineSize(tif);
  if (rowBytes <= 0) return kDamaged;
  if (!s.Separate) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    run.Rows[0] = row.data();
    for (int y = 0; y < height; ++y) {
      if (DecodeCancelled()) return "cancelled";
      if (TIFFReadScanline(tif, row.data(), std::uint32_t(y), 0) < 0) return kDamaged;
      converter.Convert(run, width, reinterpret_cast<QRgb*>(picture.scanLine(y)));
    }
    return nullptr;
  }
  // Rows of one plane after another would decode each strip again for every row.
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, std::uint32_t(height));
  const tmsize_t stripBytes = TIFFStripSize(tif);
  if (stripBytes <= 0) return kDamaged;
  std::vector<std::uint8_t> strips(std::size_t(planes) * std::size_t(stripBytes));
  const std::uint32_t perPlane = TIFFNumberOfStrips(tif) / std::uint32_t(s.PerPixel);
  for (std::uint32_t strip = 0, y = 0; y < std::uint32_t(height); ++strip, y += rowsPerStrip) {
    if (DecodeCancelled()) return "cancelled";
    const int rows = int(std::min<std::uint32_t>(rowsPerStrip, std::uint32_t(height) - y));
    for (int p = 0; p < planes; ++p) {
      std::uint8_t* at = strips.data() + std::size_t(p) * std::size_t(stripBytes);
      if (TIFFReadEncodedStrip(tif, std::uint32_t(p) * perPlane + strip, at, stripBytes) < rows * rowBytes)
        return kDamaged;
    }
    for (int r = 0; r < rows; ++r) {
      for (int p = 0; p < planes; ++p)
        run.Rows[p] = strips.data() + std::size_t(p) * std::size_t(stripBytes) + std::size_t(r) * std::size_t(rowBytes);
      converter.Convert(run, width, reinterpret_cast<QRgb*>(picture.scanLine(int(y) + r)));
    }
  }
  return nullptr;
}

// libtiff's RGBA reader, a strip or a row of tiles at a time, into the
// picture's own memory: it gives premultiplied red, green, blue and alpha
// bytes, turned in place into the picture's pixels over white.
const char* ReadRgba(TIFF* tif, QImage& picture) {
  const int width = picture.width(), height = picture.height();
  if (picture.bytesPerLine() != qsizetype(width) * 4) return "out of memory";
  char message[1024];
  std::uint32_t band = 0;
  if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  band = std::clamp<std::uint32_t>(band, 1, std::uint32_t(height));
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif, 1, message)) return kUnsupported;
  image.req_orientation = image.orientation;  // as stored
  const char* why = nullptr;
  for (std::uint32_t y = 0; y < std::uint32_t(height) && !why; y += band) {
    if (DecodeCancelled()) {
      why = "cancelled";
      break;
    }
    const std::uint32_t rows = std::min(band, std::uint32_t(height) - y);
    auto* raster = reinterpret_cast<std::uint32_t*>(picture.scanLine(int(y)));
    image.row_offset = int(y);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster, std::uint32_t(width), rows)) {
      why = kDamaged;
      break;
    }
    for (std::size_t i = 0, n = std::size_t(width) * rows; i < n; ++i) {
      const std::uint32_t p = raster[i];
      const int clear = 255 - int(TIFFGetA(p));
      raster[i] = qRgb(std::min<int>(255, TIFFGetR(p) + clear), std::min<int>(255, TIFFGetG(p) + clear),
                       std::min<int>(255, TIFFGetB(p) + clear));
    }
  }
  TIFFRGBAImageEnd(&image);
  return why;
}

// The bytes the strips or tiles take that are decoded at once, beside the
// picture, and the `coded` bytes held while one is decoded; 0 when libtiff
// cannot tell.
std::int64_t WorkBytes(TIFF* tif, TWay way, const TTiffSamples& s, std::uint64_t coded) {
  std::uint16_t planar = PLANARCONFIG_CONTIG, perPixel = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  const bool tiled = TIFFIsTiled(tif);
  const std::int64_t segment = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  std::int64_t decoded = 0;
  if (way == TWay::Rgba) decoded = (planar == PLANARCONFIG_SEPARATE ? perPixel : 1) * segment;
  else if (tiled || s.Separate) decoded = (s.Separate ? s.Used() : 1) * segment;
  else decoded = TIFFScanlineSize64(tif);
  return decoded > 0 ? decoded + std::int64_t(coded) : 0;
}

}  // namespace

TDecoded DecodeTiff(TTiffSource& source) {
  const auto fail = &TDecoded::Failed;
  const std::uint8_t* signature = source.At(0, 4);
  if (!signature || FormatFromContent(signature, 4) != TPictureFormat::Tiff) return fail("not a TIFF file");
  // Refused from the directory's own bytes, before libtiff reads its tables.
  const THeaderSize claimed = TiffHeaderSize([&](std::uint64_t at, std::size_t n) { return source.At(at, n); });
  if (claimed.Width > 0 && claimed.Height > 0) {
    if (const char* why = DimensionsRefused(claimed.Width, claimed.Height)) return fail(why);
  }
  if (DecodeCancelled()) return fail("cancelled");
  // libtiff's tables and codecs take some memory whatever the picture's size.
  constexpr std::int64_t kLibtiffLeast = std::int64_t(16) << 20;
  TTiff tif(OpenTiff(source, std::max(DecodeWorkBudget(), kLibtiffLeast)), TIFFClose);
  if (!tif) return fail(kDamaged);
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  if (const char* why = DimensionsRefused(width, height)) return fail(why);
  TTiffSamples samples;
  const TWay way = Plan(tif.get(), samples);
  char message[1024];
  if (way == TWay::Unsupported || (way == TWay::Rgba && !TIFFRGBAImageOK(tif.get(), message)))
    return fail(kUnsupported);
  std::uint16_t perPixel = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &perPixel);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  std::uint64_t largest = 0;
  if (const char* why = DataRefused(tif.get(), source, perPixel, planar == PLANARCONFIG_SEPARATE, largest))
    return fail(why);
  // Read from a file, libtiff holds the coded bytes of a strip or tile whole
  // while it decodes it: as Debian builds it, it fills no strip in part for a
  // row, however large. Held in memory, they are decoded where they lie.
  const std::int64_t work = WorkBytes(tif.get(), way, samples, source.Held() ? 0 : largest);
  if (work <= 0) return fail(kDamaged);
  if (const char* why = WorkRefused(work)) return fail(why);
  QImage picture = NewPicture(int(width), int(height));
  if (picture.isNull()) return fail("out of memory");
  const char* why = way == TWay::Rows ? ReadRows(tif.get(), samples, picture) : ReadRgba(tif.get(), picture);
  if (why) return fail(why);
  TDecoded result;
  result.Image = std::move(picture);
  return result;
}

TDecoded DecodeTiff(const std::uint8_t* data, std::size_t size) {
  TTiffInMemory file(data, size);
  return DecodeTiff(file);
}

}  // namespace lnv
