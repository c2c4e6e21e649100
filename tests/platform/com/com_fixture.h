// A registry of the test's own in a temporary folder, a server module loaded as a host loads it,
// and small helpers for texts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/server.h"
#include "platform/com/variant.h"
#include "platform/win/modules.h"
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

// A module loaded as a host loads an in-process server, with its file name as the module layer
// gives it and its four server entry points; freed when the fixture ends.
class ServerModule {
 public:
  ServerModule() = default;
  ~ServerModule() {
    if (module_) FreeLibrary(module_);
  }
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  // Loads file; a fatal failure of the test when it does not load or lacks an entry point.
  void Load(const char* file) {
    module_ = LoadLibraryA(file);
    ASSERT_NE(module_, nullptr) << file;
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(module_, path, sizeof path), 0u);
    path_ = path;
    register_ = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<DllUnregisterServerFn>(GetProcAddress(module_, "DllUnregisterServer"));
    get_class_ = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module_, "DllGetClassObject"));
    can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module_, "DllCanUnloadNow"));
    ASSERT_TRUE(register_ && unregister_ && get_class_ && can_unload_) << file;
  }

  HMODULE Handle() const { return module_; }
  // The module's Windows path.
  const std::string& Path() const { return path_; }
  HRESULT Register() const { return register_(); }
  HRESULT Unregister() const { return unregister_(); }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const { return get_class_(clsid, iid, out); }
  HRESULT CanUnloadNow() const { return can_unload_(); }
  // The whole registry with the module's path and folder standing as %MODULE% and %FOLDER%,
  // then the further paths given.
  std::string DumpRegistry(std::vector<std::pair<std::string, std::string>> more = {}) const {
    more.insert(more.begin(), {{path_, "%MODULE%"}, {ScratchRegistry::FolderOf(path_), "%FOLDER%"}});
    return ScratchRegistry::DumpWithPlaceholders(more);
  }

 private:
  HMODULE module_ = nullptr;
  std::string path_;
  DllRegisterServerFn register_ = nullptr;
  DllUnregisterServerFn unregister_ = nullptr;
  DllGetClassObjectFn get_class_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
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
