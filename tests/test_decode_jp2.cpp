// JPEG 2000 pictures as OpenJPEG's own encoder writes them: many tiles shown
// whole, a picture over the budget read at a lower resolution or refused for
// it, samples of more than 8 bits rounded, and a fourth component taken as
// alpha or as the black of CMYK.
#include <gtest/gtest.h>

#include <openjpeg.h>

#include <QByteArray>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <vector>

#include "imaging/Decoders.h"

using namespace lnv;

namespace {

struct TOut {
  QByteArray bytes;
  qint64 pos = 0;
  void Reach(qint64 end) {
    if (end > bytes.size()) bytes.resize(end, '\0');
  }
};

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* out = static_cast<TOut*>(user);
  out->Reach(out->pos + qint64(count));
  std::memcpy(out->bytes.data() + out->pos, buffer, count);
  out->pos += qint64(count);
  return count;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto* out = static_cast<TOut*>(user);
  out->pos += count;
  out->Reach(out->pos);
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T at, void* user) {
  auto* out = static_cast<TOut*>(user);
  out->pos = at;
  out->Reach(at);
  return OPJ_TRUE;
}

// A picture coded losslessly by OpenJPEG: the decoder must give back exactly
// what went in.
struct TPicture {
  int width = 16, height = 16, components = 3, precision = 8;
  bool sgnd = false;
  int tile = 0;         // the side of square tiles; 0: one tile
  int resolutions = 1;  // wavelet levels and one
  bool jp2 = false;
  OPJ_COLOR_SPACE space = OPJ_CLRSPC_SRGB;
  bool alphaMarked = false;  // the last component marked as alpha (a JP2 file then defines its channels)
  std::function<int(int c, int x, int y)> sample;

  QByteArray Encode() const {
    std::vector<opj_image_cmptparm_t> parts(static_cast<std::size_t>(components));
    for (opj_image_cmptparm_t& p : parts) {
      std::memset(&p, 0, sizeof p);
      p.dx = p.dy = 1;
      p.w = OPJ_UINT32(width);
      p.h = OPJ_UINT32(height);
      p.prec = OPJ_UINT32(precision);
      p.sgnd = sgnd;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parts.data(), space);
    EXPECT_TRUE(image);
    if (!image) return {};
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int c = 0; c < components; ++c)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->comps[c].data[y * width + x] = sample(c, x, y);
    if (alphaMarked) image->comps[components - 1].alpha = 1;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = resolutions;
    parameters.tcp_mct = components >= 3 ? 1 : 0;
    if (tile) {
      parameters.tile_size_on = OPJ_TRUE;
      parameters.cp_tdx = parameters.cp_tdy = tile;
    }
    TOut out;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, Write);
    opj_stream_set_skip_function(stream, Skip);
    opj_stream_set_seek_function(stream, Seek);
    const bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    EXPECT_TRUE(ok) << "OpenJPEG could not write the picture";
    return ok ? out.bytes : QByteArray();
  }
};

TDecoded Decode(const QByteArray& bytes) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                       TPictureFormat::Jpeg2000, {});
}

// The body of the first box of this type inside the file's header box.
char* HeaderBox(QByteArray& jp2, const char* type) {
  const qsizetype at = jp2.indexOf(type);
  return at < 0 ? nullptr : jp2.data() + at + 4;
}

class LimitsGuard {
 public:
  ~LimitsGuard() { PictureLimits() = fSaved; }

 private:
  TPictureLimits fSaved = PictureLimits();
};

TEST(DecodeJp2, SixteenThousandTilesShowWhole) {
  // 16,384 tiles of 8 x 8; the standard allows 65,535.
  TPicture p;
  p.width = p.height = 1024;
  p.tile = 8;
  p.sample = [](int c, int x, int y) { return (x * (c + 1) + y * (3 - c)) & 255; };
  const TDecoded decoded = Decode(p.Encode());
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  ASSERT_EQ(decoded.Image.size(), QSize(1024, 1024));
  int wrong = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x)
      wrong += decoded.Image.pixel(x, y) != qRgb(p.sample(0, x, y), p.sample(1, x, y), p.sample(2, x, y));
  EXPECT_EQ(wrong, 0);
}

// Four quadrants of one colour each, in a picture of 512 x 512.
int Quadrant(int c, int x, int y) {
  static const int colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 250}};
  return colours[(y >= 256) * 2 + (x >= 256)][c];
}

