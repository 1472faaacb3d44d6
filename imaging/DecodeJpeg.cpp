// JPEG through libjpeg-turbo (API 62), straight into the RGB32 rows.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/Decoders.h"

namespace lnv {

namespace {

// A progressive file with thousands of tiny scans decodes for minutes; no
// picture that a camera or an editor writes needs more than a few dozen.
constexpr int kMaxScans = 500;

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool created = false;
  bool hasScanData = false;  // the file holds entropy-coded data after its first scan header
};

[[noreturn]] void Fail(j_common_ptr c) {
  auto* job = reinterpret_cast<JpegJob*>(c->client_data);
  (*c->err->format_message)(c, job->message);
  std::longjmp(job->jump, 1);
}

void OnError(j_common_ptr c) { Fail(c); }

void OnMessage(j_common_ptr c, int level) {
  // Damaged entropy data is only warned about and decodes to grey. So does a
  // file cut off in its picture data: the rows it holds are shown, the rest
  // grey. A file that ends before any picture data is a failed load.
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF && !reinterpret_cast<JpegJob*>(c->client_data)->hasScanData)
    Fail(c);
  if (level < 0) c->err->num_warnings++;
}

// How much of a file the decoder is given, and where its picture data begins.
struct TJpegLayout {
  std::size_t firstScanData = 0;  // just past the first SOS segment; 0 when there is none
  std::size_t usable = 0;         // the bytes up to a marker segment that the file cuts off
};

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Walks the markers. A file that ends in EOI is whole, and only its headers are
// walked. One cut off inside a marker segment (the tables between the scans of a
// progressive file) is read only up to that segment: libjpeg would take the
// markers it makes up at the end of the data for table contents and give up.
TJpegLayout Layout(const std::uint8_t* data, std::size_t size) {
  TJpegLayout layout{0, size};
  const bool whole = size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  std::size_t p = 2;  // past SOI
  bool inScan = false;
  for (;;) {
    if (inScan) {
      // Entropy-coded data runs to the next marker that is neither a stuffed
      // 0xFF nor a restart.
      for (;; ++p) {
        const void* ff = p < size ? std::memchr(data + p, 0xFF, size - p) : nullptr;
        if (!ff) return layout;
        p = std::size_t(static_cast<const std::uint8_t*>(ff) - data);
        if (p + 1 >= size) return layout;
        if (data[p + 1] != 0 && !IsRestart(data[p + 1])) break;
      }
      inScan = false;
    }
    if (p + 2 > size || data[p] != 0xFF) return layout;  // cut here, or not a marker: left to libjpeg
    const std::uint8_t marker = data[p + 1];
    if (marker == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (marker == 0xD9) return layout;
    if (marker == 0x01 || marker == 0xD8 || IsRestart(marker)) {
      p += 2;
      continue;
    }
    const std::size_t end = p + 4 <= size ? p + 2 + (std::size_t(data[p + 2]) << 8 | data[p + 3]) : size + 1;
    if (end > size) {
      layout.usable = p;
      return layout;
    }
    p = end;
    if (marker == 0xDA) {
      if (layout.firstScanData == 0) layout.firstScanData = end;
      if (whole) return layout;
      inScan = true;
    }
  }
}

void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxScans) {
    auto* job = reinterpret_cast<JpegJob*>(c->client_data);
    std::snprintf(job->message, sizeof job->message, "too many scans");
    std::longjmp(job->jump, 1);
  }
}

