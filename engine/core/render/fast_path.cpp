#include "engine/core/render/fast_path.h"

#include <cstring>

#include "engine/core/kernels/contrast_table.h"
#include "engine/core/render/layer_compiler.h"
#include "engine/core/render/stage_diffusor.h"
#include "engine/core/render/stage_mixer.h"

namespace {

// A layer that shows a host input as it is: its picture is the input at the output's size,
// taken through the layer program untouched but for the edge fix.
bool PlainVideoLayer(const FxLayer& layer, std::uint8_t kind) {
  FxKeyframe plain;
  FxKeyframeSetDefaults(&plain);
  return layer.kind == kind && layer.extras == 0 && std::memcmp(&layer.start, &plain, sizeof plain) == 0 &&
         std::memcmp(&layer.end, &plain, sizeof plain) == 0;
}

// The sources, an overlay stage without a graphic (it lets the rest draw and adds nothing),
// then the diffusor: the entry after the diffusor's, or null when the chain is not so.
const StageEntry* AfterDiffusor(const StageChain* chain, const FxSettings* settings) {
  const StageEntry* e = chain->entries;
  if (e->handler != StageSources) return nullptr;
  ++e;
  if (e->handler == StageOverlay) {
    if (FxSettingsOverlay(settings)->overlay_gfx.kind != LAYER_NONE) return nullptr;
    ++e;
  }
  return e->handler == StageDiffusor ? e + 1 : nullptr;
}

// Full quality with both host inputs, shown by plain video layers.
bool PlainSources(const FxSettings* settings, std::uint32_t flags) {
  const FxSources* sources = FxSettingsSources(settings);
  return !(flags & (RENDER_DRAFT | RENDER_B_FROM_A)) && PlainVideoLayer(sources->source_a, LAYER_VIDEO_A) &&
         PlainVideoLayer(sources->source_b, LAYER_VIDEO_B);
}

// The diffusor's cross-fade, which in the mixer's fade mode is the frame: the mixer, switched
// on or not, never runs.
bool ReducesToCrossFade(const StageChain* chain, const FxSettings* settings, std::uint32_t flags) {
  const StageEntry* after = AfterDiffusor(chain, settings);
  const FxDiffusor* d = FxSettingsDiffusor(settings);
  return after && (!after->handler || after->handler == StageMixer) && PlainSources(settings, flags) &&
         FxSettingsMixer(settings)->mode == MODE_FADE && DiffusorFades(d) && d->soft == 0;
}

// The mixer's plain mode drawing A through its ramped mask over B, which the diffusor laid
// down: no shake, trail, shrink or turn.
bool ReducesToMaskWipe(const StageChain* chain, const FxSettings* settings, std::uint32_t flags) {
  const StageEntry* after = AfterDiffusor(chain, settings);
  const FxDiffusor* d = FxSettingsDiffusor(settings);
  return after && after->handler == StageMixer && !(after + 1)->handler && PlainSources(settings, flags) &&
         FxSettingsMixer(settings)->mode == MODE_PLAIN && d->soft == 0 && d->random == 0 && d->rotation == 0 &&
         d->borleft == 0 && d->borright == 0 && d->bortop == 0 && d->borbottom == 0;
}

void PlanEdges(std::int32_t width, std::int32_t height, FastPathPlan* plan) {
  plan->input_margin = LayerEdgeFixed(width, height) ? kLayerEdgeFixMargin : 0;
  std::memcpy(plan->output_edge_fix, kSourcesEdgeFix, sizeof kSourcesEdgeFix);
}

void PlanCrossFade(const FxSettings* settings, std::uint32_t frame_index, std::uint32_t frame_count,
                   std::int32_t width, std::int32_t height, FastPathPlan* plan) {
  const std::uint32_t count = SourcesLaterFrameCount(frame_count, FxSettingsSources(settings)->l0_moreframes);
  plan->weight = DiffusorFadeRamp(&FxSettingsDiffusor(settings)->fade_time, frame_index, count);
  PlanEdges(width, height, plan);
}

void PlanMaskWipe(const FxSettings* settings, std::uint32_t frame_index, std::uint32_t frame_count,
                  std::int32_t width, std::int32_t height, FastPathPlan* plan) {
  const std::uint32_t count = SourcesLaterFrameCount(frame_count, FxSettingsSources(settings)->l0_moreframes);
  const FxMixer* mixer = FxSettingsMixer(settings);
  ContrastSpec spec{MixerPosition(mixer, frame_index, count), mixer->level, plan->ramp, nullptr};
  ContrastTableBuild(&spec);
  PlanEdges(width, height, plan);
}

struct FastPathEntry {
  FastPathKind kind;
  bool (*reduces)(const StageChain* chain, const FxSettings* settings, std::uint32_t flags);
  void (*plan)(const FxSettings* settings, std::uint32_t frame_index, std::uint32_t frame_count, std::int32_t width,
               std::int32_t height, FastPathPlan* plan);
};

constexpr FastPathEntry kFastPaths[] = {
    {FAST_PATH_CROSS_FADE, ReducesToCrossFade, PlanCrossFade},
    {FAST_PATH_MASK_WIPE, ReducesToMaskWipe, PlanMaskWipe},
};

// The mixer's entry: the last of the chain.
StageEntry* MixerEntry(StageChain* chain) {
  StageEntry* e = chain->entries;
  while ((e + 1)->handler) ++e;
  return e->handler == StageMixer ? e : nullptr;
}

}  // namespace

FastPathKind FastPathFind(const StageChain* chain, const FxSettings* settings, std::uint32_t frame_index,
                          std::uint32_t frame_count, std::int32_t width, std::int32_t height, std::uint32_t flags,
                          FastPathPlan* plan) {
  *plan = FastPathPlan{};
  if (!chain || !settings) return FAST_PATH_NONE;
  for (const FastPathEntry& entry : kFastPaths) {
    if (!entry.reduces(chain, settings, flags)) continue;
    plan->kind = entry.kind;
    entry.plan(settings, frame_index, frame_count, width, height, plan);
    return entry.kind;
  }
  return FAST_PATH_NONE;
}

int FastPathPrepare(StageChain* chain, const RenderRequest* request, std::uint32_t flags, FastPathPlan* plan) {
  if (plan->kind != FAST_PATH_MASK_WIPE) return plan->kind != FAST_PATH_NONE;
  StageEntry* mixer = MixerEntry(chain);
  if (!mixer) return 0;
  // The request as it reaches the mixer: a frame of the chain, with the sources' later frame
  // count, passed on by every stage without the caller's flag.
  RenderRequest r = *request;
  r.source = chain->source;
  r.generation = ++chain->generation;
  r.frame_count = SourcesLaterFrameCount(request->frame_count, FxSettingsSources(request->settings)->l0_moreframes);
  Picture* mask = MixerMaskRender(mixer, &r, (flags & ~RENDER_CALLER) | RENDER_LAST_STAGE);
  plan->mask = mask;
  return mask != nullptr;
}

void FastPathFinish(StageChain* chain, FastPathPlan* plan) {
  if (!plan->mask) return;
  if (StageEntry* mixer = MixerEntry(chain)) MixerMaskRelease(mixer, plan->mask);
  plan->mask = nullptr;
}
