// Metafiles as the program reads them: the header checks and the record walk
// in this process, the drawing in the helper program, and its answer read back.
#include "FuzzCommon.h"

LNV_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::DecodeWmf(data, size, {});
  return 0;
}
