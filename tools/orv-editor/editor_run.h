// What orv-editor does, for the tool and its tests: the editor's previews fed with the sample
// inputs, the stand-alone editor run, and the picture of the main dialog.
#pragma once

#include <string>

// The sample inputs A and B as the previews' video source.
void EditorSampleInputsInstall();
// The stand-alone editor on the settings file of the current folder: the dialog's result.
int EditorRunTool();
// The main dialog of a stand-alone session on the current folder's settings file, on a clock
// of its own moved by ten preview ticks, written as a PNG file; the store is left as it was.
bool EditorSnapshot(const std::string& png);
