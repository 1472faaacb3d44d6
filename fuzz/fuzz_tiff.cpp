// TIFF through libtiff: our own rows, libtiff's RGBA reader and the checks of
// strip data against each codec's greatest ratio; from memory, and read where
// asked as the loader reads a file.
#include <algorithm>
#include <cstring>

#include "FuzzCommon.h"
#include "imaging/TiffSource.h"

LNV_FUZZ_INIT

namespace {

// Bytes read as a file is: copied a piece at a time, never mapped.
class TUnheld final : public lnv::TTiffSource {
 public:
  TUnheld(const std::uint8_t* data, std::size_t size) : fData(data), fSize(size) {}
  std::uint64_t Size() const override { return fSize; }
  std::int64_t Read(std::uint64_t at, std::uint8_t* out, std::uint64_t n) override {
    if (at >= fSize) return 0;
    n = std::min<std::uint64_t>(n, fSize - at);
    std::memcpy(out, fData + at, std::size_t(n));
    return std::int64_t(n);
  }

 private:
  const std::uint8_t* fData;
  std::size_t fSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::DecodeTiff(data, size);
  TUnheld unheld(data, size);
  lnv::DecodeTiff(unheld);
  lnv::HeaderSize(lnv::TPictureFormat::Tiff, data, size);
  return 0;
}
