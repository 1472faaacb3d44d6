// The TIFF decoder: each kind of sample it reads shows exactly, in strips, in
// tiles and in planes; libtiff's own reader shows the kinds it does not; a
// strip that fails refuses the picture; a strip is weighed against the most
// its codec can make of its bytes; and a fax kept in a TIFF file reads. The
// loader, reading a TIFF file where it lies, shows what the same bytes held
// in memory show, and refuses what they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/TiffSource.h"
#include "tests/support/TiffFiles.h"

using namespace lnv;
using namespace lnvtest;

namespace {

// The in-memory way in, with the bytes already held by the caller. A failure comes back as text in
// Error, so tests compare that text instead of catching anything.
TDecoded Decode(const QByteArray& bytes) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                       TPictureFormat::Tiff, {});
}

// The running number gives each call its own file name, so one directory can take many files in a
// test. The file is closed when `f` goes out of scope, before a caller can load the path. If it
// can't be opened or is written short, the path comes back empty. The path is good only while
// `dir` lives, since QTemporaryDir removes its files.
QString Saved(const QTemporaryDir& dir, const QByteArray& bytes) {
  static int files = 0;
  const QString path = dir.filePath(QStringLiteral("%1.tif").arg(++files));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path;
}

// The way in from a file on disk, with nothing but the path set in the request. Run beside Decode
// on the same bytes, it shows whether reading from disk and reading from memory agree.
TLoaded Load(const QString& path) {
  TLoadRequest r;
  r.File = path;
  return LoadNow(r);
}

QRgb Grey(int g) { return qRgb(g, g, g); }
constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Takes the spec by value, so `change` alters a copy and the result can stand inside a table's
// initializer. That lets a case state just what sets it apart from a plain TiffSpec.
template <class Change>
TTiffSpec With(TTiffSpec s, Change change) {
  change(s);
  return s;
}

// Masks the alpha byte off, so an opaque red prints as FF0000 and not FFFF0000.
std::string Hex(QRgb p) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", p & 0xFFFFFF);
  return text;
}

// The pixels that differ from the expected ones by more than `tolerance` levels.
std::string Differences(const QImage& image, const std::function<QRgb(int, int)>& expected, int tolerance = 0) {
  // An empty result means a match, so tests compare it with "" and a failure prints the pixels
  // themselves. The loops run over the size of `image`: a null picture would give an empty result
  // too, which is why callers assert ok() first. Alpha is not compared.
  std::string out;
  int shown = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb got = image.pixel(x, y), want = expected(x, y);
      const int d = std::max(
          {std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)), std::abs(qBlue(got) - qBlue(want))});
      // The count goes up just for pixels over the tolerance, because && stops before it for the
      // others. After eight lines nothing more is added, so a wholly wrong picture still gives a
      // readable message.
      if (d > tolerance && shown++ < 8)
        out += "(" + std::to_string(x) + "," + std::to_string(y) + "): " + Hex(got) + " not " + Hex(want) + "\n";
    }
  return out;
}

// A TIFF colour map is three tables end to end: all reds, then all greens, then all blues. With 4
// bits n is 16, so entry 3 has its red at 3, its green at 19 and its blue at 35. Entries not
// listed stay 0, which is black, and an index must be below n.
std::vector<std::uint16_t> Palette(int bits, std::initializer_list<std::array<int, 4>> entries) {
  const std::size_t n = std::size_t(1) << bits;
  std::vector<std::uint16_t> p(3 * n);
  for (const auto& [index, r, g, b] : entries) {
    p[std::size_t(index)] = std::uint16_t(r);
    p[n + std::size_t(index)] = std::uint16_t(g);
    p[2 * n + std::size_t(index)] = std::uint16_t(b);
  }
  return p;
}

