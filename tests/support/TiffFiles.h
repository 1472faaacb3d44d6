/*
 * Makes TIFF files in memory from a description of their layout and a function that gives the
 * value of a sample. WriteTiff packs the samples into rows, lets libtiff write them as strips or
 * tiles to a temporary file, and hands back its bytes, or an empty array on failure. The remaining
 * functions work on such bytes without libtiff: they look up a directory entry, read or overwrite
 * its values, or move the directory to the front. They read the header and directory without
 * testing the length, so they need a complete classic TIFF file.
 */
#pragma once
// Small TIFF files written by libtiff's own writer for the decoder tests, and
// changes made to their bytes afterwards.
#include <tiffio.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace lnvtest {

// The defaults describe one 8-bit grey pixel, uncompressed, in a single strip, so a test sets only
// what it is about.
struct TTiffSpec {
  int Width = 1, Height = 1;
  int Bits = 8, PerPixel = 1, Format = SAMPLEFORMAT_UINT, Photometric = PHOTOMETRIC_MINISBLACK;
  int Planar = PLANARCONFIG_CONTIG, Compression = COMPRESSION_NONE;
  int RowsPerStrip = 0;                // 0: one strip
  // 0 writes strips; with any other value RowsPerStrip is not used.
  int Tile = 0;                        // tiles of Tile x Tile pixels
  std::vector<std::uint16_t> Extra;    // the kinds of the extra samples
  // The three colours follow one another: with 8 bits red starts at 0, green at 256 and blue at
  // 512, 768 entries in all.
  std::vector<std::uint16_t> Palette;  // red, green and blue, each 1 << Bits long
  const char* Mode = "w";              // "wb": big-endian
  // Runs before any picture data is written, so it can still replace a field set from this
  // description. The samples are packed by the description all the same.
  std::function<void(TIFF*)> Tags;     // set after the others
};

inline TTiffSpec TiffSpec(int width, int height, int bits, int perPixel, int photometric,
                          int format = SAMPLEFORMAT_UINT) {
  TTiffSpec s;
  s.Width = width;
  s.Height = height;
  s.Bits = bits;
  s.PerPixel = perPixel;
  s.Photometric = photometric;
  s.Format = format;
  return s;
}

// The value of sample `sample` of pixel (x, y): a whole number for unsigned
// samples, any number for floating-point ones.
using TSampleAt = std::function<double(int x, int y, int sample)>;

// Gives the bits of the 16-bit float nearest to v: sign, 5 bits of exponent, 10 bits of fraction.
inline std::uint16_t HalfFloat(double v) {
  if (std::isnan(v)) return 0x7E00;
  // signbit tells -0.0 from 0.0, which a comparison with zero would not.
  const std::uint16_t sign = std::signbit(v) ? 0x8000 : 0;
  v = std::fabs(v);
  if (v == 0) return sign;
  int e;
  const double m = std::frexp(v, &e);  // v = m * 2^e, m in [0.5, 1)
  // The format wants a leading 1, so v is read as 2m * 2^(e-1); with the bias of 15 the exponent
  // field is e + 14. For 1.0, m is 0.5 and e is 1, which gives 15.
  const int exponent = e + 14;
  // Finite values too large for the format become infinity: 65536 has e = 17 and so reaches 31.
  if (exponent >= 31) return sign | 0x7C00;
  // Values below the smallest normal number are counted in steps of 2^-24, with an exponent field
  // of 0: 2^-15 becomes 512.
  if (exponent <= 0) return sign | std::uint16_t(std::lround(v * 16777216.0));
  // The leading 1 is dropped and the rest scaled to 10 bits: 1.5 gives exponent 15 and fraction
  // 512, together 0x3E00.
  return sign | std::uint16_t(exponent << 10) | std::uint16_t(std::lround((m * 2 - 1) * 1024));
}

