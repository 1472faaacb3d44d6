// PNG through libpng: palette, grey, 16-bit, alpha and interlaced files all come
// out as blue, green, red, filler rows that go straight into the RGB32 picture.
#include <png.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/Decoders.h"

namespace lnv {

namespace {

struct PngJob {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  QImage image;
  QString error;
};

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->error = QString::fromLatin1(message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->pos) png_error(png, "file ends early");
  std::memcpy(out, job->data + job->pos, length);
  job->pos += length;
}

// Everything that changes after setjmp lives in *job.
bool RunDecode(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_read_fn(job->png, job, OnRead);
  const TPictureLimits& limits = PictureLimits();
  png_set_user_limits(job->png, png_uint_32(limits.MaxSide), png_uint_32(limits.MaxSide));
  // Text and profile chunks can be inflate bombs of their own.
  png_set_chunk_cache_max(job->png, 1000);
  png_set_chunk_malloc_max(job->png, 8 << 20);
  png_read_info(job->png, job->info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!DimensionsAllowed(width, height)) {
    job->error = QStringLiteral("picture too large");
    return false;
  }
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
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != png_size_t(width) * 4) {
    job->error = QStringLiteral("unsupported pixel layout");
    return false;
  }
  job->image = NewPicture(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (job->image.isNull()) {
    job->error = QStringLiteral("out of memory");
    return false;
  }
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->image.scanLine(int(y));
  png_read_image(job->png, job->rows.data());
  // What follows the picture data (end chunks) is not needed.
  return true;
}

// libpng sizes a chunk's buffer by the length the chunk claims, before it
// reads the chunk; a file of a few bytes can claim two gigabytes. Every chunk up
// to the picture data has to fit in the file.
bool ChunksFitTheFile(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 8;
  while (size - pos >= 8) {
    const std::uint32_t length = std::uint32_t(data[pos]) << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3];
    if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) return true;
    if (length > size - pos - 8 || size - pos - 8 - length < 4) return false;
    pos += 12 + std::size_t(length);
  }
  return false;
}

}  // namespace

TDecoded DecodePng(const std::uint8_t* data, std::size_t size) {
  TDecoded result;
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    result.Error = QStringLiteral("not a PNG file");
    return result;
  }
  if (!ChunksFitTheFile(data, size)) {
    result.Error = QStringLiteral("damaged PNG file");
    return result;
  }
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