// Each case gives its samples in the order they are stored, pixel by pixel with the channels
// together, and one expected colour for each pixel. The values sit where a slightly different
// conversion, such as cutting instead of rounding, gives another level.
TEST(DecodeTiff, EachKindOfSampleShowsExactly) {
  const struct {
    const char* name;
    TTiffSpec spec;
    std::vector<double> samples;
    std::vector<QRgb> shown;
  } cases[] = {
      {"8-bit grey", TiffSpec(3, 1, 8, 1, PHOTOMETRIC_MINISBLACK), {0, 128, 255}, {Grey(0), Grey(128), Grey(255)}},
      // Rounded, not cut: 0x00FF is 1 (not 0), 0xFF00 is 254 (not 255).
      {"16-bit grey",
       TiffSpec(4, 1, 16, 1, PHOTOMETRIC_MINISBLACK),
       {0x00FF, 0xFF00, 0x8080, 0xFFFF},
       {Grey(1), Grey(254), Grey(128), Grey(255)}},
      {"16-bit grey, big-endian",
       With(TiffSpec(2, 1, 16, 1, PHOTOMETRIC_MINISBLACK), [](TTiffSpec& s) { s.Mode = "wb"; }),
       {0x00FF, 0xFF00},
       {Grey(1), Grey(254)}},
      {"32-bit grey",
       TiffSpec(3, 1, 32, 1, PHOTOMETRIC_MINISBLACK),
       {4294967295.0, 2147483648.0, 16777215},
       {Grey(255), Grey(128), Grey(1)}},
      {"1-bit, 0 is white",
       TiffSpec(10, 1, 1, 1, PHOTOMETRIC_MINISWHITE),
       {0, 1, 1, 0, 0, 0, 0, 0, 1, 0},
       {kWhite, kBlack, kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kBlack, kWhite}},
      {"2-bit grey",
       TiffSpec(4, 1, 2, 1, PHOTOMETRIC_MINISBLACK),
       {0, 1, 2, 3},
       {Grey(0), Grey(85), Grey(170), Grey(255)}},
      {"4-bit grey", TiffSpec(3, 1, 4, 1, PHOTOMETRIC_MINISBLACK), {0, 7, 15}, {Grey(0), Grey(119), Grey(255)}},
      {"8-bit RGB",
       TiffSpec(2, 1, 8, 3, PHOTOMETRIC_RGB),
       {255, 0, 0, 10, 20, 30},
       {qRgb(255, 0, 0), qRgb(10, 20, 30)}},
      {"16-bit RGB", TiffSpec(1, 1, 16, 3, PHOTOMETRIC_RGB), {65535, 0x00FF, 0x8000}, {qRgb(255, 1, 128)}},
      {"8-bit palette of 16-bit levels",
       With(TiffSpec(3, 1, 8, 1, PHOTOMETRIC_PALETTE),
            [](TTiffSpec& s) {
              // Entry 1 has the same levels as the 16-bit grey cases: 0x00FF must round to 1 and
              // 0xFF00 to 254. Index 255 is the last entry, so it also checks the far end of each
              // of the three tables.
              s.Palette = Palette(8, {{0, 0xFFFF, 0, 0}, {1, 0x00FF, 0xFF00, 0x8080}, {255, 0, 0, 0xFFFF}});
            }),
       {0, 1, 255},
       {qRgb(255, 0, 0), qRgb(1, 254, 128), qRgb(0, 0, 255)}},
      {"4-bit palette of 8-bit levels",
       With(TiffSpec(2, 1, 4, 1, PHOTOMETRIC_PALETTE),
            [](TTiffSpec& s) {
              // No level here is above 255, so the map has to be taken as 8-bit levels. Scaled
              // down as 16-bit ones, 200 / 257 would round to 1 and the picture would be nearly
              // black.
              s.Palette = Palette(4, {{3, 200, 100, 50}, {15, 255, 255, 255}});
            }),
       {3, 15},
       {qRgb(200, 100, 50), kWhite}},
      {"CMYK",
       TiffSpec(4, 1, 8, 4, PHOTOMETRIC_SEPARATED),
       {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 128, 0, 0, 128},
       {kWhite, qRgb(0, 255, 255), kBlack, qRgb(63, 127, 127)}},
      // From 0 to 1, clamped beyond, as other readers show them.
      {"32-bit floating-point RGB",
       TiffSpec(2, 1, 32, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP),
       {-1, 0.25, 0.5, 1.5, NAN, 0.1},
       {qRgb(0, 64, 128), qRgb(255, 0, 26)}},
      {"16-bit floating-point grey",
       TiffSpec(4, 1, 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP),
       {0.25, 1, -2, 0.5},
       {Grey(64), Grey(255), Grey(0), Grey(128)}},
      {"64-bit floating-point grey",
       TiffSpec(2, 1, 64, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP),
       {0.75, 2},
       {Grey(191), Grey(255)}},
      // Laid over white.
      {"RGB and alpha",
       With(TiffSpec(2, 1, 8, 4, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.Extra = {EXTRASAMPLE_UNASSALPHA}; }),
       {255, 0, 0, 128, 0, 0, 255, 0},
       {qRgb(255, 127, 127), kWhite}},
      {"RGB and premultiplied alpha",
       With(TiffSpec(2, 1, 8, 4, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.Extra = {EXTRASAMPLE_ASSOCALPHA}; }),
       {100, 0, 0, 128, 0, 0, 0, 0},
       {qRgb(227, 127, 127), kWhite}},
      {"grey and an extra sample of no stated kind",
       With(TiffSpec(1, 1, 8, 2, PHOTOMETRIC_MINISBLACK), [](TTiffSpec& s) { s.Extra = {EXTRASAMPLE_UNSPECIFIED}; }),
       {0, 51},
       {Grey(204)}},
      {"16-bit RGB and alpha",
       With(TiffSpec(1, 1, 16, 4, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.Extra = {EXTRASAMPLE_UNASSALPHA}; }),
       {0, 0, 65535, 0x8000},
       {qRgb(127, 127, 255)}},
      {"LZW with differences",
       With(TiffSpec(3, 2, 8, 3, PHOTOMETRIC_RGB),
            [](TTiffSpec& s) {
              // The predictor stores each sample as its difference from the same channel one pixel
              // to the left, modulo 256. Red goes 1, 250, 7 in the first row, stored as 1, 249,
              // 13; adding back 250 + 13 = 263 has to wrap to 7. The second row starts afresh.
              s.Compression = COMPRESSION_LZW;
              // The predictor is a tag of the codec, which libtiff knows only after the
              // compression has been set, so this hook has to run after that.
              s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL); };
            }),
       {1, 2, 3, 250, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       {qRgb(1, 2, 3), qRgb(250, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12), qRgb(13, 14, 15), qRgb(16, 17, 18)}},
      {"Deflate with floating-point differences",
       With(TiffSpec(3, 1, 32, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP),
            [](TTiffSpec& s) {
              s.Compression = COMPRESSION_ADOBE_DEFLATE;
              // This predictor splits the floats of a row into their bytes, groups these by
              // significance and stores differences. A row must therefore be put back together as
              // a whole before any one sample in it can be read.
              s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_FLOATINGPOINT); };
            }),
       {0.5, 0.25, 1},
       {Grey(128), Grey(64), Grey(255)}},
      {"PackBits",
       With(TiffSpec(2, 1, 8, 1, PHOTOMETRIC_MINISBLACK), [](TTiffSpec& s) { s.Compression = COMPRESSION_PACKBITS; }),
       {7, 9},
       {Grey(7), Grey(9)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = WriteTiff(c.spec, Samples(c.spec, c.samples));
    // An ASSERT leaves the whole test, so the cases after a failing one don't run. SCOPED_TRACE
    // names the case it stopped at.
    ASSERT_FALSE(file.isEmpty());
    const TDecoded decoded = Decode(file);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    // The size has to match before the pixels are compared: the lambda below indexes `shown` by y
    // * Width + x, and a larger picture would read past its end.
    ASSERT_EQ(decoded.Image.size(), QSize(c.spec.Width, c.spec.Height));
    // The format is the same for the cases with alpha, as those are already laid over white.
    EXPECT_EQ(decoded.Image.format(), QImage::Format_RGB32);
    EXPECT_EQ(Differences(decoded.Image, [&](int x, int y) { return c.shown[std::size_t(y * c.spec.Width + x)]; }), "");
  }
}

