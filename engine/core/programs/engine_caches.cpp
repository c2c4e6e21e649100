/*
 * Holds the one render cache pointer and ties its lifetime to the catalogue's; trimming does
 * nothing while no cache exists.
 */
#include "engine/core/programs/engine_caches.h"

#include "engine/core/catalogue/catalogue.h"
#include "engine/core/programs/engine_budget.h"
#include "engine/core/programs/render_cache.h"

namespace {

RenderCache* g_engine_cache = nullptr;

}  // namespace

RenderCache* EngineCache() { return g_engine_cache; }

int EngineCachesCreate() {
  // A repeated call keeps the existing cache and its size.
  if (!g_engine_cache) g_engine_cache = RenderCacheCreate(nullptr, EngineGraphicsBudget());
  const int catalogue = CatalogueInit();
  return g_engine_cache != nullptr && catalogue != 0;
}

void EngineCachesDestroy() {
  RenderCacheFree(g_engine_cache);
  // Cleared so that a later create makes a new cache.
  g_engine_cache = nullptr;
  CatalogueFree();
}

void EngineCacheTrim() {
  if (g_engine_cache) RenderCacheMakeRoom(g_engine_cache, -1);
}
