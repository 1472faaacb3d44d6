#include "FuzzCommon.h"

LNV_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::DecodeWmf(data, size);
  return 0;
}