// Sample `index` of a row, in the machine's byte order, as libtiff's writer takes it.
inline void PutSample(std::vector<std::uint8_t>& row, std::size_t index, int bits, int format, double v) {
  if (format == SAMPLEFORMAT_IEEEFP) {
    if (bits == 16) {
      const std::uint16_t h = HalfFloat(v);
      std::memcpy(row.data() + 2 * index, &h, 2);
    } else if (bits == 32) {
      const float f = float(v);
      std::memcpy(row.data() + 4 * index, &f, 4);
    } else {
      std::memcpy(row.data() + 8 * index, &v, 8);
    }
    return;
  }
  // Going through a signed integer lets negative values work too: -1 keeps its low bits, 0xFF in 8
  // bits.
  const auto u = std::uint64_t(std::llround(v));
  switch (bits) {
    case 8: row[index] = std::uint8_t(u); break;
    case 16: {
      const auto s = std::uint16_t(u);
      std::memcpy(row.data() + 2 * index, &s, 2);
      break;
    }
    case 32: {
      const auto s = std::uint32_t(u);
      std::memcpy(row.data() + 4 * index, &s, 4);
      break;
    }
    default:  // high bit first, across bytes
      // Only sets bits, so the row must come in zeroed, as PackRow makes it. With 4 bits, sample 1
      // of value 5 sets bits 5 and 7 of the first byte, which gives 0x05.
      for (int b = 0; b < bits; ++b) {
        const std::size_t bit = index * std::size_t(bits) + std::size_t(b);
        if ((u >> (bits - 1 - b)) & 1) row[bit >> 3] |= std::uint8_t(0x80 >> (bit & 7));
      }
  }
}

// count pixels from (x, y) on, of every sample (plane < 0) or of one.
inline std::vector<std::uint8_t> PackRow(const TTiffSpec& s, const TSampleAt& at, int x, int y, int count, int plane,
                                         std::size_t bytes) {
  // Starts as zeros, and pixels beyond the picture stay so, without a call of `at` for them. With
  // a width of 20 and tiles of 16, the second tile takes 4 pixels a row from the picture and
  // leaves 12 empty.
  std::vector<std::uint8_t> row(bytes);
  const int samples = plane < 0 ? s.PerPixel : 1;
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < samples; ++c)
      if (x + i < s.Width && y < s.Height)
        PutSample(row, std::size_t(i) * samples + c, s.Bits, s.Format, at(x + i, y, plane < 0 ? c : plane));
  return row;
}

