/*
 * Builds and tears down the editor's shared record and manages the strings that belong to it. The
 * record lives in the Pool it owns, along with its settings, ticker list and strings, while the
 * effect tree and the icons need a release of their own. Creation fills a zeroed record and hands
 * a partly built one to EditorContextFree on failure.
 */
#include "engine/store/editor_context.h"

#include <cstring>

#include "engine/core/foundation/sys_heap.h"

namespace {

FxSettings* SettingsAlloc(Pool* pool) {
  return static_cast<FxSettings*>(PoolAlloc(pool, sizeof(FxSettings), MEM_ZERO));
}

// The provider is remembered in the context so that the icons go back to the one that made them.
// Without an image list the icons are still loaded individually.
void LoadIcons(EditorContext* context) {
  const EditorIconProvider* provider = EditorIconProviderGet();
  context->icon_provider = provider;
  context->image_list = provider->list_create(kEditorIconSize, kEditorIconSize, kEditorImageListRoom);
  for (int i = 0; i < kEditorIconCount; ++i) {
    context->icons[i] = provider->icon_load(kEditorIconResources[i]);
    if (context->image_list) provider->list_add(context->image_list, context->icons[i]);
  }
}

}  // namespace

EditorContext* EditorContextCreate() {
  Pool* pool = PoolCreate(nullptr, kContextPuddleSize, 0);
  if (!pool) return nullptr;
  auto* context = static_cast<EditorContext*>(PoolAlloc(pool, sizeof(EditorContext), MEM_ZERO));
  if (!context) {
    PoolDelete(pool);
    return nullptr;
  }
  context->pool = pool;
  context->tickers = TickerListCreate(pool);
  context->current = SettingsAlloc(pool);
  context->as_opened = SettingsAlloc(pool);
  context->undo = SettingsAlloc(pool);
  context->store = FxTreeCreate();
  LoadIcons(context);
  context->preview_aspect = 1.25f;
  context->axis_factor = 1.0f;
  context->preview_rate = 25;
  context->preview_rate2 = 25;
  context->preview_frames = 25;
  // The allocations are tested together after the icons are loaded, so one exit releases whatever
  // was obtained.
  if (!context->tickers || !context->current || !context->as_opened || !context->undo || !context->store) {
    EditorContextFree(context);
    return nullptr;
  }
  FxSettingsSetDefaults(context->current);
  // The opened state begins equal to the current one; the undo settings stay zeroed.
  FxSettingsCopy(context->as_opened, context->current);
  return context;
}

// Icons and tree are released first because their handles are stored in the record, which
// disappears with the Pool.
void EditorContextFree(EditorContext* context) {
  if (!context) return;
  const EditorIconProvider* provider = context->icon_provider;
  if (provider) {
    if (context->image_list) provider->list_destroy(context->image_list);
    for (IconHandle icon : context->icons)
      if (icon) provider->icon_release(icon);
  }
  FxTreeFree(context->store);
  // The record, its settings, the ticker list and every string go with the Pool.
  PoolDelete(context->pool);
}

// Takes the length without terminator: 5 yields 6 zeroed bytes. The limit keeps the addition from
// wrapping around.
char* ContextStringAlloc(EditorContext* context, std::uint32_t n) {
  if (n >= 0xFFFFFFF0u) return nullptr;
  return static_cast<char*>(PoolAllocSized(context->pool, n + 1, MEM_ZERO));
}

char* ContextStringDup(EditorContext* context, const char* text) {
  if (!text || !*text) return nullptr;
  const std::size_t length = std::strlen(text);
  // Tested before the narrowing cast, which would turn 0x100000005 into 5. The copied text needs
  // no terminator because the block is zeroed.
  if (length >= 0xFFFFFFF0u) return nullptr;
  char* copy = ContextStringAlloc(context, static_cast<std::uint32_t>(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

void ContextStringFree(EditorContext* context, char* text) {
  if (text) PoolFreeSized(context->pool, text);
}

// The slot must hold null or a string from this context's Pool. Null or empty text clears it.
void ContextStringSet(EditorContext* context, char** slot, const char* text) {
  if (text == *slot) return;
  // The copy comes first: the text may lie inside the string it replaces.
  char* copy = ContextStringDup(context, text);
  ContextStringFree(context, *slot);
  *slot = copy;
}
