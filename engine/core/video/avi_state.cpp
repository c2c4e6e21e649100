/*
 * Closes readers and writers alike; with a muxer, Commit runs only after Finish succeeds.
 */
#include "engine/core/video/avi_state.h"

#include "engine/core/video/avi_error.h"

int AviClose(AviState* state) {
  if (!state) return 0;
  int ok = 1;
  if (state->muxer) {
    ok = state->muxer->Finish() && state->file.Commit() ? 1 : 0;
    if (!ok) AviSetLastError(AVI_ERR_WRITE);
  }
  delete state;
  return ok;
}
