// lanternova-wmf: draws one Windows metafile for the program, in a process of
// its own, so that a file that crashes libwmf or keeps it drawing for minutes
// ends this process and not the show. The program starts it as
//
//   lanternova-wmf PARENT-PID MAX-DRAW-WIDTH MAX-DRAW-HEIGHT MAX-SIDE MAX-PIXELS
//
// with the metafile, its records already checked, as standard input. It writes
// one byte, the index of the reason the drawing failed or kWmfDrawn, and then
// the PNG data to standard output.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <vector>

#include "imaging/Decoders.h"
#include "imaging/WmfDrawing.h"

namespace {

bool ReadNumber(const char* text, std::int64_t& value) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end;
}

bool ReadAll(int fd, std::vector<std::uint8_t>& data) {
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    data.insert(data.end(), buffer, buffer + n);
  }
}

}  // namespace

// Every way out is _exit: libwmf and its font libraries keep memory to the end,
// which is no leak of ours, and a sanitized build would fail the drawing for it.
int main(int argc, char** argv) {
  // A drawing can go on for minutes: it ends with the program, however that
  // ends. The signal comes when the thread that started this process ends, and
  // that thread waits for it; a parent gone before the signal was set is seen
  // below.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::int64_t numbers[5];
  if (argc != 1 + int(std::size(numbers))) ::_exit(2);
  for (int i = 0; i < int(std::size(numbers)); ++i)
    if (!ReadNumber(argv[i + 1], numbers[i])) ::_exit(2);
  if (::getppid() != pid_t(numbers[0])) ::_exit(1);
  lnv::TDecodeOptions options;
  options.MaxDrawWidth = int(numbers[1]);
  options.MaxDrawHeight = int(numbers[2]);
  lnv::PictureLimits().MaxSide = int(numbers[3]);
  lnv::PictureLimits().MaxPixels = numbers[4];

  std::vector<std::uint8_t> data, png;
  if (!ReadAll(STDIN_FILENO, data)) ::_exit(1);
  const char* why = nullptr;
  const bool drawn = lnv::DrawWmfPng(data.data(), data.size(), options, png, why);
  const std::uint8_t answer = drawn ? lnv::kWmfDrawn : lnv::WmfReasonIndex(why);
  const bool written =
      lnv::WriteAll(STDOUT_FILENO, &answer, 1) && lnv::WriteAll(STDOUT_FILENO, png.data(), png.size());
  ::_exit(drawn && written ? 0 : 1);
}
