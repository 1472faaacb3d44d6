// Picture input: every format the loader reads, the EXIF orientations, broken
// files, the known-format test and the quarter turns.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "imaging/ImgProc.h"
#include "platform/SysUtils.h"
#include "view/ImgView.h"
#include "tests/support/ShowSupport.h"
#include "tests/support/TestSupport.h"

using namespace lnv;

namespace {

// Both folders hang off the shared data directory. Broken pictures are kept apart so that tests
// expecting a picture and tests expecting a failure cannot mix up their files.
QString Picture(const QString& name) { return lnvtest::dataDir() + "/pictures/" + name; }
QString Broken(const QString& name) { return lnvtest::dataDir() + "/broken/" + name; }

// qRgb sets alpha to 255. QImage::pixel() also gives opaque values for an RGB32 picture, so tests
// that need an exact match can compare these constants with EXPECT_EQ directly, without going
// through Near.
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0);

::testing::AssertionResult Near(QRgb got, QRgb want, int tolerance) {
  // The distance is the largest difference in a single channel, not a sum: (250, 10, 3) lies 10
  // from pure red. Alpha takes no part in it.
  const int d = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  // The mask drops the alpha byte, so the message shows both colours as plain RRGGBB.
  return ::testing::AssertionFailure() << "got #" << std::hex << (got & 0xFFFFFF) << ", want #" << (want & 0xFFFFFF);
}

// The colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
void ExpectQuadrants(const QImage& image, const QRgb (&colours)[4], int tolerance) {
  // For a 16 x 8 picture the four points are (4, 2), (12, 2), (4, 6) and (12, 6). They lie well
  // away from the borders between quadrants, where lossy formats blend neighbouring colours. All
  // coordinates derive from the picture's own size, so the same check serves pictures turned to 8
  // x 16.
  const int w = image.width(), h = image.height();
  const QPoint at[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(image.pixel(at[i]), colours[i], tolerance)) << "quadrant " << i;
}

