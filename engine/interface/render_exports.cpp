#include "engine/interface/render_exports.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/processor_count.h"
#include "engine/core/kernels/heap_picture.h"
#include "engine/core/kernels/picture_copy.h"
#include "engine/core/kernels/plane_fill.h"
#include "engine/interface/engine_library.h"
#include "engine/interface/fx_record.h"
#include "engine/interface/orv_exports.h"
#include "engine/store/host_values.h"

namespace {

constexpr std::uint32_t kPuddleSize = 1024;

// An effect runs over 10000 frames; each extra frame of the sources takes 50 of them.
constexpr std::uint32_t kEffectFrames = 10000;
constexpr std::uint32_t kFramesPerExtraFrame = 50;

// Outputs this small (or smaller) render without extra frames, trail and borders.
constexpr std::uint32_t kSmallOutputWidth = 189;
constexpr std::uint32_t kSmallOutputHeight = 159;

// Below these qualities: draft ops; and also without extra frames, trail and borders.
constexpr float kDraftQuality = 0.66f;
constexpr float kReducedQuality = 0.34f;

// One output picture in its own Pool, so that a converter can keep it after the renderer let
// go of it.
struct OutputPicture {
  explicit OutputPicture(Pool* p) : pool(p) {}
  ~OutputPicture() { PoolDelete(pool); }
  OutputPicture(const OutputPicture&) = delete;
  OutputPicture& operator=(const OutputPicture&) = delete;