// At 37 x 21, tiles of 16 make three across and two down, with 5 columns used in the last column
// of tiles and 5 rows in the last row. Strips of 4 rows make six, the last holding a single row.
// Padding taken for picture, or a row put in the wrong place, changes pixels.
TEST(DecodeTiff, StripsTilesAndPlanesPutEveryPixelInItsPlace) {
  // Edge tiles and a short last strip; each sample its own pattern.
  constexpr int kWidth = 37, kHeight = 21;
  // The channel enters both as an offset and through x * y, so planes that change places or rows
  // that slip give other values. At (1, 0) the first three channels are 7, 57 and 107.
  const auto sample = [](int x, int y, int c) { return (x * 7 + y * 13 + c * 50 + x * y * c) & 255; };
  for (const bool wide : {false, true}) {
    // The low bit of `layout` picks planes and the next one tiles, so 0 to 3 cover the four
    // pairings. Layout 3, tiles in planes, is also the one that goes through Deflate.
    for (const int layout : {0, 1, 2, 3}) {
      const bool separate = layout & 1, tiled = layout & 2;
      SCOPED_TRACE(testing::Message() << (wide ? "16-bit RGBA" : "8-bit RGB") << (separate ? ", planes" : "")
                                      << (tiled ? ", tiles" : ", strips"));
      TTiffSpec s = TiffSpec(kWidth, kHeight, wide ? 16 : 8, wide ? 4 : 3, PHOTOMETRIC_RGB);
      if (wide) s.Extra = {EXTRASAMPLE_UNASSALPHA};
      s.Planar = separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
      s.Tile = tiled ? 16 : 0;
      s.RowsPerStrip = 4;
      s.Compression = layout == 3 ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE;
      // Multiplying by 257 spreads a byte over 16 bits without loss: 255 becomes 65535, and any v
      // * 257 comes back as exactly v. The expected colours can therefore be worked out from the
      // 8-bit pattern for both depths.
      const QByteArray file = WriteTiff(s, [&](int x, int y, int c) { return sample(x, y, c) * (wide ? 257 : 1); });
      const TDecoded decoded = Decode(file);
      ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
      const auto expected = [&](int x, int y) {
        // The 8-bit picture has no fourth channel, so 255 stands in and the pixel is compared as
        // it is. In the 16-bit one the fourth sample is real alpha, and the colour has to be
        // blended with white first.
        const QRgb p = qRgba(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), wide ? sample(x, y, 3) : 255);
        return wide ? OverWhite(p) : p;
      };
      EXPECT_EQ(Differences(decoded.Image, expected), "");
    }
  }
}

// What libtiff's RGBA reader makes of a whole file at once, over white.
QImage LibtiffsPicture(const QByteArray& file) {
  TTiffInMemory memory(reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()));
  TIFF* tif = OpenTiff(memory, 0);
  if (!tif) return {};
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  // Asking for the top-left orientation makes the first row of the raster the top one; libtiff's
  // plain call puts the bottom row first. The final 1 makes it stop at an error, so a half-filled
  // raster is never used as a reference. The handle is closed before the result is looked at, so
  // both ways out release it.
  const bool ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
  TIFFClose(tif);
  if (!ok) return {};
  QImage image(int(w), int(h), QImage::Format_RGB32);
  for (int y = 0; y < int(h); ++y)
    for (int x = 0; x < int(w); ++x) {
      // libtiff packs red into the lowest byte, while QRgb has blue there, so the channels are
      // taken out one at a time. Copying the word as it stands would swap red and blue.
      const std::uint32_t p = raster[std::size_t(y) * w + std::size_t(x)];
      image.setPixel(x, y, OverWhite(qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)))));
    }
  return image;
}

