// Windows metafiles: the records are checked here, and libwmf draws them in
// lanternova-wmf, a program of its own started for each drawing (in this
// process on Windows).
#include "imaging/Decoders.h"

#include "imaging/ByteOrder.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "imaging/WmfDrawing.h"

namespace lnv {

namespace {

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

#ifdef Q_OS_LINUX
constexpr qint64 kDrawingBudgetMs = 5000;
// How often the wait for the drawing looks for a cancel.
constexpr int kCancelPollMs = 10;
constexpr const char* kNotHere = "WMF files cannot be drawn here";
constexpr const char* kNotNow = "cannot draw WMF files now";

// lanternova-wmf: beside the running program, or in the folder above it, where
// the build puts it for the tests, tools and benchmarks in its sub-folders.
// Empty when neither holds it.
const std::string& HelperPath() {
  static const std::string path = [] {
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return std::string();
    for (const std::filesystem::path& folder : {self.parent_path(), self.parent_path().parent_path()}) {
      const std::string candidate = (folder / "lanternova-wmf").string();
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
  }();
  return path;
}

// The metafile as the helper's standard input: a copy in memory, sealed, so
// that it reads what was checked here and not the file as it may be now.
int SealedCopy(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("metafile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (!WriteAll(fd, data, size) ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
      ::lseek(fd, 0, SEEK_SET) != 0)
    return ::close(fd), -1;
  return fd;
}

// Starts the helper with `input` as its standard input and `output` as its
// standard output; standard error goes nowhere, and every other descriptor of
// ours is closed on exec. posix_spawn runs no code of ours in the child: a
// fork of this many-threaded process could leave the child waiting for good
// on a lock another thread held at the fork (the sanitizers' allocator's, for
// one). -1 when it cannot be started.
pid_t StartHelper(int input, int output, const TDecodeOptions& options) {
  // The helper refuses what this thread would: its picture limits come along.
  const std::string numbers[] = {std::to_string(::getpid()), std::to_string(options.MaxDrawWidth),
                                 std::to_string(options.MaxDrawHeight), std::to_string(PictureLimits().MaxSide),
                                 std::to_string(MaxPixelsAllowed())};
  char* argv[std::size(numbers) + 2];
  argv[0] = const_cast<char*>("lanternova-wmf");
  for (std::size_t i = 0; i < std::size(numbers); ++i) argv[i + 1] = const_cast<char*>(numbers[i].c_str());
  argv[std::size(numbers) + 1] = nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) return posix_spawn_file_actions_destroy(&actions), -1;
  // The signals this worker thread blocks are no business of the helper's.
  sigset_t none;
  sigemptyset(&none);
  const bool ready = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
                     posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
                     posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                     posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                     posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK) == 0;
  pid_t child = -1;
  if (!ready || posix_spawn(&child, HelperPath().c_str(), &actions, &attributes, argv, environ) != 0) child = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// libwmf draws in lanternova-wmf: some damaged files crash it (a font many
// times wider than high), and some keep it drawing for minutes. Either ends the
// helper, not the show; so does a cancel. The helper hands back a byte that
// names the reason it failed (kWmfDrawn: none), then the PNG data.
bool DrawPngApart(const std::uint8_t* data, std::size_t size, const TDecodeOptions& options,
                  std::vector<std::uint8_t>& png, const char*& why) {
  why = kWmfReasons[0];
  if (DecodeCancelled()) return (why = "cancelled"), false;
  if (HelperPath().empty()) return (why = kNotHere), false;
  const int input = SealedCopy(data, size);
  if (input < 0) return (why = kNotNow), false;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return ::close(input), (why = kNotNow), false;
  const pid_t child = StartHelper(input, pipeFds[1], options);
  ::close(input);
  ::close(pipeFds[1]);
  if (child < 0) return ::close(pipeFds[0]), (why = kNotHere), false;
  QElapsedTimer clock;
  clock.start();
  std::vector<std::uint8_t> got;
  const char* stopped = nullptr;  // why the helper was ended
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
    if (n == 0) break;  // the helper has closed its end
    if (n < 0 || got.size() + std::size_t(n) > std::size_t(PictureLimits().MaxFileSize)) {
      stopped = kWmfReasons[0];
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
  if (!got.empty() && got[0] < std::size(kWmfReasons)) return (why = kWmfReasons[got[0]]), false;
  // A crash or a cut answer: the file is taken for damaged.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.size() < 2 || got[0] != kWmfDrawn) return false;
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
  const char* why = nullptr;
#ifdef Q_OS_LINUX
  if (!DrawPngApart(data, size, options, png, why)) return fail(why);
#else
  if (!DrawWmfPng(data, size, options, png, why)) return fail(why);
#endif
  TDecoded image = DecodePng(png.data(), png.size());
  if (!image.ok()) return fail(image.Error == QLatin1String("cancelled") ? "cancelled" : "damaged WMF file");
  return image;
}

}  // namespace lnv
