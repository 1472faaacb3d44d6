// BMP files and icons, read by the program's own decoders: every header,
// depth and compression a writer uses, channels scaled to their full range,
// the pixels that run-length rows skip white (never what memory held), the
// largest picture of an icon, and refusals that name their true reason.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <initializer_list>
#include <string>
#include <vector>

#include "imaging/Decoders.h"

using namespace lnv;

namespace {

// Builds BMP, icon and cursor files in memory byte by byte, gives them to the decoder and compares
// the resulting pixels or error text with values worked out by hand. The builders return byte
// strings that are joined in file order, so sizes and offsets come from the real lengths of the
// parts. InfoHeader serves both kinds of file: Bmp puts a file header before it, while IconBitmap
// doubles its height and Icon puts a directory in front. Tables of named cases go through Decode,
// then through ExpectPixels for exact pixels, AllOf for pictures of one colour, or a comparison of
// the error text.
constexpr QRgb kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// The value is cut to its low 16 bits and stored low byte first whatever the host's byte order, as
// both file formats require.
void Put16(QByteArray& b, int v) {
  char bytes[2];
  qToLittleEndian<quint16>(quint16(v), bytes);
  b.append(bytes, 2);
}

// Signed sizes arrive here converted to unsigned: a height of -2 is stored as 0xFFFFFFFE, which a
// BMP reader takes as two rows, top row first.
void Put32(QByteArray& b, quint32 v) {
  char bytes[4];
  qToLittleEndian<quint32>(v, bytes);
  b.append(bytes, 4);
}

// Takes ints so that values such as 0xAA can stand in a braced list without a narrowing error;
// each is then cut to one byte.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(char(v));
  return b;
}

// Colours as a file's table holds them: blue, green, red and, but in the core
// header's table, a byte that is not used.
QByteArray Palette(std::initializer_list<QRgb> colours, bool core = false) {
  QByteArray b;
  for (QRgb c : colours) {
    b += Bytes({qBlue(c), qGreen(c), qRed(c)});
    // The fourth byte makes entries four bytes long; the core header's table must go without it,
    // or each colour after the first would be read from the wrong place.
    if (!core) b.append('\0');
  }
  return b;
}

// An info header of `size` bytes; masks go into it where it has room for them,
// after it where it has not (the 40-byte header).
QByteArray InfoHeader(int size, int width, int height, int bits, quint32 compression = 0, quint32 used = 0,
                      std::initializer_list<quint32> masks = {}) {
  QByteArray h;
  Put32(h, quint32(size));
  // The core header has 16-bit sizes and ends at the depth: 4 + 4 * 2 = 12 bytes. Compression,
  // colour count and masks have no place in it, so those arguments are ignored.
  if (size == 12) {
    Put16(h, width);
    Put16(h, height);
    Put16(h, 1);
    Put16(h, bits);
    return h;
  }
  Put32(h, quint32(width));
  Put32(h, quint32(height));
  Put16(h, 1);
  Put16(h, bits);
  // The second field, the size of the pixel data, stays 0 even for run-length pictures, so the
  // decoder has to manage without it.
  for (quint32 v : {compression, 0u, 2835u, 2835u, used, 0u}) Put32(h, v);
  for (quint32 m : masks) Put32(h, m);
  // Pads a longer header with zeros: for 124 bytes, 40 of fields and 16 of masks leave 68 to add.
  // Three masks after a 40-byte header already make 52 bytes, more than `size`, so nothing is
  // added and they simply follow it.
  if (h.size() < size) h.append(QByteArray(size - h.size(), '\0'));
  return h;
}

// A BMP file: its header, then the info header, the colour table and the rows.
QByteArray Bmp(const QByteArray& info, const QByteArray& palette, const QByteArray& rows) {
  QByteArray b("BM");
  Put32(b, quint32(14 + info.size() + palette.size() + rows.size()));
  Put32(b, 0);
  // The offset of the rows counts everything before them. Masks that follow a 40-byte header are
  // part of `info`, so a 5-6-5 file without a table has its rows at 14 + 52 = 66.
  Put32(b, quint32(14 + info.size() + palette.size()));
  return b + info + palette + rows;
}

