// Windows metafiles, drawn by libwmf with its own rasteriser (the gd device):
// no display and no other toolkit take part. The picture is as large as the
// metafile's header says at 96 dots an inch, on white.
#include "imaging/Decoders.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <vector>

// After Qt's headers: libwmf's type macros (U8, U16, ...) would break them.
#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace lnv {

namespace {

constexpr double kDotsPerInch = 96.0;
constexpr qint64 kDrawingBudgetMs = 5000;

// One libwmf session, ended however the decode ends.
class TWmfSession {
 public:
  TWmfSession() {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&fApi, flags, &options) != wmf_E_None) fApi = nullptr;
  }
  ~TWmfSession() {
    if (fApi) {
      if (fOpen) wmf_mem_close(fApi);
      wmf_api_destroy(fApi);
    }
  }
  TWmfSession(const TWmfSession&) = delete;
  TWmfSession& operator=(const TWmfSession&) = delete;

  wmfAPI* Api() const { return fApi; }
  bool Open(const std::uint8_t* data, std::size_t size) {
    // libwmf only reads the buffer, though its signature does not say so.
    fOpen = wmf_mem_open(fApi, const_cast<unsigned char*>(data), long(size)) == wmf_E_None;
    return fOpen;
  }

 private:
  wmfAPI* fApi = nullptr;
  bool fOpen = false;
};

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The records as the file holds them, walked before libwmf sees any: libwmf
// sizes its record buffer by the header's largest record, so a header that
// claims gigabytes would have it ask for them. A record that runs past the end
// of the file fails the file; a header that states the largest record wrongly
// is mended in a copy. False when the file cannot be a metafile.
bool CheckRecords(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& mended) {
  constexpr std::size_t kPlaceable = 22, kHeader = 18, kMaxRecordAt = 12;
  const std::size_t header = size >= 4 && Le32(data) == 0x9AC6CDD7u ? kPlaceable : 0;
  if (size < header + kHeader) return false;
  if (header) {
    // The frame in the placeable header: a written one is never empty or
    // turned inside out, and libwmf draws such a one very slowly.
    auto s16 = [&](std::size_t at) { return std::int16_t(data[at] | data[at + 1] << 8); };
    if (s16(6) >= s16(10) || s16(8) >= s16(12) || (data[14] | data[15] << 8) == 0) return false;
  }
  std::size_t pos = header + kHeader;
  std::uint32_t largest = 0;
  while (size - pos >= 6) {
    const std::uint32_t words = Le32(data + pos);
    if (words < 3 || words > (size - pos) / 2) return false;
    largest = std::max(largest, words);
    const bool end = data[pos + 4] == 0 && data[pos + 5] == 0;
    pos += std::size_t(words) * 2;
    if (end) break;
  }
  if (Le32(data + header + kMaxRecordAt) != largest) {
    mended.assign(data, data + size);
    for (int i = 0; i < 4; ++i) mended[header + kMaxRecordAt + std::size_t(i)] = std::uint8_t(largest >> (8 * i));
  }
  return true;
}

}  // namespace

TDecoded DecodeWmf(const std::uint8_t* data, std::size_t size) {
  const auto fail = &TDecoded::Failed;
  if (FormatFromContent(data, size) != TPictureFormat::Wmf) return fail("not a WMF file");
  if (size > std::size_t(0x7FFFFFFF)) return fail("file too large");
  std::vector<std::uint8_t> mended;
  if (!CheckRecords(data, size, mended)) return fail("damaged WMF file");
  if (!mended.empty()) data = mended.data();
  TWmfSession session;
  wmfAPI* api = session.Api();
  if (!api) return fail("out of memory");
  if (!session.Open(data, size)) return fail("not a WMF file");

  wmfD_Rect box;
  if (wmf_scan(api, 0, &box) != wmf_E_None) return fail("damaged WMF file");
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None)
    return fail("damaged WMF file");
  if (!DimensionsAllowed(width, height)) return fail(width == 0 || height == 0 ? "bad picture size" : "picture too large");

  // The picture comes back as PNG data: for a picture handed over as it is,
  // libwmf leaves the memory of gd's image to a function it does not export.
  std::vector<std::uint8_t> png;
  wmf_gd_t* device = WMF_GD_GetData(api);
  if (!(device->flags & WMF_GD_SUPPORTS_PNG)) return fail("WMF files cannot be drawn here");
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
  device->sink.context = &png;
  device->sink.function = [](void* context, char* buffer, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    if (length > 0) out->insert(out->end(), buffer, buffer + length);
    return length;
  };
  device->bbox = box;
  device->width = width;
  device->height = height;
  // Some damaged files take libwmf minutes to draw: the drawing gives up when
  // it has not finished within a few seconds, so the show goes on.
  QElapsedTimer clock;
  clock.start();
  wmf_status_function(api, &clock, [](void* context, float) {
    return static_cast<QElapsedTimer*>(context)->elapsed() > kDrawingBudgetMs ? 1 : 0;
  });
  const wmf_error_t played = wmf_play(api, 0, &box);
  if (played == wmf_E_UserExit) return fail("WMF file takes too long to draw");
  if (played != wmf_E_None || png.empty()) return fail("damaged WMF file");
  TDecoded image = DecodePng(png.data(), png.size());
  if (!image.ok() || image.Image.size() != QSize(int(width), int(height))) return fail("damaged WMF file");
  return image;
}

}  // namespace lnv
