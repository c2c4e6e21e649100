/*
 * Creates the chain of render stages and turns each call of its owner into StageMessages for the
 * entries. The entries in use are packed from slot 0 and end at the first null handler, which
 * every walk over them relies on. Setup, update, reset, run and release visit the entries one by
 * one from here; a frame goes to the first entry alone, and a stage reaches the rest through
 * StageCallNext. The functions at the end turn a frame index into a 16-bit position, progress or
 * ramp.
 */
#include "engine/core/render/stage_chain.h"

#include <atomic>
#include <cstddef>

#include "engine/core/foundation/pool.h"
#include "engine/core/foundation/sys_heap.h"

namespace {

constexpr std::uint32_t kChainPuddle = 1024;

constexpr StageHandler kHandlers[kStageCount] = {StageSources, StageOverlay, StageDiffusor, StageMixer};

// Source ids are handed out once per process; 0 stays free for "no chain".
std::atomic<std::uint32_t> g_next_source{1};

std::uint32_t NewSource() {
  // fetch_add returns the value before the addition, so when the counter wraps one caller gets 0
  // and takes another number. Relaxed order is enough because only the uniqueness of the id
  // matters.
  std::uint32_t id = g_next_source.fetch_add(1, std::memory_order_relaxed);
  if (id == 0) id = g_next_source.fetch_add(1, std::memory_order_relaxed);
  return id;
}

// Stages reach their sub-records through the head's offsets; a head that does not point at
// the block's own sub-records would send them outside it.
bool HeadValid(const FxSettings* s) {
  return s && s->sources_offset == offsetof(FxSettings, sources_data) &&
         s->overlay_offset == offsetof(FxSettings, overlay_data) &&
         s->diffusor_offset == offsetof(FxSettings, diffusor_data) &&
         s->mixer_offset == offsetof(FxSettings, mixer_data);
}

std::uint32_t StageOn(const FxSettings* s, int stage) {
  switch (stage) {
    case 0: return FxSettingsSources(s)->flags & FX_STAGE_ON;
    case 1: return FxSettingsOverlay(s)->flags & FX_STAGE_ON;
    case 2: return FxSettingsDiffusor(s)->flags & FX_STAGE_ON;
    default: return FxSettingsMixer(s)->flags & FX_STAGE_ON;
  }
}

void Send(StageEntry* entry, StageMessage* message) { entry->handler(entry, message); }

// Calls the entry with a render message; bit 1 marks the last stage.
int RenderAt(StageEntry* entry, RenderRequest* request, std::uint32_t flags) {
  if (!entry->handler) return 1;
  StageMessage m{};
  m.code = STAGE_RENDER;
  // A stage that leaves the result alone counts as failed.
  m.result = -1;
  m.state = entry->state;
  m.pool = entry->chain->pool;
  m.request = request;
  // The slot at index 4 has no handler and returned above, so entry + 1 stays inside the array.
  m.flags = flags | ((entry + 1)->handler ? 0u : RENDER_LAST_STAGE);
  Send(entry, &m);
  return m.result;
}

}  // namespace

StageChain* StageChainCreate() {
  Pool* pool = PoolCreate(nullptr, kChainPuddle, 0);
  if (!pool) return nullptr;
  // The chain lies in its own pool, so PoolDelete frees it together with the stage states.
  auto* chain = static_cast<StageChain*>(PoolAlloc(pool, sizeof(StageChain), MEM_ZERO));
  if (!chain) {
    PoolDelete(pool);
    return nullptr;
  }
  chain->pool = pool;
  for (std::uint32_t i = 0; i <= kStageCount; ++i) {
    chain->entries[i].chain = chain;
    chain->entries[i].index = i;
  }
  chain->source = NewSource();
  return chain;
}

// Packs the handlers without gaps: with only the overlay off, entries 0 to 2 get sources, diffusor
// and mixer, and 3 and 4 get null. Settings with a wrong head leave an empty chain, which
// StageChainRender answers with 1.
void StageChainSelect(StageChain* chain, const FxSettings* settings) {
  if (!chain) return;
  int next = 0;
  if (HeadValid(settings))
    for (int j = 0; j < kStageCount; ++j)
      if (StageOn(settings, j)) chain->entries[next++].handler = kHandlers[j];
  for (int i = next; i <= kStageCount; ++i) chain->entries[i].handler = nullptr;
}

