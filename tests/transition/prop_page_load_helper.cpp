// A fresh process for the property page's end-to-end test: it makes the transition object of
// the module that the given registry names, loads it from a storage whose "Contents" stream
// holds the given bytes, renders one frame of the sample inputs at progress 0.5 through it and
// writes the output surface's bytes to a file.
//
// usage: prop_page_load_helper REGISTRY CONTENTS OUT WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/persist.h"
#include "platform/com/runtime.h"
#include "platform/com/storage.h"
#include "tools/orv-render/sample_pictures.h"
#include "tools/orv-transition/renderers.h"

namespace {

constexpr OLECHAR kContents[] = u"Contents";

int Fail(const std::string& why) {
  std::fprintf(stderr, "prop_page_load_helper: %s\n", why.c_str());
  return 1;
}

FormatFrame Sample(void (*draw)(std::uint8_t*, int, int, int), int width, int height) {
  BgraFrame bgra(width, height);
  draw(bgra.pixels.data(), width, height, bgra.pitch);
  return FormatFrameFromBgra(bgra, DXPF_PMARGB32);
}

int Run(const char* contents_path, const char* out_path, int width, int height) {
  std::ifstream in(contents_path, std::ios::binary);
  const std::vector<char> contents((std::istreambuf_iterator<char>(in)), {});
  if (contents.empty()) return Fail(std::string(contents_path) + ": nothing to load");
  std::string error;
  std::unique_ptr<ObjectRenderer> renderer = ObjectRenderer::Create(DXPF_PMARGB32, width, height, 1, &error);
  if (!renderer) return Fail(error);
  winplat::ComPtr<IStorage> storage;
  winplat::ComPtr<IStream> stream;
  if (FAILED(winplat::CreateMemoryStorage(storage.Put())) ||
      FAILED(storage->CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.Put())) ||
      FAILED(stream->Write(contents.data(), static_cast<ULONG>(contents.size()), nullptr)))
    return Fail("the storage cannot be made");
  stream.Reset();
  winplat::ComPtr<IPersistStorage> persist;
  if (FAILED(renderer->transform()->QueryInterface(IID_IPersistStorage, persist.PutVoid())) ||
      FAILED(persist->Load(storage.Get())))
    return Fail("the transition does not load the storage");
  const FormatFrame a = Sample(SampleFrameA, width, height), b = Sample(SampleFrameB, width, height);
  FormatFrame out;
  if (!renderer->Render(0.5, a, b, &out, &error)) return Fail(error);
  std::ofstream(out_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return Fail("usage: prop_page_load_helper REGISTRY CONTENTS OUT WIDTH HEIGHT");
  setenv("ORV_REGISTRY", argv[1], 1);
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("the component layer does not start");
  const int result = Run(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  CoUninitialize();
  return result;
}
