// The sources stage: renders SOURCE_A and SOURCE_B at the output size and hands them, as the
// request's pictures A and B, to the rest of the chain.
#include "engine/core/kernels/edge_fix.h"
#include "engine/core/render/layer_compiler.h"
#include "engine/core/render/stage_common.h"

namespace {

struct SourcesState {
  LayerSlot a;
  LayerSlot b;
};

// Returns 1 without calling the chain unless both sources come back with colour at the output
// size; otherwise returns the chain's result.
int Render(StageEntry* entry, SourcesState* state, RenderRequest* r, std::uint32_t flags) {
  const FxSources* s = FxSettingsSources(r->settings);
  Picture* out = r->output;
  const std::int32_t w = out->width, h = out->height;

  // The chain gets a copy, so the caller's request keeps its own frame count and pictures. Both
  // source windows are placed with that full count.
  RenderRequest q = *r;
  q.frame_count = SourcesLaterFrameCount(r->frame_count, s->l0_moreframes);

  const float axis = StageAxis(r, flags);
  state->a.request = r;
  state->b.request = r;
  Picture* a = LayerRender(&state->a, &s->source_a, w, h, axis,
                           {WindowPosition(&s->window_a, r->frame_index, r->frame_count), flags});
  Picture* b = LayerRender(&state->b, &s->source_b, w, h, axis,
                           {WindowPosition(&s->window_b, r->frame_index, r->frame_count), flags});
  int result = 1;
  if (PictureSized(a, w, h) && PictureSized(b, w, h) && HasColour(a) && HasColour(b)) {
    q.picture_a = a;
    q.picture_b = b;
    result = StageCallNext(entry, &q, flags & ~RENDER_CALLER);
    // The edge fix works on the output, so it follows the chain that draws it, and it runs even
    // when the chain reports an error.
    EdgeFixPicture(out, PLANES_ALL, kSourcesEdgeFix[0], kSourcesEdgeFix[1], kSourcesEdgeFix[2], kSourcesEdgeFix[3],
                 nullptr);
  }
  // The chain reads a and b through q, so they are released only after its call has returned.
  LayerSlotReleasePicture(&state->a, a);
  LayerSlotReleasePicture(&state->b, b);
  return result;
}

}  // namespace

std::uint32_t SourcesLaterFrameCount(std::uint32_t count, std::uint16_t moreframes) {
  // The later stages reach their end L0_MOREFRAMES frames before the sources do.
  constexpr std::uint64_t kFewestFrames = 5;
  const std::uint64_t more = moreframes;
  // 100 frames with 10 more give 90. 12 with 10 give the floor of 5, and so does a count of 3, so
  // the result can exceed count.
  return static_cast<std::uint32_t>(more + kFewestFrames < count ? count - more : kFewestFrames);
}

int StageSources(StageEntry* entry, StageMessage* m) {
  auto* state = static_cast<SourcesState*>(m->state);
  switch (m->code) {
    case STAGE_SETUP:
      state = StageStateNew<SourcesState>(m->pool);
      m->state = state;
      m->result = state ? 0 : 1;
      break;
    case STAGE_RELEASE:
      // The slots are part of the state and must be freed before it.
      if (state) {
        LayerSlotFree(&state->a);
        LayerSlotFree(&state->b);
      }
      StageStateFree(m->pool, state);
      m->result = 0;
      break;
    case STAGE_RENDER:
      m->result = static_cast<std::int16_t>(state ? Render(entry, state, m->request, m->flags) : 1);
      break;
    default: m->result = 0; break;
  }
  return 1;
}
