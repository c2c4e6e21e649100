// orv-editor: the engine's effect editor as a program of its own. It opens the stand-alone
// editor on the settings file the store finds from the current folder, or on the one of
// --store DIR, in a real window when a display is present; --snapshot FILE.png writes the
// main dialog's picture instead and exits.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/programs/engine_caches.h"
#include "platform/ui/common_controls.h"
#include "tools/orv-editor/editor_run.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orv-editor [--store DIR] [--snapshot FILE.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string store;
  std::string snapshot;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) {
      store = argv[++i];
    } else if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc) {
      snapshot = argv[++i];
    } else {
      return Usage();
    }
  }
  // The picture goes where it was named from, before the store's folder becomes current.
  if (!snapshot.empty() && snapshot[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    snapshot = std::string(cwd) + "/" + snapshot;
  }
  if (!store.empty() && chdir(store.c_str()) != 0) {
    std::fprintf(stderr, "orv-editor: cannot open the store folder %s\n", store.c_str());
    return 1;
  }
  InitCommonControls();
  if (!EngineCachesCreate()) {
    std::fprintf(stderr, "orv-editor: the engine's caches cannot be made\n");
    return 1;
  }
  EditorSampleInputsInstall();
  int status = 0;
  if (!snapshot.empty()) {
    if (!EditorSnapshot(snapshot)) {
      std::fprintf(stderr, "orv-editor: cannot write %s\n", snapshot.c_str());
      status = 1;
    }
  } else {
    EditorRunTool();
  }
  EngineCachesDestroy();
  return status;
}
