// orv-regsvr: registers a module that serves classes (its DllRegisterServer) or unregisters
// it (DllUnregisterServer), as a host's setup does; orv-reg dumps the result.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/runtime.h"
#include "platform/com/server.h"
#include "platform/win/error.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"

namespace {

// As exit statuses, 1 means that the module could not be loaded or registered, 2 that the command
// line was wrong or help was asked for.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: orv-regsvr [-u] MODULE\n"
    "\n"
    "Runs the module's DllRegisterServer, or with -u its DllUnregisterServer. MODULE is a\n"
    "file-system path or a Windows path. The registry is $ORV_REGISTRY, else\n"
    "$XDG_CONFIG_HOME/orvalis/registry.reg, else ~/.config/orvalis/registry.reg.\n";

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "orv-regsvr: %s\n", why);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  const char* module_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      return Usage(nullptr);
    } else if (argv[i][0] == '-' || module_path) {
      // Reached by an unknown option or a second module. A file whose name begins with a dash has
      // to be given with a folder, as in ./-name.
      return Usage("unexpected argument");
    } else {
      module_path = argv[i];
    }
  }
  if (!module_path) return Usage("no module given");

  // Registration may create objects (a categories manager), as setup programs allow for.
  CoInitialize(nullptr);
  const HMODULE module = LoadLibraryA(module_path);
  if (!module) {
    std::fprintf(stderr, "orv-regsvr: %s: cannot be loaded (error %lu)\n", module_path,
                 static_cast<unsigned long>(GetLastError()));
    // Balances CoInitialize on this early way out. It comes after the message so that GetLastError
    // still holds the loader's code.
    CoUninitialize();
    return kFailed;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const auto fn = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, entry));
  // Starts as failed; only the branch in which the entry ran and succeeded changes it.
  int status = kFailed;
  if (!fn) {
    std::fprintf(stderr, "orv-regsvr: %s: has no %s\n", module_path, entry);
  } else if (const HRESULT hr = fn(); FAILED(hr)) {
    std::fprintf(stderr, "orv-regsvr: %s: %s failed with 0x%08lX\n", module_path, entry,
                 static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
  } else {
    // FAILED looks at the sign of the result, so success codes other than S_OK, such as S_FALSE,
    // also arrive here.
    std::printf("%s: %s succeeded\n", module_path, entry);
    status = 0;
  }
  // fn points into the module, so the library may go only after the call has returned, and COM is
  // closed last because the module may still use it while unloading.
  FreeLibrary(module);
  CoUninitialize();
  return status;
}