  Pool* pool;
  Picture* picture = nullptr;
  // Held from the start of a render into the picture to the end of its conversion.
  std::mutex busy;
};

std::shared_ptr<OutputPicture> MakeOutputPicture(std::int32_t width, std::int32_t height) {
  Pool* pool = PoolCreate(nullptr, kPuddleSize, 0);
  if (!pool) return nullptr;
  std::shared_ptr<OutputPicture> out;
  try {
    out = std::make_shared<OutputPicture>(pool);
  } catch (const std::bad_alloc&) {
    PoolDelete(pool);
    return nullptr;
  }
  out->picture = PictureNew(pool, width, height, PLANES_COLOUR);
  return out->picture ? out : nullptr;
}

struct CachedRenderer {
  // What the chain was built for: the record (its stamp and all its bytes) and the output size.
  bool built;
  std::uint32_t stamp;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t record_size;
  std::uint8_t record[kFxRecordMaxSize];
  FxSettings settings;
  StageChain* chain;
  std::shared_ptr<OutputPicture> current;    // the next frame renders here
  std::shared_ptr<OutputPicture> alternate;  // the other picture when alternating
  FxHandleState* run_owner;                  // whose run the chain's run pictures hold; null: none
};

// Changed only under the engine lock.
CachedRenderer g_renderer;
std::uint32_t g_rebuilds = 0;
// -1 until the first render asks the processor count.
std::atomic<int> g_alternating{-1};
std::atomic<int> g_fast_paths{1};

bool Alternating() {
  int on = g_alternating.load();
  if (on < 0) {
    on = ProcessorCount() >= 2 ? 1 : 0;
    g_alternating.store(on);
  }
  return on != 0;
}

// Leaves out the extra frames of the sources and the diffusor's trail and borders.
void ReduceExtraFrames(FxSettings* settings) {
  FxSettingsSources(settings)->l0_moreframes = 0;
  FxDiffusor* diffusor = FxSettingsDiffusor(settings);
  diffusor->soft = 0;
  diffusor->borleft = 0;
  diffusor->borright = 0;
  diffusor->bortop = 0;
  diffusor->borbottom = 0;
}

bool KeyMatches(const FxRecordHead& head, const std::uint8_t* record, std::uint32_t size, std::uint32_t width,
                std::uint32_t height) {
  const CachedRenderer& r = g_renderer;
  // Stamps are seeded from the clock and repeat across runs, so the bytes decide as well.
  return r.built && r.stamp == head.stamp && r.width == width && r.height == height && r.record_size == size &&
         std::memcmp(r.record, record, size) == 0;
}

bool Rebuild(const std::uint8_t* record, std::uint32_t size, std::uint32_t width, std::uint32_t height) {
  // Decoded aside, so that a record that does not decode leaves the built renderer as it was.
  FxSettings decoded;
  if (!FxRecordDecode(record, size, &decoded)) return false;
  FxSettingsReverseMixerWindow(&decoded);
  if (width <= kSmallOutputWidth && height <= kSmallOutputHeight) ReduceExtraFrames(&decoded);

  ++g_rebuilds;
  RenderExportsFree();
  HostValuesRead(EngineHostValues());
  CachedRenderer& r = g_renderer;
  FxSettingsCopy(&r.settings, &decoded);
  r.chain = StageChainCreate();
  if (!r.chain) return false;
  StageChainSelect(r.chain, &r.settings);
  // The stages render only with the states that a successful set-up made.
  if (StageChainInit(r.chain, &r.settings, width, height) != 0) {
    RenderExportsFree();
    return false;
  }
  StageChainUpdate(r.chain, &r.settings);
  r.current = MakeOutputPicture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (!r.current) {
    RenderExportsFree();
    return false;
  }
  r.built = true;
  r.stamp = FxRecordReadHead(record).stamp;
  r.width = width;
  r.height = height;
  r.record_size = size;
  std::memcpy(r.record, record, size);
  return true;
}

// ---- Runs of frames --------------------------------------------------------------------------

StageRunPictures ChainRunPictures() {
  StageRunPictures pictures{};
  StageChainRunPictures(g_renderer.chain, &g_renderer.settings, &pictures);
  return pictures;
}

void RunPicturesFree(FxRun* run) {
  for (int i = 0; i < run->count; ++i) HeapPictureFree(run->pictures[i]);
  run->count = 0;
  run->saved = 0;
}

// Whether the run's copies are made for the chain's pictures.
bool RunPicturesFit(const FxRun& run, const StageRunPictures& chain) {
  if (run.count != chain.count) return false;
  for (int i = 0; i < run.count; ++i) {
    if (run.pictures[i]->width != chain.pictures[i]->width || run.pictures[i]->height != chain.pictures[i]->height)
      return false;
  }
  return true;
}

void CopyRunPictures(Picture* const* from, Picture* const* to, int count) {
  for (int i = 0; i < count; ++i)
    PictureCopyPlanes(from[i], 0, 0, to[i], 0, 0, from[i]->width, from[i]->height, PLANES_ALL);
}

// Another handle's frame or effect takes the chain: the run it holds is copied into its
// handle. A run that cannot be kept ends, and its handle's next frame starts a new one.
void RunPutAside() {
  CachedRenderer& r = g_renderer;
  FxHandleState* owner = r.run_owner;
  r.run_owner = nullptr;
  if (!owner || !r.chain) return;
  FxRun& run = owner->run;
  const StageRunPictures chain = ChainRunPictures();
  if (!RunPicturesFit(run, chain)) {
    RunPicturesFree(&run);
    for (; run.count < chain.count; ++run.count) {
      run.pictures[run.count] = HeapPictureNewRgba(chain.pictures[run.count]->width, chain.pictures[run.count]->height);
      if (!run.pictures[run.count]) {
        RunPicturesFree(&run);
        run.started = 0;
        return;
      }
    }
  }
  CopyRunPictures(chain.pictures, run.pictures, chain.count);
  run.saved = 1;
}

// The handle's frame is about to render on the chain: its run goes on there, from where its
// last frame left it, or a new run starts. fresh: the chain was made for this frame.
void RunEnter(FxHandleState* handle, bool fresh) {
  CachedRenderer& r = g_renderer;
  FxRun& run = handle->run;
  const std::uint32_t frame = RenderFrameIndex(handle->progress);
  const bool goes_on = run.started && run.change == handle->change_counter && run.width == r.width &&
                       run.height == r.height && frame >= run.frame;
  const StageRunPictures chain = ChainRunPictures();
  const bool taken_over = r.run_owner != handle;
  if (taken_over) RunPutAside();
  if (taken_over && goes_on && run.saved && RunPicturesFit(run, chain))
    CopyRunPictures(run.pictures, chain.pictures, chain.count);
  else if ((taken_over || !goes_on) && !fresh)
    for (int i = 0; i < chain.count; ++i) PictureFillPlanes(chain.pictures[i], PLANES_ALL, 0);
  r.run_owner = handle;
  run.saved = 0;
  run.started = 1;
  run.frame = frame;
  run.change = handle->change_counter;
  run.width = r.width;
  run.height = r.height;
}

}  // namespace

std::uint32_t RenderFrameIndex(double progress) {
  if (!(progress > 0)) return 0;
  if (progress >= 1) return kEffectFrames;
  return static_cast<std::uint32_t>(progress * kEffectFrames);
}

std::uint32_t RenderFrameCount(std::uint16_t l0_moreframes) {
  const std::uint32_t taken = kFramesPerExtraFrame * l0_moreframes;
  return taken < kEffectFrames ? kEffectFrames - taken : 0;
}

