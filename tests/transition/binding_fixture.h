// The binding's tests: a scratch registry naming a fake engine, and counts of the registry
// reads and module loads that the binding makes. The counts come from the test program's
// own definitions of the registry and loader calls, which stand in front of the platform
// layer's (the program's symbols come first) and pass every call on to it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/com/com_fixture.h"
#include "platform/win/path_map.h"
#include "transition/engine_binding.h"

struct BindingCounts {
  std::atomic<int> key_opens{0};    // opens of the engine's key
  std::atomic<int> value_reads{0};  // reads of its "dsdll" value
  std::atomic<int> loads{0};        // LoadLibraryA calls
  std::atomic<int> frees{0};        // FreeLibrary calls
};
BindingCounts& Counts();

// Whether the module at a file-system path is mapped now, asked without loading it.
inline bool Mapped(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// How often the fake engines ran their attach and detach in this process.
inline int EnvCount(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : 0;
}
inline int Attaches() { return EnvCount("ORV_FAKE_ENGINE_ATTACHES"); }
inline int Detaches() { return EnvCount("ORV_FAKE_ENGINE_DETACHES"); }

// The registry names the engine by this value (a Windows path, as setup writes it).
inline void NameEngine(const std::string& value) {
  std::string escaped;
  for (char c : value) escaped += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  ScratchRegistry::Import(std::string("[HKEY_LOCAL_MACHINE\\") + kEngineKey + "]\n\"" + kEngineValue + "\"=\"" +
                          escaped + "\"\n");
}
inline std::string WindowsPath(const char* fs_path) {
  std::string path;
  EXPECT_TRUE(winplat::WindowsPathOf(fs_path, &path)) << fs_path;
  return path;
}
