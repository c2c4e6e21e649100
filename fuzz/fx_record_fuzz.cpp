// Effect records of arbitrary bytes through the record checks, the decoder, the store and the
// encoder: nothing reads outside the record, and what the checks let through behaves.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/catalogue/catalogue.h"
#include "engine/interface/fx_record.h"
#include "fuzz/fuzz_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2 * kFxRecordMaxSize) return 0;
  if (!CatalogueInit()) std::abort();
  // The record in a buffer of exactly its size, so that any read beyond it is caught.
  const std::vector<std::uint8_t> record(data, data + size);
  const auto record_size = static_cast<std::uint32_t>(size);
  const int usable = FxRecordUsable(record.data(), record_size);
  const int acceptable = FxRecordAcceptable(record.data(), record_size);
  if (usable && !acceptable) std::abort();

  std::vector<std::uint8_t> stored(kFxRecordMaxSize, 0x5A);
  if (FxRecordStore(stored.data(), kFxRecordMaxSize, record.data(), record_size) != acceptable) std::abort();
  if (acceptable && record_size && !FxRecordSame(stored.data(), record_size, record.data(), record_size)) std::abort();

  FxSettings settings;
  if (FxRecordDecode(record.data(), record_size, &settings)) {
    if (!usable) std::abort();
    std::vector<std::uint8_t> again(kFxRecordMaxSize, 0);
    const int again_size = FxRecordEncode(again.data(), kFxRecordMaxSize, &settings);
    if (again_size > 0) {
      FxSettings back;
      if (!FxRecordUsable(again.data(), static_cast<std::uint32_t>(again_size)) ||
          !FxRecordDecode(again.data(), static_cast<std::uint32_t>(again_size), &back))
        std::abort();
    }
  }
  CatalogueFree();
  return 0;
}