TEST(DecodeJp2, OverTheBudgetTheLargestResolutionThatFitsIsRead) {
  const LimitsGuard guard;
  TPicture withLevels;
  withLevels.width = withLevels.height = 512;
  withLevels.resolutions = 6;
  withLevels.sample = Quadrant;
  const QByteArray bytes = withLevels.Encode();
  // Within the budget, the whole picture.
  TDecoded decoded = Decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  EXPECT_EQ(decoded.Image.size(), QSize(512, 512));

  // A budget of 1.28 MB, where the picture's samples alone take 3 MB and at
  // half the size 0.75 MB: half the size, each quadrant its colour.
  PictureLimits().MaxPixels = 320'000;
  ASSERT_EQ(ProcessWorkBudget(), 1'280'000);
  decoded = Decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  ASSERT_EQ(decoded.Image.size(), QSize(256, 256));
  for (const int x : {8, 120, 136, 248})
    for (const int y : {8, 120, 136, 248}) {
      EXPECT_EQ(decoded.Image.pixel(x, y), qRgb(Quadrant(0, 2 * x, 2 * y), Quadrant(1, 2 * x, 2 * y),
                                                Quadrant(2, 2 * x, 2 * y)))
          << x << "," << y;
    }

  // Without a wavelet level there is no lower resolution to read.
  TPicture flat = withLevels;
  flat.resolutions = 1;
  decoded = Decode(flat.Encode());
  EXPECT_EQ(decoded.Error.toStdString(), "too large to show here");
  EXPECT_FALSE(decoded.OverBudget);
}

TEST(DecodeJp2, ADecodeAheadGivesThePictureTheShowWouldReadOrNone) {
  // Over a thread's budget alone, the picture is not read smaller there: it
  // is left to the show, which reads it whole.
  TPicture p;
  p.width = p.height = 512;
  p.resolutions = 6;
  p.sample = Quadrant;
  const QByteArray bytes = p.Encode();
  TDecoded decoded;
  {
    const TThreadPixelBudget budget(512 * 512);
    decoded = Decode(bytes);
  }
  EXPECT_EQ(decoded.Error.toStdString(), "too large to show here");
  EXPECT_TRUE(decoded.OverBudget);
  EXPECT_EQ(Decode(bytes).Image.size(), QSize(512, 512));
}

// A code stream of 512 x 512 in two tiles, all its packets empty: the main
// header gives 5 wavelet levels, the second tile's own header 1.
QByteArray FewerLevelsInATile() {
  auto segment = [](int marker, const QByteArray& body) {
    QByteArray out(4, '\0');
    qToBigEndian<quint16>(quint16(marker), out.data());
    qToBigEndian<quint16>(quint16(body.size() + 2), out.data() + 2);
    return out + body;
  };
  auto be = [](quint32 v, int bytes) {
    QByteArray out(bytes, '\0');
    for (int k = 0; k < bytes; ++k) out[k] = char(v >> (8 * (bytes - 1 - k)));
    return out;
  };
  auto cod = [&](int levels) { return segment(0xFF52, QByteArray("\0\0\0\x01\0", 5) + char(levels) + QByteArray("\x04\x04\0\x01", 4)); };
  auto qcd = [&](int levels) { return segment(0xFF5C, "\x40" + QByteArray(3 * levels + 1, char(8 << 3))); };
  QByteArray siz = be(0, 2) + be(512, 4) + be(512, 4) + be(0, 4) + be(0, 4) + be(256, 4) + be(512, 4) + be(0, 4) +
                   be(0, 4) + be(3, 2);
  for (int c = 0; c < 3; ++c) siz += QByteArray("\x07\x01\x01", 3);
  QByteArray out = QByteArray("\xFF\x4F", 2) + segment(0xFF51, siz) + cod(5) + qcd(5);
  for (int t = 0; t < 2; ++t) {
    const int levels = t == 0 ? 5 : 1;
    const QByteArray part = (t == 0 ? QByteArray() : cod(levels) + qcd(levels)) + QByteArray("\xFF\x93", 2) +
                            QByteArray(3 * (levels + 1), '\0');
    out += segment(0xFF90, be(quint32(t), 2) + be(quint32(12 + part.size()), 4) + QByteArray("\0\x01", 2)) + part;
  }
  return out + QByteArray("\xFF\xD9", 2);
}

TEST(DecodeJp2, ATileWithoutTheLevelsToDropIsTooLargeNotDamaged) {
  const LimitsGuard guard;
  const QByteArray bytes = FewerLevelsInATile();
  EXPECT_EQ(Decode(bytes).Image.size(), QSize(512, 512));
  // The budget needs two levels dropped; the second tile has one.
  PictureLimits().MaxPixels = 512 * 512;
  EXPECT_EQ(Decode(bytes).Error.toStdString(), "too large to show here");
}

