// BMP, DIB and RLE files, read here: Qt's reader shifts 16-bit channels where
// they must be scaled, leaves the pixels that run-length rows skip unset, and
// wants padding after the last row that nothing reads.
#include <algorithm>
#include <cstring>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"
#include "imaging/Dib.h"

namespace lnv {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;

// Run-length rows paint where their codes say; the pixels they pass over
// (after an end of line, a jump, the end of the picture, or the end of the
// file) are left as they were on the screen, that is transparent, and so
// white once laid over white. Runs past a row's end are cut off there.
class TRunPainter {
 public:
  TRunPainter(QImage& image, bool topDown) : fImage(image), fTopDown(topDown), fWidth(image.width()), fHeight(image.height()) {}

  bool Done() const { return fY >= fHeight || fCancelled; }
  bool Cancelled() const { return fCancelled; }
  // Paints n pixels, each colour(k) for the k-th of them, from where the last
  // run ended.
  template <typename Colour>
  void Paint(std::int64_t n, Colour colour) {
    if (Done()) return;
    const std::int64_t room = std::min<std::int64_t>(n, fWidth - fX);
    QRgb* line = Line(fY);
    for (std::int64_t k = 0; k < room; ++k) line[fX + k] = colour(k);
    fX += int(room);
  }
  // Moves on to (x, y) of the file's order, leaving what lies between blank.
  void SkipTo(std::int64_t x, std::int64_t y) {
    x = std::min<std::int64_t>(x, fWidth);
    for (; fY < y && fY < fHeight; ++fY, fX = 0) {
      if ((fCancelled = DecodeCancelled())) return;
      std::fill(Line(fY) + fX, Line(fY) + fWidth, kWhite);
    }
    if (Done()) return;
    if (x > fX) std::fill(Line(fY) + fX, Line(fY) + x, kWhite);
    fX = std::max<int>(fX, int(x));
  }
  void EndOfLine() { SkipTo(0, fY + 1); }
  void Jump(int dx, int dy) { SkipTo(std::int64_t(fX) + dx, std::int64_t(fY) + dy); }
  void End() { SkipTo(0, fHeight); }

 private:
  QRgb* Line(int y) { return reinterpret_cast<QRgb*>(fImage.scanLine(fTopDown ? y : fHeight - 1 - y)); }

  QImage& fImage;
  const bool fTopDown;
  const int fWidth, fHeight;
  int fX = 0, fY = 0;
  bool fCancelled = false;
};

// RLE8 and RLE4 rows from data[pos] to the end of the data. False when cancelled.
bool DecodeRuns(const TDib& dib, const std::uint8_t* data, std::size_t size, std::size_t pos, QImage& image) {
  const bool four = dib.Compression == kBiRle4;
  const QRgb* palette = dib.Palette.data();
  TRunPainter painter(image, dib.TopDown);
  for (std::uint32_t codes = 0; !painter.Done() && size - pos >= 2; ++codes) {
    if ((codes & 0xFFFF) == 0 && DecodeCancelled()) return false;
    const int count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {  // a run: one index, or in RLE4 two taken in turn
      const QRgb a = palette[four ? value >> 4 : value], b = palette[four ? value & 15 : value];
      painter.Paint(count, [&](std::int64_t k) { return k & 1 ? b : a; });
    } else if (value == 0) {
      painter.EndOfLine();
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (size - pos < 2) break;
      painter.Jump(data[pos], data[pos + 1]);
      pos += 2;
    } else {  // value indices as they are, padded to a whole number of 16-bit words
      const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
      const std::size_t held = std::min(bytes, size - pos);
      const std::int64_t pixels = four ? std::min<std::int64_t>(value, std::int64_t(held) * 2) : std::int64_t(held);
      const std::uint8_t* at = data + pos;
      painter.Paint(pixels, [&](std::int64_t k) {
        return palette[four ? (k & 1 ? at[k >> 1] & 15 : at[k >> 1] >> 4) : at[k]];
      });
      if (held < bytes) break;
      pos += bytes + (bytes & 1);
      pos = std::min(pos, size);
    }
  }
  painter.End();
  return !painter.Cancelled();
}

}  // namespace

TDecoded DecodeBmp(const std::uint8_t* data, std::size_t size) {
  const auto fail = &TDecoded::Failed;
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return fail("not a BMP file");
  const std::uint64_t offset = Le32(data + 10);
  TDib dib;
  const TDibRead read = ReadDib(data + 14, size - 14, offset > 14 ? offset - 14 : 0, false, dib);
  if (read == TDibRead::NotThis) return fail("damaged BMP file");
  if (read == TDibRead::Short) return fail("file ends early");
  if (dib.Width < 0) return fail("damaged BMP file");
  if (const char* why = DimensionsRefused(dib.Width, dib.Height)) return fail(why);
  if (!dib.Supported) return fail("damaged BMP file");
  // Rows said to start inside the headers start after the colour table.
  const std::uint64_t rows = offset >= 14 + dib.PaletteStart ? offset : 14 + std::uint64_t(dib.PaletteEnd);
  const std::uint64_t held = rows < size ? size - rows : 0;
  const bool runs = dib.Compression == kBiRle8 || dib.Compression == kBiRle4;
  // Uncompressed rows are as long as they are stored; the last one needs only
  // its pixels, not the padding after them.
  if (!runs && held < dib.Stride() * std::uint64_t(dib.Height - 1) + dib.RowBytes()) return fail("file ends early");

  QImage image = NewPicture(int(dib.Width), int(dib.Height));
  if (image.isNull()) return fail("out of memory");
  if (runs) {
    if (!DecodeRuns(dib, data, size, std::size_t(std::min<std::uint64_t>(rows, size)), image)) return fail("cancelled");
  } else {
    const int height = int(dib.Height);
    for (int y = 0; y < height; ++y) {
      if (DecodeCancelled()) return fail("cancelled");
      DibRow(dib, data + rows + dib.Stride() * std::uint64_t(y),
             reinterpret_cast<QRgb*>(image.scanLine(dib.TopDown ? y : height - 1 - y)));
    }
    if (dib.HasAlpha()) FinishAlpha(image);
  }
  TDecoded result;
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