TEST(DecodeTiff, KindsOurRowsDoNotReadShowAsLibtiffsReaderShowsThem) {
  // A strip or a row of tiles at a time, as libtiff shows the whole at once.
  const auto lab = [](int x, int y, int c) { return c == 0 ? (x * 9 + y * 5) & 255 : c == 1 ? x * 3 : 256 - y * 7; };
  // In `lab` the last two channels are signed bytes: y = 1 gives 249, which stands for -7, so both
  // negative and positive values are met. Strips of 4, 5 or 9 rows would each leave a different
  // remainder of 21 rows; here 4 leaves a last strip of one row.
  const struct {
    const char* name;
    TTiffSpec spec;
    TSampleAt samples;
  } cases[] = {
      {"CIE L*a*b* in strips",
       With(TiffSpec(37, 21, 8, 3, PHOTOMETRIC_CIELAB), [](TTiffSpec& s) { s.RowsPerStrip = 4; }), lab},
      {"CIE L*a*b* in tiles", With(TiffSpec(37, 21, 8, 3, PHOTOMETRIC_CIELAB), [](TTiffSpec& s) { s.Tile = 16; }), lab},
      {"YCbCr, not subsampled",
       With(TiffSpec(37, 21, 8, 3, PHOTOMETRIC_YCBCR),
            [](TTiffSpec& s) {
              s.RowsPerStrip = 5;
              // TIFF takes colour to be at half resolution both ways unless this tag says
              // otherwise. With 1, 1 each pixel has its own three samples, which is how the
              // pattern supplies them.
              s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); };
            }),
       [](int x, int y, int c) { return c == 0 ? x * 6 : 128 + (c == 1 ? y : -y) * 3; }},
      {"LogLuv",
       With(TiffSpec(37, 21, 32, 3, PHOTOMETRIC_LOGLUV, SAMPLEFORMAT_IEEEFP),
            [](TTiffSpec& s) {
              s.Compression = COMPRESSION_SGILOG;
              s.RowsPerStrip = 4;
              // With this setting libtiff takes rows of 32-bit floats and does the LogLuv coding
              // itself. That coding loses precision, which does no harm here, as the reference is
              // read from the same coded file.
              s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT); };
            }),
       [](int x, int y, int c) { return (x + 1) * (c + 1) / 40.0 + y / 60.0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = WriteTiff(c.spec, c.samples);
    const QImage reference = LibtiffsPicture(file);
    ASSERT_FALSE(reference.isNull());
    const TDecoded decoded = Decode(file);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    // No tolerance is given: joining the picture from strips or tiles has to give the very pixels
    // of one read of the whole, across the seams too.
    EXPECT_EQ(Differences(decoded.Image, [&](int x, int y) { return reference.pixel(x, y); }), "");
  }
}

TEST(DecodeTiff, JpegCompressedYCbCrShowsItsColours) {
  // libjpeg turns it into RGB, whatever its subsampling; near the colours
  // coded, away from the edge between them.
  const auto halves = [](int x, int, int c) {
    return x < 16 ? (c == 0 ? 200 : c == 1 ? 100 : 50) : (c == 2 ? 220 : 20);
  };
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    TTiffSpec s = TiffSpec(32, 32, 8, 3, PHOTOMETRIC_YCBCR);
    s.Compression = COMPRESSION_JPEG;
    // A JPEG strip has to be a whole number of MCUs high. With colour halved both ways an MCU is
    // 16 rows, so 16 is the smallest height that works, and tiles follow the same rule.
    s.RowsPerStrip = 16;
    s.Tile = tiled ? 16 : 0;
    s.Tags = [](TIFF* t) {
      // libtiff now takes RGB rows and turns them into YCbCr while coding. This is a setting of
      // the open handle and is not stored in the file, so it has no effect on how the file is read
      // later.
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
    };
    const TDecoded decoded = Decode(WriteTiff(s, halves));
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    // Columns 15 and 16 are left out because smoothing the half-resolution colour can mix the two
    // halves there. Rows 15 and 16 are taken on purpose: they lie on either side of the join
    // between two strips or tiles.
    for (const int x : {0, 8, 24, 31})
      for (const int y : {0, 15, 16, 31}) {
        const QRgb p = decoded.Image.pixel(x, y), want = x < 16 ? qRgb(200, 100, 50) : qRgb(20, 20, 220);
        EXPECT_LE(std::max({std::abs(qRed(p) - qRed(want)), std::abs(qGreen(p) - qGreen(want)),
                            std::abs(qBlue(p) - qBlue(want))}),
                  3)
            << x << "," << y << ": " << Hex(p);
      }
  }
}

TEST(DecodeTiff, RowsShowAsStoredWhateverTheOrientationTag) {
  // As the loader always showed them: the tag turns nothing.
  for (const int photometric : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_CIELAB}) {
    // The two kinds take different ways through the decoder: grey is read by its own rows, CIE
    // L*a*b* by libtiff's reader, which can turn a picture by its tag. Both have to leave the rows
    // as stored.
    SCOPED_TRACE(photometric);
    TTiffSpec s = TiffSpec(2, 2, 8, photometric == PHOTOMETRIC_CIELAB ? 3 : 1, photometric);
    s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT); };
    // Just the first stored pixel is light. If the bottom-right tag were followed, it would show
    // at (1, 1) instead of (0, 0).
    const TDecoded decoded = Decode(WriteTiff(s, [](int x, int y, int c) { return c == 0 && x + y == 0 ? 255 : 0; }));
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    // The exact shade of the light pixel is not the point and may differ between the two kinds, so
    // it is checked to be bright and then serves as its own expected value. The other three have
    // to be black.
    const QRgb light = decoded.Image.pixel(0, 0);
    EXPECT_GT(qGray(light), 200) << Hex(light);
    EXPECT_EQ(Differences(decoded.Image, [&](int x, int y) { return x + y == 0 ? light : kBlack; }), "");
  }
}