int StageChainInit(StageChain* chain, const FxSettings* settings, std::uint32_t width, std::uint32_t height) {
  if (!chain || !HeadValid(settings)) return 1;
  if (width < 1 || height < 1 || width > std::uint32_t(kPictureMaxSide) || height > std::uint32_t(kPictureMaxSide))
    return 1;
  const StageSize size{width, height};
  for (StageEntry* e = chain->entries; e->handler; ++e) {
    StageMessage m{};
    m.code = STAGE_SETUP;
    m.result = -1;
    m.pool = chain->pool;
    m.settings = settings;
    m.size = &size;
    Send(e, &m);
    if (m.result != 0) {
      // A stage that failed may still have handed over a state: its release frees it.
      e->state = m.state;
      StageChainRelease(chain);
      return m.result;
    }
    e->state = m.state;
  }
  return 0;
}

void StageChainUpdate(StageChain* chain, const FxSettings* settings) {
  if (!chain || !HeadValid(settings)) return;
  for (StageEntry* e = chain->entries; e->handler; ++e) {
    StageMessage m{};
    m.code = STAGE_UPDATE;
    m.state = e->state;
    m.pool = chain->pool;
    m.settings = settings;
    Send(e, &m);
  }
}

int StageChainRender(StageChain* chain, const RenderRequest* request, std::uint32_t flags) {
  if (!chain || !request || !HeadValid(request->settings) || !request->output) return 1;
  RenderRequest r = *request;
  r.source = chain->source;
  // Counted before the chain runs, so a frame that fails uses up its generation too.
  r.generation = ++chain->generation;
  return RenderAt(&chain->entries[0], &r, flags);
}

int StageCallNext(StageEntry* entry, RenderRequest* request, std::uint32_t flags) {
  if (!entry || entry->index >= kStageCount) return 1;
  return RenderAt(entry + 1, request, flags);
}

void StageChainReset(StageChain* chain) {
  if (!chain) return;
  for (StageEntry* e = chain->entries; e->handler; ++e) {
    StageMessage m{};
    m.code = STAGE_RESET;
    m.state = e->state;
    Send(e, &m);
  }
}

void StageChainRunPictures(StageChain* chain, const FxSettings* settings, StageRunPictures* run) {
  // Set before the checks, so the caller reads 0 pictures even for a null chain.
  run->count = 0;
  if (!chain || !HeadValid(settings)) return;
  for (StageEntry* e = chain->entries; e->handler; ++e) {
    if (!e->state) continue;
    StageMessage m{};
    m.code = STAGE_RUN;
    m.state = e->state;
    m.settings = settings;
    m.run = run;
    Send(e, &m);
  }
}

void StageChainRelease(StageChain* chain) {
  if (!chain) return;
  for (StageEntry* e = chain->entries; e->handler; ++e) {
    if (!e->state) continue;
    StageMessage m{};
    m.code = STAGE_RELEASE;
    m.pool = chain->pool;
    m.state = e->state;
    Send(e, &m);
    // Cleared so that a second release, such as the owner's after a failed StageChainInit, passes
    // this entry over.
    e->state = nullptr;
  }
}

void StageChainFree(StageChain* chain) {
  if (chain) PoolDelete(chain->pool);
}

std::uint16_t WindowPosition(const FxWindow* window, std::uint32_t index, std::uint32_t count) {
  const std::int64_t start = window->start_time, end = window->end_time;
  // A chain without frames stands at its end.
  const std::int64_t i = index < count ? index : count;
  // Signed 64-bit values let the end lie before the start. In a window of 0 to 65535, index 5 of
  // 10 gives 32767, or 32768 reversed.
  const std::int64_t forward = count ? start + i * (end - start) / count : end;
  const auto position = static_cast<std::uint16_t>(forward);
  return (window->flags & WINDOW_REVERSE) ? static_cast<std::uint16_t>(65535 - position) : position;
}

std::uint16_t ProgressOf(std::uint32_t index, std::uint32_t count) {
  // Also catches a count of 0 before the division.
  if (index >= count) return 65535;
  return static_cast<std::uint16_t>(std::uint64_t(index) * 65535 / count);
}

std::uint16_t WindowRamp(const FxWindow* window, std::uint32_t index, std::uint32_t count) {
  std::uint32_t p = ProgressOf(index, count);
  std::uint32_t lo = window->start_time, hi = window->end_time;
  // A window that does not rise is swapped and the progress mirrored: from 65535 to 0 the ramp
  // falls from 65535 at frame 0 to 0 at the last.
  if (lo >= hi) {
    lo = window->end_time;
    hi = window->start_time;
    p = 65535 - p;
  }
  std::uint32_t r;
  // With equal bounds one of the first two branches is taken, so the divisor hi - lo is never 0.
  // The product stays below 65535 x 65535 and fits 32 bits: p 32768 in a window of 16384 to 49152
  // gives 32767.
  if (p < lo) r = 0;
  else if (p >= hi) r = 65535;
  else r = (p - lo) * 65535 / (hi - lo);
  return (window->flags & WINDOW_REVERSE) ? static_cast<std::uint16_t>(65535 - r) : static_cast<std::uint16_t>(r);
}
