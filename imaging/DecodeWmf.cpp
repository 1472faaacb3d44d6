// Windows metafiles, drawn by libwmf with its own rasteriser (the gd device):
// no display and no other toolkit take part. The picture is as large as the
// metafile's header says at 96 dots an inch, on white.
#include "imaging/Decoders.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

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

// The reasons a drawing fails, as the child names them to the parent: by index.
constexpr const char* kReasons[] = {"damaged WMF file", "not a WMF file", "out of memory", "empty picture",
                                    "picture too large", "WMF files cannot be drawn here"};

std::uint8_t ReasonIndex(const char* why) {
  for (std::size_t i = 0; i < std::size(kReasons); ++i)
    if (std::strcmp(kReasons[i], why) == 0) return std::uint8_t(i);
  return 0;
}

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

// libwmf's drawing of the metafile as PNG data, or the reason it failed. The
// PNG form also spares us gd's picture, whose memory libwmf leaves to a
// function it does not export.
bool DrawPng(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options, std::vector<std::uint8_t>& png,
             const char*& why) {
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

#ifdef Q_OS_UNIX
// How often the wait for the child looks for a cancel.
constexpr int kCancelPollMs = 10;

// A child copies every descriptor open at its fork. A drawing's writing end is
// closed here before another thread may fork, or that thread's child, which may
// draw for seconds, would keep the pipe open and this drawing waiting for its end.
std::mutex gForkMutex;

// The child's part: the drawing, written to the pipe.
[[noreturn]] void DrawInChild(pid_t parent, int out, const std::uint8_t* data, std::size_t size,
                              const TDecodeOptions& options) {
#ifdef Q_OS_LINUX
  // A drawing can go on for minutes: it ends with the program, however that
  // ends. The signal comes when the forking thread ends, and that thread waits
  // for the child; a parent gone before the signal was set is seen here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
#else
  (void)parent;
#endif
  std::vector<std::uint8_t> png;
  const char* reason = nullptr;
  const bool ok = DrawPng(data, size, options, png, reason);
  const std::uint8_t code = ok ? 0xFF : ReasonIndex(reason);
  bool written = ::write(out, &code, 1) == 1;
  for (std::size_t done = 0; written && done < png.size();) {
    const ssize_t n = ::write(out, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += std::size_t(n);
  }
  ::_exit(ok && written ? 0 : 1);
}

// libwmf draws in a child process: some damaged files crash it (a font many
// times wider than high), and some keep it drawing for minutes. Either ends the
// child, not the show; so does a cancel. The child hands back a byte that
// names the reason it failed (0xFF: none), then the PNG data, through a pipe.
bool DrawPngApart(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options,
                  std::vector<std::uint8_t>& png, const char*& why) {
  why = kReasons[0];
  if (DecodeCancelled()) return (why = "cancelled"), false;
  int pipeFds[2];
  pid_t child = -1;
  {
    const std::lock_guard lock(gForkMutex);
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return (why = "cannot draw WMF files now"), false;
    const pid_t parent = ::getpid();
    child = ::fork();
    if (child < 0) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return (why = "cannot draw WMF files now"), false;
    }
    if (child == 0) {
      ::close(pipeFds[0]);
      DrawInChild(parent, pipeFds[1], data, size, options);
    }
    ::close(pipeFds[1]);
  }
  QElapsedTimer clock;
  clock.start();
  std::vector<std::uint8_t> got;
  const char* stopped = nullptr;  // why the child was ended
  std::uint8_t buffer[65536];
  for (;;) {
    const qint64 left = kDrawingBudgetMs - clock.elapsed();
    if (DecodeCancelled()) stopped = "cancelled";
    else if (left <= 0) stopped = "WMF file takes too long to draw";
    if (stopped) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<qint64>(left, kCancelPollMs)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    const ssize_t n = ready < 0 ? -1 : ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;  // the child has closed its end
    if (n < 0 || got.size() + std::size_t(n) > std::size_t(PictureLimits().MaxFileSize)) {
      stopped = kReasons[0];
      break;
    }
    got.insert(got.end(), buffer, buffer + n);
  }
  ::close(pipeFds[0]);
  if (stopped) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) return (why = stopped), false;
  if (!got.empty() && got[0] < std::size(kReasons)) return (why = kReasons[got[0]]), false;
  // A crash or a cut answer: the file is taken for damaged.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.size() < 2 || got[0] != 0xFF) return false;
  png.assign(got.begin() + 1, got.end());
  return true;
}
#endif

}  // namespace

TDecoded DecodeWmf(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options) {
  const auto fail = &TDecoded::Failed;
  if (FormatFromContent(data, size) != TPictureFormat::Wmf) return fail("not a WMF file");
  if (size > std::size_t(0x7FFFFFFF)) return fail("file too large");
  std::vector<std::uint8_t> mended;
  if (!CheckRecords(data, size, mended)) return fail("damaged WMF file");
  if (!mended.empty()) data = mended.data();
  std::vector<std::uint8_t> png;
#ifdef Q_OS_UNIX
  const char* why = nullptr;
  if (!DrawPngApart(data, size, options, png, why)) return fail(why);
#else
  const char* why = nullptr;
  if (!DrawPng(data, size, options, png, why)) return fail(why);
#endif
  TDecoded image = DecodePng(png.data(), png.size());
  if (!image.ok()) return fail(image.Error == QLatin1String("cancelled") ? "cancelled" : "damaged WMF file");
  return image;
}

}  // namespace lnv
