// Style files of arbitrary bytes on their way to the XML parser: a file that does not begin
// with "<?xml" is unscrambled with the style-file key into a temporary file, which the parser
// then loads by its path. Scrambling the unscrambled bytes must give the file back, and the
// temporary file must hold exactly the unscrambled bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/win/path_map.h"
#include "style/timeline/string_util.h"
#include "style/timeline/style_file_key.h"
#include "style/timeline/temp_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = (std::filesystem::temp_directory_path() / "orv-style-file-fuzz-XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  setenv("TMPDIR", dir.c_str(), 1);
  setenv("ORV_DRIVES", "C=/", 1);
  static std::string removed;
  removed = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removed, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  std::string path;
  utils::TempFile file;
  if (size < 5 || std::memcmp(data, "<?xml", 5) != 0) {
    std::uint32_t key_length = 0;
    const std::uint8_t* key = StyleFileKeyTable(&key_length);
    UnscrambleBuffer(bytes.data(), data, size, key, key_length);
    std::vector<std::uint8_t> again(size);
    UnscrambleBuffer(again.data(), bytes.data(), size, key, key_length);
    if (size && std::memcmp(again.data(), data, size) != 0) std::abort();
    if (!file.Create(0) || !file.Write(bytes.data(), static_cast<DWORD>(size))) std::abort();
    file.Close();
    winplat::MappedPath mapped;
    if (!winplat::MapPath(StringUtil().ToNarrow(file.GetPath()).c_str(), &mapped)) std::abort();
    path = mapped.path;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (stored != bytes) std::abort();
  }
  pugi::xml_document document;
  if (path.empty()) {
    document.load_buffer(data, size);
  } else {
    document.load_file(path.c_str());
  }
  return 0;
}
