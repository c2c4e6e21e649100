/*
 * Builds and runs the two programs of a layer slot. The LayerRender functions choose colour or
 * mask, real or default keyframes, and mapping or plain scale, then all go through CompileAndRun.
 * LayerCompile fills the source program first, because the layer program embeds it, and lets the
 * source decide whether either may be cached. The slot keeps its programs between calls and clears
 * them on each compile, so its request has to be set beforehand and pictures handed back before
 * the next one.
 */
#include "engine/core/render/layer_compiler.h"

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/programs/engine_caches.h"
#include "engine/core/programs/picture_ops.h"
#include "engine/core/programs/quad_map.h"
#include "engine/core/render/image_load.h"
#include "engine/core/render/keyframe_motion.h"
#include "engine/core/render/video_input_op.h"

namespace {

constexpr std::int32_t kSmallPreviewWidth = 200;
constexpr std::int32_t kSmallPreviewHeight = 160;
constexpr std::uint16_t kVideoMiddle = 0x8000;

// A black colour layer, or a full mask: byte 0 (alpha or grey) 255, the colour bytes 0.
constexpr std::uint32_t kNoneColour = 255;
constexpr std::uint32_t kFillWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFillBlack = 0;

// Creates the program on first use and empties it afterwards, so that ops of the previous frame
// are not run again. It returns 0 only when creation fails.
int Prepare(RenderProgram** program, RenderCache* cache) {
  if (*program) {
    ProgramClear(*program);
    return 1;
  }
  *program = ProgramCreate(nullptr, cache);
  return *program != nullptr;
}

void EmitSmallPreviewScale(RenderProgram* program, bool draft) {
  if (draft) ScaleEmitDraft(program, kSmallPreviewWidth, kSmallPreviewHeight);
  else ScaleEmit(program, kSmallPreviewWidth, kSmallPreviewHeight, 0);
}

void EmitNone(RenderProgram* program, std::int32_t width, std::int32_t height, int colour) {
  if (colour) NewPictureEmit(program, width, height, 0);
  else NewGreyPictureEmit(program, width, height, 0);
  FillEmit(program, &kNoneColour, PLANES_ALL);
}

void EmitScale(RenderProgram* program, std::int32_t width, std::int32_t height, bool draft) {
  if (draft) ScaleEmitDraft(program, width, height);
  else ScaleEmit(program, width, height, 0);
}

// The source ops of a video layer. Returns whether its programs may use the render cache.
bool EmitVideo(RenderProgram* program, const FxLayer* layer, const RenderRequest* request, int colour,
               LayerTiming timing) {
  // The flag makes a B layer read the A input; an A layer is unaffected by it.
  const bool b_from_a = layer->kind == LAYER_VIDEO_B && (timing.flags & RENDER_B_FROM_A);
  const std::uint16_t input = (layer->kind == LAYER_VIDEO_A || b_from_a) ? INPUT_A : INPUT_B;
  // A request that no chain stamped has no identity the cache could tell frames apart by.
  const bool cached = (timing.flags & RENDER_CACHE_VIDEO) && request && request->source != 0;
  // Without a host input callback nothing is emitted and the source program stays empty.
  if (!request || !request->input) return cached;
  std::uint16_t position = kVideoMiddle;
  // Only an input that reports more than one frame follows the progress. A single frame, a failed
  // query or RENDER_NO_FRAME_COUNT keeps the fixed middle position, so the emitted op does not
  // change as the progress does.
  if (!(timing.flags & RENDER_NO_FRAME_COUNT)) {
    std::uint32_t count = 0;
    InputQuery query{};
    query.context = request->context;
    query.position = 0;
    query.input = input;
    query.frame_count = &count;
    if (request->input(&query) && count > 1) position = timing.progress;
  }
  VideoInputEmit(program, position, input, request, static_cast<std::uint32_t>(colour));
  // A mask is the brightness of the video picture, so this has to follow the input op.
  if (!colour) LuminanceEmit(program);
  if (timing.flags & RENDER_SMALL_PREVIEW) EmitSmallPreviewScale(program, (timing.flags & RENDER_DRAFT) != 0);
  return cached;
}

Picture* Run(LayerSlot* slot) {
  // The video ops find their request through this setting while the program runs. The previous one
  // is put back afterwards, so a render nested in another leaves the outer request in place.
  const RenderRequest* previous = VideoInputSetRequest(slot->request);
  Picture* picture = ProgramRunCached(slot->layer, 0);
  VideoInputSetRequest(previous);
  return picture;
}

Picture* CompileAndRun(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                       float axis_factor, int colour, int geometry, LayerTiming timing) {
  if (!LayerCompile(slot, layer, width, height, axis_factor, colour, geometry, timing)) return nullptr;
  return Run(slot);
}

// A copy of the layer's source part with default keyframes.
FxLayer SourcePart(const FxLayer* layer, std::uint32_t extras) {
  // Everything not copied below stays zero.
  FxLayer copy{};
  copy.kind = layer->kind;
  copy.play_mode = layer->play_mode;
  copy.loops = layer->loops;
  copy.entry = layer->entry;
  // Both ends get the same defaults, so interpolating between them gives no motion at any
  // progress.
  FxKeyframeSetDefaults(&copy.start);
  FxKeyframeSetDefaults(&copy.end);
  copy.extras = extras;
  return copy;
}

}  // namespace

