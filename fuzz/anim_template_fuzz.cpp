// Animation templates of arbitrary bytes, read the way a style reads them: from a template
// file beside a folder of element artwork (elements 17 and 18 have some, one of them a
// transfer mask), with the picture library running. Whatever is read must be whole: a
// template's duration query agrees with its track tree, and answers -1 for a tree that runs
// longer than kLongestFileSeconds either way.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_sandbox.h"
#include "style/timeline/anim_template.h"
#include "style/timeline/units.h"

namespace {

std::string g_template;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSandboxEnter();
  const std::string dir = std::getenv("ORV_DRIVES") + 2;
  std::filesystem::create_directory(dir + "/t");
  for (const char* name : {"17.png", "18.png"})
    std::filesystem::copy_file(std::string(ORV_ANIM_ARTWORK) + "/" + name, dir + "/t/" + name);
  g_template = dir + "/t.dat";
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(g_template, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  std::unique_ptr<AnimTemplate> read = ReadAnimationTemplate(u"C:\\", u"t.dat");
  const float duration = GetAnimationTemplateDuration(u"C:\\", u"t.dat");
  float expected = -1.0f;
  if (read && read->root)
    if (const double length = read->root->end - read->root->begin; std::fabs(length) <= kLongestFileSeconds)
      expected = static_cast<float>(length);
  if (duration != expected) std::abort();
  return 0;
}