TEST(DecodeTiff, KindsNoReaderHereTakesAreRefusedAsUnsupported) {
  // In order: signed samples, a depth of 12 bits, two inks that are not CMYK, and a transparency
  // mask. The files themselves are well formed, so the reason has to be "unsupported" and not
  // "damaged".
  const TTiffSpec cases[] = {
      TiffSpec(2, 1, 16, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT),
      TiffSpec(2, 1, 12, 1, PHOTOMETRIC_MINISBLACK),
      With(TiffSpec(2, 1, 8, 2, PHOTOMETRIC_SEPARATED),
           [](TTiffSpec& s) { s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK); }; }),
      TiffSpec(2, 1, 1, 1, PHOTOMETRIC_MASK),
  };
  for (const TTiffSpec& s : cases) {
    SCOPED_TRACE(testing::Message() << s.Bits << "-bit, photometric " << s.Photometric);
    EXPECT_EQ(Decode(WriteTiff(s, [](int, int, int) { return 1; })).Error.toStdString(), "unsupported TIFF file");
  }
}

TEST(DecodeTiff, AStripThatFailsRefusesThePictureAsDamaged) {
  // Its rows would otherwise show what the memory held; the others decode.
  const struct {
    const char* name;
    TTiffSpec spec;
    // `tag` is the array of offsets to use and `segment` the index in it. The 40 x 20 picture has
    // tiles three across and two down, so 4 is the middle one of the lower row. With two strips a
    // plane, 3 is the second strip of the second plane.
    int tag, segment;
  } cases[] = {
      {"a strip", With(TiffSpec(8, 8, 8, 3, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.RowsPerStrip = 2; }),
       TIFFTAG_STRIPOFFSETS, 2},
      {"a tile", With(TiffSpec(40, 20, 8, 3, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.Tile = 16; }), TIFFTAG_TILEOFFSETS,
       4},
      {"a plane's strip",
       With(TiffSpec(8, 8, 16, 3, PHOTOMETRIC_RGB),
            [](TTiffSpec& s) {
              s.Planar = PLANARCONFIG_SEPARATE;
              s.RowsPerStrip = 4;
            }),
       TIFFTAG_STRIPOFFSETS, 3},
      {"a strip read by libtiff's reader",
       With(TiffSpec(8, 8, 8, 3, PHOTOMETRIC_CIELAB), [](TTiffSpec& s) { s.RowsPerStrip = 2; }), TIFFTAG_STRIPOFFSETS,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTiffSpec s = c.spec;
    // Deflate makes the harm detectable. In an uncompressed strip the changed bytes would just be
    // other pixel values.
    s.Compression = COMPRESSION_ADOBE_DEFLATE;
    QByteArray file = WriteTiff(s, [](int x, int y, int ch) { return (x + y + ch) & 255; });
    // The untouched file has to decode first, so that the refusal below can come from nothing but
    // the two changed bytes.
    ASSERT_TRUE(Decode(file).ok());
    // No Deflate stream starts so.
    const std::uint32_t at = TiffTag(file, c.tag, std::size_t(c.segment));
    // The first byte names compression method 15, where zlib accepts 8, and the pair as a number
    // leaves 1 when divided by 31, where a zlib header must leave 0. The stream thus fails at its
    // start, before it gives any row.
    file[at] = char(0xFF);
    file[at + 1] = char(0xFF);
    EXPECT_EQ(Decode(file).Error.toStdString(), "damaged TIFF file");
  }

  // A JPEG stream narrower than its strip: libjpeg would fill only part of each row.
  TTiffSpec s = TiffSpec(32, 16, 8, 1, PHOTOMETRIC_MINISBLACK);
  s.Compression = COMPRESSION_JPEG;
  QByteArray file = WriteTiff(s, [](int x, int, int) { return x * 8; });
  ASSERT_TRUE(Decode(file).ok());
  // The search starts at the strip's offset, so a matching pair of bytes earlier in the file isn't
  // taken for the frame header.
  const qsizetype frame = file.indexOf("\xFF\xC0", qsizetype(TiffTag(file, TIFFTAG_STRIPOFFSETS)));
  ASSERT_GT(frame, 0);
  // The width lies 7 bytes after the start of the marker: 2 for the marker, 2 for the length, 1
  // for the precision and 2 for the height. It is stored high byte first. The stream now says 24
  // columns while the TIFF directory still says 32.
  qToBigEndian<quint16>(24, file.data() + frame + 7);
  EXPECT_EQ(Decode(file).Error.toStdString(), "damaged TIFF file");
}

// A baseline JPEG stream of columns x rows, one component, whose Huffman
// tables each hold one code of one bit: every block takes the least it can,
// two bits, and `data` bytes of zeros hold them.
QByteArray LeastJpeg(int columns, int rows, int data) {
  // The length written counts its own two bytes but not the marker, hence the + 2: a body of 65
  // bytes gives 67. Converting to char keeps the low byte.
  const auto segment = [](int marker, const QByteArray& body) {
    QByteArray s("\xFF", 1);
    s += char(marker);
    s += char((body.size() + 2) >> 8);
    s += char(body.size() + 2);
    return s + body;
  };
  // The lone one-bit code is 0, so bytes of zeros are a valid run of codes. The sizes are passed
  // in full because the strings hold zero bytes, at which a plain C string would end.
  const QByteArray oneCode = QByteArray("\x01", 1) + QByteArray(15, '\0') + QByteArray(1, '\0');
  QByteArray jpeg("\xFF\xD8", 2);
  jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  jpeg += segment(0xC4, QByteArray(1, '\x00') + oneCode);
  jpeg += segment(0xC4, QByteArray(1, '\x10') + oneCode);
  QByteArray frame("\x08", 1);
  frame += char(rows >> 8), frame += char(rows), frame += char(columns >> 8), frame += char(columns);
  frame += QByteArray("\x01\x01\x11\x00", 4);
  jpeg += segment(0xC0, frame);
  jpeg += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
  // No end marker follows, so `data` is exactly the number of bytes after the scan header, which
  // is what the caller wants to vary by one.
  return jpeg + QByteArray(data, '\0');
}

TEST(DecodeTiff, AStripIsWeighedAgainstTheMostItsCodecMakesOfItsBytes) {
  // Each picture is coded as tightly as its codec can; its last strip then
  // holds as few bytes as the bound allows, and one fewer.
  const auto zeros = [](int, int, int) { return 0; };
  const struct {
    const char* name;
    int compression, width, height, rowsPerStrip, bits, photometric;
    // Worked out from the size of the last strip. Uncompressed, 64 x 2 samples are 128 bytes.
    // PackBits has 128 x 4 = 512 samples, and at 2 bytes for each 128 that is 8. The fax has 1024
    // rows at one bit each, 128 bytes.
    std::uint32_t fewest;  // the bound's least for the last strip; 0: no real stream reaches it
  } cases[] = {
      {"none", COMPRESSION_NONE, 64, 4, 2, 8, PHOTOMETRIC_MINISBLACK, 128},
      {"PackBits", COMPRESSION_PACKBITS, 128, 8, 4, 8, PHOTOMETRIC_MINISBLACK, 8},  // 128 bytes from 2
      {"Deflate", COMPRESSION_ADOBE_DEFLATE, 2048, 2048, 0, 8, PHOTOMETRIC_MINISBLACK, 0},
      {"LZW", COMPRESSION_LZW, 2048, 2048, 0, 8, PHOTOMETRIC_MINISBLACK, 0},
      {"Group 4 fax", COMPRESSION_CCITTFAX4, 2048, 2048, 1024, 1, PHOTOMETRIC_MINISWHITE, 128},  // a bit a row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTiffSpec s = TiffSpec(c.width, c.height, c.bits, 1, c.photometric);
    s.Compression = c.compression;
    s.RowsPerStrip = c.rowsPerStrip;
    // The highest Deflate level brings the real stream as near to the codec's limit as zlib gets,
    // so a bound set too strictly would refuse this valid file.
    if (c.compression == COMPRESSION_ADOBE_DEFLATE) s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_ZIPQUALITY, 9); };
    QByteArray file = WriteTiff(s, zeros);
    // The division has to come out even for this to be the last strip, as it does in the table: 8
    // rows in strips of 4 give index 1. A rowsPerStrip of 0 stands for a single strip, index 0.
    const std::size_t last = c.rowsPerStrip ? std::size_t(c.height / c.rowsPerStrip - 1) : 0;
    const std::uint32_t held = TiffTag(file, TIFFTAG_STRIPBYTECOUNTS, last);
    const TDecoded decoded = Decode(file);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString() << " from " << held << " bytes";
    EXPECT_EQ(decoded.Image.pixel(c.width - 1, c.height - 1), c.bits == 1 ? kWhite : kBlack);
    if (c.fewest) {
      EXPECT_GE(held, c.fewest);
      // Just the count in the directory changes; the coded bytes stay where they are. The picture
      // has to pass at the bound and fail one byte below it, which pins the limit from both sides.
      SetTiffTag(file, TIFFTAG_STRIPBYTECOUNTS, c.fewest, last);
      EXPECT_TRUE(Decode(file).ok());
      SetTiffTag(file, TIFFTAG_STRIPBYTECOUNTS, c.fewest - 1, last);
      EXPECT_EQ(Decode(file).Error.toStdString(), "damaged TIFF file");
    }
    // The strip moved to the end of the file, running past it.
    SetTiffTag(file, TIFFTAG_STRIPBYTECOUNTS, held, last);
    // The true count was put back first, so the position is all that is wrong now. One byte is
    // left in the file from there, and the reason has to be that the file ends, not that the strip
    // is damaged.
    SetTiffTag(file, TIFFTAG_STRIPOFFSETS, std::uint32_t(file.size() - 1), last);
    EXPECT_EQ(Decode(file).Error.toStdString(), "file ends early");
  }

  // JPEG: two bits a block at the least, counted from the scan's data on; the
  // weighed strip after one of plenty, past the first bytes the loader reads.
  constexpr int kSide = 256, kLeast = (kSide / 8) * (kSide / 8) * 2 / 8;
  // A side of 256 has 32 x 32 = 1024 blocks; at two bits each that is 2048 bits, or 256 bytes. The
  // loop tries 256, which is enough, and 255, which is not.
  for (const int data : {kLeast, kLeast - 1}) {
    SCOPED_TRACE(data);
    QTemporaryDir dir;
    const QString path = dir.filePath("least.tif");
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2 * kSide);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kSide);
    for (const int strip : {0, 1}) {
      // The first strip gets 4096 bytes of data, far over its least, which pushes the second past
      // offset 4096. TIFFWriteRawStrip stores the stream as given; the usual call would code the
      // pixels afresh and lose the exact size.
      QByteArray stream = LeastJpeg(kSide, kSide, strip == 0 ? 4096 : data);
      ASSERT_EQ(TIFFWriteRawStrip(t, std::uint32_t(strip), stream.data(), stream.size()), stream.size());
    }
    // Closing writes the directory, so the file can't be read as a TIFF before this.
    TIFFClose(t);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_GT(TiffTag(f.readAll(), TIFFTAG_STRIPOFFSETS, 1), 4096u);
    // The readAll above left the position at the end; without going back, the next one would
    // return no bytes.
    f.seek(0);
    const TDecoded decoded = Decode(f.readAll());
    const TLoaded loaded = Load(path);
    if (data == kLeast) {
      ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
      // This pixel is the last of the second strip, the one being weighed. Blocks whose
      // coefficients are all zero decode to the middle level, 128.
      EXPECT_EQ(decoded.Image.pixel(kSide - 1, 2 * kSide - 1), Grey(128));
      EXPECT_TRUE(loaded.ok()) << loaded.Error.toStdString();
    } else {
      // libjpeg would make up the rest of the picture.
      EXPECT_EQ(decoded.Error.toStdString(), "damaged TIFF file");
      EXPECT_EQ(loaded.Error.toStdString(), "damaged TIFF file");
    }
  }
}

