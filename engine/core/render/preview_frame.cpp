/*
 * Renders whole frames through a one-op program, so that its cache can answer repeated requests.
 * PreviewRenderFrame packs what identifies the frame into the op and leaves the chain and request
 * in thread-local pointers; when the op has to run, PreviewFrameExecute picks them up and renders.
 * PreviewCacheCreate has to succeed first, otherwise PreviewRenderFrame returns null.
 */
#include "engine/core/render/preview_frame.h"

#include <cstring>

#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/render_cache.h"

namespace {

constexpr RenderOpKind kPreviewFrame{RENDER_OP_PREVIEW_FRAME, PreviewFrameExecute};

RenderCache* g_preview_cache = nullptr;
RenderProgram* g_preview_program = nullptr;

// What the executor needs besides its arguments, for the length of one PreviewRenderFrame.
thread_local StageChain* t_chain = nullptr;
thread_local const RenderRequest* t_request = nullptr;

}  // namespace

Picture* PreviewRenderFrame(StageChain* chain, const RenderRequest* request, std::int32_t width, std::int32_t height,
                            std::uint32_t flags) {
  if (!g_preview_program || !chain || !request || !request->settings) return nullptr;
  if (width < 1 || height < 1 || width > kPictureMaxSide || height > kPictureMaxSide) return nullptr;

  ProgramClear(g_preview_program);
  PreviewFrameOp op;
  std::memset(&op, 0, sizeof op);
  op.frame_index = request->frame_index;
  op.flags = flags | RENDER_CALLER;
  op.width = static_cast<std::uint16_t>(width);
  op.height = static_cast<std::uint16_t>(height);
  // Copied by value, so the key depends on the contents of the settings and not on their address.
  std::memcpy(&op.settings, request->settings, sizeof op.settings);
  if (!ProgramAppendOp(g_preview_program, kPreviewFrame, &op, sizeof op)) return nullptr;

  // These pointers are not part of the op, so they do not affect the key. The run has to happen on
  // this thread for the executor to see them.
  t_chain = chain;
  t_request = request;
  Picture* picture = ProgramRunCached(g_preview_program, 0);
  // Cleared so that no pointer outlives the call; the executor fails when either is null.
  t_chain = nullptr;
  t_request = nullptr;
  return picture;
}

void PreviewReleaseFrame(Picture* picture) {
  if (picture && g_preview_program) ProgramReleasePicture(g_preview_program, picture);
}

std::int32_t PreviewFrameExecute(OpContext* ctx, const std::uint8_t* args) {
  PreviewFrameOp op;
  if (!ReadOpArgs(ctx, args, &op) || !t_chain || !t_request) return -1;
  // A copy, so that setting the output does not alter the caller's request.
  RenderRequest local = *t_request;
  Picture* picture = ProgramNewColourPicture(ctx->program, op.width, op.height, 0);
  if (!picture) return -1;
  local.output = picture;
  if (StageChainRender(t_chain, &local, op.flags) != 0) {
    // The picture has not been pushed yet, so the failure path has to release it itself.
    PictureRelease(ctx, picture);
    return -1;
  }
  return ProgramPushOrRelease(ctx, picture);
}

int PreviewCacheCreate() {
  if (g_preview_program) return 1;
  // A cache left by an attempt whose program could not be made is used again here.
  if (!g_preview_cache) g_preview_cache = RenderCacheCreate(nullptr, EnginePreviewBudget());
  if (g_preview_cache) g_preview_program = ProgramCreate(nullptr, g_preview_cache);
  return g_preview_program != nullptr;
}

RenderCache* PreviewCache() { return g_preview_cache; }

void PreviewCacheDestroy() {
  // The program lives in a child Pool of the cache's and goes with it.
  RenderCacheFree(g_preview_cache);
  g_preview_cache = nullptr;
  g_preview_program = nullptr;
}

void PreviewCacheFlush() {
  if (g_preview_cache) RenderCacheMakeRoom(g_preview_cache, -1);
}