TDecoded Decode(const QByteArray& bytes, TPictureFormat format) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), format, {});
}

// Every pixel, top row first, against what is expected.
void ExpectPixels(const TDecoded& decoded, int width, int height, const std::vector<QRgb>& pixels) {
  // A failed ASSERT leaves only this helper, so a caller's loop goes on with its next case. The
  // size check must come before the pixel loop, since `pixels` is indexed by the expected width
  // and height.
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  ASSERT_EQ(decoded.Image.size(), QSize(width, height));
  EXPECT_EQ(decoded.Image.format(), QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Compares the whole stored word, so the unused top byte must be 0xFF as well, as qRgb sets
      // it.
      const QRgb got = reinterpret_cast<const QRgb*>(decoded.Image.constScanLine(y))[x];
      const QRgb want = pixels[std::size_t(y * width + x)];
      EXPECT_EQ(got, want) << "at " << x << "," << y << std::hex << ": got #" << got << ", want #" << want;
    }
}

// Every pixel one colour.
::testing::AssertionResult AllOf(const QImage& image, QRgb colour) {
  // Stops at the first wrong pixel, so a large picture gives one message and not a million.
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] != colour)
        return ::testing::AssertionFailure() << "at " << x << "," << y << ": #" << QString::number(line[x], 16).toStdString();
  }
  // A picture without pixels also ends here, which is why callers first assert that the decoding
  // succeeded.
  return ::testing::AssertionSuccess();
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);

struct TPixelCase {
  const char* name;
  QByteArray file;
  int width, height;
  std::vector<QRgb> pixels;  // top row first
};

