// orv-editor: the engine's effect editor as a program of its own. It opens the stand-alone
// editor on the settings file the store finds from the current folder, or on the one of
// --store DIR, in a real window when a display is present; --snapshot FILE.png writes the
// main dialog's picture instead and exits, --pages DIR the settings dialog's five pages; --export
// TARGET exports the effect --effect PATH of the store through the editor's export, without a
// window, and exits. --effect also chooses the effect the pictures show.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/programs/engine_caches.h"
#include "platform/ui/common_controls.h"
#include "tools/orv-editor/editor_run.h"
#include "tools/orv-render/frame_output.h"

namespace {

constexpr const char* kUsage =
    "usage: orv-editor [--store DIR] [--effect PATH] [--snapshot FILE.png] [--pages DIR]\n"
    "       orv-editor [--store DIR] --export TARGET --effect PATH [--size WxH] [--frames N]\n"
    "                  [--rate R] [--quality Q] [--codec FOURCC]\n"
    "Without --snapshot, --pages or --export the editor opens in a window on the store's\n"
    "settings file (the one of --store DIR, else of the current folder); the editor's copy\n"
    "command writes its clipboard, the file .tmp.clipboard., into the store folder, where it\n"
    "stays for later pastes.\n"
    "PATH: the labels of the store from the top, '/' between them. TARGET's extension chooses\n"
    "the format: tif, jpg, tga, sgi or ppm (numbered pictures TARGET_000.ext ...) or avi (one\n"
    "file through the compressor --codec, MJPG unless given).\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A whole number from low to high: true, or false.
bool ParseCount(const char* text, int low, int high, int* value) {
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, *value);
  return ec == std::errc() && at == end && *value >= low && *value <= high;
}

// A path given relative to where the tool was started, made absolute before the store's
// folder becomes current: true, or false when the current folder cannot be had.
bool Anchor(std::string* path) {
  if (path->empty() || (*path)[0] == '/') return true;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return false;
  *path = std::string(cwd) + "/" + *path;
  return true;
}

// The folder a picture or an export is written into (the folder itself for --pages) exists:
// true, else false with a message that says so.
bool FolderExists(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  std::fprintf(stderr, "orv-editor: no folder %s\n", folder.c_str());
  return false;
}

// The folder part of an absolute path.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  std::string store;
  std::string snapshot;
  std::string pages;
  EditorExportOptions exporting;
  ParseCompressorCode("MJPG", &exporting.codec);
  // Every option takes a value: the arguments go in pairs.
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool has_value = i + 1 < argc;
    const char* value = has_value ? argv[i + 1] : "";
    bool ok = has_value;
    if (std::strcmp(argv[i], "--store") == 0) {
      store = value;
    } else if (std::strcmp(argv[i], "--snapshot") == 0) {
      snapshot = value;
    } else if (std::strcmp(argv[i], "--pages") == 0) {
      pages = value;
    } else if (std::strcmp(argv[i], "--export") == 0) {
      exporting.target = value;
    } else if (std::strcmp(argv[i], "--effect") == 0) {
      exporting.effect = value;
    } else if (std::strcmp(argv[i], "--size") == 0) {
      ok = ok && ParseFrameSize(value, &exporting.width, &exporting.height);
    } else if (std::strcmp(argv[i], "--frames") == 0) {
      ok = ok && ParseCount(value, 1, 100000, &exporting.frames);
    } else if (std::strcmp(argv[i], "--rate") == 0) {
      ok = ok && ParseFrameRate(value, &exporting.rate);
    } else if (std::strcmp(argv[i], "--quality") == 0) {
      ok = ok && ParseCount(value, 1, 100, &exporting.quality);
    } else if (std::strcmp(argv[i], "--codec") == 0) {
      ok = ok && ParseCompressorCode(value, &exporting.codec);
    } else {
      ok = false;
    }
    if (!ok) return Usage();
  }
  const bool pictures = !snapshot.empty() || !pages.empty();
  if (!exporting.target.empty() && (exporting.effect.empty() || pictures)) return Usage();
  if (!exporting.effect.empty() && exporting.target.empty() && !pictures) return Usage();
  // The pictures and the export go where they were named from.
  if (!Anchor(&snapshot) || !Anchor(&pages) || !Anchor(&exporting.target)) return 1;
  if ((!pages.empty() && !FolderExists(pages)) || (!snapshot.empty() && !FolderExists(FolderOf(snapshot))) ||
      (!exporting.target.empty() && !FolderExists(FolderOf(exporting.target))))
    return 1;
  // Without a window: no dialog of the session may wait on a display for an answer, whether
  // one is present or not.
  if (pictures || !exporting.target.empty()) unsetenv("DISPLAY");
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
  if (!exporting.target.empty()) {
    std::string written;
    std::string error;
    status = EditorExport(exporting, &written, &error);
    if (status)
      std::fprintf(stderr, "orv-editor: %s\n", error.c_str());
    else
      std::printf("orv-editor: %d frames of \"%s\" written to %s\n", exporting.frames, exporting.effect.c_str(),
                  written.c_str());
  } else if (pictures) {
    std::string error;
    if ((!snapshot.empty() && !EditorSnapshot(snapshot, exporting.effect, &error)) ||
        (!pages.empty() && !EditorSnapshotPages(pages, exporting.effect, &error))) {
      std::fprintf(stderr, "orv-editor: %s\n", error.c_str());
      status = 1;
    }
  } else {
    EditorRunTool();
  }
  EngineCachesDestroy();
  return status;
}
