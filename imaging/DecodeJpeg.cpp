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
// coefficient of one component a scan makes 192.
constexpr int kMaxScans = 300;

struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  const char* reason = nullptr;
  bool created = false;
  bool hasScanData = false;  // the file holds entropy-coded data after its first scan header
  int scans = 0;             // the scan headers found before decoding
  bool fileEnded = false;    // libjpeg asked for data past the end of the file
  bool dataEnded = false;    // and has none left for the blocks it decodes
  JDIMENSION endedRow = 0;   // the row of MCUs it was decoding then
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
  if (level >= 0) return;
  // Damaged entropy data is only warned about and decodes to grey. So does a
  // file cut off in its picture data: the rows it holds are shown, the rest
  // grey. A file that ends before any picture data is a failed load.
  auto* job = reinterpret_cast<JpegJob*>(c->client_data);
  const int code = c->err->msg_code;
  if (code == JWRN_JPEG_EOF) {
    if (!job->hasScanData) Fail(c);
    job->fileEnded = true;
  }
  // Past the end of the file the Huffman decoder still holds a few bytes it
  // has read, and says when it runs out of them; the arithmetic decoder reads
  // a byte at a time.
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (job->fileEnded && !job->dataEnded && (code == JWRN_HIT_MARKER || d->arith_code)) {
    job->dataEnded = true;
    job->endedRow = d->input_iMCU_row;
  }
  c->err->num_warnings++;
}

// A scan as its header gives it: the components it codes and its band of
// coefficients.
struct TJpegScan {
  int components = 0;
  std::uint8_t ids[MAX_COMPS_IN_SCAN] = {};
  int ss = 0, se = 0;
};

// How much of a file the decoder is given, where its picture data begins, how
// much there is of it, and its scans.
struct TJpegLayout {
  std::size_t firstScanData = 0;  // just past the first SOS segment; 0 when there is none
  std::size_t usable = 0;         // the bytes up to a marker segment that the file cuts off
  bool whole = false;             // the file ends with its end marker
  int scans = 0;                  // counted up to one past kMaxScans
  std::uint64_t scanBytes = 0;    // entropy-coded bytes, without markers and stuffing
  TJpegScan scan[kMaxScans];
};

bool IsRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

TJpegScan ReadScanHeader(const std::uint8_t* payload, std::size_t length) {
  TJpegScan scan;
  const int n = length > 0 ? payload[0] : 0;
  if (n < 1 || n > MAX_COMPS_IN_SCAN || length < std::size_t(4 + 2 * n)) return scan;  // libjpeg refuses it
  scan.components = n;
  for (int i = 0; i < n; ++i) scan.ids[i] = payload[1 + 2 * i];
  scan.ss = payload[1 + 2 * n];
  scan.se = payload[2 + 2 * n];
  return scan;
}

// Walks the markers and the entropy-coded data between them as libjpeg does.
// A file cut off inside a marker segment (the tables between the scans of a
// progressive file) is read only up to that segment: libjpeg would take the
// markers it makes up at the end of the data for table contents and give up.
TJpegLayout Layout(const std::uint8_t* data, std::size_t size) {
  TJpegLayout layout;
  layout.usable = size;
  layout.whole = size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  std::size_t p = 2;  // past SOI
  bool inScan = false;
  for (;;) {
    // The next marker: 0xFF and a code that is neither fill nor a stuffed
    // zero. Bytes before it are entropy-coded data in a scan, and passed over
    // between segments. In a scan a restart, and any code below the frame
    // markers, is passed over too: libjpeg's decoder skips to the marker after
    // it.
    for (;;) {
      const void* ff = p < size ? std::memchr(data + p, 0xFF, size - p) : nullptr;
      const std::size_t at = ff ? std::size_t(static_cast<const std::uint8_t*>(ff) - data) : size;
      if (inScan) layout.scanBytes += at - p;
      if (at + 1 >= size) return layout;
      const std::uint8_t next = data[at + 1];
      if (next == 0) {
        if (inScan) ++layout.scanBytes;
        p = at + 2;
      } else if (next == 0xFF) {  // fill
        p = at + 1;
      } else if (inScan && (IsRestart(next) || next < 0xC0)) {
        p = at + 2;
      } else {
        p = at;
        break;
      }
    }
    inScan = false;
    const std::uint8_t marker = data[p + 1];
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
    if (marker == 0xDA) {
      if (layout.firstScanData == 0) layout.firstScanData = end;
      if (layout.scans == kMaxScans) {
        ++layout.scans;
        return layout;
      }
      layout.scan[layout.scans++] = ReadScanHeader(data + p + 4, end >= p + 4 ? end - p - 4 : 0);
      inScan = true;
    }
    p = end;
  }
}