std::vector<TPixelCase> HeaderAndDepthCases() {
  std::vector<QRgb> grey(256);
  for (int i = 0; i < 256; ++i) grey[std::size_t(i)] = qRgb(i, i, i);
  QByteArray greyCore;
  // The core header cannot say how many colours it has, so an 8-bit picture needs the full table
  // of 256 entries, 768 bytes here.
  for (QRgb c : grey) greyCore += Palette({c}, true);
  // In the order the header holds them: red, green, blue, alpha. Stored low byte first, a pixel's
  // bytes therefore read blue, green, red, alpha.
  const quint32 v5[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  // Channels are scaled by their own maximum and rounded. In 5-6-5, 0x8410 holds 16, 32 and 16: 16
  // * 255 / 31 gives 132 and 32 * 255 / 63 gives 130. In 4-4-4-4, 0x80F0 has alpha 8 of 15, which
  // is 136 of 255, so red and blue over white become 255 - 136 = 119. In the 10-bit case the pixel
  // is 0x3FF80000: red 1023 is full and green 512 becomes 128.
  return {
      {"1 bit, a row across a byte", Bmp(InfoHeader(40, 9, 1, 1), Palette({kBlue, kYellow}), Bytes({0xAA, 0x80, 0, 0})),
       9, 1, {kYellow, kBlue, kYellow, kBlue, kYellow, kBlue, kYellow, kBlue, kYellow}},
      {"4 bits, 3 colours of 16: an index past them is black",
       Bmp(InfoHeader(40, 4, 1, 4, 0, 3), Palette({kRed, kGreen, kBlue}), Bytes({0x01, 0x25, 0, 0})), 4, 1,
       {kRed, kGreen, kBlue, kBlack}},
      {"8 bits, the OS/2 core header's colours of three bytes, bottom row first",
       Bmp(InfoHeader(12, 2, 2, 8), greyCore, Bytes({10, 20, 0, 0, 30, 40, 0, 0})), 2, 2,
       {grey[30], grey[40], grey[10], grey[20]}},
      {"8 bits, the OS/2 2.x header of 64 bytes",
       Bmp(InfoHeader(64, 1, 1, 8, 0, 2), Palette({kRed, kGreen}), Bytes({1, 0, 0, 0})), 1, 1, {kGreen}},
      {"16 bits, the OS/2 2.x header of 64 bytes: its own fields are no masks",
       Bmp(InfoHeader(64, 2, 1, 16, 0, 0, {0, 0, 0, 0xFFFF}), {}, Bytes({0xFF, 0x7F, 0x1F, 0x00})), 2, 1, {kWhite, kBlue}},
      {"16 bits, 5-5-5 when the file gives no fields: each channel to its full range",
       Bmp(InfoHeader(40, 3, 1, 16), {}, Bytes({0xFF, 0x7F, 0x10, 0x42, 0x1F, 0x00, 0, 0})), 3, 1,
       {kWhite, qRgb(132, 132, 132), kBlue}},
      {"16 bits, 5-6-5 fields after a 40-byte header",
       Bmp(InfoHeader(40, 2, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}), {}, Bytes({0xFF, 0xFF, 0x10, 0x84})), 2, 1,
       {kWhite, qRgb(132, 130, 132)}},
      {"16 bits, 5-6-5 fields inside a 52-byte header",
       Bmp(InfoHeader(52, 1, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}), {}, Bytes({0xE0, 0x07, 0, 0})), 1, 1, {kGreen}},
      {"16 bits, 4-4-4-4 with alpha, laid over white",
       Bmp(InfoHeader(40, 3, 1, 16, 6, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}), {},
           Bytes({0x0F, 0xF0, 0xF0, 0x80, 0x00, 0x00, 0, 0})),
       3, 1, {kBlue, qRgb(119, 255, 119), kWhite}},
      {"24 bits, top row first", Bmp(InfoHeader(40, 1, -2, 24), {}, Bytes({0, 0, 255, 0, 0, 255, 0, 0})), 1, 2,
       {kRed, kGreen}},
      {"32 bits without an alpha mask: the fourth byte is not alpha",
       Bmp(InfoHeader(40, 2, 1, 32), {}, Bytes({255, 0, 0, 0, 0, 255, 0, 0x80})), 2, 1, {kBlue, kGreen}},
      {"32 bits, alpha by the mask of a 124-byte header",
       Bmp(InfoHeader(124, 2, 1, 32, 3, 0, {v5[0], v5[1], v5[2], v5[3]}), {}, Bytes({0, 0, 255, 128, 9, 9, 9, 0})), 2, 1,
       {qRgb(255, 127, 127), kWhite}},
      // As other readers show it: a writer that left every alpha byte zero did
      // not mean the picture to be invisible.
      {"32 bits, an alpha mask but no pixel with alpha: opaque",
       Bmp(InfoHeader(124, 2, 1, 32, 3, 0, {v5[0], v5[1], v5[2], v5[3]}), {}, Bytes({0, 0, 255, 0, 9, 9, 9, 0})), 2, 1,
       {kRed, qRgb(9, 9, 9)}},
      {"32 bits, 10-10-10 fields in a 56-byte header",
       Bmp(InfoHeader(56, 1, 1, 32, 3, 0, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}), {}, Bytes({0x00, 0x00, 0xF8, 0x3F})),
       1, 1, {qRgb(255, 128, 0)}},
  };
}

TEST(DecodeBmp, EveryHeaderDepthAndBitFieldShowsItsColours) {
  for (const TPixelCase& c : HeaderAndDepthCases()) {
    // The checks fail inside a shared helper, so without the case's name a failure would not tell
    // which file it came from.
    SCOPED_TRACE(c.name);
    ExpectPixels(Decode(c.file, TPictureFormat::Bmp), c.width, c.height, c.pixels);
  }
}

TEST(DecodeBmp, SixteenBitWhiteIsWhite) {
  // 64 x 64 white, in 5-6-5 fields and in the default 5-5-5: Qt's reader gave 248,252,248.
  const QByteArray rows(64 * 64 * 2, '\xFF');
  // Every pixel is 0xFFFF. In 5-5-5 the top bit belongs to no channel and must not disturb the
  // colour. A row takes 128 bytes and needs no padding.
  for (const QByteArray& file : {Bmp(InfoHeader(40, 64, 64, 16, 3, 0, {0xF800, 0x07E0, 0x001F}), {}, rows),
                                 Bmp(InfoHeader(124, 64, 64, 16, 3, 0, {0xF800, 0x07E0, 0x001F}), {}, rows),
                                 Bmp(InfoHeader(40, 64, 64, 16), {}, rows)}) {
    const TDecoded decoded = Decode(file, TPictureFormat::Bmp);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    EXPECT_TRUE(AllOf(decoded.Image, kWhite));
  }
}

