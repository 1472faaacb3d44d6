// The size a picture's header claims, for the loader to refuse a picture too
// large from the first bytes of its file.
#include <cstdlib>
#include <cstring>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"

namespace lnv {

namespace {

THeaderSize Need(std::size_t bytes) {
  THeaderSize s;
  s.Needed = bytes;
  return s;
}

THeaderSize Claims(std::int64_t width, std::int64_t height) {
  THeaderSize s;
  s.Width = width;
  s.Height = height;
  return s;
}

// The frame header, after whatever segments come before it (EXIF data, colour
// profiles, tables), which may run past the first kilobytes.
THeaderSize JpegSize(const std::uint8_t* d, std::size_t n) {
  for (std::size_t p = 2;;) {
    if (p + 4 > n) return Need(p + 4);
    if (d[p] != 0xFF) return {};
    const std::uint8_t marker = d[p + 1];
    if (marker == 0xFF) {  // fill byte
      ++p;
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      p += 2;
    } else if (marker == 0xD9 || marker == 0xDA) {  // no frame header before the picture data
      return {};
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (p + 9 > n) return Need(p + 9);
      return Claims(Be16(d + p + 7), Be16(d + p + 5));
    } else {
      p += 2 + Be16(d + p + 2);
    }
  }
}

// A code stream's SIZ segment, right after its start marker.
THeaderSize CodeStreamSize(const std::uint8_t* d, std::size_t n, std::size_t at) {
  if (at + 24 > n) return Need(at + 24);
  if (Be32(d + at) != 0xFF4FFF51u) return {};
  const std::uint8_t* siz = d + at + 8;
  return Claims(std::int64_t(Be32(siz)) - Be32(siz + 8), std::int64_t(Be32(siz + 4)) - Be32(siz + 12));
}

// A JP2 file's boxes up to the one that holds the code stream.
THeaderSize Jp2Size(const std::uint8_t* d, std::size_t n) {
  for (std::size_t p = 0;;) {
    if (p + 8 > n) return Need(p + 8);
    std::uint64_t length = Be32(d + p);
    std::size_t header = 8;
    if (length == 1) {
      if (p + 16 > n) return Need(p + 16);
      length = std::uint64_t(Be32(d + p + 8)) << 32 | Be32(d + p + 12);
      header = 16;
    }
    if (std::memcmp(d + p + 4, "jp2c", 4) == 0) return CodeStreamSize(d, n, p + header);
    if (length < header || length > std::uint64_t(1) << 40) return {};  // the last box, or a damaged one
    p += std::size_t(length);
  }
}

THeaderSize BmpSize(const std::uint8_t* d, std::size_t n) {
  if (n < 26) return Need(26);
  const std::uint32_t header = Le32(d + 14);
  if (header == 12) return Claims(Le16(d + 18), Le16(d + 20));  // the OS/2 core header
  if (header < 40) return {};
  return Claims(std::int32_t(Le32(d + 18)), std::abs(std::int64_t(std::int32_t(Le32(d + 22)))));
}

}  // namespace

// Writers put the first directory anywhere in the file, often after the
// picture data: read from the start, the whole file comes before it.
THeaderSize TiffHeaderSize(const TFileBytes& bytes) {
  const std::uint8_t* head = bytes(0, 8);
  if (!head) return Need(8);
  const bool little = head[0] == 'I';
  const auto u16 = [&](const std::uint8_t* d) { return little ? Le16(d) : Be16(d); };
  const auto u32 = [&](const std::uint8_t* d) { return little ? Le32(d) : Be32(d); };
  if (u16(head + 2) != 42) return {};  // BigTIFF, or no TIFF at all
  const std::uint64_t directory = u32(head + 4);
  if (directory < 8) return {};
  const std::uint8_t* count = bytes(directory, 2);
  if (!count) return Need(std::size_t(directory + 2));
  const std::uint64_t end = directory + 2 + 12 * std::uint64_t(u16(count));
  constexpr unsigned kWidth = 256, kLength = 257, kShort = 3, kLong = 4;
  std::int64_t size[2] = {};
  for (std::uint64_t at = directory + 2; at < end; at += 12) {
    const std::uint8_t* entry = bytes(at, 12);
    if (!entry) return Need(std::size_t(end));
    const unsigned tag = u16(entry), type = u16(entry + 2);
    if ((tag == kWidth || tag == kLength) && u32(entry + 4) == 1 && (type == kShort || type == kLong))
      size[tag - kWidth] = type == kShort ? u16(entry + 8) : u32(entry + 8);
  }
  return Claims(size[0], size[1]);
}

THeaderSize HeaderSize(TPictureFormat format, const std::uint8_t* d, std::size_t n) {
  switch (format) {
    case TPictureFormat::Jpeg: return JpegSize(d, n);
    case TPictureFormat::Png:
      if (n < 24) return Need(24);
      return std::memcmp(d + 12, "IHDR", 4) == 0 ? Claims(Be32(d + 16), Be32(d + 20)) : THeaderSize();
    case TPictureFormat::Jpeg2000:
      return n >= 4 && Be32(d) == 0xFF4FFF51u ? CodeStreamSize(d, n, 0) : Jp2Size(d, n);
    case TPictureFormat::Gif: return n < 10 ? Need(10) : Claims(Le16(d + 6), Le16(d + 8));
    case TPictureFormat::Bmp: return BmpSize(d, n);
    case TPictureFormat::Tiff:
      return TiffHeaderSize([d, n](std::uint64_t at, std::size_t k) { return at + k <= n ? d + at : nullptr; });
    default: return {};
  }
}

}  // namespace lnv
