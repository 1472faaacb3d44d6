#pragma once
// The device-independent bitmap that BMP files and icons hold: its header, its
// colours and its uncompressed rows, read in one place for both.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lnv {

// One channel of a 16- or 32-bit pixel, as its mask gives it.
struct TDibChannel {
  int Shift = 0;
  std::uint32_t Max = 0;              // the field's largest value once shifted down; 0: no such channel
  std::vector<std::uint8_t> Scaled;  // each value of the field on 0 to 255, rounded
  void SetMask(std::uint32_t mask);
  int Of(std::uint32_t pixel) const { return Scaled[(pixel >> Shift) & Max]; }
};

struct TDib {
  std::int64_t Width = 0, Height = 0;  // Height as stored: in an icon, the picture's and its mask's
  bool TopDown = false;
  int Bits = 0;
  std::uint32_t Compression = 0;  // kBiRgb, kBiRle8, ...; an OS/2 header's codes are read as these
  bool Supported = false;         // a depth and compression that the rows are read in
  // For 1 to 8 bits, always 2^Bits colours: those the file lacks are black.
  std::vector<QRgb> Palette;
  TDibChannel Red, Green, Blue, Alpha;  // for 16 and 32 bits
  bool Plain32 = false;                 // 32 bits of blue, green, red and alpha or nothing
  bool HasAlpha() const { return Alpha.Max != 0; }
  std::size_t PaletteStart = 0, PaletteEnd = 0;  // from the start of the header
  std::uint64_t Stride() const { return std::uint64_t(Width * Bits + 31) / 32 * 4; }
  // The bytes the last row needs: a row's padding after the last one is not needed.
  std::uint64_t RowBytes() const { return std::uint64_t(Width * Bits + 7) / 8; }
};

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6;

enum class TDibRead { Ok, NotThis, Unsupported, Short };

// Reads the header at dib (size bytes to the end of what holds it) and the
// colour table after it, which ends where the rows begin when rowsAt (from dib)
// says they begin inside it. In an icon a 32-bit picture's fourth byte is its
// alpha.
TDibRead ReadDib(const std::uint8_t* dib, std::size_t size, std::uint64_t rowsAt, bool icon, TDib& out);

// One stored row into out (dib.Width pixels). A picture with an alpha channel
// gets it in the top byte of each pixel; FinishAlpha then lays it over white.
void DibRow(const TDib& dib, const std::uint8_t* row, QRgb* out);

// For a picture whose rows came with alpha: true when some pixel has any, and
// then every pixel is laid over white. A picture whose alpha is zero all over
// is shown opaque, as other readers show it: its writer left a byte unused,
// and meant no invisible picture; false is given then.
bool FinishAlpha(QImage& image);

}  // namespace lnv
