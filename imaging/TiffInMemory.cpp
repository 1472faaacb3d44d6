/*
 * Lets libtiff open and decode a read-only TIFF made of two byte ranges joined end to end.
 * OpenTiffInMemory hands libtiff a set of callbacks, with the file's address as their handle.
 * Reads and seeks share Pos, which counts from the start of Head and runs on into Data.
 */
#include "imaging/TiffInMemory.h"

#include <algorithm>
#include <cstring>

namespace lnv {

namespace {

std::uint64_t Total(const TTiffInMemory& f) { return f.Head.size() + f.Size; }

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<TTiffInMemory*>(h);
  auto* out = static_cast<std::uint8_t*>(buffer);
  tmsize_t done = 0;
  // Each pass stays within one range, so a read may straddle both: with a Head of 100 bytes, 30
  // bytes from position 90 are 10 of Head and 20 of Data. At the end the count comes back short.
  while (done < n && f->Pos < Total(*f)) {
    const std::uint64_t left = std::uint64_t(n - done);
    const bool inHead = f->Pos < f->Head.size();
    const std::uint8_t* from = inHead ? f->Head.data() + f->Pos : f->Data + (f->Pos - f->Head.size());
    const std::uint64_t there = inHead ? f->Head.size() - f->Pos : Total(*f) - f->Pos;
    const std::uint64_t take = std::min(left, there);
    std::memcpy(out + done, from, std::size_t(take));
    done += tmsize_t(take);
    f->Pos += take;
  }
  return done;
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<TTiffInMemory*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->Pos;
  else if (whence == SEEK_END) base = Total(*f);
  // The offset is unsigned, so a step back relies on wrap-around: from 10, an offset of -4 gives
  // 6.
  f->Pos = base + offset;
  return f->Pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return Total(*static_cast<TTiffInMemory*>(h)); }

// libtiff reads a mapped file in place and never writes to it.
int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<TTiffInMemory*>(h);
  // A mapping must be one unbroken range; with a Head the answer is no, and libtiff goes through
  // ReadProc.
  if (!f->Head.empty() || !f->Data) return 0;
  *base = const_cast<std::uint8_t*>(f->Data);
  *size = f->Size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// The decoders give reasons of their own.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TIFF* OpenTiffInMemory(TTiffInMemory& file, std::int64_t maxAlloc) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  if (maxAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxAlloc));
  file.Pos = 0;
  TIFF* tif = TIFFClientOpenExt("memory", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace lnv
