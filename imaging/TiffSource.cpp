/*
 * Serves a TIFF file's bytes to libtiff and to callers that look at them directly. libtiff comes
 * in through the TTiffProcs callbacks, which keep its place in fPos, while At fetches bytes from
 * anywhere without moving that place. Both rest on the virtual Size, Read and Held, so a file in
 * memory is used in place and another is read in pieces.
 */
#include "imaging/TiffSource.h"

#include <algorithm>
#include <cstring>

namespace lnv {

namespace {

// Enough for a directory's entries or a JPEG stream's headers to come in a
// few reads, little enough that a window read for a strip's first bytes adds
// little to reading the strip.
constexpr std::size_t kWindow = 4096;

}  // namespace

const std::uint8_t* TTiffSource::At(std::uint64_t at, std::size_t n) {
  const std::uint64_t size = Size();
  // Subtracting keeps a huge n from wrapping the sum; past this check at + n is at most size.
  if (at > size || n > size - at) return nullptr;
  if (const std::uint8_t* held = Held()) return held + at;
  if (at >= fWindowAt && at + n <= fWindowAt + fWindow.size()) return fWindow.data() + (at - fWindowAt);
  // A miss loads at least kWindow bytes from `at` on, but not past the end: in a file of 10000
  // bytes, 8 bytes at 9000 load 1000.
  fWindow.resize(std::size_t(std::min<std::uint64_t>(std::max(n, kWindow), size - at)));
  const std::int64_t got = Read(at, fWindow.data(), fWindow.size());
  // Cut to what arrived, so that a later call is not served bytes that were never read; a failed
  // read leaves the window empty.
  fWindow.resize(got < 0 ? 0 : std::size_t(got));
  fWindowAt = at;
  return fWindow.size() >= n ? fWindow.data() : nullptr;
}

std::int64_t TTiffInMemory::Read(std::uint64_t at, std::uint8_t* out, std::uint64_t n) {
  std::uint64_t done = 0;
  // Two passes at most: the first may stop where fHead ends, the next goes on in fData.
  while (done < n && at < Size()) {
    const bool inHead = at < fHead.size();
    const std::uint8_t* from = inHead ? fHead.data() + at : fData + (at - fHead.size());
    const std::uint64_t there = inHead ? fHead.size() - at : Size() - at;
    const std::uint64_t take = std::min(n - done, there);
    std::memcpy(out + done, from, std::size_t(take));
    done += take;
    at += take;
  }
  return std::int64_t(done);
}

// A friend of TTiffSource, so that the callbacks can reach its private fPos.
struct TTiffProcs {
  // OpenTiff passes the handle as a TTiffSource pointer, and the cast back must name that same
  // type.
  static TTiffSource& Of(thandle_t h) { return *static_cast<TTiffSource*>(h); }

  static tmsize_t Read(thandle_t h, void* buffer, tmsize_t n) {
    TTiffSource& s = Of(h);
    const std::int64_t got = s.Read(s.fPos, static_cast<std::uint8_t*>(buffer), std::uint64_t(n));
    if (got > 0) s.fPos += std::uint64_t(got);
    return tmsize_t(got);
  }

  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }

  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    TTiffSource& s = Of(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = s.fPos;
    else if (whence == SEEK_END) base = s.Size();
    // The unsigned offset wraps for a step back: from 100, an offset of -20 gives 80.
    s.fPos = base + offset;
    return s.fPos;
  }

  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Of(h).Size(); }

  // libtiff reads a mapped file in place and never writes to it.
  static int Map(thandle_t h, void** base, toff_t* size) {
    const std::uint8_t* held = Of(h).Held();
    // Zero makes libtiff fall back on Read.
    if (!held) return 0;
    *base = const_cast<std::uint8_t*>(held);
    *size = Of(h).Size();
    return 1;
  }

  static void Unmap(thandle_t, void*, toff_t) {}

  // The decoders give reasons of their own.
  static int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

TIFF* OpenTiff(TTiffSource& source, std::int64_t maxAlloc) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TTiffProcs::Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TTiffProcs::Quiet, nullptr);
  if (maxAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxAlloc));
  // A source opened before starts from its beginning again.
  source.fPos = 0;
  TIFF* tif = TIFFClientOpenExt("tiff", "r", &source, TTiffProcs::Read, TTiffProcs::Write, TTiffProcs::Seek,
                                TTiffProcs::Close, TTiffProcs::Size, TTiffProcs::Map, TTiffProcs::Unmap, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace lnv
