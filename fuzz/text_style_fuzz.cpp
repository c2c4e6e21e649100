// Text-style files of arbitrary bytes read by the text object the way a render reads them, as
// the title and as the credits, and the look each gives built into the text timeline's model
// (the editing timeline itself is not made: the harness registers no classes).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_sandbox.h"
#include "style/construction/text_object.h"

namespace {

std::string g_style_dir;

winplat::ComServer& Server() {
  static winplat::ComServer server({});
  return server;
}

void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(g_style_dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  const std::string dir = std::getenv("ORV_DRIVES") + 2;
  // The scratch copies of scrambled files go to the sandbox too.
  setenv("TMPDIR", dir.c_str(), 1);
  g_style_dir = dir + "/S40713_Kelvane_A";
  std::filesystem::create_directory(g_style_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Write("S40713_Kelvane_A_Title.xml", data, size);
  Write("S40713_Kelvane_A_Credits.xml", data, size);
  winplat::ComPtr<IPLText2> object;
  if (winplat::CreateObject<Kelvane_AText>(IID_IPLText2, object.PutVoid(), Server(), "C:\\S40713_Kelvane_A.so") != S_OK) {
    std::abort();
  }
  for (const ULONG type : {ULONG{kTextParamTitle}, ULONG{0}}) {
    if (object->SetParamType(type) != S_OK) std::abort();
    IAMTimeline* timeline = nullptr;
    const HRESULT hr = object->RenderText(&timeline, 0);
    if (hr != S_OK && hr != S_FALSE) std::abort();
    if (timeline) timeline->Release();
  }
  return 0;
}
