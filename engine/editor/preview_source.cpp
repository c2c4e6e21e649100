/*
 * Stores one source struct for the process, replaced whole and returned by value.
 */
#include "engine/editor/preview_source.h"

namespace {

PreviewVideoSource g_source{};

}  // namespace

void PreviewVideoSourceSet(void* user, InputCallback pull) { g_source = {user, pull}; }

PreviewVideoSource PreviewVideoSourceGet() { return g_source; }