// Called at every scan and every row of MCUs: the place to notice a cancel.
// The work was weighed from the scan headers found before decoding; a scan
// that libjpeg finds beyond them is one it reads where the walk of the file
// could not.
void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* job = reinterpret_cast<JpegJob*>(c->client_data);
  if (DecodeCancelled()) Stop(job, "cancelled");
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > job->scans) Stop(job, "damaged JPEG file");
}

std::int64_t AllBlocks(const jpeg_decompress_struct& cinfo) {
  std::int64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    blocks += std::int64_t(c.width_in_blocks) * c.height_in_blocks;
  }
  return blocks;
}

// The least the entropy-coded data of a whole picture can be, in bits. With
// Huffman codes no code is shorter than one bit: in a sequential file every
// block of every component takes a DC code and at least an end-of-block code;
// in a progressive file it takes its DC code in the first DC scan, while an
// AC scan can pass over thousands of empty blocks in one code. Arithmetic
// coding spends a small fraction of a bit on a flat block: no least holds.
std::int64_t LeastScanBits(const jpeg_decompress_struct& cinfo) {
  if (cinfo.arith_code) return 0;
  return AllBlocks(cinfo) * (cinfo.progressive_mode ? 1 : 2);
}

// Whether the scans go over some coefficient more often than a valid file
// can. A progressive file sends each coefficient of each component in one
// first scan, at a point transform Al, then refines it one bit a scan, each
// refinement taking Al one lower; Al is at most 13, so no coefficient is
// touched more than 14 times. Held for each of the 64 coefficients of each
// component, this bounds the work of all the scans together by the most a
// valid file can ask for: 14 times every coefficient of the picture (of every
// block of an interleaved DC scan's whole MCUs, of each component's own
// blocks in any other scan); a sequential file codes each component in one
// scan, well within. libjpeg decodes a repeated scan with only a warning, at
// the cost of a pass over all the blocks of its components: a few kilobytes
// of such scans would keep it busy for a minute.
//
// A scan also costs a visit to every block of its components, however narrow
// its band: 300 valid scans of one coefficient each keep libjpeg busy for 20
// seconds on a picture of 200 megapixels. A visit is weighed as 16
// coefficients, and a component may cost what 14 scans of its DC coefficients
// and 14 of all its others would (a progressive scan holds either): every
// coefficient sent and refined to its last bit needs no more. One coefficient
// a scan (64 scans a component) still fits.
bool MoreWorkThanValid(j_decompress_ptr cinfo, const TJpegLayout& layout) {
  constexpr int kMostTouches = 14;
  constexpr int kVisit = 16;
  constexpr int kMostCost = kMostTouches * (DCTSIZE2 + 2 * kVisit);
  if (!jpeg_has_multiple_scans(cinfo)) return false;  // only the first scan is read
  std::uint8_t touches[MAX_COMPONENTS][DCTSIZE2] = {};
  int cost[MAX_COMPONENTS] = {};
  for (int s = 0; s < std::min(layout.scans, kMaxScans); ++s) {
    const TJpegScan& scan = layout.scan[s];
    // A sequential scan decodes whole blocks, whatever band it names.
    const int first = cinfo->progressive_mode ? scan.ss : 0;
    const int last = cinfo->progressive_mode ? std::min(scan.se, DCTSIZE2 - 1) : DCTSIZE2 - 1;
    for (int i = 0; i < scan.components; ++i) {
      for (int c = 0; c < cinfo->num_components; ++c) {
        if (cinfo->comp_info[c].component_id != scan.ids[i]) continue;
        for (int k = first; k <= last; ++k)
          if (++touches[c][k] > kMostTouches) return true;
        cost[c] += last - first + 1 + kVisit;
        if (cost[c] > kMostCost) return true;
        break;
      }
    }
  }
  return false;
}

// The memory of a file of more than one scan: libjpeg keeps every
// coefficient of the picture, two bytes a sample, each component padded to
// whole MCUs.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  std::int64_t bytes = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    const std::int64_t across = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
    const std::int64_t down = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
    bytes += across * down * DCTSIZE2 * std::int64_t(sizeof(JCOEF));
  }
  return bytes;
}

