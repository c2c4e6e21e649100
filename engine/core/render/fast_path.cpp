#include "engine/core/render/fast_path.h"

#include <cstring>

#include "engine/core/render/layer_compiler.h"
#include "engine/core/render/stage_diffusor.h"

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
// then the diffusor's cross-fade, which in the mixer's fade mode is the frame: the mixer,
// switched on or not, never runs.
bool CrossFadeChain(const StageChain* chain, const FxSettings* settings) {
  const StageEntry* e = chain->entries;
  if (e->handler != StageSources) return false;
  ++e;
  if (e->handler == StageOverlay) {
    if (FxSettingsOverlay(settings)->overlay_gfx.kind != LAYER_NONE) return false;
    ++e;
  }
  if (e->handler != StageDiffusor) return false;
  ++e;
  return !e->handler || e->handler == StageMixer;
}

bool ReducesToCrossFade(const StageChain* chain, const FxSettings* settings, std::uint32_t flags) {
  const FxSources* sources = FxSettingsSources(settings);
  const FxDiffusor* d = FxSettingsDiffusor(settings);
  return CrossFadeChain(chain, settings) && !(flags & (RENDER_DRAFT | RENDER_B_FROM_A)) &&
         FxSettingsMixer(settings)->mode == MODE_FADE && DiffusorFades(d) && d->soft == 0 &&
         PlainVideoLayer(sources->source_a, LAYER_VIDEO_A) && PlainVideoLayer(sources->source_b, LAYER_VIDEO_B);
}

void PlanCrossFade(const FxSettings* settings, std::uint32_t frame_index, std::uint32_t frame_count,
                   std::int32_t width, std::int32_t height, FastPathPlan* plan) {
  const std::uint32_t count = SourcesLaterFrameCount(frame_count, FxSettingsSources(settings)->l0_moreframes);
  plan->weight = DiffusorFadeRamp(&FxSettingsDiffusor(settings)->fade_time, frame_index, count);
  plan->input_margin = LayerEdgeFixed(width, height) ? kLayerEdgeFixMargin : 0;
  std::memcpy(plan->output_edge_fix, kSourcesEdgeFix, sizeof kSourcesEdgeFix);
}

struct FastPathEntry {
  FastPathKind kind;
  bool (*reduces)(const StageChain* chain, const FxSettings* settings, std::uint32_t flags);
  void (*plan)(const FxSettings* settings, std::uint32_t frame_index, std::uint32_t frame_count, std::int32_t width,
               std::int32_t height, FastPathPlan* plan);
};

constexpr FastPathEntry kFastPaths[] = {
    {FAST_PATH_CROSS_FADE, ReducesToCrossFade, PlanCrossFade},
};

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
