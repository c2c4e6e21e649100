// Where an editor handle's previews and its export take the frames of inputs A and B: from the
// host, which is asked through callback code 3 for a frame's size and code 4 for its strips,
// or from the handle's sample pictures when the host supplies none.
#pragma once

#include <cstdint>

#include "engine/core/render/stage_chain.h"

struct GuiHandleState;

// Rows of one strip of a host frame.
constexpr std::uint32_t kPreviewStripRows = 96;
// The preview frame count of a session whose host does not say otherwise.
constexpr std::uint32_t kGuiPreviewFrames = 100;

// The input callback of the editor's previews; the query's context is the GuiHandleState.
int PreviewSourcePull(const InputQuery* query);
// A TIFF file as a new four-plane heap picture; null when it cannot be read or memory runs out.
Picture* SampleImageLoad(const char* path);
// Asks the host whether it supplies the preview frames (code 3 with an all-zero request):
// then the preview frame count follows the preview length; otherwise the sample pictures not
// loaded yet are loaded. The preview frame count of the session.
std::uint32_t GuiPreviewSourcesPrepare(GuiHandleState* handle);
