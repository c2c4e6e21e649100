// A module for the loader's tests. Its entry point reports attach and detach through the
// environment, which outlives the module; PROBE_ATTACH_RESULT is what its attach answers. Its
// detach also reports through ProbeReport (module_probe_statics.cpp). Like every module's
// entry, this file is linked after the module's other files, so that the attach runs after
// their static initialisers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win/modules.h"

void ProbeReport(const char* line);

namespace {

BOOL ProbeMain(HINSTANCE instance, DWORD reason, LPVOID) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(instance));
  if (reason == DLL_PROCESS_ATTACH) {
    setenv("ORV_PROBE_ATTACHED", text, 1);
    return PROBE_ATTACH_RESULT;
  }
  if (reason == DLL_PROCESS_DETACH) {
    setenv("ORV_PROBE_DETACHED", text, 1);
    ProbeReport("detach\n");
  }
  return TRUE;
}

}  // namespace

WINPLAT_MODULE_ENTRY(ProbeMain)

extern "C" __attribute__((visibility("default"))) std::int32_t Probe_Add(std::int32_t a, std::int32_t b) {
  return a + b;
}
