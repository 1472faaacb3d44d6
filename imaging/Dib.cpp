// The device-independent bitmap's header, colour table and uncompressed rows.
#include "imaging/Dib.h"

#include <algorithm>
#include <bit>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"

namespace lnv {

// Turns a bitmap's header, held in memory, into a TDib and uses that to convert stored rows to
// 32-bit pixels. ReadDib comes first: it fills in size, depth and palette and, through SetMask, a
// lookup table for each colour field, which DibRow then only reads, row by row. FinishAlpha needs
// a whole image, because whether its alpha counts depends on every pixel. Width and height come
// back as the header claims them, and an unsupported layout still gives Ok with Supported false,
// so the caller judges both before it calls DibRow.
void TDibChannel::SetMask(std::uint32_t mask) {
  Shift = 0;
  Max = 0;
  Scaled.clear();
  if (mask == 0) return;
  Shift = std::countr_zero(mask);
  Max = mask >> Shift;
  // A field wider than 16 bits is read by its top 16.
  if (const int wide = std::bit_width(Max) - 16; wide > 0) {
    Shift += wide;
    Max >>= wide;
  }
  Scaled.resize(std::size_t(Max) + 1);
  // Rounded to nearest: for mask 0x7C00, Shift is 10 and Max 31, so 16 becomes (16 * 255 + 15) /
  // 31 = 132. Max is at most 65535 here, so the product fits 32 bits.
  for (std::uint32_t v = 0; v <= Max; ++v) Scaled[v] = std::uint8_t((v * 255 + Max / 2) / Max);
}

// A core header sets neither TopDown nor Compression, and only paletted depths assign Palette, so
// out must come in fresh. Short means that more bytes are needed, NotThis that the header itself
// does not fit.
TDibRead ReadDib(const std::uint8_t* dib, std::size_t size, std::uint64_t rowsAt, bool icon, TDib& out) {
  if (size < 4) return TDibRead::Short;
  const std::uint32_t header = Le32(dib);
  // The OS/2 2.x header, 16 or 64 bytes, has the Windows fields up to the
  // colour counts and then its own, whose compression codes 3 and 4 mean
  // Huffman-coded and 24-bit run-length rows.
  const bool core = header == 12, os2 = header == 16 || header == 64;
  if (!core && !os2 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
    return TDibRead::NotThis;
  if (size < header) return TDibRead::Short;
  // A field beyond the header's own length reads as 0: a 16-byte header thus gets compression 0
  // and no colour count.
  const auto field = [&](std::size_t at) { return at + 4 <= header ? Le32(dib + at) : 0u; };
  std::uint32_t used = 0;
  if (core) {
    out.Width = Le16(dib + 4);
    out.Height = Le16(dib + 6);
    out.Bits = int(Le16(dib + 10));
  } else {
    out.Width = std::int32_t(Le32(dib + 4));
    // Widened to 64 bits before the sign is dropped, as the lowest 32-bit value has no positive
    // counterpart.
    const std::int64_t height = std::int32_t(Le32(dib + 8));
    out.TopDown = height < 0;  // stored top row first
    out.Height = height < 0 ? -height : height;
    out.Bits = int(Le16(dib + 14));
    out.Compression = field(16);
    used = field(32);
  }
  std::size_t start = header;
  const int bits = out.Bits;
  const std::uint32_t c = out.Compression;
  std::uint32_t masks[4] = {};
  if (bits == 16 || bits == 32) {
    if (c == kBiRgb) {
      masks[0] = bits == 16 ? 0x7C00 : 0xFF0000;
      masks[1] = bits == 16 ? 0x03E0 : 0xFF00;
      masks[2] = bits == 16 ? 0x001F : 0xFF;
    } else if (!os2 && (c == kBiBitFields || c == kBiAlphaBitFields)) {
      // After a header of 40 bytes the masks follow it; the later headers hold them.
      const std::size_t count = c == kBiAlphaBitFields ? 4 : 3;
      const std::uint8_t* at = dib + 40;
      if (header == 40) {
        if (size < header + 4 * count) return TDibRead::Short;
        start += 4 * count;
      } else if (header < 40 + 4 * count) {
        return TDibRead::NotThis;
      }
      for (std::size_t k = 0; k < count; ++k) masks[k] = Le32(at + 4 * k);
    }
    if (header >= 56 && !os2) masks[3] = field(52);
    if (icon && bits == 32 && c == kBiRgb) masks[3] = 0xFF000000;
  }
  out.Red.SetMask(masks[0]);
  out.Green.SetMask(masks[1]);
  out.Blue.SetMask(masks[2]);
  out.Alpha.SetMask(masks[3]);
  // These masks match QRgb's own layout, so DibRow can take each word whole and skip the channel
  // tables.
  out.Plain32 = bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                (masks[3] == 0 || masks[3] == 0xFF000000);

  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  const bool bitFields = !os2 && (c == kBiBitFields || c == kBiAlphaBitFields);
  out.Supported = (paletted && (c == kBiRgb || (c == kBiRle8 && bits == 8) || (c == kBiRle4 && bits == 4))) ||
                  (bits == 24 && c == kBiRgb) || ((bits == 16 || bits == 32) && (c == kBiRgb || bitFields));

  // The colour table: as many colours as the file says it uses, or as the
  // depth allows; a picture's own colours never come from past the rows' start.
  const std::size_t entry = core ? 3 : 4;
  const std::uint64_t colours = paletted ? std::uint64_t(1) << bits : 0;
  // Above 8 bits a table is optional and not read, but its length still counts towards PaletteEnd:
  // 24 bits with 16 colours after a 40-byte header gives 40 + 64 = 104.
  const std::uint64_t entries = paletted && used > 0 && used < colours ? used : paletted ? colours : used;
  out.PaletteStart = start;
  out.PaletteEnd = std::size_t(std::min<std::uint64_t>(start + entries * entry, SIZE_MAX));
  if (paletted) {
    std::uint64_t held = std::min<std::uint64_t>(entries, (size - std::min(size, start)) / entry);
    if (rowsAt > start) held = std::min<std::uint64_t>(held, (rowsAt - start) / entry);
    // Sized for every index the depth can code, whatever the file holds, so DibRow needs no bounds
    // check; colours not held stay black.
    out.Palette.assign(std::size_t(colours), qRgb(0, 0, 0));
    for (std::size_t k = 0; k < held; ++k) {
      const std::uint8_t* p = dib + start + k * entry;
      out.Palette[k] = qRgb(p[2], p[1], p[0]);
    }
  }
  return TDibRead::Ok;
}

// row must hold all the bytes that Width pixels take at this depth, and out must have room for
// Width pixels.
void DibRow(const TDib& dib, const std::uint8_t* row, QRgb* out) {
  const int width = int(dib.Width);
  const QRgb* palette = dib.Palette.data();
  switch (dib.Bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      for (int x = 0; x < width; ++x) out[x] = palette[row[x >> 3] >> (7 - (x & 7)) & 1];
      break;
    case 4:
      for (int x = 0; x < width; ++x) out[x] = palette[x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4];
      break;
    case 8:
      for (int x = 0; x < width; ++x) out[x] = palette[row[x]];
      break;
    case 24:
      for (int x = 0; x < width; ++x, row += 3) out[x] = qRgb(row[2], row[1], row[0]);
      break;
    case 16:
    case 32: {
      const int step = dib.Bits / 8;
      if (dib.Plain32) {
        const QRgb opaque = dib.HasAlpha() ? 0 : 0xFF000000u;
        for (int x = 0; x < width; ++x, row += 4) out[x] = Le32(row) | opaque;
        break;
      }
      for (int x = 0; x < width; ++x, row += step) {
        const std::uint32_t v = step == 2 ? Le16(row) : Le32(row);
        const int a = dib.HasAlpha() ? dib.Alpha.Of(v) : 255;
        // A zero mask leaves its table empty, so such a channel is given as 0 without a lookup.
        const int r = dib.Red.Max ? dib.Red.Of(v) : 0, g = dib.Green.Max ? dib.Green.Of(v) : 0;
        out[x] = qRgba(r, g, dib.Blue.Max ? dib.Blue.Of(v) : 0, a);
      }
      break;
    }
    default: break;
  }
}

// Alpha that is zero throughout is taken as unused and the picture made opaque; laid over white it
// would vanish. The search must end before any pixel changes, since both branches overwrite alpha
// with 255. The image must have 32-bit pixels.
bool FinishAlpha(QImage& image) {
  const int width = image.width(), height = image.height();
  bool any = false;
  for (int y = 0; y < height && !any; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    any = std::any_of(line, line + width, [](QRgb p) { return qAlpha(p) != 0; });
  }
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (any) {
      std::transform(line, line + width, line, OverWhite);
    } else {
      for (int x = 0; x < width; ++x) line[x] |= 0xFF000000u;
    }
  }
  return any;
}

}  // namespace lnv