TEST(DecodeBmp, TheLastRowNeedsNoPaddingButLessDataIsRefused) {
  // 24 bits, 641 pixels a row: 1923 bytes and one of padding.
  constexpr int kWidth = 641, kHeight = 3;
  QByteArray rows;
  std::vector<QRgb> pixels(kWidth * kHeight);
  for (int stored = 0; stored < kHeight; ++stored) {
    for (int x = 0; x < kWidth; ++x) {
      // Red and green together number the column and blue numbers the stored row, so a shifted
      // pixel or a swapped row cannot pass unnoticed.
      const int r = x & 255, g = x >> 8, b = stored * 40;
      rows += Bytes({b, g, r});
      // A positive height stores the bottom row first: stored row 0 belongs at y = 2.
      pixels[std::size_t((kHeight - 1 - stored) * kWidth + x)] = qRgb(r, g, b);
    }
    rows.append('\0');
  }
  // Takes off the last row's padding byte, leaving 3 * 1924 - 1 = 5771 bytes, which must still
  // decode.
  rows.chop(1);
  ExpectPixels(Decode(Bmp(InfoHeader(40, kWidth, kHeight, 24), {}, rows), TPictureFormat::Bmp), kWidth, kHeight, pixels);
  // Now the red byte of the last pixel is gone. The file header is built anew from the shorter
  // data, so its size field agrees with the file and only the missing pixel byte can cause the
  // refusal.
  rows.chop(1);
  EXPECT_EQ(Decode(Bmp(InfoHeader(40, kWidth, kHeight, 24), {}, rows), TPictureFormat::Bmp).Error.toStdString(),
            "file ends early");
}

std::vector<TPixelCase> RunLengthCases() {
  const QByteArray colours = Palette({kRed, kGreen, kBlue, kYellow});
  const QRgb R = kRed, G = kGreen, B = kBlue, Y = kYellow, W = kWhite, K = kBlack;
  // Rows are coded from the bottom up, while the expected pixels are listed from the top. In the
  // second case the run of nine fills four pixels and does not spill into the next row; the jump
  // 0, 2, 1, 1 then moves one right and one up, so the yellow pixel lands at x = 1 of the top row.
  // In the RLE4 case five literals, 3 0 1 2 3, take three bytes (the last nibble unused) and a
  // fourth to reach a word.
  return {
      {"RLE8: blank rows written as an end of line alone",
       Bmp(InfoHeader(40, 3, 4, 8, 1, 4), colours, Bytes({3, 1, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 1})), 3, 4,
       {W, W, W, B, B, W, W, W, W, G, G, G}},
      {"RLE8: a run past the row's end is cut off, a jump leaves white behind it",
       Bmp(InfoHeader(40, 4, 3, 8, 1, 4), colours, Bytes({9, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1})), 4, 3,
       {W, Y, W, W, W, W, W, W, R, R, R, R}},
      {"RLE8: literal indices padded to a word, one past the colours black",
       Bmp(InfoHeader(40, 4, 1, 8, 1, 4), colours, Bytes({0, 3, 2, 3, 9, 0, 1, 0, 0, 1})), 4, 1, {B, Y, K, R}},
      {"RLE8: the file ends in a row", Bmp(InfoHeader(40, 3, 2, 8, 1, 4), colours, Bytes({2, 3})), 3, 2,
       {W, W, W, Y, Y, W}},
      {"RLE4: two colours in turn, literal nibbles padded to a word",
       Bmp(InfoHeader(40, 7, 2, 4, 2, 4), colours, Bytes({5, 0x12, 0, 0, 0, 5, 0x30, 0x12, 0x30, 0, 2, 0x00, 0, 1})), 7, 2,
       {Y, R, G, B, Y, R, R, G, B, G, B, G, W, W}},
  };
}

TEST(DecodeBmp, RunLengthRowsPaintWhatTheirCodesSayAndLeaveTheRestWhite) {
  for (const TPixelCase& c : RunLengthCases()) {
    SCOPED_TRACE(c.name);
    ExpectPixels(Decode(c.file, TPictureFormat::Bmp), c.width, c.height, c.pixels);
  }
}