// Adobe writes CMYK and YCCK inverted; libjpeg gives the stored values back.
void CmykRowToRGB32(const JSAMPLE* in, QRgb* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
    out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

// The colour of the rows libjpeg decodes from empty blocks: samples of 128.
QRgb EmptyBlockColour(bool cmyk, bool inverted) {
  if (!cmyk) return qRgb(128, 128, 128);
  const JSAMPLE samples[4] = {128, 128, 128, 128};
  QRgb colour;
  CmykRowToRGB32(samples, &colour, 1, inverted);
  return colour;
}

// Once a file cut off in its only scan has no data left, the rows of MCUs
// below hold only empty blocks, which decode to one grey: those rows are
// filled, not decoded. The row of MCUs after the one that ran out is still
// decoded: its top pixel rows take their colour partly from the rows above.
bool DataEndedAbove(const JpegJob& job, bool oneScan) {
  if (!oneScan || !job.dataEnded) return false;
  const jpeg_decompress_struct& cinfo = job.cinfo;
  const std::int64_t rows = std::int64_t(cinfo.max_v_samp_factor) * cinfo.min_DCT_scaled_size;
  return cinfo.output_scanline >= (job.endedRow + 2) * rows;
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
  job->progress.progress_monitor = OnProgress;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(layout.usable));
  if (adjust) jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job->cinfo, TRUE);
  if (const char* why = DimensionsRefused(job->cinfo.image_width, job->cinfo.image_height)) Stop(job, why);
  // Refused before jpeg_start_decompress takes the memory of all the
  // coefficients of a progressive picture, and before the picture is made.
  // A cut file shows what it holds, however little.
  if (layout.whole && std::int64_t(layout.scanBytes) * 8 < LeastScanBits(job->cinfo)) Stop(job, "damaged JPEG file");
  if (layout.scans > kMaxScans) Stop(job, "too many scans in JPEG file");
  if (MoreWorkThanValid(&job->cinfo, layout)) Stop(job, "more work than a picture of this size needs");
  const bool oneScan = !jpeg_has_multiple_scans(&job->cinfo);
  if (!oneScan) {
    if (const char* why = WorkRefused(CoefficientBytes(job->cinfo))) Stop(job, why);
  }
  // libjpeg's own memory: the coefficients, and beside them its tables and a
  // few dozen rows of every component.
  const std::int64_t rowBuffers =
      (std::int64_t(16) << 20) + std::int64_t(128) * job->cinfo.image_width * job->cinfo.num_components;
  job->cinfo.mem->max_memory_to_use = long(DecodeWorkBudget() + rowBuffers);
  const bool cmyk = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
  job->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&job->cinfo);
  const JDIMENSION width = job->cinfo.output_width, height = job->cinfo.output_height;
  *image = NewPicture(int(width), int(height));
  if (image->isNull()) Stop(job, "out of memory");
  if (!cmyk) {
    JSAMPROW rows[16];
    while (job->cinfo.output_scanline < height && !DataEndedAbove(*job, oneScan)) {
      const JDIMENSION first = job->cinfo.output_scanline;
      const JDIMENSION n = std::min<JDIMENSION>(16, height - first);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = image->scanLine(int(first + i));
      jpeg_read_scanlines(&job->cinfo, rows, n);
    }
  } else {
    JSAMPARRAY buffer =
        (*job->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->cinfo), JPOOL_IMAGE, width * 4, 1);
    while (job->cinfo.output_scanline < height && !DataEndedAbove(*job, oneScan)) {
      const JDIMENSION y = job->cinfo.output_scanline;
      jpeg_read_scanlines(&job->cinfo, buffer, 1);
      CmykRowToRGB32(buffer[0], reinterpret_cast<QRgb*>(image->scanLine(int(y))), width,
                     job->cinfo.saw_Adobe_marker);
    }
  }
  if (job->cinfo.output_scanline < height) {
    const JDIMENSION top = job->cinfo.output_scanline;
    auto* first = reinterpret_cast<QRgb*>(image->scanLine(int(top)));
    std::fill(first, first + width, EmptyBlockColour(cmyk, job->cinfo.saw_Adobe_marker));
    for (JDIMENSION y = top + 1; y < height; ++y) {
      if (y % 256 == 0 && DecodeCancelled()) Stop(job, "cancelled");
      std::memcpy(image->scanLine(int(y)), first, std::size_t(width) * 4);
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
  job->scans = layout.scans;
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
