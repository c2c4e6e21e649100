// What orv-editor does, for the tool and its tests: the editor's previews fed with the sample
// inputs, the stand-alone editor run, the picture of the main dialog, and an effect of the
// store exported through the editor's export.
#pragma once

#include <cstdint>
#include <string>

// The sample inputs A and B as the previews' video source.
void EditorSampleInputsInstall();
// The stand-alone editor on the settings file of the current folder: the dialog's result.
int EditorRunTool();
// The main dialog of a stand-alone session on the current folder's settings file, on a clock
// of its own moved by ten preview ticks, written as a PNG file; the store is left as it was.
// With an effect path (as EditorExportOptions names it) that effect is the one shown,
// selected in the tree. Without a display the dialogs the session raises (the notice of the
// packages a store brings, at the first tick; the reader's messages) take their default
// answers. False with the reason in *error.
bool EditorSnapshot(const std::string& png, const std::string& effect, std::string* error);
// The same session's settings dialog on each of its five tabs, written as
// settings_video_a.png, settings_video_b.png, settings_mixer.png, settings_rauch.png and
// settings_overlay.png into the folder.
bool EditorSnapshotPages(const std::string& folder, const std::string& effect, std::string* error);

// An export without the dialog: the effect by its path of labels in the store ("group/effect",
// '/' between the labels), the target's extension choosing the format (tif, jpg, tga, sgi,
// ppm: numbered pictures; avi: one video file through the compressor with the code).
struct EditorExportOptions {
  std::string effect;
  std::string target;
  int width = 720;
  int height = 576;
  int frames = 25;
  double rate = 25.0;
  int quality = 80;
  std::uint32_t codec = 0;
};
// Exports the effect from the store of the current folder's settings file to the target (an
// absolute file-system path): 0 when every frame was written, else 1 with the reason in
// *error. *written: the files the frames went to, as the target names them (the first and the
// last of numbered pictures).
int EditorExport(const EditorExportOptions& options, std::string* written, std::string* error);