TEST(DecodeTiff, AFaxKeptInATiffFileReads) {
  // A black bar on a white page, in each fax code, the bits of each byte in either order.
  constexpr int kWidth = 1728, kHeight = 40;
  const auto bar = [](int x, int y) { return x >= 100 && x < 300 && y >= 10 && y < 20; };
  const struct {
    const char* name;
    int compression, options, fillOrder;
  } cases[] = {
      {"Group 3, one-dimensional", COMPRESSION_CCITTFAX3, 0, FILLORDER_LSB2MSB},
      {"Group 3, two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FILLORDER_MSB2LSB},
      {"Group 4", COMPRESSION_CCITTFAX4, 0, FILLORDER_LSB2MSB},
      {"modified Huffman", COMPRESSION_CCITTRLE, 0, FILLORDER_MSB2LSB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTiffSpec s = TiffSpec(kWidth, kHeight, 1, 1, PHOTOMETRIC_MINISWHITE);
    s.Compression = c.compression;
    s.Tags = [&c](TIFF* t) {
      TIFFSetField(t, TIFFTAG_FILLORDER, c.fillOrder);
      // Only the Group 3 codec knows this tag; libtiff would reject it for the other two.
      if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, c.options);
    };
    // With MINISWHITE a sample of 1 is black, so the bar is the ones and the page the zeros.
    const TDecoded decoded = Decode(WriteTiff(s, [&](int x, int y, int) { return bar(x, y) ? 1 : 0; }));
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    EXPECT_EQ(Differences(decoded.Image, [&](int x, int y) { return bar(x, y) ? kBlack : kWhite; }), "");
  }
}

// Samples no codec makes much smaller.
double Noise(int x, int y, int c) {
  std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h >> 16;
}

TEST(LoadTiff, AFileReadWhereItLiesShowsAsItsBytesInMemoryShow) {
  // Each larger than what the loader reads first, its directory after its
  // strips (as libtiff writes it) or before them (as cameras do).
  const auto pattern = [](int x, int y, int c) { return (x * 7 + y * 13 + c * 50 + x * y * c) & 255; };
  const struct {
    const char* name;
    TTiffSpec spec;
    TSampleAt samples;
  } cases[] = {
      {"strips, Deflate",
       With(TiffSpec(300, 200, 8, 3, PHOTOMETRIC_RGB),
            [](TTiffSpec& s) {
              s.RowsPerStrip = 7;
              s.Compression = COMPRESSION_ADOBE_DEFLATE;
            }),
       pattern},
      {"tiles, 16-bit RGBA, LZW",
       With(TiffSpec(300, 200, 16, 4, PHOTOMETRIC_RGB),
            [](TTiffSpec& s) {
              s.Tile = 64;
              s.Extra = {EXTRASAMPLE_UNASSALPHA};
              s.Compression = COMPRESSION_LZW;
            }),
       [&](int x, int y, int c) { return pattern(x, y, c) * 257; }},
      {"planes", With(TiffSpec(300, 200, 8, 3, PHOTOMETRIC_RGB),
                      [](TTiffSpec& s) {
                        s.Planar = PLANARCONFIG_SEPARATE;
                        s.RowsPerStrip = 16;
                      }),
       pattern},
      // libtiff cuts it into strips of its own.
      {"one large uncompressed strip", TiffSpec(600, 400, 16, 3, PHOTOMETRIC_RGB),
       [&](int x, int y, int c) { return pattern(x, y, c) * 257; }},
      {"one Deflate strip",
       With(TiffSpec(600, 400, 8, 1, PHOTOMETRIC_MINISBLACK),
            [](TTiffSpec& s) { s.Compression = COMPRESSION_ADOBE_DEFLATE; }),
       Noise},
      {"floating point", TiffSpec(300, 200, 32, 1, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_IEEEFP),
       [&](int x, int y, int c) { return pattern(x, y, c) / 255.0; }},
      {"JPEG strips",
       With(TiffSpec(256, 256, 8, 3, PHOTOMETRIC_YCBCR),
            [](TTiffSpec& s) {
              s.Compression = COMPRESSION_JPEG;
              s.RowsPerStrip = 16;
              s.Tags = [](TIFF* t) { TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB); };
            }),
       pattern},
      {"CIE L*a*b*, through libtiff's reader",
       With(TiffSpec(300, 200, 8, 3, PHOTOMETRIC_CIELAB), [](TTiffSpec& s) { s.RowsPerStrip = 9; }), pattern},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    // The directory's place changes what has to be read from disk and when, but never the picture,
    // so both orders are held to the same result.
    for (const bool first : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (first ? ", directory first" : ", directory last"));
      QByteArray bytes = WriteTiff(c.spec, c.samples);
      // A smaller file could be taken in whole by the loader's first read, and the case would then
      // show nothing about reading strips from disk.
      ASSERT_GT(bytes.size(), 4096);
      if (first) bytes = DirectoryFirst(bytes);
      const TDecoded held = Decode(bytes);
      ASSERT_TRUE(held.ok()) << held.Error.toStdString();
      const TLoaded loaded = Load(Saved(dir, bytes));
      ASSERT_TRUE(loaded.ok()) << loaded.Error.toStdString();
      // QImage compares size, format and pixels, so the two ways of reading have to agree exactly,
      // lossy JPEG included.
      EXPECT_TRUE(loaded.Picture == held.Image);
    }
  }
}

