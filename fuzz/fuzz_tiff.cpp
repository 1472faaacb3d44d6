// TIFF through libtiff: our own rows, libtiff's RGBA reader and the checks of
// strip data against each codec's greatest ratio.
#include "FuzzCommon.h"

LNV_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::DecodeTiff(data, size);
  lnv::HeaderSize(lnv::TPictureFormat::Tiff, data, size);
  return 0;
}