inline QByteArray WriteTiff(const TTiffSpec& s, const TSampleAt& at) {
  // The folder and the file go away on return, so the bytes are read in full before that.
  QTemporaryDir dir;
  const QString path = dir.filePath("made.tif");
  TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), s.Mode);
  if (!tif) return {};
  // TIFFSetField takes variable arguments, which the compiler does not convert to the tag's type;
  // the casts give each value the width libtiff reads.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(s.Width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(s.Height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(s.Bits));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(s.PerPixel));
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(s.Format));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(s.Photometric));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, std::uint16_t(s.Planar));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(s.Compression));
  if (!s.Extra.empty()) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(s.Extra.size()), s.Extra.data());
  if (!s.Palette.empty()) {
    const std::size_t n = std::size_t(1) << s.Bits;
    TIFFSetField(tif, TIFFTAG_COLORMAP, s.Palette.data(), s.Palette.data() + n, s.Palette.data() + 2 * n);
  }
  if (s.Tile) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(s.Tile));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(s.Tile));
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(s.RowsPerStrip ? s.RowsPerStrip : s.Height));
  }
  if (s.Tags) s.Tags(tif);
  const bool separate = s.Planar == PLANARCONFIG_SEPARATE;
  // Separate planes are written one after another, each holding one sample per pixel; otherwise
  // one pass writes the samples interleaved.
  const int planes = separate ? s.PerPixel : 1;
  bool ok = true;
  if (s.Tile) {
    // libtiff works the size out from the fields, so it can be asked only once they are set.
    const auto rowBytes = std::size_t(TIFFTileRowSize(tif));
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < s.Height; y += s.Tile)
        for (int x = 0; x < s.Width; x += s.Tile) {
          std::vector<std::uint8_t> tile;
          // A tile is written at full size even where it hangs over the right or lower edge.
          for (int r = 0; r < s.Tile; ++r) {
            const std::vector<std::uint8_t> row = PackRow(s, at, x, y + r, s.Tile, separate ? p : -1, rowBytes);
            tile.insert(tile.end(), row.begin(), row.end());
          }
          // After the first failure the remaining tiles are skipped, and the result is empty.
          ok = ok &&
               TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, std::uint32_t(x), std::uint32_t(y), 0, std::uint16_t(p)),
                                    tile.data(), tmsize_t(tile.size())) >= 0;
        }
  } else {
    const auto rowBytes = std::size_t(TIFFScanlineSize(tif));
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < s.Height; ++y) {
        // A fresh row for each call, and not const: libtiff may swap the bytes in the buffer it is
        // given when the file's byte order is not the machine's.
        std::vector<std::uint8_t> row = PackRow(s, at, 0, y, s.Width, separate ? p : -1, rowBytes);
        ok = ok && TIFFWriteScanline(tif, row.data(), std::uint32_t(y), std::uint16_t(p)) >= 0;
      }
  }
  // Closing writes out the directory, so the file is complete only after this. It comes before the
  // test of ok, so a failed write also frees the handle.
  TIFFClose(tif);
  QFile f(path);
  if (!ok || !f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Samples listed pixel by pixel, row by row, each pixel's samples in turn.
inline TSampleAt Samples(const TTiffSpec& s, std::vector<double> values) {
  // Width and sample count are copied, so the function does not depend on the description living
  // on.
  return [values = std::move(values), w = s.Width, n = s.PerPixel](int x, int y, int c) {
    // There must be a value for every sample of the picture. With width 2 and 3 samples, sample 2
    // of pixel (1, 1) is value (1 * 2 + 1) * 3 + 2 = 11.
    return values[std::size_t((y * w + x) * n + c)];
  };
}

// Where the values of a SHORT or LONG tag of the first directory lie in a
// classic TIFF file (At 0 when it has no such tag), and how wide each is.
struct TTiffTag {
  std::size_t At = 0, Size = 4;
  bool Little = true;
};

inline TTiffTag FindTiffTag(const QByteArray& file, int tag) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(file.constData());
  TTiffTag t;
  t.Little = d[0] == 'I';
  const auto u16 = [&](std::size_t at) {
    return t.Little ? qFromLittleEndian<quint16>(d + at) : qFromBigEndian<quint16>(d + at);
  };
  const auto u32 = [&](std::size_t at) {
    return t.Little ? qFromLittleEndian<quint32>(d + at) : qFromBigEndian<quint32>(d + at);
  };
  const std::size_t directory = u32(4);
  for (std::size_t k = 0, n = u16(directory); k < n; ++k) {
    // After the 2-byte count come entries of 12 bytes: tag at 0, type at 2, number of values at 4,
    // and at 8 the values or their offset.
    const std::size_t entry = directory + 2 + 12 * k;
    if (u16(entry) != tag) continue;
    t.Size = u16(entry + 2) == 3 ? 2 : 4;
    // Values that fit in 4 bytes lie in the entry itself: two SHORTs do, three take 6 bytes and
    // are found through the offset.
    t.At = t.Size * u32(entry + 4) <= 4 ? entry + 8 : u32(entry + 8);
    break;
  }
  return t;
}

// The tag must be present and index below its number of values; neither is tested here.
inline std::uint32_t TiffTag(const QByteArray& file, int tag, std::size_t index = 0) {
  const TTiffTag t = FindTiffTag(file, tag);
  const auto* d = reinterpret_cast<const std::uint8_t*>(file.constData()) + t.At + t.Size * index;
  if (t.Size == 2) return t.Little ? qFromLittleEndian<quint16>(d) : qFromBigEndian<quint16>(d);
  return t.Little ? qFromLittleEndian<quint32>(d) : qFromBigEndian<quint32>(d);
}

