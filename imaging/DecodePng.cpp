// PNG through libpng: palette, grey, 16-bit, alpha and interlaced files all come
// out as blue, green, red, filler rows that go straight into the RGB32 picture.
#include <png.h>

#include <cstring>
#include <memory>
#include <new>

#include "imaging/ByteOrder.h"
#include "imaging/Decoders.h"

namespace lnv {

namespace {

struct PngJob {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  QImage image;
  QString error;
};

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  // Our own reasons stand; libpng's are for programmers.
  if (job->error.isEmpty())
    job->error = std::strstr(message, "memory") ? QStringLiteral("out of memory") : QStringLiteral("damaged PNG file");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->pos) {
    job->error = QStringLiteral("file ends early");
    png_error(png, "file ends early");
  }
  std::memcpy(out, job->data + job->pos, length);
  job->pos += length;
}

// Everything that changes after setjmp lives in *job.
bool RunDecode(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_read_fn(job->png, job, OnRead);
  const TPictureLimits& limits = PictureLimits();
  png_set_user_limits(job->png, png_uint_32(limits.MaxSide), png_uint_32(limits.MaxSide));
  // Text and profile chunks can be inflate bombs of their own, each within
  // the limit of one chunk, and a file may hold hundreds of them. Only the
  // picture is shown: every ancillary chunk but the transparency is skipped
  // without being inflated.
  png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(job->png, 1000);
  png_set_chunk_malloc_max(job->png, 8 << 20);
  png_read_info(job->png, job->info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
  if (png_get_valid(job->png, job->info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(job->png);
    alpha = true;
  }
  if (depth == 16) png_set_scale_16(job->png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(job->png);
  png_set_bgr(job->png);
  if (!alpha) png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != png_size_t(width) * 4) {
    job->error = QStringLiteral("unsupported PNG file");
    return false;
  }
  job->image = NewPicture(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (job->image.isNull()) {
    job->error = QStringLiteral("out of memory");
    return false;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (DecodeCancelled()) {
        job->error = QStringLiteral("cancelled");
        return false;
      }
      png_read_row(job->png, job->image.scanLine(int(y)), nullptr);
    }
  }
  // What follows the picture data (end chunks) is not needed.
  return true;
}

// libpng sizes a chunk's buffer by the length the chunk claims, before it
// reads the chunk; a file of a few bytes can claim two gigabytes. Every chunk
// up to the picture data has to fit in the file. Deflate codes at most 1032
// bytes in one (a match of 258 bytes in two bits), so picture data shorter
// than the picture's bytes over 1032 cannot fill it. The reason to refuse the
// file (its dimensions too), or null.
const char* CheckChunks(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kMostBytesPerByte = 1032;
  if (size < 8 + 8 + 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return "damaged PNG file";
  const std::uint64_t width = Be32(data + 16), height = Be32(data + 20);
  if (const char* why = DimensionsRefused(std::int64_t(width), std::int64_t(height))) return why;
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  const int depth = data[24], type = data[25];
  const std::uint64_t bits = type <= 6 ? std::uint64_t(kChannels[type] * depth) : 0;
  std::size_t pos = 8;
  std::uint64_t pictureData = 0;
  while (size - pos >= 8) {
    const std::uint32_t length = Be32(data + pos);
    const bool idat = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
    if (idat) pictureData += std::min<std::uint64_t>(length, size - pos - 8);
    else if (pictureData > 0) break;  // the picture data ends with its last IDAT chunk
    if (length > size - pos - 8 || size - pos - 8 - length < 4) {
      if (pictureData > 0) break;  // cut in the picture data: libpng shows where
      return "damaged PNG file";
    }
    pos += 12 + std::size_t(length);
  }
  if (pictureData == 0) return "damaged PNG file";
  if (pictureData * kMostBytesPerByte < width * bits / 8 * height) return "file ends early";
  return nullptr;
}

}  // namespace

TDecoded DecodePng(const std::uint8_t* data, std::size_t size) {
  TDecoded result;
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    result.Error = QStringLiteral("not a PNG file");
    return result;
  }
  if (const char* why = CheckChunks(data, size)) return TDecoded::Failed(why);
  std::unique_ptr<PngJob> job(new (std::nothrow) PngJob());
  if (!job) {
    result.Error = QStringLiteral("out of memory");
    return result;
  }
  job->data = data;
  job->size = size;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.get(), OnError, OnWarning);
  if (job->png) job->info = png_create_info_struct(job->png);
  if (!job->png || !job->info) {
    png_destroy_read_struct(job->png ? &job->png : nullptr, nullptr, nullptr);
    result.Error = QStringLiteral("out of memory");
    return result;
  }
  const bool ok = RunDecode(job.get());
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  if (!ok) {
    result.Error = job->error.isEmpty() ? QStringLiteral("damaged PNG file") : job->error;
    return result;
  }
  result.Image = job->image.format() == QImage::Format_RGB32 ? std::move(job->image) : FlattenToRGB32(job->image);
  if (result.Image.isNull()) result.Error = QStringLiteral("out of memory");
  return result;
}

}  // namespace lnv
