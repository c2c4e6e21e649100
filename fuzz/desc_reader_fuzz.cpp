// The description reader over arbitrary bytes, with an editor context so that package
// sections and package lists are exercised. Whatever it reads, the writer's text of that
// tree must read back without error: a failure there is a finding too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/catalogue/search_paths.h"
#include "engine/store/desc_reader.h"
#include "engine/store/desc_writer.h"
#include "engine/store/editor_context.h"
#include "engine/store/store_messages.h"
#include "fuzz/fuzz_sandbox.h"

namespace {

void Discard(void*, const char*) {}

int Read(const char* data, std::size_t size, EditorContext* context) {
  std::FILE* in = size ? fmemopen(const_cast<char*>(data), size, "rb") : std::fopen("/dev/null", "rb");
  if (!in) return -1;
  const int result = DescReadStream(context, "fuzz.dat", in, context->store);
  std::fclose(in);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  StoreSetMessageSink({Discard, nullptr});
  CatalogueSetSearchPath("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh catalogue per input keeps the names of earlier inputs from piling up.
  CatalogueInit();
  EditorContext* context = EditorContextCreate();
  if (context && Read(reinterpret_cast<const char*>(data), size, context) == 1) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    const int written = out ? DescWriteStream(out, context, context->store->root, 1) : 0;
    if (out) std::fclose(out);
    if (written) {
      EditorContext* again = EditorContextCreate();
      if (again && Read(text, length, again) != 1) std::abort();
      EditorContextFree(again);
    }
    std::free(text);
  }
  EditorContextFree(context);
  CatalogueFree();
  return 0;
}