TEST(LoadTiff, ACutFileEndsEarly) {
  const struct {
    const char* name;
    TTiffSpec spec;
  } cases[] = {
      {"strips, Deflate", With(TiffSpec(300, 200, 8, 3, PHOTOMETRIC_RGB),
                               [](TTiffSpec& s) {
                                 s.RowsPerStrip = 16;
                                 s.Compression = COMPRESSION_ADOBE_DEFLATE;
                               })},
      {"one large uncompressed strip", TiffSpec(600, 400, 16, 3, PHOTOMETRIC_RGB)},
      {"tiles", With(TiffSpec(300, 200, 8, 3, PHOTOMETRIC_RGB), [](TTiffSpec& s) { s.Tile = 64; })},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory goes first so that the cut takes picture data and leaves the directory
    // readable. Noise keeps the Deflate strips large, so the missing third is made of strips.
    const QByteArray whole = DirectoryFirst(WriteTiff(c.spec, Noise));
    const QByteArray cut = whole.left(whole.size() * 2 / 3);
    // The same reason is wanted from memory and from disk: bytes that are missing are told apart
    // from bytes that are wrong.
    EXPECT_EQ(Decode(cut).Error.toStdString(), "file ends early");
    EXPECT_EQ(Load(Saved(dir, cut)).Error.toStdString(), "file ends early");
  }
}

