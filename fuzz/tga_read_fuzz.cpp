// TgaRead over arbitrary bytes (image_read_fuzz.h).
#include "fuzz/image_read_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The shared harness is given "tga" once, before the first input reaches TgaRead through Run.
  image_read_fuzz::Initialize("tga");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return image_read_fuzz::Run(TgaRead, data, size);
}
