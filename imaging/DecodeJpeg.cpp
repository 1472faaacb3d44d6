// JPEG through libjpeg-turbo (API 62), straight into the RGB32 rows.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/Decoders.h"

namespace lnv {

namespace {

// More scans than any writer's scan script has: a dozen is usual, one
// coefficient of one component a scan makes 192. Each scan walks all of its
// components' blocks, so a few kilobytes of scans can keep the decoder busy
// for many seconds.
constexpr int kMaxScans = 300;
// The work a file may ask for, as passes over all of its blocks (a pass over a
// 200-megapixel picture takes about 50 ms): scans of one component count by
// that component's share. The usual scripts take 5 to 10 passes, one
// coefficient a scan 64.
constexpr int kMaxPasses = 100;

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  const char* reason = nullptr;
  bool created = false;
  bool hasScanData = false;  // the file holds entropy-coded data after its first scan header
  int lastScan = 0;          // the scan whose work is counted
  std::int64_t work = 0, workBudget = 0;  // blocks, over all scans
};

const char* ReasonFor(int code) {
  switch (code) {
    case JERR_NO_SOI: return "not a JPEG file";
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
    case JWRN_JPEG_EOF: return "file ends early";
    case JERR_OUT_OF_MEMORY: return "out of memory";
    case JERR_NO_BACKING_STORE:  // more than the memory limit
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return "picture too large";
    case JERR_EMPTY_IMAGE: return "empty picture";
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CCIR601_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_SOF_UNSUPPORTED: return "unsupported JPEG file";
    default: return "damaged JPEG file";
  }
}

[[noreturn]] void Stop(JpegJob* job, const char* reason) {
  job->reason = reason;
  std::longjmp(job->jump, 1);
}

[[noreturn]] void Fail(j_common_ptr c) {
  Stop(reinterpret_cast<JpegJob*>(c->client_data), ReasonFor(c->err->msg_code));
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

// How much of a file the decoder is given, where its picture data begins, and
// how much there is of it.
struct TJpegLayout {
  std::size_t firstScanData = 0;  // just past the first SOS segment; 0 when there is none
  std::size_t usable = 0;         // the bytes up to a marker segment that the file cuts off
  bool whole = false;             // the file ends with its end marker
  int scans = 0;                  // counted up to one past kMaxScans
  std::uint64_t scanBytes = 0;    // entropy-coded bytes, without markers and stuffing
};

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Walks the markers and the entropy-coded data between them. A file cut off
// inside a marker segment (the tables between the scans of a progressive file)
// is read only up to that segment: libjpeg would take the markers it makes up
// at the end of the data for table contents and give up.
TJpegLayout Layout(const std::uint8_t* data, std::size_t size) {
  TJpegLayout layout;
  layout.usable = size;
  layout.whole = size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  std::size_t p = 2;  // past SOI
  bool inScan = false;
  for (;;) {
    if (inScan) {
      // Entropy-coded data runs to the next marker that is neither a stuffed
      // 0xFF nor a restart.
      for (;;) {
        const void* ff = p < size ? std::memchr(data + p, 0xFF, size - p) : nullptr;
        const std::size_t at = ff ? std::size_t(static_cast<const std::uint8_t*>(ff) - data) : size;
        layout.scanBytes += at - p;
        if (at + 1 >= size) return layout;
        const std::uint8_t next = data[at + 1];
        if (next == 0) {
          ++layout.scanBytes;
          p = at + 2;
        } else if (IsRestart(next)) {
          p = at + 2;
        } else if (next == 0xFF) {  // fill before a marker
          p = at + 1;
        } else {
          p = at;
          break;
        }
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
      // A whole file is given whole: libjpeg finds the damage itself.
      if (!layout.whole || layout.firstScanData == 0) layout.usable = p;
      return layout;
    }
    p = end;
    if (marker == 0xDA) {
      if (layout.firstScanData == 0) layout.firstScanData = end;
      if (++layout.scans > kMaxScans) return layout;
      inScan = true;
    }
  }
}

std::int64_t Blocks(const jpeg_component_info& c) { return std::int64_t(c.width_in_blocks) * c.height_in_blocks; }

std::int64_t AllBlocks(const jpeg_decompress_struct& cinfo) {
  std::int64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) blocks += Blocks(cinfo.comp_info[i]);
  return blocks;
}

// Called at every scan and every row of MCUs: the place to notice a cancel and
// to count each scan's work as it begins.
void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  auto* job = reinterpret_cast<JpegJob*>(c->client_data);
  if (DecodeCancelled()) Stop(job, "cancelled");
  if (d->input_scan_number == job->lastScan) return;
  job->lastScan = d->input_scan_number;
  for (int i = 0; i < d->comps_in_scan; ++i) job->work += Blocks(*d->cur_comp_info[i]);
  if (d->input_scan_number > kMaxScans || job->work > job->workBudget) Stop(job, "too many scans in JPEG file");
}

// The least the entropy-coded data of a whole picture can be, in bits. With
// Huffman codes no code is shorter than one bit: in a sequential file every
// block of every component takes a DC code and at least an end-of-block code;
// in a progressive file it takes its DC code in the first DC scan, while an
// AC scan can pass over thousands of empty blocks in one code. Arithmetic
// coding spends a small fraction of a bit on a flat block, and its decoder
// reads zeros past the end of the data, so a few bytes decode as a whole
// picture of one grey; a bit for every eight blocks is less than any
// photograph needs.
std::int64_t LeastScanBits(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return AllBlocks(cinfo) / 8;
  return AllBlocks(cinfo) * (cinfo.progressive_mode ? 1 : 2);
}

// libjpeg's own memory, enough for a progressive picture as large as the
// limits allow: the coefficients of four components, two bytes each a pixel,
// every component padded to whole MCUs (at most 32 pixels a side), and room
// for the tables and row buffers.
long MemoryLimit() {
  const std::int64_t padded = MaxPixelsAllowed() + 64 * std::int64_t(PictureLimits().MaxSide) + 32 * 32;
  return long(std::min<std::int64_t>(padded * 4 * 2 + (16 << 20), std::numeric_limits<long>::max()));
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
bool RunDecode(JpegJob* job, const std::uint8_t* data, const TJpegLayout& layout, bool adjust, QImage* image,
               int* orientation) {
  if (setjmp(job->jump)) {
    *image = QImage();
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.client_data = job;
  job->cinfo.mem->max_memory_to_use = MemoryLimit();
  job->progress.progress_monitor = OnProgress;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(layout.usable));
  if (adjust) jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job->cinfo, TRUE);
  if (const char* why = DimensionsRefused(job->cinfo.image_width, job->cinfo.image_height)) Stop(job, why);
  // Refused before jpeg_start_decompress takes the memory of all the
  // coefficients of a progressive picture, and before the picture is made.
  if (std::int64_t(layout.scanBytes) * 8 < LeastScanBits(job->cinfo))
    Stop(job, layout.whole ? "damaged JPEG file" : "file ends early");
  if (layout.scans > kMaxScans) Stop(job, "too many scans in JPEG file");
  job->workBudget = kMaxPasses * AllBlocks(job->cinfo);
  const bool cmyk = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
  job->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&job->cinfo);
  const JDIMENSION width = job->cinfo.output_width, height = job->cinfo.output_height;
  *image = NewPicture(int(width), int(height));
  if (image->isNull()) Stop(job, "out of memory");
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
  const auto fail = &TDecoded::Failed;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return fail("not a JPEG file");
  std::unique_ptr<JpegJob> job(new (std::nothrow) JpegJob());
  if (!job) return fail("out of memory");
  const TJpegLayout layout = Layout(data, size);
  job->hasScanData = layout.firstScanData != 0 && layout.firstScanData < layout.usable;
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = OnError;
  job->err.emit_message = OnMessage;
  job->cinfo.client_data = job.get();
  int orientation = 0;
  QImage image;
  const bool ok = RunDecode(job.get(), data, layout, options.AdjustOrientation, &image, &orientation);
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (!ok) return fail(job->reason ? job->reason : "damaged JPEG file");
  if (orientation > 1) {
    if (DecodeCancelled()) return fail("cancelled");
    image = ApplyExifOrientation(image, orientation);
    if (image.isNull()) return fail("out of memory");
  }
  TDecoded result;
  result.Image = std::move(image);
  return result;
}

}  // namespace lnv