TEST(DecodeBmp, APictureEndedAtOnceHoldsNothingOfThePictureBefore) {
  // A photograph-sized picture first, so that the next one may well take its memory.
  constexpr int kWidth = 1500, kHeight = 1000;
  {
    // A row of 1500 * 3 bytes is already a multiple of 4. The grey fill is far from white, so any
    // remnant of it would show in the pictures decoded next.
    const QByteArray rows(kWidth * kHeight * 3, '\x5A');
    // Lives only in this block, so its pixels are released before the next picture of the same
    // dimensions is decoded.
    const TDecoded photo = Decode(Bmp(InfoHeader(40, kWidth, kHeight, 24), {}, rows), TPictureFormat::Bmp);
    ASSERT_TRUE(photo.ok()) << photo.Error.toStdString();
  }
  // The code 0, 1 ends the picture at once; the 4096 bytes after it must not be painted.
  QByteArray junk = Bytes({0, 1});
  for (int k = 0; k < 4096; ++k) junk.append(char(k * 7));
  // Missing run-length data is not an error, unlike missing uncompressed rows: the picture is
  // simply all white.
  for (const QByteArray& runs : {junk, QByteArray()}) {  // and no run-length data at all
    const TDecoded decoded = Decode(Bmp(InfoHeader(40, kWidth, kHeight, 8, 1, 2), Palette({kRed, kBlue}), runs),
                                    TPictureFormat::Bmp);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    EXPECT_TRUE(AllOf(decoded.Image, kWhite));
  }
}

TEST(DecodeBmp, RefusalsNameTheirReason) {
  // Each file is meant to have one reason for refusal. The 47 bytes are one short of four rows of
  // 12, while the 64 bytes used elsewhere are enough for any of those pictures, so length is not
  // what refuses them. The unknown header size is 20. The 30000 x 1 picture has few pixels, and
  // run-length data may be absent, so only its width is at fault.
  const struct {
    const char* name;
    QByteArray file;
    const char* reason;
  } cases[] = {
      {"rows shorter than the picture", Bmp(InfoHeader(40, 4, 4, 24), {}, QByteArray(47, '\0')), "file ends early"},
      {"the header cut", Bmp(InfoHeader(40, 4, 4, 24), {}, {}).left(30), "file ends early"},
      {"masks cut", Bmp(InfoHeader(40, 4, 4, 16, 3), {}, {}).left(60), "file ends early"},
      {"a header of no known size", Bmp(InfoHeader(40, 4, 4, 24).replace(0, 1, "\x14"), {}, QByteArray(64, '\0')),
       "damaged BMP file"},
      {"JPEG compression", Bmp(InfoHeader(40, 4, 4, 24, 4), {}, QByteArray(64, '\0')), "damaged BMP file"},
      {"a depth of 7 bits", Bmp(InfoHeader(40, 4, 4, 7), {}, QByteArray(64, '\0')), "damaged BMP file"},
      {"runs of 8 bits in a 4-bit picture", Bmp(InfoHeader(40, 4, 4, 4, 1), {}, QByteArray(64, '\0')), "damaged BMP file"},
      {"a width below 0", Bmp(InfoHeader(40, -4, 4, 24), {}, QByteArray(64, '\0')), "damaged BMP file"},
      {"no pixels", Bmp(InfoHeader(40, 4, 0, 24), {}, {}), "empty picture"},
      {"too large", Bmp(InfoHeader(40, 30000, 1, 8, 1), {}, {}), "picture too large"},
      {"not a BMP file", QByteArray("PK\3\4") + QByteArray(60, '\0'), "not a BMP file"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.file, TPictureFormat::Bmp).Error.toStdString(), c.reason) << c.name;
}

// --- Icons and cursors ------------------------------------------------------

// A bitmap entry: the info header says twice the height, the colour rows and
// then the mask's rows follow, each padded to 4 bytes.
QByteArray IconBitmap(int width, int height, int bits, const QByteArray& palette, const QByteArray& rows,
                      const QByteArray& mask) {
  // The colour count follows from four-byte table entries and is 0 without a table. A 2 x 2 entry
  // states a height of 4, its colour rows and its mask rows together.
  return InfoHeader(40, width, 2 * height, bits, 0, quint32(palette.size() / 4)) + palette + rows + mask;
}

