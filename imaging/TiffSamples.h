#pragma once
// The pixels of a TIFF file's rows as the picture shows them: samples of 1 to
// 32 bits or floating point, grey, RGB, palette or CMYK, with or without
// alpha, brought to 8 bits a channel and laid over white.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lnv {

enum class TTiffColours { Grey, Rgb, Palette, Cmyk };
enum class TTiffAlpha { None, Straight, Premultiplied };

struct TTiffSamples {
  int Bits = 8;  // unsigned 1, 2, 4, 8, 16 or 32; floating point 16, 32 or 64
  bool Float = false;
  int PerPixel = 1;
  bool Separate = false;  // each sample in a plane of its own
  TTiffColours Colours = TTiffColours::Grey;
  bool MinIsWhite = false;
  int Channels = 1;                     // the colour samples, first in each pixel
  TTiffAlpha Alpha = TTiffAlpha::None;  // the sample after them
  std::vector<QRgb> Palette;            // one colour for each value a sample can take
  int Used() const { return Channels + (Alpha != TTiffAlpha::None); }
};

// Where a run of pixels lies: the samples of one row, all in Rows[0] (one
// pixel after another), or each sample in Rows[sample] of its own plane.
struct TTiffRun {
  const std::uint8_t* Rows[5] = {};
};

// Turns runs of pixels into the picture's, with room for runs of up to
// `width` pixels.
class TTiffRowConverter {
 public:
  TTiffRowConverter(const TTiffSamples& samples, int width);
  void Convert(const TTiffRun& run, int count, QRgb* out);

 private:
  const TTiffSamples& fSamples;
  std::vector<std::uint8_t> fLevels;  // one row of 8-bit levels for each sample used
  std::vector<std::uint16_t> fIndices;
};

// The colours of a palette of 16-bit levels; old writers stored 8-bit ones,
// and a palette with no level above 255 is taken as theirs.
std::vector<QRgb> TiffPalette(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue,
                              std::size_t count);

// 16-bit samples to 8 bits, rounded.
inline std::uint8_t Level16(std::uint32_t v) { return std::uint8_t((v * 255 + 32767) / 65535); }

}  // namespace lnv