// One picture file with what its decoding must give. Every file in the table holds the same 16 x 8
// layout, so a new format needs only a line in the list and a file in the data directory.
struct FormatCase {
  const char* file;
  bool mono;      // black, white / white, black instead of red, green / blue, white
  int tolerance;  // lossy formats
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

// First the name alone must count as a known format, then the file must decode. The null check is
// an ASSERT because the colour check would otherwise read pixels from an empty picture.
TEST_P(Formats, DecodesToSizeAndColours) {
  const FormatCase& c = GetParam();
  ASSERT_TRUE(IsKnownFormat(c.file));
  QString error;
  const QImage image = LoadPicture(Picture(c.file), false, true, &error);
  ASSERT_FALSE(image.isNull()) << c.file << ": " << error.toStdString();
  // Palette, grey, one-bit and 16-bit sources must all arrive in this one format, whatever depth
  // the file stores.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(16, 8));
  if (c.mono) ExpectQuadrants(image, {kBlack, kWhite, kWhite, kBlack}, c.tolerance);
  else ExpectQuadrants(image, {kRed, kGreen, kBlue, kWhite}, c.tolerance);
}

// A tolerance of 0 demands exact colours and goes to the files expected to come back without loss.
// The JPEG files get 12, the CMYK one 16 and the JPEG 2000 files 4.
INSTANTIATE_TEST_SUITE_P(
    Loader, Formats,
    ::testing::Values(FormatCase{"quad.jpg", false, 12}, FormatCase{"quad-progressive.jpg", false, 12},
                      FormatCase{"mono.jpeg", true, 12}, FormatCase{"quad-cmyk.jpe", false, 16},
                      FormatCase{"quad.png", false, 0}, FormatCase{"quad-palette.png", false, 0},
                      FormatCase{"mono-grey.png", true, 0}, FormatCase{"mono-1bit.png", true, 0},
                      FormatCase{"quad-16bit.png", false, 0}, FormatCase{"quad-interlaced.png", false, 0},
                      FormatCase{"quad.jp2", false, 4}, FormatCase{"quad.j2k", false, 4},
                      FormatCase{"quad.jpc", false, 4}, FormatCase{"quad.bmp", false, 0},
                      FormatCase{"quad.dib", false, 0}, FormatCase{"quad.rle", false, 0},
                      FormatCase{"quad.gif", false, 0}, FormatCase{"quad.ico", false, 0},
                      FormatCase{"quad.cur", false, 0}, FormatCase{"mono.pbm", true, 0},
                      FormatCase{"mono.pgm", true, 0}, FormatCase{"quad.ppm", false, 0},
                      FormatCase{"quad.pxm", false, 0}, FormatCase{"quad.tif", false, 0},
                      FormatCase{"quad-lzw.tiff", false, 0}, FormatCase{"quad.tga", false, 0},
                      FormatCase{"quad-rle.vda", false, 0},
                      FormatCase{"quad-mapped.icb", false, 0}, FormatCase{"mono-rle.targa", true, 0},
                      FormatCase{"mono-1bit.pcx", true, 0}, FormatCase{"quad-4bit.pcx", false, 0},
                      FormatCase{"quad-4planes.pcx", false, 0}, FormatCase{"quad-8bit.pcx", false, 0},
                      FormatCase{"quad-24bit.pcx", false, 0}, FormatCase{"quad.wmf", false, 0}),
    [](const auto& info) {
      // A test name may hold only letters, digits and underscores, so "quad-lzw.tiff" becomes
      // "quad_lzw_tiff". Names must also stay unique: two files that differ only in punctuation
      // would clash here.
      std::string n = info.param.file;
      // isalnum is undefined for negative values, which a plain char can have, hence the cast.
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Loader, RawFaxKeepsItsProportionsInEitherBitOrder) {
  // 1728 x 16 lines: the left half black in the top eight, the right half in
  // the bottom eight. A normal-resolution line is shown twice; a file of
  // unknown resolution this short is a normal-resolution page.
  const struct {
    const char* file;
    int height;
  } cases[] = {{"fax-fine.g3f", 16}, {"fax-normal.g3n", 32}, {"fax-reversed.fax", 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(IsKnownFormat(c.file));
    QString error;
    const QImage image = LoadPicture(Picture(c.file), false, false, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    ASSERT_EQ(image.size(), QSize(1728, c.height));
    const int half = c.height / 2;
    // The rows are the first and last of each half, and the columns below are the first and last
    // of each half of 1728, with 863 and 864 meeting in the middle. A shift by one row or one
    // pixel, a reversed bit order or swapped black and white would each change at least one of
    // them.
    for (int y : {0, half - 1, half, c.height - 1}) {
      const bool top = y < half;
      EXPECT_EQ(image.pixel(0, y), top ? kBlack : kWhite) << y;
      EXPECT_EQ(image.pixel(863, y), top ? kBlack : kWhite) << y;
      EXPECT_EQ(image.pixel(864, y), top ? kWhite : kBlack) << y;
      EXPECT_EQ(image.pixel(1727, y), top ? kWhite : kBlack) << y;
    }
  }
}

TEST(Loader, MetafileTextIsDrawnWithoutAPlaceableHeader) {
  QString error;
  const QImage image = LoadPicture(Picture("text.wmf"), false, false, &error);
  ASSERT_FALSE(image.isNull()) << error.toStdString();
  EXPECT_GT(image.width(), 40);
  EXPECT_GT(image.height(), 10);
  // Each comparison adds 0 or 1, so this counts the pixels darker than a quarter of full
  // brightness. Only a lower bound is tested, which leaves the exact letter shapes open.
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 64;
  EXPECT_GT(dark, 50) << "the word is drawn";
  // The far corner must still be background. Without this check a picture filled with black would
  // pass the count above.
  EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), kWhite);
}

TEST(Loader, AlphaIsLaidOverWhite) {
  const QImage image = LoadPicture(Picture("quad-alpha.png"), false, false);
  ASSERT_FALSE(image.isNull());
  // The top right quadrant must come out white where the other quad pictures are green, so the
  // backdrop shows through there. A black backdrop would fail here.
  ExpectQuadrants(image, {kRed, kWhite, kBlue, kWhite}, 0);
}

// An APP1 segment with one orientation entry, spliced in after the start marker.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
  // Offsets inside Exif data count from the start of this TIFF block, not from the JPEG file,
  // which is why it is built on its own and wrapped afterwards.
  QByteArray tiff;
  auto put16 = [&](int v) {
    if (bigEndian) tiff += char(v >> 8), tiff += char(v);
    else tiff += char(v), tiff += char(v >> 8);
  };
  // The halves are swapped here and the bytes within each half by put16. The value 8 thus becomes
  // 00 00 00 08 in big-endian order and 08 00 00 00 in little-endian order.
  auto put32 = [&](quint32 v) {
    if (bigEndian) put16(int(v >> 16)), put16(int(v & 0xFFFF));
    else put16(int(v & 0xFFFF)), put16(int(v >> 16));
  };
  tiff += bigEndian ? "MM" : "II";
  put16(42);
  // The directory starts at offset 8, right after this header of 2 + 2 + 4 bytes.
  put32(8);
  put16(2);  // two entries: a resolution first, then the orientation
  put16(0x011A), put16(5), put32(1), put32(0);
  // Type 3 is a 16-bit value with a count of 1. It sits in the first two bytes of the four-byte
  // value field in either byte order, so the padding follows it. Writing it with put32 would
  // misplace it in big-endian files.
  put16(0x0112), put16(3), put32(1), put16(orientation), put16(0);
  // An offset of zero says that no further directory follows.
  put32(0);
  // The explicit length of 6 keeps the two zero bytes, at which a plain C string would end.
  QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  // The length is big-endian in JPEG whatever order the TIFF block uses, and it counts its own two
  // bytes but not the marker. Here the block has 38 bytes and the payload 44, so the length is 46.
  segment += char((payload.size() + 2) >> 8);
  segment += char((payload.size() + 2) & 0xFF);
  segment += payload;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST(Loader, EachExifOrientationGivesTheUprightPicture) {
  QFile f(Picture("quad.jpg"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray jpeg = f.readAll();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The stored picture is red, green / blue, white; what each orientation shows upright.
  struct Want {
    QSize size;
    QRgb quadrants[4];
  };
  const QSize wide(16, 8), tall(8, 16);
  // Indexed by the orientation value. Values 5 to 8 swap the sides, so their pictures are tall.
  // For example, 6 asks for a clockwise quarter turn: red, green over blue, white becomes blue,
  // red over white, green.
  const Want want[9] = {
      {wide, {kRed, kGreen, kBlue, kWhite}},  // no tag at all
      {wide, {kRed, kGreen, kBlue, kWhite}},  {wide, {kGreen, kRed, kWhite, kBlue}},
      {wide, {kWhite, kBlue, kGreen, kRed}},  {wide, {kBlue, kWhite, kRed, kGreen}},
      {tall, {kRed, kBlue, kGreen, kWhite}},  {tall, {kBlue, kRed, kWhite, kGreen}},
      {tall, {kWhite, kGreen, kBlue, kRed}},  {tall, {kGreen, kWhite, kRed, kBlue}},
  };
  for (int o = 0; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const QString path = dir.filePath(QString("o%1.jpg").arg(o));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Odd values are written in big-endian order and even ones in little-endian order, so both
    // byte orders are read within one pass. Round 0 writes the JPEG untouched.
    out.write(o == 0 ? jpeg : WithOrientation(jpeg, o, o % 2 == 1));
    // Closing flushes the buffered bytes. The loader opens the file by its path and could
    // otherwise find it incomplete.
    out.close();
    const QImage upright = LoadPicture(path, true, true);
    ASSERT_EQ(upright.size(), want[o].size);
    ExpectQuadrants(upright, want[o].quadrants, 12);
    // Without the request the stored picture comes back as it is.
    const QImage stored = LoadPicture(path, true, false);
    // The stored size is wide for every orientation, including those whose upright picture is
    // tall.
    ASSERT_EQ(stored.size(), wide);
    ExpectQuadrants(stored, want[0].quadrants, 12);
  }
}

TEST(Loader, DamagedExifIsIgnored) {
  // The directory offset reads as 0x7FFFFFFF in little-endian order, far past the end of these 14
  // bytes. The answer 0 means that no orientation was found.
  const std::uint8_t shortSegment[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(ExifOrientation(shortSegment, sizeof shortSegment), 0);
  // Here the offset of 8 is good, but the directory claims 65535 entries and the data ends right
  // after that count.
  const std::uint8_t manyEntries[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(ExifOrientation(manyEntries, sizeof manyEntries), 0);
}

class BrokenFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenFiles, FailCleanlyWithAReason) {
  TImgView view;
  // The view is declared first because the reader holds a pointer to it. Locals are destroyed in
  // reverse order, so the view outlives the reader.
  TImgIO io(&view);
  io.Params.JPEG_EnableAdjustOrientation = true;
  const TLoaded loaded = lnvtest::LoadAndWait(io, Broken(GetParam()));
  EXPECT_FALSE(loaded.ok());
  EXPECT_FALSE(loaded.Error.isEmpty());
  // The reason must be the same by both routes, in the result handed over and in the reader's own
  // last error.
  EXPECT_EQ(io.LastError(), loaded.Error);
}

INSTANTIATE_TEST_SUITE_P(Loader, BrokenFiles,
                         ::testing::Values("empty.jpg", "no-picture-data.jpg", "huge.jpg",
                                           "garbage.jpg", "truncated.png", "badcrc.png", "garbage.png", "huge.png",
                                           "huge-pixels.png", "huge.j2k", "truncated.jp2", "garbage.jp2",
                                           "huge.bmp", "huge.gif", "truncated.gif", "truncated.tif", "text.tga",
                                           "fuzz-tga-id-past-end.tga", "fuzz-png-chunk-claims-2gb.png",
                                           "truncated.pcx", "narrow-lines.pcx", "huge.pcx", "huge-side.pcx",
                                           "text.g3n", "empty.g3f", "tiff-inside.fax", "truncated.wmf", "huge.wmf",
                                           "record-past-end.wmf", "fuzz-wmf-max-record-claims-4gb.wmf", "fuzz-wmf-frame-inside-out.wmf",
                                           "fuzz-wmf-font-wider-than-libwmf-draws.wmf",
                                           "missing-file.png"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A picture 256 x 256, red above and blue below, as JPEG. A little noise makes
// the picture data most of the file, as in a photograph.
QByteArray RedOverBlueJpeg(bool progressive) {
  QImage image(256, 256, QImage::Format_RGB32);
  unsigned seed = 1;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The unsigned arithmetic wraps, and the seed is fixed, so each run builds the same picture
      // and the cuts made in it fall at the same places.
      seed = seed * 134775813 + 1;
      const int n = int(seed >> 27);  // 0 to 31
      // With the largest n, 31, a pixel of the upper half is (224, 31, 31), still clearly red.
      image.setPixel(x, y, y < 128 ? qRgb(255 - n, n, n) : qRgb(n, n, 255 - n));
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  // This is an EXPECT because an ASSERT returns without a value, which a function returning bytes
  // does not allow.
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// Where the data of the first scan begins: past the first SOS segment.
qsizetype FirstScanData(const QByteArray& jpeg) {
  // The two bytes after the marker hold the segment's length, big-endian and counting themselves.
  // A header with a length of 12 therefore puts the scan data at sos + 14. The result is -1 when
  // there is no scan.
  const qsizetype sos = jpeg.indexOf("\xff\xda");
  return sos < 0 ? -1 : sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
}

TEST(Loader, TruncatedJpegShowsTheRowsItHolds) {
  const QByteArray baseline = RedOverBlueJpeg(false), progressive = RedOverBlueJpeg(true);
  ASSERT_GT(FirstScanData(baseline), 0);
  // In a progressive file, inside the tables that stand before its second scan.
  const qsizetype table = progressive.indexOf("\xff\xc4", FirstScanData(progressive));
  // Inside compressed scan data an FF byte is followed by 00 or a restart marker, so the FF C4
  // found is a real table segment. The cut at table + 6 keeps its marker, its length and two bytes
  // of content.
  ASSERT_GT(table, 0);
  // A file loads once it holds some scan data; one that ends at or before the scan header has no
  // rows to show. Where bottomGrey is false the bottom row goes unchecked. The first scan of a
  // progressive file already covers the full height coarsely, so grey is not expected there.
  const struct {
    const char* what;
    QByteArray bytes;
    bool loads;
    bool bottomGrey;  // the rows past the cut, as libjpeg-turbo fills them
  } cases[] = {
      {"baseline cut at half", baseline.left(baseline.size() / 2), true, true},
      {"progressive cut at half", progressive.left(progressive.size() / 2), true, false},
      {"progressive cut inside a table", progressive.left(table + 6), true, false},
      {"cut right after the scan header", baseline.left(FirstScanData(baseline)), false, false},
      {"cut inside the headers", baseline.left(FirstScanData(baseline) / 2), false, false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString file = dir.filePath("cut.jpg");
    QFile f(file);
    // Opening for writing alone truncates, so each case replaces the file of the one before.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    QString error;
    const QImage image = LoadPicture(file, true, true, &error);
    EXPECT_EQ(!image.isNull(), c.loads) << c.what << ": " << error.toStdString();
    if (image.isNull()) continue;
    EXPECT_EQ(image.size(), QSize(256, 256)) << c.what;
    // These rows lie in the upper half and well above the cut. The tolerance of 60 takes in the
    // noise of up to 31 as well as the compression loss.
    for (int y : {0, 20, 60}) EXPECT_TRUE(Near(image.pixel(100, y), kRed, 60)) << c.what << ", row " << y;
    if (c.bottomGrey) {
      // The whole picture is blue down here, so grey shows that the row was filled in and not
      // decoded.
      EXPECT_TRUE(Near(image.pixel(100, 255), qRgb(128, 128, 128), 8)) << c.what;
    }
  }
}

TEST(Loader, FormatComesFromTheContentWhenTheNameLies) {
  QTemporaryDir dir;
  const QString lying = dir.filePath("really-a-png.jpg");
  const QString nameless = dir.filePath("picture.data");
  ASSERT_TRUE(QFile::copy(Picture("quad.png"), lying));
  ASSERT_TRUE(QFile::copy(Picture("quad.png"), nameless));
  TImgView view;
  TImgIO io(&view);
  EXPECT_EQ(lnvtest::LoadAndWait(io, lying).Picture.size(), QSize(16, 8));
  EXPECT_TRUE(lnvtest::LoadAndWait(io, nameless).ok());
  // The same file loaded one call earlier. With false as the last argument, a file whose extension
  // is not known is refused, even though its content could be read.
  EXPECT_FALSE(lnvtest::LoadAndWait(io, nameless, false).ok());
  // The dialog lists fax files among the TIFF types: a fax kept as a TIFF file reads as one.
  const QString pcx = dir.filePath("paintbrush.dat");
  ASSERT_TRUE(QFile::copy(Picture("quad-8bit.pcx"), pcx));
  EXPECT_EQ(lnvtest::LoadAndWait(io, pcx).Picture.size(), QSize(16, 8));
  const QString tiffFax = dir.filePath("page.fax");
  ASSERT_TRUE(QFile::copy(Picture("quad.tif"), tiffFax));
  EXPECT_EQ(lnvtest::LoadAndWait(io, tiffFax).Picture.size(), QSize(16, 8));
}

TEST(Loader, LimitsAreCheckedBeforeDecoding) {
  // PictureLimits() gives access to limits shared by the whole program, so the copy is put back
  // after each change. The checks in between are EXPECTs, which go on after a failure and so still
  // reach the restoring line.
  TPictureLimits saved = PictureLimits();
  // One less than the 16 pixels of the quad pictures' longer side. The fax page, 1728 wide, is far
  // above it.
  PictureLimits().MaxSide = 15;
  EXPECT_TRUE(LoadPicture(Picture("quad.png"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad.jpg"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad.jp2"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad.bmp"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad-24bit.pcx"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad.wmf"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("fax-fine.g3f"), false, false).isNull());
  PictureLimits() = saved;
  // A fine-resolution page may have as many lines as the limit allows; a
  // normal-resolution one half as many, since each of its lines is shown twice.
  PictureLimits().MaxSide = 1728;
  // The fine page has exactly 1728 x 16 pixels and must pass, so a limit is the largest size
  // allowed. The normal page doubles its 16 lines to 32 and needs twice as many.
  PictureLimits().MaxPixels = 1728 * 16;
  EXPECT_FALSE(LoadPicture(Picture("fax-fine.g3f"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("fax-normal.g3n"), false, false).isNull());
  PictureLimits() = saved;
  // One less than the 16 x 8 = 128 pixels of these pictures, while their sides are within bounds
  // again.
  PictureLimits().MaxPixels = 127;
  EXPECT_TRUE(LoadPicture(Picture("quad.png"), false, false).isNull());
  EXPECT_TRUE(LoadPicture(Picture("quad.tif"), false, false).isNull());
  PictureLimits() = saved;
  // The same file loads once the limits are back, so it was the limits that refused it above.
  EXPECT_FALSE(LoadPicture(Picture("quad.png"), false, false).isNull());
}

TEST(Loader, TheReadStopsAtTheCapWhateverSizeTheFileReports) {
#ifdef Q_OS_LINUX
  // A file of the proc file system reports a size of 0 and yet holds text.
  const QString reportsNothing = QStringLiteral("/proc/self/status");
  QFile probe(reportsNothing);
  ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
  // With a reported size of 0, a check of the size before reading would let the file pass. The cap
  // has to hold while the bytes are being read.
  ASSERT_EQ(probe.size(), 0);
  TPictureLimits saved = PictureLimits();
  PictureLimits().MaxFileSize = 64;
  QString why;
  EXPECT_TRUE(LoadPicture(reportsNothing, true, false, &why).isNull());
  // The text also is no picture, so a null result alone would prove little. The reason shows that
  // the cap stopped it.
  EXPECT_EQ(why, QStringLiteral("file too large"));
  PictureLimits() = saved;
  QFile f;
  QByteArray bytes;
  ASSERT_TRUE(OpenRegularFile(f, reportsNothing));
  // Under a cap of 1 MiB the same file is read to its end and yields more than 64 bytes, which
  // confirms that it did exceed the cap used above.
  EXPECT_TRUE(ReadAtMost(f, 1 << 20, bytes));
  EXPECT_GT(bytes.size(), 64);
#endif
}

TEST(KnownFormat, AnswersByExtensionForWhatTheLoaderReads) {
  // Upper and lower case count the same, and dots in a folder's name do not disturb the extension
  // of the file.
  for (const char* name : {"a.tif", "a.TIFF", "a.jpg", "a.Jpeg", "a.jpe", "a.bmp", "a.dib", "a.rle", "a.ico",
                           "a.cur", "a.png", "a.tga", "a.targa", "a.vda", "a.icb", "a.vst", "a.pix", "a.pxm",
                           "a.ppm", "a.pgm", "a.pbm", "a.jp2", "a.j2k", "a.jpc", "a.j2c", "a.gif",
                           "/some/dir.with.dots/b.PNG"})
    EXPECT_TRUE(IsKnownFormat(name)) << name;
  for (const char* name : {"a.fax", "a.G3N", "a.g3f", "a.pcx", "a.wmf"}) EXPECT_TRUE(IsKnownFormat(name)) << name;
  // Listed by the folder dialog, but no decoder here reads it.
  EXPECT_FALSE(IsKnownFormat("a.emf"));
  // These stay unknown even with true as the second argument. In "dir.png/file" the only dot
  // belongs to the folder, so the file has no extension, and "a." has an empty one.
  for (const char* name : {"a.txt", "a.avi", "a.mpg", "noextension", "a.", "", "dir.png/file"})
    EXPECT_FALSE(IsKnownFormat(name, true)) << name;
}

TEST(ImgProc, QuarterTurnsAndResample) {
  TImgView view;
  TImgProc proc(&view);
  view.SetBitmap(LoadPicture(Picture("quad.png"), false, false));
  // Each step works on the bitmap the step before left in the view, so the expected colours build
  // on one another. This turn makes red, green over blue, white into green, white over red, blue.
  proc.Rotate(90);  // counter-clockwise
  ASSERT_EQ(view.Bitmap().size(), QSize(8, 16));
  ExpectQuadrants(view.Bitmap(), {kGreen, kWhite, kRed, kBlue}, 0);
  proc.Rotate(-90);
  ExpectQuadrants(view.Bitmap(), {kRed, kGreen, kBlue, kWhite}, 0);
  proc.Rotate(-90, false, pvrFast, -1);  // clockwise
  ExpectQuadrants(view.Bitmap(), {kBlue, kRed, kWhite, kGreen}, 0);
  proc.Rotate(180);
  ExpectQuadrants(view.Bitmap(), {kGreen, kWhite, kRed, kBlue}, 0);
  // The bitmap is 8 x 16 at this point and must keep that size. An angle that is not a quarter
  // turn is not rounded to one.
  proc.Rotate(33);  // only quarter turns
  EXPECT_EQ(view.Bitmap().size(), QSize(8, 16));

  // The bitmap is 8 x 16, so a width of 32 gives a height of 32 * 16 / 8 = 64.
  proc.Resample(32);  // height follows the aspect ratio
  EXPECT_EQ(view.Bitmap().size(), QSize(32, 64));
  EXPECT_EQ(view.Bitmap().format(), QImage::Format_RGB32);
  // With both sides given, the proportions are not kept: a tall 32 x 64 picture becomes a wide 4 x
  // 2 one.
  proc.Resample(4, 2, rfNone);
  EXPECT_EQ(view.Bitmap().size(), QSize(4, 2));
}

}  // namespace