// Adobe writes CMYK and YCCK inverted; libjpeg gives the stored values back.
void CmykRowToRGB32(const JSAMPLE* in, QRgb* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
    out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

// Everything that changes after setjmp lives in *job, so a longjmp back leaves
// no automatic variable of this function in doubt.
bool RunDecode(JpegJob* job, const std::uint8_t* data, std::size_t size, bool adjust, QImage* image, int* orientation,
               QString* error) {
  if (setjmp(job->jump)) {
    *error = QString::fromLatin1(job->message);
    *image = QImage();
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.client_data = job;
  job->progress.progress_monitor = OnProgress;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  if (adjust) jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job->cinfo, TRUE);
  if (!DimensionsAllowed(job->cinfo.image_width, job->cinfo.image_height)) {
    *error = QStringLiteral("picture too large");
    return false;
  }
  const bool cmyk = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
  job->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&job->cinfo);
  const JDIMENSION width = job->cinfo.output_width, height = job->cinfo.output_height;
  *image = NewPicture(int(width), int(height));
  if (image->isNull()) {
    *error = QStringLiteral("out of memory");
    return false;
  }
  if (!cmyk) {
    JSAMPROW rows[16];
    while (job->cinfo.output_scanline < height) {
      const JDIMENSION first = job->cinfo.output_scanline;
      const JDIMENSION n = std::min<JDIMENSION>(16, height - first);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = image->scanLine(int(first + i));
      jpeg_read_scanlines(&job->cinfo, rows, n);
    }
  } else {
    JSAMPARRAY buffer =
        (*job->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->cinfo), JPOOL_IMAGE, width * 4, 1);
    while (job->cinfo.output_scanline < height) {
      const JDIMENSION y = job->cinfo.output_scanline;
      jpeg_read_scanlines(&job->cinfo, buffer, 1);
      CmykRowToRGB32(buffer[0], reinterpret_cast<QRgb*>(image->scanLine(int(y))), width,
                     job->cinfo.saw_Adobe_marker);
    }
  }
  if (adjust) {
    for (jpeg_saved_marker_ptr m = job->cinfo.marker_list; m; m = m->next) {
      if (m->marker != JPEG_APP0 + 1) continue;
      if (int o = ExifOrientation(m->data, m->data_length)) {
        *orientation = o;
        break;
      }
    }
  }
  // The rest of the file (normally just the end marker) is not needed.
  return true;
}

std::uint32_t Read(const std::uint8_t* p, int bytes, bool bigEndian) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
  return v;
}

}  // namespace

int ExifOrientation(const std::uint8_t* app1, std::size_t size) {
  // "Exif\0\0", then a TIFF header and IFD0 with tag 0x0112 (orientation, SHORT).
  if (size < 14 || std::memcmp(app1, "Exif\0\0", 6) != 0) return 0;
  const std::uint8_t* tiff = app1 + 6;
  const std::size_t n = size - 6;
  bool big;
  if (tiff[0] == 'I' && tiff[1] == 'I') big = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M') big = true;
  else return 0;
  if (Read(tiff + 2, 2, big) != 42) return 0;
  const std::uint32_t ifd = Read(tiff + 4, 4, big);
  if (ifd > n || n - ifd < 2) return 0;
  const std::uint32_t count = Read(tiff + ifd, 2, big);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = std::uint64_t(ifd) + 2 + std::uint64_t(i) * 12;
    if (at + 12 > n) return 0;
    const std::uint8_t* e = tiff + at;
    if (Read(e, 2, big) != 0x0112) continue;
    if (Read(e + 2, 2, big) != 3 || Read(e + 4, 4, big) < 1) return 0;
    const std::uint32_t value = Read(e + 8, 2, big);
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

TDecoded DecodeJpeg(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options) {
  TDecoded result;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
    result.Error = QStringLiteral("not a JPEG file");
    return result;
  }
  std::unique_ptr<JpegJob> job(new (std::nothrow) JpegJob());
  if (!job) {
    result.Error = QStringLiteral("out of memory");
    return result;
  }
  const TJpegLayout layout = Layout(data, size);
  job->hasScanData = layout.firstScanData != 0 && layout.firstScanData < layout.usable;
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = OnError;
  job->err.emit_message = OnMessage;
  job->cinfo.client_data = job.get();
  int orientation = 0;
  QImage image;
  const bool ok =
      RunDecode(job.get(), data, layout.usable, options.AdjustOrientation, &image, &orientation, &result.Error);
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (!ok) return result;
  if (orientation > 1) image = ApplyExifOrientation(image, orientation);
  if (image.isNull()) result.Error = QStringLiteral("out of memory");
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