// Overwrites the value in place, so the file keeps its length and layout. A SHORT takes the low 16
// bits of value. The preconditions are those of TiffTag.
inline void SetTiffTag(QByteArray& file, int tag, std::uint32_t value, std::size_t index = 0) {
  const TTiffTag t = FindTiffTag(file, tag);
  auto* d = reinterpret_cast<std::uint8_t*>(file.data()) + t.At + t.Size * index;
  if (t.Size == 2) t.Little ? qToLittleEndian<quint16>(quint16(value), d) : qToBigEndian<quint16>(quint16(value), d);
  else t.Little ? qToLittleEndian<quint32>(value, d) : qToBigEndian<quint32>(value, d);
}

// The same file with its first directory, and the values that lie outside
// it, moved before the picture data, as cameras write them (libtiff's writer
// puts them after it): cut short, the file keeps its directory and loses
// strips.
inline QByteArray DirectoryFirst(const QByteArray& file) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(file.constData());
  const bool little = d[0] == 'I';
  // These take the array to read from, as the work goes on in three: the old file, the copied
  // directory and the result.
  const auto u16 = [&](const QByteArray& b, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData()) + at;
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  };
  const auto u32 = [&](const QByteArray& b, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData()) + at;
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
  };
  const auto put = [&](QByteArray& b, std::size_t at, std::uint32_t v, std::size_t size) {
    auto* p = reinterpret_cast<std::uint8_t*>(b.data()) + at;
    if (size == 2) little ? qToLittleEndian<quint16>(quint16(v), p) : qToBigEndian<quint16>(quint16(v), p);
    else little ? qToLittleEndian<quint32>(v, p) : qToBigEndian<quint32>(v, p);
  };
  static constexpr std::size_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  const std::size_t directory = u32(file, 4), count = u16(file, directory);
  QByteArray ifd = file.mid(qsizetype(directory), qsizetype(2 + 12 * count));
  ifd += QByteArray(4, '\0');  // no next directory
  // The outside values follow the 8-byte header and the directory: with 10 entries that is 8 + 2 +
  // 120 + 4 = 134.
  const std::size_t valuesAt = 8 + std::size_t(ifd.size());
  QByteArray values;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t entry = 2 + 12 * k, type = u16(ifd, entry + 2);
    const std::size_t bytes = (type < 14 ? kTypeSize[type] : 1) * u32(ifd, entry + 4);
    // Such values lie in the entry and were copied along with it.
    if (bytes <= 4) continue;
    put(ifd, entry + 8, std::uint32_t(valuesAt + std::size_t(values.size())), 4);
    // The old offset comes from the original file, since the copy's was just replaced by the new
    // one.
    values += file.mid(qsizetype(u32(file, directory + entry + 8)), qsizetype(bytes));
    // Keeps the next values at an even offset; valuesAt is even as well.
    if (values.size() % 2) values += '\0';
  }
  // How far the bytes after the header move. With valuesAt 134 and 40 bytes of values it is 166,
  // and a strip at 8 is then found at 174.
  const std::uint32_t shift = std::uint32_t(valuesAt + std::size_t(values.size()) - 8);
  // The old directory stays behind in the moved part, where nothing points to it once the header
  // is changed.
  QByteArray out = file.left(8) + ifd + values + file.mid(8);
  put(out, 4, 8, 4);
  // A second pass, because the shift is known only after all outside values have been gathered.
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t entry = 8 + 2 + 12 * k, tag = u16(out, entry);
    if (tag != TIFFTAG_STRIPOFFSETS && tag != TIFFTAG_TILEOFFSETS) continue;
    const std::size_t size = u16(out, entry + 2) == TIFF_SHORT ? 2 : 4, n = u32(out, entry + 4);
    // The offset read here is already the new one, so the list is changed in its copy near the
    // front.
    const std::size_t at = size * n <= 4 ? entry + 8 : u32(out, entry + 8);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t where = at + size * i;
      put(out, where, (size == 2 ? u16(out, where) : u32(out, where)) + shift, size);
    }
  }
  return out;
}

}  // namespace lnvtest
