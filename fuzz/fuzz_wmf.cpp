// Metafiles as the program reads them: the header checks and the record walk
// in this process, the drawing in a child, and the child's answer read back.
// libwmf crashes on some damaged files inside that child, which the program
// survives as a picture that failed; here the child dies quietly too, leaving
// no crash file, so that a finding is a fault of ours.
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>

#include "FuzzCommon.h"

namespace {

void QuietChild() {
  __sanitizer_set_death_callback(nullptr);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  InitFuzzing(argc, argv);
  pthread_atfork(nullptr, nullptr, QuietChild);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lnv::DecodeWmf(data, size, {});
  return 0;
}
