// GIF and PBM/PGM/PPM files, read by Qt's readers: a screen larger than its
// frame shows, every pixel the frame does not paint is the background or
// white (never what memory held), and a cut file is never shown half unset.
#include <gtest/gtest.h>

#include <QtEndian>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Decoders.h"

using namespace lnv;

namespace {

constexpr QRgb kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
               kWhite = 0xFFFFFFFFu;
constexpr QRgb kColours[4] = {kBlack, kRed, kGreen, kBlue};

TDecoded Decode(const QByteArray& bytes, TPictureFormat format) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), format, {});
}

void Put16(QByteArray& b, int v) {
  char bytes[2];
  qToLittleEndian<quint16>(quint16(v), bytes);
  b.append(bytes, 2);
}

// LZW data that gives each index (0 to 3) as a code of its own: a clear code
// before every second one keeps the codes at three bits.
QByteArray Lzw(const std::vector<int>& indices) {
  std::vector<int> codes;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (k % 2 == 0) codes.push_back(4);
    codes.push_back(indices[k]);
  }
  codes.push_back(5);
  QByteArray out;
  std::uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= std::uint32_t(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) out.append(char(bits & 0xFF));
  }
  if (count > 0) out.append(char(bits));
  return out;
}

struct TFrame {
  int left, top, width, height;
  std::vector<int> indices;  // fewer than the frame's pixels: its data ends early
};

// The frame's index at (x, y) of the frame: a pixel tells where it comes from.
int FrameIndex(int x, int y) { return (x + 2 * y) % 4; }

std::vector<int> Indices(int width, int count) {
  std::vector<int> v;
  for (int k = 0; k < count; ++k) v.push_back(FrameIndex(k % width, k / width));
  return v;
}

// A screen with one frame of four colours (black, red, green, blue); the
// background is the screen's colour `background`, or none when `transparent`
// names it the transparent one; without a global table the frame has its own.
QByteArray Gif(int width, int height, const TFrame& frame, int background, bool transparent = false,
               bool globalTable = true) {
  const QByteArray table("\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF", 12);
  QByteArray gif("GIF89a");
  Put16(gif, width);
  Put16(gif, height);
  gif += char(globalTable ? 0x81 : 0);
  gif += char(background);
  gif += '\0';
  if (globalTable) gif += table;
  if (transparent) gif += QByteArray("\x21\xF9\x04\x01\0\0", 6) + char(background) + '\0';
  gif += ',';
  for (int v : {frame.left, frame.top, frame.width, frame.height}) Put16(gif, v);
  gif += char(globalTable ? 0 : 0x81);
  if (!globalTable) gif += table;
  gif += '\2';
  const QByteArray data = Lzw(frame.indices);
  for (int at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif += char(block.size());
    gif += block;
  }
  return gif + QByteArray("\0;", 2);
}

// Decodes a photograph-sized picture and lets it go, so that the next picture
// may well be given its memory.
void DirtyTheMemory() {
  QByteArray ppm("P6\n1500 1000\n255\n");
  ppm += QByteArray(1500 * 1000 * 3, '\x5A');
  ASSERT_TRUE(Decode(ppm, TPictureFormat::Pnm).ok());
}

