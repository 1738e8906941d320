// fuzz_init_request.cpp: libFuzzer target of the codec, running check_init_request (targets.h):
// the reader on arbitrary bytes held in a block of exactly their length, then a write and
// re-read of whatever it accepts. A broken rule aborts; memory faults are the sanitizers'.
#include <cstdlib>

#include "fuzz/codec/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!codec_fuzz::check_init_request(data, size)) abort();
  return 0;
}
