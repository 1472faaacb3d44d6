/*
 * Converts rows of TIFF samples to 8-bit RGB pixels. Convert first brings the samples in use to
 * 8-bit levels, one block for each sample in fLevels, then joins the blocks into colours by the
 * colour model, and last lays the result over white where there is alpha. Palette indices skip the
 * scaling and pick from the colour table, which TiffPalette can build.
 */
#include "imaging/TiffSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/Decoders.h"

namespace lnv {

namespace {

// Copies the bytes out because a sample need not be aligned for T. The value is taken in the
// machine's own byte order.
template <class T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Floating-point samples run from 0 to 1, as other readers show them; what
// lies beyond is clamped, and a NaN is black.
inline std::uint8_t FloatLevel(double v) { return v >= 1 ? 255 : v > 0 ? std::uint8_t(v * 255 + 0.5) : 0; }

// Widens a 16-bit float with 5 exponent bits, biased by 15, and 10 fraction bits. The 25 is that
// bias plus 10, as the fraction is counted as a whole number: 0x3C00 has exponent 15, and 1024 *
// 2^-10 gives 1.
float HalfFloat(std::uint16_t h) {
  const int exponent = (h >> 10) & 31, fraction = h & 1023;
  float v;
  if (exponent == 0) v = std::ldexp(float(fraction), -24);
  else if (exponent == 31) v = fraction ? NAN : INFINITY;
  else v = std::ldexp(float(fraction | 1024), exponent - 25);
  return h & 0x8000 ? -v : v;
}

// Samples first, first + stride, ... of a row, count of them, as 8-bit levels.
void Levels(const std::uint8_t* row, std::size_t first, std::size_t stride, int count, int bits, bool isFloat,
            std::uint8_t* out) {
  const auto at = [&](int x) { return first + std::size_t(x) * stride; };
  if (isFloat) {
    if (bits == 16)
      for (int x = 0; x < count; ++x) out[x] = FloatLevel(HalfFloat(Load<std::uint16_t>(row + 2 * at(x))));
    else if (bits == 32)
      for (int x = 0; x < count; ++x) out[x] = FloatLevel(Load<float>(row + 4 * at(x)));
    else
      for (int x = 0; x < count; ++x) out[x] = FloatLevel(Load<double>(row + 8 * at(x)));
    return;
  }
  switch (bits) {
    case 8:
      for (int x = 0; x < count; ++x) out[x] = row[at(x)];
      break;
    case 16:
      for (int x = 0; x < count; ++x) out[x] = Level16(Load<std::uint16_t>(row + 2 * at(x)));
      break;
    case 32:
      for (int x = 0; x < count; ++x) {
        const std::uint64_t v = Load<std::uint32_t>(row + 4 * at(x));
        // Adding half the divisor rounds to the nearest level, in 64 bits because v * 255 can
        // overflow 32: 0x80000000 becomes 128.
        out[x] = std::uint8_t((v * 255 + 0x7FFFFFFF) / 0xFFFFFFFF);
      }
      break;
    default: {  // 1, 2 or 4 bits, the first in the high bits of a byte
      // The mask divides 255 exactly at these depths, so the top value reaches 255. With 4 bits,
      // sample 3 starts at bit 12, which is byte 1 with a shift of 0, and a value of 10 becomes
      // 170.
      const unsigned mask = (1u << bits) - 1, scale = 255 / mask;
      for (int x = 0; x < count; ++x) {
        const std::size_t bit = at(x) * std::size_t(bits);
        out[x] = std::uint8_t(((row[bit >> 3] >> (8 - bits - (bit & 7))) & mask) * scale);
      }
    }
  }
}

// The same samples as values (of up to 16 bits), for a palette.
void Values(const std::uint8_t* row, std::size_t first, std::size_t stride, int count, int bits, std::uint16_t* out) {
  for (int x = 0; x < count; ++x) {
    const std::size_t i = first + std::size_t(x) * stride;
    if (bits == 16) {
      out[x] = Load<std::uint16_t>(row + 2 * i);
    } else {
      const std::size_t bit = i * std::size_t(bits);
      out[x] = std::uint16_t((row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1));
    }
  }
}

// The light that one ink and black leave together, rounded: 128 of each leaves 127 * 127 / 255, or
// 63.
inline std::uint8_t Ink(int c, int k) { return std::uint8_t(((255 - c) * (255 - k) + 127) / 255); }

}  // namespace

// Only a reference to samples is kept, so it must outlive the converter.
TTiffRowConverter::TTiffRowConverter(const TTiffSamples& samples, int width)
    : fSamples(samples), fLevels(std::size_t(samples.Used()) * std::size_t(width)) {
  if (samples.Colours == TTiffColours::Palette) fIndices.resize(std::size_t(width));
}

void TTiffRowConverter::Convert(const TTiffRun& run, int count, QRgb* out) {
  const TTiffSamples& s = fSamples;
  // A plane holds one sample a pixel; an interleaved row steps over all PerPixel samples, unused
  // extra ones included.
  const std::size_t stride = s.Separate ? 1 : std::size_t(s.PerPixel);
  const auto source = [&](int sample) { return s.Separate ? run.Rows[sample] : run.Rows[0]; };
  const auto first = [&](int sample) { return s.Separate ? std::size_t(0) : std::size_t(sample); };
  std::uint8_t* level[5];
  for (int c = 0; c < s.Used(); ++c) {
    // Blocks lie count apart, not width apart, so they fit only while count is no more than the
    // constructor's width.
    level[c] = fLevels.data() + std::size_t(c) * std::size_t(count);
    // Sample 0 of a palette picture is an index, read unscaled by Values below; only its alpha
    // needs a level.
    if (s.Colours != TTiffColours::Palette || c > 0)
      Levels(source(c), first(c), stride, count, s.Bits, s.Float, level[c]);
  }
  switch (s.Colours) {
    case TTiffColours::Grey: {
      const std::uint8_t flip = s.MinIsWhite ? 255 : 0;
      for (int x = 0; x < count; ++x) {
        const int g = level[0][x] ^ flip;
        out[x] = qRgb(g, g, g);
      }
      break;
    }
    case TTiffColours::Rgb:
      for (int x = 0; x < count; ++x) out[x] = qRgb(level[0][x], level[1][x], level[2][x]);
      break;
    case TTiffColours::Cmyk:
      for (int x = 0; x < count; ++x) {
        const int k = level[3][x];
        out[x] = qRgb(Ink(level[0][x], k), Ink(level[1][x], k), Ink(level[2][x], k));
      }
      break;
    case TTiffColours::Palette:
      Values(source(0), first(0), stride, count, s.Bits, fIndices.data());
      for (int x = 0; x < count; ++x) out[x] = s.Palette[fIndices[std::size_t(x)]];
      break;
  }
  const std::uint8_t* alpha = s.Alpha == TTiffAlpha::None ? nullptr : level[s.Channels];
  if (s.Alpha == TTiffAlpha::Straight) {
    // qRgb set the top byte to 255, so it is cleared before the sample's alpha goes in.
    for (int x = 0; x < count; ++x) out[x] = OverWhite((out[x] & 0xFFFFFF) | QRgb(alpha[x]) << 24);
  } else if (s.Alpha == TTiffAlpha::Premultiplied) {
    // The colour is already weighed by its alpha: white shows through the rest.
    for (int x = 0; x < count; ++x) {
      // A colour of 100 at alpha 128 becomes 227. The cap is for a colour greater than its alpha,
      // where the sum would pass 255.
      const int clear = 255 - alpha[x];
      const QRgb p = out[x];
      out[x] = qRgb(std::min(255, qRed(p) + clear), std::min(255, qGreen(p) + clear), std::min(255, qBlue(p) + clear));
    }
  }
}

std::vector<QRgb> TiffPalette(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue,
                              std::size_t count) {
  bool wide = false;
  for (std::size_t i = 0; i < count && !wide; ++i) wide = red[i] > 255 || green[i] > 255 || blue[i] > 255;
  // Scaling 8-bit entries as if they were 16-bit would leave the palette almost black:
  // Level16(200) is 1.
  const auto level = [wide](std::uint16_t v) { return wide ? Level16(v) : std::uint8_t(v); };
  std::vector<QRgb> colours(count);
  for (std::size_t i = 0; i < count; ++i) colours[i] = qRgb(level(red[i]), level(green[i]), level(blue[i]));
  return colours;
}

}  // namespace lnv