TEST(DecodeGif, EveryPixelOfTheScreenIsTheFramesTheBackgroundOrWhite) {
  const TFrame whole{75, 50, 40, 30, Indices(40, 40 * 30)};  // every frame here is 40 pixels wide
  const struct {
    const char* name;
    QByteArray file;
    QRect frame;       // where the frame paints, on the screen
    int painted;       // of the frame's pixels, in its order
    QRgb background;   // around it and where its data does not reach
    int transparent;   // the frame's index shown white, -1 for none
  } cases[] = {
      {"a frame set in a screen", Gif(300, 200, whole, 1), {75, 50, 40, 30}, 1200, kRed, -1},
      {"around it the transparent colour", Gif(300, 200, whole, 1, true), {75, 50, 40, 30}, 1200, kWhite, 1},
      {"a background colour past the table", Gif(300, 200, whole, 200), {75, 50, 40, 30}, 1200, kWhite, -1},
      {"no table for the screen", Gif(300, 200, whole, 1, false, false), {75, 50, 40, 30}, 1200, kWhite, -1},
      {"the frame partly off the screen", Gif(300, 200, {290, 190, 40, 30, Indices(40, 1200)}, 2), {290, 190, 10, 10},
       1200, kGreen, -1},
      {"the frame's data ends early", Gif(300, 200, {75, 50, 40, 30, Indices(40, 100)}, 3), {75, 50, 40, 30}, 100, kBlue,
       -1},
      {"the data of a frame as large as the screen ends early", Gif(40, 30, {0, 0, 40, 30, Indices(40, 100)}, 3),
       {0, 0, 40, 30}, 100, kWhite, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DirtyTheMemory();
    const TDecoded decoded = Decode(c.file, TPictureFormat::Gif);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    const QImage& image = decoded.Image;
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    const QPoint origin = c.frame.topLeft();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int fx = x - origin.x(), fy = y - origin.y();
        const bool inFrame = c.frame.contains(x, y) && fy * whole.width + fx < c.painted;
        const int index = FrameIndex(fx, fy);
        const QRgb want = !inFrame ? c.background : index == c.transparent ? kWhite : kColours[index];
        const QRgb got = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << "," << y << ": #" << QString::number(got, 16).toStdString() << ", want #"
                        << QString::number(want, 16).toStdString();
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(DecodeGif, AScreenMegapixelsLargerThanItsFrameShows) {
  // 5 megapixels of screen around a frame of 10 x 10.
  const TDecoded decoded = Decode(Gif(2500, 2001, {1000, 1000, 10, 10, Indices(10, 100)}, 1), TPictureFormat::Gif);
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  EXPECT_EQ(decoded.Image.size(), QSize(2500, 2001));
  EXPECT_EQ(decoded.Image.pixel(0, 0), kRed);
  EXPECT_EQ(decoded.Image.pixel(2499, 2000), kRed);
  EXPECT_EQ(decoded.Image.pixel(1009, 1009), kColours[FrameIndex(9, 9)]);
}

TEST(DecodeGif, AFrameWhoseDataCannotFillItIsRefusedForWhatItIs) {
  // 2000 x 2000 pixels need at least 245 bytes of LZW data: a code stands for
  // at most 4,096 pixels and takes at least two bits.
  // Two pixels take three codes (a clear code and theirs) of three bits.
  const QByteArray least = Gif(2000, 2000, {0, 0, 2000, 2000, Indices(2000, 434)}, 1);  // 245 bytes
  const QByteArray fewer = Gif(2000, 2000, {0, 0, 2000, 2000, Indices(2000, 432)}, 1);  // 244 bytes
  const int end = int(fewer.size()) - 2;  // the sub-blocks' end and the trailer
  const struct {
    const char* name;
    QByteArray file;
    const char* reason;  // nullptr: shown
  } cases[] = {
      {"as much data as can fill it", least, nullptr},
      {"less, its data complete", fewer, "damaged GIF file"},
      {"less, the file cut in it", fewer.left(end), "file ends early"},
  };
  for (const auto& c : cases) {
    const TDecoded decoded = Decode(c.file, TPictureFormat::Gif);
    EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "") << c.name;
  }
}

TEST(DecodePnm, ACutFileIsNeverShownHalfUnset) {
  const int w = 300, h = 200;
  std::string plainGrey = "P2\n300 200\n255\n", plainBits = "P1\n300 200\n";
  for (int k = 0; k < w * h; ++k) {
    plainGrey += std::to_string(k % 256) + (k % w == w - 1 ? "\n" : " ");
    plainBits += k % 3 ? "1 " : "0 ";
  }
  const QByteArray files[] = {
      QByteArray("P6\n300 200\n255\n") + QByteArray(w * h * 3, '\x40'),
      QByteArray("P5\n300 200\n255\n") + QByteArray(w * h, '\x40'),
      QByteArray("P4\n300 200\n") + QByteArray((w + 7) / 8 * h, '\x55'),
      QByteArray::fromStdString(plainGrey),
      QByteArray::fromStdString(plainBits),
  };
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.left(2).toStdString());
    ASSERT_TRUE(Decode(file, TPictureFormat::Pnm).ok());
    DirtyTheMemory();
    const TDecoded cut = Decode(file.left(file.size() / 2), TPictureFormat::Pnm);
    EXPECT_FALSE(cut.ok());
  }
}

}  // namespace