void RenderExportsHandle(FxHandleState* handle, EngineLockHold* lock) {
  FxRecordHead head = FxRecordReadHead(handle->record);
  if (head.valid == FX_RECORD_EMPTY) {
    if (!FxRecordInitDefault(handle->record, sizeof handle->record)) return;
    head = FxRecordReadHead(handle->record);
    // The host's record is gone; the default stands for it, judged and keyed by its own size
    // at every frame, and handing in the empty record again keeps it and its stamp.
    handle->stored_size = 0;
  }
  const std::uint32_t size = FxRecordHeldSize(handle->record, handle->stored_size);
  if (head.valid != FX_RECORD_VALID || !FxRecordUsable(handle->record, size)) return;
  if (!HostFrameUsable(handle->output)) return;
  const std::uint32_t width = handle->output.width;
  const std::uint32_t height = handle->output.height;
  const bool fresh = !KeyMatches(head, handle->record, size, width, height);
  if (fresh) {
    // Another handle's run goes with the chain unless it is kept first.
    if (g_renderer.run_owner != handle) RunPutAside();
    if (!Rebuild(handle->record, size, width, height)) return;
  }
  RunEnter(handle, fresh);
  RenderFxFrame(&g_renderer.settings, handle, lock);
}

int RenderFxFrame(const FxSettings* settings, FxHandleState* handle, EngineLockHold* lock) {
  CachedRenderer& r = g_renderer;
  if (!r.built || !r.chain || !r.current) return 0;
  RenderRequest request{};
  request.context = handle;
  request.input = RenderInputPull;
  request.output = r.current->picture;
  request.settings = settings;
  request.frame_index = RenderFrameIndex(handle->progress);
  request.frame_count = RenderFrameCount(FxSettingsSources(settings)->l0_moreframes);
  request.axis_factor = 1.0f;

  std::uint32_t flags = RENDER_CALLER;
  if (!handle->input_b.pixels) flags |= RENDER_B_FROM_A;
  if (handle->quality < kDraftQuality) flags |= RENDER_DRAFT;
  FxSettings reduced;
  if (handle->quality < kReducedQuality) {
    FxSettingsCopy(&reduced, settings);
    ReduceExtraFrames(&reduced);
    request.settings = &reduced;
  }

  FastPathPlan plan;
  const std::uint32_t fields = handle->flags & RENDER_FLAGS_FIELDS;
  if (g_fast_paths.load() && HostFramesSuitFastPath(handle->input_a, handle->input_b, handle->output, fields) &&
      FastPathFind(r.chain, request.settings, request.frame_index, request.frame_count,
                   static_cast<std::int32_t>(handle->output.width), static_cast<std::int32_t>(handle->output.height),
                   flags, &plan) != FAST_PATH_NONE &&
      FastPathPrepare(r.chain, &request, flags, &plan)) {
    const HostFrame a = handle->input_a, b = handle->input_b, output = handle->output;
    if (plan.mask) {
      // The mask belongs to the chain: the pass runs under the lock.
      const int done = HostFramesFastPath(plan, a, b, output);
      FastPathFinish(r.chain, &plan);
      return done;
    }
    // The pass reads only the host's frames: the lock goes back first, so that another
    // thread's frame renders meanwhile.
    FxHandleDropRenderHold(handle);
    lock->Release();
    return HostFramesFastPath(plan, a, b, output);
  }

  const std::shared_ptr<OutputPicture> frame = r.current;
  const std::lock_guard<std::mutex> busy(frame->busy);
  if (StageChainRender(r.chain, &request, flags) != 0) return 0;
  const Picture picture = *frame->picture;
  const HostFrame output = handle->output;

  if (Alternating()) {
    if (!r.alternate) r.alternate = MakeOutputPicture(picture.width, picture.height);
    if (r.alternate) {
      // The next frame renders into the other picture while this one is converted unlocked.
      std::swap(r.current, r.alternate);
      FxHandleDropRenderHold(handle);
      lock->Release();
    }
  }
  return PictureToHostFrame(picture, output, fields);
}

void RenderExportsFree() {
  CachedRenderer& r = g_renderer;
  if (r.chain) {
    StageChainRelease(r.chain);
    StageChainFree(r.chain);
    r.chain = nullptr;
  }
  r.current.reset();
  r.alternate.reset();
  r.built = false;
  r.run_owner = nullptr;
}

void RenderExportsForget(FxHandleState* handle) {
  if (g_renderer.run_owner == handle) g_renderer.run_owner = nullptr;
  RunPicturesFree(&handle->run);
}

std::uint32_t RenderExportsRebuildCount() { return g_rebuilds; }

void RenderExportsSetAlternating(int on) { g_alternating.store(on ? 1 : 0); }

void RenderExportsSetFastPaths(int on) { g_fast_paths.store(on ? 1 : 0); }

std::int32_t Orv_RenderFx(FxHandle handle) {
  if (!handle || FxHandleRefuses(handle)) return 0;
  EngineLockHold lock;
  if (!lock.held()) return 0;
  RenderExportsHandle(handle, &lock);
  if (lock.held()) FxHandleDropRenderHold(handle);
  return 1;
}
