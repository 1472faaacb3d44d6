// Windows metafiles, drawn by libwmf with its own rasteriser (the gd device):
// no display and no other toolkit take part. The picture is as large as the
// metafile's header says at 96 dots an inch, on white.
#include "imaging/WmfDrawing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "imaging/Decoders.h"

// After Qt's headers: libwmf's type macros (U8, U16, ...) would break them.
#include <libwmf/api.h>
#include <libwmf/gd.h>

namespace lnv {

namespace {

constexpr double kDotsPerInch = 96.0;

// One libwmf session, ended however the drawing ends.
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

// The size a metafile is drawn at: its own at 96 dots an inch, scaled down to
// fit within the bounds asked for, its proportions kept.
void FitWithin(unsigned int& width, unsigned int& height, const TDecodeOptions& options) {
  double scale = 1.0;
  if (options.MaxDrawWidth > 0 && width > unsigned(options.MaxDrawWidth))
    scale = std::min(scale, double(options.MaxDrawWidth) / width);
  if (options.MaxDrawHeight > 0 && height > unsigned(options.MaxDrawHeight))
    scale = std::min(scale, double(options.MaxDrawHeight) / height);
  if (scale >= 1.0) return;
  width = std::max(1u, unsigned(std::floor(width * scale + 0.5)));
  height = std::max(1u, unsigned(std::floor(height * scale + 0.5)));
  if (options.MaxDrawWidth > 0) width = std::min(width, unsigned(options.MaxDrawWidth));
  if (options.MaxDrawHeight > 0) height = std::min(height, unsigned(options.MaxDrawHeight));
}

}  // namespace

std::uint8_t WmfReasonIndex(const char* why) {
  for (std::size_t i = 0; i < std::size(kWmfReasons); ++i)
    if (std::strcmp(kWmfReasons[i], why) == 0) return std::uint8_t(i);
  return 0;
}

#ifndef _WIN32
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}
#endif

// The PNG form also spares us gd's picture, whose memory libwmf leaves to a
// function it does not export.
bool DrawWmfPng(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options,
                std::vector<std::uint8_t>& png, const char*& why) {
  why = "damaged WMF file";
  TWmfSession session;
  wmfAPI* api = session.Api();
  if (!api) return (why = "out of memory"), false;
  if (!session.Open(data, size)) return (why = "not a WMF file"), false;
  wmfD_Rect box;
  if (wmf_scan(api, 0, &box) != wmf_E_None) return false;
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None) return false;
  FitWithin(width, height, options);
  if (const char* refused = DimensionsRefused(width, height)) return (why = refused), false;
  wmf_gd_t* device = WMF_GD_GetData(api);
  if (!(device->flags & WMF_GD_SUPPORTS_PNG)) return (why = "WMF files cannot be drawn here"), false;
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
  device->sink.context = &png;
  device->sink.function = [](void* context, char* buffer, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    if (length > 0) out->insert(out->end(), buffer, buffer + length);
    return length;
  };
  // gd draws the frame scaled to the picture's size.
  device->bbox = box;
  device->width = width;
  device->height = height;
  return wmf_play(api, 0, &box) == wmf_E_None && !png.empty();
}

}  // namespace lnv
