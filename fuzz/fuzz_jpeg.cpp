/*
 * Feeds each fuzzer input to the JPEG decoder with orientation adjustment on.
 */
#include "FuzzCommon.h"

LNV_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::TDecodeOptions options;
  options.AdjustOrientation = true;
  lnv::DecodeJpeg(data, size, options);
  return 0;
}
