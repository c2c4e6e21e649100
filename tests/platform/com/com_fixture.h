// A registry of the test's own in a temporary folder, and small helpers for texts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/variant.h"
#include "platform/win/registry.h"

class ScratchRegistry {
 public:
  ScratchRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-com-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    file_ = dir_ + "/registry.reg";
    setenv("ORV_REGISTRY", file_.c_str(), 1);
  }
  ~ScratchRegistry() {
    unsetenv("ORV_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  const std::string& dir() const { return dir_; }
  const std::string& file() const { return file_; }

  // Everything under the root in the registry file's format.
  static std::string Dump(HKEY root) {
    std::string text;
    EXPECT_EQ(winplat::RegistryExport(root, &text), 0);
    return text;
  }
  // The whole registry with each Windows path given standing as its placeholder, in the order
  // given, so that a dump does not depend on where the tree was built.
  static std::string DumpWithPlaceholders(const std::vector<std::pair<std::string, std::string>>& paths) {
    std::string text = Dump(nullptr);
    for (const auto& [path, placeholder] : paths) {
      // The registry file writes a backslash twice.
      std::string escaped;
      for (char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
      for (std::size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + placeholder.size()))
        text.replace(at, escaped.size(), placeholder);
    }
    return text;
  }
  // The folder of a Windows path, with its last backslash.
  static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }
  // Merges sections in the registry file's format (without its header line).
  static void Import(const std::string& sections) {
    std::string problem;
    ASSERT_EQ(winplat::RegistryImport("REGEDIT4\n\n" + sections, &problem), 0) << problem;
  }

 private:
  std::string dir_;
  std::string file_;
};

// VARIANTs of each kind the tests pass; the text ones own a new BSTR.
inline VARIANT I4Variant(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
inline VARIANT R8Variant(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}
inline VARIANT BoolVariant(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
inline VARIANT TextVariant(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}