QByteArray PngOf(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer writes straight into `png`, so the array holds the finished file once the image is
  // saved.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

struct TEntry {
  int width, height;  // as the directory says, 256 as 0
  QByteArray data;
};

// `type` is 1 for an icon and 2 for a cursor.
QByteArray Icon(std::initializer_list<TEntry> entries, int type = 1) {
  QByteArray head, body;
  Put16(head, 0);
  Put16(head, type);
  Put16(head, int(entries.size()));
  // The first picture begins after the 6 bytes of header and 16 for each entry: at 38 with two
  // entries.
  const int start = 6 + 16 * int(entries.size());
  for (const TEntry& e : entries) {
    // The mask turns 256 into 0, the directory's way to write it.
    head += Bytes({e.width & 255, e.height & 255, 0, 0});
    Put16(head, 1);
    // Says 32 whatever the entry's real depth, so choosing the deepest picture must rest on the
    // bitmap's own header. In a cursor these two fields are the hot spot instead.
    Put16(head, 32);
    Put32(head, quint32(e.data.size()));
    // Must be written before the data is appended, while `body.size()` is still where this entry
    // starts.
    Put32(head, quint32(start + body.size()));
    body += e.data;
  }
  return head + body;
}

// A square of one colour, 32 bits with every pixel opaque.
QByteArray OpaqueBitmap(int side, QRgb colour) {
  QByteArray rows;
  for (int k = 0; k < side * side; ++k) rows += Bytes({qBlue(colour), qGreen(colour), qRed(colour), 255});
  // The mask has one bit a pixel in rows padded to 4 bytes: 4 bytes a row for a side of 16 or 32.
  // All zero, it hides nothing.
  return IconBitmap(side, side, 32, {}, rows, QByteArray(side * ((side + 31) / 32 * 4), '\0'));
}

TEST(DecodeIco, TheLargestPictureIsShownTheDeepestOfTheLargestTheFirstOfThoseAlike) {
  QImage large(256, 256, QImage::Format_RGB32);
  large.fill(kGreen);
  // All indices are 0, so the entry shows its first colour. The candidates within a case differ in
  // colour, which tells the entry chosen even where the sizes are equal.
  const QByteArray small8 = IconBitmap(16, 16, 8, Palette({kRed}), QByteArray(16 * 16, '\0'), QByteArray(16 * 4, '\0'));
  const QByteArray blue4 = IconBitmap(32, 32, 4, Palette({kBlue}), QByteArray(32 * 16, '\0'), QByteArray(32 * 4, '\0'));
  const struct {
    const char* name;
    QByteArray file;
    QSize size;
    QRgb colour;
  } cases[] = {
      {"16 x 16, then 256 x 256", Icon({{16, 16, small8}, {0, 0, PngOf(large)}}), {256, 256}, kGreen},
      {"256 x 256, then 16 x 16", Icon({{0, 0, PngOf(large)}, {16, 16, small8}}), {256, 256}, kGreen},
      {"4 bits, then 32 bits", Icon({{32, 32, blue4}, {32, 32, OpaqueBitmap(32, kYellow)}}), {32, 32}, kYellow},
      {"two alike", Icon({{32, 32, OpaqueBitmap(32, kRed)}, {32, 32, OpaqueBitmap(32, kYellow)}}), {32, 32}, kRed},
      {"a cursor", Icon({{16, 16, small8}, {32, 32, OpaqueBitmap(32, kBlue)}}, 2), {32, 32}, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte 2 is the low byte of the directory's type, so the format asked for matches the file
    // that was built.
    const TDecoded decoded = Decode(c.file, c.file[2] == 2 ? TPictureFormat::Cur : TPictureFormat::Ico);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    EXPECT_EQ(decoded.Image.size(), c.size);
    EXPECT_TRUE(AllOf(decoded.Image, c.colour));
  }
}

TEST(DecodeIco, TheMaskOrTheAlphaMakesPixelsTransparent) {
  // 2 x 2, bottom row first; the mask's bit set on the top-left pixel only.
  const QByteArray mask = Bytes({0, 0, 0, 0, 0x80, 0, 0, 0});
  // The same alpha goes into all four pixels: 0 leaves the mask to decide, 128 makes the alpha
  // count.
  auto rows32 = [](int alpha) {
    QByteArray rows;
    for (QRgb c : {kBlue, kBlue, kRed, kGreen}) rows += Bytes({qBlue(c), qGreen(c), qRed(c), alpha});
    return rows;
  };
  // Red at alpha 128 over white: green and blue get 255 - 128 = 127.
  const QRgb halfRed = qRgb(255, 127, 127);
  // The top-left pixel tells the outcomes apart: white when the mask is used, half red when the
  // alpha is used, plain red when there is neither. The entry without a mask has 15 bytes of
  // colours, so the last row's padding is incomplete too, and it must still be shown.
  const struct {
    const char* name;
    QByteArray entry;
    std::vector<QRgb> pixels;
  } cases[] = {
      {"24 bits and the mask",
       IconBitmap(2, 2, 24, {}, Bytes({255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}), mask),
       {kWhite, kGreen, kBlue, kBlue}},
      {"4 bits and the mask", IconBitmap(2, 2, 4, Palette({kRed, kGreen, kBlue}), Bytes({0x22, 0, 0, 0, 0x01, 0, 0, 0}), mask),
       {kWhite, kGreen, kBlue, kBlue}},
      {"32 bits, alpha all zero: the mask", IconBitmap(2, 2, 32, {}, rows32(0), mask), {kWhite, kGreen, kBlue, kBlue}},
      {"32 bits with alpha: the alpha, not the mask", IconBitmap(2, 2, 32, {}, rows32(128), mask),
       {halfRed, qRgb(127, 255, 127), qRgb(127, 127, 255), qRgb(127, 127, 255)}},
      {"the mask's rows missing: opaque", IconBitmap(2, 2, 24, {}, Bytes({255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0}), {}),
       {kRed, kGreen, kBlue, kBlue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPixels(Decode(Icon({{2, 2, c.entry}}), TPictureFormat::Ico), 2, 2, c.pixels);
  }
}

TEST(DecodeIco, APictureLargerThanAnEntryCanBeIsRefusedBeforeItIsDecoded) {
  // A PNG entry whose header says 14000 x 14000, with no more data than a
  // few bytes; and a bitmap entry of 300 x 300. An entry holds at most 256 x 256.
  QByteArray png = PngOf(QImage(1, 1, QImage::Format_RGB32));
  // A PNG's width is at byte 16 and its height at 20, after the 8-byte signature and the first
  // chunk's length and type, both high byte first.
  qToBigEndian<quint32>(14000, png.data() + 16);
  qToBigEndian<quint32>(14000, png.data() + 20);
  // 300 pixels of one bit take 38 bytes, padded to 40. The directory will say 0, meaning 256, so
  // the excess shows only in the bitmap's own header.
  const QByteArray bitmap = IconBitmap(300, 300, 1, Palette({kRed, kBlue}), QByteArray(300 * 40, '\0'), {});
  // In the first case a sound 16 x 16 entry stands beside the oversized one, and the file is
  // refused all the same. The cut colour rows lack a single byte, and the cut directory has 20 of
  // its 22. A directory that is complete but counts no entries is damaged, not short.
  const struct {
    const char* name;
    QByteArray file;
    TPictureFormat format;
    const char* reason;
  } cases[] = {
      {"PNG icon", Icon({{16, 16, OpaqueBitmap(16, kRed)}, {0, 0, png}}), TPictureFormat::Ico, "damaged icon file"},
      {"PNG cursor", Icon({{0, 0, png}}, 2), TPictureFormat::Cur, "damaged cursor file"},
      {"bitmap", Icon({{0, 0, bitmap}}), TPictureFormat::Ico, "damaged icon file"},
      {"the colour rows cut", Icon({{32, 32, OpaqueBitmap(32, kRed).left(40 + 32 * 32 * 4 - 1)}}), TPictureFormat::Ico,
       "file ends early"},
      {"the directory cut", Icon({{32, 32, OpaqueBitmap(32, kRed)}}).left(20), TPictureFormat::Ico, "file ends early"},
      {"no entries", Icon({}), TPictureFormat::Ico, "damaged icon file"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.file, c.format).Error.toStdString(), c.reason) << c.name;
}

}  // namespace