TEST(LoadTiff, APictureTooLargeIsRefusedFromItsDirectoryWhereverItLies) {
  // After a megabyte of strips, as libtiff writes it: neither is read.
  const QByteArray bytes = WriteTiff(TiffSpec(1000, 1000, 8, 1, PHOTOMETRIC_MINISBLACK), Noise);
  QTemporaryDir dir;
  const QString path = Saved(dir, bytes);
  // One pixel less than the picture's 1,000,000. The budget holds until the end of the test, so it
  // has to be made before Load and stay in scope.
  const TThreadPixelBudget budget(1000 * 1000 - 1);
  // The counter is running, so the test takes the difference across the load and not its value.
  const qint64 before = PictureBytesRead();
  const TLoaded loaded = Load(path);
  EXPECT_EQ(loaded.Error.toStdString(), "picture too large");
  // The refusal comes from this thread's budget alone, which the flag reports, so that the loader
  // may try again without it.
  EXPECT_TRUE(loaded.OverBudget);
  EXPECT_LE(PictureBytesRead() - before, 2 * 4096);
}

TEST(LoadTiff, ACodedStripReadWholeFromAFileCountsAsWork) {
  // libtiff holds a strip's coded bytes whole while it decodes its rows: one
  // strip that codes more than the work this picture may take is refused
  // from a file, shown from memory (where they lie already), and shown from
  // a file in strips of a few rows.
  TTiffSpec s = TiffSpec(256, 256, 16, 3, PHOTOMETRIC_RGB);
  s.Compression = COMPRESSION_ADOBE_DEFLATE;
  const QByteArray one = WriteTiff(s, Noise);
  // Same samples, now in 16 strips of 16 rows. Uncoded, each is 256 x 16 x 6 = 24,576 bytes,
  // against 393,216 for the single strip, so far less has to be held at a time.
  s.RowsPerStrip = 16;
  const QByteArray many = WriteTiff(s, Noise);
  QTemporaryDir dir;
  const QString onePath = Saved(dir, one), manyPath = Saved(dir, many);
  // Exactly the picture's own number of pixels, so its size passes and a refusal can come from the
  // work alone.
  const TThreadPixelBudget budget(256 * 256);
  // Checked with the budget already in force. If the coded strip were no larger than the work
  // allowed, the refusal expected below would have no cause.
  ASSERT_GT(TiffTag(one, TIFFTAG_STRIPBYTECOUNTS), std::uint32_t(DecodeWorkBudget()));
  const TLoaded refused = Load(onePath);
  EXPECT_EQ(refused.Error.toStdString(), "too large to show here");
  EXPECT_TRUE(refused.OverBudget) << "shown when its turn comes";
  EXPECT_TRUE(Decode(one).ok());
  const TLoaded shown = Load(manyPath);
  EXPECT_TRUE(shown.ok()) << shown.Error.toStdString();
}

}  // namespace
