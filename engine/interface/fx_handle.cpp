#include "engine/interface/fx_handle.h"

#include <atomic>
#include <new>

#include "engine/core/foundation/engine_mutex.h"
#include "engine/interface/engine_lock.h"
#include "engine/interface/orv_exports.h"
#include "engine/interface/render_exports.h"

namespace {

// Both flags are read and written by any thread that calls in, some calls without the lock.
std::atomic<std::uint8_t> g_refused{0};
std::atomic<std::uint8_t> g_exclusive{0};

HostFrame FrameOf(std::uint32_t format, std::uint8_t* pixels, std::int32_t pitch, std::uint32_t width,
                  std::uint32_t height) {
  return {format, pixels, pitch, width, height};
}

}  // namespace

void RenderRefusalSet() { g_refused.store(1); }
void RenderRefusalClear() { g_refused.store(0); }
int RenderRefusalFlag() { return g_refused.load(); }
void RenderExclusiveSet(int on) { g_exclusive.store(on ? 1 : 0); }
int RenderExclusive() { return g_exclusive.load(); }

void FxHandleDropRenderHold(FxHandleState* handle) {
  // A thread other than the holder cannot give the hold back; it stays for the holder.
  if (handle->render_hold && MutexUnlock(handle->render_hold)) handle->render_hold = nullptr;
}

bool FxHandleRefuses(const FxHandleState* handle) {
  if (handle->obtained) return false;
  RenderRefusalSet();
  return true;
}

FxHandle Orv_NewFx() { return new (std::nothrow) FxHandleState{}; }

std::int32_t Orv_FreeFx(FxHandle handle) {
  if (!handle) return 0;
  {
    EngineLockHold lock;
    FxHandleDropRenderHold(handle);
    RenderExportsForget(handle);
  }
  delete handle;
  return 1;
}

std::int32_t Orv_ObtainFx(FxHandle handle, const void* record, std::uint32_t size) {
  // Records the engine could not read whole (too large, shorter than their head, a data
  // length beyond their size) are refused before anything is stored.
  if (!handle || size > kFxRecordMaxSize || !FxRecordAcceptable(record, size)) return 0;
  // An editor with exclusive preview is not waited for.
  if (RenderExclusive()) {
    RenderRefusalSet();
    return 0;
  }
  EngineLockHold lock(kObtainWaitMs);
  if (!lock.held() || RenderExclusive()) {
    RenderRefusalSet();
    return 0;
  }
  if (!FxRecordSame(record, size, handle->record, handle->stored_size)) {
    handle->effect_path.clear();
    FxRecordStore(handle->record, sizeof handle->record, record, size);
    handle->stored_size = size;
    ++handle->change_counter;
  }
  handle->obtained = 1;
  return 1;
}

std::int32_t Orv_ReleaseFx(FxHandle handle) {
  if (!handle) return 0;
  if (!handle->obtained) {
    FxHandleDropRenderHold(handle);
    return 1;
  }
  EngineLockHold lock;
  if (!lock.held()) return 0;
  handle->obtained = 0;
  FxHandleDropRenderHold(handle);
  return 1;
}

std::int32_t Orv_BeginRenderFxDef(FxHandle handle) {
  if (!handle || FxHandleRefuses(handle)) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  if (!handle->render_hold) {
    // The render hold: a second hold of the lock that lasts until the frame ends.
    EngineLockHold hold;
    if (!hold.held()) return 0;
    hold.Keep();
    handle->render_hold = EngineMutex();
  }
  handle->input_a.format = 0;
  handle->input_a.pixels = nullptr;
  handle->input_b.format = 0;
  handle->input_b.pixels = nullptr;
  handle->output.format = 0;
  handle->output.pixels = nullptr;
  handle->placement = 0;
  handle->progress = 0;
  handle->quality = 1.0f;
  handle->flags = 0;
  return 1;
}

std::int32_t Orv_SetRenderFxInput(FxHandle handle, const RenderFxInput* input) {
  if (!handle || !input || FxHandleRefuses(handle)) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  if (input->index != RENDER_INPUT_A && input->index != RENDER_INPUT_B) {
    FxHandleDropRenderHold(handle);
    return 0;
  }
  HostFrame& frame = input->index == RENDER_INPUT_A ? handle->input_a : handle->input_b;
  frame = FrameOf(input->format, input->pixels, input->pitch, input->width, input->height);
  return 1;
}

std::int32_t Orv_SetRenderFxOutput(FxHandle handle, const RenderFxOutput* output) {
  if (!handle || !output || FxHandleRefuses(handle)) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  handle->output = FrameOf(output->format, output->pixels, output->pitch, output->width, output->height);
  return 1;
}

std::int32_t Orv_SetRenderFxInfo(FxHandle handle, const RenderFxInfo* info) {
  if (!handle || !info || FxHandleRefuses(handle)) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  handle->placement = info->placement;
  handle->progress = info->progress;
  handle->quality = info->quality;
  handle->flags = info->flags;
  return 1;
}
