// The process-wide source of the previews' video inputs A and B: a user value and a pull
// function with which the editor's previews and the sequence export ask for frames. The
// engine interface sets it when it opens an editor for a host; in a process where nobody set
// it, the user value is null and video layers of previews get no frames.
#pragma once

#include "engine/core/render/stage_chain.h"

struct PreviewVideoSource {
  void* user;           // handed to the pull function as the query's context
  InputCallback pull;
};

void PreviewVideoSourceSet(void* user, InputCallback pull);
PreviewVideoSource PreviewVideoSourceGet();