std::uint16_t SequencePosition(std::uint16_t progress, std::uint8_t loops, std::uint32_t flags) {
  // Kept to 16 bits, an odd LOOPS gives 32768, the middle, and an even one gives 0, the start.
  // LOOPS 0 also takes the middle.
  if (flags & RENDER_STILL_FRAMES) return loops ? static_cast<std::uint16_t>(loops * 32768u) : 32768;
  // The cast drops completed runs: progress 40000 with 2 loops is 80000, which wraps to 14464 in
  // the second run. The last progress, 65535, gives 65534 and so stays at the end instead of
  // starting over.
  return loops ? static_cast<std::uint16_t>(std::uint32_t(progress) * loops) : progress;
}

std::uint32_t SequenceFrame(std::uint16_t position, std::uint32_t count, std::uint8_t play_mode) {
  if (count < 2) return 1;
  // 64 bits: sequences of 65536 members and more would wrap the 16.16 frame positions.
  const std::uint64_t n = count, f = position, m = n * 65536;
  // Rises to the middle, then falls. For 4 frames, position 32768 gives 262140, which is frame 4,
  // and 65535 gives 4, which is frame 1 again.
  const std::uint64_t pingpong = 2 * f * n < m ? 2 * f * n : n * 131071 - 2 * f * n;
  std::uint64_t h;
  switch (play_mode & PLAY_MASK) {
    // Taking off n makes the last position land exactly on 0. For 4 frames, position 0 gives
    // 262140 and frame 4, 32768 gives 131068 and frame 2, and 65535 gives 0 and frame 1.
    case PLAY_BACKWARD: h = m - f * n - n; break;
    case PLAY_PINGPONG: h = pingpong; break;
    case PLAY_PONGPING: h = m - pingpong - n; break;
    default: h = f * n; break;
  }
  // Adding one whole frame before the shift turns the zero-based position into a frame number from
  // 1: forward, 4 frames at 32768 give 131072 and so frame 3.
  const std::uint64_t frame = (h + 65536) >> 16;
  return static_cast<std::uint32_t>(frame < 1 ? 1 : frame > n ? n : frame);
}