TEST(DecodeJp2, TilesBeyondTheBudgetAreRefused) {
  const LimitsGuard guard;
  TPicture p;
  p.width = p.height = 256;
  p.tile = 8;
  p.sample = [](int, int x, int) { return x; };
  const QByteArray bytes = p.Encode();
  ASSERT_TRUE(Decode(bytes).ok());
  // 1,024 tiles take more than 4 MB of OpenJPEG's structures.
  PictureLimits().MaxPixels = 1 << 20;
  EXPECT_EQ(Decode(bytes).Error.toStdString(), "too large to show here");
}

TEST(DecodeJp2, SamplesOfMoreThanEightBitsAreRounded) {
  const struct {
    int precision;
    bool sgnd;
    std::vector<int> samples, shown;
  } cases[] = {
      // Truncated, 129 would show as 0 and 65,280 as 255.
      {16, false, {0, 129, 32896, 65280, 65535}, {0, 1, 128, 254, 255}},
      {16, true, {-32768, -32768 + 129, 32767}, {0, 1, 255}},
      {12, false, {9, 2055, 4095}, {1, 128, 255}},
      {4, false, {0, 7, 15}, {0, 119, 255}},  // fewer bits are stretched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.precision);
    TPicture p;
    p.width = int(c.samples.size());
    p.height = 4;
    p.components = 1;
    p.space = OPJ_CLRSPC_GRAY;
    p.precision = c.precision;
    p.sgnd = c.sgnd;
    p.sample = [&](int, int x, int) { return c.samples[std::size_t(x)]; };
    const TDecoded decoded = Decode(p.Encode());
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    for (std::size_t x = 0; x < c.samples.size(); ++x)
      EXPECT_EQ(decoded.Image.pixel(int(x), 2), qRgb(c.shown[x], c.shown[x], c.shown[x])) << c.samples[x];
  }
}

TEST(DecodeJp2, AFourthComponentIsAlphaUnlessTheColourIsCmyk) {
  // Four pixels of four components each.
  const int samples[4][4] = {{200, 100, 50, 255}, {200, 100, 50, 0}, {0, 0, 0, 128}, {128, 0, 0, 0}};
  const QRgb overWhite[4] = {qRgb(200, 100, 50), qRgb(255, 255, 255), qRgb(127, 127, 127), qRgb(255, 255, 255)};
  const QRgb asCmyk[4] = {qRgb(0, 0, 0), qRgb(55, 155, 205), qRgb(127, 127, 127), qRgb(127, 255, 255)};
  const QRgb asItIs[4] = {qRgb(200, 100, 50), qRgb(200, 100, 50), qRgb(0, 0, 0), qRgb(128, 0, 0)};
  enum class Box { None, Cmyk, UnspecifiedFourth };
  const struct {
    const char* what;
    bool jp2, alphaMarked;
    Box patch;
    const QRgb* shown;
  } cases[] = {
      {"a code stream", false, false, Box::None, overWhite},
      {"a JP2 file without a channel definition", true, false, Box::None, overWhite},
      {"a JP2 file that marks the alpha", true, true, Box::None, overWhite},
      {"a JP2 file in CMYK", true, false, Box::Cmyk, asCmyk},
      {"a JP2 file whose fourth channel is no alpha", true, true, Box::UnspecifiedFourth, asItIs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPicture p;
    p.width = 4;
    p.height = 1;
    p.components = 4;
    p.jp2 = c.jp2;
    p.alphaMarked = c.alphaMarked;
    p.sample = [&](int component, int x, int) { return samples[x][component]; };
    QByteArray bytes = p.Encode();
    if (c.patch == Box::Cmyk) {
      char* colour = HeaderBox(bytes, "colr");
      ASSERT_TRUE(colour);
      colour[0] = 1;                          // an enumerated colour space,
      qToBigEndian<quint32>(12, colour + 3);  // CMYK
    } else if (c.patch == Box::UnspecifiedFourth) {
      char* channels = HeaderBox(bytes, "cdef");
      ASSERT_TRUE(channels);
      ASSERT_EQ(qFromBigEndian<quint16>(channels), 4);
      qToBigEndian<quint16>(0xFFFF, channels + 2 + 3 * 6 + 2);  // the fourth: of no type said
    }
    const TDecoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(decoded.Image.pixel(x, 0), c.shown[x]) << x;
  }
  // Grey and its alpha alike.
  TPicture grey;
  grey.width = 2;
  grey.height = 1;
  grey.components = 2;
  grey.space = OPJ_CLRSPC_GRAY;
  grey.sample = [](int component, int x, int) { return component == 0 ? 0 : x * 255; };
  const TDecoded decoded = Decode(grey.Encode());
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  EXPECT_EQ(decoded.Image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(decoded.Image.pixel(1, 0), qRgb(0, 0, 0));
}

}  // namespace