int LayerCompile(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height, float axis_factor,
                 int colour, int geometry, LayerTiming timing) {
  const bool draft = (timing.flags & RENDER_DRAFT) != 0;
  RenderCache* cache = EngineCache();
  bool cache_use = true;
  if (!Prepare(&slot->source, cache)) return 0;
  RenderProgram* source = slot->source;

  // A local copy, because a missing entry changes the kind while the layer itself is const.
  std::uint8_t kind = layer->kind;
  CatalogueEntry* entry = nullptr;
  if (kind == LAYER_FILE || kind == LAYER_DIR) {
    entry = CatalogueEntryFromId(layer->entry);
    // A file or sequence layer that names no entry at all shows what an empty layer shows.
    if (!entry) kind = LAYER_NONE;
    else if (!CatalogueEntryHasName(entry)) return 0;
  }

  switch (kind) {
    case LAYER_NONE: EmitNone(source, width, height, colour); break;
    case LAYER_FILE:
    case LAYER_DIR: {
      const std::uint16_t position = SequencePosition(timing.progress, layer->loops, timing.flags);
      const std::uint32_t frame = SequenceFrame(position, CatalogueFrameCount(entry), layer->play_mode);
      ImageLoadEmit(source, entry, frame, static_cast<std::uint32_t>(colour));
      if (timing.flags & RENDER_SMALL_PREVIEW) EmitSmallPreviewScale(source, draft);
      break;
    }
    case LAYER_VIDEO_A:
    case LAYER_VIDEO_B:
      cache_use = EmitVideo(source, layer, slot->request, colour, timing);
      // The axis correction is not applied to video layers.
      axis_factor = 1.0f;
      break;
    default: break;
  }
  ProgramSetCache(source, cache_use ? cache : nullptr);

  if (!Prepare(&slot->layer, cache)) return 0;
  RenderProgram* program = slot->layer;
  SubProgramEmit(program, source);
  // Decided by the output size, not by the size of the source picture.
  if (LayerEdgeFixed(width, height)) {
    const std::int32_t margins[4] = {kLayerEdgeFixMargin, kLayerEdgeFixMargin, kLayerEdgeFixMargin,
                                     kLayerEdgeFixMargin};
    EdgeFixEmit(program, nullptr, PLANES_ALL, 0, margins);
  }
  // Inverting before the mapping leaves the background fill colour as it is. A mask has a single
  // plane, addressed as PLANE_ALPHA.
  if (layer->extras & EXTRAS_INVERSE) InvertEmit(program, colour ? PLANES_ALL : PLANE_ALPHA, 1);

  if (!geometry) {
    EmitScale(program, width, height, draft);
  } else {
    // Border, flip and tiles come from the start keyframe alone and do not change over the
    // animation.
    const FxKeyframe& kf = layer->start;
    QuadCorners corners;
    std::uint32_t bits =
        LayerCorners(&layer->start, &layer->end, timing.progress, width, height, axis_factor, &corners);
    const std::int32_t border[2] = {kf.border_x, kf.border_y};
    const bool has_border = border[0] != 0 || border[1] != 0;
    const std::uint32_t flip = kf.flip & FLIP_MASK;
    const std::uint32_t column_toggle = (kf.flip & TILESFLIP_H) ? 1 : 0;
    const std::uint32_t row_toggle = (kf.flip & TILESFLIP_V) ? 2 : 0;
    if (kf.tiles_x > 1 || kf.tiles_y > 1) {
      // The border is cut off the tiles here and is no soft edge then.
      const std::int32_t margins[4] = {border[0], border[1], border[0], border[1]};
      TilesEmit(program, PLANES_ALL, margins, kf.tiles_x, kf.tiles_y, flip, column_toggle, row_toggle);
    } else {
      // A flip without tiling uses the same tile op, with no margins cut off.
      if (flip) {
        const std::int32_t margins[4] = {0, 0, 0, 0};
        TilesEmit(program, PLANES_ALL, margins, kf.tiles_x, kf.tiles_y, flip, column_toggle, row_toggle);
      }
      // A bit outside the KEYFRAME_ ones that marks a soft border. It forces the quad map even
      // when the keyframe is at rest, since the plain scale takes no border.
      if (has_border) bits |= 0x100;
    }
    const std::uint32_t* fill = nullptr;
    // White wins when both extras are set. With neither, the quad map gets a null fill.
    if (layer->extras & EXTRAS_BACKGROUND_FILL_WHITE) fill = &kFillWhite;
    else if (layer->extras & EXTRAS_BACKGROUND_FILL_BLACK) fill = &kFillBlack;
    // Nothing moves the layer from its place, so scaling is enough. Tiles and flips were emitted
    // above and still apply.
    if (bits == 0) {
      EmitScale(program, width, height, draft);
    } else {
      const std::int32_t* soft = (bits & 0x100) ? border : nullptr;
      // Rotation, scale and move keep the layer a parallelogram; only displaced corners ask for
      // subdivision.
      const std::uint32_t switches = QUAD_SWITCH_SOFT | ((bits & KEYFRAME_BENT) ? QUAD_SWITCH_SUBDIVIDE : 0);
      if (draft)
        QuadMapEmitDraft(program, width, height, nullptr, soft, &corners, 1, fill, PLANES_ALL, switches);
      else
        QuadMapEmit(program, width, height, nullptr, soft, &corners, 1, fill, PLANES_ALL, switches);
    }
  }

  // The layer may be cached only if its source may. A small draft preview caches just the source
  // and redoes the placing.
  const bool layer_cached = cache_use && (!draft || !(timing.flags & RENDER_SMALL_PREVIEW));
  ProgramSetCache(program, layer_cached ? cache : nullptr);
  return 1;
}

Picture* LayerRender(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                     float axis_factor, LayerTiming timing) {
  return CompileAndRun(slot, layer, width, height, axis_factor, 1, 1, timing);
}

Picture* LayerRenderMask(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                         float axis_factor, LayerTiming timing) {
  return CompileAndRun(slot, layer, width, height, axis_factor, 0, 1, timing);
}

// The extras are kept and the mapping path is used, so inversion and background fill are still
// handled; the axis factor is fixed at 1.
Picture* LayerRenderDefault(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                            LayerTiming timing) {
  const FxLayer copy = SourcePart(layer, layer->extras);
  return CompileAndRun(slot, &copy, width, height, 1.0f, 1, 1, timing);
}

// With geometry 0 the axis factor is passed along but has no effect on the result.
Picture* LayerRenderStill(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                          float axis_factor, LayerTiming timing) {
  const FxLayer copy = SourcePart(layer, 0);
  return CompileAndRun(slot, &copy, width, height, axis_factor, 1, 0, timing);
}

Picture* LayerRenderStillMask(LayerSlot* slot, const FxLayer* layer, std::int32_t width, std::int32_t height,
                              float axis_factor, LayerTiming timing) {
  const FxLayer copy = SourcePart(layer, 0);
  return CompileAndRun(slot, &copy, width, height, axis_factor, 0, 0, timing);
}

void LayerSlotReleasePicture(LayerSlot* slot, Picture* picture) {
  // The picture came from running the layer program, so it goes back to that one and not to the
  // source.
  if (picture) ProgramReleasePicture(slot->layer, picture);
}

void LayerSlotFree(LayerSlot* slot) {
  ProgramFree(slot->source);
  ProgramFree(slot->layer);
  // Null pointers make Prepare create new programs if the slot is used again.
  slot->source = nullptr;
  slot->layer = nullptr;
}
